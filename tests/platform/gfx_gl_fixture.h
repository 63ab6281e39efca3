/** @file gfx_gl_fixture.h A window, an OpenGL device on it and pixel helpers for the device's picture tests. */
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gfx/gfx_device.h"
#include "platform/window/plat_window.h"

struct GfxRhwVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

struct GfxRhwTexVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

struct GfxXyzVertex {
    float x, y, z;
    uint32_t colour;
};

/** A hidden window and an OpenGL device on it with a back buffer of width x height (X8R8G8B8, depth-stencil
 *  D24S8): what every picture test draws on. A failure fails the test and leaves what was made for the close. */
inline void OpenGLTestScreen(const char *title, uint32_t width, uint32_t height, SDL_Window *&window,
                             GfxSystem *&system, GfxDevice *&dev)
{
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    PlatRequestGLDrawable();
    window = SDL_CreateWindow(title, 0, 0, (int)width, (int)height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    system = GfxCreateSystem();
    GfxPresentParams pp = {};
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = GFX_FMT_X8R8G8B8;
    pp.windowed = 1;
    pp.enableAutoDepthStencil = 1;
    pp.autoDepthStencilFormat = GFX_FMT_D24S8;
    ASSERT_EQ(system->CreateDevice(window, 0x84, &pp, &dev), GFX_OK);
}

/** Releases what OpenGLTestScreen made; the device must go with its last reference. */
inline void CloseGLTestScreen(SDL_Window *&window, GfxSystem *&system, GfxDevice *&dev)
{
    if (dev) {
        EXPECT_EQ(dev->Release(), 0u);
    }
    if (system)
        system->Release();
    if (window)
        SDL_DestroyWindow(window);
    dev = nullptr;
    system = nullptr;
    window = nullptr;
}

class GfxGLTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 64, kHeight = 48;

    void SetUp() override
    {
        OpenGLTestScreen("gfx test", width_, height_, window_, system_, dev_);
        if (HasFatalFailure())
            return;
        dev_->SetRenderState(GFX_RS_LIGHTING, 0);
        dev_->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL, 0, 1.0f, 0);
    }

    void TearDown() override { CloseGLTestScreen(window_, system_, dev_); }

    uint32_t Pixel(uint32_t x, uint32_t y)
    {
        uint32_t argb = 0;
        EXPECT_EQ(dev_->ReadPixels(x, y, 1, 1, &argb), GFX_OK);
        return argb;
    }

    /** Stage 0 passes colour and alpha straight through from one argument (GFX_TA_TEXTURE or GFX_TA_DIFFUSE). */
    void SelectFromStage0(uint32_t argument)
    {
        dev_->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
        dev_->SetTextureStageState(0, GFX_TSS_COLORARG1, argument);
        dev_->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
        dev_->SetTextureStageState(0, GFX_TSS_ALPHAARG1, argument);
    }

    /** A rectangle of pre-transformed vertices in pixels, drawn as a strip. */
    void Quad(float x1, float y1, float x2, float y2, uint32_t colour, float z = 0.5f)
    {
        GfxRhwVertex v[4] = {
            {x1, y1, z, 1, colour}, {x2, y1, z, 1, colour}, {x1, y2, z, 1, colour}, {x2, y2, z, 1, colour}};
        dev_->SetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE);
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(GfxRhwVertex)), GFX_OK);
    }

    /** The same with one texture-coordinate pair running 0..1 over the rectangle. */
    void TexturedQuad(float x1, float y1, float x2, float y2, uint32_t colour)
    {
        GfxRhwTexVertex v[4] = {{x1, y1, 0.5f, 1, colour, 0, 0},
                                {x2, y1, 0.5f, 1, colour, 1, 0},
                                {x1, y2, 0.5f, 1, colour, 0, 1},
                                {x2, y2, 0.5f, 1, colour, 1, 1}};
        dev_->SetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE | GFX_FVF_TEX1);
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(GfxRhwTexVertex)), GFX_OK);
    }

    /** A texture of one format filled from 32-bit words or 16-bit words given row by row. */
    GfxTexture *MakeTexture(uint32_t w, uint32_t h, uint32_t format, const void *texels)
    {
        GfxTexture *t = nullptr;
        EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, format, GFX_POOL_MANAGED, &t), GFX_OK);
        GfxLockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), GFX_OK);
        uint32_t rowBytes = w * GfxFormatBytes(format);
        for (uint32_t y = 0; y < h; y++)
            memcpy((uint8_t *)lr.bits + y * lr.pitch, (const uint8_t *)texels + y * rowBytes, rowBytes);
        EXPECT_EQ(t->UnlockRect(0), GFX_OK);
        return t;
    }

    /** The whole back buffer, row by row. */
    std::vector<uint32_t> Picture()
    {
        std::vector<uint32_t> p((size_t)width_ * height_);
        EXPECT_EQ(dev_->ReadPixels(0, 0, width_, height_, p.data()), GFX_OK);
        return p;
    }

    uint32_t width_ = kWidth, height_ = kHeight; ///< a test with a larger picture sets these first
    SDL_Window *window_ = nullptr;
    GfxSystem *system_ = nullptr;
    GfxDevice *dev_ = nullptr;
};

/** Colours equal within a small tolerance per channel. */
inline ::testing::AssertionResult ColourNear(uint32_t got, uint32_t want, int tolerance = 3)
{
    for (int shift = 0; shift < 32; shift += 8) {
        int a = (int)((got >> shift) & 255), b = (int)((want >> shift) & 255);
        if (std::abs(a - b) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "got 0x" << got << ", want 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

/** Colours compared on red, green and blue only. */
inline ::testing::AssertionResult RgbNear(uint32_t got, uint32_t want, int tolerance = 3)
{
    return ColourNear(got | 0xFF000000u, want | 0xFF000000u, tolerance);
}

/** Two pictures of one scene side by side: the pixels of the first that are not its background, and the pixels
 *  whose colours differ by more than the tolerance. */
struct PictureComparison {
    uint32_t covered, differing;
};

inline PictureComparison ComparePictures(const std::vector<uint32_t> &first, const std::vector<uint32_t> &second,
                                         uint32_t background, int tolerance = 24)
{
    PictureComparison c = {0, 0};
    for (size_t i = 0; i < first.size() && i < second.size(); i++) {
        c.covered += (first[i] & 0xFFFFFFu) != (background & 0xFFFFFFu);
        c.differing += !RgbNear(first[i], second[i], tolerance);
    }
    return c;
}
