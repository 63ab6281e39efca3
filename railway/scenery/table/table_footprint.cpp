/** @file table_footprint.cpp Whether a footprint lies on the table top, within a tolerance of its edge.
 *
 * The test reads the outlines as the tessellator was handed them (the contours of gTableMesh), in world units and
 * with the tessellator's odd rule, so that it answers for the top as it is drawn: a point is on the top when a ray
 * from it crosses the contours an odd number of times.
 *
 * A footprint lies on the top when its edge does, but for a well (or a second outline's cut) that it surrounds:
 * so a contour corner inside the footprint, further than the tolerance from the footprint's edge, refuses it too.
 * Each edge of the footprint is cut where it crosses a contour. Between two cuts a stretch is wholly on the top or
 * wholly off it, as its midpoint tells; a stretch off the top is walked in short steps, each within the tolerance
 * of the nearest contour edge, so that ballast along the table's edge may overhang it a little and no more.
 */
#include "railway/scenery/table/table_footprint.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "railway/scenery/table/table_geometry.h"

static constexpr float kWalkStep = 0.25f; ///< steps along a stretch off the top: it may reach 1/8 past the tolerance
static constexpr int32_t kMaxCuts = 64;   ///< crossings of one footprint edge sorted; beyond, the edge is walked
static constexpr float kDepthStep = 5.0f; ///< units between the points where the table's depth is measured
static constexpr float kDepthTie = 1.0f;  ///< points less than this shallower than the deepest count as deep

/** The contours the rule answers for: the table built, or one it is asked about (TableFootprintOf). */
static const TableOutlineMesh *sRuleMesh = nullptr;

static const TableOutlineMesh &RuleMesh()
{
    return sRuleMesh != nullptr ? *sRuleMesh : gTableMesh;
}

/** Calls visit(ax, ay, bx, by) with every contour edge of the table, in world units. */
template <typename Visit>
static void ForEachTableEdge(Visit visit)
{
    const TableOutlineMesh &m = RuleMesh();
    for (int32_t c = 0; c < m.contourCount; c++)
        for (int32_t v = m.contours[c].first; v < m.contours[c].last; v++)
            visit(GridToTable(m.x[v]), GridToTable(m.y[v]), GridToTable(m.x[v + 1]), GridToTable(m.y[v + 1]));
}

/** Calls visit(ax, ay, bx, by) with every edge of a footprint, the last corner joined back to the first. */
template <typename Visit>
static void ForEachFootprintEdge(const Vector4 *corners, int32_t count, Visit visit)
{
    for (int32_t k = 0; k < count; k++) {
        const Vector4 &a = corners[k], &b = corners[(k + 1) % count];
        visit(a.x, a.y, b.x, b.y);
    }
}

/** Flips inside when the edge crosses the ray from (px, py) towards +x: the odd rule's count. */
static void CountCrossing(float px, float py, float ax, float ay, float bx, float by, bool &inside)
{
    if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay))
        inside = !inside;
}

/** @return the squared distance from (px, py) to the segment from a to b. */
static float SquaredDistanceToSegment(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    const float t = length2 > 0.0f ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0f, 1.0f) : 0.0f;
    const float ex = ax + t * dx - px, ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

static bool OnTableTop(float px, float py)
{
    bool inside = false;
    ForEachTableEdge([&](float ax, float ay, float bx, float by) { CountCrossing(px, py, ax, ay, bx, by, inside); });
    return inside;
}

static float SquaredDistanceToTableEdge(float px, float py)
{
    float best = INFINITY;
    ForEachTableEdge([&](float ax, float ay, float bx, float by) {
        best = std::min(best, SquaredDistanceToSegment(px, py, ax, ay, bx, by));
    });
    return best;
}

/** @return true when every step along the stretch from p + t0 d to p + t1 d lies within reach of the table's edge. */
static bool StretchNearEdge(float px, float py, float dx, float dy, float t0, float t1, float reach2, bool offTop)
{
    const float length = (t1 - t0) * std::sqrt(dx * dx + dy * dy);
    const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(length / kWalkStep)));
    for (int32_t k = 0; k <= steps; k++) {
        const float t = t0 + (t1 - t0) * static_cast<float>(k) / static_cast<float>(steps);
        const float x = px + t * dx, y = py + t * dy;
        if ((offTop || !OnTableTop(x, y)) && SquaredDistanceToTableEdge(x, y) > reach2)
            return false;
    }
    return true;
}

