/** @file test_main_loop.cpp The main loop with an injected clock, device and message source: the order of a frame's
 *  steps, pacing and the frame-time factor, the tick, and what happens while the window is inactive. */
#include "engine/core/mk_capture.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_main.h"
#include "engine/core/mk_memory.h"
#include "engine/core/mk_modules.h"
#include "engine/core/mk_savemedia.h"
#include "engine/core/mk_tasks.h"
#include "engine/core/mk_tick.h"
#include "platform/gfx/gfx_common.h"
#include "platform/window/plat_window.h"
#include "tests/engine/core/test_files_temp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// A counter of 3 MHz makes one frame unit exactly 100000 ticks. Every read moves it on by one
// tick, so a spinning wait always ends.
constexpr uint64_t FREQUENCY = 3000000;
constexpr uint64_t UNIT = FREQUENCY / 30;

// The fake clock's time, how often it was read and how much of the time was slept. SetUp resets
// all three.
uint64_t fake_now;
uint64_t fake_reads;
uint64_t fake_slept;
std::string steps;
uint64_t update_work; // ticks each AppUpdate takes
int updates_left;     // AppUpdate returns 0 when this reaches 0
int skip_frames;
int begin_fails;

// Steps first and returns the new value, so a read at UINT64_MAX gives 0.
uint64_t FakeNow()
{
    fake_reads++;
    return ++fake_now;
}
// Sleeps exactly as long as asked. The slept ticks are summed apart from the time, so a test can
// tell sleeping from spinning.
void FakeSleep(uint64_t ticks)
{
    fake_slept += ticks;
    fake_now += ticks;
}

int DevInit(int, int, int, int)
{
    steps += "init;";
    return 0;
}
// Reports a lost device while skip_frames lasts, using up one per call; a nonzero result makes the
// loop drop the frame.
int DevCheck()
{
    steps += "check;";
    return skip_frames > 0 ? (skip_frames--, 1) : 0;
}
int DevPresent()
{
    steps += "present;";
    return 1;
}
int DevClear(int target, uint32_t)
{
    steps += target ? "clear;" : "clear-depth;";
    return 1;
}
// Logs the attempt even when it refuses, so a failed pass shows as "begin;" with no "end;" after
// it.
int DevBegin()
{
    steps += "begin;";
    return begin_fails > 0 ? (begin_fails--, 0) : 1;
}
int DevEnd()
{
    steps += "end;";
    return 1;
}
void DevShutdown()
{
    steps += "release;";
}

float update_factor; // the factor the last AppUpdate was given

// Plays the program's update: it notes the factor, lets update_work ticks go by on the fake clock
// and returns 0 at the last allowed update, which ends the loop.
int HookUpdate(float factor)
{
    update_factor = factor;
    steps += "update;";
    fake_now += update_work;
    return --updates_left != 0;
}
int HookPreRender()
{
    steps += "prerender;";
    return 1;
}
int HookView(int view)
{
    steps += "view" + std::to_string(view) + ";";
    return 1;
}
int HookOverlay()
{
    steps += "overlay;";
    return 1;
}
int HookShutdown()
{
    steps += "shutdown;";
    return 1;
}

