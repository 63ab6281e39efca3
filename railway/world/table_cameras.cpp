/** @file table_cameras.cpp The six numbered cameras, placed for the table there is.
 *
 * Each numbered camera has a role: the first view across the table from the room's far end, the whole table from
 * the other side, two opposite corners, a low view along the track or the table's long side, and the whole table
 * from as steeply above as the room lets a view take it in. A role is not a fixed place: the room may be small, the
 * table large, odd in shape or close to a wall, and an eye put at a fixed offset then stands in the furniture or is
 * pushed by the walls onto the table, where it shows nothing but table top. So each camera looks among many eyes
 * for its role (ways round the table, heights and distances) and takes the one whose view shows what the role
 * asks, judged as the user will see it, between the screens' bars (camera_view.h): the whole table inside the free
 * view with a margin; or a corner with its edges and a fair share of table and of what lies beyond it; or the table
 * top running away from a low eye, its edge in view. An eye must stand where the room leaves it: over its floor
 * (which leaves out the furniture standing on it), clear of its walls, under its ceiling, above the table top.
 * Where no eye does all that a role asks (a table too large for the room to show whole), the camera takes the eye
 * that comes nearest: the whole table with its far side behind the top bars, else as much of it as can be seen.
 *
 * The cameras are placed for a new layout and a new table; after a load, only those whose stored view shows
 * nothing to work on are placed (a file without cameras, or cameras looking away from the table or at bare table
 * top), so that a layout's own views stay. Where they are placed becomes their home view.
 */
#include "railway/world/table_cameras.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mk_camera.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_piece.h"
#include "railway/world/camera_view.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kWholeFill = 0.92f; ///< a whole-table view takes at most this much of the free view
/** Added to the cost of an eye near the walls: the room's floor keeps eyes out of the furniture that stands there,
 *  so this only leans towards the open room where a view from there is as good. */
constexpr float kNearWalls = 0.5f;
/** Added to the cost of a view that misses what its role asks: more than all else. */
constexpr float kMisses = 1000.0f;
constexpr int32_t kMostOutlinePoints = 256; ///< outline points a whole-table view is framed round

const TableCameraRole kRoles[kWorldUserCameras] = {TABLE_VIEW_START,  TABLE_VIEW_WHOLE, TABLE_VIEW_CORNER,
                                                   TABLE_VIEW_CORNER, TABLE_VIEW_LOW,   TABLE_VIEW_ABOVE};

/** What the placing needs to know of the table. */
struct TableFacts {
    CameraFrame box;                        ///< the rectangle round its outlines
    Vector4 middle;                         ///< that rectangle's middle
    Vector4 heart;                          ///< the point of the table furthest from its edges
    Vector4 outline[kMostOutlinePoints];    ///< points along its outlines, curves followed, each closed again
    bool startsOutline[kMostOutlinePoints]; ///< the point starts another outline: no edge leads to it
    int32_t outlineCount = 0;               ///< points in outline
    FreeRows rows = {-1.0f, 1.0f};          ///< the free rows of the view
};

/** One view a camera may take, and what it costs: the least costly is taken. */
struct Shot {
    CameraLook look = {};
    float cost = 1e30f;
};

void KeepCheaper(Shot &best, const CameraLook &look, float cost)
{
    if (cost < best.cost)
        best = {look, cost};
}

/** @return the level direction of (x, y); +x when it has none */
Vector4 Level(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    return length > 0.0f ? Vector4(x / length, y / length, 0.0f, 0.0f) : Vector4(1.0f, 0.0f, 0.0f, 0.0f);
}

/** @return a level direction turned by an angle about the vertical */
Vector4 Turned(const Vector4 &way, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    return Vector4(way.x * c - way.y * s, way.x * s + way.y * c, 0.0f, 0.0f);
}

/** @return the angle between two level directions, 0 to pi */
float AngleBetween(const Vector4 &a, const Vector4 &b)
{
    return std::acos(std::fmin(std::fmax(a.x * b.x + a.y * b.y, -1.0f), 1.0f));
}

/** The point an eye stands at: from a point, that far away along a level way, raised at an elevation. */
Vector4 EyeFrom(const Vector4 &from, const Vector4 &way, float elevationDegrees, float distance)
{
    const float c = std::cos(elevationDegrees * kRadiansPerDegree), s = std::sin(elevationDegrees * kRadiansPerDegree);
    return Vector4(from.x + way.x * c * distance, from.y + way.y * c * distance, from.z - s * distance, 0.0f);
}

