/** @file seeds_skeleton_stream.cpp Writes the seed corpus of the saved-skeleton fuzzer: the seed
 *  skeleton files saved as Save writes them. */
#include "tests/fuzz/sk_seeds.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    int n = 0;
    for (auto file : SkSeedSkeletonFiles()) {
        SkCoreSkeleton skeleton;
        if (!skeleton.ParseImage(file.data(), file.size()))
            return 1;
        SkMemoryWriteStream saved;
        skeleton.Save(saved);
        if (!SkWriteSeed(argv[1], ++n, saved.data))
            return 1;
    }
    return 0;
}
