/** @file table_framing.cpp Framing a rectangle of the table: the plan view over it and the 3-D view onto it.
 *
 * The plan view stands high enough over the rectangle that it fits, with a margin, between the rows the screen's
 * bars leave free. The 3-D view looks down onto the rectangle's middle from the side its eye is on: it backs off
 * along that side, at the usual tilt and then at steeper ones, until the table's outline (curves followed, a few
 * dozen of its points) lies well inside the view, or the room's floor or walls stop it; a room too small for that
 * tries the table's other sides and then its corners, and else keeps the view that shows the most.
 */
#include "railway/world/table_framing.h"

#include <cmath>
#include <initializer_list>

#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_catalogue.h"
#include "railway/world/camera_view.h"
#include "railway/world/user_camera.h"

static constexpr float kFrameFill = 0.92f; ///< of the free view a framed table takes at most
/** Of the view a table framed from the eye's side may take: its outermost points a little past the view's edges
 *  (a rectangle's near corners) rather than the view from a corner of the room. */
static constexpr float kFrameFillFromTheSide = 1.05f;
static constexpr float kFrameTilt = 32.0f;      ///< degrees below level the 3-D view looks onto a framed table
static constexpr float kFrameCeiling = -340.0f; ///< a framing eye stays just under the ceiling

float OverheadHeight(const CameraFrame &frame, float viewHeight, float freeRows)
{
    float tangent, aspect;
    ViewAngles(tangent, aspect);
    if (!(viewHeight > 0 && freeRows > 0 && tangent > 0 && aspect > 0))
        return 0.0f;
    // At height h a unit covers (viewHeight / 2) / (tangent h) pixels down and (viewWidth / 2) / (tangent aspect h)
    // across.
    const float across = (frame.maxX - frame.minX) * 0.5f / (tangent * aspect * kFrameFill);
    const float down = (frame.maxY - frame.minY) * viewHeight * 0.5f / (tangent * kFrameFill * freeRows);
    return std::fmin(std::fmax(std::fmax(across, down), 10.0f), kOverheadHighest);
}

void FrameOverhead(UserCamera &camera, const CameraFrame &frame, float viewWidth, float viewHeight, float freeTop,
                   float freeBottom)
{
    float tangent, aspect;
    ViewAngles(tangent, aspect);
    const float height = viewWidth > 0 ? OverheadHeight(frame, viewHeight, freeBottom - freeTop) : 0.0f;
    if (!(height > 0))
        return;
    const float pixelsPerUnit = viewHeight * 0.5f / (tangent * height);
    // The view's top is -y: the middle of the free rows lies (middle - viewHeight / 2) / pixelsPerUnit towards +y.
    const float shift = ((freeTop + freeBottom) * 0.5f - viewHeight * 0.5f) / pixelsPerUnit;
    camera.overhead.x = (frame.minX + frame.maxX) * 0.5f;
    camera.overhead.y = (frame.minY + frame.maxY) * 0.5f - shift;
    camera.overhead.z = -height;
}

uint32_t PlanStartFrame(const Vector4 &work, float viewHeight, float freeRows, CameraFrame &out)
{
    CameraFrame table;
    if (!TablePolygonsBounds(table.minX, table.minY, table.maxX, table.maxY))
        return 0;
    out = PlanStartFrameOver(table, work, viewHeight, freeRows);
    return 1;
}

CameraFrame PlanStartFrameOver(const CameraFrame &whole, const Vector4 &work, float viewHeight, float freeRows)
{
    const float height = OverheadHeight(whole, viewHeight, freeRows);
    const TrackCatalogueEntry *straight = GetTrackCatalogueEntry(TRACK_STRAIGHT);
    float tangent, aspect;
    ViewAngles(tangent, aspect);
    if (!(height > 0) || !straight || !(straight->length > 0) || !(freeRows > 0))
        return whole;
    if (straight->length * viewHeight * 0.5f / (tangent * height) >= kPlanShortestStraight)
        return whole;
    return PlanStartScaleFrame(work, freeRows);
}

CameraFrame PlanStartScaleFrame(const Vector4 &work, float freeRows)
{
    // The scale at which a straight spans kPlanStartStraight pixels, from the rows the window leaves free: the
    // frame's height fills kFrameFill of them, and it has no width, so that its height alone sets the scale.
    const TrackCatalogueEntry *straight = GetTrackCatalogueEntry(TRACK_STRAIGHT);
    const float length = straight ? straight->length : 0.0f;
    const float half = 0.5f * kFrameFill * std::fmax(freeRows, 0.0f) * length / kPlanStartStraight;
    return {work.x, work.y - half, work.x, work.y + half};
}

