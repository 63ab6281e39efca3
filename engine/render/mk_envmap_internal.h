/** @file mk_envmap_internal.h The environment-map facility's state, shared by its list and device halves. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "engine/render/mk_envmap.h"

class GfxTexture;
class GfxVertexBuffer;
class GfxIndexBuffer;

struct MKEnvMapState {
    int environment[MK_ENVMAP_ENVIRONMENT_MAX];
    int environmentCount;
    int reflective[MK_ENVMAP_REFLECTIVE_MAX];
    uint8_t rendered[MK_ENVMAP_REFLECTIVE_MAX]; ///< per-object map drawn this frame
    int reflectiveCount;
    uint32_t colours[MK_ENVMAP_COLOURS];
    float fade;
    uint32_t grey;
    int planeMode, perObject, enabled, mainDone;
    float k;            ///< 1 / tan(half the camera's field of view)
    int lastShaderMode; ///< -1 before the first reflective draw
    GfxTexture *mainMap;
    GfxTexture *objectMaps[MK_ENVMAP_REFLECTIVE_MAX];
    GfxTexture *band, *glow;
    GfxVertexBuffer *quad;
    GfxVertexBuffer *discVertices[8];
    GfxIndexBuffer *discIndices[8];
    uint32_t discVertexCount[8], discIndexCount[8];
    MKMatrix faceView[6];
    float faceRotation[6]; ///< about z, in degrees
    MKMatrix projection;
};
extern MKEnvMapState g_mkEnvMap;

/** Lists empty, default colours, fade 1.0 and grey 0xC0C0C0. */
void MKEnvMapStateReset();
