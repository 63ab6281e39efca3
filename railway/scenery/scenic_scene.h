/** @file scenic_scene.h The scenic catalogue read from its scene files, and the placed items' draw. */
#pragma once

#include <cstdint>

/** Counts "scenics\*.msf", makes room for that many kinds and reads each. @return the kinds read */
uint32_t LoadScenicCatalogue();

/** The scenic draw of the frame and of the reflection pass: culled through the index, two passes. */
void RenderScenics();

/** Draws the culled items: plain ones first, then the alpha-tested ones; the selected item pulses. */
void DrawScenicList(const uint32_t *ids, uint32_t count);

/** Points the scenery's model, camera and draw services at the engine. */
void InstallScenicEngineServices();
