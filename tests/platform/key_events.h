/** @file key_events.h Key events pushed through SDL's queue, as the window would deliver them, for tests of the
 *  keyboard's latch and its presses in order. SDL's event layer must be started. */
#pragma once

#include <SDL.h>

/** Pushes one key event and hands it to the event watches. */
inline void PushKeyEvent(uint32_t type, SDL_Scancode code, uint16_t mod = 0, uint8_t repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
}

/** Clears the queue of what was pushed; the watches have seen it. */
inline void FlushKeyEvents()
{
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

/** A key pressed and let go again. */
inline void PushKeyTap(SDL_Scancode code)
{
    PushKeyEvent(SDL_KEYDOWN, code);
    PushKeyEvent(SDL_KEYUP, code);
    FlushKeyEvents();
}
