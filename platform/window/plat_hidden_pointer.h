/** @file plat_hidden_pointer.h The motion of a hidden pointer that is put back in the window's middle at its edge. */
#pragma once

/**
 * Where a hidden pointer stands, for a relative mode that adds up how far the pointer moves and puts it back in
 * the window's middle whenever it reaches the window's edge. The return does not happen at once: the motion that
 * came before it still reports the pointer by the edge, and only then does the return's own motion report the
 * middle. That motion is measured from where the pointer stood, and the return itself counts for nothing.
 */
struct PlatHiddenPointer {
    int x, y;         ///< where the pointer stood at the last motion, window pixels
    int backX, backY; ///< where the last return put it
    bool backPending; ///< while the return's own motion has not come
};

constexpr int PLAT_HIDDEN_EDGE = 2; ///< pixels from the window's edge at which the pointer goes back

/** Starts the hidden pointer at a window point. */
void PlatHiddenPointerStart(PlatHiddenPointer &pointer, int x, int y);

/** Takes a motion to a window point of a window width x height: adds the pointer's own motion to *dx and *dy.
 *  @return true when the pointer is now to be put back at (backX, backY) */
bool PlatHiddenPointerMotion(PlatHiddenPointer &pointer, int x, int y, int width, int height, int *dx, int *dy);
