/** @file table_geometry.cpp Tessellating the table outlines and classing the table grid.
 *
 * The closed outlines are gathered as contours in table-grid units and handed to the GLU polygon
 * tessellator with its default (odd) winding rule, so a second outline inside the first cuts a
 * hole and overlapping outlines give their symmetric difference. GLU answers in triangles, strips
 * and fans, which are unpacked into one triangle list; strip triangles keep the winding of the
 * first, since only the area counts. Where contours cross GLU asks for a new vertex, which is
 * appended to the gathered ones; GLU keeps pointers to the vertex records, so they live in a fixed
 * array and never move.
 *
 * The quadtree classes squares of the grid by the area of the triangles clipped to them: a square
 * covered to within 1e-5 is a full leaf, an uncovered one is left out, anything else is split down
 * to single grid units. A square can only be touched by triangles that touch its parent, so each
 * child is handed the parent's triangles whose bounds reach it rather than the whole list.
 *
 * Every mesh made from the grid uses x = (gx - 256) x 2, so it stands 2 cm off the designed points
 * (the grid maps the table plane with 255); and each contour's first point moves 0.01 because it
 * equals the closing copy. Both are harmless and kept: the terrain clips itself to the table's
 * triangles with the same mapping, so ground and table meet without a seam, and a first point 0.01
 * off its place moves no edge the eye can see.
 */
#include "railway/scenery/table/table_geometry.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "engine/core/mk_log.h"
#include "railway/scenery/table/table_masks.h"

TableOutlineMesh gTableMesh;
TableAreaTree gTableTree;
TableLegs gTableLegs;

static constexpr double kFullFraction = 0.99999; ///< a square covered beyond this is full
static constexpr float kCoincidentNudge = 0.01f; ///< separates equal vertices before tessellation
static constexpr int32_t kTreeDepth = 10;        ///< 512 halves to 1 in nine steps; one more for the root
static constexpr int kLogLevel = 3;

/** What GLU is handed for each vertex; it keeps the pointer. */
struct TessVertexRecord {
    double coords[3]; ///< x, y, z = 0 in grid units
    int32_t index;    ///< the gathered vertex it stands for
};

/** The state of the current GLU primitive. */
struct TessState {
    int32_t kind;    ///< 0 triangles, 1 strip, 2 fan
    int32_t seen;    ///< vertices seen in the primitive
    int32_t a, b;    ///< the two remembered vertices
    int32_t dropped; ///< triangles that did not fit
};

static TessVertexRecord sTessRecords[kTableMaxVertices];
static TessState sTess;
static GLUtesselator *sTessellator;

/** Bounds of each triangle, so that the tree hands a child only the triangles that reach it. */
struct TriangleBounds {
    float minX, minY, maxX, maxY;
};
static TriangleBounds sTriangleBounds[kTableMaxTriangles];
/** Per tree level and quadrant, the triangles reaching the squares being built there. */
static int32_t sTreeLists[kTreeDepth + 1][4][kTableMaxTriangles];

/** Appends a gathered vertex to a mesh; returns its index or -1 when the mesh is full. */
static int32_t AppendVertexTo(TableOutlineMesh &m, float x, float y)
{
    if (m.vertexCount >= kTableMaxVertices)
        return -1;
    m.x[m.vertexCount] = x;
    m.y[m.vertexCount] = y;
    return m.vertexCount++;
}

/** Nudges each vertex that equals a later one, so that GLU never sees two at one place. */
static void SeparateCoincidentVertices(TableOutlineMesh &m)
{
    for (int32_t i = 0; i < m.vertexCount; i++)
        for (int32_t j = i + 1; j < m.vertexCount; j++)
            if (m.x[i] == m.x[j] && m.y[i] == m.y[j])
                m.x[i] += kCoincidentNudge;
}

void GatherTableContours(const TablePolygon *outlines, int32_t count, TableOutlineMesh &m)
{
    m.vertexCount = 0;
    m.contourCount = 0;
    m.triangleCount = 0;
    for (int32_t i = 0; i < count && m.contourCount < kTableMaxContours; i++) {
        const TablePolygon &outline = outlines[i];
        if (!outline.closed)
            continue;
        int32_t n = outline.ExpandedPointCount();
        if (n < 1 || m.vertexCount + n > kTableOutlineVertices)
            break;
        int32_t first = m.vertexCount;
        for (int32_t j = 0; j < n; j++) {
            Vector4 p;
            outline.ExpandedPoint(j, p);
            AppendVertexTo(m, p.x / 2.0f + 255.0f, p.y / 2.0f + 255.0f);
        }
        m.contours[m.contourCount++] = {first, m.vertexCount - 1};
    }
    SeparateCoincidentVertices(m);
}