// Runs the real loop on fakes. The device functions and program hooks each append their name to
// steps, so a test can compare a whole frame's order as one string, while time moves just as the
// fake clock lets it.
class MainLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_now = 1000;
        fake_reads = fake_slept = 0;
        steps.clear();
        // A fifth of a unit, so an ordinary test frame is paced to exactly one unit and gets the
        // factor 1.
        update_work = UNIT / 5;
        updates_left = 1000;
        skip_frames = begin_fails = 0;
        static const MKClock clock = {FakeNow, FakeSleep, FREQUENCY};
        // Both tables are static, so they stay valid after SetUp returns. The device's later
        // members (select, states and the two shader steps) are left null, and the loop passes
        // over them.
        static const MKFrameDevice device = {DevInit, DevCheck, DevPresent, DevClear, DevBegin, DevEnd, DevShutdown};
        MKAppHooks hooks = {};
        hooks.AppUpdate = HookUpdate;
        hooks.AppPreRender = HookPreRender;
        hooks.AppRenderView = HookView;
        hooks.AppRenderOverlay = HookOverlay;
        hooks.AppShutdown = HookShutdown;
        MKSetClock(&clock);
        MKSetFrameDevice(&device);
        MKSetAppHooks(&hooks);
        MKFrameReset();
        MKSetInactive(0);
        // A full-screen program runs no frame until its window is first activated; a windowed one
        // does not wait for that.
        MKWindowed = 1;
        MKClearViews();
    }
    void TearDown() override
    {
        MKSetClock(nullptr);
        MKSetFrameDevice(nullptr);
        MKSetAppHooks(nullptr);
        MKSetMessageSource(nullptr);
        MKSetInactive(0);
        MKWindowed = 0;
        MKClearViews();
        PlatCloseWindow();
    }
};

TEST_F(MainLoop, FrameRunsItsStepsInOrder)
{
    EXPECT_EQ(MKMainLoopFrame(), 0);
    // Present comes before the drawing, so a frame shows what the frame before it drew. The view
    // and the overlay each get a scene of their own.
    EXPECT_EQ(steps, "check;update;present;prerender;clear;begin;view0;end;begin;overlay;end;");
    EXPECT_EQ(MKOpenScenes, 0);
}

int animate_step = -1;
void HookAnimate(int timeStep)
{
    animate_step = timeStep;
    steps += "animate;";
}

TEST_F(MainLoop, AnimationRunsAfterTheUpdateOnlyWhileAutomatic)
{
    MKModuleHooks saved = g_mkModuleHooks;
    g_mkModuleHooks.animateAll = HookAnimate;
    MKAutoAnimate = 1;
    MKMainLoopFrame();
    // 37 characters reach just into "prerender;", enough to fix the place of "animate;" between
    // the update and the present.
    EXPECT_EQ(steps.substr(0, 37), "check;update;animate;present;prerende");
    EXPECT_EQ(animate_step, 1);
    steps.clear();
    MKAutoAnimate = 0;
    MKMainLoopFrame();
    EXPECT_EQ(steps.find("animate"), std::string::npos);
    // Automatic animation is a global switch, so it is turned back on for the tests that follow.
    MKAutoAnimate = 1;
    g_mkModuleHooks = saved;
}

TEST_F(MainLoop, LostDeviceSkipsTheWholeFrameWithoutPacing)
{
    skip_frames = 1;
    uint64_t before = fake_now;
    EXPECT_EQ(MKMainLoopFrame(), 0);
    EXPECT_EQ(steps, "check;");
    // Pacing would have taken about 100000 ticks; fewer than ten are just a few clock reads.
    EXPECT_LT(fake_now - before, 10u);
}

TEST_F(MainLoop, FailedBeginSkipsThatPassOnly)
{
    // The first begin, the view's, is refused, so neither the view nor an end follows. The
    // overlay's own begin works again.
    begin_fails = 1;
    MKMainLoopFrame();
    EXPECT_EQ(steps, "check;update;present;prerender;clear;begin;begin;overlay;end;");
    // The token went back: the next frame opens its scenes normally.
    steps.clear();
    MKMainLoopFrame();
    EXPECT_EQ(steps, "check;update;present;prerender;clear;begin;view0;end;begin;overlay;end;");
}

TEST_F(MainLoop, UpdateReturningZeroEndsTheLoopBeforePresent)
{
    updates_left = 1;
    // 1 tells the caller to leave the loop; the frames above gave 0.
    EXPECT_EQ(MKMainLoopFrame(), 1);
    EXPECT_EQ(steps, "check;update;");
}

struct PaceCase {
    double work_units;   // how long the frame's own work takes
    double length_units; // where the paced frame ends
    float factor;        // the factor the next frame gets
};

