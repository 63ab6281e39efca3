/** @file train_screens_internal.h What the Train Manager and Control screens share: window and gadget makers, the
 *  camera pads, and the scale words. Heights given pixel-true are handed to the gadget layer as value x v, with
 *  v = 480 / back-buffer height, so they keep their size on taller screens. */
#pragma once

#include <cstdint>

#include "railway/world/ui/screen_build.h"
#include "railway/world/ui/ui_gadget.h"
#include "railway/world/ui/ui_window.h"

struct MKScene;

namespace train_screens {

constexpr uint32_t kWindowColour = 0x0A000000u; ///< how the screens' windows are rendered
constexpr uint32_t kDarkBar = 0x7F101010u;      ///< the counts box and the rake-slot list
constexpr uint32_t kGreyTint = 0xFF808080u;     ///< arrows at rest
constexpr float kSlideSpeed = 0.4f;             ///< strips, slots and the loco list slide at this speed

/** @return v = 480 / screen height */
float V();
/** @return 640 / screen width */
float H();
/** Gives a gadget the same texture in its first three looks. */
void SetAllLooks(UiGadget *gadget, int32_t texture);
void SetVisible(UiGadget *gadget, bool show);

/** A pair of scroll arrows at the window's two ends, each over a tall background group. */
struct ArrowPair {
    int32_t backGroup, onGroup; ///< ids of the background groups
    int32_t back, on;           ///< ids of the arrows
    const char *backName, *onName;
    float backX;                    ///< the back arrow's x; the other stands at 624
    float y;                        ///< the arrows' centre, virtual
    int32_t backTooltip, onTooltip; ///< -1 none
};
/** Adds the groups and the arrows (folder 3 pictures 8 and 9, grey at rest). */
void AddArrowPair(UiWindow *window, const ArrowPair &pair);

/** Draws a text in font 2 at a pixel position. */
void DrawScreenText(const char *text, float x, float y);
/** A plain box of the virtual screen. */
void DrawBox(float x, float y, float w, float h, uint32_t colour);

/**
 * Beside the pointer over the view, one line: what a click would do there, or why it would do nothing (the World's
 * aim of the frame); a coupling a click would split is ringed.
 */
void DrawTrainClickAim();

/** Frees a screen's windows and puts its state back to its start. */
void TrainManagerScreenRelease();
void ControlScreenRelease();

} // namespace train_screens