static void EmitTriangle(int32_t a, int32_t b, int32_t c)
{
    TableOutlineMesh &m = gTableMesh;
    if (m.triangleCount >= kTableMaxTriangles) {
        sTess.dropped++;
        return;
    }
    int32_t *t = m.triangles[m.triangleCount++];
    t[0] = a;
    t[1] = b;
    t[2] = c;
}

static void GLAPIENTRY TessBegin(GLenum type)
{
    sTess.kind = type == GL_TRIANGLE_STRIP ? 1 : type == GL_TRIANGLE_FAN ? 2 : 0;
    sTess.seen = 0;
}

/** Unpacks the current primitive into the triangle list. */
static void GLAPIENTRY TessVertex(void *data)
{
    int32_t v = static_cast<TessVertexRecord *>(data)->index;
    int32_t n = sTess.seen++;
    if (n == 0) {
        sTess.a = v;
        return;
    }
    if (n == 1) {
        sTess.b = v;
        return;
    }
    EmitTriangle(sTess.a, sTess.b, v);
    if (sTess.kind == 0) {
        sTess.seen = 0;
    } else if (sTess.kind == 1) {
        sTess.a = sTess.b;
        sTess.b = v;
    } else {
        sTess.b = v;
    }
}

static void GLAPIENTRY TessEnd()
{}

static void GLAPIENTRY TessError(GLenum error)
{
    MKPrintf(kLogLevel, "Table tessellator error %u\n", static_cast<unsigned>(error));
}

/** A new vertex where contours cross; when the table is full the first neighbour stands in for it. */
static void GLAPIENTRY TessCombine(GLdouble coords[3], void *neighbours[4], GLfloat weights[4], void **out, void *)
{
    int32_t v = AppendVertexTo(gTableMesh, static_cast<float>(coords[0]), static_cast<float>(coords[1]));
    if (v < 0) {
        *out = neighbours[0];
        return;
    }
    TessVertexRecord &r = sTessRecords[v];
    r.coords[0] = coords[0];
    r.coords[1] = coords[1];
    r.coords[2] = 0.0;
    r.index = v;
    *out = &r;
}

/** Creates the tessellator on first use; returns null when GLU cannot make one. */
static GLUtesselator *Tessellator()
{
    if (sTessellator != nullptr)
        return sTessellator;
    sTessellator = gluNewTess();
    if (sTessellator == nullptr)
        return nullptr;
    gluTessCallback(sTessellator, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(TessBegin));
    gluTessCallback(sTessellator, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(TessVertex));
    gluTessCallback(sTessellator, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(TessEnd));
    gluTessCallback(sTessellator, GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(TessError));
    gluTessCallback(sTessellator, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(TessCombine));
    return sTessellator;
}