TEST_F(MainLoop, FramesArePacedToWholeUnitsAndTheFactorIsClamped)
{
    // A frame is stretched to the next whole unit, and its length becomes the next factor, held at
    // 3 at most: 1.5 units of work end at 2.0 and give 2. The clock reads add a few ticks to the
    // work, so 5.0 units have just passed the fifth boundary and end at 6.0, where the factor
    // stops at 3.
    const PaceCase cases[] = {{0.2, 1.0, 1.0f}, {1.5, 2.0, 2.0f}, {5.0, 6.0, 3.0f}, {0.0, 1.0, 1.0f}};
    for (const PaceCase &c : cases) {
        update_work = (uint64_t)(c.work_units * UNIT);
        uint64_t start = fake_now;
        fake_slept = 0;
        MKMainLoopFrame();
        double length = (double)(fake_now - start) / UNIT;
        EXPECT_NEAR(length, c.length_units, 0.001) << c.work_units;
        EXPECT_NEAR(MKFrame.factor, c.factor, 0.001) << c.work_units;
        // The wait sleeps for all but the last moment, rather than spinning a core.
        double waited = c.length_units - c.work_units;
        // For 0.2 units of work the wait is 0.8, and more than 0.75 of it has to be slept. Short
        // waits are left out, as the loop may spin through them.
        if (waited > 0.1) {
            EXPECT_GT((double)fake_slept / UNIT, waited - 0.05) << c.work_units;
        }
    }
    // The work ring and ratio keep the frame's own work time.
    EXPECT_NEAR(MKFrame.work_ratio, 0.0, 0.001);
    EXPECT_NEAR((double)MKFrame.work_ring[2] / UNIT, 5.0, 0.01);
}

TEST_F(MainLoop, ScreenshotRequestUpdatesWithAFactorOfOne)
{
    // One and a half units of work pace to two, so the first frame runs with the initial factor 1
    // and the second with 2.
    update_work = UNIT * 3 / 2;
    MKMainLoopFrame();
    MKMainLoopFrame();
    EXPECT_NEAR(update_factor, 2.0, 0.001);
    MKScreenGrabMode = 1;
    MKMainLoopFrame();
    MKScreenGrabMode = 0;
    EXPECT_NEAR(update_factor, 1.0, 0.001);
    // The frames add 1, 2 and 2. The request changes what the update is given, not the time that
    // is counted.
    EXPECT_NEAR(MKFrame.running_time, 5.0, 0.001); // the running time took the frame's own factor
}

TEST_F(MainLoop, CounterCrossingAPowerOfTwoGivesAnOrdinaryFrame)
{
    // Each start lies 10000 ticks before a boundary, 2 to the power of 32 and the wrap of the
    // 64-bit counter. The 150000 ticks of work carry the clock across it in the middle of the
    // frame.
    const uint64_t starts[] = {(1ull << 32) - UNIT / 10, 0 - UNIT / 10};
    for (uint64_t start : starts) {
        fake_now = start;
        update_work = UNIT * 3 / 2;
        MKMainLoopFrame();
        EXPECT_NEAR(MKFrame.factor, 2.0, 0.001) << start;
    }
    // The read that lands on 0 is not taken: the next one is.
    fake_now = UINT64_MAX;
    uint64_t reads = fake_reads;
    EXPECT_EQ(ReadPerformanceCounter(), 1u);
    // Two reads: the first gives 0 and is thrown away, the second gives 1.
    EXPECT_EQ(fake_reads, reads + 2);
}

TEST_F(MainLoop, RunningTimeSumsTheFactors)
{
    update_work = UNIT * 3 / 2;
    MKMainLoopFrame(); // runs with the initial factor 1.0
    MKMainLoopFrame(); // with 2.0
    EXPECT_NEAR(MKFrame.running_time, 3.0, 0.001);
}

