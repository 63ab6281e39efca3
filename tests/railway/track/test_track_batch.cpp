/** @file test_track_batch.cpp The track's cells on a recording device: a few draws for a whole layout,
 *  cells built once and again only where a piece moved, the same pieces under new numbers kept, tinted
 *  pieces left out of their cell's draws and drawn alone, everything built again for new settings, no
 *  sleepers at the lowest quality wherever the camera stands, and the merged far form: where it is drawn,
 *  when it is made again, and a joined run as one span. */
#include "railway/track/track_batch.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_far.h"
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
            StartRowAt(Vector4(0, 40.0f * r, 0));
            for (uint32_t k = 0; k < 32; k++)
                gTrackLayout.pieces[LayTrackType(TRACK_STRAIGHT)].model = 1;
        }
        JoinMeetingEnds(); // as a load leaves them: a deletion then opens only its neighbours' ends
    }
    /** Draws the layout. @return the indexed draws the frame issued */
    std::vector<GfxRecordedCall> Frame()
    {
        Forget();
        DrawTrackLayout(0, 0, 0);
        return Draws();
    }
    /** @return the cells' far and near forms made since the start */
    uint32_t CellFormsMade() const { return GetTrackBatchStats().builds; }
    void Shift(uint32_t piece, float dy)
    {
        TrackPiece &p = gTrackLayout.pieces[piece];
        Vector4 d(0, dy, 0, 0);
        p.position = p.position.Add(d);
        for (OpenEnd &end : p.ends)
            end.position = end.position.Add(d);
    }
};

TEST_F(TrackBatch, AWholeLayoutIsAFewDrawsPerCellAndItsCellsAreBuiltOnce)
{
    uint32_t before = CellFormsMade();
    std::vector<GfxRecordedCall> draws = Frame();
    const TrackBatchStats &stats = GetTrackBatchStats();
    EXPECT_EQ(stats.batchedPieces, 128u);
    EXPECT_GE(stats.cells, 4u);
    EXPECT_EQ(stats.cellsDrawn, stats.cells);
    EXPECT_EQ(stats.nearCells, 0u);
    EXPECT_EQ(CellFormsMade() - before, stats.cells) << "one far form a cell";
    EXPECT_EQ(draws.size(), 3u * stats.cells) << "far ballast, rail sides and rail tops of each cell";
    SetTrackBatching(0);
    EXPECT_EQ(Frame().size(), 3u * 128u) << "piece by piece: three draws a piece";
    SetTrackBatching(1);
    before = CellFormsMade();
    EXPECT_EQ(Frame().size(), draws.size());
    EXPECT_EQ(CellFormsMade(), before) << "nothing changed, nothing built";
}

TEST_F(TrackBatch, NearCellsAddTheirSleepersAndOnlyADraggedPiecesCellIsBuiltAgain)
{
    Frame();
    Look(Vector4(-8, 40, -30), Vector4(-8, 0, 0)); // over the first pieces of the first row
    uint32_t before = CellFormsMade();
    Frame();
    EXPECT_GE(GetTrackBatchStats().nearCells, 1u);
    EXPECT_EQ(CellFormsMade() - before, GetTrackBatchStats().nearCells) << "each near cell makes its near form once";
    before = CellFormsMade();
    Shift(1, 0.5f);
    Frame();
    EXPECT_EQ(CellFormsMade() - before, 2u) << "the dragged piece's cell, far and near form";
    before = CellFormsMade();
    Frame();
    EXPECT_EQ(CellFormsMade(), before);
}

TEST_F(TrackBatch, PiecesMovedDownARecordKeepTheirCellsAndANewSettingBuildsThemAll)
{
    Frame();
    uint32_t before = CellFormsMade();
    ASSERT_EQ(DeletePiece(100), 0u); // the fourth row: every later piece moves down a record
    Frame();
    EXPECT_EQ(CellFormsMade() - before, 1u) << "only the cell the deleted piece left";
    EXPECT_EQ(GetTrackBatchStats().batchedPieces, 127u);
    before = CellFormsMade();
    SetTrackQuality(GRAPH_QUALITY_LOW);
    Frame();
    EXPECT_EQ(CellFormsMade() - before, GetTrackBatchStats().cells);
}

