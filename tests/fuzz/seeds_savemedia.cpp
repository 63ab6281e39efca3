/** @file seeds_savemedia.cpp Writes the seed corpus of the save-file fuzzer into the folder given: files
 *  from the save-media writer. */
#include <string>

#include "tests/fuzz/seed_file.h"
#include "tools/writers/savemedia_writer.h"

// Turns a spec into file bytes and passes on the result of WriteSeedFile, which is 1 only when
// every byte was written.
static int WriteSeed(const std::string &folder, int number, const SaveMediaWriterSpec &spec)
{
    std::vector<uint8_t> bytes = BuildSaveMediaFile(spec);
    return WriteSeedFile(folder, number, bytes.data(), bytes.size());
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::string folder = argv[1];
    SaveMediaWriterSpec empty;
    empty.description = "empty";
    SaveMediaWriterSpec small;
    small.description = "Layout with a branch line";
    small.day = 31, small.month = 12, small.year = 1999, small.hour = 23, small.minute = 59;
    small.data = {1, 2, 3, 4, 5, 6, 7, 8};
    SaveMediaWriterSpec full;
    full.description = std::string(40, 'D');
    full.data.assign(300, 0xA5);
    // The single & evaluates all its operands, so a failed write does not keep the other seeds
    // from being written; it only turns the exit code to 1.
    int ok = WriteSeed(folder, 1, empty) & WriteSeed(folder, 2, small) & WriteSeed(folder, 3, full);
    // Nine bytes of bare text that bypass BuildSaveMediaFile, so this seed has none of the
    // writer's structure.
    std::string shorter = "too short";
    ok &= WriteSeedFile(folder, 4, shorter.data(), shorter.size());
    return ok ? 0 : 1;
}
