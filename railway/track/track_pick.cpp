/** @file track_pick.cpp Piece boxes, the near and over tests, picking, tints and pier placement.
 *
 * The point tests sample a route every quarter of the test radius (at most 100 samples)
 * and compare squared distances; a piece is first rejected by its box, built from three
 * samples of route 0 widened by two units each side. Only route 0 counts anywhere here:
 * the diverging road of points and the second road of a crossing are never tested.
 */
#include "railway/track/track_pick.h"

#include <cmath>

#include "railway/track/flex_edit.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_footprint.h"
#include "railway/track/track_maths.h"
#include "railway/track/track_piece_key.h"
#include "railway/track/track_route.h"
#include "railway/track/track_world_hooks.h"

const float kPierHeights[kPierLevels] = {1.5f, 2.5f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
TrackPierList gTrackPiers;

static constexpr uint32_t kMaxRouteSamples = 100;
static constexpr float kBoxHalfWidth = 2.0f;
static constexpr float kBoxHeadroom = 0.5f;
static constexpr float kPierMinimumHeight = 0.75f;
static constexpr float kPierLevelSlack = 0.05f;
static constexpr float kLevelPierMinimumLength = 10.0f;
static constexpr float kLevelPierSpacing = 16.0f;
static constexpr uint32_t kPierLevelCheckedForTrack = 3;
static constexpr float kPierTrackClearance = 3.0f;
static constexpr float kLongBridgeRaise = 12.0f;
static constexpr float kGirderBridgeRaise = 8.0f;

/** Stamps a record's index into its routes and, for flexible track, its curve, and rebuilds that
 *  curve when it has changed. */
static void StampPieceIndex(TrackPiece &piece, uint32_t index)
{
    for (uint32_t r = 0; r < kMaxPieceRoutes; r++)
        piece.routes[r].piece = index;
    if (!piece.flexible)
        return;
    piece.curve.ownerIndex = index;
    piece.curve.RebuildIfStale();
}

/** The box of a piece: three samples of route 0 widened by the half width, lowered by the headroom. */
static void MeasurePieceBox(const TrackPiece &piece, TrackBox &box)
{
    float lo[3] = {1e10f, 1e10f, 1e10f}, hi[3] = {-1e10f, -1e10f, -1e10f};
    const TrackRoute &route = piece.routes[0];
    const float distances[3] = {0.0f, route.length * 0.5f, route.length};
    for (float distance : distances) {
        Vector4 p, frame[3];
        EvaluateRoute(route, distance, p, frame);
        Vector4 reach = frame[1].Scale(kBoxHalfWidth);
        const Vector4 corners[2] = {p.Add(reach), p.Subtract(reach)};
        for (const Vector4 &c : corners) {
            const float v[3] = {c.x, c.y, c.z};
            for (int k = 0; k < 3; k++) {
                lo[k] = v[k] < lo[k] ? v[k] : lo[k];
                hi[k] = v[k] > hi[k] ? v[k] : hi[k];
            }
        }
    }
    box.min = Vector4(lo[0], lo[1], lo[2] - kBoxHeadroom);
    box.max = Vector4(hi[0], hi[1], hi[2]);
}

/* Each record's key and box as last measured: a box is measured again only when its piece changed. */
static TrackPieceKeys sBoxKeys;
static TrackBox sKeptBoxes[kTrackPieceRecords];

void ComputePieceBounds()
{
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        TrackPiece &piece = gTrackLayout.pieces[i];
        StampPieceIndex(piece, i);
        if (TrackPieceKeyChanged(sBoxKeys, i))
            MeasurePieceBox(piece, sKeptBoxes[i]);
        gTrackLayout.boxes[i] = sKeptBoxes[i];
    }
}

/**
 * Samples a route for the point tests.
 * @param inPlan 1 compares x and y only
 * @param outZ receives the z of the sample hit, when not null
 */
static uint32_t SampleRouteNear(const Vector4 &point, const TrackRoute &route, float r, uint32_t inPlan, float *outZ)
{
    float ratio = route.length / (0.25f * r);
    if (!(ratio >= 1.0f))
        return 0; // also a zero or non-finite radius
    uint32_t n = ratio >= static_cast<float>(kMaxRouteSamples) ? kMaxRouteSamples : static_cast<uint32_t>(ratio);
    float step = route.length / static_cast<float>(n);
    float threshold = (2.0f * r) * (2.0f * r);
    for (uint32_t i = 0; i < n; i++) {
        Vector4 p, frame[3];
        EvaluateRoute(route, static_cast<float>(i) * step, p, frame);
        Vector4 d = p.Subtract(point);
        float squared = d.x * d.x + d.y * d.y + (inPlan ? 0.0f : d.z * d.z);
        if (squared < threshold) {
            if (outZ != nullptr)
                *outZ = p.z;
            return 1;
        }
    }
    return 0;
}

