/** @file gl_scenic_batch.cpp The placed items drawn from their static batches against the same items drawn one by
 *  one, through the OpenGL device with the generated catalogue: a crowded table of every kind, the cut-out ones
 *  among them, seen whole, in part and from afar, then after a move, a deletion, a new selection and a device
 *  reset. Pictures are written as gl_scenic_batch_<name>.png beside the test results. */
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/mk_log.h"
#include "engine/render/mk_batch.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "platform/files/files.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_batch.h"
#include "railway/scenery/scenic/scenic_scene.h"
#include "railway/scenery/scenic/scenic_services.h"
#include "railway/scenery/table/table_services.h"
#include "railway/world/world.h"
#include "tests/engine/render/gl_far_level.h"
#include "tests/engine/render/gl_scene_fixture.h"
#include "tests/platform/test_png.h"

namespace {

constexpr uint32_t kSide = 12; ///< items along each side of the crowd

class ScenicBatchGL : public SceneGLTest {
protected:
    ScenicBatchGL() : SceneGLTest(320, 240, 256) {}
    void SetUp() override
    {
        SceneGLTest::SetUp();
        LightTheScene();
        ResetScenicServices();
        InstallScenicEngineServices();
        // Each pass starts from the World's own default states, as in the program.
        GetTableServices().applyDefaultRenderStates = [] { SetDefaultRenderStates(); };
        InitScenics();
        ASSERT_GT(LoadScenicCatalogue(), 20u);
        PlaceCrowd(GetScenicKindCount());
        const Vector4 eye(-150, -170, -120), target(10, 10, 0);
        MKSetCameraLookAt(&eye, &target);
    }
    /** The first kinds of the catalogue in turn on a grid so many units apart, turned variously, some across the
     *  grid's middle lines, replacing any items placed before. */
    void PlaceCrowd(uint32_t kinds, float spacing = 14.0f)
    {
        ClearScenicInstances();
        for (uint32_t i = 0; i < kSide * kSide; i++) {
            SelectScenicKind(i % kinds);
            const int32_t at = PlaceScenicInstance(
                Vector4(spacing * (float)(i % kSide) - 80.0f, spacing * (float)(i / kSide) - 80.0f, 0));
            ASSERT_EQ(at, (int32_t)i);
            RotateScenicInstance((uint32_t)at, (float)((i * 37) % 120));
        }
        SelectScenicInstance(-1);
    }
    /** The items of one kind. */
    static uint32_t ItemsOfKind(uint32_t kind)
    {
        uint32_t count = 0;
        for (uint32_t i = 0; i < GetScenicInstanceCount(); i++)
            count += GetScenicInstance(i)->kind == kind;
        return count;
    }
    void TearDown() override
    {
        ReleaseScenicBatches();
        InitScenics();
        ResetScenicServices();
        ResetTableServices();
        UnbindTestDevice(dev_);
        SceneGLTest::TearDown();
    }
    /** The scene's lights as the program sets them: a grey ambient and two directional lights. */
    static void LightTheScene()
    {
        MKLightsReset();
        MKAmbientSetWord(0xFFC0C0C0u);
        const float r = 0.70710678f, directions[2][3] = {{0, r, r}, {0, -r, r}}, levels[2] = {0.5f, 0.2f};
        for (int i = 0; i < 2; i++) {
            MKLight &l = g_mkLights[i];
            l = MKLight{};
            l.type = MK_LIGHT_DIRECTIONAL;
            l.range = 1000.0f;
            for (int c = 0; c < 3; c++) {
                l.direction[c] = directions[i][c];
                l.colour[c] = levels[i];
            }
        }
        g_mkLightCount = 2;
        MKLightsUpdateAlways();
    }
    std::vector<uint32_t> Draw(void (*render)())
    {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
        // The world's default states take stage 0's alpha from the vertex colour; the cut-out pass must not.
        dev_->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG2);
        dev_->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_DIFFUSE);
        MKSetLighting(1);
        MKLightsSetupDevice();
        render();
        return Picture();
    }
    /**
     * Draws the items one by one and from their batches, writes both pictures and compares them; besides the
     * rounding, the pictures may differ by the pixels of the items left out for their distance, each under
     * MK_LEAVE_OUT_PIXELS across and so within a square of that side rounded up.
     */
    void ExpectBatchesMatch(const char *name, uint32_t covered = 0)
    {
        const GfxCounters first = dev_->counters;
        const std::vector<uint32_t> single = Draw(RenderScenicsOneByOne);
        singleTriangles_ = GfxCountersSince(first, dev_->counters).primitives;
        const GfxCounters before = dev_->counters;
        const std::vector<uint32_t> batched = Draw(RenderScenics);
        const GfxCounters spent = GfxCountersSince(before, dev_->counters);
        batchedDraws_ = spent.draws;
        batchedTriangles_ = spent.primitives;
        WritePng(("gl_scenic_batch_" + std::string(name) + "_single.png").c_str(), single, width_, height_);
        WritePng(("gl_scenic_batch_" + std::string(name) + ".png").c_str(), batched, width_, height_);
        const PictureComparison c = ComparePictures(single, batched, 0x203040u);
        EXPECT_GT(c.covered, covered ? covered : width_ * height_ / 6) << name << ": the crowd fills much of the view";
        // Vertices moved on the processor round a little differently from the device's matrix product: an edge
        // pixel here and there may fall the other way.
        const uint32_t side = (uint32_t)std::ceil(MK_LEAVE_OUT_PIXELS);
        EXPECT_LT(c.differing, width_ * height_ / 500 + GetScenicBatchStats().leftOut * side * side) << name;
    }

    uint64_t batchedDraws_ = 0, batchedTriangles_ = 0, singleTriangles_ = 0;
};

