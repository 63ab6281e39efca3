/** @file test_scenic_scene.cpp The generated scenic catalogue through the scene loader, and the two-pass draw. */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/mk_deferred.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_model_internal.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_scene_format.h"
#include "platform/files/files.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_scene.h"
#include "railway/scenery/scenic/scenic_services.h"
#include "tests/engine/render/render_fixture.h"

namespace {

// Does nothing but report success. It stands in for a reader that already owns the DAT tag, and
// only its address matters, since a test compares it after a load.
uint32_t MarkerHandler(const MKSceneBlockHeader *, uint8_t *, MKScene *)
{
    return 1;
}

// Kept outside the handler because a block handler is a plain function with no place for test
// data. It keeps its value between loads, so a test must zero it first.
uint32_t sCollisionBlocks = 0;
uint32_t CountCollision(const MKSceneBlockHeader *, uint8_t *, MKScene *)
{
    sCollisionBlocks++;
    return 1;
}

// Loads the generated catalogue against the recording device. The setup leaves a known DAT handler
// in place before any load, so a test can tell whether the catalogue loader put it back.
class ScenicSceneTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ResetScenicServices();
        InstallScenicEngineServices();
        MKSceneRegisterBlock(MKSceneTag("DAT"), MarkerHandler, 1);
        FilesSetWorkingFolder(CMX2_DATA_DIR);
        InitScenics();
    }
    void TearDown() override
    {
        // Runs while the engine services are still installed; the services, the scenes and then
        // the base fixture follow, so the device goes last.
        InitScenics();
        ResetScenicServices();
        MKScenesReset();
        RenderTest::TearDown();
    }
    static MKSceneBlockFn DataHandler()
    {
        // Handler numbers are walked from 1 until a null marks the end of the list.
        for (int i = 1; const MKSceneBlockHandler *h = MKSceneGetHandler(i); i++)
            if (h->tag == MKSceneTag("DAT"))
                return h->handler;
        return nullptr;
    }
    static int32_t KindById(const char *id) { return FindScenicKindById(id); }
    /** Calls of one name with first argument a and second b. */
    int Recorded(const char *name, uint32_t a, uint32_t b) const
    {
        // Building a std::string makes the comparison go by text rather than by address.
        int n = 0;
        for (const GfxRecordedCall &call : dev_->calls)
            n += call.name == std::string(name) && call.a == a && call.b == b;
        return n;
    }
};

TEST_F(ScenicSceneTest, GeneratedCatalogueReadsEveryKindAndGivesTheDataHandlerBack)
{
    ASSERT_EQ(LoadScenicCatalogue(), 24u);
    EXPECT_EQ(DataHandler(), MarkerHandler) << "the rig reader gets its tag back";
    const int32_t house = KindById("HOUSE01"), fence = KindById("FENCE01"), tree = KindById("TREE02");
    // The three indices are cast to unsigned below, where a negative "not found" would turn into a
    // huge index, so the test stops here instead.
    ASSERT_GE(house, 0);
    ASSERT_GE(fence, 0);
    ASSERT_GE(tree, 0);
    const ScenicKind *kind = GetScenicKind((uint32_t)house);
    EXPECT_STREQ(kind->name, "Cottage");
    EXPECT_EQ(kind->printNumber, 6101);
    EXPECT_NE(kind->model, 0u);
    EXPECT_NE(kind->picture, 0u);
    EXPECT_EQ(GetScenicKind((uint32_t)fence)->snapCount, 2u);
    EXPECT_EQ(GetScenicKind((uint32_t)house)->snapCount, 0u);
    EXPECT_GT(GetScenicKind((uint32_t)house)->reach, 25.0f) << "reach grows with the model's size";
    // Every id is kept whole (a longer one would be cut, and its help page and saved items not found).
    for (uint32_t k = 0; k < GetScenicKindCount(); k++) {
        const std::string id = GetScenicKind(k)->id, help = "help/" + id + ".txt";
        FILE *page = FilesOpen(help.c_str(), "rb");
        // An expectation rather than an assertion, so one run names every missing page. The path
        // is relative to the working folder chosen in SetUp.
        EXPECT_NE(page, nullptr) << help;
        if (page != nullptr)
            std::fclose(page);
    }
}

TEST_F(ScenicSceneTest, EveryGeneratedKindCarriesACollisionBoxForItsModel)
{
    // Without a collision box an item could never be picked, so never moved, turned or deleted.
    MKSceneRegisterBlock(MKSceneTag("COL"), CountCollision, 1);
    sCollisionBlocks = 0;
    const uint32_t kinds = LoadScenicCatalogue();
    EXPECT_EQ(sCollisionBlocks, kinds);
}

