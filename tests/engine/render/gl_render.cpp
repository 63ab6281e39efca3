/** @file gl_render.cpp Renderer textures and the generated arrow model on the OpenGL device: texels read back, keyed
 *  texels fail the alpha test, a minified quad shows the block mean. */

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "platform/files/files.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tools/writers/model_samples.h"

#include <cstring>

namespace {

// Loads small generated images and the arrow model through the engine, draws them on an OpenGL
// device and compares single pixels with values worked out from the palette or the model's
// geometry. SetUp opens the device before the engine's tables are started on it, and TearDown goes
// the other way. The texture tests share one sixteen-colour image, changed or loaded with mipmaps
// as each needs, and rely on the point filtering chosen in SetUp.
class RenderGLTest : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        StartEngineTables(dev_, 16);
        SelectFromStage0(GFX_TA_TEXTURE);
        // With point filters a pixel shows one texel of one level. Linear ones would mix
        // neighbouring palette entries, and the tests that allow a difference of 1 would fail.
        dev_->SetTextureStageState(0, GFX_TSS_MINFILTER, GFX_TEXF_POINT);
        dev_->SetTextureStageState(0, GFX_TSS_MAGFILTER, GFX_TEXF_POINT);
        dev_->SetTextureStageState(0, GFX_TSS_MIPFILTER, GFX_TEXF_POINT);
    }
    void TearDown() override
    {
        // Stage 0 lets go of the test's texture while the device is still open and before the
        // tables stop.
        dev_->SetTexture(0, nullptr);
        StopEngineTables();
        GfxGLTest::TearDown();
    }
    /** A 4 x 4 palettised image of sixteen colours (one palette entry per texel). */
    static std::vector<uint8_t> Sixteen(TexturePalette *out)
    {
        TexturePalette p = {};
        // Red climbs from 0 to 240, green falls from 255 to 75 and blue climbs from 40 to 160.
        // Neighbouring entries differ by at least 8 in each channel, so a texel read from the
        // wrong place can't pass within the tolerance of 1.
        for (int i = 0; i < 16; i++) {
            p.rgba[i * 4] = (uint8_t)(i * 16);
            p.rgba[i * 4 + 1] = (uint8_t)(255 - i * 12);
            p.rgba[i * 4 + 2] = (uint8_t)(40 + i * 8);
            p.rgba[i * 4 + 3] = 255;
        }
        std::vector<uint8_t> pixels(16);
        for (int i = 0; i < 16; i++)
            pixels[(size_t)i] = (uint8_t)i;
        *out = p;
        return BuildP32(4, 4, p, pixels);
    }
};

TEST_F(RenderGLTest, TexturedQuadReadsBackItsTexels)
{
    TexturePalette p;
    std::vector<uint8_t> image = Sixteen(&p);
    int h = MKTextureLoadP32Bytes(image.data(), image.size(), "sixteen.p32", "sixteen", 0);
    ASSERT_NE(h, 0);
    MKSetTexture(0, h);
    TexturedQuad(0, 0, 16, 16, 0xFFFFFFFFu);
    for (int i = 0; i < 16; i++) {
        const uint8_t *e = p.rgba + i * 4;
        // Each texel covers 4 x 4 pixels, and the sample is taken 2 pixels in, away from the
        // block's edges. Texel 6, for example, is column 2 of row 1 and is read at pixel (10, 6).
        EXPECT_TRUE(RgbNear(Pixel((uint32_t)(i % 4) * 4 + 2, (uint32_t)(i / 4) * 4 + 2),
                            (uint32_t)e[0] << 16 | e[1] << 8 | e[2], 1))
            << i;
    }
}

TEST_F(RenderGLTest, KeyedTexelsFailTheAlphaTest)
{
    TexturePalette p;
    std::vector<uint8_t> image = Sixteen(&p);
    // Texels start at byte 18 with four bytes each, so texel 5 starts at byte 38. Only its colour
    // is changed; its stored alpha stays as built.
    image[18 + 5 * 4] = 255, image[18 + 5 * 4 + 1] = 0, image[18 + 5 * 4 + 2] = 255; // texel 5 magenta
    int h = MKTextureLoadP32Bytes(image.data(), image.size(), "keyed.p32", "keyed", 0);
    ASSERT_TRUE(MKTextureHasAlpha(h));
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    dev_->SetRenderState(GFX_RS_ALPHATESTENABLE, 1);
    dev_->SetRenderState(GFX_RS_ALPHAREF, 1);
    // With a reference of 1 and greater-or-equal, only an alpha of 0 is rejected.
    dev_->SetRenderState(GFX_RS_ALPHAFUNC, GFX_CMP_GREATEREQUAL);
    MKSetTexture(0, h);
    TexturedQuad(0, 0, 16, 16, 0xFFFFFFFFu);
    EXPECT_TRUE(RgbNear(Pixel(1 * 4 + 2, 1 * 4 + 2), 0x0000FFu, 1)); // keyed: the clear colour stays
    // Texel 4, left of the keyed one, must still be drawn: red 64, green 207, blue 72. Without
    // this check a quad that drew nothing at all would pass.
    EXPECT_TRUE(RgbNear(Pixel(0 * 4 + 2, 1 * 4 + 2), 4u * 16 << 16 | (255 - 4 * 12) << 8 | (40 + 4 * 8), 1));
    dev_->SetRenderState(GFX_RS_ALPHATESTENABLE, 0);
}

