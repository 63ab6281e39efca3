/** @file seeds_sceneblocks.cpp Writes the seed corpus of the string-table and data-block fuzzer. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/scene_writer.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    return WriteSeeds(argv[1], {BuildStringTable({"one", "t~do", ""}),
                                BuildStringTableRaw({0, 4, 0, 8}, std::string("abc\0def\0ghi", 11)),
                                BuildStringTableRaw({-1, 0}, "x"), BuildDataBlock(2, {1, 2, 3, 4, 5})});
}
