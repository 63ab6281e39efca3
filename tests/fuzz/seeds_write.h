/** @file seeds_write.h Writes numbered seed files into a corpus folder. */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/* Writes the blocks in list order as seed1, seed2 and so on; gives 1 at the first file that will
   not open, else 0, to serve as main's exit status. */
inline int WriteSeeds(const char *folder, const std::vector<std::vector<uint8_t>> &seeds)
{
    int number = 0;
    for (const std::vector<uint8_t> &seed : seeds) {
        std::string path = std::string(folder) + "/seed" + std::to_string(++number);
        FILE *f = fopen(path.c_str(), "wb");
        if (!f)
            return 1;
        fwrite(seed.data(), 1, seed.size(), f);
        fclose(f);
    }
    return 0;
}
