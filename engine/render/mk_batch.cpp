/**
 * @file mk_batch.cpp Batches of model parts.
 *
 * On a software rasteriser a draw and each state change cost several microseconds while triangles are cheap, so
 * a thousand copies of a small model cost their draws, not their triangles. A batch gathers many places of one
 * model part into one vertex buffer: each place's vertices are moved into world space on the processor (positions
 * by the whole world matrix, normals by its turn alone, which is right for the unscaled matrices of placed models)
 * and its triangles appended as a list, strips unrolled. Drawn under the identity world matrix with the part's own
 * material, the batch gives the picture the places give one by one, up to the rounding of the matrix product,
 * in one draw and one set of states.
 *
 * The batch is drawn through the model's own part draw (MKModelDrawParts) on a copy of the model record that
 * points at the batch's buffers and holds the one part, so material, textures, texture animation, chrome and
 * lights are exactly the model's. Geometry that stays (scenery) goes into static buffers filled once; geometry
 * that moves (rolling stock) into dynamic buffers refilled with discard every frame.
 */
#include "engine/render/mk_batch.h"

#include <algorithm>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_render_model.h"

/** The model and part of a handle when the part can be batched, else null. */
static const MKModelPart *MKBatchablePart(int handle, int part, const MKModel **model)
{
    const MKModel *m = MKModelGetRecord(handle);
    if (!m || part < 0 || part >= m->partCount || !m->parts || !m->vertexBuffer || !m->indexBuffer)
        return nullptr;
    const MKModelPart *p = &m->parts[part];
    const uint32_t size = m->vertexSize;
    const int32_t first = MKPartFirstVertex(p), count = MKPartVertexCount(p);
    if (first < 0 || count <= 0 || (uint64_t)(first + count) * size > m->vertexBuffer->bytes.size())
        return nullptr;
    if (MKPartFirstIndex(p) < 0 || p->primitiveCount < ((p->flags & 1) ? 3 : 1))
        return nullptr;
    *model = m;
    return p;
}

/** @return the vertices one place of a part adds to a batch, 0 for a part that cannot be batched */
static uint32_t MKBatchPartVertices(int handle, int part);

int MKModelBatchable(int handle, int immediate)
{
    const MKModel *m = MKModelGetRecord(handle);
    if (!m || !MKModelPartsDrawAlone(m, immediate))
        return 0;
    if ((m->vertexFormat & GFX_FVF_POSITION_MASK) != GFX_FVF_XYZ || !(m->vertexFormat & GFX_FVF_NORMAL) ||
        m->vertexSize < 24 || !m->indexBuffer || m->indexBuffer->format != GFX_FMT_INDEX16)
        return 0;
    for (int i = 0; i < m->partCount; i++)
        if (!MKBatchPartVertices(handle, i))
            return 0;
    return 1;
}

static uint32_t MKBatchPartVertices(int handle, int part)
{
    const MKModel *m = nullptr;
    const MKModelPart *p = MKBatchablePart(handle, part, &m);
    return p ? (uint32_t)MKPartVertexCount(p) : 0;
}

void MKBatchBegin(MKBatchScratch &scratch)
{
    scratch.vertices.clear();
    scratch.indices.clear();
    scratch.vertexCount = 0;
    scratch.boxMin = Vector4(1e30f, 1e30f, 1e30f, 0.0f);
    scratch.boxMax = Vector4(-1e30f, -1e30f, -1e30f, 0.0f);
}

/** x' = x W for a row vector: the first three columns, with the fourth row's translation when moved is 1. */
static void MKBatchTransform(const float *in, const MKMatrix &w, int moved, float *out)
{
    for (int c = 0; c < 3; c++)
        out[c] = in[0] * w.m[c] + in[1] * w.m[4 + c] + in[2] * w.m[8 + c] + (moved ? w.m[12 + c] : 0.0f);
}

