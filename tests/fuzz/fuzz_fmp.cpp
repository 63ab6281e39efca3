/** @file fuzz_fmp.cpp Fuzz target for the font parser: a font is either refused with the table unchanged or kept with
 *  every glyph on a page below four and every kerning pair inside the font's own table. */
#include "engine/core/mk_log.h"
#include "engine/scene/mk_font.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int quiet = MKSetLogLevel(-2);
    (void)quiet;
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    static const uint32_t pages[4] = {1, 2, 3, 4};
    MKFontSetCount(0);
    int font = MKFontParse(copy.data(), (uint32_t)copy.size(), pages);
    if (!font) {
        if (MKFontCount() != 0)
            abort();
        return 0;
    }
    const MKFont *f = MKFontGet(font);
    if (font != 1 || !f || f->pageCount > 4 || f->pairCount > MK_FONT_PAIRS_MAX)
        abort();
    for (const MKFontGlyph &g : f->glyphs) {
        if (g.page >= 4)
            abort();
        if (g.pairCount && (g.pairs < f->pairTable || g.pairs + 2 * g.pairCount > f->pairTable + 2 * f->pairCount))
            abort();
    }
    return 0;
}
