/** @file mk_text.cpp Text drawing.
 *
 * A call walks its string once per font page and writes a quad for every glyph on that page, so
 * each page costs one draw: the quads of a page form one triangle strip through a shared index
 * buffer whose degenerate joins link quad to quad. The walk for measuring and the walk for
 * drawing are the same code, so width, fitting and alignment always agree with what is drawn.
 * Two vertex buffers alternate from call to call; each is locked with discard.
 */
#include "engine/scene/mk_text.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_font.h"
#include "platform/gfx/gfx_device.h"

// Turns a text descriptor into textured, pre-transformed quads and draws them. MKTextDraw settles
// scale, fitting and base colour, then runs MKTextRun for each font page; that walk obeys inline
// commands, asks MKTextEffects about each character, kerns, and hands finished rectangles to
// MKTextQuad, which clips them and writes vertices. MKTextWidth runs the same walk with no output
// to get a width, and MKTextDraw3D projects a point and goes through MKTextDraw. The buffers are
// shared by all calls, and until MKFontCreateBuffers has made them MKTextDraw returns without
// drawing.
static GfxVertexBuffer *mk_textVertices[2];
static GfxIndexBuffer *mk_textIndices;
static int mk_textCurrent, mk_textLastQuads;
static uint32_t mk_fontOption, mk_textOption;
static int mk_shadowX, mk_shadowY;

void MKFontSetOption(uint32_t value)
{
    mk_fontOption = value;
}
void MKTextSetOption(uint32_t value)
{
    mk_textOption = value;
}
void MKTextSetShadowOffset(int x, int y)
{
    mk_shadowX = x;
    mk_shadowY = y;
}

// Overrides how far above the pen line a glyph's top sits; a larger value lifts the glyph. The
// glyph table starts at character 33, so codes outside 33 to 255 and unknown fonts are ignored.
void MKFontSetGlyphRise(int font, int character, int value)
{
    MKFont *f = const_cast<MKFont *>(MKFontGet(font));
    if (f && character >= 33 && character <= 255)
        f->glyphs[character - 33].rise = (int16_t)value;
}

// Releases any earlier buffers first, so it can be called repeatedly without leaking. Without a
// device the pointers stay null, which MKTextDraw tests for before it locks anything.
void MKFontCreateBuffers()
{
    MKFontReleaseBuffers();
    if (!g_pD3DDevice)
        return;
    const uint32_t usage = GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY;
    for (GfxVertexBuffer *&b : mk_textVertices)
        g_pD3DDevice->CreateVertexBuffer(1024 * MK_TEXT_VERTEX_SIZE, usage,
                                         GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE | GFX_FVF_TEX1, GFX_POOL_DEFAULT, &b);
    if (g_pD3DDevice->CreateIndexBuffer(2048, usage, GFX_FMT_INDEX16, GFX_POOL_DEFAULT, &mk_textIndices) != GFX_OK)
        return;
    uint8_t *p = nullptr;
    if (mk_textIndices->Lock(0, 0, &p, 0) != GFX_OK)
        return;
    // Six indices per quad: its four corners, then its last corner again and the first corner of
    // the next quad. The sequence runs 0 1 2 3 3 4, 4 5 6 7 7 8 and so on. The repeats give
    // zero-area triangles, and an even number per quad keeps the winding the same for every quad.
    for (int i = 0; i < 1024; i++) {
        int r = i % 6;
        uint16_t v = (uint16_t)(4 * (i / 6) + r - r / 4);
        memcpy(p + 2 * i, &v, 2);
    }
    mk_textIndices->Unlock();
}

void MKFontReleaseBuffers()
{
    for (GfxVertexBuffer *&b : mk_textVertices) {
        if (b)
            b->Release();
        b = nullptr;
    }
    if (mk_textIndices)
        mk_textIndices->Release();
    mk_textIndices = nullptr;
}

// Returns the buffer chosen by the latest draw that got as far as switching buffers. The count is
// reset at the start of each MKTextDraw, so it is 0 after a call that drew nothing.
GfxVertexBuffer *MKTextLastBuffer(int *quads)
{
    if (quads)
        *quads = mk_textLastQuads;
    return mk_textVertices[mk_textCurrent];
}

