/** @file test_material.cpp Materials: type adjustments, the texture factor, texture transforms, cull modes and the
 *  stage assignment of the programmes. */

#include "engine/render/mk_camera.h"
#include "tests/engine/render/render_fixture.h"

namespace {

// Applies material settings by mapping type and reads the resulting render, stage and transform
// states back from the recording device. The engine first adjusts the requested type to the
// device's abilities and the chrome switch, then assigns texture stages and sends the states; the
// tests check both the assignment kept in g_mkStages and what reached the device. Bump support,
// the camera's mirror flag, the chrome switch and the cull override are global, so they have to be
// put back after use.
class MaterialTest : public RenderTest {
protected:
    void TearDown() override
    {
        g_mkDevice.noBump = 1;
        g_mkCamera.mirror = 0;
        RenderTest::TearDown();
    }
    uint32_t State(uint32_t state)
    {
        uint32_t v = 0;
        dev_->GetRenderState(state, &v);
        return v;
    }
    uint32_t Stage(uint32_t stage, uint32_t type)
    {
        uint32_t v = 0;
        dev_->GetTextureStageState(stage, type, &v);
        return v;
    }
};

TEST_F(MaterialTest, TypeAdjustments)
{
    // A parameter of 0 turns an environment type into plain. With bump mapping unavailable, the
    // bump type falls back to the environment type, and switching chrome off turns that into
    // plain. Types outside the table are recorded as given.
    struct Case {
        int type;
        float parameter;
        int noBump, chromeOff;
        int applied;
    } cases[] = {
        {MK_MAP_ENV, 0.0f, 1, 0, MK_MAP_PLAIN},    {MK_MAP_BUMP_ENV, 0.0f, 0, 0, MK_MAP_PLAIN},
        {MK_MAP_BUMP_ENV, 0.5f, 1, 0, MK_MAP_ENV}, {MK_MAP_BUMP_ENV, 0.5f, 0, 0, MK_MAP_BUMP_ENV},
        {MK_MAP_ENV, 0.5f, 1, 1, MK_MAP_PLAIN},    {MK_MAP_ENV, 0.5f, 1, 0, MK_MAP_ENV},
        {MK_MAP_COUNT, 0.5f, 1, 0, MK_MAP_COUNT},  {-1, 0.5f, 1, 0, -1},
    };
    for (const Case &c : cases) {
        g_mkDevice.noBump = c.noBump;
        MKSetChromeDisabled(c.chromeOff);
        MKSetMaterialStates(c.type, c.parameter, 0);
        EXPECT_EQ(g_mkStages.currentType, c.applied) << c.type;
    }
    MKSetChromeDisabled(0);
}

TEST_F(MaterialTest, OtherTypesTakeThePlainRow)
{
    // Types that are unknown or have no row of their own end up with one modulating stage and no
    // environment stage, shown as -1. The additive type differs only in its destination blend,
    // which is ONE.
    const int types[] = {MK_MAP_COUNT, -3, 8, MK_MAP_ENV_OVER_ALPHA, MK_MAP_ADDITIVE, MK_MAP_PLAIN};
    for (int type : types) {
        MKSetMaterialStates(type, 0.5f, 0);
        EXPECT_EQ(g_mkStages.base, 0) << type;
        EXPECT_EQ(g_mkStages.env, -1) << type;
        EXPECT_EQ(Stage(0, GFX_TSS_COLOROP), (uint32_t)GFX_TOP_MODULATE) << type;
        EXPECT_EQ(Stage(1, GFX_TSS_COLOROP), (uint32_t)GFX_TOP_DISABLE) << type;
        EXPECT_EQ(State(GFX_RS_DESTBLEND),
                  type == MK_MAP_ADDITIVE ? (uint32_t)GFX_BLEND_ONE : (uint32_t)GFX_BLEND_INVSRCALPHA);
    }
}

TEST_F(MaterialTest, BumpProgrammeAssignsThreeStages)
{
    // Bump mapping has to be switched on first, otherwise the type falls back to the environment
    // row and a different set of stages.
    g_mkDevice.noBump = 0;
    MKSetMaterialStates(MK_MAP_BUMP_ENV, 0.5f, 0);
    EXPECT_EQ(g_mkStages.base, 0);
    EXPECT_EQ(g_mkStages.second, 1);
    EXPECT_EQ(g_mkStages.env, 2);
    EXPECT_EQ(Stage(1, GFX_TSS_COLOROP), (uint32_t)GFX_TOP_BUMPENVMAP);
    EXPECT_EQ(Stage(2, GFX_TSS_COLOROP), (uint32_t)GFX_TOP_MULTIPLYADD);
    EXPECT_EQ(Stage(3, GFX_TSS_COLOROP), (uint32_t)GFX_TOP_DISABLE);
    // The parameter becomes the factor's low byte by truncation: 0.5 * 255 = 127.5 gives 127.
    EXPECT_EQ(State(GFX_RS_TEXTUREFACTOR) & 255, 127u);
}

// Comparing the number of device calls shows that this type leaves the previous material's states
// standing, instead of resetting them to defaults.
TEST_F(MaterialTest, MappingTypeZeroSetsNothing)
{
    size_t before = dev_->calls.size();
    MKSetMaterialStates(MK_MAP_NONE, 1.0f, 0);
    EXPECT_EQ(dev_->calls.size(), before);
}

TEST_F(MaterialTest, TextureFactor)
{
    MKSetTextureFactorAlpha(1.0f);
    // 0.001 * 255 is about 0.26 and would truncate to 0, yet each channel gets 1; a grey above
    // zero keeps at least one step, and an exact 0 gives black.
    MKSetTextureFactorGrey(0.001f);
    EXPECT_EQ(State(GFX_RS_TEXTUREFACTOR), 0xFF010101u);
    MKSetTextureFactorGrey(0.0f);
    EXPECT_EQ(State(GFX_RS_TEXTUREFACTOR), 0xFF000000u);
    MKSetFactorColour(0x123456);
    MKSetFactorForMapping(MK_MAP_PLAIN);
    // The plain type takes the factor colour for the lower 24 bits, with the alpha of 1.0 set at
    // the start still on top.
    EXPECT_EQ(State(GFX_RS_TEXTUREFACTOR), 0xFF123456u);
}

TEST_F(MaterialTest, UnitTransformSwitchesTheStageTransformOff)
{
    // Scales u by 2 and shifts it by 0.5. A two-coordinate transform takes its offset from the
    // third row, hence element 8 and not 12.
    MKSetTextureTransform(1, 2.0f, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(Stage(1, GFX_TSS_TEXTURETRANSFORMFLAGS), (uint32_t)GFX_TTFF_COUNT2);
    GfxMatrix m;
    dev_->GetTransform(GFX_TS_TEXTURE0 + 1, &m);
    EXPECT_EQ(m.m[0], 2.0f);
    EXPECT_EQ(m.m[8], 0.5f);
    MKSetTextureTransform(1, 1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(Stage(1, GFX_TSS_TEXTURETRANSFORMFLAGS), (uint32_t)GFX_TTFF_DISABLE);
}

// Override 1 reverses the default culling and a mirrored camera reverses it once more, so both
// together give CCW again. Override 2, or a one-way argument of 1, turns culling off.
TEST_F(MaterialTest, CullModes)
{
    struct Case {
        int override, mirror, oneWay;
        uint32_t cull;
    } cases[] = {
        {0, 0, 0, GFX_CULL_CCW}, {0, 0, 1, GFX_CULL_NONE}, {2, 0, 0, GFX_CULL_NONE},
        {1, 0, 0, GFX_CULL_CW},  {0, 1, 0, GFX_CULL_CW},   {1, 1, 0, GFX_CULL_CCW},
    };
    for (const Case &c : cases) {
        MKSetCullOverride(c.override);
        g_mkCamera.mirror = (uint32_t)c.mirror;
        MKApplyCullMode(c.oneWay);
        EXPECT_EQ(State(GFX_RS_CULLMODE), c.cull) << c.override << c.mirror << c.oneWay;
    }
    MKSetCullOverride(0);
}

TEST_F(MaterialTest, MipBiasIsSentOnlyWhenItChanges)
{
    MKSetMipBias(-1.0f);
    // The first call makes -1 the stored bias whatever it was before, so the count taken here is a
    // sound baseline. Repeating the value sends nothing, and a change sends four stage states.
    int sent = Calls("SetTextureStageState");
    MKSetMipBias(-1.0f);
    EXPECT_EQ(Calls("SetTextureStageState"), sent);
    MKSetMipBias(0.0f);
    EXPECT_EQ(Calls("SetTextureStageState"), sent + 4);
}

} // namespace
