/** @file fuzz_d3dx.cpp Fuzzes image files (BMP, TGA, PNG, JPEG) through the utility layer's
 *  texture loader, into 32-bit and 16-bit textures. Small images also get their mip levels;
 *  large ones (a few run-length bytes can claim a million texels) one level, so that an input
 *  stays well inside the time limit under the sanitizers. */
#include "platform/d3dx/d3dx_texture.h"
#include "platform/gfx/gfx_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GfxRecordingDevice *device = new GfxRecordingDevice(64, 64);
    device->calls.clear();
    uint32_t *argb = nullptr, width = 0, height = 0;
    if (D3dxDecodeImage(data, (uint32_t)size, &argb, &width, &height, nullptr) != GFX_OK)
        return 0;
    D3dxFreeImage(argb);
    int small = (uint64_t)width * height <= 65536;
    const uint32_t formats[2] = {GFX_FMT_A8R8G8B8, GFX_FMT_A4R4G4B4};
    for (int i = 0; i < (small ? 2 : 1); i++) {
        GfxTexture *texture = nullptr;
        D3dxImageInfo info;
        if (D3dxCreateTextureFromFileInMemoryEx(device, data, (uint32_t)size, 0, 0, small ? 0 : 1, 0, formats[i],
                                                GFX_POOL_MANAGED, D3DX_FILTER_DEFAULT, D3DX_FILTER_DEFAULT, 0xFFFF00FFu,
                                                &info, nullptr, &texture) == GFX_OK)
            texture->Release();
    }
    return 0;
}
