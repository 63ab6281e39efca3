/** @file test_pointer.cpp The pointer read from a scripted window state and clock. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/mk_main.h"
#include "railway/world/ui/pointer.h"

namespace {

PointerWindowState gWindow;
double gNow;

void ScriptedWindow(PointerWindowState &out)
{
    out = gWindow;
    gWindow.pressed = gWindow.released = 0; // taken by the read, as the window procedure's latches are
}

double ScriptedClock()
{
    return gNow;
}

/** What the pointer asked of the mouse's relative mode: "on", or "off x,y" with where the pointer went back to. */
std::vector<std::string> gRelative;

void ScriptedRelativeMouse(uint32_t on, int32_t x, int32_t y)
{
    gRelative.push_back(on ? "on" : "off " + std::to_string(x) + "," + std::to_string(y));
    if (!on) { // the window's position comes back to the point, as the warp leaves it
        gWindow.x = x;
        gWindow.y = y;
    }
}

class PointerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MKScreenWidth = 640;
        MKScreenHeight = 480;
        gWindow = PointerWindowState{};
        gWindow.clientWidth = 640;
        gWindow.clientHeight = 480;
        gNow = 100.0;
        gRelative.clear();
        pointer.readWindow = ScriptedWindow;
        pointer.clock = ScriptedClock;
        pointer.relativeMouse = ScriptedRelativeMouse;
    }

    /** One frame: the window reports buttons down (and those pressed since the last frame). */
    void Frame(uint32_t down, uint32_t pressed = 0, double dt = 0.033)
    {
        gWindow.buttons = down;
        if (pressed && !gWindow.pressed) { // pressed where the pointer is, as a press event carries it
            gWindow.pressX = gWindow.x;
            gWindow.pressY = gWindow.y;
        }
        gWindow.pressed |= pressed;
        gNow += dt;
        pointer.Update();
    }

    Pointer pointer;
};

TEST_F(PointerTest, StartsAtTheBottomRightAndTakesTheMouseInTheFirstUpdate)
{
    EXPECT_EQ(pointer.x, 640);
    EXPECT_EQ(pointer.y, 480);
    gWindow.x = 20;
    gWindow.y = 30;
    Frame(0);
    EXPECT_EQ(pointer.x, 20);
    EXPECT_EQ(pointer.previousX, 640);
    EXPECT_EQ(pointer.GetDeltaX(), 20 - 640);
}

TEST_F(PointerTest, ClientPositionIsScaledToTheBackBuffer)
{
    struct Case {
        int32_t clientW, clientH, mx, my;
        int64_t x, y;
    } cases[] = {
        {640, 480, 639, 479, 639, 479},   {1280, 960, 639, 479, 319, 239}, // window doubled: half the pixels, truncated
        {1280, 960, 1279, 959, 639, 479}, {320, 240, 100, 100, 200, 200},
        {0, 0, 50, 60, 50, 60}, // no window: the back buffer stands in for the client
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clientW);
        gWindow.clientWidth = c.clientW;
        gWindow.clientHeight = c.clientH;
        gWindow.x = c.mx;
        gWindow.y = c.my;
        Frame(0);
        EXPECT_EQ(pointer.x, c.x);
        EXPECT_EQ(pointer.y, c.y);
    }
}

TEST_F(PointerTest, PressEdgesIncludingAClickInsideOneFrame)
{
    Frame(0);
    Frame(1, 1);
    EXPECT_TRUE(pointer.WasButtonPressed(POINTER_LEFT));
    EXPECT_TRUE(pointer.IsButtonDown(POINTER_LEFT));
    Frame(1);
    EXPECT_FALSE(pointer.WasButtonPressed(POINTER_LEFT));
    EXPECT_TRUE(pointer.IsButtonDown(POINTER_LEFT));
    Frame(0);
    EXPECT_FALSE(pointer.IsButtonDown(POINTER_LEFT));
    // Press and release of the right button both between two frames: seen down for one frame.
    Frame(0, 2);
    EXPECT_TRUE(pointer.WasButtonPressed(POINTER_RIGHT));
    EXPECT_TRUE(pointer.IsButtonDown(POINTER_RIGHT));
    Frame(0);
    EXPECT_FALSE(pointer.IsButtonDown(POINTER_RIGHT));
    EXPECT_FALSE(pointer.WasButtonPressed(POINTER_RIGHT));
    EXPECT_FALSE(pointer.IsButtonDown(7)); // past the last button
}

