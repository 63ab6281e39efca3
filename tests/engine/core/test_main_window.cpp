/** @file test_main_window.cpp The window procedure: aspect-keeping resize, activation, swallowed system commands,
 *  suspend refusal, the pointer entering and leaving a desktop window (a drag past its edge does not leave), and
 *  destruction ending the loop. */
#include "engine/core/mk_device.h"
#include "engine/core/mk_main.h"
#include "platform/window/plat_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string mouse_log;
int deactivations;
int CountDeactivation()
{
    return ++deactivations;
}
void LeftWindow()
{
    mouse_log += "left;";
}
void SetOutside(int outside)
{
    mouse_log += "outside" + std::to_string(outside) + ";";
}

class WindowProc : public ::testing::Test {
protected:
    void SetUp() override
    {
        MKScreenWidth = 640;
        MKScreenHeight = 480;
        MKWindowed = 1;
        MKAppHooks hooks = {};
        hooks.AppMouseLeftWindow = LeftWindow;
        hooks.AppSetMouseOutside = SetOutside;
        MKSetAppHooks(&hooks);
        mouse_log.clear();
        PlatMessage m;
        while (PlatPeekMessage(&m)) {
        }
    }
    void TearDown() override
    {
        MKSetAppHooks(nullptr);
        MKWindowed = 0;
        PlatReleaseCapture();
        PlatCloseWindow();
    }
    static intptr_t Point(int x, int y) { return (intptr_t)(uint32_t)((uint16_t)x | ((uint32_t)(uint16_t)y << 16)); }
};

TEST(PictureRect, KeepsThePicturesShapeWithBarsWhereTheAreaDiffers)
{
    struct Case {
        int width, height, pictureWidth, pictureHeight;
        PlatRect expected;
    } cases[] = {
        {1280, 1024, 800, 600, {0, 32, 1280, 992}},   // 4:3 on 5:4: bars above and below
        {1280, 1024, 1280, 800, {0, 112, 1280, 912}}, // 16:10 on 5:4
        {1920, 1080, 640, 480, {240, 0, 1680, 1080}}, // 4:3 on 16:9: bars at the sides
        {1024, 768, 640, 480, {0, 0, 1024, 768}},     // the same shape fills the area
        {800, 600, 0, 0, {0, 0, 800, 600}},           // no picture yet: the whole area
    };
    for (const Case &c : cases) {
        PlatRect r;
        PlatPictureRect(c.width, c.height, c.pictureWidth, c.pictureHeight, &r);
        EXPECT_EQ(r.left, c.expected.left) << c.pictureWidth << " on " << c.width;
        EXPECT_EQ(r.top, c.expected.top) << c.pictureWidth << " on " << c.width;
        EXPECT_EQ(r.right, c.expected.right) << c.pictureWidth << " on " << c.width;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.pictureWidth << " on " << c.width;
    }
}

struct SizingCase {
    uintptr_t edge;
    PlatRect in, out;
};

TEST_F(WindowProc, SizingKeepsTheScreensAspect)
{
    const SizingCase cases[] = {
        {PLAT_WMSZ_LEFT, {0, 0, 800, 100}, {0, -500, 800, 100}},     // top follows the width
        {PLAT_WMSZ_RIGHT, {10, 20, 810, 30}, {10, 20, 810, 620}},    // bottom follows the width
        {PLAT_WMSZ_BOTTOMRIGHT, {0, 0, 1001, 5}, {0, 0, 1001, 750}}, // 1001 x 3 / 4 truncated
        {PLAT_WMSZ_TOP, {0, 0, 5, 600}, {-795, 0, 5, 600}},          // left follows the height
        {PLAT_WMSZ_BOTTOM, {0, 0, 5, 600}, {0, 0, 800, 600}},        // right follows the height
    };
    for (const SizingCase &c : cases) {
        PlatRect r = c.in;
        MKWindowProc(PLAT_WM_SIZING, c.edge, (intptr_t)&r);
        EXPECT_EQ(r.left, c.out.left) << c.edge;
        EXPECT_EQ(r.top, c.out.top) << c.edge;
        EXPECT_EQ(r.right, c.out.right) << c.edge;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.edge;
    }
    PlatMinMaxInfo limits = {};
    MKWindowProc(PLAT_WM_GETMINMAXINFO, 0, (intptr_t)&limits);
    EXPECT_EQ(limits.min_track_width, 640);
    EXPECT_EQ(limits.min_track_height, 480);
}

