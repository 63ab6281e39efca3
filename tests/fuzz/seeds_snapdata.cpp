/** @file seeds_snapdata.cpp Writes the seed corpus of the snap-point fuzzer into the folder given: blocks from the
 *  snap writer. */
#include <string>

#include "tests/fuzz/seed_file.h"
#include "tools/writers/snap_writer.h"

// Describes four snap blocks as specs, has each built into text and writes it as a numbered seed.
static int WriteSeed(const std::string &folder, int number, const SnapWriterSpec &spec)
{
    std::string text = BuildSnapText(spec);
    return WriteSeedFile(folder, number, text.data(), text.size());
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::string folder = argv[1];
    SnapWriterSpec fence;
    fence.points = {{5, 0, 1, 0}, {-5, 0, -1, 0}};
    SnapWriterSpec junction;
    junction.points = {{0, 4, 0, 1}, {4, 0, 3, 0.5f}, {-4, 0, -2, 0}, {0, -4, 0.1f, -7}};
    junction.comments = junction.carriageReturns = true;
    junction.lastLineFeed = false;
    SnapWriterSpec crowded;
    for (int k = 0; k < 9; k++)
        crowded.points.push_back({static_cast<float>(k), 1.5f, 1, 1});
    SnapWriterSpec shortBlock = fence;
    // Holds the two points of fence but overrides the count with 3, one more than there are.
    shortBlock.countOverride = 3;
    // With & instead of &&, every seed is tried even when another fails, and one 0 is enough for
    // exit status 1.
    int ok = WriteSeed(folder, 1, fence) & WriteSeed(folder, 2, junction) & WriteSeed(folder, 3, crowded) &
             WriteSeed(folder, 4, shortBlock);
    return ok ? 0 : 1;
}
