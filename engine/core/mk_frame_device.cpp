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
    return MKGraphicsInit(window, width, height, windowed, 0, (int)g_mkDevice.requestedRefresh, colour_depth) == 0 ? 0
                                                                                                                   : -1;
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

/** The shader mode needs vertex shaders 1.0 and pixel shaders 1.1; a device without them runs
 *  the fixed-function path, and the pixel-shader refusal is remembered. */
static void MKFrameDeviceShaderChecks()
{
    if (g_mkDevice.caps.vertexShaderVersion < GfxVertexShaderVersion(1, 0))
        MKSetShaderMode(0);
    if (g_mkShaderMode && g_mkDevice.caps.pixelShaderVersion < GfxPixelShaderVersion(1, 1)) {
        MKShadersRefused = 1;
        MKSetShaderMode(0);
    }
}

/** In the shader mode the programs compute their own texture coordinates: every stage reads set 0
 *  untransformed, and register c0 holds the constants every program expects. */
static void MKFrameDeviceShaderStages()
{
    if (!g_mkShaderMode || !g_pD3DDevice)
        return;
    for (uint32_t stage = 0; stage < 4; stage++) {
        g_pD3DDevice->SetTextureStageState(stage, GFX_TSS_TEXCOORDINDEX, 0);
        g_pD3DDevice->SetTextureStageState(stage, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_DISABLE);
    }
    static const float constants[4] = {0.0f, 2.0f, 0.5f, 1.0f};
    g_pD3DDevice->SetVertexShaderConstant(0, constants, 1);
}

static const MKFrameDevice frame_device_steps = {
    MKFrameDeviceInit,         MKCheckDevice,       MKPresent, MKDeviceClear,           MKDeviceBeginScene,
    MKDeviceEndScene,          MKGraphicsShutdown,  MKSetView, MKFrameDeviceDrawStates, MKFrameDeviceShaderChecks,
    MKFrameDeviceShaderStages, MKDeviceSubmitDraws,
};

const MKFrameDevice *MKFrameDeviceSteps()
{
    return &frame_device_steps;
}
