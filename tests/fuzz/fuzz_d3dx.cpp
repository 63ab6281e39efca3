/** @file fuzz_d3dx.cpp Fuzzes image files (BMP, TGA, PNG, JPEG) through the utility layer's
 *  texture loader, into 32-bit and 16-bit textures with their mip levels.
 *
 *  A few run-length bytes can claim an image of millions of texels, which takes the decoder,
 *  the resampler and the sanitizers seconds to fill; the fuzzer then spends its time filling
 *  texels and learns nothing from it. So the header is read first, and an image larger than
 *  kMostTexels that the decoder would accept (both sides within its 2048 limit) is left out:
 *  its header, checked by the same decoder on the smaller images, is all that differs. Larger
 *  sides still go through, as the decoder refuses them before it reads a texel. */
#include "platform/d3dx/d3dx_texture.h"
#include "platform/gfx/gfx_common.h"

static constexpr uint64_t kMostTexels = 256 * 256;
static constexpr uint32_t kDecoderSide = 2048; ///< the decoder's own limit

static uint32_t Le16(const uint8_t *p) { return p[0] | (uint32_t)p[1] << 8; }
static uint32_t Be16(const uint8_t *p) { return (uint32_t)p[0] << 8 | p[1]; }
static uint32_t Be32(const uint8_t *p) { return Be16(p) << 16 | Be16(p + 2); }
static uint32_t Side(int32_t v) { return v < 0 ? 0u - (uint32_t)v : (uint32_t)v; }

/** The size an image's header claims, told apart as the loader does; 0 when the header does not say. */
static int ClaimedSize(const uint8_t *p, size_t size, uint32_t *w, uint32_t *h)
{
    if (size >= 26 && p[0] == 'B' && p[1] == 'M') {
        if (Le16(p + 14) == 12) { // the oldest header keeps 16-bit sides
            *w = Le16(p + 18), *h = Le16(p + 20);
        } else {
            *w = Side((int32_t)(Le16(p + 18) | Le16(p + 20) << 16)), *h = Side((int32_t)(Le16(p + 22) | Le16(p + 24) << 16));
        }
        return 1;
    }
    if (size >= 24 && p[0] == 0x89 && p[1] == 'P') {
        *w = Be32(p + 16), *h = Be32(p + 20);
        return 1;
    }
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xD8) {
        for (size_t at = 2; at + 9 <= size;) { // the first frame header names the sides
            if (p[at] != 0xFF) return 0;
            uint8_t marker = p[at + 1];
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                *h = Be16(p + at + 5), *w = Be16(p + at + 7);
                return 1;
            }
            at += 2 + Be16(p + at + 2);
        }
        return 0;
    }
    if (size >= 18) {
        *w = Le16(p + 12), *h = Le16(p + 14);
        return 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GfxRecordingDevice *device = new GfxRecordingDevice(64, 64);
    uint32_t w = 0, h = 0;
    if (ClaimedSize(data, size, &w, &h) && w <= kDecoderSide && h <= kDecoderSide && (uint64_t)w * h > kMostTexels)
        return 0;
    device->calls.clear();
    const uint32_t formats[2] = {GFX_FMT_A8R8G8B8, GFX_FMT_A4R4G4B4};
    for (uint32_t format : formats) {
        GfxTexture *texture = nullptr;
        D3dxImageInfo info;
        if (D3dxCreateTextureFromFileInMemoryEx(device, data, (uint32_t)size, 0, 0, 0, 0, format, GFX_POOL_MANAGED,
                                                D3DX_FILTER_DEFAULT, D3DX_FILTER_DEFAULT, 0xFFFF00FFu, &info, nullptr,
                                                &texture) != GFX_OK)
            return 0; // refused: the same for either format
        texture->Release();
    }
    return 0;
}
