/** @file mk_frame_device.cpp The frame's device steps: the graphics device on the program's
 *  window. The main loop reaches the device only through these, so that its tests can run the
 *  frame against steps of their own with no window at all. */
#include "engine/core/mk_frame.h"

#include "engine/core/mk_device.h"
#include "platform/window/plat_window.h"

static int MKFrameDeviceInit(int width, int height, int windowed, int colour_depth)
{
    SDL_Window *window = PlatWindowHandle();
    if (!window)
        return -1;
    return MKGraphicsInit(window, width, height, windowed, 0, (int)g_mkDevice.requestedRefresh, colour_depth) == 0 ? 0 : -1;
}

/** Every view draws alpha-tested (only texels with some alpha), writing colour but never the
 *  back buffer's alpha. */
static void MKFrameDeviceDrawStates()
{
    MKSetRenderState(GFX_RS_ALPHATESTENABLE, 1);
    MKSetRenderState(GFX_RS_ALPHAFUNC, GFX_CMP_GREATER);
    MKSetRenderState(GFX_RS_ALPHAREF, 0);
    MKSetRenderState(GFX_RS_COLORWRITEENABLE, GFX_COLORWRITE_RED | GFX_COLORWRITE_GREEN | GFX_COLORWRITE_BLUE);
}

static const MKFrameDevice frame_device_steps = {
    MKFrameDeviceInit,  MKCheckDevice,    MKPresent,          MKDeviceClear,
    MKDeviceBeginScene, MKDeviceEndScene, MKGraphicsShutdown, MKSetView,
    MKFrameDeviceDrawStates,
};

const MKFrameDevice *MKFrameDeviceSteps()
{
    return &frame_device_steps;
}
