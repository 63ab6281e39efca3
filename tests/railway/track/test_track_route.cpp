/** @file test_track_route.cpp Evaluating routes and moving positions through joints, points and crossings. */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/railway/track/track_fixture.h"

namespace {

// Follows positions along routes and across joints, and checks where a move ends and how much of
// it is left over. The tests lay pieces, place a position and call MoveTrackPosition, which
// changes the position in place and returns the distance not travelled, with the sign of the move.
// Pieces have to be joined before a move can cross between them, since an unjoined end stops it.
// Layout, stops and follow settings are global, and both fixtures reset the tables before each
// test.
class TrackRoutes : public ::testing::Test {
protected:
    void SetUp() override { ResetTrackTables(); }

    // Sets piece and route through TrackPositionAt at fraction 0, then overwrites the distance
    // alone. Position and frame still belong to the route's start until a move evaluates them.
    static TrackPosition At(uint32_t piece, uint32_t route, float distance)
    {
        TrackPosition p{};
        EXPECT_EQ(TrackPositionAt(p, piece, route, 0.0f), 1u);
        p.distance = distance;
        return p;
    }
};

TEST_F(TrackRoutes, StraightEvaluatesAlongTheOpenEnd)
{
    LayTrackType(TRACK_STRAIGHT);
    Vector4 position, frame[3];
    EvaluateRoute(gTrackLayout.pieces[0].routes[0], 8.375f, position, frame);
    EXPECT_NEAR(position.x, -8.375f, 1e-5f);
    EXPECT_NEAR(position.y, 0.0f, 1e-6f);
    EXPECT_NEAR(frame[0].x, -1.0f, 1e-6f);
    // Distances outside the route are held to its ends: 99 gives the far end at 16.75, and -3
    // gives the start.
    EvaluateRoute(gTrackLayout.pieces[0].routes[0], 99.0f, position, frame);
    EXPECT_NEAR(position.x, -16.75f, 1e-5f);
    EvaluateRoute(gTrackLayout.pieces[0].routes[0], -3.0f, position, frame);
    EXPECT_NEAR(position.x, 0.0f, 1e-6f);
}

TEST_F(TrackRoutes, MoveStopsAtAnOpenEndAndCrossesAJoint)
{
    LayTrackType(TRACK_STRAIGHT);
    TrackPosition p = At(0, 0, 10.0f);
    // From 10 the open end is 6.75 away, so 13.25 of the 20 is left.
    EXPECT_NEAR(MoveTrackPosition(p, 20.0f), 13.25f, 1e-5f);
    EXPECT_FLOAT_EQ(p.distance, 16.75f);
    EXPECT_NEAR(p.position.x, -16.75f, 1e-5f);

    LayTrackType(TRACK_STRAIGHT);
    JoinMeetingEnds();
    p = At(0, 0, 10.0f);
    EXPECT_EQ(MoveTrackPosition(p, 20.0f), 0.0f);
    EXPECT_EQ(p.piece, 1u);
    EXPECT_EQ(p.route, 0u);
    // The 13.25 that was left over at the open end is now travelled on the second straight, 30
    // from the origin in all.
    EXPECT_NEAR(p.distance, 13.25f, 1e-5f);
    EXPECT_NEAR(p.position.x, -30.0f, 1e-4f);
}

TEST_F(TrackRoutes, ListedStopEndsTheMoveThere)
{
    LayTrackType(TRACK_STRAIGHT);
    AddTrackStop(At(0, 1, 5.0f)); // same place, other route: ignored
    AddTrackStop(At(0, 0, 1.0f)); // behind: ignored
    AddTrackStop(At(0, 0, 5.0f));
    TrackPosition p = At(0, 0, 2.0f);
    // The stop at 5 is 3 ahead of 2, which leaves 7 of the 10.
    EXPECT_NEAR(MoveTrackPosition(p, 10.0f), 7.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.distance, 5.0f);
}

TEST_F(TrackRoutes, StopListHasRoomForEveryOtherRake)
{
    LayTrackType(TRACK_STRAIGHT);
    static_assert(kMaxTrackStops >= 4 * 31 + 1, "four stops for each other rake");
    // Fills all places but one with stops on the other route, so the stop that matters is the last
    // entry and a search that ends early would miss it.
    for (uint32_t i = 0; i + 1 < kMaxTrackStops; i++)
        ASSERT_EQ(AddTrackStop(At(0, 1, 1.0f)), 1u);
    ASSERT_EQ(AddTrackStop(At(0, 0, 6.0f)), 1u);
    EXPECT_EQ(AddTrackStop(At(0, 0, 3.0f)), 0u); // full: refused
    TrackPosition p = At(0, 0, 2.0f);
    // Going from 2 to the stop at 6 uses 4 and leaves 6. Had the refused stop at 3 been stored, 9
    // would be left.
    EXPECT_NEAR(MoveTrackPosition(p, 10.0f), 6.0f, 1e-6f);
}

TEST_F(TrackRoutes, BackingOffAnOpenEnd)
{
    LayTrackType(TRACK_STRAIGHT);
    AddTrackStop(At(0, 0, 0.0f)); // a stop at 0 is never found behind
    TrackPosition p = At(0, 0, 2.0f);
    // Two of the three units reach the route's start, and the rest keeps the minus sign of the
    // move.
    EXPECT_NEAR(MoveTrackPosition(p, -3.0f), -1.0f, 1e-6f);
    EXPECT_EQ(p.distance, 0.0f);
    EXPECT_NEAR(p.position.x, 0.0f, 1e-6f);
    // The backward step takes a negative distance but returns what is left as a positive number,
    // unlike MoveTrackPosition.
    EXPECT_EQ(MoveTrackPositionBack(p, -2.0f), 2.0f);
}

TEST_F(TrackRoutes, ZeroMoveMarksThePieceAndPlacesThePosition)
{
    LayTrackType(TRACK_STRAIGHT);
    gTrackFollow.occupancyBit = 1u << 5;
    TrackPosition p = At(0, 0, 0.0f);
    p.distance = 4.0f;
    // A move of nothing still has to mark the piece under the position and work out the point from
    // the distance that was set by hand.
    EXPECT_EQ(MoveTrackPosition(p, 0.0f), 0.0f);
    EXPECT_EQ(gTrackLayout.pieces[0].occupancyMask, 1u << 5);
    EXPECT_NEAR(p.position.x, -4.0f, 1e-6f);
}

TEST_F(TrackRoutes, ReversingTwiceIsTheIdentity)
{
    LayTrackType(TRACK_CURVE_R2, 0);
    TrackPosition p = At(0, 0, 6.0f);
    // Evaluates position and frame at distance 6, so that the copy taken next is a true reference
    // for the comparisons.
    MoveTrackPosition(p, 0.0f);
    TrackPosition start = p;
    ReverseTrackPosition(p);
    EXPECT_EQ(p.route, 1u);
    EXPECT_NEAR(p.position.x, start.position.x, 1e-4f);
    EXPECT_NEAR(p.position.y, start.position.y, 1e-4f);
    EXPECT_NEAR(p.frame[0].x, -start.frame[0].x, 1e-4f);
    ReverseTrackPosition(p);
    EXPECT_EQ(p.piece, start.piece);
    EXPECT_EQ(p.route, start.route);
    EXPECT_NEAR(p.distance, start.distance, 1e-5f);
}

TEST_F(TrackRoutes, PositionAtAFractionAndItsRefusals)
{
    LayTrackType(TRACK_STRAIGHT);
    BuildTrackType(TRACK_DOUBLE_STRAIGHT);
    TrackPosition p{};
    // A fraction above 1 is held to the route's end.
    EXPECT_EQ(TrackPositionAt(p, 0, 0, 1.5f), 1u);
    EXPECT_FLOAT_EQ(p.distance, 16.75f);
    // Index 1 equals the piece count, so it names the piece being laid. Half of the double
    // straight is 16.75.
    EXPECT_EQ(TrackPositionAt(p, 1, 0, 0.5f), 1u); // the piece being laid
    EXPECT_FLOAT_EQ(p.distance, 16.75f);
    EXPECT_EQ(p.piece, 1u);
    EXPECT_EQ(TrackPositionAt(p, 2, 0, 0.5f), 0u);
    EXPECT_EQ(TrackPositionAt(p, 0, 2, 0.5f), 0u);
    // A refusal leaves the position as the last accepted call set it.
    EXPECT_EQ(p.piece, 1u);
}

/**
 * A three- or four-ended piece with a straight laid at each of its ends; the straight at
 * end f heads into the piece along route 1 and leaves it along route 0.
 */
struct Junction {
    uint32_t hub;
    uint32_t spokes[4];
};

// Copies the hub's ends before laying anything, then makes each copy the open end from which a
// straight is laid. The straight's end 0 therefore meets the hub, and the final joining links all
// of them, without which moves would stop at the joints.
Junction LayJunction(uint32_t type)
{
    Junction j{};
    j.hub = LayTrackType(type, 0);
    const TrackPiece &hub = gTrackLayout.pieces[j.hub];
    OpenEnd ends[4];
    for (uint32_t e = 0; e < hub.endCount; e++)
        ends[e].Assign(hub.ends[e]);
    for (uint32_t e = 0; e < gTrackLayout.pieces[j.hub].endCount; e++) {
        SetOpenEnd(ends[e]);
        j.spokes[e] = LayTrackType(TRACK_STRAIGHT);
    }
    JoinMeetingEnds();
    return j;
}

// One move towards a junction: forward enters it along a spoke's route 1, otherwise the position
// backs in along route 0. The entry end is also the index of the spoke the move starts on.
struct JunctionCase {
    uint32_t type;
    bool forward;
    uint32_t entryEnd;
    uint32_t pointsState;
    uint32_t occupancy;
    int32_t route; ///< route taken on the junction, -1 = the move stops before it
};

class JunctionMoves : public ::testing::TestWithParam<JunctionCase> {
protected:
    void SetUp() override { ResetTrackTables(); }
};

TEST_P(JunctionMoves, RouteTakenOrStop)
{
    const JunctionCase c = GetParam();
    Junction j = LayJunction(c.type);
    TrackPiece &hub = gTrackLayout.pieces[j.hub];
    hub.pointsState = c.pointsState;
    hub.occupancyMask = c.occupancy;
    // A crossing is closed when its occupancy shares a bit with this mask: 0x2 and 0x4 do, while
    // 0x1 and 0x9 do not.
    gTrackFollow.blockingMask = 0x6;
    TrackPosition p{};
    float left;
    if (c.forward) {
        TrackPositionAt(p, j.spokes[c.entryEnd], 1, 1.0f);
        // One unit before the joint, so a move of 5 goes 4 into the hub, or has 4 left when the
        // hub is closed to it.
        p.distance -= 1.0f;
        left = MoveTrackPosition(p, 5.0f);
    } else {
        TrackPositionAt(p, j.spokes[c.entryEnd], 0, 0.0f);
        // One unit out from the hub on the route that leads away from it, so backing 5 also
        // reaches 4 into the hub.
        p.distance = 1.0f;
        left = MoveTrackPosition(p, -5.0f);
    }
    if (c.route < 0) {
        EXPECT_EQ(p.piece, j.spokes[c.entryEnd]);
        EXPECT_NEAR(left, c.forward ? 4.0f : -4.0f, 1e-5f);
        EXPECT_FLOAT_EQ(p.distance, c.forward ? 16.75f : 0.0f);
        return;
    }
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(p.piece, j.hub);
    EXPECT_EQ(p.route, static_cast<uint32_t>(c.route));
    const TrackRoute &route = hub.routes[p.route];
    EXPECT_EQ(c.forward ? route.fromEnd : route.toEnd, c.entryEnd);
    // Backing enters a route at its far end, so the distance counts down from the full length.
    EXPECT_NEAR(p.distance, c.forward ? 4.0f : route.length - 4.0f, 1e-4f);
}

constexpr uint32_t kP = TRACK_LEFT_STANDARD_POINT;
constexpr uint32_t kX = TRACK_LEFT_DIAMOND_CROSSING;

// On the points, routes 0 and 1 link ends 0 and 1, and routes 2 and 3 link ends 0 and 2. State 0
// opens the first pair and state 1 the second; coming from the leg that is not set stops the move,
// while end 0 follows the setting. On the crossing the pairs link ends 0 with 1 and 2 with 3,
// whatever the points state, and only occupancy closes it.
INSTANTIATE_TEST_SUITE_P(PointsAndCrossings, JunctionMoves,
                         ::testing::Values(JunctionCase{kP, true, 0, 0, 0, 0}, JunctionCase{kP, true, 0, 1, 0, 2},
                                           JunctionCase{kP, true, 1, 0, 0, 1}, JunctionCase{kP, true, 1, 1, 0, -1},
                                           JunctionCase{kP, true, 2, 1, 0, 3}, JunctionCase{kP, true, 2, 0, 0, -1},
                                           JunctionCase{kP, false, 0, 0, 0, 1}, JunctionCase{kP, false, 0, 1, 0, 3},
                                           JunctionCase{kP, false, 1, 0, 0, 0}, JunctionCase{kP, false, 1, 1, 0, -1},
                                           JunctionCase{kP, false, 2, 1, 0, 2}, JunctionCase{kP, false, 2, 0, 0, -1},
                                           JunctionCase{kX, true, 0, 0, 0, 0}, JunctionCase{kX, true, 1, 0, 0x1, 1},
                                           JunctionCase{kX, true, 2, 0, 0, 2}, JunctionCase{kX, true, 3, 0, 0, 3},
                                           JunctionCase{kX, true, 2, 0, 0x4, -1}, JunctionCase{kX, false, 0, 0, 0, 1},
                                           JunctionCase{kX, false, 1, 0, 0, 0}, JunctionCase{kX, false, 2, 0, 0, 3},
                                           JunctionCase{kX, false, 3, 0, 0x9, 2},
                                           JunctionCase{kX, false, 3, 0, 0x2, -1}));

TEST_F(TrackRoutes, InclinedCurveClimbsAlongItsChord)
{
    ResetTrackTables(Vector4(0, 0, -1.0f));
    gTrackEdit.gradientSelection = -1;
    for (int hand = 0; hand < 2; hand++) {
        SCOPED_TRACE(hand);
        BuildTrackType(TRACK_DOUBLE_CURVE_R3, hand);
        const TrackPiece &piece = PieceBeingLaid();
        for (uint32_t r = 0; r < 2; r++) {
            const TrackRoute &route = piece.routes[r];
            const Vector4 &from = piece.ends[route.fromEnd].position, &to = piece.ends[route.toEnd].position;
            float chord = std::hypot(to.x - from.x, to.y - from.y);
            for (float d = 0.0f; d <= route.length; d += route.length / 7.0f) {
                Vector4 position, frame[3];
                EvaluateRoute(route, d, position, frame);
                float run = std::hypot(position.x - from.x, position.y - from.y);
                // Height follows the straight-line distance from the start as a share of the
                // chord, not the distance along the arc.
                EXPECT_NEAR(position.z, from.z + (to.z - from.z) * run / chord, 1e-4f);
                EXPECT_NEAR(frame[0].Length(), 1.0f, 1e-5f);
                // On the incline the up vector must stay square to the direction of travel.
                EXPECT_NEAR(MKDot3(frame[0], frame[2]), 0.0f, 1e-5f);
            }
        }
    }
}

TEST_F(TrackRoutes, UpTiltsAcrossTheJointOntoAnIncline)
{
    LayTrackType(TRACK_STRAIGHT);
    gTrackEdit.gradientSelection = -1;
    LayTrackType(TRACK_STRAIGHT);
    JoinMeetingEnds();
    TrackPosition p = At(0, 0, 0.0f);
    // Exactly one straight's length, so the position lies on the joint, where up is midway between
    // the level and the inclined piece.
    MoveTrackPosition(p, 16.75f);
    Vector4 levelUp(0, 0, 1), rampUp = gTrackLayout.pieces[1].up;
    Vector4 halfway = levelUp.Add(rampUp).Normalised();
    EXPECT_NEAR(p.frame[2].x, halfway.x, 1e-3f);
    EXPECT_NEAR(p.frame[2].z, halfway.z, 1e-3f);
    // Half a straight further on, the tilt is complete and up is the incline's own.
    MoveTrackPosition(p, 8.375f);
    EXPECT_NEAR(MKDot3(p.frame[2], rampUp), 1.0f, 1e-5f);
}

TEST_F(TrackRoutes, RingOfEmptyRoutesCannotHoldAMoveForever)
{
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_STRAIGHT);
    for (uint32_t i = 0; i < 2; i++)
        for (uint32_t r = 0; r < 2; r++) {
            // Both the segment and the route length are cleared, so every crossing of a joint uses
            // up none of the distance.
            gTrackLayout.pieces[i].routes[r].segments[0].length = 0.0f;
            gTrackLayout.pieces[i].routes[r].length = 0.0f;
        }
    JoinEnds(0, 1, 1, 0);
    // Closes the ring. The move must give up by itself and hand back the whole distance, with no
    // division by a zero length spoiling the position.
    JoinEnds(1, 1, 0, 0);
    TrackPosition p = At(0, 0, 0.0f);
    EXPECT_EQ(MoveTrackPosition(p, 3.0f), 3.0f);
    EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.frame[2].z));
    EXPECT_EQ(MoveTrackPosition(p, -3.0f), -3.0f);
    EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.frame[2].z));
}

} // namespace
