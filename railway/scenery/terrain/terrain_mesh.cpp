/** @file terrain_mesh.cpp The terrain's mesh: range tables, the restricted quadtree, triangles, normals,
 *  automatic materials, the builds and the draw of the pool buffers.
 *
 * The grid is meshed with a quadtree whose blocks split only where the ground is not plain: a change
 * of material or more than a unit of relief in the 3 x 3 blocks around, and only where the table lies.
 * A leaf whose neighbour split takes that side's midpoint, so no T-junction opens a crack.
 *
 * Every range is taken from drawn heights and recomputed whole on each build: it is cheap (each level
 * is combined from the level below, under a million reads) and no edit, cap or footprint can then
 * leave a stale range behind that keeps a block coarse over relief it no longer sees.
 *
 * The fill of the pool buffers is in terrain_fill.cpp, the cutting of triangles at the table's outline
 * in terrain_table_clip.cpp, and the services' defaults in terrain_services.cpp.
 */
#include "railway/scenery/terrain/terrain_mesh_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_texture.h"
#include "platform/gfx/gfx_common.h"
#include "railway/scenery/table/table_geometry.h"
#include "railway/scenery/table/table_masks.h"
#include "railway/scenery/table/table_render.h"
#include "railway/scenery/terrain/terrain_edit.h"
#include "railway/scenery/terrain/terrain_masks.h"

TerrainGrid gTerrainGrid;
TerrainMesh gTerrainMesh;
/** The mesh's flags start set, as after a reset: the range tables still to set up, the table drawn with
 *  chunk 0, and its cover masks and the mesh built by the first draw with the table. */
[[maybe_unused]] static const int32_t sMeshFlagsSet = (gTerrainMesh.firstBuild = 1, gTerrainMesh.tableFlag = 1,
                                                       gTerrainMesh.tableMasksPending = 1);

static constexpr int kLogLevel = 3;
/// the mesh, what is kept of its build and the fill's buckets match the grid (see RebuildMeshAfterCaps)
static int32_t sMeshCurrent;

// ---------------------------------------------------------------------------------------------
// Grid

int16_t TerrainDrawnHeight(int32_t i, int32_t j)
{
    int16_t h = TerrainWord(i, j).height;
    if (i >= kTerrainCells || j >= kTerrainCells)
        return h;
    int16_t c = gTerrainMasks.cap[i * kTerrainCells + j];
    return h >= c && h >= 0 ? c : h;
}

void TerrainResetAll()
{
    TerrainReleaseBuffers();
    std::memset(&gTerrainGrid, 0, sizeof gTerrainGrid);
    std::memset(&gTerrainMesh, 0, sizeof gTerrainMesh);
    std::memset(&gTerrainMasks, 0, sizeof gTerrainMasks);
    for (int16_t &c : gTerrainMasks.ceiling)
        c = kTerrainNoCeiling;
    TerrainForgetMasks();
    sMeshCurrent = 0;
    gTerrainMesh.firstBuild = 1;
    gTerrainMesh.tableFlag = 1;
    gTerrainMesh.tableMasksPending = 1;
}

// ---------------------------------------------------------------------------------------------
// Range tables

/** Blocks per side at a level. */
static int32_t LevelBlocks(int32_t level)
{
    return 1 << level;
}

void TerrainLodReset()
{
    int32_t *d = gTerrainMesh.dirty;
    d[0] = 0;
    d[1] = 0;
    d[2] = 256;
}

/* The lowest and highest drawn height and material of every block, by level, and the drawn heights
 * they were taken from; kept from build to build so that a build after the caps changed in one place
 * recomputes the blocks over that place alone. */
static int16_t sLo[kTerrainLodLevels][128 * 128], sHi[kTerrainLodLevels][128 * 128];
static uint8_t sMlo[kTerrainLodLevels][128 * 128], sMhi[kTerrainLodLevels][128 * 128];
static int16_t sDrawn[kTerrainGridWords];
static uint8_t sRangeChanged[kTerrainLodLevels][128 * 128]; ///< 1 where the last update changed a block's ranges

/** A block of the finest level: its 3 x 3 vertices. */
static void LeafBlockRanges(int32_t bi, int32_t bj)
{
    const int32_t last = kTerrainLodLevels - 1, k = bi * 128 + bj;
    int16_t l = 32767, h = -32768;
    uint8_t ml = 255, mh = 0;
    for (int32_t i = 2 * bi; i <= 2 * bi + 2; i++)
        for (int32_t j = 2 * bj; j <= 2 * bj + 2; j++) {
            int16_t v = sDrawn[i * kTerrainVertices + j];
            uint8_t mat = gTerrainGrid.v[i * kTerrainVertices + j].material;
            l = std::min(l, v), h = std::max(h, v);
            ml = std::min(ml, mat), mh = std::max(mh, mat);
        }
    sLo[last][k] = l, sHi[last][k] = h, sMlo[last][k] = ml, sMhi[last][k] = mh;
}

/** A larger block from its four quarters. */
static void ParentBlockRanges(int32_t level, int32_t bi, int32_t bj)
{
    const int32_t n = LevelBlocks(level), below = 2 * n, k = bi * n + bj;
    sLo[level][k] = 32767, sHi[level][k] = -32768, sMlo[level][k] = 255, sMhi[level][k] = 0;
    for (int32_t q = 0; q < 4; q++) {
        int32_t c = (2 * bi + (q >> 1)) * below + 2 * bj + (q & 1);
        sLo[level][k] = std::min(sLo[level][k], sLo[level + 1][c]);
        sHi[level][k] = std::max(sHi[level][k], sHi[level + 1][c]);
        sMlo[level][k] = std::min(sMlo[level][k], sMlo[level + 1][c]);
        sMhi[level][k] = std::max(sMhi[level][k], sMhi[level + 1][c]);
    }
}

