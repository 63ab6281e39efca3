/** @file gl_particle.cpp Particle systems on the OpenGL device: the five blend modes against their formulas, the
 *  back-to-front sort of mode 0, neighbouring systems sharing a draw, sparks that their depth bias clips near the eye,
 *  and a written locomotive scene whose steam trails the moving model. */

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_effect.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene.h"
#include "tests/engine/core/test_files_temp.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tools/writers/model_writer.h"
#include "tools/writers/particle_writer.h"
#include "tools/writers/scene_writer.h"

#include <algorithm>

namespace {

class ParticleGLTest : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        StartEngineTables(dev_, 16);
        MKMaterialReset();
        MKSetVertexShader(0xFFFFFFFFu);
        MKInvalidateTransformCache(1, 1, 1);
        MKClearViews();
        g_mkDevice.screenWidth = (float)width_;
        g_mkDevice.screenHeight = (float)height_;
        MKSetClipRange(1.0f, 1000.0f);
        MKSetDepthRange(0.0f, 1.0f);
        MKParticlesInit();
        Look(Vector4(0, -10, 0), Vector4(0, 0, 0));
        dev_->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
    }
    void TearDown() override
    {
        MKSceneEffectClearAll();
        MKParticlesShutdown();
        MKScenesReset();
        StopEngineTables();
        GfxGLTest::TearDown();
    }
    static void Look(const Vector4 &eye, const Vector4 &target)
    {
        const Vector4 up(0, 0, -1);
        MKSetCamera(&eye, &target, &up);
    }
    void Clear(uint32_t colour) { dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, colour, 1.0f, 0); }
    /** One still particle of the given colour and size at p, born and ready to draw. */
    static int Still(uint32_t blend, uint32_t colour, float size, const Vector4 &p)
    {
        MKParticleTemplate t = {};
        t.count = 1;
        t.blendMode = blend;
        t.lifeMin = t.lifeMax = 100;
        t.sizeMin = t.sizeMax = size;
        t.sizeFactorBirth = t.sizeFactorDeath = 1.0f;
        t.startColour = t.endColour = colour;
        t.scale = 1.0f;
        t.position = p;
        const int h = MKParticleSystemCreate(&t);
        MKParticleSystemUpdate(h, nullptr, nullptr, nullptr, nullptr, nullptr);
        return h;
    }
    static int Channel(uint32_t c, int shift) { return (int)(c >> shift & 0xFF); }
};

TEST_F(ParticleGLTest, BlendModesFollowTheirFormulas)
{
    const uint32_t background = 0xFF406080u, colour = 0x80C02060u; // alpha one half
    const double a = 128.0 / 255.0;
    for (uint32_t mode = 0; mode <= 4; mode++) {
        Clear(background);
        const int h = Still(mode, colour, 3.0f, Vector4(0, 0, 0));
        MKParticleSystemRender(h);
        const uint32_t got = Pixel(kWidth / 2, kHeight / 2);
        for (int shift : {16, 8, 0}) {
            const double s = Channel(colour, shift), d = Channel(background, shift);
            double want = 0;
            switch (mode) {
                case 0:
                    want = s * a + d * (1 - a);
                    break;
                case 1:
                    want = std::min(255.0, s * a + d);
                    break;
                case 2:
                    want = std::max(0.0, d - s * a);
                    break;
                case 3:
                    want = std::min(s, d);
                    break;
                case 4:
                    want = std::max(s, d);
                    break;
            }
            EXPECT_NEAR(Channel(got, shift), want, 3) << "mode " << mode << " shift " << shift;
        }
        MKParticleSystemFree(h);
    }
}

