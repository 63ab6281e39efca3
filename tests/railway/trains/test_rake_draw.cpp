/** @file test_rake_draw.cpp Vehicle placement (body, bogies, wheels, valve gear), preview frames, and picking. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "railway/track/track_edit.h"
#include "railway/trains/rake_draw.h"
#include "tests/railway/trains/trains_test.h"

namespace {

// ---- fake model geometry: handle n has a sphere centre and a box from these tables -------------

struct FakeModel {
    Vector4 centre;
    Vector4 lo, hi;
};
FakeModel gModels[64];

Vector4 FakeCentre(uint32_t model)
{
    return gModels[model].centre;
}
void FakeBox(uint32_t model, Vector4 &lo, Vector4 &hi)
{
    lo = gModels[model].lo;
    hi = gModels[model].hi;
}
const StockModelQuery kFake = {FakeCentre, FakeBox};

constexpr uint32_t kBody = 1, kBogie0 = 2, kWheel = 10, kCoupling = 20, kFollower = 21, kConnecting = 22;

void ExpectVec(const Vector4 &a, const Vector4 &b, const char *what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

/** A track frame heading at an angle (degrees) in the x-y plane, up along forward x side. */
GroupPlace Place(float x, float y, float heading)
{
    GroupPlace p;
    p.point = Vector4(x, y, 0.0f, 0.0f);
    const Vector4 z(0.0f, 0.0f, 1.0f, 0.0f);
    p.rows[0] = RotateAroundAxis(Vector4(1.0f, 0.0f, 0.0f, 0.0f), z, heading);
    p.rows[1] = RotateAroundAxis(Vector4(0.0f, 1.0f, 0.0f, 0.0f), z, heading);
    p.rows[2] = p.rows[0].Cross(p.rows[1]);
    return p;
}

/** A kind with one body node and a given number of groups, none wheel-centred and without wheels. */
StockKind BareKind(uint32_t groups)
{
    StockKind kind;
    kind.bodyNodes[0] = kBody;
    kind.bodyNodeCount = 1;
    kind.groupCount = groups;
    for (uint32_t g = 0; g < kMaxBogieGroups; g++)
        kind.groups[g] = BogieGroup{};
    gModels[kBody].centre = Vector4(0.5f, 1.5f, 2.0f, 0.0f);
    return kind;
}