/** Stores a block's ranges in the mesh. @return 1 when they changed */
static int32_t StoreBlockRanges(int32_t level, int32_t k)
{
    uint16_t height = static_cast<uint16_t>(std::max<int32_t>(0, sHi[level][k]) - sLo[level][k]);
    uint16_t material = static_cast<uint16_t>(sMhi[level][k] - sMlo[level][k]);
    uint16_t &heightRange = gTerrainMesh.heightRange[level][k], &materialRange = gTerrainMesh.materialRange[level][k];
    int32_t changed = heightRange != height || materialRange != material;
    heightRange = height;
    materialRange = material;
    return changed;
}

void TerrainLodRanges()
{
    if (gTerrainMesh.firstBuild)
        TerrainLodReset();
    for (int32_t i = 0; i < kTerrainVertices; i++)
        for (int32_t j = 0; j < kTerrainVertices; j++)
            sDrawn[i * kTerrainVertices + j] = TerrainDrawnHeight(i, j);
    // Blocks of two cells straight from the vertices, each larger block from its four quarters.
    const int32_t last = kTerrainLodLevels - 1;
    for (int32_t bi = 0; bi < 128; bi++)
        for (int32_t bj = 0; bj < 128; bj++)
            LeafBlockRanges(bi, bj);
    for (int32_t level = last - 1; level >= 0; level--)
        for (int32_t bi = 0; bi < LevelBlocks(level); bi++)
            for (int32_t bj = 0; bj < LevelBlocks(level); bj++)
                ParentBlockRanges(level, bi, bj);
    for (int32_t level = 0; level <= last; level++) {
        int32_t n = LevelBlocks(level);
        for (int32_t k = 0; k < n * n; k++)
            StoreBlockRanges(level, k);
    }
    TerrainLodReset();
    gTerrainMesh.dirty[2] = 0; // everything is current now
}

/**
 * The ranges again over the vertices [i0, i1) x [j0, j1), whose drawn heights or materials may have
 * changed, and over every block above them; the blocks whose ranges changed are marked.
 */
static void LodRangesIn(const TerrainCellRect &vertices)
{
    std::memset(sRangeChanged, 0, sizeof sRangeChanged);
    if (vertices.i0 >= vertices.i1 || vertices.j0 >= vertices.j1)
        return;
    for (int32_t i = vertices.i0; i < vertices.i1; i++)
        for (int32_t j = vertices.j0; j < vertices.j1; j++)
            sDrawn[i * kTerrainVertices + j] = TerrainDrawnHeight(i, j);
    /* Blocks of the finest level hold vertices 2b to 2b + 2: those meeting the rectangle. */
    int32_t b0 = std::max(0, (vertices.i0 - 1) / 2), b1 = std::min(128, (vertices.i1 + 1) / 2 + 1);
    int32_t c0 = std::max(0, (vertices.j0 - 1) / 2), c1 = std::min(128, (vertices.j1 + 1) / 2 + 1);
    const int32_t last = kTerrainLodLevels - 1;
    for (int32_t level = last; level >= 0; level--) {
        int32_t n = LevelBlocks(level);
        for (int32_t bi = b0; bi < b1; bi++)
            for (int32_t bj = c0; bj < c1; bj++) {
                if (level == last)
                    LeafBlockRanges(bi, bj);
                else
                    ParentBlockRanges(level, bi, bj);
                sRangeChanged[level][bi * n + bj] = static_cast<uint8_t>(StoreBlockRanges(level, bi * n + bj));
            }
        b0 /= 2, c0 /= 2, b1 = (b1 + 1) / 2, c1 = (c1 + 1) / 2;
    }
}

/** @return the level of block size s (256 -> 0, 2 -> 7), -1 for sizes without a table. */
static int32_t LevelOfSize(int32_t s)
{
    // Block sizes are the powers of two 256 (level 0) down to 2 (level 7); the split test asks this often.
    if (s < 2 || s > 256 || (s & (s - 1)) != 0)
        return -1;
    return 8 - __builtin_ctz(static_cast<uint32_t>(s));
}

/** @return a block's height (or material) range; 0 for a block that leaves the grid. */
static int32_t RangeAt(int32_t x, int32_t y, int32_t s, int32_t material)
{
    int32_t level = LevelOfSize(s);
    if (level < 0 || x < 0 || y < 0 || x + s > 256 || y + s > 256)
        return 0;
    int32_t k = (x / s) * (256 / s) + y / s;
    return material ? gTerrainMesh.materialRange[level][k] : gTerrainMesh.heightRange[level][k];
}

/* The table's class of every block asked for (0 off the table, 1 inside, 2 across its edge, 3 not yet
 * asked), kept while the table's area tree stays the one it was learnt from: the quadtree asks the
 * same blocks on every build, and each answer walks the tree. */
static constexpr int32_t kClassLevels = 9; ///< block sizes 256 down to 1
static uint8_t sTableClass[(1 << (2 * kClassLevels)) / 3 + 1];
static uint32_t sTableClassBuild = 0; ///< 1 + the tree build the classes were learnt from, 0 none

