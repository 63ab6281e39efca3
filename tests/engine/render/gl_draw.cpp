/** @file gl_draw.cpp One lit, textured model drawn through the renderer with vertex shaders off and on: the two
 *  pictures must agree. Both are written as PNG files beside the test results for a look. */

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "engine/render/mk_vshader.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tools/writers/model_samples.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class DrawGLTest : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        StartEngineTables(dev_, 16);
        MKMaterialReset();
        MKLightsReset();
        MKSetShaderMode(0);
        MKVertexShaderForget();
        ASSERT_EQ(MKVertexShadersCreate(0), 1);
    }
    void TearDown() override
    {
        MKSetShaderMode(0);
        MKVertexShadersRelease();
        MKLightsReset();
        StopEngineTables();
        GfxGLTest::TearDown();
    }
    /** A 4 x 4 texture of sixteen distinct colours. */
    static int SceneTexture()
    {
        TexturePalette palette = {};
        for (int i = 0; i < 16; i++) {
            palette.rgba[i * 4] = (uint8_t)(80 + i * 10);
            palette.rgba[i * 4 + 1] = (uint8_t)(220 - i * 9);
            palette.rgba[i * 4 + 2] = (uint8_t)(60 + i * 5);
            palette.rgba[i * 4 + 3] = 255;
        }
        std::vector<uint8_t> pixels(16);
        for (int i = 0; i < 16; i++)
            pixels[(size_t)i] = (uint8_t)i;
        std::vector<uint8_t> image = BuildP32(4, 4, palette, pixels);
        return MKTextureLoadP32Bytes(image.data(), image.size(), "scene.p32", "scene", 0);
    }
    /** Every part of model h takes the texture, no tint, no specular, no mapping. */
    static void PlainParts(int h, int texture)
    {
        MKModel *m = MKModelGetRecord(h);
        for (int i = 0; i < m->partCount; i++) {
            m->parts[i].texture = texture;
            m->parts[i].paletteCount = 0;
            MKModelSetPartColour(h, i, 0, 0, 0);
        }
        MKModelPartSetMapping(h, -1, 0, 0.0f);
    }
    /** Two coloured directional lights and a dark ambient. */
    static void TwoLights(const float directions[2][3])
    {
        g_mkLightCount = 2;
        const float colours[2][3] = {{0.6f, 0.5f, 0.4f}, {0.2f, 0.3f, 0.4f}};
        for (int i = 0; i < 2; i++) {
            MKLight &l = g_mkLights[i];
            l = {};
            l.type = MK_LIGHT_DIRECTIONAL;
            for (int k = 0; k < 3; k++)
                l.direction[k] = directions[i][k], l.colour[k] = colours[i][k];
            l.colour[3] = 1.0f;
        }
        MKAmbientSetWord(0xFF202020u);
        MKLightsUpdateAlways();
    }
    /** Draws model h alone in the given shader mode and reads the picture back. */
    std::vector<uint32_t> Draw(int h, int mode, const Vector4 &eye, const Vector4 &target)
    {
        MKSetShaderMode(mode);
        const Vector4 up(0, 1, 0);
        MKSetCamera(&eye, &target, &up);
        MKLightsSetupDevice();
        MKSetLighting(1);
        MKLightsForceUpdate();
        MKModelUpdateLights(h, MK_LIGHTS_PER_MODEL);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
        MKSetNoDefer(1);
        EXPECT_EQ(MKRenderModelSimple(h, 1), 1);
        MKSetNoDefer(0);
        return Picture();
    }
    /** Pixels not black in a, and the largest channel difference between a and b. */
    static void Compare(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int *lit, int *worst)
    {
        *lit = 0, *worst = 0;
        for (size_t i = 0; i < a.size(); i++) {
            if ((a[i] & 0xFFFFFF) != 0)
                (*lit)++;
            for (int s = 0; s < 24; s += 8) {
                int d = std::abs((int)(a[i] >> s & 0xFF) - (int)(b[i] >> s & 0xFF));
                *worst = std::max(*worst, d);
            }
        }
    }
};

