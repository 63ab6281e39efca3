/** @file stock_scene.h Stock kinds loaded through the engine's scene loader: descriptors, models and rig blocks. */
#pragma once

#include <cstdint>

#include "engine/scene/mk_scene.h"

/**
 * The "DAT" block handler of rolling-stock scenes: reads the rig into the record being
 * loaded, its node ids resolved among the models of the scene being read.
 * @return 1 when the block was read (or no record is being loaded), 0 when the rig was refused
 */
uint32_t ReadStockRigBlock(const MKSceneBlockHeader *header, uint8_t *data, MKScene *scene);

/** A block handler that does nothing: muting a tag means registering it in the tag's place. */
uint32_t IgnoreChunk(const MKSceneBlockHeader *header, uint8_t *data, MKScene *scene);

/** Points the trains' scene hooks (descriptor pass, model loads, model release, visibility) at the scene loader. */
void InstallStockSceneHooks();