/** @return the table's class of block (x, y, s), s a power of two up to 256, the block inside the grid. */
static int32_t TableClassOf(int32_t x, int32_t y, int32_t s)
{
    if (s < 1 || s > 256 || (s & (s - 1)) != 0 || x < 0 || y < 0 || x + s > 256 || y + s > 256 || x % s || y % s)
        return TableAreaQuery(2 * x, 2 * y, 2 * s);
    if (sTableClassBuild != gTableTreeBuilds + 1) {
        std::memset(sTableClass, 3, sizeof sTableClass);
        sTableClassBuild = gTableTreeBuilds + 1;
    }
    const int32_t level = 8 - __builtin_ctz(static_cast<uint32_t>(s)), across = 256 / s;
    const int32_t first = ((1 << (2 * level)) - 1) / 3; // blocks of the levels above
    uint8_t &known = sTableClass[first + (x / s) * across + y / s];
    if (known == 3)
        known = static_cast<uint8_t>(TableAreaQuery(2 * x, 2 * y, 2 * s));
    return known;
}

int32_t TerrainBlockNeedsSplit(int32_t x, int32_t y, int32_t s, int32_t &tableClass)
{
    tableClass = TableClassOf(x, y, s);
    if (tableClass == 0 || s == 1)
        return 0;
    for (int32_t dx = -s; dx <= s; dx += s)
        for (int32_t dy = -s; dy <= s; dy += s)
            if (RangeAt(x + dx, y + dy, s, 1) != 0)
                return 1;
    if (s == 2)
        return 0;
    for (int32_t dx = -s; dx <= s; dx += s)
        for (int32_t dy = -s; dy <= s; dy += s)
            if (RangeAt(x + dx, y + dy, s, 0) > 64)
                return 1;
    return 0;
}

/** Split answers of the current build per level and block: 0 unknown, else 1 + the answer. */
static uint8_t sSplitMemo[kTerrainLodLevels][128 * 128];

/** @return 1 when the same-size neighbour at (x, y) exists and splits. */
static int32_t NeighbourSplits(int32_t x, int32_t y, int32_t s)
{
    if (x < 0 || y < 0 || x + s > 256 || y + s > 256)
        return 0;
    int32_t level = LevelOfSize(s);
    uint8_t *memo = level >= 0 ? &sSplitMemo[level][(x / s) * (256 / s) + y / s] : nullptr;
    if (memo != nullptr && *memo != 0)
        return *memo - 1;
    int32_t q;
    int32_t split = TerrainBlockNeedsSplit(x, y, s, q);
    if (memo != nullptr)
        *memo = static_cast<uint8_t>(1 + split);
    return split;
}

static void AppendLeaf(int32_t x, int32_t y, int32_t s, uint32_t bits)
{
    TerrainMesh &m = gTerrainMesh;
    if (m.leafCount >= kTerrainMaxLeaves)
        return;
    m.leaves[m.leafCount++] = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 9 |
                              static_cast<uint32_t>(s) << 18 | bits;
}

/** @return the low 8 bits of v spread to the even bits of the result. */
static uint32_t SpreadBits(uint32_t v)
{
    v &= 0xFF;
    v = (v | v << 4) & 0x0F0F;
    v = (v | v << 2) & 0x3333;
    return (v | v << 1) & 0x5555;
}

/**
 * @return a leaf's place in quadtree order. The children go (x, y), (x + h, y), (x + h, y + h),
 * (x, y + h), so a level's quadrant is y's bit above (x xor y)'s; the origin's quadrants at every
 * level, largest first, order disjoint leaves as the walk meets them.
 */
uint32_t TerrainLeafOrder(uint32_t leaf)
{
    const uint32_t x = leaf & 511, y = (leaf >> 9) & 511;
    return SpreadBits(y) << 1 | SpreadBits(x ^ y);
}

/** @return 1 when block (x, y, s) meets cells [i0, i1) x [j0, j1). */
static int32_t BlockMeets(int32_t x, int32_t y, int32_t s, const TerrainCellRect &r)
{
    return x < r.i1 && x + s > r.i0 && y < r.j1 && y + s > r.j0;
}

/** Records the leaves under block (x, y, s); with within, only those meeting it (the others are not walked). */
static void QuadtreeBlock(int32_t x, int32_t y, int32_t s, int32_t root, const TerrainCellRect *within = nullptr)
{
    if (within != nullptr && !BlockMeets(x, y, s, *within))
        return;
    if (!root) {
        int32_t q, split;
        int32_t level = LevelOfSize(s);
        uint8_t *memo = level >= 0 ? &sSplitMemo[level][(x / s) * (256 / s) + y / s] : nullptr;
        if (memo != nullptr && *memo != 0) {
            split = *memo - 1;
            q = TableClassOf(x, y, s);
        } else {
            split = TerrainBlockNeedsSplit(x, y, s, q);
            if (memo != nullptr)
                *memo = static_cast<uint8_t>(1 + split);
        }
        if (!split || s == 1) {
            if (q == 0)
                return;
            uint32_t bits = q == 2 ? kLeafEdge : 0;
            if (s > 1) {
                if (NeighbourSplits(x - s, y, s))
                    bits |= kLeafStitchLowX;
                if (NeighbourSplits(x, y + s, s))
                    bits |= kLeafStitchHighY;
                if (NeighbourSplits(x + s, y, s))
                    bits |= kLeafStitchHighX;
                if (NeighbourSplits(x, y - s, s))
                    bits |= kLeafStitchLowY;
            }
            AppendLeaf(x, y, s, bits);
            return;
        }
    }
    int32_t h = s / 2;
    QuadtreeBlock(x, y, h, 0, within);
    QuadtreeBlock(x + h, y, h, 0, within);
    QuadtreeBlock(x + h, y + h, h, 0, within);
    QuadtreeBlock(x, y + h, h, 0, within);
}

void TerrainBuildQuadtree(int32_t x, int32_t y, int32_t s)
{
    std::memset(sSplitMemo, 0, sizeof sSplitMemo);
    QuadtreeBlock(x, y, s, x == 0 && y == 0 && s == 256);
}

