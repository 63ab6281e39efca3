/**
 * @file gfx_resource.cpp Buffers, textures and surfaces.
 *
 * Every resource keeps its contents in memory in the layout the engine writes, so a lock is only a pointer
 * into that copy; the end of a lock tells the device that made the resource which bytes changed. The OpenGL
 * device uploads them; the recording device does nothing with them. A resource whose device has gone keeps
 * working as plain memory.
 */

#include <cstring>

#include "platform/gfx/gfx_device.h"

// Keeps a host pointer, which may be null; then the buffer is plain memory and tells nobody about
// locks or its end.
GfxBuffer::GfxBuffer(GfxResourceHost *h, uint32_t len, uint32_t use, uint32_t fmt, uint32_t p)
    : length(len), usage(use), format(fmt), pool(p), bytes(len), host(h)
{}

GfxBuffer::~GfxBuffer()
{
    // The host hears of the end while the object's members still exist, since they are destroyed
    // only after this body.
    if (host)
        host->BufferFreed(this);
}

// Hands out a pointer straight into bytes, and remembers the range and flags so that Unlock can
// report them. Only one lock can be open at a time; a second is refused until Unlock.
GfxResult GfxBuffer::Lock(uint32_t offset, uint32_t size, uint8_t **data, uint32_t flags)
{
    // Refusing offset > length here is what keeps length - offset below from wrapping around.
    if (!data || locked_ || offset > length)
        return GFX_ERR_INVALIDCALL;
    // A size of 0 means the rest of the buffer: with length 100 and offset 40 it becomes 60. At
    // offset 100 it stays 0 and the lock is empty but valid.
    if (size == 0)
        size = length - offset;
    // Comparing with the remainder, not offset + size with length, avoids a sum that could
    // overflow. With 60 bytes left, a size of 61 is refused.
    if (size > length - offset)
        return GFX_ERR_INVALIDCALL;
    locked_ = 1;
    lockOffset_ = offset;
    lockSize_ = size;
    lockFlags_ = flags;
    *data = bytes.data() + offset;
    return GFX_OK;
}

GfxResult GfxBuffer::Unlock()
{
    if (!locked_)
        return GFX_ERR_INVALIDCALL;
    // The lock is cleared before the host is called, so the buffer already counts as unlocked
    // during that call. A lock taken read-only is not reported, as nothing needs uploading.
    locked_ = 0;
    if (host && !(lockFlags_ & GFX_LOCK_READONLY))
        host->BufferUnlocked(this, lockOffset_, lockSize_, lockFlags_);
    return GFX_OK;
}

GfxSurface::GfxSurface(GfxResourceHost *h, Kind k, uint32_t w, uint32_t ht, uint32_t fmt)
    : kind(k), width(w), height(ht), format(fmt), host(h)
{}

GfxSurface::~GfxSurface()
{
    // A texture level is not reported here; its texture deletes it and makes one TextureFreed call
    // for itself.
    if (host && kind != TEXTURE_LEVEL)
        host->SurfaceFreed(this);
}

// A texture level's surface lives as long as its texture and counts towards it.
uint32_t GfxSurface::AddRef()
{
    return texture ? texture->AddRef() : GfxObject::AddRef();
}

uint32_t GfxSurface::Release()
{
    // Dropping the texture's last reference deletes this surface along with it, so nothing may use
    // the members after the call.
    return texture ? texture->Release() : GfxObject::Release();
}

GfxResult GfxSurface::GetDesc(GfxSurfaceDesc *desc) const
{
    if (!desc)
        return GFX_ERR_INVALIDCALL;
    *desc = GfxSurfaceDesc{format, GFX_RTYPE_SURFACE, 0, 0, width * height * GfxFormatBytes(format), 0, width, height};
    // The usage is derived from the kind, because a surface stores none of its own; for other
    // kinds it stays 0.
    if (kind == DEPTH_STENCIL || kind == BACK_DEPTH)
        desc->usage = GFX_USAGE_DEPTHSTENCIL;
    else if (kind == BACK_COLOUR)
        desc->usage = GFX_USAGE_RENDERTARGET;
    return GFX_OK;
}

