/** @file test_table_replacement.cpp What a new table would leave off it: the track, the trains on that track and
 *  the scenery, counted by the table's own rule before the table changes, named in the question, and removed. */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "railway/scenery/scenic/scenic_services.h"
#include "railway/track/track_services.h"
#include "railway/trains/world_trains.h"
#include "railway/world/table_replacement.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"
#include "tests/railway/scenery/table/table_fixture.h"
#include "tests/railway/trains/trains_test.h"

namespace {

/** A board of the given half sizes round the origin, as a stage of outlines apart from the table's. */
std::unique_ptr<TablePolygon[]> Board(float halfX, float halfY)
{
    auto outlines = std::make_unique<TablePolygon[]>(1);
    const float points[4][2] = {{-halfX, -halfY}, {halfX, -halfY}, {halfX, halfY}, {-halfX, halfY}};
    for (const auto &p : points)
        outlines[0].points[outlines[0].count++] = Vector4(p[0], p[1], 0.0f, 0.0f);
    outlines[0].closed = 1;
    return outlines;
}

/** @return the pieces, trains and scenery items of a count, in that order */
std::string Counts(const OffTableCount &off)
{
    return std::to_string(off.pieces) + " " + std::to_string(off.trains) + " " + std::to_string(off.scenery);
}

/**
 * A large table with ten straights laid from the origin towards -x (each 16.75 long, so piece k spans x from
 * -16.75 k to -16.75 (k + 1)), a train on piece 1 and one on piece 7, and three sheds (16 by 12): one in the middle,
 * one by the far edge of the smaller board asked about and one well beyond it.
 */
class TableReplacement : public TrainsTest {
protected:
    void SetUp() override
    {
        TrainsTest::SetUp();
        ResetTableOutlines();
        AddRectangle(-400, -400, 400, 400);
        BuildTableGeometry();
        GetTrackServices().footprintOnTable = FootprintOnBuiltTable;
        LayStraightLine(10);
        SetWorldTrains(&LocalWorldTrains());
        ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH}, 1), ADD_TRAIN_PLACED);
        ASSERT_EQ(PlaceRake({FIXTURE_LOCO}, 7), ADD_TRAIN_PLACED);
        SetUpScenicFixture();
        GetScenicServices().footprintOnTable = FootprintOnBuiltTable;
        ASSERT_EQ(PlaceFixtureItem(2, Vector4(-20, 30, 0)), 0);
        ASSERT_EQ(PlaceFixtureItem(2, Vector4(-20, 95, 0)), 1);
        ASSERT_EQ(PlaceFixtureItem(2, Vector4(300, 0, 0)), 2);
    }
    void TearDown() override
    {
        SetWorldTrains(nullptr);
        ClearScenicInstances();
        ResetScenicServices();
        ResetTableOutlines();
        BuildTableGeometry(); // no table again, for the tests after
        TrainsTest::TearDown();
        ResetTrackTables();
    }
};

// The board asked about reaches x = -92 (its drawn top 2 less): pieces 5 to 9 cross or lie beyond its edge, the
// train on piece 7 stands on them, and two sheds stand off it.
TEST_F(TableReplacement, APresetCountsWhatItWouldLeaveOffAndChangesNothing)
{
    const auto board = Board(90, 90);
    EXPECT_EQ(Counts(CountOffTable(board.get(), 1)), "5 1 2");
    // Asking changed nothing: the table built still holds what the board would not.
    EXPECT_EQ(gTrackLayout.pieceCount, 10u);
    EXPECT_EQ(GetScenicInstanceCount(), 3u);
    const Vector4 beyondTheBoard[4] = {Vector4(200, 0, 0, 0), Vector4(210, 0, 0, 0), Vector4(210, 10, 0, 0),
                                       Vector4(200, 10, 0, 0)};
    EXPECT_EQ(FootprintOnBuiltTable(beyondTheBoard, 4), 1u);
    // A table that holds it all leaves nothing off; no table at all leaves everything off.
    EXPECT_FALSE(CountOffTable(Board(350, 350).get(), 1).Any());
    EXPECT_EQ(Counts(CountOffTable(nullptr, 0)), "10 2 3");
}

TEST_F(TableReplacement, YesRemovesWhatLiesOffWithTheTrainsOnThatTrack)
{
    const auto board = Board(90, 90);
    EXPECT_EQ(Counts(RemoveOffTable(board.get(), 1)), "5 1 2");
    EXPECT_EQ(gTrackLayout.pieceCount, 5u);
    EXPECT_EQ(gRakes.rakes[0].inUse, 1u) << "the train on piece 1 stays";
    EXPECT_EQ(gRakes.rakes[1].inUse, 0u) << "the train on piece 7 went with it";
    ASSERT_EQ(GetScenicInstanceCount(), 1u);
    EXPECT_EQ(GetScenicInstance(0)->position.y, 30.0f);
    EXPECT_FALSE(CountOffTable(board.get(), 1).Any());
}

TEST(OffTableQuestion, NamesWhatWouldBeLeftOff)
{
    const struct {
        OffTableCount off;
        const char *table;
        const char *words;
    } kCases[] = {
        {{12, 1, 3},
         "the BOARD table",
         "12 pieces of track, 1 train and 3 scenery items lie off the BOARD table: "
         "remove them?"},
        {{1, 0, 0}, "the new table", "1 piece of track lies off the new table: remove it?"},
        {{0, 2, 0}, "the OVAL table", "2 trains lie off the OVAL table: remove them?"},
        {{3, 0, 1}, "the new table", "3 pieces of track and 1 scenery item lie off the new table: remove them?"},
        {{1, 1, 0}, "the TWIN table", "1 piece of track and 1 train lie off the TWIN table: remove them?"},
    };
    for (const auto &c : kCases) {
        char text[160];
        FormatOffTableQuestion(c.off, c.table, text, sizeof text);
        EXPECT_EQ(std::string(text), c.words);
    }
}

} // namespace