/** The part's triangles as a list of vertex numbers within the part; strips unrolled, degenerate ones left out. */
static int MKBatchTriangles(const MKModel *m, const MKModelPart *p, uint32_t base, std::vector<uint16_t> &out)
{
    const uint16_t *all = reinterpret_cast<const uint16_t *>(m->indexBuffer->bytes.data());
    const size_t available = m->indexBuffer->bytes.size() / 2, first = (size_t)MKPartFirstIndex(p);
    const int strip = p->flags & 1;
    const size_t count = strip ? (size_t)p->primitiveCount : (size_t)p->primitiveCount * 3;
    const uint32_t vertices = (uint32_t)MKPartVertexCount(p);
    if (first + count > available)
        return 0;
    const uint16_t *in = all + first;
    for (size_t i = 0; i < count; i++)
        if (in[i] >= vertices)
            return 0;
    if (!strip) {
        for (size_t i = 0; i < count; i++)
            out.push_back((uint16_t)(in[i] + base));
        return 1;
    }
    MKStripTriangles(in, count, [&](uint16_t a, uint16_t b, uint16_t c) {
        for (uint16_t v : {a, b, c})
            out.push_back((uint16_t)(v + base));
    });
    return 1;
}

void MKBatchPlaceVertices(uint8_t *vertices, uint32_t count, uint32_t stride, const MKMatrix &world)
{
    for (uint32_t v = 0; v < count; v++) {
        uint8_t *vertex = vertices + (size_t)v * stride;
        float position[3], normal[3], moved[3], turned[3];
        std::memcpy(position, vertex, sizeof(position));
        std::memcpy(normal, vertex + 12, sizeof(normal));
        MKBatchTransform(position, world, 1, moved);
        MKBatchTransform(normal, world, 0, turned);
        std::memcpy(vertex, moved, sizeof(moved));
        std::memcpy(vertex + 12, turned, sizeof(turned));
    }
}

int MKBatchAddPlace(MKBatchScratch &scratch, int handle, int part, const MKMatrix &world)
{
    const MKModel *m = nullptr;
    const MKModelPart *p = MKBatchablePart(handle, part, &m);
    if (!p)
        return 0;
    const uint32_t count = (uint32_t)MKPartVertexCount(p), size = m->vertexSize;
    if (scratch.vertexCount + count > MK_BATCH_VERTICES_MAX)
        return 0;
    const size_t indicesBefore = scratch.indices.size();
    if (!MKBatchTriangles(m, p, scratch.vertexCount, scratch.indices)) {
        scratch.indices.resize(indicesBefore);
        return 0;
    }
    const uint8_t *from = m->vertexBuffer->bytes.data() + (size_t)MKPartFirstVertex(p) * size;
    const size_t at = scratch.vertices.size();
    scratch.vertices.insert(scratch.vertices.end(), from, from + (size_t)count * size);
    MKBatchPlaceVertices(scratch.vertices.data() + at, count, size, world);
    for (size_t v = at; v < scratch.vertices.size(); v += size) {
        float p[3];
        std::memcpy(p, scratch.vertices.data() + v, sizeof(p));
        scratch.boxMin = Vector4(std::min(scratch.boxMin.x, p[0]), std::min(scratch.boxMin.y, p[1]),
                                 std::min(scratch.boxMin.z, p[2]), 0.0f);
        scratch.boxMax = Vector4(std::max(scratch.boxMax.x, p[0]), std::max(scratch.boxMax.y, p[1]),
                                 std::max(scratch.boxMax.z, p[2]), 0.0f);
    }
    scratch.vertexCount += count;
    return 1;
}

int MKBatchFill(GfxBuffer *buffer, const void *bytes, uint32_t length, int streamed)
{
    uint8_t *to = nullptr;
    if (buffer->Lock(0, length, &to, streamed ? (uint32_t)GFX_LOCK_DISCARD : 0u) != GFX_OK)
        return 0;
    std::memcpy(to, bytes, length);
    return buffer->Unlock() == GFX_OK;
}

