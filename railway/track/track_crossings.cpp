/** @file track_crossings.cpp Diamond crossings: two straights crossing at 22.5 degrees, laid level. */
#include "railway/track/track_build_internal.h"
#include "railway/track/track_builders.h"
#include "railway/track/track_maths.h"

static constexpr float kMainLength = 18.1f;   ///< the main track, ends 0 and 1
static constexpr float kCrossLength = 16.75f; ///< the crossing track, ends 2 and 3
static constexpr float kCrossAngle = 22.5f;   ///< angle between the two tracks

/** @return the left diamond crossing: the crossing track meets the main one at its middle. */
static TrackShape LeftCrossingShape()
{
    float halfMain = kMainLength * 0.5f, halfCross = kCrossLength * 0.5f;
    float along = halfCross * MKSCosDeg(kCrossAngle), across = halfCross * MKSSinDeg(kCrossAngle);
    TrackShape shape = {};
    shape.endCount = 4;
    shape.ends[0] = {0.0f, 0.0f, 180.0f};
    shape.ends[1] = {kMainLength, 0.0f, 0.0f};
    shape.ends[2] = {halfMain - along, across, 180.0f - kCrossAngle};
    shape.ends[3] = {halfMain + along, -across, -kCrossAngle};
    shape.segmentCounts[0] = 1;
    shape.segmentCounts[1] = 1;
    shape.segments[0][0] = {0.0f, kMainLength, 0.0f};
    shape.segments[1][0] = {0.0f, kCrossLength, 0.0f};
    return shape;
}

/** Lays a crossing at the open end: by end 2 (the crossing track) for hand 1, else by end 0. */
static void BuildCrossing(const TrackShape &shape, int hand)
{
    PlaceTrackShape(shape, hand == 1 ? 2u : 0u);
}

void BuildLeftDiamondCrossing(int hand)
{
    static const TrackShape shape = LeftCrossingShape();
    BuildCrossing(shape, hand);
}

void BuildRightDiamondCrossing(int hand)
{
    static const TrackShape shape = MirroredShape(LeftCrossingShape());
    BuildCrossing(shape, hand);
}