/** A look from an eye that puts a target in the middle of the view's width, on a row of it (-1 top, 1 bottom):
 *  straight at it, then up by the angle of that row. */
CameraLook AimedAt(const Vector4 &eye, const Vector4 &target, float down)
{
    CameraLook look = {eye, {}, {}, {}};
    LookAt(eye, target, look.forward, look.right, look.up);
    const float angle = std::atan(down * ViewTangent());
    const float c = std::cos(angle), s = std::sin(angle);
    const Vector4 forward = look.forward, up = look.up;
    look.forward = forward.Scale(c).Add(up.Scale(s));
    look.up = up.Scale(c).Subtract(forward.Scale(s));
    return look;
}

/** A look from an eye that puts the middle of what the table's outline needs of the view in the middle of the
 *  given rows. */
CameraLook CentredOnTable(const Vector4 &eye, const TableFacts &t, const FreeRows &rows)
{
    const float middle = 0.5f * (rows.top + rows.bottom);
    CameraLook look = AimedAt(eye, t.middle, middle);
    for (int32_t pass = 0; pass < 4; pass++) {
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (int32_t k = 0; k < t.outlineCount; k++) {
            const ViewPoint p = ProjectIntoView(look, t.outline[k]);
            if (!(p.depth > 0.0f))
                return look;
            left = std::fmin(left, p.across), right = std::fmax(right, p.across);
            top = std::fmin(top, p.down), bottom = std::fmax(bottom, p.down);
        }
        const float across = 0.5f * (left + right), down = 0.5f * (top + bottom);
        const Vector4 towards = look.forward.Add(look.right.Scale(across * ViewTangent() * g_mkCameraSettings.aspect))
                                    .Subtract(look.up.Scale(down * ViewTangent()));
        look = AimedAt(eye, eye.Add(towards), middle);
    }
    return look;
}

/** @return the cost of an eye's place: nothing clear of the walls, more near them */
float PlaceCost(const Vector4 &eye)
{
    return RoomWallDistance(eye.x, eye.y) >= kZoomWallClearance ? 0.0f : kNearWalls;
}

// ---- the table ----

/** The point of the table nearest a wanted one, looked for on a grid over the table's rectangle; the wanted point
 *  itself when it lies on the table. */
Vector4 NearestOnTable(const Vector4 &wanted, const CameraFrame &table)
{
    if (PointOnTable(wanted.x, wanted.y))
        return wanted;
    constexpr int32_t kSteps = 40;
    Vector4 best = wanted;
    float bestDistance = 1e30f;
    for (int32_t i = 0; i <= kSteps; i++)
        for (int32_t j = 0; j <= kSteps; j++) {
            const float x = table.minX + (table.maxX - table.minX) * (0.02f + 0.96f * i / kSteps);
            const float y = table.minY + (table.maxY - table.minY) * (0.02f + 0.96f * j / kSteps);
            const float d = (x - wanted.x) * (x - wanted.x) + (y - wanted.y) * (y - wanted.y);
            if (d < bestDistance && PointOnTable(x, y))
                best = Vector4(x, y, 0.0f, 0.0f), bestDistance = d;
        }
    return best;
}

/** @return how far (x, y) lies inside the table: the distance to its nearest edge, 0 off it */
float DepthInTable(const TableFacts &t, float x, float y)
{
    if (!PointOnTable(x, y))
        return 0.0f;
    float nearest = 1e30f;
    for (int32_t k = 0; k + 1 < t.outlineCount; k++)
        if (!t.startsOutline[k + 1])
            nearest = std::fmin(nearest, DistanceToEdge(x, y, t.outline[k], t.outline[k + 1]));
    return nearest;
}

/** The heart of the table: the point of it furthest from its edges (of an L, the middle of its broader arm). */
Vector4 TableHeart(const TableFacts &t)
{
    constexpr int32_t kSteps = 24;
    const CameraFrame &box = t.box;
    Vector4 best = t.middle;
    float deepest = 0.0f;
    for (int32_t i = 1; i < kSteps; i++)
        for (int32_t j = 1; j < kSteps; j++) {
            const float x = box.minX + (box.maxX - box.minX) * i / kSteps;
            const float y = box.minY + (box.maxY - box.minY) * j / kSteps;
            const float depth = DepthInTable(t, x, y);
            if (depth > deepest)
                best = Vector4(x, y, 0.0f, 0.0f), deepest = depth;
        }
    return best;
}

