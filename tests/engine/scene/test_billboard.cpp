/** @file test_billboard.cpp Flares turned into deferred camera-facing items: the viewing angle
 *  of directional flares, the callback, and the deferred list drawing them as billboards. */
#include <cmath>
#include <cstring>
#include <string>

#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/scene/mk_billboard.h"
#include "engine/scene/mk_sprite.h"
#include "tests/engine/render/render_fixture.h"

namespace {

class BillboardTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        MKFlareSetCount(0);
        MKSetFlareCallback(nullptr);
        MKSetMaxDeferredItems(16);
        MKBillboardInstall();
        model_ = MKModelCreateDummy(1.0f, 0, 0, 0);
        MKModelSetPosition3(model_, 0, 0, 0);
        // The eye looks along +z at the model: the unit vector from eye to flare is (0, 0, 1).
        Vector4 eye{0, 0, -10, 1}, target{0, 0, 0, 1};
        MKSetCameraLookAt(&eye, &target);
    }
    void TearDown() override
    {
        MKRenderDeferredItems();
        MKSetFlareCallback(nullptr);
        MKFlareSetCount(0);
        RenderTest::TearDown();
    }
    int AddFlare(float dx, float dy, float dz, uint32_t flags)
    {
        Vector4 p{0, 0, 0, 0}, d{dx, dy, dz, 0};
        return MKFlareAdd(model_, 5, &p, &d, 4.0f, 0xC8102030u, flags, 9, 0.25f);
    }
    int model_ = 0;
};

TEST_F(BillboardTest, DirectionalFlareFollowsTheViewingAngle)
{
    const float a = 60.0f * (float)M_PI / 180.0f;
    AddFlare(std::sin(a), 0, std::cos(a), 1 | 2); // 60 degrees off the view line, additive
    MKFlaresRender(model_);
    ASSERT_EQ(MKDeferredCount(), 1);
    const MKDeferredItem *item = MKDeferredHead();
    float size, bias;
    std::memcpy(&size, &item->payload[4], 4);
    std::memcpy(&bias, &item->payload[7], 4);
    EXPECT_NEAR(size, 2.0f, 1e-4f);
    EXPECT_EQ(item->payload[5], 5u);
    EXPECT_EQ(item->payload[6], (99u << 24) | 0x102030u); // 200 x 0.5, truncated below
    EXPECT_FLOAT_EQ(bias, 0.25f);
    EXPECT_EQ(item->payload[8], MK_BILLBOARD_ADDITIVE);
    EXPECT_NEAR(item->key, 100.0f, 1e-3f); // squared distance from the eye
}

TEST_F(BillboardTest, FlaresFacingAwayOrSideways)
{
    AddFlare(0, 0, -1, 1); // faces the wrong way
    AddFlare(1, 0, 0, 1);  // at right angles: intensity 0
    MKFlaresRender(model_);
    EXPECT_EQ(MKDeferredCount(), 0);
    AddFlare(0, 0, -1, 4); // not directional: drawn at full strength, colour doubled
    MKFlaresRender(model_);
    ASSERT_EQ(MKDeferredCount(), 1);
    EXPECT_EQ(MKDeferredHead()->payload[6], 0xC8102030u);
    EXPECT_EQ(MKDeferredHead()->payload[8], MK_BILLBOARD_DOUBLE);
}

TEST_F(BillboardTest, CallbackReplacesTextureAndScales)
{
    static uint32_t seen;
    MKSetFlareCallback([](uint32_t user, int *texture, float *sizeFactor) {
        seen = user;
        *texture = 11;
        *sizeFactor = 3.0f;
        return 4.0f; // a bright result cannot push alpha past 255
    });
    MKSetFlareAlpha(0x40);
    AddFlare(0, 0, 1, 0);
    MKSetFlareAlpha(0);
    MKFlaresRender(model_);
    ASSERT_EQ(MKDeferredCount(), 1);
    const MKDeferredItem *item = MKDeferredHead();
    float size;
    std::memcpy(&size, &item->payload[4], 4);
    EXPECT_EQ(seen, 0x40000009u);
    EXPECT_EQ(item->payload[5], 11u);
    EXPECT_EQ(item->payload[6] >> 24, 255u);
    EXPECT_FLOAT_EQ(size, 4.0f * 3.0f * 4.0f);
}

