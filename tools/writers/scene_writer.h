/** @file scene_writer.h Scene files and the block data the engine's handlers read. */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/** One block of a scene file. */
struct SceneBlock {
    std::string tag;  ///< three characters
    std::string name; ///< at most 31 7-bit characters
    std::vector<uint8_t> data;
    uint32_t word = 0; ///< 1-based model index or name key
    uint16_t user = 0; ///< texture user value
    uint16_t folder = 0;
    uint32_t flags = 0; ///< tag flags; the top byte stays below 0x80
    uint32_t id = 0;    ///< 0 gives models the hash of their name
    uint32_t modelFlags = 0;
    uint32_t padding = 0; ///< bytes between the header and the data
};

/** Stores a name in a 32-byte field the way the loader restores it; before is header byte 31. */
void SceneEncodeName(const std::string &name, uint8_t before, uint8_t *field);
/** A scene file: header (extraHeader ignored bytes after the 20), the blocks and an END block
 *  unless the last block given is one. */
std::vector<uint8_t> BuildScene(const std::vector<SceneBlock> &blocks, uint32_t sceneFlags = 0,
                                uint32_t extraHeader = 0);
/** A string table; an entry equal to missing is stored as offset -1. Offsets are given
 *  explicitly when offsets is not empty (then strings are stored back to back in text). */
std::vector<uint8_t> BuildStringTable(const std::vector<std::string> &strings);
std::vector<uint8_t> BuildStringTableRaw(const std::vector<int32_t> &offsets, const std::string &text);
/** A data block: word 1 holds the size of the whole block. */
std::vector<uint8_t> BuildDataBlock(uint32_t kind, const std::vector<uint8_t> &payload);
/** The name key of a model block, as device start-up selects it. */
uint32_t SceneNameKey(const std::string &name);
/** FLR block data: a flare at position (model space) with direction, size, colour, flags, user
 *  word, depth bias and the name key of its texture. */
std::vector<uint8_t> BuildFlareBlock(const float position[3], const float direction[4], float size, uint32_t colour,
                                     uint32_t flags, uint32_t user, float depthBias, uint32_t textureKey);

/** One box of a "COL" collision tree as stored: 16 little-endian words. */
struct CollisionBoxSpec {
    float centre[3];
    float axes[3][3];         ///< three half-axes
    uint32_t firstChild = 0;  ///< 0 = a leaf
    uint32_t secondChild = 0; ///< 0 = none
    float length = 0;
    uint32_t spare = 0;
};
/** "COL" block data: the node count (count, or the number of nodes when negative), then the nodes. */
std::vector<uint8_t> BuildCollisionBlock(const std::vector<CollisionBoxSpec> &nodes, int64_t count = -1);
/** A leaf box of the given centre and half sizes along x, y and z. */
CollisionBoxSpec CollisionBox(float cx, float cy, float cz, float hx, float hy, float hz);
/** A "COL" block of one leaf box a little larger than low..high, for the model numbered number (1-based) in its
 *  scene: the box a pointer's ray picks the model by. */
SceneBlock CollisionBlockAround(const std::string &name, const float low[3], const float high[3], uint32_t number);

/** "SCO" block data: elements of three floats from byte 24 on, stride 12, element index and the
 *  floats-per-element word as given. */
std::vector<uint8_t> BuildSceneOriginBlock(const std::vector<std::array<float, 3>> &elements, uint32_t index,
                                           uint32_t floats = 3);
/** "PLS" block data: skipped words after the first two, then the point count (count, or the number of
 *  points when negative) and the points. */
std::vector<uint8_t> BuildFloorOutlineBlock(const std::vector<std::array<float, 3>> &points, uint32_t skipped = 0,
                                            int64_t count = -1);