TEST_F(ScenicBatchGL, BatchesDrawWhatTheItemsDrawOneByOne)
{
    ExpectBatchesMatch("crowd");
    const ScenicBatchStats &stats = GetScenicBatchStats();
    EXPECT_EQ(stats.single, 0u) << "every generated kind is batched";
    EXPECT_GT(stats.drawn, 0u);
    EXPECT_LE(batchedDraws_, stats.batches) << "one draw a batch";
    EXPECT_LT(batchedDraws_, kSide * kSide) << "fewer draws than items";
    // Roofs, crowns and fence panels are given both ways round: the batches draw their one-way faces without culling.
    EXPECT_LT(batchedTriangles_, singleTriangles_ * 9 / 10) << "the same picture in fewer triangles";
}

TEST_F(ScenicBatchGL, EveryKindLooksTheSameCulledAsUnculled)
{
    // The generated solids are outward faces only, the sheets given both ways: drawn culled, as the program draws them,
    // they must show what they show with nothing culled, seen from above and from near the ground.
    const Vector4 eyes[2] = {Vector4(-150, -170, -120), Vector4(-120, -110, -4)}, target(10, 10, -2);
    for (int view = 0; view < 2; view++) {
        MKSetCameraLookAt(&eyes[view], &target);
        const std::vector<uint32_t> culled = Draw(RenderScenicsOneByOne);
        MKSetCullOverride(2);
        const std::vector<uint32_t> unculled = Draw(RenderScenicsOneByOne);
        MKSetCullOverride(0);
        const std::string name = "gl_scenic_batch_culled_" + std::to_string(view);
        WritePng((name + ".png").c_str(), culled, width_, height_);
        WritePng((name + "_unculled.png").c_str(), unculled, width_, height_);
        const PictureComparison c = ComparePictures(unculled, culled, 0x203040u);
        EXPECT_GT(c.covered, width_ * height_ / 6) << view;
        // Where two walls meet, the inner side of the one seen edge-on may fill a pixel of the corner's outline
        // that the other leaves: single pixels; a face turned the wrong way would lose whole walls.
        EXPECT_LT(c.differing, width_ * height_ / 1000) << view;
    }
}

TEST_F(ScenicBatchGL, APartOfTheTableInViewDrawsOnlyItsCells)
{
    // The crowd spread over several cells each way, seen from close above one corner: a few items in view.
    PlaceCrowd(GetScenicKindCount(), 60.0f);
    const Vector4 eye(-110, -120, -110), corner(-60, -60, 0);
    MKSetCameraLookAt(&eye, &corner);
    ExpectBatchesMatch("spread_corner", width_ * height_ / 20);
    EXPECT_LT(batchedTriangles_, 3 * singleTriangles_) << "the cells out of view are not drawn";
}

