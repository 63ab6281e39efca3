/**
 * @file world_scene_blocks.cpp The railway's own scene blocks: collision box trees, the scene
 * origin and the room floor outlines.
 *
 * A model that can be picked carries a "COL" block: a tree of oriented boxes, node 0 the root,
 * each node naming its children by index. The tree is copied out of the loader's buffer, scaled
 * and moved like the model's vertices, and kept per model handle until the model is freed. The
 * picking walk follows child indices without a bound of its own, so a tree is taken only when
 * every child lies inside it and after its parent: such a tree has no cycle and the walk ends.
 *
 * Room scenes are authored about an origin of their own. Their "SCO" block names that point; the
 * model load offset moves to it for the rest of the scene, so the models, the collision trees and
 * the floor outline that follow all land in world units. The point is copied: the block's data
 * goes back to the loader as soon as the handler returns.
 *
 * A room's "PLS" block gives the outline of its floor, which keeps the free camera and placed
 * scenery inside the room. An outline holds 64 points; later points are dropped with a log line.
 */
#include "railway/world/world_scene_blocks.h"

#include <cstring>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_model.h"

namespace {

WorldSceneData sWorldScene = {{}, {}, {}, -1, {}, {}, 0};

/** The bit pattern 0xFF000000 that marks the w of every floor point. */
float FloorPointMark()
{
    const uint32_t bits = 0xFF000000u;
    float w;
    std::memcpy(&w, &bits, sizeof w);
    return w;
}

/** Scale from authored block units to world units: 100 x the model load scale. */
float BlockScale()
{
    return 100.0f * MKGetModelLoadScale();
}

/** @return true when handle can index the tables. */
bool HandleInRange(int handle)
{
    return handle >= 1 && static_cast<uint32_t>(handle) <= kWorldModelsMax;
}

/** Frees the tree a handle holds and clears both of its entries. */
void DropCollisionBlock(int handle)
{
    ModelInfo &info = sWorldScene.modelInfo[handle - 1];
    XFree(sWorldScene.collisionBlocks[handle]);
    sWorldScene.collisionBlocks[handle] = nullptr;
    info.collision = nullptr;
    info.collisionNodes = 0;
}

/** Decodes and checks the nodes of a "COL" block; returns null (with a log line) when refused. */
CollisionNode *ReadCollisionNodes(const uint8_t *data, uint32_t count, const char *name)
{
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *node = data + 4 + static_cast<size_t>(kCollisionNodeBytes) * i;
        const uint32_t first = MKGetU32(node, 48), second = MKGetU32(node, 52);
        if ((first && (first <= i || first >= count)) || (second && (second <= i || second >= count))) {
            MKPrintf(3, "Collision block of %s refused: node %u names child %u, %u of %u\n", name,
                     static_cast<unsigned>(i), static_cast<unsigned>(first), static_cast<unsigned>(second),
                     static_cast<unsigned>(count));
            return nullptr;
        }
    }
    auto *nodes = static_cast<CollisionNode *>(XAlloc(sizeof(CollisionNode) * count));
    if (!nodes) {
        MKPrintf(3, "Collision block of %s: no memory for %u nodes\n", name, static_cast<unsigned>(count));
        return nullptr;
    }
    const float s = BlockScale();
    const Vector4 &o = *MKGetModelLoadOffset();
    const float offset[3] = {o.x, o.y, o.z};
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *node = data + 4 + static_cast<size_t>(kCollisionNodeBytes) * i;
        CollisionNode &n = nodes[i];
        for (int k = 0; k < 3; k++) {
            n.centre[k] = MKGetF32(node, 4 * k) * s + offset[k];
            n.axisA[k] = MKGetF32(node, 12 + 4 * k) * s;
            n.axisB[k] = MKGetF32(node, 24 + 4 * k) * s;
            n.axisC[k] = MKGetF32(node, 36 + 4 * k) * s;
        }
        n.firstChild = MKGetU32(node, 48);
        n.secondChild = MKGetU32(node, 52);
        n.length = MKGetF32(node, 56) * s;
        n.spare = MKGetU32(node, 60);
    }
    return nodes;
}

} // namespace

