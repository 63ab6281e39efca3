/** @file fuzz_worldblocks.cpp Fuzzes the railway's "COL", "SCO" and "PLS" handlers.
 *  Input: the block header's model number (4 bytes), then the block data, given to all three handlers
 *  against a scene of three models. A tree that is kept must fit its data and walk to an end; an
 *  outline never holds more than 64 points. */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/mk_log.h"
#include "engine/render/mk_model.h"
#include "railway/world/world_scene_blocks.h"

static MKScene *Scene()
{
    static MKScene scene;
    static int32_t models[3];
    static bool ready = false;
    if (!ready) {
        MKSetLogLevel(-2);
        MKModelTableInit(8);
        std::memset(&scene, 0, sizeof scene);
        for (int32_t &m : models)
            m = MKModelAlloc();
        scene.firstModel = static_cast<uint32_t>(models[0]);
        scene.models = models;
        scene.modelCount = 3;
        ready = true;
    }
    return &scene;
}

/** Hands the data to one handler in a buffer of its own, as the loader does. */
static void Run(MKSceneBlockFn fn, const uint8_t *data, size_t size, uint32_t word)
{
    std::vector<uint8_t> copy(data, data + size);
    copy.resize(size + 72);
    MKSceneBlockHeader h = {};
    h.dataSize = static_cast<uint32_t>(size);
    h.word = word;
    fn(&h, copy.data(), Scene());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > (1u << 20))
        return 0;
    MKScene *scene = Scene();
    WorldSceneReset();
    MKSetModelLoadScale(0.02f);
    MKSetModelLoadOffset(0, 0, 0, 0);
    WorldSceneSetFloor(static_cast<int32_t>(data[0] % 6), Vector4(0, 50, 0, 0));
    uint32_t word;
    std::memcpy(&word, data, 4);
    const uint8_t *block = data + 4;
    const size_t bytes = size - 4;
    Run(LoadCollisionChunk, block, bytes, word);
    Run(SetSceneOrigin, block, bytes, word);
    Run(LoadFloorOutline, block, bytes, word);
    const WorldSceneData &d = GetWorldSceneData();
    for (int h = 1; h <= static_cast<int>(kWorldModelsMax); h++) {
        const CollisionNode *tree = GetCollisionBlock(h);
        if (!tree)
            continue;
        if (h < static_cast<int>(scene->firstModel) || h >= static_cast<int>(scene->firstModel) + scene->modelCount)
            abort();
        const uint32_t n = d.modelInfo[h - 1].collisionNodes;
        if (d.modelInfo[h - 1].collision != tree || n < 1 || n > (bytes - 4) / kCollisionNodeBytes)
            abort();
        for (uint32_t i = 0; i < n; i++)
            if ((tree[i].firstChild && (tree[i].firstChild <= i || tree[i].firstChild >= n)) ||
                (tree[i].secondChild && (tree[i].secondChild <= i || tree[i].secondChild >= n)))
                abort();
    }
    for (const FloorOutline &f : d.floors)
        if (f.count > kFloorPointsMax)
            abort();
    return 0;
}
