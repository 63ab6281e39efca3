/** @file table_polygon.cpp The table outlines and the designer's operations on them.
 *
 * A curved edge is the Catmull-Rom segment through its neighbours, drawn as a cubic Bezier; an
 * open outline uses its duplicated end points as the outer neighbours. Other code sees an outline
 * as its expanded sequence: each edge contributes its start point, a curved edge four more curve
 * points, and the sequence closes on point 0 again.
 *
 * Curve flags belong to edges, so they move with the points: deleting point i merges edges i - 1
 * and i into one that keeps the flag of edge i - 1 (the edge into the deleted point), and inserting
 * a point splits an edge into two halves that both keep its flag.
 *
 * The nearest-item searches across outlines share one radius: each hit shrinks it, so the last
 * outline that hits holds the overall nearest item and an earlier outline wins a tie.
 */
#include "railway/scenery/table/table_polygon.h"

#include <algorithm>
#include <cmath>

#include "engine/core/mk_curves.h"
#include "engine/core/mk_hash.h"

TablePolygonSet gTablePolygons;
TableScreenView gTableView;

/** Squared distances below this make a corner vector too short to give an angle. */
static constexpr float kShortestCornerSquared = 0.0001f;
/** The edge search of the hover runs this far, so that some edge is always hovered. */
static constexpr float kHoverRadius = 100000.0f;
static constexpr float kCurveStep = 0.2f; ///< parameter step of the expanded curve points

Vector4 TableBezierPoint(const Vector4 control[4], float t)
{
    Vector4 p;
    MKSBezierPoint(&p, t, control);
    p.w = 0.0f;
    return p;
}

void TablePolygon::Restart()
{
    count = 0;
    closed = 0;
    selected = -1;
    hovered = -1;
    scale = 1.0f;
}

int32_t TablePolygon::HasEdge(int32_t i) const
{
    if (i < 0 || i >= count)
        return 0;
    return closed || i <= count - 2;
}

void TablePolygon::EdgeControlPoints(int32_t i, Vector4 control[4]) const
{
    const Vector4 &p0 = points[i];
    const Vector4 &p1 = i + 1 < count ? points[i + 1] : points[0];
    const Vector4 &previous = i > 0 ? points[i - 1] : (closed ? points[count - 1] : points[0]);
    const Vector4 &next = closed ? points[(i + 2) % count] : (i + 2 < count ? points[i + 2] : p1);
    Vector4 t0 = p1.Subtract(previous).Scale(0.5f), t1 = next.Subtract(p0).Scale(0.5f);
    control[0] = p0;
    control[1] = p0.Add(t0.Scale(1.0f / 3.0f));
    control[2] = p1.Subtract(t1.Scale(1.0f / 3.0f));
    control[3] = p1;
}

/** @return the point at t along edge i, whichever its kind. */
static Vector4 EdgePointAt(const TablePolygon &outline, int32_t i, float t)
{
    Vector4 control[4];
    outline.EdgeControlPoints(i, control);
    return TableBezierPoint(control, t);
}

/** Keeps the nearest of candidates strictly within radius; the shared rule of the searches. */
static int32_t Nearer(const Vector4 &p, const Vector4 &candidate, float &bestSquared)
{
    float d = candidate.Subtract(p).LengthSquared();
    if (!(d < bestSquared))
        return 0;
    bestSquared = d;
    return 1;
}

int32_t TablePolygon::FindNearestPoint(const Vector4 &p, float &radius, Vector4 *nearest) const
{
    float best = radius * radius;
    int32_t found = -1;
    for (int32_t i = 0; i < count; i++)
        if (Nearer(p, points[i], best))
            found = i;
    if (found < 0)
        return -1;
    radius = std::sqrt(best);
    if (nearest != nullptr)
        *nearest = points[found];
    return found;
}

int32_t TablePolygon::FindNearestEdge(const Vector4 &p, float &radius, Vector4 *midpoint) const
{
    float best = radius * radius;
    int32_t found = -1;
    Vector4 mid(0, 0, 0, 0);
    for (int32_t i = 0; i < count; i++) {
        if (!HasEdge(i))
            continue;
        Vector4 m = EdgeMidpoint(i);
        if (Nearer(p, m, best)) {
            found = i;
            mid = m;
        }
    }
    if (found < 0)
        return -1;
    radius = std::sqrt(best);
    if (midpoint != nullptr)
        *midpoint = mid;
    return found;
}

Vector4 TablePolygon::EdgeMidpoint(int32_t i) const
{
    if (!HasEdge(i))
        return Vector4(0, 0, 0, 0);
    if (curved[i])
        return EdgePointAt(*this, i, 0.5f);
    const Vector4 &b = i + 1 < count ? points[i + 1] : points[0];
    return points[i].Add(b).Scale(0.5f);
}