// Maps accented Latin-1 letters to their base letter so that kerning pairs need to exist only for
// the plain one: 0xC9 is entry 9 of the table and gives 'E'. Codes below 0xC0 pass through
// unchanged.
uint8_t MKTextFold(uint8_t c)
{
    // The literal is split after the hex escapes because a following letter such as C would
    // otherwise be read as another hex digit.
    static const char kFold[65] = "AAAAAA\xC6"
                                  "CEEEEIIIIDNOOOOOxOUUUUYbBaaaaaa\xE6"
                                  "ceeeeiiiionooooo\xF7"
                                  "ouuuuyby";
    return c >= 0xC0 ? (uint8_t)kFold[c - 0xC0] : c;
}

// Gives each character its own clock, delayed by quarter durations: mode 1 starts at the first
// character, 2 in the middle, 3 at the last, 4 at both ends. With duration 400, time 250 and mode
// 1, index 2 gets 50 and index 3 gets -50, clamped to 0, meaning not started. The index counts
// bytes of the string, inline commands included.
int MKTextAlignOffset(int mode, int time, int duration, int index, int length)
{
    int step = duration / 4, half = length / 2, t;
    switch (mode) {
        case 1:
            t = time - step * index;
            break;
        case 2:
            t = time - step * std::abs(index - half);
            break;
        case 3:
            t = time - step * (length - 1 - index);
            break;
        case 4:
            t = time - step * (index <= half ? index : 2 * half - index);
            break;
        default:
            t = time;
    }
    return t < 0 ? 0 : t;
}

/** What the effects make of one character. */
struct MKTextLocal {
    // The offsets are in text units and move only the quad, not the pen. Sizes are in 1/256, so
    // 256 is the font's natural size, and they do change the pen's advance.
    float dx, dy, xSize, ySize;
    int a, r, g, b;
    int running; ///< a reversed effect has not reached its end
};

static float MKDegSin(double d)
{
    // Reducing the angle to one turn while it is still a double keeps precision when the time
    // value has grown large.
    return (float)std::sin(std::fmod(d, 360.0) * M_PI / 180.0);
}
static float MKDegCos(double d)
{
    return (float)std::cos(std::fmod(d, 360.0) * M_PI / 180.0);
}

