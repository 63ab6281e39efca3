/** @file scenic_scene.h The scenic catalogue read from its scene files, and the placed items' draw. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

/** Counts "scenics\*.msf", makes room for that many kinds and reads each. @return the kinds read */
uint32_t LoadScenicCatalogue();

/** The scenic draw of the frame and of the reflection pass: the items' static batches (scenic_batch.h). */
void RenderScenics();

/**
 * The chosen kind, unturned, standing on the terrain at a position: where a click would place it. Refused, it is
 * drawn in one flat refusal colour, as the track shows a piece that would not fit. One model drawn on its own,
 * outside the items' batches.
 */
void DrawScenicPreview(const Vector4 &position, bool refused);

/** The same draw item by item, culled through the index in two passes: the picture the batches must give. */
void RenderScenicsOneByOne();

/** Draws the culled items: plain ones first, then the alpha-tested ones; the selected item pulses. */
void DrawScenicList(const uint32_t *ids, uint32_t count);

/** The engine lights and the World's default states again, with lighting on: where each scenic pass starts. */
void ApplyScenicLightsAndDefaults();

/** Stage 0's alpha as the drawing before the cut-out pass left it. */
struct ScenicCutOutSaved {
    uint32_t alphaOp, alphaArg1;
};

/** The cut-out pass's states: the alpha test against 250 on the texture's own alpha, lighting off, nothing
 *  deferred. @return what the end of the pass puts back */
ScenicCutOutSaved BeginScenicCutOutPass();

/** Puts the alpha test, stage 0's alpha and the deferral back as the rest of the frame has them. */
void EndScenicCutOutPass(const ScenicCutOutSaved &saved);

/** Points the scenery's model, camera and draw services at the engine. */
void InstallScenicEngineServices();
