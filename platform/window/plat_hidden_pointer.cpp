/** @file plat_hidden_pointer.cpp The motion of a hidden pointer that is put back in the window's middle. */
#include "platform/window/plat_hidden_pointer.h"

void PlatHiddenPointerStart(PlatHiddenPointer &pointer, int x, int y)
{
    pointer.x = pointer.backX = x;
    pointer.y = pointer.backY = y;
    pointer.backPending = false;
}

bool PlatHiddenPointerMotion(PlatHiddenPointer &pointer, int x, int y, int width, int height, int *dx, int *dy)
{
    if (pointer.backPending && x == pointer.backX && y == pointer.backY) {
        pointer.backPending = false;
        pointer.x = x;
        pointer.y = y;
        return false;
    }
    *dx += x - pointer.x;
    *dy += y - pointer.y;
    pointer.x = x;
    pointer.y = y;
    // Before the pending return arrives the pointer is still by the edge: one return at a time.
    if (pointer.backPending)
        return false;
    if (x >= PLAT_HIDDEN_EDGE && y >= PLAT_HIDDEN_EDGE && x < width - PLAT_HIDDEN_EDGE && y < height - PLAT_HIDDEN_EDGE)
        return false;
    pointer.backX = width / 2;
    pointer.backY = height / 2;
    pointer.backPending = true;
    return true;
}
