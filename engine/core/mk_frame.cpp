/** @file mk_frame.cpp One frame of the main loop and its pacing.
 *
 * A frame updates the program, presents what the previous frame drew, then draws the next
 * picture into the back buffer: so the picture shown is always one frame old, and the update of
 * a frame sees the input of the moment it runs.
 *
 * Frames are paced to whole multiples of 1/30 s measured from their own start. A frame that
 * finishes early waits for the end of its unit; one that overruns waits for the end of the unit
 * it overran into. The wait sleeps until shortly before the end and spins only for the last
 * moment: a busy wait for the whole remainder would take a core the software renderer needs,
 * and a sleep alone wakes too late to hold an even rate. The frame-time factor is the frame's
 * length in units, clamped to 1..3, so a very slow frame does not make the time-based effects
 * jump.
 *
 * Counter differences are taken on 64 bits, so a counter that crosses any power of two never
 * gives a negative or huge frame.
 *
 * The scene token pairs every scene begin with its end. Whoever draws while a scene is open
 * (a loading bar called from elsewhere) draws inside that scene instead of opening another.
 */
#include "engine/core/mk_frame.h"

#include "engine/core/mk_capture.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_main.h"
#include "engine/core/mk_modules.h"
#include "engine/core/mk_savemedia.h"
#include "engine/core/mk_tasks.h"
#include "engine/core/mk_tick.h"
#include "platform/system/plat_system.h"

#include <cmath>
#include <mutex>

/** The view the frame adds when the program keeps none: 4:3, order key 5, on the screen. */
static const float MK_FULL_SCREEN_ASPECT = 4.0f / 3.0f;
static const int32_t MK_FULL_SCREEN_ORDER = 5;

MKFrameTiming MKFrame;
uint32_t MKClearColour;
int MKClearTarget = 1;
int MKAutoAnimate = 1;
uint32_t MKFrameRefresh = 60;
int MKShowStatistics;
int MKShowFrameRate;
int MKScreenGrabMode;
int MKNoPacing;
int MKOpenScenes;
int MKShadersRefused;

static const MKClock frame_system_clock = {PlatCounterNow, PlatSleepMicroseconds, PLAT_COUNTER_FREQUENCY};
static MKClock frame_clock = frame_system_clock;

static MKFrameDevice frame_device = *MKFrameDeviceSteps();

void MKSetClock(const MKClock *clock)
{
    frame_clock = clock ? *clock : frame_system_clock;
}

uint64_t ReadPerformanceCounter()
{
    uint64_t now;
    do {
        now = frame_clock.now();
    } while (now == 0);
    return now;
}

uint64_t MKCounterFrequency()
{
    return frame_clock.frequency;
}

int MKFrameRate()
{
    return (int)MKFrameRefresh / MK_FRAME_DIVISOR;
}

void MKSetFrameDevice(const MKFrameDevice *device)
{
    frame_device = device ? *device : *MKFrameDeviceSteps();
}

const MKFrameDevice *MKGetFrameDevice()
{
    return &frame_device;
}

void MKFrameReset()
{
    MKFrame = MKFrameTiming{};
    MKFrame.factor = 1.0f;
    MKFrame.ticks_per_unit = (double)MKCounterFrequency() / MKFrameRate();
    MKFrame.mean_start = 0;
    MKOpenScenes = 0;
    MKSceneTokenReset();
}

float MKFrameFactor(double units)
{
    if (units < 1.0)
        return 1.0f;
    if (units > 3.0)
        return 3.0f;
    return (float)units;
}

uint64_t MKFramePacingTarget(uint64_t work_ticks, uint64_t frequency)
{
    const uint64_t rate = (uint64_t)MKFrameRate();
    uint64_t units = (work_ticks * rate + frequency - 1) / frequency;
    if (units < 1)
        units = 1;
    return (units * frequency + rate - 1) / rate;
}

MKModuleHooks g_mkModuleHooks;

// The scene token: 1 while no scene is open. A mutex keeps take and put-back whole when the
// token is shared with another thread.
static std::mutex scene_token_lock;
static int scene_token = 1;

static int MKSceneTokenTake()
{
    std::lock_guard<std::mutex> hold(scene_token_lock);
    if (!scene_token)
        return 0;
    scene_token = 0;
    return 1;
}

static void MKSceneTokenPutBack()
{
    std::lock_guard<std::mutex> hold(scene_token_lock);
    scene_token = 1;
}

void MKSceneTokenReset()
{
    MKSceneTokenPutBack();
}

int MKBeginScene()
{
    if (!MKSceneTokenTake()) {
        MKSceneTokenPutBack();
        return 0;
    }
    int result = frame_device.begin_scene();
    if (result)
        MKOpenScenes++;
    return result;
}

int MKEndScene()
{
    if (MKSceneTokenTake())
        return 0; // drew inside a scene opened elsewhere: the token stays taken for its owner
    int result = frame_device.end_scene();
    if (MKOpenScenes > 0)
        MKOpenScenes--;
    MKSceneTokenPutBack();
    return result;
}

/** Opens the scene a draw pass needs. Returns 1 to draw, 0 when BeginScene failed (the token is
 *  back and the pass is skipped). */
static int MKFrameSceneOpen()
{
    if (!MKSceneTokenTake()) {
        MKSceneTokenPutBack();
        return 1;
    }
    if (!frame_device.begin_scene()) {
        MKSceneTokenPutBack();
        return 0;
    }
    MKOpenScenes++;
    return 1;
}

