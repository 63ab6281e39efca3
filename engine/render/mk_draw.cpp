/** @file mk_draw.cpp Transforms, the vertex-shader choice, the draw wrappers, debug lines and
 *  dynamic meshes.
 *
 * With vertex shaders on, the device transforms mean nothing: the same three matrices become
 * constants (the whole chain for positions, the world rows for lighting, the eye for chrome). Every
 * draw goes through a wrapper that first picks the program for the current vertex format, so a
 * caller never has to know which mode is on.
 */
#include "engine/render/mk_draw.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_texture.h"
#include "engine/render/mk_vshader.h"
#include "platform/d3dx/d3dx_maths.h"

// Skinned callers must set this after MKSetStreamSource and before the draw, because binding a
// stream puts it back to 0. The draws from user memory clear it too, so a skinned kind can't leak
// into a line or a quad. MKSelectVertexShader reads it at every draw while shader mode is on.
int g_mkVertexKind;
MKMeshStats g_mkMeshStats;

/** What each transform slot last received, for the skip-unchanged switch. */
enum { MK_SLOT_UNKNOWN, MK_SLOT_IDENTITY, MK_SLOT_CAMERA, MK_SLOT_EXPLICIT };

// Static storage starts slot at zero, which is MK_SLOT_UNKNOWN, so the first transform of each
// slot is sent even with skipping on. Only the world matrix is given a value here, identity, so
// parts deferred before any transform call still read a valid matrix.
static struct {
    MKMatrix world;     ///< the current world matrix, read when parts are deferred
    int sendAlways = 1; ///< on: every named slot is sent; off: unchanged identity or camera slots skip
    int slot[3];
    // The start value is the "no shader" handle. MKSelectVertexShader returns before sending that
    // value, so the first real handle always differs from it and is sent.
    uint32_t lastShader = 0xFFFFFFFFu;
    GfxVertexBuffer *stream;
    uint32_t stride;
} mk_draw = {MKIdentityMatrix};

// The pointer is to the live copy, which the next MKSetTransforms overwrites; a caller that needs
// the matrix beyond that must copy it, as MKDrawIndexedInstances does.
const MKMatrix *MKGetCurrentWorld()
{
    return &mk_draw.world;
}

// Matters only while unchanged slots are skipped: the skip compares kinds, not matrix contents, so
// a changed camera would otherwise go unnoticed. View and projection are forgotten only when they
// hold the camera's matrix, since an identity slot doesn't depend on the camera and explicit
// matrices are sent every time.
void MKInvalidateTransformCache(int world, int view, int projection)
{
    if (world)
        mk_draw.slot[0] = MK_SLOT_UNKNOWN;
    if (view && mk_draw.slot[1] == MK_SLOT_CAMERA)
        mk_draw.slot[1] = MK_SLOT_UNKNOWN;
    if (projection && mk_draw.slot[2] == MK_SLOT_CAMERA)
        mk_draw.slot[2] = MK_SLOT_UNKNOWN;
}

/** The matrix an argument names, and what kind of matrix that is. */
static const MKMatrix *MKResolveTransform(int index, const MKMatrix *arg, int *kind)
{
    static const MKMatrix *const kCamera[3] = {&MKIdentityMatrix, &g_mkCamera.view, &g_mkCamera.projection};
    // A kept slot gets this far only in shader mode, where the products need all three matrices.
    // It then resolves as the default does: identity for the world, the camera's matrix for view
    // and projection.
    if (arg == MK_TRANSFORM_DEFAULT || arg == MK_TRANSFORM_KEEP) {
        *kind = index == 0 ? MK_SLOT_IDENTITY : MK_SLOT_CAMERA;
        return kCamera[index];
    }
    if (arg == MK_TRANSFORM_IDENTITY) {
        *kind = MK_SLOT_IDENTITY;
        return &MKIdentityMatrix;
    }
    *kind = MK_SLOT_EXPLICIT;
    return arg;
}

