/** @file test_rakes.cpp Building, placing, removing, splitting and renumbering rakes. */
#include <gtest/gtest.h>

#include <cmath>

#include "railway/track/track_edit.h"
#include "railway/track/track_world_hooks.h"
#include "tests/railway/trains/trains_test.h"

namespace {

// The line runs towards negative x and a rake's front goes to the middle of its piece, at -(piece
// + 0.5) * kPieceLength. With 16.75 per piece, a front on piece 3 is at -3.5 * 16.75 = -58.625.
// The vehicles are 6 long and trail back towards x = 0.
constexpr float kPieceLength = kStraightLength;

using Rakes = TrainsTest;

TEST_F(Rakes, AddTrainAtResults)
{
    LayStraightLine(6);
    // Rake 0: four vehicles from x = -58.625 back to -34.625.
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH, FIXTURE_COACH, FIXTURE_COACH}, 3), ADD_TRAIN_PLACED);
    struct Case {
        const char *what;
        std::vector<int> kinds;
        uint32_t piece;
        uint32_t result;
    };
    // The middle of piece 0 is -8.375, so 12 of train would end at 3.625, past the line's start at
    // 0. From piece 4, at -75.375, three vehicles reach -57.375 and overlap rake 0, whose front is
    // at -58.625. From piece 5 two vehicles end at -80.125, clear of it. The row that succeeds
    // must stay last, since the loop expects one used rake before every placing.
    const Case cases[] = {
        {"empty", {}, 4, ADD_TRAIN_EMPTY},
        {"open end too near", {FIXTURE_LOCO, FIXTURE_COACH}, 0, ADD_TRAIN_NO_ROOM},
        {"piece being laid", {FIXTURE_LOCO}, 6, ADD_TRAIN_OFF_TRACK},
        {"no piece", {FIXTURE_LOCO}, 0xFFFFFFFFu, ADD_TRAIN_OFF_TRACK},
        {"start on another rake", {FIXTURE_LOCO}, 2, ADD_TRAIN_NO_ROOM},
        {"start at another rake's front", {FIXTURE_LOCO}, 3, ADD_TRAIN_NO_ROOM},
        {"runs into another rake", {FIXTURE_LOCO, FIXTURE_COACH, FIXTURE_COACH}, 4, ADD_TRAIN_NO_ROOM},
        {"room behind", {FIXTURE_LOCO, FIXTURE_COACH}, 5, ADD_TRAIN_PLACED},
    };
    for (const Case &c : cases) {
        // A refused train stays in the rake being built, so the vehicles of the row before have to
        // be dropped first.
        EditRakeClear();
        BuildRake(c.kinds);
        // The preview asks first, and changes nothing that the placing then sees.
        EXPECT_EQ(CanAddTrainAt(c.piece), c.result) << c.what;
        EXPECT_EQ(CountUsedRakes(), 1u) << c.what;
        EXPECT_EQ(gRakes.building, 1) << c.what;
        EXPECT_EQ((AddTrainResult)AddTrainAt(c.piece), (AddTrainResult)c.result) << c.what;
        EXPECT_EQ(AddTrainRefusal((AddTrainResult)c.result) == nullptr, c.result == ADD_TRAIN_PLACED) << c.what;
        if (c.result == ADD_TRAIN_NO_ROOM) {
            // A refusal for lack of room keeps the vehicles, so the player can try another spot
            // without building the train again.
            EXPECT_EQ(RakeBeingBuilt()->vehicleCount, c.kinds.size()) << c.what;
        }
    }
    EXPECT_EQ(CountUsedRakes(), 2u);
    EXPECT_EQ(gRakes.building, 2);
    const Rake &placed = gRakes.rakes[1];
    EXPECT_FLOAT_EQ(placed.length, 12.0f);
    EXPECT_EQ(placed.throttle, 0.0f);
    EXPECT_EQ(placed.direction, 1u);
    EXPECT_EQ(gRakes.controllerOpen[1], 1u);
    // Its ends are there before the next frame, and it already holds pieces 4 and 5.
    EXPECT_NEAR(gRakes.ends[1].front.position.x, -5.5f * kPieceLength, 1e-3f);
    EXPECT_NEAR(gRakes.ends[1].rear.position.x, -5.5f * kPieceLength + 12.0f, 1e-3f);
    // Rake r is marked by bit 1 << r: the 2 here is rake 1 and the 1 below is rake 0. Rake 1
    // reaches from -92.125 to -80.125, across the joint between pieces 5 and 4 at -83.75.
    EXPECT_EQ(gTrackLayout.pieces[4].occupancyMask, 2u);
    EXPECT_EQ(gTrackLayout.pieces[5].occupancyMask, 2u);
    EXPECT_EQ(gTrackLayout.pieces[3].occupancyMask, 1u);
}