/** @return the point of the table's outlines nearest a point */
Vector4 NearestTableCorner(const TableFacts &t, float x, float y)
{
    Vector4 best(x, y, 0.0f, 0.0f);
    float nearest = 1e30f;
    for (int32_t k = 0; k < t.outlineCount; k++) {
        const Vector4 &p = t.outline[k];
        const float d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
        if (d < nearest)
            best = Vector4(p.x, p.y, 0.0f, 0.0f), nearest = d;
    }
    return best;
}

/** Reads what the placing needs of the table; false when there is none. Outlines are read one after another,
 *  each closed by its first point again, every few points of a long one. */
bool ReadTable(TableFacts &t)
{
    if (!TablePolygonsBounds(t.box.minX, t.box.minY, t.box.maxX, t.box.maxY))
        return false;
    t.middle = Vector4(0.5f * (t.box.minX + t.box.maxX), 0.5f * (t.box.minY + t.box.maxY), 0.0f, 0.0f);
    int32_t all = 0;
    for (int32_t k = 0; k < gTablePolygons.count; k++)
        all += gTablePolygons.outlines[k].closed ? gTablePolygons.outlines[k].ExpandedPointCount() : 0;
    const int32_t stride = std::max(1, (all + kMostOutlinePoints - 1) / kMostOutlinePoints);
    t.outlineCount = 0;
    for (int32_t k = 0; k < gTablePolygons.count; k++) {
        const TablePolygon &outline = gTablePolygons.outlines[k];
        const int32_t count = outline.closed ? outline.ExpandedPointCount() : 0;
        for (int32_t j = 0; j < count && t.outlineCount < kMostOutlinePoints; j += (j + stride < count ? stride : 1)) {
            t.startsOutline[t.outlineCount] = j == 0;
            outline.ExpandedPoint(j, t.outline[t.outlineCount++]);
        }
    }
    if (t.outlineCount == 0)
        return false;
    t.rows = CurrentFreeRows();
    t.heart = TableHeart(t);
    return true;
}

// ---- the roles ----

/**
 * The whole table from a side: round the table, at each elevation, the nearest eye from which the whole table
 * lies within kWholeFill of the free view; of those the one whose side and elevation suit the role best. Where
 * the room has no such eye (a large table, a small room), the whole table within the view down from its top, its
 * far side behind the top bars, or else within the whole view, its near side by the pads at the foot too; and
 * where it has no such eye either, the view that needs the least of the view.
 * @param preferred the level way from the table to where the eye should stand
 * @param elevation the elevation (degrees) the role looks down at; steepness counts more where steep is set
 * @param taken an eye another camera stands at: a view from near it would show the same
 */
CameraLook WholeTable(const TableFacts &t, const Vector4 &preferred, float elevation, bool steep, const Vector4 &taken)
{
    constexpr float kSameView = 150.0f; ///< eyes this near each other show much the same
    constexpr float kCopies = 500.0f;   ///< the cost of such a copy: more than a whole table partly behind bars
    constexpr int32_t kWays = 24;
    constexpr float kBehindBars = 200.0f; ///< the cost of a whole table partly behind the top bars
    const FreeRows belowTop = {-1.0f, t.rows.bottom}, wholeView = {-1.0f, 1.0f};
    Shot best;
    for (int32_t w = 0; w < kWays; w++) {
        const Vector4 way = Turned(Vector4(1.0f, 0.0f, 0.0f, 0.0f), 6.2831853f * w / kWays);
        const float turn = AngleBetween(way, preferred) / 3.1415927f;
        for (float up = 10.0f; up <= 80.0f; up += 5.0f) {
            const float liking = steep ? 2.0f * (80.0f - up) / 60.0f + 0.5f * turn
                                       : turn + std::fabs(up - elevation) / 90.0f;
            for (float distance = 50.0f; distance < 3000.0f; distance *= 1.05f) {
                const Vector4 eye = EyeFrom(t.middle, way, up, distance);
                if (!StaysInRoom(eye))
                    break;
                const float place = PlaceCost(eye) + (eye.Subtract(taken).Length() < kSameView ? kCopies : 0.0f);
                const CameraLook look = CentredOnTable(eye, t, t.rows);
                const float freeReach = PointsReach(look, t.rows, t.outline, t.outlineCount);
                if (freeReach <= kWholeFill) {
                    KeepCheaper(best, look, place + liking);
                    break;
                }
                // Needing twice the free view, the table needs more than the whole view too (it is not twice the
                // free one): once a view that takes it whole is known, this one can be no better.
                if (freeReach > 2.0f && best.cost < kMisses)
                    continue;
                const CameraLook high = CentredOnTable(eye, t, belowTop);
                if (PointsReach(high, belowTop, t.outline, t.outlineCount) <= 1.0f) {
                    KeepCheaper(best, high, kBehindBars + place + liking);
                    continue;
                }
                // Else the look of the three that needs the least of the whole view.
                CameraLook whole = CentredOnTable(eye, t, wholeView);
                float reach = PointsReach(whole, wholeView, t.outline, t.outlineCount);
                for (const CameraLook &other : {look, high}) {
                    const float otherReach = PointsReach(other, wholeView, t.outline, t.outlineCount);
                    if (otherReach < reach)
                        whole = other, reach = otherReach;
                }
                if (reach <= 1.0f)
                    KeepCheaper(best, whole, 2.0f * kBehindBars + place + liking);
                else // shows as much of the table as it can, wherever it stands
                    KeepCheaper(best, whole, kMisses + reach + place / kMisses);
            }
        }
    }
    return best.look;
}

