/** @file rake_batch.h The rakes' vehicles drawn from their kinds' static buffers, one draw per model part. */
#pragma once

#include <cstdint>

/** What the last DrawRakeBatches drew. */
struct RakeBatchStats {
    uint32_t groups;        ///< model parts drawn, one draw each
    uint32_t draws;         ///< draws of the batches
    uint32_t places;        ///< placed models drawn from the batches
    uint32_t leftOut;       ///< wheels and rods left out beyond the detail distance, covering under two pixels
    uint32_t bogiesLeftOut; ///< bogies left out by the same rule
    uint32_t single;        ///< models drawn on their own, as their kind cannot be batched
};

/** Starts a frame's batches: nothing gathered yet. */
void BeginRakeBatches();

/**
 * Takes one placed model of a vehicle, its placement and lights already set: left out when out of view; drawn at
 * once when its model cannot be batched; otherwise its world matrix joins the parts of the level its own draw
 * would choose.
 */
void AddRakeModel(uint32_t model);

/** Counts wheels and rods, and bogies, that their vehicle left out beyond the detail distance, before placing them. */
void CountRakeModelsLeftOut(uint32_t wheelsAndRods, uint32_t bogies);

/** Draws what the frame gathered: each model part once, with its own material, at all its places. */
void DrawRakeBatches();

/** Lets go of the batches' buffers (the device is being lost or reset); the next frame makes them again. */
void ReleaseRakeBatches();

/** @return what the last DrawRakeBatches drew */
const RakeBatchStats &GetRakeBatchStats();