TEST(VehiclePlacement, BodyPlacements)
{
    const GroupPlace places[4] = {Place(0, 0, 0), Place(10, 0, 40), Place(20, 5, 60), Place(30, 5, 80)};
    struct Case {
        const char *what;
        uint32_t groups;
        uint8_t shifted;
        int32_t centredGroup; // -1 none
        uint32_t draws;
        Vector4 point;
        float heading;
        int32_t secondCentred = -1; // a later wheel-centred group: one rigid wheelbase with the first
    };
    const Case cases[] = {
        {"two bogies: midpoint, half-way rotation", 2, 0, -1, 1, Vector4(5, 0, 0), 20},
        {"first wheel-centred group is group 1", 3, 0, 1, 1, Vector4(10, 0, 0), 40},
        {"one group", 1, 0, -1, 1, Vector4(0, 0, 0), 0},
        {"three groups use group 1", 3, 0, -1, 1, Vector4(10, 0, 0), 40},
        {"four groups shifted count three: group 1", 4, 1, -1, 1, Vector4(10, 0, 0), 40},
        {"three groups shifted count two: midpoint", 3, 1, -1, 1, Vector4(5, 0, 0), 20},
        {"two groups shifted count one: group 0", 2, 1, -1, 1, Vector4(0, 0, 0), 0},
        {"one group shifted draws nothing", 1, 1, -1, 0, Vector4(0, 0, 0), 0},
        {"no groups draws nothing", 0, 0, -1, 0, Vector4(0, 0, 0), 0},
        {"fixed axles in groups 0 and 1: the chord between them", 2, 0, 0, 1, Vector4(5, 0, 0), 20, 1},
    };
    for (const Case &c : cases) {
        StockKind kind = BareKind(c.groups);
        kind.countShifted = c.shifted;
        if (c.centredGroup >= 0) {
            kind.groups[c.centredGroup].wheelCentred = 1;
            kind.groups[c.centredGroup].point = Vector4(0.0f, 7.0f, 0.0f, 0.0f);
        }
        if (c.secondCentred >= 0) {
            kind.groups[c.secondCentred].wheelCentred = 1;
            kind.groups[c.secondCentred].point = Vector4(0.0f, -3.0f, 0.0f, 0.0f);
        }
        VehicleFrames out;
        ASSERT_EQ(PlaceVehicleModels(kind, places, nullptr, kFake, 0, out), c.draws) << c.what;
        if (!c.draws)
            continue;
        ExpectVec(out.bodyPoint, c.point, c.what);
        GroupPlace heading = Place(0, 0, c.heading);
        ExpectVec(out.bodyRows[0], heading.rows[0], c.what);
        ExpectVec(out.bodyRows[1], heading.rows[1], c.what);
        Vector4 pivot = c.secondCentred >= 0  ? Vector4(0, 2, 0)
                        : c.centredGroup >= 0 ? Vector4(0, 7, 0)
                                              : Vector4(0.5f, 1.5f, 0.0f);
        ExpectVec(out.bodyPivot, pivot, c.what);
        ASSERT_EQ(out.count, 1u) << c.what;
        ExpectVec(out.frames[0].axisX, heading.rows[1], c.what);
        ExpectVec(out.frames[0].axisY, heading.rows[0].Negated(), c.what);
        ExpectVec(out.frames[0].position, c.point, c.what);
    }
}

TEST(VehiclePlacement, BogieRotationsBlendTheShortWayRound)
{
    // Headings 170 and -170 degrees: half way is 180 (straight back), never 0.
    Vector4 a[3], b[3], out[3];
    GroupPlace pa = Place(0, 0, 170), pb = Place(0, 0, -170);
    for (int r = 0; r < 3; r++) {
        a[r] = pa.rows[r];
        b[r] = pb.rows[r];
    }
    BlendFrameRows(a, b, 0.5f, out);
    ExpectVec(out[0], Vector4(-1, 0, 0), "forward");
    ExpectVec(out[1], Vector4(0, -1, 0), "side");
    ExpectVec(out[2], Vector4(0, 0, 1), "up");
    BlendFrameRows(a, b, 0.0f, out);
    ExpectVec(out[0], a[0], "t = 0 gives the first");
}

/** A two-group loco: bogie on group 0, four wheels fixed in the body in group 1 (wheel-centred). */
StockKind Loco()
{
    StockKind kind = BareKind(2);
    kind.groups[0].bogieModel = kBogie0;
    gModels[kBogie0].centre = Vector4(0.0f, -3.0f, 0.5f, 0.0f);
    kind.groups[1].wheelCentred = 1;
    kind.groups[1].point = Vector4(0.0f, 2.0f, 0.0f, 0.0f);
    kind.groups[1].wheelCount = 4;
    for (uint32_t w = 0; w < 4; w++) {
        kind.groups[1].wheels[w] = BogieWheel{0.5f, kWheel + w};
        gModels[kWheel + w].centre = Vector4(w % 2 ? 1.0f : -1.0f, w < 2 ? 1.0f : 3.0f, 0.5f, 0.0f);
    }
    kind.couplingRods[0] = kCoupling;
    kind.couplingRodCount = 1;
    gModels[kCoupling].lo = Vector4(1.0f, 1.0f, 0.2f, 0.0f);
    gModels[kCoupling].hi = Vector4(1.2f, 3.5f, 0.4f, 0.0f);
    kind.rodFollowers[0] = kFollower;
    kind.rodFollowerCount = 1;
    kind.connectingRods[0] = kConnecting;
    kind.connectingRodCount = 1;
    gModels[kConnecting].lo = Vector4(1.2f, -2.0f, 0.3f, 0.0f);
    gModels[kConnecting].hi = Vector4(1.4f, 3.5f, 0.6f, 0.0f);
    return kind;
}