/**
 * Forgets the split answers that read a block whose ranges changed: its own and its eight neighbours'.
 * @return round the cells whose leaves may change: a leaf changes with its own answer, an ancestor's,
 *         or (its stitching) a neighbour's, so within two blocks of a changed one at its level
 */
static TerrainCellRect ForgetSplitsOfChangedBlocks()
{
    TerrainCellRect leaves = {kTerrainCells, kTerrainCells, 0, 0};
    for (int32_t level = 0; level < kTerrainLodLevels; level++) {
        const int32_t n = LevelBlocks(level), size = 256 / n;
        for (int32_t bi = 0; bi < n; bi++)
            for (int32_t bj = 0; bj < n; bj++) {
                if (!sRangeChanged[level][bi * n + bj])
                    continue;
                for (int32_t di = -1; di <= 1; di++)
                    for (int32_t dj = -1; dj <= 1; dj++)
                        if (bi + di >= 0 && bi + di < n && bj + dj >= 0 && bj + dj < n)
                            sSplitMemo[level][(bi + di) * n + bj + dj] = 0;
                leaves.i0 = std::min(leaves.i0, std::max(0, (bi - 2) * size));
                leaves.j0 = std::min(leaves.j0, std::max(0, (bj - 2) * size));
                leaves.i1 = std::max(leaves.i1, std::min(256, (bi + 3) * size));
                leaves.j1 = std::max(leaves.j1, std::min(256, (bj + 3) * size));
            }
    }
    return leaves;
}

// ---------------------------------------------------------------------------------------------
// Triangles and normals

/** Each leaf's first triangle, [leafCount] the triangle count: a leaf's triangles lie together, and the
 *  fill keeps its work leaf by leaf. */
int32_t gTerrainLeafFirst[kTerrainMaxLeaves + 1];

static void AddTriangle(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, uint8_t edge,
                        uint8_t chunk)
{
    TerrainMesh &m = gTerrainMesh;
    if (m.triangleCount >= kTerrainMaxTriangles)
        return;
    TerrainTriangle &t = m.triangles[m.triangleCount++];
    t.x[0] = static_cast<uint16_t>(ax), t.y[0] = static_cast<uint16_t>(ay);
    t.x[1] = static_cast<uint16_t>(bx), t.y[1] = static_cast<uint16_t>(by);
    t.x[2] = static_cast<uint16_t>(cx), t.y[2] = static_cast<uint16_t>(cy);
    t.edge = edge;
    t.chunk = chunk;
    for (int32_t k = 0; k < 3; k++)
        TerrainWord(t.x[k], t.y[k]).flags |= kTerrainFlagUsed;
}

/** @return the chunk a leaf's triangles go to: a portal's near it, else the main terrain. */
static uint8_t LeafChunk(const TerrainServices &services, uint32_t leaf)
{
    uint8_t c = services.tunnelChunkAt(static_cast<int32_t>(leaf & 511), static_cast<int32_t>((leaf >> 9) & 511));
    return c < kTerrainChunks ? c : 0;
}

/** Adds the triangles of leaf n, stitching split neighbours. */
static void TriangulateLeaf(int32_t n, uint8_t c)
{
    uint32_t leaf = gTerrainMesh.leaves[n];
    gTerrainLeafFirst[n] = gTerrainMesh.triangleCount;
    int32_t x = leaf & 511, y = (leaf >> 9) & 511, s = (leaf >> 18) & 511;
    uint8_t e = (leaf & kLeafEdge) ? 1 : 0;
    uint32_t stitch = leaf & (kLeafStitchLowX | kLeafStitchHighY | kLeafStitchHighX | kLeafStitchLowY);
    if (s == 1 || stitch == 0) {
        AddTriangle(x, y, x, y + s, x + s, y + s, e, c);
        AddTriangle(x, y, x + s, y + s, x + s, y, e, c);
        return;
    }
    int32_t h = s / 2, mx = x + h, my = y + h;
    struct Side {
        uint32_t bit;
        int32_t ax, ay, bx, by, midx, midy;
    };
    const Side sides[4] = {
        {kLeafStitchLowX, x, y, x, y + s, x, y + h},
        {kLeafStitchHighY, x, y + s, x + s, y + s, x + h, y + s},
        {kLeafStitchHighX, x + s, y + s, x + s, y, x + s, y + h},
        {kLeafStitchLowY, x + s, y, x, y, x + h, y},
    };
    for (const Side &side : sides) {
        if (leaf & side.bit) {
            AddTriangle(side.ax, side.ay, side.midx, side.midy, mx, my, e, c);
            AddTriangle(side.midx, side.midy, side.bx, side.by, mx, my, e, c);
        } else {
            AddTriangle(side.ax, side.ay, side.bx, side.by, mx, my, e, c);
        }
    }
}

void TerrainTriangulateLeaves()
{
    TerrainServices &services = GetTerrainServices();
    services.tunnelNumberChunks();
    for (int32_t n = 0; n < gTerrainMesh.leafCount; n++)
        TriangulateLeaf(n, LeafChunk(services, gTerrainMesh.leaves[n]));
    gTerrainLeafFirst[gTerrainMesh.leafCount] = gTerrainMesh.triangleCount;
}

/**
 * The leaves and triangles again where leaves may have changed (cells `within`): the quadtree is
 * walked only there, and every other leaf keeps its triangles, spliced in quadtree order.
 * @return 0 when the mesh must be made whole: the last build's leaves or triangles ran out of room,
 *         or a kept leaf's triangles belong to another chunk now
 */
