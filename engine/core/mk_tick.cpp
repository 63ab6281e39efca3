/** @file mk_tick.cpp The 10 ms tick timer.
 *
 * The timer thread is the only writer of the two counters; the main thread reads the game tick
 * as the clock of blinking and texture animation. The counters and the flags the callback reads
 * are atomics, so the main thread never sees a torn or stale value.
 */
#include "engine/core/mk_tick.h"

#include "engine/core/mk_main.h"
#include "platform/system/plat_system.h"

#include <atomic>

static std::atomic<uint32_t> tick_raw{0};
static std::atomic<uint32_t> tick_game{0};
static std::atomic<int> tick_paused{0};
static PlatTimer *tick_timer;

static void MKTickTimerThunk(void *)
{
    MKTickTimerCallback();
}

int MKTickTimerStart()
{
    if (tick_timer)
        return 1;
    tick_timer = PlatTimerStart(MK_TICK_PERIOD_MS, MKTickTimerThunk, nullptr);
    return tick_timer != nullptr;
}

void MKTickTimerStop()
{
    PlatTimerStop(tick_timer);
    tick_timer = nullptr;
}

void MKTickTimerCallback()
{
    tick_raw.fetch_add(1);
    if (!MKIsInactive() && !tick_paused.load())
        tick_game.fetch_add(1);
}

uint32_t MKGameTick()
{
    return tick_game.load();
}

void MKSetGameTick(uint32_t tick)
{
    tick_game.store(tick);
}

uint32_t MKRawTick()
{
    return tick_raw.load();
}

void MKSetPaused(int paused)
{
    tick_paused.store(paused ? 1 : 0);
}

int MKIsPaused()
{
    return tick_paused.load();
}

void MKTickReset()
{
    tick_raw.store(0);
    tick_game.store(0);
    tick_paused.store(0);
}