// Messages for the loop: a list consumed in order; get and peek are recorded. After a few empty
// peeks an activation arrives, as it does once the desktop gives the window the focus.
std::vector<uint32_t> queue;
// The order in which the loop calls the message source. It is kept apart from steps so that
// messages and frame steps can be checked on their own.
std::string source_log;
int empty_peeks;
// The number of the empty peek that brings the activation; 0 turns this off.
int activate_after_empty_peeks;

// Takes the front message. The queue must not be empty, which both callers check first.
int SourceTake(uint32_t *message, uintptr_t *wParam, intptr_t *lParam)
{
    *message = queue.front();
    *wParam = 0;
    *lParam = 0;
    queue.erase(queue.begin());
    return 1;
}
// Returns 0 for the quit message as GetMessage does, which ends the loop before the message is
// dispatched.
int SourceGet(uint32_t *message, uintptr_t *wParam, intptr_t *lParam)
{
    source_log += "get;";
    if (queue.empty())
        return 0; // nothing will ever come: as good as the quit message
    SourceTake(message, wParam, lParam);
    return *message != PLAT_WM_QUIT;
}
int SourcePeek(uint32_t *message, uintptr_t *wParam, intptr_t *lParam)
{
    source_log += "peek;";
    // Empty peeks are counted just while an activation is due. The comparison holds at one count
    // alone, so the activation is queued once and the same peek hands it out.
    if (queue.empty() && activate_after_empty_peeks && ++empty_peeks == activate_after_empty_peeks)
        queue.push_back(PLAT_WM_ACTIVATE);
    return queue.empty() ? 0 : SourceTake(message, wParam, lParam);
}
intptr_t SourceDispatch(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    source_log += "dispatch;";
    // Stands in for the window procedure: the window becomes active when the message is
    // dispatched, not when it is taken from the queue.
    if (message == PLAT_WM_ACTIVATE)
        MKSetInactive(0);
    return 0;
}

class MessageLoop : public MainLoop {
protected:
    void SetUp() override
    {
        // The base class's set-up has to be called by hand, as this one replaces it. The inherited
        // TearDown removes the message source again.
        MainLoop::SetUp();
        static const MKMessageSource source = {SourceGet, SourcePeek, SourceDispatch};
        MKSetMessageSource(&source);
        source_log.clear();
        empty_peeks = activate_after_empty_peeks = 0;
    }
};

TEST_F(MessageLoop, InactiveWindowWaitsForMessagesAndRunsNoFrame)
{
    MKSetInactive(1);
    queue = {PLAT_WM_MOUSEMOVE, PLAT_WM_QUIT};
    MKMessageLoop();
    // The first get returns the mouse move, which is dispatched; the second returns the quit
    // message and ends the loop. An inactive window blocks in get and does not peek.
    EXPECT_EQ(source_log, "get;dispatch;get;");
    EXPECT_EQ(steps, "");

    // The tick timer keeps the raw tick but holds the game tick while inactive or paused.
    MKTickReset();
    MKTickTimerCallback();
    MKSetInactive(0);
    MKTickTimerCallback();
    MKSetPaused(1);
    MKTickTimerCallback();
    MKSetPaused(0);
    // The raw tick counted all three calls; the game tick counted the middle one, when the window
    // was active and not paused.
    EXPECT_EQ(MKRawTick(), 3u);
    EXPECT_EQ(MKGameTick(), 1u);
}

TEST_F(MessageLoop, AnInactiveWindowRunsFramesWhenTheWaitIsTurnedOff)
{
    // A benchmark's window that loses the focus must not stall it: it runs frames as an active one does.
    MKSetInactive(1);
    MKKeepRunningInactive = 1;
    queue = {PLAT_WM_MOUSEMOVE};
    updates_left = 2;
    MKMessageLoop();
    MKKeepRunningInactive = 0;
    // The first peek finds the mouse move. Each of the other two finds nothing and lets a frame
    // run, and the second frame's update ends the loop.
    EXPECT_EQ(source_log, "peek;dispatch;peek;peek;");
    EXPECT_EQ(steps, "check;update;present;prerender;clear;begin;view0;end;begin;overlay;end;check;update;");
}

