/** @file mk_font.cpp Font records from .fmp data.
 *
 * The three versions differ only in their head and in the length of a glyph record: version 2
 * adds kerning pairs after each of its 223 records, so records are walked one by one and every
 * count is checked against the bytes left before it is used. A font is built in a scratch
 * record and copied into the table only once the whole image has been read, and its pages are
 * loaded only then.
 */
#include "engine/scene/mk_font.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"

static MKFont mk_fonts[MK_FONTS_MAX];
static int mk_fontCount;

int MKFontPageCount(const uint8_t *data, uint32_t size)
{
    if (!data || size < 6)
        return -1;
    uint16_t first = MKGetU16(data, 0);
    if (first == 0xFFFF)
        return MKGetU16(data, 2);
    if (first == 0)
        return size >= 8 ? MKGetU16(data, 4) : -1;
    return first;
}

/** Glyph index of the largest advance among [from, to) without [skipFrom, skipTo). */
static uint8_t MKFontWidest(const MKFont &f, int count, int from, int to, int skipFrom, int skipTo)
{
    int best = from;
    for (int i = from; i < to && i < count; i++) {
        if (i >= skipFrom && i < skipTo)
            continue;
        if ((best >= skipFrom && best < skipTo) || f.glyphs[i].advance > f.glyphs[best].advance)
            best = i;
    }
    return (uint8_t)best;
}

static MKFont mk_fontBuild; // the font being read, copied into the table once it is good

/** Reads and checks a whole font image into the scratch record; nothing else changes. */
static int MKFontRead(const uint8_t *data, uint32_t size)
{
    if (mk_fontCount >= MK_FONTS_MAX) {
        MKPrintf(3, "Font table full\n");
        return 0;
    }
    int pageCount = MKFontPageCount(data, size);
    if (pageCount < 0 || pageCount > MK_FONT_PAGES_MAX) {
        MKPrintf(3, "Font refused: %d pages\n", pageCount);
        return 0;
    }
    MKFont &build = mk_fontBuild;
    memset(&build, 0, sizeof build);
    uint16_t first = MKGetU16(data, 0);
    build.version = first == 0xFFFF ? 2 : first == 0 ? 1 : 0;
    size_t at = build.version == 2 ? 6 : build.version == 1 ? 8 : 4;
    build.lineHeight = MKGetU16(data, at - 2);
    build.pageCount = (uint32_t)pageCount;
    const int count = build.version == 2 ? MK_FONT_GLYPHS : MK_FONT_GLYPHS_OLD;
    const size_t record = build.version == 0 ? 24 : 28;
    for (int i = 0; i < count; i++) {
        if (at + (build.version == 2 ? 26 : record) > size) {
            MKPrintf(3, "Font refused: glyph %d runs past its data\n", i);
            return 0;
        }
        MKFontGlyph &g = build.glyphs[i];
        g.u = MKGetF32(data, at);
        g.v = MKGetF32(data, at + 4);
        g.width = MKGetF32(data, at + 8);
        g.height = MKGetF32(data, at + 12);
        g.advance = MKGetI16(data, at + 16);
        g.pixelHeight = MKGetI16(data, at + 18);
        g.rise = MKGetI16(data, at + 20);
        g.page = MKGetU16(data, at + 22);
        if (g.page >= MK_FONT_PAGES_MAX) {
            MKPrintf(3, "Font refused: glyph %d on page %u\n", i, (unsigned)g.page);
            return 0;
        }
        if (build.version != 2) {
            at += record;
            continue;
        }
        uint16_t k = MKGetU16(data, at + 24);
        at += 26;
        if (at + 2u * k > size || build.pairCount + k > MK_FONT_PAIRS_MAX) {
            MKPrintf(3, "Font refused: kerning of glyph %d does not fit\n", i);
            return 0;
        }
        g.pairs = build.pairTable + 2 * build.pairCount;
        g.pairCount = k;
        memcpy(build.pairTable + 2 * build.pairCount, data + at, 2u * k);
        build.pairCount += k;
        at += 2u * k;
    }
    build.widestGlyph = MKFontWidest(build, count, 0, count, 15, 25);
    build.widestDigit = MKFontWidest(build, count, 15, 25, 0, 0);
    return 1;
}

/** Copies the font just read into the next record with its page handles. */
static int MKFontCommit(const uint32_t *pages)
{
    const MKFont &build = mk_fontBuild;
    MKFont &f = mk_fonts[mk_fontCount];
    f = build;
    for (uint32_t p = 0; p < build.pageCount; p++)
        f.pages[p] = pages ? pages[p] : 0;
    // The pair pointers point into the record's own table.
    for (int i = 0; i < MK_FONT_GLYPHS; i++)
        if (f.glyphs[i].pairs)
            f.glyphs[i].pairs = f.pairTable + (build.glyphs[i].pairs - build.pairTable);
    return ++mk_fontCount;
}

int MKFontParse(const uint8_t *data, uint32_t size, const uint32_t *pages)
{
    return MKFontRead(data, size) ? MKFontCommit(pages) : 0;
}

int MKFontCreate(const uint8_t *data, uint32_t size, const char *pageName)
{
    if (!pageName || !*pageName) {
        MKPrintf(3, "Font refused: no page name\n");
        return 0;
    }
    // The image is checked before any page loads, so a refused font leaves no texture behind.
    if (!MKFontRead(data, size))
        return 0;
    uint32_t pages[MK_FONT_PAGES_MAX] = {};
    std::string name = pageName;
    for (uint32_t p = 0; p < mk_fontBuild.pageCount; p++) {
        pages[p] = (uint32_t)MKTextureLoad(name.c_str(), 0);
        name.back()++;
    }
    return MKFontCommit(pages);
}

int MKFontLoad(const char *name)
{
    size_t length = name ? strlen(name) : 0;
    if (length < 4)
        return 0;
    std::string path = std::string("textures\\") + name;
    path.replace(path.size() - 3, 3, "FMP");
    void *block = nullptr;
    uint32_t size = XAllocAndReadQuiet(path.c_str(), &block);
    if (!size) {
        MKPrintf(3, "Unable to open font file %s\n", path.c_str());
        return 0;
    }
    // The file is closed by now: the pages may load through the file layer.
    std::string pageName(name, length - 4);
    int font = MKFontCreate((const uint8_t *)block, size, pageName.c_str());
    XFree(block);
    return font;
}

const MKFont *MKFontGet(int font)
{
    return font >= 1 && font <= mk_fontCount ? &mk_fonts[font - 1] : nullptr;
}

int MKFontGetHeight(int font)
{
    const MKFont *f = MKFontGet(font);
    return f ? (int)f->lineHeight : 0;
}

int MKFontCount()
{
    return mk_fontCount;
}

void MKFontSetCount(int count)
{
    if (count >= 0 && count <= mk_fontCount)
        mk_fontCount = count;
}

static int MKFontFromBlock(const uint8_t *data, uint32_t size, const char *name)
{
    return MKFontCreate(data, size, name);
}

void MKFontInstall()
{
    g_mkSceneFontCreate = MKFontFromBlock;
    g_mkRenderHooks.fontCount = MKFontCount;
    g_mkRenderHooks.setFontCount = MKFontSetCount;
}