/** @return true when the footprint edge from a to b lies on the top, or off it by no more than the reach. */
static bool EdgeOnTop(float ax, float ay, float bx, float by, float reach2)
{
    const float dx = bx - ax, dy = by - ay;
    float cuts[kMaxCuts + 2];
    int32_t cutCount = 0;
    cuts[cutCount++] = 0.0f;
    bool overflow = false;
    ForEachTableEdge([&](float cx, float cy, float ex, float ey) {
        const float sx = ex - cx, sy = ey - cy, denominator = dx * sy - dy * sx;
        if (denominator == 0.0f)
            return; // parallel: a stretch along a contour edge is settled by the walk
        const float wx = cx - ax, wy = cy - ay;
        const float t = (wx * sy - wy * sx) / denominator, u = (wx * dy - wy * dx) / denominator;
        if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f)
            return;
        if (cutCount > kMaxCuts)
            overflow = true;
        else
            cuts[cutCount++] = t;
    });
    if (overflow)
        return StretchNearEdge(ax, ay, dx, dy, 0.0f, 1.0f, reach2, false);
    cuts[cutCount++] = 1.0f;
    std::sort(cuts, cuts + cutCount);
    for (int32_t k = 0; k + 1 < cutCount; k++) {
        const float t0 = cuts[k], t1 = cuts[k + 1], middle = 0.5f * (t0 + t1);
        if (OnTableTop(ax + middle * dx, ay + middle * dy))
            continue;
        if (!StretchNearEdge(ax, ay, dx, dy, t0, t1, reach2, true))
            return false;
    }
    return true;
}

/** @return true when no contour corner lies inside the footprint further than the reach from its edge. */
static bool SurroundsNoWell(const Vector4 *corners, int32_t count, float reach2)
{
    const TableOutlineMesh &m = RuleMesh();
    for (int32_t c = 0; c < m.contourCount; c++)
        for (int32_t v = m.contours[c].first; v < m.contours[c].last; v++) {
            const float px = GridToTable(m.x[v]), py = GridToTable(m.y[v]);
            bool inside = false;
            float nearest = INFINITY;
            ForEachFootprintEdge(corners, count, [&](float ax, float ay, float bx, float by) {
                CountCrossing(px, py, ax, ay, bx, by, inside);
                nearest = std::min(nearest, SquaredDistanceToSegment(px, py, ax, ay, bx, by));
            });
            if (inside && nearest > reach2)
                return false;
        }
    return true;
}

bool TableTopHoldsFootprint(const Vector4 *corners, int32_t count, float tolerance)
{
    if (count < 1 || RuleMesh().contourCount == 0)
        return false;
    const float reach2 = tolerance * tolerance;
    bool fits = true;
    ForEachFootprintEdge(corners, count, [&](float ax, float ay, float bx, float by) {
        fits = fits && EdgeOnTop(ax, ay, bx, by, reach2);
    });
    return fits && (count < 3 || SurroundsNoWell(corners, count, reach2));
}

/** The rectangle round the contours' corners, in world units. @return false without contours */
static bool TableEdgeBounds(float &minX, float &minY, float &maxX, float &maxY)
{
    minX = minY = INFINITY;
    maxX = maxY = -INFINITY;
    ForEachTableEdge([&](float ax, float ay, float, float) {
        minX = std::min(minX, ax);
        maxX = std::max(maxX, ax);
        minY = std::min(minY, ay);
        maxY = std::max(maxY, ay);
    });
    return minX <= maxX;
}

/** Calls visit(x, y, depth) at every point of a grid through (x0, y0) that lies on the top, with its distance from
 *  the nearest edge. */
template <typename Visit>
static void ForEachDepth(float x0, float y0, Visit visit)
{
    float minX, minY, maxX, maxY;
    if (!TableEdgeBounds(minX, minY, maxX, maxY))
        return;
    const float firstX = x0 - std::floor((x0 - minX) / kDepthStep) * kDepthStep;
    const float firstY = y0 - std::floor((y0 - minY) / kDepthStep) * kDepthStep;
    for (float x = firstX; x <= maxX; x += kDepthStep)
        for (float y = firstY; y <= maxY; y += kDepthStep)
            if (OnTableTop(x, y))
                visit(x, y, std::sqrt(SquaredDistanceToTableEdge(x, y)));
}

bool TableDeepestPoint(float &x, float &y)
{
    float deepest = -1.0f;
    ForEachDepth(x, y, [&](float, float, float depth) { deepest = std::max(deepest, depth); });
    if (deepest < 0.0f)
        return false;
    // Of the points about as deep (a long table is as deep all along its middle), the nearest.
    float nearest = INFINITY, bestX = x, bestY = y;
    ForEachDepth(x, y, [&](float px, float py, float depth) {
        const float d2 = (px - x) * (px - x) + (py - y) * (py - y);
        if (depth >= deepest - kDepthTie && d2 < nearest) {
            nearest = d2;
            bestX = px;
            bestY = py;
        }
    });
    x = bestX;
    y = bestY;
    return true;
}

TableFootprintOf::TableFootprintOf(const TablePolygon *outlines, int32_t count)
    : mesh(std::make_unique<TableOutlineMesh>()), previous(sRuleMesh)
{
    GatherTableContours(outlines, count, *mesh);
    sRuleMesh = mesh.get();
}

TableFootprintOf::~TableFootprintOf()
{
    sRuleMesh = previous;
}
