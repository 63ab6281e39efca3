/** @file rake_draw.cpp Placing and drawing the vehicles of the rakes, the catalogue preview, and picking.
 *
 * Everything a vehicle shows is placed from its bogie positions on the track. A track
 * frame's rows are forward F0, side F1 and up F2; a model gets F1 as its x axis (the
 * axle) and -F0 as its y axis (its length), so an offset o in model space lies at
 * o.x F1 - o.y F0 + o.z (F0 x F1) in the world. The placement is worked out first as a
 * list of model frames (pure maths, no device) and only then handed to the engine, so
 * that drawing, picking and the tests share one placement.
 *
 * The valve gear follows the driving wheel: coupling rods and rod followers keep their
 * attitude and circle with the crank pin; a connecting rod keeps its length between the
 * crank pin and a slide point on its own line, and turns by the angle between its rest
 * line and its new one.
 *
 * What the placement reads of the models (sphere centres, rod boxes) is kept in the kind's record when its models
 * load, with how far from its groups' points any wheel, rod or bogie can lie: a frame then visits no model record
 * for it, and the rakes' drawing can tell from a vehicle's groups alone that even its nearest wheel or rod is too
 * small to see, and place none of them; likewise its bogies.
 */
#include "railway/trains/rake_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/mk_main.h"
#include "engine/core/mk_tasks.h"
#include "engine/render/mk_batch.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "platform/d3dx/d3dx_maths.h"
#include "railway/track/track_route.h"
#include "railway/trains/rake_batch.h"
#include "railway/trains/rakes.h"
#include "railway/trains/trains_hooks.h"

static constexpr float kRadiansToDegrees = 57.29578f; ///< the wheel angles are kept in radians
static constexpr float kNoHit = 1e20f;                ///< best pick distance before any hit
static constexpr float kCouplingLift = 3.0f;          ///< coupling points sit this far above the track
static constexpr float kCouplingReach2 = 16.0f; ///< squared distance from the ray within which a coupling is picked

static float sWheelDetailDistance = 50.0f; ///< wheel level-of-detail switch distance

void ApplyWheelDetailDistance(const StockKind &kind)
{
    for (uint32_t g = 0; g < kind.Groups(); g++)
        for (uint32_t w = 0; w < kind.groups[g].wheelCount && w < kMaxGroupWheels; w++) {
            const MKModel *m = MKModelGetRecord((int)kind.groups[g].wheels[w].model);
            MKModel *level = m && m->nextLevel ? MKModelGetRecord(m->nextLevel) : nullptr;
            if (level)
                level->levelDistance = sWheelDetailDistance * sWheelDetailDistance; // kept squared
        }
}

void SetWheelDetailDistance(float distance)
{
    sWheelDetailDistance = distance;
    // The catalogue's kinds and every vehicle's own: a vehicle's wheels mostly share their kind's further level,
    // but one whose kind could not lend its models loaded its own.
    for (uint32_t k = 0; gStockCatalogue.kinds && k < gStockCatalogue.count; k++)
        if (gStockCatalogue.kinds[k].modelsLoaded)
            ApplyWheelDetailDistance(gStockCatalogue.kinds[k]);
    for (const Rake &rake : gRakes.rakes)
        for (uint32_t v = 0; rake.inUse && v < rake.vehicleCount && v < kMaxRakeVehicles; v++)
            if (rake.vehicles[v].kind && rake.vehicles[v].kind->modelsLoaded)
                ApplyWheelDetailDistance(*rake.vehicles[v].kind);
}

static Vector4 EngineSphereCentre(uint32_t model)
{
    Vector4 sphere(0.0f, 0.0f, 0.0f, 0.0f);
    MKModelGetBoundingSphere((int)model, &sphere, 0);
    return sphere;
}

static void EngineLocalBox(uint32_t model, Vector4 &outMin, Vector4 &outMax)
{
    outMin = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    outMax = outMin;
    MKModelGetBoundingBox((int)model, &outMin, &outMax);
}

const StockModelQuery &EngineModelQuery()
{
    static const StockModelQuery query = {EngineSphereCentre, EngineLocalBox};
    return query;
}

static Vector4 Flat(Vector4 v)
{
    return Vector4(v.x, v.y, 0.0f, 0.0f);
}

/** A point without what its w carries (a sphere's radius). */
static Vector4 Flat3(Vector4 v)
{
    return Vector4(v.x, v.y, v.z, 0.0f);
}

/** An offset in a model's own space, in the world, for a frame with rows F0 and F1. */
static Vector4 ModelToWorld(const Vector4 rows[3], const Vector4 &o)
{
    return rows[1].Scale(o.x).Subtract(rows[0].Scale(o.y)).Add(rows[0].Cross(rows[1]).Scale(o.z));
}

void BlendFrameRows(const Vector4 a[3], const Vector4 b[3], float t, Vector4 out[3])
{
    D3dxMatrix ma, mb;
    D3dxMatrixIdentity(&ma);
    D3dxMatrixIdentity(&mb);
    for (int r = 0; r < 3; r++) {
        const float *ra = &a[r].x, *rb = &b[r].x;
        for (int c = 0; c < 3; c++) {
            ma.m[4 * r + c] = ra[c];
            mb.m[4 * r + c] = rb[c];
        }
    }
    D3dxQuaternion qa, qb, q;
    D3dxQuaternionRotationMatrix(&qa, &ma);
    D3dxQuaternionRotationMatrix(&qb, &mb);
    D3dxQuaternionSlerp(&q, &qa, &qb, t);
    MKMatrix m;
    MKSQuatToMatrix(&m, q.w, q.x, q.y, q.z);
    for (int r = 0; r < 3; r++)
        out[r] = Vector4(m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2], 0.0f);
}

