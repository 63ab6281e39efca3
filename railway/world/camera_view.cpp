/** @file camera_view.cpp What a camera's view shows.
 *
 * A view is judged as the user sees it: only the rows the screens' bars leave free count, as the bars hide the
 * rest. Points of the table's outlines are projected into it to tell whether the whole table shows; a grid of
 * rays through the free view, met with the table's plane, tells how much of it looks onto the table's top and
 * whether something beyond the table shows too (a ray that misses the table or runs above the horizon). The
 * table's top is taken as the plane z = 0: hills on it do not change what these answers are for, which is
 * whether a view shows the table, its edge or the work on it, or nothing but bare table top.
 */
#include "railway/world/camera_view.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mk_camera.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_piece.h"
#include "railway/trains/rakes.h"
#include "railway/trains/world_trains.h"
#include "railway/world/plan_framing.h"
#include "railway/world/user_camera.h"

namespace {

constexpr int32_t kRaysAcross = 16; ///< the grid of rays through the free view
constexpr int32_t kRaysDown = 10;
constexpr float kItemReach = 10.0f; ///< a scenic item or a vehicle shows when a ray meets the table this near it

/** The table's closed outlines with their curves followed, read once for each question. */
struct ExpandedTable {
    Vector4 points[kMaxTablePolygons][kTableMaxExpandedPoints];
    int32_t counts[kMaxTablePolygons];
    int32_t outlines = 0;
};

ExpandedTable sExpanded;

const ExpandedTable &ExpandTable()
{
    ExpandedTable &t = sExpanded;
    t.outlines = 0;
    for (int32_t k = 0; k < gTablePolygons.count && k < kMaxTablePolygons; k++) {
        const TablePolygon &outline = gTablePolygons.outlines[k];
        if (!outline.closed)
            continue;
        const int32_t count = std::min(outline.ExpandedPointCount(), kTableMaxExpandedPoints);
        for (int32_t j = 0; j < count; j++)
            outline.ExpandedPoint(j, t.points[t.outlines][j]);
        t.counts[t.outlines++] = count;
    }
    return t;
}

bool OnTable(const ExpandedTable &t, float x, float y)
{
    bool inside = false;
    for (int32_t k = 0; k < t.outlines; k++)
        if (PointInPolygon(x, y, t.points[k], static_cast<uint32_t>(t.counts[k])))
            inside = !inside;
    return inside;
}

/** One ray of the grid through the free view. */
struct ViewRay {
    bool meetsPlane; ///< it runs down onto the table's plane in front of the eye
    Vector4 hit;     ///< where it meets it
};

ViewRay RayOfGrid(const CameraLook &look, const FreeRows &rows, int32_t i, int32_t j)
{
    const float tangent = ViewTangent(), aspect = g_mkCameraSettings.aspect;
    const float across = rows.across * (-1.0f + (2.0f * static_cast<float>(i) + 1.0f) / kRaysAcross);
    const float down = rows.top + (rows.bottom - rows.top) * (static_cast<float>(j) + 0.5f) / kRaysDown;
    const Vector4 ray =
        look.forward.Add(look.right.Scale(across * tangent * aspect)).Subtract(look.up.Scale(down * tangent));
    ViewRay out = {false, Vector4(0.0f, 0.0f, 0.0f, 0.0f)};
    if (ray.z > 0.0f && look.eye.z < 0.0f) {
        out.meetsPlane = true;
        out.hit = look.eye.Add(ray.Scale(-look.eye.z / ray.z));
    }
    return out;
}

bool InFreeView(const CameraLook &look, const FreeRows &rows, const Vector4 &p)
{
    return FreeViewReach(ProjectIntoView(look, p), rows) <= 1.0f;
}

/** @return true when some piece of laid track shows: a corner of its box in view, or a ray meeting the table
 *  inside its box (a view close over a long piece holds none of its corners) */
bool ShowsTrack(const CameraLook &look, const FreeRows &rows)
{
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackBox &box = gTrackLayout.boxes[i];
        for (int32_t c = 0; c < 8; c++) {
            const Vector4 corner(c & 1 ? box.max.x : box.min.x, c & 2 ? box.max.y : box.min.y,
                                 c & 4 ? box.max.z : box.min.z, 0.0f);
            if (InFreeView(look, rows, corner))
                return true;
        }
    }
    for (int32_t i = 0; i < kRaysAcross; i++)
        for (int32_t j = 0; j < kRaysDown; j++) {
            const ViewRay ray = RayOfGrid(look, rows, i, j);
            for (uint32_t k = 0; ray.meetsPlane && k < gTrackLayout.pieceCount; k++) {
                const TrackBox &box = gTrackLayout.boxes[k];
                if (ray.hit.x >= box.min.x && ray.hit.x <= box.max.x && ray.hit.y >= box.min.y &&
                    ray.hit.y <= box.max.y)
                    return true;
            }
        }
    return false;
}