int32_t TablePolygon::EdgeLength(int32_t i, float &length) const
{
    if (!HasEdge(i) || curved[i])
        return 0;
    const Vector4 &b = i + 1 < count ? points[i + 1] : points[0];
    length = std::sqrt(b.Subtract(points[i]).LengthSquared());
    return 1;
}

int32_t TablePolygon::CornerAngle(int32_t i, float &radians) const
{
    if (i < 0 || i >= count)
        return 0;
    int32_t previous = i > 0 ? i - 1 : count - 1;
    if (!HasEdge(i) || !HasEdge(previous))
        return 0; // the ends of an open outline
    if (curved[i] || curved[previous])
        return 0;
    Vector4 toPrevious = points[previous].Subtract(points[i]), toNext = points[(i + 1) % count].Subtract(points[i]);
    float a = toPrevious.LengthSquared(), b = toNext.LengthSquared();
    if (a < kShortestCornerSquared || b < kShortestCornerSquared)
        return 0;
    float cosine = MKDot3(toPrevious, toNext) / std::sqrt(a * b);
    radians = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    return 1;
}

/** @return how many expanded points edge i contributes (its start point alone when straight or missing). */
static int32_t EdgeRun(const TablePolygon &outline, int32_t i)
{
    return outline.IsCurvedEdge(i) ? kTableCurveRun : 1;
}

int32_t TablePolygon::ExpandedPointCount() const
{
    int32_t n = 1;
    for (int32_t i = 0; i < count; i++)
        n += EdgeRun(*this, i);
    return n;
}

void TablePolygon::ExpandedPoint(int32_t j, Vector4 &out) const
{
    if (j < 0 || j >= ExpandedPointCount() - 1) {
        out = points[0];
        return;
    }
    int32_t start = 0;
    for (int32_t e = 0; e < count; e++) {
        int32_t run = EdgeRun(*this, e);
        if (j < start + run) {
            out = j == start ? points[e] : EdgePointAt(*this, e, static_cast<float>(j - start) * kCurveStep);
            return;
        }
        start += run;
    }
    out = points[0];
}

int32_t TablePolygon::AddPoint(const Vector4 &p, float radius, int32_t curveFlag)
{
    if (FindNearestPoint(p, radius, nullptr) == 0) {
        selected = 0;
        closed = 1;
        curved[count - 1] = curveFlag;
        return 1;
    }
    if (count >= kTablePolygonPoints)
        return 0;
    points[count] = p;
    curved[count] = curveFlag;
    selected = count;
    count++;
    return 1;
}

int32_t TablePolygon::DeletePoint(int32_t i)
{
    if (i < 0 || i >= count)
        return count;
    if (count == 3)
        closed = 0;
    selected = -1;
    for (int32_t k = i; k + 1 < count; k++) {
        points[k] = points[k + 1];
        curved[k] = curved[k + 1];
    }
    count--;
    if (hovered >= count)
        hovered = -1;
    return count;
}

void TablePolygon::InsertPointOnHoveredEdge()
{
    if (!HasEdge(hovered) || count >= kTablePolygonPoints)
        return;
    Vector4 mid = EdgeMidpoint(hovered);
    for (int32_t k = count; k > hovered + 1; k--) {
        points[k] = points[k - 1];
        curved[k] = curved[k - 1];
    }
    points[hovered + 1] = mid;
    curved[hovered + 1] = curved[hovered];
    count++;
}

void TablePolygon::DragTo(const Vector4 &p)
{
    if (selected < 0 || selected >= count)
        return;
    Vector4 shift = p.Subtract(points[selected]);
    for (int32_t i = 0; i < count; i++) {
        points[i].x += shift.x;
        points[i].y += shift.y;
        points[i].z += shift.z;
    }
}

void SetTableScreenSize(float width, float height)
{
    gTableView.width = width;
    gTableView.height = height;
    gTableView.scale = 1024.0f / width * 1.8f;
}

Vector4 ScreenToTable(const Vector4 &v)
{
    const TableScreenView &s = gTableView;
    float x = -s.scale * (s.width * v.x / 640.0f - s.width / 2.0f);
    float y = s.scale * (s.height * v.y / 480.0f - s.width * 80.0f / 1024.0f - s.height / 2.0f);
    return Vector4(std::clamp(x, -kTablePlaneLimit, kTablePlaneLimit),
                   std::clamp(y, -kTablePlaneLimit, kTablePlaneLimit), v.z, v.w);
}

