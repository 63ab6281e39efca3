/** @file mk_texture.cpp The texture table and the palettised image formats.
 *
 * Every texture the engine draws with lives in one table of 2048 records; everything else holds
 * a 1-based handle. Images arrive palettised: a .p32 image is one level of 8-bit indices with a
 * 256-entry R, G, B, A palette, a .mmp image stores its mip levels with a palette of ARGB words.
 * Both are expanded here into the device format the display depth allows. Palette entries are
 * cleaned before expansion: magenta is the colour key and becomes transparent black, and an
 * opaque pure black is nudged off zero so that it never reads as the key.
 *
 * Loads by name reuse a record with the same name key and bump bit; there is no reference count,
 * textures live until the table is reset at shut-down. Binding goes through a per-stage cache
 * that the frame forgets once per frame.
 */
#include "engine/render/mk_texture.h"

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_main.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "platform/d3dx/d3dx_texture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Turns palettised images into device textures, keeps them in one static table and binds them to
// texture stages. A load by name hashes the name, tries the aliases and the live records for that
// key, and only then reads files, takes a handle and expands the indices through a cleaned
// palette. Handles come from a stack of freed ones or by raising a counter, and truncating the
// table undoes both and forgets the stage cache. Depth, greyscale and size limits are read while a
// texture is built, so they must be set before loading.
struct MKTextureAlias {
    uint32_t key;
    int handle;
};

struct MKTextureModule {
    MKTexture records[MK_MAX_TEXTURES + 1]; ///< record h for handle h; 0 unused
    // The highest handle in use since the last truncation, not the number of live textures: freed
    // records stay below it, so loops up to count must test the flags as well.
    int count;
    // A stack of freed handles. Only handles not above count may stand here, which is why
    // MKTexturesTruncate filters it.
    uint16_t freeList[MK_MAX_TEXTURES];
    int freeCount;
    MKTextureAlias aliases[MK_MAX_TEXTURE_ALIASES];
    int aliasCount;
    // The texture last bound at each stage, kept only to skip repeated device calls. It holds no
    // reference, so it must be forgotten when textures are released in bulk.
    GfxTexture *stageTexture[MK_TEXTURE_STAGES];
    uint32_t stagePalette[MK_TEXTURE_STAGES];
    MKTextureGroup *groups;
    // The group whose textures MKTextureFree may free. Comparisons use the low 16 bits, and 0
    // means no group, which turns MKTextureFree into a no-op.
    uint32_t currentGroup;
    int depth;
    uint32_t depthFormat;
    int sharing;
    int mipmapsAllowed;
    // A limit on width times height, not on either side: the starting value 1048576 admits 1024 x
    // 1024 and equally 2048 x 512.
    uint32_t maxTexels;
    int greyscale;
    std::string prefix;
    int sceneOnly;
    int quiet;
    int paletteCounter;
    std::string context;
};

// The stage entries start as an all-ones pointer, which equals neither a real texture nor null.
// With plain zeros the first request to unbind a stage would look already done and never reach the
// device.
static MKTextureModule mk_tex = [] {
    MKTextureModule m{};
    m.depth = 4;
    m.depthFormat = GFX_FMT_A8R8G8B8;
    m.sharing = 1;
    m.mipmapsAllowed = 1;
    m.maxTexels = 1048576;
    for (int i = 0; i < MK_TEXTURE_STAGES; i++) {
        m.stageTexture[i] = reinterpret_cast<GfxTexture *>(~(uintptr_t)0);
        m.stagePalette[i] = ~0u;
    }
    return m;
}();

/* ---- Palettes and texel encoding ------------------------------------------------------------ */

// Palettes are worked on as 256 ARGB words whatever their file order.
static uint32_t MKArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

static void MKPaletteFromRgba(const uint8_t *bytes, uint32_t *argb)
{
    for (int i = 0; i < 256; i++)
        argb[i] = MKArgb(bytes[i * 4 + 3], bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2]);
}

static void MKPaletteToRgba(const uint32_t *argb, uint8_t *rgba)
{
    for (int i = 0; i < 256; i++) {
        rgba[i * 4] = (uint8_t)(argb[i] >> 16);
        rgba[i * 4 + 1] = (uint8_t)(argb[i] >> 8);
        rgba[i * 4 + 2] = (uint8_t)argb[i];
        rgba[i * 4 + 3] = (uint8_t)(argb[i] >> 24);
    }
}

