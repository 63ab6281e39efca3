/** @file mk_texture.h The texture table: 2048 records addressed by 1-based handles, the engine's
 *  palettised formats (.p32 and .mmp) converted into device textures, the stage cache and the
 *  registration of textures other modules create. 0 is never a texture. */
#pragma once

#include <cstddef>
#include <cstdint>

class GfxTexture;

constexpr int MK_MAX_TEXTURES = 2048;
constexpr int MK_MAX_TEXTURE_ALIASES = 16;
constexpr int MK_TEXTURE_STAGES = 8;
/** Bytes before the pixels of a .p32 image: header and 256 R, G, B, A palette entries. */
constexpr uint32_t MK_P32_HEADER_SIZE = 1042;
constexpr uint16_t MK_MMP_MAGIC = 0xB00B;

/** Texture flags. */
enum : uint32_t {
    MK_TEX_MIPMAPS = 1,
    MK_TEX_CUBE = 2,
    MK_TEX_BUMP = 4,
    MK_TEX_ALPHA = 8,
    MK_TEX_PERSISTENT = 16,
    MK_TEX_RENDER_TARGET = 32,
    MK_TEX_DESTROYED = 64,
    MK_TEX_PERMANENT = 128,
};

struct MKTexture {
    uint32_t group;         ///< group id; the low 16 bits are compared
    uint32_t key;           ///< MKSHash of the name asked for, 0 for registered textures
    uint32_t flags;         ///< MK_TEX_ bits
    uint32_t user;          ///< the caller's word (scene block identifier)
    uint16_t width, height; ///< of the top level created
    float mipBias;          ///< negated integer from MKTextureSetLodBias
    GfxTexture *texture;    ///< owned device texture, null when creation failed or released
    uint32_t palette;       ///< device palette slot of a palettised texture, 0 for none
};

/** A linked list node of active texture groups. */
struct MKTextureGroup {
    uint16_t id;
    MKTextureGroup *next;
};

/* Loading. */
int MKTextureLoad(const char *name, uint32_t flags);
int MKTextureAliasLoad(const char *alias, const char *name);
int MKTextureAliasAdd(const char *alias, int handle);
int MKTextureAliasFind(uint32_t key);
void MKTextureAliasClear();
/** A .p32 image of size bytes held in memory; class 1 makes a bump texture of (du, dv) pairs. */
int MKTextureLoadP32Data(const void *data, size_t size, uint32_t flags, const char *name, int formatClass);
/** A .mmp image of size bytes held in memory; class 2 makes a bump texture. */
int MKTextureLoadMMPData(const void *data, size_t size, uint32_t flags, const char *name, int formatClass);
/** The block handler's third kind of texture data: none. */
int MKTextureLoadDataStub(const void *data, size_t size, int zero, const char *name);
/** Loads the .mmp file that belongs to a .p32 path (its last three characters replaced). */
int MKTextureLoadMMPFile(const char *path, const char *name, uint32_t flags);
/** A .p32 file's bytes as the file loader reads them (path for messages, name for the key). */
int MKTextureLoadP32Bytes(const void *data, size_t size, const char *path, const char *name, uint32_t flags);
int MKTextureFromP32File(const uint8_t *p, uint32_t size, const char *path, uint32_t key, uint32_t flags, int into);
/** Reloads a .p32 file into an existing record. */
int MKTextureLoadInto(int handle, const char *name, uint32_t flags);
/** A cube texture from six .p32 face images, named in the order +x, -x, +y, -y, +z, -z; the
 *  first face sizes the cube. Returns a handle or 0. */
int MKTextureLoadCube(const char *const names[6]);
int MKTextureRegister(GfxTexture *texture);

/* Binding and queries. */
int MKSetTexture(int stage, int handle);
int MKSetTextureInterface(int stage, GfxTexture *texture, uint32_t palette);
void MKTextureStageReset();
int MKTextureHasAlpha(int handle);
int MKTextureGetSize(int handle, int *width, int *height);
GfxTexture *MKTextureGetInterface(int handle);
int MKTextureFindByKey(uint32_t key, uint32_t flags);
int MKTextureFindLiveByKey(uint32_t key);
uint32_t MKTextureGetKey(int handle);
int MKTextureIsValid(int handle);
int MKTextureGroupIsActive(uint32_t id);
int MKTextureInCurrentGroup(int handle);
void MKTextureSetGroupList(MKTextureGroup *list);
uint32_t MKTextureSetUserValue(int handle, uint32_t value);
int MKTextureSetPersistent(int handle);
int MKTextureSetFlags(int handle, uint32_t set, uint32_t clear);
int MKTextureSetPalette(int handle, uint32_t number);
int MKTextureSetKey(int handle, const char *name);
int MKTextureSetLodBias(int handle, int n);
int MKTextureSetLodBiasByKey(uint32_t key, int n);
int MKTextureMarkDestroyed(int handle);

/* Handles and release. */
int MKTextureAllocHandle();
int MKTexturePeekHandle();
MKTexture *MKTextureGetRecord(int handle);
int MKTextureCount();
int MKTextureRelease(int handle);
int MKTexturesReleaseRange(int base, int last);
int MKTextureFree(int handle);
/** Gives back every texture above count; palette numbers start again after palettes. */
void MKTexturesTruncate(int count, int palettes);
/** Truncates to the permanent base. */
void MKTexturesReset();

/* Settings. */
int MKTextureSetColourDepth(int depth);
void MKTextureSetGreyscale(int on);
int MKTextureGetGreyscale();
void MKTextureSetMipmapsAllowed(int on);
void MKTextureSetMaxSize(int width, int height);
void MKTextureSetPathPrefix(const char *folder);
void MKTextureSetSharing(int on);
void MKTextureSetSceneOnly(int on);
void MKTextureSetQuiet(int on);
/** The model-load context text shown in the texture module's messages. */
void MKTextureSetContext(const char *text);
int MKPaletteAllocNumber();
/** The last palette number handed out. */
int MKPaletteCount();

/* Palette and colour tools. */
int MKPaletteAlphaClass(int height, const uint8_t *palette, const uint8_t *pixels, int width);
int MKPaletteNearest(uint32_t colour, const uint8_t *palette);
int MKIsPowerOfTwo(int n);
int MKCreateBumpMapFromTexture();
void MKRgbToHsv(float r, float g, float b, float *h, float *s, float *v);
void MKHsvToRgb(float h, float s, float v, float *r, float *g, float *b);
int MKTextureShiftHsv(int handle, float dh, float ds, float dv);
int MKTexturesShiftHsv(int first, int last, float dh, float ds, float dv);
int MKClearTargetColour(uint32_t colour);
int MKCopyBitmap(const void *image, size_t size, int x, int y, int width, int height, float fade);

/** Level loader: n levels from the largest down; palette of 256 ARGB words (swap: in .p32
 *  order); texel size 2 for V8U8. Returns 1, or 0 when the device texture was not made. */
int MKTextureCreateFromLevels(MKTexture *record, int n, const uint32_t *widths, const uint32_t *heights,
                              const uint8_t *const *pixels, uint8_t *palette, uint32_t format, int swap);