// A slow frame: the button went down on one spot and the pointer moved on before the frame read it. The
// press frame sees the pointer where the button went down; the movement comes with the next frame.
TEST_F(PointerTest, APressIsSeenWhereItWentDownThoughThePointerMovedOnBeforeTheFrame)
{
    gWindow.x = 100;
    gWindow.y = 200;
    Frame(0);
    gWindow.pressX = 110;
    gWindow.pressY = 210;
    gWindow.pressed = 1;
    gWindow.x = 300;
    gWindow.y = 50;
    Frame(1);
    EXPECT_TRUE(pointer.WasButtonPressed(POINTER_LEFT));
    EXPECT_EQ(pointer.x, 110);
    EXPECT_EQ(pointer.y, 210);
    EXPECT_EQ(pointer.pressX, 110);
    Frame(1);
    EXPECT_EQ(pointer.x, 300);
    EXPECT_EQ(pointer.y, 50);
    EXPECT_EQ(pointer.GetMoveX(), 190);
    EXPECT_EQ(pointer.dragX, 190);
    EXPECT_EQ(pointer.dragY, -160);
}

TEST_F(PointerTest, WheelDeltaIsTheChangeOfTheTotal)
{
    Frame(0);
    gWindow.wheel = 240;
    Frame(0);
    EXPECT_EQ(pointer.GetWheelDelta(), 240);
    Frame(0);
    EXPECT_EQ(pointer.GetWheelDelta(), 0);
    gWindow.wheel = 120;
    Frame(0);
    EXPECT_EQ(pointer.GetWheelDelta(), -120);
}

TEST_F(PointerTest, DoubleClickOnTheInjectedClock)
{
    struct Step {
        uint32_t down, pressed;
        double dt;
        uint32_t doubleClick;
    } steps[] = {
        {0, 0, 0.0, 0},  {1, 1, 0.1, 0},  // first press
        {0, 0, 0.1, 0},  {1, 1, 0.2, 1},  // second press 0.3 s after the first: double
        {0, 0, 0.1, 0},  {1, 1, 0.6, 0},  // too late
        {1, 0, 2.0, 0},                   // a long hold keeps refreshing the time
        {0, 0, 0.3, 0},  {1, 1, 0.15, 1}, // within 0.5 s of the last frame it was down
        {0, 0, 0.1, 0},  {0, 1, 0.35, 1}, // a whole click inside one frame counts too
        {0, 0, 0.25, 0}, {0, 1, 0.25, 0}, // exactly 0.5 s is not less
    };
    int i = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(i++);
        Frame(s.down, s.pressed, s.dt);
        EXPECT_EQ(pointer.doubleClick, s.doubleClick);
    }
}

TEST_F(PointerTest, HoldKeepsThePositionUntilMoreThanFiveIdleFrames)
{
    gWindow.x = 10;
    gWindow.y = 10;
    Frame(1, 1);
    pointer.hold = 1;
    gWindow.x = 50;
    Frame(1);
    EXPECT_EQ(pointer.x, 10);
    EXPECT_EQ(pointer.rawX, 50);
    for (int i = 1; i <= 5; i++) {
        gWindow.x = 50 + i;
        Frame(0);
        EXPECT_EQ(pointer.hold, 1u) << i;
        EXPECT_EQ(pointer.x, 10);
    }
    gWindow.x = 70;
    Frame(0); // the sixth idle frame clears the flag after the position was kept
    EXPECT_EQ(pointer.hold, 0u);
    EXPECT_EQ(pointer.x, 10);
    Frame(0);
    EXPECT_EQ(pointer.x, 10); // and the mouse is put back where the press began, the pointer with it
    EXPECT_EQ(gRelative, (std::vector<std::string>{"on", "off 10,10"}));
    gWindow.x = 70;
    Frame(0);
    EXPECT_EQ(pointer.x, 70); // from there it follows the mouse again
}

// While a screen holds the pointer to steer by a drag, the mouse's own motion counts: the drag goes on far past the
// window's edge, the visible position stays, and when the hold ends the pointer is put back where the press began.
TEST_F(PointerTest, AHoldTakesTheMousesOwnMotionAndPutsThePointerBackWhereThePressBegan)
{
    MKScreenWidth =
        1280; // a back buffer twice the window's size: the drag is in its pixels, the way back in the window's
    MKScreenHeight = 960;
    gWindow.x = 300;
    gWindow.y = 460;
    Frame(0);
    gWindow.pressed =
        1; // the press went down at (300, 460); the pointer is a little further on when the frame reads it
    gWindow.pressX = 300;
    gWindow.pressY = 460;
    gWindow.x = 310;
    Frame(1);
    pointer.hold = 1; // a camera pad steers
    gWindow.y = 470;
    Frame(1);
    EXPECT_EQ(gRelative, std::vector<std::string>{"on"});
    for (int32_t y : {600, 1500, 3000}) { // far below the window's bottom edge
        gWindow.y = y;
        Frame(1);
        EXPECT_TRUE(pointer.IsButtonDown(POINTER_LEFT)) << y;
        EXPECT_EQ(pointer.dragY, 2 * (y - 460)) << y;
        EXPECT_EQ(pointer.x, 600) << "the visible position stays where the press began";
        EXPECT_EQ(pointer.y, 920);
    }
    EXPECT_EQ(pointer.GetRawMoveY(), 2 * (3000 - 1500));
    Frame(0);
    pointer.hold = 0; // the screen lets go at the release
    Frame(0);
    EXPECT_EQ(gRelative, (std::vector<std::string>{"on", "off 300,460"}));
    EXPECT_EQ(pointer.x, 600);
    EXPECT_EQ(pointer.y, 920);
    Frame(0);
    EXPECT_EQ(gRelative.size(), 2u) << "taken and given back once";
}