static int32_t RetriangulateWithin(const TerrainCellRect &within)
{
    TerrainMesh &m = gTerrainMesh;
    if (m.leafCount >= kTerrainMaxLeaves || m.triangleCount >= kTerrainMaxTriangles)
        return 0;
    static std::vector<TerrainLeaf> keptLeaves;
    static std::vector<TerrainTriangle> keptTriangles;
    static std::vector<int32_t> keptFirst; ///< first triangle of each kept leaf, and one past the last
    keptLeaves.assign(m.leaves, m.leaves + m.leafCount);
    keptTriangles.assign(m.triangles, m.triangles + m.triangleCount);
    keptFirst.assign(gTerrainLeafFirst, gTerrainLeafFirst + m.leafCount + 1);
    /* The new leaves that meet the rectangle, in quadtree order. */
    m.leafCount = 0;
    QuadtreeBlock(0, 0, 256, 1, &within);
    static std::vector<TerrainLeaf> fresh;
    fresh.assign(m.leaves, m.leaves + m.leafCount);
    m.leafCount = 0;
    m.triangleCount = 0;
    TerrainServices &services = GetTerrainServices();
    services.tunnelNumberChunks();
    auto addFresh = [&](TerrainLeaf leaf) {
        if (m.leafCount >= kTerrainMaxLeaves)
            return;
        m.leaves[m.leafCount] = leaf;
        TriangulateLeaf(m.leafCount++, LeafChunk(services, leaf));
    };
    size_t f = 0;
    const uint32_t noneLeft = ~0u;
    uint32_t nextFresh = fresh.empty() ? noneLeft : TerrainLeafOrder(fresh[0]);
    for (int32_t k = 0; k < static_cast<int32_t>(keptLeaves.size()); k++) {
        const TerrainLeaf leaf = keptLeaves[k];
        const int32_t x = leaf & 511, y = (leaf >> 9) & 511, s = (leaf >> 18) & 511;
        if (BlockMeets(x, y, s, within))
            continue;
        if (nextFresh != noneLeft) {
            for (const uint32_t order = TerrainLeafOrder(leaf); nextFresh < order;) {
                addFresh(fresh[f++]);
                nextFresh = f < fresh.size() ? TerrainLeafOrder(fresh[f]) : noneLeft;
            }
        }
        const int32_t first = keptFirst[k], end = keptFirst[k + 1];
        const uint8_t chunk = LeafChunk(services, leaf);
        if (m.leafCount >= kTerrainMaxLeaves)
            break;
        if (end > first && keptTriangles[first].chunk != chunk)
            return 0; // a portal came near or went
        if (m.triangleCount + (end - first) > kTerrainMaxTriangles)
            return 0;
        gTerrainLeafFirst[m.leafCount] = m.triangleCount;
        std::copy(keptTriangles.begin() + first, keptTriangles.begin() + end, m.triangles + m.triangleCount);
        m.triangleCount += end - first;
        m.leaves[m.leafCount++] = leaf;
    }
    for (; f < fresh.size(); f++)
        addFresh(fresh[f]);
    gTerrainLeafFirst[m.leafCount] = m.triangleCount;
    return 1;
}

/** @return the pick-space position of a vertex (z = -drawn / 64). */
static Vector4 PickPoint(int32_t i, int32_t j)
{
    return Vector4(static_cast<float>((i - 128) * 4), static_cast<float>((j - 128) * 4),
                   -static_cast<float>(TerrainDrawnHeight(i, j)) / 64.0f, 0.0f);
}

/* Vertices whose normals and greys the last normal pass computed, by stamp. */
static uint32_t sNormalStamp[kTerrainGridWords];
static uint32_t sNormalPass = 1;
static TerrainCellRect sStampBox = {0, 0, kTerrainVertices - 1,
                                    kTerrainVertices - 1}; ///< round the stamped vertices, far edges included

int32_t TerrainVertexReshaded(int32_t i, int32_t j)
{
    return sNormalStamp[i * kTerrainVertices + j] == sNormalPass;
}

/** The face normal of a triangle, unit and pointing up; 0 for a triangle of no area. */
static int32_t FaceNormal(const TerrainTriangle &t, Vector4 &face)
{
    Vector4 p0 = PickPoint(t.x[0], t.y[0]), p1 = PickPoint(t.x[1], t.y[1]), p2 = PickPoint(t.x[2], t.y[2]);
    face = p1.Subtract(p0).Cross(p2.Subtract(p0));
    float length = face.Length();
    if (!(length > 0.0f))
        return 0;
    face = face.Scale(1.0f / length);
    if (face.z > 0.0f)
        face = face.Negated();
    return 1;
}

static void NormaliseVertex(Vector4 &normal)
{
    normal.w = 0.0f;
    if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f)
        return; // no triangle touches it
    float length = normal.Length();
    if (length > 0.0f)
        normal = normal.Scale(1.0f / length);
    normal.w = 0.0f;
}

/** Calls visit with the index of every vertex the last normal pass stamped. */
template <class Visit>
static void ForEachStamped(Visit visit)
{
    for (int32_t i = sStampBox.i0; i <= sStampBox.i1; i++)
        for (int32_t j = sStampBox.j0; j <= sStampBox.j1; j++)
            if (sNormalStamp[i * kTerrainVertices + j] == sNormalPass)
                visit(i * kTerrainVertices + j);
}

/** Shading grey of every vertex whose normal the last normal pass made (every vertex after a whole pass). */
void TerrainComputeGreys(uint8_t *grey)
{
    ForEachStamped([grey](int32_t k) {
        const Vector4 &n = gTerrainMesh.normals[k];
        float s = (n.y - n.z) * 0.707f;
        if (s < 0.0f)
            s *= 0.1f;
        int32_t g = static_cast<int32_t>((s * 0.7f + 0.3f) * 255.0f);
        int32_t d = TerrainDrawnHeight(k / kTerrainVertices, k % kTerrainVertices);
        if (d < 0)
            g = static_cast<int32_t>(static_cast<float>(g) * std::max(1.0f + static_cast<float>(d) / 128.0f, 0.1f));
        grey[k] = static_cast<uint8_t>(std::clamp(g, 0, 255));
    });
}