const ModelFrame *FrameOf(const VehicleFrames &frames, uint32_t model)
{
    for (uint32_t i = 0; i < frames.count; i++)
        if (frames.frames[i].model == model)
            return &frames.frames[i];
    return nullptr;
}

TEST(VehiclePlacement, BogieWheelsAndRodsAtRest)
{
    StockKind kind = Loco();
    const GroupPlace places[2] = {Place(0, 0, 0), Place(10, 0, 90)};
    float angles[kMaxKindWheels] = {};
    VehicleFrames out;
    ASSERT_EQ(PlaceVehicleModels(kind, places, angles, kFake, 0, out), 1u);
    // The body stands on group 1, pivoted at its point.
    ExpectVec(out.bodyPoint, Vector4(10, 0, 0), "body");
    const ModelFrame *bogie = FrameOf(out, kBogie0);
    ASSERT_NE(bogie, nullptr);
    ExpectVec(bogie->pivot, Vector4(0, -3, 0), "bogie pivot z is 0");
    ExpectVec(bogie->position, Vector4(0, 0, 0), "bogie on its group point");
    // Wheel 3 (centre (1, 3, 0.5)) is 1 unit along -y of the group point (0, 2): with the body
    // heading +y, model y runs along -F0 = -y, model x along F1 = -x.
    const ModelFrame *wheel = FrameOf(out, kWheel + 3);
    ASSERT_NE(wheel, nullptr);
    ExpectVec(wheel->position, Vector4(10 - 1, -1, 0.5f), "wheel offset in the body frame");
    EXPECT_EQ(out.drivingWheel, 3); // four wheels in group 1: its last one, running index 3
    // At angle 0 every rod stands where the body puts it: no displacement, no turn.
    for (uint32_t model : {kCoupling, kFollower}) {
        const ModelFrame *rod = FrameOf(out, model);
        ASSERT_NE(rod, nullptr);
        ExpectVec(rod->position, out.bodyPoint, "rod at rest");
        ExpectVec(rod->pivot, out.bodyPivot, "rod pivot is the body's");
    }
    const ModelFrame *conn = FrameOf(out, kConnecting);
    ASSERT_NE(conn, nullptr);
    ExpectVec(conn->axisY, out.bodyRows[0].Negated(), "connecting rod not turned");
    ExpectVec(conn->pivot, Vector4(0, 3.5f, 0.3f), "crank end pivot nearer the coupling rod's middle");
}

