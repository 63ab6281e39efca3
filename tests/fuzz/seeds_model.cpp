/** @file seeds_model.cpp Seed corpus of the model-image fuzzer: new-style images of several
 *  vertex layouts and old-style images of every skin form. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/model_samples.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    NgmModel named = SampleNgm(1 | 2 | 8 | 64 | 128);
    named.nodeNames = {"root", "arm"};
    OldModel engineFrame = SampleOldModel();
    engineFrame.flags = 1;
    return WriteSeeds(argv[1], {BuildNgm(SampleNgm()), BuildNgm(named), BuildNgm(SampleNgm(4 | 8)),
                                BuildOldModel(SampleOldModel()), BuildOldModel(engineFrame),
                                BuildOldModel(SampleOldModel(0xBBBBCCCCu)), BuildOldModel(SampleOldModel(2))});
}
