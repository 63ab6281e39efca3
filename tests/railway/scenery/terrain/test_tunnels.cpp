/** @file test_tunnels.cpp Portals and segments along track under a hill, chunk numbers and the view order. */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "railway/scenery/terrain/tunnels.h"
#include "tests/railway/scenery/terrain/terrain_fixture.h"

namespace {

class TunnelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device_ = StartTerrain();
        AddRectangle(-400, -400, 400, 400);
        tunnels_ = std::make_unique<TunnelSet>();
        InstallTunnelSet(tunnels_.get());
    }
    void TearDown() override
    {
        InstallTunnelSet(nullptr);
        StopTerrain(device_);
    }
    /** A hill 160 units across with straight track running through it along -x. */
    void TrackThroughHill()
    {
        SetHeights(-80, -80, 80, 80, 2000);
        LayStraightsFrom(150, 2, 0, 18);
        TerrainRebuildWithTable();
    }
    static int32_t Cell(int32_t i, int32_t j) { return i * kTerrainCells + j; }
    GfxRecordingDevice *device_ = nullptr;
    std::unique_ptr<TunnelSet> tunnels_;
};

TEST_F(TunnelsTest, TrackThroughAHillGetsTwoOutwardPortalsAndSegmentsBetween)
{
    TrackThroughHill();
    const TunnelSet &t = *tunnels_;
    std::vector<const TunnelItem *> portals, segments;
    for (uint32_t k = 0; k < t.pieceCount; k++)
        (t.pieces[k].kind ? portals : segments).push_back(&t.pieces[k]);
    ASSERT_EQ(portals.size(), 2u);
    for (const TunnelItem *p : portals) {
        SCOPED_TRACE(p->position.x);
        // forward points out of the tunnel, away from the hill's centre
        EXPECT_GT(p->forward.x * p->position.x, 0.0f);
        EXPECT_EQ(p->position.w, 0.0f);
        // the portal's cell lies five units inside the mouth, under cover
        EXPECT_NE(gTerrainMasks.tunnelCover[Cell(p->cellI, p->cellJ)], 0);
        // the apron in front of it is flat
        int32_t i = static_cast<int32_t>((p->position.x + p->forward.x * 4.0f) * 0.25f + 128.0f);
        EXPECT_EQ(gTerrainMasks.apron[Cell(i, 128)], kApronCell);
    }
    EXPECT_LT(portals[0]->position.x * portals[1]->position.x, 0.0f); // one at each side of the hill
    ASSERT_FALSE(segments.empty());
    for (const TunnelItem *s : segments) {
        float trackX = s->position.x + 2.0f * s->forward.x; // the step the segment was placed at
        EXPECT_NE(gTerrainMasks.tunnelCover[Cell(static_cast<int32_t>(trackX * 0.25f + 128.0f), 128)], 0);
        EXPECT_GT(s->forward.x, 0.0f); // track runs along -x; segments face the other way
    }
    for (size_t k = 1; k < segments.size(); k++) { // every fourth step of each piece
        float gap = std::fabs(segments[k]->position.x - segments[k - 1]->position.x);
        EXPECT_GT(gap, 0.5f); // a piece joint may come sooner
        EXPECT_LT(gap, 4.01f);
    }

    ASSERT_EQ(t.viewCount, 4u);
    EXPECT_EQ(t.view[0].modelOrSide, 0u);
    EXPECT_EQ(t.view[1].modelOrSide, 1u);
    EXPECT_EQ(t.view[2].chunk + t.view[0].chunk, 3); // chunks 2 and 1 in list order
    EXPECT_EQ(t.view[0].chunk, 2);
    EXPECT_EQ(TunnelChunkAt(t.view[0].cellI + 2, t.view[0].cellJ - 2), 2);
    EXPECT_EQ(TunnelChunkAt(t.view[0].cellI + 3, t.view[0].cellJ), 0);
}

TEST_F(TunnelsTest, AFullPieceListTakesNoMoreButStillFlattensTheApron)
{
    SetHeights(-80, -80, 80, 80, 2000);
    LayStraightsFrom(150, 2, 0, 18);
    TerrainRebuildWithTable();
    // the placement cleared the mouths it used: mark them again, then place with a full list
    tunnels_->pieceCount = kTunnelListCapacity;
    tunnels_->viewCount = 0;
    std::memset(gTerrainMasks.apron, 0, sizeof gTerrainMasks.apron);
    for (int32_t j = 120; j < 136; j++)
        for (int32_t i = 0; i < kTerrainCells; i++)
            if (gTerrainMasks.groundTrack[Cell(i, j)] && gTerrainMasks.tunnelCover[Cell(i, j)] == 0) {
                for (int32_t di = -1; di <= 1; di++)
                    if (gTerrainMasks.tunnelCover[Cell(i + di, j)])
                        gTerrainMasks.mouth[Cell(i, j)] = 1;
            }
    PlaceTunnelItems();
    EXPECT_EQ(tunnels_->pieceCount, kTunnelListCapacity);
    EXPECT_EQ(tunnels_->viewCount, 0u);
    uint32_t aprons = 0;
    for (uint16_t a : gTerrainMasks.apron)
        aprons += a == kApronCell;
    EXPECT_GT(aprons, 0u);
}