TEST(VehiclePlacement, WheelTurnsAboutItsAxleAndRodsFollowTheCrank)
{
    StockKind kind = Loco();
    const GroupPlace places[2] = {Place(0, 0, 0), Place(0, 0, 0)};
    float angles[kMaxKindWheels] = {};
    angles[3] = 3.14159265f / 2.0f;
    VehicleFrames out;
    ASSERT_EQ(PlaceVehicleModels(kind, places, angles, kFake, 0, out), 1u);
    const ModelFrame *wheel = FrameOf(out, kWheel + 3);
    ASSERT_NE(wheel, nullptr);
    ExpectVec(wheel->axisX, Vector4(0, 1, 0), "the axle stays across the track");
    ExpectVec(wheel->axisY, RotateAroundAxis(Vector4(-1, 0, 0), Vector4(0, 1, 0), 90.0f), "turned a quarter");
    const ModelFrame *still = FrameOf(out, kWheel + 0);
    ExpectVec(still->axisY, Vector4(-1, 0, 0), "wheel 0 at angle 0");
    // The crank pin circles: the coupling rod's displacement has the crank radius' length.
    const ModelFrame *rod = FrameOf(out, kCoupling);
    Vector4 d = rod->position.Subtract(out.bodyPoint);
    Vector4 v(0.0f, 3.5f - 3.0f, 0.3f - 0.5f, 0.0f);
    EXPECT_NEAR(d.Length(), std::sqrt(2.0f) * v.Length(), 1e-4f); // a quarter turn: |turned v - v| = sqrt 2 |v|
    const ModelFrame *follower = FrameOf(out, kFollower);
    ExpectVec(follower->position, rod->position, "the follower moves with the coupling rod");
    const ModelFrame *conn = FrameOf(out, kConnecting);
    EXPECT_GT(conn->axisY.Subtract(out.bodyRows[0].Negated()).Length(), 1e-3f) << "connecting rod turned";
    for (uint32_t i = 0; i < out.count; i++) {
        const ModelFrame &f = out.frames[i];
        EXPECT_TRUE(std::isfinite(f.position.x + f.position.y + f.position.z + f.axisY.x + f.axisY.y + f.axisY.z));
    }
}

TEST(VehiclePlacement, ShortConnectingRodAndZeroWheelStayFinite)
{
    StockKind kind = Loco();
    kind.groups[1].wheels[1].radius = 0.0f;
    gModels[kConnecting].lo = Vector4(1.2f, 3.4f, 0.3f, 0.0f); // far too short for the crank
    const GroupPlace places[2] = {Place(0, 0, 0), Place(0, 0, 0)};
    float angles[kMaxKindWheels] = {};
    angles[3] = 2.0f;
    VehicleFrames out;
    ASSERT_EQ(PlaceVehicleModels(kind, places, angles, kFake, 0, out), 1u);
    EXPECT_EQ(FrameOf(out, kWheel + 1), nullptr) << "a wheel of radius 0 is left out";
    for (uint32_t i = 0; i < out.count; i++) {
        const ModelFrame &f = out.frames[i];
        EXPECT_TRUE(std::isfinite(f.position.x + f.position.y + f.position.z + f.axisY.x + f.axisY.y + f.axisY.z));
    }
}

TEST(VehiclePlacement, PreviewTurnedAQuarter)
{
    StockKind kind = Loco();
    ModelFrame frames[kMaxVehicleFrames];
    uint32_t n = PlacePreviewModels(kind, 90.0f, kFake, frames);
    EXPECT_EQ(n, 1u + 1u + 4u + 3u); // body, bogie, wheels, three rods
    for (uint32_t i = 0; i < n; i++) {
        ExpectVec(frames[i].axisX, Vector4(0, 1, 0), "x turned to y");
        ExpectVec(frames[i].axisY, Vector4(-1, 0, 0), "y turned to -x");
        ExpectVec(frames[i].pivot, Vector4(0.5f, 1.5f, 2.0f), "pivot the body's sphere centre");
        ExpectVec(frames[i].position, frames[i].pivot, "the pivot stays in place");
    }
}

TEST(VehiclePlacement, TheRecordsGeometryIsWhatItsModelsHeldWhenRead)
{
    StockKind kind = Loco();
    const GroupPlace places[2] = {Place(0, 0, 0), Place(10, 0, 90)};
    float angles[kMaxKindWheels] = {};
    angles[3] = 1.0f;
    VehicleFrames read, kept;
    ASSERT_EQ(PlaceVehicleModels(kind, places, angles, kFake, 0, read), 1u);
    ReadStockKindGeometry(kind, kFake);
    const FakeModel saved[64] = {};
    FakeModel models[64];
    std::copy(gModels, gModels + 64, models);
    std::copy(saved, saved + 64, gModels); // a query now would place everything at the origin
    ASSERT_EQ(PlaceVehicleModels(kind, places, angles, kFake, 0, kept), 1u);
    std::copy(models, models + 64, gModels);
    ASSERT_EQ(kept.count, read.count);
    for (uint32_t i = 0; i < read.count; i++) {
        ExpectVec(kept.frames[i].position, read.frames[i].position, "position");
        ExpectVec(kept.frames[i].pivot, read.frames[i].pivot, "pivot");
        ExpectVec(kept.frames[i].axisY, read.frames[i].axisY, "axis");
    }
}

