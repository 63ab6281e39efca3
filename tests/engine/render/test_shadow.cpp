/** @file test_shadow.cpp Shadow proxies on the recording device: handles, the point move, refused blocks, bone
 *  bindings, the scene handler, the cut-back, and (lightly) volumes, darkening and shadow maps. */

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_shadow.h"
#include "engine/scene/mk_scene.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/shadow_writer.h"

namespace {

// Checks shadow proxies from raw block to drawn volume on a device that records its draw calls and
// render states. Blocks come from the writer, are handed over as heap copies and get a handle,
// through which they are bound, read or turned into a volume for a light. The proxy table, the
// lights and the stencil setting are shared globals, so the fixture resets the table around each
// test and expected handles count from 1. Volume tests set the stencil, the owner model, the light
// and the switches before they build or draw.
class ShadowTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        MKShadowReset();
        MKShadowInstall();
    }
    // The stencil setting is a global that some tests turn on. Putting it back here rather than in
    // the test body also covers a test that an ASSERT leaves early.
    void TearDown() override
    {
        MKScenesReset();
        MKShadowReset();
        g_mkDevice.stencil = 0;
        RenderTest::TearDown();
    }
    // The smallest useful block: one face and its three edges. Each edge has 0xFFFF in its second
    // face slot, which the validator accepts although only face 0 exists, so it stands for an open
    // edge.
    static ShadowProxy Triangle()
    {
        ShadowProxy p;
        p.points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        p.faces = {{{0, 0, 1, 0}, {0, 1, 2}}};
        p.edges = {{{0, 1}, {0, 0xFFFF}}, {{1, 2}, {0, 0xFFFF}}, {{2, 0}, {0, 0xFFFF}}};
        return p;
    }
    // Passes a fresh heap copy on each call, so one vector can be added many times and the
    // caller's bytes stay as the writer built them.
    static int Add(const std::vector<uint8_t> &bytes)
    {
        return MKShadowProxyAdd((uint8_t *)XAllocCopy(bytes.data(), bytes.size()), (uint32_t)bytes.size());
    }
    static int AddBox(const float lo[3], const float hi[3], uint32_t owner)
    {
        ShadowProxy p = BoxShadowProxy(lo, hi);
        p.owner = owner;
        return Add(BuildShadowProxy(p));
    }
};

// Handles run from 1 to 63 and 0 means a full table. Freeing takes a slot, which is the handle
// less one, and the freed slot is the next one handed out.
TEST_F(ShadowTest, HandlesFillToSixtyThreeThenReuseTheLowestFreeSlot)
{
    const std::vector<uint8_t> block = BuildShadowProxy(Triangle());
    for (int i = 1; i <= 63; i++)
        ASSERT_EQ(Add(block), i);
    EXPECT_EQ(MKShadowProxyNextHandle(), 0);
    EXPECT_EQ(Add(block), 0);
    EXPECT_EQ(MKShadowProxyFree(3), 1); // slot 3 is handle 4
    EXPECT_EQ(MKShadowProxyNextHandle(), 5 - 1);
    EXPECT_EQ(Add(block), 4);
    EXPECT_EQ(MKShadowProxyCount(), 63);
}

// Pins the difference between slot and handle from the other side: freeing 4 opens slot 4, so the
// next add gives 5. A free that took handles would give 4 here.
TEST_F(ShadowTest, AfterFreeingSlotFourTheNextAddOfAFullTableGivesFive)
{
    const std::vector<uint8_t> block = BuildShadowProxy(Triangle());
    for (int i = 1; i <= 63; i++)
        ASSERT_EQ(Add(block), i);
    MKShadowProxyFree(4);
    EXPECT_EQ(Add(block), 5);
}

// Each coordinate is multiplied by 100 first and then moved by the load offset. The z of the first
// point is 3, so it becomes 3 * 100 + 10 = 310; adding the offset before scaling would give 1300.
TEST_F(ShadowTest, PointsAreScaledAndOffsetWithTheirBoneWordCleared)
{
    MKSetModelLoadOffset(0, 0, 10, 0);
    ShadowProxy p = Triangle();
    p.identifier = 0x1234;
    int h = Add(BuildShadowProxy(p));
    ASSERT_EQ(h, 1);
    uint32_t size = 0;
    const uint8_t *b = MKShadowProxyData(h, &size);
    EXPECT_FLOAT_EQ(MKGetF32(b, 0x50), 100.0f);
    EXPECT_FLOAT_EQ(MKGetF32(b, 0x54), 200.0f);
    EXPECT_FLOAT_EQ(MKGetF32(b, 0x58), 310.0f);
    // The fourth word of a point is its bone index in the file and must read as zero once the
    // block is loaded.
    EXPECT_EQ(MKGetU32(b, 0x5C), 0u);
    EXPECT_EQ(MKShadowProxyFind(0x1234), h);
    EXPECT_EQ(MKShadowProxyFind(0x9999), 0);
}