TEST_F(WindowProc, ActivationFollowsDeactivationAndMinimising)
{
    // The device layer's activation callback hears of every deactivation, and only of those.
    deactivations = 0;
    MKSetDeviceCallbacks(nullptr, nullptr, CountDeactivation);
    MKWindowProc(PLAT_WM_ACTIVATE, PLAT_WA_ACTIVE, 0);
    EXPECT_EQ(MKIsInactive(), 0);
    EXPECT_EQ(MKIsActive(), 1);
    EXPECT_EQ(deactivations, 0);
    MKWindowProc(PLAT_WM_ACTIVATE, PLAT_WA_ACTIVE | (1u << 16), 0); // active but minimised
    EXPECT_EQ(MKIsInactive(), 1);
    EXPECT_EQ(deactivations, 1);
    MKWindowProc(PLAT_WM_ACTIVATE, PLAT_WA_ACTIVE, 0);
    MKWindowProc(PLAT_WM_ACTIVATE, PLAT_WA_INACTIVE, 0);
    EXPECT_EQ(MKIsInactive(), 1);
    EXPECT_EQ(MKIsActive(), 0);
    EXPECT_EQ(deactivations, 2);
    MKSetDeviceCallbacks(nullptr, nullptr, nullptr);
    MKSetInactive(0);
}