TEST_F(RenderGLTest, MinifiedQuadShowsTheBlockMean)
{
    TexturePalette p;
    std::vector<uint8_t> image = Sixteen(&p);
    int h = MKTextureLoadP32Bytes(image.data(), image.size(), "mips.p32", "mips", MK_TEX_MIPMAPS);
    // A 4 x 4 image halves to 2 x 2 and then 1 x 1, which makes three levels.
    ASSERT_EQ(MKTextureGetInterface(h)->GetLevelCount(), 3u);
    MKSetTexture(0, h);
    // The whole texture falls on one pixel, four texels to the pixel each way, so the level chosen
    // is log2(4) = 2, the single-texel one.
    TexturedQuad(0, 0, 1, 1, 0xFFFFFFFFu);
    std::vector<uint8_t> pixels(16);
    for (int i = 0; i < 16; i++)
        pixels[(size_t)i] = (uint8_t)i;
    uint32_t mean = MipMeans(p, pixels, 4, 4, 2)[0];
    // The plain mean of the sixteen entries is red 120, green 165, blue 100; the tolerance of 1
    // leaves room for rounding.
    EXPECT_TRUE(RgbNear(Pixel(0, 0), mean, 1));
}

TEST_F(RenderGLTest, GeneratedArrowModelLoadsAndDraws)
{
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    MKSetModelPath("models\\arrow");
    MKSetModelLoadScale(0.01f);
    int texture = 0;
    int h = MKLoadModel("arrow000", &texture, 0);
    // The scale is put back before the first assertion, because a failed ASSERT returns at once
    // and would leave 0.01 set.
    MKSetModelLoadScale(1.0f);
    ASSERT_NE(h, 0);
    ASSERT_NE(texture, 0);
    MKModel *m = MKModelGetRecord(h);
    EXPECT_GE(m->partCount, 2);
    EXPECT_NEAR(m->box1.y, -6.0f, 1e-4f);
    EXPECT_NEAR(m->pivot.y, -6.0f, 1e-5f); // file pivot x load scale x 100
    int w = 0, ht = 0;
    MKTextureGetSize(texture, &w, &ht);
    EXPECT_EQ(w, 8);

    // Looking down the z axis with x and y from -8 to 8 over the viewport.
    GfxMatrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // The third column holds only the 0.5 of the last row, so every vertex gets depth 0.5 whatever
    // its z and none is clipped by depth. Depth then can't order the triangles, and the depth test
    // is turned off below.
    GfxMatrix ortho = {{1.0f / 8, 0, 0, 0, 0, 1.0f / 8, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1}};
    dev_->SetTransform(GFX_TS_WORLD, &identity);
    dev_->SetTransform(GFX_TS_VIEW, &identity);
    dev_->SetTransform(GFX_TS_PROJECTION, &ortho);
    dev_->SetRenderState(GFX_RS_ZENABLE, 0);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    MKSetTexture(0, texture);
    dev_->SetVertexShader(MKModelDrawFvf(m));
    dev_->SetStreamSource(0, m->vertexBuffer, m->vertexSize);
    // Each part draws from its own base vertex, as the model renderer draws it: its indices count from there.
    for (int i = 0; i < m->partCount; i++) {
        const MKModelPart &part = m->parts[i];
        // The base vertex is handed over together with the index buffer, so this call is repeated
        // for each part even though the buffer stays the same.
        dev_->SetIndices(m->indexBuffer, (uint32_t)MKPartFirstVertex(&part));
        ASSERT_EQ(dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, (uint32_t)MKPartVertexCount(&part),
                                             (uint32_t)MKPartFirstIndex(&part), (uint32_t)part.primitiveCount),
                  GFX_OK);
    }
    dev_->SetStreamSource(0, nullptr, 0);
    dev_->SetIndices(nullptr, 0);
    // The shaft's middle (0, -2) and the head (0, -5) are textured white or grey; (6, -2) is not.
    EXPECT_GE(Pixel(32, 24 + 6) & 0xFF, 190u);
    // The scale is 4 pixels a unit across and 3 down from the centre (32, 24): y -5 lies 15 rows
    // below it, and x 6 lies 24 columns to the right. The low byte is blue, which is enough for
    // white or grey.
    EXPECT_GE(Pixel(32, 24 + 15) & 0xFF, 190u);
    EXPECT_EQ(Pixel(56, 24 + 6) & 0xFFFFFF, 0u);
    dev_->SetRenderState(GFX_RS_ZENABLE, 1);
}

} // namespace
