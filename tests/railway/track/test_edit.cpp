/** @file test_edit.cpp Joining, commits, deletes, selection, moves and snapping of the layout. */
#include <cmath>
#include <cstring>
#include <vector>

#include "railway/track/track_footprint.h"
#include "railway/track/track_services.h"
#include "tests/railway/scenery/table/table_fixture.h"
#include "tests/railway/track/test_edit_fixture.h"

namespace {

using TrackJoining = TrackEditTest;
using TrackCommit = TrackEditTest;
using TrackDelete = TrackEditTest;
using TrackSelect = TrackEditTest;
using TrackMove = TrackEditTest;

const Vector4 kPlusX(1, 0, 0);

struct JoinCase {
    const char *name;
    float gap;     ///< distance of the second piece's end 0 from the first's along x
    float degrees; ///< heading of the second piece
    bool joined;
};

TEST_F(TrackJoining, DistanceAndFacingThresholds)
{
    const JoinCase cases[] = {
        {"0.44 apart, facing", 0.44f, 0.0f, true},
        {"0.45 apart, facing", 0.45f, 0.0f, false},
        {"same point, 15 degrees off", 0.0f, 15.0f, false},
        {"same point, 10 degrees off", 0.0f, 10.0f, true},
    };
    for (const JoinCase &c : cases) {
        SCOPED_TRACE(c.name);
        FreshLayout();
        AddTrack(TRACK_STRAIGHT); // end 0 at the origin facing +x, end 1 at -16.75
        float r = c.degrees * 3.1415927f / 180.0f;
        AddTrackAt(TRACK_STRAIGHT, Vector4(c.gap, 0, 0), Vector4(std::cos(r), std::sin(r), 0));
        const TrackPiece &a = gTrackLayout.pieces[0], &b = gTrackLayout.pieces[1];
        EXPECT_EQ(a.ends[0].joined, c.joined ? 1u : 0u);
        EXPECT_EQ(b.ends[0].joined, c.joined ? 1u : 0u);
        EXPECT_EQ(a.connections[0].piece, c.joined ? 1 : -1);
        EXPECT_EQ(b.connections[0].piece, c.joined ? 0 : -1);
        EXPECT_EQ(gTrackLayout.openEndCount, c.joined ? 2u : 4u);
    }
}

/** The joining rule written as plainly as it reads: every pair, the last match wins. */
void BruteForceJoin(std::vector<TrackConnection> &connections, std::vector<uint32_t> &joined)
{
    uint32_t n = gTrackLayout.pieceCount;
    connections.assign(n * kMaxPieceEnds, TrackConnection{-1, 0});
    joined.assign(n * kMaxPieceEnds, 0);
    for (uint32_t i = 0; i < n; i++)
        for (uint32_t j = i + 1; j < n; j++)
            for (uint32_t ea = 0; ea < gTrackLayout.pieces[i].endCount; ea++)
                for (uint32_t eb = 0; eb < gTrackLayout.pieces[j].endCount; eb++) {
                    const OpenEnd &a = gTrackLayout.pieces[i].ends[ea], &b = gTrackLayout.pieces[j].ends[eb];
                    if (a.position.Subtract(b.position).LengthSquared() > 0.2f)
                        continue;
                    if (MKDot3(a.forward.Negated(), b.forward) < 0.97f)
                        continue;
                    joined[i * 4 + ea] = joined[j * 4 + eb] = 1;
                    connections[i * 4 + ea] = {int32_t(j), int32_t(eb)};
                    connections[j * 4 + eb] = {int32_t(i), int32_t(ea)};
                }
}

TEST_F(TrackJoining, SpatialHashGivesThePairwiseResultIncludingWhichMatchWins)
{
    // Ends crowd onto a coarse grid in four headings, so many ends meet several others,
    // some across cell borders and some exactly at the joining distance.
    uint32_t seed = 12345;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const Vector4 headings[4] = {Vector4(1, 0, 0), Vector4(-1, 0, 0), Vector4(0, 1, 0), Vector4(0, -1, 0)};
    const uint32_t pieces = 400;
    for (uint32_t i = 0; i < pieces; i++) {
        TrackPiece &p = gTrackLayout.pieces[i];
        p.endCount = 2 + next() % 3;
        p.routeCount = 0;
        for (uint32_t e = 0; e < p.endCount; e++) {
            float x = float(next() % 12) * 0.25f - 0.22f * float(next() % 2);
            float y = float(next() % 12) * 0.25f;
            p.ends[e].position = Vector4(x, y, 0);
            p.ends[e].forward = headings[next() % 4];
            p.ends[e].side = Vector4(0, 0, 1).Cross(p.ends[e].forward);
            p.ends[e].up = Vector4(0, 0, 1);
        }
    }
    gTrackLayout.pieceCount = pieces;
    std::vector<TrackConnection> expected;
    std::vector<uint32_t> expectedJoined;
    BruteForceJoin(expected, expectedJoined);
    RebuildConnections();
    uint32_t matches = 0;
    for (uint32_t i = 0; i < pieces; i++)
        for (uint32_t e = 0; e < gTrackLayout.pieces[i].endCount; e++) {
            SCOPED_TRACE(::testing::Message() << "piece " << i << " end " << e);
            EXPECT_EQ(gTrackLayout.pieces[i].ends[e].joined, expectedJoined[i * 4 + e]);
            EXPECT_EQ(gTrackLayout.pieces[i].connections[e].piece, expected[i * 4 + e].piece);
            if (expected[i * 4 + e].piece >= 0) {
                EXPECT_EQ(gTrackLayout.pieces[i].connections[e].end, expected[i * 4 + e].end);
            }
            matches += expectedJoined[i * 4 + e];
        }
    EXPECT_GT(matches, 100u); // the fixture really does crowd the ends
}

TEST_F(TrackCommit, FirstCommitSelectsTheFarEnd)
{
    AddTrack(TRACK_STRAIGHT);
    ASSERT_EQ(gTrackLayout.openEndCount, 2u);
    EXPECT_EQ(gTrackLayout.selectedOpenEnd, 0);
    EXPECT_NEAR(gTrackLayout.openEnds[0].position.x, -16.75f, 1e-4f);
    EXPECT_EQ(gTrackLayout.openEnds[0].owner, 0u);
    EXPECT_EQ(gTrackEdit.freePlacement, 0u);
    EXPECT_EQ(IsFreePlacement(), 0u);
}

TEST_F(TrackCommit, ClosingALoopMovesTheStartMarkerAsideInStepsOfThree)
{
    for (int k = 0; k < 16; k++)
        AddTrack(TRACK_CURVE_R1);
    EXPECT_EQ(gTrackEdit.freePlacement, 1u);
    ASSERT_EQ(gTrackLayout.openEndCount, 1u);
    EXPECT_EQ(gTrackLayout.selectedOpenEnd, 0);
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(gTrackLayout.pieces[i].ends[0].joined, 1u);
    const Vector4 &marker = gTrackLayout.startMarker.position;
    EXPECT_EQ(marker.x, 0.0f);
    float steps = std::fabs(marker.y) / 3.0f;
    EXPECT_GE(steps, 1.0f);
    EXPECT_EQ(steps, std::round(steps));
    float z;
    EXPECT_EQ(PointOverTrack(marker, 2.5f, z), 0u);
    Vector4 previous(0, marker.y - std::copysign(3.0f, marker.y), 0);
    EXPECT_EQ(PointOverTrack(previous, 2.5f, z), 1u) << "an earlier step was already free";
    EXPECT_EQ(gTrackLayout.openEnds[0].position.y, marker.y);
}

TEST_F(TrackCommit, StaleSelectedIndexSelectsWithoutExchange)
{
    AddTrack(TRACK_STRAIGHT);
    AddTrackAt(TRACK_STRAIGHT, Vector4(0, 100, 0), kPlusX);
    ASSERT_EQ(gTrackLayout.openEndCount, 4u);
    // An index past the list, with a leftover entry there that must never come back.
    gTrackLayout.selectedOpenEnd = 6;
    OpenEnd &junk = gTrackLayout.openEnds[6];
    junk.position = Vector4(999, 999, 0);
    gTrackLayout.savedEnd.Assign(gTrackLayout.pieces[1].ends[1]);
    RebuildConnections();
    ASSERT_EQ(gTrackLayout.openEndCount, 4u);
    for (uint32_t k = 0; k < 4; k++)
        EXPECT_NE(gTrackLayout.openEnds[k].position.x, 999.0f);
    ASSERT_GE(gTrackLayout.selectedOpenEnd, 0);
    EXPECT_EQ(gTrackLayout.openEnds[gTrackLayout.selectedOpenEnd].position.y, 100.0f);
    EXPECT_EQ(gTrackLayout.openEnds[3].position.y, 100.0f); // found where it was listed
}

TEST_F(TrackCommit, TypesWithoutABuilderLeaveNothingToCommit)
{
    for (uint32_t type : {4u, 5u, 26u, 1000u}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(CreatePreviewPiece(type), 0u);
        EXPECT_EQ(CommitPiece(), 0u);
        EXPECT_EQ(gTrackLayout.pieceCount, 0u);
        EXPECT_EQ(UndoAvailable(), 0u);
        EXPECT_EQ(gTrackEdit.currentType, uint32_t(TRACK_STRAIGHT));
    }
}

TEST_F(TrackCommit, FullLayoutRefusesWithoutAnUndoStepAndSaysSo)
{
    static std::string shown;
    shown.clear();
    GetTrackWorldHooks().showMessage = [](const char *text, uint32_t) { shown = text; };
    gTrackLayout.pieceCount = kMaxLaidPieces;
    ASSERT_EQ(CreatePreviewPiece(TRACK_STRAIGHT), 1u);
    EXPECT_EQ(CommitPiece(), 0u);
    EXPECT_EQ(gTrackLayout.pieceCount, kMaxLaidPieces);
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(shown, kLayoutFullMessage);
}

/** Holds the track to a table of one outline through these points of the world, by the table's own rule. */
void UseTable(std::initializer_list<std::pair<float, float>> world)
{
    UseWorldTable(world);
    GetTrackServices().footprintOnTable = FootprintOnBuiltTable;
}

/** A board from x = 50 to 300: a straight is refused as soon as its ballast would reach past the edge. */
TEST_F(TrackCommit, TrackOffTheTableIsRefusedAndSaysSo)
{
    static std::string shown;
    shown.clear();
    GetTrackWorldHooks().showMessage = [](const char *text, uint32_t) { shown = text; };
    UseTable({{50, -100}, {300, -100}, {300, 100}, {50, 100}});
    // A straight from x = 80 towards -x ends at 63.25, on the table; the next would end at 46.5, past its edge.
    AddTrackAt(TRACK_STRAIGHT, Vector4(80, 0, 0), Vector4(-1, 0, 0));
    EXPECT_EQ(gTrackLayout.pieceCount, 1u);
    const uint32_t undoSteps = UndoCount();
    ASSERT_EQ(CreatePreviewPiece(TRACK_STRAIGHT), 1u);
    EXPECT_STREQ(CommitPieceRefusal(), kOffTableMessage);
    EXPECT_EQ(CommitPiece(), 0u);
    EXPECT_EQ(gTrackLayout.pieceCount, 1u);
    EXPECT_EQ(UndoCount(), undoSteps);
    EXPECT_EQ(shown, kOffTableMessage);
    // The piece being laid shows it before the click.
    NotePieceBeingLaidFit();
    EXPECT_EQ(PieceBeingLaidOffTable(), 1u);
    ASSERT_EQ(CreatePreviewPiece(TRACK_SHORT_STRAIGHT), 1u); // a short straight stops short of the edge
    EXPECT_EQ(CommitPieceRefusal(), nullptr);
    NotePieceBeingLaidFit();
    EXPECT_EQ(PieceBeingLaidOffTable(), 0u);
    SetOpenEnd(gTrackLayout.pieces[0].ends[0]); // back at x = 80, heading over the table
    ASSERT_EQ(CreatePreviewPiece(TRACK_CURVE_R2), 1u);
    EXPECT_EQ(CommitPieceRefusal(), nullptr);
}

/** Holds the track to a board whose near edge runs at a distance from the line from a to b, on the side of
 *  toward; the board reaches 300 units back from that edge and 100 beyond a and b along it. */
void UseBoardBeside(const Vector4 &a, const Vector4 &b, const Vector4 &toward, float distance)
{
    const Vector4 along = b.Subtract(a).Scale(1.0f / std::sqrt(b.Subtract(a).LengthSquared()));
    Vector4 normal(-along.y, along.x, 0, 0);
    if (MKDot3(normal, toward.Subtract(a)) < 0)
        normal = normal.Negated();
    const Vector4 p0 = a.Add(normal.Scale(distance)).Subtract(along.Scale(100));
    const Vector4 p1 = b.Add(normal.Scale(distance)).Add(along.Scale(100));
    const Vector4 p2 = p1.Subtract(normal.Scale(300)), p3 = p0.Subtract(normal.Scale(300));
    UseTable({{p0.x, p0.y}, {p1.x, p1.y}, {p2.x, p2.y}, {p3.x, p3.y}});
}

/** The footprint follows a bend, not its chord: a board's edge 3 units beside the chord of a double curve (its
 *  ends' ballast within 2 units of the chord) still lets the bend's ballast, 4.9 units out, reach off it. */
TEST_F(TrackCommit, TheBallastFollowsTheBend)
{
    AddTrackAt(TRACK_DOUBLE_CURVE_R1, Vector4(0, 0, 0), Vector4(-1, 0, 0));
    const TrackPiece &curve = gTrackLayout.pieces[0];
    Vector4 middle, frame[3];
    EvaluateRoute(curve.routes[0], curve.routes[0].length * 0.5f, middle, frame);
    UseBoardBeside(curve.ends[0].position, curve.ends[1].position, middle, 3.0f);
    EXPECT_EQ(PieceFitsTable(curve), 0u);
    UseBoardBeside(curve.ends[0].position, curve.ends[1].position, middle, 5.5f);
    EXPECT_EQ(PieceFitsTable(curve), 1u);
}

/** Every way through a piece counts: a board that holds the straight road of a point (its ballast 0.4 units
 *  in from the edge) does not hold the point, whose side road bends off over the edge. */
TEST_F(TrackCommit, TheBallastOfEveryRouteMustFit)
{
    AddTrackAt(TRACK_LEFT_STANDARD_POINT, Vector4(0, 0, 0), Vector4(-1, 0, 0));
    const TrackPiece &point = gTrackLayout.pieces[0];
    ASSERT_EQ(point.routeCount, 4u);
    const TrackRoute &straight = point.routes[0], &side = point.routes[2];
    Vector4 sideEnd, frame[3];
    EvaluateRoute(side, side.length, sideEnd, frame);
    const Vector4 &from = point.ends[straight.fromEnd].position, &to = point.ends[straight.toEnd].position;
    UseBoardBeside(from, to, sideEnd, 2.5f);
    Vector4 corners[kFootprintCorners];
    const uint32_t count = RouteBallastOutline(straight, corners);
    EXPECT_EQ(FootprintOnBuiltTable(corners, count), 1u) << "the straight road fits";
    EXPECT_EQ(PieceFitsTable(point), 0u);
}

/**
 * An empty layout's start marker (at the origin, facing -x) stays where a board gives it room; on an L whose notch
 * lies a straight and a half ahead of it, or on a board beside the origin, it moves into the table's body, clear of
 * every edge, with the first two straights on the table.
 */
TEST_F(TrackCommit, AnEmptyLayoutStartsInTheTablesBody)
{
    const struct {
        const char *name;
        std::initializer_list<std::pair<float, float>> outline;
        bool stays;
    } cases[] = {
        {"a board round the origin", {{-200, -100}, {200, -100}, {200, 100}, {-200, 100}}, true},
        {"an L with its notch ahead", {{-25, -60}, {200, -60}, {200, 180}, {-200, 180}, {-200, 60}, {-25, 60}}, false},
        {"a board beside the origin", {{50, -100}, {300, -100}, {300, 100}, {50, 100}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UseTable(c.outline);
        GetTrackServices().deepestTablePoint = [](float &x, float &y) { return TableDeepestPoint(x, y) ? 1u : 0u; };
        ClearLayout();
        const TrackStartMarker marker = gTrackLayout.startMarker;
        EXPECT_EQ(marker.position.x == 0.0f && marker.position.y == 0.0f && marker.forward.x == -1.0f, c.stays);
        const Vector4 clear[4] = {marker.position.Add(Vector4(-30, -30, 0)), marker.position.Add(Vector4(30, -30, 0)),
                                  marker.position.Add(Vector4(30, 30, 0)), marker.position.Add(Vector4(-30, 30, 0))};
        EXPECT_EQ(FootprintOnBuiltTable(clear, 4), 1u) << "the marker stands by an edge";
        EXPECT_EQ(gTrackLayout.openEnds[0].position.x, marker.position.x);
        for (int k = 0; k < 2; k++) {
            ASSERT_EQ(CreatePreviewPiece(TRACK_STRAIGHT), 1u);
            EXPECT_EQ(CommitPiece(), 1u) << "straight " << k + 1 << " leaves the table";
        }
        // Once track is laid the marker stays where it is, wherever the table goes.
        UseTable({{500, 500}, {600, 500}, {600, 600}});
        KeepStartMarkerOnTable();
        EXPECT_EQ(gTrackLayout.startMarker.position.x, marker.position.x);
        EXPECT_EQ(gTrackLayout.startMarker.position.y, marker.position.y);
    }
}

TEST_F(TrackCommit, ClampedRampEndsTheIncline)
{
    OpenEnd high{};
    high.position = Vector4(0, 0, -7.5f);
    high.forward = Vector4(-1, 0, 0);
    high.side = Vector4(0, -1, 0);
    high.up = Vector4(0, 0, 1);
    SetOpenEnd(high);
    gTrackEdit.gradientSelection = -1;
    AddTrack(TRACK_DOUBLE_STRAIGHT);
    EXPECT_EQ(gTrackEdit.gradientSelection, 0);
    EXPECT_EQ(gTrackLayout.pieces[0].ends[1].position.z, -8.0f);
}

TEST_F(TrackDelete, SelectionOfFiveTwoNineWithARakeOnTwo)
{
    for (int k = 0; k < 12; k++)
        AddTrack(TRACK_STRAIGHT);
    static std::vector<uint32_t> renumbered;
    static int terrainRebuilds;
    renumbered.clear();
    terrainRebuilds = 0;
    GetTrackServices().renumberRakeTrackIndices = [](uint32_t p) { renumbered.push_back(p); };
    GetTrackServices().terrainRebuild = [] { terrainRebuilds++; };
    gTrackLayout.pieces[2].occupancyMask = 4;
    SetSelection({5, 2, 9});
    const TrackDeletion deletion = DeleteSelection();
    EXPECT_EQ(deletion.removed, 2u);
    EXPECT_EQ(deletion.kept, 1u);
    ASSERT_EQ(gTrackLayout.pieceCount, 10u);
    std::vector<float> starts;
    for (uint32_t i = 0; i < 10; i++)
        starts.push_back(-gTrackLayout.pieces[i].ends[0].position.x / 16.75f);
    const float expected[10] = {0, 1, 2, 3, 4, 6, 7, 8, 10, 11};
    for (uint32_t i = 0; i < 10; i++)
        EXPECT_NEAR(starts[i], expected[i], 1e-3f) << i;
    EXPECT_EQ(renumbered, (std::vector<uint32_t>{5, 8}));
    EXPECT_EQ(terrainRebuilds, 1) << "one rebuild for the whole selection";
    EXPECT_EQ(gTrackLayout.selection.count, 0u);
    EXPECT_EQ(gTrackLayout.selectedOpenEnd, -1);
    EXPECT_EQ(UndoCount(), kUndoSlots);
}

TEST_F(TrackDelete, RefusalsAndIndexChecks)
{
    AddTrack(TRACK_STRAIGHT);
    AddTrack(TRACK_STRAIGHT);
    gTrackLayout.pieces[1].occupancyMask = 0x10;
    EXPECT_EQ(DeletePiece(1), 0x10u);
    EXPECT_EQ(DeletePiece(2), 0u); // the piece being laid
    EXPECT_EQ(DeletePiece(0xFFFFFFFFu), 0u);
    EXPECT_EQ(gTrackLayout.pieceCount, 2u);
}

TEST_F(TrackDelete, LastPieceLeavesOneFlatOpenEndWhereItWasLaid)
{
    OpenEnd raised{};
    raised.position = Vector4(5, 6, -2);
    raised.forward = Vector4(0, 1, 0);
    raised.side = Vector4(-1, 0, 0);
    raised.up = Vector4(0, 0, 1);
    SetOpenEnd(raised);
    AddTrack(TRACK_STRAIGHT);
    ASSERT_GT(gTrackPiers.count, 0u);
    CreatePreviewPiece(TRACK_STRAIGHT);
    EXPECT_EQ(DeletePiece(0), 0u);
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
    ASSERT_EQ(gTrackLayout.openEndCount, 1u);
    const OpenEnd &end = gTrackLayout.openEnds[0];
    EXPECT_NEAR(end.position.x, 5, 1e-4f);
    EXPECT_NEAR(end.position.y, 6 + 16.75f, 1e-4f); // the end that sat on the selected open end
    EXPECT_EQ(end.position.z, 0.0f);
    EXPECT_NEAR(end.forward.y, -1.0f, 1e-5f);
    EXPECT_EQ(end.up.z, 1.0f);
    EXPECT_EQ(gTrackLayout.selectedOpenEnd, 0);
    EXPECT_EQ(gTrackEdit.freePlacement, 1u);
    EXPECT_EQ(gTrackPiers.count, 0u) << "no piers left under track that is gone";
}

struct SelectCase {
    const char *name;
    std::vector<uint32_t> before;
    int32_t index;
    uint32_t modifier;
    std::vector<uint32_t> after;
};

TEST_F(TrackSelect, ClickRules)
{
    AddTrack(TRACK_STRAIGHT);
    AddTrack(TRACK_STRAIGHT);
    AddTrack(TRACK_STRAIGHT); // 0 - 1 - 2 in a row
    const SelectCase cases[] = {
        {"click a new piece", {0, 2}, 1, 0, {1}},
        {"second click takes the connected group", {1}, 1, 0, {1, 0, 2}},
        {"click a piece among several", {0, 2}, 2, 0, {0, 2}},
        {"click nothing", {0, 2}, -1, 0, {}},
        {"click nothing with the modifier", {0, 2}, -1, 1, {0, 2}},
        {"modifier adds", {0, 2}, 1, 1, {0, 2, 1}},
        {"modifier removes one of several", {0, 1, 2}, 1, 1, {0, 2}},
        {"modifier on the only one", {2}, 2, 1, {}},
        {"piece being laid outside free placement", {0}, 3, 0, {0}},
    };
    for (const SelectCase &c : cases) {
        SCOPED_TRACE(c.name);
        gTrackLayout.selection.count = 0;
        ClearSelectionFlags();
        for (uint32_t p : c.before) {
            gTrackLayout.selection.list[gTrackLayout.selection.count++] = p;
            gTrackLayout.selection.flags[p] = 1;
        }
        SelectPiece(c.index, c.modifier);
        EXPECT_EQ(SelectionList(), c.after);
        for (uint32_t i = 0; i <= 3; i++) {
            bool listed = std::find(c.after.begin(), c.after.end(), i) != c.after.end();
            EXPECT_EQ(gTrackLayout.selection.flags[i], listed ? 1u : 0u) << i;
        }
    }
}

/** @return the indices whose selection flag is set: the pieces the drawing shows lit. */
std::vector<uint32_t> LitPieces()
{
    std::vector<uint32_t> lit;
    for (uint32_t i = 0; i < kTrackPieceRecords; i++)
        if (gTrackLayout.selection.flags[i])
            lit.push_back(i);
    return lit;
}

struct SelectionEdit {
    const char *name;
    void (*edit)();
    std::vector<uint32_t> after; ///< the selection the edit leaves
};

/** Whatever an edit does to the layout, the selection it leaves is the one that shows lit, and a click on a piece
 *  then selects what the click rules say for that selection: after Undo, the piece alone. */
TEST_F(TrackSelect, EveryEditLeavesSelectedWhatShowsLit)
{
    const SelectionEdit edits[] = {
        {"laying a piece", [] { AddTrack(TRACK_STRAIGHT); }, {}},
        {"deleting a piece by its index", [] { DeletePiece(0); }, {}},
        {"undo of a lay", [] { Undo(); }, {}},
        {"undo of a move",
         [] {
             PushUndo(); // as a drag pushes its step when it first moves
             MoveSelection(1, 0, 30, 0, 0);
             Undo();
         },
         {}},
        {"undo of a delete",
         [] {
             DeleteSelection();
             Undo();
         },
         {}},
        {"rebuilding the track meshes", [] { BuildTrackTemplates(); }, {1}},
    };
    for (const SelectionEdit &e : edits) {
        SCOPED_TRACE(e.name);
        FreshLayout();
        for (int k = 0; k < 4; k++)
            AddTrack(TRACK_STRAIGHT); // 0 - 1 - 2 - 3 in a row
        SelectPiece(1, 0);
        e.edit();
        EXPECT_EQ(SelectionList(), e.after);
        EXPECT_EQ(LitPieces(), e.after);
        SelectPiece(1, 0);
        const std::vector<uint32_t> clicked = e.after.empty() ? std::vector<uint32_t>{1} : SelectionList();
        EXPECT_EQ(SelectionList(), clicked);
        EXPECT_EQ(LitPieces().size(), clicked.size());
    }
}

/** The hand's sequence on a run: a click, a drag, Undo, a click again, Delete. One piece goes, not the run. */
TEST_F(TrackDelete, AClickAfterUndoingADragDeletesOnePiece)
{
    for (int k = 0; k < 5; k++)
        AddTrack(TRACK_STRAIGHT);
    SelectPiece(2, 0);
    PushUndo();
    MoveSelection(2, 0, 30, 0, 0);
    Undo();
    SelectPiece(2, 0);
    const TrackDeletion deletion = DeleteSelection();
    EXPECT_EQ(deletion.removed, 1u);
    EXPECT_EQ(deletion.kept, 0u);
    EXPECT_EQ(gTrackLayout.pieceCount, 4u);
    EXPECT_TRUE(LitPieces().empty());
}

struct DeletionNoteCase {
    uint32_t removed, kept;
    TrackDeletionNote note;
    const char *text;
};

TEST_F(TrackDelete, TheNoteSaysHowManyWentAndWhatStayed)
{
    const DeletionNoteCase cases[] = {
        {0, 0, TRACK_DELETION_QUIET, ""},
        {1, 0, TRACK_DELETION_QUIET, ""},
        {12, 0, TRACK_DELETION_NOTICE, "12 pieces deleted: Undo puts them back"},
        {0, 1, TRACK_DELETION_REFUSED, "A train stands on that piece: it stays"},
        {0, 3, TRACK_DELETION_REFUSED, "A train stands on those 3 pieces: they stay"},
        {1, 1, TRACK_DELETION_REFUSED, "1 piece deleted, 1 under a train stays: Undo puts it back"},
        {5, 2, TRACK_DELETION_REFUSED, "5 pieces deleted, 2 under a train stay: Undo puts them back"},
    };
    for (const DeletionNoteCase &c : cases) {
        char text[128] = "unchanged";
        EXPECT_EQ(DescribeDeletion(TrackDeletion{c.removed, c.kept}, text, sizeof text), c.note)
            << c.removed << " " << c.kept;
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(TrackMove, SnapTurnsAndShiftsTheSelectionOntoANearEnd)
{
    AddTrack(TRACK_STRAIGHT); // end 0 at the origin facing +x
    float r = 10.0f * 3.1415927f / 180.0f;
    AddTrackAt(TRACK_STRAIGHT, Vector4(10, 3, 0), Vector4(std::cos(r), std::sin(r), 0));
    SetSelection({1});
    MoveSelection(1, -8, -1, 0, 0);
    const TrackPiece &b = gTrackLayout.pieces[1];
    EXPECT_NEAR(b.ends[0].position.x, 0, 1e-3f);
    EXPECT_NEAR(b.ends[0].position.y, 0, 1e-3f);
    EXPECT_NEAR(b.ends[0].forward.x, -1, 1e-5f);
    EXPECT_NEAR(b.ends[0].forward.y, 0, 1e-5f);
    EXPECT_EQ(gTrackLayout.pieces[0].connections[0].piece, 1);
    EXPECT_EQ(gTrackLayout.openEndCount, 2u);
}

TEST_F(TrackMove, SnapTakesOnlyTheNearestFacingEnd)
{
    AddTrack(TRACK_STRAIGHT);                                                 // end 0 at the origin facing +x
    AddTrackAt(TRACK_STRAIGHT, Vector4(0, 3.5f, 0), Vector4(-1, 0, 0));       // end 0 3.5 beside it, facing +x
    uint32_t moved = AddTrackAt(TRACK_STRAIGHT, Vector4(1, 0.5f, 0), kPlusX); // end 0 facing both, nearer the first
    SetSelection({moved});
    MoveSelection(moved, 0, 0, 0, 0);
    const OpenEnd &end = gTrackLayout.pieces[moved].ends[0];
    EXPECT_NEAR(end.position.x, 0, 1e-4f);
    EXPECT_NEAR(end.position.y, 0, 1e-4f);
    EXPECT_EQ(gTrackLayout.pieces[moved].connections[0].piece, 0);
}

/** An L-shaped table: a band along y 0 to 50 from x -100 to 100, and an arm x 50 to 100 down to y = -100. Its
 *  bounding square holds the notch x < 50, y < 0, which is no table. */
void UseLTable()
{
    UseTable({{-100, 0}, {50, 0}, {50, -100}, {100, -100}, {100, 50}, {-100, 50}});
}

TEST_F(TrackMove, AMoveThatCarriesAPieceOffTheTableIsRefusedAndSaysSo)
{
    static std::string shown;
    GetTrackWorldHooks().showMessage = [](const char *text, uint32_t) { shown = text; };
    const uint32_t onBand = AddTrackAt(TRACK_STRAIGHT, Vector4(20, 10, 0), Vector4(-1, 0, 0)); // x 3.25 to 20
    const uint32_t inNotch = AddTrackAt(TRACK_STRAIGHT, Vector4(20, -60, 0), Vector4(-1, 0, 0));
    UseLTable();
    const struct {
        const char *what;
        float x, y; ///< where the piece's start is taken
        bool moves;
    } cases[] = {
        {"into the notch", 20, -40, false},
        {"along the band", 20, 5, true},
        {"its ballast 0.5 past the band's edge over the notch", 20, 1.6f, true},
        {"its ballast 1.5 past the band's edge", 20, 0.6f, false},
        {"half over the arm, half over the notch", 60, -40, false},
        {"onto the arm", 75, -40, true},
    };
    SetSelection({onBand});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        const TrackPiece &piece = gTrackLayout.pieces[onBand];
        const Vector4 before[2] = {piece.ends[0].position, piece.ends[1].position};
        const TrackEditResult result = MoveSelection((int32_t)onBand, c.x - piece.position.x, c.y - piece.position.y, 0,
                                                     0);
        EXPECT_EQ(result, c.moves ? TRACK_EDIT_DONE : TRACK_EDIT_OFF_TABLE);
        EXPECT_EQ(shown, c.moves ? "" : kOffTableMoveMessage);
        if (c.moves) {
            EXPECT_NEAR(piece.position.y, c.y, 1e-4f);
        } else {
            EXPECT_EQ(std::memcmp(&piece.ends[0].position, &before[0], sizeof before[0]), 0) << "exactly as it was";
            EXPECT_EQ(std::memcmp(&piece.ends[1].position, &before[1], sizeof before[1]), 0) << "exactly as it was";
        }
    }
    // Track already off the table (a table made smaller under it) may still be moved, back onto it above all.
    SetSelection({inNotch});
    EXPECT_EQ(MoveSelection((int32_t)inNotch, 0, 10, 0, 0), TRACK_EDIT_DONE);
    EXPECT_NEAR(gTrackLayout.pieces[inNotch].ends[0].position.y, -50, 1e-3f);
    EXPECT_EQ(shown, "");
}

/** A turn is a move: turned about its end, a run of two along the band swings its far piece into the notch one way
 *  and along the band the other. A turn that would carry a piece off the table is refused and changes nothing. */
TEST_F(TrackMove, ATurnThatCarriesAPieceOffTheTableIsRefused)
{
    static std::string shown;
    GetTrackWorldHooks().showMessage = [](const char *text, uint32_t) { shown = text; };
    const uint32_t onBand = AddTrackAt(TRACK_STRAIGHT, Vector4(20, 10, 0), Vector4(-1, 0, 0)); // x 3.25 to 20
    const uint32_t next = AddTrack(TRACK_STRAIGHT);                                            // x -13.5 to 3.25
    UseLTable();
    SetSelection({onBand, next});
    uint32_t refused = 0, turned = 0;
    for (float angle = -180.0f; angle <= 180.0f; angle += 30.0f) {
        SCOPED_TRACE(angle);
        const Vector4 was[2] = {gTrackLayout.pieces[onBand].ends[1].position,
                                gTrackLayout.pieces[next].ends[1].position};
        shown.clear();
        const TrackEditResult result = RotateSelection((int32_t)onBand, angle, 0);
        EXPECT_TRUE(PieceFitsTable(gTrackLayout.pieces[onBand]) && PieceFitsTable(gTrackLayout.pieces[next]))
            << "both pieces are still on the table";
        if (result == TRACK_EDIT_OFF_TABLE) {
            refused++;
            EXPECT_EQ(shown, kOffTableMoveMessage);
            EXPECT_EQ(std::memcmp(&gTrackLayout.pieces[onBand].ends[1].position, &was[0], sizeof was[0]), 0);
            EXPECT_EQ(std::memcmp(&gTrackLayout.pieces[next].ends[1].position, &was[1], sizeof was[1]), 0);
        } else {
            turned++;
            RotateSelection((int32_t)onBand, -angle, 0); // back for the next angle
        }
    }
    EXPECT_GT(refused, 0u);
    EXPECT_GT(turned, 0u);
}

TEST_F(TrackMove, RotateTurnsAboutTheGivenEnd)
{
    AddTrack(TRACK_STRAIGHT);
    SetSelection({0});
    RotateSelection(0, 90.0f, 0);
    const TrackPiece &p = gTrackLayout.pieces[0];
    EXPECT_NEAR(p.ends[0].position.x, 0, 1e-4f);
    EXPECT_NEAR(p.ends[1].position.x, 0, 1e-3f);
    EXPECT_NEAR(p.ends[1].position.y, -16.75f, 1e-3f);
    EXPECT_NEAR(p.ends[1].forward.y, -1, 1e-5f);
    EXPECT_EQ(p.ends[1].up.z, 1.0f);
}

TEST_F(TrackMove, MovingThePieceBeingLaidInFreePlacementMovesTheStart)
{
    SetSelection({0}); // the piece being laid of the empty layout
    MoveSelection(0, 4, 5, 0, 0);
    EXPECT_EQ(gTrackLayout.startMarker.position.x, 4.0f);
    EXPECT_EQ(gTrackLayout.openEnds[0].position.y, 5.0f);
    EXPECT_NEAR(PieceBeingLaid().ends[1].position.x, 4 - 16.75f, 1e-4f);
}

TEST_F(TrackEditTest, OpenEndChoiceAndIncline)
{
    AddTrack(TRACK_STRAIGHT);
    EXPECT_EQ(SelectOpenEnd(2), 1u);
    EXPECT_EQ(gTrackLayout.selectedOpenEnd, 0);
    SelectNextOpenEnd();
    EXPECT_EQ(gTrackLayout.selectedOpenEnd, 1);
    SelectNextOpenEnd();
    EXPECT_EQ(gTrackLayout.selectedOpenEnd, 0);
    gTrackEdit.hand = 1;
    gTrackEdit.endVariant = 2;
    CycleVariant();
    EXPECT_EQ(gTrackEdit.hand, 0u);
    EXPECT_EQ(gTrackEdit.endVariant, 0u);
    gTrackEdit.endHeight = 8.0f;
    gTrackEdit.gradientSelection = 0;
    ToggleIncline();
    EXPECT_EQ(gTrackEdit.gradientSelection, 1);
    gTrackEdit.endHeight = 8.0f;
    ToggleIncline();
    EXPECT_EQ(gTrackEdit.gradientSelection, 0);
}

TEST_F(TrackEditTest, ClearLayoutStartsAStraightAtTheOrigin)
{
    AddTrack(TRACK_CURVE_R2);
    SetSelection({0});
    ClearLayout();
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
    EXPECT_EQ(gTrackLayout.openEndCount, 1u);
    EXPECT_EQ(UndoAvailable(), 0u);
    EXPECT_EQ(Undo(), 0u);
    EXPECT_EQ(gTrackLayout.selection.count, 0u);
    EXPECT_EQ(PieceBeingLaid().type, uint32_t(TRACK_STRAIGHT));
    EXPECT_NEAR(PieceBeingLaid().ends[1].position.x, -16.75f, 1e-4f);
}

} // namespace
