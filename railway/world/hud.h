/** @file hud.h The program's user-interface object: the frontend texture bank, the screens' builds, the
 *  frame's click flags and the UI sound hook. */
#pragma once

#include <cstdint>

/**
 * The UI sound hook and the texture-name hook of the HUD widgets: plays and loads nothing.
 * @param value a sound number or a texture name
 * @return 1
 */
int NullHook(intptr_t value);
