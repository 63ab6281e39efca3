/** @file scenic_plan.h The placed items in the Track screen's plan view: each as its footprint. */
#pragma once

#include "engine/core/mk_maths.h"

struct ScenicInstance;

/**
 * The corners of the ground an item stands on: its model's box turned and placed as the model is drawn, in order
 * round the box, at the item's ground height.
 */
void ScenicFootprint(const ScenicInstance &item, Vector4 corners[4]);

/** Draws every placed item as its footprint, flat over its ground: the plan view's scenery. */
void DrawScenicFootprints();
