/** @file test_sprite.cpp Flares from FLR blocks, the flare table's limits, and sprite draw calls. */
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_sprite.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/scene_writer.h"

namespace {

// Flares are loaded from scene blocks or added by hand, and sprites are drawn on the recording
// device, where draw calls can be counted and bound textures queried. The flare table is global,
// so it is emptied before and after a test, and the first flare gets number 1. Setup starts with
// the base fixture, because the screen size is then written over the device state. Teardown resets
// the scenes and the flares before the base fixture goes.
class SpriteTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        MKFlareSetCount(0);
        MKSpriteInstall();
        g_mkDevice.screenWidth = 800;
        g_mkDevice.screenHeight = 600;
    }
    void TearDown() override
    {
        MKScenesReset();
        MKFlareSetCount(0);
        RenderTest::TearDown();
    }
};

TEST_F(SpriteTest, FlareBlocksScaleAndFindTheirTexture)
{
    // The direction is given with length 5 and must come back with length 1, so z is 1.0.
    const float position[3] = {1, 2, 3}, direction[4] = {0, 0, 5, 0};
    SceneBlock flare{"FLR", "glow",
                     BuildFlareBlock(position, direction, 4, 0xFF808080u, 1, 7, 0.5f, MKSHash("glow_tex"))};
    flare.word = 1;
    SceneBlock stray = flare;
    // Model numbers start at 1, so 2 points past the only model. The stray flare is dropped
    // without failing the load, which is why the count below is 1.
    stray.word = 2; // the scene has one model
    MKSetModelLoadScale(2.0f);
    folder_.Write("scenes/lamp.MSF",
                  BuildScene({{"TXT", "glow_tex", BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4))},
                              {"MDL", "lamp", BuildNgm(SampleNgm())},
                              flare,
                              stray}));
    MKScene *s = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\lamp.msf", &s), 1);
    int model = MKSceneGetModel(s, 0, 0);
    ASSERT_EQ(MKFlareCount(), 1);
    const MKFlare *f = MKFlareGet(MKFlareFirst(model));
    ASSERT_NE(f, nullptr);
    // Position and size follow the load scale: at a scale of 2, y becomes 2 * 2 = 4 and the size 4
    // * 2 = 8. The direction is not scaled.
    EXPECT_FLOAT_EQ(f->position.y, 2 * MKGetModelLoadScale());
    EXPECT_FLOAT_EQ(f->size, 4 * MKGetModelLoadScale());
    EXPECT_FLOAT_EQ(f->direction.z, 1.0f);
    // The block names its texture by the hash of "glow_tex", which the loader resolves to the
    // handle of the TXT block with that name.
    EXPECT_EQ(f->texture, (uint32_t)MKSceneGetTexture(s, 0, 0));
    EXPECT_EQ(f->user, 7u);
}

TEST_F(SpriteTest, FlareTableLimits)
{
    folder_.Write("scenes/one.MSF", BuildScene({{"MDL", "one", BuildNgm(SampleNgm())}}));
    MKScene *s = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\one.msf", &s), 1);
    int model = MKSceneGetModel(s, 0, 0);
    Vector4 p{0, 0, 0, 0}, d{0, 0, 1, 0};
    // Model handles run from 1 to the model count, so 0 and count + 1 are the nearest invalid
    // values. Both return 0, as a full table does.
    EXPECT_EQ(MKFlareAdd(0, 0, &p, &d, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(MKFlareAdd(MKModelCount() + 1, 0, &p, &d, 1, 0, 0, 0, 0), 0);
    for (int i = 1; i <= MK_FLARES_MAX; i++)
        ASSERT_EQ(MKFlareAdd(model, 0, &p, &d, 1, 0, 0, 0, 0), i);
    EXPECT_EQ(MKFlareAdd(model, 0, &p, &d, 1, 0, 0, 0, 0), 0);
    // Cutting the table must also cut the model's chain. Flare 1 still leads to flare 2, but flare
    // 2 may no longer lead to the removed flare 3.
    MKFlareSetCount(2);
    int first = MKFlareFirst(model);
    EXPECT_EQ(MKFlareGet(first)->next, 2);
    EXPECT_EQ(MKFlareGet(2)->next, 0);
}

TEST_F(SpriteTest, ClippedSpritesOutsideOrEmptyDrawNothing)
{
    int before = Calls("DrawPrimitiveUP");
    // The first sprite ends at 10, before the clip area starts at 20. The second starts inside the
    // area but has no width. The third overlaps it and costs one draw call.
    MKDrawSpriteClipped(0, 0, 10, 10, 0, 0, 0xFFFFFFFFu, 20, 20, 40, 40, 0);
    MKDrawSpriteClipped(25, 25, 0, 10, 0, 0, 0xFFFFFFFFu, 20, 20, 40, 40, 0);
    EXPECT_EQ(Calls("DrawPrimitiveUP"), before);
    MKDrawSpriteClipped(30, 30, 20, 20, 0, 0, 0xFFFFFFFFu, 20, 20, 40, 40, 0);
    EXPECT_EQ(Calls("DrawPrimitiveUP"), before + 1);
}

} // namespace

namespace {

/** Sprites and the flat loading bar clear their stage through the texture cache, so a later bind of the texture
 *  that stage held is not skipped. */
TEST_F(SpriteTest, UnbindsLeaveTheTextureCacheInStepWithTheDevice)
{
    folder_.Write("scenes/tex.MSF", BuildScene({{"TXT", "t", BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4))}}));
    MKScene *s = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\tex.msf", &s), 1);
    int texture = MKSceneGetTexture(s, 0, 0);
    ASSERT_NE(texture, 0);
    const struct {
        const char *what;
        int stage;
        void (*draw)();
    } kCases[] = {
        {"sprite", 1, [] { MKDrawSpriteClipped(30, 30, 20, 20, 0, 0, 0xFFFFFFFFu, 20, 20, 40, 40, 0); }},
        {"flat loading bar", 0, [] { MKLoadingBarDraw(100, 200, 400, 20, 0.5f, 0xFF20A020u, 0xFF404040u); }},
    };
    for (const auto &c : kCases) {
        // The texture is bound to the stage that the draw is going to clear, so the cache
        // remembers it there.
        MKSetTexture(c.stage, texture);
        c.draw();
        GfxTexture *bound = nullptr;
        g_pD3DDevice->GetTexture((uint32_t)c.stage, &bound);
        EXPECT_EQ(bound, nullptr) << c.what;
        // GetTexture adds a reference to the texture it returns, so each one has to be released.
        if (bound)
            bound->Release();
        bound = nullptr;
        // This asks for the same texture again. If the draw had cleared the device without telling
        // the cache, the call would be skipped as redundant and the stage would stay empty.
        MKSetTexture(c.stage, texture);
        g_pD3DDevice->GetTexture((uint32_t)c.stage, &bound);
        EXPECT_NE(bound, nullptr) << c.what;
        if (bound)
            bound->Release();
    }
}

} // namespace
