/** @file seeds_fmp.cpp Writes the seed corpus of the font fuzzer: the sample font in every version. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/font_writer.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    return WriteSeeds(argv[1], {SampleFmp(0), SampleFmp(1), SampleFmp(2)});
}
