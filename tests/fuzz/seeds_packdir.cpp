/** @file seeds_packdir.cpp Writes the seed corpus of the packed-file fuzzer into the folder given. */
#include "engine/core/mk_hash.h"
#include "tools/writers/pack_writer.h"

#include <cstdio>
#include <string>
#include <vector>

// Copies the characters without the closing zero, so "second" gives six bytes.
static std::vector<uint8_t> Text(const char *s)
{
    return std::vector<uint8_t>(s, s + std::string(s).size());
}

// Joins two pack files into one seed: the size of data in four bytes, then data, then patch. The
// size marks where patch begins; with an empty patch the seed ends right after data.
static void WriteSeed(const std::string &folder, int number, const std::vector<uint8_t> &data,
                      const std::vector<uint8_t> &patch)
{
    std::vector<uint8_t> seed(4);
    uint32_t n = (uint32_t)data.size();
    // Low byte first: a size of 300 is stored as 44, 1, 0, 0.
    for (int i = 0; i < 4; i++)
        seed[(size_t)i] = (uint8_t)(n >> (8 * i));
    seed.insert(seed.end(), data.begin(), data.end());
    seed.insert(seed.end(), patch.begin(), patch.end());
    std::string path = folder + "/seed" + std::to_string(number);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(seed.data(), 1, seed.size(), f);
    fclose(f);
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    MKSSetHashMode(6);
    std::vector<PackWriterEntry> entries = {
        {"a", Text("first entry")}, {"b", Text("second")}, {"scenes\\track.msf", Text("track scene")}};
    // The name "b" is also in entries, so seed 3 holds the same name in both packs with different
    // text, while seed 4 has it in the patch alone.
    std::vector<PackWriterEntry> patch = {{"b", Text("patched second")}};
    std::vector<uint8_t> none;
    WriteSeed(argv[1], 1, BuildPackFile(entries, 1), none);
    WriteSeed(argv[1], 2, BuildPackFile(entries, 0), none);
    WriteSeed(argv[1], 3, BuildPackFile(entries, 1), BuildPackFile(patch, 1));
    WriteSeed(argv[1], 4, BuildPackFile({}, 1), BuildPackFile(patch, 0));
    return 0;
}