TEST_F(ScenicSceneTest, AlphaTestedItemsDrawInTheirOwnPassAndTheStatesComeBack)
{
    ASSERT_EQ(LoadScenicCatalogue(), 24u);
    SelectScenicKind((uint32_t)KindById("HOUSE01"));
    ASSERT_EQ(PlaceScenicInstance(Vector4(0, 0, 0)), 0);
    SelectScenicKind((uint32_t)KindById("TREE01"));
    ASSERT_EQ(PlaceScenicInstance(Vector4(30, 0, 0)), 1);
    EXPECT_EQ(GetScenicInstance(0)->alphaTested, 0u);
    EXPECT_EQ(GetScenicInstance(1)->alphaTested, 1u);
    // The tree is listed before the house, so drawing in plain list order would fail the order
    // checks below.
    const uint32_t ids[2] = {1, 0};
    // Drops whatever loading and placing recorded, so the counts cover this one draw.
    dev_->calls.clear();
    DrawScenicList(ids, 2);
    EXPECT_EQ(Recorded("SetRenderState", GFX_RS_ALPHATESTENABLE, 1), 1);
    EXPECT_EQ(Recorded("SetRenderState", GFX_RS_ALPHAREF, 250), 1);
    EXPECT_EQ(Recorded("SetRenderState", GFX_RS_ALPHATESTENABLE, 0), 1);
    // The house's draw comes before the alpha test goes on, the tree's after it.
    size_t alphaOn = 0, firstDraw = 0, lastDraw = 0;
    // Zero doubles as "not found" for all three indices. If the alpha test never goes on, alphaOn
    // stays 0 and firstDraw cannot be less than it; if nothing is drawn, lastDraw stays 0 and
    // cannot be greater.
    for (size_t i = 0; i < dev_->calls.size(); i++) {
        const GfxRecordedCall &call = dev_->calls[i];
        if (call.name == std::string("SetRenderState") && call.a == GFX_RS_ALPHATESTENABLE && call.b == 1)
            alphaOn = i;
        // rfind from position 0 is a prefix test, so every draw call whose name begins this way
        // counts.
        if (std::string(call.name).rfind("DrawIndexedPrimitive", 0) == 0) {
            if (!firstDraw)
                firstDraw = i;
            lastDraw = i;
        }
    }
    EXPECT_LT(firstDraw, alphaOn);
    EXPECT_GT(lastDraw, alphaOn);
    EXPECT_EQ(MKGetNoDefer(), 0) << "the immediate-draw flag is cleared again";
}

TEST_F(ScenicSceneTest, ItemsOfOneKindDrawTogetherAndTheSelectedOneAloneWithItsPulse)
{
    ASSERT_EQ(LoadScenicCatalogue(), 24u);
    const uint32_t house = (uint32_t)KindById("HOUSE01"), shop = (uint32_t)KindById("SHOP01");
    for (int i = 0; i < 5; i++) {
        // Items 0, 2 and 4 are houses, 1 and 3 are shops, so the two kinds alternate in the list.
        SelectScenicKind(i % 2 ? shop : house);
        ASSERT_EQ(PlaceScenicInstance(Vector4(40.0f * (float)i, 0, 0)), i);
    }
    // Item 2 is a house with another house on either side of it in the list, so it must be taken
    // out of the middle of its own kind's group.
    SelectScenicInstance(2);
    GetScenicServices().placingFurniture = [] { return 1u; };
    const uint32_t ids[5] = {0, 1, 2, 3, 4};
    const int parts = MKModelGetRecord((int)GetScenicKind(house)->model)->partCount;
    // With equal part counts the totals below hold whatever kind an item has: 5 * parts draws in
    // all, parts of them for the selected item.
    ASSERT_EQ(parts, MKModelGetRecord((int)GetScenicKind(shop)->model)->partCount);
    MKAmbientSetWord(0xFF404040u);
    // The second frame would show a red ambient left behind by the first.
    for (int frame = 0; frame < 2; frame++) {
        dev_->calls.clear();
        DrawScenicList(ids, 5);
        // Every part of every item once; the red ambient is set before the selected item's parts and
        // only for them: the rest, this frame and the next, keep the scene's own ambient.
        std::vector<uint32_t> ambientAtDraw;
        // Starts at a value that counts as neither red nor the scene's grey, so a draw made before
        // the frame sends any ambient fails the counts.
        uint32_t ambient = 0;
        for (const GfxRecordedCall &call : dev_->calls) {
            // Replays the recorded calls in order, carrying the latest ambient forward to each
            // draw that follows it.
            if (std::string(call.name) == "SetRenderState" && call.a == GFX_RS_AMBIENT)
                ambient = call.b;
            if (std::string(call.name) == "DrawIndexedPrimitive")
                ambientAtDraw.push_back(ambient);
        }
        ASSERT_EQ(ambientAtDraw.size(), (size_t)(5 * parts)) << frame;
        // The pulse changes the strength of the red, so the hue is tested and not one exact value:
        // 0xFF800000 passes, while the grey 0xFF404040 fails on its low 0x4040.
        const auto red = [](uint32_t a) { return (a & 0xFFFFu) == 0 && (a & 0xFF0000u) != 0; };
        EXPECT_EQ(std::count_if(ambientAtDraw.begin(), ambientAtDraw.end(), red), parts) << frame;
        // The red and the grey draws together make up 5 * parts, so no draw may use a third
        // colour.
        EXPECT_EQ(std::count(ambientAtDraw.begin(), ambientAtDraw.end(), 0xFF404040u), 4 * parts) << frame;
        EXPECT_EQ(MKAmbientGetWord(), 0xFF404040u) << frame;
    }
}
} // namespace
