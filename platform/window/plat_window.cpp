/** @file plat_window.cpp The program window over SDL2.
 *
 * SDL reports what happened to the window as events; the engine expects the messages a desktop
 * window procedure receives. The pump below turns each event into those messages and queues
 * them behind the ones the program posted itself, so the program sees one ordered stream:
 *
 * - focus gained or lost becomes WM_ACTIVATE (the high word marks a minimised window) with
 *   WM_ACTIVATEAPP; minimising and restoring become WM_SIZE followed by WM_ACTIVATE;
 * - a user resize is offered to the procedure as WM_SIZING on the client rectangle (the edge that
 *   moved more is the one dragged), and the window is set to the rectangle the procedure returns;
 * - mouse motion, buttons and wheel become the mouse messages with their key flags; leaving the
 *   client area while the window holds the capture is a mouse move to the point outside;
 * - in relative mouse mode (the pointer hidden, only the mouse's own motion counting) each motion
 *   moves a position of its own by as much as the mouse moved, and the mouse messages carry that
 *   position, inside the client area or far outside it. The motion is the device's own, as SDL's
 *   relative mode reads it: no edge of the window or the screen stops it, and none of it is lost
 *   while the program is slow to look, however far the mouse went in the meantime. (A hidden
 *   pointer put back in the window's middle at the window's edge, the way before, lost what the
 *   screen's edge stopped while a slow frame had not put it back yet.) Where SDL has no relative
 *   mode the hidden pointer is that way still. A pointer that moves by position (a pen, a touch
 *   screen, the pointer of a virtual machine or a remote desktop) brings no relative motion: the
 *   pointer is asked where it stands after each batch of events and where its button came up,
 *   and the change counts when no relative motion came for it (plat_drag_motion.h). Such a
 *   pointer stays within the window, and a place the program puts the pointer at is no motion;
 * - the picture keeps its shape in the window (bars where the shapes differ, as in full screen
 *   over a desktop of another shape), and mouse positions are moved off the bars so that the
 *   picture reads as filling the client area;
 * - the window manager's close request and Alt+F4 become a close, which the program may answer
 *   with a question of its own, and whose default handling destroys the window; SIGINT and SIGTERM
 *   (SDL turns both into SDL_QUIT, and only those: closing the last window does not) end the
 *   session, which destroys the window without asking.
 *
 * The queue itself needs no display, so the program's message handling can be driven in tests.
 */
#include "platform/window/plat_window.h"

#include "platform/window/plat_drag_motion.h"
#include "platform/window/plat_hidden_pointer.h"
#include "platform/window/plat_x11_pointer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

static SDL_Window *plat_window;
static int plat_window_destroyed;
static SDL_Cursor *plat_arrow_cursor; // freed by SDL when the video system shuts down
static PlatWindowProc plat_proc;
static std::deque<PlatMessage> plat_queue;
static std::mutex plat_queue_lock;
static int plat_capture;
static int plat_focused;
static int plat_minimised;
static int plat_mouse_x, plat_mouse_y;
enum PlatRelativeMode { PLAT_RELATIVE_OFF, PLAT_RELATIVE_DEVICE, PLAT_RELATIVE_HIDDEN };
static PlatRelativeMode plat_relative;       // how the relative mouse mode reads the motion, if it is on
static int plat_relative_x, plat_relative_y; // its position, in window pixels, unbounded
static PlatHiddenPointer plat_hidden;        // without SDL's relative mode: the hidden pointer
static PlatDragMotion plat_drag;             // with it: the motion counted, relative or by position
static bool plat_drag_counted;               // the relative mode serves the drag now or last pressed
static bool plat_release_known;              // with it: where the last button came up, window pixels
static int plat_release_x, plat_release_y;
static int plat_press_x, plat_press_y;     // client point of the last press outside the relative mode
constexpr int PLAT_RELATIVE_REACH = 30000; // keeps the position within a message's 16-bit words
static int plat_client_width, plat_client_height;
static int plat_picture_width, plat_picture_height; // the picture the window shows
static int plat_fullscreen;

