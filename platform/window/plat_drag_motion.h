/** @file plat_drag_motion.h How far a pointer dragging in the relative mode moved, in whichever form it reports.
 *
 * A mouse gives its own motion, which no edge stops; a pen, a touch screen and the pointer of a virtual machine or
 * a remote desktop give only the positions the pointer takes, and in the relative mode they bring no relative
 * motion at all. So a drag counts the relative motion where the device gives it, else the change of the pointer's
 * position, read after each batch of events and where the button came up. Both forms of one motion must not count:
 * a mouse moves the pointer too, and the position can show that move before the mouse's own motion has been read
 * (the two travel apart). A change of position therefore waits for the next reading, and relative motion that
 * comes meanwhile takes its place. Once a drag has had relative motion, positions count no more in it. A place
 * the program itself put the pointer at is no motion. A drag whose motion has come by position alone moves by
 * position: its pointer stops at the window's edge; one that has brought no motion yet is not known to.
 */
#pragma once

/** One drag's motion accounting, window pixels. */
struct PlatDragMotion {
    int x, y;               ///< the position last read
    int waitingX, waitingY; ///< the change of position that waits for the next reading
    bool relative;          ///< the drag has had the device's relative motion
    bool byPosition;        ///< a change of position has counted in it, and no relative motion has come
};

/** Starts a drag with the pointer at a window point. */
void PlatDragMotionStart(PlatDragMotion &drag, int x, int y);

/** Takes the device's relative motion: adds what counts to *dx and *dy. */
void PlatDragMotionRelative(PlatDragMotion &drag, int relX, int relY, int *dx, int *dy);

/** Takes the pointer's position read after a batch of events: adds what counts to *dx and *dy. */
void PlatDragMotionPosition(PlatDragMotion &drag, int x, int y, int *dx, int *dy);

/** Takes the position where the drag's button came up: the motion up to it counts now, none waits. */
void PlatDragMotionRelease(PlatDragMotion &drag, int x, int y, int *dx, int *dy);

/** The program put the pointer at a window point: no motion. */
void PlatDragMotionWarp(PlatDragMotion &drag, int x, int y);
