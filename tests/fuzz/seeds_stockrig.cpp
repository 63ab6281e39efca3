/** @file seeds_stockrig.cpp Writes the seed corpus of the rig fuzzer into the folder given: rigs from the rig writer.
 */
#include <cstdio>
#include <string>

#include "tools/writers/rig_writer.h"

// Describes three rigs as specs, has each built into text and writes it as a numbered seed file,
// with exit status 0 when all three are written in full.
static int WriteSeed(const std::string &folder, int number, const RigWriterSpec &spec)
{
    std::string text = BuildRigText(spec);
    std::string path = folder + "/seed" + std::to_string(number);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    size_t written = fwrite(text.data(), 1, text.size(), f);
    // The close comes first in the test, so the file is closed after a short write too, and an
    // error in flushing buffered bytes counts as failure.
    return fclose(f) == 0 && written == text.size();
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::string folder = argv[1];
    RigWriterSpec coach;
    coach.bodyIds = {0x10, 0x11};
    coach.groups = {{0x12, {0x13, 0x14, 0x15, 0x16}, 0}, {0x17, {0x18, 0x19, 0x1A, 0x1B}, 0}};
    RigWriterSpec steam;
    steam.bodyIds = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
    // The ids run from 0x10 to 0x1F without a repeat; the middle group has 0 in its first place.
    steam.groups = {{0x16, {0x17, 0x18}, 0}, {0, {0x19, 0x1A, 0x1B, 0x1C}, 1}, {0x1D, {0x1E, 0x1F}, 0}};
    steam.motion = {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {3, 4}};
    RigWriterSpec shifted = steam;
    shifted.countShifted = shifted.comments = shifted.carriageReturns = 1;
    shifted.lastLineFeed = 0;
    int ok = WriteSeed(folder, 1, coach) & WriteSeed(folder, 2, steam) & WriteSeed(folder, 3, shifted);
    return ok ? 0 : 1;
}
