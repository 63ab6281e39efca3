/** @file bench_picture.h Writes a frame read back from the device as a PPM picture, for a person to look at what a
 *  benchmark drew. */
#pragma once

#include <cstdint>
#include <cstdio>

/** Writes width x height ARGB pixels, top row first as the device reads them back; nothing when the file cannot be
 * made. */
inline void BenchWritePicture(const char *path, const uint32_t *argb, uint32_t width, uint32_t height)
{
    FILE *f = std::fopen(path, "wb");
    if (f == nullptr)
        return;
    std::fprintf(f, "P6 %u %u 255\n", width, height);
    for (size_t i = 0; i < size_t(width) * height; i++) {
        const unsigned char rgb[3] = {(unsigned char)(argb[i] >> 16), (unsigned char)(argb[i] >> 8),
                                      (unsigned char)argb[i]};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}
