/** @file plat_window.h The program window and its message queue.
 *
 * One SDL2 window with an OpenGL drawable. SDL events are turned into window messages that keep
 * the numbering of the desktop messages the engine was written against, queued with the
 * messages the program posts itself, and handed to the program's window procedure by
 * PlatDispatchMessage. PlatDefWindowProc gives the default answer to every message.
 */
#pragma once

#include <cstdint>

struct SDL_Window;

/** Window messages (the engine's numbering). */
enum : uint32_t {
    PLAT_WM_DESTROY = 0x0002,
    PLAT_WM_SIZE = 0x0005,
    PLAT_WM_ACTIVATE = 0x0006,
    PLAT_WM_CLOSE = 0x0010,
    PLAT_WM_QUIT = 0x0012,
    PLAT_WM_ERASEBKGND = 0x0014,
    PLAT_WM_ENDSESSION = 0x0016, ///< the session ends the program (a signal): the window goes without asking
    PLAT_WM_ACTIVATEAPP = 0x001C,
    PLAT_WM_SETCURSOR = 0x0020,
    PLAT_WM_GETMINMAXINFO = 0x0024,
    PLAT_WM_NCHITTEST = 0x0084,
    PLAT_WM_SYSCOMMAND = 0x0112,
    PLAT_WM_MOUSEMOVE = 0x0200,
    PLAT_WM_LBUTTONDOWN = 0x0201,
    PLAT_WM_LBUTTONUP = 0x0202,
    PLAT_WM_RBUTTONDOWN = 0x0204,
    PLAT_WM_RBUTTONUP = 0x0205,
    PLAT_WM_MBUTTONDOWN = 0x0207,
    PLAT_WM_MBUTTONUP = 0x0208,
    PLAT_WM_MOUSEWHEEL = 0x020A,
    PLAT_WM_SIZING = 0x0214,
    PLAT_WM_POWERBROADCAST = 0x0218,
    PLAT_WM_ENTERSIZEMOVE = 0x0231,
    PLAT_WM_EXITSIZEMOVE = 0x0232,
    PLAT_WM_DROPFILES = 0x0233,
    PLAT_WM_USER = 0x0400,
};

/** Message parameters. */
enum : uint32_t {
    PLAT_WA_INACTIVE = 0,
    PLAT_WA_ACTIVE = 1, ///< WM_ACTIVATE low word
    PLAT_SIZE_RESTORED = 0,
    PLAT_SIZE_MINIMIZED = 1,
    PLAT_SIZE_MAXHIDE = 4, ///< WM_SIZE wParam
    PLAT_SC_SIZE = 0xF000,
    PLAT_SC_MOVE = 0xF010,
    PLAT_SC_MINIMIZE = 0xF020,
    PLAT_SC_MAXIMIZE = 0xF030,
    PLAT_SC_CLOSE = 0xF060,
    PLAT_SC_MONITORPOWER = 0xF170, ///< WM_SYSCOMMAND wParam
    PLAT_MK_LBUTTON = 0x01,
    PLAT_MK_RBUTTON = 0x02,
    PLAT_MK_MBUTTON = 0x10, ///< mouse key flags
    PLAT_WMSZ_LEFT = 1,
    PLAT_WMSZ_RIGHT = 2,
    PLAT_WMSZ_TOP = 3,
    PLAT_WMSZ_TOPLEFT = 4,
    PLAT_WMSZ_TOPRIGHT = 5,
    PLAT_WMSZ_BOTTOM = 6,
    PLAT_WMSZ_BOTTOMLEFT = 7,
    PLAT_WMSZ_BOTTOMRIGHT = 8, ///< WM_SIZING wParam
    PLAT_PBT_APMQUERYSUSPEND = 0x0000,
    PLAT_PBT_APMRESUMESUSPEND = 0x0007, ///< WM_POWERBROADCAST wParam
    PLAT_HTCLIENT = 1,
    PLAT_BROADCAST_QUERY_DENY = 0x424D5144,
};

/** One queued message. */
struct PlatMessage {
    uint32_t message; ///< PLAT_WM_* number
    uintptr_t wParam; ///< first parameter
    intptr_t lParam;  ///< second parameter
};

/** A rectangle in pixels, as WM_SIZING passes it by pointer in lParam. */
struct PlatRect {
    int32_t left, top, right, bottom;
};

/** WM_GETMINMAXINFO passes one of these by pointer in lParam; the procedure fills what it limits. */
struct PlatMinMaxInfo {
    int32_t min_track_width;  ///< smallest client width the user may size the window to (0 = no limit)
    int32_t min_track_height; ///< smallest client height (0 = no limit)
};

/** WM_DROPFILES passes one of these by pointer in wParam. */
struct PlatDropFiles {
    const char *const *paths; ///< dropped file paths
    int count;                ///< number of paths
};

/** The window procedure: message, wParam, lParam; returns the message's result. */
typedef intptr_t (*PlatWindowProc)(uint32_t message, uintptr_t wParam, intptr_t lParam);

/** Sets the procedure that PlatDispatchMessage and PlatSendMessage call. */
void PlatSetWindowProc(PlatWindowProc proc);