// Track beyond the terrain grid (it spans 512 units each way) is passed over, and said once for the whole walk
// with the count of steps, not once a step: a big layout has thousands.
TEST_F(TunnelsTest, TrackOffTheGridIsLoggedOnceWithItsCount)
{
    LayStraightsFrom(700, 2, 0, 4); // running along -x, still past the grid's edge after four pieces
    testing::internal::CaptureStderr();
    PlaceTunnelItems();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("steps of track lie off the terrain grid"), std::string::npos) << log;
    EXPECT_EQ(tunnels_->pieceCount, 0u);
}

/** A view list of portals at the given x along the x axis, facing +x, each with its two entries. */
static void SetPortals(TunnelSet &t, std::initializer_list<float> xs)
{
    t.Clear();
    for (float x : xs)
        for (uint32_t side = 0; side < 2; side++) {
            TunnelItem &item = t.view[t.viewCount++];
            item = TunnelItem{};
            item.kind = 1;
            item.modelOrSide = side;
            item.position = Vector4(x, 0, 0, 0);
            item.forward = Vector4(1, 0, 0, 0);
            item.side = Vector4(0, 1, 0, 0);
            item.key = 5.0f;
        }
}

TEST_F(TunnelsTest, ViewOrderPutsFarPortalsFirstAndMouthsBeforeTheirGround)
{
    TunnelSet &t = *tunnels_;
    SetPortals(t, {100.0f, 20.0f});
    // camera at x = -100 looking along +x, ten units up
    t.OrderByView(Vector4(1, 0, 0.2f, 0), Vector4(-100, 0, -10, 0));
    const float far = (206.5f * 206.5f), nearer = (126.5f * 126.5f);
    const struct {
        uint32_t side;
        float key;
    } expected[4] = {{1, far}, {0, far - 2000.0f}, {1, nearer}, {0, nearer - 2000.0f}};
    for (int32_t k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(t.view[k].modelOrSide, expected[k].side);
        EXPECT_NEAR(t.view[k].key, expected[k].key, 1.0f);
        EXPECT_EQ(t.view[k].visible, 1);
    }
}

TEST_F(TunnelsTest, ViewOrderEdgeCases)
{
    struct Case {
        const char *name;
        Vector4 direction, eye;
        float key;       ///< the ground entry's key afterwards
        uint8_t visible; ///< the ground entry's flag afterwards
    };
    const Case cases[] = {
        {"straight down keeps the previous keys", Vector4(0, 0, 1, 0), Vector4(0, 0, -50, 0), 5.0f, 7},
        {"straight up keeps them too", Vector4(0, 0, -1, 0), Vector4(0, 0, -50, 0), 5.0f, 7},
        {"a low camera hides a portal behind it", Vector4(1, 0, 0, 0), Vector4(50, 0, -2, 0), 1e8f - 2000.0f, 0},
        {"a high camera keeps the old key of a portal behind it", Vector4(1, 0, 0, 0), Vector4(50, 0, -20, 0),
         5.0f - 2000.0f, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TunnelSet &t = *tunnels_;
        SetPortals(t, {0.0f});
        t.view[0].visible = 7;
        t.OrderByView(c.direction, c.eye);
        const TunnelItem &ground = t.view[0].modelOrSide == 0 ? t.view[0] : t.view[1];
        EXPECT_FLOAT_EQ(ground.key, c.key);
        EXPECT_EQ(ground.visible, c.visible);
    }
}

TEST_F(TunnelsTest, DrawsCountItemsAndMouthModels)
{
    TunnelSet &t = *tunnels_;
    SetPortals(t, {100.0f, 20.0f, -40.0f});
    t.pieceCount = 5;
    EXPECT_EQ(t.DrawPieces(), 5u);
    // Without the tunnel scene there is no mouth model: none is drawn (never model 0).
    EXPECT_EQ(t.GetMouthModel(), 0u);
    EXPECT_EQ(t.DrawSorted(), 0u);
    t.mouthModel = 7; // a handle the engine holds no model for draws nothing, but counts as drawn
    EXPECT_EQ(t.DrawSorted(), 3u);
}

TEST_F(TunnelsTest, WithoutASetTheTerrainSeesNoTunnels)
{
    InstallTunnelSet(nullptr);
    EXPECT_EQ(GetTerrainServices().tunnelListCount(), -1);
    EXPECT_EQ(TunnelChunkAt(128, 128), 0);
    PlaceTunnelItems(); // nothing to fill, nothing to crash
}

} // namespace
