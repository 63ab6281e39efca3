/** @file scenic_batch.h The placed items drawn from static world-space batches, one per kind, part and cell. */
#pragma once

#include <cstdint>

constexpr uint32_t kScenicBatchColumnsMax = 8;      ///< cells along each side of the grid at the most
constexpr uint32_t kScenicBatchDraws = 256;         ///< the grid is sized so a view of everything draws about this many
constexpr float kScenicBatchReach = 800.0f;         ///< the grid covers this far from the origin each way
constexpr float kScenicLeaveOutPixels = 2.0f;       ///< a cut-out item narrower on screen than this is left out

/** What the last DrawScenicBatches did. */
struct ScenicBatchStats {
    uint32_t columns;      ///< cells along each side of the grid
    uint32_t batches;      ///< batches built
    uint32_t drawn;        ///< batches drawn
    uint32_t leftOut;      ///< cut-out batches left out for their distance
    uint32_t rebuiltCells; ///< cells built again
    uint32_t single;       ///< items drawn one by one: the selected item and kinds that cannot be batched
};

/**
 * Draws the placed items: first puts back on the terrain any item whose ground moved, builds again the cells
 * whose items were placed, moved, turned, re-seated or deleted (or the selection changed), then draws the
 * batches in view, plain ones nearest first and cut-out ones after them, and last the selected item and the
 * items of kinds that cannot be batched, one by one as DrawScenicList draws them.
 */
void DrawScenicBatches();

/** Lets go of every batch's buffers (the device is being lost or reset); the next draw builds them again. */
void ReleaseScenicBatches();

/** @return what the last DrawScenicBatches did */
const ScenicBatchStats &GetScenicBatchStats();