// The engine multiplies row vectors, with the translation in the fourth row, while a shader takes
// one dot product per constant register. Transposing puts each column in a register of its own.
// With rows at 3 the fourth column is left out, which for an affine matrix is just 0, 0, 0, 1.
static void MKSetConstantsTransposed(uint32_t reg, const MKMatrix *m, uint32_t rows)
{
    MKMatrix t;
    MKMatrixTranspose(&t, m);
    g_pD3DDevice->SetVertexShaderConstant(reg, t.m, rows);
}

// Fixed-function mode sends each slot by itself and can leave one alone; shader mode rebuilds
// every constant from all three matrices on each call. Both record the world matrix even without a
// device, so MKGetCurrentWorld stays right.
int MKSetTransforms(const MKMatrix *world, const MKMatrix *view, const MKMatrix *projection)
{
    const MKMatrix *args[3] = {world, view, projection};
    if (!g_mkShaderMode) {
        static const uint32_t kSlots[3] = {GFX_TS_WORLD, GFX_TS_VIEW, GFX_TS_PROJECTION};
        for (int i = 0; i < 3; i++) {
            if (args[i] == MK_TRANSFORM_KEEP)
                continue;
            int kind;
            const MKMatrix *m = MKResolveTransform(i, args[i], &kind);
            // Recorded before the skip test below, so the stored world is current even when
            // nothing is sent.
            if (i == 0)
                mk_draw.world = *m;
            // Explicit matrices are never skipped, because the same kind may stand for a different
            // matrix each time.
            if (!mk_draw.sendAlways && kind != MK_SLOT_EXPLICIT && kind == mk_draw.slot[i])
                continue;
            mk_draw.slot[i] = kind;
            if (g_pD3DDevice)
                g_pD3DDevice->SetTransform(kSlots[i], (const GfxMatrix *)m);
        }
        return 1;
    }
    const MKMatrix *m[3];
    for (int i = 0; i < 3; i++) {
        int kind;
        m[i] = MKResolveTransform(i, args[i], &kind);
    }
    mk_draw.world = *m[0];
    if (!g_pD3DDevice)
        return 1;
    MKMatrix wv, wvp;
    // World first, then view, then projection: the order row vectors need. Reversing a product
    // would give a different transform.
    MKMatrixMultiply(&wv, m[0], m[1]);
    MKMatrixMultiply(&wvp, &wv, m[2]);
    MKSetConstantsTransposed(1, &wvp, 4);
    const MKMatrix *projector = nullptr;
    // In projector mode registers 9 to 11 carry world times projector in place of the plain world
    // rows, so a program reading them gets projected coordinates.
    if (MKGetProjectorMode(&projector)) {
        MKMatrix wp;
        MKMatrixMultiply(&wp, m[0], projector);
        MKSetConstantsTransposed(9, &wp, 3);
    } else {
        MKSetConstantsTransposed(9, m[0], 3);
    }
    // This is the eye in world space. MKSetEyeConstant writes the same register, so it has to be
    // called after the transforms, not before them.
    const float eye[4] = {g_mkCamera.eye.x, g_mkCamera.eye.y, g_mkCamera.eye.z, g_mkCamera.eye.w};
    g_pD3DDevice->SetVertexShaderConstant(13, eye, 1);
    return 1;
}

// Takes the eye into the model's own space through the inverse of the world matrix and puts the
// caller's w beside it. For a model moved by (10, 0, 0) and an eye at (12, 0, 0), the constant
// starts with (2, 0, 0).
int MKSetEyeConstant(const MKMatrix *world, float w)
{
    D3dxMatrix source, inverse;
    std::memcpy(source.m, world->m, sizeof(source.m));
    // A singular world, such as one scaled to zero on an axis, has no inverse; identity then
    // leaves the eye in world space.
    if (!D3dxMatrixInverse(&inverse, nullptr, &source))
        D3dxMatrixIdentity(&inverse);
    D3dxVector3 eye = {g_mkCamera.eye.x, g_mkCamera.eye.y, g_mkCamera.eye.z}, out;
    D3dxVec3TransformCoord(&out, &eye, &inverse);
    const float c[4] = {out.x, out.y, out.z, w};
    if (g_pD3DDevice)
        g_pD3DDevice->SetVertexShaderConstant(13, c, 1);
    return 1;
}

