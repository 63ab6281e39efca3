/** @file fuzz_d3dx.cpp Fuzzes image files (BMP, TGA, PNG, JPEG) through the utility layer's
 *  texture loader, into 32-bit and 16-bit textures with mip levels. */
#include "platform/d3dx/d3dx_texture.h"
#include "platform/gfx/gfx_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GfxRecordingDevice *device = new GfxRecordingDevice(64, 64);
    device->calls.clear();
    const uint32_t formats[2] = {GFX_FMT_A8R8G8B8, GFX_FMT_A4R4G4B4};
    for (uint32_t format : formats) {
        GfxTexture *texture = nullptr;
        D3dxImageInfo info;
        if (D3dxCreateTextureFromFileInMemoryEx(device, data, (uint32_t)size, 0, 0, 0, 0, format, GFX_POOL_MANAGED,
                                                D3DX_FILTER_DEFAULT, D3DX_FILTER_DEFAULT, 0xFFFF00FFu, &info, nullptr,
                                                &texture) == GFX_OK)
            texture->Release();
    }
    return 0;
}