int MKBatchUpload(MKPartBatch &batch, const MKBatchScratch &scratch, int handle, int part, int streamed)
{
    const MKModel *m = MKModelGetRecord(handle);
    batch.model = handle;
    batch.part = part;
    batch.vertexCount = batch.triangles = 0;
    if (!m || !g_pD3DDevice || scratch.indices.empty())
        return 0;
    const uint32_t vertexBytes = (uint32_t)scratch.vertices.size(), indexBytes = (uint32_t)scratch.indices.size() * 2;
    const uint32_t usage = streamed ? GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY : GFX_USAGE_WRITEONLY;
    const uint32_t pool = streamed ? GFX_POOL_DEFAULT : GFX_POOL_MANAGED;
    // Buffers grow to what they must hold and are kept: a streamed batch is refilled every frame.
    if (!batch.vertices || batch.vertexBytes < vertexBytes) {
        if (batch.vertices)
            batch.vertices->Release();
        batch.vertices = nullptr;
        batch.vertexBytes = 0;
        if (g_pD3DDevice->CreateVertexBuffer(vertexBytes, usage, m->vertexFormat, pool, &batch.vertices) != GFX_OK)
            return 0;
        batch.vertexBytes = vertexBytes;
    }
    if (!batch.indices || batch.indexBytes < indexBytes) {
        if (batch.indices)
            batch.indices->Release();
        batch.indices = nullptr;
        batch.indexBytes = 0;
        if (g_pD3DDevice->CreateIndexBuffer(indexBytes, usage, GFX_FMT_INDEX16, pool, &batch.indices) != GFX_OK)
            return 0;
        batch.indexBytes = indexBytes;
    }
    if (!MKBatchFill(batch.vertices, scratch.vertices.data(), vertexBytes, streamed) ||
        !MKBatchFill(batch.indices, scratch.indices.data(), indexBytes, streamed))
        return 0;
    batch.vertexCount = scratch.vertexCount;
    batch.triangles = (uint32_t)scratch.indices.size() / 3;
    batch.boxMin = scratch.boxMin;
    batch.boxMax = scratch.boxMax;
    return 1;
}

void MKBatchRelease(MKPartBatch &batch)
{
    if (batch.vertices)
        batch.vertices->Release();
    if (batch.indices)
        batch.indices->Release();
    batch.vertices = nullptr;
    batch.indices = nullptr;
    batch.vertexBytes = batch.indexBytes = 0;
    batch.vertexCount = batch.triangles = 0;
}

uint32_t MKBatchLightsAt(int handle, const Vector4 &point)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m)
        return 0;
    if (!(m->flags & MK_MODEL_LIGHTS_FIXED)) {
        MKModelSetPositionAbs(handle, &point);
        MKModelUpdateLights(handle, MK_LIGHTS_PER_MODEL);
    }
    return m->lightSet;
}

/** Sets the colour byte kept in the top of a 24-bit part field, with a new value below it. */
static int32_t MKWithColour(int32_t word, uint32_t value)
{
    return (int32_t)(((uint32_t)word & 0xFF000000u) | (value & 0x00FFFFFFu));
}

int MKBatchDraw(const MKPartBatch &batch, uint32_t lightSet)
{
    const MKModel *m = MKModelGetRecord(batch.model);
    if (!m || batch.part < 0 || batch.part >= m->partCount || !batch.vertices || !batch.indices || !batch.triangles)
        return 0;
    // The model as it would draw, but over the batch's buffers and holding the one part, laid out as a list.
    MKModelPart part = m->parts[batch.part];
    part.firstVertexRed = MKWithColour(part.firstVertexRed, 0);
    part.vertexCountGreen = MKWithColour(part.vertexCountGreen, batch.vertexCount);
    part.firstIndexBlue = MKWithColour(part.firstIndexBlue, 0);
    part.primitiveCount = (int32_t)batch.triangles;
    part.flags &= ~1u;
    MKModel copy = *m;
    copy.vertexBuffer = batch.vertices;
    copy.indexBuffer = batch.indices;
    copy.parts = &part;
    copy.partCount = 1;
    copy.lightSet = lightSet;
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(copy.vertexFormat);
    return MKModelDrawParts(&copy, 0, 1u);
}