TEST_F(BillboardTest, BoneBeyondTheModelsBoneListIsIgnored)
{
    AddFlare(0, 0, 1, 0);
    MKFlaresSetBone(model_, 3); // a dummy has no bone list
    EXPECT_EQ(MKFlareGet(1)->bone, 3u);
    MKFlaresRender(model_);
    ASSERT_EQ(MKDeferredCount(), 1);
    float position[4];
    std::memcpy(position, MKDeferredHead()->payload, 16);
    EXPECT_NEAR(position[2], 10.0f, 1e-4f); // the model's centre, ten units in front of the eye
}

TEST_F(BillboardTest, RibbonStripsAndClosedLoops)
{
    const Vector4 points[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}}, up{0, 1, 0, 0};
    int before = Calls("DrawPrimitiveUP");
    MKDrawRibbon(1, points, &up, 0.1f, 0xFFFFFFFFu, 0, 0); // one point is no strip
    EXPECT_EQ(Calls("DrawPrimitiveUP"), before);
    MKDrawRibbon(3, points, &up, 0.1f, 0xFFFFFFFFu, 0, 1);
    EXPECT_EQ(Calls("DrawPrimitiveUP"), before + 1);
    MKRibbonStart(0);
    const Vector4 pair[2] = {{0, 0, 0, 1}, {0, 1, 0, 1}};
    EXPECT_EQ(MKRibbonAddPair(pair, &up, 0, 1), 1);
    MKRibbonFlush(); // one pair draws nothing
    EXPECT_EQ(Calls("DrawPrimitiveUP"), before + 1);
    MKRibbonAddPair(pair, &up, 0, 1);
    MKRibbonAddPair(pair, &up, 1, 1);
    MKRibbonFinish();
    EXPECT_EQ(Calls("DrawPrimitiveUP"), before + 2);
}

/** The primitive count of the most recent recorded draw. */
static uint32_t LastPrimitiveCount(const GfxRecordingDevice *dev)
{
    for (auto it = dev->calls.rbegin(); it != dev->calls.rend(); ++it)
        if (it->name == std::string("DrawPrimitiveUP"))
            return it->b;
    return 0;
}

TEST_F(BillboardTest, ArcsSplitAtTheClipBoxAndRingsCloseOrFan)
{
    const Vector4 centre{0, 0, 0, 1}, up{0, 0, 1, 0};
    // A half circle of 9 points from 0 to 180 degrees; the box cuts out the middle points (y > 0.9).
    const MKRibbonClipBox box{-2, -2, -1, 2, 0.9f, 1};
    int before = Calls("DrawPrimitiveUP");
    MKDrawRibbonArc(&centre, &up, 0, 180, 1, 1, 0.1f, 9, 0, 0xFFFFFFFFu, 0, &box);
    EXPECT_EQ(Calls("DrawPrimitiveUP"), before + 2); // two runs either side of the top
    before = Calls("DrawPrimitiveUP");
    MKDrawRibbonArc(&centre, &up, 0, 180, 1, 1, 0.1f, 9, 0, 0xFFFFFFFFu, 0, nullptr);
    EXPECT_EQ(Calls("DrawPrimitiveUP"), before + 1);
    EXPECT_EQ(LastPrimitiveCount(dev_), 16u); // open strip of 9 points
    MKDrawRibbonRing(&centre, &up, 0, 360, 1, 1, 0.1f, 8, 0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(LastPrimitiveCount(dev_), 16u); // 8 points closed: 14 + 2
    MKDrawRibbonRing(&centre, &up, 0, 360, 1, 1, 0.0f, 8, 0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(LastPrimitiveCount(dev_), 8u); // a flat disc: one triangle per segment
    before = Calls("DrawPrimitiveUP");
    MKDrawRibbonFan(&centre, &centre, 1, &up, 0, 0xFFFFFFFFu, 0); // one rim point is no fan
    EXPECT_EQ(Calls("DrawPrimitiveUP"), before);
}

TEST_F(BillboardTest, DeferredFlareDrawsOneBillboard)
{
    AddFlare(0, 0, 1, 0);
    MKFlaresRender(model_);
    int before = Calls("DrawPrimitiveUP");
    MKRenderDeferredItems();
    EXPECT_EQ(Calls("DrawPrimitiveUP"), before + 1);
    EXPECT_EQ(MKDeferredCount(), 0);
}

} // namespace
