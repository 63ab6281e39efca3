/**
 * @file bench_hud.cpp What a HUD screen of text and sprites costs a frame.
 *
 * A HUD screen at 1280 x 800 on whatever OpenGL the machine offers (the software rasteriser in
 * CI): 3,000 glyphs in 60 lines of text and 200 textured sprites, then a one-pixel read back so
 * that queued work counts. Reported: the frame as a fraction of the 33.3 ms budget and the time
 * per glyph (sprites included in the frame, not in the glyph figure's numerator).
 */

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_gl_window.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_texture.h"
#include "engine/render/mk_vshader.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_sprite.h"
#include "engine/scene/mk_text.h"
#include "tools/writers/font_writer.h"
#include "tools/writers/model_samples.h"

namespace {

constexpr int kLines = 60, kGlyphsPerLine = 50, kSprites = 200;

struct Hud {
    BenchGLWindow gl;
    int font = 0, texture = 0;
    std::vector<std::string> lines;

    bool Open()
    {
        if (!gl.Open(1280, 800))
            return false;
        MKSSetHashMode(6);
        MKTexturesReset();
        MKMaterialReset();
        MKTextInstall();
        std::vector<uint8_t> image = BuildP32(64, 64, SamplePalette(), SamplePixels(64, 64));
        texture = MKTextureLoadP32Bytes(image.data(), image.size(), "hud.p32", "hud", 0);
        // Glyphs of 8 x 12 virtual units, each on its own cell of the one page.
        std::vector<FontWriterGlyph> glyphs(223);
        for (size_t i = 0; i < glyphs.size(); i++) {
            FontWriterGlyph &g = glyphs[i];
            g.u = (float)(i % 16) / 16.0f;
            g.v = (float)(i / 16) / 16.0f;
            g.width = g.height = 1.0f / 16.0f;
            g.advance = 8;
            g.height16 = g.rise = 12;
        }
        std::vector<uint8_t> fmp = BuildFmp(2, 1, 14, glyphs);
        const uint32_t pages[1] = {(uint32_t)texture};
        font = MKFontParse(fmp.data(), (uint32_t)fmp.size(), pages);
        MKFontCreateBuffers();
        for (int i = 0; i < kLines; i++) {
            std::string line;
            for (int k = 0; k < kGlyphsPerLine; k++)
                line += (char)('A' + (i + k) % 26);
            lines.push_back(line);
        }
        return font != 0;
    }
    void Frame()
    {
        g_pD3DDevice->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        g_pD3DDevice->BeginScene();
        for (int i = 0; i < kSprites; i++)
            MKDrawSpriteSimple((float)(i % 20) * 32.0f, (float)(i / 20) * 48.0f, 28, 28, 0, texture, 0xC0FFFFFFu, 0);
        for (int i = 0; i < kLines; i++) {
            MKTextDesc d{};
            d.string = lines[(size_t)i].c_str();
            d.font = font;
            d.flags = MK_TEXT_FONT;
            d.colour = 0xFFFFFF00u;
            d.x = (float)(i % 2) * 220.0f;
            d.y = 14.0f + (float)(i / 2) * 15.0f;
            MKTextDraw(&d);
        }
        g_pD3DDevice->EndScene();
        uint32_t pixel;
        g_pD3DDevice->ReadPixels(0, 0, 1, 1, &pixel);
    }
    ~Hud()
    {
        MKFontReleaseBuffers();
        MKFontSetCount(0);
        MKTexturesReset();
    }
};

void BM_HudScreen(benchmark::State &state)
{
    Hud hud;
    if (!hud.Open()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (int i = 0; i < 3; i++)
        hud.Frame();
    int frames = 0;
    for (auto _ : state) {
        hud.Frame();
        frames++;
    }
    state.counters["frame_of_budget"] = benchmark::Counter((double)frames * 33.3e-3,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_glyph"] = benchmark::Counter((double)frames * kLines * kGlyphsPerLine,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HudScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