static void AddFrame(VehicleFrames &out, uint32_t model, uint32_t role, const Vector4 &pivot, const Vector4 rows[3],
                     const Vector4 &position)
{
    if (model == 0 || out.count >= kMaxVehicleFrames)
        return;
    ModelFrame &f = out.frames[out.count++];
    f.model = model;
    f.role = role;
    f.pivot = pivot;
    f.axisX = rows[1];
    f.axisY = rows[0].Negated();
    f.position = position;
}

/** The wheel that drives the valve gear: decided by the first group whose wheel-centred flag is exactly 1. */
static int32_t DrawingDrivingWheel(const StockKind &kind)
{
    uint32_t k = 0;
    for (uint32_t g = 0; g < kind.Groups(); g++) {
        uint32_t wheels = kind.groups[g].wheelCount;
        k += wheels;
        if (kind.groups[g].wheelCentred != 1 || wheels == 0)
            continue;
        uint32_t last = k - 1;
        if (wheels == 4)
            return (int32_t)last;
        if (wheels == 6 || wheels == 10)
            return (int32_t)last - 2;
        if (wheels == 8)
            return (int32_t)last - 4;
        return 0;
    }
    return -1;
}

/** The group and slot of the wheel at a running index over all groups. @return 0 when it has no model */
static uint32_t WheelSlotAt(const StockKind &kind, int32_t index, uint32_t &group, uint32_t &slot)
{
    int32_t k = 0;
    for (uint32_t g = 0; g < kind.Groups(); g++)
        for (uint32_t w = 0; w < kind.groups[g].wheelCount && w < kMaxGroupWheels; w++, k++)
            if (k == index) {
                group = g;
                slot = w;
                return kind.groups[g].wheels[w].model != 0;
            }
    return 0;
}

/** The mid-height of a coupling rod's box: the crank pin's circle is measured at it. */
static float RodMiddle(const Vector4 box[2])
{
    return (box[0].z + box[1].z) * 0.5f;
}

/** From the driving wheel's centre to a coupling rod's crank pin, in the wheel's plane. */
static Vector4 CrankArm(const Vector4 box[2], const Vector4 &wheelCentre)
{
    return Vector4(0.0f, box[1].y - wheelCentre.y, RodMiddle(box) - wheelCentre.z, 0.0f);
}

/** The connecting rod's end nearer the coupling rods' middle, and its far end. */
static void RodEnds(const Vector4 box[2], float middle, float &nearZ, float &farZ)
{
    nearZ = fabsf(box[0].z - middle) < fabsf(box[1].z - middle) ? box[0].z : box[1].z;
    farZ = nearZ == box[1].z ? box[0].z : box[1].z;
}

static void PlaceMotionParts(const StockKind &kind, const StockKindGeometry &geometry, const float *wheelAngles,
                             VehicleFrames &out)
{
    const Vector4 &B = out.bodyPoint, &p = out.bodyPivot;
    const Vector4 *R = out.bodyRows;
    uint32_t group = 0, slot = 0;
    if (kind.couplingRodCount == 0 || out.drivingWheel < 0 || !WheelSlotAt(kind, out.drivingWheel, group, slot))
        return;
    const Vector4 c = geometry.wheelCentres[group][slot];
    const float A = (wheelAngles ? wheelAngles[out.drivingWheel] : 0.0f) * kRadiansToDegrees;
    const Vector4 xAxis(1.0f, 0.0f, 0.0f, 0.0f);
    Vector4 D(0.0f, 0.0f, 0.0f, 0.0f);
    float m = 0.0f;
    for (uint32_t i = 0; i < kind.couplingRodCount && i < kMaxCouplingRods; i++) {
        m = RodMiddle(geometry.couplingRodBoxes[i]);
        Vector4 v = CrankArm(geometry.couplingRodBoxes[i], c);
        D = ModelToWorld(R, RotateAroundAxis(v, xAxis, A).Subtract(v));
        AddFrame(out, kind.couplingRods[i], FRAME_ROD, p, R, B.Add(D));
    }
    for (uint32_t i = 0; i < kind.rodFollowerCount && i < kMaxRodFollowers; i++)
        AddFrame(out, kind.rodFollowers[i], FRAME_ROD, p, R, B.Add(D));
    for (uint32_t i = 0; i < kind.connectingRodCount && i < kMaxConnectingRods; i++) {
        const Vector4 &lo = geometry.connectingRodBoxes[i][0], &hi = geometry.connectingRodBoxes[i][1];
        float zn, zf;
        RodEnds(geometry.connectingRodBoxes[i], m, zn, zf);
        float L2 = (zf - zn) * (zf - zn) + (lo.y - hi.y) * (lo.y - hi.y);
        Vector4 v(0.0f, hi.y - c.y, zn - c.z, 0.0f);
        Vector4 tv = RotateAroundAxis(v, xAxis, A);
        Vector4 e(tv.x, c.y + tv.y, c.z + tv.z, 0.0f);
        float h = e.y - lo.y;
        float r2 = v.LengthSquared();
        // A rod too short for the crank's reach would take the root of a negative number: it
        // stays at the nearest place it can reach.
        float under = 4.0f * h * h - 4.0f * (r2 - L2);
        float u = 0.5f * sqrtf(under > 0.0f ? under : 0.0f) - h;
        Vector4 s(0.0f, lo.y - u, zf, 0.0f);
        Vector4 newLine = e.Subtract(s), restLine(0.0f, hi.y - s.y, zn - zf, 0.0f);
        float t = 0.0f;
        if (newLine.LengthSquared() > 0.0f && restLine.LengthSquared() > 0.0f) {
            Vector4 k = newLine.Normalised().Cross(restLine.Normalised());
            float sine = k.Length();
            t = MKSASinDeg(sine > 1.0f ? 1.0f : sine);
            if (k.x < 0.0f)
                t = -t;
        }
        Vector4 q(0.0f, hi.y, zn, 0.0f);
        Vector4 rows[3] = {RotateAroundAxis(R[0], R[1], -t), R[1], R[2]};
        AddFrame(out, kind.connectingRods[i], FRAME_ROD, q, rows, B.Add(ModelToWorld(R, q.Subtract(p))).Add(D));
    }
}

