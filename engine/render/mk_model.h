/** @file mk_model.h The model table, the model and part records, the model readers, model
 *  instances (placement, queries, looks, the permanent base) and the part material setters.
 *
 * A model is a vertex buffer, an index buffer and a list of parts, each a run of indexed
 * triangles with its own textures, placed by a position, two axes and a pivot. Models live in one
 * table addressed by 1-based handles; 0 means none.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/mk_maths.h"
#include "engine/render/mk_render_hooks.h"
#include "platform/gfx/gfx_device.h"

/** Model flags. */
enum : uint32_t {
    MK_MODEL_VISIBLE = 0x8,
    MK_MODEL_FLAG10 = 0x10,
    MK_MODEL_NODE_ANIMATING = 0x20,
    MK_MODEL_NODE_PARENTS = 0x40,
    MK_MODEL_FLAG80 = 0x80,
    MK_MODEL_SKINNED_BOUNDS = 0x100,
    MK_MODEL_SPHERE_CACHED = 0x2000,
    MK_MODEL_CLONE = 0x4000,
    MK_MODEL_MATRIX_CACHED = 0x8000,
    MK_MODEL_HIDDEN = 0x10000,
    MK_MODEL_DUMMY = 0x20000,
    MK_MODEL_NO_DEPTH_WRITE = 0x40000,
    MK_MODEL_UNLIT = 0x80000,
    MK_MODEL_OWN_PARTS = 0x100000,
    MK_MODEL_LINKED = 0x200000,
    MK_MODEL_REFERENCE = 0x400000,
    MK_MODEL_SHADOW_CASTER = 0x800000,
    MK_MODEL_LIGHTS_FIXED = 0x1000000,
    MK_MODEL_DEFERRED_FIRST = 0x2000000,
    MK_MODEL_FREE = 0x4000000,
    MK_MODEL_SCENE_PASS = 0x8000000,
    MK_MODEL_WRITES_ALPHA = 0x10000000,
};

/** Vertex flags of new-style parts. */
enum : uint32_t {
    MK_VF_POSITION = 1,
    MK_VF_NORMAL = 2,
    MK_VF_TEX1 = 4,
    MK_VF_TEX2 = 8,
    MK_VF_EXTRA = 64,
    MK_VF_SKIN = 128,
};

/** Part flags: how a part's indices run, how it is culled and how its texture animation plays. */
enum : uint32_t {
    MK_PART_STRIP = 0x1,        ///< the indices are a triangle strip, else a list
    MK_PART_DOUBLE_SIDED = 0x2, ///< drawn without culling
    MK_PART_PING_PONG = 0x40,   ///< the texture animation runs to its last frame and back
    MK_PART_PLAY_ONCE = 0x80,   ///< the texture animation stops on its last frame
};

constexpr int MK_MODEL_ATTACH_MAX = 8;
constexpr int MK_PART_PALETTE_MAX = 16;
constexpr int MK_NODE_NAME_MAX = 256;
constexpr int MK_NODE_NAME_SIZE = 128;
constexpr int MK_NODE_NAME_ENTRY = 132;
constexpr int MK_MODEL_FOLDER_SIZE = 260;
constexpr uint32_t MK_NEW_STYLE_MAGIC = 0xF000BA70u;
constexpr uint32_t MK_OLD_STYLE_WORD = 0xF000BAAAu;
constexpr uint32_t MK_PALETTE_SKIN = 0xBBBBCCCCu;
constexpr uint32_t MK_SPLIT_TEXTURE_MARKER = 0x00FDABEDu;
constexpr int MK_TEXTURE_FRAMES_MAX = 255;

/** A value that moves with time (texture offsets of a part). */
struct MKAnimatedValue {
    int32_t type;
    float period, rate, scale, offset;
};