TEST_F(ShadowTest, BlocksWhoseCountsOrOffsetsDoNotFitAreRefused)
{
    const std::vector<uint8_t> good = BuildShadowProxy(Triangle());
    // A row with a cut shortens the block to that size; the others overwrite one 32-bit word. The
    // offsets follow the layout: a header of 0x50 bytes, 3 points of 16, one face of 32, then the
    // edges. The huge counts guard the size arithmetic: 0x10000000 faces of 32 bytes is 2^33,
    // which wraps to 0 in 32 bits and would seem to fit.
    struct Case {
        const char *what;
        size_t offset;
        uint32_t value;
        size_t cut;
    } cases[] = {
        {"shorter than the header", 0, 0, 0x40},
        {"point size not 16", 0x14, 12, 0},
        {"face size not 32", 0x1C, 16, 0},
        {"edge size not 16", 0x24, 8, 0},
        {"point count past the end", 0x10, 1000, 0},
        {"huge face count", 0x18, 0x10000000, 0},
        {"huge edge count", 0x20, 0xFFFFFFFF, 0},
        {"point offset past the end", 0x04, 0x7FFFFFF0, 0},
        {"point offset inside the header", 0x04, 0x10, 0},
        {"face names point 3 of 3", 0x50 + 48 + 16, 3, 0},
        {"edge names face 1 of 1", 0x50 + 48 + 32 + 8, 1, 0},
        {"edge names point 7", 0x50 + 48 + 32 + 4, 7, 0},
        {"bone entries past the end", 0x4C, 0xB02E0001, 0},
        {"last byte cut", 0, 0, good.size() - 1},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.cut)
            bad.resize(c.cut);
        else
            MKPutU32(bad.data(), c.offset, c.value);
        // The validator and the add must agree, so a block refused by one can't slip into the
        // table through the other.
        EXPECT_EQ(MKShadowProxyValid(bad.data(), (uint32_t)bad.size()), 0) << c.what;
        EXPECT_EQ(Add(bad), 0) << c.what;
    }
    EXPECT_EQ(MKShadowProxyCount(), 0);
    // The untouched block still passes, which shows that each refusal came from its one change.
    EXPECT_EQ(MKShadowProxyValid(good.data(), (uint32_t)good.size()), 1);
}

TEST_F(ShadowTest, BoneBindingsLiveBesideTheBlock)
{
    ShadowProxy p = Triangle();
    p.bones = {"root", "arm"};
    // With two bones the valid indices are 0 and 1, so this is the highest one allowed.
    p.points[2].bone = 1;
    std::vector<uint8_t> bytes = BuildShadowProxy(p);
    int h = Add(bytes);
    ASSERT_EQ(h, 1);
    int model = MKModelCreateDummy(1.0f, 0, 0, 0);
    EXPECT_EQ(MKShadowProxyBindBones(h, model), 1);
    const uint8_t *b = MKShadowProxyData(h, nullptr);
    EXPECT_EQ(MKGetU32(b, 0x08), (uint32_t)model);
    // The 32-bit slot after each bone name is left as the file gave it.
    const size_t bones = 0x50 + 3 * 16 + 32 + 3 * 16;
    EXPECT_EQ(MKGetU32(b, bones + 124), 0u);
    EXPECT_EQ(MKGetU32(b, bones + 128 + 124), 0u);
    EXPECT_TRUE(MKModelGetRecord(model)->flags & MK_SHADOW_CASTER_FLAG);
    // An index beyond the bone list gives 0 rather than reading past it.
    EXPECT_EQ(MKShadowProxyBone(h, 5), 0);
    // A point naming bone 2 of 2 makes the block unusable.
    p.points[0].bone = 2;
    EXPECT_EQ(Add(BuildShadowProxy(p)), 0);
}

// Only the two proxies whose owner field is 7 go. The first block has no owner set and keeps
// handle 1, so its neighbours are not renumbered.
TEST_F(ShadowTest, OwnedProxiesGoWithTheirModel)
{
    const std::vector<uint8_t> block = BuildShadowProxy(Triangle());
    ShadowProxy owned = Triangle();
    owned.owner = 7;
    Add(block);
    Add(BuildShadowProxy(owned));
    Add(BuildShadowProxy(owned));
    MKShadowProxyFreeOwned(7);
    EXPECT_NE(MKShadowProxyData(1, nullptr), nullptr);
    EXPECT_EQ(MKShadowProxyData(2, nullptr), nullptr);
    EXPECT_EQ(MKShadowProxyData(3, nullptr), nullptr);
}