WorldSceneData &GetWorldSceneData()
{
    return sWorldScene;
}

void WorldSceneReset()
{
    for (uint32_t h = 1; h <= kWorldModelsMax; h++)
        XFree(sWorldScene.collisionBlocks[h]);
    std::memset(static_cast<void *>(&sWorldScene), 0, sizeof sWorldScene);
    sWorldScene.currentFloor = -1;
}

void WorldSceneSetFloor(int32_t room, const Vector4 &offset)
{
    sWorldScene.currentFloor = room >= 0 && static_cast<uint32_t>(room) < kWorldRooms ? room : -1;
    sWorldScene.roomOffset = offset;
}

int SetCollisionBlock(int handle, CollisionNode *nodes, uint32_t count)
{
    if (!HandleInRange(handle)) {
        XFree(nodes);
        return 0;
    }
    DropCollisionBlock(handle);
    sWorldScene.collisionBlocks[handle] = nodes;
    sWorldScene.modelInfo[handle - 1].collision = nodes;
    sWorldScene.modelInfo[handle - 1].collisionNodes = nodes ? count : 0;
    return 1;
}

const CollisionNode *GetCollisionBlock(int handle)
{
    return HandleInRange(handle) ? sWorldScene.collisionBlocks[handle] : nullptr;
}

int CopyCollisionBlock(int source, int target)
{
    if (!HandleInRange(source) || !HandleInRange(target) || source == target)
        return 0;
    const ModelInfo &from = sWorldScene.modelInfo[source - 1];
    if (!from.collision) {
        DropCollisionBlock(target);
        return 1;
    }
    // Each handle owns its tree: freeing one model never pulls the tree from under another.
    auto *nodes = static_cast<CollisionNode *>(XAllocCopy(from.collision, sizeof(CollisionNode) * from.collisionNodes));
    if (!nodes)
        return 0;
    return SetCollisionBlock(target, nodes, from.collisionNodes);
}

void ReleaseModelExtra(int handle)
{
    // Every tree is this table's own copy, never shared between handles, so a copied model's
    // entry is freed like any other.
    if (HandleInRange(handle))
        DropCollisionBlock(handle);
}

void ClearModelInfoEntry(int handle)
{
    if (!HandleInRange(handle))
        return;
    DropCollisionBlock(handle);
    std::memset(sWorldScene.modelInfo[handle - 1].words, 0, sizeof sWorldScene.modelInfo[handle - 1].words);
}

uint32_t LoadCollisionChunk(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene)
{
    if (h->dataSize < 4) {
        MKPrintf(3, "Collision block of %s refused: %u bytes\n", h->name, static_cast<unsigned>(h->dataSize));
        return 0;
    }
    const uint32_t count = MKGetU32(data, 0);
    if (count < 1 || count > (h->dataSize - 4) / kCollisionNodeBytes) {
        MKPrintf(3, "Collision block of %s refused: %u nodes in %u bytes\n", h->name, static_cast<unsigned>(count),
                 static_cast<unsigned>(h->dataSize));
        return 0;
    }
    // The header word is the model's 1-based number within this scene. Its handle is read from the scene's own
    // list: handles given back by freed models are handed out again, so a scene's models need not be numbered
    // on from its first one.
    const int handle = MKSceneModelByIndex(scene, h->word);
    if (!HandleInRange(handle) || !MKModelIsValid(handle)) {
        MKPrintf(3, "Collision block of %s refused: model %u is not in the scene\n", h->name,
                 static_cast<unsigned>(h->word));
        return 0;
    }
    const MKModel *model = MKModelGetRecord(handle);
    if (model && (model->flags & MK_MODEL_NODE_ANIMATING))
        return 1;
    CollisionNode *nodes = ReadCollisionNodes(data, count, h->name);
    if (!nodes)
        return 0;
    return static_cast<uint32_t>(SetCollisionBlock(handle, nodes, count));
}