/** @return true when an item at p shows: in view, or near where a ray meets the table */
bool ShowsItemAt(const CameraLook &look, const FreeRows &rows, const Vector4 &p)
{
    if (InFreeView(look, rows, p))
        return true;
    for (int32_t i = 0; i < kRaysAcross; i++)
        for (int32_t j = 0; j < kRaysDown; j++) {
            const ViewRay ray = RayOfGrid(look, rows, i, j);
            const float dx = ray.hit.x - p.x, dy = ray.hit.y - p.y;
            if (ray.meetsPlane && dx * dx + dy * dy <= kItemReach * kItemReach)
                return true;
        }
    return false;
}

bool ShowsScenery(const CameraLook &look, const FreeRows &rows)
{
    const uint32_t count = GetScenicInstanceCount();
    for (uint32_t i = 0; i < count; i++) {
        Vector4 at(0.0f, 0.0f, 0.0f, 0.0f);
        GetScenicInstancePosition(at, i);
        if (ShowsItemAt(look, rows, at))
            return true;
    }
    return false;
}

bool ShowsTrains(const CameraLook &look, const FreeRows &rows)
{
    WorldTrains &trains = GetWorldTrains();
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        const Rake &rake = gRakes.rakes[r];
        for (uint32_t v = 0; rake.inUse && v < rake.vehicleCount; v++) {
            Vector4 body(0.0f, 0.0f, 0.0f, 0.0f), rows3[3];
            if (trains.VehicleBodyFrame(r, v, body, rows3) && ShowsItemAt(look, rows, body))
                return true;
        }
    }
    return false;
}

} // namespace

/* Worked out again only when the field of view changes: the views are judged by the thousand. */
float ViewTangent()
{
    static float fov = 0.0f, tangent = 0.0f;
    if (g_mkCameraSettings.fov != fov) {
        fov = g_mkCameraSettings.fov;
        tangent = std::tan(fov * 0.5f);
    }
    return tangent;
}

void ViewAngles(float &tangent, float &aspect)
{
    tangent = ViewTangent();
    aspect = g_mkCameraSettings.aspect;
}

CameraLook OverheadLook(const Vector4 &overhead)
{
    // As the overhead camera places the engine camera: down, the view's top towards -y.
    const Vector4 eye(overhead.x, overhead.y, overhead.z, 0.0f);
    return {eye, Vector4(0.0f, 0.0f, 1.0f, 0.0f), Vector4(-1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, -1.0f, 0.0f, 0.0f)};
}

CameraLook LookOf(const UserCamera &camera)
{
    if (camera.mode == CAMERA_OVERHEAD)
        return OverheadLook(camera.overhead);
    return {camera.eye, camera.forward, camera.right, camera.up};
}