TEST_F(ParticleGLTest, ModeZeroDrawsTheFarParticleFirst)
{
    // Slot 0 near and red, slot 1 far and blue, both half transparent: only a back-to-front
    // draw shows the blue through the red (slot order would lose the far one to the depth test).
    MKParticleTemplate t = {};
    t.count = 2;
    t.countStep = 2;
    t.lifeMin = t.lifeMax = 100;
    t.sizeMin = t.sizeMax = 3.0f;
    t.sizeFactorBirth = t.sizeFactorDeath = 1.0f;
    t.startColour = 0x80FF0000u;
    t.endColour = 0x800000FFu;
    t.scale = 1.0f;
    const int h = MKParticleSystemCreate(&t);
    MKParticleSystem *s = MKParticleSystemGet(h);
    for (int i = 0; i < 4; i++)
        MKParticleSystemUpdate(h, nullptr, nullptr, nullptr, nullptr, nullptr);
    s->particles[0] = {{0, -2, 0}, 0, {0, 0, 0}, 1};
    s->particles[1] = {{0, 3, 0}, 100, {0, 0, 0}, 1};
    Clear(0xFF000000u);
    MKParticleSystemRender(h);
    const uint32_t got = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(Channel(got, 16), 0xFF * 0.5, 4);
    EXPECT_NEAR(Channel(got, 0), 0xFF * 0.25, 4);
}

TEST_F(ParticleGLTest, NeighboursThatDrawAlikeShareADrawWithThePictureOfTheirOwnDraws)
{
    // Far to near, half transparent and overlapping: two alike, one added, two alike again.
    const struct {
        uint32_t blend, colour;
        float y;
    } systems[] = {{0, 0x80FF0000u, 6.0f},
                   {0, 0x8000FF00u, 4.0f},
                   {1, 0x800000FFu, 2.0f},
                   {0, 0x80FFFF00u, 0.0f},
                   {0, 0x8000FFFFu, -2.0f}};
    int handles[5];
    for (int i = 0; i < 5; i++)
        handles[i] = Still(systems[i].blend, systems[i].colour, 2.0f + 0.5f * (float)i,
                           Vector4(0.4f * (float)i - 0.8f, systems[i].y, 0));
    Clear(0xFF202020u);
    for (int h : handles)
        MKParticleSystemRender(h);
    const std::vector<uint32_t> oneByOne = Picture();
    Clear(0xFF202020u);
    const uint64_t draws = dev_->counters.draws;
    MKParticlesRenderAll();
    EXPECT_EQ(dev_->counters.draws - draws, 3u) << "a draw for each run of systems that draw alike";
    EXPECT_EQ(Picture(), oneByOne);
}

TEST_F(ParticleGLTest, OneDrawOfAWholeCloudGivesThePictureOfItsQuadsDrawnSixtyFourAtATime)
{
    // A sorted, half-transparent cloud of 300 particles spread over the view, as a steam system's draw leaves it.
    MKParticleTemplate t = {};
    t.count = 300;
    t.countStep = 300;
    t.lifeMin = t.lifeMax = 1000;
    t.sizeMin = 0.2f;
    t.sizeMax = 0.6f;
    t.sizeFactorBirth = t.sizeFactorDeath = 1.0f;
    t.startColour = t.endColour = 0x60E0E0E0u;
    t.scale = 1.0f;
    const int h = MKParticleSystemCreate(&t);
    MKParticleSystem *s = MKParticleSystemGet(h);
    for (int i = 0; i < 5; i++)
        MKParticleSystemUpdate(h, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 300; i++)
        s->particles[i] = {
            {(float)(i % 20) * 0.3f - 3.0f, (float)(i % 7) * 0.5f, (float)(i / 20) * 0.3f - 2.0f}, 10, {0, 0, 0}, 1};
    Clear(0xFF203040u);
    const int slot = MKParticleCurrentBuffer();
    MKParticleSystemRender(h);
    const std::vector<uint32_t> whole = Picture();
    // The same quads from the buffer the draw filled, 64 at a time under the same states, as separate draws.
    const auto &bytes = MKParticleVertexBuffer(slot)->bytes;
    std::vector<uint8_t> vertices(bytes.begin(), bytes.end());
    const uint16_t *strip = (const uint16_t *)(const void *)MKParticleIndexBuffer()->bytes.data();
    Clear(0xFF203040u);
    MKParticleSystemRender(h); // the states of the draw, but for the lighting its end puts back
    dev_->SetRenderState(GFX_RS_LIGHTING, 0);
    Clear(0xFF203040u);
    int drawn = 0;
    MKParticlesGetCounters(nullptr, &drawn);
    ASSERT_GT(drawn, 200);
    for (int first = 0; first < drawn; first += 64) {
        const int quads = std::min(64, drawn - first);
        dev_->DrawIndexedPrimitiveUP(GFX_PT_TRIANGLESTRIP, 0, 4 * (uint32_t)quads, 6 * (uint32_t)quads - 2, strip,
                                     GFX_FMT_INDEX16, vertices.data() + (size_t)first * 4 * MK_PARTICLE_VERTEX_SIZE,
                                     MK_PARTICLE_VERTEX_SIZE);
    }
    const std::vector<uint32_t> batches = Picture();
    uint32_t covered = 0, differing = 0;
    for (size_t i = 0; i < whole.size(); i++) {
        covered += (whole[i] & 0xFFFFFFu) != 0x203040u;
        differing += whole[i] != batches[i];
    }
    EXPECT_GT(covered, kWidth * kHeight / 4);
    EXPECT_EQ(differing, 0u);
}