struct MKModelPart {
    int32_t firstVertexRed;   ///< bits 0-23 first vertex (signed), 24-31 red
    int32_t vertexCountGreen; ///< bits 0-23 vertex count (signed), 24-31 green
    int32_t firstIndexBlue;   ///< bits 0-23 first index (signed), 24-31 blue
    int32_t primitiveCount;   ///< triangles of a list, indices of a strip
    uint32_t flags;           ///< MK_PART_ flags
    int32_t texture;          ///< base texture (first animation frame)
    int32_t chromeTexture;
    int32_t bumpTexture;     ///< bump or second-stage texture
    int32_t lightMapTexture; ///< third texture
    float chromeParam;
    float specularPower;
    uint32_t fileWord; ///< copied from new-style files
    uint32_t word0;
    float transform1[4]; ///< scale u, scale v, offset u, offset v
    float transform2[4]; ///< second stage, same order
    MKAnimatedValue *uAnim, *vAnim;
    int32_t paletteCount;
    uint16_t palette[MK_PART_PALETTE_MAX];
    int8_t mappingType; ///< MKMappingType: the texture-stage programme the part draws with
    uint8_t ticksPerFrame;
    uint8_t frameCount;
    int32_t *frames; ///< frameCount + 1 texture handles of an animated part, else null
};

/* A part's three ranges share their words with its colour: each keeps a signed 24-bit count below
 * one colour byte, so the accessors below are the only readers and writers of those words. */
inline int32_t MKSign24(int32_t word)
{
    return (int32_t)((uint32_t)word << 8) >> 8;
}
/** The word with its low 24 bits replaced by those of value, its top byte kept. */
inline int32_t MKWithLow24(int32_t word, uint32_t value)
{
    return (int32_t)(((uint32_t)word & 0xFF000000u) | (value & 0x00FFFFFFu));
}
/** The word with its top byte replaced by the low byte of value, its low 24 bits kept. */
inline int32_t MKWithTopByte(int32_t word, uint32_t value)
{
    return (int32_t)(((uint32_t)word & 0x00FFFFFFu) | (value & 255u) << 24);
}
inline int32_t MKPartFirstVertex(const MKModelPart *p)
{
    return MKSign24(p->firstVertexRed);
}
inline int32_t MKPartVertexCount(const MKModelPart *p)
{
    return MKSign24(p->vertexCountGreen);
}
inline int32_t MKPartFirstIndex(const MKModelPart *p)
{
    return MKSign24(p->firstIndexBlue);
}
/** The part colour as 0x00RRGGBB. */
inline uint32_t MKPartColour(const MKModelPart *p)
{
    return ((uint32_t)p->firstVertexRed >> 24) << 16 | ((uint32_t)p->vertexCountGreen >> 24) << 8 |
           (uint32_t)p->firstIndexBlue >> 24;
}
/** Sets the part colour from 0x--RRGGBB (the top byte is not read), keeping the ranges. */
inline void MKPartSetColour(MKModelPart *p, uint32_t rgb)
{
    p->firstVertexRed = MKWithTopByte(p->firstVertexRed, rgb >> 16);
    p->vertexCountGreen = MKWithTopByte(p->vertexCountGreen, rgb >> 8);
    p->firstIndexBlue = MKWithTopByte(p->firstIndexBlue, rgb);
}
/** Sets the three ranges from the low 24 bits of each value, keeping the colour. */
inline void MKPartSetRanges(MKModelPart *p, uint32_t firstVertex, uint32_t vertexCount, uint32_t firstIndex)
{
    p->firstVertexRed = MKWithLow24(p->firstVertexRed, firstVertex);
    p->vertexCountGreen = MKWithLow24(p->vertexCountGreen, vertexCount);
    p->firstIndexBlue = MKWithLow24(p->firstIndexBlue, firstIndex);
}
/** Indices the part draws: its primitive count for a strip, three a triangle for a list. */
inline int64_t MKPartIndexCount(const MKModelPart *p)
{
    return (p->flags & MK_PART_STRIP) ? (int64_t)p->primitiveCount : (int64_t)p->primitiveCount * 3;
}
/** 1 when the part has no whole triangle: a strip needs three indices, a list one triangle. */
inline int MKPartTooFewPrimitives(const MKModelPart *p)
{
    return p->primitiveCount < ((p->flags & MK_PART_STRIP) ? 3 : 1);
}

