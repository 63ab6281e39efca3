/** @file gl_ui.cpp Screen controls on the OpenGL device, read back by pixel: looks fill their rectangles at two screen
 *  sizes, and a preview draws only inside its stencil square. */

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/core/mk_device.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_sprite.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tools/writers/texture_writer.h"

namespace {

class UiGLTest : public ::testing::Test {
protected:
    /** A hidden window and a device with a back buffer of the given size, as the controls' screen. */
    void Open(uint32_t w, uint32_t h)
    {
        OpenGLTestScreen("ui test", w, h, window_, system_, dev_);
        if (HasFatalFailure())
            return;
        g_pD3DDevice = dev_;
        MKClearRenderStateLevel(0); // as device start-up does: a popped level sends only what was set
        g_mkDevice.screenWidth = (float)w;
        g_mkDevice.screenHeight = (float)h;
        MKTexturesReset();
        MKMaterialReset();
        MKSpriteInstall();
        MKSetVertexShader(0xFFFFFFFFu);
        MKInvalidateTransformCache(1, 1, 1);
        ResetUiServices();
        dev_->SetRenderState(GFX_RS_LIGHTING, 0);
        dev_->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
        dev_->SetRenderState(GFX_RS_ZENABLE, 0);
        dev_->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        dev_->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
        dev_->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL, 0, 1.0f, 0);
    }

    void TearDown() override
    {
        MKTextureStageReset();
        MKTexturesReset();
        g_pD3DDevice = nullptr;
        CloseGLTestScreen(window_, system_, dev_);
    }

    uint32_t Rgb(int x, int y)
    {
        uint32_t argb = 0;
        EXPECT_EQ(dev_->ReadPixels((uint32_t)x, (uint32_t)y, 1, 1, &argb), GFX_OK);
        return argb & 0xFFFFFFu;
    }

    /** An engine texture of one colour. */
    static int SolidTexture(const char *name, uint8_t r, uint8_t g, uint8_t b)
    {
        TexturePalette palette = {};
        palette.rgba[0] = r, palette.rgba[1] = g, palette.rgba[2] = b, palette.rgba[3] = 255;
        std::vector<uint8_t> bytes = BuildP32(4, 4, palette, std::vector<uint8_t>(16, 0));
        return MKTextureLoadP32Data(bytes.data(), bytes.size(), 0, name, 0);
    }

    SDL_Window *window_ = nullptr;
    GfxSystem *system_ = nullptr;
    GfxDevice *dev_ = nullptr;
};

class UiGLSizes : public UiGLTest, public ::testing::WithParamInterface<int> {};

TEST_P(UiGLSizes, LooksFillTheirRectangles)
{
    const int w = GetParam(), h = w * 3 / 4;
    Open((uint32_t)w, (uint32_t)h);
    const float s = (float)w / 640;
    UiWindow window(0, 0, 640, 480);
    UiButton *normal = new UiButton(&window), *mirrored = new UiButton(&window);
    normal->SetPosition(200, 240, false);
    normal->SetSize(160, 120, false);
    normal->SetStateTexture(0, SolidTexture("red", 255, 0, 0));
    mirrored->SetPosition(480, 240, false);
    mirrored->SetSize(-160, 120, false);
    mirrored->SetStateTexture(0, SolidTexture("green", 0, 255, 0));
    window.Render(0xFFFFFFFFu);
    // Red over virtual 120..280 x 180..300, green over 400..560 x 180..300.
    const struct {
        int left, right, top, bottom;
        uint32_t colour;
    } rects[] = {{(int)(120 * s), (int)(280 * s), (int)(180 * s), (int)(300 * s), 0xFF0000u},
                 {(int)(400 * s), (int)(560 * s), (int)(180 * s), (int)(300 * s), 0x00FF00u}};
    for (auto &r : rects) {
        EXPECT_EQ(Rgb(r.left + 1, r.top + 1), r.colour);
        EXPECT_EQ(Rgb(r.right - 2, r.bottom - 2), r.colour);
        EXPECT_EQ(Rgb(r.left - 2, (r.top + r.bottom) / 2), 0u);
        EXPECT_EQ(Rgb(r.right + 1, (r.top + r.bottom) / 2), 0u);
        EXPECT_EQ(Rgb((r.left + r.right) / 2, r.top - 2), 0u);
        EXPECT_EQ(Rgb((r.left + r.right) / 2, r.bottom + 1), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(TwoScreens, UiGLSizes, ::testing::Values(160, 320));

TEST_F(UiGLTest, PreviewStaysInItsStencilSquare)
{
    Open(160, 120); // the square (96, 180) 224 x 224 virtual is pixels 24..80 x 45..101
    UiServices &s = GetUiServices();
    s.previewBegin();
    MKDrawSprite(0, 0, 640, 480, 0, 0, 0xFF00FF00u, 0, 0, 1, 1, 0);
    s.previewEnd();
    EXPECT_EQ(Rgb(25, 46), 0x00FF00u);
    EXPECT_EQ(Rgb(78, 99), 0x00FF00u);
    EXPECT_EQ(Rgb(22, 60), 0u);
    EXPECT_EQ(Rgb(82, 60), 0u);
    EXPECT_EQ(Rgb(40, 43), 0u);
    EXPECT_EQ(Rgb(40, 103), 0u);
    // The stencil test is off again afterwards: a later sprite covers the whole screen.
    MKDrawSprite(0, 0, 640, 480, 0, 0, 0xFF0000FFu, 0, 0, 1, 1, 0);
    EXPECT_EQ(Rgb(5, 5), 0x0000FFu);
}

} // namespace
