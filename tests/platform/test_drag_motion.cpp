/** @file test_drag_motion.cpp The motion of a drag in the relative mode: relative motion where the device gives
 *  it, else the change of the pointer's position, no motion counted twice, and whether it moved by position. */
#include "platform/window/plat_drag_motion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/** What a drag brings, in the order the window reads it. */
enum class Step {
    kRelative, ///< the device's relative motion (x, y)
    kPosition, ///< the pointer's position read after a batch of events (x, y)
    kRelease,  ///< the button came up at (x, y)
    kWarp,     ///< the program put the pointer at (x, y)
};

struct Event {
    Step step;
    int x, y;
};

struct Case {
    const char *name;
    std::vector<Event> events;
    int dx, dy;      ///< the whole drag's motion
    bool byPosition; ///< the drag moved by position
};

TEST(DragMotion, CountsEveryFormOnce)
{
    using S = Step;
    // Every drag starts with the pointer at (370, 456).
    // clang-format off
    const Case cases[] = {
        {"relative only: the pointer's own move with it is no more motion",
         {{S::kRelative, 0, 8}, {S::kPosition, 370, 464}, {S::kRelative, 0, 8}, {S::kRelative, 0, 8},
          {S::kPosition, 370, 479}, {S::kRelease, 370, 479}}, 0, 24, false},
        {"relative only, the position read before the motion that moved it: the motion takes its place",
         {{S::kPosition, 370, 448}, {S::kRelative, 0, -8}, {S::kPosition, 370, 448}, {S::kRelease, 370, 448}}, 0, -8,
         false},
        {"absolute only, a batch at a time: every change of position counts",
         {{S::kPosition, 370, 448}, {S::kPosition, 370, 440}, {S::kPosition, 370, 440}, {S::kPosition, 362, 376},
          {S::kRelease, 362, 376}}, -8, -80, true},
        {"absolute, the whole drag and its release in one batch",
         {{S::kRelease, 370, 376}}, 0, -80, true},
        {"absolute, the release where the last reading stood: what waited counts",
         {{S::kPosition, 370, 400}, {S::kRelease, 370, 400}}, 0, -56, true},
        {"absolute, then the device's relative motion: positions count no more, what waited does not either",
         {{S::kPosition, 370, 440}, {S::kPosition, 370, 430}, {S::kRelative, 0, -5}, {S::kPosition, 370, 300},
          {S::kRelease, 370, 200}}, 0, -21, false},
        {"a warp is no motion, and the drag goes on from where it put the pointer",
         {{S::kPosition, 370, 440}, {S::kWarp, 320, 240}, {S::kPosition, 320, 230}, {S::kRelease, 330, 230}}, 10, -26,
         true},
        {"a warp in a relative drag is no motion either",
         {{S::kRelative, 4, 0}, {S::kWarp, 320, 240}, {S::kPosition, 320, 240}, {S::kRelative, 4, 0},
          {S::kRelease, 100, 100}}, 8, 0, false},
        {"no motion at all",
         {{S::kPosition, 370, 456}, {S::kRelease, 370, 456}}, 0, 0, false},
        {"a mouse's drag made before the mode began shows no motion in it: not known to move by position",
         {{S::kPosition, 370, 456}, {S::kPosition, 370, 456}}, 0, 0, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlatDragMotion drag;
        PlatDragMotionStart(drag, 370, 456);
        int dx = 0, dy = 0;
        for (const Event &e : c.events) {
            switch (e.step) {
                case Step::kRelative:
                    PlatDragMotionRelative(drag, e.x, e.y, &dx, &dy);
                    break;
                case Step::kPosition:
                    PlatDragMotionPosition(drag, e.x, e.y, &dx, &dy);
                    break;
                case Step::kRelease:
                    PlatDragMotionRelease(drag, e.x, e.y, &dx, &dy);
                    break;
                case Step::kWarp:
                    PlatDragMotionWarp(drag, e.x, e.y);
                    break;
            }
        }
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
        EXPECT_EQ(drag.byPosition, c.byPosition);
    }
}

/** A change of position waits one reading: a position read once shows no motion yet, the next reading with no
 *  relative motion in between brings it. */
TEST(DragMotion, AChangeOfPositionWaitsOneReading)
{
    PlatDragMotion drag;
    PlatDragMotionStart(drag, 100, 100);
    int dx = 0, dy = 0;
    PlatDragMotionPosition(drag, 100, 90, &dx, &dy);
    EXPECT_EQ(dy, 0);
    PlatDragMotionPosition(drag, 100, 90, &dx, &dy);
    EXPECT_EQ(dy, -10);
    PlatDragMotionPosition(drag, 100, 85, &dx, &dy);
    EXPECT_EQ(dy, -10);
    PlatDragMotionRelease(drag, 100, 85, &dx, &dy);
    EXPECT_EQ(dy, -15);
    EXPECT_EQ(dx, 0);
}

} // namespace