uint32_t SetSceneOrigin(const MKSceneBlockHeader *h, uint8_t *data, MKScene *)
{
    if (h->dataSize < 24) {
        MKPrintf(3, "Scene origin %s refused: %u bytes\n", h->name, static_cast<unsigned>(h->dataSize));
        return 0;
    }
    const uint64_t offset = MKGetU32(data, 4), stride = MKGetU32(data, 8), index = MKGetU32(data, 20);
    const uint32_t floats = MKGetU32(data, 12);
    const uint64_t at = offset + stride * index;
    if (floats < 3)
        return 1;
    if (at + 12 > h->dataSize) {
        MKPrintf(3, "Scene origin %s refused: element at %llu runs past %u bytes\n", h->name,
                 static_cast<unsigned long long>(at), static_cast<unsigned>(h->dataSize));
        return 0;
    }
    const Vector4 origin(MKGetF32(data, at), MKGetF32(data, at + 4), MKGetF32(data, at + 8), 0.0f);
    sWorldScene.sceneOrigin = origin;
    sWorldScene.hasSceneOrigin = 1;
    MKSetModelLoadOffset(kSceneOriginFactor * origin.x, kSceneOriginFactor * origin.y, kSceneOriginFactor * origin.z,
                         0.0f);
    return 1;
}

uint32_t LoadFloorOutline(const MKSceneBlockHeader *h, uint8_t *data, MKScene *)
{
    if (sWorldScene.currentFloor < 0) {
        MKPrintf(3, "Floor outline %s ignored: no room is loading\n", h->name);
        return 0;
    }
    const uint64_t size = h->dataSize;
    const uint64_t skipped = size >= 8 ? MKGetU32(data, 4) : 0;
    const uint64_t countAt = 8 + 4 * skipped;
    if (size < 8 || countAt + 4 > size) {
        MKPrintf(3, "Floor outline %s refused: no point count inside %u bytes\n", h->name,
                 static_cast<unsigned>(h->dataSize));
        return 0;
    }
    const uint64_t count = MKGetU32(data, countAt);
    if (countAt + 4 + 12 * count > size) {
        MKPrintf(3, "Floor outline %s refused: %llu points run past %u bytes\n", h->name,
                 static_cast<unsigned long long>(count), static_cast<unsigned>(h->dataSize));
        return 0;
    }
    if (count > kFloorPointsMax)
        MKPrintf(3, "Floor outline %s: %llu points, the %u after the first %u left out\n", h->name,
                 static_cast<unsigned long long>(count), static_cast<unsigned>(count - kFloorPointsMax),
                 static_cast<unsigned>(kFloorPointsMax));
    const uint32_t kept = count > kFloorPointsMax ? kFloorPointsMax : static_cast<uint32_t>(count);
    const float s = BlockScale();
    const Vector4 &o = *MKGetModelLoadOffset();
    const Vector4 &r = sWorldScene.roomOffset;
    FloorOutline &floor = sWorldScene.floors[sWorldScene.currentFloor];
    for (uint32_t i = 0; i < kept; i++) {
        const uint64_t at = countAt + 4 + 12ull * i;
        floor.points[i] = Vector4(MKGetF32(data, at) * s + o.x + r.x, MKGetF32(data, at + 4) * s + o.y + r.y,
                                  MKGetF32(data, at + 8) * s + o.z + r.z, FloorPointMark());
    }
    floor.count = kept;
    return 1;
}

void WorldSceneBlocksInstall()
{
    MKSceneRegisterBlock(MKSceneTag("COL"), LoadCollisionChunk, 1);
    MKSceneRegisterBlock(MKSceneTag("SCO"), SetSceneOrigin, 1);
    MKSceneRegisterBlock(MKSceneTag("PLS"), LoadFloorOutline, 1);
}
