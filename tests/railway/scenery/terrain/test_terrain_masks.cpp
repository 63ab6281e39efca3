/** @file test_terrain_masks.cpp The footprint masks and caps: ramps at the table edge and beside track,
 *  viaducts, tunnel cover and mouths. */
#include <gtest/gtest.h>

#include "tests/railway/scenery/terrain/terrain_fixture.h"

namespace {

// Sets ground heights, lays track over a table, rebuilds the terrain and then reads gTerrainMasks
// beside the height that is drawn. The stored height stays as set, while the cap limits what
// TerrainDrawnHeight returns. Heights count 64 to a world unit, and a world coordinate c falls in
// cell c / 4 + 128. Ground and track have to be in place before the rebuild.
class TerrainMasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device_ = StartTerrain();
        AddRectangle(-400, -400, 400, 400);
    }
    void TearDown() override { StopTerrain(device_); }
    GfxRecordingDevice *device_ = nullptr;
};

// The index i follows x and is the slow one, j follows y; neither is range-checked.
int32_t Cell(int32_t i, int32_t j)
{
    return i * kTerrainCells + j;
}

TEST_F(TerrainMasksTest, CapsRampUpFromTheTableEdge)
{
    SetHeights(-1000, -1000, 1000, 1000, 5000);
    TerrainRebuildWithTable();
    int32_t edge = 0;
    while (gTerrainTableMasks.cover[Cell(edge, 128)] == 0)
        edge++;
    // The test later reads cell edge - 1, so at least one uncovered cell must come before the
    // table.
    ASSERT_GT(edge, 0);
    for (int32_t k = 0; k < 12; k++) { // the kernel reaches 7 cells on its high side
        int32_t expected = k < 7 ? (k + 1) * 256 : 32767;
        EXPECT_EQ(gTerrainMasks.cap[Cell(edge + k, 128)], expected) << k;
        EXPECT_EQ(TerrainDrawnHeight(edge + k, 128), std::min<int32_t>(expected, 5000)) << k;
    }
    EXPECT_EQ(gTerrainMasks.cap[Cell(edge - 1, 128)], 0);
    EXPECT_EQ(TerrainRampKernel(-8, -8), 2048);
    EXPECT_EQ(TerrainRampKernel(3, 4), 1280);
}

TEST_F(TerrainMasksTest, TrackOnTheTableTopKeepsABandAtTableLevel)
{
    SetHeights(-1000, -1000, 1000, 1000, 1000); // too low to roof a tunnel
    LayStraightsFrom(80, 2, 0, 6);              // cells along j = 128
    TerrainRebuildWithTable();
    for (int32_t j = 126; j <= 130; j++) {
        EXPECT_EQ(gTerrainMasks.groundTrack[Cell(125, j)], 1) << j;
        EXPECT_EQ(TerrainDrawnHeight(125, j), 0) << j;
    }
    // The level band ends at j = 130, so 131 is the first ramp cell and 135 the fifth, 5 * 256 =
    // 1280.
    EXPECT_EQ(gTerrainMasks.cap[Cell(125, 131)], 256);
    EXPECT_EQ(gTerrainMasks.cap[Cell(125, 135)], 1280);
    EXPECT_EQ(TerrainWord(125, 128).height, 1000);
}

TEST_F(TerrainMasksTest, AViaductHoldsTheGroundDownWithoutCuttingTheHill)
{
    SetHeights(-1000, -1000, 1000, 1000, 2000);
    LayStraightsFrom(80, 2, -10, 6); // ten units above the table top
    TerrainRebuildWithTable();
    for (int32_t j = 126; j <= 130; j++) {
        // Ten units at 64 to the unit cap the drawn ground at 640, while the stored 2000 survives.
        EXPECT_EQ(TerrainDrawnHeight(125, j), 640) << j;
        EXPECT_EQ(TerrainWord(125, j).height, 2000) << j;
    }
    EXPECT_EQ(gTerrainMasks.groundTrack[Cell(125, 128)], 0);
    EXPECT_EQ(TerrainDrawnHeight(125, 140), 2000);
    // Dragged away, the viaduct leaves the hill whole.
    ResetTrackTables();
    TerrainRebuild();
    EXPECT_EQ(TerrainDrawnHeight(125, 128), 2000);
}

TEST_F(TerrainMasksTest, TrackThroughAHighHillBecomesATunnelWithMouths)
{
    SetHeights(-80, -80, 80, 80, 2000);
    LayStraightsFrom(150, 2, 0, 18); // from x = 150 to beyond x = -150, through the hill
    TerrainRebuildWithTable();
    EXPECT_NE(gTerrainMasks.tunnelCover[Cell(128, 128)], 0);
    EXPECT_EQ(gTerrainMasks.groundTrack[Cell(128, 128)], 0);
    EXPECT_GE(gTerrainMasks.cap[Cell(128, 128)], kTunnelHillCap);
    EXPECT_GE(TerrainDrawnHeight(128, 128), kTunnelHillCap);
    // The hill ends near cell 80 / 4 + 128 = 148, so cell 163 is open ground.
    EXPECT_EQ(gTerrainMasks.groundTrack[Cell(128 + 35, 128)], 1); // outside the hill
    int32_t mouthsEast = 0, mouthsWest = 0;
    for (int32_t i = 0; i < kTerrainCells; i++)
        for (int32_t j = 0; j < kTerrainCells; j++)
            if (gTerrainMasks.mouth[Cell(i, j)]) {
                EXPECT_EQ(gTerrainMasks.groundTrack[Cell(i, j)], 1);
                (i > 128 ? mouthsEast : mouthsWest)++;
            }
    EXPECT_GT(mouthsEast, 0);
    EXPECT_GT(mouthsWest, 0);
}

TEST_F(TerrainMasksTest, PointsAndTheirNeighboursNeverMakeTunnelCover)
{
    // The hill is as high as the one that gets a tunnel above, so the empty cover comes from the
    // points and not from a low roof.
    SetHeights(-200, -200, 200, 200, 2000);
    ResetTrackTables(Vector4(40, 2, 0), Vector4(-1, 0, 0), Vector4(0, -1, 0));
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_LEFT_STANDARD_POINT);
    JoinEnds(0, 1, 1, 0);
    TerrainRebuildWithTable();
    for (uint16_t count : gTerrainMasks.tunnelCover)
        ASSERT_EQ(count, 0);
}

TEST_F(TerrainMasksTest, TrackNearTheGridBorderIsIgnored)
{
    // The larger table reaches past the grid at 512, so a missing table cannot explain the empty
    // mask. From cell 1 a band two cells wide on each side would reach index -1.
    ResetTableOutlines();
    AddRectangle(-520, -520, 520, 520);
    LayStraightsFrom(-505, 2, 0, 1); // cells 1 and 0
    TerrainRebuildWithTable();
    for (uint16_t band : gTerrainMasks.groundTrack)
        ASSERT_EQ(band, 0);
}

} // namespace