/** The points a framing must show: the table's outlines, curves followed, where the frame is the table's; else the
 *  frame's four corners. */
struct FramePoints {
    static constexpr int32_t kMost = 64;
    Vector4 p[kMost];
    int32_t count = 0;
};

static FramePoints PointsToShow(const CameraFrame &frame)
{
    FramePoints out;
    CameraFrame table;
    const bool isTable = TablePolygonsBounds(table.minX, table.minY, table.maxX, table.maxY) &&
                         std::fabs(table.minX - frame.minX) + std::fabs(table.minY - frame.minY) +
                                 std::fabs(table.maxX - frame.maxX) + std::fabs(table.maxY - frame.maxY) <
                             1.0f;
    int32_t all = 0;
    for (int32_t k = 0; isTable && k < gTablePolygons.count; k++)
        all += gTablePolygons.outlines[k].ExpandedPointCount();
    if (all == 0) {
        const float xs[2] = {frame.minX, frame.maxX}, ys[2] = {frame.minY, frame.maxY};
        for (float x : xs)
            for (float y : ys)
                out.p[out.count++] = Vector4(x, y, 0.0f, 0.0f);
        return out;
    }
    // Every few points of a long outline: enough to find its extremes within a few units.
    const int32_t stride = (all + FramePoints::kMost - 1) / FramePoints::kMost;
    int32_t n = 0;
    for (int32_t k = 0; k < gTablePolygons.count; k++) {
        const TablePolygon &outline = gTablePolygons.outlines[k];
        for (int32_t j = 0; j < outline.ExpandedPointCount(); j++, n++)
            if (n % stride == 0 && out.count < FramePoints::kMost)
                outline.ExpandedPoint(j, out.p[out.count++]);
    }
    return out;
}

/** How much of the view points need from a camera at eye: the largest share of the half-view, across or down, that
 *  any of them lies off the middle; above 1 one lies outside, and a point behind the eye gives 1e9. */
static float Spread(const FramePoints &points, const Vector4 &eye, const Vector4 &forward, const Vector4 &right,
                    const Vector4 &up)
{
    float tangent, aspect;
    ViewAngles(tangent, aspect);
    float most = 0.0f;
    for (int32_t k = 0; k < points.count; k++) {
        const Vector4 d = Vector4(points.p[k].x, points.p[k].y, 0.0f, 0.0f).Subtract(eye);
        const float depth = MKDot3(d, forward);
        if (!(depth > 0))
            return 1e9f;
        most = std::fmax(most, std::fabs(MKDot3(d, right)) / (depth * tangent * aspect));
        most = std::fmax(most, std::fabs(MKDot3(d, up)) / (depth * tangent));
    }
    return most;
}

float TableSpread(const Vector4 &eye, const Vector4 &forward, const Vector4 &right, const Vector4 &up)
{
    CameraFrame table;
    if (!TablePolygonsBounds(table.minX, table.minY, table.maxX, table.maxY))
        return 1e9f;
    return Spread(PointsToShow(table), eye, forward, right, up);
}

/** Spread of the rectangle's four corners from a camera at eye. */
static float CornerSpread(const CameraFrame &frame, const Vector4 &eye, const Vector4 &forward, const Vector4 &right,
                          const Vector4 &up)
{
    FramePoints corners;
    const float xs[2] = {frame.minX, frame.maxX}, ys[2] = {frame.minY, frame.maxY};
    for (float x : xs)
        for (float y : ys)
            corners.p[corners.count++] = Vector4(x, y, 0.0f, 0.0f);
    return Spread(corners, eye, forward, right, up);
}

bool SeesCorners(const CameraFrame &frame, const Vector4 &eye, const Vector4 &forward, const Vector4 &right,
                 const Vector4 &up)
{
    return CornerSpread(frame, eye, forward, right, up) <= kFrameFill;
}

/** One way of looking onto a table: the eye, its frame, and how much of the view the table needs. */
struct FramingView {
    Vector4 eye = Vector4(0.0f, 0.0f, 0.0f, 0.0f), forward = eye, right = eye, up = eye;
    float back = -1.0f;  ///< horizontal distance from the table's middle; -1 none found
    float spread = 1e9f; ///< Spread of the table's points
};

/** @return true when a view shows more of the table than another: it needs less of the view, or as much from
 *  further back (a table larger than any view: the most of it). */
static bool ShowsMore(const FramingView &a, const FramingView &b)
{
    return a.back >= 0 && (b.back < 0 || a.spread < b.spread || (a.spread == b.spread && a.back > b.back));
}

