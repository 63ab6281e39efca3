/** @file probe_close_main.cpp probe_close WINDOW: asks an X window to close as a window manager does when its
 *  close button is pressed: a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind sent to the window itself. The
 *  end-to-end scripts run under an X server without a window manager, where nothing else sends that request
 *  (xdotool's windowclose destroys the window instead, which no program can answer with a question).
 *
 *  libX11 is looked up at run time, as the program looks it up: the probe links nothing of X. It exits 0 once the
 *  request is sent, 1 when the display or the library cannot be had, 2 on a bad window number. */
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

using OpenDisplay = Display *(*)(const char *);
using InternAtom = Atom (*)(Display *, const char *, Bool);
using SendEvent = Status (*)(Display *, Window, Bool, long, XEvent *);
using Flush = int (*)(Display *);
using CloseDisplay = int (*)(Display *);

template <class T>
T Find(void *library, const char *name)
{
    return reinterpret_cast<T>(dlsym(library, name));
}

} // namespace

int main(int argc, char **argv)
{
    char *end = nullptr;
    const unsigned long window = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
    if (window == 0 || !end || *end) {
        std::fprintf(stderr, "usage: probe_close WINDOW (an X window number)\n");
        return 2;
    }
    void *x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) {
        std::fprintf(stderr, "probe_close: no libX11: %s\n", dlerror());
        return 1;
    }
    const auto open = Find<OpenDisplay>(x11, "XOpenDisplay");
    const auto intern = Find<InternAtom>(x11, "XInternAtom");
    const auto send = Find<SendEvent>(x11, "XSendEvent");
    const auto flush = Find<Flush>(x11, "XFlush");
    const auto close = Find<CloseDisplay>(x11, "XCloseDisplay");
    Display *display = open && intern && send && flush && close ? open(nullptr) : nullptr;
    if (!display) {
        std::fprintf(stderr, "probe_close: cannot open the display\n");
        return 1;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = intern(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(intern(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = send(display, window, False, NoEventMask, &event);
    flush(display);
    close(display);
    return sent ? 0 : 1;
}