// Counts the levels down to 1x1, halving each side with rounding down and holding a side at 1 once
// it gets there. 5x3 goes to 2x1 and then 1x1, which makes 3 levels.
static uint32_t GfxFullChainLength(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        levels++;
    }
    return levels;
}

GfxTexture::GfxTexture(GfxResourceHost *h, uint32_t w, uint32_t ht, uint32_t lv, uint32_t use, uint32_t fmt, uint32_t p,
                       uint32_t faceCount)
    : width(w), height(ht), levels(lv), usage(use), format(fmt), pool(p), faces(faceCount == 6 ? 6 : 1), host(h)
{
    // A request for 0 levels, or for more than the size allows, becomes the full chain. A 256x64
    // texture asked for 20 levels gets 9.
    uint32_t full = GfxFullChainLength(w, ht);
    if (levels == 0 || levels > full)
        levels = full;
    surfaces.assign((size_t)faces * levels, nullptr);
    locked_.assign((size_t)faces * levels, 0);
    // Render targets and depth textures get no memory copy. Their levelBytes stays empty, and that
    // is how LockFace knows to refuse them.
    if (!(usage & (GFX_USAGE_RENDERTARGET | GFX_USAGE_DEPTHSTENCIL))) {
        levelBytes.resize((size_t)faces * levels);
        for (uint32_t slot = 0; slot < faces * levels; slot++)
            levelBytes[slot].assign((size_t)LevelPitch(SlotLevel(slot)) * LevelHeight(SlotLevel(slot)), 0);
    }
}

GfxTexture::~GfxTexture()
{
    // Surfaces were made on demand, so slots nobody asked for are null. They are deleted directly
    // instead of by Release, which would be passed on to the texture being destroyed.
    for (GfxSurface *s : surfaces) {
        if (s) {
            s->texture = nullptr;
            delete s;
        }
    }
    if (host)
        host->TextureFreed(this);
}

uint32_t GfxTexture::LevelPitch(uint32_t level) const
{
    // Rows are packed without padding: a level 5 wide in a 3-byte format has a pitch of 15, not
    // 16. An unknown format gives a pitch of 0.
    return LevelWidth(level) * GfxFormatBytes(format);
}

GfxResult GfxTexture::GetLevelDesc(uint32_t level, GfxSurfaceDesc *desc) const
{
    if (!desc || level >= levels)
        return GFX_ERR_INVALIDCALL;
    *desc = GfxSurfaceDesc{format,
                           GFX_RTYPE_SURFACE,
                           usage,
                           pool,
                           LevelPitch(level) * LevelHeight(level),
                           0,
                           LevelWidth(level),
                           LevelHeight(level)};
    return GFX_OK;
}

// Locks one level of one face and points into its copy. Each slot has its own lock mark, so
// different levels or faces may be locked together, but one slot not twice. The flags are not
// kept.
GfxResult GfxTexture::LockFace(uint32_t face, uint32_t level, GfxLockedRect *locked, const GfxRect *rect,
                               uint32_t flags)
{
    (void)flags;
    if (!locked || face >= faces || level >= levels)
        return GFX_ERR_INVALIDCALL;
    const uint32_t slot = Slot(face, level);
    if (slot >= levelBytes.size() || locked_[slot])
        return GFX_ERR_INVALIDCALL;
    uint32_t bpp = GfxFormatBytes(format);
    uint32_t offset = 0;
    if (rect) {
        // The right and bottom edges are exclusive, so x2 may equal the level's width. Negative
        // corners are refused first, which keeps the casts to unsigned below valid.
        if (rect->x1 < 0 || rect->y1 < 0 || rect->x2 > (int32_t)LevelWidth(level) ||
            rect->y2 > (int32_t)LevelHeight(level) || rect->x1 > rect->x2 || rect->y1 > rect->y2)
            return GFX_ERR_INVALIDCALL;
        // With 4 bytes per pixel and a width of 64 the pitch is 256, so a corner at x 3, y 2 lies
        // at 2 * 256 + 12 = 524.
        offset = (uint32_t)rect->y1 * LevelPitch(level) + (uint32_t)rect->x1 * bpp;
    }
    locked_[slot] = 1;
    // The pitch is that of the whole level even for a partial rectangle, since its rows still lie
    // a full level row apart.
    locked->pitch = (int32_t)LevelPitch(level);
    locked->bits = levelBytes[slot].data() + offset;
    return GFX_OK;
}