/** Node animation data of old-style images (played elsewhere). */
struct MKBoneNode {
    uint8_t head[24];
    int32_t parent; ///< -1 none
    int32_t firstKey, keyCount;
    uint8_t unused[12];
    float values[4];
    MKMatrix matrix;
};
struct MKBoneTrack {
    uint32_t stepCount, firstStep, third;
};
struct MKBoneStep {
    uint32_t time;
    uint8_t duration, extra;
};
struct MKBoneKey {
    uint32_t time;
    float position[3];
    float rotation[4]; ///< w, x, y, z
};
struct MKBoneList {
    int32_t currentTrack, currentStep;
    float timeAccumulator;
    int32_t rate;
    int32_t nodeCount, trackCount, stepCount, keyCount;
    MKBoneNode *nodes;
    MKMatrix *outputs;
    MKBoneTrack *tracks;
    MKBoneStep *steps;
    MKBoneKey *keys;
    MKMatrix root;
};

/** What clones share with their source, freed when the last of them goes. */
struct MKModelShared {
    int32_t refs;
    GfxVertexBuffer *vertexBuffer;
    GfxIndexBuffer *indexBuffer;
    GfxVertexBuffer *skinBuffer;
    uint8_t *vertexCopy;
    MKModelPart *parts;
    int32_t partCount;
    MKBoneList *bones;    ///< the loaded bone block (areas shared by clones)
    int32_t posedInPlace; ///< the vertex buffer holds a software-skinned pose, not the copy
};

struct MKModel {
    GfxVertexBuffer *vertexBuffer;
    GfxIndexBuffer *indexBuffer;
    GfxVertexBuffer *skinBuffer; ///< 24-byte skin records, else null
    uint8_t *vertexCopy;         ///< position, normal, pair 1 per vertex, else null
    void *work;
    uint32_t flags;
    int32_t partCount;
    int32_t partWord; ///< 1 after loading; a dummy's creator value
    int32_t word0;
    float alpha;
    int32_t skinType; ///< 0 none, 1 and 2 bone list, 3 palette skin
    uint32_t nameKey;
    int32_t attached[MK_MODEL_ATTACH_MAX];
    int32_t attachedCount;
    int32_t link;
    int32_t reference;
    Vector4 position;
    uint32_t words[4];
    Vector4 axis1, axis2;
    Vector4 pivot;
    Vector4 box1, box2;
    Vector4 sphere;      ///< centre and radius in model space
    Vector4 worldSphere; ///< valid while MK_MODEL_SPHERE_CACHED
    Vector4 boneOffset, boneScale;
    float lastLit[3];
    uint32_t lightSet;
    int32_t vertexCount;
    uint32_t userKey, userFlags;
    uint32_t vertexFormat, vertexSize;
    uint32_t vertexFlags; ///< OR of the parts' vertex flags (new-style)
    uint32_t word2;
    int32_t triangleStat;
    int32_t nextLevel;
    float levelDistance;
    uint32_t word3;
    uint32_t frameStamp;
    uint32_t occlusionStamp;
    uint64_t zoneMask[2];
    MKMatrix matrix;    ///< valid while MK_MODEL_MATRIX_CACHED
    int32_t engineWord; ///< -1 after loading
    MKBoneList *bones;
    uint8_t *nodeNames; ///< link word, count, 132-byte entries
    uint32_t nodeNameSize;
    MKModelPart *parts;
    int32_t followed;
    float scaleWord;
    int32_t mirrored;
    uint32_t lightGroups;
    MKModelShared *shared; ///< null for dummies
};

/* ---- Table ---- */
int MKModelTableInit(int capacity);
/** Frees the table and everything in it (tests and tools). */
void MKModelTableShutdown();
int MKModelAlloc();
int MKModelFind(uint32_t key);
/** Files a record under the name key it now holds, so that MKModelFind finds it (readers and copies call it). */
void MKModelIndexKey(int handle);
MKModel *MKModelGetRecord(int handle);
int MKModelIsValid(int handle);
int MKModelGetPartCount(int handle);
int MKModelCount();
/** Sets the count back to base: records above it are cleared and their handles leave the free list. */
void MKModelTableTruncate(int base);
int MKModelFree(int handle);
int MKModelReleaseBuffers(int handle);
int MKModelAddToScenePass(int handle);
void MKSetScenePassFilter(int (*filter)(int handle));
void MKClearScenePassFilter();
int MKModelReplaceTexture(int handle, uint32_t textureKey, int newTexture, int release);
void MKModelSetSharing(int off);
/** @return the sharing switch: 1 while every load builds a model of its own. */
int MKModelGetSharing();
void MKSetModelLoadedHook(void (*hook)(int handle, const char *name));
void MKSetModelFreedHook(void (*hook)(int handle));