static void MKTextEffects(const MKTextDesc *d, const MKFont *font, int i, int length, MKTextLocal *l, int colours)
{
    // Skipped while measuring, since colour cannot change a width.
    if ((d->flags & MK_TEXT_COLOUR_EFFECT) && d->colourEffect && colours) {
        const MKTextEffect *e = d->colourEffect;
        int t = MKTextAlignOffset(e->stagger, d->time, e->duration, i, length);
        // Bit 0 makes the effect swing back and forth: with duration 100, a time of 130 is
        // mirrored to 70.
        if (e->duration > 0 && (e->flags & 1)) {
            t %= 2 * e->duration;
            if (t > e->duration)
                t = 2 * e->duration - t;
        }
        if (e->duration > 0 && t < e->duration) {
            // The weight of the target colour, in 1/256. Without bit 2 the text starts at the
            // target and settles to its own colour: at t 25 of 100, f is 64 and becomes 192, three
            // quarters target. With bit 2 it moves towards the target instead. The 64-bit product
            // avoids overflow for long times.
            int f = (int)((int64_t)t * 256 / e->duration);
            if (!(e->flags & 4))
                f = 256 - f;
            else
                l->running = 1;
            int target[4] = {(int)(e->colour >> 24), (int)(e->colour >> 16 & 255), (int)(e->colour >> 8 & 255),
                             (int)(e->colour & 255)};
            int *base[4] = {&l->a, &l->r, &l->g, &l->b};
            for (int k = 0; k < 4; k++)
                *base[k] += ((target[k] - *base[k]) * f) >> 8;
        }
    }
    if ((d->flags & MK_TEXT_POSITION_EFFECT) && d->positionEffect) {
        const MKTextEffect *e = d->positionEffect;
        int t = MKTextAlignOffset(e->stagger, d->time, e->duration, i, length);
        // From the end of the duration on, no offset is applied. Before that, a normal effect
        // slides in from the offset and a reversed one slides out to it.
        if (e->duration > 0 && t < e->duration) {
            float p = (float)t / (float)e->duration;
            if (!(e->flags & 4))
                p = 1 - p;
            else
                l->running = 1;
            l->dx += p * e->x;
            l->dy += p * e->y;
        }
    }
    if ((d->flags & MK_TEXT_SIZE_EFFECT) && d->sizeEffect) {
        const MKTextEffect *e = d->sizeEffect;
        int t = MKTextAlignOffset(e->stagger, d->time, e->duration, i, length);
        float p = 1;
        // Time is clamped here rather than ignored, so a reversed effect holds its final size.
        // With a zero duration p stays 1: a normal effect does nothing and a reversed one applies
        // in full at once.
        if (e->duration > 0) {
            if (t >= e->duration)
                t = e->duration;
            else if (e->flags & 4)
                l->running = 1;
            p = (float)t / (float)e->duration;
        }
        if (!(e->flags & 4))
            p = 1 - p;
        // Smoothstep easing: slow at both ends, with 0, 0.5 and 1 mapped to themselves.
        float q = 3 * p * p - 2 * p * p * p;
        float oldY = l->ySize;
        l->xSize *= q * e->x + (1 - q);
        l->ySize *= q * e->y + (1 - q);
        // Moves the glyph by half of the line height it lost. With line height 32 and a size going
        // from 256 to 128, 16 units are lost and the shift is 8.
        l->dy += (float)font->lineHeight * (oldY - l->ySize) / 512.0f;
        if (e->flags & 2)
            l->a = (int)((float)l->a * (1 - q));
    }
    if ((d->flags & MK_TEXT_WOBBLE) && d->wobble) {
        const MKTextEffect *e = d->wobble;
        int n = e->duration;
        // The four components turn at different rates, k + 1, k - 1, k + 2 and k - 2 degrees per
        // time unit, so position and size do not move in step. The test on n avoids a division by
        // zero. The scales swing between 1 and the effect's scale.
        int k = n ? 360 / n : 0;
        double T = d->time + (e->stagger ? (double)(n * i / 4) : 0.0);
        l->dx += MKDegSin((k + 1) * T) * e->x;
        l->dy += MKDegCos((k - 1) * T) * e->y;
        l->xSize *= 1 + (e->xScale - 1) * (MKDegCos((k + 2) * T) + 1) / 2;
        l->ySize *= 1 + (e->yScale - 1) * (MKDegSin((k - 2) * T) + 1) / 2;
    }
}