// A screen that starts steering by the drag takes the mouse's own motion at once, not at the next frame: what the
// mouse does before that frame (on a slow machine, much of the drag) is then its own motion too.
TEST_F(PointerTest, SteeringByTheDragTakesTheMousesOwnMotionAtOnce)
{
    gWindow.x = 300;
    gWindow.y = 460;
    Frame(1, 1);
    pointer.SteerByDrag(1);
    EXPECT_EQ(gRelative, std::vector<std::string>{"on"});
    gWindow.y = 700;
    Frame(1);
    EXPECT_EQ(pointer.GetRawMoveY(), 240);
    pointer.SteerByDrag(0);
    EXPECT_EQ(gRelative, (std::vector<std::string>{"on", "off 300,460"}));
    Frame(0);
    EXPECT_EQ(gRelative.size(), 2u) << "taken and given back once";
}

// On a slow frame the release of a held drag and what the mouse did after it (the pointer put back where the press
// began, then on its way to the next control) come in one frame: the drag ends where its button came up.
TEST_F(PointerTest, AHeldDragEndsWhereItsButtonCameUp)
{
    gWindow.x = 300;
    gWindow.y = 460;
    Frame(1, 1);
    pointer.SteerByDrag(1);
    gWindow.y = 560;
    Frame(1);
    gWindow.released = 1; // came up 40 further on; the mouse is back by the press, then 30 to the left of it
    gWindow.releaseX = 300;
    gWindow.releaseY = 600;
    gWindow.x = 270;
    gWindow.y = 460;
    Frame(0);
    EXPECT_EQ(pointer.GetRawMoveY(), 40);
    EXPECT_EQ(pointer.GetRawMoveX(), 0);
}

// A whole drag in the time of one slow frame: the press frame shows the press where it went down, and the next
// frame brings the motion and the release, even when the pointer was taken for out of the window in between.
TEST_F(PointerTest, ADragWithinOneFrameEndsInTheNext)
{
    gWindow.x = 300;
    gWindow.y = 460;
    Frame(0);
    gWindow.pressed = 1;
    gWindow.pressX = 300;
    gWindow.pressY = 460;
    gWindow.released = 1;
    gWindow.releaseX = 300;
    gWindow.releaseY = 560;
    gWindow.y = 560;
    Frame(0);
    EXPECT_TRUE(pointer.IsButtonDown(POINTER_LEFT)) << "the press frame";
    EXPECT_EQ(pointer.releasedButtons, 0u);
    EXPECT_EQ(pointer.y, 460);
    pointer.SteerByDrag(1);
    pointer.OnLeftWindow(); // the pointer below the window with no button held
    Frame(0);
    EXPECT_EQ(pointer.releasedButtons, 1u) << "the release frame";
    EXPECT_EQ(pointer.GetRawMoveY(), 100);
    Frame(0);
    EXPECT_EQ(pointer.releasedButtons, 0u);
}

TEST_F(PointerTest, DragOffsetFromThePressPosition)
{
    gWindow.x = 100;
    gWindow.y = 100;
    Frame(0);
    Frame(2, 2);
    gWindow.x = 130;
    gWindow.y = 90;
    Frame(2);
    EXPECT_EQ(pointer.pressX, 100);
    EXPECT_EQ(pointer.dragX, 30);
    EXPECT_EQ(pointer.dragY, -10);
    Frame(0);
    EXPECT_EQ(pointer.dragX, 0);
    EXPECT_EQ(pointer.dragY, 0);
}