/** Where a placed model's sphere centre lands: moved from the frame's pivot along its axes. */
Vector4 PlacedCentre(const ModelFrame &f)
{
    const Vector4 c = gModels[f.model].centre;
    const Vector4 o(c.x - f.pivot.x, c.y - f.pivot.y, c.z - f.pivot.z, 0.0f);
    return f.position.Add(f.axisX.Scale(o.x)).Add(f.axisY.Scale(o.y)).Add(f.axisX.Cross(f.axisY).Scale(o.z));
}

/**
 * Places a kind over bends and turns of its wheels and checks that no wheel, rod or bogie lies nearer an eye than
 * NearestVehicleGear says. @return how near the bound came to a part: a bound far short of every part tests nothing
 */
float ClosestToTheBound(const StockKind &kind)
{
    const GroupPlace tracks[][2] = {{Place(0, 0, 0), Place(0, 0, 0)},
                                    {Place(0, 0, 0), Place(10, 0, 0)},
                                    {Place(0, 0, 0), Place(9, 3, 40)},
                                    {Place(50, -20, 170), Place(41, -18, -160)}};
    const Vector4 eyes[] = {Vector4(5, 0, 0, 0),      Vector4(3, 2, 1, 0),      Vector4(-30, 8, 12, 0),
                            Vector4(200, 150, 60, 0), Vector4(10, -3, -2, 0),   Vector4(0, 12, 0.5f, 0),
                            Vector4(0, -12, 0.5f, 0), Vector4(-12, 0, 0.5f, 0), Vector4(12, 0, 0.5f, 0)};
    float closest = 1e30f;
    for (const auto &places : tracks)
        for (float angle = 0.0f; angle < 6.3f; angle += 0.15f) {
            float angles[kMaxKindWheels];
            std::fill(angles, angles + kMaxKindWheels, angle);
            VehicleFrames out;
            EXPECT_EQ(PlaceVehicleModels(kind, places, angles, kFake, 0, out), 1u);
            for (const Vector4 &eye : eyes) {
                float gear = 0.0f, bogies = 0.0f;
                NearestVehicleGear(kind, places, eye, gear, bogies);
                for (uint32_t i = 0; i < out.count; i++) {
                    const ModelFrame &f = out.frames[i];
                    if (f.role == FRAME_BODY)
                        continue;
                    const float bound = f.role == FRAME_BOGIE ? bogies : gear;
                    const float d = PlacedCentre(f).Subtract(eye).Length();
                    EXPECT_GE(d, bound) << "model " << f.model << " at angle " << angle;
                    closest = std::fmin(closest, d - bound);
                }
            }
        }
    return closest;
}