/**
 * Backs off from the table's middle along a horizontal direction, looking down onto it at a tilt while the camera
 * may still rise, then from under the ceiling, until the table lies well inside the view or the floor's edge is
 * reached; the view that needs the least of it.
 */
static FramingView BackOff(const FramePoints &points, const Vector4 &target, float dx, float dy, float tiltDegrees,
                           float wallClearance)
{
    const float slope = std::tan(tiltDegrees * 0.017453292f);
    FramingView best;
    for (float back = 50.0f; back < 3000.0f && !(best.spread <= kFrameFill); back += 10.0f) {
        FramingView view;
        view.eye = Vector4(target.x + dx * back, target.y + dy * back, std::fmax(-back * slope, kFrameCeiling), 0.0f);
        if (!OverFloor(view.eye) || !StaysInRoom(view.eye) || RoomWallDistance(view.eye.x, view.eye.y) < wallClearance)
            break;
        view.back = back;
        LookAt(view.eye, target, view.forward, view.right, view.up);
        view.spread = Spread(points, view.eye, view.forward, view.right, view.up);
        if (ShowsMore(view, best) || view.spread == best.spread)
            best = view;
    }
    return best;
}

/** The angle (radians, about the vertical from +x) of the side of the table the camera looks from: where its eye
 *  stands, or, with the eye over the table's middle, the side behind the way it looks. */
static float SideOfEye(const UserCamera &camera, const Vector4 &target)
{
    const float ex = camera.eye.x - target.x, ey = camera.eye.y - target.y;
    if (ex * ex + ey * ey > 1.0f)
        return std::atan2(ey, ex);
    const Vector4 &f = camera.forward;
    return f.x * f.x + f.y * f.y > 1e-6f ? std::atan2(-f.y, -f.x) : 1.5707964f;
}

/**
 * Frames the table from the side the eye is on, looking at its middle. Where the room is too small to see it well
 * inside the view from there at the usual tilt, the eye goes higher and looks down more steeply; where no tilt
 * will do, a view from that side that shows it all but for a sliver at the view's edges is taken. Only a room too
 * small for that sends the eye to the nearest of the table's four sides that will do, and only then to a corner.
 * Else the view that shows the most of it.
 */
static void FrameFromAboveClear(UserCamera &camera, const CameraFrame &frame, float wallClearance)
{
    static const float kTilts[] = {kFrameTilt, 40.0f, 48.0f, 56.0f, 64.0f, 72.0f};
    const Vector4 target((frame.minX + frame.maxX) * 0.5f, (frame.minY + frame.maxY) * 0.5f, 0.0f, 0.0f);
    const FramePoints points = PointsToShow(frame);
    const float side = SideOfEye(camera, target);
    // The eye's own side, then the table's four sides and four corners, each set nearest the eye first.
    float ways[9] = {side};
    const float quarter = 1.5707964f, nearestSide = std::round(side / quarter) * quarter;
    const float turn = side >= nearestSide ? 1.0f : -1.0f;
    const float sides[4] = {0.0f, turn, -turn, 2.0f}, corners[4] = {0.5f, -0.5f, 1.5f, -1.5f};
    for (int32_t k = 0; k < 4; k++) {
        ways[1 + k] = nearestSide + quarter * sides[k];
        ways[5 + k] = nearestSide + quarter * turn * corners[k];
    }
    // Clear of the walls by that much where the room leaves space for it, else as near them as the room allows.
    FramingView best;
    for (float clearance : {wallClearance, 0.0f}) {
        if (best.back >= 0 && (best.spread <= kFrameFillFromTheSide || wallClearance == 0.0f))
            break;
        FramingView found;
        for (float a : ways) {
            FramingView way;
            for (float tilt : kTilts) {
                const FramingView view = BackOff(points, target, std::cos(a), std::sin(a), tilt, clearance);
                if (ShowsMore(view, way))
                    way = view;
                if (way.spread <= kFrameFill)
                    break;
            }
            if (ShowsMore(way, found))
                found = way;
            if (found.spread <= kFrameFillFromTheSide)
                break;
        }
        if (ShowsMore(found, best))
            best = found;
    }
    if (best.back < 0)
        return;
    camera.forward = best.forward;
    camera.right = best.right;
    camera.up = best.up;
    camera.eye = camera.requested = best.eye;
    camera.KeepAboveGround(camera.eye);
}

void FrameFromAbove(UserCamera &camera, const CameraFrame &frame)
{
    FrameFromAboveClear(camera, frame, 0.0f);
}

void FrameClearOfFurniture(UserCamera &camera, const CameraFrame &frame)
{
    FrameFromAboveClear(camera, frame, kZoomWallClearance);
}