TEST_F(DrawGLTest, LitTexturedSceneMatchesWithAndWithoutShaders)
{
    int texture = SceneTexture();
    ASSERT_NE(texture, 0);
    std::vector<uint8_t> ngm = BuildNgm(SampleNgm());
    int h = MKModelParseSplit(ngm.data(), ngm.size(), nullptr, "scene", 0, 0, nullptr, 0, nullptr, 0);
    ASSERT_NE(h, 0);
    PlainParts(h, texture);
    MKModelSetPosition3(h, -5, -5, 0);
    const float directions[2][3] = {{0.3f, 0.2f, 0.93f}, {-0.5f, 0.1f, 0.86f}};
    TwoLights(directions);

    std::vector<uint32_t> pictures[2];
    for (int mode = 0; mode < 2; mode++) {
        pictures[mode] = Draw(h, mode, Vector4(0, 0, -14), Vector4(0, 0, 0));
        std::string name = std::string("gl_draw_scene_") + (mode ? "shaders" : "fixed") + ".png";
        WritePng(name.c_str(), pictures[mode], kWidth, kHeight);
    }
    int lit, worst;
    Compare(pictures[0], pictures[1], &lit, &worst);
    EXPECT_GT(lit, (int)(kWidth * kHeight / 4)) << "the model covers the middle of the picture";
    EXPECT_LE(worst, 6) << "largest channel difference between the two pictures";
}

TEST_F(DrawGLTest, FourBoneSkinningWithShadersMatchesSoftwareSkinning)
{
    int texture = SceneTexture();
    ASSERT_NE(texture, 0);
    std::vector<uint8_t> image = BuildOldModel(SampleOldModel(4));
    int h = MKModelParseSplit(image.data(), image.size(), nullptr, "skinned", 0, 0, nullptr, 0, nullptr, 0);
    ASSERT_NE(h, 0);
    MKModel *m = MKModelGetRecord(h);
    ASSERT_TRUE(m->bones && m->bones->outputs && m->skinBuffer && m->vertexCopy);
    ASSERT_EQ(m->bones->nodeCount, 4);
    ASSERT_EQ(m->vertexSize, 32u);
    PlainParts(h, texture);

    // Every vertex leans on all four bones, each with its own share.
    const float shares[4] = {0.4f, 0.3f, 0.2f, 0.1f};
    uint8_t *blend = nullptr;
    ASSERT_EQ(m->skinBuffer->Lock(0, 0, &blend, 0), GFX_OK); // the device copy is refreshed on unlock
    for (int v = 0; v < 4; v++) {
        for (int k = 0; k < 4; k++) {
            uint16_t reference = (uint16_t)(33 + 3 * k);
            float weight = shares[(k + v) % 4];
            std::memcpy(blend + 24 * v + 2 * k, &reference, 2);
            std::memcpy(blend + 24 * v + 8 + 4 * k, &weight, 4);
        }
    }
    m->skinBuffer->Unlock();
    m->skinType = 2;
    // Bones of plain rotations, a scale and translations (rows: x, y, z axes, then the move).
    const float c30 = 0.8660254f, s30 = 0.5f, c20 = 0.9396926f, s20 = 0.3420201f;
    const MKMatrix bones[4] = {
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{1, 0, 0, 0, 0, c30, s30, 0, 0, -s30, c30, 0, 0, 0.3f, 0, 1}},
        {{1.3f, 0, 0, 0, 0, 1.3f, 0, 0, 0, 0, 1.3f, 0, -0.3f, 0, 0.2f, 1}},
        {{c20, s20, 0, 0, -s20, c20, 0, 0, 0, 0, 1, 0, 0.1f, -0.1f, 0, 1}},
    };
    for (int i = 0; i < 4; i++)
        m->bones->outputs[i] = bones[i];
    const float directions[2][3] = {{0.3f, -0.8f, 0.4f}, {-0.5f, -0.6f, -0.3f}};
    TwoLights(directions);
    const Vector4 eye(0.5f, 2.2f, -1.2f), target(0.5f, 0.1f, 0.5f);

    // Shaders first: software skinning rewrites the drawn vertices from their source copy.
    std::vector<uint32_t> shaders = Draw(h, 1, eye, target);
    std::vector<uint32_t> software = Draw(h, 0, eye, target);
    WritePng("gl_draw_skin_shaders.png", shaders, kWidth, kHeight);
    WritePng("gl_draw_skin_software.png", software, kWidth, kHeight);
    int lit, worst;
    Compare(software, shaders, &lit, &worst);
    EXPECT_GT(lit, (int)(kWidth * kHeight / 8)) << "the skinned quad fills part of the picture";
    EXPECT_LE(worst, 8) << "largest channel difference between the two pictures";

    // The bones move the quad: with every bone at rest the picture is another.
    for (int i = 0; i < 4; i++)
        m->bones->outputs[i] = bones[0];
    std::vector<uint32_t> rest = Draw(h, 0, eye, target);
    int restLit, restWorst;
    Compare(rest, software, &restLit, &restWorst);
    EXPECT_GT(restWorst, 40) << "skinning changed the picture";
}

} // namespace
