/** @file terrain_mesh.cpp The terrain's mesh: range tables, the restricted quadtree, triangles, normals,
 *  automatic materials and the fill of the pool buffers.
 *
 * The grid is meshed with a quadtree whose blocks split only where the ground is not plain: a change
 * of material or more than a unit of relief in the 3 x 3 blocks around, and only where the table lies.
 * A leaf whose neighbour split takes that side's midpoint, so no T-junction opens a crack.
 *
 * Every range is taken from drawn heights and recomputed whole on each build: it is cheap (each level
 * is combined from the level below, under a million reads) and no edit, cap or footprint can then
 * leave a stale range behind that keeps a block coarse over relief it no longer sees.
 *
 * The fill draws each material in its own pass, fading its texture out towards the other materials'
 * vertices over the lowest material painted opaque. Triangles are bucketed once by chunk, material
 * and edge flag, then written out in triangle order; the triangles on the table edge are cut against
 * the table's own triangles so the ground ends exactly at the outline.
 */
#include "railway/scenery/terrain_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_texture.h"
#include "platform/gfx/gfx_common.h"
#include "railway/scenery/table_geometry.h"
#include "railway/scenery/table_masks.h"
#include "railway/scenery/table_render.h"
#include "railway/scenery/terrain_edit.h"
#include "railway/scenery/terrain_masks.h"

TerrainGrid gTerrainGrid;
TerrainMesh gTerrainMesh;
/** The mesh's flags start set, as after a reset: the range tables still to set up, the table drawn with
 *  chunk 0, and its cover masks and the mesh built by the first draw with the table. */
[[maybe_unused]] static const int32_t sMeshFlagsSet =
    (gTerrainMesh.firstBuild = 1, gTerrainMesh.tableFlag = 1, gTerrainMesh.tableMasksPending = 1);

static constexpr int kLogLevel = 3;

// ---------------------------------------------------------------------------------------------
// Services

static int32_t NoScene(GfxTexture *[kTerrainTextures], uint32_t &) { return 0; }
// A count of -1 is clamped to 0 in TerrainFillBuffers, so without a tunnel set just chunk 0, the
// main terrain, is filled.
static int32_t NoTunnelSet() { return -1; }
static void Nothing() {}
static uint8_t NoChunk(int32_t, int32_t) { return 0; }
static int32_t NotTrackLaying() { return 0; }
// A null texture makes DrawTableOverlay fall back to the environment texture with reflection
// vectors.
static GfxTexture *NoReflection() { return nullptr; }

// A null loadScene is the sign that the table has not been set up yet; GetTerrainServices tests
// that one pointer for the whole struct.
static TerrainServices sServices;

void ResetTerrainServices()
{
    sServices.loadScene = NoScene;
    sServices.tunnelListCount = NoTunnelSet;
    sServices.tunnelNumberChunks = Nothing;
    sServices.tunnelChunkAt = NoChunk;
    sServices.tunnelClearItems = Nothing;
    sServices.tunnelPlaceItems = Nothing;
    sServices.trackLayingGround = NotTrackLaying;
    sServices.setTrackLayingLight = Nothing;
    sServices.reflectionTexture = NoReflection;
}

// Fills in the do-nothing defaults on first use, so callers can call through the pointers without
// testing them. The reference is writable: replace single entries through it, but leave loadScene
// non-null, or the next call puts the defaults back over the other entries too.
TerrainServices &GetTerrainServices()
{
    if (sServices.loadScene == nullptr) ResetTerrainServices();
    return sServices;
}

// ---------------------------------------------------------------------------------------------
// Grid

int16_t TerrainDrawnHeight(int32_t i, int32_t j)
{
    int16_t h = TerrainWord(i, j).height;
    // The cap grid has one entry per cell, the height grid one more row and column of vertices.
    // Vertices on that far border have no cap, and reading one would run past the row or the
    // array.
    if (i >= kTerrainCells || j >= kTerrainCells) return h;
    int16_t c = gTerrainMasks.cap[i * kTerrainCells + j];
    // A cap lowers ground at or above zero and leaves hollows alone: a stored 1000 under a cap of
    // 256 is drawn at 256, a stored -64 under a cap of 0 stays at -64.
    return h >= c && h >= 0 ? c : h;
}

// Puts grid, mesh and masks back to their starting state. The buffers have to go first, because
// clearing gTerrainMesh wipes the pointers that Release needs. The caps are left at 0, so ground
// at or above zero is drawn flat until TerrainBuildMasks has run.
void TerrainResetAll()
{
    TerrainReleaseBuffers();
    std::memset(&gTerrainGrid, 0, sizeof gTerrainGrid);
    std::memset(&gTerrainMesh, 0, sizeof gTerrainMesh);
    std::memset(&gTerrainMasks, 0, sizeof gTerrainMasks);
    // Zero would be a real ceiling at table height, so the cleared entries are set to the value
    // that stands for no ceiling.
    for (int16_t &c : gTerrainMasks.ceiling) c = kTerrainNoCeiling;
    gTerrainMesh.firstBuild = 1;
    gTerrainMesh.tableFlag = 1;
    gTerrainMesh.tableMasksPending = 1;
}

// ---------------------------------------------------------------------------------------------
// Range tables

/** Blocks per side at a level. */
static int32_t LevelBlocks(int32_t level) { return 1 << level; }

// Marks the whole grid as out of date: position 0, 0 and size 256. TerrainLodRanges sets the size
// to 0 when its tables are current.
void TerrainLodReset()
{
    int32_t *d = gTerrainMesh.dirty;
    d[0] = 0;
    d[1] = 0;
    d[2] = 256;
}

