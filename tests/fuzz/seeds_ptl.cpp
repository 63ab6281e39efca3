/** @file seeds_ptl.cpp Writes the seed corpus of the PTL fuzzer: the steam template in both
 *  versions, short and long entries, and a chain of three. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/particle_writer.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    PtlBlock v2;
    v2.entries.push_back(SteamTemplate("fx\\steam.tga"));
    PtlBlock v1 = v2;
    v1.version = 1;
    PtlBlock chain = v2;
    chain.attachFlags = 3;
    chain.entries.push_back(SteamTemplate("puff"));
    chain.entries.back().blendMode = 1;
    chain.entries.back().flags = 0x1A; // carried, one-shot, streaks
    chain.entries.push_back(SteamTemplate("spark"));
    chain.entries.back().columnsLog2 = 2;
    chain.entries.back().rowsLog2 = 1;
    chain.entries.back().animSpeed = 300;
    chain.entries.back().animMode = 1;
    chain.entries.back().bone = 1;
    PtlBlock shortEntries = chain, longEntries = chain;
    shortEntries.entrySize = 300;
    longEntries.entrySize = 500;
    return WriteSeeds(argv[1], {BuildPtlBlock(v2), BuildPtlBlock(v1), BuildPtlBlock(chain), BuildPtlBlock(shortEntries),
                                BuildPtlBlock(longEntries)});
}
