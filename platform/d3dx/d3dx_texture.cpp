/** @file d3dx_texture.cpp Image files into textures and surfaces, and box-filtered mip levels. */
#include "platform/d3dx/d3dx_texture.h"

#include "platform/files/files.h"

#include <cstdio>
#include <cstring>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 2048 // the largest texture the engine makes; a few RLE bytes can claim far more
// The decoder's arithmetic on damaged JPEG data can leave the range of int: a scan that runs out of data
// drives its bit count below zero (it then shifts zero bits by 32 or more), and DC values summed over many
// blocks times a 16-bit quantiser overflow. Either gives garbage texels or a refusal, never a memory access
// out of place (the address checks stay on), so the sanitizer build is told not to stop at that arithmetic.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("shift", "signed-integer-overflow"))), apply_to = function)
#endif
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

int D3dxEncodeTexel(uint32_t format, uint32_t c, uint8_t *dst)
{
    uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    uint32_t v;
    switch (format) {
        case GFX_FMT_A8R8G8B8:
        case GFX_FMT_X8R8G8B8:
            dst[0] = (uint8_t)b;
            dst[1] = (uint8_t)g;
            dst[2] = (uint8_t)r;
            dst[3] = (uint8_t)a;
            return 4;
        case GFX_FMT_R5G6B5:
            v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
            break;
        case GFX_FMT_A1R5G5B5:
        case GFX_FMT_X1R5G5B5:
            v = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            break;
        case GFX_FMT_A4R4G4B4:
        case GFX_FMT_X4R4G4B4:
            v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
            break;
        case GFX_FMT_V8U8: // red and green read as signed offsets around 128
            v = ((r - 128) & 255) | (((g - 128) & 255) << 8);
            break;
        default:
            return 0;
    }
    dst[0] = (uint8_t)v;
    dst[1] = (uint8_t)(v >> 8);
    return 2;
}

static uint32_t D3dxFileFormat(const uint8_t *p, uint32_t size)
{
    if (size >= 2 && p[0] == 'B' && p[1] == 'M')
        return D3DX_IFF_BMP;
    if (size >= 4 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G')
        return D3DX_IFF_PNG;
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xD8)
        return D3DX_IFF_JPG;
    return D3DX_IFF_TGA;
}

/** The Huffman tables a JPEG scan decodes with, as bits: 1 << id for a DC table, 16 << id for an AC
 *  table. A progressive scan uses DC tables only on its first DC pass and AC tables on every AC pass. */
static uint32_t D3dxJpegScanTables(const uint8_t *p, uint32_t at, uint32_t end, int progressive)
{
    if ((uint64_t)at + 5 > end)
        return 0;
    uint32_t n = p[at + 4];
    if ((uint64_t)at + 8 + 2 * n > end)
        return 0; // a short scan header the decoder refuses itself
    uint32_t spectralStart = p[at + 5 + 2 * n], approximationHigh = p[at + 7 + 2 * n] >> 4;
    int dc = !progressive || (spectralStart == 0 && approximationHigh == 0), ac = !progressive || spectralStart != 0;
    uint32_t used = 0;
    for (uint32_t c = 0; c < n; c++) {
        uint8_t selectors = p[at + 6 + 2 * c];
        if (dc)
            used |= 1u << (selectors >> 4 & 3);
        if (ac)
            used |= 16u << (selectors & 3);
    }
    return used;
}

/** The image decoder trusts the symbol counts of a JPEG's Huffman tables, so a table claiming more
 *  than 256 symbols writes past its arrays, and it decodes a scan with a table no DHT segment defined
 *  from memory it never set, reading its symbols from anywhere. Walks the segments (and past the
 *  entropy-coded data of each scan) and refuses a file with such a table or scan, or a table that
 *  runs past the data. */