TEST(VehiclePlacement, NoWheelRodOrBogieComesNearerThanItsVehiclesBound)
{
    // A far vehicle's wheels, rods and bogies are left out unplaced when even the nearest they can come to the
    // eye is too far to see them: however the wheels have turned and the track bends, none may lie nearer.
    StockKind kind = Loco();
    kind.groups[0].wheelCount = 2;
    for (uint32_t w = 0; w < 2; w++) {
        kind.groups[0].wheels[w] = BogieWheel{0.4f, kWheel + 4 + w};
        gModels[kWheel + 4 + w].centre = Vector4(w ? 1.0f : -1.0f, -2.0f, 0.4f, 0.4f);
    }
    for (uint32_t w = 0; w < 4; w++)
        gModels[kWheel + w].centre.w = 0.5f;
    gModels[kBogie0].centre.w = 2.0f;
    gModels[kCoupling].centre = Vector4(1.1f, 2.25f, 0.3f, 1.3f);
    gModels[kFollower].centre = Vector4(1.3f, 4.0f, 0.5f, 0.3f);
    gModels[kConnecting].centre = Vector4(1.3f, 0.75f, 0.45f, 2.8f);
    ReadStockKindGeometry(kind, kFake);
    EXPECT_EQ(kind.geometry.gearFrames, 6u + 3u);
    EXPECT_EQ(kind.geometry.bogieFrames, 1u);
    EXPECT_FLOAT_EQ(kind.geometry.gearRadius, 2.8f);
    EXPECT_FLOAT_EQ(kind.geometry.bogieRadius, 2.0f);
    EXPECT_LT(ClosestToTheBound(kind), 0.5f);
    // A crank whose coupling rod reaches farthest: the bound is the rod's reach and its crank's throw.
    kind.connectingRodCount = 0;
    kind.groups[0].wheelCount = 0;
    gModels[kCoupling].centre = Vector4(1.1f, -2.0f, 0.3f, 1.0f);
    ReadStockKindGeometry(kind, kFake);
    EXPECT_LT(ClosestToTheBound(kind), 0.5f);
}

// ---- picking on placed rakes -------------------------------------------------------------------

using RakePicking = TrainsTest;

/** Hits a sphere of radius 2 round the model's placed pivot. */
float SphereCast(uint32_t, const MKMatrix &world, const Vector4 &origin, const Vector4 &direction)
{
    Vector4 centre(world.m[12], world.m[13], world.m[14], 0.0f);
    Vector4 oc = centre.Subtract(origin);
    float t = MKDot3(oc, direction);
    if (oc.Subtract(direction.Scale(t)).LengthSquared() > 4.0f || t < 0.0f)
        return 1e20f;
    return t;
}

TEST_F(RakePicking, PickTrainsTakesTheNearestAlongTheRay)
{
    LayStraightLine(6);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH, FIXTURE_COACH}, 1), ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH, FIXTURE_COACH}, 4), ADD_TRAIN_PLACED);
    for (uint32_t r = 0; r < 2; r++)
        for (uint32_t v = 0; v < 2; v++)
            gRakes.rakes[r].vehicles[v].kind->bodyNodes[0] = 40 + 2 * r + v;
    for (uint32_t r = 0; r < 2; r++)
        for (uint32_t v = 0; v < 2; v++)
            gRakes.rakes[r].vehicles[v].kind->bodyNodeCount = 1;
    // Along the line from beyond one end: the ray meets every vehicle; the first met wins.
    Vector4 mid0 =
        gRakes.rakes[0].vehicles[1].bogies[0].position.Add(gRakes.rakes[0].vehicles[1].bogies[1].position).Scale(0.5f);
    Vector4 mid1 =
        gRakes.rakes[1].vehicles[0].bogies[0].position.Add(gRakes.rakes[1].vehicles[0].bogies[1].position).Scale(0.5f);
    Vector4 along = mid1.Subtract(mid0).Normalised();
    int32_t rake = -2, vehicle = -2;
    PickTrains(mid0.Subtract(along.Scale(100.0f)), along, SphereCast, rake, vehicle);
    int32_t firstRake = rake, firstVehicle = vehicle;
    PickTrains(mid1.Add(along.Scale(100.0f)), along.Negated(), SphereCast, rake, vehicle);
    EXPECT_NE(rake * 10 + vehicle, firstRake * 10 + firstVehicle) << "from the other end another vehicle is nearest";
    Vector4 target = gRakes.rakes[0].vehicles[1].bogies[0].position;
    PickTrains(target.Add(Vector4(0, 0, -50)), Vector4(0, 0, 1), SphereCast, rake, vehicle);
    EXPECT_EQ(rake, 0);
    EXPECT_EQ(vehicle, 1);
    PickTrains(Vector4(500, 500, -50), Vector4(0, 0, 1), SphereCast, rake, vehicle);
    EXPECT_EQ(rake, -1);
    EXPECT_EQ(vehicle, -1);
}

