/** @file plat_x11_pointer.h Where the X pointer stands while SDL's relative mode hides it.
 *
 * In the relative mode SDL reports only the motion a device gives as relative motion, and a pointer that moves by
 * position (a pen, a touch screen, a virtual machine's or remote desktop's pointer, a program's) brings no event.
 * The pointer itself still moves: under X it is asked where it stands, and the window system's own release event
 * says where a button came up. Elsewhere both answers are "not known".
 */
#pragma once

#include <SDL.h>

/** Reads where the pointer stands in a window, window pixels. @return false where it cannot be known */
bool PlatX11PointerPosition(SDL_Window *window, int *x, int *y);

/** Lets the window system's own events through SDL's queue while a drag needs them, or stops them. */
void PlatX11WatchButtons(bool on);

/** Reads a window system event let through: @return true for a button release, with where it came up */
bool PlatX11ButtonRelease(const SDL_Event &event, int *x, int *y);