/* ---- Load settings ---- */
void MKSetModelPath(const char *folder);
const char *MKGetModelPath();
void MKSetModelBaseScale(float value);
void MKSetModelLoadScale(float factor);
void MKSetModelLoadOffset(float x, float y, float z, float w);
float MKGetModelLoadScale();
const Vector4 *MKGetModelLoadOffset();
void MKSetModelStats(int on);
void MKSetModelStatsView(int on);
int MKGetModelStatsView();
void MKSetModelLightGroupsOverride(uint32_t value);
void MKSetWireframe(int on);
int MKModelGetErrorText(int handle, char *text);
uint32_t MKModelFvf(uint32_t vertexFlags);
uint32_t MKModelVertexSize(uint32_t vertexFlags);
uint8_t *MKVertexPutPosition(uint8_t *cursor, uint32_t vertexFlags, const float *xyz);
uint8_t *MKVertexPutNormal(uint8_t *cursor, uint32_t vertexFlags, const float *xyz);
uint8_t *MKVertexPutUv(uint8_t *cursor, uint32_t vertexFlags, float u, float v);
uint8_t *MKVertexPutUv2(uint8_t *cursor, uint32_t vertexFlags, const float *uvuv);
uint8_t *MKVertexPutFloat4(uint8_t *cursor, uint32_t vertexFlags, const float *values);
uint8_t *MKVertexPutSkin(uint8_t *cursor, uint32_t vertexFlags, const uint16_t *registers, const float *weights);
/** The layout a draw uses for a model's vertices: position, normal and the texture sets the
 *  vertex holds by its flags and size. */
uint32_t MKModelDrawFvf(const MKModel *model);

/* ---- Loading ---- */
int MKLoadModel(const char *name, int *firstTexture, uint32_t flags);
int MKModelParseSplit(const void *image, size_t size, int *firstTexture, const char *name, uint32_t userFlags,
                      uint32_t key, const void *vertexData, size_t vertexBytes, const void *indexData,
                      size_t indexBytes);
int MKModelParseNew(const void *image, size_t size, int *firstTexture, const char *name, uint32_t userFlags,
                    uint32_t key);
int MKModelParseOld(const void *image, size_t size, int *firstTexture, const char *name, uint32_t userFlags,
                    uint32_t key, const void *vertexData, size_t vertexBytes, const void *indexData, size_t indexBytes);
/** Converts a mesh description into an old-style image (returned in out) ; returns 1 or 0. */
int MKMeshToImage(const void *description, size_t size, const char *name, uint8_t **out, size_t *outSize);
int MKModelFromMeshData(const void *description, size_t size, const char *name);
int MKLoadMeshFile(const char *fileName);
int MKLoadModelImage(const char *fileName);
int MKModelCopy(int source, uint32_t flags);

/* ---- Instances ---- */
int MKModelSetPosition(int h, const Vector4 *v);
int MKModelSetPosition3(int h, float x, float y, float z);
int MKModelSetPositionAbs(int h, const Vector4 *point);
int MKModelMove(int h, const Vector4 *v);
int MKModelMove3(int h, float x, float y, float z);
int MKModelSetPivot(int h, const Vector4 *pivot);
int MKModelSetAxes(int h, const Vector4 *first, const Vector4 *second);
int MKModelSetRotation(int h, const float *angles);
int MKModelSetRotation3(int h, float a1, float a2, float a3);
int MKModelCopyPlacement(int source, int target, int mode);
int MKModelCopyPlacement2(int source, int target);
int MKModelGetPosition(int h, Vector4 *out);
void MKModelGetPositionNoResult(int h, Vector4 *out);
int MKModelGetAxes(int h, Vector4 *first, Vector4 *second);
int MKModelGetPivot(int h, Vector4 *out, int world);
MKMatrix *MKModelGetMatrix(int h, MKMatrix *out);
MKMatrix *MKModelComputeMatrix(MKModel *m, MKMatrix *out);
Vector4 *MKModelTransformPoint(Vector4 *out, MKModel *m, const Vector4 *point);
int MKModelGetRotationMatrix(int h, MKMatrix *out);
int MKModelRecordRotationMatrix(const MKModel *m, MKMatrix *out);
int MKModelGetBoundingSphere(int h, Vector4 *out, int world);
int MKModelGetBoundingBox(int h, Vector4 *corner1, Vector4 *corner2);
uint32_t MKModelGetUserWords(int h, uint32_t *key, uint32_t *flags);
int MKModelFindByFlags(uint32_t key, uint32_t flags, int start, uint32_t keyMask, uint32_t flagsMask);
int MKModelFindByType(uint32_t key);
int MKModelSelectLevel(int h, float x, float y, float z);
/** @return the level of detail of model h drawn where its sphere's centre lies distance2 (squared) from the eye,
 *  the level bias taken into account: the choice MKModelSelectLevel makes for an eye so far off */
