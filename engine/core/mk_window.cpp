/** @file mk_window.cpp The window procedure of class "MKGraphics".
 *
 * It keeps the activation state that the message loop and the tick timer read, the mouse state
 * the pointer code reads, and tells the program when the pointer leaves or enters a desktop
 * window. While the pointer is over the client area the window holds the mouse capture, so that
 * leaving it is reported as a move outside and the program hears of it. In relative mouse mode the
 * position is the mouse's own motion added up, which may lie outside the client area without the
 * pointer having left: the pointer is hidden and the window keeps the mouse.
 *
 * Of the notices posted for other listeners (WM_USER + n) only WM_USER+4 (cursor visibility under
 * the cursor lock) and WM_USER+13 (video events) have a listener, so only those are posted.
 */
#include "engine/core/mk_main.h"

#include "engine/core/mk_device.h"
#include "platform/window/plat_window.h"

#include <cstdio>

static int window_activated_app;
static void (*window_drop_hook)(const char *path, int index, int count);
static void (*window_mouse_hook)(uintptr_t keys, int x, int y, int wheel);
static bool (*window_close_hook)();

void MKSetDropHook(void (*fn)(const char *path, int index, int count))
{
    window_drop_hook = fn; // the window always accepts dropped files
}

void MKSetMouseHook(void (*fn)(uintptr_t keys, int x, int y, int wheel))
{
    window_mouse_hook = fn;
}

void MKSetCloseHook(bool (*fn)())
{
    window_close_hook = fn;
}

static int16_t MKLowWord(uintptr_t value)
{
    return (int16_t)(value & 0xFFFF);
}

static int16_t MKHighWord(uintptr_t value)
{
    return (int16_t)((value >> 16) & 0xFFFF);
}

/** Keeps a window rectangle being dragged by one edge at the screen's aspect. */
static void MKWindowKeepAspect(uintptr_t edge, PlatRect *rect)
{
    const int32_t w = (int32_t)MKScreenWidth, h = (int32_t)MKScreenHeight;
    const int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (w <= 0 || h <= 0)
        return;
    switch (edge) {
        case PLAT_WMSZ_LEFT:
            rect->top = rect->bottom - width * h / w;
            break;
        case PLAT_WMSZ_RIGHT:
        case PLAT_WMSZ_BOTTOMLEFT:
        case PLAT_WMSZ_BOTTOMRIGHT:
            rect->bottom = rect->top + width * h / w;
            break;
        case PLAT_WMSZ_TOP:
        case PLAT_WMSZ_TOPLEFT:
            rect->left = rect->right - height * w / h;
            break;
        case PLAT_WMSZ_TOPRIGHT:
        case PLAT_WMSZ_BOTTOM:
            rect->right = rect->left + height * w / h;
            break;
        default:
            break;
    }
}

uint32_t MKMouseTakePresses()
{
    const uint32_t pressed = MKMouse.pressed;
    MKMouse.pressed = 0;
    return pressed;
}

uint32_t MKMouseTakeReleases()
{
    const uint32_t released = MKMouse.released;
    MKMouse.released = 0;
    return released;
}

/** Whether a client point lies in the client area. The window's own size counts, not the back
 *  buffer's: after a resize the two differ. Without a window the screen size stands in. */
static bool MKWindowPointInside(int x, int y)
{
    int width = 0, height = 0;
    PlatWindowClientSize(&width, &height);
    if (width <= 0 || height <= 0) {
        width = (int)MKScreenWidth;
        height = (int)MKScreenHeight;
    }
    return x >= 0 && x < width && y >= 0 && y < height;
}