GfxResult GfxTexture::UnlockFace(uint32_t face, uint32_t level)
{
    if (face >= faces || level >= levels || !locked_[Slot(face, level)])
        return GFX_ERR_INVALIDCALL;
    locked_[Slot(face, level)] = 0;
    // The host gets only the slot, not the rectangle, so it has to treat the whole level as
    // changed.
    if (host)
        host->TextureLevelUnlocked(this, Slot(face, level));
    return GFX_OK;
}

GfxResult GfxTexture::GetCubeMapSurface(uint32_t face, uint32_t level, GfxSurface **surface)
{
    if (!surface || face >= faces || level >= levels)
        return GFX_ERR_INVALIDCALL;
    const uint32_t slot = Slot(face, level);
    // The surface is made on the first request and kept, so later requests for the same slot
    // return the same pointer.
    if (!surfaces[slot]) {
        GfxSurface *s = new GfxSurface(host, GfxSurface::TEXTURE_LEVEL, LevelWidth(level), LevelHeight(level), format);
        s->texture = this;
        s->level = level;
        s->face = face;
        surfaces[slot] = s;
    }
    // The reference given to the caller is counted on the texture, matching GfxSurface::Release,
    // which takes it from there.
    AddRef();
    *surface = surfaces[slot];
    return GFX_OK;
}

GfxResult GfxTexture::LockRect(uint32_t level, GfxLockedRect *locked, const GfxRect *rect, uint32_t flags)
{
    return LockFace(0, level, locked, rect, flags);
}

GfxResult GfxTexture::UnlockRect(uint32_t level)
{
    return UnlockFace(0, level);
}

GfxResult GfxTexture::GetSurfaceLevel(uint32_t level, GfxSurface **surface)
{
    return GetCubeMapSurface(0, level, surface);
}

// The size also drives pitches and allocations: a format not listed gives 0, and its levels hold
// no bytes.
uint32_t GfxFormatBytes(uint32_t format)
{
    switch (format) {
        case GFX_FMT_A8R8G8B8:
        case GFX_FMT_X8R8G8B8:
        case GFX_FMT_D32:
        case GFX_FMT_D24S8:
        case GFX_FMT_D24X8:
        case GFX_FMT_D24X4S4:
            return 4;
        case GFX_FMT_R8G8B8:
            return 3;
        case GFX_FMT_R5G6B5:
        case GFX_FMT_X1R5G5B5:
        case GFX_FMT_A1R5G5B5:
        case GFX_FMT_A4R4G4B4:
        case GFX_FMT_X4R4G4B4:
        case GFX_FMT_A8L8:
        case GFX_FMT_V8U8:
        case GFX_FMT_D16:
        case GFX_FMT_D16_LOCKABLE:
        case GFX_FMT_D15S1:
            return 2;
        case GFX_FMT_R3G3B2:
        case GFX_FMT_A8:
        case GFX_FMT_L8:
            return 1;
        default:
            return 0;
    }
}

int GfxFormatIsDepth(uint32_t format)
{
    // Relies on the numeric order of the format constants: whatever lies from D16_LOCKABLE to D16
    // counts as depth.
    return format >= GFX_FMT_D16_LOCKABLE && format <= GFX_FMT_D16;
}