// One good proxy block is mixed with three bad ones: an unknown model, a cut header and a point
// count that doesn't fit. The scene must still load, with just the good one registered.
TEST_F(ShadowTest, SceneBlocksRegisterProxiesAndTheCutBackFreesThem)
{
    const std::vector<uint8_t> proxy = BuildShadowProxy(Triangle());
    SceneBlock model{"MDL", "caster", BuildNgm(SampleNgm())};
    SceneBlock msp{"MSP", "shadow", proxy};
    // The word names the scene's model counting from 1: value 1 ends up as models[0] in the
    // block's model field.
    msp.word = 1;
    msp.id = 0xABCD;
    SceneBlock noModel{"MSP", "shadow2", proxy};
    noModel.word = 9; // not in the scene
    SceneBlock shortBlock{"MSP", "shadow3", std::vector<uint8_t>(proxy.begin(), proxy.begin() + 0x40)};
    SceneBlock badCount{"MSP", "shadow4", proxy};
    MKPutU32(badCount.data.data(), 0x10, 5000);
    folder_.Write("scenes/s.MSF", BuildScene({model, msp, noModel, shortBlock, badCount}));
    // The mark has to be set before the load, so that the scene's proxy lies beyond it and is
    // freed by the cut-back.
    MKSetPermanentBase();
    MKScene *s = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\s.msf", &s), 1);
    EXPECT_EQ(s->shadowProxyCount, 1);
    EXPECT_EQ(s->firstShadowProxy, 1u);
    const uint8_t *b = MKShadowProxyData(1, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MKGetU32(b, 0x30), 0xABCDu);
    EXPECT_EQ(MKGetI32(b, 0x08), s->models[0]);
    MKFreeToPermanentBase();
    EXPECT_EQ(MKShadowProxyData(1, nullptr), nullptr);
    EXPECT_EQ(MKShadowProxyCount(), 0);
}

TEST_F(ShadowTest, ReleasingNoVolumesDoesNothing)
{
    EXPECT_EQ(MKShadowVolumeCount(), 0);
    EXPECT_EQ(MKShadowVolumesRelease(), 1);
    EXPECT_EQ(Calls("CreateVertexBuffer"), 0);
}

TEST_F(ShadowTest, ABoxLitFromAboveHasFourSilhouetteEdgesAndTwoCapFaces)
{
    g_mkDevice.stencil = 1;
    int model = MKModelCreateDummy(1.0f, 0, 0, 0);
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    int proxy = AddBox(lo, hi, (uint32_t)model);
    ASSERT_EQ(proxy, 1);
    // Points are scaled by 100, so the box reaches from -100 to 100 and a light at z 500 is in
    // front of the top face only. The outline is then that face's 4 edges, at 6 vertices each.
    const Vector4 light(0, 0, 500.0f, 1.0f);
    MKShadowLightSet(&light, 1000.0f);
    MKShadowSetSwitches(1, 1, 0);
    int v = MKShadowVolumeBuild(proxy, 1);
    ASSERT_EQ(v, 1);
    uint32_t side = 0, cap = 0;
    ASSERT_EQ(MKShadowVolumeVertexCounts(v, &side, &cap), 1);
    EXPECT_EQ(side, 4u * 6u);
    EXPECT_EQ(cap, 2u * 6u);
    // The same pair keeps its volume; a stencil pass draws sides and cap twice.
    EXPECT_EQ(MKShadowVolumeBuild(proxy, 1), v);
    dev_->calls.clear();
    EXPECT_EQ(MKShadowVolumeRender(v), 1);
    EXPECT_EQ(Calls("DrawPrimitive"), 4);
    uint32_t writes = 0;
    dev_->GetRenderState(GFX_RS_COLORWRITEENABLE, &writes);
    // The stencil pass must leave colour writes on again for red, green and blue (1 + 2 + 4), or
    // later draws would stay invisible.
    EXPECT_EQ(writes, 7u);
    EXPECT_EQ(MKShadowVolumesRelease(), 1);
    // Without a stencil buffer nothing is built.
    g_mkDevice.stencil = 0;
    EXPECT_EQ(MKShadowVolumeBuild(proxy, 2), 0);
}

