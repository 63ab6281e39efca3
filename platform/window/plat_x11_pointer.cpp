/** @file plat_x11_pointer.cpp Where the X pointer stands while SDL's relative mode hides it.
 *
 * The pointer is asked through libX11, which SDL has loaded for its own X driver; it is looked up when first
 * needed, so the program neither links it nor needs it under another window system.
 */
#include "platform/window/plat_x11_pointer.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
using PlatXQueryPointer = Bool (*)(Display *, Window, Window *, Window *, int *, int *, int *, int *, unsigned int *);

static PlatXQueryPointer PlatFindQueryPointer()
{
    static bool looked;
    static PlatXQueryPointer query;
    if (!looked) {
        looked = true;
        void *library = SDL_LoadObject("libX11.so.6");
        if (library)
            query = (PlatXQueryPointer)SDL_LoadFunction(library, "XQueryPointer");
    }
    return query;
}
#endif

bool PlatX11PointerPosition(SDL_Window *window, int *x, int *y)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    const PlatXQueryPointer query = PlatFindQueryPointer();
    Window root, child;
    int rootX, rootY;
    unsigned int mask;
    return query && query(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, x, y, &mask);
#else
    (void)window;
    (void)x;
    (void)y;
    return false;
#endif
}

void PlatX11WatchButtons(bool on)
{
    SDL_EventState(SDL_SYSWMEVENT, on ? SDL_ENABLE : SDL_DISABLE);
}

bool PlatX11ButtonRelease(const SDL_Event &event, int *x, int *y)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent &xevent = event.syswm.msg->msg.x11.event;
    if (xevent.type != ButtonRelease || xevent.xbutton.button > Button3)
        return false; // the wheel's notches come as buttons too
    *x = xevent.xbutton.x;
    *y = xevent.xbutton.y;
    return true;
#else
    (void)event;
    (void)x;
    (void)y;
    return false;
#endif
}
