/** @file seeds_p32.cpp Seed corpus of the .p32 fuzzer: small images, keyed and bump ones. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/model_samples.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    TexturePalette keyed = SamplePalette();
    keyed.rgba[0] = 255, keyed.rgba[1] = 0, keyed.rgba[2] = 255;
    return WriteSeeds(argv[1],
                      {BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4)), BuildP32(8, 2, keyed, SamplePixels(8, 2)),
                       BuildP32(2, 2, SamplePalette(), SamplePixels(4, 2))});
}