TEST_F(Rakes, OccupiedCrossingRefusesAPlacement)
{
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_LEFT_DIAMOND_CROSSING, 0);
    LayTrackType(TRACK_STRAIGHT);
    JoinMeetingEnds();
    // This is the bit of slot 2, where no rake stands, so the refusal can come only from the mask
    // on the crossing.
    gTrackLayout.pieces[1].occupancyMask = 4;
    EXPECT_EQ(PlaceRake({FIXTURE_LOCO}, 1), ADD_TRAIN_NO_ROOM);
    gTrackLayout.pieces[1].occupancyMask = 0;
    // The loco refused above is still in the rake being built, so it is placed without building it
    // again.
    EXPECT_EQ(AddTrainAt(1), ADD_TRAIN_PLACED);
}

TEST_F(Rakes, PlacingThe32ndRakeLeavesNoRakeBeingBuilt)
{
    // One piece more than there are slots: the rakes take pieces 1 to 32 and piece 0 stays empty,
    // so the refusal there is about slots and not about room. A coach of 6 fits in the half piece
    // of 8.375 behind its front, so no two rakes share a piece.
    LayStraightLine(33);
    for (uint32_t r = 0; r < kMaxRakes; r++)
        ASSERT_EQ(PlaceRake({FIXTURE_COACH}, r + 1), ADD_TRAIN_PLACED) << r;
    EXPECT_EQ(RakeBeingBuilt(), nullptr);
    EXPECT_EQ(AddTrainAt(0), ADD_TRAIN_NO_SLOT);
    BuildRake({FIXTURE_LOCO}); // nowhere to go: the copy is freed, not leaked
    EXPECT_EQ(LiveStockKindCopies(), kMaxRakes);
    RemoveRake(7);
    // With all slots taken there was none to build in; the freed one takes that role at once.
    EXPECT_EQ(gRakes.building, 7);
    EXPECT_EQ(LiveStockKindCopies(), kMaxRakes - 1);
}

TEST_F(Rakes, PlacementOnThePointsFaceOfAStandingRake)
{
    // A rake standing across points keeps them occupied when they are switched under it,
    // and switching them makes no other placement fail.
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_RIGHT_STANDARD_POINT, 0);
    // The next piece is laid from this end of the points, so the line goes on through one chosen
    // leg.
    SetOpenEnd(gTrackLayout.pieces[1].ends[1]);
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_STRAIGHT);
    JoinMeetingEnds();
    // Five vehicles are 30 long, enough to reach from the middle of piece 2 over the points and
    // onto piece 0.
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH, FIXTURE_COACH, FIXTURE_COACH, FIXTURE_COACH}, 2),
              ADD_TRAIN_PLACED);
    UpdateRakes();
    for (uint32_t p = 0; p < 3; p++)
        EXPECT_EQ(gTrackLayout.pieces[p].occupancyMask, 1u) << p;
    // The state is written directly, so the points change while the rake stands on them. The next
    // update must still mark the same three pieces.
    gTrackLayout.pieces[1].pointsState = 1;
    UpdateRakes();
    for (uint32_t p = 0; p < 3; p++)
        EXPECT_EQ(gTrackLayout.pieces[p].occupancyMask, 1u) << p;
    EXPECT_EQ(PlaceRake({FIXTURE_COACH}, 3), ADD_TRAIN_PLACED);
}

