/** @file test_track_batch.cpp The track's cells on a recording device: a few draws for a whole layout,
 *  cells built once and again only where a piece moved, the same pieces under new numbers kept, tinted
 *  pieces left out of their cell's draws and drawn alone, everything built again for new settings, and no
 *  sleepers at the lowest quality wherever the camera stands. */
#include "railway/track/track_batch.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_world_hooks.h"
#include "tests/railway/track/track_record_fixture.h"

namespace {

class TrackBatch : public TrackRecordTest {
protected:
    void SetUp() override
    {
        TrackRecordTest::SetUp();
        LayRows();
        Look(Vector4(-300, 100, -900), Vector4(-300, 60, 0)); // the whole layout, far above
    }
    /** Four rows of 32 straights, 40 apart: over 500 units long, so several cells each way. */
    void LayRows()
    {
        for (uint32_t r = 0; r < 4; r++) {
            OpenEnd start{};
            start.position = Vector4(0, 40.0f * r, 0);
            start.forward = Vector4(-1, 0, 0);
            start.side = Vector4(0, -1, 0);
            start.up = start.forward.Cross(start.side);
            SetOpenEnd(start);
            for (uint32_t k = 0; k < 32; k++) gTrackLayout.pieces[LayTrackType(TRACK_STRAIGHT)].model = 1;
        }
    }
    /** Draws the layout. @return the indexed draws the frame issued */
    std::vector<GfxRecordedCall> Frame()
    {
        Forget();
        DrawTrackLayout(0, 0, 0);
        return Draws();
    }
    uint32_t Builds() const { return GetTrackBatchStats().builds; }
    void Shift(uint32_t piece, float dy)
    {
        TrackPiece &p = gTrackLayout.pieces[piece];
        Vector4 d(0, dy, 0, 0);
        p.position = p.position.Add(d);
        for (OpenEnd &end : p.ends) end.position = end.position.Add(d);
    }
};

TEST_F(TrackBatch, AWholeLayoutIsAFewDrawsPerCellAndItsCellsAreBuiltOnce)
{
    uint32_t before = Builds();
    std::vector<GfxRecordedCall> draws = Frame();
    const TrackBatchStats &stats = GetTrackBatchStats();
    EXPECT_EQ(stats.batchedPieces, 128u);
    EXPECT_GE(stats.cells, 4u);
    EXPECT_EQ(stats.cellsDrawn, stats.cells);
    EXPECT_EQ(stats.nearCells, 0u);
    EXPECT_EQ(Builds() - before, stats.cells) << "one far form a cell";
    EXPECT_EQ(draws.size(), 3u * stats.cells) << "far ballast, rail sides and rail tops of each cell";
    SetTrackBatching(0);
    EXPECT_EQ(Frame().size(), 3u * 128u) << "piece by piece: three draws a piece";
    SetTrackBatching(1);
    before = Builds();
    EXPECT_EQ(Frame().size(), draws.size());
    EXPECT_EQ(Builds(), before) << "nothing changed, nothing built";
}

TEST_F(TrackBatch, NearCellsAddTheirSleepersAndOnlyADraggedPiecesCellIsBuiltAgain)
{
    Frame();
    Look(Vector4(-8, 40, -30), Vector4(-8, 0, 0)); // over the first pieces of the first row
    uint32_t before = Builds();
    Frame();
    EXPECT_GE(GetTrackBatchStats().nearCells, 1u);
    EXPECT_EQ(Builds() - before, GetTrackBatchStats().nearCells) << "each near cell makes its near form once";
    before = Builds();
    Shift(1, 0.5f);
    Frame();
    EXPECT_EQ(Builds() - before, 2u) << "the dragged piece's cell, far and near form";
    before = Builds();
    Frame();
    EXPECT_EQ(Builds(), before);
}

TEST_F(TrackBatch, PiecesMovedDownARecordKeepTheirCellsAndANewSettingBuildsThemAll)
{
    Frame();
    uint32_t before = Builds();
    ASSERT_EQ(DeletePiece(100), 0u); // the fourth row: every later piece moves down a record
    Frame();
    EXPECT_EQ(Builds() - before, 1u) << "only the cell the deleted piece left";
    EXPECT_EQ(GetTrackBatchStats().batchedPieces, 127u);
    before = Builds();
    SetTrackQuality(0);
    Frame();
    EXPECT_EQ(Builds() - before, GetTrackBatchStats().cells);
}

TEST_F(TrackBatch, TheLowestQualityDrawsNoSleepersEvenWithTheCameraAmongThePieces)
{
    SetTrackQuality(0);
    Look(Vector4(-9.3f, 0, 0), Vector4(-60, 0, 0)); // along the first row, within its cell's box
    const size_t draws = Frame().size();
    EXPECT_GE(GetTrackBatchStats().cellsDrawn, 1u);
    EXPECT_EQ(GetTrackBatchStats().nearCells, 0u);
    EXPECT_EQ(draws, 3u * GetTrackBatchStats().cellsDrawn) << "far ballast, rail sides and rail tops only";
}

TEST_F(TrackBatch, TintedPiecesAreLeftOutOfTheirCellsDrawsAndDrawnAlone)
{
    const size_t plain = Frame().size();
    GetTrackWorldHooks().highlightMode = [] { return 1u; };
    gTrackLayout.selection.flags[40] = 1; // in the middle of the second row
    std::vector<GfxRecordedCall> draws = Frame();
    EXPECT_FALSE(TrackPieceBatched(40));
    EXPECT_TRUE(TrackPieceBatched(41));
    // Its cell's three draws split in two round it, and the piece's own three draws.
    EXPECT_EQ(draws.size(), plain + 3u + 3u);
    gTrackLayout.selection.flags[40] = 0;
    EXPECT_EQ(Frame().size(), plain);
}

} // namespace