/** @return true when a view shows a fair share of table and the table's edge */
bool ShowsTableAndEdge(const CameraLook &look, const FreeRows &rows)
{
    const float share = TableShare(look, rows);
    return share >= 0.15f && share <= 0.95f && ViewShowsTableEdge(look, rows);
}

/**
 * A corner from beyond it: eyes on ways out from the corner round the way straight out (as far round as along
 * its edges, where the room has no space beyond it), at each elevation and distance, looking at a point of the
 * table a little way in from the corner; the view that shows the corner itself in the free view with about as
 * much table as what lies beyond it.
 */
CameraLook Corner(const TableFacts &t, const Vector4 &corner)
{
    const Vector4 out = Level(corner.x - t.heart.x, corner.y - t.heart.y);
    const Vector4 at = NearestOnTable(corner.Add(t.heart.Subtract(corner).Scale(0.25f)), t.box);
    const float middle = 0.5f * (t.rows.top + t.rows.bottom);
    Shot best;
    for (int32_t w = -6; w <= 6; w++) {
        const Vector4 way = Turned(out, 15.0f * kRadiansPerDegree * w);
        for (float up = 30.0f; up <= 70.0f; up += 5.0f)
            for (float distance = 60.0f; distance <= 900.0f; distance += 30.0f) {
                const Vector4 eye = EyeFrom(at, way, up, distance);
                if (!StaysInRoom(eye))
                    break;
                const CameraLook look = AimedAt(eye, at, middle);
                const float share = TableShare(look, t.rows);
                const float seen = FreeViewReach(ProjectIntoView(look, corner), t.rows);
                const bool overTable = eye.x > t.box.minX && eye.x < t.box.maxX && eye.y > t.box.minY &&
                                       eye.y < t.box.maxY;
                float cost = PlaceCost(eye) + std::fabs(share - 0.45f) + 0.5f * std::fmax(seen - 0.7f, 0.0f) +
                             0.03f * std::abs(w) + std::fabs(up - 40.0f) / 100.0f + (overTable ? 0.3f : 0.0f);
                if (seen > 1.0f || share < 0.15f || share > 0.9f)
                    cost += kMisses + std::fmin(seen, 10.0f);
                else if (!ViewShowsTableEdge(look, t.rows))
                    cost += kMisses;
                KeepCheaper(best, look, cost);
            }
    }
    return best.look;
}

/** @return the first laid piece and the way it runs; false when no track is laid */
bool FirstTrack(Vector4 &start, Vector4 &along)
{
    const TrackLayout &layout = gTrackLayout;
    if (layout.pieceCount == 0)
        return false;
    start = layout.pieces[0].position;
    along = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    for (uint32_t k = 1; k < layout.pieceCount; k++) {
        const Vector4 d = layout.pieces[k].position.Subtract(start);
        if (d.x * d.x + d.y * d.y > 100.0f) {
            along = Level(d.x, d.y);
            break;
        }
    }
    return true;
}