TEST_F(Rakes, CanCoupleAtFollowsTheDirectionOfTravel)
{
    LayStraightLine(6);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH, FIXTURE_COACH, FIXTURE_LOCO, FIXTURE_COACH, FIXTURE_COACH}, 5),
              ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH, FIXTURE_COACH, FIXTURE_COACH}, 2), ADD_TRAIN_PLACED);
    struct Case {
        uint32_t rake, direction, vehicle, can;
    };
    // The cut falls behind the given vehicle, and the loco is vehicle 2 of rake 0. Cutting behind
    // 2 leaves 0 to 2 in front, loco included, which suits direction 1; cutting behind 1 puts the
    // loco in the rear part, which suits direction 0. Behind the last vehicle, or past the end as
    // with 7, there is no coupling to open.
    const Case cases[] = {
        // Front first (direction 1, loco not reversed): the loco must stay in the front part.
        {0, 1, 0, 0},
        {0, 1, 1, 0},
        {0, 1, 2, 1},
        {0, 1, 3, 1},
        {0, 1, 4, 0},
        // Rear first: the loco must go with the rear part.
        {0, 0, 0, 1},
        {0, 0, 1, 1},
        {0, 0, 2, 0},
        {0, 0, 3, 0},
        // An unpowered rake splits anywhere between two vehicles.
        {1, 0, 0, 1},
        {1, 1, 1, 1},
        {1, 0, 2, 0},
        {1, 0, 7, 0},
    };
    for (const Case &c : cases) {
        // Only the direction changes between rows; nothing is split, so all rows see the same two
        // rakes.
        gRakes.rakes[c.rake].direction = c.direction;
        EXPECT_EQ(CanCoupleAt(c.rake, c.vehicle), c.can) << c.rake << " " << c.direction << " " << c.vehicle;
        // The answer the pointer shows is the split's own.
        const DecoupleResult why = CanDecoupleAt(c.rake, c.vehicle);
        EXPECT_EQ(why == DECOUPLE_DONE, c.can != 0) << c.rake << " " << c.direction << " " << c.vehicle;
        EXPECT_EQ(DecoupleRefusal(why) == nullptr, c.can != 0) << c.rake << " " << c.direction << " " << c.vehicle;
    }
    EXPECT_EQ(CanCoupleAt(5, 0), 0u); // not in use
}

TEST_F(Rakes, SplitHandsTheThrottleToThePartWithTheLoco)
{
    LayStraightLine(8);
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH, FIXTURE_COACH}, 7), ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH, FIXTURE_COACH, FIXTURE_LOCO}, 3), ADD_TRAIN_PLACED);
    Drive(0, 2.0f, 1); // front first
    Drive(1, 2.0f, 0); // rear first
    // Refused splits must leave both rakes whole, because the slots and make-ups expected below
    // count on it. Vehicle 2 is the last of each rake and 7 is past the end.
    EXPECT_EQ(DecoupleRakeAt(0, 2), DECOUPLE_NO_COUPLING);
    EXPECT_EQ(DecoupleRakeAt(0, 7), DECOUPLE_NO_COUPLING);
    EXPECT_EQ(DecoupleRakeAt(1, 2), DECOUPLE_NO_COUPLING);
    gRakes.rakes[0].direction = 0;
    // Running rear first, the loco would have to go with the rear part, but a cut behind vehicle 0
    // leaves it in front.
    EXPECT_EQ(DecoupleRakeAt(0, 0), DECOUPLE_WRONG_DIRECTION);
    gRakes.rakes[0].direction = 1;
    float front = gRakes.ends[0].front.position.x;

    ASSERT_EQ(DecoupleRakeAt(0, 0), DECOUPLE_DONE); // slot 2 is being built: the coaches go to slot 3
    EXPECT_EQ(RakeMakeUp(gRakes.rakes[0]), (std::vector<int>{1}));
    EXPECT_EQ(RakeMakeUp(gRakes.rakes[3]), (std::vector<int>{2, 2}));
    EXPECT_EQ(gRakes.rakes[0].throttle, 2.0f);
    EXPECT_EQ(gRakes.rakes[3].throttle, 0.0f);
    EXPECT_EQ(gRakes.rakes[3].direction, 0u);
    EXPECT_FLOAT_EQ(gRakes.rakes[3].length, 12.0f);
    // x grows towards the rear and the loco is 6 long, so the coaches' new front and the loco's
    // new rear meet at front + 6.
    EXPECT_NEAR(gRakes.ends[3].front.position.x, front + 6.0f, 1e-3f);
    EXPECT_NEAR(gRakes.ends[0].rear.position.x, front + 6.0f, 1e-3f);

    // This time the loco is in the part that is cut off. It goes to slot 4, as 2 is being built
    // and 3 was just taken, and throttle, direction and open controller must move there with it.
    ASSERT_EQ(DecoupleRakeAt(1, 1), DECOUPLE_DONE);
    EXPECT_EQ(RakeMakeUp(gRakes.rakes[4]), (std::vector<int>{1}));
    EXPECT_EQ(gRakes.rakes[4].throttle, 2.0f);
    EXPECT_EQ(gRakes.rakes[4].direction, 0u);
    EXPECT_EQ(gRakes.rakes[1].throttle, 0.0f);
    EXPECT_EQ(gRakes.controllerOpen[1], 0u);
    EXPECT_EQ(gRakes.controllerOpen[4], 1u);
    // Both parts hold their pieces at once.
    EXPECT_EQ(gTrackLayout.pieces[3].occupancyMask, 1u << 1);
    // Rake 1 began at -58.625, so the cut 12 further back is at -46.625. That lies on piece 2,
    // which runs from -50.25 to -33.5 and so carries the last coach as well as the loco.
    EXPECT_EQ(gTrackLayout.pieces[2].occupancyMask, (1u << 1) | (1u << 4));
    // Splitting moves the vehicles and makes no new copies: three from each placed rake are still
    // six.
    EXPECT_EQ(LiveStockKindCopies(), 6u);
}

