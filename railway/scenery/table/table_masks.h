/** @file table_masks.h The terrain's masks of where the table lies, made from the table's quadtree. */
#pragma once

#include <cstdint>

constexpr int32_t kTerrainCells = 256;        ///< terrain cells per side
constexpr uint16_t kTableCellCovered = 32767; ///< cover-mask value of a cell under the table
constexpr int32_t kNearTableReach = 8;        ///< the near-table window runs -8 to +7 cells around a covered cell

/** The table cover mask (32767 on the table) and the near-table mask (1 within reach of it), i x 256 + j. */
struct TerrainTableMasks {
    uint16_t cover[kTerrainCells * kTerrainCells]; ///< 32767 for a covered cell, else 0
    uint8_t near[kTerrainCells * kTerrainCells];   ///< set once a covered cell lies within reach; never cleared
};
extern TerrainTableMasks gTerrainTableMasks;

/** Rebuilds the cover mask from the table's quadtree and adds to the near-table mask. */
void TerrainBuildTableMasks();

/** @return true when the terrain cell containing world point (x, y) is covered by the table. */
bool IsCellCovered(float x, float y);
