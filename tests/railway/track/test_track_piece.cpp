/** @file test_track_piece.cpp The catalogue, the layout tables and the copying rules of records. */
#include <gtest/gtest.h>

#include <set>

#include "tests/railway/track/track_fixture.h"

namespace {

// Checks the type catalogue, the piece builders and the small helpers of the layout tables. The
// catalogue tests run through the type numbers and compare what lookups and builders give with the
// listed values, while the table tests write records by hand and call one helper on them. Layout
// and services are global, so a test that depends on them resets them first. A built piece is read
// through PieceBeingLaid, the record just past the laid ones.
TEST(TrackCatalogueTable, NumbersAreFixedAndDistinct)
{
    std::set<uint32_t> seen;
    for (uint32_t type = 0; type < kTrackTypeCount; type++) {
        uint32_t number = TrackTypeCatalogueNumber(type);
        if (type == TRACK_ISOLATING_STRAIGHT || type == TRACK_UNCOUPLING_STRAIGHT) {
            EXPECT_EQ(number, 0u);
            continue;
        }
        EXPECT_NE(number, 0u) << type;
        EXPECT_TRUE(seen.insert(number).second) << type;
    }
    EXPECT_EQ(GetTrackCatalogueEntry(kTrackTypeCount), nullptr);
    EXPECT_EQ(TrackTypeCatalogueNumber(99), 0u);
}

TEST(TrackCatalogueTable, ModelsComeThroughTheAssetHooks)
{
    ResetTrackServices();
    EXPECT_EQ(TrackTypeModel(TRACK_STRAIGHT), 0u); // no assets yet: no model
    // Each hook adds its own base, so the result shows both the hook used and the index passed:
    // 116 is piece slot 16, while 200 is bridge index 0.
    GetTrackServices().pieceModel = [](uint32_t slot) { return 100 + slot; };
    GetTrackServices().bridgeModel = [](uint32_t index) { return 200 + index; };
    EXPECT_EQ(TrackTypeModel(TRACK_SHORT_STRAIGHT), 116u);
    EXPECT_EQ(TrackTypeModel(TRACK_LEFT_CURVED_POINT), 121u);
    EXPECT_EQ(TrackTypeModel(TRACK_LONG_BRIDGE), 200u);
    EXPECT_EQ(TrackTypeModel(TRACK_GIRDER_BRIDGE), 201u);
    EXPECT_EQ(TrackTypeModel(TRACK_FLEXIBLE), 0u);
    EXPECT_EQ(TrackTypeModel(TRACK_ISOLATING_STRAIGHT), 0u);
    ResetTrackServices();
}

TEST(TrackCatalogueTable, BuiltPiecesHaveTheListedEndsAndRoutes)
{
    for (uint32_t type = 0; type < kTrackTypeCount; type++) {
        const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(type);
        if (entry->builder == TRACK_BUILD_NONE || entry->builder == TRACK_BUILD_FLEX)
            continue;
        ResetTrackTables();
        BuildTrackType(type);
        const TrackPiece &piece = PieceBeingLaid();
        EXPECT_EQ(piece.endCount, entry->endCount) << entry->name;
        EXPECT_EQ(piece.routeCount, entry->routeCount) << entry->name;
        // Routes come in pairs, an even one and its reverse right after it, so the step is two.
        for (uint32_t r = 0; r < piece.routeCount; r += 2) {
            const TrackRoute &there = piece.routes[r], &back = piece.routes[r + 1];
            EXPECT_EQ(there.fromEnd, back.toEnd);
            EXPECT_EQ(there.toEnd, back.fromEnd);
            EXPECT_FLOAT_EQ(there.length, back.length) << entry->name;
            EXPECT_GT(there.length, 0.0f);
        }
    }
}

TEST(TrackTables, EmptyLayoutAndFullLayoutRecords)
{
    ResetTrackTables();
    EXPECT_EQ(&PieceBeingLaid(), &gTrackLayout.pieces[0]);
    EXPECT_EQ(GetTrackPiece(1), nullptr);
    gTrackLayout.pieceCount = kMaxLaidPieces;
    // The table has one record more than can be laid, so a full layout still has a piece being
    // laid.
    EXPECT_EQ(&PieceBeingLaid(), &gTrackLayout.pieces[kMaxLaidPieces]);
    EXPECT_NE(GetTrackPiece(kMaxLaidPieces), nullptr);
    EXPECT_EQ(GetTrackPiece(kMaxLaidPieces + 1), nullptr);
    gTrackLayout.pieceCount = 0;
}

TEST(TrackTables, RouteLengthsSumSegmentsAndSpareFlexibleRoutes)
{
    TrackPiece piece;
    piece.routeCount = 4;
    // The stale 5 must go: without segments the sum is 0.
    piece.routes[0] = {5.0f, 0, 0, 1, ROUTE_SEGMENTS, 0, 0, {}};
    piece.routes[1] = {0.0f, 0, 1, 0, ROUTE_SEGMENTS, 2, 0, {{0, 2.5f, 0}, {10, 4.0f, 20}}};
    piece.routes[2] = {12.0f, 0, 0, 1, ROUTE_FLEX_FORWARD, 0, 0, {}};
    // Only the counted segment is summed, so the 99 behind it stays out.
    piece.routes[3] = {7.0f, 0, 0, 1, ROUTE_SEGMENTS, 1, 0, {{0, 1.0f, 0}, {0, 99.0f, 0}}};
    ComputeRouteLengths(piece);
    EXPECT_EQ(piece.routes[0].length, 0.0f);
    EXPECT_EQ(piece.routes[1].length, 6.5f);
    EXPECT_EQ(piece.routes[2].length, 12.0f);
    EXPECT_EQ(piece.routes[3].length, 1.0f);
}

TEST(TrackTables, OpenEndAssignKeepsJoinedAndOwner)
{
    OpenEnd source{Vector4(1, 2, 3, 4), Vector4(-1, 0, 0), Vector4(0, -1, 0), Vector4(0, 0, 1), 1, 17};
    OpenEnd copy{};
    copy.Assign(source);
    EXPECT_EQ(copy.joined, 1u);
    EXPECT_EQ(copy.owner, 17u);
    EXPECT_EQ(copy.position.w, 4.0f);
}

} // namespace