/** The groups PlaceVehicleModels places: those in use, at most kMaxBogieGroups (none when the record says so). */
static uint32_t PlacedGroups(const StockKind &kind)
{
    return kind.groupCount > kMaxBogieGroups ? kMaxBogieGroups : kind.groupCount;
}

/** The first and last group whose wheels are fixed in the body (wheel-centred); -1 when there is none. */
static void CentredGroups(const StockKind &kind, int32_t &first, int32_t &last)
{
    first = last = -1;
    for (uint32_t g = 0; g < PlacedGroups(kind); g++)
        if (kind.groups[g].wheelCentred) {
            if (first < 0)
                first = (int32_t)g;
            last = (int32_t)g;
        }
}

/** The body's pivot in its own space, z = 0: between its fixed axles, else at its first node's centre. */
static Vector4 KindBodyPivot(const StockKind &kind, const StockKindGeometry &geometry)
{
    int32_t centred, lastCentred;
    CentredGroups(kind, centred, lastCentred);
    if (centred >= 0 && lastCentred != centred)
        return Flat(kind.groups[centred].point.Add(kind.groups[lastCentred].point).Scale(0.5f));
    if (centred >= 0)
        return Flat(kind.groups[centred].point);
    return kind.bodyNodeCount > 0 ? Flat(geometry.bodyCentre) : Vector4(0, 0, 0, 0);
}

/** Reads the sphere centres and boxes of a kind's models through the query. */
static void ReadKindShapes(const StockKind &kind, const StockModelQuery &query, StockKindGeometry &out)
{
    out = StockKindGeometry{};
    if (kind.bodyNodeCount > 0)
        out.bodyCentre = query.sphereCentre(kind.bodyNodes[0]);
    for (uint32_t g = 0; g < kind.Groups(); g++) {
        const BogieGroup &group = kind.groups[g];
        if (group.bogieModel != 0)
            out.bogieCentres[g] = query.sphereCentre(group.bogieModel);
        for (uint32_t w = 0; w < group.wheelCount && w < kMaxGroupWheels; w++)
            if (group.wheels[w].model != 0)
                out.wheelCentres[g][w] = query.sphereCentre(group.wheels[w].model);
    }
    for (uint32_t i = 0; i < kind.couplingRodCount && i < kMaxCouplingRods; i++)
        query.localBox(kind.couplingRods[i], out.couplingRodBoxes[i][0], out.couplingRodBoxes[i][1]);
    for (uint32_t i = 0; i < kind.connectingRodCount && i < kMaxConnectingRods; i++)
        query.localBox(kind.connectingRods[i], out.connectingRodBoxes[i][0], out.connectingRodBoxes[i][1]);
}

/** The geometry a placement reads: the record's own, or read now for a record that holds none (tests, tools). */
static const StockKindGeometry &KindGeometry(const StockKind &kind, const StockModelQuery &query)
{
    if (kind.geometry.read)
        return kind.geometry;
    static StockKindGeometry read;
    ReadKindShapes(kind, query, read);
    return read;
}