TEST_F(ParticleGLTest, SparksShowFarOffAndAreClippedNearTheEye)
{
    // The spark template's depth bias of -10 keeps a spark only beyond about 11 near distances.
    // The effect's length sets the spark size: a long one makes far streaks cover pixels; near
    // the eye the sparks are drawn as plain quads, so that no part of a long streak reaches past
    // the clipped range.
    auto sparks = [&](float distance, float length, int keepBias, int streaks) {
        Clear(0xFF000000u);
        MKSceneEffect *e = MKSceneEffectAlloc();
        const float b[4] = {0, distance - 10.0f, 0, 1}, a[4] = {0, distance - 10.0f, -length, 1};
        MKSceneEffectInit(e, a, b, 0, 0xFFFFFFFFu);
        MKSceneEffectSetParticles(e, 1, 0);
        MKParticleSystem *s = MKParticleSystemGet(e->particleSystem);
        if (!keepBias)
            s->depthBias = 0.0f;
        if (!streaks)
            s->flags &= ~MK_PARTICLE_STREAKS;
        MKParticlesUpdateAll(); // the module drives the sparks: slot 0 is born at end B
        MKParticlesRenderAll();
        int lit = 0;
        for (uint32_t y = 0; y < kHeight; y++)
            for (uint32_t x = 0; x < kWidth; x++)
                lit += (Pixel(x, y) & 0xFFFFFF) != 0;
        MKSceneEffectRelease(e);
        return lit;
    };
    EXPECT_GT(sparks(40.0f, 2000.0f, 1, 1), 0);
    EXPECT_GT(sparks(40.0f, 160.0f, 1, 0), 0);
    EXPECT_EQ(sparks(5.0f, 20.0f, 1, 0), 0);
    EXPECT_GT(sparks(5.0f, 20.0f, 0, 0), 0);
}

/** A box of 24 vertices (four per face, outward normals), x from -2 to 2, y from -0.6 to 0.6,
 *  z from -1.5 (top, z grows down) to 0. */
std::vector<uint8_t> BoxModel()
{
    NgmModel m = {};
    m.lightGroups = 0xFFFFFFFFu;
    const float lo[3] = {-2.0f, -0.6f, -1.5f}, hi[3] = {2.0f, 0.6f, 0.0f};
    for (int axis = 0; axis < 3; axis++)
        for (int side = 0; side < 2; side++) {
            const uint16_t first = (uint16_t)m.vertices.size();
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (int k = 0; k < 4; k++) {
                NgmVertex vx = {};
                vx.position[axis] = side ? hi[axis] : lo[axis];
                vx.position[u] = (k & 1) ? hi[u] : lo[u];
                vx.position[v] = (k & 2) ? hi[v] : lo[v];
                vx.normal[axis] = side ? 1.0f : -1.0f;
                m.vertices.push_back(vx);
            }
            m.indices.insert(m.indices.end(), {first, (uint16_t)(first + 1), (uint16_t)(first + 2),
                                               (uint16_t)(first + 2), (uint16_t)(first + 1), (uint16_t)(first + 3)});
        }
    NgmPart part = NgmPlainPart(0, 24, 0, 12, "");
    part.flags = 2; // double-sided
    part.colour = 0x602010;
    m.parts.push_back(part);
    const float box[6] = {lo[0] / 100, -hi[2] / 100, lo[1] / 100, hi[0] / 100, -lo[2] / 100, hi[1] / 100};
    std::copy(box, box + 6, m.box);
    return BuildNgm(m);
}

