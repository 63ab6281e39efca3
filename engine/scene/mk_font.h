/** @file mk_font.h Bitmap fonts: glyph records on up to four texture pages, read from .fmp data. */
#pragma once

#include <cstdint>

constexpr int MK_FONTS_MAX = 8;
constexpr int MK_FONT_PAGES_MAX = 4;
constexpr int MK_FONT_GLYPHS = 223;     ///< codes 33 to 255
constexpr int MK_FONT_GLYPHS_OLD = 112; ///< codes 33 to 144 in versions 0 and 1
constexpr int MK_FONT_PAIRS_MAX = 2704;

struct MKFontGlyph {
    float u, v, width, height; ///< texture rectangle
    int16_t advance;           ///< pixels at size 256
    int16_t pixelHeight;
    int16_t rise; ///< top above the baseline
    uint16_t page;
    const uint8_t *pairs; ///< first kerning pair (next code, i8 adjustment) in the font's table
    uint16_t pairCount;
};

struct MKFont {
    uint32_t pages[MK_FONT_PAGES_MAX];
    uint32_t pageCount, lineHeight, version;
    uint8_t widestGlyph, widestDigit;
    uint32_t pairCount;
    uint8_t pairTable[MK_FONT_PAIRS_MAX * 2];
    MKFontGlyph glyphs[MK_FONT_GLYPHS];
};

/** Loads "textures\name" with the extension FMP; returns the font handle or 0. */
int MKFontLoad(const char *name);
/** Checks the image, then loads the pages named by pageName (its last character rising per page);
 *  a refused image loads no page. */
int MKFontCreate(const uint8_t *data, uint32_t size, const char *pageName);
/** Fills the next font record from checked data; 0 when the data is refused or the table is full. */
int MKFontParse(const uint8_t *data, uint32_t size, const uint32_t *pages);
/** The page count a font image asks for, or -1 when the image is too short to say. */
int MKFontPageCount(const uint8_t *data, uint32_t size);
int MKFontGetHeight(int font);
const MKFont *MKFontGet(int font);
int MKFontCount();
void MKFontSetCount(int count);
/** Points the scene loader's FNT blocks and the renderer's font-count hooks at this module. */
void MKFontInstall();
