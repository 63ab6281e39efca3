/** @file rake_batch.h The rakes' vehicles drawn in batches streamed every frame, one draw per model part. */
#pragma once

#include <cstdint>

/** What the last DrawRakeBatches drew. */
struct RakeBatchStats {
    uint32_t groups;        ///< model parts drawn, one draw each unless one holds more than a batch's vertices
    uint32_t draws;         ///< draws of the batches
    uint32_t places;        ///< placed models streamed into the batches
    uint32_t leftOut;       ///< wheels and rods left out beyond the detail distance, covering under two pixels
    uint32_t bogiesLeftOut; ///< bogies left out by the same rule
    uint32_t single;        ///< models drawn on their own, as their kind cannot be batched
};

/** Starts a frame's batches: nothing gathered yet. */
void BeginRakeBatches();

/**
 * Takes one placed model of a vehicle, its placement and lights already set: left out when out of view; drawn at
 * once when its model cannot be batched; otherwise the level its own draw would choose is moved into world space
 * into its parts' batches.
 */
void AddRakeModel(uint32_t model);

/** Counts wheels and rods, and bogies, that their vehicle left out beyond the detail distance, before placing them. */
void CountRakeModelsLeftOut(uint32_t wheelsAndRods, uint32_t bogies);

/** Draws what the frame gathered: each model part's batch with its own material, once. The places' vertices are
 *  moved into world space first, in slices on the caller and up to helpers of the engine's slice helpers. */
void DrawRakeBatches(uint32_t helpers = 0);

/** Whether the batches leave out the faces of a closed solid turned clearly away from the eye (1, the default), which
 *  the solid's other faces hide, or stream every outward face (0). */
void SetRakeBatchesLeaveOutBackFaces(int leaveOut);

/** Lets go of the batches' buffers (the device is being lost or reset); the next frame makes them again. */
void ReleaseRakeBatches();

/** @return what the last DrawRakeBatches drew */
const RakeBatchStats &GetRakeBatchStats();
