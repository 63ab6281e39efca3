/** @file test_track_builders.cpp Geometry of straights, curves, points, crossings and bridges. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/railway/track/track_fixture.h"

namespace {

// Lays single pieces of track from an open end and compares the ends, routes, saved end and height
// they get with figures worked out beforehand. The state is global: a test resets the tables, sets
// the gradient or adds open ends if it needs them, builds, then reads the piece being laid,
// gTrackLayout and gTrackEdit. Building leaves the open end where it was, so a second build in one
// test starts from the same place. Height runs towards negative z, and the empty layout's open end
// lies at the origin facing -x.
constexpr float kTol = 2e-4f;

void ExpectVec(const Vector4 &v, float x, float y, float z, float tol = kTol)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

/** @return v expressed in the levelled open-end frame of the empty layout (forward -x, side -y). */
Vector4 InOpenEndFrame(const Vector4 &v)
{
    // Forward is -x and side is -y, so both signs flip: the world point (-14.1976, -2.8241, 0)
    // becomes 14.1976 ahead and 2.8241 to the side. The origin needs no shift because the empty
    // layout's open end lies on it.
    return Vector4(-v.x, -v.y, v.z);
}

/** @return the heading of a direction in the empty layout's open-end frame, degrees. */
float HeadingInOpenEndFrame(const Vector4 &d)
{
    // A direction straight back, (1, 0, 0), may come out as 180 or -180 depending on the sign of
    // its zero y, so compare such headings through WrappedDegrees.
    return std::atan2(-d.y, -d.x) * 57.29578f;
}

/**
 * Every route of the piece being laid ends on its to end, facing out of it. An attach end
 * keeps the open end's frame, so on an inclined or aimed piece only positions are compared.
 */
void ExpectRoutesReachTheirEnds(const TrackPiece &piece, float tol = 1e-3f, bool compareForward = true)
{
    for (uint32_t r = 0; r < piece.routeCount; r++) {
        const TrackRoute &route = piece.routes[r];
        Vector4 position, frame[3];
        // Evaluating at the full length gives the point and frame where travel stops; frame[0] is
        // the direction of travel, which must match the outward forward of the end reached. Routes
        // running back to the attach end are checked in the same way, which is why its frame
        // matters too.
        EvaluateRoute(route, route.length, position, frame);
        const OpenEnd &to = piece.ends[route.toEnd];
        SCOPED_TRACE(::testing::Message() << "route " << r);
        ExpectVec(position, to.position.x, to.position.y, to.position.z, tol);
        if (compareForward)
            ExpectVec(frame[0], to.forward.x, to.forward.y, to.forward.z, tol);
    }
}

class TrackBuilders : public ::testing::Test {
protected:
    void SetUp() override { ResetTrackTables(); }
};

TEST_F(TrackBuilders, LevelStraightFromTheEmptyLayout)
{
    BuildTrackType(TRACK_STRAIGHT);
    const TrackPiece &piece = PieceBeingLaid();
    ExpectVec(piece.ends[1].position, -16.75f, 0, 0);
    // Both ends face out of the piece: end 1 carries on along -x, while end 0, joined to the open
    // end, looks back along +x.
    ExpectVec(piece.ends[1].forward, -1, 0, 0);
    ExpectVec(piece.ends[0].forward, 1, 0, 0);
    ExpectVec(piece.ends[0].side, 0, 1, 0);
    EXPECT_EQ(piece.routes[0].directionFlag, 1u);
    EXPECT_EQ(piece.routes[1].directionFlag, 0u);
    EXPECT_FLOAT_EQ(piece.routes[0].length, 16.75f);
    EXPECT_EQ(piece.endCount, 2u);
    // The saved end is the piece's far end, from which track would go on.
    ExpectVec(gTrackLayout.savedEnd.position, -16.75f, 0, 0);
    EXPECT_EQ(gTrackEdit.endHeight, 0.0f);
    ExpectRoutesReachTheirEnds(piece);
}

struct CurveCase {
    uint32_t type;
    float radius, angle;
};

class CurveEnds : public ::testing::TestWithParam<CurveCase> {
protected:
    void SetUp() override { ResetTrackTables(); }
};

