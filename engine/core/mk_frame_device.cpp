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
    return MKGraphicsInit(window, width, height, windowed, 0, (int)MKFrameRefresh, colour_depth) == 0 ? 0 : -1;
}

static int MKFrameDeviceClear(int target, uint32_t colour)
{
    MKClearTarget = target;
    return MKDeviceClear(colour);
}

static const MKFrameDevice frame_device_steps = {
    MKFrameDeviceInit,  MKCheckDevice,      MKPresent,          MKFrameDeviceClear,
    MKDeviceBeginScene, MKDeviceEndScene,   MKGraphicsShutdown,
};

const MKFrameDevice *MKFrameDeviceSteps()
{
    return &frame_device_steps;
}