TEST_F(MessageLoop, ActiveWindowRunsFramesWhenNoMessageWaits)
{
    queue = {PLAT_WM_MOUSEMOVE};
    updates_left = 2;
    MKMessageLoop(); // one message, then frames until the update ends the loop
    EXPECT_EQ(source_log, "peek;dispatch;peek;peek;");
    EXPECT_EQ(steps, "check;update;present;prerender;clear;begin;view0;end;begin;overlay;end;check;update;");
}

TEST_F(MessageLoop, FullScreenRunsNoFrameBeforeTheFirstActivation)
{
    MKWindowed = 0;
    // SetUp has made the window active, so that has to be forgotten for the window to count as not
    // yet activated.
    MKClearActivation();
    queue = {PLAT_WM_SIZE};
    activate_after_empty_peeks = 3;
    updates_left = 1;
    MKMessageLoop();
    // After the size message, two empty peeks pass without a frame. The third brings the
    // activation, and once that is dispatched the next empty peek runs the first frame, whose
    // update ends the loop.
    EXPECT_EQ(source_log, "peek;dispatch;peek;peek;peek;dispatch;peek;");
    EXPECT_EQ(steps, "check;update;");
}

TEST_F(MainLoop, ShutdownCallsTheProgramBeforeReleasingTheDevice)
{
    MKShutdown();
    // The device is still there when the program's own shutdown runs, so that code can let go of
    // what it holds on the device.
    EXPECT_EQ(steps, "shutdown;release;");
}

TEST_F(MainLoop, RendererTablesGoInOrderAtShutdownAndStagesAreForgottenEachFrame)
{
    // Each hook logs its call. The stage reset belongs to every frame, between the device check
    // and the update; the other three run at shutdown, between the program's hook and the release
    // of the device.
    g_mkModuleHooks.textureStageReset = [] { steps += "stages;"; };
    g_mkModuleHooks.clearPermanentBase = [] { steps += "clear-base;"; };
    g_mkModuleHooks.texturesReset = [] { steps += "textures;"; };
    g_mkModuleHooks.freeToPermanentBase = [] { steps += "free-to-base;"; };
    MKMainLoopFrame();
    EXPECT_EQ(steps.rfind("check;stages;update;", 0), 0u) << steps;
    steps.clear();
    MKShutdown();
    EXPECT_EQ(steps, "shutdown;clear-base;textures;free-to-base;release;");
    // The hooks are global and would go on writing to steps in later tests.
    g_mkModuleHooks = MKModuleHooks{};
}

// Replaces the screen as the capture's picture source. The count is worked out in size_t, so that
// large sizes do not overflow 32 bits.
int WhitePixels(uint32_t width, uint32_t height, uint32_t *argb)
{
    for (size_t i = 0; i < (size_t)width * height; i++)
        argb[i] = 0xFFFFFFFFu;
    return 1;
}
uint32_t tick_at_update;
// Notes the game tick as the program sees it during its update, then does what HookUpdate does.
int HookUpdateTick(float factor)
{
    tick_at_update = MKGameTick();
    return HookUpdate(factor);
}

