/** @file seeds_scene.cpp Writes the seed corpus of the scene-loader fuzzer: scenes with models, a
 *  texture, string tables, a data block, padding and folders. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/scene_writer.h"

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
    SceneBlock raw{"STR", "raw", BuildStringTableRaw({0, 4, 0, 8}, std::string("abc\0def\0ghi", 11))};
    SceneBlock data{"DID", "rig", BuildDataBlock(2, {1, 2, 3, 4, 5})};
    return WriteSeeds(argv[1], {BuildScene({model, lod, texture, strings, raw, data}, 0x10, 12),
                                BuildScene({strings, data}), BuildScene({})});
}
