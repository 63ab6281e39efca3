/** @file texture_writer.cpp Writers of .p32 and .mmp images. */
#include "tools/writers/texture_writer.h"

#include "tools/writers/byte_writer.h"

// Serialises palettised images and plain bitmaps into byte vectors, writing each field at an
// explicit offset through a local ByteWriter. The functions share no state and can be called in
// any order. MipMeans is the only one that writes no file image: it computes averaged colours from
// the same palette and index data that BuildP32 takes.
std::vector<uint8_t> BuildP32(int width, int height, const TexturePalette &palette, const std::vector<uint8_t> &pixels)
{
    ByteWriter w;
    w.U16(4, (uint32_t)width);
    w.U16(6, (uint32_t)height);
    w.Bytes(18, palette.rgba, 1024);
    w.Bytes(1042, pixels.data(), pixels.size());
    return w.bytes;
}

// The cursor starts after the 8-byte header and moves past each record, so a level's position
// depends on all those before it. A 4 x 4 palettised level takes 12 + 1024 + 16 bytes, which puts
// the next level at 1060.
std::vector<uint8_t> BuildMmp(const std::vector<MmpLevel> &levels)
{
    ByteWriter w;
    w.U16(0, 0xB00B);
    w.U16(2, (uint32_t)levels.size());
    w.U32(4, 0);
    size_t at = 8;
    for (const MmpLevel &level : levels) {
        w.U16(at, 0);
        // The entry count also tells whether a palette follows: 0 means the texels start right
        // after the 12-byte level header.
        w.U16(at + 2, level.palette ? 256 : 0);
        // Height comes before width here, the reverse of BuildP32.
        w.U32(at + 4, level.height);
        w.U32(at + 8, level.width);
        at += 12;
        if (level.palette) {
            for (int i = 0; i < 256; i++) {
                const uint8_t *e = level.palette->rgba + i * 4;
                // ARGB words: bytes blue, green, red, alpha.
                w.U8(at + i * 4, e[2]);
                w.U8(at + i * 4 + 1, e[1]);
                w.U8(at + i * 4 + 2, e[0]);
                w.U8(at + i * 4 + 3, e[3]);
            }
            at += 1024;
        }
        w.Bytes(at, level.texels.data(), level.texels.size());
        at += level.texels.size();
        w.Reserve(at);
    }
    return w.bytes;
}

// Averages palette colours, not indices, and works straight from level 0, so rounding does not
// build up from level to level.
std::vector<uint32_t> MipMeans(const TexturePalette &palette, const std::vector<uint8_t> &pixels, int width, int height,
                               int level)
{
    // Each side stops at 1: an 8 x 2 image at level 2 gives 2 x 1, each texel averaging a 4 x 2
    // block.
    int lw = width >> level ? width >> level : 1, lh = height >> level ? height >> level : 1;
    int bx = width / lw, by = height / lh;
    std::vector<uint32_t> out((size_t)lw * lh);
    for (int y = 0; y < lh; y++)
        for (int x = 0; x < lw; x++) {
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < by; j++)
                for (int i = 0; i < bx; i++) {
                    const uint8_t *e = palette.rgba + pixels[(size_t)(y * by + j) * width + x * bx + i] * 4;
                    for (int k = 0; k < 4; k++)
                        sum[k] += e[k];
                }
            uint32_t n = (uint32_t)(bx * by);
            // The palette holds R, G, B, A, so alpha (sum[3]) moves to the top byte; the divisions
            // round down.
            out[(size_t)y * lw + x] = (sum[3] / n) << 24 | (sum[0] / n) << 16 | (sum[1] / n) << 8 | (sum[2] / n);
        }
    return out;
}

std::vector<uint8_t> BuildBmp24(int width, int height, const std::vector<uint32_t> &rgb)
{
    // BMP rows are padded to a multiple of 4 bytes: width 2 needs 6 and takes 8.
    const size_t row = ((size_t)width * 3 + 3) & ~(size_t)3;
    ByteWriter w;
    w.Text(0, "BM", 2);
    // Pixels start at 54, after the 14-byte file header and the 40-byte info header.
    w.U32(2, (uint32_t)(54 + row * (size_t)height));
    w.U32(10, 54);
    w.U32(14, 40);
    w.U32(18, (uint32_t)width);
    w.U32(22, (uint32_t)height);
    w.U16(26, 1);
    w.U16(28, 24);
    w.U32(34, (uint32_t)(row * (size_t)height));
    w.U32(38, 2835);
    w.U32(42, 2835);
    w.Reserve(54 + row * (size_t)height);
    for (int y = 0; y < height; y++) {
        const size_t at = 54 + row * (size_t)(height - 1 - y); // rows are stored bottom first
        for (int x = 0; x < width; x++) {
            const uint32_t c = rgb[(size_t)y * width + x];
            // BMP stores blue first; the top byte of the word is ignored.
            w.U8(at + 3 * (size_t)x, c & 255);
            w.U8(at + 3 * (size_t)x + 1, (c >> 8) & 255);
            w.U8(at + 3 * (size_t)x + 2, (c >> 16) & 255);
        }
    }
    return w.bytes;
}