static void MKFrameSceneClose()
{
    if (MKSceneTokenTake())
        return;
    frame_device.end_scene();
    MKOpenScenes--;
    MKSceneTokenPutBack();
}

static void MKFrameSelectView(int index)
{
    if (frame_device.select_view)
        frame_device.select_view(index);
}

/** The whole screen is cleared once and given the states every view starts from; then each view
 *  is drawn by the program inside its scene. A program that keeps no views of its own gets the
 *  single full-screen view. Views after the first clear their own rectangle, so that a view drawn
 *  over another starts from the clear colour too. */
static void MKFrameRenderViews(const MKAppHooks *hooks)
{
    if (g_mkViews.count == 0)
        MKAddView(0, 0, (uint32_t)MKScreenWidth, (uint32_t)MKScreenHeight, MK_FULL_SCREEN_ASPECT, 0,
                  MK_FULL_SCREEN_ORDER, 0);
    MKFrameSelectView(-1);
    frame_device.clear(MKClearTarget, MKClearColour);
    if (frame_device.draw_states)
        frame_device.draw_states();
    for (int i = 0; i < g_mkViews.count; i++) {
        if (!MKViewCull(i))
            continue;
        uint32_t view_value = g_mkViews.views[i].viewValue;
        MKFrameSelectView(i);
        if (i > 0)
            frame_device.clear(1, MKClearColour);
        if (!MKFrameSceneOpen())
            continue;
        if (hooks->AppRenderView)
            hooks->AppRenderView((int)view_value);
        if (g_mkModuleHooks.viewDrawn)
            g_mkModuleHooks.viewDrawn();
        MKFrameSceneClose();
    }
}

static void MKFrameOverlayPass(const MKAppHooks *hooks)
{
    MKFrameSelectView(-1);
    if (!MKFrameSceneOpen())
        return;
    if (hooks->AppRenderOverlay)
        hooks->AppRenderOverlay();
    if ((MKShowStatistics || MKShowFrameRate) && g_mkModuleHooks.overlayStatistics)
        g_mkModuleHooks.overlayStatistics();
    MKFrameSceneClose();
}

/** Waits until the frame has lasted a whole number of frame units. */
static void MKFramePace(uint64_t t0)
{
    uint64_t target = MKFramePacingTarget(ReadPerformanceCounter() - t0, MKCounterFrequency());
    for (;;) {
        uint64_t elapsed = ReadPerformanceCounter() - t0;
        if (elapsed >= target)
            return;
        uint64_t remaining = target - elapsed;
        uint64_t spin = MK_PACING_SPIN_MICROSECONDS * MKCounterFrequency() / PLAT_COUNTER_FREQUENCY;
        if (remaining > spin)
            frame_clock.sleep(remaining - spin);
    }
}

static void MKFrameMeasureMean()
{
    if (++MKFrame.frame_number % MK_FRAME_MEAN_SPAN != 0)
        return;
    uint64_t now = ReadPerformanceCounter();
    if (MKFrame.mean_start)
        MKFrame.mean_frame_length = (float)((now - MKFrame.mean_start) / (MK_FRAME_MEAN_SPAN * MKFrame.ticks_per_unit));
    MKFrame.mean_start = now;
}

int MKMainLoopFrame()
{
    const MKAppHooks *hooks = MKGetAppHooks();
    if (frame_device.check())
        return 0;
    MKBackgroundLoadService();
    uint64_t t0 = ReadPerformanceCounter();
    if (g_mkModuleHooks.clearRenderStatistics)
        g_mkModuleHooks.clearRenderStatistics();
    if (frame_device.shader_checks)
        frame_device.shader_checks();

    MKFrame.ticks_per_unit = (double)MKCounterFrequency() / MKFrameRate();
    MKFrame.running_time += MKFrame.factor;
    if (g_mkModuleHooks.textureStageReset)
        g_mkModuleHooks.textureStageReset();
    // A screenshot shows one frame's step of the world, however long the grab takes; a captured
    // video advances a fixed step per frame, however slowly its frames are written.
    if (MKScreenGrabMode)
        MKFrame.factor = 1.0f;
    if (MKVideoCaptureRunning()) {
        MKFrame.factor = 1.0f;
        MKSetGameTick(MKFrame.tick_at_present + 2);
    }
    MKScreenGrab();

    if (hooks->AppUpdate && !hooks->AppUpdate(MKFrame.factor))
        return 1;
    if (MKAutoAnimate && g_mkModuleHooks.animateAll)
        g_mkModuleHooks.animateAll((int)MKFrame.factor);

    MKFrame.tick_at_present = MKGameTick();
    frame_device.present();
    MKFrameMeasureMean();
    if (frame_device.shader_stages)
        frame_device.shader_stages();

    if (hooks->AppPreRender)
        hooks->AppPreRender();
    MKFrameRenderViews(hooks);
    MKFrameOverlayPass(hooks);
    MKSSaveMediaSystemUpdate();
    if (g_mkModuleHooks.clearRenderStatistics)
        g_mkModuleHooks.clearRenderStatistics();

    uint64_t work = ReadPerformanceCounter() - t0;
    MKFrame.work_ring[MKFrame.work_index] = work;
    MKFrame.work_index = (MKFrame.work_index + 1) % MK_WORK_RING_SIZE;
    MKFrame.work_ratio = (float)(work / MKFrame.ticks_per_unit);

    if (!MKNoPacing)
        MKFramePace(t0);
    MKFrame.factor = MKFrameFactor((ReadPerformanceCounter() - t0) / MKFrame.ticks_per_unit);
    return 0;
}