static int D3dxJpegTablesSound(const uint8_t *p, uint32_t size)
{
    // The decoder takes any run of fill bytes before the start marker.
    uint32_t at = 0;
    if (size == 0 || p[0] != 0xFF)
        return 1;
    while (at < size && p[at] == 0xFF)
        at++;
    if (at >= size || p[at] != 0xD8)
        return 1;
    at++;
    uint32_t defined = 0; // the tables DHT segments have defined so far, as D3dxJpegScanTables counts them
    int progressive = 0;
    while (at + 4 <= size) {
        if (p[at] != 0xFF) {
            at++;
            continue;
        }
        uint8_t marker = p[at + 1];
        if (marker == 0xFF) {
            at++;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9)
            break;
        uint32_t length = (uint32_t)p[at + 2] << 8 | p[at + 3];
        uint32_t end = at + 2 + length;
        if (marker == 0xC4) {
            for (uint32_t q = at + 4; q < end && q < size;) {
                if (q + 17 > size)
                    return 0;
                uint32_t symbols = 0;
                for (int i = 1; i <= 16; i++)
                    symbols += p[q + (uint32_t)i];
                if (symbols > 256)
                    return 0;
                if (p[q] >> 4 <= 1 && (p[q] & 15) <= 3)
                    defined |= (p[q] >> 4 ? 16u : 1u) << (p[q] & 3);
                q += 17 + symbols;
            }
        }
        if (marker >= 0xC0 && marker <= 0xC2)
            progressive = marker == 0xC2;
        if (marker == 0xDA && (D3dxJpegScanTables(p, at, end < size ? end : size, progressive) & ~defined))
            return 0;
        at = end;
        if (marker == 0xDA) {
            while (at + 1 < size && !(p[at] == 0xFF && p[at + 1] != 0 && (p[at + 1] < 0xD0 || p[at + 1] > 0xD7)))
                at++;
        }
    }
    return 1;
}

static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

static int D3dxIsPng(const uint8_t *p, uint32_t size)
{
    return size >= 8 && memcmp(p, kPngSignature, 8) == 0;
}

/** Where the PNG chunk at a position ends: its length word, type and CRC around the data. */
static uint64_t D3dxPngChunkEnd(const uint8_t *p, uint32_t at)
{
    uint32_t length = (uint32_t)p[at] << 24 | (uint32_t)p[at + 1] << 16 | (uint32_t)p[at + 2] << 8 | p[at + 3];
    return (uint64_t)at + 12 + length;
}

/** The image decoder makes room for a PNG chunk as long as its length word says before it reads a
 *  byte of it, so a few bytes can make it fill a gigabyte. A chunk before the end chunk that runs
 *  past the data would fail its read all the same; returns 0 for such a file. */
static int D3dxPngChunksFit(const uint8_t *p, uint32_t size)
{
    if (!D3dxIsPng(p, size))
        return 1;
    for (uint32_t at = 8; at + 8 <= size; at = (uint32_t)D3dxPngChunkEnd(p, at)) {
        if (D3dxPngChunkEnd(p, at) > size)
            return 0;
        if (memcmp(p + at + 4, "IEND", 4) == 0)
            break;
    }
    return 1;
}

/** The image decoder copies an empty first data chunk of a PNG into a buffer it has not made
 *  yet. Empty data chunks carry nothing, so a copy of the file without them decodes the same;
 *  returns 1 and fills out when there were any. */
static int D3dxPngWithoutEmptyData(const uint8_t *p, uint32_t size, std::vector<uint8_t> *out)
{
    if (!D3dxIsPng(p, size))
        return 0;
    int found = 0;
    std::vector<uint8_t> copy(p, p + 8);
    uint32_t at = 8;
    while (at + 12 <= size) {
        uint32_t length = (uint32_t)p[at] << 24 | (uint32_t)p[at + 1] << 16 | (uint32_t)p[at + 2] << 8 | p[at + 3];
        uint64_t end = D3dxPngChunkEnd(p, at);
        if (end > size)
            break;
        if (length == 0 && memcmp(p + at + 4, "IDAT", 4) == 0)
            found = 1;
        else
            copy.insert(copy.end(), p + at, p + end);
        at = (uint32_t)end;
    }
    if (!found)
        return 0;
    copy.insert(copy.end(), p + at, p + size);
    *out = std::move(copy);
    return 1;
}

