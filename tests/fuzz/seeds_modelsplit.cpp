/** @file seeds_modelsplit.cpp Seed corpus of the split-model fuzzer: lengths, then the three files. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/model_samples.h"

// Puts two 4-byte lengths, of hdr and vtx, before the three files joined end to end. The xbx part
// needs no length, since it is whatever remains.
static std::vector<uint8_t> Pack(const SplitFiles &f)
{
    std::vector<uint8_t> out(8);
    uint32_t lengths[2] = {(uint32_t)f.hdr.size(), (uint32_t)f.vtx.size()};
    // Low byte first: i = 5 takes bits 8 to 15 of the vtx length.
    for (int i = 0; i < 8; i++)
        out[(size_t)i] = (uint8_t)(lengths[i / 4] >> (8 * (i % 4)));
    out.insert(out.end(), f.hdr.begin(), f.hdr.end());
    out.insert(out.end(), f.vtx.begin(), f.vtx.end());
    out.insert(out.end(), f.xbx.begin(), f.xbx.end());
    return out;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    return WriteSeeds(argv[1], {Pack(SampleSplit(0)), Pack(SampleSplit(1))});
}
