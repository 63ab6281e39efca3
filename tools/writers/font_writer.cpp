/** @file font_writer.cpp Font images (.fmp) in the three versions the font loader reads. */
#include "tools/writers/font_writer.h"

#include "tools/writers/byte_writer.h"

// Lays out a font image as a version-dependent header followed by a fixed number of glyph records,
// with one running offset carrying the position along. A short glyph list is padded with zeroed
// glyphs and a long one is cut. Version 2 records vary in length because their kerning pairs
// follow inline, so a glyph can be found only by walking the ones before it. The sample builder
// passes its glyphs through the same routine.
std::vector<uint8_t> BuildFmp(int version, uint16_t pageCount, uint16_t lineHeight,
                              const std::vector<FontWriterGlyph> &glyphs)
{
    ByteWriter w;
    size_t at;
    if (version == 2) {
        w.U16(0, 0xFFFF);
        w.U16(2, pageCount);
        w.U16(4, lineHeight);
        at = 6;
    } else if (version == 1) {
        // Bytes 2 and 3 are skipped; they read as zero because growing the vector zero-fills it.
        w.U16(0, 0);
        w.U16(4, pageCount);
        w.U16(6, lineHeight);
        at = 8;
    } else {
        w.U16(0, pageCount); // a version 0 font must not have 0 or 0xFFFF pages
        w.U16(2, lineHeight);
        at = 4;
    }
    const size_t count = version == 2 ? 223 : 112;
    for (size_t i = 0; i < count; i++) {
        FontWriterGlyph g = i < glyphs.size() ? glyphs[i] : FontWriterGlyph{};
        w.F32(at, g.u);
        w.F32(at + 4, g.v);
        w.F32(at + 8, g.width);
        w.F32(at + 12, g.height);
        w.U16(at + 16, (uint16_t)g.advance);
        w.U16(at + 18, (uint16_t)g.height16);
        w.U16(at + 20, (uint16_t)g.rise);
        w.U16(at + 22, g.page);
        if (version == 0) {
            at += 24;
            continue;
        }
        if (version == 1) {
            w.U32(at + 24, 0);
            at += 28;
            continue;
        }
        w.U16(at + 24, (uint16_t)g.kerning.size());
        at += 26;
        for (const auto &pair : g.kerning) {
            w.U8(at, pair.first);
            w.U8(at + 1, (uint8_t)pair.second);
            at += 2;
        }
    }
    w.Reserve(at);
    return w.bytes;
}

std::vector<uint8_t> SampleFmp(int version)
{
    std::vector<FontWriterGlyph> glyphs(223);
    for (int i = 0; i < 223; i++) {
        FontWriterGlyph &g = glyphs[i];
        g.width = g.height = 1.0f;
        // Index i stands for code i + 33, so 'A' (65, remainder 2) gets 18.
        g.advance = (int16_t)(10 + ((i + 33) % 7) * 4);
        g.height16 = g.rise = 20;
    }
    glyphs['A' - 33].kerning.push_back({'V', -3});
    return BuildFmp(version, 1, 24, glyphs);
}