// Needed after anything else has set the device's vertex shader: the stored handle would still
// match the next pick, and the call would be skipped while the device holds another shader.
void MKVertexShaderForget()
{
    mk_draw.lastShader = 0xFFFFFFFFu;
}

// Collects what the choice depends on, namely the format, the vertex kind, the texture stages in
// use and the lights, and lets MKVertexShaderPickSlot decide. Materials, lights and stream must
// therefore be set before the draw. Without shader mode or a device it does nothing.
int MKSelectVertexShader()
{
    if (!g_mkShaderMode || !g_pD3DDevice)
        return 1;
    g_pD3DDevice->SetPixelShader(0);
    MKVertexShaderPick pick = {};
    pick.format = MKGetCurrentVertexShader();
    pick.slot4Handle = MKVertexShaderHandle(4);
    pick.projected = MKGetProjectorMode(nullptr);
    pick.vertexKind = g_mkVertexKind;
    pick.mappingType = g_mkStages.currentType;
    pick.baseStageUsed = g_mkStages.base >= 0;
    pick.secondStageUsed = g_mkStages.second >= 0;
    pick.envStageUsed = g_mkStages.env >= 0;
    pick.pointLights = MKLightsShaderPointCount();
    int slot = MKVertexShaderPickSlot(&pick);
    // The pick may be the vertex format itself, which then goes to the device as the shader handle
    // in place of a program.
    uint32_t handle = slot == MK_VSHADER_PICK_FORMAT ? pick.format : MKVertexShaderHandle(slot);
    // A slot without a program leaves the shader already on the device in force.
    if (handle == 0xFFFFFFFFu)
        return 1;
    if (handle != mk_draw.lastShader) {
        mk_draw.lastShader = handle;
        g_pD3DDevice->SetVertexShader(handle);
    }
    return 1;
}

// Clears the vertex kind, so a caller with skinned vertices sets g_mkVertexKind after this call.
int MKSetStreamSource(GfxVertexBuffer *buffer, uint32_t stride)
{
    mk_draw.stream = buffer;
    mk_draw.stride = stride;
    g_mkVertexKind = 0;
    if (g_pD3DDevice)
        g_pD3DDevice->SetStreamSource(0, buffer, stride);
    return 1;
}

int MKDrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
    MKSelectVertexShader();
    return g_pD3DDevice ? g_pD3DDevice->DrawPrimitive(type, startVertex, primitiveCount) : GFX_ERR_INVALIDCALL;
}

int MKDrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                           uint32_t primitiveCount)
{
    MKSelectVertexShader();
    return g_pD3DDevice ? g_pD3DDevice->DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount)
                        : GFX_ERR_INVALIDCALL;
}

/** One instanced draw through the stream frequencies, which are put back to plain draws after it. */
static int MKDrawInstanced(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                           uint32_t primitiveCount, GfxVertexBuffer *instances, uint32_t count)
{
    GfxDevice *device = g_pD3DDevice;
    device->SetStreamSource(1, instances, GFX_INSTANCE_MATRIX_BYTES);
    // Stream 0 repeats the indexed geometry count times, while stream 1 moves on by one matrix per
    // instance.
    int result = device->SetStreamSourceFreq(0, GFX_STREAMSOURCE_INDEXEDDATA | count);
    if (result == GFX_OK)
        result = device->SetStreamSourceFreq(1, GFX_STREAMSOURCE_INSTANCEDATA | 1u);
    if (result == GFX_OK)
        result = device->DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
    // Reached on failure too: a frequency or second stream left behind would change every later
    // plain draw.
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSourceFreq(1, 1);
    device->SetStreamSource(1, nullptr, 0);
    return result;
}

