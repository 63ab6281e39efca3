/** @file seeds_mmp.cpp Seed corpus of the .mmp fuzzer: a three-level chain and a bump chain. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/model_samples.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    TexturePalette palette = SamplePalette();
    std::vector<MmpLevel> chain = {
        {4, 4, SamplePixels(4, 4), &palette}, {2, 2, SamplePixels(2, 2), nullptr}, {1, 1, SamplePixels(1, 1), nullptr}};
    std::vector<MmpLevel> bump = {{2, 2, SamplePixels(4, 2), nullptr}, {1, 1, SamplePixels(2, 1), nullptr}};
    return WriteSeeds(argv[1], {BuildMmp(chain), BuildMmp(bump)});
}