// Averages the three colour channels and keeps alpha. Multiplying by 0x10101 copies the grey byte
// into all three: 0xFFFF8040 sums to 447, a third of it is 149 (0x95), and the entry becomes
// 0xFF959595.
static void MKPaletteGreyscale(uint32_t *argb)
{
    for (int i = 0; i < 256; i++) {
        uint32_t c = argb[i];
        uint32_t grey = (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3;
        argb[i] = (c & 0xFF000000u) | grey * 0x10101u;
    }
}

// Allows three steps of error in each channel, so 253, 2, 254 still counts as the key while 251,
// 0, 255 does not.
static int MKIsMagenta(uint32_t r, uint32_t g, uint32_t b)
{
    return r >= 252 && g <= 3 && b >= 252;
}

/** The colour key and the black rule; black with alpha gets 1 in the blue (file) or red channel. */
static void MKPaletteKey(uint32_t *argb, int blackToRed)
{
    for (int i = 0; i < 256; i++) {
        uint32_t c = argb[i];
        // The key is tested first and clears alpha too: 0xFFFF00FF becomes 0. Opaque black
        // 0xFF000000 becomes 0xFF000001, or 0xFF010000 with blackToRed. Black whose alpha is
        // already 0 is left alone.
        if (MKIsMagenta((c >> 16) & 255, (c >> 8) & 255, c & 255))
            argb[i] = 0;
        else if ((c & 0xFFFFFFu) == 0 && (c >> 24))
            argb[i] = c | (blackToRed ? 0x10000u : 1u);
    }
}

// Looks only at palette entries that the pixels use, so a transparent entry no pixel refers to
// does not mark the texture. Callers run it after MKPaletteKey, which makes keyed magenta count as
// alpha.
static int MKAnyAlpha(const uint32_t *argb, const uint8_t *pixels, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if ((argb[pixels[i]] >> 24) < 255)
            return 1;
    return 0;
}

// Takes the palette as R, G, B, A bytes and classes the image by the pixels' entries. One pixel of
// alpha 128 gives 3 even beside keyed ones; magenta or alpha below 5 alone gives 2; otherwise the
// answer is 1. Alpha of 252 and up passes as opaque.
int MKPaletteAlphaClass(int height, const uint8_t *palette, const uint8_t *pixels, int width)
{
    int keyed = 0, partial = 0;
    for (long i = 0; i < (long)height * width; i++) {
        const uint8_t *e = palette + pixels[i] * 4;
        if (MKIsMagenta(e[0], e[1], e[2]) || e[3] < 5)
            keyed = 1;
        else if (e[3] >= 6 && e[3] <= 251)
            partial = 1;
    }
    return partial ? 3 : keyed ? 2 : 1;
}

// Finds the entry with the smallest squared distance over all four channels, alpha included. The
// colour is an ARGB word while the palette holds R, G, B, A bytes, so the wanted bytes are put in
// palette order first. The strict comparison lets the lowest index win a tie.
int MKPaletteNearest(uint32_t colour, const uint8_t *palette)
{
    int best = 0;
    uint32_t bestDistance = ~0u;
    const uint8_t want[4] = {(uint8_t)(colour >> 16), (uint8_t)(colour >> 8), (uint8_t)colour, (uint8_t)(colour >> 24)};
    for (int i = 0; i < 256; i++) {
        uint32_t d = 0;
        for (int k = 0; k < 4; k++) {
            int diff = (int)palette[i * 4 + k] - want[k];
            d += (uint32_t)(diff * diff);
        }
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Subtracting 1 flips the lowest set bit and those below it, so the AND is 0 only for a single
// bit: 64 & 63 is 0, but 96 & 95 is 64. The sign test keeps out 0 and negative sizes.
int MKIsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

/** The 16-bit format of an alpha class (1 opaque, 2 keyed, 3 partial). */
static uint32_t MKFormatOfClass(int alphaClass)
{
    uint32_t f = alphaClass == 3   ? g_mkDevice.alpha4Format16
                 : alphaClass == 2 ? g_mkDevice.alpha1Format16
                                   : g_mkDevice.opaque16;
    // A device format left at 0 falls back to one with four alpha bits, which can hold opaque,
    // keyed and partial images alike.
    return f ? f : GFX_FMT_A4R4G4B4;
}

/* ---- Table ------------------------------------------------------------------------------------ */

int MKTextureAllocHandle()
{
    // The handle freed last is reused first, and count rises only when the stack is empty. The
    // record is not cleared here, so callers fill it through MKTextureStart. A full table gives 0.
    if (mk_tex.freeCount > 0)
        return mk_tex.freeList[--mk_tex.freeCount];
    if (mk_tex.count >= MK_MAX_TEXTURES) {
        MKPrintf(3, "Too many textures!!! %d\n", mk_tex.count);
        return 0;
    }
    return ++mk_tex.count;
}

// Tells which handle MKTextureAllocHandle would give next without taking it. The two must keep the
// same order of choice, or the prediction goes wrong.
int MKTexturePeekHandle()
{
    if (mk_tex.freeCount > 0)
        return mk_tex.freeList[mk_tex.freeCount - 1];
    return mk_tex.count >= MK_MAX_TEXTURES ? 0 : mk_tex.count + 1;
}

// Accepts any handle the table has room for, even one above count, so a non-null result does not
// show that a texture was loaded there.
MKTexture *MKTextureGetRecord(int handle)
{
    if (handle < 1 || handle > MK_MAX_TEXTURES)
        return nullptr;
    return &mk_tex.records[handle];
}

int MKTextureCount()
{
    return mk_tex.count;
}

/** Fills a fresh record for a load. */
static MKTexture *MKTextureStart(int handle, uint32_t key, uint32_t flags)
{
    // The record is overwritten without a Release, so a device texture still held in it must be
    // let go beforehand, as MKTextureFromP32File does when it refills a handle.
    MKTexture *t = &mk_tex.records[handle];
    *t = MKTexture{};
    t->group = mk_tex.currentGroup;
    t->key = key;
    // Every record started here is permanent: MKTextureIsValid then ignores its group and
    // MKTextureFree leaves it alone until MKTextureSetFlags clears the bit.
    t->flags = flags | MK_TEX_PERMANENT;
    return t;
}

// The destroyed flag outranks the permanent one, and only a record with neither depends on its
// group still being in the active list.
int MKTextureIsValid(int handle)
{
    if (handle < 1 || handle > mk_tex.count)
        return 0;
    const MKTexture &t = mk_tex.records[handle];
    if (t.flags & MK_TEX_DESTROYED)
        return 0;
    if (t.flags & MK_TEX_PERMANENT)
        return 1;
    return MKTextureGroupIsActive(t.group);
}

int MKTextureGroupIsActive(uint32_t id)
{
    for (MKTextureGroup *g = mk_tex.groups; g; g = g->next)
        if (g->id == (id & 0xFFFF))
            return 1;
    return 0;
}

int MKTextureInCurrentGroup(int handle)
{
    if (handle < 1 || handle > mk_tex.count)
        return 0;
    const MKTexture &t = mk_tex.records[handle];
    return !(t.flags & (MK_TEX_DESTROYED | MK_TEX_PERMANENT)) && mk_tex.currentGroup &&
           (t.group & 0xFFFF) == (mk_tex.currentGroup & 0xFFFF);
}

// Keeps the caller's pointer rather than a copy, so the nodes must outlive their use here. The
// head of the list becomes the current group; a null list sets it to 0.
void MKTextureSetGroupList(MKTextureGroup *list)
{
    mk_tex.groups = list;
    mk_tex.currentGroup = list ? list->id : 0;
}

// Returns the lowest matching handle, and a bump map and a plain texture of one name stay apart.
// Group activity is not checked. Registered textures carry key 0, so 0 is no useful key to search
// for.
int MKTextureFindByKey(uint32_t key, uint32_t flags)
{
    for (int h = 1; h <= mk_tex.count; h++) {
        const MKTexture &t = mk_tex.records[h];
        if (t.key == key && (t.flags & MK_TEX_BUMP) == (flags & MK_TEX_BUMP) && !(t.flags & MK_TEX_DESTROYED))
            return h;
    }
    return 0;
}

// Unlike MKTextureFindByKey this ignores the bump bit but demands a valid record, which includes
// an active group for textures that are not permanent.
int MKTextureFindLiveByKey(uint32_t key)
{
    for (int h = 1; h <= mk_tex.count; h++)
        if (mk_tex.records[h].key == key && MKTextureIsValid(h))
            return h;
    return 0;
}

uint32_t MKTextureGetKey(int handle)
{
    if (handle >= 1 && handle <= MK_MAX_TEXTURES && !(mk_tex.records[handle].flags & MK_TEX_DESTROYED))
        return mk_tex.records[handle].key;
    MKPrintf(3, "Texture %d being referenced after destruction\n", handle);
    return 0;
}

int MKTextureHasAlpha(int handle)
{
    MKTexture *t = MKTextureGetRecord(handle);
    return t && (t->flags & MK_TEX_ALPHA) ? 1 : 0;
}

int MKTextureGetSize(int handle, int *width, int *height)
{
    MKTexture *t = MKTextureGetRecord(handle);
    if (!t)
        return 0;
    if (width)
        *width = t->width;
    if (height)
        *height = t->height;
    return 1;
}

GfxTexture *MKTextureGetInterface(int handle)
{
    if (handle < 1 || handle > mk_tex.count)
        return nullptr;
    return mk_tex.records[handle].texture;
}

// Returns the previous value so that a caller can put it back; 0 also stands for a handle out of
// range.
uint32_t MKTextureSetUserValue(int handle, uint32_t value)
{
    if (handle < 1 || handle > mk_tex.count)
        return 0;
    uint32_t old = mk_tex.records[handle].user;
    mk_tex.records[handle].user = value;
    return old;
}

int MKTextureSetPersistent(int handle)
{
    return MKTextureSetFlags(handle, MK_TEX_PERSISTENT, 0);
}

// Bits are set first and cleared second, so a bit given in both masks ends up clear.
int MKTextureSetFlags(int handle, uint32_t set, uint32_t clear)
{
    MKTexture *t = MKTextureGetRecord(handle);
    if (!t)
        return 0;
    t->flags = (t->flags | set) & ~clear;
    return 1;
}

int MKTextureSetPalette(int handle, uint32_t number)
{
    MKTexture *t = MKTextureGetRecord(handle);
    if (!t)
        return 0;
    t->palette = number;
    return 1;
}

// Takes the key away from every record that has it before giving it to this one, so a later search
// by name can reach only this handle. The other records stay alive with key 0.
int MKTextureSetKey(int handle, const char *name)
{
    if (handle < 1 || handle > mk_tex.count || !name)
        return 0;
    uint32_t key = MKSHash(name);
    for (int h = 1; h <= mk_tex.count; h++)
        if (mk_tex.records[h].key == key)
            mk_tex.records[h].key = 0;
    mk_tex.records[handle].key = key;
    return 1;
}

// The sign is turned round: n = 2 stores a bias of -2.0. Only the record changes here; no device
// state is set.
int MKTextureSetLodBias(int handle, int n)
{
    MKTexture *t = MKTextureGetRecord(handle);
    if (!t)
        return 0;
    t->mipBias = (float)-n;
    return 1;
}

// Searches with no flags, so a bump map of the same name is never the one changed.
int MKTextureSetLodBiasByKey(uint32_t key, int n)
{
    int h = MKTextureFindByKey(key, 0);
    return h ? MKTextureSetLodBias(h, n) : 0;
}

// Only sets the flag. The device texture is kept and the handle does not go on the free stack,
// unlike in MKTextureFree.
int MKTextureMarkDestroyed(int handle)
{
    return MKTextureSetFlags(handle, MK_TEX_DESTROYED, 0);
}

// Drops the table's own reference and the palette number. Key, flags and size stay, so the handle
// remains taken.
int MKTextureRelease(int handle)
{
    MKTexture *t = MKTextureGetRecord(handle);
    if (!t)
        return 0;
    if (t->texture)
        t->texture->Release();
    t->texture = nullptr;
    t->palette = 0;
    return 1;
}

// The base is exclusive and the last handle inclusive: 10 and 12 release 11 and 12. Records
// flagged persistent keep their device textures.
int MKTexturesReleaseRange(int base, int last)
{
    if (last > MK_MAX_TEXTURES)
        last = MK_MAX_TEXTURES;
    for (int h = base + 1; h <= last; h++)
        if (h >= 1 && !(mk_tex.records[h].flags & MK_TEX_PERSISTENT))
            MKTextureRelease(h);
    return 1;
}

// Frees only a texture of the current group that is neither permanent nor destroyed. It returns 1
// even when it does nothing, so the result is no proof of a release. Refusing destroyed records
// also keeps a handle from being stacked twice and later given to two textures.
int MKTextureFree(int handle)
{
    if (!mk_tex.currentGroup)
        return 1;
    MKTexture *t = MKTextureGetRecord(handle);
    if (!t || handle > mk_tex.count || (t->flags & (MK_TEX_PERMANENT | MK_TEX_DESTROYED)) ||
        (t->group & 0xFFFF) != (mk_tex.currentGroup & 0xFFFF))
        return 1;
    MKTextureRelease(handle);
    t->flags |= MK_TEX_DESTROYED;
    if (mk_tex.freeCount < MK_MAX_TEXTURES)
        mk_tex.freeList[mk_tex.freeCount++] = (uint16_t)handle;
    return 1;
}

// Drops every record above count, releasing its device texture, and restores the palette counter.
// Handles kept on the free stack must not exceed the new count: with count 10, a stack of 4, 12, 9
// shrinks to 4, 9.
void MKTexturesTruncate(int count, int palettes)
{
    if (count < 0 || count > MK_MAX_TEXTURES)
        return;
    for (int h = count + 1; h <= mk_tex.count; h++) {
        MKTexture &t = mk_tex.records[h];
        if (t.texture)
            t.texture->Release();
        t = MKTexture{};
    }
    mk_tex.count = count;
    int kept = 0;
    for (int i = 0; i < mk_tex.freeCount; i++)
        if (mk_tex.freeList[i] <= count)
            mk_tex.freeList[kept++] = mk_tex.freeList[i];
    mk_tex.freeCount = kept;
    mk_tex.paletteCounter = palettes;
    // The cache may still name textures just released; a new texture at the same address would
    // then look already bound and never reach the device.
    MKTextureStageReset();
}

// Goes back to the counts stored in g_mkPermanentBase, so textures with handles up to that mark
// survive.
void MKTexturesReset()
{
    MKTexturesTruncate(g_mkPermanentBase.textures, g_mkPermanentBase.palettes);
}

// Gives an existing device texture a handle with key 0, so no name leads to it. A null texture is
// accepted and yields a record of size 0.
int MKTextureRegister(GfxTexture *texture)
{
    int h = MKTextureAllocHandle();
    if (!h)
        return 0;
    MKTexture *t = MKTextureStart(h, 0, 0);
    // The table keeps a reference of its own: it releases its textures at a reset while the maker (the device
    // layer for its render targets) releases its own when it lets go.
    t->texture = texture;
    if (texture) {
        texture->AddRef();
        t->width = (uint16_t)texture->width;
        t->height = (uint16_t)texture->height;
    }
    return h;
}

/* ---- Aliases ---------------------------------------------------------------------------------- */

int MKTextureAliasAdd(const char *alias, int handle)
{
    // Duplicates are not looked for. MKTextureAliasFind returns the first entry with a key, so an
    // alias added again later has no effect until the list is cleared.
    if (mk_tex.aliasCount >= MK_MAX_TEXTURE_ALIASES || !alias)
        return 0;
    mk_tex.aliases[mk_tex.aliasCount++] = {MKSHash(alias), handle};
    return 1;
}

// Tests for room before loading, so a full alias list costs no file read. A failed load stores
// handle 0, which MKTextureLoad takes as no alias and searches on.
int MKTextureAliasLoad(const char *alias, const char *name)
{
    if (mk_tex.aliasCount >= MK_MAX_TEXTURE_ALIASES)
        return 0;
    return MKTextureAliasAdd(alias, MKTextureLoad(name, 0));
}

int MKTextureAliasFind(uint32_t key)
{
    for (int i = 0; i < mk_tex.aliasCount; i++)
        if (mk_tex.aliases[i].key == key)
            return mk_tex.aliases[i].handle;
    return 0;
}

void MKTextureAliasClear()
{
    mk_tex.aliasCount = 0;
}

/* ---- Settings --------------------------------------------------------------------------------- */

int MKTextureSetColourDepth(int depth)
{
    // The depth is in bytes per texel: 1 for palette indices, 2 for 16-bit and 4 for 32-bit
    // colour. Any other value is refused and leaves the setting as it was.
    switch (depth) {
        case 1:
            mk_tex.depthFormat = GFX_FMT_P8;
            break;
        case 2:
            mk_tex.depthFormat = GFX_FMT_A4R4G4B4;
            break;
        case 4:
            mk_tex.depthFormat = GFX_FMT_A8R8G8B8;
            break;
        default:
            return 0;
    }
    mk_tex.depth = depth;
    return 1;
}

void MKTextureSetGreyscale(int on)
{
    mk_tex.greyscale = on;
}
int MKTextureGetGreyscale()
{
    return mk_tex.greyscale;
}
void MKTextureSetMipmapsAllowed(int on)
{
    mk_tex.mipmapsAllowed = on;
}
void MKTextureSetMaxSize(int width, int height)
{
    mk_tex.maxTexels = (uint32_t)width * (uint32_t)height;
}
void MKTextureSetPathPrefix(const char *folder)
{
    mk_tex.prefix = folder ? folder : "";
}
void MKTextureSetSharing(int on)
{
    mk_tex.sharing = on;
}
void MKTextureSetSceneOnly(int on)
{
    mk_tex.sceneOnly = on;
}
void MKTextureSetQuiet(int on)
{
    mk_tex.quiet = on;
}
void MKTextureSetContext(const char *text)
{
    mk_tex.context = text ? text : "";
}

// Counts up before returning, so from a counter of 0 the first number is 1 and 0 can mean that a
// texture has no palette number.
int MKPaletteAllocNumber()
{
    return ++mk_tex.paletteCounter;
}

int MKPaletteCount()
{
    return mk_tex.paletteCounter;
}

/* ---- Binding ---------------------------------------------------------------------------------- */

int MKSetTextureInterface(int stage, GfxTexture *texture, uint32_t palette)
{
    if (stage < 0 || stage >= MK_TEXTURE_STAGES)
        return 0;
    // Only a change of texture reaches the device. Code that calls the device's SetTexture
    // directly must call MKTextureStageReset afterwards, or the cache may skip a bind that is
    // needed.
    if (mk_tex.stageTexture[stage] != texture && g_pD3DDevice)
        g_pD3DDevice->SetTexture((uint32_t)stage, texture);
    // The device has no palettes; the number is only remembered.
    mk_tex.stageTexture[stage] = texture;
    mk_tex.stagePalette[stage] = palette;
    return 1;
}

// Handle 0 unbinds the stage, and so does a record whose device texture is null. A handle out of
// range returns 0 and leaves the old binding in place.
int MKSetTexture(int stage, int handle)
{
    if (handle < 0 || handle > mk_tex.count)
        return 0;
    if (handle == 0)
        return MKSetTextureInterface(stage, nullptr, 0);
    return MKSetTextureInterface(stage, mk_tex.records[handle].texture, mk_tex.records[handle].palette);
}

// Puts back the impossible pointer of the initial state, so the next bind at each stage, even of
// null, goes to the device.
void MKTextureStageReset()
{
    for (int i = 0; i < MK_TEXTURE_STAGES; i++) {
        mk_tex.stageTexture[i] = reinterpret_cast<GfxTexture *>(~(uintptr_t)0);
        mk_tex.stagePalette[i] = ~0u;
    }
}

/* ---- Filling device levels -------------------------------------------------------------------- */

/** Writes a level of w x h texels produced by texel(x, y, dst) into level of texture. */
template <typename Fill>
static int MKFillLevel(GfxTexture *texture, uint32_t level, uint32_t w, uint32_t h, Fill texel)
{
    GfxLockedRect locked;
    // The device lock covers the whole of the level's lock, fill and unlock, and the failure path
    // has to give it back too.
    MKLockDevice();
    if (texture->LockRect(level, &locked, nullptr, 0) != GFX_OK) {
        MKUnlockDevice();
        return 0;
    }
    // Each row starts from the pitch, since the device may pad rows. Within a row the pointer
    // moves by the number of bytes the callback says it wrote, so one loop serves formats of any
    // texel size.
    for (uint32_t y = 0; y < h; y++) {
        uint8_t *row = static_cast<uint8_t *>(locked.bits) + (size_t)y * (size_t)locked.pitch;
        for (uint32_t x = 0; x < w; x++)
            row += texel(x, y, row);
    }
    texture->UnlockRect(level);
    MKUnlockDevice();
    return 1;
}

/** A bump texel: wrapping differences of the palette red around (x, y) on a w x h grid whose
 *  texel (x, y) reads the index at (x * bx, y * by) of the level-0 image of width w0. */
static int MKBumpTexel(const uint8_t *pixels, uint32_t w0, const uint32_t *argb, uint32_t w, uint32_t h, uint32_t bx,
                       uint32_t by, uint32_t x, uint32_t y, uint8_t *dst)
{
    auto red = [&](uint32_t px, uint32_t py) {
        return (uint8_t)(argb[pixels[(size_t)(py * by) * w0 + px * bx]] >> 16);
    };
    // Adding w or h before the modulo keeps the unsigned index from going below 0: at x = 0 on a
    // grid 8 wide the left neighbour is 7. The difference wraps to a byte: left 10 and right 20
    // give 246, which reads as -10 when signed.
    dst[0] = (uint8_t)(red((x + w - 1) % w, y) - red((x + 1) % w, y));
    dst[1] = (uint8_t)(red(x, (y + h - 1) % h) - red(x, (y + 1) % h));
    return 2;
}

/** Uploads a .p32 image into the record's device texture: level 0 and, with mipmaps, the levels
 *  below as block means of level 0. */
static void MKTextureUploadPalettised(MKTexture *t, const uint8_t *palette, const uint8_t *pixels, uint32_t w,
                                      uint32_t h)
{
    uint32_t argb[256];
    MKPaletteFromRgba(palette, argb);
    if (mk_tex.greyscale)
        MKPaletteGreyscale(argb);
    MKPaletteKey(argb, 0);
    // Set before the test for a device texture, so the alpha flag is right even when the texture
    // could not be created.
    if (MKAnyAlpha(argb, pixels, (size_t)w * h))
        t->flags |= MK_TEX_ALPHA;
    GfxTexture *tex = t->texture;
    if (!tex)
        return;
    uint32_t format = tex->format;
    int bump = (t->flags & MK_TEX_BUMP) != 0;
    uint8_t rgba[1024];
    MKPaletteToRgba(argb, rgba);
    if (mk_tex.depth == 1 && !bump)
        t->palette = (uint32_t)MKPaletteAllocNumber();
    for (uint32_t level = 0; level < tex->GetLevelCount(); level++) {
        uint32_t lw = tex->LevelWidth(level), lh = tex->LevelHeight(level);
        // How many level-0 texels one texel of this level covers. MKTextureFromP32File admits only
        // powers of two, so the division is exact: for 64 x 4, level 3 is 8 x 1 and each texel
        // covers 8 x 4.
        uint32_t bx = w / lw, by = h / lh;
        MKFillLevel(tex, level, lw, lh, [&](uint32_t x, uint32_t y, uint8_t *dst) -> int {
            if (bump)
                return MKBumpTexel(pixels, w, argb, lw, lh, bx, by, x, y, dst);
            uint32_t colour;
            if (level == 0) {
                colour = argb[pixels[(size_t)y * w + x]];
            } else {
                uint32_t sum[4] = {0, 0, 0, 0};
                // Each level averages level 0 itself, not the level above, so rounding losses do
                // not build up. The channels are summed apart because adding whole words would
                // carry from one into the next.
                for (uint32_t j = 0; j < by; j++)
                    for (uint32_t i = 0; i < bx; i++) {
                        uint32_t c = argb[pixels[(size_t)(y * by + j) * w + x * bx + i]];
                        for (int k = 0; k < 4; k++)
                            sum[k] += (c >> (k * 8)) & 255;
                    }
                uint32_t n = bx * by;
                colour = (sum[3] / n) << 24 | (sum[2] / n) << 16 | (sum[1] / n) << 8 | (sum[0] / n);
            }
            if (format == GFX_FMT_P8) {
                // Level 0 can keep its own indices, but a mean is rarely an exact palette colour,
                // so the lower levels take the nearest entry.
                dst[0] = level == 0 ? pixels[(size_t)y * w + x] : (uint8_t)MKPaletteNearest(colour, rgba);
                return 1;
            }
            return D3dxEncodeTexel(format, colour, dst);
        });
    }
}

// Picks the first usable level, cleans the palette, settles the format, then creates and fills the
// device texture. A result of 0 means no device texture was made, though the record's size, flags
// and palette number may already be set. The palette may be null only for data that needs none,
// such as V8U8.
int MKTextureCreateFromLevels(MKTexture *record, int n, const uint32_t *widths, const uint32_t *heights,
                              const uint8_t *const *pixels, uint8_t *palette, uint32_t format, int swap)
{
    record->palette = 0;
    int first = 0;
    // Skips top levels over the texel limit: under a limit of 1048576 a 2048 x 2048 chain starts
    // at its 1024 x 1024 level. The last level is kept whatever its size, so at least one remains.
    while (n - first > 1 && (uint64_t)widths[first] * heights[first] > mk_tex.maxTexels)
        first++;
    uint32_t w = widths[first], h = heights[first];
    record->width = (uint16_t)w;
    record->height = (uint16_t)h;
    int levels = n - first;
    int v8u8 = format == GFX_FMT_V8U8;
    int tiny = 0;
    if (v8u8)
        record->flags |= MK_TEX_BUMP;
    else if ((uint64_t)w * h <= 256) {
        // Images of up to 256 texels, such as 16 x 16, get the full 32-bit format and no palette
        // number. With a palette at 16-bit depth the choice below still replaces this format.
        format = GFX_FMT_A8R8G8B8;
        tiny = 1;
    }
    uint32_t argb[256] = {};
    if (palette) {
        for (int i = 0; i < 256; i++)
            argb[i] = MKGetU32(palette, (size_t)i * 4);
        if (mk_tex.greyscale)
            MKPaletteGreyscale(argb);
        // A .p32 palette read as words has red and blue the other way round from ARGB: the bytes
        // 10 20 30 FF (hex) read as 0xFF302010 and become 0xFF102030. An .mmp palette is already
        // ARGB and comes with swap 0.
        if (swap)
            for (int i = 0; i < 256; i++)
                argb[i] = (argb[i] & 0xFF00FF00u) | ((argb[i] >> 16) & 255) | ((argb[i] & 255) << 16);
        MKPaletteKey(argb, 1);
        if (!v8u8 && MKAnyAlpha(argb, pixels[first], (size_t)w * h))
            record->flags |= MK_TEX_ALPHA;
    }
    if (mk_tex.depth == 1 && !v8u8 && !tiny)
        record->palette = (uint32_t)MKPaletteAllocNumber();
    uint8_t rgba[1024];
    MKPaletteToRgba(argb, rgba);
    // At 16-bit depth the format asked for gives way to one chosen from the alpha the top kept
    // level uses, so an opaque image spends no bits on alpha.
    if (mk_tex.depth == 2 && !v8u8 && palette)
        format = MKFormatOfClass(MKPaletteAlphaClass((int)h, rgba, pixels[first], (int)w));
    if (!g_pD3DDevice)
        return 0;

    if (format >= GFX_FMT_DXT1 && format <= GFX_FMT_DXT5 && palette) {
        // Block-compressed: expand the top level and let the utility layer encode and filter it.
        GfxTexture *tex = nullptr;
        if (g_pD3DDevice->CreateTexture(w, h, (uint32_t)levels, 0, format, GFX_POOL_MANAGED, &tex) != GFX_OK)
            return 0;
        std::vector<uint32_t> image((size_t)w * h);
        for (size_t i = 0; i < image.size(); i++)
            image[i] = argb[pixels[first][i]];
        GfxSurface *surface = nullptr;
        tex->GetSurfaceLevel(0, &surface);
        GfxRect rect = {0, 0, (int32_t)w, (int32_t)h};
        D3dxLoadSurfaceFromMemory(surface, nullptr, nullptr, image.data(), GFX_FMT_A8R8G8B8, w * 4, nullptr, &rect,
                                  D3DX_FILTER_DEFAULT, 0);
        // The lower levels are filtered from the encoded top level, so the smaller images passed
        // in go unused on this path.
        D3dxFilterTexture(tex, nullptr, 0, D3DX_FILTER_DEFAULT);
        if (surface)
            surface->Release();
        record->texture = tex;
        return 1;
    }

    GfxTexture *tex = nullptr;
    if (g_pD3DDevice->CreateTexture(w, h, (uint32_t)levels, 0, format, GFX_POOL_MANAGED, &tex) != GFX_OK)
        return 0;
    record->texture = tex;
    for (int level = 0; level < levels && level < (int)tex->GetLevelCount(); level++) {
        const uint8_t *src = pixels[first + level];
        // The device's level width also serves as the row length of the source, so stored levels
        // must have exactly the halved sizes. MKTextureLoadMMPData checks this before it calls.
        uint32_t lw = tex->LevelWidth((uint32_t)level), lh = tex->LevelHeight((uint32_t)level);
        MKFillLevel(tex, (uint32_t)level, lw, lh, [&](uint32_t x, uint32_t y, uint8_t *dst) -> int {
            size_t i = (size_t)y * lw + x;
            if (v8u8) {
                dst[0] = src[i * 2];
                dst[1] = src[i * 2 + 1];
                return 2;
            }
            if (format == GFX_FMT_P8) {
                dst[0] = src[i];
                return 1;
            }
            return D3dxEncodeTexel(format, argb[src[i]], dst);
        });
    }
    return 1;
}

/* ---- Loading ---------------------------------------------------------------------------------- */

/** The device format of a load: the depth's format, V8U8 for bumps, the compressed one while the
 *  "ct" switch found one. */
static uint32_t MKLoadFormat(int formatClass, int bumpClass)
{
    // The two file kinds number their bump class differently, 1 for .p32 and 2 for .mmp, so the
    // caller passes the one that applies. Class 3 asks for uncompressed colour whatever the
    // display switch says.
    if (formatClass == bumpClass)
        return GFX_FMT_V8U8;
    if (formatClass == 3)
        return GFX_FMT_A8R8G8B8;
    if (MKDisplay.compressed_textures && g_mkDevice.compressedFormat && g_mkDevice.compressedFormat != GFX_FMT_P8)
        return g_mkDevice.compressedFormat;
    return GFX_FMT_A8R8G8B8;
}

// Builds a one-level texture from a .p32 image in memory, with signed 16-bit sizes at bytes 4 and
// 6. Class 1 is bump data with two bytes per texel and no palette in use. Unlike the file path it
// accepts sizes that are not powers of two.
int MKTextureLoadP32Data(const void *data, size_t size, uint32_t flags, const char *name, int formatClass)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    if (!p || size < MK_P32_HEADER_SIZE)
        return 0;
    int w = MKGetI16(p, 4), h = MKGetI16(p, 6);
    int bump = formatClass == 1;
    uint64_t texel = bump ? 2 : 1;
    // The subtraction cannot wrap because size was checked against the header above. A 64 x 64
    // image needs 4096 bytes after the header, or 8192 as bump data.
    if (w <= 0 || h <= 0 || (uint64_t)w * h * texel > size - MK_P32_HEADER_SIZE) {
        MKPrintf(3, "Texture data for %s is damaged (%d x %d, %zu bytes)\n", name ? name : "", w, h, size);
        return 0;
    }
    int handle = MKTextureAllocHandle();
    if (!handle)
        return 0;
    uint32_t key = name ? MKSHash(name) : 0;
    // Started with key 0 so that the sharing search below cannot find the new record itself; the
    // real key is written only when nothing was shared.
    MKTexture *t = MKTextureStart(handle, 0, flags);
    uint32_t format = MKLoadFormat(formatClass, 1);
    if (mk_tex.sharing && name) {
        int live = MKTextureFindLiveByKey(key);
        if (live && live != handle) {
            *t = mk_tex.records[live];
            // The new handle is a full copy of the live record and takes its own reference on the
            // device texture, so either record can be released alone. The flag keeps this copy out
            // of MKTexturesReleaseRange.
            t->flags |= MK_TEX_PERSISTENT;
            if (t->texture)
                t->texture->AddRef();
            return handle;
        }
    }
    t->key = key;
    if (flags & MK_TEX_MIPMAPS)
        MKPrintf(3, "ASKED FOR MIPMAP GENERATION: %s\n", name ? name : "");
    uint8_t palette[1024];
    memcpy(palette, p + 18, 1024);
    const uint8_t *pixels = p + MK_P32_HEADER_SIZE;
    uint32_t uw = (uint32_t)w, uh = (uint32_t)h;
    MKTextureCreateFromLevels(t, 1, &uw, &uh, &pixels, bump ? nullptr : palette, format, 1);
    return handle;
}

// Reads a level count at byte 2 and level records from byte 8. Each has a 12-byte head (palette
// entries at 2, height at 4, width at 8), then a palette of 1024 bytes if it has 256 entries, then
// the pixels. A damaged image returns 0 before a handle is used up.
int MKTextureLoadMMPData(const void *data, size_t size, uint32_t flags, const char *name, int formatClass)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    if (!p || size < 8 || MKGetU16(p, 0) != MK_MMP_MAGIC) {
        MKPrintf(3, "Mipmap header not valid");
        return 0;
    }
    const char *shown = name ? name : "";
    uint32_t format = MKLoadFormat(formatClass, 2);
    uint64_t k = format == GFX_FMT_V8U8 ? 2 : 1;

    // Walk the level records first; nothing is taken until the whole image checks out.
    constexpr int kMaxLevels = 16;
    int count = MKGetU16(p, 2);
    uint32_t widths[kMaxLevels], heights[kMaxLevels];
    const uint8_t *pixels[kMaxLevels];
    const uint8_t *palette = nullptr;
    int used = 0;
    uint32_t w0 = 0, h0 = 0, cap = 0;
    size_t at = 8;
    for (int i = 0; i < count; i++) {
        if (!MKRangeFits(at, 1, 12, size))
            goto short_data;
        {
            // The inner braces end the scope of these variables before short_data, because C++
            // forbids a goto that jumps past an initialisation into its scope.
            uint32_t entries = MKGetU16(p, at + 2);
            uint32_t lh = MKGetU32(p, at + 4), lw = MKGetU32(p, at + 8);
            if (entries != 0 && entries != 256) {
                MKPrintf(3, "Mipmap level %d of %s has %u palette entries\n", i, shown, entries);
                return 0;
            }
            // Level 0 fixes the sizes, and each later level must be half the one before, never
            // under 1: for 64 x 16, level 5 is 2 x 1. Sizes stop at 0x8000 and levels at 16, which
            // keeps the shifts in range.
            if (i == 0) {
                w0 = lw;
                h0 = lh;
                if (!MKIsPowerOfTwo((int)(w0 & 0x7FFFFFFF)) || !MKIsPowerOfTwo((int)(h0 & 0x7FFFFFFF)) || w0 > 0x8000 ||
                    h0 > 0x8000) {
                    MKPrintf(3, "Mipmap texture %s has a bad size (%u x %u)\n", shown, w0, h0);
                    return 0;
                }
                // Limits the levels kept to 512 on a side for large images: a 1024 x 256 chain
                // starts at its 512 x 128 level. Smaller images keep their whole chain.
                cap = (w0 >= 512 || h0 >= 512)   ? 512
                      : (w0 >= 256 || h0 >= 256) ? 256
                      : (w0 >= 128 || h0 >= 128) ? 128
                                                 : 0xFFFFFFFFu;
            } else if (i >= 16 || lw != (w0 >> i ? w0 >> i : 1) || lh != (h0 >> i ? h0 >> i : 1)) {
                MKPrintf(3, "Mipmap level %d of %s is %u x %u\n", i, shown, lw, lh);
                return 0;
            }
            at += 12;
            if (entries == 256) {
                if (!MKRangeFits(at, 256, 4, size))
                    goto short_data;
                if (i > 0)
                    MKPrintf(3,
                             "Mipmap child level with its own palette - I can't express how badly this offends "
                             "me.  Get rid.  Now. (%s)\n",
                             shown);
                // The builder uses one palette for all levels, so a later level's palette replaces
                // the earlier one for the entire texture.
                palette = p + at;
                at += 1024;
            }
            if (!MKRangeFits(at, (uint64_t)lw * lh, k, size))
                goto short_data;
            if (lw <= cap && lh <= cap && used < kMaxLevels) {
                widths[used] = lw;
                heights[used] = lh;
                pixels[used] = p + at;
                used++;
            }
            // Levels over the cap are stepped over as well, after the same bounds check, since the
            // next record begins right behind their pixels.
            at += (size_t)((uint64_t)lw * lh * k);
        }
    }
    // Bump data (k = 2) needs no palette, but indices cannot be expanded without one. An image
    // with a count of 0 also ends here, without a message.
    if (!used || (!palette && k == 1)) {
        if (used)
            MKPrintf(3, "Mipmap texture %s has no palette\n", shown);
        return 0;
    }
    {
        int handle = MKTextureAllocHandle();
        if (!handle)
            return 0;
        MKTexture *t = MKTextureStart(handle, name ? MKSHash(name) : 0, flags);
        uint8_t copy[1024] = {};
        if (palette)
            memcpy(copy, palette, 1024);
        MKTextureCreateFromLevels(t, used, widths, heights, pixels, palette ? copy : nullptr, format, 0);
        return handle;
    }
short_data:
    MKPrintf(3, "Insufficient data for mipmap texture %s (%llu %zu)\n", shown, (unsigned long long)at, size);
    return 0;
}

int MKTextureLoadDataStub(const void *data, size_t size, int zero, const char *name)
{
    return 0;
}

// Swaps the last three characters of the path for the .mmp ending, so walls.p32 leads to
// walls.mmp. Returns 0 when the file is missing or is refused, which lets the caller go on to the
// .p32.
int MKTextureLoadMMPFile(const char *path, const char *name, uint32_t flags)
{
    size_t n = path ? strlen(path) : 0;
    if (n < 4)
        return 0;
    std::string mmp(path);
    mmp.replace(n - 3, 3, "mmp");
    void *block = nullptr;
    uint32_t size = XAllocAndReadQuiet(mmp.c_str(), &block);
    if (!size)
        return 0;
    // The decoder insists on the magic number, so it is written over the first two bytes; what the
    // file itself holds there plays no part.
    if (size >= 2) {
        static_cast<uint8_t *>(block)[0] = (uint8_t)MK_MMP_MAGIC;
        static_cast<uint8_t *>(block)[1] = (uint8_t)(MK_MMP_MAGIC >> 8);
    }
    int handle = MKTextureLoadMMPData(block, size, flags, name, 0);
    XFree(block);
    return handle;
}

/** The last try of a name: "textures\<name>" padded with X to five characters, then "000.p32". */
static std::string MKPaddedCandidate(const char *name)
{
    // Only the part after the last backslash counts for the padding: walls\ab has 2 characters
    // there, gains three X and ends as textures\walls\abXXX000.p32.
    const char *slash = strrchr(name, '\\');
    int count = slash ? (int)strlen(slash + 1) : (int)strlen(name) - 1;
    std::string s = std::string("textures\\") + name;
    for (int i = count; i < 5; i++)
        s += 'X';
    return s + "000.p32";
}

/** Tries the .mmp twin when asked, then opens the .p32; returns a handle from the twin, or reads
 *  the .p32 into *block. */
static int MKTryCandidate(const std::string &path, int withMmp, int announce, const char *name, uint32_t flags,
                          void **block, uint32_t *size)
{
    // The .mmp twin wins over a .p32 at the same path. When it loads, *block is left alone and the
    // caller has nothing to free.
    if (withMmp) {
        int h = MKTextureLoadMMPFile(path.c_str(), name, flags);
        if (h) {
            if (announce)
                MKSDebugPrint("Loaded MMP : %s\n", path.c_str());
            return h;
        }
    }
    *size = XAllocAndReadQuiet(path.c_str(), block);
    return 0;
}

/** Builds a texture from a .p32 file's bytes into a new record. */
int MKTextureFromP32File(const uint8_t *p, uint32_t size, const char *path, uint32_t key, uint32_t flags, int into)
{
    if (size < MK_P32_HEADER_SIZE) {
        MKPrintf(3, "%s is too short for a texture (%u bytes)\n", path, size);
        return 0;
    }
    int w = MKGetI16(p, 4), h = MKGetI16(p, 6);
    if (!MKIsPowerOfTwo(w) || !MKIsPowerOfTwo(h)) {
        MKPrintf(3, "%s is not a power of two (%d x %d)\n", path, w, h);
        return 0;
    }
    if ((uint64_t)w * h > size - MK_P32_HEADER_SIZE) {
        MKPrintf(3, "%s holds %u bytes, %d x %d needs %u\n", path, size, w, h, MK_P32_HEADER_SIZE + w * h);
        return 0;
    }
    // A given handle is refilled in place, so holders of it see the new image. All checks on the
    // bytes come before the release, so a damaged file leaves the old texture standing.
    int handle = into ? into : MKTextureAllocHandle();
    if (!handle)
        return 0;
    if (into)
        MKTextureRelease(into);
    MKTexture *t = MKTextureStart(handle, key, flags);
    t->width = (uint16_t)w;
    t->height = (uint16_t)h;
    const uint8_t *palette = p + 18, *pixels = p + MK_P32_HEADER_SIZE;
    uint32_t format = (flags & MK_TEX_BUMP) ? GFX_FMT_V8U8 : GFX_FMT_A8R8G8B8;
    if (mk_tex.depth == 2)
        format = MKFormatOfClass(MKPaletteAlphaClass(h, palette, pixels, w));
    else if (mk_tex.depth == 1 && !(flags & MK_TEX_BUMP))
        format = GFX_FMT_P8;
    // A level count of 0 asks the device for the full chain down to 1 x 1. If creation fails the
    // handle is still returned, with size and alpha flag set but nothing to bind.
    if (g_pD3DDevice && g_pD3DDevice->CreateTexture((uint32_t)w, (uint32_t)h, (flags & MK_TEX_MIPMAPS) ? 0 : 1, 0,
                                                    format, GFX_POOL_MANAGED, &t->texture) != GFX_OK)
        t->texture = nullptr;
    MKTextureUploadPalettised(t, palette, pixels, (uint32_t)w, (uint32_t)h);
    return handle;
}

int MKTextureLoadP32Bytes(const void *data, size_t size, const char *path, const char *name, uint32_t flags)
{
    return MKTextureFromP32File(static_cast<const uint8_t *>(data), (uint32_t)size, path ? path : "",
                                name ? MKSHash(name) : 0, flags, 0);
}

// Searches from cheap to costly: aliases, then live records with the same key and bump bit, then
// files. Reuse ignores the other flags, so a texture first loaded without mipmaps comes back
// without them. An empty name gives 0.
int MKTextureLoad(const char *name, uint32_t flags)
{
    if (!mk_tex.mipmapsAllowed)
        flags &= ~MK_TEX_MIPMAPS;
    if (!name || !*name) {
        MKPrintf(5, "Null texture specified [%s]\n", mk_tex.context.c_str());
        return 0;
    }
    uint32_t key = MKSHash(name);
    int alias = MKTextureAliasFind(key);
    if (alias && MKTextureIsValid(alias))
        return alias;
    for (int h = 1; h <= mk_tex.count; h++) {
        const MKTexture &t = mk_tex.records[h];
        if (t.key == key && (t.flags & MK_TEX_BUMP) == (flags & MK_TEX_BUMP) && MKTextureIsValid(h)) {
            MKSDebugPrint("Reusing : %s\n", name);
            return h;
        }
    }
    // In this mode only what is already in the table counts, and the search ends before any file
    // is touched.
    if (mk_tex.sceneOnly) {
        if (!mk_tex.quiet)
            MKPrintf(5, "Unable to find scene file texture %s (%s)\n", name, mk_tex.context.c_str());
        return 0;
    }
    struct Candidate {
        std::string path;
        int mmp, announce;
    };
    std::vector<Candidate> candidates;
    // The order decides which file wins when several exist: the model folder first, then the name
    // as given, the prefix folder if set, the name with .p32, the textures folder and last the
    // padded name.
    candidates.push_back({std::string(MKGetModelPath()) + "\\textures\\" + name + ".p32", 1, 1});
    candidates.push_back({name, 1, 0});
    if (!mk_tex.prefix.empty())
        candidates.push_back({mk_tex.prefix + "\\" + name + ".p32", 1, 1});
    candidates.push_back({std::string(name) + ".p32", 1, 1});
    candidates.push_back({std::string("textures\\") + name + ".p32", 0, 0});
    candidates.push_back({MKPaddedCandidate(name), 1, 0});
    for (const Candidate &c : candidates) {
        void *block = nullptr;
        uint32_t size = 0;
        int h = MKTryCandidate(c.path, c.mmp, c.announce, name, flags, &block, &size);
        if (h)
            return h;
        // The first file that can be read settles the matter: if its contents are refused, 0 is
        // returned and the later candidates are not tried.
        if (size) {
            h = MKTextureFromP32File(static_cast<const uint8_t *>(block), size, c.path.c_str(), key, flags, 0);
            XFree(block);
            return h;
        }
    }
    if (!mk_tex.quiet)
        MKPrintf(5, "%s [%s] - **** NOT FOUND ****\n", candidates.back().path.c_str(), mk_tex.context.c_str());
    return 0;
}

// Replaces the image behind a handle without changing the number, and the record takes the new
// name's key. Only .p32 files are tried, beside the given path and then in the textures folder. On
// failure the old image stays.
int MKTextureLoadInto(int handle, const char *name, uint32_t flags)
{
    if (handle < 1 || handle > mk_tex.count || !name || !*name)
        return 0;
    void *block = nullptr;
    std::string path = std::string(name) + ".p32";
    uint32_t size = XAllocAndReadQuiet(path.c_str(), &block);
    if (!size) {
        path = std::string("textures\\") + name + ".p32";
        size = XAllocAndReadQuiet(path.c_str(), &block);
    }
    if (!size)
        return 0;
    int h = MKTextureFromP32File(static_cast<const uint8_t *>(block), size, path.c_str(), MKSHash(name), flags, handle);
    XFree(block);
    return h;
}

int MKCreateBumpMapFromTexture()
{
    MKPrintf(3, "MKCreateBumpMapFromTexture no longer supported\n");
    return 0;
}

/* ---- Colour tools ----------------------------------------------------------------------------- */

static float mk_lastHue;

// Gives hue, saturation and value in 0..1 for inputs in that range. A grey has no hue of its own,
// so it gets the last one computed, which makes the result depend on earlier calls. Near-black
// counts as unsaturated, which also avoids dividing by 0.
void MKRgbToHsv(float r, float g, float b, float *h, float *s, float *v)
{
    float max = fmaxf(r, fmaxf(g, b)), min = fminf(r, fminf(g, b));
    *v = max;
    *s = max < 0.01f ? 0.0f : (max - min) / max;
    if (*s < 0.01f) {
        *h = mk_lastHue;
        return;
    }
    float d = max - min, hue;
    // The largest channel picks the third of the colour circle and the other two place the hue in
    // it: (1, 0.5, 0) gives 0.5 / 6 = 0.083. Between red and magenta the value is negative and
    // wraps: (1, 0, 0.5) gives -0.083, so 0.917.
    if (r == max)
        hue = (g - b) / d;
    else if (g == max)
        hue = 2.0f + (b - r) / d;
    else
        hue = 4.0f + (r - g) / d;
    hue /= 6.0f;
    if (hue < 0.0f)
        hue += 1.0f;
    *h = mk_lastHue = hue;
}

// Accepts any hue and wraps it, so callers may add a shift freely. Saturation and value are not
// limited, and results can leave 0..1; MKTextureShiftHsv clamps them when it writes bytes.
void MKHsvToRgb(float h, float s, float v, float *r, float *g, float *b)
{
    if (s < 0.01f) {
        *r = *g = *b = v;
        return;
    }
    h = fmodf(h, 1.0f);
    if (h < 0.0f)
        h += 1.0f;
    float sector = h * 6.0f;
    int i = (int)sector;
    float f = sector - (float)i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // A tiny negative hue plus 1 can round to exactly 1.0, which gives sector 6; the modulo sends
    // it back to sector 0, red.
    switch (i % 6) {
        case 0:
            *r = v;
            *g = t;
            *b = p;
            break;
        case 1:
            *r = q;
            *g = v;
            *b = p;
            break;
        case 2:
            *r = p;
            *g = v;
            *b = t;
            break;
        case 3:
            *r = p;
            *g = q;
            *b = v;
            break;
        case 4:
            *r = t;
            *g = p;
            *b = v;
            break;
        default:
            *r = v;
            *g = p;
            *b = q;
            break;
    }
}

// Limits before the cast, because converting a float outside the byte range is undefined in C++.
// The fraction is cut off, not rounded.
static uint8_t MKClampByte(float f)
{
    return f <= 0.0f ? 0 : f >= 255.0f ? 255 : (uint8_t)f;
}

// Edits the device texels of every level in place, so shifts add up, and what clamping lost does
// not return with an opposite shift. Bump maps and formats other than A8R8G8B8 are refused with 0.
int MKTextureShiftHsv(int handle, float dh, float ds, float dv)
{
    MKTexture *t = MKTextureGetRecord(handle);
    if (!t || !t->texture || (t->flags & MK_TEX_BUMP) || t->texture->format != GFX_FMT_A8R8G8B8)
        return 0;
    for (uint32_t level = 0; level < t->texture->GetLevelCount(); level++) {
        uint32_t lw = t->texture->LevelWidth(level), lh = t->texture->LevelHeight(level);
        GfxLockedRect locked;
        MKLockDevice();
        if (t->texture->LockRect(level, &locked, nullptr, 0) == GFX_OK) {
            for (uint32_t y = 0; y < lh; y++) {
                uint8_t *px = static_cast<uint8_t *>(locked.bits) + (size_t)y * (size_t)locked.pitch;
                for (uint32_t x = 0; x < lw; x++, px += 4) {
                    float h, s, v, r, g, b;
                    // In memory an A8R8G8B8 texel lies as blue, green, red, alpha, hence red from
                    // px[2]. Alpha is never written, so keyed texels stay transparent.
                    MKRgbToHsv(px[2] / 255.0f, px[1] / 255.0f, px[0] / 255.0f, &h, &s, &v);
                    MKHsvToRgb(h + dh, s + ds, v + dv, &r, &g, &b);
                    px[2] = MKClampByte(r * 255.0f);
                    px[1] = MKClampByte(g * 255.0f);
                    px[0] = MKClampByte(b * 255.0f);
                }
            }
            t->texture->UnlockRect(level);
        }
        MKUnlockDevice();
    }
    return 1;
}

// Both ends are inclusive, and -1 as last means up to the highest handle. Textures that
// MKTextureShiftHsv refuses are passed over, and the result is 1 regardless.
int MKTexturesShiftHsv(int first, int last, float dh, float ds, float dv)
{
    if (last == -1 || last > mk_tex.count)
        last = mk_tex.count;
    for (int h = first < 1 ? 1 : first; h <= last; h++)
        MKTextureShiftHsv(h, dh, ds, dv);
    return 1;
}

// Clears the colour surface only; the depth buffer keeps its contents, as its clear flag is not
// passed.
int MKClearTargetColour(uint32_t colour)
{
    if (!g_pD3DDevice)
        return 0;
    return g_pD3DDevice->Clear(0, nullptr, GFX_CLEAR_TARGET, colour, 1.0f, 0) == GFX_OK;
}

// Puts an image file held in memory on the back buffer, scaled to the rectangle, and shows it at
// once. Because it presents by itself, it belongs outside the drawing of a normal frame.
int MKCopyBitmap(const void *image, size_t size, int x, int y, int width, int height, float fade)
{
    GfxSurface *back = nullptr;
    GfxResult r = g_pD3DDevice ? g_pD3DDevice->GetBackBuffer(0, 0, &back) : GFX_ERR_INVALIDCALL;
    if (r != GFX_OK || !back) {
        MKSFormatMessage("%s\n%s\n(FILE:%s LINE:%d)\n", "GetBackBuffer (MKCopyBitmap)", MKSGetErrorText((uint32_t)r),
                         __FILE__, __LINE__);
        return 0;
    }
    GfxRect rect = {x, y, x + width, y + height};
    D3dxLoadSurfaceFromFileInMemory(back, nullptr, &rect, image, (uint32_t)size, nullptr, D3DX_FILTER_BOX, 0, nullptr);
    // Darkens by drawing black over the picture with the missing share as alpha: a fade of 0.25
    // gives 0.75 * 255 = 191, so the colour is 0xBF000000. At 1 or more nothing is drawn over it.
    if (fade < 1.0f)
        g_mkRenderHooks.drawSpriteSimple(0, (float)x, (float)y, (float)width, (float)height,
                                         (uint32_t)((1.0f - fade) * 255.0f) << 24);
    g_pD3DDevice->Present();
    back->Release();
    return 1;
}

/* ---- Cube textures ---- */

/** Gives a handle back after a failed cube load: its device texture released, the record free. */
static int MKCubeFail(int handle, void *block)
{
    XFree(block);
    MKTextureRelease(handle);
    // The flag hides the half-built record from searches by key while its handle waits on the free
    // stack; MKTextureStart clears it at reuse.
    mk_tex.records[handle].flags |= MK_TEX_DESTROYED;
    if (mk_tex.freeCount < MK_MAX_TEXTURES)
        mk_tex.freeList[mk_tex.freeCount++] = (uint16_t)handle;
    return 0;
}

// Loads six square .p32 images as the faces of one cube texture, in the order of the names. It is
// all or nothing: any missing or unfit face gives the handle back and returns 0. The record takes
// the first name's key, but no existing cube is looked up for reuse.
int MKTextureLoadCube(const char *const names[6])
{
    if (!names)
        return 0;
    int handle = MKTextureAllocHandle();
    if (!handle)
        return 0;
    MKTexture *t = MKTextureStart(handle, names[0] ? MKSHash(names[0]) : 0, MK_TEX_CUBE);
    uint32_t edge = 0;
    for (uint32_t face = 0; face < 6; face++) {
        const char *name = names[face];
        if (!name || !name[0]) {
            MKPrintf(3, "Null texture specified\n");
            return MKCubeFail(handle, nullptr);
        }
        void *block = nullptr;
        std::string path = std::string("textures\\") + name + ".p32";
        uint32_t size = XAllocAndReadQuiet(path.c_str(), &block);
        if (!size) {
            path = MKPaddedCandidate(name);
            size = XAllocAndReadQuiet(path.c_str(), &block);
        }
        if (!size) {
            MKPrintf(5, "%s - **** NOT FOUND ****\n", path.c_str());
            return MKCubeFail(handle, block);
        }
        const uint8_t *p = static_cast<const uint8_t *>(block);
        // A block too short for the header reads as size 0, so the test below refuses it without
        // touching the missing bytes.
        const int w = size >= MK_P32_HEADER_SIZE ? MKGetI16(p, 4) : 0,
                  h = size >= MK_P32_HEADER_SIZE ? MKGetI16(p, 6) : 0;
        if (w <= 0 || w != h || !MKIsPowerOfTwo(w) || (uint64_t)w * h > size - MK_P32_HEADER_SIZE) {
            MKPrintf(3, "Cube face texture not square: %d %s %d x %d", (int)face, name, w, h);
            return MKCubeFail(handle, block);
        }
        // Face 0 sizes the cube; every other face must match it.
        if (face == 0) {
            edge = (uint32_t)w;
            if (!g_pD3DDevice || g_pD3DDevice->CreateCubeTexture(edge, 1, 0, GFX_FMT_A8R8G8B8, GFX_POOL_MANAGED,
                                                                 &t->texture) != GFX_OK) {
                t->texture = nullptr;
                return MKCubeFail(handle, block);
            }
            t->width = t->height = (uint16_t)edge;
        } else if ((uint32_t)w != edge) {
            MKPrintf(3, "Cube face texture wrong size: %d %s %d (expecting %d)", (int)face, name, w, (int)edge);
            return MKCubeFail(handle, block);
        }
        const uint8_t *palette = p + 18, *pixels = p + MK_P32_HEADER_SIZE;
        GfxLockedRect locked;
        MKLockDevice();
        if (t->texture->LockFace(face, 0, &locked, nullptr, 0) == GFX_OK) {
            for (uint32_t y = 0; y < edge; y++) {
                uint8_t *row = static_cast<uint8_t *>(locked.bits) + (size_t)y * (uint32_t)locked.pitch;
                for (uint32_t x = 0; x < edge; x++) {
                    const uint8_t *e = palette + 4 * pixels[(size_t)y * edge + x];
                    // Turns the palette's R, G, B, A bytes straight into an ARGB word. Cube faces
                    // skip the colour key, the black rule and greyscale, and stay 32-bit at any
                    // depth setting.
                    MKPutU32(row, 4 * (size_t)x,
                             (uint32_t)e[3] << 24 | (uint32_t)e[0] << 16 | (uint32_t)e[1] << 8 | e[2]);
                }
            }
            t->texture->UnlockFace(face, 0);
        }
        MKUnlockDevice();
        XFree(block);
    }
    return handle;
}
