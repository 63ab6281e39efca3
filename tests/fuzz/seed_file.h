/** @file seed_file.h Writing one seed file of a fuzz corpus. */
#pragma once

#include <cstdio>
#include <string>

/**
 * Writes bytes as folder/seed<number>.
 * @return 1 when the whole file was written
 */
inline int WriteSeedFile(const std::string &folder, int number, const void *data, size_t size)
{
    std::string path = folder + "/seed" + std::to_string(number);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    size_t written = std::fwrite(data, 1, size, f);
    return std::fclose(f) == 0 && written == size;
}
