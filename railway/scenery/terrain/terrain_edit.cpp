/** @file terrain_edit.cpp The terrain brushes, the smooth height sample and the ray pick.
 *
 * Every float that becomes a vertex or cell index is checked first: a NaN or a point far off the
 * grid (from a ray parallel to the table, say) would make the conversion undefined, so such a call
 * touches nothing and samples 0.
 */
#include "railway/scenery/terrain/terrain_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/scenery/terrain/terrain_masks.h"

// Edits a height grid with round brushes, samples it smoothly and finds where a ray meets it.
// World x and y become grid coordinates as x / 4 + 128, so the grid spans -512 to 512. A brush
// gets its clipped square from FootprintOf, which also sets the mesh's dirty area, then changes
// vertices and rebuilds. Picking descends from the whole grid to single cells and skips boxes the
// ray misses; its larger boxes come from gTerrainPickBounds, so those must be refreshed after
// heights change and before a pick.
TerraformSettings gTerraform;
TerrainPickBounds gTerrainPickBounds;

/** The visited square of a brush and its falloff radius. */
struct BrushFootprint {
    int32_t ci, cj;         ///< centre vertex
    int32_t i0, i1, j0, j1; ///< visited vertices [i0, i1) x [j0, j1)
    float r2;               ///< squared radius in cells
};

/** @return 0 when the brush lies nowhere near the grid or its numbers are not finite. */
static int32_t FootprintOf(float x, float y, float radius, BrushFootprint &f)
{
    radius = std::clamp(radius, kTerraformMinRadius, kTerraformMaxRadius); // NaN stays NaN
    float fx = x * 0.25f + 128.0f, fy = y * 0.25f + 128.0f;
    if (!(std::isfinite(radius) && fx > -1000.0f && fx < 1000.0f && fy > -1000.0f && fy < 1000.0f))
        return 0;
    // Radius 40 gives r = 10 and n = 10, so a brush at x = 0 centres on vertex 129 and visits 119
    // to 138. The least radius, 2, gives r = 0.5 and n = 1, which keeps r2 above zero for the
    // division in TerrainHeightBrush.
    float r = radius * 0.25f;
    int32_t n = static_cast<int32_t>(r + 0.5f);
    f.ci = static_cast<int32_t>(fx) + 1;
    f.cj = static_cast<int32_t>(fy) + 1;
    f.i0 = std::max(f.ci - n, 0);
    f.i1 = std::min(f.ci + n, 256);
    f.j0 = std::max(f.cj - n, 0);
    f.j1 = std::min(f.cj + n, 256);
    f.r2 = r * r;
    // A point can pass the wide check above and still miss the grid: fx = 900 clamps to an empty
    // range, and the dirty area stays as it was.
    if (f.i0 >= f.i1 || f.j0 >= f.j1)
        return 0;
    gTerrainMesh.dirty[0] = f.i0;
    gTerrainMesh.dirty[1] = f.j0;
    gTerrainMesh.dirty[2] = f.j1 - f.j0 + 1;
    return 1;
}

void TerrainHeightBrush(float x, float y, float radius, int32_t amount)
{
    BrushFootprint f;
    if (FootprintOf(x, y, radius, f))
        for (int32_t i = f.i0; i < f.i1; i++)
            for (int32_t j = f.j0; j < f.j1; j++) {
                float d2 = static_cast<float>((i - f.ci) * (i - f.ci) + (j - f.cj) * (j - f.cj));
                // The weight is 1 at the centre vertex and 0 from the radius outwards; the min
                // stops it going negative in the square's corners. With r2 = 100 and d2 = 25 it is
                // 0.75.
                float w = 1.0f - std::min(d2, f.r2) / f.r2;
                TerrainVertexWord &v = TerrainWord(i, j);
                int32_t h = v.height;
                if (amount == kTerrainBrushFlatten) {
                    // The factor runs from 200 at the centre to 256 at the rim, so heights shrink
                    // gradually over repeated calls: 100 becomes 78 at the centre.
                    int32_t factor = static_cast<int32_t>(256.0f - w * 56.0f);
                    h = h * factor / 256; // truncates towards zero, unlike a shift
                } else {
                    // At weight 0.75 a raise adds 144 and a lower takes away 144.
                    h += static_cast<int32_t>(w * static_cast<float>(amount) * 192.0f);
                    // The upper limit is the largest int16_t, so the narrowing store below cannot
                    // wrap.
                    h = std::clamp(h, static_cast<int32_t>(kTerrainLowest), 32767);
                }
                v.height = static_cast<int16_t>(h);
                v.flags &= static_cast<uint8_t>(~kTerrainFlagUsed);
            }
    // These run even when the footprint was refused. The bounds are rescanned because picking
    // would otherwise skip boxes by their old heights.
    TerrainBuildMasks();
    TerrainBuildPickBounds();
    TerrainRebuildMesh();
}