TEST_F(MainLoop, CaptureStepsTheTickByTwoPerFrameAndShutdownClosesIt)
{
    TempWorkingFolder folder;
    MKAppHooks hooks = *MKGetAppHooks();
    hooks.AppUpdate = HookUpdateTick;
    MKSetAppHooks(&hooks);
    // Sends the video to the working folder, where folder.Read looks for it below.
    snprintf(MKVideoFolderName, sizeof(MKVideoFolderName), ".");
    g_mkDevice.screenWidth = 8;
    g_mkDevice.screenHeight = 4;
    MKScreenGrabSetPixelSource(WhitePixels);
    // Two and a half units of work are paced to three, so outside the capture the factor is 3. The
    // drop to 1 below can then come from the capture alone.
    update_work = UNIT * 5 / 2;
    MKMainLoopFrame();
    MKSetGameTick(1000);
    MKMainLoopFrame(); // the present remembers tick 1000
    EXPECT_NEAR(update_factor, 3.0, 0.001);
    MKVideoCaptureToggle();
    ASSERT_EQ(MKVideoCaptureRunning(), 1);
    // A jump the capture has to ignore: the next update sees 1000 + 2, not 1234. That frame's
    // present remembers 1002, so the one after sees 1004.
    MKSetGameTick(1234);
    MKMainLoopFrame();
    EXPECT_EQ(tick_at_update, 1002u) << "the tick at the last present plus two";
    EXPECT_NEAR(update_factor, 1.0, 0.001);
    MKMainLoopFrame();
    EXPECT_EQ(tick_at_update, 1004u);
    // No second toggle stops the capture; the shutdown has to close the file, with its frame count
    // filled in.
    MKShutdown();
    EXPECT_EQ(MKVideoCaptureRunning(), 0);
    std::string b = folder.Read("vv000.avi");
    ASSERT_GT(b.size(), 60u);
    // Byte 48 is the low byte of the frame count in the AVI main header. The size check above
    // keeps the index inside the string.
    EXPECT_EQ((uint8_t)b[48], 2) << "two frames counted in the closed file";
    MKScreenGrabReset();
    snprintf(MKVideoFolderName, sizeof(MKVideoFolderName), "c:");
    g_mkDevice.screenWidth = g_mkDevice.screenHeight = 0;
}

void SaveScreenSprite(int, float, float, float, float, uint32_t)
{
    steps += "save-screen;";
}

TEST_F(MainLoop, SaveMediaScreensDrawInASceneOfTheirOwnAfterTheOverlay)
{
    TempWorkingFolder folder;
    g_mkSaveMediaServices.drawSprite = SaveScreenSprite;
    ASSERT_EQ(MKSSaveMediaSystemInitialise(0, 0, 0, 0, "x", "", 640, 480, 0), 1);
    uint8_t data[4] = {};
    ASSERT_EQ(MKSSaveMediaListSave("loop", 1, data, 4, 0, "d"), 1);
    MKSetGameTick(100);
    // Frames drive the save system, and the game tick moves on by 11 after each. Six frames are
    // the limit, so a save that gets stuck fails the check below instead of looping on.
    for (int i = 0; i < 6 && MKSSaveMediaGetState() != 23; i++) {
        MKMainLoopFrame();
        MKSetGameTick(MKGameTick() + 11);
    }
    ASSERT_EQ(MKSSaveMediaGetState(), 23);
    // Just the next frame counts; the frames that led up to this state have logged their steps
    // too.
    steps.clear();
    MKMainLoopFrame();
    EXPECT_NE(steps.find("overlay;end;begin;save-screen;end;"), std::string::npos) << steps;
    MKSSaveMediaShutdown();
    MKSaveMediaServicesReset();
}

// Logs the position in the view list, with -1 for the whole screen.
int DevSelect(int index)
{
    steps += "select" + std::to_string(index) + ";";
    return 1;
}
void DevStates()
{
    steps += "states;";
}
int CullRefuses(void *)
{
    return 0;
}

TEST_F(MainLoop, FrameWalksTheViewListSkippingCulledViews)
{
    static const MKFrameDevice device = {DevInit, DevCheck,    DevPresent, DevClear, DevBegin,
                                         DevEnd,  DevShutdown, DevSelect,  DevStates};
    MKSetFrameDevice(&device);
    MKClearTarget = 0;
    MKAddView(0, 0, 320, 480, 1.0f, 7, 5, 0);
    // The refused view keeps its place in the list: it gets no select of its own, and the view
    // after it is still number 2.
    MKAddViewWithCull(0, 0, 10, 10, 1.0f, 8, CullRefuses, nullptr, 0);
    MKAddView(320, 0, 320, 480, 1.0f, 9, 6, 0);
    MKMainLoopFrame();
    // The whole screen is cleared (here without the colour target) and given the draw states
    // first; a later view clears its own rectangle, colour included; the overlay covers the
    // whole screen again.
    EXPECT_EQ(steps, "check;update;present;prerender;select-1;clear-depth;states;select0;begin;view7;end;"
                     "select2;clear;begin;view9;end;select-1;begin;overlay;end;");
    EXPECT_EQ(MKClearTarget, 0); // a view's clear leaves the frame's setting alone
    MKClearTarget = 1;
}