void PlatSetWindowProc(PlatWindowProc proc)
{
    plat_proc = proc;
}

SDL_Window *PlatWindowHandle()
{
    return plat_window;
}

int PlatPostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard<std::mutex> hold(plat_queue_lock);
    plat_queue.push_back(PlatMessage{message, wParam, lParam});
    return 1;
}

void PlatPostQuitMessage(int code)
{
    PlatPostMessage(PLAT_WM_QUIT, (uintptr_t)code, 0);
}

intptr_t PlatSendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (plat_proc)
        return plat_proc(message, wParam, lParam);
    return PlatDefWindowProc(message, wParam, lParam);
}

intptr_t PlatDispatchMessage(const PlatMessage *message)
{
    return PlatSendMessage(message->message, message->wParam, message->lParam);
}

intptr_t PlatDefWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
        case PLAT_WM_CLOSE:
        case PLAT_WM_ENDSESSION:
            PlatDestroyWindow();
            return 0;
        case PLAT_WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == PLAT_SC_CLOSE)
                PlatSendMessage(PLAT_WM_CLOSE, 0, 0);
            else if ((wParam & 0xFFF0) == PLAT_SC_MINIMIZE && plat_window)
                SDL_MinimizeWindow(plat_window);
            return 0;
        case PLAT_WM_NCHITTEST:
            return PLAT_HTCLIENT;
        default:
            return 0;
    }
}

static intptr_t PlatPackPoint(int x, int y)
{
    return (intptr_t)(uint32_t)((uint32_t)(uint16_t)x | ((uint32_t)(uint16_t)y << 16));
}

static uintptr_t PlatMouseKeys()
{
    uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    uintptr_t keys = 0;
    if (buttons & SDL_BUTTON_LMASK)
        keys |= PLAT_MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        keys |= PLAT_MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        keys |= PLAT_MK_MBUTTON;
    return keys;
}

void PlatPictureRect(int width, int height, int pictureWidth, int pictureHeight, PlatRect *rect)
{
    *rect = PlatRect{0, 0, width, height};
    if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return;
    // Compare width / height with pictureWidth / pictureHeight without rounding.
    const int64_t across = (int64_t)width * pictureHeight, down = (int64_t)height * pictureWidth;
    if (across > down) {
        int shown = (int)(down / pictureHeight);
        rect->left = (width - shown) / 2;
        rect->right = rect->left + shown;
    } else if (down > across) {
        int shown = (int)(across / pictureWidth);
        rect->top = (height - shown) / 2;
        rect->bottom = rect->top + shown;
    }
}

int PlatFitWindow(int width, int height, int boundsWidth, int boundsHeight, int *outWidth, int *outHeight)
{
    *outWidth = width;
    *outHeight = height;
    if (width <= 0 || height <= 0 || boundsWidth <= 0 || boundsHeight <= 0 ||
        (width <= boundsWidth && height <= boundsHeight))
        return 0;
    PlatRect fit;
    PlatPictureRect(boundsWidth, boundsHeight, width, height, &fit);
    *outWidth = fit.right - fit.left;
    *outHeight = fit.bottom - fit.top;
    return 1;
}

/** Moves a window point off the bars: the picture is taken as stretched over the client area. */
static void PlatPointToClient(int x, int y, int *cx, int *cy)
{
    PlatRect picture;
    PlatPictureRect(plat_client_width, plat_client_height, plat_picture_width, plat_picture_height, &picture);
    const int w = picture.right - picture.left, h = picture.bottom - picture.top;
    *cx = w > 0 ? (int)((int64_t)(x - picture.left) * plat_client_width / w) : x;
    *cy = h > 0 ? (int)((int64_t)(y - picture.top) * plat_client_height / h) : y;
}