uint32_t PlaceVehicleModels(const StockKind &kind, const GroupPlace *places, const float *wheelAngles,
                            const StockModelQuery &query, uint32_t placed, VehicleFrames &out)
{
    out.count = 0;
    out.drivingWheel = -1;
    const StockKindGeometry &geometry = KindGeometry(kind, query);
    uint32_t groups = PlacedGroups(kind);
    int32_t centred, lastCentred;
    CentredGroups(kind, centred, lastCentred);
    if (centred >= 0 && lastCentred != centred) {
        // Axles fixed in the body at both ends are one rigid wheelbase: the body lies on the chord between
        // them, so on a curve every fixed axle stays on its rails.
        out.bodyPoint = places[centred].point.Add(places[lastCentred].point).Scale(0.5f);
        BlendFrameRows(places[centred].rows, places[lastCentred].rows, 0.5f, out.bodyRows);
    } else if (centred >= 0) {
        const GroupPlace &place = places[centred];
        out.bodyPoint = place.point;
        for (int r = 0; r < 3; r++)
            out.bodyRows[r] = place.rows[r];
    } else {
        uint32_t k = groups - (kind.countShifted && groups > 0 ? 1 : 0);
        if (k == 0)
            return 0;
        if (k == 1 || k == 3 || k == 4) {
            const GroupPlace &place = places[k == 1 ? 0 : 1];
            out.bodyPoint = place.point;
            for (int r = 0; r < 3; r++)
                out.bodyRows[r] = place.rows[r];
        } else {
            out.bodyPoint = places[0].point.Add(places[1].point).Scale(0.5f);
            BlendFrameRows(places[0].rows, places[1].rows, 0.5f, out.bodyRows);
        }
    }
    out.bodyPivot = KindBodyPivot(kind, geometry);
    out.bodyPoint.w = 0.0f;
    for (uint32_t i = 0; i < kind.bodyNodeCount && i < kMaxBodyNodes; i++)
        AddFrame(out, kind.bodyNodes[i], FRAME_BODY, out.bodyPivot, out.bodyRows, out.bodyPoint);
    if (placed == PLACE_BODY)
        return 1;
    for (uint32_t g = 0; g < groups; g++) {
        uint32_t bogie = kind.groups[g].bogieModel;
        if (bogie != 0)
            AddFrame(out, bogie, FRAME_BOGIE, Flat(geometry.bogieCentres[g]), places[g].rows, places[g].point);
    }
    if (placed == PLACE_BODY_AND_BOGIES)
        return 1;
    uint32_t k = 0;
    for (uint32_t g = 0; g < groups; g++) {
        const BogieGroup &group = kind.groups[g];
        uint32_t bogie = group.bogieModel;
        const Vector4 *rows = bogie ? places[g].rows : out.bodyRows;
        Vector4 groupPoint = bogie ? places[g].point : out.bodyPoint;
        Vector4 groupPivot = bogie ? Flat(geometry.bogieCentres[g]) : out.bodyPivot;
        for (uint32_t w = 0; w < group.wheelCount && w < kMaxGroupWheels; w++, k++) {
            const BogieWheel &wheel = group.wheels[w];
            // A wheel of no size turns about nothing: it is left out rather than placed at nonsense.
            if (wheel.model == 0 || !(wheel.radius > 0.0f))
                continue;
            Vector4 centre = geometry.wheelCentres[g][w];
            centre.w = 0.0f;
            float angle = wheelAngles && k < kMaxKindWheels ? wheelAngles[k] * kRadiansToDegrees : 0.0f;
            Vector4 turned[3] = {RotateAroundAxis(rows[0], rows[1], angle), rows[1], rows[2]};
            AddFrame(out, wheel.model, FRAME_WHEEL, centre, turned,
                     groupPoint.Add(ModelToWorld(rows, centre.Subtract(groupPivot))));
        }
    }
    out.drivingWheel = DrawingDrivingWheel(kind);
    PlaceMotionParts(kind, geometry, wheelAngles, out);
    return 1;
}

/** The length of a vector, exactly: the bounds below must hold to the last bit that matters. */
static float Distance(const Vector4 &v)
{
    return std::sqrt(v.LengthSquared());
}

/**
 * How far from its group's or the body's point any wheel or rod, and any bogie, of a kind can lie: a model placed
 * by a frame of unit rows keeps its distance from its pivot, and the crank turns a rod's place by at most twice
 * its arm. Also how many of each a placed vehicle draws, counted by placing one.
 */
static void BoundRunningGear(StockKind &kind, const StockModelQuery &query)
{
    StockKindGeometry &g = kind.geometry;
    const Vector4 p = KindBodyPivot(kind, g);
    auto gear = [&g](float reach, float radius) {
        g.gearReach = std::fmax(g.gearReach, reach);
        g.gearRadius = std::fmax(g.gearRadius, radius);
    };
    for (uint32_t i = 0; i < kind.Groups(); i++) {
        const BogieGroup &group = kind.groups[i];
        const Vector4 &bogie = g.bogieCentres[i];
        if (group.bogieModel != 0) {
            g.bogieReach = std::fmax(g.bogieReach, fabsf(bogie.z));
            g.bogieRadius = std::fmax(g.bogieRadius, bogie.w);
        }
        const Vector4 pivot = group.bogieModel != 0 ? Flat(bogie) : p;
        for (uint32_t w = 0; w < group.wheelCount && w < kMaxGroupWheels; w++)
            if (group.wheels[w].model != 0)
                gear(Distance(Flat3(g.wheelCentres[i][w]).Subtract(pivot)), g.wheelCentres[i][w].w);
    }
    uint32_t group = 0, slot = 0;
    if (kind.couplingRodCount > 0 && WheelSlotAt(kind, DrawingDrivingWheel(kind), group, slot)) {
        const Vector4 c = g.wheelCentres[group][slot];
        float crank = 0.0f; // the farthest the crank moves a rod from its place at rest
        for (uint32_t i = 0; i < kind.couplingRodCount && i < kMaxCouplingRods; i++)
            crank = std::fmax(crank, 2.0f * Distance(CrankArm(g.couplingRodBoxes[i], c)));
        auto rod = [&](uint32_t model, float fromPivot) {
            const Vector4 s = query.sphereCentre(model);
            gear(Distance(Flat3(s).Subtract(p)) + fromPivot + crank, s.w);
        };
        for (uint32_t i = 0; i < kind.couplingRodCount && i < kMaxCouplingRods; i++)
            rod(kind.couplingRods[i], 0.0f);
        for (uint32_t i = 0; i < kind.rodFollowerCount && i < kMaxRodFollowers; i++)
            rod(kind.rodFollowers[i], 0.0f);
        for (uint32_t i = 0; i < kind.connectingRodCount && i < kMaxConnectingRods; i++) {
            // Turned about its near end q, placed at q's own place moved by the crank.
            const Vector4 *box = g.connectingRodBoxes[i];
            const Vector4 s = query.sphereCentre(kind.connectingRods[i]);
            for (float z : {box[0].z, box[1].z}) {
                const Vector4 q(0.0f, box[1].y, z, 0.0f);
                gear(Distance(q.Subtract(p)) + crank + Distance(Flat3(s).Subtract(q)), s.w);
            }
        }
    }
    static VehicleFrames frames;
    GroupPlace places[kMaxBogieGroups];
    for (uint32_t i = 0; i < kMaxBogieGroups; i++) {
        places[i].point = Vector4(0.0f, 10.0f * (float)i, 0.0f, 0.0f);
        places[i].rows[0] = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
        places[i].rows[1] = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        places[i].rows[2] = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    }
    if (!PlaceVehicleModels(kind, places, nullptr, query, PLACE_ALL, frames))
        return;
    for (uint32_t i = 0; i < frames.count; i++) {
        const uint32_t role = frames.frames[i].role;
        g.bogieFrames += role == FRAME_BOGIE;
        g.gearFrames += role == FRAME_WHEEL || role == FRAME_ROD;
    }
}