uint32_t PointNearRoute(const Vector4 &point, const TrackRoute &route, float r)
{
    return SampleRouteNear(point, route, r, 0, nullptr);
}

uint32_t PointOverRoute(const Vector4 &point, const TrackRoute &route, float r, float &outZ)
{
    return SampleRouteNear(point, route, r, 1, &outZ);
}

/** @return 1 when the point lies in the piece's box widened by r (x and y only when inPlan). */
static uint32_t InsideWidenedBox(const TrackBox &box, const Vector4 &p, float r, uint32_t inPlan)
{
    if (p.x < box.min.x - r || p.x > box.max.x + r)
        return 0;
    if (p.y < box.min.y - r || p.y > box.max.y + r)
        return 0;
    if (!inPlan && (p.z < box.min.z - r || p.z > box.max.z + r))
        return 0;
    return 1;
}

/** The shared walk of PointHitsTrack and PointOverTrack. */
static uint32_t PointOnAnyTrack(const Vector4 &point, float r, uint32_t inPlan, float *outZ)
{
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        const TrackRoute &route = piece.routes[0];
        if (piece.flexible) {
            float coarse = 2.0f * route.length + r;
            if (!SampleRouteNear(point, route, coarse, inPlan, nullptr))
                continue;
        } else if (!InsideWidenedBox(gTrackLayout.boxes[i], point, r, inPlan)) {
            continue;
        }
        if (SampleRouteNear(point, route, r, inPlan, outZ))
            return 1;
    }
    return 0;
}

uint32_t PointHitsTrack(const Vector4 &point, float r)
{
    return PointOnAnyTrack(point, r, 0, nullptr);
}

uint32_t PointOverTrack(const Vector4 &point, float r, float &outZ)
{
    return PointOnAnyTrack(point, r, 1, &outZ);
}

uint32_t PointNearTrack(const Vector4 &point, float &outZ)
{
    return PointOverTrack(point, 1.5f, outZ);
}

/** @return the ray distance to a piece with a model, placed as it is drawn. */
static float RayToModelPiece(const TrackPiece &piece, const Vector4 &origin, const Vector4 &direction)
{
    TrackWorldHooks &hooks = GetTrackWorldHooks();
    if (piece.bridge) {
        // The bridge models stand raised above the track position, where they are drawn.
        float raise = piece.type == TRACK_LONG_BRIDGE ? kLongBridgeRaise : kGirderBridgeRaise;
        Vector4 at(piece.position.x, piece.position.y, piece.position.z - raise, piece.position.w);
        return hooks.rayCastModel(piece.model, at, piece.side.Negated(), piece.forward, origin, direction);
    }
    const OpenEnd &end = piece.ends[0];
    return hooks.rayCastModel(piece.model, end.position, end.forward.Negated(), end.side.Negated(), origin, direction);
}

int32_t PickTrackPiece(const Vector4 &origin, const Vector4 &direction)
{
    TrackWorldHooks &hooks = GetTrackWorldHooks();
    float best = kTrackNoHit;
    int32_t bestPiece = -1;
    uint32_t count = gTrackLayout.pieceCount;
    for (uint32_t i = 0; i <= count; i++) {
        TrackPiece &piece = gTrackLayout.pieces[i];
        float distance = kTrackNoHit;
        if (piece.flexible) {
            distance = hooks.rayCastTree(piece.curve.SegmentTable(), origin, direction);
            if (i == count) {
                int32_t point = piece.curve.PickControlPoint(origin, direction, FlexGrabReach(piece.curve));
                piece.curve.SetSelectedPoint(point);
                if (point >= 0)
                    return static_cast<int32_t>(i);
            }
        } else if (piece.model != 0 && (i < count || hooks.previewShown())) {
            distance = RayToModelPiece(piece, origin, direction);
        }
        if (distance < best) {
            best = distance;
            bestPiece = static_cast<int32_t>(i);
        }
    }
    return bestPiece;
}

uint32_t PickedPieceCatalogueNumber(int32_t piece)
{
    // The pick reaches the piece being laid, one past the laid pieces: its tooltip names it as a laid one's does.
    const TrackPiece *p = piece >= 0 ? GetTrackPiece(static_cast<uint32_t>(piece)) : nullptr;
    return p != nullptr ? TrackTypeCatalogueNumber(p->type) : CATNO_NONE;
}