/** A picture large enough to look at. */
class LocomotiveGLTest : public ParticleGLTest {
protected:
    void SetUp() override
    {
        width_ = 320;
        height_ = 240;
        ParticleGLTest::SetUp();
    }
};

TEST_F(LocomotiveGLTest, SteamTrailsTheMovingModel)
{
    MKScene *scene = nullptr;
    {
        TempWorkingFolder folder;
        const float chimney[3] = {1.4f, 0.0f, -1.0f}; // front top, from the model's centre
        SceneBlock ptl{"PTL", "steam", BuildPtlBlock(SteamBlock("textures\\effects\\steam.p32", chimney))};
        ptl.word = 1;
        folder.Write("scenes/loco.MSF", BuildScene({SceneBlock{"TXT", "steam", SteamTexture(32)},
                                                    SceneBlock{"MDL", "loco", BoxModel()}, ptl}));
        ASSERT_TRUE(MKSceneLoad("scenes\\loco.msf", &scene));
    }
    const int loco = MKSceneGetModel(scene, 0, 0);
    const int system = (int)scene->firstParticles;
    ASSERT_NE(loco, 0);
    ASSERT_EQ(MKParticleSystemFindByModel(loco, 0), system);
    ASSERT_EQ(MKParticleSystemGet(system)->blendMode, 0u); // sorted
    ASSERT_NE(MKParticleSystemGet(system)->texture, 0u);

    Look(Vector4(-1, -14, -3), Vector4(-1, 0, -2));
    // The chimney opens one slot per update: long enough for a full plume.
    float x = -6.0f;
    for (int frame = 0; frame < 240; frame++, x += 0.03f) {
        MKModelSetPosition3(loco, x, 0, 0);
        MKParticlesUpdateAll();
    }
    Clear(0xFF304860u);
    MKSetNoDefer(1);
    dev_->SetRenderState(GFX_RS_LIGHTING, 0);
    MKRenderModelSimple(loco, 1);
    MKSetNoDefer(0);
    MKParticlesRenderAll();

    const std::vector<uint32_t> picture = Picture();
    WritePng("particle_locomotive_steam.png", picture, width_, height_);

    // Where the chimney and the box's top are on the screen now.
    Vector4 centre;
    MKModelGetBoundingSphere(loco, &centre, 1);
    const float w = (float)width_, h = (float)height_;
    auto screen = [w, h](const Vector4 &p, float *sx, float *sy) {
        Vector4 view, clip;
        MKTransformPoint4(&view, &g_mkCamera.view, &p);
        MKTransformPoint4(&clip, &g_mkCamera.projection, &view);
        *sx = (clip.x / clip.w + 1.0f) * w / 2.0f;
        *sy = (1.0f - clip.y / clip.w) * h / 2.0f;
    };
    float chimneyX, chimneyY, topX, topY;
    screen(Vector4(centre.x + 1.4f, centre.y, centre.z - 1.0f, 1.0f), &chimneyX, &chimneyY);
    screen(Vector4(centre.x, -0.6f, -1.5f, 1.0f), &topX, &topY);
    // Steam is whiter than the sky: count it above the box, either side of the chimney.
    int behind = 0, ahead = 0;
    for (uint32_t y = 0; (float)y < topY - 1.0f; y++)
        for (uint32_t px = 0; px < width_; px++) {
            const uint32_t c = picture[y * width_ + px];
            if (Channel(c, 16) > 0x70 && Channel(c, 8) > 0x80 && Channel(c, 0) > 0x90)
                ((float)px < chimneyX ? behind : ahead)++;
        }
    EXPECT_GT(behind, 400);
    EXPECT_GT(behind, 3 * ahead);
    int systems = 0, particles = 0;
    MKParticlesGetCounters(&systems, &particles);
    EXPECT_EQ(systems, 1);
    EXPECT_GT(particles, 40);
}

} // namespace
