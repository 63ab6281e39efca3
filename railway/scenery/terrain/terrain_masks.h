/** @file terrain_masks.h Where the terrain must give way: track bands, tunnel cover, mouths and the cap grid. */
#pragma once

#include <cstdint>

#include "railway/scenery/table/table_masks.h"

constexpr int32_t kTerrainMaskCells = kTerrainCells * kTerrainCells;
constexpr int16_t kTerrainNoCeiling = 32767; ///< a vertex that no raised track passes over
constexpr int16_t kTunnelHillCap = 614;      ///< least cap over tunnel cover
constexpr int16_t kTunnelCoverHeight = 1280; ///< stored height a hill needs to roof a tunnel (20 units)
constexpr uint16_t kApronCell = 2;           ///< apron-mask value in front of a portal

/** The footprint masks and the caps, i x 256 + j. */
struct TerrainMasks {
    uint16_t groundTrack[kTerrainMaskCells]; ///< 1 within two cells of track at or below the table top
    uint16_t tunnelCover[kTerrainMaskCells]; ///< count of tunnel samples covering the cell (saturates)
    uint16_t mouth[kTerrainMaskCells];       ///< 1 for a ground-track cell next to tunnel cover
    uint16_t apron[kTerrainMaskCells];       ///< 2 in front of a tunnel portal
    int16_t cap[kTerrainMaskCells];          ///< the highest drawn height of each vertex
    int16_t ceiling[kTerrainMaskCells];      ///< raised track over the vertex: its height in 1/64 units
};
extern TerrainMasks gTerrainMasks;

/** Cells [i0, i1) x [j0, j1) of the mask grid; empty when i0 >= i1. */
struct TerrainCellRect {
    int32_t i0, j0, i1, j1;
};

/** @return the ramp kernel K(dx, dy), dx, dy in [-8, 7]. */
int32_t TerrainRampKernel(int32_t dx, int32_t dy);
/** Rebuilds every mask but the table's, and the cap grid. */
void TerrainBuildMasks();
/**
 * Brings the masks up to date after the track alone changed, where the changed pieces' footprints
 * reach: the track band, the ceilings and the caps those can alter. Only while the last whole build
 * found no hill high enough for a tunnel and the table is the one it was made over.
 * @param region receives the cells whose caps may have changed (empty when no piece changed)
 * @return 0 when the masks must be built whole instead
 */
int32_t TerrainUpdateMasksForTrack(TerrainCellRect &region);
/** The masks were cleared: the next update must build them whole. */
void TerrainForgetMasks();
/** Marks the track band and the ceiling under raised track. */
void MarkTrackFootprint();
/** Counts tunnel cover over track through high hills. */
void MarkTunnelCover();
/** @return the stored height of a vertex as the footprint sees it: no higher than the track above it. */
int32_t TerrainFootprintHeight(int32_t i, int32_t j);