int MKDrawIndexedInstances(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                           uint32_t primitiveCount, GfxVertexBuffer *instances, uint32_t count)
{
    // The product is taken in 64 bits so that a large count can't wrap round and pass the size
    // test.
    if (!g_pD3DDevice || !instances || count == 0 ||
        (uint64_t)count * GFX_INSTANCE_MATRIX_BYTES > instances->bytes.size())
        return GFX_ERR_INVALIDCALL;
    MKSelectVertexShader();
    // The vertex shaders take the world from constants: with them on, every instance is a draw of its own.
    if (!g_mkShaderMode) {
        const int result = MKDrawInstanced(type, minIndex, vertexCount, startIndex, primitiveCount, instances, count);
        // Only "not available" falls through to single draws; success and any other error go
        // straight back to the caller.
        if (result != GFX_ERR_NOTAVAILABLE)
            return result;
    }
    // A copy, not a pointer, because each MKSetTransforms in the loop overwrites the stored world.
    const MKMatrix world = mk_draw.world;
    int result = GFX_OK;
    for (uint32_t i = 0; i < count; i++) {
        MKMatrix placed;
        std::memcpy(placed.m, &instances->bytes[(size_t)i * GFX_INSTANCE_MATRIX_BYTES], sizeof placed.m);
        MKSetTransforms(&placed, MK_TRANSFORM_KEEP, MK_TRANSFORM_KEEP);
        // Each pass replaces the result, so an error in an earlier draw doesn't show in the value
        // returned.
        result = MKDrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
    }
    MKSetTransforms(&world, MK_TRANSFORM_KEEP, MK_TRANSFORM_KEEP);
    return result;
}

int MKDrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices, uint32_t stride)
{
    // Vertices from user memory count as rigid, whatever kind an earlier mesh left behind.
    g_mkVertexKind = 0;
    MKSelectVertexShader();
    return g_pD3DDevice ? g_pD3DDevice->DrawPrimitiveUP(type, primitiveCount, vertices, stride) : GFX_ERR_INVALIDCALL;
}

int MKDrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                             const void *indices, uint32_t indexFormat, const void *vertices, uint32_t stride)
{
    g_mkVertexKind = 0;
    MKSelectVertexShader();
    return g_pD3DDevice ? g_pD3DDevice->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices,
                                                               indexFormat, vertices, stride)
                        : GFX_ERR_INVALIDCALL;
}

/** A line vertex: position, colour word, an unused texture pair. */
struct MKLineVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// Matches the format below: 12 bytes of position, 4 of colour and 8 for the texture pair. The size
// is also the stride given to the device, so a new field here would need a matching format.
static_assert(sizeof(MKLineVertex) == 24, "line vertices are 24 bytes");

static const uint32_t kLineFormat = GFX_FVF_XYZ | GFX_FVF_DIFFUSE | GFX_FVF_TEX1;

