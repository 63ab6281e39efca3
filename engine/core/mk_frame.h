/** @file mk_frame.h One frame of the main loop, its pacing to whole multiples of 1/30 s, the
 *  performance counter and the scene token. */
#pragma once

#include <cstdint>

/** Frames per second: the refresh value over its divisor. */
constexpr int MK_FRAME_DIVISOR = 2;
/** Entries in the ring of recent work durations. */
constexpr int MK_WORK_RING_SIZE = 16;
/** Frames per measurement of the mean frame length. */
constexpr int MK_FRAME_MEAN_SPAN = 8;
/** Pacing sleeps until this many microseconds before the frame's end, then spins. */
constexpr uint64_t MK_PACING_SPIN_MICROSECONDS = 1000;

/** Returns the performance counter: 64-bit microseconds, never 0. */
uint64_t ReadPerformanceCounter();

/** Returns the counter's ticks per second. */
uint64_t MKCounterFrequency();

/** The clock the frame reads and sleeps on; tests install their own. */
struct MKClock {
    uint64_t (*now)();             ///< counter in ticks
    void (*sleep)(uint64_t ticks); ///< sleep for at least that many ticks
    uint64_t frequency;            ///< ticks per second
};
/** Installs a clock (copied); null restores the system's. */
void MKSetClock(const MKClock *clock);

/** Returns the frames per second (30). */
int MKFrameRate();

/** The device steps of a frame: the graphics device layer's (mk_frame_device.cpp) unless a
 *  test installs its own. */
struct MKFrameDevice {
    int (*init)(int width, int height, int windowed, int colour_depth); ///< 0 on success, negative on failure
    int (*check)();                            ///< 1 to skip this frame (device lost or just reset)
    int (*present)();                          ///< show the back buffer
    int (*clear)(int target, uint32_t colour); ///< clear depth, stencil and (target 1) colour of the selected view
    int (*begin_scene)();                      ///< 1 when the scene began
    int (*end_scene)();                        ///< 1 when the scene ended
    void (*shutdown)();                        ///< release the device
    int (*select_view)(int index);             ///< bind a view's target and viewport (-1 the whole screen); may be null
    void (*draw_states)();   ///< the states every view starts from, after the first clear; may be null
    void (*shader_checks)(); ///< drop the shader mode the device cannot run; may be null
    void (*shader_stages)(); ///< stage and constant set-up of the shader mode; may be null
    void (*submit_draws)();  ///< hand the draws so far to the rasteriser (MKSubmitDraws); may be null
};
/** Installs the device steps (copied); null restores the built-in ones. */
void MKSetFrameDevice(const MKFrameDevice *device);
/** Returns the installed device steps. */
const MKFrameDevice *MKGetFrameDevice();

/** The built-in device steps: the graphics device on the program's window. */
const MKFrameDevice *MKFrameDeviceSteps();

/** Frame timing, read by the renderer's time-based effects and the statistics display. */
struct MKFrameTiming {
    double ticks_per_unit;                 ///< counter ticks in 1/30 s
    float factor;                          ///< frame-time factor, 1.0 to 3.0
    float running_time;                    ///< sum of all factors
    float work_ratio;                      ///< the last frame's work over one frame unit
    float mean_frame_length;               ///< over the last 8 frames, in frame units
    uint64_t work_ring[MK_WORK_RING_SIZE]; ///< recent work durations in ticks
    int work_index;                        ///< next slot of the ring
    uint32_t frame_number;                 ///< frames run
    uint64_t mean_start;                   ///< counter at the last mean measurement
    uint32_t tick_at_present;              ///< the game tick at the last present
};
extern MKFrameTiming MKFrame;

extern uint32_t MKClearColour;  ///< ARGB clear colour, set by the program's world draw
extern int MKClearTarget;       ///< clear the colour target (1) or only depth and stencil
extern int MKAutoAnimate;       ///< automatic animation of the scene nodes (the program turns it off)
extern uint32_t MKFrameRefresh; ///< refresh value, 60 unless set; the frame rate is half of it
extern int MKShowStatistics;    ///< the statistics line is shown
extern int MKShowFrameRate;     ///< the frame-rate line is shown
extern int MKScreenGrabMode;    ///< 0 none, 1 grab the next frame, 2 grab every frame
extern int MKNoPacing;          ///< run frames unpaced
extern int MKOpenScenes;        ///< scenes begun and not ended
extern int MKShadersRefused;    ///< the device's pixel shaders were too old for the shader mode

/** Clears the frame timing to its start values (factor 1.0). */
void MKFrameReset();

/** Runs one frame: device test, background loads, update, present, pre-render, clear, each view
 *  of the view list inside its scene (the single full-screen view when the list is empty), the
 *  overlay pass, then paces the frame to a whole multiple of 1/30 s and sets the factor.
 *  Returns 0 to go on, 1 to end the loop. */
int MKMainLoopFrame();

/** The frame-time factor for a frame that took the given number of frame units: at least 1.0,
 *  at most 3.0. */
float MKFrameFactor(double units);

/** The pacing target in ticks: the smallest whole number of frame units (at least one) that
 *  covers the work time, for a counter of the given frequency. */
uint64_t MKFramePacingTarget(uint64_t work_ticks, uint64_t frequency);

/** Takes the scene token without waiting and begins a scene; inside a scene opened elsewhere puts
 *  the token back and returns 0 (the caller draws inside that scene). */
int MKBeginScene();
/** Ends the scene MKBeginScene began; returns 0 when the pair drew inside a scene opened
 *  elsewhere. */
int MKEndScene();
/** Puts the scene token back to its start (no scene open). */
void MKSceneTokenReset();
