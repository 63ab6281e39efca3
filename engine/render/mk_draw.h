/** @file mk_draw.h Transforms, the vertex-shader choice, the draw wrappers, debug lines and dynamic
 *  meshes: the renderer's thin layer over the device for everything that is not a material. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "platform/gfx/gfx_device.h"

/** Transform arguments that are not pointers. */
#define MK_TRANSFORM_KEEP ((const MKMatrix *)0)
#define MK_TRANSFORM_DEFAULT ((const MKMatrix *)1)
#define MK_TRANSFORM_IDENTITY ((const MKMatrix *)2)

/** World, view, projection: a matrix, or 0 keep, 1 the engine default, 2 identity. */
int MKSetTransforms(const MKMatrix *world, const MKMatrix *view, const MKMatrix *projection);
/** Forgets what the transform set-up remembers for the named slots (non-zero arguments). */
void MKInvalidateTransformCache(int world, int view, int projection);
/** The world matrix last set by MKSetTransforms. */
const MKMatrix *MKGetCurrentWorld();
int MKSetEyeConstant(const MKMatrix *world, float w);
int MKSelectVertexShader();
/** Forgets the vertex shader last sent, so the next choice is sent again. */
void MKVertexShaderForget();
int MKSetStreamSource(GfxVertexBuffer *buffer, uint32_t stride);
int MKDrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount);
int MKDrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                           uint32_t primitiveCount);
/**
 * Draws an indexed range once for each of count world matrices (GFX_INSTANCE_MATRIX_BYTES each, the engine's row
 * layout, from the start of instances), as MKDrawIndexedPrimitive draws it with that matrix as the world transform:
 * in one instanced draw where the device can, else one draw per matrix. The world transform stays as it was.
 * @return the device's result of the (last) draw
 */
int MKDrawIndexedInstances(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                           uint32_t primitiveCount, GfxVertexBuffer *instances, uint32_t count);
int MKDrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices, uint32_t stride);
int MKDrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                             const void *indices, uint32_t indexFormat, const void *vertices, uint32_t stride);
/** count segments, 2 x count points of x, y, z and the colour word in the fourth float. */
int MKDrawLines(int count, const float *points);
/** The same widened into camera-facing quads of the given half width. */
int MKDrawThickLines(int count, const float *points, float halfWidth);
/** Debug drawers: a 32-segment circle facing the camera, and a wire box between two corners. */
enum { MK_DEBUG_CIRCLE_SEGMENTS = 32, MK_DEBUG_BOX_EDGES = 12 };
int MKDrawDebugCircle(const Vector4 *centre, float radius, uint32_t colour);
int MKDrawWireBox(const Vector4 *minimum, const Vector4 *maximum, uint32_t colour);
/** One coloured segment; a cross of three segments of half size 2 (or the given half size) along
 *  x, y and z through a point. */
int MKDrawDebugLine(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour);
int MKDrawDebugCross(float x, float y, float z, float unused, uint32_t colour);
int MKDrawDebugCrossSized(float x, float y, float z, float half, uint32_t colour);
void MKMatrixFromAxes(const Vector4 *position, const Vector4 *xAxis, const Vector4 *yAxis, const Vector4 *pivot,
                      MKMatrix *out);

/** Vertex kind: 0 rigid, 1 and 2 skinned; picks the family of vertex shaders. */
extern int g_mkVertexKind;

enum { MK_LINE_BATCH = 64, MK_MESH_BUFFERS = 3 };

struct MKMesh {
    uint32_t type;           ///< primitive type, 0 invalid
    uint32_t primitiveCount; ///< default count of a draw
    uint32_t maxVertices;
    uint32_t indexCount; ///< 0: unindexed
    uint32_t format, vertexSize;
    uint32_t bufferCount; ///< 1 to 3; 0 counts as 1
    uint32_t current, next;
    uint32_t baseVertex;
    GfxVertexBuffer *vertexBuffer;
    GfxVertexBuffer *vertexBuffers[MK_MESH_BUFFERS];
    GfxIndexBuffer *indexBuffer;
    GfxIndexBuffer *indexBuffers[MK_MESH_BUFFERS];
};
int MKLockMesh(MKMesh *mesh, void **vertices, uint16_t **indices);
int MKUnlockMesh(MKMesh *mesh);
int MKRenderMesh(MKMesh *mesh, uint32_t start, uint32_t count);
int MKReleaseMesh(MKMesh *mesh);

/** Dynamic-buffer accounting. */
struct MKMeshStats {
    uint32_t bytes, failedBytes;
    uint64_t lockTicks;
    int failed;
};
extern MKMeshStats g_mkMeshStats;
