/** @file seeds_scene.cpp Writes the seed corpus of the scene-loader fuzzer: scenes with models, a
 *  texture, string tables, a data block, padding and folders, a small track scene and a skinned arm. */
#include "engine/core/mk_hash.h"
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/font_writer.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/skin_scene_writer.h"
#include "tools/writers/track_scene_writer.h"

// Builds a set of named blocks once and combines them into several scenes, from one with no blocks
// to one with six. Blocks that refer to each other by name, such as the flare and its texture, are
// put in the same scene.
int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    SceneBlock model{"MDL", "house", BuildNgm(SampleNgm())};
    model.folder = 1;
    SceneBlock lod{"LOD", "house_far", BuildNgm(SampleNgm())};
    lod.word = 1;
    SceneBlock texture{"TXT", "bricks", BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4))};
    texture.user = 3;
    texture.folder = 2;
    SceneBlock strings{"STR", "text", BuildStringTable({"one", "t~do", ""})};
    strings.padding = 6;
    // The length 11 has to be given because the text contains zero bytes; without it the string
    // would end after "abc". In these bytes "def" starts at 4 and "ghi" at 8, and 0 appears twice
    // in the list.
    SceneBlock raw{"STR", "raw", BuildStringTableRaw({0, 4, 0, 8}, std::string("abc\0def\0ghi", 11))};
    SceneBlock data{"DID", "rig", BuildDataBlock(2, {1, 2, 3, 4, 5})};
    // Must come before the MKSHash call below, so that the flare's hash of "bricks" is made in
    // mode 6, the mode the renderer's fuzz set-up also selects.
    MKSSetHashMode(6);
    const float at[3] = {1, 2, 3}, towards[4] = {0, 1, 0, 0};
    SceneBlock flare{"FLR", "glow", BuildFlareBlock(at, towards, 2, 0xFFFFFFFFu, 1, 0, 0, MKSHash("bricks"))};
    flare.word = 1;
    // The page and the font share the name "hud000", and the page is placed before the font in the
    // scene.
    SceneBlock page{"TXT", "hud000", BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4))};
    SceneBlock font{"FNT", "hud000", SampleFmp(2)};
    return WriteSeeds(argv[1],
                      {BuildScene({model, lod, texture, strings, raw, data}, 0x10, 12), BuildScene({strings, data}),
                       BuildScene({}), BuildScene({model, texture, flare, page, font}), BuildTrackScene(1, 1, 1),
                       BuildScene(SkinArmBlocks("arm", 1.0f, 2.0f))});
}