TEST_F(ShadowTest, TheSoftPassCastsFromTheFirstShadowLightAndRestoresIt)
{
    g_mkDevice.stencil = 1;
    MKLightsReset();
    EXPECT_EQ(MKShadowSoftPass(), 0); // no light casts
    int model = MKModelCreateDummy(1.0f, 0, 0, 0);
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    ASSERT_EQ(AddBox(lo, hi, (uint32_t)model), 1);
    MKShadowSetSwitches(1, 1, 0);
    // Light 0 has no shadow flag set here, so the pass has to look past it to light 1.
    g_mkLightCount = 2;
    g_mkLights[1] = MKLight{};
    g_mkLights[1].flags = MK_LIGHT_SHADOW;
    g_mkLights[1].range = 1000.0f;
    g_mkLights[1].position[2] = 500.0f;
    dev_->calls.clear();
    EXPECT_EQ(MKShadowSoftPass(), 1);
    // The pass shifts the light between its volumes, so its position must be exactly as before
    // when the pass returns.
    EXPECT_FLOAT_EQ(g_mkLights[1].position[0], 0.0f);
    EXPECT_FLOAT_EQ(g_mkLights[1].position[2], 500.0f);
    // Five volumes of sides and caps twice each, and two darkenings.
    EXPECT_EQ(Calls("DrawPrimitive"), 5 * 4);
    EXPECT_EQ(Calls("DrawPrimitiveUP"), 2);
    // Hiding the only caster leaves nothing to cast, and the pass reports 0 although the light
    // still qualifies.
    MKModelGetRecord(model)->flags |= MK_MODEL_HIDDEN;
    EXPECT_EQ(MKShadowSoftPass(), 0);
    MKLightsReset();
}

// The texture factor is shared state and comes back to the value set before the call, while the
// stencil comparison stays as the pass left it.
TEST_F(ShadowTest, DarkeningTakesItsAlphaFromTheAmbientAndRestoresTheFactor)
{
    dev_->SetRenderState(GFX_RS_TEXTUREFACTOR, 0x11223344);
    MKAmbientSetFixed(0x00405060);
    EXPECT_EQ(MKShadowDarken(0), 1);
    uint32_t factor = 0, func = 0;
    dev_->GetRenderState(GFX_RS_TEXTUREFACTOR, &factor);
    dev_->GetRenderState(GFX_RS_STENCILFUNC, &func);
    EXPECT_EQ(factor, 0x11223344u);
    EXPECT_EQ(func, (uint32_t)GFX_CMP_LESS);
    EXPECT_EQ(Calls("DrawPrimitiveUP"), 1);
}

TEST_F(ShadowTest, MapsAreCheckedAgainstTheirTableAndGiveTheLookupMatrix)
{
    int level = MKSetLogLevel(-2);
    EXPECT_EQ(MKShadowMapCreate(0, 256, 128, 16), 1);
    MKSetLogLevel(level);
    // Valid map indices are 0 to 7, so 8 and -1 fall just outside either end.
    EXPECT_EQ(MKShadowMapCreate(8, 256, 256, 24), 0);
    EXPECT_EQ(MKShadowMapCreate(-1, 256, 256, 24), 0);
    EXPECT_EQ(MKShadowMapSetRange(9, 2.0f), 0);
    EXPECT_EQ(MKShadowMapSetTexture(0, 0), 0); // no render target yet
    MKShadowMapSetRange(0, 2.0f);
    MKMatrix m;
    ASSERT_EQ(MKShadowMapTextureMatrix(0, &m), 1);
    // The matrix takes clip space from -1..1 to texture space 0..1, as x * 0.5 + 0.5, with y
    // flipped because texture rows run downwards. Half a texel is added to the shift, and the
    // depth bias is divided by the range: -0.01 / 2 = -0.005.
    EXPECT_FLOAT_EQ(m.m[0], 0.5f);
    EXPECT_FLOAT_EQ(m.m[5], -0.5f);
    EXPECT_FLOAT_EQ(m.m[10], 1.0f);
    EXPECT_FLOAT_EQ(m.m[12], 0.5f + 0.5f / 128.0f);
    EXPECT_FLOAT_EQ(m.m[13], 0.5f + 0.5f / 256.0f);
    EXPECT_FLOAT_EQ(m.m[14], -0.01f / 2.0f);
    EXPECT_EQ(MKShadowMapCreateShader(), 1);
    EXPECT_NE(MKShadowMapShader(), 0u);
    MKShadowMapReleaseShader();
    // The two values differ only in bit 0x8000, so that bit decides the answer.
    EXPECT_EQ(MKIsShadowViewport(0x8001), 1);
    EXPECT_EQ(MKIsShadowViewport(0x0001), 0);
}

} // namespace
