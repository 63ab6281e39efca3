/** @file terrain_table_clip.cpp Cutting the terrain's triangles at the table's outline. */
#include "railway/scenery/terrain/terrain_mesh_parts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "railway/scenery/table/table_geometry.h"

int32_t TableIsOutlineEdge(int32_t a, int32_t b)
{
    if (a > b)
        std::swap(a, b);
    for (int32_t c = 0; c < gTableMesh.contourCount; c++) {
        const TableContour &contour = gTableMesh.contours[c];
        if (a < contour.first || b > contour.last)
            continue;
        // The contour runs first .. last as a cycle, last being the closing copy of first (moved a
        // hair apart). The tessellator may keep the sliver between them or join either copy to the
        // other's neighbour, so each of those pairs closes the outline.
        if (b == a + 1)
            return 1;
        if (a == contour.first && (b == contour.last || b == contour.last - 1))
            return 1;
        if (a == contour.first + 1 && b == contour.last)
            return 1;
    }
    return 0;
}

static ClipVertex Lerp(const ClipVertex &p, const ClipVertex &q, float t)
{
    ClipVertex r;
    r.x = p.x + (q.x - p.x) * t;
    r.y = p.y + (q.y - p.y) * t;
    r.z = p.z + (q.z - p.z) * t;
    for (int32_t k = 0; k < 4; k++)
        r.colour[k] = p.colour[k] + (q.colour[k] - p.colour[k]) * t;
    r.u = p.u + (q.u - p.u) * t;
    r.v = p.v + (q.v - p.v) * t;
    return r;
}

static constexpr float kOnOutline = 1e-3f; ///< world units from an outline edge that count as on it

static float TableWorld(float g)
{
    return (g - 256.0f) * 2.0f;
}

/** Clips a terrain triangle against one table triangle, appending the result's fan. */
static void ClipToTableTriangle(const ClipVertex in[3], const float box[4], int32_t tri, std::vector<ClipVertex> &out)
{
    const int32_t *idx = gTableMesh.triangles[tri];
    float tx[3], ty[3];
    for (int32_t k = 0; k < 3; k++)
        tx[k] = TableWorld(gTableMesh.x[idx[k]]), ty[k] = TableWorld(gTableMesh.y[idx[k]]);
    float minx = std::min({tx[0], tx[1], tx[2]}), maxx = std::max({tx[0], tx[1], tx[2]});
    float miny = std::min({ty[0], ty[1], ty[2]}), maxy = std::max({ty[0], ty[1], ty[2]});
    if (maxx < box[0] || minx > box[1] || maxy < box[2] || miny > box[3])
        return;
    float cross = (tx[1] - tx[0]) * (ty[2] - ty[0]) - (ty[1] - ty[0]) * (tx[2] - tx[0]);
    if (cross == 0.0f)
        return;
    float orient = cross > 0.0f ? 1.0f : -1.0f;
    ClipVertex bufA[16], bufB[16];
    ClipVertex *poly = bufA, *next = bufB;
    int32_t count = 3;
    for (int32_t k = 0; k < 3; k++)
        poly[k] = in[k];
    for (int32_t e = 0; e < 3 && count > 0; e++) {
        int32_t a = e, b = (e + 1) % 3;
        int32_t outline = TableIsOutlineEdge(idx[a], idx[b]);
        float ex = tx[b] - tx[a], ey = ty[b] - ty[a];
        int32_t n = 0;
        for (int32_t k = 0; k < count; k++) {
            const ClipVertex &p = poly[k], &q = poly[(k + 1) % count];
            float dp = orient * (ex * (p.y - ty[a]) - ey * (p.x - tx[a]));
            float dq = orient * (ex * (q.y - ty[a]) - ey * (q.x - tx[a]));
            if (dp >= 0.0f && n < 16)
                next[n++] = p;
            if (((dp > 0.0f && dq < 0.0f) || (dp < 0.0f && dq > 0.0f)) && n < 16) {
                ClipVertex c = Lerp(p, q, dp / (dp - dq));
                if (outline)
                    c.z = kTerrainTableTopZ;
                next[n++] = c;
            }
        }
        std::swap(poly, next);
        count = n;
    }
    // A corner of the outline inside the terrain triangle comes out of a cut along an inner edge, its
    // height blended from the ends; every point left on an outline edge is pinned to the table top.
    for (int32_t e = 0; e < 3; e++) {
        int32_t a = e, b = (e + 1) % 3;
        if (!TableIsOutlineEdge(idx[a], idx[b]))
            continue;
        float ex = tx[b] - tx[a], ey = ty[b] - ty[a], length = std::sqrt(ex * ex + ey * ey);
        for (int32_t k = 0; k < count; k++)
            if (std::fabs(ex * (poly[k].y - ty[a]) - ey * (poly[k].x - tx[a])) <= kOnOutline * length)
                poly[k].z = kTerrainTableTopZ;
    }
    for (int32_t k = 1; k + 1 < count; k++) {
        out.push_back(poly[0]);
        out.push_back(poly[k]);
        out.push_back(poly[k + 1]);
    }
}

void TerrainClipTriangleToTable(const ClipVertex in[3], std::vector<ClipVertex> &out)
{
    out.clear();
    float box[4] = {std::min({in[0].x, in[1].x, in[2].x}), std::max({in[0].x, in[1].x, in[2].x}),
                    std::min({in[0].y, in[1].y, in[2].y}), std::max({in[0].y, in[1].y, in[2].y})};
    for (int32_t t = 0; t < gTableMesh.triangleCount; t++)
        ClipToTableTriangle(in, box, t, out);
}