TEST_F(ScenicBatchGL, ItemsTooFarToCoverTwoPixelsAreLeftOut)
{
    Draw(RenderScenics);
    EXPECT_EQ(GetScenicBatchStats().leftOut, 0u) << "near, every item draws";
    // From 2000 units the bushes, hedges and fences of a 240-line view cover under two pixels; houses still show,
    // and the picture differs from the one drawn item by item only by the pixels of the items left out.
    const Vector4 eye(-1400, -1400, -300), target(0, 0, 0);
    MKSetCameraLookAt(&eye, &target);
    ExpectBatchesMatch("far", 50);
    EXPECT_GT(GetScenicBatchStats().leftOut, 0u);
    EXPECT_LT(GetScenicBatchStats().leftOut, kSide * kSide) << "the houses are still drawn";
}

TEST_F(ScenicBatchGL, MovingDeletingAndSelectingRebuildOnlyTheKindsTheyTouch)
{
    ExpectBatchesMatch("before");
    Draw(RenderScenics);
    EXPECT_EQ(GetScenicBatchStats().rebuiltKinds, 0u) << "nothing changed";

    const uint32_t moved = 5, kind = GetScenicInstance(moved)->kind;
    MoveScenicInstance(moved, Vector4(-40, -70, 0));
    ExpectBatchesMatch("moved");
    EXPECT_EQ(GetScenicBatchStats().rebuiltKinds, 1u);
    EXPECT_EQ(GetScenicBatchStats().rebuiltItems, ItemsOfKind(kind)) << "only the moved item's kind";

    DeleteScenicInstance(0);
    ExpectBatchesMatch("deleted");
    EXPECT_EQ(GetScenicBatchStats().rebuiltKinds, 1u) << "only the deleted item's kind, though the items renumber";

    SelectScenicInstance(kSide * kSide / 2);
    ExpectBatchesMatch("selected");
    EXPECT_EQ(GetScenicBatchStats().single, 1u) << "the selected item draws on its own";
    EXPECT_EQ(GetScenicBatchStats().rebuiltKinds, 1u);
    // Moving the selected item, as the furniture tools do, leaves the batches alone.
    MoveScenicInstance(kSide * kSide / 2, Vector4(30, 40, 0));
    ExpectBatchesMatch("selected_moved");
    EXPECT_EQ(GetScenicBatchStats().rebuiltKinds, 0u);
}

TEST_F(ScenicBatchGL, ADeviceResetBuildsTheBatchesAgain)
{
    ExpectBatchesMatch("before_reset");
    // What the program does around a reset: the batches' buffers go with the device's other resources, and the
    // engine forgets what it last sent to the device.
    ReleaseScenicBatches();
    ASSERT_EQ(LoseAndResetDevice(dev_), 1);
    ExpectBatchesMatch("after_reset");
    EXPECT_GT(GetScenicBatchStats().rebuiltKinds, 0u);
}

/** The generated kinds one at a time at 1024 x 768, the size their far levels' switch distances are chosen for. */
class ScenicFarGL : public ScenicBatchGL {
protected:
    ScenicFarGL()
    {
        width_ = 1024;
        height_ = 768;
    }
    /** The square of side pixels round the middle of a picture. */
    std::vector<uint32_t> Middle(const std::vector<uint32_t> &picture, uint32_t side) const
    {
        std::vector<uint32_t> out;
        for (uint32_t y = (height_ - side) / 2; y < (height_ + side) / 2; y++)
            for (uint32_t x = (width_ - side) / 2; x < (width_ + side) / 2; x++)
                out.push_back(picture[(size_t)y * width_ + x]);
        return out;
    }
};

