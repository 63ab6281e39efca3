/** @file fuzz_sceneblocks.cpp Fuzz target for the string-table and data-block handlers on their own: the input is the
 *  block data. A table is either refused with nothing kept or kept with every string ending inside it. */
#include "engine/core/mk_log.h"
#include "engine/scene/mk_scene.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int quiet = MKSetLogLevel(-2);
    (void)quiet;
    if (size > (1u << 20))
        return 0;
    static MKScene scene;
    memset(&scene, 0, sizeof scene);
    std::vector<uint8_t> copy(data, data + size);
    MKSceneBlockHeader h{};
    h.dataSize = (uint32_t)size;
    MKSceneBlockStrings(&h, copy.data(), &scene);
    MKSceneBlockData(&h, copy.data(), &scene);
    if (scene.stringCount > 1 || scene.dataCount > 1)
        abort();
    if (scene.dataCount && scene.dataSize[0] > size)
        abort();
    for (int i = 0; scene.stringCount && i < 300; i++) {
        const char *text = MKSceneGetString(&scene, 1, i);
        if (text[0] != '@' &&
            (text < (const char *)scene.strings[0] || text + strlen(text) >= (const char *)scene.strings[0] + size))
            abort();
    }
    MKSceneFree(&scene);
    return 0;
}