/** The inverse of PlatPointToClient. */
static void PlatClientToPoint(int cx, int cy, int *x, int *y)
{
    PlatRect picture;
    PlatPictureRect(plat_client_width, plat_client_height, plat_picture_width, plat_picture_height, &picture);
    *x = plat_client_width > 0 ? picture.left + (int)((int64_t)cx * (picture.right - picture.left) / plat_client_width)
                               : cx;
    *y = plat_client_height > 0 ? picture.top + (int)((int64_t)cy * (picture.bottom - picture.top) / plat_client_height)
                                : cy;
}

static void PlatPostActivate(int active)
{
    uintptr_t word = (active ? PLAT_WA_ACTIVE : PLAT_WA_INACTIVE) | ((uintptr_t)(plat_minimised ? 1 : 0) << 16);
    PlatPostMessage(PLAT_WM_ACTIVATE, word, 0);
    PlatPostMessage(PLAT_WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

/** Offers a user resize to the procedure and applies the rectangle it keeps. */
static void PlatOfferResize(int width, int height)
{
    PlatRect rect{0, 0, width, height};
    int dw = abs(width - plat_client_width), dh = abs(height - plat_client_height);
    uintptr_t edge = dw >= dh ? PLAT_WMSZ_RIGHT : PLAT_WMSZ_BOTTOM;
    PlatSendMessage(PLAT_WM_SIZING, edge, (intptr_t)&rect);
    int kept_width = rect.right - rect.left, kept_height = rect.bottom - rect.top;
    plat_client_width = width;
    plat_client_height = height;
    if (kept_width > 0 && kept_height > 0 && (kept_width != width || kept_height != height))
        SDL_SetWindowSize(plat_window, kept_width, kept_height);
    PlatPostMessage(PLAT_WM_SIZE, PLAT_SIZE_RESTORED, PlatPackPoint(width, height));
}

static void PlatTranslateWindowEvent(const SDL_WindowEvent &event)
{
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            plat_focused = 1;
            PlatPostActivate(1);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            plat_focused = 0;
            PlatPostActivate(0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            plat_minimised = 1;
            PlatPostMessage(PLAT_WM_SIZE, PLAT_SIZE_MINIMIZED, 0);
            PlatPostActivate(0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (!plat_minimised)
                break;
            plat_minimised = 0;
            PlatPostMessage(PLAT_WM_SIZE, PLAT_SIZE_RESTORED, PlatPackPoint(plat_client_width, plat_client_height));
            PlatPostActivate(plat_focused);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (plat_fullscreen) {
                // The desktop's size, not the user's: nothing to offer, the picture is scaled into it.
                plat_client_width = event.data1;
                plat_client_height = event.data2;
            } else if (!plat_minimised && (event.data1 != plat_client_width || event.data2 != plat_client_height)) {
                PlatOfferResize(event.data1, event.data2);
            }
            break;
        case SDL_WINDOWEVENT_ENTER:
            PlatPostMessage(PLAT_WM_SETCURSOR, 0, PLAT_HTCLIENT);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (plat_capture && !plat_relative) {
                int gx = 0, gy = 0, wx = 0, wy = 0;
                SDL_GetGlobalMouseState(&gx, &gy);
                SDL_GetWindowPosition(plat_window, &wx, &wy);
                PlatPointToClient(gx - wx, gy - wy, &plat_mouse_x, &plat_mouse_y);
                // Pointer already back on the client area edge: report it just outside.
                if (plat_mouse_x >= 0 && plat_mouse_y >= 0 && plat_mouse_x < plat_client_width &&
                    plat_mouse_y < plat_client_height)
                    plat_mouse_x = -1;
                PlatPostMessage(PLAT_WM_MOUSEMOVE, PlatMouseKeys(), PlatPackPoint(plat_mouse_x, plat_mouse_y));
            }
            break;
        case SDL_WINDOWEVENT_CLOSE:
            PlatPostMessage(PLAT_WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

/** Moves the relative position by a motion, within the reach of a message's words. */
static void PlatRelativeMove(int dx, int dy)
{
    plat_relative_x = std::clamp(plat_relative_x + dx, -PLAT_RELATIVE_REACH, PLAT_RELATIVE_REACH);
    plat_relative_y = std::clamp(plat_relative_y + dy, -PLAT_RELATIVE_REACH, PLAT_RELATIVE_REACH);
}

/** Relative mode: moves the relative position by the mouse's own motion, read from the device, or from the hidden
 *  pointer's moves to (x, y), window pixels. */
static void PlatRelativeMotion(const SDL_MouseMotionEvent &motion)
{
    if (plat_relative == PLAT_RELATIVE_DEVICE) {
        int dx = 0, dy = 0;
        PlatDragMotionRelative(plat_drag, motion.xrel, motion.yrel, &dx, &dy);
        PlatRelativeMove(dx, dy);
        return;
    }
    int w = 0, h = 0, dx = 0, dy = 0;
    SDL_GetWindowSize(plat_window, &w, &h);
    const bool back = PlatHiddenPointerMotion(plat_hidden, motion.x, motion.y, w, h, &dx, &dy);
    PlatRelativeMove(dx, dy);
    if (back)
        SDL_WarpMouseInWindow(plat_window, plat_hidden.backX, plat_hidden.backY);
}

/** Moves the relative position by a motion read from the pointer's position, and says so. */
static void PlatPostPositionMotion(int dx, int dy)
{
    if (!dx && !dy)
        return;
    PlatRelativeMove(dx, dy);
    PlatPointToClient(plat_relative_x, plat_relative_y, &plat_mouse_x, &plat_mouse_y);
    PlatPostMessage(PLAT_WM_MOUSEMOVE, PlatMouseKeys(), PlatPackPoint(plat_mouse_x, plat_mouse_y));
}

/** SDL's relative mode, after a batch of events: the motion of a pointer that moves by position, read where it
 *  stands. */
static void PlatFollowPointerPosition()
{
    int x = 0, y = 0, dx = 0, dy = 0;
    if (plat_relative != PLAT_RELATIVE_DEVICE || !PlatX11PointerPosition(plat_window, &x, &y))
        return;
    PlatDragMotionPosition(plat_drag, x, y, &dx, &dy);
    PlatPostPositionMotion(dx, dy);
}

/** SDL's relative mode, a button up: the motion by position up to where it came up counts before the release. The
 *  window system's own release event says where; the pointer asked now may have gone on since. */
static void PlatFollowReleasePosition()
{
    int x = plat_release_x, y = plat_release_y, dx = 0, dy = 0;
    const bool known = plat_release_known || PlatX11PointerPosition(plat_window, &x, &y);
    plat_release_known = false;
    if (!known)
        return;
    PlatDragMotionRelease(plat_drag, x, y, &dx, &dy);
    PlatPostPositionMotion(dx, dy);
}

static void PlatTranslateButton(const SDL_MouseButtonEvent &event, int down)
{
    uint32_t message;
    switch (event.button) {
        case SDL_BUTTON_LEFT:
            message = down ? PLAT_WM_LBUTTONDOWN : PLAT_WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT:
            message = down ? PLAT_WM_RBUTTONDOWN : PLAT_WM_RBUTTONUP;
            break;
        case SDL_BUTTON_MIDDLE:
            message = down ? PLAT_WM_MBUTTONDOWN : PLAT_WM_MBUTTONUP;
            break;
        default:
            return;
    }
    if (!down && plat_relative == PLAT_RELATIVE_DEVICE)
        PlatFollowReleasePosition();
    if (plat_relative)
        PlatPointToClient(plat_relative_x, plat_relative_y, &plat_mouse_x, &plat_mouse_y);
    else
        PlatPointToClient(event.x, event.y, &plat_mouse_x, &plat_mouse_y);
    if (down && !plat_relative) {
        plat_press_x = plat_mouse_x;
        plat_press_y = plat_mouse_y;
        plat_drag_counted = false; // a new drag, which the relative mode has not served (on a slow frame, never)
    }
    const uintptr_t keys = PlatMouseKeys();
    PlatPostMessage(message, keys, PlatPackPoint(plat_mouse_x, plat_mouse_y));
    // The drag is over: the mode ends with it, and the pointer goes back where the press began, before whatever
    // the mouse does next. A frame later (a slow frame is long) it would undo the mouse's way to the next control.
    if (!down && plat_relative && !(keys & (PLAT_MK_LBUTTON | PLAT_MK_RBUTTON | PLAT_MK_MBUTTON))) {
        PlatSetRelativeMouse(0);
        PlatWarpMouse(plat_press_x, plat_press_y);
        plat_mouse_x = plat_press_x;
        plat_mouse_y = plat_press_y;
    }
}

static void PlatTranslateEvent(const SDL_Event &event)
{
    switch (event.type) {
        case SDL_QUIT:
            if (plat_window && !plat_window_destroyed)
                PlatPostMessage(PLAT_WM_ENDSESSION, 1, 0);
            else
                PlatPostQuitMessage(0);
            break;
        case SDL_WINDOWEVENT:
            PlatTranslateWindowEvent(event.window);
            break;
        case SDL_MOUSEMOTION:
            if (plat_relative) {
                PlatRelativeMotion(event.motion);
                PlatPointToClient(plat_relative_x, plat_relative_y, &plat_mouse_x, &plat_mouse_y);
            } else {
                PlatPointToClient(event.motion.x, event.motion.y, &plat_mouse_x, &plat_mouse_y);
            }
            PlatPostMessage(PLAT_WM_MOUSEMOVE, PlatMouseKeys(), PlatPackPoint(plat_mouse_x, plat_mouse_y));
            break;
        case SDL_MOUSEBUTTONDOWN:
            PlatTranslateButton(event.button, 1);
            break;
        case SDL_MOUSEBUTTONUP:
            PlatTranslateButton(event.button, 0);
            break;
        case SDL_MOUSEWHEEL: {
            int gx = 0, gy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            uintptr_t word = PlatMouseKeys() | ((uintptr_t)(uint16_t)(int16_t)(event.wheel.y * 120) << 16);
            PlatPostMessage(PLAT_WM_MOUSEWHEEL, word, PlatPackPoint(gx, gy));
            break;
        }
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_F4 && (event.key.keysym.mod & KMOD_ALT))
                PlatPostMessage(PLAT_WM_SYSCOMMAND, PLAT_SC_CLOSE, 0);
            break;
        case SDL_SYSWMEVENT: {
            int x = 0, y = 0;
            if (PlatX11ButtonRelease(event, &x, &y)) {
                plat_release_known = true;
                plat_release_x = x;
                plat_release_y = y;
            }
            break;
        }
        case SDL_DROPFILE: {
            // Handed over at once: the path is SDL's and is freed straight after.
            const char *paths[1] = {event.drop.file};
            PlatDropFiles drop{paths, 1};
            PlatSendMessage(PLAT_WM_DROPFILES, (uintptr_t)&drop, 0);
            SDL_free(event.drop.file);
            break;
        }
        default:
            break;
    }
}

/** Turns every waiting SDL event into messages. */
static void PlatPumpEvents()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        PlatTranslateEvent(event);
    PlatFollowPointerPosition();
}

static int PlatTakeMessage(PlatMessage *out)
{
    std::lock_guard<std::mutex> hold(plat_queue_lock);
    if (plat_queue.empty())
        return 0;
    *out = plat_queue.front();
    plat_queue.pop_front();
    return 1;
}

int PlatPeekMessage(PlatMessage *out)
{
    if (PlatTakeMessage(out))
        return 1;
    PlatPumpEvents();
    return PlatTakeMessage(out);
}

int PlatGetMessage(PlatMessage *out)
{
    while (!PlatPeekMessage(out)) {
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 100))
                PlatTranslateEvent(event);
            PlatFollowPointerPosition();
        } else {
            SDL_Delay(10);
        }
    }
    return out->message != PLAT_WM_QUIT;
}

void PlatRequestGLDrawable()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

/** Starts of the video system tried before the program gives up on the display. */
static constexpr int PLAT_VIDEO_ATTEMPTS = 10;
static constexpr int PLAT_VIDEO_RETRY_MS = 200;

/** @return whether a video driver shows nothing on any screen. */
static int PlatDriverIsHeadless(const char *name)
{
    return name && (strcmp(name, "offscreen") == 0 || strcmp(name, "dummy") == 0);
}

/** Starts SDL's video system on a display the user can see. When the display refuses the
 *  connection SDL quietly falls back to a driver that draws nowhere, and the program would run
 *  on with no window; a busy display server does refuse a connection now and then, so such a
 *  start is undone and tried again a few times before the program gives up. A driver named in
 *  SDL_VIDEODRIVER (the tests ask for "offscreen") is taken as it is. Returns 1 or 0. */
static int PlatStartVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return 1;
    const char *requested = SDL_getenv("SDL_VIDEODRIVER");
    const bool takeAnyDriver = requested && *requested;
    // A close of the window is the window's message, which the program may answer with a question; SDL_QUIT is
    // left to the signals that end the session.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    for (int attempt = 0; attempt < PLAT_VIDEO_ATTEMPTS; attempt++) {
        if (attempt > 0)
            SDL_Delay(PLAT_VIDEO_RETRY_MS);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            continue;
        if (takeAnyDriver || !PlatDriverIsHeadless(SDL_GetCurrentVideoDriver()))
            return 1;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    fprintf(stderr, "Cannot open a window: no display could be reached\n");
    return 0;
}

