/** @file gl_capture.cpp Screenshots of a real back buffer: the picture comes out the right way up in the BMP, also
 *  while a texture render target is bound, which the grab leaves bound. */
#include "engine/core/mk_capture.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_main.h"
#include "tests/engine/core/test_files_temp.h"
#include "tests/platform/gfx_gl_fixture.h"

#include <string>

namespace {

class CaptureGL : public GfxGLTest {
protected:
    TempWorkingFolder folder;
    void SetUp() override
    {
        GfxGLTest::SetUp();
        g_pD3DDevice = dev_;
        g_mkDevice.screenWidth = kWidth;
        g_mkDevice.screenHeight = kHeight;
        MKScreenGrabReset();
        snprintf(MKScreenshotFolderName, sizeof(MKScreenshotFolderName), ".");
    }
    void TearDown() override
    {
        MKScreenGrabReset();
        MKScreenGrabMode = 0;
        g_pD3DDevice = nullptr;
        g_mkDevice.screenWidth = g_mkDevice.screenHeight = 0;
        snprintf(MKScreenshotFolderName, sizeof(MKScreenshotFolderName), "screenshots\\pc");
        GfxGLTest::TearDown();
    }
    /** The BGR bytes of pixel (x, y), y counted from the top of the screen. */
    static uint32_t BmpPixel(const std::string &b, uint32_t x, uint32_t y)
    {
        size_t row = (kWidth * 3 + 3) & ~3u;
        size_t at = 54 + row * (kHeight - 1 - y) + 3 * x;
        return ((uint32_t)(uint8_t)b[at + 2] << 16) | ((uint32_t)(uint8_t)b[at + 1] << 8) | (uint8_t)b[at];
    }
};

TEST_F(CaptureGL, ScreenshotShowsTheBackBufferTheRightWayUp)
{
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    dev_->BeginScene();
    Quad(0, 0, 16, 8, 0xFFFF0000u); // red along the top left
    dev_->EndScene();

    // A render target of its own is bound when the grab runs; it must read the back buffer anyway.
    GfxTexture *target = nullptr;
    ASSERT_EQ(dev_->CreateTexture(16, 16, 1, GFX_USAGE_RENDERTARGET, GFX_FMT_A8R8G8B8, GFX_POOL_DEFAULT, &target),
              GFX_OK);
    GfxSurface *surface = nullptr, *bound = nullptr;
    target->GetSurfaceLevel(0, &surface);
    ASSERT_EQ(dev_->SetRenderTarget(surface, nullptr), GFX_OK);

    MKScreenGrabMode = 1;
    MKScreenGrab();
    std::string b = folder.Read("ss000000.bmp");
    ASSERT_EQ(b.size(), 54u + kWidth * 3 * kHeight);
    EXPECT_EQ(BmpPixel(b, 2, 2), 0xFF0000u);
    EXPECT_EQ(BmpPixel(b, 40, 2), 0x0000FFu);
    EXPECT_EQ(BmpPixel(b, 2, 40), 0x0000FFu);

    dev_->GetRenderTarget(&bound);
    EXPECT_EQ(bound, surface) << "the program's target stays bound";
    bound->Release();
    GfxSurface *back = nullptr;
    dev_->GetBackBuffer(0, 0, &back);
    dev_->SetRenderTarget(back, nullptr);
    back->Release();
    surface->Release();
    target->Release();
}

} // namespace
