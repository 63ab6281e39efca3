/** @file font_writer.h Font images (.fmp) in the three versions the font loader reads. */
#pragma once

#include <cstdint>
#include <vector>

struct FontWriterGlyph {
    float u = 0, v = 0, width = 0, height = 0; ///< texture rectangle
    int16_t advance = 0, height16 = 0, rise = 0;
    uint16_t page = 0;
    std::vector<std::pair<uint8_t, int8_t>> kerning; ///< version 2 only: next code, adjustment
};

/** Version 0 and 1 store the first 112 glyphs (codes 33 to 144), version 2 all 223. */
std::vector<uint8_t> BuildFmp(int version, uint16_t pageCount, uint16_t lineHeight,
                              const std::vector<FontWriterGlyph> &glyphs);
/** A font whose glyph for code c covers the whole page 0 with advance 10 + (c % 7) * 4, height
 *  and rise 20; version 2 gets the kerning pair ('A', 'V', -3). */
std::vector<uint8_t> SampleFmp(int version);