// A pointer that moves by position stops at the window's edge. A pad's drag the way with far less room (less than
// half) counts the other way's room over its own a pixel, so the room each way spans the same; ways of about the
// same room count as they are. The dial reads how far towards the edge a drag has gone. The mouse's own motion,
// which no edge stops, counts as it is.
TEST_F(PointerTest, ADragByPositionSpansAsMuchTheWayWithLessRoom)
{
    for (uint32_t byPosition : {0u, 1u}) {
        SCOPED_TRACE(byPosition);
        gWindow.byPosition = gWindow.mayByPosition = byPosition;
        gWindow.x = 160; // a quarter across: 160 to the left edge, 479 to the right
        gWindow.y = 455; // 455 to the top, 24 to the bottom
        Frame(0);
        Frame(1, 1);
        pointer.SteerByDrag(1);
        float dx = -1, dy = -1;
        pointer.SteerMotion(dx, dy);
        EXPECT_EQ(dx, 0.0f) << "the press frame";
        EXPECT_EQ(dy, 0.0f);
        gWindow.y = 479; // down to the edge
        Frame(1);
        pointer.SteerMotion(dx, dy);
        EXPECT_FLOAT_EQ(dy, byPosition ? 455.0f : 24.0f);
        gWindow.y = 355; // up, back past the press and 100 beyond it
        Frame(1);
        pointer.SteerMotion(dx, dy);
        EXPECT_FLOAT_EQ(dy, byPosition ? -555.0f : -124.0f);
        gWindow.x = 80; // half way to the left edge
        Frame(1);
        pointer.SteerMotion(dx, dy);
        EXPECT_FLOAT_EQ(dx, byPosition ? -80.0f * 479.0f / 160.0f : -80.0f);
        EXPECT_FLOAT_EQ(pointer.EdgeShareX(), byPosition ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(pointer.SteerStretchX(), byPosition ? 479.0f / 160.0f : 1.0f);
        gWindow.x = 400; // the way with more room counts as a mouse's would
        Frame(1);
        EXPECT_FLOAT_EQ(pointer.SteerStretchX(), 1.0f);
        EXPECT_FLOAT_EQ(pointer.EdgeShareX(), byPosition ? 240.0f / 479.0f : 0.0f);
        pointer.SteerByDrag(0);
        Frame(0);
        gWindow.x = 271; // 271 to the left edge, 368 to the right: about the same
        Frame(0);
        Frame(1, 1);
        pointer.SteerByDrag(1);
        gWindow.x = 171;
        Frame(1);
        pointer.SteerMotion(dx, dy);
        EXPECT_FLOAT_EQ(dx, -100.0f);
        pointer.SteerByDrag(0);
        Frame(0);
    }
    // A drag taken for a pen's while its first motion was read by position, then known for a mouse's when the
    // mouse's own motion came: the drag as a whole steers as far as a mouse's, the stretch counted early taken back.
    gWindow.byPosition = gWindow.mayByPosition = 1;
    gWindow.x = 160;
    gWindow.y = 455;
    Frame(0);
    Frame(1, 1);
    pointer.SteerByDrag(1);
    float steered = 0, dx = 0, dy = 0;
    for (int32_t y : {465, 475, 495, 555}) {
        gWindow.y = y;
        if (y > 470)
            gWindow.byPosition = gWindow.mayByPosition = 0;
        Frame(1);
        pointer.SteerMotion(dx, dy);
        steered += dy;
    }
    EXPECT_FLOAT_EQ(steered, 100.0f);
    pointer.SteerByDrag(0);
    Frame(0);

    // A drag whose motion all came before its kind was known: the dial reads its share of the way to the edge, a
    // pad takes it as it is.
    gWindow.byPosition = 0;
    gWindow.mayByPosition = 1;
    gWindow.x = 160;
    gWindow.y = 455;
    Frame(0);
    Frame(1, 1);
    pointer.SteerByDrag(1);
    gWindow.x = 0;
    gWindow.y = 479;
    Frame(1);
    EXPECT_FLOAT_EQ(pointer.EdgeShareX(), 1.0f);
    EXPECT_FLOAT_EQ(pointer.SteerStretchX(), 1.0f);
    EXPECT_FLOAT_EQ(pointer.SteerStretchY(), 1.0f);
    pointer.SteerByDrag(0);
    Frame(0);
}

TEST_F(PointerTest, LeavingTheWindowClearsEveryButton)
{
    MKMouse.buttons = 3;
    MKMouse.pressed = 1;
    Frame(3, 3);
    EXPECT_EQ(pointer.OnLeftWindow(), 0u);
    EXPECT_FALSE(pointer.IsButtonDown(POINTER_LEFT));
    EXPECT_FALSE(pointer.IsButtonDown(POINTER_RIGHT));
    EXPECT_FALSE(pointer.WasButtonPressed(POINTER_LEFT));
    EXPECT_EQ(MKMouse.buttons, 0u);
    EXPECT_EQ(MKMouseTakePresses(), 0u); // nothing latched survives either
    pointer.SetOutside(true);
    EXPECT_EQ(pointer.outside, 1u);
}

} // namespace