void DevShaderChecks()
{
    steps += "shader-checks;";
}
void DevShaderStages()
{
    steps += "shader-stages;";
}

TEST_F(MainLoop, ShaderChecksComeBeforeTheUpdateAndStageSetUpAfterThePresent)
{
    // Select and states are null here, so the two shader steps are the only additions to the usual
    // order.
    static const MKFrameDevice device = {DevInit,     DevCheck, DevPresent, DevClear,        DevBegin,       DevEnd,
                                         DevShutdown, nullptr,  nullptr,    DevShaderChecks, DevShaderStages};
    MKSetFrameDevice(&device);
    MKMainLoopFrame();
    EXPECT_EQ(steps, "check;shader-checks;update;present;shader-stages;prerender;clear;begin;view0;end;begin;"
                     "overlay;end;");
}

// One pair of device shader versions and what the check has to make of it.
struct ShaderCheckCase {
    uint32_t vertex, pixel; // the device's shader versions
    int mode_after;         // shader mode after the check, starting on
    int refused;            // the pixel-shader refusal was raised
};

TEST(FrameDeviceSteps, ShaderModeNeedsVertexShadersAndPixelShaders11)
{
    GfxRecordingSystem system;
    MKSetGraphicsSystem(&system);
    g_mkDeviceMessageBox = [](const char *, const char *) {};
    ASSERT_EQ(MKGraphicsInit(nullptr, 640, 480, 1, 0, 0, 32), 0);
    // This local hides the string of the same name; here steps is the engine's own table of device
    // steps.
    const MKFrameDevice *steps = MKFrameDeviceSteps();
    // Vertex version 1.0 is enough, but the pixel version has to be at least 1.1. Without vertex
    // shaders the mode just goes off; with too low a pixel version it goes off and the refusal is
    // raised as well.
    const ShaderCheckCase cases[] = {
        {GfxVertexShaderVersion(1, 1), GfxPixelShaderVersion(1, 1), 1, 0},
        {GfxVertexShaderVersion(1, 0), GfxPixelShaderVersion(1, 4), 1, 0},
        {0, GfxPixelShaderVersion(1, 1), 0, 0},
        {GfxVertexShaderVersion(1, 1), GfxPixelShaderVersion(1, 0), 0, 1},
        {GfxVertexShaderVersion(1, 1), 0, 0, 1},
    };
    for (const ShaderCheckCase &c : cases) {
        // The versions are written straight into the device's caps, so one recording device serves
        // all five cases.
        g_mkDevice.caps.vertexShaderVersion = c.vertex;
        g_mkDevice.caps.pixelShaderVersion = c.pixel;
        // Both are set afresh for every case, or a refusal raised by one would show in the next.
        MKShadersRefused = 0;
        MKSetShaderMode(1);
        steps->shader_checks();
        EXPECT_EQ(g_mkShaderMode, c.mode_after) << std::hex << c.vertex << " " << c.pixel;
        EXPECT_EQ(MKShadersRefused, c.refused) << std::hex << c.vertex << " " << c.pixel;
    }

    // In the shader mode every stage reads coordinate set 0 untransformed; outside it the stages
    // are left alone.
    GfxDevice *device = g_pD3DDevice;
    for (int mode = 0; mode < 2; mode++) {
        for (uint32_t stage = 0; stage < 4; stage++) {
            // Start values that differ from what the shader mode sets, coordinate set stage + 1
            // and two-component transforms, so a stage left alone can be told from one that was
            // written.
            device->SetTextureStageState(stage, GFX_TSS_TEXCOORDINDEX, stage + 1);
            device->SetTextureStageState(stage, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT2);
        }
        MKSetShaderMode(mode);
        steps->shader_stages();
        for (uint32_t stage = 0; stage < 4; stage++) {
            // 99 is none of the expected values, so a read that writes nothing fails the check.
            uint32_t index = 99, flags = 99;
            device->GetTextureStageState(stage, GFX_TSS_TEXCOORDINDEX, &index);
            device->GetTextureStageState(stage, GFX_TSS_TEXTURETRANSFORMFLAGS, &flags);
            EXPECT_EQ(index, mode ? 0u : stage + 1) << mode << " " << stage;
            EXPECT_EQ(flags, mode ? (uint32_t)GFX_TTFF_DISABLE : (uint32_t)GFX_TTFF_COUNT2) << mode << " " << stage;
        }
    }
    MKSetShaderMode(0);
    MKShadersRefused = 0;
    MKGraphicsShutdown();
    MKSetGraphicsSystem(nullptr);
}

