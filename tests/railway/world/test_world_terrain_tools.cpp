/** @file test_world_terrain_tools.cpp The World's terraforming cursor and tunnel set through the program's scenery. */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/mk_device.h"
#include "platform/gfx/gfx_common.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/scenery/terrain/terrain_tool.h"
#include "railway/scenery/terrain/tunnels.h"
#include "railway/scenery/world_scenery.h"

namespace {

// Drives the terraforming tool and the tunnel set through LocalWorldScenery, with a recording
// device behind g_pD3DDevice so that drawing is checked by counting calls. Terrain services are
// reset around each test, and each test releases what it created through the same scenery object.
class WorldTerrainToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTerrainServices();
        device_ = new GfxRecordingDevice(640, 480);
        g_pD3DDevice = device_;
        MKClearRenderStateLevel(0);
    }
    void TearDown() override
    {
        ResetTerrainServices();
        // Cleared before the release so the global does not point at a released device.
        g_pD3DDevice = nullptr;
        device_->Release();
    }
    GfxRecordingDevice *device_ = nullptr;
};

TEST_F(WorldTerrainToolsTest, TheWorldsCursorDrivesTheRings)
{
    WorldScenery &s = LocalWorldScenery();
    TerraformTool *tool = s.CreateTerraformTool();
    ASSERT_NE(tool, nullptr);
    TerraformCursor *cursor = s.ToolCursor(tool);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->x, 0.0f);
    EXPECT_EQ(cursor->size, 40.0f);
    EXPECT_EQ(cursor->draw, 1u);

    cursor->x = 12.0f;
    cursor->y = -8.0f;
    cursor->size = 10.0f;
    s.ToolDraw(tool);
    EXPECT_NEAR(tool->ring1[0].x, 12.0f, 1e-4f);
    // The first ring point lies one cursor size from the centre along y: -8 + 10 = 2.
    EXPECT_NEAR(tool->ring1[0].y, 2.0f, 1e-4f);
    EXPECT_EQ(device_->Count("DrawPrimitiveUP"), 3);

    cursor->draw = 0;
    s.ToolDraw(tool);
    // The count is cumulative, so still 3 means the hidden cursor drew nothing.
    EXPECT_EQ(device_->Count("DrawPrimitiveUP"), 3);
    s.ReleaseTerraformTool(tool);
}

TEST_F(WorldTerrainToolsTest, TheTunnelSetServesTheTerrainWhileItLives)
{
    WorldScenery &s = LocalWorldScenery();
    // -1 means no set is current; 0 means a current set without tunnels.
    EXPECT_EQ(GetTerrainServices().tunnelListCount(), -1);
    TunnelSet *tunnels = s.CreateTunnelSet();
    ASSERT_NE(tunnels, nullptr);
    EXPECT_EQ(CurrentTunnelSet(), tunnels);
    EXPECT_EQ(GetTerrainServices().tunnelListCount(), 0);
    // On an empty set both draws need only return; their output is not checked.
    s.TunnelDrawPieces(tunnels);
    s.TunnelDrawSorted(tunnels);
    s.ReleaseTunnelSet(tunnels);
    EXPECT_EQ(CurrentTunnelSet(), nullptr);
    EXPECT_EQ(GetTerrainServices().tunnelListCount(), -1);
}

} // namespace
