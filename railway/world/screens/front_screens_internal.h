/** @file front_screens_internal.h What the front screens (MODE SELECT, the main menu and the location screen)
 *  and the screen-mode dispatch share; included by their own files only. The screens' builders hand heights and
 *  vertical positions given in screen pixels to the gadget layer as value x 480 / back-buffer height, so they keep
 *  their size when the window grows taller. */
#pragma once

#include <cstdint>

#include "railway/world/screens/front_screens.h"

/** The screen-mode state. */
struct ScreenModeState {
    int32_t mode = SCREEN_MAIN_MENU;
    int32_t savedMode = SCREEN_MAIN_MENU; ///< held while the interface is hidden
    uint32_t savedWorldMode = 0;
    bool hidden = false;
    bool tooltipShown = false; ///< the current screen showed a tooltip in the last draw
};
extern ScreenModeState gScreenModeState;
/** What the front screens call in the World and the layout files. */
extern FrontScreenHooks gFrontHooks;

constexpr uint32_t kWindowColour = 0x0A000000u; ///< how the windows are rendered

/** Each screen destroys its windows and puts its own state back to its start. */
void ModeSelectRelease();
void MainMenuRelease();
void LocationScreenRelease();
