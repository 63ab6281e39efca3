/** @file fuzz_scene.cpp Fuzz target for the scene loader: the input is written as a scene file and loaded. Whatever it
 *  holds, a load either succeeds with every list inside its capacity or is refused with its record and everything its
 *  blocks made given back; every string a table answers ends inside its copy. */
#include "animation/mk_skin.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_sprite.h"
#include "platform/files/files.h"
#include "tests/fuzz/render_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string FuzzFolder()
{
    static std::string folder = [] {
        char pattern[] = "/tmp/cmx2-fuzz-scene-XXXXXX";
        std::string path = mkdtemp(pattern) ? pattern : "/tmp";
        FilesSetWorkingFolder(path.c_str());
        return path;
    }();
    return folder;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::string path = FuzzFolder() + "/fuzz.MSF";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
    RenderFuzzBegin();
    MKFontInstall();
    MKSpriteInstall();
    MKFontSetCount(0);
    MKFlareSetCount(0);
    MKSkinInstall();
    MKSkinSystemInit();
    const int models = MKModelCount(), textures = MKTextureCount(), fonts = MKFontCount(), flares = MKFlareCount();
    MKScene *s = nullptr;
    int ok = MKSceneLoad("fuzz.msf", &s);
    if (ok) {
        if (s->modelCount > MK_SCENE_LIST_MAX || s->textureCount > MK_SCENE_LIST_MAX || s->stringCount > 8)
            abort();
        for (int t = 1; t <= s->stringCount; t++)
            for (int i = 0; i < 64; i++)
                if (strlen(MKSceneGetString(s, t, i)) >= s->stringSize[t - 1])
                    abort();
        for (int folder = 0; folder < MK_SCENE_FOLDERS_MAX; folder++)
            MKSceneGetModel(s, folder, 0), MKSceneGetTexture(s, folder, 0);
    } else if (MKSceneCount() != 0 || MKModelCount() != models || MKTextureCount() != textures ||
               MKFontCount() != fonts || MKFlareCount() != flares) {
        abort();
    }
    MKScenesReset();
    MKSkinSystemReset();
    RenderFuzzEnd();
    return 0;
}