void ReadStockKindGeometry(StockKind &kind, const StockModelQuery &query)
{
    ReadKindShapes(kind, query, kind.geometry);
    kind.geometry.read = 1;
    BoundRunningGear(kind, query);
}

void NearestVehicleGear(const StockKind &kind, const GroupPlace *places, const Vector4 &point, float &gear,
                        float &bogies)
{
    const uint32_t groups = PlacedGroups(kind);
    if (groups == 0) {
        gear = bogies = 1e30f;
        return;
    }
    // The body's point lies at a group's point or half way between two: within the groups' spread of the first.
    float spread = 0.0f;
    for (uint32_t g = 1; g < groups; g++)
        spread = std::fmax(spread, Distance(places[g].point.Subtract(places[0].point)));
    const float centre = Distance(point.Subtract(places[0].point)) - spread;
    // A little room for the rounding of the frames' rows and products.
    auto nearest = [centre](float reach) { return centre - (reach * 1.01f + 0.01f); };
    gear = nearest(kind.geometry.gearReach);
    bogies = nearest(kind.geometry.bogieReach);
}

uint32_t PlacePreviewModels(const StockKind &kind, float angleDegrees, const StockModelQuery &query, ModelFrame *out)
{
    const Vector4 z(0.0f, 0.0f, 1.0f, 0.0f);
    Vector4 axisX = RotateAroundAxis(Vector4(1.0f, 0.0f, 0.0f, 0.0f), z, angleDegrees);
    Vector4 axisY = RotateAroundAxis(Vector4(0.0f, 1.0f, 0.0f, 0.0f), z, angleDegrees);
    Vector4 pivot(0.0f, 0.0f, 0.0f, 0.0f);
    if (kind.bodyNodeCount > 0 && kind.bodyNodes[0] != 0)
        pivot = query.sphereCentre(kind.bodyNodes[0]);
    pivot.w = 0.0f;
    uint32_t models[kMaxVehicleFrames];
    uint32_t n = 0;
    auto add = [&](uint32_t model) {
        if (model != 0 && n < kMaxVehicleFrames)
            models[n++] = model;
    };
    for (uint32_t i = 0; i < kind.bodyNodeCount && i < kMaxBodyNodes; i++)
        add(kind.bodyNodes[i]);
    for (uint32_t g = 0; g < kind.Groups(); g++) {
        add(kind.groups[g].bogieModel);
        for (uint32_t w = 0; w < kind.groups[g].wheelCount && w < kMaxGroupWheels; w++)
            add(kind.groups[g].wheels[w].model);
    }
    for (uint32_t i = 0; i < kind.couplingRodCount && i < kMaxCouplingRods; i++)
        add(kind.couplingRods[i]);
    for (uint32_t i = 0; i < kind.connectingRodCount && i < kMaxConnectingRods; i++)
        add(kind.connectingRods[i]);
    for (uint32_t i = 0; i < kind.rodFollowerCount && i < kMaxRodFollowers; i++)
        add(kind.rodFollowers[i]);
    for (uint32_t i = 0; i < n; i++) {
        // Position 0 with the pivot: the pivot stays where it is and the kind turns about it.
        out[i].model = models[i];
        out[i].role = FRAME_BODY;
        out[i].pivot = pivot;
        out[i].axisX = axisX;
        out[i].axisY = axisY;
        out[i].position = pivot;
    }
    return n;
}

/** The world matrix of a placed model, as the engine builds it from pivot, axes and position. */
static MKMatrix FrameMatrix(const ModelFrame &f)
{
    const Vector4 rows[3] = {f.axisX, f.axisY, f.axisX.Cross(f.axisY)};
    MKMatrix w;
    for (int r = 0; r < 3; r++) {
        w.m[4 * r] = rows[r].x;
        w.m[4 * r + 1] = rows[r].y;
        w.m[4 * r + 2] = rows[r].z;
        w.m[4 * r + 3] = 0.0f;
    }
    const Vector4 &p = f.pivot;
    for (int k = 0; k < 3; k++) {
        float turned = p.x * w.m[k] + p.y * w.m[4 + k] + p.z * w.m[8 + k];
        w.m[12 + k] = (&f.position.x)[k] - turned;
    }
    w.m[15] = 1.0f;
    return w;
}

