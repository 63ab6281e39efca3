/** @file d3dx_texture.h Textures and surfaces from image files (BMP, TGA, PNG, JPEG) and from
 *  memory, format conversion between colour formats, and box-filtered mip levels.
 *
 * Images are decoded to 8-bit R, G, B, A and converted into the destination's format: 32-bit
 * A8R8G8B8 and X8R8G8B8, the 16-bit colour formats and V8U8. A destination rectangle of another size than
 * the source is filled by averaging the source texels each destination texel covers (a box for
 * shrinking, the nearest texel for growing). A colour key, when not 0, turns every source texel
 * of exactly that ARGB colour into transparent black.
 */
#pragma once

#include <cstdint>

#include "platform/gfx/gfx_device.h"

/** Filters; only the box and point behaviours exist, every other value acts as the box. */
enum : uint32_t {
    D3DX_FILTER_NONE = 1,
    D3DX_FILTER_POINT = 2,
    D3DX_FILTER_LINEAR = 3,
    D3DX_FILTER_TRIANGLE = 4,
    D3DX_FILTER_BOX = 5,
    D3DX_DEFAULT = 0xFFFFFFFFu,
    D3DX_FILTER_DEFAULT = 0xFFFFFFFFu,
};

/** Kinds of image file. */
enum : uint32_t {
    D3DX_IFF_BMP = 0,
    D3DX_IFF_JPG = 1,
    D3DX_IFF_TGA = 2,
    D3DX_IFF_PNG = 3,
};

struct D3dxImageInfo {
    uint32_t width, height, depth, mipLevels, format, fileFormat;
};

/** Writes colour argb as one texel of format; returns the bytes written (0: not a colour format). */
int D3dxEncodeTexel(uint32_t format, uint32_t argb, uint8_t *dst);

/** Decodes an image file held in memory into width x height 0xAARRGGBB words (top row first);
 *  returns GFX_OK, or GFX_ERR_INVALIDCALL for data that is no image it knows. */
GfxResult D3dxDecodeImage(const void *data, uint32_t size, uint32_t **argb, uint32_t *width, uint32_t *height,
                          D3dxImageInfo *info);
/** Frees what D3dxDecodeImage returned. */
void D3dxFreeImage(uint32_t *argb);

/** Fills destRect (null: all) of a texture-level surface from an image in memory in srcFormat
 *  with srcPitch bytes per row, reading srcRect (required). */
GfxResult D3dxLoadSurfaceFromMemory(GfxSurface *dest, const void *destPalette, const GfxRect *destRect, const void *src,
                                    uint32_t srcFormat, uint32_t srcPitch, const void *srcPalette,
                                    const GfxRect *srcRect, uint32_t filter, uint32_t colourKey);
/** The same from an image file held in memory; srcRect null reads the whole image. */
GfxResult D3dxLoadSurfaceFromFileInMemory(GfxSurface *dest, const void *destPalette, const GfxRect *destRect,
                                          const void *data, uint32_t size, const GfxRect *srcRect, uint32_t filter,
                                          uint32_t colourKey, D3dxImageInfo *info);
/** Makes a texture from an image file held in memory. Width and height 0 (or D3DX_DEFAULT) take
 *  the image's; mipLevels 0 makes a full chain; format UNKNOWN gives A8R8G8B8. */
GfxResult D3dxCreateTextureFromFileInMemoryEx(GfxDevice *device, const void *data, uint32_t size, uint32_t width,
                                              uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t format,
                                              uint32_t pool, uint32_t filter, uint32_t mipFilter, uint32_t colourKey,
                                              D3dxImageInfo *info, void *palette, GfxTexture **texture);
/** The same from a data file (named as the file layer names them). */
GfxResult D3dxCreateTextureFromFileEx(GfxDevice *device, const char *file, uint32_t width, uint32_t height,
                                      uint32_t mipLevels, uint32_t usage, uint32_t format, uint32_t pool,
                                      uint32_t filter, uint32_t mipFilter, uint32_t colourKey, D3dxImageInfo *info,
                                      void *palette, GfxTexture **texture);
/** Rebuilds every level below srcLevel from the level above it with a 2 x 2 box. */
GfxResult D3dxFilterTexture(GfxTexture *texture, const void *palette, uint32_t srcLevel, uint32_t filter);
