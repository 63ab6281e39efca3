/** @file table_masks.cpp The terrain's table cover and near-table masks.
 *
 * A terrain cell is two table-grid units wide, so a quadtree node at grid (gx, gy) of size s covers
 * the cells from (gx / 2, gy / 2) over s / 2 cells. A single-unit leaf is smaller than a cell and
 * marks nothing; a two-unit square marks its cell when it is a leaf, or when all four of its
 * single-unit children are leaves.
 */
#include "railway/scenery/table/table_masks.h"

#include <cstring>

#include "railway/scenery/table/table_geometry.h"

TerrainTableMasks gTerrainTableMasks;

/** Marks the cells from (i0, j0) over n cells each way that lie on the grid. */
static void MarkCells(int32_t i0, int32_t j0, int32_t n)
{
    for (int32_t i = i0; i < i0 + n; i++)
        for (int32_t j = j0; j < j0 + n; j++)
            if (i >= 0 && i < kTerrainCells && j >= 0 && j < kTerrainCells)
                gTerrainTableMasks.cover[i * kTerrainCells + j] = kTableCellCovered;
}

/** @return 1 when all four children of a node exist and are leaves. */
static int32_t ChildrenAllLeaves(const TableAreaNode &n)
{
    for (int32_t child : n.children)
        if (child == 0 || !gTableTree.nodes[child].leaf)
            return 0;
    return 1;
}

static void MarkNode(int32_t node)
{
    const TableAreaNode &n = gTableTree.nodes[node];
    if (n.size == 2) {
        if (n.leaf || ChildrenAllLeaves(n))
            MarkCells(n.x / 2, n.y / 2, 1);
        return;
    }
    if (n.leaf) {
        MarkCells(n.x / 2, n.y / 2, n.size / 2);
        return;
    }
    for (int32_t child : n.children)
        if (child != 0)
            MarkNode(child);
}

void TerrainBuildTableMasks()
{
    TerrainTableMasks &m = gTerrainTableMasks;
    std::memset(m.cover, 0, sizeof m.cover);
    if (gTableTree.nodeCount > 0)
        MarkNode(0);
    for (int32_t i = 0; i < kTerrainCells; i++)
        for (int32_t j = 0; j < kTerrainCells; j++) {
            if (m.cover[i * kTerrainCells + j] == 0)
                continue;
            for (int32_t di = -kNearTableReach; di < kNearTableReach; di++)
                for (int32_t dj = -kNearTableReach; dj < kNearTableReach; dj++) {
                    int32_t a = i + di, b = j + dj;
                    if (a >= 0 && a < kTerrainCells && b >= 0 && b < kTerrainCells)
                        m.near[a * kTerrainCells + b] = 1;
                }
        }
}

bool IsCellCovered(float x, float y)
{
    float fi = x * 0.25f + 128.0f, fj = y * 0.25f + 128.0f;
    if (!(fi > -1.0f && fi < kTerrainCells && fj > -1.0f && fj < kTerrainCells))
        return false; // truncation takes (-1, 0) to cell 0
    return gTerrainTableMasks.cover[static_cast<int32_t>(fi) * kTerrainCells + static_cast<int32_t>(fj)] != 0;
}
