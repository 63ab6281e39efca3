/** @file mk_shadow.h Shadow proxies, stencil shadow volumes and depth shadow maps.
 *
 * A shadow proxy is a low-detail copy of a caster: points, face planes and the edges between
 * faces, as a scene's "MSP" block or a proxy file holds them. The table keeps each proxy block
 * as read (after checking every count and offset in it) and hands out 1-based handles. The
 * volumes and maps built from proxies belong to the engine's own scene pass.
 *
 * Proxy block layout (32-bit little-endian words; offsets from the block start):
 *   0x04 point array offset, 0x08 owner model, 0x10 point count, 0x14 point size (16),
 *   0x18 face count, 0x1C face size (32), 0x20 edge count, 0x24 edge size (16),
 *   0x30 proxy identifier, 0x4C bone word (0xB02E0000 | bone count for a skinned proxy).
 * At the point offset: points (x, y, z, bone number), faces (plane a, b, c, d, three point
 * numbers, one word), edges (point numbers in the low 24 bits of words 0 and 1, bit 24 of word 0
 * marks a capped edge; faces in words 2 and 3, 0xFFFF for an open side), then bone entries of
 * 128 bytes (a 124-byte name, one word not read).
 */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

enum {
    MK_SHADOW_PROXIES_MAX = 64,
    MK_SHADOW_LIGHTS_MAX = 32,
    MK_SHADOW_VOLUMES_MAX = 64,
    MK_SHADOW_MAPS_MAX = 8,
    MK_SHADOW_PROXY_HEADER = 0x50,
    MK_SHADOW_POINT_SIZE = 16,
    MK_SHADOW_FACE_SIZE = 32,
    MK_SHADOW_EDGE_SIZE = 16,
    MK_SHADOW_BONE_SIZE = 128,
    MK_SHADOW_OPEN_EDGE = 0xFFFF,
    MK_SHADOW_CASTER_FLAG = 0x800000,
};

constexpr uint32_t MK_SHADOW_BONE_MAGIC = 0xB02E0000u;

/* ---- Proxies ---- */
/** Checks a proxy block: the header fits, the record sizes are the fixed ones, every array lies
 *  inside the block and every point, face and bone number is in range. 1 when usable. */
int MKShadowProxyValid(const uint8_t *block, uint32_t size);
/** Takes ownership of an XAlloc'd block (also on refusal, which frees it) and returns the new
 *  handle, or 0 when the block is bad or the table is full. */
int MKShadowProxyAdd(uint8_t *block, uint32_t size);
int MKShadowProxyLoad(const char *fileName);
int MKShadowProxyFree(int slot);
void MKShadowProxyFreeHandle(int handle);
void MKShadowProxyFreeOwned(int model);
int MKShadowProxyFind(uint32_t identifier);
int MKShadowProxyNextHandle();
int MKShadowProxyBindBones(int handle, int model);
void MKShadowCastEnable(int model);
/** The highest handle given so far (the permanent base counts proxies by it). */
int MKShadowProxyCount();
void MKShadowProxySetCount(int count);
/** The stored block of a handle and its size; null when the slot is empty. */
const uint8_t *MKShadowProxyData(int handle, uint32_t *size);
/** The bone bound to a proxy's bone entry (0 when none). */
int MKShadowProxyBone(int handle, int entry);
/** Frees every proxy and volume record (shut-down and tests). */
void MKShadowReset();

/* ---- Volumes ---- */
int MKShadowLightSet(const Vector4 *position, float range);
int MKShadowVolumeNew();
int MKShadowVolumeBuild(int proxy, int light);
int MKShadowVolumeVisible(int volume);
int MKShadowVolumeRender(int volume);
void MKShadowVolumesReset();
void MKShadowVolumesClear();
int MKShadowVolumesRelease();
int MKShadowVolumeCount();
/** Vertex counts of a volume's side and cap meshes at its last build (tests). */
int MKShadowVolumeVertexCounts(int volume, uint32_t *side, uint32_t *cap);
int MKShadowDarken(int map);
int MKShadowColourWritesOn();
int MKShadowCapLoops(int edgeCount, uint8_t *edges, const uint8_t *points);
uint32_t MKShadowVolumeGetUserKey(int volume);
/** The soft shadow pass of the engine's scene pass: every visible caster's volume from five
 *  jittered positions of the first shadow-casting light, darkened after each proxy's first
 *  volume and once more at the end. Returns 1 when any volume was drawn. */
int MKShadowSoftPass();
/** The switches the scene pass reads: capping, z-fail counting and the volume visibility test. */
void MKShadowSetSwitches(int capping, int zFail, int volumeTest);

/* ---- Maps ---- */
int MKShadowMapCreate(int map, int width, int height, int depth);
int MKShadowMapDelete(int map);
int MKShadowMapSetProjection(int map, const float *values);
int MKShadowMapSetRange(int map, float range);
float MKShadowMapGetRange(int map);
int MKShadowMapBeginPass(int map, uint32_t viewId, int32_t order);
int MKShadowMapSetTexture(int map, int stage);
int MKShadowMapTextureMatrix(int map, MKMatrix *out);
int MKShadowMapBeginRender(int map);
int MKShadowMapDrawModel(int map, int model);
int MKShadowMapSetTag(int map, uint32_t value);
int MKShadowMapCreateShader();
/** The shadow maps' pixel shader handle (0 before MKShadowMapCreateShader). */
uint32_t MKShadowMapShader();
void MKShadowMapReleaseShader();
int MKShadowMapCreateBuffers(int map);
/** Draws a map's full-screen quad as an indexed strip (the darkening pass). */
int MKShadowMapDrawQuad(int map);
int MKShadowMapReleaseBuffers(int map);
int MKIsShadowViewport(uint32_t id);

/** Fills the renderer's and the device's shadow entries. */
void MKShadowInstall();
