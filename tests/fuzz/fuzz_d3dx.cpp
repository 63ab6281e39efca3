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

#include <algorithm>
#include <cstring>

static constexpr uint64_t kMostTexels = 256 * 256;
static constexpr uint32_t kDecoderSide = 2048; ///< the decoder's own limit

static uint32_t Le16(const uint8_t *p)
{
    return p[0] | (uint32_t)p[1] << 8;
}
static uint32_t Be16(const uint8_t *p)
{
    return (uint32_t)p[0] << 8 | p[1];
}
static uint32_t Be32(const uint8_t *p)
{
    return Be16(p) << 16 | Be16(p + 2);
}
static uint32_t Side(uint32_t v)
{
    return v & 0x80000000u ? 0u - v : v;
}

/** Texels of a size the decoder would fill (both sides within its limit), else 0. */
static uint64_t Filled(uint32_t w, uint32_t h)
{
    return w <= kDecoderSide && h <= kDecoderSide ? (uint64_t)w * h : 0;
}

/** The JPEG frame header's size, found by walking the segments before it; 0 when there is none. */
static uint64_t JpegTexels(const uint8_t *p, size_t size)
{
    for (size_t at = 2; at + 9 <= size;) {
        if (p[at] != 0xFF)
            return 0;
        uint8_t marker = p[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return Filled(Be16(p + at + 7), Be16(p + at + 5));
        at += 2 + Be16(p + at + 2);
    }
    return 0;
}

/** The most texels a header claims as any of the four kinds. The decoder tries the kinds in turn and
 *  reads a short file as if zeros followed, so the header is read the same way. */
static uint64_t ClaimedTexels(const uint8_t *data, size_t size)
{
    uint8_t p[32] = {};
    std::memcpy(p, data, size < sizeof p ? size : sizeof p);
    uint64_t most = Filled(Le16(p + 12), Le16(p + 14)); // TGA, the kind tried last
    if (p[0] == 'B' && p[1] == 'M')
        most = std::max(most, Le16(p + 14) == 12 ? Filled(Le16(p + 18), Le16(p + 20))
                                                 : Filled(Side(Le16(p + 18) | Le16(p + 20) << 16),
                                                          Side(Le16(p + 22) | Le16(p + 24) << 16)));
    if (p[0] == 0x89 && p[1] == 'P')
        most = std::max(most, Filled(Be32(p + 16), Be32(p + 20)));
    if (p[0] == 0xFF && p[1] == 0xD8)
        most = std::max(most, JpegTexels(data, size));
    return most;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GfxRecordingDevice *device = new GfxRecordingDevice(64, 64);
    if (ClaimedTexels(data, size) > kMostTexels)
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