void TessellateTableOutline()
{
    TableOutlineMesh &m = gTableMesh;
    m.triangleCount = 0;
    for (int32_t i = 0; i < m.vertexCount; i++) {
        TessVertexRecord &r = sTessRecords[i];
        r.coords[0] = m.x[i];
        r.coords[1] = m.y[i];
        r.coords[2] = 0.0;
        r.index = i;
    }
    GLUtesselator *tess = Tessellator();
    if (tess == nullptr) {
        MKPrintf(kLogLevel, "Table tessellator could not be created\n");
        return;
    }
    sTess = TessState{};
    gluTessBeginPolygon(tess, nullptr);
    for (int32_t c = 0; c < m.contourCount; c++) {
        gluTessBeginContour(tess);
        for (int32_t i = m.contours[c].first; i < m.contours[c].last; i++)
            gluTessVertex(tess, sTessRecords[i].coords, &sTessRecords[i]);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    if (sTess.dropped > 0)
        MKPrintf(kLogLevel, "Table tessellation: %d triangles did not fit\n", sTess.dropped);
}

/** Twice the signed area of a triangle. */
static double Cross(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

/** Keeps the part of a polygon on the inner side of one square edge (axis 0 x, 1 y; sign +1 keeps >= at). */
static int32_t ClipPolygon(const double *px, const double *py, int32_t n, double *ox, double *oy, int axis, double at,
                           double sign)
{
    int32_t out = 0;
    for (int32_t i = 0; i < n; i++) {
        int32_t j = (i + 1) % n;
        double ci = axis == 0 ? px[i] : py[i], cj = axis == 0 ? px[j] : py[j];
        bool inI = sign * (ci - at) >= 0.0, inJ = sign * (cj - at) >= 0.0;
        if (inI) {
            ox[out] = px[i];
            oy[out++] = py[i];
        }
        if (inI != inJ) {
            double t = (at - ci) / (cj - ci);
            ox[out] = px[i] + t * (px[j] - px[i]);
            oy[out++] = py[i] + t * (py[j] - py[i]);
        }
    }
    return out;
}

double TableTriangleClippedArea(const float tx[3], const float ty[3], float x, float y, float size)
{
    float x1 = x + size, y1 = y + size;
    if (tx[0] >= x1 && tx[1] >= x1 && tx[2] >= x1)
        return 0.0;
    bool below = false, right = false, above = false, inside = true;
    for (int k = 0; k < 3; k++) {
        below |= ty[k] < y1;
        right |= tx[k] > x;
        above |= ty[k] > y;
        inside &= tx[k] >= x && tx[k] < x1 && ty[k] >= y && ty[k] < y1;
    }
    if (!below || !right || !above)
        return 0.0;
    if (inside)
        return std::fabs(Cross(tx[0], ty[0], tx[1], ty[1], tx[2], ty[2])) * 0.5;
    // Each clip adds at most one vertex: 3 + 4.
    double ax[8] = {tx[0], tx[1], tx[2]}, ay[8] = {ty[0], ty[1], ty[2]}, bx[8], by[8];
    int32_t n = 3;
    n = ClipPolygon(ax, ay, n, bx, by, 0, x, 1.0);
    n = ClipPolygon(bx, by, n, ax, ay, 0, x1, -1.0);
    n = ClipPolygon(ax, ay, n, bx, by, 1, y, 1.0);
    n = ClipPolygon(bx, by, n, ax, ay, 1, y1, -1.0);
    double area = 0.0;
    for (int32_t i = 1; i + 1 < n; i++)
        area += std::fabs(Cross(ax[0], ay[0], ax[i], ay[i], ax[i + 1], ay[i + 1]));
    return area * 0.5;
}

/** Copies into out those triangles of list whose bounds reach the square; returns how many. */
static int32_t TrianglesReaching(const int32_t *list, int32_t n, float x, float y, float size, int32_t *out)
{
    int32_t kept = 0;
    for (int32_t k = 0; k < n; k++) {
        const TriangleBounds &b = sTriangleBounds[list[k]];
        if (b.maxX >= x && b.minX <= x + size && b.maxY >= y && b.minY <= y + size)
            out[kept++] = list[k];
    }
    return kept;
}

/** @return the fraction of the square the listed triangles cover. */
static double CoveredFraction(const int32_t *list, int32_t n, float x, float y, float size)
{
    const TableOutlineMesh &m = gTableMesh;
    double sum = 0.0;
    for (int32_t k = 0; k < n; k++) {
        const int32_t *t = m.triangles[list[k]];
        const float tx[3] = {m.x[t[0]], m.x[t[1]], m.x[t[2]]}, ty[3] = {m.y[t[0]], m.y[t[1]], m.y[t[2]]};
        sum += TableTriangleClippedArea(tx, ty, x, y, size);
    }
    return sum / (static_cast<double>(size) * size);
}

/** Splits a node that is not covered whole into its covered quadrants; list holds the triangles reaching it. */
static void BuildTableAreaNode(int32_t node, const int32_t *list, int32_t n, int32_t depth)
{
    TableAreaTree &tree = gTableTree;
    const TableAreaNode parent = tree.nodes[node];
    int32_t half = parent.size / 2;
    int32_t made[4], full[4], reaching[4], madeCount = 0;
    for (int32_t q = 0; q < 4; q++) {
        int32_t x = parent.x + (q & 1) * half, y = parent.y + (q >> 1) * half;
        int32_t m = TrianglesReaching(list, n, x, y, half, sTreeLists[depth + 1][q]);
        double c = CoveredFraction(sTreeLists[depth + 1][q], m, x, y, half);
        if (c <= 0.0 || tree.nodeCount >= kTableMaxNodes)
            continue;
        int32_t child = tree.nodeCount++;
        tree.nodes[child] = TableAreaNode{
            {0, 0, 0, 0}, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(half), 0, 0, node};
        tree.nodes[node].children[q] = child;
        made[madeCount] = q;
        reaching[q] = m;
        full[madeCount++] = c > kFullFraction;
    }
    for (int32_t k = 0; k < madeCount; k++) {
        int32_t q = made[k], childNode = tree.nodes[node].children[q];
        TableAreaNode &child = tree.nodes[childNode];
        if (half == 1 || full[k]) {
            child.leaf = 1;
            child.full = static_cast<uint8_t>(full[k]);
            continue;
        }
        BuildTableAreaNode(childNode, sTreeLists[depth + 1][q], reaching[q], depth + 1);
    }
}

/** Builds the tree from the root over the current triangles. */
uint32_t gTableTreeBuilds;

static void BuildTableAreaTree()
{
    const TableOutlineMesh &m = gTableMesh;
    TableAreaTree &tree = gTableTree;
    gTableTreeBuilds++;
    tree.nodes[0] = TableAreaNode{{0, 0, 0, 0}, 0, 0, kTableGridSize, 0, 0, 0};
    tree.nodeCount = 1;
    int32_t *all = sTreeLists[0][0];
    for (int32_t k = 0; k < m.triangleCount; k++) {
        const int32_t *t = m.triangles[k];
        TriangleBounds &b = sTriangleBounds[k];
        b.minX = std::min({m.x[t[0]], m.x[t[1]], m.x[t[2]]});
        b.maxX = std::max({m.x[t[0]], m.x[t[1]], m.x[t[2]]});
        b.minY = std::min({m.y[t[0]], m.y[t[1]], m.y[t[2]]});
        b.maxY = std::max({m.y[t[0]], m.y[t[1]], m.y[t[2]]});
        all[k] = k;
    }
    if (CoveredFraction(all, m.triangleCount, 0, 0, kTableGridSize) > kFullFraction) {
        tree.nodes[0].leaf = 1;
        tree.nodes[0].full = 1;
        return;
    }
    BuildTableAreaNode(0, all, m.triangleCount, 0);
}

void BuildTableGeometry()
{
    GatherTableContours(gTablePolygons.outlines, gTablePolygons.count, gTableMesh);
    TessellateTableOutline();
    BuildTableAreaTree();
}

/** Adds the overlap of a query square with the leaves below node. */
static void QueryNode(int32_t node, int32_t x, int32_t y, int32_t size, int64_t &sum, int32_t &partial)
{
    const TableAreaNode &n = gTableTree.nodes[node];
    if (n.x > x + size || x > n.x + n.size || n.y > y + size || y > n.y + n.size)
        return;
    if (n.leaf) {
        int64_t ox = std::min(n.x + n.size, x + size) - std::max<int32_t>(n.x, x);
        int64_t oy = std::min(n.y + n.size, y + size) - std::max<int32_t>(n.y, y);
        sum += ox * oy;
        if (!n.full)
            partial = 1;
        return;
    }
    for (int32_t child : n.children)
        if (child != 0)
            QueryNode(child, x, y, size, sum, partial);
}

int32_t TableAreaQuery(int32_t x, int32_t y, int32_t size)
{
    if (gTableTree.nodeCount == 0)
        return 0;
    int64_t sum = 0;
    int32_t partial = 0;
    QueryNode(0, x, y, size, sum, partial);
    if (sum == 0)
        return 0;
    return sum == static_cast<int64_t>(size) * size && !partial ? 1 : 2;
}

float GridToTable(float g)
{
    return (g - 256.0f) * 2.0f;
}

/** @return 1 when the cell under a leg and the four cells 15 units diagonally around it are on the table. */
static int32_t LegStandsOnTable(const Vector4 &p)
{
    return IsCellCovered(p.x, p.y) && IsCellCovered(p.x - 15, p.y - 15) && IsCellCovered(p.x - 15, p.y + 15) &&
           IsCellCovered(p.x + 15, p.y + 15) && IsCellCovered(p.x + 15, p.y - 15);
}

static constexpr float kCornerLargestAngle = 2.62f; ///< radians (150 degrees): an outline turning less is no corner
static constexpr float kCornerSideProbe = 2.0f;     ///< units either side of a corner along its bisector
static constexpr float kLegFirstInset = 20.0f;      ///< a corner's leg is first tried this far in along its bisector
static constexpr float kLegInsetStep = 2.0f;        ///< and then further in by this much
static constexpr float kLegLongestInset = 150.0f;   ///< beyond this a sliver of a corner carries no leg
static constexpr float kLegSpacing = 100.0f;        ///< a frame leg this near one already placed is not added

/** Adds a leg at (x, y) when there is room; returns whether it was added. */
static bool AddLeg(float x, float y)
{
    if (gTableLegs.count >= kTableMaxLegs)
        return false;
    gTableLegs.legs[gTableLegs.count++] = TableLeg{Vector4(x, y, kTableLegHeight), 1};
    return true;
}

/** @return whether a leg stands within the spacing of (x, y) */
static bool LegNear(float x, float y)
{
    for (int32_t k = 0; k < gTableLegs.count; k++) {
        const float dx = gTableLegs.legs[k].position.x - x, dy = gTableLegs.legs[k].position.y - y;
        if (dx * dx + dy * dy < kLegSpacing * kLegSpacing)
            return true;
    }
    return false;
}

/**
 * A leg under every outer corner of every contour: where the outline turns by 30 degrees or more and the table lies
 * on the inside of the turn (a well's corners and an L's inner corner carry none). The leg stands on the corner's
 * bisector, as near the corner as it stands wholly under the top.
 */
static void PlaceCornerLegs()
{
    const TableOutlineMesh &m = gTableMesh;
    for (int32_t c = 0; c < m.contourCount; c++) {
        const TableContour &contour = m.contours[c];
        const int32_t n = contour.last - contour.first; // the last vertex repeats the first
        for (int32_t k = 0; k < n && n >= 3; k++) {
            const int32_t v = contour.first + k, before = contour.first + (k + n - 1) % n;
            const int32_t after = contour.first + (k + 1) % n;
            const float px = GridToTable(m.x[v]), py = GridToTable(m.y[v]);
            float ax = GridToTable(m.x[before]) - px, ay = GridToTable(m.y[before]) - py;
            float bx = GridToTable(m.x[after]) - px, by = GridToTable(m.y[after]) - py;
            const float la = std::hypot(ax, ay), lb = std::hypot(bx, by);
            if (la < 1e-3f || lb < 1e-3f)
                continue;
            ax /= la;
            ay /= la;
            bx /= lb;
            by /= lb;
            const float dot = std::clamp(ax * bx + ay * by, -1.0f, 1.0f);
            if (std::acos(dot) > kCornerLargestAngle)
                continue;
            const float half = std::hypot(ax + bx, ay + by), dx = (ax + bx) / half, dy = (ay + by) / half;
            if (!TableTopContains(px + dx * kCornerSideProbe, py + dy * kCornerSideProbe) ||
                TableTopContains(px - dx * kCornerSideProbe, py - dy * kCornerSideProbe))
                continue; // the table lies outside the turn: an inner corner
            for (float inset = kLegFirstInset; inset <= kLegLongestInset; inset += kLegInsetStep) {
                const Vector4 leg(px + dx * inset, py + dy * inset, kTableLegHeight);
                if (LegStandsOnTable(leg)) {
                    AddLeg(leg.x, leg.y);
                    break;
                }
            }
        }
    }
}

/**
 * The frame's legs, four or eight as the table's size asks: from the corners of the rectangle round the table and
 * the middles of its sides, each walks towards the centre until it stands under the top, or is dropped there; one
 * that stands near a corner's leg is not added.
 */
static void PlaceFrameLegs()
{
    const TableOutlineMesh &m = gTableMesh;
    float minX = GridToTable(m.x[0]), maxX = minX, minY = GridToTable(m.y[0]), maxY = minY;
    for (int32_t i = 1; i < m.vertexCount; i++) {
        minX = std::min(minX, GridToTable(m.x[i]));
        maxX = std::max(maxX, GridToTable(m.x[i]));
        minY = std::min(minY, GridToTable(m.y[i]));
        maxY = std::max(maxY, GridToTable(m.y[i]));
    }
    float cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f;
    const float corners[8][2] = {{minX, minY}, {minX, maxY}, {maxX, maxY}, {maxX, minY},
                                 {cx, minY},   {minX, cy},   {cx, maxY},   {maxX, cy}};
    const int32_t count = m.contourCount > 1 || m.contours[0].last - m.contours[0].first > 40 ? 8 : 4;
    for (int32_t k = 0; k < count; k++) {
        Vector4 leg(corners[k][0] * 0.9f + cx * 0.1f, corners[k][1] * 0.9f + cy * 0.1f, kTableLegHeight);
        for (;;) {
            const bool stands = LegStandsOnTable(leg);
            if (!stands) {
                leg.x = leg.x * 0.9f + cx * 0.1f;
                leg.y = leg.y * 0.9f + cy * 0.1f;
            }
            const float dx = leg.x - cx, dy = leg.y - cy;
            if (dx * dx + dy * dy < 1.0f)
                break;
            if (stands) {
                if (!LegNear(leg.x, leg.y))
                    AddLeg(leg.x, leg.y);
                break;
            }
        }
    }
}

void PlaceTableLegs()
{
    gTableLegs.count = 0;
    if (gTableMesh.contourCount == 0)
        return;
    PlaceCornerLegs();
    PlaceFrameLegs();
}

/** A table triangle's corners in world units. */
static void TriangleCorners(int32_t t, float cx[3], float cy[3])
{
    for (int32_t k = 0; k < 3; k++) {
        const int32_t v = gTableMesh.triangles[t][k];
        cx[k] = GridToTable(gTableMesh.x[v]);
        cy[k] = GridToTable(gTableMesh.y[v]);
    }
}

/** @return the z of (b - a) x (p - a) */
static float Turn(float ax, float ay, float bx, float by, float px, float py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

int32_t TableTopContains(float x, float y)
{
    for (int32_t t = 0; t < gTableMesh.triangleCount; t++) {
        float cx[3], cy[3];
        TriangleCorners(t, cx, cy);
        // Either winding: strip triangles keep the first one's.
        const float a = Turn(cx[0], cy[0], cx[1], cy[1], x, y), b = Turn(cx[1], cy[1], cx[2], cy[2], x, y),
                    c = Turn(cx[2], cy[2], cx[0], cy[0], x, y);
        if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0))
            return 1;
    }
    return 0;
}

/** The nearest point to (x, y) on the segment from a to b, and its squared distance. */
static float NearestOnSegment(float x, float y, float ax, float ay, float bx, float by, float &outX, float &outY)
{
    const float dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    float t = length2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    outX = ax + t * dx;
    outY = ay + t * dy;
    return (outX - x) * (outX - x) + (outY - y) * (outY - y);
}

int32_t MoveOntoTableTop(float &x, float &y, float margin)
{
    if (gTableMesh.triangleCount == 0 || TableTopContains(x, y))
        return 0;
    float best = INFINITY, nx = x, ny = y;
    for (int32_t t = 0; t < gTableMesh.triangleCount; t++) {
        float cx[3], cy[3];
        TriangleCorners(t, cx, cy);
        for (int32_t k = 0; k < 3; k++) {
            float px, py;
            const float d2 = NearestOnSegment(x, y, cx[k], cy[k], cx[(k + 1) % 3], cy[(k + 1) % 3], px, py);
            if (d2 < best)
                best = d2, nx = px, ny = py;
        }
    }
    const float length = std::sqrt(best);
    const float ux = length > 0 ? (nx - x) / length : 0.0f, uy = length > 0 ? (ny - y) / length : 0.0f;
    x = nx;
    y = ny;
    // Inset, halving the step until the point lies on the table, so that it is not left on the very edge.
    for (float inset = margin; inset >= 0.25f; inset *= 0.5f)
        if (TableTopContains(nx + ux * inset, ny + uy * inset)) {
            x = nx + ux * inset;
            y = ny + uy * inset;
            break;
        }
    return 1;
}
