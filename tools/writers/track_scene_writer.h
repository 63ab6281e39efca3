/** @file track_scene_writer.h The track scene's writer: the generator writes the whole scene, the fuzz seeds a small
 * one. */
#pragma once

#include <cstdint>
#include <vector>

/**
 * The track scene: the track textures, then the first pieceSlots piece models, the first
 * piers pier models and the first bridges bridge models. Leaves the track layout empty.
 */
std::vector<uint8_t> BuildTrackScene(uint32_t pieceSlots, uint32_t piers, uint32_t bridges);
/** The texture "lodTex2" of far points and crossings. */
std::vector<uint8_t> BuildFarPointsTexture();