TEST_F(Rakes, EveryDroppedVehicleIsFreedOnce)
{
    LayStraightLine(6);
    BuildRake({FIXTURE_LOCO, FIXTURE_COACH, FIXTURE_COACH});
    EXPECT_EQ(LiveStockKindCopies(), 3u);
    EditRakeRemoveVehicle(1);
    // Index 5 is past the end of the two vehicles left, so nothing may be removed or freed.
    EditRakeRemoveVehicle(5);
    EXPECT_EQ(LiveStockKindCopies(), 2u);
    EXPECT_EQ(RakeMakeUp(*RakeBeingBuilt()), (std::vector<int>{1, 2}));
    ASSERT_EQ(AddTrainAt(4), ADD_TRAIN_PLACED);
    BuildRake({FIXTURE_COACH});
    EditRakeFromRake(0); // the placed rake's vehicles replace what was being built
    EXPECT_EQ(CountUsedRakes(), 0u);
    // Three copies were alive before: two placed and one being built. Only the replaced coach is
    // freed; the two others move over, and their rake's slot and track marks are given up.
    EXPECT_EQ(LiveStockKindCopies(), 2u);
    EXPECT_EQ(RakeMakeUp(*RakeBeingBuilt()), (std::vector<int>{1, 2}));
    EXPECT_EQ(gTrackLayout.pieces[4].occupancyMask, 0u);
    ASSERT_EQ(AddTrainAt(4), ADD_TRAIN_PLACED); // into slot 1, the rake that was being built
    RemoveRake(1);
    EXPECT_EQ(LiveStockKindCopies(), 0u);
    EXPECT_EQ(gTrackLayout.pieces[4].occupancyMask, 0u);
    BuildRake({FIXTURE_COACH, FIXTURE_COACH});
    EditRakeClear();
    EXPECT_EQ(LiveStockKindCopies(), 0u);
}

TEST_F(Rakes, ListEntriesAndCounts)
{
    LayStraightLine(8);
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO}, 7), ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH}, 5), ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH}, 3), ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH, FIXTURE_COACH}, 1), ADD_TRAIN_PLACED);
    // Numbers shown are slot + 1. With a loco the items leave it out, so two vehicles read as 1
    // item; without one every vehicle counts. Slot 4, the rake being built, still reads as free.
    const char *expected[] = {"1. Loco Q1 + 0 items", "2. Loco Q1 + 1 item", "3. Unpowered rake - 1 item",
                              "4. Unpowered rake - 2 items", "5. Free"};
    for (uint32_t r = 0; r < 5; r++) {
        char text[64];
        FormatRakeListEntry(r, text, sizeof text);
        EXPECT_STREQ(text, expected[r]);
    }
    uint32_t inUse, withLoco, capacity, vehicles;
    CountRakes(inUse, withLoco, capacity, vehicles);
    EXPECT_EQ(inUse, 4u);
    EXPECT_EQ(withLoco, 2u);
    EXPECT_EQ(capacity, 32u);
    EXPECT_EQ(vehicles, 6u);
}