// Builds the height and material ranges for block sizes 256 down to 2. Lows and highs are kept
// apart until the end because ranges cannot be combined: two flat quarters at 0 and 500 both have
// range 0, while their parent has 500.
void TerrainLodRanges()
{
    if (gTerrainMesh.firstBuild) TerrainLodReset();
    static int16_t lo[kTerrainLodLevels][128 * 128], hi[kTerrainLodLevels][128 * 128];
    static uint8_t mlo[kTerrainLodLevels][128 * 128], mhi[kTerrainLodLevels][128 * 128];
    // Drawn heights are worked out once up front, since a vertex on a block corner is read by up
    // to four blocks.
    static int16_t drawn[kTerrainGridWords];
    for (int32_t i = 0; i < kTerrainVertices; i++)
        for (int32_t j = 0; j < kTerrainVertices; j++) drawn[i * kTerrainVertices + j] = TerrainDrawnHeight(i, j);
    // Blocks of two cells straight from the vertices, each larger block from its four quarters.
    const int32_t last = kTerrainLodLevels - 1;
    for (int32_t bi = 0; bi < 128; bi++)
        for (int32_t bj = 0; bj < 128; bj++) {
            int16_t l = 32767, h = -32768;
            uint8_t ml = 255, mh = 0;
            // Both ends are included, so a block reads 3 x 3 vertices and shares its border with
            // the next one; a step on the border shows up in both. Block 127 reads up to vertex
            // 256, the last one.
            for (int32_t i = 2 * bi; i <= 2 * bi + 2; i++)
                for (int32_t j = 2 * bj; j <= 2 * bj + 2; j++) {
                    int16_t v = drawn[i * kTerrainVertices + j];
                    uint8_t m = gTerrainGrid.v[i * kTerrainVertices + j].material;
                    l = std::min(l, v), h = std::max(h, v);
                    ml = std::min(ml, m), mh = std::max(mh, m);
                }
            int32_t k = bi * 128 + bj;
            lo[last][k] = l, hi[last][k] = h, mlo[last][k] = ml, mhi[last][k] = mh;
        }
    for (int32_t level = last - 1; level >= 0; level--) {
        int32_t n = LevelBlocks(level), below = 2 * n;
        for (int32_t bi = 0; bi < n; bi++)
            for (int32_t bj = 0; bj < n; bj++) {
                int32_t k = bi * n + bj;
                lo[level][k] = 32767, hi[level][k] = -32768, mlo[level][k] = 255, mhi[level][k] = 0;
                for (int32_t q = 0; q < 4; q++) {
                    // The high bit of q picks the half in the first index, the low bit the half in
                    // the second. With n = 64 and below = 128, quarter 3 of block (1, 2) is (2 +
                    // 1) * 128 + 4 + 1 = 389.
                    int32_t c = (2 * bi + (q >> 1)) * below + 2 * bj + (q & 1);
                    lo[level][k] = std::min(lo[level][k], lo[level + 1][c]);
                    hi[level][k] = std::max(hi[level][k], hi[level + 1][c]);
                    mlo[level][k] = std::min(mlo[level][k], mlo[level + 1][c]);
                    mhi[level][k] = std::max(mhi[level][k], mhi[level + 1][c]);
                }
            }
    }
    for (int32_t level = 0; level <= last; level++) {
        int32_t n = LevelBlocks(level);
        for (int32_t k = 0; k < n * n; k++) {
            // The high end counts as at least zero, so sunken ground is measured from table level:
            // a block between -200 and -100 gets 200, not 100, and a flat pit still splits. The
            // widest case, 32767 down to -32768, gives 65535 and just fits.
            gTerrainMesh.heightRange[level][k] =
                static_cast<uint16_t>(std::max<int32_t>(0, hi[level][k]) - lo[level][k]);
            // Zero means one single material in the block; the size of any other value does not
            // matter to the split test.
            gTerrainMesh.materialRange[level][k] = static_cast<uint16_t>(mhi[level][k] - mlo[level][k]);
        }
    }
    TerrainLodReset();
    gTerrainMesh.dirty[2] = 0; // everything is current now
}

/** @return the level of block size s (256 -> 0, 2 -> 7), -1 for sizes without a table. */
static int32_t LevelOfSize(int32_t s)
{
    // Block sizes are the powers of two 256 (level 0) down to 2 (level 7); the split test asks this often.
    if (s < 2 || s > 256 || (s & (s - 1)) != 0) return -1;
    // Counting trailing zeros gives the power of two: 64 has six, so its level is 2. The test
    // above also keeps out 0, for which the builtin is undefined.
    return 8 - __builtin_ctz(static_cast<uint32_t>(s));
}

/** @return a block's height (or material) range; 0 for a block that leaves the grid. */
static int32_t RangeAt(int32_t x, int32_t y, int32_t s, int32_t material)
{
    int32_t level = LevelOfSize(s);
    // Blocks of size 1 have no table and land here too, through level -1.
    if (level < 0 || x < 0 || y < 0 || x + s > 256 || y + s > 256) return 0;
    // Row-major with the first coordinate as the row: size 64 at (128, 64) is block (2, 1) of 4 x
    // 4, entry 9.
    int32_t k = (x / s) * (256 / s) + y / s;
    return material ? gTerrainMesh.materialRange[level][k] : gTerrainMesh.heightRange[level][k];
}

// Decides whether a block is divided further and reports how it lies on the table. Because the
// eight blocks around are tested as well, ground that splits a small block also splits the larger
// drawn blocks beside it. Drawn neighbours thus differ by at most one size, and one midpoint per
// side is enough for stitching. Testing the block alone would break that.
int32_t TerrainBlockNeedsSplit(int32_t x, int32_t y, int32_t s, int32_t &tableClass)
{
    // Table coordinates run at two per cell, hence the doubling. The query comes before the early
    // returns because callers read tableClass whatever the answer: 0 drops the block, 2 marks it
    // as an edge leaf.
    tableClass = TableAreaQuery(2 * x, 2 * y, 2 * s);
    if (tableClass == 0 || s == 1) return 0;
    for (int32_t dx = -s; dx <= s; dx += s)
        for (int32_t dy = -s; dy <= s; dy += s)
            if (RangeAt(x + dx, y + dy, s, 1) != 0) return 1;
    // Relief stops dividing at size 2; single cells come from material borders alone.
    if (s == 2) return 0;
    for (int32_t dx = -s; dx <= s; dx += s)
        for (int32_t dy = -s; dy <= s; dy += s)
            if (RangeAt(x + dx, y + dy, s, 0) > 64) return 1;
    return 0;
}

/** Split answers of the current build per level and block: 0 unknown, else 1 + the answer. */
static uint8_t sSplitMemo[kTerrainLodLevels][128 * 128];

/** @return 1 when the same-size neighbour at (x, y) exists and splits. */
static int32_t NeighbourSplits(int32_t x, int32_t y, int32_t s)
{
    // Ground outside the grid is not drawn, so there is no finer edge to match.
    if (x < 0 || y < 0 || x + s > 256 || y + s > 256) return 0;
    int32_t level = LevelOfSize(s);
    // Single cells have no level and so no memo entry.
    uint8_t *memo = level >= 0 ? &sSplitMemo[level][(x / s) * (256 / s) + y / s] : nullptr;
    // The stored value is one more than the answer, which keeps a known "no" (1) apart from an
    // unknown 0.
    if (memo != nullptr && *memo != 0) return *memo - 1;
    int32_t q;
    int32_t split = TerrainBlockNeedsSplit(x, y, s, q);
    if (memo != nullptr) *memo = static_cast<uint8_t>(1 + split);
    return split;
}

// Packs a leaf into one word: x in bits 0 to 8, y in 9 to 17, size in 18 to 26, flags above. A
// leaf at (4, 8) of size 4 without flags is 4 + 4096 + 1048576 = 1052676. Nine bits are needed
// because a size can be 256. TerrainTriangulateLeaves unpacks it, so both must change together.
static void AppendLeaf(int32_t x, int32_t y, int32_t s, uint32_t bits)
{
    TerrainMesh &m = gTerrainMesh;
    // Once the array is full further leaves are dropped, and their ground is missing from the
    // mesh.
    if (m.leafCount >= kTerrainMaxLeaves) return;
    m.leaves[m.leafCount++] = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 9 |
                              static_cast<uint32_t>(s) << 18 | bits;
}

