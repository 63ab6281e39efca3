/** @file probe_input_main.cpp probe_input SECONDS: opens a window named "InputProbe" and, each
 *  frame, prints the engine scan codes pressed in that frame as "pressed 0x1e" lines, until the
 *  time is up or the window is closed. The end-to-end input test drives it with xdotool. */
#include "engine/core/mk_input.h"
#include "engine/core/mk_main.h"
#include "platform/window/plat_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

static int probe_closed;

static intptr_t ProbeWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == PLAT_WM_ACTIVATE)
        MKSetInactive((wParam & 0xFFFF) == PLAT_WA_INACTIVE);
    if (message == PLAT_WM_CLOSE || message == PLAT_WM_DESTROY)
        probe_closed = 1;
    return PlatDefWindowProc(message, wParam, lParam);
}

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    PlatSetWindowProc(ProbeWindowProc);
    if (!PlatCreateWindow("InputProbe", 100, 100, 320, 240, 1))
        return 1;
    PlatShowWindow();
    MKInputDeviceHook(PlatWindowHandle());
    printf("ready\n");
    fflush(stdout);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!probe_closed && std::chrono::steady_clock::now() < end) {
        PlatMessage m;
        while (PlatPeekMessage(&m))
            if (m.message != PLAT_WM_QUIT)
                PlatDispatchMessage(&m);
        MKKeyboardRead();
        for (int k = 0; k < MK_KEY_COUNT; k++)
            if (MKKeyPressed[k])
                printf("pressed 0x%02x\n", k);
        fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    MKInputShutdown();
    MKInputReleaseMain();
    PlatCloseWindow();
    return 0;
}