TEST_F(MainLoop, EmptyViewListGetsTheFullScreenViewOnce)
{
    MKScreenWidth = 800;
    MKScreenHeight = 600;
    MKMainLoopFrame();
    MKMainLoopFrame();
    // The size goes back before the ASSERT, which would leave the test early and pass 800 by 600
    // on to the others.
    MKScreenWidth = 640;
    MKScreenHeight = 480;
    // Two frames ran but the list holds one view: the first frame added it, and the second found
    // the list filled.
    ASSERT_EQ(g_mkViews.count, 1);
    const MKView &view = g_mkViews.views[0];
    EXPECT_EQ(view.width, 800u);
    EXPECT_EQ(view.height, 600u);
    EXPECT_FLOAT_EQ(view.aspect, 4.0f / 3.0f);
    EXPECT_EQ(view.order, 5);
    EXPECT_EQ(view.renderTarget, 0u);
}

// The callback owns the loaded data and has to free it; the argument is the test's call counter.
void CountLoad(void *argument, void *data, uint32_t size)
{
    ++*(int *)argument;
    XFree(data);
}

TEST_F(MainLoop, BackgroundLoadsAreServedByFramesThatRun)
{
    TempWorkingFolder folder;
    folder.WriteText("bg.bin", "abc");
    int calls = 0;
    ASSERT_GE(MKBackgroundLoadRequest("bg.bin", 0, 0, CountLoad, &calls, 0, 0, 0), 1);
    // The lost frame leaves the request waiting, and it is served by the next frame that runs.
    skip_frames = 1;
    MKMainLoopFrame(); // device lost: nothing of the frame runs
    EXPECT_EQ(calls, 0);
    MKMainLoopFrame();
    EXPECT_EQ(calls, 1);
}

// Atomic, as the task may set it from another thread while this one reads it.
std::atomic<int> slow_task_done;
void SlowTask(void *)
{
    // Long enough that a shutdown which did not wait would reach the device release first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    slow_task_done = 1;
}
// Takes the place of the device release and logs whether the task had finished by then.
void ReleaseAfterTask()
{
    steps += slow_task_done ? "release-after-task;" : "release-before-task;";
}

TEST_F(MainLoop, ShutdownLetsQueuedTasksFinishBeforeTheDeviceGoes)
{
    static const MKFrameDevice device = {DevInit, DevCheck, DevPresent, DevClear, DevBegin, DevEnd, ReleaseAfterTask};
    MKSetFrameDevice(&device);
    slow_task_done = 0;
    ASSERT_EQ(MKTaskInit(), 1);
    ASSERT_EQ(MKTaskAdd(SlowTask, nullptr), 1);
    MKShutdown();
    EXPECT_EQ(steps, "shutdown;release-after-task;");
    EXPECT_EQ(MKTaskPending(), 0);
}

} // namespace
