/** @file test_motion.cpp Rake motion per frame: steps, stops, merges, wheels and occupancy. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "railway/trains/trains_hooks.h"
#include "tests/railway/trains/trains_test.h"

namespace {

constexpr float kPiece = kStraightLength;

class RakeMotion : public TrainsTest {
protected:
    /** Places a rake facing down the line (-x) or up it (+x). */
    static void Place(const std::vector<int> &kinds, uint32_t piece, bool upLine)
    {
        FaceNewTrainsUpLine(upLine);
        ASSERT_EQ(PlaceRake(kinds, piece), ADD_TRAIN_PLACED);
        FaceNewTrainsUpLine(false);
    }
};

TEST_F(RakeMotion, StepsStopsAndStandsStill)
{
    LayStraightLine(3);
    Place({FIXTURE_LOCO, FIXTURE_COACH}, 2, false); // front 8.375 short of the open end at x = -50.25
    const Rake &rake = gRakes.rakes[0];
    float front = gRakes.ends[0].front.position.x, bogie = rake.vehicles[1].bogies[1].position.x;

    RunFrames(1); // throttle 0
    EXPECT_EQ(gRakes.ends[0].front.position.x, front);
    EXPECT_EQ(rake.pushSpeed, 0.0f);

    Drive(0, 2.0f, 1);
    RunFrames(1);
    EXPECT_NEAR(gRakes.ends[0].front.position.x, front - 1.0f, 1e-4f);
    EXPECT_NEAR(rake.vehicles[1].bogies[1].position.x, bogie - 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(rake.pushSpeed, 1.0f);

    Drive(0, 0.15f, 1);
    RunFrames(1);
    Drive(0, 2.0f, 1);
    RunFrames(7); // 0.3 left to the open end
    float angle = rake.vehicles[0].wheelAngles[0];
    RunFrames(1);
    EXPECT_NEAR(rake.pushSpeed, 0.3f, 1e-4f);
    EXPECT_NEAR(gRakes.ends[0].front.position.x, -3.0f * kPiece, 1e-4f);
    float turned = std::remainder(rake.vehicles[0].wheelAngles[0] - angle, 6.2831855f);
    EXPECT_NEAR(std::fabs(turned) * 0.5f, 0.3f, 1e-4f); // radius 0.5
    angle = rake.vehicles[0].wheelAngles[0];
    RunFrames(1);
    EXPECT_EQ(rake.pushSpeed, 0.0f);
    EXPECT_EQ(rake.vehicles[0].wheelAngles[0], angle);
}

TEST_F(RakeMotion, ThrottleIsKeptFiniteAndInRange)
{
    LayLoop(4);
    Place({FIXTURE_LOCO}, 1, false);
    const float wanted[] = {INFINITY, NAN, -2.0f, 7.0f};
    for (float throttle : wanted) {
        Drive(0, throttle, 1);
        RunFrames(1); // an endless step would go round the loop for ever
        EXPECT_TRUE(gRakes.rakes[0].throttle >= 0.0f && gRakes.rakes[0].throttle <= kMaxThrottle) << throttle;
        EXPECT_LE(gRakes.rakes[0].pushSpeed, 1.5f);
    }
}

/** One merge case: a loco rake A runs into a stationary unpowered rake B. */
struct MergeCase {
    const char *what;
    uint32_t direction;       ///< A's direction switch (1 front first, 0 rear first)
    uint32_t bPiece;          ///< where B stands
    bool bUpLine;             ///< B faces +x
    std::vector<int> makeUp;  ///< the merged rake, by catalogue number, negative reversed
    uint32_t mergedDirection; ///< the merged rake keeps running the same way
};

TEST_F(RakeMotion, FourMergeOrders)
{
    // A: loco and coach on piece 10 facing -x (down the line), its rear towards +x.
    const MergeCase cases[] = {
        {"front meets front", 1, 12, true, {-2, -2, 1, 2}, 1},
        {"front meets rear", 1, 12, false, {2, 2, 1, 2}, 1},
        {"rear meets front", 0, 7, false, {1, 2, 2, 2}, 0},
        {"rear meets rear", 0, 7, true, {1, 2, -2, -2}, 0},
    };
    static std::vector<std::string> told;
    for (const MergeCase &c : cases) {
        ResetTrains();
        told.clear();
        GetTrainsHooks().trainsCoupled = [](const char *words) { told.push_back(words); };
        LayStraightLine(20);
        Place({FIXTURE_LOCO, FIXTURE_COACH}, 10, false);
        Place({FIXTURE_COACH, FIXTURE_COACH}, c.bPiece, c.bUpLine);
        Drive(0, 2.0f, c.direction);
        uint32_t frames = 0;
        while (CountUsedRakes() == 2 && frames < 100)
            RunFrames(1), frames++;
        ASSERT_EQ(CountUsedRakes(), 1u) << c.what;
        const Rake &merged = gRakes.rakes[0];
        EXPECT_EQ(RakeMakeUp(merged), c.makeUp) << c.what;
        EXPECT_GT(merged.throttle, 0.0f) << c.what;
        EXPECT_EQ(merged.direction, c.mergedDirection) << c.what;
        EXPECT_FLOAT_EQ(merged.length, 24.0f) << c.what;
        EXPECT_EQ(told, std::vector<std::string>{"Trains coupled: the steam train joined the unpowered rake"})
            << c.what;
        float front = gRakes.ends[0].front.position.x;
        RunFrames(2);
        if (c.direction)
            EXPECT_LT(gRakes.ends[0].front.position.x, front) << c.what;
        else
            EXPECT_GT(gRakes.ends[0].front.position.x, front) << c.what;
        EXPECT_EQ(gTrackLayout.pieces[c.bPiece].occupancyMask, 1u) << c.what;
    }
}

TEST_F(RakeMotion, EqualTrainsMeetingHeadOnStop)
{
    LayStraightLine(20);
    Place({FIXTURE_LOCO, FIXTURE_COACH}, 10, false);
    Place({FIXTURE_LOCO, FIXTURE_COACH}, 12, true);
    // Two trains of one name are told apart by their numbers.
    char words[160];
    FormatCouplingWords(0, 1, words, sizeof words);
    EXPECT_STREQ(words, "Trains coupled: the steam train (train 1) joined the steam train (train 2)");
    Drive(0, 0.5f, 1);
    Drive(1, 0.5f, 1);
    uint32_t frames = 0;
    while (CountUsedRakes() == 2 && frames < 200)
        RunFrames(1), frames++;
    ASSERT_EQ(CountUsedRakes(), 1u);
    uint32_t merged = gRakes.rakes[0].inUse ? 0 : 1;
    EXPECT_EQ(gRakes.rakes[merged].throttle, 0.0f);
    float front = gRakes.ends[merged].front.position.x;
    RunFrames(5);
    EXPECT_EQ(gRakes.ends[merged].front.position.x, front);
}

TEST_F(RakeMotion, TwentyAndTwentyNeverMerge)
{
    LayStraightLine(40);
    std::vector<int> loco(20, FIXTURE_COACH), coaches(20, FIXTURE_COACH);
    loco[0] = FIXTURE_LOCO;
    Place(loco, 20, false);
    Place(coaches, 30, false);
    Drive(0, 2.0f, 1);
    RunFrames(80);
    EXPECT_EQ(CountUsedRakes(), 2u);
    EXPECT_EQ(gRakes.rakes[0].pushSpeed, 0.0f);
    EXPECT_NEAR(gRakes.ends[0].front.position.x, gRakes.ends[1].rear.position.x, 1e-3f);
}

TEST_F(RakeMotion, WheelEventsAndWrapBothWays)
{
    LayStraightLine(3);
    Place({FIXTURE_LOCO}, 2, false);
    Rake &rake = gRakes.rakes[0];
    struct Case {
        float before, turn;
        uint32_t reversed, event;
        float after;
    };
    const float twoPi = 6.2831855f;
    const Case cases[] = {
        {1.5f, 0.2f, 0, 2, 1.7f},  {6.2f, 0.2f, 0, 1, 6.4f - twoPi},
        {3.0f, 0.2f, 0, 1, 3.2f},  {2.0f, 0.2f, 0, 0, 2.2f},
        {1.6f, -0.2f, 0, 2, 1.4f}, {0.1f, -0.2f, 0, 1, twoPi - 0.1f},
        {1.5f, -0.2f, 1, 2, 1.7f}, {0.5f, 40.0f, 0, 1, std::fmod(40.5f, twoPi)},
    };
    for (const Case &c : cases) {
        rake.vehicles[0].reversed = c.reversed;
        rake.vehicles[0].wheelAngles[0] = c.before;
        AnimateRakeWheels(0, c.turn * 0.5f); // radius 0.5
        EXPECT_EQ(rake.vehicles[0].wheelEvents[0], c.event) << c.before << " " << c.turn;
        EXPECT_NEAR(rake.vehicles[0].wheelAngles[0], c.after, 1e-4f) << c.before << " " << c.turn;
    }
    rake.vehicles[0].reversed = 0;
    rake.vehicles[0].kind->groups[0].wheels[0].radius = 0.0f;
    rake.vehicles[0].wheelAngles[0] = 1.0f;
    AnimateRakeWheels(0, 3.0f);
    EXPECT_EQ(rake.vehicles[0].wheelAngles[0], 1.0f);
    EXPECT_EQ(rake.vehicles[0].wheelEvents[0], 0u);
}

TEST_F(RakeMotion, OccupancyFollowsTheRakeAndVanishesWithIt)
{
    LayStraightLine(12);
    Place({FIXTURE_LOCO, FIXTURE_COACH, FIXTURE_COACH}, 4, false);
    Drive(0, 3.0f, 1);
    uint32_t checked = 0;
    for (int frame = 0; frame < 60; frame++) {
        RunFrames(1);
        // A piece is held exactly when the span from rear to front overlaps it.
        float front = gRakes.ends[0].front.position.x, rear = gRakes.ends[0].rear.position.x;
        for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++) {
            float near = -kPiece * p, far = -kPiece * (p + 1);
            bool covered = front < near - 1e-3f && rear > far + 1e-3f;
            bool boundary = false;
            for (float end : {front, rear})
                boundary |= std::fabs(end - near) < 1e-3f || std::fabs(end - far) < 1e-3f;
            if (boundary)
                continue;
            EXPECT_EQ(gTrackLayout.pieces[p].occupancyMask, covered ? 1u : 0u) << frame << " " << p;
            checked += covered;
        }
    }
    EXPECT_GT(checked, 60u);
    RemoveRake(0);
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++)
        EXPECT_EQ(gTrackLayout.pieces[p].occupancyMask, 0u);
}