TEST_F(ScenicFarGL, EachKindsFarLevelTakesOverUnseenInItsOwnColours)
{
    // An item drawn one by one, as the program draws it, shows its far level beyond the switch distance, unseen.
    // A fence panel, one strip already, a platform section, whose ends show, and a plain block, whose stacks alone
    // could go, have no far level.
    uint32_t withLevels = 0;
    for (uint32_t kind = 0; kind < GetScenicKindCount(); kind++) {
        const ScenicKind &k = *GetScenicKind(kind);
        ClearScenicInstances();
        SelectScenicKind(kind);
        ASSERT_EQ(PlaceScenicInstance(Vector4(0, 0, 0)), 0);
        RotateScenicInstance(0, 30.0f);
        SelectScenicInstance(-1);
        const MKModel *m = MKModelGetRecord((int)k.model);
        if (!m->nextLevel) {
            const std::string id = k.id;
            bool plain = false;
            for (const char *prefix : {"FENCE", "PLAT", "HOUSE", "SHOP", "BARN", "GOODS"})
                plain = plain || id.rfind(prefix, 0) == 0;
            EXPECT_TRUE(plain) << id << " has no far level";
            continue;
        }
        withLevels++;
        Draw(RenderScenicsOneByOne); // puts the kind's model where the item stands
        // Each further level of the chain, from just beyond its own switch, against the full model.
        int further = 1;
        for (const MKModel *level = MKModelGetRecord(m->nextLevel); level;
             level = level->nextLevel ? MKModelGetRecord(level->nextLevel) : nullptr, further++) {
            const std::string name = std::string(k.id) + (further > 1 ? "_" + std::to_string(further) : "");
            const std::vector<std::vector<uint32_t>> pictures = ExpectFarLevelUnseen(
                dev_, (int)k.model, 0x203040u, (uint32_t)width_, name, [this] { return Draw(RenderScenicsOneByOne); },
                further);
            for (size_t p = 0; p < pictures.size(); p++)
                WritePng(
                    ("gl_scenic_far_" + name + (p < 2 ? "_low" : "_high") + (p % 2 ? "_full" : "") + ".png").c_str(),
                    Middle(pictures[p], 96), 96, 96);
        }
    }
    EXPECT_EQ(withLevels, GetScenicKindCount() - 11);
}

TEST_F(ScenicFarGL, FarLevelsShowTheRoofsOverhangsFromAllRound)
{
    // Seen from just over the table top, the slope that turns away from the eye shows the underside of its overhang
    // beyond each gable, and an eave may show its own: a far form keeps them, from every side.
    for (uint32_t kind = 0; kind < GetScenicKindCount(); kind++) {
        const ScenicKind &k = *GetScenicKind(kind);
        ClearScenicInstances();
        SelectScenicKind(kind);
        ASSERT_EQ(PlaceScenicInstance(Vector4(0, 0, 0)), 0);
        SelectScenicInstance(-1);
        const MKModel *m = MKModelGetRecord((int)k.model);
        if (!m->nextLevel)
            continue;
        Draw(RenderScenicsOneByOne);
        int further = 1;
        for (const MKModel *level = MKModelGetRecord(m->nextLevel); level;
             level = level->nextLevel ? MKModelGetRecord(level->nextLevel) : nullptr, further++) {
            std::vector<std::vector<uint32_t>> pictures;
            for (int side = 0; side < 8; side++)
                ExpectFarLevelUnseenFrom(
                    dev_, m->position.Add(m->sphere), BeyondFarSwitch(m, further), 0.7854f * (float)side + 0.3f, 0.05f,
                    0x203040u, (uint32_t)width_,
                    std::string(k.id) + "_" + std::to_string(further) + "_side" + std::to_string(side),
                    [this] { return Draw(RenderScenicsOneByOne); }, pictures);
        }
    }
}

TEST_F(ScenicFarGL, BatchesDrawEachCellsLevelAsTheItemsDrawTheirsAcrossTheSwitches)
{
    // The crowd of every kind seen from ever further off, so that its cells pass the kinds' switch distances (some
    // hundreds to nearly 3,000 units) one after another: the batches draw the levels the items' own draws would draw,
    // each item in one level only, and beyond the switches fewer triangles than the full models.
    float nearest = 1e30f, furthest = 0.0f;
    for (uint32_t kind = 0; kind < GetScenicKindCount(); kind++) {
        const MKModel *m = MKModelGetRecord((int)GetScenicKind(kind)->model);
        if (m->nextLevel) {
            const float d = std::sqrt(MKModelGetRecord(m->nextLevel)->levelDistance);
            nearest = std::min(nearest, d);
            furthest = std::max(furthest, d);
        }
    }
    ASSERT_LT(nearest, furthest);
    const Vector4 target(0, 0, 0),
        way = Vector4(-0.6f, -0.7f, -0.4f).Scale(1.0f / Vector4(-0.6f, -0.7f, -0.4f).Length());
    for (float distance : {0.6f * nearest, nearest, 0.5f * (nearest + furthest), furthest, 1.1f * furthest}) {
        const Vector4 eye = target.Add(way.Scale(distance));
        MKSetCameraLookAt(&eye, &target);
        const std::string name = "levels_" + std::to_string((int)distance);
        ExpectBatchesMatch(name.c_str(), 100);
        g_mkModelLevels = 0;
        GfxCounters before = dev_->counters;
        Draw(RenderScenicsOneByOne);
        const uint64_t full = GfxCountersSince(before, dev_->counters).primitives;
        before = dev_->counters;
        Draw(RenderScenics);
        const uint64_t fullBatched = GfxCountersSince(before, dev_->counters).primitives;
        g_mkModelLevels = 1;
        EXPECT_LE(batchedTriangles_, full) << name << ": no item drawn in two levels";
        if (distance > furthest) {
            EXPECT_LE(batchedTriangles_, singleTriangles_) << name << ": beyond every switch, the far levels";
            EXPECT_LT(batchedTriangles_, full) << name;
        }
        if (distance < nearest) {
            EXPECT_EQ(batchedTriangles_, fullBatched) << name << ": nearer than every switch, the full models";
        }
    }
}

