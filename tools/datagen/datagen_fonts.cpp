/** @file datagen_fonts.cpp The three interface fonts, rasterised from DejaVu Sans with FreeType.
 *
 * Glyphs are rendered at twice their metric size so that text stays sharp on a 1280 x 800
 * screen, packed row by row onto 256 x 256 pages. Each page is palettised: entry i of its
 * palette is the font's colour with alpha i, and every texel is its glyph coverage. Glyph 128
 * is the badge disc the interface draws numbers on; the generator draws it itself.
 */
#include <freetype/freetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/font_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

const char *const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kPage = 256;
constexpr int kMaxPages = 4;

struct FontStyle {
    const char *name; ///< file stem below textures\fonts
    int lineHeight;   ///< metric pixels at size 256
    uint8_t r, g, b;
};

const FontStyle kStyles[] = {
    {"yellow000", 22, 255, 214, 40},
    {"smallwhite000", 14, 255, 255, 255},
    {"gray000", 18, 168, 168, 168},
};

/** Rows of glyph bitmaps on pages, filled left to right, top to bottom. */
struct PagePacker {
    std::vector<std::vector<uint8_t>> pages;
    int x = 1, y = 1, rowHeight = 0;

    /** Places a w x h bitmap; returns the page, or -1 when the pages are full. */
    int Place(int w, int h, int *px, int *py)
    {
        if (pages.empty())
            pages.emplace_back(kPage * kPage, 0);
        if (x + w + 1 > kPage) {
            x = 1;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        if (y + h + 1 > kPage) {
            if ((int)pages.size() >= kMaxPages)
                return -1;
            pages.emplace_back(kPage * kPage, 0);
            x = y = 1;
            rowHeight = 0;
        }
        *px = x;
        *py = y;
        x += w + 1;
        if (h > rowHeight)
            rowHeight = h;
        return (int)pages.size() - 1;
    }
};

void Blit(std::vector<uint8_t> &page, int px, int py, const uint8_t *src, int w, int h, int pitch)
{
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            page[(size_t)(py + j) * kPage + px + i] = src[j * pitch + i];
}

/** A filled disc with a soft edge, coverage 0 to 255. */
std::vector<uint8_t> Disc(int size)
{
    std::vector<uint8_t> out((size_t)size * size);
    const float c = size / 2.0f, radius = size / 2.0f - 0.5f;
    for (int j = 0; j < size; j++)
        for (int i = 0; i < size; i++) {
            float d = std::hypot(i + 0.5f - c, j + 0.5f - c);
            float cover = radius + 0.5f - d;
            out[(size_t)j * size + i] = (uint8_t)(cover >= 1 ? 255 : cover <= 0 ? 0 : std::lround(cover * 255));
        }
    return out;
}

int WriteFont(const char *root, FT_Library library, const FontStyle &style)
{
    FT_Face face;
    if (FT_New_Face(library, kFontFile, 0, &face))
        return 0;
    const int metric = style.lineHeight;
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)(2 * metric * 0.8)); // 2x: glyph em of 0.8 line height
    std::vector<FontWriterGlyph> glyphs(223);
    PagePacker packer;
    for (int code = 33; code <= 255; code++) {
        FontWriterGlyph &g = glyphs[code - 33];
        if (code == 128) {
            int size = 2 * (metric * 3 / 4);
            std::vector<uint8_t> disc = Disc(size);
            int px, py, page = packer.Place(size, size, &px, &py);
            if (page < 0)
                return 0;
            Blit(packer.pages[page], px, py, disc.data(), size, size, size);
            g = {px / (float)kPage,
                 py / (float)kPage,
                 size / (float)kPage,
                 size / (float)kPage,
                 (int16_t)(size / 2 + 2),
                 (int16_t)(size / 2),
                 (int16_t)(size / 2 - metric / 8),
                 (uint16_t)page,
                 {}};
            continue;
        }
        if (code >= 127 && code < 160)
            continue;
        FT_UInt index = FT_Get_Char_Index(face, (FT_ULong)code);
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            continue;
        const FT_Bitmap &bm = face->glyph->bitmap;
        const int w = (int)bm.width, h = (int)bm.rows;
        g.advance = (int16_t)std::lround(face->glyph->advance.x / 64.0 / 2.0);
        if (w <= 0 || h <= 0)
            continue;
        // The quad is as wide as the advance, so the slot spans the advance and any overhang.
        const int left = face->glyph->bitmap_left;
        const int x0 = left < 0 ? left : 0, x1 = std::max(2 * (int)g.advance, left + w);
        int px, py, page = packer.Place(x1 - x0, h, &px, &py);
        if (page < 0)
            return 0;
        Blit(packer.pages[page], px + left - x0, py, bm.buffer, w, h, bm.pitch);
        g.u = px / (float)kPage;
        g.v = py / (float)kPage;
        g.width = (x1 - x0) / (float)kPage;
        g.height = h / (float)kPage;
        g.height16 = (int16_t)std::lround(h / 2.0);
        g.rise = (int16_t)std::lround(face->glyph->bitmap_top / 2.0);
        g.page = (uint16_t)page;
    }
    if (FT_HAS_KERNING(face)) {
        int pairs = 0;
        for (int a = 33; a <= 255; a++)
            for (int b = 33; b <= 255 && pairs < 2704; b++) {
                FT_Vector k;
                FT_UInt ia = FT_Get_Char_Index(face, (FT_ULong)a), ib = FT_Get_Char_Index(face, (FT_ULong)b);
                if (!ia || !ib || FT_Get_Kerning(face, ia, ib, FT_KERNING_DEFAULT, &k))
                    continue;
                long adjust = std::lround(k.x / 64.0 / 2.0);
                if (adjust && adjust >= -128 && adjust <= 127) {
                    glyphs[a - 33].kerning.push_back({(uint8_t)b, (int8_t)adjust});
                    pairs++;
                }
            }
    }
    FT_Done_Face(face);
    TexturePalette palette;
    for (int i = 0; i < 256; i++) {
        palette.rgba[4 * i] = style.r;
        palette.rgba[4 * i + 1] = style.g;
        palette.rgba[4 * i + 2] = style.b;
        palette.rgba[4 * i + 3] = (uint8_t)i;
    }
    std::string stem = std::string("textures\\fonts\\") + style.name;
    stem.resize(stem.size() - 3);
    for (size_t p = 0; p < packer.pages.size(); p++) {
        char number[8];
        snprintf(number, sizeof number, "%03d", (int)p);
        if (!DatagenWriteFile(root, (stem + number + ".p32").c_str(), BuildP32(kPage, kPage, palette, packer.pages[p])))
            return 0;
    }
    std::vector<uint8_t> image = BuildFmp(2, (uint16_t)packer.pages.size(), (uint16_t)metric, glyphs);
    return DatagenWriteFile(root, (stem + "000.FMP").c_str(), image);
}

} // namespace

int DatagenFonts(const char *root)
{
    FT_Library library;
    if (FT_Init_FreeType(&library))
        return 0;
    int ok = 1;
    for (const FontStyle &style : kStyles)
        ok = ok && WriteFont(root, library, style);
    FT_Done_FreeType(library);
    return ok;
}