/** Calls visit with every triangle, in triangle order, of the leaves that meet vertices [i0, i1] x [j0, j1]. */
template <class Visit>
static void ForEachTriangleNear(const TerrainCellRect &r, Visit visit)
{
    const TerrainMesh &m = gTerrainMesh;
    for (int32_t n = 0; n < m.leafCount; n++) {
        const uint32_t leaf = m.leaves[n];
        const int32_t x = leaf & 511, y = (leaf >> 9) & 511, s = (leaf >> 18) & 511;
        if (x > r.i1 || x + s < r.i0 || y > r.j1 || y + s < r.j0)
            continue;
        for (int32_t t = gTerrainLeafFirst[n]; t < gTerrainLeafFirst[n + 1]; t++)
            visit(m.triangles[t]);
    }
}

static int32_t InCells(const TerrainCellRect &r, int32_t i, int32_t j)
{
    return i >= r.i0 && i <= r.i1 && j >= r.j0 && j <= r.j1; // the rectangle's vertices, its far edges included
}

/**
 * Normals again for the vertices of every triangle with a corner in the rectangle (whose leaves or
 * heights changed), from all the triangles at those vertices in triangle order, as the whole pass
 * sums them; the other vertices keep theirs. The stamp marks the vertices done, for their greys.
 */
static void NormalsAround(const TerrainCellRect &r)
{
    TerrainMesh &m = gTerrainMesh;
    if (++sNormalPass == 0) {
        std::memset(sNormalStamp, 0, sizeof sNormalStamp);
        sNormalPass = 1;
    }
    TerrainCellRect &box = sStampBox;
    box = TerrainCellRect{kTerrainVertices, kTerrainVertices, -1, -1};
    auto mark = [&box](int32_t i, int32_t j) {
        sNormalStamp[i * kTerrainVertices + j] = sNormalPass;
        box.i0 = std::min(box.i0, i), box.j0 = std::min(box.j0, j);
        box.i1 = std::max(box.i1, i), box.j1 = std::max(box.j1, j);
    };
    auto marked = [](uint16_t i, uint16_t j) { return sNormalStamp[i * kTerrainVertices + j] == sNormalPass; };
    ForEachTriangleNear(r, [&](const TerrainTriangle &t) {
        if (!InCells(r, t.x[0], t.y[0]) && !InCells(r, t.x[1], t.y[1]) && !InCells(r, t.x[2], t.y[2]))
            return;
        for (int32_t k = 0; k < 3; k++)
            mark(t.x[k], t.y[k]);
    });
    for (int32_t i = r.i0; i <= r.i1 && i < kTerrainVertices; i++)
        for (int32_t j = r.j0; j <= r.j1 && j < kTerrainVertices; j++)
            mark(i, j);
    ForEachStamped([&m](int32_t k) { m.normals[k] = Vector4(0, 0, 0, 0); });
    ForEachTriangleNear(box, [&](const TerrainTriangle &t) {
        if (!marked(t.x[0], t.y[0]) && !marked(t.x[1], t.y[1]) && !marked(t.x[2], t.y[2]))
            return;
        Vector4 face;
        if (!FaceNormal(t, face))
            return;
        for (int32_t k = 0; k < 3; k++)
            if (marked(t.x[k], t.y[k])) {
                Vector4 &normal = m.normals[t.x[k] * kTerrainVertices + t.y[k]];
                normal = normal.Add(face);
            }
    });
    ForEachStamped([&m](int32_t k) { NormaliseVertex(m.normals[k]); });
}

void TerrainComputeNormals()
{
    TerrainMesh &m = gTerrainMesh;
    std::memset(m.normals, 0, sizeof m.normals);
    for (int32_t n = 0; n < m.triangleCount; n++) {
        const TerrainTriangle &t = m.triangles[n];
        Vector4 face;
        if (!FaceNormal(t, face))
            continue;
        for (int32_t k = 0; k < 3; k++) {
            Vector4 &normal = m.normals[t.x[k] * kTerrainVertices + t.y[k]];
            normal = normal.Add(face);
        }
    }
    for (Vector4 &normal : m.normals)
        NormaliseVertex(normal);
    std::memset(sNormalStamp, 0, sizeof sNormalStamp); // every vertex: greys made whole
    sNormalPass = 0;
    sStampBox = TerrainCellRect{0, 0, kTerrainVertices - 1, kTerrainVertices - 1};
}

/** Vertices whose material the last automatic pass changed: the next build's ranges read them. */
static TerrainCellRect sAutoChanged = {0, 0, kTerrainVertices, kTerrainVertices};

/** Rock and snow on the unpainted covered vertices of cells [i0, i1) x [j0, j1). */
static void AutoMaterialsIn(const TerrainCellRect &cells)
{
    sAutoChanged = TerrainCellRect{kTerrainVertices, kTerrainVertices, 0, 0};
    for (int32_t i = cells.i0; i < cells.i1; i++)
        for (int32_t j = cells.j0; j < cells.j1; j++) {
            TerrainVertexWord &w = TerrainWord(i, j);
            if ((w.flags & kTerrainFlagPainted) || gTerrainTableMasks.cover[i * kTerrainCells + j] == 0)
                continue;
            int32_t d = TerrainDrawnHeight(i, j);
            int32_t gx = 0, gy = 0;
            if (i > 0 && j > 0) {
                gx = TerrainDrawnHeight(i + 1, j) - TerrainDrawnHeight(i - 1, j);
                gy = TerrainDrawnHeight(i, j + 1) - TerrainDrawnHeight(i, j - 1);
            }
            uint8_t material = 0;
            if (std::abs(gx) > 512 || std::abs(gy) > 512 || d < -64)
                material = 1;
            if (d > 3000)
                material = 2;
            if (material == w.material)
                continue;
            w.material = material;
            sAutoChanged.i0 = std::min(sAutoChanged.i0, i), sAutoChanged.i1 = std::max(sAutoChanged.i1, i + 1);
            sAutoChanged.j0 = std::min(sAutoChanged.j0, j), sAutoChanged.j1 = std::max(sAutoChanged.j1, j + 1);
        }
}