TEST_F(WindowProc, FullScreenSwallowsSizeMoveMaximiseAndMonitorPower)
{
    const uintptr_t swallowed[] = {PLAT_SC_SIZE, PLAT_SC_MOVE, PLAT_SC_MAXIMIZE, PLAT_SC_MONITORPOWER};
    MKWindowed = 0;
    for (uintptr_t command : swallowed) {
        EXPECT_EQ(MKWindowProc(PLAT_WM_SYSCOMMAND, command, 0), 0);
        EXPECT_EQ(MKWindowProc(PLAT_WM_SYSCOMMAND, command | 2, 0), 0); // compared whole: goes to the default
    }
    EXPECT_EQ(MKWindowProc(PLAT_WM_NCHITTEST, 0, 0), PLAT_HTCLIENT);
    EXPECT_EQ((uint32_t)MKWindowProc(PLAT_WM_POWERBROADCAST, PLAT_PBT_APMQUERYSUSPEND, 0), PLAT_BROADCAST_QUERY_DENY);
    EXPECT_EQ(MKWindowProc(PLAT_WM_POWERBROADCAST, PLAT_PBT_APMRESUMESUSPEND, 0), 0);
    EXPECT_EQ(MKWindowProc(PLAT_WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(WindowProc, PointerLeavingADesktopWindowIsReported)
{
    MKWindowProc(PLAT_WM_MOUSEMOVE, 0, Point(639, 479)); // the last client pixel
    EXPECT_EQ(mouse_log, "outside0;");
    EXPECT_TRUE(PlatHasCapture());
    EXPECT_EQ(MKMouse.x, 639);
    MKWindowProc(PLAT_WM_MOUSEMOVE, 0, Point(640, 100)); // one past the client width is outside
    EXPECT_EQ(mouse_log, "outside0;left;outside1;");
    MKWindowProc(PLAT_WM_MOUSEMOVE, 0, Point(10, 10));
    mouse_log.clear();
    MKWindowProc(PLAT_WM_MOUSEMOVE, 0, Point(-3, 10));
    EXPECT_EQ(mouse_log, "left;outside1;");
    EXPECT_FALSE(PlatHasCapture());
    EXPECT_EQ(MKMouse.x, -3); // signed halves of the packed point
    // In full screen the program hears nothing of it.
    MKWindowed = 0;
    mouse_log.clear();
    MKWindowProc(PLAT_WM_MOUSEMOVE, 0, Point(700, 10));
    MKWindowProc(PLAT_WM_MOUSEMOVE, 0, Point(7, 10));
    EXPECT_EQ(mouse_log, "");
    // Buttons keep their bits.
    MKMouse.buttons = 0;
    MKWindowProc(PLAT_WM_LBUTTONDOWN, PLAT_MK_LBUTTON, Point(1, 1));
    MKWindowProc(PLAT_WM_MBUTTONDOWN, PLAT_MK_MBUTTON, Point(1, 1));
    EXPECT_EQ(MKMouse.buttons, 5u);
    MKWindowProc(PLAT_WM_LBUTTONUP, 0, Point(1, 1));
    EXPECT_EQ(MKMouse.buttons, 4u);
    MKMouse.buttons = 0;
}

// A drag past the window's edge has not left it: the button held keeps the mouse with the window, which hears the
// release wherever it comes. Once the button is up, outside is leaving again.
TEST_F(WindowProc, ADragPastTheEdgeKeepsItsButton)
{
    MKMouse.buttons = 0;
    MKWindowProc(PLAT_WM_MOUSEMOVE, 0, Point(300, 450));
    MKWindowProc(PLAT_WM_LBUTTONDOWN, PLAT_MK_LBUTTON, Point(300, 450));
    mouse_log.clear();
    MKWindowProc(PLAT_WM_MOUSEMOVE, PLAT_MK_LBUTTON, Point(300, 530)); // below the client area
    EXPECT_EQ(mouse_log, "outside1;");
    EXPECT_EQ(MKMouse.buttons, 1u);
    EXPECT_EQ(MKMouse.y, 530);
    EXPECT_TRUE(PlatHasCapture());
    MKWindowProc(PLAT_WM_LBUTTONUP, 0, Point(300, 560));
    EXPECT_EQ(MKMouse.buttons, 0u);
    EXPECT_EQ(MKMouseTakeReleases(), 1u) << "where the drag ended, for the frame that reads it";
    EXPECT_EQ(MKMouse.releaseY, 560);
    EXPECT_EQ(MKMouseTakeReleases(), 0u);
    mouse_log.clear();
    MKWindowProc(PLAT_WM_MOUSEMOVE, 0, Point(300, 570));
    EXPECT_EQ(mouse_log, "left;outside1;");
    EXPECT_FALSE(PlatHasCapture());
    MKMouse.buttons = 0;
}

TEST_F(WindowProc, PressEdgesAreLatchedAndTheWheelAlwaysCounts)
{
    MKMouse = MKMouseState{};
    // A click whose press and release both arrive between two frames is still one press.
    MKWindowProc(PLAT_WM_MOUSEMOVE, 0, Point(40, 50));
    MKWindowProc(PLAT_WM_LBUTTONDOWN, PLAT_MK_LBUTTON, Point(41, 52));
    MKWindowProc(PLAT_WM_LBUTTONUP, 0, Point(60, 70));
    MKWindowProc(PLAT_WM_RBUTTONDOWN, PLAT_MK_RBUTTON, Point(90, 95));
    MKWindowProc(PLAT_WM_MOUSEMOVE, PLAT_MK_RBUTTON, Point(300, 20));
    EXPECT_EQ(MKMouse.buttons, 2u);
    // The first press keeps its own position, wherever the pointer went after it.
    EXPECT_EQ(MKMouse.pressX, 41);
    EXPECT_EQ(MKMouse.pressY, 52);
    EXPECT_EQ(MKMouseTakePresses(), 3u);
    EXPECT_EQ(MKMouseTakePresses(), 0u); // taken once
    // Without the cursor lock the wheel total still moves.
    MKWindowProc(PLAT_WM_MOUSEWHEEL, (uintptr_t)(uint16_t)120 << 16, Point(1, 1));
    MKWindowProc(PLAT_WM_MOUSEWHEEL, (uintptr_t)(uint16_t)-240 << 16, Point(1, 1));
    EXPECT_EQ(MKMouse.wheel, -120);
    MKMouse = MKMouseState{};
}

TEST_F(WindowProc, DestructionPostsTheQuitMessage)
{
    PlatSetWindowProc(MKWindowProc);
    PlatSendMessage(PLAT_WM_CLOSE, 0, 0);
    PlatMessage m;
    bool quit = false;
    while (PlatPeekMessage(&m))
        quit |= m.message == PLAT_WM_QUIT;
    EXPECT_TRUE(quit);
    PlatSetWindowProc(nullptr);
}

int closes_asked;
bool keeps_window;
bool AskedToClose()
{
    closes_asked++;
    return keeps_window;
}

/** The user's close (the window manager's, Alt+F4) is the program's to answer: a program that takes it keeps the
 *  window; the session's end (a signal) closes the window without asking. */
TEST_F(WindowProc, TheProgramMayAnswerTheUsersCloseButNotTheSessionsEnd)
{
    const struct {
        const char *name;
        uint32_t message;
        uintptr_t wParam;
        bool keeps;
        int asked;
        bool quits;
    } kCases[] = {
        {"close taken", PLAT_WM_CLOSE, 0, true, 1, false},
        {"Alt+F4 taken", PLAT_WM_SYSCOMMAND, PLAT_SC_CLOSE, true, 1, false},
        {"close left to the window", PLAT_WM_CLOSE, 0, false, 1, true},
        {"the session ends", PLAT_WM_ENDSESSION, 1, true, 0, true},
    };
    PlatSetWindowProc(MKWindowProc);
    MKSetCloseHook(AskedToClose);
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        closes_asked = 0;
        keeps_window = c.keeps;
        PlatSendMessage(c.message, c.wParam, 0);
        PlatMessage m;
        bool quit = false;
        while (PlatPeekMessage(&m))
            quit |= m.message == PLAT_WM_QUIT;
        EXPECT_EQ(closes_asked, c.asked);
        EXPECT_EQ(quit, c.quits);
        PlatCloseWindow(); // the next case starts with a window that was not destroyed
    }
    MKSetCloseHook(nullptr);
    PlatSetWindowProc(nullptr);
}

} // namespace