/** The states both line drawers share: no texture, factor alpha 0xFF, identity world, unlit. */
static void MKLineStatesBegin()
{
    MKPushRenderStates();
    MKSetTexture(0, 0);
    MKSetMaterialStates(MK_MAP_VERTEX_COLOUR, 0.0f, 1);
    MKSetTextureFactorAlpha(1.0f);
    MKSetVertexShader(kLineFormat);
    // This replaces the current world with identity, since line points are already in world space.
    MKSetTransforms(MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetLighting(0);
}

// Must pair with MKLineStatesBegin to balance the pushed states. Lighting is switched on whatever
// it was before, and the transforms are not put back here, so a caller sets its own world again
// before drawing a model.
static void MKLineStatesEnd()
{
    MKSetLighting(1);
    MKPopRenderStates();
}

static MKLineVertex MKLinePoint(const float *p)
{
    MKLineVertex v = {p[0], p[1], p[2], 0, 0, 0};
    // The fourth float holds raw colour bits, not a number. Copying bytes keeps them exact, where
    // a conversion would not: 0xFFFFFFFF read as a float is a NaN.
    std::memcpy(&v.colour, &p[3], 4);
    return v;
}

int MKDrawLines(int count, const float *points)
{
    MKLineStatesBegin();
    MKLineVertex batch[MK_LINE_BATCH * 2];
    // Segments go out in batches that fit the stack array. With 150 segments the batches are 64,
    // 64 and 22; the second starts at point 128, which is float 512. A count of zero draws nothing
    // but still sets and ends the line states.
    for (int done = 0; done < count; done += MK_LINE_BATCH) {
        int n = count - done < MK_LINE_BATCH ? count - done : MK_LINE_BATCH;
        for (int i = 0; i < n * 2; i++)
            batch[i] = MKLinePoint(points + (done * 2 + i) * 4);
        g_mkVertexKind = 0;
        MKSelectVertexShader();
        if (g_pD3DDevice)
            g_pD3DDevice->DrawPrimitiveUP(GFX_PT_LINELIST, (uint32_t)n, batch, sizeof(MKLineVertex));
    }
    MKLineStatesEnd();
    return 1;
}

// Returns the place for the next point, so calls can be chained or nested without index sums.
static float *MKPutLinePoint(float *out, float x, float y, float z, uint32_t colour)
{
    out[0] = x, out[1] = y, out[2] = z;
    std::memcpy(&out[3], &colour, 4);
    return out + 4;
}

int MKDrawDebugCircle(const Vector4 *centre, float radius, uint32_t colour)
{
    if (!centre)
        return 0;
    // The circle lies in the plane of the camera's right and up axes, so it always shows round.
    const Vector4 &r = g_mkCamera.right, &u = g_mkCamera.up;
    float points[MK_DEBUG_CIRCLE_SEGMENTS * 2 * 4], *at = points;
    for (int i = 0; i < MK_DEBUG_CIRCLE_SEGMENTS; i++) {
        for (int end = 0; end < 2; end++) {
            // Each segment runs from step i to step i + 1, so the last one ends at the full turn
            // and closes the circle. With 32 segments a step is about 0.196 radians.
            float a = (float)(i + end) * (6.2831855f / (float)MK_DEBUG_CIRCLE_SEGMENTS);
            float c = std::cos(a) * radius, s = std::sin(a) * radius;
            at = MKPutLinePoint(at, centre->x + r.x * c + u.x * s, centre->y + r.y * c + u.y * s,
                                centre->z + r.z * c + u.z * s, colour);
        }
    }
    return MKDrawLines(MK_DEBUG_CIRCLE_SEGMENTS, points);
}

int MKDrawDebugLine(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour)
{
    float points[8];
    // The inner call runs first and fills floats 0 to 3; the pointer it returns sends the second
    // point to floats 4 to 7.
    MKPutLinePoint(MKPutLinePoint(points, x0, y0, z0, colour), x1, y1, z1, colour);
    return MKDrawLines(1, points);
}

int MKDrawDebugCrossSized(float x, float y, float z, float half, uint32_t colour)
{
    float points[3 * 2 * 4], *at = points;
    for (int axis = 0; axis < 3; axis++) {
        float d[3] = {0.0f, 0.0f, 0.0f};
        d[axis] = half;
        at = MKPutLinePoint(at, x - d[0], y - d[1], z - d[2], colour);
        at = MKPutLinePoint(at, x + d[0], y + d[1], z + d[2], colour);
    }
    return MKDrawLines(3, points);
}

// The unnamed fourth float has no effect: the half size is fixed at 2.
int MKDrawDebugCross(float x, float y, float z, float, uint32_t colour)
{
    return MKDrawDebugCrossSized(x, y, z, 2.0f, colour);
}

int MKDrawWireBox(const Vector4 *minimum, const Vector4 *maximum, uint32_t colour)
{
    if (!minimum || !maximum)
        return 0;
    const float x[2] = {minimum->x, maximum->x}, y[2] = {minimum->y, maximum->y}, z[2] = {minimum->z, maximum->z};
    float points[MK_DEBUG_BOX_EDGES * 2 * 4], *at = points;
    // Corner k has x from bit 0, y from bit 1, z from bit 2; an edge joins corners one bit apart.
    for (int k = 0; k < 8; k++) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Going only from a clear bit to a set one gives each edge once: 8 corners times 3
            // directions, halved, is the 12 the array has room for. From k = 5 the only edge is
            // along bit 2 to j = 7, at maximum x and z, from minimum to maximum y.
            if (k & bit)
                continue;
            int j = k | bit;
            at = MKPutLinePoint(at, x[k & 1], y[k >> 1 & 1], z[k >> 2 & 1], colour);
            at = MKPutLinePoint(at, x[j & 1], y[j >> 1 & 1], z[j >> 2 & 1], colour);
        }
    }
    return MKDrawLines(MK_DEBUG_BOX_EDGES, points);
}