void TerrainAutoMaterials()
{
    AutoMaterialsIn(TerrainCellRect{0, 0, kTerrainCells, kTerrainCells});
}

// ---------------------------------------------------------------------------------------------
// Entry points

/* What the last mesh build was made from, beyond the caps: a build after the track alone moved may
 * then redo only the blocks over the caps it changed. */
static uint64_t sMeshGridHash;   ///< heights, materials and painted flags after the build
static uint32_t sMeshTableBuild; ///< the table's area-tree build it was made over

uint64_t TerrainGridHash(uint32_t mask)
{
    /* Four independent lanes of two words each: a single chain would wait on every multiply. */
    static_assert(sizeof(TerrainVertexWord) == 4, "grid words pack into 64-bit pairs");
    const uint64_t pairMask = static_cast<uint64_t>(mask) << 32 | mask;
    uint64_t lane[4] = {14695981039346656037ull, 1, 2, 3};
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(gTerrainGrid.v);
    const int32_t pairs = kTerrainGridWords / 2, rounds = pairs / 4;
    for (int32_t r = 0; r < rounds; r++)
        for (int32_t l = 0; l < 4; l++) {
            uint64_t pair;
            std::memcpy(&pair, bytes + (4 * r + l) * 8, 8);
            lane[l] = (lane[l] ^ (pair & pairMask)) * 1099511628211ull;
        }
    uint64_t h = lane[0] ^ lane[1] * 3 ^ lane[2] * 5 ^ lane[3] * 7;
    for (int32_t k = 8 * rounds; k < kTerrainGridWords; k++) {
        uint32_t word;
        std::memcpy(&word, &gTerrainGrid.v[k], 4);
        h = (h ^ (word & mask)) * 1099511628211ull;
    }
    return h;
}

/** @return a hash of what the mesh reads of the grid: every height, material and painted flag. */
static uint64_t GridHash()
{
    return TerrainGridHash(0xFFFFFFu | uint32_t(kTerrainFlagPainted) << 24);
}

/** Notes what the build just made was made from. */
static void NoteMeshBuilt()
{
    sMeshCurrent = 1;
    sMeshGridHash = GridHash();
    sMeshTableBuild = gTableTreeBuilds;
}

void TerrainRebuildMesh()
{
    TerrainMesh &m = gTerrainMesh;
    m.triangleCount = 0;
    m.leafCount = 0;
    TerrainLodRanges();
    TerrainBuildQuadtree(0, 0, 256);
    TerrainTriangulateLeaves();
    TerrainComputeNormals();
    m.firstBuild = 0;
    TerrainAutoMaterials();
    TerrainFillBuffers();
    m.rebuildCount++;
    NoteMeshBuilt();
}

/**
 * The mesh again after the caps of some cells changed and nothing else the mesh reads: the ranges of
 * the blocks over them (and over the materials the last build changed) and the split answers that
 * read those ranges are made again, the rest kept; rock and snow are redone where the caps changed.
 * @return 0 when the mesh must be built whole instead
 */
static int32_t RebuildMeshAfterCaps(const TerrainCellRect &caps)
{
    TerrainMesh &m = gTerrainMesh;
    if (!sMeshCurrent || m.firstBuild || sMeshTableBuild != gTableTreeBuilds || GridHash() != sMeshGridHash)
        return 0;
    TerrainCellRect ranges = sAutoChanged;
    if (caps.i0 < caps.i1) {
        ranges.i0 = std::min(ranges.i0, caps.i0), ranges.j0 = std::min(ranges.j0, caps.j0);
        ranges.i1 = std::max(ranges.i1, caps.i1), ranges.j1 = std::max(ranges.j1, caps.j1);
    }
    LodRangesIn(ranges);
    TerrainLodReset();
    m.dirty[2] = 0;
    const TerrainCellRect leaves = ForgetSplitsOfChangedBlocks();
    if (!RetriangulateWithin(leaves))
        return 0;
    /* Normals change with the leaves and with the heights of the vertices whose caps changed. */
    TerrainCellRect changed = leaves;
    if (caps.i0 < caps.i1) {
        changed.i0 = std::min(changed.i0, caps.i0), changed.j0 = std::min(changed.j0, caps.j0);
        changed.i1 = std::max(changed.i1, caps.i1), changed.j1 = std::max(changed.j1, caps.j1);
    }
    NormalsAround(changed);
    /* A vertex's material reads the drawn heights of its four neighbours. */
    AutoMaterialsIn(TerrainCellRect{std::max(0, caps.i0 - 1), std::max(0, caps.j0 - 1),
                                    std::min(kTerrainCells, caps.i1 + 1), std::min(kTerrainCells, caps.j1 + 1)});
    /* The fill writes again the leaves that changed and those using a vertex whose shading or material did. */
    RefillTest refill{leaves, sStampBox, sAutoChanged};
    if (sAutoChanged.i0 < sAutoChanged.i1) {
        refill.vertices.i0 = std::min(refill.vertices.i0, sAutoChanged.i0),
        refill.vertices.j0 = std::min(refill.vertices.j0, sAutoChanged.j0);
        refill.vertices.i1 = std::max(refill.vertices.i1, sAutoChanged.i1 - 1),
        refill.vertices.j1 = std::max(refill.vertices.j1, sAutoChanged.j1 - 1);
    }
    TerrainRefillBuffers(refill);
    m.rebuildCount++;
    m.partialCount++;
    NoteMeshBuilt();
    return 1;
}

