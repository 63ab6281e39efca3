/** @file scenic_batch.h The placed items drawn from static world-space batches, one per kind and part. */
#pragma once

#include <cstdint>

constexpr uint32_t kScenicBatchColumns = 16;       ///< cells along each side of the grid the batches are ordered by
constexpr float kScenicBatchReach = 800.0f;        ///< the grid covers this far from the origin each way
constexpr uint32_t kScenicBatchGapTriangles = 256; ///< fewer hidden triangles than this between two runs are drawn
                                                   ///< with them, which costs less than a draw

/** What the last DrawScenicBatches (or SyncScenicBatches) did. */
struct ScenicBatchStats {
    uint32_t batches;      ///< batches built
    uint32_t drawn;        ///< runs of batches drawn: one draw each
    uint32_t leftOut;      ///< items left out for their distance
    uint32_t rebuiltKinds; ///< kinds whose batches were built again
    uint32_t rebuiltItems; ///< items put into batches again
    uint32_t single;       ///< items drawn one by one: the selected item and kinds that cannot be batched
};

/**
 * Brings the batches up to date with the items: first puts back on the terrain any item whose ground moved, then
 * builds again the batches of the kinds whose items were placed, moved, turned, re-seated or deleted (or the
 * selection changed).
 */
void SyncScenicBatches();

/**
 * Draws the placed items: SyncScenicBatches, then the runs of batches in view, plain ones nearest first and
 * cut-out ones after them, and last the selected item and the items of kinds that cannot be batched, one by one
 * as DrawScenicList draws them.
 */
void DrawScenicBatches();

/** Lets go of every batch's buffers (the device is being lost or reset); the next draw builds them again. */
void ReleaseScenicBatches();

/** @return what the last DrawScenicBatches did */
const ScenicBatchStats &GetScenicBatchStats();