int PlatCreateWindow(const char *title, int x, int y, int width, int height, int windowed)
{
    if (plat_window)
        return 0;
    if (!PlatStartVideo())
        return 0;
    PlatRequestGLDrawable();
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    int clientWidth = width, clientHeight = height;
    SDL_Rect usable, desktop;
    if (!windowed && SDL_GetDisplayBounds(0, &desktop) == 0) {
        // Placed over the whole display as well, for a desktop whose window manager (or none) does
        // not take the full-screen request.
        x = desktop.x;
        y = desktop.y;
        clientWidth = desktop.w;
        clientHeight = desktop.h;
    }
    if (windowed && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
        PlatFitWindow(width, height, usable.w, usable.h, &clientWidth, &clientHeight)) {
        fprintf(stderr, "A %d x %d window does not fit the %d x %d desktop: it opens at %d x %d, the picture scaled\n",
                width, height, usable.w, usable.h, clientWidth, clientHeight);
        x = usable.x + (usable.w - clientWidth) / 2;
        y = usable.y + (usable.h - clientHeight) / 2;
    }
    plat_window = SDL_CreateWindow(title ? title : "", x, y, clientWidth, clientHeight, flags);
    if (!plat_window) {
        fprintf(stderr, "Cannot create the window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    plat_window_destroyed = 0;
    plat_fullscreen = !windowed;
    plat_picture_width = width;
    plat_picture_height = height;
    // Full screen takes the desktop's size, which the window reports at once.
    SDL_GetWindowSize(plat_window, &plat_client_width, &plat_client_height);
    PlatMinMaxInfo limits{};
    PlatSendMessage(PLAT_WM_GETMINMAXINFO, 0, (intptr_t)&limits);
    if (limits.min_track_width > 0 && limits.min_track_height > 0)
        SDL_SetWindowMinimumSize(plat_window, limits.min_track_width, limits.min_track_height);
    return 1;
}

void PlatShowWindow()
{
    if (!plat_window || plat_window_destroyed)
        return;
    SDL_ShowWindow(plat_window);
    SDL_RaiseWindow(plat_window);
    SDL_SetWindowInputFocus(plat_window);
}

void PlatSetWindowTitle(const char *title)
{
    if (plat_window)
        SDL_SetWindowTitle(plat_window, title ? title : "");
}

void PlatDestroyWindow()
{
    if (plat_window_destroyed)
        return;
    plat_window_destroyed = 1;
    if (plat_window)
        SDL_HideWindow(plat_window);
    PlatSendMessage(PLAT_WM_DESTROY, 0, 0);
}

void PlatCloseWindow()
{
    if (plat_window)
        SDL_DestroyWindow(plat_window);
    plat_window = nullptr;
    plat_arrow_cursor = nullptr;
    plat_window_destroyed = 0;
    plat_capture = 0;
    plat_relative = PLAT_RELATIVE_OFF;
    plat_focused = 0;
    plat_minimised = 0;
    plat_fullscreen = 0;
    plat_picture_width = plat_picture_height = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit(); // also closes the desktop-bus connection SDL opened for the video system
    std::lock_guard<std::mutex> hold(plat_queue_lock);
    plat_queue.clear();
}

void PlatSetCapture()
{
    plat_capture = 1;
}

void PlatReleaseCapture()
{
    plat_capture = 0;
}

int PlatHasCapture()
{
    return plat_capture;
}

void PlatSetArrowCursor()
{
    if (!plat_window)
        return;
    if (!plat_arrow_cursor)
        plat_arrow_cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (plat_arrow_cursor)
        SDL_SetCursor(plat_arrow_cursor);
}

void PlatShowCursor(int show)
{
    if (plat_window)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void PlatWarpMouse(int x, int y)
{
    if (!plat_window)
        return;
    int wx = x, wy = y;
    PlatClientToPoint(x, y, &wx, &wy);
    SDL_WarpMouseInWindow(plat_window, wx, wy);
    if (plat_relative == PLAT_RELATIVE_DEVICE)
        PlatDragMotionWarp(plat_drag, wx, wy);
}

void PlatSetRelativeMouse(int on)
{
    if (!plat_window || (on != 0) == (plat_relative != PLAT_RELATIVE_OFF))
        return;
    if (!on) {
        if (plat_relative == PLAT_RELATIVE_DEVICE) {
            SDL_SetRelativeMouseMode(SDL_FALSE);
            PlatX11WatchButtons(false);
        }
        plat_relative = PLAT_RELATIVE_OFF;
        SDL_ShowCursor(SDL_ENABLE);
        return;
    }
    // The position starts where the pointer stands, as the last motion left it.
    PlatClientToPoint(plat_mouse_x, plat_mouse_y, &plat_relative_x, &plat_relative_y);
    PlatHiddenPointerStart(plat_hidden, plat_relative_x, plat_relative_y);
    plat_relative = SDL_SetRelativeMouseMode(SDL_TRUE) == 0 ? PLAT_RELATIVE_DEVICE : PLAT_RELATIVE_HIDDEN;
    plat_drag_counted = plat_relative == PLAT_RELATIVE_DEVICE;
    if (plat_drag_counted) {
        PlatDragMotionStart(plat_drag, plat_relative_x, plat_relative_y);
        plat_release_known = false;
        PlatX11WatchButtons(true);
    }
    SDL_ShowCursor(SDL_DISABLE);
}

int PlatRelativeMouseOn()
{
    return plat_relative != PLAT_RELATIVE_OFF ? 1 : 0;
}

int PlatDragMovesByPosition()
{
    return plat_drag_counted && plat_drag.byPosition ? 1 : 0;
}

int PlatDragMayMoveByPosition()
{
    return plat_drag_counted && !plat_drag.relative ? 1 : 0;
}

void PlatWindowClientSize(int *width, int *height)
{
    *width = 0;
    *height = 0;
    if (plat_window)
        SDL_GetWindowSize(plat_window, width, height);
}
