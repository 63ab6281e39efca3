/** @file world_scene_blocks.h The railway's own scene blocks: collision box trees ("COL"), the scene
 *  origin ("SCO") and the room floor outlines ("PLS"), and the tables they fill. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "engine/scene/mk_scene.h"

/** Model handles 1 to this: room for a full layout, 32 rakes of 32 vehicles of up to 20 models each, besides the
 *  rooms, track, scenery and catalogue. */
constexpr uint32_t kWorldModelsMax = 24576;
constexpr uint32_t kWorldRooms = 5;           ///< 0 garage, 1 bedroom, 2 games room, 3 none, 4 loft
constexpr uint32_t kFloorPointsMax = 64;      ///< points one floor outline holds
constexpr uint32_t kCollisionNodeBytes = 64;  ///< bytes of one stored box-tree node
constexpr float kSceneOriginFactor = -200.0f; ///< load offset per unit of the scene origin

/**
 * One box of a model's collision tree, decoded from its 64 stored bytes. Node 0 is the root; every
 * child index a loaded tree holds lies after its parent and inside the tree, so a walk ends.
 */
struct CollisionNode {
    float centre[3];      ///< the box's centre (scaled and moved to the load offset)
    float axisA[3];       ///< first half-axis (scaled)
    float axisB[3];       ///< second half-axis (scaled)
    float axisC[3];       ///< third half-axis (scaled)
    uint32_t firstChild;  ///< index of the first child; 0 = a leaf
    uint32_t secondChild; ///< index of the second child; 0 = none
    float length;         ///< the box's reach (scaled)
    uint32_t spare;       ///< kept as stored
};

/** What the railway keeps per engine model. */
struct ModelInfo {
    uint32_t words[9];        ///< words 0 to 8, kept 0
    CollisionNode *collision; ///< the model's collision tree (in place of word 9); null = none
    uint32_t collisionNodes;  ///< nodes in that tree
    uint32_t tail[2];         ///< words 10 and 11, kept 0
};

/** One room's floor outline: x and y of each point are used, w marks a floor point. */
struct FloorOutline {
    uint32_t count;                  ///< points in use, 0 to 64
    Vector4 points[kFloorPointsMax]; ///< the outline in world units
};

/** The tables the three blocks fill; one instance, reached through GetWorldSceneData. */
struct WorldSceneData {
    CollisionNode *collisionBlocks[kWorldModelsMax + 1]; ///< per model handle (index 0 unused); owned by the entry
    ModelInfo modelInfo[kWorldModelsMax];                ///< entry handle - 1
    FloorOutline floors[kWorldRooms];                    ///< per room
    int32_t currentFloor;                                ///< room whose outline "PLS" fills; -1 = none
    Vector4 roomOffset;                                  ///< added to floor points while a room loads
    Vector4 sceneOrigin;                                 ///< the last "SCO" point, copied
    uint32_t hasSceneOrigin;                             ///< 1 once a "SCO" point was taken
};

/** @return the railway's scene tables; never null. */
WorldSceneData &GetWorldSceneData();

/** Frees every collision tree and puts the tables back to their empty state (shut-down, tests). */
void WorldSceneReset();

/**
 * Makes a room's floor outline the one the next "PLS" block fills, with the offset added to its points.
 * @param room The room 0 to 4; any other value leaves no outline current.
 * @param offset The room offset (x, y, z used).
 */
void WorldSceneSetFloor(int32_t room, const Vector4 &offset);

/**
 * Gives a model its collision tree, freeing a tree it held before.
 * @param handle The engine model handle, 1 to kWorldModelsMax.
 * @param nodes The tree, allocated with XAlloc; the table owns it from now on (freed when refused).
 * @param count Its node count.
 * @return 1 when stored, 0 when the handle is out of range.
 */
int SetCollisionBlock(int handle, CollisionNode *nodes, uint32_t count);

/** @return the model's collision tree, or null when it has none or the handle is out of range. */
const CollisionNode *GetCollisionBlock(int handle);

/**
 * Gives a model's copy a tree of its own equal to the source's (or none when the source has none).
 * @return 1 when the target holds the source's tree now, 0 when a handle is out of range or memory ran out.
 */
int CopyCollisionBlock(int source, int target);

/** Frees the model's collision tree and clears its entries in both tables (the model was freed). */
void ReleaseModelExtra(int handle);

/** Clears a newly loaded model's entry (words 0 to 9), freeing a tree left from the handle's last owner. */
void ClearModelInfoEntry(int handle);

/** "COL": reads a model's collision box tree. */
uint32_t LoadCollisionChunk(const MKSceneBlockHeader *header, uint8_t *data, MKScene *scene);
/** "SCO": takes the scene origin and moves the model load offset to it for the rest of the scene. */
uint32_t SetSceneOrigin(const MKSceneBlockHeader *header, uint8_t *data, MKScene *scene);
/** "PLS": reads the current room's floor outline. */
uint32_t LoadFloorOutline(const MKSceneBlockHeader *header, uint8_t *data, MKScene *scene);

/** Registers the three handlers for "COL", "SCO" and "PLS", replacing earlier ones. */
void WorldSceneBlocksInstall();