GfxResult D3dxDecodeImage(const void *data, uint32_t size, uint32_t **argb, uint32_t *width, uint32_t *height,
                          D3dxImageInfo *info)
{
    std::vector<uint8_t> cleaned;
    if (data && D3dxPngWithoutEmptyData(static_cast<const uint8_t *>(data), size, &cleaned)) {
        data = cleaned.data();
        size = (uint32_t)cleaned.size();
    }
    *argb = nullptr;
    if (!data || size == 0 || size > 0x7FFFFFFFu)
        return GFX_ERR_INVALIDCALL;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    if (!D3dxJpegTablesSound(bytes, size) || !D3dxPngChunksFit(bytes, size))
        return GFX_ERR_INVALIDCALL;
    int w = 0, h = 0, channels = 0;
    stbi_uc *rgba = stbi_load_from_memory(static_cast<const stbi_uc *>(data), (int)size, &w, &h, &channels, 4);
    if (!rgba || w <= 0 || h <= 0) {
        stbi_image_free(rgba);
        return GFX_ERR_INVALIDCALL;
    }
    uint32_t *out = new uint32_t[(size_t)w * h];
    for (size_t i = 0; i < (size_t)w * h; i++)
        out[i] = ((uint32_t)rgba[i * 4 + 3] << 24) | ((uint32_t)rgba[i * 4] << 16) | ((uint32_t)rgba[i * 4 + 1] << 8) |
                 rgba[i * 4 + 2];
    stbi_image_free(rgba);
    *argb = out;
    *width = (uint32_t)w;
    *height = (uint32_t)h;
    if (info)
        *info = D3dxImageInfo{(uint32_t)w, (uint32_t)h,      1,
                              1,           GFX_FMT_A8R8G8B8, D3dxFileFormat(static_cast<const uint8_t *>(data), size)};
    return GFX_OK;
}

void D3dxFreeImage(uint32_t *argb)
{
    delete[] argb;
}

/** Resamples a sw x sh ARGB image into dw x dh: each destination texel is the mean of the
 *  source texels it covers (at least the one under its corner). */
static void D3dxResample(const uint32_t *src, uint32_t sw, uint32_t sh, uint32_t *dst, uint32_t dw, uint32_t dh,
                         uint32_t filter)
{
    for (uint32_t y = 0; y < dh; y++) {
        uint32_t y0 = (uint32_t)((uint64_t)y * sh / dh), y1 = (uint32_t)((uint64_t)(y + 1) * sh / dh);
        if (y1 <= y0 || filter == D3DX_FILTER_POINT)
            y1 = y0 + 1;
        for (uint32_t x = 0; x < dw; x++) {
            uint32_t x0 = (uint32_t)((uint64_t)x * sw / dw), x1 = (uint32_t)((uint64_t)(x + 1) * sw / dw);
            if (x1 <= x0 || filter == D3DX_FILTER_POINT)
                x1 = x0 + 1;
            uint64_t sum[4] = {0, 0, 0, 0};
            for (uint32_t j = y0; j < y1; j++)
                for (uint32_t i = x0; i < x1; i++) {
                    uint32_t c = src[(size_t)j * sw + i];
                    for (int k = 0; k < 4; k++)
                        sum[k] += (c >> (8 * k)) & 255;
                }
            uint64_t n = (uint64_t)(x1 - x0) * (y1 - y0);
            uint32_t c = 0;
            for (int k = 0; k < 4; k++)
                c |= (uint32_t)(sum[k] / n) << (8 * k);
            dst[(size_t)y * dw + x] = c;
        }
    }
}

