/** @file texture_writer.h Writers of the engine's palettised texture images (.p32 and .mmp). */
#pragma once

#include <cstdint>
#include <vector>

/** A 256-entry palette as R, G, B, A bytes. */
struct TexturePalette {
    uint8_t rgba[1024];
};

/** A .p32 image: header, the palette as R, G, B, A bytes, then width x height indices (or, for a
 *  bump image, the bytes given). */
std::vector<uint8_t> BuildP32(int width, int height, const TexturePalette &palette, const std::vector<uint8_t> &pixels);

/** One level of a .mmp image; a level with a palette stores it as 256 ARGB words. */
struct MmpLevel {
    uint32_t width, height;
    std::vector<uint8_t> texels;   ///< indices, or (du, dv) pairs
    const TexturePalette *palette; ///< null: no palette on this level
};

/** A .mmp image: magic, level count, and the level records in order. */
std::vector<uint8_t> BuildMmp(const std::vector<MmpLevel> &levels);

/** The block means of a palettised level-0 image: level k of a w x h image, as ARGB words. */
std::vector<uint32_t> MipMeans(const TexturePalette &palette, const std::vector<uint8_t> &pixels, int width, int height,
                               int level);

/** A 24-bit uncompressed .bmp image of width x height pixels given top row first as 0xRRGGBB words. */
std::vector<uint8_t> BuildBmp24(int width, int height, const std::vector<uint32_t> &rgb);