/** Low over the first track, looking along it; false when there is no track or that view misses the table. */
bool AlongTheTrack(const TableFacts &t, CameraLook &out)
{
    Vector4 start, along;
    if (!FirstTrack(start, along))
        return false;
    const Vector4 aside(-along.y, along.x, 0.0f, 0.0f);
    const Vector4 from = start.Subtract(along.Scale(40.0f)).Add(aside.Scale(10.0f));
    const Vector4 eye(from.x, from.y, start.z - 8.0f, 0.0f);
    if (!StaysInRoom(eye))
        return false;
    const Vector4 ahead = NearestOnTable(start.Add(along.Scale(150.0f)), t.box);
    CameraLook look = {eye, {}, {}, {}};
    LookAt(eye, ahead, look.forward, look.right, look.up);
    out = look;
    return ShowsTableAndEdge(look, t.rows);
}

/**
 * Low along the table's long side: eyes off one end of the table (or just over it), at several places across it
 * and low heights, looking along it to its far end, which stands a third of the way down the free view; the view
 * with the table top running away to its edges, about half of it table, from as low as does that.
 */
CameraLook AlongTheTable(const TableFacts &t)
{
    const CameraFrame &b = t.box;
    const bool wide = b.maxX - b.minX >= b.maxY - b.minY;
    const Vector4 along = wide ? Vector4(1.0f, 0.0f, 0.0f, 0.0f) : Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    const Vector4 across = wide ? Vector4(0.0f, 1.0f, 0.0f, 0.0f) : Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    const float start = wide ? b.minX : b.minY, end = wide ? b.maxX : b.maxY;
    const float side = wide ? b.minY : b.minX, width = wide ? b.maxY - b.minY : b.maxX - b.minX;
    const float length = end - start;
    const float row = t.rows.top + 0.3f * (t.rows.bottom - t.rows.top);
    const float steepest = std::sin(20.0f * kRadiansPerDegree);
    Shot best;
    for (float way : {1.0f, -1.0f})
        for (float part : {0.5f, 0.35f, 0.65f, 0.2f, 0.8f})
            for (float height : {10.0f, 16.0f, 24.0f, 35.0f, 50.0f})
                for (float back : {-60.0f, -30.0f, 0.0f, 30.0f, 60.0f, 100.0f, 150.0f, 220.0f, 300.0f}) {
                    const float near = way > 0 ? start - back : end + back;
                    const float far = way > 0 ? end - 0.05f * length : start + 0.05f * length;
                    const Vector4 line = across.Scale(side + part * width);
                    Vector4 eye = along.Scale(near).Add(line);
                    eye.z = -height;
                    if (!StaysInRoom(eye))
                        continue;
                    const CameraLook look = AimedAt(eye, along.Scale(far).Add(line), row);
                    const float share = TableShare(look, t.rows);
                    // From off the table's end the view shows its near edge too, where the table top begins.
                    float cost = PlaceCost(eye) + std::fabs(share - 0.55f) + height / 200.0f +
                                 (PointOnTable(eye.x, eye.y) ? 0.2f : 0.0f);
                    if (share < 0.25f || share > 0.85f || look.forward.z > steepest)
                        cost += kMisses;
                    else if (!ViewShowsTableEdge(look, t.rows))
                        cost += kMisses;
                    KeepCheaper(best, look, cost);
                }
    return best.look;
}

/** The first view, kept where it shows the table's middle, its edge and a fair share of it; else the whole table
 *  from the room's far end. */
CameraLook FirstView(const TableFacts &t, UserCamera &camera)
{
    AimAtStart(camera);
    if (!PointOnTable(t.middle.x, t.middle.y))
        AimUserCamera(camera, camera.eye, t.heart);
    const CameraLook start = LookOf(camera);
    if (ShowsTableAndEdge(start, t.rows) && FreeViewReach(ProjectIntoView(start, t.heart), t.rows) <= 1.0f)
        return start;
    const Vector4 nowhere(1e9f, 1e9f, 0.0f, 0.0f);
    return WholeTable(t, Level(start.eye.x - t.middle.x, start.eye.y - t.middle.y), 32.0f, false, nowhere);
}

/** @return where the first view stands, seen from the table's middle */
Vector4 FirstViewSide(const TableFacts &t)
{
    const UserCamera *first = gApp.cameras[0];
    UserCamera start;
    if (!first) {
        AimAtStart(start);
        first = &start;
    }
    return Level(first->eye.x - t.middle.x, first->eye.y - t.middle.y);
}

/** @return where numbered camera i stands, or nowhere near the table when there is none */
Vector4 EyeOf(uint32_t i)
{
    return gApp.cameras[i] ? gApp.cameras[i]->eye : Vector4(1e9f, 1e9f, 0.0f, 0.0f);
}