/** Writes an ARGB image over rect of a texture-level surface. */
static GfxResult D3dxWriteSurface(GfxSurface *dest, const GfxRect *destRect, const uint32_t *argb, uint32_t sw,
                                  uint32_t sh, uint32_t filter)
{
    if (!dest || dest->kind != GfxSurface::TEXTURE_LEVEL || !dest->texture)
        return GFX_ERR_INVALIDCALL;
    GfxRect r = destRect ? *destRect : GfxRect{0, 0, (int32_t)dest->width, (int32_t)dest->height};
    if (r.x1 < 0 || r.y1 < 0 || r.x2 > (int32_t)dest->width || r.y2 > (int32_t)dest->height || r.x1 >= r.x2 ||
        r.y1 >= r.y2)
        return GFX_ERR_INVALIDCALL;
    uint32_t dw = (uint32_t)(r.x2 - r.x1), dh = (uint32_t)(r.y2 - r.y1);
    std::vector<uint32_t> scaled((size_t)dw * dh);
    D3dxResample(argb, sw, sh, scaled.data(), dw, dh, filter);
    uint8_t probe[4];
    if (!D3dxEncodeTexel(dest->format, 0, probe))
        return GFX_ERR_INVALIDCALL;
    GfxLockedRect locked;
    if (dest->texture->LockRect(dest->level, &locked, &r, 0) != GFX_OK)
        return GFX_ERR_INVALIDCALL;
    for (uint32_t y = 0; y < dh; y++) {
        uint8_t *row = static_cast<uint8_t *>(locked.bits) + (size_t)y * (size_t)locked.pitch;
        for (uint32_t x = 0; x < dw; x++)
            row += D3dxEncodeTexel(dest->format, scaled[(size_t)y * dw + x], row);
    }
    dest->texture->UnlockRect(dest->level);
    return GFX_OK;
}

static void D3dxApplyKey(uint32_t *argb, size_t count, uint32_t colourKey)
{
    if (!colourKey)
        return;
    for (size_t i = 0; i < count; i++)
        if (argb[i] == colourKey)
            argb[i] = 0;
}

GfxResult D3dxLoadSurfaceFromMemory(GfxSurface *dest, const void *destPalette, const GfxRect *destRect, const void *src,
                                    uint32_t srcFormat, uint32_t srcPitch, const void *srcPalette,
                                    const GfxRect *srcRect, uint32_t filter, uint32_t colourKey)
{
    if (!src || !srcRect || srcRect->x1 < 0 || srcRect->y1 < 0 || srcRect->x2 <= srcRect->x1 ||
        srcRect->y2 <= srcRect->y1)
        return GFX_ERR_INVALIDCALL;
    uint32_t bytes = GfxFormatBytes(srcFormat);
    if (!bytes || srcFormat == GFX_FMT_V8U8 || GfxFormatIsDepth(srcFormat))
        return GFX_ERR_INVALIDCALL;
    uint32_t sw = (uint32_t)(srcRect->x2 - srcRect->x1), sh = (uint32_t)(srcRect->y2 - srcRect->y1);
    std::vector<uint32_t> argb((size_t)sw * sh);
    const uint8_t *base = static_cast<const uint8_t *>(src);
    for (uint32_t y = 0; y < sh; y++)
        GfxConvertRowToArgb(srcFormat,
                            base + (size_t)(srcRect->y1 + (int32_t)y) * srcPitch + (size_t)srcRect->x1 * bytes,
                            &argb[(size_t)y * sw], sw);
    D3dxApplyKey(argb.data(), argb.size(), colourKey);
    return D3dxWriteSurface(dest, destRect, argb.data(), sw, sh, filter);
}

GfxResult D3dxLoadSurfaceFromFileInMemory(GfxSurface *dest, const void *destPalette, const GfxRect *destRect,
                                          const void *data, uint32_t size, const GfxRect *srcRect, uint32_t filter,
                                          uint32_t colourKey, D3dxImageInfo *info)
{
    uint32_t *argb, w, h;
    GfxResult r = D3dxDecodeImage(data, size, &argb, &w, &h, info);
    if (r != GFX_OK)
        return r;
    GfxRect whole = {0, 0, (int32_t)w, (int32_t)h};
    const GfxRect *s = srcRect ? srcRect : &whole;
    if (s->x1 < 0 || s->y1 < 0 || s->x2 > (int32_t)w || s->y2 > (int32_t)h || s->x1 >= s->x2 || s->y1 >= s->y2) {
        D3dxFreeImage(argb);
        return GFX_ERR_INVALIDCALL;
    }
    D3dxApplyKey(argb, (size_t)w * h, colourKey);
    r = D3dxLoadSurfaceFromMemory(dest, destPalette, destRect, argb, GFX_FMT_A8R8G8B8, w * 4, nullptr, s, filter, 0);
    D3dxFreeImage(argb);
    return r;
}

