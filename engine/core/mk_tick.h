/** @file mk_tick.h The 10 ms tick timer and the game tick. */
#pragma once

#include <cstdint>

/** Milliseconds between ticks. */
constexpr unsigned MK_TICK_PERIOD_MS = 10;

/** Starts the tick timer. Returns 1 when it runs; without it the game tick stays still. */
int MKTickTimerStart();
/** Stops the tick timer (safe when it does not run). */
void MKTickTimerStop();
/** The timer's callback: raises the raw tick and, unless inactive or paused, the game tick. */
void MKTickTimerCallback();

/** Returns the game tick: +1 every 10 ms while active and not paused. */
uint32_t MKGameTick();
/** Sets the game tick (video capture steps it by hand). */
void MKSetGameTick(uint32_t tick);
/** Returns the raw tick: +1 every 10 ms. */
uint32_t MKRawTick();
/** Sets the paused flag, which stops the game tick. */
void MKSetPaused(int paused);
/** Returns the paused flag. */
int MKIsPaused();
/** Clears both ticks and the paused flag. */
void MKTickReset();