/** The look numbered camera i takes in its role. */
CameraLook LookInRole(const TableFacts &t, uint32_t i, UserCamera &camera)
{
    switch (TableCameraRoleOf(i)) {
        case TABLE_VIEW_START:
            return FirstView(t, camera);
        case TABLE_VIEW_WHOLE:
            return WholeTable(t, FirstViewSide(t).Negated(), 35.0f, false, EyeOf(0));
        case TABLE_VIEW_CORNER: {
            // Two opposite corners: the one nearest the rectangle's corner of least x and most y, and its opposite.
            const bool first = i == 2;
            return Corner(t, NearestTableCorner(t, first ? t.box.minX : t.box.maxX, first ? t.box.maxY : t.box.minY));
        }
        case TABLE_VIEW_LOW: {
            CameraLook look;
            return AlongTheTrack(t, look) ? look : AlongTheTable(t);
        }
        case TABLE_VIEW_ABOVE:
        default:
            return WholeTable(t, Vector4(0.3f, -1.0f, 0.0f, 0.0f).Normalised(), 70.0f, true, EyeOf(1));
    }
}

void PlaceInRole(const TableFacts &t, uint32_t i)
{
    UserCamera *camera = gApp.cameras[i];
    if (!camera)
        return;
    const CameraLook look = LookInRole(t, i, *camera);
    camera->mode = CAMERA_FREE;
    camera->eye = camera->requested = look.eye;
    camera->forward = look.forward;
    camera->right = look.right;
    camera->up = look.up;
    camera->KeepInRoom(camera->eye);
    camera->requested = camera->eye;
}

} // namespace

/** Where the first view stands: at the loft's far end, above the floor, looking down the room onto
 *  the starting table, so that a new user sees the whole table where the railway goes (the
 *  cameras' own start stands over the table and shows only its top). */
static const Vector4 kStartEye(0.0f, 560.0f, -330.0f, 0.0f);
static constexpr float kStartTiltDegrees = 32.0f;

/* The fixed start suits the loft; in another room (a new layout keeps the room chosen) it may stand outside or
 * face a wall, and then the camera frames the table as the designer does. */
void AimAtStart(UserCamera &camera)
{
    camera.mode = CAMERA_FREE;
    camera.right = Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
    camera.forward = RotateAroundAxis(Vector4(0.0f, -1.0f, 0.0f, 0.0f), camera.right, kStartTiltDegrees);
    camera.up = camera.forward.Cross(camera.right);
    camera.eye = camera.requested = kStartEye;
    CameraFrame table;
    if (!TablePolygonsBounds(table.minX, table.minY, table.maxX, table.maxY))
        return;
    // Seen when its middle is: the table is wide, and the fixed start shows most of it.
    const float middle = 0.5f * (table.minX + table.maxX), across = 0.5f * (table.minY + table.maxY);
    const CameraFrame centre = {middle, across, middle, across};
    if (!StaysInRoom(kStartEye) || !SeesCorners(centre, kStartEye, camera.forward, camera.right, camera.up))
        FrameClearOfFurniture(camera, table);
}

TableCameraRole TableCameraRoleOf(uint32_t i)
{
    return kRoles[i % kWorldUserCameras];
}

void PlaceTableCameras()
{
    static TableFacts facts;
    if (ReadTable(facts))
        for (uint32_t i = 0; i < kWorldUserCameras; i++)
            PlaceInRole(facts, i);
    KeepCameraHomes();
}

void PlaceCamerasOffTheTable()
{
    static TableFacts facts;
    if (!ReadTable(facts))
        return;
    bool placed = false;
    for (uint32_t i = 0; i < kWorldUserCameras; i++) {
        const UserCamera *camera = gApp.cameras[i];
        if (!camera || camera->mode != CAMERA_FREE)
            continue;
        const CameraLook look = LookOf(*camera);
        if (TableShare(look, facts.rows) > 0.0f && ViewShowsWork(look, facts.rows))
            continue;
        PlaceInRole(facts, i);
        placed = true;
    }
    if (placed)
        KeepCameraHomes();
}

void WorldUiLocal::CamerasPlaceForTable()
{
    PlaceTableCameras();
}

void WorldUiLocal::CamerasPlaceThoseOffTheTable()
{
    PlaceCamerasOffTheTable();
}
