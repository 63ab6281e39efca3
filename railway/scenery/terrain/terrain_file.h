/** @file terrain_file.h The terrain section of a layout file: the whole grid, one 4-byte record per vertex. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "railway/scenery/terrain/terrain_grid.h"

class LayoutSink;

constexpr uint32_t kTerrainRecordSize = 4;
constexpr uint32_t kTerrainSectionSize = kTerrainGridWords * kTerrainRecordSize; ///< 264196

/** A grid read from a section and checked, waiting to replace the terrain's. */
struct TerrainStage {
    TerrainVertexWord v[kTerrainGridWords]; ///< the records read
};

/** Writes the 257 x 257 records. @return 1 when every write succeeded */
uint32_t SaveTerrain(LayoutSink &sink);

/**
 * Reads and checks a section into stage; the terrain does not change. Flag bits other than
 * used and painted are dropped.
 * @return 1 when the section is whole and every material is 0 to 15; 0 with a log line otherwise
 */
uint32_t ParseTerrain(const uint8_t *data, size_t length, TerrainStage &stage, size_t &outConsumed);

/** Makes the staged grid the terrain's and marks every range for recomputing. */
void CommitTerrain(const TerrainStage &stage);

/** Parses and, when good, commits. @return 1 when loaded; a refused section leaves the grid as it was */
uint32_t LoadTerrain(const uint8_t *data, size_t length, size_t &outConsumed);
