/** @file gl_shadow.cpp Shadows on the OpenGL device, lightly: a box's stencil volume darkens the floor under it and
 *  nothing beside it, and one shadow-map pass leaves a depth the compared lookup reads back. */

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_shadow.h"
#include "engine/render/mk_texture.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tools/writers/shadow_writer.h"

namespace {

// Draws shadows in two ways and reads the picture back: a stencil volume built from a box proxy
// over a white floor, and a depth map rendered from a light and then sampled with a comparison.
// Both tests run on the same engine tables, render hooks and shadow state, which SetUp starts once
// the device is open. Much of that state is global, so TearDown undoes it before the device
// closes.
class ShadowGLTest : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        StartEngineTables(dev_, 16);
        MKRenderInstall();
        MKShadowReset();
        MKSetModelLoadScale(0.01f);
        MKSetModelLoadOffset(0, 0, 0, 0);
        // The stencil field is filled in by hand here and set back to 0 in TearDown, because
        // g_mkDevice outlives the test.
        g_mkDevice.stencil = 1;
    }
    void TearDown() override
    {
        MKAmbientOverride(0, 0);
        MKShadowReset();
        g_mkDevice.stencil = 0;
        MKSetModelLoadScale(1.0f);
        // Stages 0 to 3 drop their textures before the render targets and the texture table are
        // shut down.
        for (uint32_t s = 0; s < 4; s++)
            dev_->SetTexture(s, nullptr);
        MKTextureStageReset();
        // The render targets and the table each let go of their own reference.
        MKRenderTargetsShutdown();
        MKModelTableShutdown();
        MKTexturesReset();
        // The global pointer is cleared before the base class closes the device, so it never
        // points at a closed one.
        g_pD3DDevice = nullptr;
        MKRenderHooksReset();
        MKSSetHashMode(0);
        GfxGLTest::TearDown();
    }
    /** A white square of half size s at height z, seen by the camera above. */
    void Floor(float s, float z)
    {
        GfxXyzVertex v[4] = {
            {-s, -s, z, 0xFFFFFFFFu}, {s, -s, z, 0xFFFFFFFFu}, {-s, s, z, 0xFFFFFFFFu}, {s, s, z, 0xFFFFFFFFu}};
        // The small integers cast to pointers are special values for MKSetTransforms, not
        // addresses of matrices.
        MKSetTransforms((const MKMatrix *)2, (const MKMatrix *)1, (const MKMatrix *)1);
        SelectFromStage0(GFX_TA_DIFFUSE);
        dev_->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE);
        MKDrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(GfxXyzVertex));
    }
    static void LookDown()
    {
        // The view runs straight down z, so up has to lie across it; an up along z would leave the
        // camera's sideways axis undefined.
        const Vector4 eye(0, 0, 20), target(0, 0, 0), up(0, 1, 0);
        MKSetCamera(&eye, &target, &up);
    }
};

TEST_F(ShadowGLTest, ABoxVolumeDarkensTheFloorUnderItOnly)
{
    LookDown();
    int model = MKModelCreateDummy(1.0f, 0, 0, 0);
    // The box hovers between z 2 and 4 above the floor at z 0. With the light at z 200, its top
    // corners throw their shadow to 200 / 196 = 1.02 units from the axis, so the shadow stays
    // round the picture's centre, far from the corner that is read.
    const float lo[3] = {-1, -1, 2}, hi[3] = {1, 1, 4};
    ShadowProxy box = BoxShadowProxy(lo, hi);
    box.owner = (uint32_t)model;
    std::vector<uint8_t> bytes = BuildShadowProxy(box);
    int proxy = MKShadowProxyAdd((uint8_t *)XAllocCopy(bytes.data(), bytes.size()), (uint32_t)bytes.size());
    ASSERT_EQ(proxy, 1);
    const Vector4 light(0, 0, 200.0f, 1.0f);
    MKShadowLightSet(&light, 500.0f);
    MKShadowSetSwitches(1, 0, 0);
    // The stencil starts at 0 because the volume's marks are counted from there.
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL, 0, 1.0f, 0);
    dev_->SetRenderState(GFX_RS_ZENABLE, 1);
    dev_->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
    // The floor goes in first with depth writes on: the volume is tested against the floor's depth
    // to find which pixels lie inside it.
    Floor(10, 0);
    // The corner is read before darkening, so the later check compares it with its own earlier
    // colour and needs no fixed value.
    const uint32_t centre = Pixel(kWidth / 2, kHeight / 2), corner = Pixel(4, 4);
    EXPECT_TRUE(RgbNear(centre, 0xFFFFFFFFu));
    int volume = MKShadowVolumeBuild(proxy, 1);
    ASSERT_EQ(volume, 1);
    ASSERT_EQ(MKShadowVolumeRender(volume), 1);
    MKAmbientOverride(1, 0x80);
    ASSERT_EQ(MKShadowDarken(0), 1);
    // 0x80 is about half of 255, so the white floor is expected near 0x7F in each channel, within
    // 4.
    EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), 0xFF7F7F7Fu, 4)) << std::hex << Pixel(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(RgbNear(Pixel(4, 4), corner));
    MKShadowVolumesRelease();
}