// Checks a curve against plain circle geometry, for both hands. For radius 37.1 and 22.5 degrees
// the far end lies 37.1 * sin 22.5 = 14.1976 ahead and 37.1 * (1 - cos 22.5) = 2.8241 aside.
TEST_P(CurveEnds, BothHandsLandOnTheArcAndMirror)
{
    const CurveCase c = GetParam();
    double a = c.angle * 3.14159265358979 / 180.0;
    float ahead = static_cast<float>(c.radius * std::sin(a)), aside = static_cast<float>(c.radius * (1 - std::cos(a)));
    for (int hand = 0; hand < 2; hand++) {
        SCOPED_TRACE(hand);
        BuildTrackType(c.type, hand);
        const TrackPiece &piece = PieceBeingLaid();
        float sign = hand == 0 ? 1.0f : -1.0f;
        // Hand 1 is laid from its end 1, so the two ends swap roles: end 0 becomes the far end and
        // the curve bends to the other side.
        uint32_t far = hand == 0 ? 1 : 0, attach = 1 - far;
        ExpectVec(InOpenEndFrame(piece.ends[far].position), ahead, sign * aside, 0);
        EXPECT_NEAR(HeadingInOpenEndFrame(piece.ends[far].forward), sign * c.angle, 1e-3f);
        ExpectVec(piece.ends[attach].position, 0, 0, 0);
        ExpectVec(piece.ends[attach].forward, 1, 0, 0);
        // Arc length is radius times angle in radians: 37.1 * 22.5 * 0.017453292 = 14.5691, the
        // same for both hands.
        EXPECT_NEAR(piece.routes[0].length, c.radius * c.angle * 0.017453292f, 1e-4f);
        EXPECT_EQ(gTrackLayout.savedEnd.position.x, piece.ends[far].position.x);
        ExpectRoutesReachTheirEnds(piece);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRadius, CurveEnds,
    ::testing::Values(CurveCase{TRACK_CURVE_R1, 37.1f, 22.5f}, CurveCase{TRACK_DOUBLE_CURVE_R1, 37.1f, 45},
                      CurveCase{TRACK_CURVE_R2, 43.8f, 22.5f}, CurveCase{TRACK_DOUBLE_CURVE_R2, 43.8f, 45},
                      CurveCase{TRACK_CURVE_R3, 50.5f, 22.5f}, CurveCase{TRACK_DOUBLE_CURVE_R3, 50.5f, 45},
                      CurveCase{TRACK_LARGE_RADIUS_CURVE, 85.2f, 11.25f}, CurveCase{TRACK_HALF_CURVE, 43.8f, 11.25f}));

TEST_F(TrackBuilders, CurveRadiusOneGivesTheListedFrames)
{
    BuildTrackType(TRACK_CURVE_R1, 0);
    ExpectVec(PieceBeingLaid().ends[1].position, -14.1976f, -2.8241f, 0);
    ExpectVec(PieceBeingLaid().ends[1].forward, -0.9239f, -0.3827f, 0);
    EXPECT_NEAR(PieceBeingLaid().routes[0].length, 14.5691f, 1e-4f);
    BuildTrackType(TRACK_CURVE_R1, 1);
    ExpectVec(PieceBeingLaid().ends[0].position, -14.1976f, 2.8241f, 0);
    ExpectVec(PieceBeingLaid().ends[0].forward, -0.9239f, 0.3827f, 0);
    ExpectVec(PieceBeingLaid().ends[1].forward, 1, 0, 0);
    ExpectVec(gTrackLayout.savedEnd.position, -14.1976f, 2.8241f, 0);
}

// One inclined build. A gradient of -1 climbs and 1 descends as seen from the open end, whichever
// hand is used; startZ and farZ are world z, so a higher point has the smaller value.
struct InclineCase {
    const char *name;
    uint32_t type;
    int hand;
    int gradient;
    float startZ;
    float farZ;
    uint32_t clamped;
};

class InclineClamp : public ::testing::TestWithParam<InclineCase> {
protected:
    void SetUp() override { ResetTrackTables(); }
};

// Checks that the far end stays between the table at z 0 and the limit at z -8, and that the flag
// tells when its height was altered. Lowering a far end that would pass the limit, or raising one
// that would sink below the table, changes the incline and not just the end.
TEST_P(InclineClamp, FarEndHeightAndFlag)
{
    const InclineCase c = GetParam();
    // This second reset replaces the fixture's level start with one at the case's height, and has
    // to come before the gradient is chosen and the piece built.
    ResetTrackTables(Vector4(0, 0, c.startZ));
    gTrackEdit.gradientSelection = c.gradient;
    BuildTrackType(c.type, c.hand);
    const TrackPiece &piece = PieceBeingLaid();
    const OpenEnd &far = piece.ends[c.hand == 0 ? 1 : 0];
    EXPECT_NEAR(far.position.z, c.farZ, 1e-4f);
    // The height shown to the editor is positive upwards, hence the opposite sign to z.
    EXPECT_NEAR(gTrackEdit.endHeight, -c.farZ, 1e-4f);
    EXPECT_EQ(gTrackEdit.inclineClamped, c.clamped);
    EXPECT_NEAR(far.forward.Length(), 1.0f, 1e-5f);
    ExpectRoutesReachTheirEnds(piece, 1e-3f, false);
}

// A straight at the incline climbs 1.0442004 over its 16.75 (a curve 43.8/22.5 over its chord 17.0899); the start
// heights put the unclamped far end where each case needs it.
INSTANTIATE_TEST_SUITE_P(
    Straights, InclineClamp,
    ::testing::Values(InclineCase{"rising", TRACK_STRAIGHT, 0, -1, -1.0f, -2.0442004f, 0},
                      InclineCase{"falling", TRACK_STRAIGHT, 0, 1, -2.0f, -0.9557996f, 0},
                      InclineCase{"past the limit", TRACK_STRAIGHT, 0, -1, -7.5f, -8.0f, 1},
                      InclineCase{"just above 7.9", TRACK_STRAIGHT, 0, -1, -6.905786f, -8.0f, 1},
                      InclineCase{"just below 7.9", TRACK_STRAIGHT, 0, -1, -6.855f, -7.8992004f, 0},
                      InclineCase{"onto the table", TRACK_STRAIGHT, 0, 1, -0.5f, 0.0f, 1},
                      InclineCase{"curve onto the table", TRACK_DOUBLE_CURVE_R2, 0, 1, -1.0f, 0.0f, 1},
                      InclineCase{"curve hand 1 rising", TRACK_CURVE_R2, 1, -1, 0.0f, -1.0653791f, 0}),
    [](const ::testing::TestParamInfo<InclineCase> &info) {
        // Test names may hold only letters, digits and underscores, so "just above 7.9" becomes
        // "just_above_7_9". Two case names that differ only in a space or a dot would collide.
        std::string name = info.param.name;
        for (char &ch : name)
            if (ch == ' ' || ch == '.')
                ch = '_';
        return name;
    });

// From z -7.5 only 0.5 is left below the limit of -8, so the stored incline is -0.5 / 16.75 =
// -0.02985 instead of the full one. The gradient still records that a rise was asked for.
TEST_F(TrackBuilders, ClampedRiseStoresTheReducedIncline)
{
    ResetTrackTables(Vector4(0, 0, -7.5f));
    gTrackEdit.gradientSelection = -1;
    BuildTrackType(TRACK_STRAIGHT);
    EXPECT_NEAR(PieceBeingLaid().inclineValue, -0.02985f, 1e-4f);
    EXPECT_EQ(PieceBeingLaid().gradient, -1);
}

// A piece stores its incline from end 0 to end 1. Hand 1 is laid from end 1, so a climb away from
// the open end leaves end 0 the higher one, and the stored gradient and incline turn positive.
TEST_F(TrackBuilders, CurveHandOneRisingRunsDownhillInItsOwnDirection)
{
    gTrackEdit.gradientSelection = -1;
    BuildTrackType(TRACK_CURVE_R2, 1);
    const TrackPiece &piece = PieceBeingLaid();
    EXPECT_LT(piece.ends[0].position.z, 0.0f);
    EXPECT_EQ(piece.gradient, 1);
    EXPECT_GT(piece.inclineValue, 0.0f);
}

// The attach end is the exact reverse of the sloping open end, so the joint has no kink in its
// stored direction, while the far end is already level at the ramp's height. Points behave
// differently and level their attach end too.
TEST_F(TrackBuilders, LevelPieceAtTheTopOfARampKeepsTheRampInItsAttachEnd)
{
    Vector4 rampForward(-std::sqrt(1 - 0.0623f * 0.0623f), 0, -0.0623f);
    for (uint32_t type : {TRACK_STRAIGHT, TRACK_CURVE_R1, TRACK_LONG_BRIDGE}) {
        SCOPED_TRACE(type);
        ResetTrackTables(Vector4(0, 0, -3), rampForward, Vector4(0, -1, 0));
        BuildTrackType(type, 0);
        const TrackPiece &piece = PieceBeingLaid();
        ExpectVec(piece.ends[0].forward, -rampForward.x, 0, -rampForward.z, 1e-6f);
        EXPECT_NEAR(piece.ends[1].position.z, -3.0f, 1e-5f);
        EXPECT_NEAR(piece.ends[1].forward.z, 0.0f, 1e-6f);
    }
}

// A chosen gradient is ignored for a bridge, up or down: it keeps its start height of 2 along all
// 33.5 units, and nothing counts as clamped because no incline was tried.
TEST_F(TrackBuilders, BridgeUnderAnInclineIsBuiltLevel)
{
    for (int gradient : {-1, 1}) {
        ResetTrackTables(Vector4(0, 0, -2));
        gTrackEdit.gradientSelection = gradient;
        BuildTrackType(TRACK_GIRDER_BRIDGE);
        const TrackPiece &piece = PieceBeingLaid();
        ExpectVec(piece.ends[1].position, -33.5f, 0, -2);
        EXPECT_EQ(piece.gradient, 0);
        EXPECT_EQ(piece.inclineValue, 0.0f);
        EXPECT_EQ(gTrackEdit.inclineClamped, 0u);
        EXPECT_FLOAT_EQ(gTrackEdit.endHeight, 2.0f);
    }
}

TEST_F(TrackBuilders, BridgesAreLevelStraightsOfTheirLength)
{
    BuildTrackType(TRACK_LONG_BRIDGE);
    ExpectVec(PieceBeingLaid().ends[1].position, -134.0f, 0, 0);
    EXPECT_EQ(PieceBeingLaid().routes[0].directionFlag, 1u);
    EXPECT_EQ(gTrackEdit.endHeight, 0.0f);
    ExpectRoutesReachTheirEnds(PieceBeingLaid());
    BuildTrackType(TRACK_GIRDER_BRIDGE);
    ExpectVec(PieceBeingLaid().ends[1].position, -33.5f, 0, 0);
}

/** Adds a second open end to the list, facing back at the first's track. */
void AddFacingOpenEnd(const Vector4 &position, const Vector4 &forward)
{
    OpenEnd &end = gTrackLayout.openEnds[gTrackLayout.openEndCount++];
    end.position = position;
    end.forward = forward;
    end.side = Vector4(0, 0, 1).Cross(forward);
    end.up = forward.Cross(end.side);
}

// The short straight stretches to close a gap to an end that faces it, near enough and
// roughly in line; other ends leave it its own length, and only the short straight does this.
TEST_F(TrackBuilders, ShortStraightClosesOnlyANearFacingGap)
{
    struct FacingEnd {
        Vector4 position, forward;
    };
    struct Case {
        const char *name;
        uint32_t type;
        std::vector<FacingEnd> ends; ///< open ends added beside the selected one
        Vector4 far;                 ///< where the piece's end 1 comes to lie
        float length;                ///< its route's length
    };
    // The short straight's own length is 3.8. An end 3 ahead shortens it to 3, and one also 0.05
    // aside turns it slightly, to sqrt(9.0025) long. An end 4.5 ahead, or one facing across the
    // track, leaves it at 3.8. The ordinary straight stays 16.75 long even with a facing end at
    // 16.
    const Case cases[] = {
        {"facing gap", TRACK_SHORT_STRAIGHT, {{Vector4(-3.0f, 0, 0), Vector4(1, 0, 0)}}, Vector4(-3.0f, 0, 0), 3.0f},
        {"offset gap",
         TRACK_SHORT_STRAIGHT,
         {{Vector4(-3.0f, -0.05f, 0), Vector4(1, 0, 0)}},
         Vector4(-3.0f, -0.05f, 0),
         std::sqrt(9.0f + 0.0025f)},
        {"far or not facing",
         TRACK_SHORT_STRAIGHT,
         {{Vector4(-4.5f, 0, 0), Vector4(1, 0, 0)}, {Vector4(-3.0f, 0.5f, 0), Vector4(0, -1, 0)}},
         Vector4(-3.8f, 0, 0),
         3.8f},
        {"not a short straight",
         TRACK_STRAIGHT,
         {{Vector4(-16.0f, 0, 0), Vector4(1, 0, 0)}, {Vector4(-3.0f, 0, 0), Vector4(1, 0, 0)}},
         Vector4(-16.75f, 0, 0),
         16.75f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetTrackTables();
        for (const FacingEnd &end : c.ends)
            AddFacingOpenEnd(end.position, end.forward);
        BuildTrackType(c.type);
        const TrackPiece &piece = PieceBeingLaid();
        ExpectVec(piece.ends[1].position, c.far.x, c.far.y, c.far.z, 1e-5f);
        EXPECT_NEAR(piece.routes[0].length, c.length, 1e-5f);
        ExpectRoutesReachTheirEnds(piece, 1e-5f, false);
        // An aimed piece may turn a little from the open end's line, but 0.97 keeps its far end
        // within about 14 degrees of it.
        EXPECT_GE(MKDot3(piece.ends[1].forward, Vector4(-1, 0, 0)), 0.97f);
    }
}

/** One placed end in the empty layout's open-end frame: along f, along s, heading relative to f. */
struct PlacedEnd {
    float along, across, heading;
};

// Expected ends for one way of attaching a piece. The end listed as {0, 0, 180} is the one joined
// to the open end, looking back. Pieces with three ends leave the fourth entry zero, and it is not
// read.
struct PointsCase {
    uint32_t type;
    int variant;
    PlacedEnd ends[4];
};

class PointsEnds : public ::testing::TestWithParam<PointsCase> {
protected:
    void SetUp() override { ResetTrackTables(); }
};

// Brings an angle into the range above -180 up to and including 180, so that headings a full turn
// apart compare equal: -180 against 180 gives -360, which wraps to 0.
float WrappedDegrees(float a)
{
    while (a > 180.0f)
        a -= 360.0f;
    while (a <= -180.0f)
        a += 360.0f;
    return a;
}

TEST_P(PointsEnds, EndsLieWhereListed)
{
    const PointsCase c = GetParam();
    BuildTrackType(c.type, c.variant);
    const TrackPiece &piece = PieceBeingLaid();
    const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(c.type);
    // Stops the test here on a mismatch, since the loop below uses the piece's own count to index
    // the expected ends.
    ASSERT_EQ(piece.endCount, entry->endCount);
    EXPECT_EQ(piece.routeCount, 4u);
    for (uint32_t e = 0; e < piece.endCount; e++) {
        SCOPED_TRACE(::testing::Message() << "end " << e);
        Vector4 p = InOpenEndFrame(piece.ends[e].position);
        EXPECT_NEAR(p.x, c.ends[e].along, 2e-3f);
        EXPECT_NEAR(p.y, c.ends[e].across, 2e-3f);
        EXPECT_NEAR(WrappedDegrees(HeadingInOpenEndFrame(piece.ends[e].forward) - c.ends[e].heading), 0.0f, 1e-2f);
        ExpectVec(piece.ends[e].up, 0, 0, 1, 1e-6f);
    }
    // Points and crossings save end 1 whatever the variant, even when end 1 is itself the attach
    // end, as in variant 1 of the left standard point; curves save the far end instead.
    EXPECT_EQ(gTrackLayout.savedEnd.position.x, piece.ends[1].position.x);
    ExpectRoutesReachTheirEnds(piece, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    ListedShapes, PointsEnds,
    ::testing::Values(
        PointsCase{TRACK_LEFT_STANDARD_POINT, 0, {{0, 0, 180}, {16.75f, 0, 0}, {16.7475f, 3.4835f, 23.5f}}},
        PointsCase{TRACK_LEFT_STANDARD_POINT, 1, {{16.75f, 0, 0}, {0, 0, 180}, {0.0025f, -3.4835f, -156.5f}}},
        PointsCase{
            TRACK_LEFT_STANDARD_POINT, 2, {{16.7475f, -3.4835f, -23.5f}, {1.3867f, 3.1956f, 156.5f}, {0, 0, 180}}},
        PointsCase{TRACK_LEFT_LONG_POINT, 0, {{0, 0, 180}, {24.5f, 0, 0}, {24.3199f, 3.9794f, 11.25f}}},
        PointsCase{TRACK_LEFT_CURVED_POINT, 0, {{0, 0, 180}, {24.3340f, 7.3816f, 33.75f}, {23.7336f, 3.3341f, 22.5f}}},
        PointsCase{
            TRACK_LEFT_CURVED_POINT, 1, {{24.334f, -7.3816f, -33.75f}, {0, 0, 180}, {2.7479f, 3.0319f, 168.75f}}},
        PointsCase{TRACK_Y_POINT, 0, {{0, 0, 180}, {16.6217f, 1.6371f, 11.25f}, {16.6217f, -1.6371f, -11.25f}}},
        PointsCase{TRACK_Y_POINT, 2, {{16.6217f, 1.6371f, 11.25f}, {0.6388f, -3.2113f, -157.5f}, {0, 0, 180}}},
        PointsCase{TRACK_LEFT_DIAMOND_CROSSING,
                   0,
                   {{0, 0, 180}, {18.1f, 0, 0}, {1.3125f, 3.2050f, 157.5f}, {16.7875f, -3.2050f, -22.5f}}},
        PointsCase{TRACK_LEFT_DIAMOND_CROSSING,
                   1,
                   {{0.0139f, -3.4633f, -157.5f}, {16.7361f, 3.4633f, 22.5f}, {0, 0, 180}, {16.75f, 0, 0}}}));

// Gives the crossing's ends in world axes, without the helpers' change of frame. Variant 1
// attaches end 2, so that end faces back along +x. The route lengths belong to the two tracks,
// 18.1 and 16.75, and not to the way the piece is attached.
TEST_F(TrackBuilders, CrossingsAtTheEmptyLayoutGiveTheListedWorldEnds)
{
    BuildTrackType(TRACK_LEFT_DIAMOND_CROSSING, 0);
    ExpectVec(PieceBeingLaid().ends[2].position, -1.3125f, -3.2050f, 0);
    ExpectVec(PieceBeingLaid().ends[2].forward, 0.9239f, -0.3827f, 0);
    BuildTrackType(TRACK_LEFT_DIAMOND_CROSSING, 1);
    ExpectVec(PieceBeingLaid().ends[2].forward, 1, 0, 0);
    ExpectVec(PieceBeingLaid().ends[1].position, -16.7361f, -3.4633f, 0);
    ExpectVec(PieceBeingLaid().ends[1].forward, -0.9239f, -0.3827f, 0);
    EXPECT_FLOAT_EQ(PieceBeingLaid().routes[2].length, 16.75f);
    EXPECT_FLOAT_EQ(PieceBeingLaid().routes[0].length, 18.1f);
}

TEST_F(TrackBuilders, RightHandPiecesMirrorTheirLeftTwins)
{
    const uint32_t pairs[4][2] = {{TRACK_LEFT_STANDARD_POINT, TRACK_RIGHT_STANDARD_POINT},
                                  {TRACK_LEFT_LONG_POINT, TRACK_RIGHT_LONG_POINT},
                                  {TRACK_LEFT_CURVED_POINT, TRACK_RIGHT_CURVED_POINT},
                                  {TRACK_LEFT_DIAMOND_CROSSING, TRACK_RIGHT_DIAMOND_CROSSING}};
    for (const auto &pair : pairs) {
        for (int variant = 0; variant < 3; variant++) {
            SCOPED_TRACE(::testing::Message() << pair[0] << " variant " << variant);
            BuildTrackType(pair[0], variant);
            // The left twin has to be copied out before the right one is built, because both
            // builds fill the same piece being laid.
            OpenEnd left[4];
            TrackRoute leftRoutes[4];
            for (uint32_t e = 0; e < 4; e++)
                left[e].Assign(PieceBeingLaid().ends[e]);
            for (uint32_t r = 0; r < 4; r++)
                leftRoutes[r] = PieceBeingLaid().routes[r];
            BuildTrackType(pair[1], variant);
            const TrackPiece &right = PieceBeingLaid();
            for (uint32_t e = 0; e < right.endCount; e++) {
                // Mirroring about the open end's line, the x axis, changes only the sign of y.
                ExpectVec(right.ends[e].position, left[e].position.x, -left[e].position.y, 0, 1e-4f);
                ExpectVec(right.ends[e].forward, left[e].forward.x, -left[e].forward.y, 0, 1e-5f);
            }
            for (uint32_t r = 0; r < 4; r++)
                for (uint32_t s = 0; s < right.routes[r].segmentCount; s++)
                    EXPECT_EQ(right.routes[r].segments[s].angle, -leftRoutes[r].segments[s].angle);
            ExpectRoutesReachTheirEnds(right, 2e-3f);
        }
    }
}

// Unlike a straight or curve, a point is laid level whatever the ramp or the chosen gradient: its
// attach end faces (1, 0, 0) rather than the ramp's reverse, and its ends all stay at the ramp's
// top, z -3.
TEST_F(TrackBuilders, PointsAtARampTopAreLevelAndFaceTheLevelledReverse)
{
    Vector4 rampForward(-std::sqrt(1 - 0.0623f * 0.0623f), 0, -0.0623f);
    ResetTrackTables(Vector4(0, 0, -3), rampForward, Vector4(0, -1, 0));
    gTrackEdit.gradientSelection = -1;
    BuildTrackType(TRACK_LEFT_STANDARD_POINT, 0);
    const TrackPiece &piece = PieceBeingLaid();
    ExpectVec(piece.ends[0].forward, 1, 0, 0, 1e-6f);
    for (uint32_t e = 0; e < 3; e++)
        EXPECT_FLOAT_EQ(piece.ends[e].position.z, -3.0f);
    EXPECT_EQ(piece.inclineValue, 0.0f);
}

} // namespace

namespace {

TEST_F(TrackBuilders, FlexPieceStartsAsAStraightContinuingTheOpenEnd)
{
    // A count other than zero shows that the curve's owner is the record being laid, number 3, and
    // not just a cleared field.
    gTrackLayout.pieceCount = 3;
    gTrackEdit.gradientSelection = -1;
    // Set beforehand so that the check below proves the build clears it.
    PieceBeingLaid().curve.attached = 1;
    BuildFlexPiece();
    const TrackPiece &piece = PieceBeingLaid();
    EXPECT_EQ(piece.curve.ownerIndex, 3u);
    EXPECT_EQ(piece.curve.attached, 0u);
    EXPECT_EQ(piece.routes[0].kind, static_cast<uint32_t>(ROUTE_FLEX_FORWARD));
    EXPECT_EQ(piece.routes[1].kind, static_cast<uint32_t>(ROUTE_FLEX_BACKWARD));
    // A flex route has no segments, so its shape comes from the piece's curve instead.
    EXPECT_EQ(piece.routes[0].segmentCount, 0u);
    float run = 45.0f * std::sqrt(1.0f - piece.inclineValue * piece.inclineValue); // lengths are measured in plan
    EXPECT_NEAR(piece.curve.Length(), run, 0.02f); // the first handle keeps a little of the start slope
    Vector4 far;
    // Control point 3 is the curve's far end. On a rise the incline is negative, so z is negative
    // there too, and the plan length is a little under 45.
    piece.curve.ControlPoint(far, 3);
    EXPECT_NEAR(far.x, -run, 1e-3f);
    EXPECT_NEAR(far.z, run * piece.inclineValue, 1e-3f);
    EXPECT_LT(piece.inclineValue, 0.0f);
}

} // namespace