TEST_F(RakePicking, CouplingPicks)
{
    LayStraightLine(6);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH, FIXTURE_COACH, FIXTURE_COACH}, 1), ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH}, 4), ADD_TRAIN_PLACED);
    Vector4 first, last, single;
    ASSERT_TRUE(VehicleCouplingPoint(gRakes.rakes[0].vehicles[0], first));
    ASSERT_TRUE(VehicleCouplingPoint(gRakes.rakes[0].vehicles[2], last));
    ASSERT_TRUE(VehicleCouplingPoint(gRakes.rakes[1].vehicles[0], single));
    const Vector4 down(0, 0, 1);
    Vector4 across = gRakes.rakes[0].vehicles[0].bogies[0].frame[1];
    struct Case {
        const char *what;
        Vector4 target;
        float offset;  // across the track
        float towards; // 1 looks at the point, -1 away from it
        int32_t vehicle;
    };
    const Case cases[] = {
        {"straight at the first coupling", first, 0.0f, 1, 0}, {"just inside 4 units", first, 3.99f, 1, 0},
        {"distance squared 16 is out", first, 4.0f, 1, -1},    {"behind the ray origin", first, 0.0f, -1, -1},
        {"the last vehicle offers none", last, 0.0f, 1, -1},   {"a one-vehicle rake offers none", single, 0.0f, 1, -1},
    };
    for (const Case &c : cases) {
        Vector4 target = c.target.Add(across.Scale(c.offset));
        Vector4 origin = target.Subtract(down.Scale(20.0f));
        CouplingPick pick;
        uint32_t found = PickRakeVehicleNear(origin, down.Scale(c.towards), pick);
        EXPECT_EQ(found, c.vehicle >= 0 ? 1u : 0u) << c.what;
        EXPECT_EQ(pick.vehicle, c.vehicle) << c.what;
        EXPECT_EQ(pick.rake, c.vehicle >= 0 ? 0 : -1) << c.what;
    }
    // The coupling points of one rake are a vehicle length apart, 3 units above the track.
    Vector4 second;
    VehicleCouplingPoint(gRakes.rakes[0].vehicles[1], second);
    EXPECT_NEAR(second.Subtract(first).Length(), 6.0f, 1e-3f);
    EXPECT_NEAR(first.z, gRakes.rakes[0].vehicles[0].bogies[0].position.z - 3.0f, 1e-4f);
}

TEST(RakeVehicleSlices, CoverEveryVehicleOnceInOrderInEvenSlices)
{
    // Fewer vehicles than slices, as many, a remainder, a maximal layout's 1,024, none: the slices follow one
    // another from the first vehicle to the last, and none is longer than another by more than one.
    for (uint32_t vehicles : {0u, 5u, 16u, 37u, 1024u}) {
        uint32_t next = 0, shortest = ~0u, longest = 0;
        for (uint32_t slice = 0; slice < 16; slice++) {
            uint32_t first = 0, end = 0;
            RakeVehicleSlice(vehicles, 16, slice, first, end);
            EXPECT_EQ(first, next) << vehicles << " vehicles, slice " << slice;
            ASSERT_LE(first, end);
            next = end;
            shortest = std::min(shortest, end - first);
            longest = std::max(longest, end - first);
        }
        EXPECT_EQ(next, vehicles) << "every vehicle is in a slice";
        EXPECT_LE(longest - shortest, 1u) << vehicles << " vehicles";
    }
    uint32_t first = 0, end = 0;
    RakeVehicleSlice(10, 4, 4, first, end);
    EXPECT_EQ(first, end) << "a slice past the last holds none";
}

} // namespace
