/** @file seeds_swaprecord.cpp Writes the seed corpus of the record converter's fuzz target: descriptors of the shapes
 *  the loaders use (plain fields, a counted array, a repeat group) with records that fit them. */
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

static void WriteSeed(const std::string &folder, const char *name, const std::vector<int16_t> &pairs,
                      const std::vector<uint8_t> &record)
{
    std::string path = folder + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    uint8_t count = (uint8_t)(pairs.size() / 2);
    fwrite(&count, 1, 1, f);
    for (int16_t v : pairs)
        fwrite(&v, sizeof v, 1, f); // the fuzz target reads them in the machine's order
    fwrite(record.data(), 1, record.size(), f);
    fclose(f);
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    WriteSeed(folder, "plain", {2, 4, 1, 2}, std::vector<uint8_t>(10, 0x11));
    // A count kept in variable 0, then that many 4-byte fields.
    WriteSeed(folder, "counted", {-1, 4, -256, 4}, {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Two fields repeated three times as a group.
    WriteSeed(folder, "group", {1, 2, 1, 4, 3, -1}, std::vector<uint8_t>(24, 0x22));
    return 0;
}