static int MKClampColour(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

/** Parses an inline command starting at s[i] == 7; returns the index of its closing 7, or -1 when
 *  none follows (the string ends there). */
static int MKTextCommand(const MKTextDesc *d, const char *s, int i, int *r, int *g, int *b)
{
    int end = i + 1;
    while (s[end] && s[end] != 7)
        end++;
    // The caller stops the walk on -1, so text after an unclosed command is neither drawn nor
    // measured.
    if (!s[end])
        return -1;
    // The command is still skipped over, just not obeyed, so its characters do not appear as text.
    if (d->flags & MK_TEXT_NO_COMMANDS)
        return end;
    char letter = s[i + 1];
    if (letter == 'c' && !(d->flags & MK_TEXT_KEEP_COLOUR) && end > i + 2) {
        int values[3] = {0, 0, 0}, field = 0;
        // Starts at i + 3, passing over the letter and one separator character. Commas move to the
        // next value, other non-digits are ignored, and missing values stay 0. The limit of 1000
        // stops a long digit run from overflowing; the result is clamped to 255 afterwards.
        for (int k = i + 3; k < end && field < 3; k++) {
            if (s[k] == ',')
                field++;
            else if (s[k] >= '0' && s[k] <= '9' && values[field] < 1000)
                values[field] = values[field] * 10 + (s[k] - '0');
        }
        *r = MKClampColour(values[0]);
        *g = MKClampColour(values[1]);
        *b = MKClampColour(values[2]);
    } else if (letter == 'r' && !(d->flags & MK_TEXT_KEEP_COLOUR)) {
        // Returns to the descriptor's colour, or white if it sets none. Alpha is not touched by
        // either command.
        uint32_t c = (d->flags & MK_TEXT_COLOUR) ? d->colour : 0xFFFFFFFFu;
        *r = (int)(c >> 16 & 255);
        *g = (int)(c >> 8 & 255);
        *b = (int)(c & 255);
    }
    return end;
}

/** The state of one walk over the string. */
struct MKTextWalk {
    const MKTextDesc *d;
    const MKFont *font;
    int page; ///< page drawn, -1 = measuring only
    int kerns;
    float xSize, ySize; ///< base sizes
    int alpha, r, g, b; ///< base colour
    float xScale, yScale, depth;
    uint8_t *out; ///< vertices, null when measuring
    // Points at one counter shared by all page walks of a draw, so each page's vertices follow the
    // previous page's. pageQuads is set back to 0 for each page.
    int *quads;   ///< quads written by the call
    int pageQuads;
    int running;
};

static void MKTextQuad(MKTextWalk &w, float left, float top, float right, float bottom, float u1, float v1, float u2,
                       float v2, const MKTextLocal &l, uint32_t colour)
{
    const MKTextDesc *d = w.d;
    // Clipping works in text coordinates, before effect offsets and screen scale are applied.
    // Texture coordinates are cut in proportion: a quad from 90 to 110 with u 0 to 20, clipped at
    // 100, starts at u 10. Rejecting empty rectangles first keeps the divisions below from
    // dividing by zero.
    if (d->flags & MK_TEXT_CLIP) {
        float cl = d->clipX, ct = d->clipY, cr = d->clipX + d->clipWidth, cb = d->clipY + d->clipHeight;
        if (right <= cl || left >= cr || bottom <= ct || top >= cb || right <= left || bottom <= top)
            return;
        float du = (u2 - u1) / (right - left), dv = (v2 - v1) / (bottom - top);
        if (left < cl)
            u1 += (cl - left) * du, left = cl;
        if (right > cr)
            u2 -= (right - cr) * du, right = cr;
        if (top < ct)
            v1 += (ct - top) * dv, top = ct;
        if (bottom > cb)
            v2 -= (bottom - cb) * dv, bottom = cb;
    }
    // Past either limit the quad is dropped and the walk goes on, so the vertex buffer and the
    // shared index pattern are never overrun by long strings.
    if (*w.quads >= MK_TEXT_QUADS_MAX || w.pageQuads >= MK_TEXT_PAGE_QUADS_MAX)
        return;
    // Top left, top right, bottom left, bottom right: the order the strip indices expect, and
    // clockwise on screen, which the cull mode set in MKTextDraw keeps.
    const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
    const float us[4] = {u1, u2, u1, u2}, vs[4] = {v1, v1, v2, v2};
    uint8_t *p = w.out + (size_t)*w.quads * 4 * MK_TEXT_VERTEX_SIZE;
    for (int k = 0; k < 4; k++, p += MK_TEXT_VERTEX_SIZE) {
        // Already in screen pixels, with a reciprocal w of 1, so the device does no transform.
        // Each vertex is 28 bytes: position 16, colour 4, texture coordinates 8.
        float f[4] = {(xs[k] + l.dx) * w.xScale, (ys[k] + l.dy) * w.yScale, w.depth, 1.0f};
        memcpy(p, f, 16);
        memcpy(p + 16, &colour, 4);
        memcpy(p + 20, &us[k], 4);
        memcpy(p + 24, &vs[k], 4);
    }
    (*w.quads)++;
    w.pageQuads++;
}

static int MKIsDigit(int c)
{
    return c >= '0' && c <= '9';
}

/** A space is as wide as the font's own no-break space (code 160), a blank glyph with an advance, so that
 *  words of a small font are not set wide apart; a font without one spaces by 8. */
static int MKSpaceAdvance(const MKFont *f, int glyphs)
{
    constexpr int kNoBreakSpace = 160 - 33;
    if (kNoBreakSpace >= glyphs)
        return 8;
    const MKFontGlyph &g = f->glyphs[kNoBreakSpace];
    // A glyph with a picture at this code is an ordinary character, so its advance is not used for
    // spaces.
    return g.advance > 0 && g.width == 0 && g.height == 0 ? g.advance : 8;
}

/** Walks the string: with out set, writes the quads of w.page; returns the pen's travel. */
static float MKTextRun(MKTextWalk &w)
{
    const MKTextDesc *d = w.d;
    const MKFont *f = w.font;
    const char *s = d->string;
    const int length = (int)strlen(s);
    const int glyphs = f->version == 2 ? MK_FONT_GLYPHS : MK_FONT_GLYPHS_OLD;
    const int measuring = !w.out;
    float pen = d->x, y = d->y;
    int r = w.r, g = w.g, b = w.b;
    int previous = 0;
    for (int i = 0; i < length; i++) {
        int c = (uint8_t)s[i];
        if (c == 7) {
            int end = MKTextCommand(d, s, i, measuring ? &previous : &r, measuring ? &previous : &g,
                                    measuring ? &previous : &b);
            if (measuring)
                previous = 0;
            if (end < 0)
                break;
            i = end;
            continue;
        }
        if (c < 32)
            continue;
        // Starts afresh from the base values for every character, so effects never build up along
        // the string. Only r, g and b carry over, as changed by inline commands.
        MKTextLocal l = {0, 0, w.xSize, w.ySize, w.alpha, r, g, b, 0};
        MKTextEffects(d, f, i, length, &l, !measuring);
        w.running |= l.running;
        if (c == ' ') {
            pen += (float)MKSpaceAdvance(f, glyphs) * l.xSize / 256;
            previous = 0;
            continue;
        }
        int badge = 0;
        if (!measuring && ((c >= 128 && c <= 131) || c == 138 || c == 139)) {
            // Codes 128 to 131 become digits 1 to 4, and 138 and 139 become 5 and 6. All of them
            // draw glyph 128 as the background, with the digit laid over it further down.
            badge = (c <= 131 ? c - 128 : c - 134) + '1';
            c = 128;
        }
        // Lower-case letters are drawn as capitals at 0.8 width; the top edge is lowered by a
        // fifth later, so they keep their bottom edge.
        int small = (d->flags & MK_TEXT_SMALL_CAPS) && c >= 'a' && c <= 'z';
        if (small) {
            c -= 32;
            l.xSize *= 0.8f;
        }
        const int fixed = (d->flags & MK_TEXT_FIXED_DIGITS) && MKIsDigit(c);
        // Digits of fixed width are not kerned, as that would spoil the alignment of columns.
        if (w.kerns && previous && !fixed && (!measuring || previous > 32)) {
            int pc = MKTextFold((uint8_t)previous), cc = MKTextFold((uint8_t)c);
            if (pc >= 33 && pc - 33 < glyphs) {
                const MKFontGlyph &pg = f->glyphs[pc - 33];
                // The pair list belongs to the preceding glyph: each entry is the following
                // character and a signed adjustment, scaled like an advance. The first match wins.
                for (int k = 0; k < pg.pairCount; k++)
                    if (pg.pairs[2 * k] == cc) {
                        pen += (float)(int8_t)pg.pairs[2 * k + 1] * l.xSize / 256;
                        break;
                    }
            }
        }
        previous = c;
        if (c - 33 >= glyphs)
            continue;
        const MKFontGlyph &gl = f->glyphs[c - 33];
        const float sx = l.xSize / 256, sy = l.ySize / 256;
        const int advance = fixed ? f->glyphs[f->widestDigit].advance : gl.advance;
        // A glyph on another page still moves the pen. Every page walk thus places its own glyphs
        // exactly where a single walk over all pages would.
        if (measuring || gl.page != w.page) {
            pen += (float)advance * sx;
            continue;
        }
        int before = 0, after = 0;
        if (fixed) {
            // Centres a narrow digit in the width of the widest one: with 12 against 7, the spare
            // 5 is split into 3 before and 2 after.
            int diff = advance - gl.advance;
            after = diff / 2;
            before = diff - after;
        }
        pen += (float)before * sx;
        float left = pen, right = left + (float)gl.advance * sx;
        float top = y - (float)gl.rise * sy, bottom = y - (float)(gl.rise - gl.pixelHeight) * sy;
        if (small)
            top += 0.2f * (bottom - top);
        uint32_t colour = (uint32_t)MKClampColour(l.a) << 24 | (uint32_t)MKClampColour(l.r) << 16 |
                          (uint32_t)MKClampColour(l.g) << 8 | (uint32_t)MKClampColour(l.b);
        MKTextQuad(w, left, top, right, bottom, gl.u, gl.v, gl.u + gl.width, gl.v + gl.height, l, colour);
        if (badge && badge - 33 < glyphs) {
            const MKFontGlyph &dg = f->glyphs[badge - 33];
            // Centres the digit on the background glyph and trims a tenth of the height at top and
            // bottom. It goes into the same page run, so the digit's glyph has to be on the
            // background's page.
            float inset = (float)(gl.advance - dg.advance) * sx / 2, cut = (bottom - top) / 10;
            uint32_t digit = (d->flags & MK_TEXT_WHITE_BADGE) ? (colour | 0x00FFFFFFu) : colour;
            MKTextQuad(w, left + inset, top + cut, right - inset, bottom - cut, dg.u, dg.v, dg.u + dg.width,
                       dg.v + dg.height, l, digit);
        }
        pen += (float)(gl.advance + after) * sx;
    }
    return pen - d->x;
}

static const MKFont *MKTextFont(const MKTextDesc *d)
{
    return MKFontGet((d->flags & MK_TEXT_FONT) ? d->font : 1);
}

static void MKTextSizes(const MKTextDesc *d, float *xs, float *ys)
{
    *xs = (d->flags & MK_TEXT_XSIZE) ? (float)d->xSize : 256.0f;
    *ys = (d->flags & MK_TEXT_YSIZE) ? (float)d->ySize : 256.0f;
}

// Measures in text coordinates at the descriptor's size, rounded to a whole number. A null
// descriptor or string, or an unknown font, gives 0.
int MKTextWidth(MKTextDesc *d)
{
    const MKFont *f = d && d->string ? MKTextFont(d) : nullptr;
    if (!f)
        return 0;
    int quads = 0;
    MKTextWalk w{};
    w.d = d;
    w.font = f;
    w.page = -1;
    w.kerns = f->version == 2 && !(d->flags & MK_TEXT_NO_KERNING);
    MKTextSizes(d, &w.xSize, &w.ySize);
    w.quads = &quads;
    return (int)std::lround(MKTextRun(w));
}

// Returns 0 only when a reversed effect is enabled and no character is still running it, so a
// caller can tell that the text has finished leaving. Every other outcome, including text that is
// off screen or could not be drawn, returns 1. The descriptor is altered during the call and put
// back before it returns.
int MKTextDraw(MKTextDesc *d)
{
    mk_textLastQuads = 0;
    if (!d || !d->string)
        return 1;
    const MKFont *f = MKTextFont(d);
    if (!f)
        return 1;
    const int32_t savedXSize = d->xSize;
    const uint32_t savedFlags = d->flags;
    float xScale = 1, yScale = 1, right, bottom, topBound = 0;
    if (d->flags & MK_TEXT_PIXELS) {
        right = g_mkDevice.screenWidth;
        bottom = 1.2f * g_mkDevice.screenHeight;
    } else {
        // 1/640 and 1/480: descriptor coordinates are in the virtual screen and scaled to pixels
        // here.
        xScale = g_mkDevice.screenWidth * 0.0015625f;
        yScale = g_mkDevice.screenHeight * 0.0020833334f;
        right = 640;
        bottom = 576;
    }
    if (d->flags & MK_TEXT_CLIP) {
        right = d->clipX + d->clipWidth;
        bottom = d->clipY + d->clipHeight;
        topBound = d->clipY;
    }
    // Only the right, bottom and top are tested, because text starting left of the screen can
    // still run into it. The 64 units above the top leave room for glyphs reaching below y.
    if (d->x > right || d->y > bottom || d->y < topBound - 64)
        return 1;
    const float savedX = d->x;
    if ((d->flags & MK_TEXT_FIT) && !(d->flags & MK_TEXT_NO_FIT)) {
        // The size effect is switched off so the fit is based on the settled text and does not
        // change while the effect plays.
        d->flags &= ~MK_TEXT_SIZE_EFFECT;
        float width = (float)MKTextWidth(d);
        if (width > d->maxWidth && width > 0) {
            float xs = (d->flags & MK_TEXT_XSIZE) ? (float)d->xSize : 256.0f;
            // Shrinks the width in proportion: 400 units into 300 turns size 256 into 192. The
            // size flag must be set too, or MKTextSizes would ignore the new value. The second
            // measurement serves the alignment below.
            d->xSize = (int32_t)(xs * d->maxWidth / width);
            d->flags |= MK_TEXT_XSIZE;
            width = (float)MKTextWidth(d);
        }
        d->flags = savedFlags | (d->flags & MK_TEXT_XSIZE);
        // Alignment 0 is left, 1 centre and 2 right: a 200 wide text in 300 moves by 0, 50 or 100.
        // It takes effect only together with fitting.
        if (d->flags & MK_TEXT_ALIGN)
            d->x += (d->maxWidth - width) * d->alignment / 2;
    }
    MKTextWalk w{};
    w.d = d;
    w.font = f;
    w.kerns = f->version == 2 && !(d->flags & MK_TEXT_NO_KERNING);
    MKTextSizes(d, &w.xSize, &w.ySize);
    w.alpha = (d->flags & MK_TEXT_FADE) ? 255 - d->fade : 255;
    uint32_t base = 0xFFFFFFFFu;
    if (d->flags & MK_TEXT_COLOUR) {
        base = d->colour;
        // The colour's own alpha counts only when no fade is at work, and a zero alpha is taken as
        // opaque, so 0x00FF0000 draws solid red.
        if (w.alpha == 255 && (base >> 24))
            w.alpha = (int)(base >> 24);
    }
    w.r = (int)(base >> 16 & 255);
    w.g = (int)(base >> 8 & 255);
    w.b = (int)(base & 255);
    w.xScale = xScale;
    w.yScale = yScale;
    // Depths of 1 and above are scaled by 1/640000, so 64000 becomes 0.1; smaller values are used
    // as they are. Without the flag the depth is 0.
    if (d->flags & MK_TEXT_DEPTH)
        w.depth = d->depth >= 1.0f ? d->depth * 1.5625e-6f : d->depth;
    auto restore = [&] {
        d->x = savedX;
        d->xSize = savedXSize;
        d->flags = savedFlags;
    };
    mk_textCurrent ^= 1;
    GfxVertexBuffer *vb = mk_textVertices[mk_textCurrent];
    uint8_t *out = nullptr;
    mk_textLastQuads = 0;
    if (!g_pD3DDevice || !vb || !mk_textIndices || vb->Lock(0, 0, &out, GFX_LOCK_DISCARD) != GFX_OK) {
        restore();
        return 1;
    }
    g_pD3DDevice->SetRenderState(GFX_RS_LIGHTING, 0);
    g_pD3DDevice->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    g_pD3DDevice->SetRenderState(GFX_RS_BLENDOP, GFX_BLENDOP_ADD);
    g_pD3DDevice->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    g_pD3DDevice->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_MODULATE);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_DIFFUSE);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_RESULTARG, GFX_TA_CURRENT);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_MIPFILTER, GFX_TEXF_NONE);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_ADDRESSU, GFX_TADDRESS_CLAMP);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_ADDRESSV, GFX_TADDRESS_CLAMP);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, 0);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, 0);
    g_pD3DDevice->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    g_pD3DDevice->SetTextureStageState(1, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
    MKSetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE | GFX_FVF_TEX1);
    int quads = 0, first[MK_FONT_PAGES_MAX] = {}, count[MK_FONT_PAGES_MAX] = {};
    w.out = out;
    w.quads = &quads;
    // The arrays above hold MK_FONT_PAGES_MAX entries, so a font must not have more pages than
    // that.
    for (int page = 0; page < (int)f->pageCount; page++) {
        w.page = page;
        w.pageQuads = 0;
        first[page] = quads;
        MKTextRun(w);
        count[page] = quads - first[page];
    }
    vb->Unlock();
    mk_textLastQuads = quads;
    for (int page = 0; page < (int)f->pageCount; page++) {
        // An empty page has to be skipped: its triangle count of 6 x 0 - 4 would wrap to a huge
        // unsigned number.
        if (!count[page])
            continue;
        MKSetTexture(0, (int)f->pages[page]);
        g_pD3DDevice->SetStreamSource(0, vb, MK_TEXT_VERTEX_SIZE);
        // The base vertex shifts the indices to the page's first quad, letting every page reuse
        // the index pattern from its start. The last quad needs no join, so n quads make 6n - 4
        // triangles: 2 for one, 8 for two.
        g_pD3DDevice->SetIndices(mk_textIndices, (uint32_t)first[page] * 4);
        g_pD3DDevice->DrawIndexedPrimitive(GFX_PT_TRIANGLESTRIP, 0, (uint32_t)count[page] * 4, 0,
                                           (uint32_t)count[page] * 6 - 4);
    }
    restore();
    const int reversed = ((d->flags & MK_TEXT_POSITION_EFFECT) && d->positionEffect &&
                          (d->positionEffect->flags & 4)) ||
                         ((d->flags & MK_TEXT_COLOUR_EFFECT) && d->colourEffect && (d->colourEffect->flags & 4)) ||
                         ((d->flags & MK_TEXT_SIZE_EFFECT) && d->sizeEffect && (d->sizeEffect->flags & 4));
    return reversed && !w.running ? 0 : 1;
}