static void ApplyFrame(const ModelFrame &f)
{
    int h = (int)f.model;
    MKModelSetPivot(h, &f.pivot);
    MKModelSetAxes(h, &f.axisX, &f.axisY);
    MKModelSetPositionAbs(h, &f.position);
}

/** Brings a vehicle's bogie positions up to date and reads their places. */
static uint32_t VehicleGroupPlaces(RakeVehicle &vehicle, GroupPlace places[kMaxBogieGroups])
{
    if (vehicle.kind == nullptr)
        return 0;
    for (uint32_t g = 0; g < kMaxBogieGroups && g < vehicle.kind->groupCount; g++) {
        MoveTrackPosition(vehicle.bogies[g], 0.0f);
        places[g].point = vehicle.bogies[g].position;
        for (int r = 0; r < 3; r++)
            places[g].rows[r] = vehicle.bogies[g].frame[r];
    }
    return 1;
}

/** Whether a wheel, rod or bogie so far from the eye is left out of the batches (see TooSmallToSee). */
static int GearTooSmallAt(float radius, float distance)
{
    return distance > sWheelDetailDistance && MKTooSmallToSee(2.0f * radius, distance);
}

/**
 * A wheel, rod or bogie beyond the detail distance and so far from the eye that its sphere would cover under
 * MK_LEAVE_OUT_PIXELS across at the current resolution and field of view: the batches leave it out before it is
 * placed or lit. Nearer, it draws as the models drawn one by one do: a wheel that is left out while it still
 * shows leaves its body standing on nothing. A bogie under two pixels across is out of sight as a wheel is: the
 * gap it leaves between the body and the rails is under a pixel there.
 */
static int TooSmallToSee(const ModelFrame &f)
{
    if (f.role == FRAME_BODY)
        return 0;
    const MKModel *m = MKModelGetRecord((int)f.model);
    if (!m)
        return 0;
    return GearTooSmallAt(m->sphere.w, std::sqrt(MKBatchEyeDistance2(*m, FrameMatrix(f))));
}

/** Wheels and rods, and bogies, that vehicles left out as too small to see. */
struct LeftOut {
    uint32_t wheelsAndRods = 0, bogies = 0;
};

/**
 * What of a vehicle is worth placing for the batches: when even the nearest its wheels and rods (then its bogies)
 * can come to the eye leaves the largest of them too small to see, none of them would be drawn, and they are
 * counted as left out without being placed.
 */
static uint32_t ModelsWorthPlacing(const StockKind &kind, const GroupPlace *places, LeftOut &leftOut)
{
    const StockKindGeometry &g = kind.geometry;
    if (!g.read)
        return PLACE_ALL;
    float gear = 0.0f, bogies = 0.0f;
    NearestVehicleGear(kind, places, g_mkCamera.eye, gear, bogies);
    if (!GearTooSmallAt(g.gearRadius, gear))
        return PLACE_ALL;
    leftOut.wheelsAndRods += g.gearFrames;
    if (!GearTooSmallAt(g.bogieRadius, bogies))
        return PLACE_BODY_AND_BOGIES;
    leftOut.bogies += g.bogieFrames;
    return PLACE_BODY;
}

/**
 * Places every model of a vehicle from its groups' places, lights it and marks its body drawn, and hands each
 * model on to take(model): all of them (batched 0), or (batched 1) those the batches would not leave out as too
 * small to see, which are counted. It touches the vehicle's own model records alone, so that vehicles can be
 * placed on several threads at once.
 */
template <class Take>
static void PlaceVehicle(RakeVehicle &vehicle, const GroupPlace *places, int batched, VehicleFrames &frames,
                         LeftOut &leftOut, Take &&take)
{
    const uint32_t placed = batched ? ModelsWorthPlacing(*vehicle.kind, places, leftOut) : PLACE_ALL;
    if (!PlaceVehicleModels(*vehicle.kind, places, vehicle.wheelAngles, EngineModelQuery(), placed, frames))
        return;
    for (uint32_t i = 0; i < frames.count; i++) {
        const ModelFrame &f = frames.frames[i];
        int h = (int)f.model;
        if (batched && TooSmallToSee(f)) {
            (f.role == FRAME_BOGIE ? leftOut.bogies : leftOut.wheelsAndRods)++;
            continue;
        }
        ApplyFrame(f);
        MKModelUpdateLights(h, 8);
        if (f.role == FRAME_BODY)
            MKModelSetVisible(h, 0);
        take(f.model);
    }
}

/** Places every model of a vehicle and gives each to the frame's batches, or (batched 0) renders it at once. */
static void PlaceAndDrawVehicle(RakeVehicle &vehicle, int batched)
{
    GroupPlace places[kMaxBogieGroups];
    static VehicleFrames frames;
    LeftOut leftOut;
    if (!VehicleGroupPlaces(vehicle, places))
        return;
    PlaceVehicle(vehicle, places, batched, frames, leftOut, [batched](uint32_t model) {
        if (batched)
            AddRakeModel(model);
        else
            MKRenderModel((int)model);
    });
    CountRakeModelsLeftOut(leftOut.wheelsAndRods, leftOut.bogies);
}

void DrawRakeVehicle(RakeVehicle &vehicle)
{
    PlaceAndDrawVehicle(vehicle, 1);
}

void DrawAllRakes()
{
    for (uint32_t r = 0; r < kMaxRakes; r++)
        GetTrainsHooks().updateRakeSounds(r);
    DrawRakesWithoutSounds();
}