TEST_F(ShadowGLTest, OneMapPassLeavesADepthTheComparedLookupReads)
{
    GfxSurface *back = nullptr, *depth = nullptr;
    // The picture's own colour and depth surfaces are fetched before the map pass redirects
    // drawing. Each fetch takes a reference, which is released once they have been set again.
    dev_->GetRenderTarget(&back);
    dev_->GetDepthStencilSurface(&depth);
    ASSERT_EQ(MKShadowMapCreate(0, 32, 32, 24), 1);
    const float projection[13] = {0, 0, 20, 0, 0, 0, -1, 0, 0, 1, 0, 0, 90.0f};
    MKShadowMapSetProjection(0, projection);
    ASSERT_NE(MKShadowMapBeginPass(0, 0x8001, 1), 0);
    // This picks the last view in the table, so no other view may be added between beginning the
    // pass and this line.
    MKSetView(g_mkViews.count - 1);
    ASSERT_EQ(MKShadowMapBeginRender(0), 1);
    dev_->SetRenderState(GFX_RS_ZENABLE, 1);
    dev_->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
    // With culling off, the caster leaves its depth whichever way its corners turn as the light
    // sees them.
    dev_->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    // A caster covering the left half of the light's view.
    GfxXyzVertex v[4] = {{-40, -40, 5, 0}, {0, -40, 5, 0}, {-40, 40, 5, 0}, {0, 40, 5, 0}};
    MKSetTransforms((const MKMatrix *)2, nullptr, nullptr);
    dev_->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE);
    MKDrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(GfxXyzVertex));
    MKShadowColourWritesOn();
    dev_->SetRenderTarget(back, depth);
    back->Release();
    depth->Release();
    const GfxViewport whole{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    dev_->SetViewport(&whole);
    // The lookup: where the caster is, a receiver depth of 0.99 lies behind it and reads 0.
    ASSERT_EQ(MKShadowMapSetTexture(0, 0), 1);
    // The lookup quad must reach the picture whatever the depth buffer still holds.
    dev_->SetRenderState(GFX_RS_ZENABLE, 0);
    SelectFromStage0(GFX_TA_TEXTURE);
    dev_->SetTextureStageState(0, GFX_TSS_MINFILTER, GFX_TEXF_POINT);
    dev_->SetTextureStageState(0, GFX_TSS_MAGFILTER, GFX_TEXF_POINT);
    // The members follow the order of the vertex format set below: transformed position, colour,
    // then one texture coordinate set. The bit at 16 makes that set three floats wide, the third
    // being the depth to compare.
    struct Lookup {
        float x, y, z, rhw;
        uint32_t colour;
        float s, t, r;
    } q[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0.99f},
              {32, 0, 0.5f, 1, 0xFFFFFFFFu, 1, 0, 0.99f},
              {0, 32, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0.99f},
              {32, 32, 0.5f, 1, 0xFFFFFFFFu, 1, 1, 0.99f}};
    // Blue is neither of the results looked for, so a quad that failed to draw can't pass as lit
    // or shadowed.
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    dev_->SetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE | GFX_FVF_TEX1 | (1u << 16));
    ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, q, sizeof(Lookup)), GFX_OK);
    const uint32_t left = Pixel(4, 16), right = Pixel(28, 16);
    EXPECT_NE(left & 0xFFFFFF, right & 0xFFFFFF) << std::hex << left << " " << right;
    // Which half is dark is left open. Together with the inequality above, these two checks
    // require one side black and the other white.
    EXPECT_TRUE(RgbNear(left, 0xFF000000u) || RgbNear(right, 0xFF000000u)) << std::hex << left << " " << right;
    EXPECT_TRUE(RgbNear(left, 0xFFFFFFFFu) || RgbNear(right, 0xFFFFFFFFu)) << std::hex << left << " " << right;
    dev_->SetTexture(0, nullptr);
    MKClearViews();
}

} // namespace