TEST_F(ScenicFarGL, AFarCellBetweenNearerOnesDrawsInTheirLevel)
{
    // Three items of each kind with a far level in three cells that follow one another in the batches: the first
    // and third just nearer than the kind's switch distance, the middle one beyond it. A house or tree costs
    // fewer triangles more in full than a draw: the middle one draws in full too, in the same draws as when all
    // three are near.
    uint32_t tried = 0;
    for (uint32_t kind = 0; kind < GetScenicKindCount(); kind++) {
        const ScenicKind &k = *GetScenicKind(kind);
        const MKModel *m = MKModelGetRecord((int)k.model);
        if (!m->nextLevel)
            continue;
        tried++;
        const float d = std::sqrt(MKModelGetRecord(m->nextLevel)->levelDistance);
        ClearScenicInstances();
        SelectScenicKind(kind);
        // Cells run along the curve as (0, 0), (1, 0), (0, 1) in each block of four; the grid's middle is a corner.
        for (const Vector4 &at : {Vector4(50, 50, 0), Vector4(150, 50, 0), Vector4(50, 150, 0)})
            ASSERT_GE(PlaceScenicInstance(at), 0);
        SelectScenicInstance(-1);
        const Vector4 eye(70.0f - d, 100, -20), target(100, 100, 0);
        MKSetCameraLookAt(&eye, &target);
        ExpectBatchesMatch(k.id, 2); // a hedge so far off covers a few pixels
        g_mkModelLevels = 0;
        const GfxCounters before = dev_->counters;
        Draw(RenderScenics);
        const GfxCounters full = GfxCountersSince(before, dev_->counters);
        g_mkModelLevels = 1;
        EXPECT_EQ(batchedDraws_, full.draws) << k.id;
        EXPECT_EQ(batchedTriangles_, full.primitives) << k.id << ": the middle one in full";
    }
    EXPECT_GT(tried, 0u);
}

TEST_F(ScenicFarGL, AFarStretchOfAManyPartKindDrawsInItsNeighboursLevel)
{
    // The station draws in five parts, so a stretch of it beyond its switch between nearer cells splits five runs
    // and opens five: seven stations there cost more triangles in full than one draw, fewer than those ten. They
    // draw in full, in the same draws as when all are near.
    uint32_t kind = 0;
    while (kind < GetScenicKindCount() && std::string(GetScenicKind(kind)->id) != "STATN01")
        kind++;
    ASSERT_LT(kind, GetScenicKindCount());
    const MKModel *m = MKModelGetRecord((int)GetScenicKind(kind)->model);
    ASSERT_NE(m->nextLevel, 0);
    const float d = std::sqrt(MKModelGetRecord(m->nextLevel)->levelDistance);
    ClearScenicInstances();
    SelectScenicKind(kind);
    ASSERT_GE(PlaceScenicInstance(Vector4(50, 50, 0)), 0);
    for (int k = 0; k < 7; k++)
        ASSERT_GE(PlaceScenicInstance(Vector4(150, 50, 0)), 0);
    ASSERT_GE(PlaceScenicInstance(Vector4(50, 150, 0)), 0);
    SelectScenicInstance(-1);
    const Vector4 eye(70.0f - d, 100, -20), target(100, 100, 0);
    MKSetCameraLookAt(&eye, &target);
    ExpectBatchesMatch("stations", 2);
    g_mkModelLevels = 0;
    const GfxCounters before = dev_->counters;
    Draw(RenderScenics);
    const GfxCounters full = GfxCountersSince(before, dev_->counters);
    g_mkModelLevels = 1;
    EXPECT_EQ(batchedDraws_, full.draws);
    EXPECT_EQ(batchedTriangles_, full.primitives) << "the middle stations in full";
}

} // namespace