/**
 * The stages a vehicle's plain parts draw with. Their parts name no stage programme of their own and draw
 * with what the stages hold, so whatever was drawn before (a flat-coloured indicator, a cursor) must not
 * decide: the plain textured programme is set once before the vehicles.
 */
static void UsePlainTextureStages()
{
    MKSetMaterialStates(MK_MAP_PLAIN, 0.0f, 0);
}

/** Every vehicle of every rake in use, in rake and vehicle order. */
static void ForEachRakeVehicle(void (*draw)(RakeVehicle &vehicle))
{
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        Rake &rake = gRakes.rakes[r];
        if (!rake.inUse)
            continue;
        for (uint32_t v = 0; v < rake.vehicleCount && v < kMaxRakeVehicles; v++)
            draw(rake.vehicles[v]);
    }
}

/** The same, with the stages the vehicles draw with set first. */
static void ForEachVehicle(void (*draw)(RakeVehicle &vehicle))
{
    UsePlainTextureStages();
    ForEachRakeVehicle(draw);
}

void RakeVehicleSlice(uint32_t vehicles, uint32_t slices, uint32_t slice, uint32_t &first, uint32_t &end)
{
    const uint32_t each = slices ? vehicles / slices : 0, over = slices ? vehicles % slices : 0;
    first = slice < slices ? slice * each + std::min(slice, over) : vehicles;
    end = slice < slices ? first + each + (slice < over ? 1u : 0u) : vehicles;
}

namespace {

constexpr uint32_t kPlaceSlices = 16; ///< more than the helpers, so that a slow slice holds none of them up long

/** One slice of the frame's vehicles, placed on whichever thread takes it: what it placed, in order. */
struct PlaceSlice {
    VehicleFrames frames;
    std::vector<uint32_t> models; ///< the models to batch, in vehicle order
    LeftOut leftOut;
};

/** The frame's vehicles in rake and vehicle order, with their groups' places, and the slices placing them. */
struct FramePlacing {
    std::vector<RakeVehicle *> vehicles;
    std::vector<GroupPlace> places; ///< kMaxBogieGroups a vehicle
    PlaceSlice slices[kPlaceSlices];
};

FramePlacing sPlacing;
uint32_t sPlacementHelpers = MK_SLICE_HELPERS_MAX;

void PlaceVehicleSlice(void *, uint32_t slice)
{
    PlaceSlice &s = sPlacing.slices[slice];
    s.models.clear();
    s.leftOut = LeftOut{};
    uint32_t first, end;
    RakeVehicleSlice((uint32_t)sPlacing.vehicles.size(), kPlaceSlices, slice, first, end);
    for (uint32_t v = first; v < end; v++)
        if (RakeVehicle *vehicle = sPlacing.vehicles[v])
            PlaceVehicle(*vehicle, &sPlacing.places[(size_t)v * kMaxBogieGroups], 1, s.frames, s.leftOut,
                         [&s](uint32_t model) { s.models.push_back(model); });
}

/**
 * Reads every vehicle's group places on the drawing thread (moving a track position marks the pieces it stands on
 * occupied, which vehicles share). @return 1 when every vehicle's kind keeps its geometry read, which its
 * placement then only reads: else placing it would read the shapes into one shared record, and the vehicles are
 * placed on the drawing thread alone.
 */
int GatherVehicles()
{
    sPlacing.vehicles.clear();
    ForEachRakeVehicle([](RakeVehicle &vehicle) { sPlacing.vehicles.push_back(&vehicle); });
    sPlacing.places.resize(sPlacing.vehicles.size() * kMaxBogieGroups);
    int shared = 1;
    for (size_t v = 0; v < sPlacing.vehicles.size(); v++) {
        RakeVehicle &vehicle = *sPlacing.vehicles[v];
        if (!VehicleGroupPlaces(vehicle, &sPlacing.places[v * kMaxBogieGroups]))
            sPlacing.vehicles[v] = nullptr; // no kind: nothing to place
        else if (!vehicle.kind->geometry.read)
            shared = 0;
    }
    return shared;
}

} // namespace

void SetRakePlacementHelpers(uint32_t helpers)
{
    sPlacementHelpers = helpers;
}

/*
 * The vehicles are placed in slices, on the engine's slice helpers as well as the drawing thread: each vehicle
 * writes only its own model records, and each slice its own list of models to batch. The batches then take every
 * slice's models in slice order, on the drawing thread: the same models in the same order as one vehicle after
 * another, and so the same picture.
 */
void DrawRakesWithoutSounds()
{
    BeginRakeBatches();
    UsePlainTextureStages();
    const int shared = GatherVehicles();
    MKTaskRunSlices(PlaceVehicleSlice, nullptr, kPlaceSlices, shared ? sPlacementHelpers : 0);
    for (const PlaceSlice &s : sPlacing.slices) {
        CountRakeModelsLeftOut(s.leftOut.wheelsAndRods, s.leftOut.bogies);
        for (uint32_t model : s.models)
            AddRakeModel(model);
    }
    DrawRakeBatches();
}

void DrawRakesOneByOne()
{
    ForEachVehicle([](RakeVehicle &vehicle) { PlaceAndDrawVehicle(vehicle, 0); });
}

