/** @file test_undo.cpp The undo ring: stepping back, the kept oldest state, what undo re-derives. */
#include <vector>

#include "tests/railway/track/test_edit_fixture.h"

namespace {

using TrackUndo = TrackEditTest;

// Twelve commits push the layouts of 0 to 11 pieces, but the ring keeps only the newest ten, those
// of 2 to 11. Undo therefore steps from 11 down to 2 and then gives 2 again, since the last
// snapshot stays in the ring.
TEST_F(TrackUndo, TwelvePushesThenTwelveUndos)
{
    for (int k = 0; k < 12; k++) {
        AddTrack(TRACK_STRAIGHT); // each commit pushes the state before it
        CreatePreviewPiece(TRACK_STRAIGHT);
    }
    EXPECT_EQ(UndoCount(), kUndoSlots);
    std::vector<uint32_t> counts;
    for (int k = 0; k < 12; k++) {
        Undo();
        counts.push_back(gTrackLayout.pieceCount);
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 2}));
    EXPECT_EQ(UndoAvailable(), 1u);
    EXPECT_EQ(UndoCount(), 1u);
    // The restored state is whole: two joined straights, the far end selected and a piece laid there.
    EXPECT_EQ(gTrackLayout.openEndCount, 2u);
    // An assertion, since a negative index would read outside openEnds on the next line.
    ASSERT_GE(gTrackLayout.selectedOpenEnd, 0);
    // A straight is 16.75 long: two end at -33.5, and the piece being laid reaches -50.25.
    EXPECT_NEAR(gTrackLayout.openEnds[gTrackLayout.selectedOpenEnd].position.x, -33.5f, 1e-3f);
    EXPECT_NEAR(PieceBeingLaid().ends[1].position.x, -50.25f, 1e-3f);
    EXPECT_EQ(CommitPiece(), 1u);
    EXPECT_EQ(gTrackLayout.pieceCount, 3u);
}

// The sixteenth curve closes the circle and sets freePlacement; undoing that commit must bring
// back both open ends.
TEST_F(TrackUndo, UndoAfterClosingALoop)
{
    for (int k = 0; k < 16; k++) {
        AddTrack(TRACK_CURVE_R1);
        CreatePreviewPiece(TRACK_CURVE_R1);
    }
    ASSERT_EQ(gTrackEdit.freePlacement, 1u);
    // Piece 15 goes with the undo and piece 3 survives it, so both a vanished and a surviving
    // index must lose their flag.
    SetSelection({15, 3});
    // An emptied box has min equal to max, so the strict comparison below passes only if Undo
    // fills it again.
    gTrackLayout.boxes[3] = TrackBox{Vector4(0, 0, 0), Vector4(0, 0, 0)};
    Undo();
    EXPECT_EQ(gTrackLayout.pieceCount, 15u);
    EXPECT_EQ(gTrackEdit.freePlacement, 0u);
    EXPECT_EQ(gTrackLayout.openEndCount, 2u);
    EXPECT_EQ(gTrackLayout.selection.count, 0u) << "nothing is selected on the restored layout";
    EXPECT_EQ(gTrackLayout.selection.flags[3], 0u);
    EXPECT_EQ(gTrackLayout.selection.flags[15], 0u);
    EXPECT_LT(gTrackLayout.boxes[3].min.x, gTrackLayout.boxes[3].max.x) << "boxes are computed again";
    // The piece being laid closes the loop once more.
    EXPECT_EQ(CommitPiece(), 1u);
    EXPECT_EQ(gTrackEdit.freePlacement, 1u);
}

TEST_F(TrackUndo, TrainsHearWherePiecesWent)
{
    // Static, so that the lambda can reach it without a capture.
    static std::vector<int32_t> map;
    map.clear();
    GetTrackWorldHooks().remapRakeTrackIndices = [](const int32_t *m, uint32_t n) { map.assign(m, m + n); };
    for (int k = 0; k < 3; k++) {
        AddTrack(TRACK_STRAIGHT);
        CreatePreviewPiece(TRACK_STRAIGHT);
    }
    SetSelection({0});
    DeleteSelection();
    ASSERT_EQ(gTrackLayout.pieceCount, 2u);
    Undo();
    EXPECT_EQ(gTrackLayout.pieceCount, 3u);
    // Indexed by a piece's place before the undo, each entry holds its place afterwards: 0 becomes
    // 1 and 1 becomes 2.
    EXPECT_EQ(map, (std::vector<int32_t>{1, 2})) << "the two survivors move up past the restored piece";
    map.clear();
    Undo(); // back before the third commit: the third piece goes
    // -1 marks a piece that the restored layout lacks.
    EXPECT_EQ(map, (std::vector<int32_t>{0, 1, -1}));
}

TEST_F(TrackUndo, SingleSnapshotIsNeverUsedUp)
{
    AddTrack(TRACK_STRAIGHT);
    CreatePreviewPiece(TRACK_STRAIGHT);
    AddTrack(TRACK_STRAIGHT);
    CreatePreviewPiece(TRACK_STRAIGHT);
    Undo();
    // This restores the oldest snapshot, the empty layout; the next call restores it again and
    // still returns 1.
    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
    EXPECT_EQ(UndoAvailable(), 1u);
    EXPECT_EQ(gTrackEdit.freePlacement, 1u);
}

TEST_F(TrackUndo, TemplatesRebuildKeepsTheLayout)
{
    static int meshes;
    // A static keeps its value if the test is repeated in one process.
    meshes = 0;
    GetTrackWorldHooks().buildTrackMeshes = [] { meshes++; };
    AddTrack(TRACK_STRAIGHT);
    CreatePreviewPiece(TRACK_STRAIGHT);
    AddTrack(TRACK_DOUBLE_STRAIGHT);
    CreatePreviewPiece(TRACK_STRAIGHT);
    BuildTrackTemplates();
    EXPECT_EQ(meshes, 1);
    EXPECT_EQ(gTrackLayout.pieceCount, 2u);
    EXPECT_EQ(gTrackLayout.pieces[1].type, uint32_t(TRACK_DOUBLE_STRAIGHT));
    // The rebuild empties the undo ring while the laid pieces and the piece being laid stay
    // usable.
    EXPECT_EQ(UndoAvailable(), 0u);
    EXPECT_EQ(CommitPiece(), 1u);
}

} // namespace