Vector4 TableToScreen(const Vector4 &p)
{
    const TableScreenView &s = gTableView;
    return Vector4(s.width / 2.0f - p.x / s.scale, s.width * 80.0f / 1024.0f + s.height / 2.0f + p.y / s.scale, p.z,
                   p.w);
}

/** The pointer in the table plane, z = w = 0. */
static Vector4 PointerInTable(const Vector4 &pointer)
{
    return ScreenToTable(Vector4(pointer.x, pointer.y, 0.0f, 0.0f));
}

/** The nearest point of all outlines within radius; returns its outline or null. */
static TablePolygon *NearestPointOfAll(const Vector4 &p, float radius, int32_t &index)
{
    TablePolygon *found = nullptr;
    for (int32_t k = 0; k < gTablePolygons.count; k++) {
        int32_t i = gTablePolygons.outlines[k].FindNearestPoint(p, radius, nullptr);
        if (i >= 0) {
            found = &gTablePolygons.outlines[k];
            index = i;
        }
    }
    return found;
}

int32_t TableHitTest(const Vector4 &pointer)
{
    if (gTablePolygons.count == 0)
        return 0;
    Vector4 p = PointerInTable(pointer);
    float radius = gTablePolygons.pickRadius;
    int32_t result = 0;
    for (int32_t k = 0; k < gTablePolygons.count; k++)
        if (gTablePolygons.outlines[k].FindNearestPoint(p, radius, nullptr) >= 0)
            result = 1;
    for (int32_t k = 0; k < gTablePolygons.count; k++)
        if (gTablePolygons.outlines[k].FindNearestEdge(p, radius, nullptr) >= 0)
            result = 2;
    return result;
}

void AddPointAtPointer(const Vector4 &pointer)
{
    // A click that closes goes to the outline whose first point is selected, not to whichever is open first.
    TablePolygon *target = CanCloseCurrentPolygon() ? gTablePolygons.current : nullptr;
    for (int32_t k = 0; k < gTablePolygons.count; k++) {
        TablePolygon &outline = gTablePolygons.outlines[k];
        if (outline.selected != -1) {
            outline.selected = -1;
            outline.hovered = -1;
        }
    }
    for (int32_t k = 0; k < gTablePolygons.count && target == nullptr; k++)
        if (!gTablePolygons.outlines[k].closed)
            target = &gTablePolygons.outlines[k];
    if (target == nullptr) {
        // A table whose outlines are all closed is finished: a click beside it would start a stray outline.
        if (!TableTakesNewPoints())
            return;
        target = &gTablePolygons.outlines[gTablePolygons.count++];
        target->Restart();
    }
    target->AddPoint(PointerInTable(pointer), gTablePolygons.pickRadius, gTablePolygons.edgeCreationFlag);
}

void SelectPointAtPointer(const Vector4 &pointer)
{
    if (gTablePolygons.count == 0)
        return;
    ClearCurrentSelection();
    int32_t index = -1;
    gTablePolygons.current = NearestPointOfAll(PointerInTable(pointer), gTablePolygons.pickRadius, index);
    if (gTablePolygons.current != nullptr)
        gTablePolygons.current->selected = index;
}

void HoverEdgeAtPointer(const Vector4 &pointer)
{
    if (gTablePolygons.count == 0)
        return;
    ClearCurrentSelection();
    Vector4 p = PointerInTable(pointer);
    float radius = kHoverRadius;
    TablePolygon *found = nullptr;
    int32_t edge = -1;
    for (int32_t k = 0; k < gTablePolygons.count; k++) {
        int32_t i = gTablePolygons.outlines[k].FindNearestEdge(p, radius, nullptr);
        if (i >= 0) {
            found = &gTablePolygons.outlines[k];
            edge = i;
        }
    }
    gTablePolygons.current = found;
    if (found != nullptr)
        found->hovered = edge;
}

void DragAtPointer(const Vector4 &pointer, int32_t moveWhole)
{
    TablePolygon *outline = gTablePolygons.current;
    if (outline == nullptr)
        return;
    Vector4 p = PointerInTable(pointer);
    if (moveWhole)
        outline->DragTo(p);
    else if (outline->selected >= 0 && outline->selected < outline->count)
        outline->points[outline->selected] = p;
}

void DeletePointAtPointer(const Vector4 &pointer)
{
    if (gTablePolygons.count == 0)
        return;
    int32_t index = -1;
    TablePolygon *outline = NearestPointOfAll(PointerInTable(pointer), gTablePolygons.pickRadius, index);
    if (outline == nullptr)
        return;
    if (outline->DeletePoint(index) > 0)
        return;
    gTablePolygons.current = nullptr;
    for (int32_t k = static_cast<int32_t>(outline - gTablePolygons.outlines); k + 1 < gTablePolygons.count; k++)
        gTablePolygons.outlines[k] = gTablePolygons.outlines[k + 1];
    gTablePolygons.count--;
}