// Descends depth first and appends undivided blocks that touch the table. The order of the four
// calls at the end sets the leaf order, and with it the triangle order that the fill keeps.
static void QuadtreeBlock(int32_t x, int32_t y, int32_t s, int32_t root)
{
    if (!root) {
        int32_t q;
        int32_t split = TerrainBlockNeedsSplit(x, y, s, q);
        int32_t level = LevelOfSize(s);
        // Stored for NeighbourSplits, which may ask about this block from up to four sides.
        if (level >= 0) sSplitMemo[level][(x / s) * (256 / s) + y / s] = static_cast<uint8_t>(1 + split);
        if (!split || s == 1) {
            // Off the table: nothing is drawn here, and the whole block is dropped without looking
            // at its quarters.
            if (q == 0) return;
            uint32_t bits = q == 2 ? kLeafEdge : 0;
            // A single cell has no smaller neighbour, so it needs no stitching.
            if (s > 1) {
                if (NeighbourSplits(x - s, y, s)) bits |= kLeafStitchLowX;
                if (NeighbourSplits(x, y + s, s)) bits |= kLeafStitchHighY;
                if (NeighbourSplits(x + s, y, s)) bits |= kLeafStitchHighX;
                if (NeighbourSplits(x, y - s, s)) bits |= kLeafStitchLowY;
            }
            AppendLeaf(x, y, s, bits);
            return;
        }
    }
    // The root comes straight here without a test, so the whole grid is always divided at least
    // once.
    int32_t h = s / 2;
    QuadtreeBlock(x, y, h, 0);
    QuadtreeBlock(x + h, y, h, 0);
    QuadtreeBlock(x + h, y + h, h, 0);
    QuadtreeBlock(x, y + h, h, 0);
}

// The memo has to be emptied for each build, since its answers depend on range tables that may
// have changed. Only the full grid counts as a root; any other block is tested first and may end
// up as one leaf or none.
void TerrainBuildQuadtree(int32_t x, int32_t y, int32_t s)
{
    std::memset(sSplitMemo, 0, sizeof sSplitMemo);
    QuadtreeBlock(x, y, s, x == 0 && y == 0 && s == 256);
}

// ---------------------------------------------------------------------------------------------
// Triangles and normals

static void AddTriangle(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, uint8_t edge,
                        uint8_t chunk)
{
    TerrainMesh &m = gTerrainMesh;
    // Triangles beyond the limit are dropped before their vertices are marked as used.
    if (m.triangleCount >= kTerrainMaxTriangles) return;
    TerrainTriangle &t = m.triangles[m.triangleCount++];
    t.x[0] = static_cast<uint16_t>(ax), t.y[0] = static_cast<uint16_t>(ay);
    t.x[1] = static_cast<uint16_t>(bx), t.y[1] = static_cast<uint16_t>(by);
    t.x[2] = static_cast<uint16_t>(cx), t.y[2] = static_cast<uint16_t>(cy);
    t.edge = edge;
    t.chunk = chunk;
    for (int32_t k = 0; k < 3; k++) TerrainWord(t.x[k], t.y[k]).flags |= kTerrainFlagUsed;
}

void TerrainTriangulateLeaves()
{
    TerrainServices &services = GetTerrainServices();
    // Runs before the loop so that the chunk lookups below see the current numbering.
    services.tunnelNumberChunks();
    for (int32_t n = 0; n < gTerrainMesh.leafCount; n++) {
        uint32_t leaf = gTerrainMesh.leaves[n];
        int32_t x = leaf & 511, y = (leaf >> 9) & 511, s = (leaf >> 18) & 511;
        uint8_t e = (leaf & kLeafEdge) ? 1 : 0;
        // The low corner decides for the whole leaf, so a leaf is never shared between chunks.
        // Numbers out of range fall back to the main terrain, because the value later indexes
        // pools and ranges.
        uint8_t c = services.tunnelChunkAt(x, y);
        if (c >= kTerrainChunks) c = 0;
        uint32_t stitch = leaf & (kLeafStitchLowX | kLeafStitchHighY | kLeafStitchHighX | kLeafStitchLowY);
        // A plain leaf is two triangles that share the diagonal from the low to the high corner.
        if (s == 1 || stitch == 0) {
            AddTriangle(x, y, x, y + s, x + s, y + s, e, c);
            AddTriangle(x, y, x + s, y + s, x + s, y, e, c);
            continue;
        }
        // A stitched leaf becomes a fan around its centre. With one finer neighbour that makes
        // five triangles, with four it makes eight.
        int32_t h = s / 2, mx = x + h, my = y + h;
        struct Side {
            uint32_t bit;
            int32_t ax, ay, bx, by, midx, midy;
        };
        // The sides go round the block in one direction, so side start, side end and centre wind
        // the same way as the plain pair above. Ground is drawn with culling on, and a side listed
        // backwards would disappear.
        const Side sides[4] = {
            {kLeafStitchLowX, x, y, x, y + s, x, y + h},
            {kLeafStitchHighY, x, y + s, x + s, y + s, x + h, y + s},
            {kLeafStitchHighX, x + s, y + s, x + s, y, x + s, y + h},
            {kLeafStitchLowY, x + s, y, x, y, x + h, y},
        };
        for (const Side &side : sides) {
            if (leaf & side.bit) {
                // The side is broken at its midpoint, a vertex the smaller blocks next door use as
                // well, so both edges follow the same heights.
                AddTriangle(side.ax, side.ay, side.midx, side.midy, mx, my, e, c);
                AddTriangle(side.midx, side.midy, side.bx, side.by, mx, my, e, c);
            } else {
                AddTriangle(side.ax, side.ay, side.bx, side.by, mx, my, e, c);
            }
        }
    }
}

/** @return the pick-space position of a vertex (z = -drawn / 64). */
static Vector4 PickPoint(int32_t i, int32_t j)
{
    // Up is negative z and 64 height steps make one unit: vertex 130 in the first index with a
    // drawn height of 128 gives x = 8 and z = -2.
    return Vector4(static_cast<float>((i - 128) * 4), static_cast<float>((j - 128) * 4),
                   -static_cast<float>(TerrainDrawnHeight(i, j)) / 64.0f, 0.0f);
}