TEST_F(TrackBatch, TheLowestQualityDrawsNoSleepersEvenWithTheCameraAmongThePieces)
{
    SetTrackQuality(GRAPH_QUALITY_LOW);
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

/** Straights along -x from a point, each joined to the one before. @return the first's record */
uint32_t LayRun(const Vector4 &from, uint32_t pieces)
{
    StartRowAt(from);
    const uint32_t first = gTrackLayout.pieceCount;
    for (uint32_t k = 0; k < pieces; k++) {
        gTrackLayout.pieces[LayTrackType(TRACK_STRAIGHT)].model = 1;
        if (k > 0)
            JoinEnds(first + k - 1, 1, first + k, 0);
    }
    return first;
}

/** An empty layout to lay on. */
void StartLayout()
{
    ResetTrackTables();
    InstallTrackAssetHooks(); // the reset puts the model hook back to "none"
}

/** Only a run of four straights from the origin, in one cell. */
void LayOnlyARunOfFour()
{
    StartLayout();
    LayRun(Vector4(0, 0, 0), 4);
}

/** The box round a run of four straights from the origin reaches this far towards -y. */
constexpr float kRunBoxEdge = 3.10175f; // the ballast's half width and the box's margin

/** Looks at a run of four straights from the origin across it, from a distance to the box round it. */
void LookAtRunFrom(float distance)
{
    Vector4 eye(-33, -kRunBoxEdge - distance, 0, 1), target(-33, 0, 0.01f, 1);
    MKSetCameraLookAt(&eye, &target);
}

TEST_F(TrackBatch, OnlyCellsBeyondTheDetailDistanceAndAHundredUnitsDrawTheirMergedForm)
{
    LayOnlyARunOfFour();
    const struct {
        uint32_t quality;
        float distance;
        uint32_t merged;
    } cases[] = {{1, 95.0f, 0}, {1, 105.0f, 1}, {1, 2000.0f, 1}, {0, 5.0f, 0}, {0, 95.0f, 0}, {0, 105.0f, 1}};
    for (const auto &c : cases) {
        SetTrackQuality(c.quality);
        LookAtRunFrom(c.distance);
        Frame();
        EXPECT_EQ(GetTrackBatchStats().cellsDrawn, 1u);
        EXPECT_EQ(GetTrackBatchStats().mergedCells, c.merged) << "quality " << c.quality << " at " << c.distance;
    }
}

TEST_F(TrackBatch, AMergedFormIsMadeAgainOnlyWhenTheCameraComesTwiceAsNearOrGoesTwiceAsFar)
{
    LayOnlyARunOfFour();
    // Made at 200 for half the error allowed there, it serves down to 100; coarser again from 400.
    const struct {
        float distance;
        uint32_t made;
    } steps[] = {{200.0f, 1}, {150.0f, 0}, {110.0f, 0}, {390.0f, 0}, {500.0f, 1}, {240.0f, 1}, {300.0f, 0}};
    for (const auto &step : steps) {
        LookAtRunFrom(step.distance);
        const uint32_t before = GetTrackBatchStats().mergedBuilds;
        Frame();
        EXPECT_EQ(GetTrackBatchStats().mergedBuilds - before, step.made) << "at " << step.distance;
        EXPECT_EQ(GetTrackBatchStats().mergedCells, 1u) << "at " << step.distance;
    }
}

TEST_F(TrackBatch, AMergedFormIsMadeAgainWhenAnEndIsJoinedOrLeftOpenFromAnotherCell)
{
    LayOnlyARunOfFour();
    LookAtRunFrom(200.0f);
    Frame();
    // A neighbour laid or deleted in another cell changes only whether this run's last end is joined: its end
    // cap comes and goes with it.
    TrackPiece &last = gTrackLayout.pieces[gTrackLayout.pieceCount - 1];
    for (int joined : {1, 0}) {
        last.ends[1].joined = joined;
        const uint32_t before = GetTrackBatchStats().mergedBuilds;
        Frame();
        EXPECT_EQ(GetTrackBatchStats().mergedBuilds - before, 1u) << "joined " << joined;
    }
}

TEST_F(TrackBatch, AJumpNearerMakesAFewMergedFormsAgainAFrameAndDrawsTheRestAsTheyAre)
{
    StartLayout();
    for (uint32_t k = 0; k < 6; k++)
        LayRun(Vector4(-10.0f - 128.0f * k, 0, 0), 1); // a cell each
    Look(Vector4(-330, 0, -3000), Vector4(-330, 1, 0));
    Frame();
    ASSERT_EQ(GetTrackBatchStats().mergedCells, 6u) << "every cell's first merged form is made at once";
    Look(Vector4(-330, 0, -500), Vector4(-330, 1, 0));
    const uint32_t before = GetTrackBatchStats().mergedBuilds;
    const size_t draws = Frame().size();
    EXPECT_EQ(GetTrackBatchStats().mergedBuilds - before, 4u);
    EXPECT_EQ(GetTrackBatchStats().mergedCells, 4u);
    EXPECT_EQ(draws, 3u * 6u) << "the other two cells draw their pieces' own far forms";
    Frame();
    EXPECT_EQ(GetTrackBatchStats().mergedCells, 6u);
}

/** What the merged far form hands on, pass by pass: vertices and triangles. */
struct FarCapture {
    std::vector<TrackVertex> vertices[kTrackFarPasses];
    uint32_t triangles[kTrackFarPasses];
};
FarCapture gFar;

void CaptureFar(uint32_t pass, const TrackVertex *vertices, uint32_t vertexCount, const uint16_t *list,
                uint32_t indexCount)
{
    for (uint32_t i = 0; i < indexCount; i++)
        gFar.vertices[pass].push_back(vertices[list[i]]);
    gFar.triangles[pass] += indexCount / 3;
}

TEST_F(TrackBatch, AJoinedRunIsOneSpanWithRailEndCapsOnlyWhereItIsOpen)
{
    // One straight's rails: an outer and an inner face of two triangles each, a whole end cap and half of
    // the other (the mesh's strip), on both rails.
    const struct {
        const char *name;
        uint32_t pieces;
        bool joinedOutside;
        uint32_t sideTriangles;
    } cases[] = {{"one piece", 1, false, 14}, {"a run of five", 5, false, 14}, {"joined at both ends", 5, true, 8}};
    for (const auto &c : cases) {
        StartLayout();
        const uint32_t first = LayRun(Vector4(0, 0, 0), c.pieces), last = first + c.pieces - 1;
        gTrackLayout.pieces[first].ends[0].joined = c.joinedOutside; // to pieces of other cells
        gTrackLayout.pieces[last].ends[1].joined = c.joinedOutside;
        std::vector<uint32_t> members, others;
        for (uint32_t k = 0; k < c.pieces; k++)
            members.push_back(first + k);
        gFar = FarCapture{};
        BuildTrackFarForm(members.data(), c.pieces, 0.05f, CaptureFar, others);
        EXPECT_TRUE(others.empty()) << c.name;
        EXPECT_EQ(gFar.triangles[FAR_PASS_SIDES], c.sideTriangles) << c.name;
        EXPECT_EQ(gFar.triangles[FAR_PASS_TOPS], 4u) << c.name;
        EXPECT_EQ(gFar.triangles[FAR_PASS_BALLAST], 6u) << c.name;
        // The span reaches from the first piece's start to where the last one's mesh ends.
        MKBox span = MKBoxEmpty();
        for (const TrackVertex &v : gFar.vertices[FAR_PASS_BALLAST])
            MKBoxGrow(span, Vector4(v.x, v.y, v.z));
        const TrackPiece &end = gTrackLayout.pieces[last];
        EXPECT_NEAR(span.high.x, 0.0f, 1e-3f) << c.name;
        EXPECT_NEAR(span.low.x, end.position.x - 16.8f, 1e-3f) << c.name;
    }
}

} // namespace