void InsertPointOnHoveredEdge()
{
    if (gTablePolygons.current != nullptr)
        gTablePolygons.current->InsertPointOnHoveredEdge();
}

void ToggleHoveredEdgeCurve()
{
    TablePolygon *outline = gTablePolygons.current;
    if (outline == nullptr || !outline->HasEdge(outline->hovered))
        return;
    int32_t &flag = outline->curved[outline->hovered];
    flag = flag == 0 ? 1 : 0;
}

void ClearCurrentSelection()
{
    if (gTablePolygons.current == nullptr)
        return;
    gTablePolygons.current->selected = -1;
    gTablePolygons.current->hovered = -1;
}

int32_t TableTakesNewPoints()
{
    if (gTablePolygons.count == 0)
        return 1;
    for (int32_t k = 0; k < gTablePolygons.count; k++)
        if (!gTablePolygons.outlines[k].closed)
            return 1;
    return 0;
}

int32_t CanCloseCurrentPolygon()
{
    const TablePolygon *outline = gTablePolygons.current;
    return outline != nullptr && outline->selected == 0 && !outline->closed && outline->count > 2;
}

void ClearTablePolygons()
{
    gTablePolygons.current = nullptr;
    gTablePolygons.count = 0;
}

void SetTablePickRadius(float radius)
{
    gTablePolygons.pickRadius = radius;
}

/** @return outline i, or null when it is not in use. */
static const TablePolygon *OutlineAt(int32_t i)
{
    return i >= 0 && i < gTablePolygons.count ? &gTablePolygons.outlines[i] : nullptr;
}

int32_t TablePolygonCount()
{
    return gTablePolygons.count;
}

int32_t TablePolygonPointCount(int32_t i)
{
    const TablePolygon *outline = OutlineAt(i);
    return outline != nullptr ? outline->ExpandedPointCount() : 0;
}

void TablePolygonPoint(float &x, float &y, int32_t i, int32_t j)
{
    const TablePolygon *outline = OutlineAt(i);
    if (outline == nullptr)
        return;
    Vector4 p;
    outline->ExpandedPoint(j, p);
    x = p.x / 2.0f + 255.0f;
    y = p.y / 2.0f + 255.0f;
}

int32_t TablePolygonClosed(int32_t i)
{
    const TablePolygon *outline = OutlineAt(i);
    return outline != nullptr ? outline->closed : 0;
}

int32_t TablePolygonsBounds(float &minX, float &minY, float &maxX, float &maxY)
{
    minX = minY = 1e10f;
    maxX = maxY = -1e10f;
    for (int32_t k = 0; k < gTablePolygons.count; k++) {
        const TablePolygon &outline = gTablePolygons.outlines[k];
        for (int32_t j = 0; j < outline.ExpandedPointCount(); j++) {
            Vector4 p;
            outline.ExpandedPoint(j, p);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    return minX <= maxX ? 1 : 0;
}

uint32_t TablePolygonsChecksum()
{
    uint32_t hash = MK_FNV1A32_BASIS; // over the words that shape the table
    auto mix = [&hash](const void *data, size_t size) { hash = MKFnv1a32(hash, data, size); };
    mix(&gTablePolygons.count, sizeof gTablePolygons.count);
    for (int32_t k = 0; k < gTablePolygons.count; k++) {
        const TablePolygon &outline = gTablePolygons.outlines[k];
        mix(&outline.count, sizeof outline.count);
        mix(&outline.closed, sizeof outline.closed);
        for (int32_t i = 0; i < outline.count && i < kTablePolygonPoints; i++) {
            mix(&outline.points[i].x, sizeof(float));
            mix(&outline.points[i].y, sizeof(float));
            mix(&outline.curved[i], sizeof(int32_t));
        }
    }
    return hash;
}

void TablePolygonsCentre(float &x, float &y)
{
    x = 0.0f;
    y = 0.0f;
    if (gTablePolygons.count == 0)
        return;
    float minX = 1e10f, minY = 1e10f, maxX = -1e10f, maxY = -1e10f;
    for (int32_t k = 0; k < gTablePolygons.count; k++) {
        const TablePolygon &outline = gTablePolygons.outlines[k];
        for (int32_t i = 0; i < outline.count; i++) {
            minX = std::min(minX, outline.points[i].x);
            maxX = std::max(maxX, outline.points[i].x);
            minY = std::min(minY, outline.points[i].y);
            maxY = std::max(maxY, outline.points[i].y);
        }
    }
    x = (minX + maxX) / 2.0f;
    y = (minY + maxY) / 2.0f;
}