void TerrainPaintBrush(float x, float y, float radius, uint8_t material)
{
    BrushFootprint f;
    if (FootprintOf(x, y, radius, f))
        for (int32_t i = f.i0; i < f.i1; i++)
            for (int32_t j = f.j0; j < f.j1; j++) {
                float d2 = static_cast<float>((i - f.ci) * (i - f.ci) + (j - f.cj) * (j - f.cj));
                // Paint has a hard edge: the square's corners are skipped, while a vertex exactly
                // on the radius is painted.
                if (d2 > f.r2)
                    continue;
                TerrainVertexWord &v = TerrainWord(i, j);
                // The low six flag bits survive; the top two are cleared before the painted flag
                // is set.
                v.flags = static_cast<uint8_t>((v.flags & 63) | kTerrainFlagPainted);
                // The mask keeps the value within 0 to 15, since ParseTerrain refuses a whole
                // section over one higher material.
                v.material = material & 15;
            }
    TerrainRebuildMesh();
}

void TerrainPaint(float x, float y, float radius, uint8_t material)
{
    TerrainPaintBrush(x, y, radius, material);
}

void TerrainFlatten()
{
    for (int32_t i = 0; i < kTerrainCells; i++)
        for (int32_t j = 0; j < kTerrainCells; j++)
            TerrainWord(i, j) = TerrainVertexWord{};
    gTerrainMesh.dirty[0] = 0;
    gTerrainMesh.dirty[1] = 0;
    gTerrainMesh.dirty[2] = 256;
    TerrainRebuildMesh();
}

void TerrainReset()
{
    TerrainFlatten();
    TerrainMesh &m = gTerrainMesh;
    // This follows the flatten because its mesh rebuild may write to the tiles; here each is
    // overwritten whole, and the marking comes last.
    for (int32_t t = 0; t < m.tileRows * m.tileColumns; t++)
        m.tiles[t] = TerrainTile{};
    TerrainMarkAllDirty();
}

float TerrainHeightAt(float x, float y)
{
    float fx = x * 0.25f + 128.0f, fy = y * 0.25f + 128.0f;
    // Truncation would take a point up to a cell left of or below the grid into cell 0 and extrapolate.
    if (!(fx >= 0.0f && fx < 256.0f && fy >= 0.0f && fy < 256.0f))
        return 0.0f;
    // The range check leaves i and j at most 255, so the far corners reach vertex 256 at most.
    int32_t i = static_cast<int32_t>(fx), j = static_cast<int32_t>(fy);
    float h00 = TerrainDrawnHeight(i, j) / 64.0f, h10 = TerrainDrawnHeight(i + 1, j) / 64.0f;
    float h01 = TerrainDrawnHeight(i, j + 1) / 64.0f, h11 = TerrainDrawnHeight(i + 1, j + 1) / 64.0f;
    float u = fx - static_cast<float>(i), v = fy - static_cast<float>(j);
    // The curve has zero slope at both ends, so neighbouring cells join without a crease; u = 0.25
    // gives 0.15625. Between vertices the result can therefore differ from the flat triangles used
    // for picking.
    float su = 3 * u * u - 2 * u * u * u, sv = 3 * v * v - 2 * v * v * v;
    return ((1 - su) * h00 + su * h10) * (1 - sv) + ((1 - su) * h01 + su * h11) * sv;
}