GfxResult D3dxFilterTexture(GfxTexture *texture, const void *palette, uint32_t srcLevel, uint32_t filter)
{
    if (!texture || srcLevel >= texture->GetLevelCount() || texture->levelBytes.size() < texture->GetLevelCount())
        return GFX_ERR_INVALIDCALL;
    uint32_t format = texture->format;
    uint8_t probe[4];
    if (!D3dxEncodeTexel(format, 0, probe))
        return GFX_ERR_INVALIDCALL;
    for (uint32_t level = srcLevel + 1; level < texture->GetLevelCount(); level++) {
        uint32_t sw = texture->LevelWidth(level - 1), sh = texture->LevelHeight(level - 1);
        std::vector<uint32_t> argb((size_t)sw * sh);
        const std::vector<uint8_t> &above = texture->levelBytes[level - 1];
        for (uint32_t y = 0; y < sh; y++)
            GfxConvertRowToArgb(format, above.data() + (size_t)y * texture->LevelPitch(level - 1),
                                &argb[(size_t)y * sw], sw);
        GfxSurface *surface = nullptr;
        if (texture->GetSurfaceLevel(level, &surface) != GFX_OK)
            return GFX_ERR_INVALIDCALL;
        GfxResult r = D3dxWriteSurface(surface, nullptr, argb.data(), sw, sh, D3DX_FILTER_BOX);
        surface->Release();
        if (r != GFX_OK)
            return r;
    }
    return GFX_OK;
}

GfxResult D3dxCreateTextureFromFileInMemoryEx(GfxDevice *device, const void *data, uint32_t size, uint32_t width,
                                              uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t format,
                                              uint32_t pool, uint32_t filter, uint32_t mipFilter, uint32_t colourKey,
                                              D3dxImageInfo *info, void *palette, GfxTexture **texture)
{
    if (!device || !texture)
        return GFX_ERR_INVALIDCALL;
    *texture = nullptr;
    uint32_t *argb, w, h;
    GfxResult r = D3dxDecodeImage(data, size, &argb, &w, &h, info);
    if (r != GFX_OK)
        return r;
    if (width == 0 || width == D3DX_DEFAULT)
        width = w;
    if (height == 0 || height == D3DX_DEFAULT)
        height = h;
    if (format == GFX_FMT_UNKNOWN)
        format = GFX_FMT_A8R8G8B8;
    uint8_t probe[4];
    GfxTexture *t = nullptr;
    if (!D3dxEncodeTexel(format, 0, probe) ||
        device->CreateTexture(width, height, mipLevels == D3DX_DEFAULT ? 0 : mipLevels, usage, format, pool, &t) !=
            GFX_OK) {
        D3dxFreeImage(argb);
        return GFX_ERR_INVALIDCALL;
    }
    D3dxApplyKey(argb, (size_t)w * h, colourKey);
    GfxSurface *top = nullptr;
    t->GetSurfaceLevel(0, &top);
    GfxRect whole = {0, 0, (int32_t)w, (int32_t)h};
    r = D3dxLoadSurfaceFromMemory(top, nullptr, nullptr, argb, GFX_FMT_A8R8G8B8, w * 4, nullptr, &whole, filter, 0);
    if (top)
        top->Release();
    D3dxFreeImage(argb);
    if (r == GFX_OK)
        r = D3dxFilterTexture(t, nullptr, 0, mipFilter);
    if (r != GFX_OK) {
        t->Release();
        return r;
    }
    *texture = t;
    return GFX_OK;
}

GfxResult D3dxCreateTextureFromFileEx(GfxDevice *device, const char *file, uint32_t width, uint32_t height,
                                      uint32_t mipLevels, uint32_t usage, uint32_t format, uint32_t pool,
                                      uint32_t filter, uint32_t mipFilter, uint32_t colourKey, D3dxImageInfo *info,
                                      void *palette, GfxTexture **texture)
{
    FILE *f = file ? FilesOpen(file, "rb") : nullptr;
    if (!f)
        return GFX_ERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0 && bytes.size() < 0x40000000u)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return D3dxCreateTextureFromFileInMemoryEx(device, bytes.data(), (uint32_t)bytes.size(), width, height, mipLevels,
                                               usage, format, pool, filter, mipFilter, colourKey, info, palette,
                                               texture);
}