// Widens an n-bit field to 8 bits by repeating its top bits, so that full scale stays 255.
static uint32_t GfxWiden(uint32_t value, int bits)
{
    // The 5-bit value 16 becomes 128 | 4 = 132, and 31 becomes 248 | 7 = 255.
    uint32_t v = value << (8 - bits);
    return v | (v >> bits);
}

static uint32_t GfxPackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // Nothing is masked, so each argument must already be in 0..255 or it spills into the channel
    // above.
    return (a << 24) | (r << 16) | (g << 8) | b;
}

static uint32_t GfxPixel16ToArgb(uint32_t format, uint32_t p)
{
    switch (format) {
        case GFX_FMT_R5G6B5:
            return GfxPackArgb(255, GfxWiden(p >> 11, 5), GfxWiden((p >> 5) & 63, 6), GfxWiden(p & 31, 5));
        case GFX_FMT_X1R5G5B5:
        case GFX_FMT_A1R5G5B5: {
            // Formats with an X in place of alpha read as opaque, whatever their spare bits hold.
            uint32_t a = format == GFX_FMT_X1R5G5B5 || (p & 0x8000) ? 255 : 0;
            return GfxPackArgb(a, GfxWiden((p >> 10) & 31, 5), GfxWiden((p >> 5) & 31, 5), GfxWiden(p & 31, 5));
        }
        case GFX_FMT_A4R4G4B4:
        case GFX_FMT_X4R4G4B4: {
            // Multiplying by 17 repeats the four bits: 15 gives 255 and 8 gives 136.
            uint32_t a = format == GFX_FMT_X4R4G4B4 ? 255 : (p >> 12) * 17;
            return GfxPackArgb(a, ((p >> 8) & 15) * 17, ((p >> 4) & 15) * 17, (p & 15) * 17);
        }
        case GFX_FMT_A8L8:
            return GfxPackArgb(p >> 8, p & 255, p & 255, p & 255);
        case GFX_FMT_V8U8: // signed offsets shown around mid-grey
            // Adding 128 and keeping the low byte moves signed to unsigned: -128 becomes 0, 0
            // becomes 128 and 127 becomes 255.
            return GfxPackArgb(255, ((p & 255) + 128) & 255, ((p >> 8) + 128) & 255, 255);
        default:
            return 0;
    }
}

void GfxConvertRowToArgb(uint32_t format, const uint8_t *src, uint32_t *dst, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++) {
        switch (format) {
            case GFX_FMT_A8R8G8B8:
                // The bytes lie in memory as blue, green, red, alpha. Reading them one by one
                // gives the same result on any byte order.
                dst[i] = GfxPackArgb(src[3], src[2], src[1], src[0]);
                src += 4;
                break;
            case GFX_FMT_X8R8G8B8:
                dst[i] = GfxPackArgb(255, src[2], src[1], src[0]);
                src += 4;
                break;
            case GFX_FMT_R8G8B8:
                dst[i] = GfxPackArgb(255, src[2], src[1], src[0]);
                src += 3;
                break;
            case GFX_FMT_R3G3B2: {
                uint32_t p = src[0];
                dst[i] = GfxPackArgb(255, GfxWiden(p >> 5, 3), GfxWiden((p >> 2) & 7, 3), (p & 3) * 85);
                src += 1;
                break;
            }
            case GFX_FMT_A8:
                dst[i] = GfxPackArgb(src[0], 0, 0, 0);
                src += 1;
                break;
            case GFX_FMT_L8:
                dst[i] = GfxPackArgb(255, src[0], src[0], src[0]);
                src += 1;
                break;
            default:
                // Two-byte formats are put together low byte first and left to GfxPixel16ToArgb,
                // which returns 0 for a format it doesn't know.
                dst[i] = GfxPixel16ToArgb(format, (uint32_t)src[0] | ((uint32_t)src[1] << 8));
                src += 2;
                break;
        }
    }
}
