/** @file d3dx_envmap.h Drawing the six faces of a cube texture as render targets.
 *
 * The renderer owns a depth surface of the cube's edge, so a face pass does not disturb the
 * screen's depth buffer. BeginCube remembers the device's render target, depth surface and
 * viewport; each Face makes one face the target (with the renderer's depth) and a viewport of the
 * whole face; End puts back what BeginCube found.
 */
#pragma once

#include <cstdint>

#include "platform/gfx/gfx_device.h"

class D3dxRenderToEnvMap {
public:
    ~D3dxRenderToEnvMap();
    GfxResult BeginCube(GfxTexture *cube);
    GfxResult Face(uint32_t face);
    GfxResult End();
    void Release();

    GfxDevice *device = nullptr;
    uint32_t edge = 0, format = 0, depthFormat = 0;
    GfxSurface *depth = nullptr;

private:
    GfxTexture *cube_ = nullptr;
    GfxSurface *savedTarget_ = nullptr, *savedDepth_ = nullptr;
    GfxViewport savedViewport_{};
};

/** Makes a renderer for cubes of the given edge and format; with depth on it makes its own depth
 *  surface of depthFormat. Returns GFX_OK with *out set, or the device's failure. */
GfxResult D3dxCreateRenderToEnvMap(GfxDevice *device, uint32_t edge, uint32_t format, int depth, uint32_t depthFormat,
                                   D3dxRenderToEnvMap **out);