// Averages the faces around a vertex. Faces are brought to unit length before they are added, so a
// large flat leaf weighs no more than a small one. Needs the finished triangle list, and has to
// run before the fill, which shades from the result.
void TerrainComputeNormals()
{
    TerrainMesh &m = gTerrainMesh;
    std::memset(m.normals, 0, sizeof m.normals);
    for (int32_t n = 0; n < m.triangleCount; n++) {
        const TerrainTriangle &t = m.triangles[n];
        Vector4 p0 = PickPoint(t.x[0], t.y[0]), p1 = PickPoint(t.x[1], t.y[1]), p2 = PickPoint(t.x[2], t.y[2]);
        Vector4 face = p1.Subtract(p0).Cross(p2.Subtract(p0));
        float length = face.Length();
        // A triangle without area has no direction; dividing by its length would spread invalid
        // numbers to its three vertices.
        if (!(length > 0.0f)) continue;
        face = face.Scale(1.0f / length);
        // Turns the face upwards, towards negative z, whatever its winding, so faces round a
        // vertex do not cancel out.
        if (face.z > 0.0f) face = face.Negated();
        for (int32_t k = 0; k < 3; k++) {
            Vector4 &normal = m.normals[t.x[k] * kTerrainVertices + t.y[k]];
            normal = normal.Add(face);
        }
    }
    for (Vector4 &normal : m.normals) {
        float length = normal.Length();
        // Vertices that no triangle touches keep a zero normal.
        if (length > 0.0f) normal = normal.Scale(1.0f / length);
        normal.w = 0.0f;
    }
}

// Picks a material from slope and height for cells on the table that were not painted by hand. It
// reads drawn heights, so it follows the caps rather than the stored hill.
void TerrainAutoMaterials()
{
    for (int32_t i = 0; i < kTerrainCells; i++)
        for (int32_t j = 0; j < kTerrainCells; j++) {
            TerrainVertexWord &w = TerrainWord(i, j);
            if ((w.flags & kTerrainFlagPainted) || gTerrainTableMasks.cover[i * kTerrainCells + j] == 0) continue;
            int32_t d = TerrainDrawnHeight(i, j);
            int32_t gx = 0, gy = 0;
            // The differences reach one vertex back, which does not exist in row or column 0;
            // those vertices count as level. One vertex forward is fine, as the height grid has
            // one more than the cells.
            if (i > 0 && j > 0) {
                gx = TerrainDrawnHeight(i + 1, j) - TerrainDrawnHeight(i - 1, j);
                gy = TerrainDrawnHeight(i, j + 1) - TerrainDrawnHeight(i, j - 1);
            }
            w.material = 0;
            // The difference spans two cells, 8 units, and 512 steps are also 8 units, so the
            // limit is a slope of 45 degrees along either axis. Ground more than one unit below
            // the table gets the same material.
            if (std::abs(gx) > 512 || std::abs(gy) > 512 || d < -64) w.material = 1;
            // Tested last, so height wins over slope: a steep face above 3000 steps, about 47
            // units, still gets material 2.
            if (d > 3000) w.material = 2;
        }
}

// ---------------------------------------------------------------------------------------------
// Clipping against the table

int32_t TableIsOutlineEdge(int32_t a, int32_t b)
{
    // Ordering the pair first lets callers pass an edge in either direction.
    if (a > b) std::swap(a, b);
    for (int32_t c = 0; c < gTableMesh.contourCount; c++) {
        const TableContour &contour = gTableMesh.contours[c];
        // Both ends must belong to the same contour; an edge from one contour to another runs
        // through the inside of the table.
        if (a < contour.first || b > contour.last) continue;
        // The contour runs first .. last as a cycle, last being the closing copy of first (moved a
        // hair apart). The tessellator may keep the sliver between them or join either copy to the
        // other's neighbour, so each of those pairs closes the outline.
        if (b == a + 1) return 1;
        if (a == contour.first && (b == contour.last || b == contour.last - 1)) return 1;
        if (a == contour.first + 1 && b == contour.last) return 1;
    }
    return 0;
}

/** A vertex while it is being clipped. */
struct ClipVertex {
    float x, y, z;
    float colour[4]; ///< a, r, g, b in [0, 1]
    float u, v;
};

// Blends colour and texture coordinates along with position, so fade and texture run on unbroken
// across a cut.
static ClipVertex Lerp(const ClipVertex &p, const ClipVertex &q, float t)
{
    ClipVertex r;
    r.x = p.x + (q.x - p.x) * t;
    r.y = p.y + (q.y - p.y) * t;
    r.z = p.z + (q.z - p.z) * t;
    for (int32_t k = 0; k < 4; k++) r.colour[k] = p.colour[k] + (q.colour[k] - p.colour[k]) * t;
    r.u = p.u + (q.u - p.u) * t;
    r.v = p.v + (q.v - p.v) * t;
    return r;
}

static constexpr float kOnOutline = 1e-3f; ///< world units from an outline edge that count as on it

// Maps the table's 0 to 512 onto -512 to 512. Terrain vertex 0 also lies at (0 - 128) * 4 = -512,
// so both meshes share one frame.
static float TableWorld(float g) { return (g - 256.0f) * 2.0f; }