TEST_F(RakeMotion, StopsShortOfACrossingAnotherRakeHolds)
{
    // Down the line: straight, straight, crossing, straight, straight. Rake B stands on the
    // crossing's other road, coming off a side straight; rake A runs at the crossing.
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_STRAIGHT);
    uint32_t crossing = LayTrackType(TRACK_LEFT_DIAMOND_CROSSING, 0);
    OpenEnd onward = gTrackLayout.savedEnd;
    SetOpenEnd(gTrackLayout.pieces[crossing].ends[2]);
    uint32_t side = LayTrackType(TRACK_STRAIGHT);
    SetOpenEnd(onward);
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_STRAIGHT);
    JoinMeetingEnds();
    ASSERT_EQ(gTrackLayout.pieces[crossing].connections[2].piece, static_cast<int32_t>(side));
    Place({FIXTURE_COACH, FIXTURE_COACH}, side, false);
    UpdateRakes();
    ASSERT_EQ(gTrackLayout.pieces[crossing].occupancyMask, 1u);
    Place({FIXTURE_LOCO}, 0, true); // faces +x, away from the crossing
    gRakes.rakes[1].direction = 0;  // so it runs rear first, towards the crossing
    for (float throttle : {0.7f, 1.3f, 3.0f, 0.1f}) {
        gRakes.rakes[1].throttle = throttle;
        for (int frame = 0; frame < 40; frame++) {
            RunFrames(1);
            for (uint32_t k = 0; k < 2; k++)
                ASSERT_NE(gRakes.rakes[1].vehicles[0].bogies[k].piece, crossing);
            ASSERT_NE(gRakes.ends[1].front.piece, crossing);
            ASSERT_NE(gRakes.ends[1].rear.piece, crossing);
        }
    }
    EXPECT_EQ(gRakes.rakes[1].pushSpeed, 0.0f);
    EXPECT_EQ(gTrackLayout.pieces[crossing].occupancyMask, 1u);
    // An outer bogie a hair nearer the joint than its overhang: the end still stops at the joint.
    TrackPosition &bogie = gRakes.rakes[1].vehicles[0].bogies[1];
    ASSERT_EQ(TrackPositionAt(bogie, 1, 1, 0.0f), 1u);
    bogie.distance = 1.0f - 1e-4f;
    UpdateRakes();
    EXPECT_EQ(gRakes.ends[1].rear.piece, 1u);
    EXPECT_EQ(gRakes.ends[1].rear.distance, 0.0f);
}

} // namespace