int MKModelLevelAt(int h, float distance2);
int MKModelSetVisible(int h, int on);
int MKModelSetLightUpdates(int h, int on);
int MKModelSetFlag10000000(int h, int on);
int MKModelSetSkinnedBounds(int h, int on);
int MKModelSetPartColour(int h, int part, int red, int green, int blue);
int MKModelAttach(int child, int parent);
int MKModelUnlink(int h);
int MKModelDetachAll(int h);
int MKModelCreateDummy(float radius, int a, int b, int c);
/** The counts of the tables that loads grow: models, textures, palettes, scenes, shadow proxies, fonts, flares. */
MKPermanentBase MKTableCounts();
int MKSetPermanentBase();
int MKClearPermanentBase();
/** Gives back every model, texture, font, flare and shadow proxy above the counts given (scenes stay). */
int MKFreeToCounts(const MKPermanentBase &counts);
int MKFreeToPermanentBase();
int MKDeviceLostStub();
int MKDeviceRestoredStub();
void MKSetScenePassHook(void (*fn)());
void MKSetScenePassHook2(void (*fn)());
void (*MKGetScenePassHook())();
Vector4 MKSphereMerge(const Vector4 &a, const Vector4 &b);

int MKModelSetFlag10(int h, int on);
int MKModelSetFlag80(int h, int on);
int MKModelSetNoDepthWrite(int h, int on);
int MKModelSetDeferredFirst(int h, int on);
int MKModelSetUnlit(int h, int on);
int MKModelSetCastsShadow(int h, int on);
int MKModelSetHidden(int h, int on);
int MKModelIsHidden(int h);
int MKModelsSetHiddenAll(int on);
int MKModelSetReference(int h, int reference);
int MKModelClearReference(int h);
int MKModelGetReference(int h);
int MKModelSetMirrored(int h, int value);
int MKModelSetBoneOffset(int h, float x, float y, float z);
int MKModelSetBoneOffsetV(int h, const Vector4 *v);
int MKModelGetBoneOffset(Vector4 *out, int h);
int MKModelSetBoneScale(int h, float x, float y, float z);
int MKModelSetBoneScaleV(int h, const Vector4 *v);
int MKModelSetPartOffset(int h, int part, float u, float v);
int MKModelSetPartAnimation(int h, int part, int axis, int type, float period, float scale, float offset);
int MKModelGetBoxSize(int h, Vector4 *out);
int MKModelFlipSphereY(int h);
int MKModelIsUnrotated(const MKModel *m);
int MKModelSphereVisibleAt(int h, const Vector4 *offset);
int MKModelCountParts(int h);
int MKModelCountTriangles(int h);
int MKModelCountStripTriangles(int h);
int MKModelGetTriangleStatistic(int h);
int MKModelFindByAnyBits(uint32_t keyBits, uint32_t flagsBits);
struct MKModelVolume {
    int32_t handle;
    uint32_t userKey;
    Vector4 sphere;
    Vector4 box1, box2;
    Vector4 corners[8];
    Vector4 centre;
    Vector4 halfAxes[3];
};
int MKModelGetVolume(int h, MKModelVolume *out);
void MKAnglesFromAxes(const Vector4 *first, const Vector4 *second, float *out);
void MKSetLodBias(float d);
void MKSoftLightsClear();
void MKSoftLightsSetAmbient(float r, float g, float b);