void MarkRakeModelsDrawn()
{
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        const Rake &rake = gRakes.rakes[r];
        if (!rake.inUse)
            continue;
        for (uint32_t v = 0; v < rake.vehicleCount && v < kMaxRakeVehicles; v++) {
            const StockKind *kind = rake.vehicles[v].kind;
            if (kind == nullptr)
                continue;
            for (uint32_t i = 0; i < kind->bodyNodeCount && i < kMaxBodyNodes; i++)
                if (kind->bodyNodes[i] != 0)
                    MKModelSetVisible((int)kind->bodyNodes[i], 1);
        }
    }
}

void DrawStockPreview(uint32_t index, float angleDegrees)
{
    if (index >= gStockCatalogue.count || gStockCatalogue.kinds == nullptr)
        return;
    // The preview borrows the one camera: it is put back afterwards so the frame's view goes on.
    const Vector4 eye = g_mkCamera.eye, target = g_mkCamera.eye.Add(g_mkCamera.forward), up = g_mkCamera.up;
    const Vector4 previewEye(50.0f, 0.0f, -20.0f, 0.0f), previewTarget(-10.0f, 15.0f, 0.0f, 0.0f);
    MKSetCameraLookAt(&previewEye, &previewTarget);
    static ModelFrame frames[kMaxVehicleFrames];
    uint32_t n = PlacePreviewModels(gStockCatalogue.kinds[index], angleDegrees, EngineModelQuery(), frames);
    UsePlainTextureStages();
    for (uint32_t i = 0; i < n; i++) {
        ApplyFrame(frames[i]);
        MKRenderModel((int)frames[i].model);
    }
    MKSetCamera(&eye, &target, &up);
}

uint32_t PickRakeVehicle(const Vector4 &origin, const Vector4 &direction, ModelRayCast cast, RakeVehicle &vehicle,
                         int32_t rake, int32_t index, TrainPick &pick)
{
    GroupPlace places[kMaxBogieGroups];
    static VehicleFrames frames;
    if (!VehicleGroupPlaces(vehicle, places))
        return 0;
    if (!PlaceVehicleModels(*vehicle.kind, places, nullptr, EngineModelQuery(), 1, frames) || frames.count == 0)
        return 0;
    const ModelFrame &f = frames.frames[0];
    float d = cast(f.model, FrameMatrix(f), origin, direction);
    if (!(d < pick.distance))
        return 0;
    pick.distance = d;
    pick.rake = rake;
    pick.vehicle = index;
    return 1;
}

void PickTrains(const Vector4 &origin, const Vector4 &direction, ModelRayCast cast, int32_t &outRake,
                int32_t &outVehicle)
{
    TrainPick pick = {-1, -1, kNoHit};
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        Rake &rake = gRakes.rakes[r];
        if (!rake.inUse)
            continue;
        for (uint32_t v = 0; v < rake.vehicleCount && v < kMaxRakeVehicles; v++)
            PickRakeVehicle(origin, direction, cast, rake.vehicles[v], (int32_t)r, (int32_t)v, pick);
    }
    outRake = pick.rake;
    outVehicle = pick.vehicle;
}

uint32_t VehicleCouplingPoint(const RakeVehicle &vehicle, Vector4 &out)
{
    const StockKind *kind = vehicle.kind;
    if (kind == nullptr)
        return 0;
    TrackPosition end;
    if (!vehicle.reversed) {
        end = vehicle.bogies[kind->Groups() - 1];
        MoveTrackPositionBack(end, kind->rearOverhang);
    } else {
        end = vehicle.bogies[0];
        MoveTrackPosition(end, kind->frontOverhang);
    }
    out = end.position;
    out.z -= kCouplingLift;
    return 1;
}

uint32_t PickRakeVehicleNear(const Vector4 &origin, const Vector4 &direction, CouplingPick &out)
{
    out.rake = -1;
    out.vehicle = -1;
    float len2 = direction.LengthSquared();
    if (!(len2 > 0.0f))
        return 0;
    float best = kNoHit;
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        const Rake &rake = gRakes.rakes[r];
        if (!rake.inUse || rake.vehicleCount < 2)
            continue;
        for (uint32_t v = 0; v + 1 < rake.vehicleCount && v < kMaxRakeVehicles; v++) {
            Vector4 point;
            if (!VehicleCouplingPoint(rake.vehicles[v], point))
                continue;
            float t = MKDot3(point.Subtract(origin), direction) / len2;
            if (!(t > 0.0f) || t >= best)
                continue;
            if (point.Subtract(origin.Add(direction.Scale(t))).LengthSquared() >= kCouplingReach2)
                continue;
            best = t;
            out.rake = (int32_t)r;
            out.vehicle = (int32_t)v;
            out.point = point;
        }
    }
    return out.rake >= 0;
}

uint32_t VehicleBodyFrame(uint32_t rake, uint32_t vehicle, Vector4 &outPosition, Vector4 outRows[3])
{
    if (rake >= kMaxRakes || !gRakes.rakes[rake].inUse || vehicle >= gRakes.rakes[rake].vehicleCount ||
        vehicle >= kMaxRakeVehicles)
        return 0;
    GroupPlace places[kMaxBogieGroups];
    static VehicleFrames frames;
    RakeVehicle &v = gRakes.rakes[rake].vehicles[vehicle];
    if (!VehicleGroupPlaces(v, places) || !PlaceVehicleModels(*v.kind, places, nullptr, EngineModelQuery(), 1, frames))
        return 0;
    outPosition = frames.bodyPoint;
    for (int r = 0; r < 3; r++)
        outRows[r] = frames.bodyRows[r];
    return 1;
}
