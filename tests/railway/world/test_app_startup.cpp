/** @file test_app_startup.cpp The start-up frames, device loss and restore, shut-down, the busy cursor and
 *  the pick mask and camera of each mode, with recording fakes in the World's records. */
#include <gtest/gtest.h>

#include "railway/track/track_piece.h"
#include "tests/railway/world/world_fakes.h"

namespace {

std::vector<std::string> gCursor;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppResetGlobals();
        InstallFakes();
        gCursor.clear();
        SetBusyCursorSink([](uint32_t wait) { gCursor.push_back(wait ? "wait" : "arrow"); });
    }
    void TearDown() override
    {
        AppShutdown();
        SetBusyCursorSink(nullptr);
        RemoveFakes();
        WorldSceneReset();
        AppResetGlobals();
    }

    /** Runs the creation frame as the engine would on frame 2. */
    void CreationFrame()
    {
        gApp.startupStep = 1;
        ASSERT_EQ(AppRenderView(0), 1);
    }
};

TEST_F(StartupTest, CreationFrameMakesEverythingInOrderUnderTheWaitCursor)
{
    CreationFrame();
    ASSERT_TRUE(gApp.world);
    EXPECT_EQ(gApp.created, 1u);
    EXPECT_EQ(gApp.startupStep, 1u);
    EXPECT_EQ(gApp.busyCount, 0u);
    EXPECT_EQ(gCursor, (std::vector<std::string>{"wait", "arrow"}));
    // One line for each thing made: the subsystems, the landscape, the HUD, the seven cameras, the sounds.
    // clang-format off
    const std::vector<std::string> expected = {
        "TerraformTool", "LoadTrackAssets", "InitScenics", "LoadStockCatalogue 0", "ClearAllRakes",
        "TerrainInit 32 32 17.656250", "TunnelSet",
        "Hud", "Pointer", "Pointer::SetVisible 1", "HudBuild",
        "UserCamera", "UserCamera", "UserCamera", "UserCamera", "UserCamera", "UserCamera", "UserCamera",
        "UserCamera::SetMode 1",
        "ReleaseTrainSounds", "StopAllTrainSounds",
    };
    // clang-format on
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(gApp.world->mode, (uint32_t)WORLD_FRONTEND);
    // No room scene could be loaded here, so no room is chosen.
    EXPECT_EQ(gApp.world->room, kWorldRoomNone);
    EXPECT_EQ(gApp.currentCamera, 0u);
    EXPECT_EQ(gApp.tunnels, FakeTunnels());
    EXPECT_EQ(gApp.terraformTool, FakeTool());
    // The track is empty with one open end at the origin.
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
}

TEST_F(StartupTest, IntroFrameThenTheNormalFrame)
{
    for (uint32_t skip : {0u, 1u}) {
        AppShutdown();
        AppResetGlobals();
        gApp.settings.skipIntro = skip;
        CreationFrame();
        ASSERT_TRUE(gApp.world);
        Calls().clear();
        ASSERT_EQ(AppRenderView(0), 1);
        // Frame 3 offers the intro (there is none in the data) and draws nothing of the world.
        EXPECT_EQ(gApp.startupStep, 0u) << "skip " << skip;
        EXPECT_TRUE(CallsAmong({"DrawTrackLayout"}).empty());
    }
}