static void MKWindowMouseMove(uintptr_t wParam, intptr_t lParam)
{
    const int x = MKLowWord((uintptr_t)lParam), y = MKHighWord((uintptr_t)lParam);
    const MKAppHooks *hooks = MKGetAppHooks();
    if (PlatRelativeMouseOn()) {
        MKMouse.x = x;
        MKMouse.y = y;
    } else if (!MKMouse.cursor_lock) {
        MKMouse.x = x;
        MKMouse.y = y;
        // A button held keeps the mouse with the window, which hears its release wherever it comes: a drag that
        // runs past the edge has not left, and goes on. (A camera pad's drag turns to the relative mode only once
        // a frame has seen its press; the motion before that must not end it.)
        const bool held = (wParam & (PLAT_MK_LBUTTON | PLAT_MK_RBUTTON | PLAT_MK_MBUTTON)) != 0;
        const bool inside = MKWindowPointInside(x, y);
        if (MKWindowed && inside) {
            if (hooks->AppSetMouseOutside)
                hooks->AppSetMouseOutside(0);
            if (!PlatHasCapture())
                PlatSetCapture();
        } else if (MKWindowed && held && PlatHasCapture()) {
            if (hooks->AppSetMouseOutside)
                hooks->AppSetMouseOutside(1);
        } else if (MKWindowed) {
            PlatReleaseCapture();
            if (hooks->AppMouseLeftWindow)
                hooks->AppMouseLeftWindow();
            if (hooks->AppSetMouseOutside)
                hooks->AppSetMouseOutside(1);
        }
    } else if (x != 320 || y != 240) {
        MKMouse.x += x - 320;
        MKMouse.y += y - 240;
        PlatWarpMouse(320, 240);
    }
    if (window_mouse_hook && (wParam & (PLAT_MK_LBUTTON | PLAT_MK_RBUTTON | PLAT_MK_MBUTTON)))
        window_mouse_hook(wParam, x, y, 0);
}

static void MKWindowButton(uint32_t bit, int down, uintptr_t wParam, intptr_t lParam)
{
    const int x = MKLowWord((uintptr_t)lParam), y = MKHighWord((uintptr_t)lParam);
    if (down) {
        // A press belongs to where it went down, which on a slow frame can be far from where the
        // pointer is when the frame reads it: keep the first press's own position.
        if (!MKMouse.pressed) {
            MKMouse.pressX = MKMouse.cursor_lock ? MKMouse.x : x;
            MKMouse.pressY = MKMouse.cursor_lock ? MKMouse.y : y;
        }
        MKMouse.buttons |= bit;
        MKMouse.pressed |= bit;
    } else {
        MKMouse.buttons &= ~bit;
        MKMouse.released |= bit;
        MKMouse.releaseX = MKMouse.cursor_lock ? MKMouse.x : x;
        MKMouse.releaseY = MKMouse.cursor_lock ? MKMouse.y : y;
    }
    if (!window_mouse_hook)
        return;
    if (down && MKMouse.buttons == bit)
        window_mouse_hook(wParam | 0x80000000u, x, y, 0);
    else if (!down && MKMouse.buttons == 0)
        window_mouse_hook(wParam | 0x40000000u, x, y, 0);
}

static void MKWindowDropFiles(const PlatDropFiles *drop)
{
    if (!window_drop_hook || !drop)
        return;
    for (int i = 0; i < drop->count; i++) {
        char path[256];
        snprintf(path, sizeof(path), "%s", drop->paths[i]);
        window_drop_hook(path, i, drop->count);
    }
}

static int MKWindowSwallowsCommand(uintptr_t command)
{
    return !MKWindowed && (command == PLAT_SC_SIZE || command == PLAT_SC_MOVE || command == PLAT_SC_MAXIMIZE ||
                           command == PLAT_SC_MONITORPOWER);
}

