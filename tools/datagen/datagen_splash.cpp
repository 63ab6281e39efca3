/**
 * @file datagen_splash.cpp The title picture "titlescreen\splash.bmp" shown on the first frame.
 *
 * 512 x 512 pixels, so its own size fills a texture; the program stretches it over the whole
 * 640 x 480 screen, so everything is drawn 0.8 times as wide as it should look. A night-blue
 * gradient, the program's name set in DejaVu Sans with FreeType, and a small oval of track with
 * its sleepers below it. A 24-bit image has no alpha channel, so every texel loads opaque.
 */
#include <freetype/freetype.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/texture_writer.h"

namespace {

constexpr int kSize = 512;
constexpr float kWide = 0.8f; // 512 / 640: what the stretch to the screen widens

const char *const kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const float ca = (float)((a >> s) & 255), cb = (float)((b >> s) & 255);
        out |= (uint32_t)std::lround(ca + (cb - ca) * t) << s;
    }
    return out;
}

void Blend(std::vector<uint32_t> &px, int x, int y, uint32_t colour, float cover)
{
    if (x < 0 || y < 0 || x >= kSize || y >= kSize || cover <= 0)
        return;
    uint32_t &p = px[(size_t)y * kSize + x];
    p = Mix(p, colour, cover > 1 ? 1 : cover);
}

/** A filled disc with a soft edge. */
void Dot(std::vector<uint32_t> &px, float cx, float cy, float radius, uint32_t colour)
{
    for (int y = (int)(cy - radius - 1); y <= (int)(cy + radius + 1); y++)
        for (int x = (int)(cx - radius / kWide - 1); x <= (int)(cx + radius / kWide + 1); x++) {
            const float dx = ((float)x + 0.5f - cx) * kWide, dy = (float)y + 0.5f - cy;
            Blend(px, x, y, colour, radius + 0.5f - std::sqrt(dx * dx + dy * dy));
        }
}

/** Text centred on x at baseline y, height in pixels, drawn narrowed for the stretch. */
int Text(std::vector<uint32_t> &px, FT_Face face, const std::string &text, float centreX, int baseline, int height,
         uint32_t colour)
{
    if (FT_Set_Pixel_Sizes(face, (FT_UInt)std::lround(height * kWide), (FT_UInt)height))
        return 0;
    long width = 0;
    for (char c : text)
        if (!FT_Load_Char(face, (FT_ULong)(unsigned char)c, FT_LOAD_DEFAULT))
            width += face->glyph->advance.x;
    float pen = centreX - (float)width / 128.0f;
    for (char c : text) {
        if (FT_Load_Char(face, (FT_ULong)(unsigned char)c, FT_LOAD_RENDER))
            return 0;
        const FT_Bitmap &bm = face->glyph->bitmap;
        const int left = (int)std::lround(pen) + face->glyph->bitmap_left, top = baseline - face->glyph->bitmap_top;
        for (int j = 0; j < (int)bm.rows; j++)
            for (int i = 0; i < (int)bm.width; i++) {
                const float cover = bm.buffer[j * bm.pitch + i] / 255.0f;
                Blend(px, left + i + 2, top + j + 3, 0x000000, cover * 0.6f); // shadow
                Blend(px, left + i, top + j, colour, cover);
            }
        pen += (float)face->glyph->advance.x / 64.0f;
    }
    return 1;
}

/** An oval of track: sleepers every few degrees, then two rails over them. */
void Track(std::vector<uint32_t> &px, float cx, float cy, float rx, float ry)
{
    const float gauge = 7.0f;
    for (int i = 0; i < 96; i++) {
        const float a = 6.2831853f * (float)i / 96.0f;
        const float c = std::cos(a), s = std::sin(a);
        const float nx = c * ry, ny = s * rx, nl = std::sqrt(nx * nx + ny * ny);
        for (float t = -gauge * 1.6f; t <= gauge * 1.6f; t += 0.5f)
            Dot(px, cx + rx * c + t * nx / nl / kWide, cy + ry * s + t * ny / nl, 2.0f, 0x6A4A2E);
    }
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 2000; i++) {
            const float a = 6.2831853f * (float)i / 2000.0f;
            const float c = std::cos(a), s = std::sin(a);
            const float nx = c * ry, ny = s * rx, nl = std::sqrt(nx * nx + ny * ny);
            Dot(px, cx + rx * c + side * gauge * nx / nl / kWide, cy + ry * s + side * gauge * ny / nl, 1.2f, 0xC8CCD2);
        }
}

} // namespace

std::vector<uint8_t> DatagenSplashImage()
{
    std::vector<uint32_t> px((size_t)kSize * kSize);
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            const float t = (float)y / (kSize - 1);
            uint32_t c = t < 0.6f ? Mix(0x0B1430, 0x1F4C78, t / 0.6f) : Mix(0x1F4C78, 0x2C6E4E, (t - 0.6f) / 0.4f);
            px[(size_t)y * kSize + x] = c;
        }
    Track(px, 256, 384, 176, 66);
    FT_Library library;
    if (FT_Init_FreeType(&library))
        return {};
    FT_Face face;
    int ok = !FT_New_Face(library, kTitleFont, 0, &face);
    if (ok) {
        ok = Text(px, face, "Corvell", 256, 150, 64, 0xFFD628) &&
             Text(px, face, "Miniverse 2", 256, 222, 64, 0xFFD628) &&
             Text(px, face, "model railway", 256, 268, 26, 0xE6ECF4);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok ? BuildBmp24(kSize, kSize, px) : std::vector<uint8_t>();
}

int DatagenSplash(const char *root)
{
    std::vector<uint8_t> image = DatagenSplashImage();
    return !image.empty() && DatagenWriteFile(root, "titlescreen\\splash.bmp", image);
}