// Draws text at a projected point, with its top-left origin there and no centring. Returns 0 when
// there is nothing to draw, otherwise what MKTextDraw returns.
int MKTextDraw3D(const float *point, const char *string, uint32_t colour, int font, float size)
{
    if (!point || !string)
        return 0;
    Vector4 p{point[0], point[1], point[2], 1.0f}, view, clip;
    MKTransformPoint4(&view, &g_mkCamera.view, &p);
    MKTransformPoint4(&clip, &g_mkCamera.projection, &view);
    // Behind the eye, or so close to it that the division would blow up: nothing to draw.
    if (clip.w <= 1e-6f)
        return 0;
    const float x = clip.x / clip.w, y = clip.y / clip.w, z = clip.z / clip.w;
    MKTextDesc desc = {};
    desc.string = string;
    desc.font = font;
    // Maps -1 to 1 onto pixels, with y flipped because screen y grows downwards. The position is
    // already in pixels, hence MK_TEXT_PIXELS in the flags.
    desc.x = (float)(int)std::lround((x + 1.0f) * (float)g_mkDevice.screenWidth / 2.0f);
    desc.y = (float)(int)std::lround((1.0f - y) * (float)g_mkDevice.screenHeight / 2.0f);
    // Shrinks with distance but never below half size for a positive size argument: size 1 at w 10
    // gives 128 + 128 = 256, the natural size.
    desc.xSize = desc.ySize = 128 + (int32_t)std::lround(size * 1280.0f / clip.w);
    desc.colour = colour;
    // Pulled slightly towards the viewer so the text is not hidden by a surface at the same point.
    desc.depth = z - 0.001f;
    desc.flags = MK_TEXT_FONT | MK_TEXT_XSIZE | MK_TEXT_YSIZE | MK_TEXT_COLOUR | MK_TEXT_DEPTH | MK_TEXT_PIXELS;
    return MKTextDraw(&desc);
}

// Hands buffer creation and release to the device code through its hooks, as default-pool buffers
// must be released before a Direct3D device reset and created again afterwards.
void MKTextInstall()
{
    g_mkDeviceHooks.fontCreateBuffers = MKFontCreateBuffers;
    g_mkDeviceHooks.fontReleaseBuffers = MKFontReleaseBuffers;
}