float TerrainSampleHeight(float x, float y)
{
    return TerrainHeightAt(x, y);
}

/** Lowest and highest pick z over the vertices of cells [i0, i1) x [j0, j1), boundary vertices included. */
static void ScanBounds(int32_t i0, int32_t i1, int32_t j0, int32_t j1, float &lo, float &hi)
{
    lo = 1e20f;
    // Starting at 0 keeps the table plane inside the range even when all the ground is raised.
    // Both limits stay in raw height units; RayQuad divides them by 64.
    hi = 0.0f;
    for (int32_t i = i0; i <= i1; i++)
        for (int32_t j = j0; j <= j1; j++) {
            float z = -static_cast<float>(TerrainDrawnHeight(i, j));
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
}

/** Rescans the 4 x 4 blocks whose vertices meet cells [i0, i1) x [j0, j1); the quarters and the whole grid are their
 * unions. */
static void ScanPickBlocks(int32_t i0, int32_t j0, int32_t i1, int32_t j1)
{
    // Blocks share their edge vertices: block b holds vertices 64b to 64b + 64.
    TerrainPickBounds &b = gTerrainPickBounds;
    // A change starting at vertex 64 also rescans block 0, which shares that vertex with block 1.
    for (int32_t bi = 0; bi < 4; bi++)
        for (int32_t bj = 0; bj < 4; bj++)
            if (bi * 64 < i1 && bi * 64 + 64 >= i0 && bj * 64 < j1 && bj * 64 + 64 >= j0)
                ScanBounds(bi * 64, bi * 64 + 64, bj * 64, bj * 64 + 64, b.lo[5 + bi * 4 + bj], b.hi[5 + bi * 4 + bj]);
    // Blocks not rescanned contribute their stored limits, so a partial update is right only if
    // those still hold.
    b.lo[0] = 1e20f, b.hi[0] = 0.0f;
    for (int32_t q = 0; q < 4; q++) {
        float &lo = b.lo[1 + q], &hi = b.hi[1 + q];
        lo = 1e20f, hi = 0.0f;
        for (int32_t k = 0; k < 4; k++) {
            // Turns quarter q and its child k into a row-by-row block index: q = 1, k = 2 is block
            // row 1, column 2, so entry 11.
            int32_t block = 5 + ((q / 2) * 2 + k / 2) * 4 + (q % 2) * 2 + k % 2;
            lo = std::min(lo, b.lo[block]);
            hi = std::max(hi, b.hi[block]);
        }
        b.lo[0] = std::min(b.lo[0], lo);
        b.hi[0] = std::max(b.hi[0], hi);
    }
}

void TerrainBuildPickBounds()
{
    ScanPickBlocks(0, 0, kTerrainVertices, kTerrainVertices);
}

void TerrainUpdatePickBounds(const TerrainCellRect &cells)
{
    if (cells.i0 < cells.i1 && cells.j0 < cells.j1)
        ScanPickBlocks(cells.i0, cells.j0, cells.i1, cells.j1);
}

/** Clips [tmin, tmax] by the slab [lo, hi] along axis a. @return 0 when the ray misses the slab */
static int32_t ClipSlab(const Vector4 &a, float lo, float hi, const Vector4 &origin, const Vector4 &direction,
                        float &tmin, float &tmax)
{
    float o = MKDot3(a, origin), d = MKDot3(a, direction);
    // From inside the slab only the exit matters; a ray parallel to it adds no limit.
    if (o >= lo && o <= hi) {
        if (d > 0.0f)
            tmax = std::min(tmax, (hi - o) / d);
        else if (d < 0.0f)
            tmax = std::min(tmax, (lo - o) / d);
        return 1;
    }
    if (o < lo) {
        if (d <= 0.0f)
            return 0;
        // For slab [2, 5], origin 0 and step 1, the ray enters at 2 and leaves at 5. Whether the
        // combined interval is empty is left to the callers.
        tmin = std::max(tmin, (lo - o) / d);
        tmax = std::min(tmax, (hi - o) / d);
    } else {
        if (d >= 0.0f)
            return 0;
        tmin = std::max(tmin, (hi - o) / d);
        tmax = std::min(tmax, (lo - o) / d);
    }
    return 1;
}

/** @return a unit vector, or 0 for a zero vector (the axis is skipped). */
static int32_t Unit(const Vector4 &v, Vector4 &out)
{
    float length = v.Length();
    if (!(length > 0.0f))
        return 0;
    out = v.Scale(1.0f / length);
    return 1;
}

float RayTriangleSlabTest(const Vector4 p[3], const Vector4 &origin, const Vector4 &direction)
{
    // The axes are the three edge directions and the normal; the slabs along them together enclose
    // the triangle.
    Vector4 axes[4] = {p[1].Subtract(p[0]), p[2].Subtract(p[1]), p[0].Subtract(p[2]),
                       p[1].Subtract(p[0]).Cross(p[2].Subtract(p[0]))};
    float tmin = 0.0f, tmax = kTerrainPickMiss;
    for (int32_t k = 0; k < 4; k++) {
        Vector4 a;
        if (!Unit(axes[k], a))
            continue;
        float lo = std::min({MKDot3(a, p[0]), MKDot3(a, p[1]), MKDot3(a, p[2])});
        float hi = std::max({MKDot3(a, p[0]), MKDot3(a, p[1]), MKDot3(a, p[2])});
        // A triangle has no thickness along its normal, so entry and exit would coincide and fail
        // the strict comparison at the end. The axis has unit length, which makes the padding 0.1
        // world units a side.
        if (k == 3)
            lo -= 0.1f, hi += 0.1f;
        if (!ClipSlab(a, lo, hi, origin, direction, tmin, tmax))
            return kTerrainPickMiss;
    }
    return tmin < tmax ? tmin : kTerrainPickMiss;
}

float RayBoxSlabTest(const Vector4 axes[3], const Vector4 &centre, const Vector4 &origin, const Vector4 &direction)
{
    float tmin = 0.0f, tmax = kTerrainPickMiss;
    for (int32_t k = 0; k < 3; k++) {
        Vector4 a;
        if (!Unit(axes[k], a))
            continue;
        float c = MKDot3(a, centre);
        // Adding the projections of all three half axes gives the box's reach along this axis,
        // even if the axes are not perpendicular.
        float extent = std::fabs(MKDot3(a, axes[0])) + std::fabs(MKDot3(a, axes[1])) + std::fabs(MKDot3(a, axes[2]));
        if (!ClipSlab(a, c - extent, c + extent, origin, direction, tmin, tmax))
            return kTerrainPickMiss;
    }
    return tmin < tmax ? tmin : kTerrainPickMiss;
}

static Vector4 PickVertex(int32_t i, int32_t j)
{
    // Inverts the grid mapping: vertex 0 lies at -512 and vertex 256 at 512. Pick z points down,
    // hence the minus sign.
    return Vector4(static_cast<float>((i - 128) * 4), static_cast<float>((j - 128) * 4),
                   -static_cast<float>(TerrainDrawnHeight(i, j)) / 64.0f, 0.0f);
}

float TerrainCellRayTest(int32_t i, int32_t j, const Vector4 &origin, const Vector4 &direction)
{
    // Both triangles share the diagonal from (i, j) to (i + 1, j + 1), and the smaller parameter
    // is the nearer hit.
    Vector4 a[3] = {PickVertex(i, j), PickVertex(i, j + 1), PickVertex(i + 1, j + 1)};
    Vector4 b[3] = {PickVertex(i, j), PickVertex(i + 1, j + 1), PickVertex(i + 1, j)};
    return std::min(RayTriangleSlabTest(a, origin, direction), RayTriangleSlabTest(b, origin, direction));
}

/** The state of one pick. */
struct PickState {
    Vector4 origin, direction;
    float best;
    Vector4 point;
    int32_t found;
};

static void RayQuad(PickState &s, int32_t i0, int32_t i1, int32_t j0, int32_t j1)
{
    for (;;) {
        int32_t size = i1 - i0;
        float lo, hi;
        // Sizes 256, 128 and 64 use stored bounds; smaller squares are scanned from the current
        // heights.
        if (size == 256) {
            lo = gTerrainPickBounds.lo[0], hi = gTerrainPickBounds.hi[0];
        } else if (size == 128) {
            int32_t k = 1 + (i0 / 128) * 2 + j0 / 128;
            lo = gTerrainPickBounds.lo[k], hi = gTerrainPickBounds.hi[k];
        } else if (size == 64) {
            int32_t k = 5 + (i0 / 64) * 4 + j0 / 64;
            lo = gTerrainPickBounds.lo[k], hi = gTerrainPickBounds.hi[k];
        } else {
            ScanBounds(i0, i1, j0, j1, lo, hi);
        }
        // The margin gives level ground some thickness; a zero half axis would be skipped by the
        // box test and leave z unlimited.
        float z0 = lo / 64.0f - 0.01f, z1 = hi / 64.0f + 0.01f;
        // The middle of the vertex range in world units; a single cell's lies half-way between two vertices.
        Vector4 centre(static_cast<float>((i0 + i1) * 2 - 512), static_cast<float>((j0 + j1) * 2 - 512),
                       (z0 + z1) / 2.0f, 0.0f);
        Vector4 axes[3] = {Vector4(static_cast<float>(size * 2), 0, 0),
                           Vector4(0, static_cast<float>((j1 - j0) * 2), 0), Vector4(0, 0, (z1 - z0) / 2.0f)};
        if (RayBoxSlabTest(axes, centre, s.origin, s.direction) >= kTerrainPickMiss)
            return;
        if (size == 1) {
            float t = TerrainCellRayTest(i0, j0, s.origin, s.direction);
            // Quarters are not visited in order along the ray, so the nearest hit is kept by
            // comparison.
            if (t < s.best) {
                s.best = t;
                s.point = s.origin.Add(s.direction.Scale(t));
                s.found = 1;
            }
            return;
        }
        int32_t im = (i0 + i1) / 2, jm = (j0 + j1) / 2;
        RayQuad(s, i0, im, j0, jm);
        RayQuad(s, im, i1, j0, jm);
        RayQuad(s, i0, im, jm, j1);
        i0 = im, j0 = jm; // the last quarter continues this call
    }
}

int32_t TerrainRayPick(const Vector4 &origin, const Vector4 &direction, Vector4 &hit)
{
    PickState s{origin, direction, kTerrainPickMiss, Vector4(0, 0, 0, 0), 0};
    const float numbers[6] = {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z};
    // A refused ray leaves hit untouched, whereas an ordinary miss sets it to zero.
    for (float f : numbers)
        if (!std::isfinite(f))
            return 0;
    RayQuad(s, 0, 256, 0, 256);
    hit = s.point;
    hit.w = 0.0f;
    return s.found;
}

void SetTerraformTool(uint8_t tool)
{
    // Values above 3 are stored too, and ApplyTerraformTool then does nothing.
    gTerraform.tool = tool;
}

void IncreaseToolSize()
{
    // The cursor is reset even when the size is already at its limit.
    gTerraform.cursor = Vector4(0, 0, 0, 0);
    if (gTerraform.size < kTerraformMaxRadius)
        gTerraform.size += 1.0f;
}

void DecreaseToolSize()
{
    gTerraform.cursor = Vector4(0, 0, 0, 0);
    if (gTerraform.size > kTerraformMinRadius)
        gTerraform.size -= 1.0f;
}

void SetPaintMaterial(uint32_t n)
{
    // The test for 0 keeps the unsigned subtraction from wrapping round.
    gTerraform.paintMaterial = n == 0 ? 0 : n - 1;
}

void ApplyTerraformTool()
{
    const TerraformSettings &t = gTerraform;
    // Indexed by tool, so the order must stay raise, lower, flatten.
    static const int32_t kAmounts[3] = {kTerrainBrushRaise, kTerrainBrushLower, kTerrainBrushFlatten};
    if (t.tool < 3)
        TerrainHeightBrush(t.cursor.x, t.cursor.y, t.size, kAmounts[t.tool]);
    else if (t.tool == 3)
        TerrainPaint(t.cursor.x, t.cursor.y, t.size, static_cast<uint8_t>(t.paintMaterial));
}