uint32_t PieceTint(uint32_t piece, float &outR, float &outG, float &outB)
{
    TrackWorldHooks &hooks = GetTrackWorldHooks();
    uint32_t mode = hooks.highlightMode();
    if (mode == 0 || piece > gTrackLayout.pieceCount)
        return 0;
    auto tint = [&](float r, float g, float b) {
        outR = r;
        outG = g;
        outB = b;
        return 1u;
    };
    if (piece == gTrackLayout.pieceCount)
        return PieceBeingLaidOffTable() ? tint(1.0f, 0.25f, 0.25f) : tint(0.0f, 1.0f, 0.0f);
    if (gTrackLayout.selection.flags[piece] && (mode & 1))
        return tint(0.0f, 1.0f, 1.0f);
    if (hooks.hoveredPiece() != static_cast<int32_t>(piece))
        return 0;
    if (mode & 4)
        return gTrackLayout.pieces[piece].endCount == 3 ? tint(0.0f, 1.0f, 1.0f) : 0;
    if (mode & 2)
        return tint(0.0f, 0.5f, 0.5f);
    return 0;
}

uint32_t IsPreviewVisible()
{
    TrackWorldHooks &hooks = GetTrackWorldHooks();
    const TrackPiece &piece = PieceBeingLaid();
    for (uint32_t e = 0; e < piece.endCount && e < kMaxPieceEnds; e++)
        if (hooks.sphereInFrustum(piece.ends[e].position, 0.0f))
            return 1;
    Vector4 far, frame[3];
    EvaluateRoute(piece.routes[0], piece.routes[0].length, far, frame);
    return hooks.sphereInFrustum(far, 0.0f);
}

/** Adds one pier where a route reaches a distance, unless a tall pier would stand on track below. */
static void AddPier(const TrackRoute &route, float distance, uint32_t level, float footZ, uint32_t footIsOffset)
{
    if (gTrackPiers.count >= kMaxPiers)
        return;
    Vector4 p, frame[3];
    EvaluateRoute(route, distance, p, frame);
    Vector4 foot(p.x, p.y, footIsOffset ? p.z + footZ : footZ);
    if (level >= kPierLevelCheckedForTrack && PointHitsTrack(foot, kPierTrackClearance))
        return;
    Vector4 a = TrackLevelled(frame[1].Negated(), kTrackUnitX);
    TrackPier &pier = gTrackPiers.piers[gTrackPiers.count++];
    pier.foot = foot;
    pier.axisA = a;
    pier.axisB = Vector4(-a.y, a.x, 0.0f);
    pier.level = level;
}

/** Piers under a level piece: evenly along route 0, all of the level that reaches the track. */
static void PlaceLevelPiers(const TrackPiece &piece)
{
    const TrackRoute &route = piece.routes[0];
    float length = route.length;
    if (!(length >= kLevelPierMinimumLength))
        return;
    float ratio = length / kLevelPierSpacing;
    uint32_t n = ratio >= static_cast<float>(kMaxPiers) ? kMaxPiers : static_cast<uint32_t>(ratio);
    if (n == 0)
        return;
    float h = -piece.ends[0].position.z;
    uint32_t level = kPierLevels - 1;
    for (uint32_t k = 0; k + 1 < kPierLevels; k++) {
        if (kPierHeights[k] >= h - kPierLevelSlack) {
            level = k;
            break;
        }
    }
    for (uint32_t i = 0; i < n; i++) {
        float distance = (static_cast<float>(i) + 0.5f) * length / static_cast<float>(n + 1);
        AddPier(route, distance, level, kPierHeights[level] - h, 0);
    }
}

/** Piers under a ramp: one of each level where the climbing route reaches that height. */
static void PlaceRampPiers(const TrackPiece &piece)
{
    float h0 = -piece.ends[0].position.z, h1 = -piece.ends[1].position.z;
    float lo = std::fmin(h0, h1), hi = std::fmax(h0, h1);
    if (!(hi > lo))
        return;
    const TrackRoute &route = piece.routes[h1 < h0 ? 1 : 0];
    for (uint32_t k = 0; k < kPierLevels; k++) {
        float height = kPierHeights[k];
        if (height < lo || height > hi)
            continue;
        AddPier(route, (height - lo) / (hi - lo) * route.length, k, height, 1);
    }
}

void PlacePiers()
{
    gTrackPiers.count = 0;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        if (piece.bridge)
            continue;
        bool raised = piece.ends[0].position.z < -kPierMinimumHeight || piece.ends[1].position.z < -kPierMinimumHeight;
        if (!raised)
            continue;
        if (piece.gradient == 0)
            PlaceLevelPiers(piece);
        else
            PlaceRampPiers(piece);
    }
}
