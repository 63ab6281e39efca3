/** @file terrain_scene.h The terrain scene through the engine: ground textures, the backdrop. */
#pragma once

#include <cstdint>

#include "railway/scenery/terrain/terrain_grid.h"

constexpr float kTerrainLoadScale = 0.005f; ///< model load scale of the terrain scene

/** Loads "scenes\terrain.msf" at the terrain's load scale, then puts the scale back to 1.
 *  @return 1 with the 18 folder-1 textures and the backdrop (the scene's first model), 0 when the scene is missing */
int32_t TerrainLoadEngineScene(GfxTexture *textures[kTerrainTextures], uint32_t &backdropModel);
/** @return the engine texture handle of terrain texture k (0 to 17), 0 before the scene is loaded */
int32_t TerrainTextureHandle(int32_t k);
/** Draws the backdrop model and its mirror image below the table top. @return 1 */
int32_t DrawNoRoomBackdrop();
/** Points the terrain's scene hook at the engine loader. */
void TerrainInstallEngineScene();
