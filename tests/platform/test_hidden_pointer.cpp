/** @file test_hidden_pointer.cpp The hidden pointer of the relative mode: motion that comes before its return to
 *  the window's middle still counts, the return itself does not. */
#include "platform/window/plat_hidden_pointer.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Motion {
    int x, y;   ///< where the event reports the pointer
    int dx, dy; ///< the motion it must bring
    bool back;  ///< it sends the pointer back to the middle
};

/** A drag down from a pad near the bottom edge, 50 pixels an event: the first event past the edge sends the
 *  pointer back, two more from before the return still report it below the edge, then the return arrives and the
 *  drag goes on from the middle. Every pixel moved counts once. */
TEST(HiddenPointer, MotionBeforeTheReturnCountsAndTheReturnDoesNot)
{
    PlatHiddenPointer pointer;
    PlatHiddenPointerStart(pointer, 369, 454);
    const Motion motions[] = {
        {369, 460, 0, 6, 0}, {369, 510, 0, 50, 1}, {369, 560, 0, 50, 0},  {369, 610, 0, 50, 0},
        {320, 240, 0, 0, 0}, {320, 290, 0, 50, 0}, {300, 290, -20, 0, 0},
    };
    int sumY = 0, k = 0;
    for (const Motion &m : motions) {
        SCOPED_TRACE(k++);
        int dx = 0, dy = 0;
        EXPECT_EQ(PlatHiddenPointerMotion(pointer, m.x, m.y, kWidth, kHeight, &dx, &dy), m.back);
        EXPECT_EQ(dx, m.dx);
        EXPECT_EQ(dy, m.dy);
        sumY += dy;
    }
    EXPECT_EQ(sumY, (610 - 454) + (290 - 240)) << "to 610 by the edge, then from the middle on";
    EXPECT_FALSE(pointer.backPending);
}

/** Each edge sends the pointer back, and only once until the return has come. */
TEST(HiddenPointer, EveryEdgeSendsItBackOnce)
{
    const struct {
        int x, y;
    } edges[] = {{1, 200}, {639, 200}, {300, 0}, {300, 478}};
    for (const auto &e : edges) {
        PlatHiddenPointer pointer;
        PlatHiddenPointerStart(pointer, 300, 200);
        int dx = 0, dy = 0;
        EXPECT_EQ(PlatHiddenPointerMotion(pointer, e.x, e.y, kWidth, kHeight, &dx, &dy), true) << e.x << "," << e.y;
        EXPECT_EQ(PlatHiddenPointerMotion(pointer, e.x, e.y + 1, kWidth, kHeight, &dx, &dy), false);
        EXPECT_EQ(pointer.backX, kWidth / 2);
        EXPECT_EQ(pointer.backY, kHeight / 2);
    }
    PlatHiddenPointer pointer;
    PlatHiddenPointerStart(pointer, 300, 200);
    int dx = 0, dy = 0;
    EXPECT_EQ(PlatHiddenPointerMotion(pointer, 2, 2, kWidth, kHeight, &dx, &dy), false) << "2 pixels in is inside";
}

} // namespace
