/** @file seeds_skeleton_image.cpp Writes the seed corpus of the skeleton-image fuzzer into the folder given. */
#include "tests/fuzz/sk_seeds.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    int n = 0;
    for (const auto &file : SkSeedSkeletonFiles())
        if (!SkWriteSeed(argv[1], ++n, file))
            return 1;
    return 0;
}