TEST_F(Rakes, DrivingWheelOfTheLastWheelCentredGroup)
{
    struct Case {
        uint32_t firstWheels, secondWheels, secondCentred, drivingWheel;
    };
    // Wheel indices run on through both groups. Four wheels in the second group after four in the
    // first give 4 + 3 = 7, eight after two give 2 + 3 = 5, and ten after four give 4 + 7 = 11. A
    // second group that is not wheel-centred, or has five wheels, is passed over and the first
    // group's wheel 3 is taken.
    const Case cases[] = {{4, 4, 1, 7}, {4, 6, 1, 7}, {2, 8, 1, 5}, {4, 10, 1, 11}, {4, 4, 0, 3}, {4, 5, 1, 3}};
    for (const Case &c : cases) {
        StockKind kind = FixtureStockKind("L9", 9, "STEAM");
        kind.groups[0].wheelCount = c.firstWheels;
        kind.groups[1].wheelCount = c.secondWheels;
        kind.groups[1].wheelCentred = c.secondCentred;
        Rake rake{};
        // The loco stands in vehicle 1, so a search that took the first vehicle for granted would
        // fail. The kinds are only pointed at by a local rake, so no counted copies are made.
        rake.vehicles[1].kind = &kind;
        rake.vehicles[0].kind = &gStockCatalogue.kinds[FIXTURE_COACH];
        rake.vehicleCount = 2;
        FindRakeLoco(rake);
        EXPECT_EQ(rake.hasLoco, 1u);
        EXPECT_EQ(rake.locoSlot, 1u);
        EXPECT_EQ(rake.drivingWheel, c.drivingWheel) << c.firstWheels << " " << c.secondWheels;
    }
    // A rake without a loco keeps no driving wheel from whatever stood in its slot before.
    Rake rake{};
    rake.vehicles[0].kind = &gStockCatalogue.kinds[FIXTURE_COACH];
    rake.vehicleCount = 1;
    rake.drivingWheel = 7;
    FindRakeLoco(rake);
    EXPECT_EQ(rake.hasLoco, 0u);
    EXPECT_EQ(rake.drivingWheel, 0u);
}

TEST_F(Rakes, DeletingAPieceRenumbersTheRakes)
{
    LayStraightLine(10);
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO}, 8), ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH}, 2), ADD_TRAIN_PLACED);
    EXPECT_NE(DeletePiece(8), 0u); // occupied: refused
    // Every index above 5 drops by one: the loco on 8 is now on 7, while the coach on 2 keeps its
    // number. Both the bogies and the stored ends must follow.
    EXPECT_EQ(DeletePiece(5), 0u);
    EXPECT_EQ(gRakes.rakes[0].vehicles[0].bogies[0].piece, 7u);
    EXPECT_EQ(gRakes.ends[0].front.piece, 7u);
    EXPECT_EQ(gRakes.rakes[1].vehicles[0].bogies[0].piece, 2u);
    EXPECT_EQ(gRakes.ends[1].front.piece, 2u);
    UpdateRakes();
    EXPECT_EQ(gTrackLayout.pieces[7].occupancyMask, 1u);
    // The old mark must not stay behind on index 8, which now names another piece.
    EXPECT_EQ(gTrackLayout.pieces[8].occupancyMask, 0u);
}

TEST_F(Rakes, RemapRemovesRakesOnVanishedPiecesAndRenumbersTheRest)
{
    LayStraightLine(10);
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO}, 8), ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH}, 4), ADD_TRAIN_PLACED);
    // Piece 4 becomes 3 and piece 8 becomes -1, meaning gone. Rake 0 stands on 8 and must be
    // removed, its loco copy freed; rake 1 stands on 4 and must be renumbered.
    int32_t map[10];
    for (int32_t i = 0; i < 10; i++)
        map[i] = i < 3 ? i : i - 1;
    map[8] = -1;
    GetTrackWorldHooks().remapRakeTrackIndices(map, 10);
    EXPECT_EQ(gRakes.rakes[0].inUse, 0u);
    EXPECT_EQ(gRakes.rakes[1].inUse, 1u);
    EXPECT_EQ(gRakes.rakes[1].vehicles[0].bogies[0].piece, 3u);
    EXPECT_EQ(gTrackLayout.pieces[3].occupancyMask, 2u); // marked again at once
    EXPECT_EQ(LiveStockKindCopies(), 1u);
}

} // namespace