intptr_t MKWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
        case PLAT_WM_CLOSE:
            if (window_close_hook && window_close_hook())
                return 0;
            break;
        case PLAT_WM_DESTROY:
            PlatPostMessage(PLAT_WM_USER + 4, 0, 1);
            PlatPostQuitMessage(0);
            return 0;
        case PLAT_WM_SIZE:
            PlatPostMessage(PLAT_WM_USER + 4, 0, wParam == PLAT_SIZE_MINIMIZED || wParam == PLAT_SIZE_MAXHIDE);
            break;
        case PLAT_WM_ACTIVATE: {
            int inactive = (wParam & 0xFFFF) == PLAT_WA_INACTIVE || ((wParam >> 16) & 0xFFFF) != 0;
            PlatPostMessage(PLAT_WM_USER + 4, 0, inactive);
            MKSetInactive(inactive);
            if (inactive)
                MKSkinlActivation();
            break;
        }
        case PLAT_WM_ACTIVATEAPP:
            window_activated_app = 1;
            if (wParam)
                MKSetActivatedFlag();
            break;
        case PLAT_WM_SETCURSOR:
            if (MKArrowCursor)
                PlatSetArrowCursor();
            PlatShowCursor(1);
            break;
        case PLAT_WM_GETMINMAXINFO: {
            PlatMinMaxInfo *limits = (PlatMinMaxInfo *)lParam;
            if (limits) {
                limits->min_track_width = 640;
                limits->min_track_height = 480;
            }
            break;
        }
        case PLAT_WM_ERASEBKGND:
            return 1;
        case PLAT_WM_NCHITTEST:
            if (!MKWindowed)
                return PLAT_HTCLIENT;
            break;
        case PLAT_WM_SYSCOMMAND:
            if (MKWindowSwallowsCommand(wParam))
                return 0;
            break;
        case PLAT_WM_POWERBROADCAST:
            if (wParam == PLAT_PBT_APMQUERYSUSPEND)
                return PLAT_BROADCAST_QUERY_DENY;
            if (wParam == PLAT_PBT_APMRESUMESUSPEND)
                return 0;
            break;
        case PLAT_WM_SIZING:
            if (lParam)
                MKWindowKeepAspect(wParam, (PlatRect *)lParam);
            break;
        case PLAT_WM_ENTERSIZEMOVE:
            PlatPostMessage(PLAT_WM_USER + 4, 0, 1);
            break;
        case PLAT_WM_EXITSIZEMOVE:
            PlatPostMessage(PLAT_WM_USER + 4, 0, 0);
            break;
        case PLAT_WM_MOUSEMOVE:
            MKWindowMouseMove(wParam, lParam);
            break;
        case PLAT_WM_LBUTTONDOWN:
            MKWindowButton(1, 1, wParam, lParam);
            break;
        case PLAT_WM_LBUTTONUP:
            MKWindowButton(1, 0, wParam, lParam);
            break;
        case PLAT_WM_RBUTTONDOWN:
            MKWindowButton(2, 1, wParam, lParam);
            break;
        case PLAT_WM_RBUTTONUP:
            MKWindowButton(2, 0, wParam, lParam);
            break;
        case PLAT_WM_MBUTTONDOWN:
            MKWindowButton(4, 1, wParam, lParam);
            break;
        case PLAT_WM_MBUTTONUP:
            MKWindowButton(4, 0, wParam, lParam);
            break;
        case PLAT_WM_MOUSEWHEEL:
            MKMouse.wheel += MKHighWord(wParam);
            if (window_mouse_hook)
                window_mouse_hook((uintptr_t)(uint16_t)MKLowWord(wParam), MKLowWord((uintptr_t)lParam),
                                  MKHighWord((uintptr_t)lParam), MKHighWord(wParam));
            break;
        case PLAT_WM_DROPFILES:
            MKWindowDropFiles((const PlatDropFiles *)wParam);
            return 0;
        case PLAT_WM_USER + 4:
            if (MKMouse.cursor_lock)
                PlatShowCursor(lParam != 0);
            break;
        case PLAT_WM_USER + 13:
            MKVideoPollEvents();
            break;
        default:
            break;
    }
    return PlatDefWindowProc(message, wParam, lParam);
}
