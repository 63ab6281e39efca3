/** @file terrain_scene_writer.h The terrain scene (ground textures and the backdrop) and the tunnel scene. */
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t kTerrainSceneGrounds = 16;  ///< ground materials, folder 1 textures 0 to 15
constexpr int32_t kTerrainSceneTextures = 18; ///< the grounds, the table-top environment map, the Track Laying ground
constexpr int32_t kTunnelSceneModels = 12;    ///< segment, mouth, nine spare portal faces, portal

/** The colour a ground texture averages to, 0xRRGGBB: tests read it back from the drawn ground. */
uint32_t TerrainGroundColour(int32_t material);

/**
 * The terrain scene: the backdrop model first (a sky drum seen from inside, authored in world units
 * for a load scale of 0.005), then folder 1: the 16 ground textures, the environment map and the
 * Track Laying ground.
 */
std::vector<uint8_t> BuildTerrainScene();

/** The tunnel scene: twelve models for a load scale of 0.01: model 0 the segment, 1 the mouth, 11 the portal. */
std::vector<uint8_t> BuildTunnelScene();