int MKDrawThickLines(int count, const float *points, float halfWidth)
{
    MKLineStatesBegin();
    // Set after the push in MKLineStatesBegin, so the pop at the end takes it off again.
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 0);
    MKApplyRenderStates();
    MKLineVertex batch[MK_LINE_BATCH * 6];
    for (int done = 0; done < count; done += MK_LINE_BATCH) {
        int n = count - done < MK_LINE_BATCH ? count - done : MK_LINE_BATCH;
        for (int i = 0; i < n; i++) {
            MKLineVertex a = MKLinePoint(points + (done + i) * 8), b = MKLinePoint(points + (done + i) * 8 + 4);
            Vector4 start(a.x, a.y, a.z), end(b.x, b.y, b.z);
            // The cross product of the direction to the eye and the line's own direction is at
            // right angles to both, which turns the quad's flat side to the camera.
            Vector4 side = g_mkCamera.eye.Subtract(start).Cross(end.Subtract(start));
            float length = side.Length();
            // The length is zero when both ends coincide or the line points straight at the eye.
            // The quad then has no area and the division is avoided.
            side = length > 0.0f ? side.Scale(halfWidth / length) : Vector4(0, 0, 0);
            MKLineVertex q[4] = {a, a, b, b};
            const float sign[4] = {-1, 1, 1, -1};
            for (int k = 0; k < 4; k++) {
                q[k].x += side.x * sign[k];
                q[k].y += side.y * sign[k];
                q[k].z += side.z * sign[k];
            }
            MKLineVertex *t = batch + i * 6;
            // Corners run round the quad: start minus side, start plus, end plus, end minus.
            // Corners 0, 1, 2 and 0, 2, 3 make its two triangles, hence six vertices a segment.
            t[0] = q[0], t[1] = q[1], t[2] = q[2], t[3] = q[0], t[4] = q[2], t[5] = q[3];
        }
        g_mkVertexKind = 0;
        MKSelectVertexShader();
        if (g_pD3DDevice)
            g_pD3DDevice->DrawPrimitiveUP(GFX_PT_TRIANGLELIST, (uint32_t)n * 2, batch, sizeof(MKLineVertex));
    }
    MKLineStatesEnd();
    return 1;
}