void TerrainBuildAll()
{
    TerrainLodReset();
    TerrainCreateBuffers();
    if (!GetTerrainServices().loadScene(gTerrainMesh.textures, gTerrainMesh.backdropModel))
        MKPrintf(kLogLevel, "Terrain scene not loaded: the ground is drawn untextured\n");
    TerrainRebuildMesh();
}

int32_t TerrainInit(int32_t, int32_t, float)
{
    TerrainBuildAll();
    return 1;
}

void TerrainRebuild()
{
    /* After a change of the track alone (a drag, a commit, an undo) only the caps within reach of the
     * changed pieces move, and only the blocks over them need building again. */
    TerrainCellRect caps;
    if (!TerrainUpdateMasksForTrack(caps)) {
        TerrainBuildMasks();
        TerrainBuildPickBounds();
        TerrainRebuildMesh();
        return;
    }
    TerrainUpdatePickBounds(caps);
    if (!RebuildMeshAfterCaps(caps))
        TerrainRebuildMesh();
}

void TerrainRebuildWithTable()
{
    BuildTableGeometry();
    TerrainBuildTableMasks();
    TerrainRebuild();
}

/** The vertex format, blending, culling and the texture x diffuse stage that the ground draws with. */
static void SetGroundStates(GfxDevice *d, uint32_t mipFilter)
{
    MKSetVertexShader(kTerrainVertexFvf);
    d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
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
        int32_t count = (bufferEnd - v) / 3;
        if (b < kTerrainPoolBuffers && pool.buffers[b] != nullptr && count > 0) {
            g_pD3DDevice->SetStreamSource(0, pool.buffers[b], sizeof(TerrainVertex));
            g_pD3DDevice->DrawPrimitive(GFX_PT_TRIANGLELIST, static_cast<uint32_t>(v - b * cap),
                                        static_cast<uint32_t>(count));
        }
        v = bufferEnd;
    }
}

void TerrainRender(uint8_t chunk)
{
    TerrainMesh &m = gTerrainMesh;
    if (chunk >= kTerrainChunks)
        return;
    if (chunk == 0 && m.tableFlag) {
        RenderTable();
        RenderTableSides();
        if (m.tableMasksPending) {
            TerrainBuildTableMasks();
            TerrainRebuildMesh();
            m.tableMasksPending = 0;
        }
    } else if (chunk != 0) {
        m.tableFlag = 0;
    }
    if (g_pD3DDevice == nullptr)
        return;
    GfxDevice *d = g_pD3DDevice;
    SetGroundStates(d, GFX_TEXF_LINEAR);
    int32_t trackLaying = GetTerrainServices().trackLayingGround();
    if (trackLaying) {
        d->SetRenderState(GFX_RS_LIGHTING, 1);
        GetTerrainServices().setTrackLayingLight();
        // The plan ground is one half-clear colour whatever the materials: a triangle that carries two is
        // drawn once, not darkened by a second pass into a ring round every hill and patch.
        d->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_LESS);
    }
    const TerrainPool &pool = m.pools[chunk];
    for (int32_t mat = 0; mat < kTerrainMaterials; mat++) {
        const TerrainDrawRange &r = m.ranges[chunk][mat];
        if (r.inside.end == r.inside.first && r.edge.end == r.edge.first)
            continue;
        MKSetTextureInterface(0, m.textures[trackLaying ? kTerrainTrackLayingTexture : mat], 0);
        DrawRange(pool, r.inside);
        DrawRange(pool, r.edge);
    }
    d->SetRenderState(GFX_RS_FILLMODE, GFX_FILL_SOLID);
    if (trackLaying)
        d->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_LESSEQUAL);
    if (!m.tableFlag)
        return;
    TerrainSetDrawStates();
    DrawTableOverlay();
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
    if (d == nullptr)
        return;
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
    static const float kBias[16] = {-0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
    GfxMatrix projection{}, out{};
    d->GetTransform(GFX_TS_PROJECTION, &projection);
    for (int32_t r = 0; r < 4; r++)
        for (int32_t c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int32_t k = 0; k < 4; k++)
                sum += projection.m[r * 4 + k] * kBias[k * 4 + c];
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
    if (d == nullptr || !GetTableOverlay(vertices, indices, count) || count < 3)
        return;
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    if (!GetTerrainServices().trackLayingGround()) {
        GfxTexture *reflection = GetTerrainServices().reflectionTexture();
        if (reflection == nullptr) {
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
    for (int32_t t = 0; t < m.tileRows * m.tileColumns; t++)
        m.tiles[t].flags |= 2;
}

void TerrainClearTilesAroundCell(int32_t cx, int32_t cy)
{
    TerrainMesh &m = gTerrainMesh;
    for (int32_t r = 4 * cx - 1; r <= 4 * cx + 5; r++)
        for (int32_t c = 4 * cy - 1; c <= 4 * cy + 5; c++) {
            if (r < 0 || c < 0 || r >= m.tileRows || c >= m.tileColumns)
                continue;
            TerrainTile &tile = m.tiles[r * m.tileColumns + c];
            std::memset(tile.words, 0, sizeof tile.words);
            tile.flags |= 2;
        }
}
