/** @file seeds_d3dx.cpp Seed corpus of the image-file fuzzer: one small image in each file kind. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "tests/fuzz/seeds_write.h"

// The stb writers hand their output over in pieces of any size, so this callback adds each piece
// to the end of the vector passed as context. main gives each format a vector of its own, which
// keeps the four files apart until WriteSeeds stores them.
static void Append(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    uint8_t rgba[4 * 4 * 4];
    // Red climbs from 0 to 240 while green falls from 255 to 15; pixels 0 to 7, the upper two
    // rows, are opaque and the rest have alpha 128.
    for (int i = 0; i < 16; i++) {
        rgba[i * 4] = (uint8_t)(i * 16);
        rgba[i * 4 + 1] = (uint8_t)(255 - i * 16);
        rgba[i * 4 + 2] = 80;
        rgba[i * 4 + 3] = (uint8_t)(i < 8 ? 255 : 128);
    }
    std::vector<std::vector<uint8_t>> seeds(4);
    stbi_write_png_to_func(Append, &seeds[0], 4, 4, 4, rgba, 16);
    stbi_write_bmp_to_func(Append, &seeds[1], 4, 4, 4, rgba);
    stbi_write_tga_to_func(Append, &seeds[2], 4, 4, 4, rgba);
    stbi_write_jpg_to_func(Append, &seeds[3], 4, 4, 3, rgba, 90);
    return WriteSeeds(argv[1], seeds);
}