/** Asks SDL for the OpenGL drawable the graphics device works with: a 2.1 compatibility
 *  profile, 8-bit colour channels, 24-bit depth, 8-bit stencil, double buffered. Applies to the
 *  windows created after it. */
void PlatRequestGLDrawable();

/** Creates the window for a picture of width x height pixels, with the drawable of
 *  PlatRequestGLDrawable. Windowed, it is a normal framed window whose client area at (x, y) is
 *  the picture's size, or the largest of the picture's shape that fits the desktop when the
 *  picture does not (logged). Full screen, it covers the whole desktop (the desktop's mode is
 *  kept) and the picture is scaled into it. Mouse positions are reported in client coordinates
 *  of the picture stretched over the client area (see PlatPictureRect), so scaling them by
 *  picture size / client size gives picture pixels in either case. The window is hidden until
 *  PlatShowWindow. Returns 1 on success, 0 (logged to standard error) on failure. */
int PlatCreateWindow(const char *title, int x, int y, int width, int height, int windowed);

/** The rectangle of an area width x height in which a picture of pictureWidth x pictureHeight is
 *  shown at its own shape: as large as fits, centred, with bars on two sides where the shapes
 *  differ. */
void PlatPictureRect(int width, int height, int pictureWidth, int pictureHeight, PlatRect *rect);

/** The largest client size of a picture's shape that fits bounds (the picture's own size when it
 *  fits). Returns 1 when the size had to shrink. */
int PlatFitWindow(int width, int height, int boundsWidth, int boundsHeight, int *outWidth, int *outHeight);

/** Returns the SDL window, null when none exists; the graphics device makes its context on it. */
SDL_Window *PlatWindowHandle();

/** Shows the window, raises it and gives it the input focus. */
void PlatShowWindow();

/** Sets the title of the window. */
void PlatSetWindowTitle(const char *title);

/** Destroys the window as the desktop would: WM_DESTROY is sent to the procedure, the window is
 *  hidden at once and freed by PlatCloseWindow. A second call does nothing. */
void PlatDestroyWindow();

/** Frees the window and shuts the video subsystem down; safe to call when none exists. */
void PlatCloseWindow();

/** Queues a message. Returns 1. */
int PlatPostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

/** Queues PLAT_WM_QUIT with the exit code. */
void PlatPostQuitMessage(int code);

/** Calls the window procedure at once and returns its result. */
intptr_t PlatSendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

/** Waits for the next message and removes it. Returns 0 for PLAT_WM_QUIT, else 1. */
int PlatGetMessage(PlatMessage *out);

/** Takes the next message when one is waiting. Returns 1 when one was taken, else 0. */
int PlatPeekMessage(PlatMessage *out);

/** Hands a message to the window procedure and returns its result. */
intptr_t PlatDispatchMessage(const PlatMessage *message);

/** The default answer to a message: WM_CLOSE and WM_ENDSESSION destroy the window, SC_CLOSE sends WM_CLOSE,
 *  WM_NCHITTEST answers the client area; everything else 0. */
intptr_t PlatDefWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);

/** Mouse capture: while the window holds it, leaving the window is reported as a mouse move
 *  outside the client area. */
void PlatSetCapture();
void PlatReleaseCapture();
/** Returns 1 while the window holds the mouse capture. */
int PlatHasCapture();

/** Shows the standard arrow pointer over the window. */
void PlatSetArrowCursor();
/** Shows or hides the pointer over the window. */
void PlatShowCursor(int show);
/** Moves the pointer to a client point. */
void PlatWarpMouse(int x, int y);
/** Relative mouse mode: the pointer is hidden and only its motion counts, the mouse's own where the
 *  device gives it, else the change of the pointer's position. The mouse messages then carry a
 *  position that this motion moves from where the pointer stood, unstopped by the window's or the
 *  screen's edge for a mouse, and a move outside the client area is no leaving. The mode
 *  ends by itself when the last button held comes up (the drag it served is over), and the pointer
 *  is then put back where that button went down. Ended by this call, the hidden pointer stays
 *  wherever the motion left it: put it where it should show (PlatWarpMouse). */
void PlatSetRelativeMouse(int on);
/** Returns 1 while relative mouse mode is on. */
int PlatRelativeMouseOn();
/** Returns 1 when the relative mouse mode serves the drag now or last pressed and its motion there has come by
 *  position alone, none of the mouse's own: its pointer moves by position (a pen, a touch screen, a remote
 *  desktop) and stops at the window's edge. Motion before the mode began (a slow frame) tells nothing either way.
 *  It holds past the drag's end, until the next press. */
int PlatDragMovesByPosition();
/** Returns 1 when the relative mouse mode serves the drag now or last pressed and it has had none of the mouse's
 *  own motion: it moves by position, or all of its motion came before the mode began (a slow frame) and its kind
 *  is not known. It holds past the drag's end, until the next press. */
int PlatDragMayMoveByPosition();
/** Reports the window's client size in pixels; 0 x 0 when there is no window. */
void PlatWindowClientSize(int *width, int *height);