// Builds a row matrix that turns about the pivot and then moves by position. The translation is
// position + pivot - rotated pivot, so the pivot itself lands on position + pivot. With position
// zero, pivot (1, 0, 0), x axis (0, 1, 0) and y axis (-1, 0, 0), the translation is (1, -1, 0) and
// the pivot stays put. The third axis has unit length only if the two given are perpendicular unit
// vectors.
void MKMatrixFromAxes(const Vector4 *position, const Vector4 *xAxis, const Vector4 *yAxis, const Vector4 *pivot,
                      MKMatrix *out)
{
    Vector4 z = xAxis->Cross(*yAxis);
    const Vector4 rows[3] = {*xAxis, *yAxis, z};
    Vector4 t = position->Add(*pivot).Subtract(
        rows[0].Scale(pivot->x).Add(rows[1].Scale(pivot->y)).Add(rows[2].Scale(pivot->z)));
    const Vector4 all[4] = {rows[0], rows[1], rows[2], t};
    for (int r = 0; r < 4; r++) {
        out->m[r * 4] = all[r].x;
        out->m[r * 4 + 1] = all[r].y;
        out->m[r * 4 + 2] = all[r].z;
        out->m[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
    }
}

/* ---- Dynamic meshes ---- */

int MKLockMesh(MKMesh *mesh, void **vertices, uint16_t **indices)
{
    if (!mesh || !g_pD3DDevice)
        return 0;
    // Zero and too-large counts are corrected in the mesh itself, so the rotation below stays
    // within the arrays.
    if (mesh->bufferCount == 0)
        mesh->bufferCount = 1;
    if (mesh->bufferCount > MK_MESH_BUFFERS)
        mesh->bufferCount = MK_MESH_BUFFERS;
    if (mesh->maxVertices == 0) {
        MKPrintf(3, "MKLockMesh: Max vertices = 0\n");
        return 0;
    }
    if (mesh->vertexSize == 0) {
        MKPrintf(3, "MKLockMesh: Vertex size = 0\n");
        return 0;
    }
    // Buffers take turns: with three, successive locks use 0, 1, 2, 0. The test also covers a
    // bufferCount lowered since the last lock.
    mesh->current = mesh->next < mesh->bufferCount ? mesh->next : 0;
    uint32_t n = mesh->current;
    uint32_t vertexBytes = mesh->vertexSize * mesh->maxVertices, indexBytes = mesh->indexCount * 2;
    // Made on first use and then kept, so a larger maxVertices, vertexSize or indexCount takes
    // effect only after MKReleaseMesh.
    if (!mesh->vertexBuffers[n]) {
        g_mkMeshStats.bytes += vertexBytes;
        GfxResult r = g_pD3DDevice->CreateVertexBuffer(vertexBytes, GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY,
                                                       mesh->format, GFX_POOL_DEFAULT, &mesh->vertexBuffers[n]);
        if (r != GFX_OK) {
            MKPrintf(3, "ERROR: Could not create %d byte vertex buffer %d (%x)\n", (int)vertexBytes, (int)n,
                     (unsigned)r);
            mesh->vertexBuffers[n] = nullptr;
            *vertices = nullptr;
            // The index bytes are counted as failed too, since the whole lock is given up here.
            g_mkMeshStats.failedBytes += vertexBytes + indexBytes;
            g_mkMeshStats.bytes -= vertexBytes;
            g_mkMeshStats.failed = 1;
            return 0;
        }
    }
    // MKRenderMesh draws from this pointer, so it uses the buffer locked last.
    mesh->vertexBuffer = mesh->vertexBuffers[n];
    // Taken before MKLockDevice, so the ticks include any wait for the device lock as well as the
    // vertex lock.
    uint64_t t0 = ReadPerformanceCounter();
    MKLockDevice();
    uint8_t *v = nullptr;
    // Discard gives up the old contents, so the caller has to write all the vertices it will draw.
    if (mesh->vertexBuffer->Lock(0, 0, &v, GFX_LOCK_DISCARD) != GFX_OK) {
        // Nothing stays locked and the device lock is free again.
        MKUnlockDevice();
        *vertices = nullptr;
        return 0;
    }
    *vertices = v;
    g_mkMeshStats.lockTicks += ReadPerformanceCounter() - t0;
    if (mesh->indexCount > 0) {
        if (!mesh->indexBuffers[n]) {
            g_mkMeshStats.bytes += indexBytes;
            GfxResult r = g_pD3DDevice->CreateIndexBuffer(indexBytes, GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY,
                                                          GFX_FMT_INDEX16, GFX_POOL_DEFAULT, &mesh->indexBuffers[n]);
            if (r != GFX_OK) {
                MKPrintf(3, "ERROR: Could not create %d byte index buffer\n", (int)indexBytes);
                mesh->indexBuffers[n] = nullptr;
                *indices = nullptr;
                g_mkMeshStats.failedBytes += vertexBytes + indexBytes;
                g_mkMeshStats.bytes -= indexBytes;
                g_mkMeshStats.failed = 1;
                // By now the vertex buffer is locked and the device lock held; both are given
                // back, because a caller that gets 0 has nothing to unlock.
                mesh->vertexBuffer->Unlock();
                MKUnlockDevice();
                return 0;
            }
        }
        mesh->indexBuffer = mesh->indexBuffers[n];
        uint8_t *ix = nullptr;
        if (mesh->indexBuffer->Lock(0, 0, &ix, GFX_LOCK_DISCARD) != GFX_OK) {
            mesh->vertexBuffer->Unlock();
            MKUnlockDevice();
            *indices = nullptr;
            return 0;
        }
        *indices = (uint16_t *)ix;
    }
    // Moves on only after full success, so a failed lock tries the same buffer again. The device
    // lock is still held on return and lasts until MKUnlockMesh.
    mesh->next = mesh->current + 1 >= mesh->bufferCount ? 0 : mesh->current + 1;
    return 1;
}

// Call once for each MKLockMesh that returned 1, and not after a failed one: the device lock is
// released here without a check that it was taken.
int MKUnlockMesh(MKMesh *mesh)
{
    if (!mesh)
        return 1;
    if (mesh->vertexBuffer)
        mesh->vertexBuffer->Unlock();
    if (mesh->indexCount > 0 && mesh->indexBuffer)
        mesh->indexBuffer->Unlock();
    MKUnlockDevice();
    return 1;
}

// For an indexed mesh start is the first index, otherwise the first vertex. A count of 0 means the
// mesh's own primitiveCount. The return value says whether the mesh could be drawn from, not what
// the device answered.
int MKRenderMesh(MKMesh *mesh, uint32_t start, uint32_t count)
{
    if (!mesh || mesh->type == 0) {
        MKPrintf(3, "MKRenderMesh: Invalid type\n");
        return 0;
    }
    if (!mesh->vertexBuffer) {
        MKPrintf(3, "MKRenderMesh: NULL vertex buffer\n");
        return 0;
    }
    if (count == 0)
        count = mesh->primitiveCount;
    if (count == 0) {
        MKPrintf(5, "MKRenderMesh: 0 primitives\n");
        // An empty mesh counts as success.
        return 1;
    }
    MKSetStreamSource(mesh->vertexBuffer, mesh->vertexSize);
    if (mesh->indexCount == 0) {
        MKDrawPrimitive(mesh->type, start, count);
        return 1;
    }
    if (!mesh->indexBuffer) {
        MKPrintf(3, "MKRenderMesh: NULL index buffer\n");
        return 0;
    }
    g_pD3DDevice->SetIndices(mesh->indexBuffer, mesh->baseVertex);
    // The vertex range is the mesh's whole buffer, not a figure made from the primitive count.
    MKDrawIndexedPrimitive(mesh->type, 0, mesh->maxVertices, start, count);
    return 1;
}

int MKReleaseMesh(MKMesh *mesh)
{
    if (!mesh)
        return 1;
    // Goes through every slot, not just bufferCount of them, so buffers made under a higher count
    // are released too.
    for (int i = 0; i < MK_MESH_BUFFERS; i++) {
        if (mesh->vertexBuffers[i])
            mesh->vertexBuffers[i]->Release();
        if (mesh->indexBuffers[i])
            mesh->indexBuffers[i]->Release();
        mesh->vertexBuffers[i] = nullptr;
        mesh->indexBuffers[i] = nullptr;
    }
    // These two only repeat entries of the arrays, so they are cleared without a second Release.
    // The next MKLockMesh makes new buffers.
    mesh->vertexBuffer = nullptr;
    mesh->indexBuffer = nullptr;
    return 1;
}