FreeRows CurrentFreeRows()
{
    const PlanViewport viewport = CurrentPlanViewport();
    if (!(viewport.height > 0.0f) || !(viewport.freeBottom > viewport.freeTop))
        return {-1.0f, 1.0f};
    return {2.0f * viewport.freeTop / viewport.height - 1.0f, 2.0f * viewport.freeBottom / viewport.height - 1.0f};
}

FreeRows InsetRows(const FreeRows &rows, float part)
{
    const float off = part * (rows.bottom - rows.top);
    return {rows.top + off, rows.bottom - off, rows.across * (1.0f - 2.0f * part)};
}

ViewPoint ProjectIntoView(const CameraLook &look, const Vector4 &p)
{
    const float tangent = ViewTangent(), aspect = g_mkCameraSettings.aspect;
    const Vector4 d = p.Subtract(look.eye);
    const float depth = MKDot3(d, look.forward);
    if (!(depth > 0.0f))
        return {0.0f, 0.0f, depth};
    return {MKDot3(d, look.right) / (depth * tangent * aspect), -MKDot3(d, look.up) / (depth * tangent), depth};
}

float FreeViewReach(const ViewPoint &point, const FreeRows &rows)
{
    if (!(point.depth > 0.0f))
        return 1e9f;
    const float middle = 0.5f * (rows.top + rows.bottom), half = 0.5f * (rows.bottom - rows.top);
    return std::fmax(std::fabs(point.across) / rows.across, std::fabs(point.down - middle) / half);
}

float PointsReach(const CameraLook &look, const FreeRows &rows, const Vector4 *points, int32_t count)
{
    float most = 0.0f;
    for (int32_t j = 0; j < count; j++)
        most = std::fmax(most, FreeViewReach(ProjectIntoView(look, points[j]), rows));
    return most;
}

float TableReach(const CameraLook &look, const FreeRows &rows)
{
    const ExpandedTable &t = ExpandTable();
    if (t.outlines == 0)
        return 1e9f;
    float most = 0.0f;
    for (int32_t k = 0; k < t.outlines; k++)
        most = std::fmax(most, PointsReach(look, rows, t.points[k], t.counts[k]));
    return most;
}

/** Counts the rays of the grid that meet the table's top and those that show something beyond it. */
static void CountRays(const CameraLook &look, const FreeRows &rows, const ExpandedTable &t, int32_t &onTable,
                      int32_t &beyond)
{
    onTable = beyond = 0;
    for (int32_t i = 0; i < kRaysAcross; i++)
        for (int32_t j = 0; j < kRaysDown; j++) {
            const ViewRay ray = RayOfGrid(look, rows, i, j);
            if (ray.meetsPlane && OnTable(t, ray.hit.x, ray.hit.y))
                onTable++;
            else
                beyond++;
        }
}

float TableShare(const CameraLook &look, const FreeRows &rows)
{
    int32_t onTable = 0, beyond = 0;
    CountRays(look, rows, ExpandTable(), onTable, beyond);
    return static_cast<float>(onTable) / static_cast<float>(kRaysAcross * kRaysDown);
}

bool ViewShowsTableEdge(const CameraLook &look, const FreeRows &rows)
{
    const ExpandedTable &t = ExpandTable();
    for (int32_t k = 0; k < t.outlines; k++)
        for (int32_t j = 0; j < t.counts[k]; j++)
            if (InFreeView(look, rows, t.points[k][j]))
                return true;
    int32_t onTable = 0, beyond = 0;
    CountRays(look, rows, t, onTable, beyond);
    return onTable > 0 && beyond > 0;
}

bool ViewShowsWork(const CameraLook &look, const FreeRows &rows)
{
    // Without a table there is no bare table top to lose the way on.
    if (ExpandTable().outlines == 0)
        return true;
    return ViewShowsTableEdge(look, rows) || ShowsTrack(look, rows) || ShowsScenery(look, rows) ||
           ShowsTrains(look, rows);
}

bool PointOnTable(float x, float y)
{
    return OnTable(ExpandTable(), x, y);
}