/** Clips a terrain triangle against one table triangle, appending the result's fan. */
static void ClipToTableTriangle(const ClipVertex in[3], const float box[4], int32_t tri,
                                std::vector<ClipVertex> &out)
{
    const int32_t *idx = gTableMesh.triangles[tri];
    float tx[3], ty[3];
    for (int32_t k = 0; k < 3; k++) tx[k] = TableWorld(gTableMesh.x[idx[k]]), ty[k] = TableWorld(gTableMesh.y[idx[k]]);
    float minx = std::min({tx[0], tx[1], tx[2]}), maxx = std::max({tx[0], tx[1], tx[2]});
    float miny = std::min({ty[0], ty[1], ty[2]}), maxy = std::max({ty[0], ty[1], ty[2]});
    // The box holds low x, high x, low y, high y. Most table triangles are far from a given
    // terrain triangle, and this skips the edge work for them.
    if (maxx < box[0] || minx > box[1] || maxy < box[2] || miny > box[3]) return;
    float cross = (tx[1] - tx[0]) * (ty[2] - ty[0]) - (ty[1] - ty[0]) * (tx[2] - tx[0]);
    if (cross == 0.0f) return;
    // The sign makes the inside positive for either winding of the table triangle. A triangle
    // without area has no inside and was left out above.
    float orient = cross > 0.0f ? 1.0f : -1.0f;
    // Cutting a triangle by three straight edges leaves at most six corners, so 16 is ample; the
    // two arrays swap roles after each edge.
    ClipVertex bufA[16], bufB[16];
    ClipVertex *poly = bufA, *next = bufB;
    int32_t count = 3;
    for (int32_t k = 0; k < 3; k++) poly[k] = in[k];
    for (int32_t e = 0; e < 3 && count > 0; e++) {
        int32_t a = e, b = (e + 1) % 3;
        int32_t outline = TableIsOutlineEdge(idx[a], idx[b]);
        float ex = tx[b] - tx[a], ey = ty[b] - ty[a];
        int32_t n = 0;
        for (int32_t k = 0; k < count; k++) {
            const ClipVertex &p = poly[k], &q = poly[(k + 1) % count];
            // Signed distance from the edge times its length, positive inside. The length cancels
            // out in the ratio used for the cut.
            float dp = orient * (ex * (p.y - ty[a]) - ey * (p.x - tx[a]));
            float dq = orient * (ex * (q.y - ty[a]) - ey * (q.x - tx[a]));
            if (dp >= 0.0f && n < 16) next[n++] = p;
            // A new point is made only where the ends lie strictly on opposite sides. An end
            // exactly on the edge is kept by the line above, and cutting there too would double
            // it.
            if (((dp > 0.0f && dq < 0.0f) || (dp < 0.0f && dq > 0.0f)) && n < 16) {
                // With dp = 3 and dq = -1 the cut lies at 3 / 4 of the way from p to q.
                ClipVertex c = Lerp(p, q, dp / (dp - dq));
                // On the outline the ground comes down to the table top. Cuts along inner edges
                // keep the blended height, so that pieces from adjacent table triangles meet.
                if (outline) c.z = kTerrainTableTopZ;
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
        if (!TableIsOutlineEdge(idx[a], idx[b])) continue;
        float ex = tx[b] - tx[a], ey = ty[b] - ty[a], length = std::sqrt(ex * ex + ey * ey);
        // The expression is distance times edge length, so the tolerance is scaled by the length
        // as well.
        for (int32_t k = 0; k < count; k++)
            if (std::fabs(ex * (poly[k].y - ty[a]) - ey * (poly[k].x - tx[a])) <= kOnOutline * length)
                poly[k].z = kTerrainTableTopZ;
    }
    // The clipped shape is convex, so a fan from its first corner covers it: five corners give
    // three triangles, fewer than three give none.
    for (int32_t k = 1; k + 1 < count; k++) {
        out.push_back(poly[0]);
        out.push_back(poly[k]);
        out.push_back(poly[k + 1]);
    }
}

/** Clips a terrain triangle to the table; the output grows as far as a curved table needs. */
static void ClipTriangleToTable(const ClipVertex in[3], std::vector<ClipVertex> &out)
{
    out.clear();
    float box[4] = {std::min({in[0].x, in[1].x, in[2].x}), std::max({in[0].x, in[1].x, in[2].x}),
                    std::min({in[0].y, in[1].y, in[2].y}), std::max({in[0].y, in[1].y, in[2].y})};
    // The table triangles do not overlap, so the pieces together make up the part of the terrain
    // triangle inside the outline. The output holds whole triangles, three vertices each.
    for (int32_t t = 0; t < gTableMesh.triangleCount; t++) ClipToTableTriangle(in, box, t, out);
}

// ---------------------------------------------------------------------------------------------
// The fill

/** The fill of one chunk into its pool. */
struct PoolWriter {
    TerrainPool *pool;
    std::vector<TerrainVertex> *vertices; ///< CPU copy, vertex number = index
    // Counts on across the buffers of the pool: number divided by capacity is the buffer, the
    // remainder the slot in it.
    int32_t next;                          ///< next vertex number
    int32_t stopped;                       ///< no more triangles fit or a buffer could not be made
};

// The CPU copy of the last fill, kept after the upload so TerrainFilledVertices can hand it out.
// The next fill empties it, so pointers taken earlier must not be kept.
static std::vector<TerrainVertex> sFilled[kTerrainChunks];

const TerrainVertex *TerrainFilledVertices(int32_t chunk, int32_t &count)
{
    if (chunk < 0 || chunk >= kTerrainChunks) {
        count = 0;
        return nullptr;
    }
    count = static_cast<int32_t>(sFilled[chunk].size());
    return sFilled[chunk].data();
}

static GfxVertexBuffer *CreatePoolBuffer(int32_t capacity)
{
    GfxVertexBuffer *buffer = nullptr;
    if (g_pD3DDevice == nullptr) return nullptr;
    if (g_pD3DDevice->CreateVertexBuffer(static_cast<uint32_t>(capacity) * sizeof(TerrainVertex),
                                         GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY, kTerrainVertexFvf,
                                         GFX_POOL_DEFAULT, &buffer) != GFX_OK)
        return nullptr;
    return buffer;
}

/** Writes one whole triangle; a triangle never straddles two buffers. */
static void EmitTriangle(PoolWriter &w, const TerrainVertex tri[3])
{
    if (w.stopped) return;
    int32_t cap = w.pool->capacity;
    int32_t slot = w.next % cap;
    // If fewer than three slots are left, the triangle moves to the start of the next buffer. With
    // a capacity of 100, number 99 becomes 100. The skipped slot stays in the CPU copy, which
    // keeps index and vertex number equal.
    if (cap - slot < 3) w.next += cap - slot;
    int32_t b = w.next / cap;
    if (b >= kTerrainPoolBuffers) {
        w.stopped = 1;
        return;
    }
    // Later buffers are made when first needed; TerrainCreateBuffers makes just the first of each
    // pool.
    if (w.pool->buffers[b] == nullptr) {
        w.pool->buffers[b] = CreatePoolBuffer(cap);
        if (w.pool->buffers[b] == nullptr) {
            MKPrintf(kLogLevel, "Terrain buffer %d of a pool not created\n", b);
            w.stopped = 1;
            return;
        }
    }
    w.pool->current = b;
    if (static_cast<int32_t>(w.vertices->size()) < w.next + 3) w.vertices->resize(w.next + 3);
    for (int32_t k = 0; k < 3; k++) (*w.vertices)[w.next + k] = tri[k];
    w.next += 3;
}

/** Uploads the CPU copy of a chunk to its buffers. */
static void UploadPool(const TerrainPool &pool, const std::vector<TerrainVertex> &vertices)
{
    int32_t total = static_cast<int32_t>(vertices.size());
    for (int32_t b = 0; b * pool.capacity < total && b < kTerrainPoolBuffers; b++) {
        GfxVertexBuffer *buffer = pool.buffers[b];
        if (buffer == nullptr) break;
        int32_t n = std::min(pool.capacity, total - b * pool.capacity);
        uint8_t *data = nullptr;
        // Discarding hands over the old contents, which is fine because the used part is written
        // anew. If the lock fails, this buffer is passed over and the others are still uploaded.
        if (buffer->Lock(0, 0, &data, GFX_LOCK_DISCARD) != GFX_OK) continue;
        std::memcpy(data, vertices.data() + b * pool.capacity, static_cast<size_t>(n) * sizeof(TerrainVertex));
        buffer->Unlock();
    }
}

/** Shading grey of every vertex, from its normal and drawn height. */
static void ComputeGreys(uint8_t *grey)
{
    for (int32_t i = 0; i < kTerrainVertices; i++)
        for (int32_t j = 0; j < kTerrainVertices; j++) {
            const Vector4 &n = gTerrainMesh.normals[i * kTerrainVertices + j];
            // The dot product with a light that leans towards positive y and comes from above.
            // Level ground has the normal (0, 0, -1), so s is 0.707 and the grey (0.495 + 0.3) *
            // 255, cut to 202.
            float s = (n.y - n.z) * 0.707f;
            // Slopes facing away keep a tenth of their negative value, so they darken a little, to
            // about 58, instead of going black.
            if (s < 0.0f) s *= 0.1f;
            int32_t g = static_cast<int32_t>((s * 0.7f + 0.3f) * 255.0f);
            int32_t d = TerrainDrawnHeight(i, j);
            // Hollows darken with depth: at -64, one unit down, the grey is halved, and from about
            // -115 it stays at a tenth.
            if (d < 0) g = static_cast<int32_t>(static_cast<float>(g) * std::max(1.0f + static_cast<float>(d) / 128.0f, 0.1f));
            grey[i * kTerrainVertices + j] = static_cast<uint8_t>(std::clamp(g, 0, 255));
        }
}

static TerrainVertex MakeVertex(int32_t i, int32_t j, const uint8_t *grey, uint32_t alpha)
{
    TerrainVertex v;
    v.x = static_cast<float>((i - 128) * 4);
    v.y = static_cast<float>((j - 128) * 4);
    v.z = kTerrainTableTopZ - static_cast<float>(TerrainDrawnHeight(i, j)) / 64.0f;
    uint32_t g = grey[i * kTerrainVertices + j];
    v.diffuse = alpha << 24 | g << 16 | g << 8 | g;
    // The texture coordinate grows by one every eight cells, which is 32 units.
    v.u = static_cast<float>(i) * 0.125f;
    v.v = static_cast<float>(j) * 0.125f;
    return v;
}

static ClipVertex ToClip(const TerrainVertex &v)
{
    ClipVertex c;
    c.x = v.x, c.y = v.y, c.z = v.z;
    // Takes the bytes from the top down, so entry 0 is alpha; FromClip puts them back with the
    // same shifts.
    for (int32_t k = 0; k < 4; k++) c.colour[k] = static_cast<float>((v.diffuse >> (24 - 8 * k)) & 255) / 255.0f;
    c.u = v.u, c.v = v.v;
    return c;
}

static TerrainVertex FromClip(const ClipVertex &c)
{
    TerrainVertex v;
    v.x = c.x, v.y = c.y, v.z = c.z;
    v.diffuse = 0;
    for (int32_t k = 0; k < 4; k++) {
        // Adding a half rounds to the nearest step, and the clamp keeps a value from spilling into
        // the next byte.
        float f = std::clamp(c.colour[k] * 255.0f + 0.5f, 0.0f, 255.0f);
        v.diffuse |= static_cast<uint32_t>(f) << (24 - 8 * k);
    }
    v.u = c.u, v.v = c.v;
    return v;
}

// Turns the triangle list into vertex ranges per chunk and material. A counting sort puts
// triangles into buckets, then the buckets are written out in chunk, material, edge order. Greys
// come from the current normals, and materials must be final by now.
void TerrainFillBuffers()
{
    TerrainMesh &m = gTerrainMesh;
    int32_t n = GetTerrainServices().tunnelListCount();
    n = std::clamp(n, 0, kTerrainChunks - 1); // no tunnel set: the main terrain alone
    // Chunks that are not filled below keep empty ranges, so TerrainRender draws nothing for them.
    std::memset(m.ranges, 0, sizeof m.ranges);
    std::memset(m.emitted, 0, sizeof m.emitted);
    for (std::vector<TerrainVertex> &f : sFilled) f.clear();

    // Bucket the triangles once by (chunk, material, edge), in triangle order.
    const int32_t keys = kTerrainChunks * kTerrainMaterials * 2;
    static std::vector<int32_t> start, list;
    start.assign(keys + 1, 0);
    auto forEachKey = [&](int32_t t, auto &&visit) {
        const TerrainTriangle &tri = m.triangles[t];
        // One bit per material seen, so a triangle with materials 0, 0 and 2 goes into two buckets
        // and not three.
        uint32_t seen = 0;
        for (int32_t k = 0; k < 3; k++) {
            uint32_t mat = TerrainWord(tri.x[k], tri.y[k]).material & 15;
            if (seen & (1u << mat)) continue;
            seen |= 1u << mat;
            visit((tri.chunk * kTerrainMaterials + static_cast<int32_t>(mat)) * 2 + (tri.edge ? 1 : 0));
        }
    };
    // Counts are stored one place up, so the running sum below turns them into starts: counts 2,
    // 0, 3 become 0, 2, 2, 5, and bucket k runs from start[k] up to start[k + 1].
    for (int32_t t = 0; t < m.triangleCount; t++) forEachKey(t, [&](int32_t key) { start[key + 1]++; });
    for (int32_t k = 0; k < keys; k++) start[k + 1] += start[k];
    list.resize(start[keys]);
    // A separate copy serves as write positions, since start is still needed to read the buckets.
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (int32_t t = 0; t < m.triangleCount; t++) forEachKey(t, [&](int32_t key) { list[fill[key]++] = t; });

    static uint8_t grey[kTerrainGridWords];
    ComputeGreys(grey);
    std::vector<ClipVertex> clipped;
    for (int32_t c = 0; c <= n; c++) {
        TerrainPool &pool = m.pools[c];
        // No first buffer means the pool was not created; this chunk and those after it stay
        // empty.
        if (pool.buffers[0] == nullptr) break;
        PoolWriter w{&pool, &sFilled[c], 0, 0};
        pool.current = 0;
        for (int32_t mat = 0; mat < kTerrainMaterials; mat++) {
            for (int32_t edge = 0; edge < 2; edge++) {
                TerrainRange &range = edge ? m.ranges[c][mat].edge : m.ranges[c][mat].inside;
                range.first = w.next;
                int32_t key = (c * kTerrainMaterials + mat) * 2 + edge;
                for (int32_t e = start[key]; e < start[key + 1] && !w.stopped; e++) {
                    const TerrainTriangle &tri = m.triangles[list[e]];
                    uint8_t mm = 15;
                    for (int32_t k = 0; k < 3; k++) mm = std::min<uint8_t>(mm, TerrainWord(tri.x[k], tri.y[k]).material & 15);
                    TerrainVertex v[3];
                    for (int32_t k = 0; k < 3; k++) {
                        uint32_t vm = TerrainWord(tri.x[k], tri.y[k]).material & 15;
                        // The triangle's lowest material is opaque at all three corners, others
                        // only at their own. With materials 0, 0 and 2, pass 0 writes alpha 255
                        // throughout and pass 2 writes 0, 0, 255. Passes go up in number, so the
                        // opaque one lies underneath.
                        uint32_t alpha = vm == static_cast<uint32_t>(mat) || mm == mat ? 255 : 0;
                        v[k] = MakeVertex(tri.x[k], tri.y[k], grey, alpha);
                    }
                    if (!edge) {
                        EmitTriangle(w, v);
                        continue;
                    }
                    ClipVertex in[3] = {ToClip(v[0]), ToClip(v[1]), ToClip(v[2])};
                    ClipTriangleToTable(in, clipped);
                    for (size_t k = 0; k + 2 < clipped.size(); k += 3) {
                        TerrainVertex out[3] = {FromClip(clipped[k]), FromClip(clipped[k + 1]), FromClip(clipped[k + 2])};
                        EmitTriangle(w, out);
                    }
                }
                // Taken from what was stored, not from w.next, which may already have jumped to a
                // further buffer when the writer stopped. The range can begin on skipped slots;
                // DrawRange steps over them.
                range.end = std::max(range.first, static_cast<int32_t>(sFilled[c].size()));
                if (range.end == range.first) range.first = range.end = w.next;
            }
        }
        m.emitted[c] = static_cast<int32_t>(sFilled[c].size());
        UploadPool(pool, sFilled[c]);
    }
}

// ---------------------------------------------------------------------------------------------
// Buffers

void TerrainCreateBuffers()
{
    // Overwrites the buffer pointers without releasing them, so pools that already hold buffers
    // must go through TerrainReleaseBuffers first. Capacities are set here as well, and the fill
    // divides by them.
    for (int32_t c = 0; c < kTerrainChunks; c++) {
        TerrainPool &pool = gTerrainMesh.pools[c];
        pool.capacity = c == 0 ? kTerrainMainCapacity : kTerrainChunkCapacity;
        for (GfxVertexBuffer *&b : pool.buffers) b = nullptr;
        pool.current = 0;
        pool.buffers[0] = CreatePoolBuffer(pool.capacity);
    }
}

// Clears the pointers too, so a second call does nothing. After it the fill has no target until
// TerrainCreateBuffers runs again.
void TerrainReleaseBuffers()
{
    for (TerrainPool &pool : gTerrainMesh.pools)
        for (GfxVertexBuffer *&b : pool.buffers)
            if (b != nullptr) {
                b->Release();
                b = nullptr;
            }
}

// ---------------------------------------------------------------------------------------------
// Entry points

void TerrainRebuildMesh()
{
    TerrainMesh &m = gTerrainMesh;
    // Leaves and triangles are appended, so both counts start from zero on each build.
    m.triangleCount = 0;
    m.leafCount = 0;
    TerrainLodRanges();
    TerrainBuildQuadtree(0, 0, 256);
    TerrainTriangulateLeaves();
    TerrainComputeNormals();
    m.firstBuild = 0;
    // Comes after the drawn heights are settled and before the fill, which sorts triangles by
    // these materials.
    TerrainAutoMaterials();
    TerrainFillBuffers();
    m.rebuildCount++;
}

// The buffers must exist before the mesh is rebuilt, or the fill ends at once. A scene that fails
// to load is only logged, and the build goes on.
void TerrainBuildAll()
{
    TerrainLodReset();
    TerrainCreateBuffers();
    if (!GetTerrainServices().loadScene(gTerrainMesh.textures, gTerrainMesh.backdropModel))
        MKPrintf(kLogLevel, "Terrain scene not loaded: the ground is drawn untextured\n");
    TerrainRebuildMesh();
}

// Ignores its three arguments and reports success whatever the build did.
int32_t TerrainInit(int32_t, int32_t, float)
{
    TerrainBuildAll();
    return 1;
}

// Masks come first, because the caps and ceilings go into the drawn heights that the mesh is made
// of. Needed after edits to track or ground; if the table outline changed, use
// TerrainRebuildWithTable.
void TerrainRebuild()
{
    TerrainBuildMasks();
    TerrainBuildPickBounds();
    TerrainRebuildMesh();
}

// Geometry first, then the table masks, then the terrain masks that start from their cover values;
// any other order works on the old outline.
void TerrainRebuildWithTable()
{
    BuildTableGeometry();
    TerrainBuildTableMasks();
    TerrainRebuild();
}

/** The vertex format, blending, culling and the texture x diffuse stage that the ground draws with. */
static void SetGroundStates(GfxDevice *d, uint32_t mipFilter)
{
    // Sets the blend factors but not the blend switch itself, which TerrainSetDrawStates turns on.
    MKSetVertexShader(kTerrainVertexFvf);
    d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
    // Multiplying by the vertex alpha is what makes one material fade out over the other.
    d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_MODULATE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_DIFFUSE);
    d->SetTextureStageState(0, GFX_TSS_MINFILTER, GFX_TEXF_LINEAR);
    d->SetTextureStageState(0, GFX_TSS_MAGFILTER, GFX_TEXF_LINEAR);
    d->SetTextureStageState(0, GFX_TSS_MIPFILTER, mipFilter);
    d->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
}

/** Draws the whole triangles of a range, buffer by buffer. */
static void DrawRange(const TerrainPool &pool, const TerrainRange &range)
{
    int32_t cap = pool.capacity;
    for (int32_t v = range.first; v < range.end;) {
        int32_t b = v / cap;
        int32_t bufferEnd = std::min(range.end, (b + 1) * cap);
        // Whole triangles only: slots left over at the end of a buffer, where the writer moved on,
        // are too few to make one and are skipped.
        int32_t count = (bufferEnd - v) / 3;
        if (b < kTerrainPoolBuffers && pool.buffers[b] != nullptr && count > 0) {
            g_pD3DDevice->SetStreamSource(0, pool.buffers[b], sizeof(TerrainVertex));
            g_pD3DDevice->DrawPrimitive(GFX_PT_TRIANGLELIST, static_cast<uint32_t>(v - b * cap),
                                        static_cast<uint32_t>(count));
        }
        v = bufferEnd;
    }
}

// Draws one chunk. Chunk 0 with the table flag set draws the table first and its overlay last; any
// other chunk clears the flag, which then stays off until TerrainRenderWithTable sets it.
void TerrainRender(uint8_t chunk)
{
    TerrainMesh &m = gTerrainMesh;
    if (chunk >= kTerrainChunks) return;
    if (chunk == 0 && m.tableFlag) {
        RenderTable();
        RenderTableSides();
        // Done once, on the first draw with the table, and before the ranges are read below, so
        // this very frame already shows the new mesh.
        if (m.tableMasksPending) {
            TerrainBuildTableMasks();
            TerrainRebuildMesh();
            m.tableMasksPending = 0;
        }
    } else if (chunk != 0) {
        m.tableFlag = 0;
    }
    if (g_pD3DDevice == nullptr) return;
    GfxDevice *d = g_pD3DDevice;
    SetGroundStates(d, GFX_TEXF_LINEAR);
    int32_t trackLaying = GetTerrainServices().trackLayingGround();
    if (trackLaying) {
        // Has to follow SetGroundStates, which switches lighting off.
        d->SetRenderState(GFX_RS_LIGHTING, 1);
        GetTerrainServices().setTrackLayingLight();
        // The plan ground is one half-clear colour whatever the materials: a triangle that carries two is
        // drawn once, not darkened by a second pass into a ring round every hill and patch.
        d->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_LESS);
    }
    const TerrainPool &pool = m.pools[chunk];
    for (int32_t mat = 0; mat < kTerrainMaterials; mat++) {
        const TerrainDrawRange &r = m.ranges[chunk][mat];
        if (r.inside.end == r.inside.first && r.edge.end == r.edge.first) continue;
        // In track laying one shared texture replaces the material textures, though the passes
        // still run by material.
        MKSetTextureInterface(0, m.textures[trackLaying ? kTerrainTrackLayingTexture : mat], 0);
        DrawRange(pool, r.inside);
        DrawRange(pool, r.edge);
    }
    d->SetRenderState(GFX_RS_FILLMODE, GFX_FILL_SOLID);
    // The normal passes need equal depth to succeed, since a fading material is drawn over the
    // same triangle as the opaque one.
    if (trackLaying) d->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_LESSEQUAL);
    if (!m.tableFlag) return;
    TerrainSetDrawStates();
    DrawTableOverlay();
    // Undoes what the table drawing set up: lighting back on, blending off, and texture
    // coordinates of all eight stages untransformed and from set 0.
    d->SetRenderState(GFX_RS_LIGHTING, 1);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 0);
    for (uint32_t stage = 0; stage < 8; stage++) {
        d->SetTextureStageState(stage, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_DISABLE);
        d->SetTextureStageState(stage, GFX_TSS_TEXCOORDINDEX, 0);
    }
}

