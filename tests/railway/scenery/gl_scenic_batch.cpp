/** @file gl_scenic_batch.cpp The placed items drawn from their static batches against the same items drawn one by
 *  one, through the OpenGL device with the generated catalogue: a crowded table of every kind, the cut-out ones
 *  among them, then after a move, a deletion, a new selection and a device reset. Pictures are written as
 *  gl_scenic_batch_<name>.png beside the test results. */
#include <string>
#include <vector>

#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_model.h"
#include "platform/files/files.h"
#include "railway/scenery/scenic.h"
#include "railway/scenery/scenic_batch.h"
#include "railway/scenery/scenic_scene.h"
#include "railway/scenery/scenic_services.h"
#include "railway/scenery/table_services.h"
#include "railway/world/world.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"

namespace {

constexpr uint32_t kSide = 12; ///< items along each side of the crowd

class ScenicBatchGL : public GfxGLTest {
protected:
    ScenicBatchGL()
    {
        width_ = 320;
        height_ = 240;
    }
    void SetUp() override
    {
        GfxGLTest::SetUp();
        ResetEngineForNewDevice(dev_, 256);
        MKSetLogLevel(3);
        LightTheScene();
        FilesSetWorkingFolder(CMX2_DATA_DIR);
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
    /** The first kinds of the catalogue in turn on a grid 14 units apart, turned variously, some across the grid's
     *  middle lines, replacing any items placed before. */
    void PlaceCrowd(uint32_t kinds)
    {
        ClearScenicInstances();
        for (uint32_t i = 0; i < kSide * kSide; i++) {
            SelectScenicKind(i % kinds);
            const int32_t at = PlaceScenicInstance(Vector4(14.0f * (float)(i % kSide) - 80.0f,
                                                           14.0f * (float)(i / kSide) - 80.0f, 0));
            ASSERT_EQ(at, (int32_t)i);
            RotateScenicInstance((uint32_t)at, (float)((i * 37) % 120));
        }
        SelectScenicInstance(-1);
    }
    /** As many of the first kinds as have kScenicBatchDraws / 8 parts in all: few enough for a grid of cells. */
    static uint32_t KindsOfFewParts()
    {
        uint32_t kinds = 0, parts = 0;
        while (kinds < GetScenicKindCount()) {
            parts += (uint32_t)MKModelGetPartCount((int)GetScenicKindModel(kinds));
            if (parts > kScenicBatchDraws / 8) break;
            kinds++;
        }
        return kinds;
    }
    void TearDown() override
    {
        ReleaseScenicBatches();
        InitScenics();
        ResetScenicServices();
        ResetTableServices();
        UnbindTestDevice(dev_);
        ReleaseEngineAfterTest();
        GfxGLTest::TearDown();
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
    /** Draws the items one by one and from their batches, writes both pictures and compares them. */
    void ExpectBatchesMatch(const char *name)
    {
        const std::vector<uint32_t> single = Draw(RenderScenicsOneByOne);
        const GfxCounters before = dev_->counters;
        const std::vector<uint32_t> batched = Draw(RenderScenics);
        batchedDraws_ = GfxCountersSince(before, dev_->counters).draws;
        WritePng(("gl_scenic_batch_" + std::string(name) + "_single.png").c_str(), single, width_, height_);
        WritePng(("gl_scenic_batch_" + std::string(name) + ".png").c_str(), batched, width_, height_);
        const PictureComparison c = ComparePictures(single, batched, 0x203040u);
        EXPECT_GT(c.covered, width_ * height_ / 6) << name << ": the crowd fills much of the view";
        // Vertices moved on the processor round a little differently from the device's matrix product: an edge
        // pixel here and there may fall the other way.
        EXPECT_LT(c.differing, width_ * height_ / 500) << name;
    }

    uint64_t batchedDraws_ = 0;
};

TEST_F(ScenicBatchGL, BatchesDrawWhatTheItemsDrawOneByOne)
{
    ExpectBatchesMatch("crowd");
    const ScenicBatchStats &stats = GetScenicBatchStats();
    EXPECT_EQ(stats.single, 0u) << "every generated kind is batched";
    EXPECT_GT(stats.drawn, 0u);
    EXPECT_LE(batchedDraws_, stats.batches) << "one draw a batch";
    EXPECT_LT(batchedDraws_, kSide * kSide) << "fewer draws than items";
}

TEST_F(ScenicBatchGL, CutOutItemsTooFarToCoverTwoPixelsAreLeftOut)
{
    Draw(RenderScenics);
    EXPECT_EQ(GetScenicBatchStats().leftOut, 0u) << "near, every batch draws";
    const uint32_t near = GetScenicBatchStats().drawn;
    // From 2000 units the trees, hedges and fences of a 240-line view cover under two pixels; houses still show.
    const Vector4 eye(-1400, -1400, -300), target(0, 0, 0);
    MKSetCameraLookAt(&eye, &target);
    const std::vector<uint32_t> far = Draw(RenderScenics);
    EXPECT_GT(GetScenicBatchStats().leftOut, 0u);
    EXPECT_EQ(GetScenicBatchStats().drawn + GetScenicBatchStats().leftOut, near);
    uint32_t drawn = 0;
    for (uint32_t p : far)
        drawn += (p & 0xFFFFFFu) != 0x203040u;
    EXPECT_GT(drawn, 0u) << "the houses are still drawn";
}

TEST_F(ScenicBatchGL, MovingDeletingAndSelectingRebuildOnlyTheCellsTheyTouch)
{
    // A catalogue's every kind has so many parts that one cell holds the whole table; a few kinds need several.
    const uint32_t kinds = KindsOfFewParts();
    ASSERT_GE(kinds, 2u);
    PlaceCrowd(kinds);
    ExpectBatchesMatch("before");
    ASSERT_GT(GetScenicBatchStats().columns, 1u) << "the crowd lies across more than one cell";
    Draw(RenderScenics);
    EXPECT_EQ(GetScenicBatchStats().rebuiltCells, 0u) << "nothing changed";

    MoveScenicInstance(5, Vector4(-40, -70, 0));
    ExpectBatchesMatch("moved");
    EXPECT_GE(GetScenicBatchStats().rebuiltCells, 1u);
    EXPECT_LE(GetScenicBatchStats().rebuiltCells, 2u) << "the cells the item left and joined";

    DeleteScenicInstance(0);
    ExpectBatchesMatch("deleted");
    EXPECT_EQ(GetScenicBatchStats().rebuiltCells, 1u) << "only the deleted item's cell, though the items renumber";

    SelectScenicInstance(kSide * kSide / 2);
    ExpectBatchesMatch("selected");
    EXPECT_EQ(GetScenicBatchStats().single, 1u) << "the selected item draws on its own";
    EXPECT_EQ(GetScenicBatchStats().rebuiltCells, 1u);
    // Moving the selected item, as the furniture tools do, leaves the batches alone.
    MoveScenicInstance(kSide * kSide / 2, Vector4(30, 40, 0));
    ExpectBatchesMatch("selected_moved");
    EXPECT_EQ(GetScenicBatchStats().rebuiltCells, 0u);
}

TEST_F(ScenicBatchGL, ADeviceResetBuildsTheBatchesAgain)
{
    ExpectBatchesMatch("before_reset");
    // What the program does around a reset: the batches' buffers go with the device's other resources, and the
    // engine forgets what it last sent to the device.
    ReleaseScenicBatches();
    ASSERT_EQ(LoseAndResetDevice(dev_), 1);
    ExpectBatchesMatch("after_reset");
    EXPECT_GT(GetScenicBatchStats().rebuiltCells, 0u);
}

} // namespace
