/** @file gl_sprite.cpp Sprites, additive blending and billboard depth bias on the OpenGL device, read back by pixel. */

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_billboard.h"
#include "engine/scene/mk_sprite.h"
#include "tests/platform/gfx_gl_fixture.h"

namespace {

class SpriteGLTest : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        g_pD3DDevice = dev_;
        MKTexturesReset();
        MKMaterialReset();
        MKSetVertexShader(0xFFFFFFFFu); // each test has a new device: send the format again
        MKInvalidateTransformCache(1, 1, 1);
        g_mkDevice.screenWidth = kWidth; // 64 x 48: one virtual unit is a tenth of a pixel
        g_mkDevice.screenHeight = kHeight;
        dev_->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    }
    void TearDown() override
    {
        MKTextureStageReset();
        MKTexturesReset();
        g_pD3DDevice = nullptr;
        GfxGLTest::TearDown();
    }
    static uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFFu; }
};

TEST_F(SpriteGLTest, SpriteCoversItsScaledRectangle)
{
    MKDrawSpriteSimple(320, 240, 60, 50, 0, 0, 0xFFFFFFFFu, 0); // pixels 32..38 by 24..29
    EXPECT_EQ(Rgb(Pixel(32, 24)), 0xFFFFFFu);
    EXPECT_EQ(Rgb(Pixel(37, 28)), 0xFFFFFFu);
    EXPECT_EQ(Rgb(Pixel(31, 26)), 0u);
    EXPECT_EQ(Rgb(Pixel(38, 26)), 0u);
    EXPECT_EQ(Rgb(Pixel(34, 23)), 0u);
    EXPECT_EQ(Rgb(Pixel(34, 29)), 0u);
}

TEST_F(SpriteGLTest, AdditiveSpriteAddsToWhatIsThere)
{
    dev_->SetRenderState(GFX_RS_ZENABLE, 0);
    MKDrawRect(0, 0, 640, 480, 0, 0xFF400000u);
    MKDrawSpriteSimple(0, 0, 320, 480, 0, 0, 0xFF800000u, MK_SPRITE_ADDITIVE);
    MKDrawSpriteSimple(320, 0, 320, 480, 0, 0, 0xFF800000u, 0);
    EXPECT_NEAR((int)(Pixel(10, 10) >> 16 & 0xFF), 0xC0, 2);
    EXPECT_NEAR((int)(Pixel(50, 10) >> 16 & 0xFF), 0x80, 2);
}

TEST_F(SpriteGLTest, FanCoversItsSectorOnly)
{
    // From straight up, clockwise through 180 degrees: the right half of the disc.
    MKDrawFan(320, 240, 0, 100, 0, 45, 4, 0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(Rgb(Pixel(36, 24)), 0xFFFFFFu);
    EXPECT_EQ(Rgb(Pixel(33, 17)), 0xFFFFFFu);
    EXPECT_EQ(Rgb(Pixel(28, 24)), 0u);
    EXPECT_EQ(Rgb(Pixel(44, 24)), 0u);
}

TEST_F(SpriteGLTest, BillboardDepthBiasMovesItAlongTheDepthRange)
{
    Vector4 eye{0, 0, -10, 1}, target{0, 0, 0, 1};
    MKSetCameraLookAt(&eye, &target);
    dev_->SetRenderState(GFX_RS_ZENABLE, 1);
    dev_->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
    dev_->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_LESS);
    const Vector4 p{0, 0, 10, 1};
    MKDrawBillboard(&p, 2, 2, 0, 0xFFFF0000u, 0.0f, 0, 0);
    ASSERT_EQ(Rgb(Pixel(32, 24)), 0xFF0000u);
    MKDrawBillboard(&p, 2, 2, 0, 0xFF00FF00u, 0.05f, 0, 0); // pushed back: hidden
    EXPECT_EQ(Rgb(Pixel(32, 24)), 0xFF0000u);
    MKDrawBillboard(&p, 2, 2, 0, 0xFF0000FFu, -0.05f, 0, 0); // pulled forward: in front
    EXPECT_EQ(Rgb(Pixel(32, 24)), 0x0000FFu);
    MKDrawBillboard(&p, 2, 2, 0, 0xFFFFFFFFu, 0.0f, 0, 0); // the projection came back
    EXPECT_EQ(Rgb(Pixel(32, 24)), 0x0000FFu);
}

} // namespace
