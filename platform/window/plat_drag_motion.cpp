/** @file plat_drag_motion.cpp How far a pointer dragging in the relative mode moved, in whichever form it reports. */
#include "platform/window/plat_drag_motion.h"

void PlatDragMotionStart(PlatDragMotion &drag, int x, int y)
{
    drag.x = x;
    drag.y = y;
    drag.waitingX = drag.waitingY = 0;
    drag.relative = false;
    drag.byPosition = false;
}

/** Counts the change of position that waited, when no relative motion has come. */
static void CountWaiting(PlatDragMotion &drag, int *dx, int *dy)
{
    if (drag.relative)
        return;
    *dx += drag.waitingX;
    *dy += drag.waitingY;
    if (drag.waitingX != 0 || drag.waitingY != 0)
        drag.byPosition = true;
}

void PlatDragMotionRelative(PlatDragMotion &drag, int relX, int relY, int *dx, int *dy)
{
    // The change of position that waits was this motion's own move of the pointer.
    drag.relative = true;
    drag.byPosition = false;
    drag.waitingX = drag.waitingY = 0;
    *dx += relX;
    *dy += relY;
}

void PlatDragMotionPosition(PlatDragMotion &drag, int x, int y, int *dx, int *dy)
{
    if (!drag.relative) {
        // No relative motion came since the last reading: what waited was the pointer's own.
        CountWaiting(drag, dx, dy);
        drag.waitingX = x - drag.x;
        drag.waitingY = y - drag.y;
    }
    drag.x = x;
    drag.y = y;
}

void PlatDragMotionRelease(PlatDragMotion &drag, int x, int y, int *dx, int *dy)
{
    // Relative motion that came before the release has been read before it: nothing is still on its way.
    PlatDragMotionPosition(drag, x, y, dx, dy);
    CountWaiting(drag, dx, dy);
    drag.waitingX = drag.waitingY = 0;
}

void PlatDragMotionWarp(PlatDragMotion &drag, int x, int y)
{
    drag.x = x;
    drag.y = y;
}