void TerrainSetDrawStates()
{
    GfxDevice *d = g_pD3DDevice;
    if (d == nullptr) return;
    d->SetRenderState(GFX_RS_CLIPPING, 1);
    d->SetRenderState(GFX_RS_ZENABLE, 1);
    d->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
    d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    MKSetTextureInterface(0, nullptr, 0);
    SetGroundStates(d, GFX_TEXF_NONE);
}

/** The texture matrix that maps camera-space positions to the reflection texture: projection x bias. */
static GfxMatrix ReflectionTextureMatrix(GfxDevice *d)
{
    // Turns clip coordinates into texture coordinates: u = (w - x) / 2, and v likewise from y.
    // After the division by w, x = -1 gives 1 and x = 1 gives 0. The offset sits in the last row
    // because positions multiply from the left.
    static const float kBias[16] = {-0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
    GfxMatrix projection{}, out{};
    d->GetTransform(GFX_TS_PROJECTION, &projection);
    for (int32_t r = 0; r < 4; r++)
        for (int32_t c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int32_t k = 0; k < 4; k++) sum += projection.m[r * 4 + k] * kBias[k * 4 + c];
            out.m[r * 4 + c] = sum;
        }
    return out;
}

void DrawTableOverlay()
{
    GfxDevice *d = g_pD3DDevice;
    GfxVertexBuffer *vertices = nullptr;
    GfxIndexBuffer *indices = nullptr;
    int32_t count = 0;
    // Without a device, an overlay or at least one full triangle, it returns before touching a
    // state.
    if (d == nullptr || !GetTableOverlay(vertices, indices, count) || count < 3) return;
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    // While track is being laid the overlay gets no reflection and keeps the stage settings it
    // finds.
    if (!GetTerrainServices().trackLayingGround()) {
        GfxTexture *reflection = GetTerrainServices().reflectionTexture();
        if (reflection == nullptr) {
            // Colour comes from the texture alone and alpha from the vertices, so the ground's
            // shading does not tint the reflection.
            d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
            d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
            d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
            d->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_DIFFUSE);
            MKSetTextureInterface(0, gTerrainMesh.textures[kTerrainEnvironmentTexture], 0);
            GfxMatrix identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
            d->SetTransform(GFX_TS_TEXTURE0, &identity);
            d->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, GFX_TCI_CAMERASPACEREFLECTIONVECTOR);
            d->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT2);
        } else {
            GfxMatrix texture = ReflectionTextureMatrix(d);
            d->SetTransform(GFX_TS_TEXTURE0, &texture);
            d->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, GFX_TCI_CAMERASPACEPOSITION);
            // Four coordinates are passed on and divided by the last one, which puts the image in
            // place on screen rather than on the table.
            d->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT4 | GFX_TTFF_PROJECTED);
            MKSetTextureInterface(0, reflection, 0);
        }
    }
    for (uint32_t stage = 0; stage < 2; stage++) {
        d->SetTextureStageState(stage, GFX_TSS_ADDRESSU, GFX_TADDRESS_CLAMP);
        d->SetTextureStageState(stage, GFX_TSS_ADDRESSV, GFX_TADDRESS_CLAMP);
    }
    MKSetVertexShader(kTableOverlayFvf);
    d->SetStreamSource(0, vertices, sizeof(TableOverlayVertex));
    d->SetIndices(indices, 0);
    d->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, static_cast<uint32_t>(count), 0, static_cast<uint32_t>(count / 3));
    // Generated coordinates are switched off again, or the next draw on this stage would ignore
    // its own.
    d->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_DISABLE);
}