TEST_F(StartupTest, ShutDownFreesEveryObject)
{
    CreationFrame();
    gApp.picker = FakePicker();
    Calls().clear();
    EXPECT_EQ(AppShutdown(), 1);
    // One line for each kind of thing freed: the HUD and the pointer, the seven cameras, the landscape's
    // objects, the device buffers.
    // clang-format off
    const std::vector<std::string> expected = {
        "~Hud", "~Pointer", "~Picker",
        "~UserCamera", "~UserCamera", "~UserCamera", "~UserCamera", "~UserCamera", "~UserCamera", "~UserCamera",
        "~TunnelSet", "~TerraformTool",
        "TerrainReleaseBuffers", "ReleaseTrackMeshes", "ReleaseTableBuffers", "ReleaseAllFlexBuffers",
        "ReleaseReflectionTargets",
    };
    // clang-format on
    EXPECT_EQ(Calls(), expected);
    EXPECT_FALSE(gApp.world);
    EXPECT_FALSE(gApp.hud);
    EXPECT_FALSE(gApp.pointer);
    EXPECT_FALSE(gApp.picker);
    EXPECT_FALSE(gApp.tableCamera);
    for (UserCamera *c : gApp.cameras)
        EXPECT_FALSE(c);
    EXPECT_FALSE(gApp.tunnels);
    EXPECT_FALSE(gApp.terraformTool);
    // A second shut-down finds nothing left to free.
    Calls().clear();
    AppShutdown();
    EXPECT_TRUE(CallsAmong({"~Hud", "~Pointer", "~Picker", "~UserCamera", "~TunnelSet"}).empty());
}

TEST_F(StartupTest, DeviceLostAndRestoredInOrder)
{
    ReleaseDeviceResources();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TerrainReleaseBuffers", "ReleaseTrackMeshes", "ReleaseTableBuffers",
                                                 "ReleaseAllFlexBuffers", "ReleaseReflectionTargets"}));
    Calls().clear();
    RestoreDeviceResources();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CreateReflectionTargets", "CreateTableBuffers",
                                                 "TerrainCreateBuffers", "TerrainRebuildWithTable", "TerrainRebuild"}));
}

TEST_F(StartupTest, ResetLayoutOrder)
{
    ResetLayout();
    // The Train Manager's line told what a click did to the layout that goes.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ClearAllRakes", "TrainManagerStatus ", "ClearScenicInstances",
                                                 "TerrainReset", "TerrainRebuildWithTable"}));
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
}

TEST_F(StartupTest, BusyCursorNests)
{
    PushBusyCursor();
    PushBusyCursor();
    PopBusyCursor();
    EXPECT_EQ(gCursor, (std::vector<std::string>{"wait"}));
    PopBusyCursor();
    EXPECT_EQ(gCursor, (std::vector<std::string>{"wait", "arrow"}));
    // A pop without a push changes nothing.
    PopBusyCursor();
    EXPECT_EQ(gApp.busyCount, 0u);
    EXPECT_EQ(gCursor.size(), 2u);
}

TEST(PickMaskAndCamera, ByMode)
{
    struct Case {
        uint32_t mode, viewWord, overhead, help;
        uint32_t mask, table;
    };
    const Case cases[] = {
        {WORLD_FRONTEND, 0, 0, 0, 0, 0},
        {WORLD_TERRAFORMING, 0, 0, 0, PICK_TERRAIN, 0},
        {WORLD_PLACE_FURNITURE, 0, 0, 0, PICK_TERRAIN | PICK_SCENICS, 0},
        {WORLD_PLACE_FURNITURE, 0, 1, 0, PICK_TERRAIN | PICK_SCENICS, 1},
        {WORLD_TRAIN_MANAGER, 0, 0, 0, PICK_RAKES | PICK_TRACK, 0},
        {WORLD_TRACK_LAYING, 0, 0, 0, PICK_TRACK | PICK_TERRAIN, 0},
        {WORLD_TRACK_LAYING, WORLD_TRACK_LAYING, 0, 0, PICK_TRACK | PICK_TERRAIN, 1},
        {WORLD_TRACK_LAYING, WORLD_TRACK_LAYING, 0, 1, 0, 1},
        {WORLD_DYNACOR, 0, 0, 0, PICK_RAKES | PICK_TRACK, 0},
        {WORLD_CHOOSE_FURNITURE, 0, 1, 0, 0, 0},
        {WORLD_TRACK_EDITOR, WORLD_TRACK_LAYING, 0, 0, 0, 0},
        {WORLD_SAVE_QUESTION, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PickMaskForMode(c.mode, c.help), c.mask) << "mode " << c.mode;
        EXPECT_EQ(UsesTableCamera(c.mode, c.viewWord, c.overhead), c.table) << "mode " << c.mode;
    }
}

} // namespace
