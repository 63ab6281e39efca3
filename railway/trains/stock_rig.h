/** @file stock_rig.h The rig of a stock kind, read from the text of its scene's "DAT" block. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

struct StockKind;

/**
 * The models of the scene being loaded, as the rig reader sees them: a node id resolves
 * only among them, so a new instance of a kind finds its own models whatever handles the
 * model table hands out.
 */
struct StockSceneModels {
    void *scene; ///< the scene record, passed back to each function
    /** @return the handle of the scene's model whose id word is id, 0 for none. */
    uint32_t (*find)(void *scene, uint32_t id);
    /** Local bounding box of a model. */
    void (*localBox)(void *scene, uint32_t model, Vector4 &outMin, Vector4 &outMax);
    /** @return the centre of a model's local bounding sphere. */
    Vector4 (*sphereCentre)(void *scene, uint32_t model);
};

/**
 * Reads a rig block into a kind: body nodes, bogie groups with their wheels, motion nodes,
 * spacings and overhangs. The lists start empty at every read. A rig beyond the kind's
 * capacities or with a line missing is refused with a log line and the kind is left as it was.
 * @param data the block's text
 * @param size its size in bytes
 * @param kind the record being loaded
 * @param models the scene's models
 * @return 1 when read, 0 when refused
 */
uint32_t ReadStockRig(const uint8_t *data, uint32_t size, StockKind &kind, const StockSceneModels &models);