int32_t TerrainRenderWithTable()
{
    gTerrainMesh.tableFlag = 1;
    TerrainRender(0);
    return 1;
}

int32_t TerrainRenderWithoutTable()
{
    gTerrainMesh.tableFlag = 0;
    TerrainRender(0);
    return 1;
}

void TerrainMarkAllDirty()
{
    TerrainMesh &m = gTerrainMesh;
    // Sets bit 2 and keeps the other flags. With no rows or columns it does nothing.
    for (int32_t t = 0; t < m.tileRows * m.tileColumns; t++) m.tiles[t].flags |= 2;
}

void TerrainClearTilesAroundCell(int32_t cx, int32_t cy)
{
    TerrainMesh &m = gTerrainMesh;
    // Covers seven tiles a side: the four starting at cell index times four, one before them and
    // two after. For cell 3 that is 11 to 17.
    for (int32_t r = 4 * cx - 1; r <= 4 * cx + 5; r++)
        for (int32_t c = 4 * cy - 1; c <= 4 * cy + 5; c++) {
            // Near the border part of the square lies outside the tile grid and is passed over.
            if (r < 0 || c < 0 || r >= m.tileRows || c >= m.tileColumns) continue;
            TerrainTile &tile = m.tiles[r * m.tileColumns + c];
            std::memset(tile.words, 0, sizeof tile.words);
            tile.flags |= 2;
        }
}
