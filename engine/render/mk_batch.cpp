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
#include <array>
#include <cmath>
#include <map>
#include <unordered_set>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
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
}

/** x' = x W for a row vector: the first three columns, with the fourth row's translation when moved is 1. */
static void MKBatchTransform(const float *in, const MKMatrix &w, int moved, float *out)
{
    for (int c = 0; c < 3; c++)
        out[c] = in[0] * w.m[c] + in[1] * w.m[4 + c] + in[2] * w.m[8 + c] + (moved ? w.m[12 + c] : 0.0f);
}

/** The part's triangles as a list of vertex numbers within the part; strips unrolled, degenerate ones left out. */
static int MKBatchTriangles(const MKModel *m, const MKModelPart *p, std::vector<uint16_t> &out)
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
        out.assign(in, in + count);
        return 1;
    }
    out.clear();
    MKStripTriangles(in, count, [&](uint16_t a, uint16_t b, uint16_t c) { out.insert(out.end(), {a, b, c}); });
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

/* ---- The outward faces of closed solids ----
 *
 * Model makers index the faces of a solid both ways round so that it draws whatever the culling. Seen from
 * outside the solid only the outward way can show: the inward copy is culled, or drawn under the outward one at
 * the same depth in the same colour. Leaving the inward copies out halves the triangles, which a software
 * rasteriser sets up one by one. It is only done when it cannot change the picture: every triangle has its
 * reverse, the vertex normals tell which way is out, and the outward faces close up (every edge met once each
 * way) around a volume on their outward side.
 */

/** Position and normal of a vertex of the part. */
static void MKShapeVertex(const MKModel *m, const MKPartShape &shape, uint16_t vertex, float position[3],
                          float normal[3])
{
    const uint8_t *at = m->vertexBuffer->bytes.data() + (size_t)(shape.firstVertex + vertex) * m->vertexSize;
    std::memcpy(position, at, 12);
    std::memcpy(normal, at + 12, 12);
}

/** A triangle's key whatever corner it starts from. */
static uint64_t MKTurnFreeKey(uint16_t a, uint16_t b, uint16_t c)
{
    while (a > b || a > c) {
        const uint16_t t = a;
        a = b, b = c, c = t;
    }
    return ((uint64_t)a << 32) | ((uint64_t)b << 16) | c;
}

/** (b - a) x (c - a): it points out of a triangle the culling keeps, as its normals do when it faces out. */
static void MKFaceNormal(const float a[3], const float b[3], const float c[3], float out[3])
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}

/** Takes from each two-way pair the triangle whose turn agrees with its vertex normals. @return 0 when one does not */
static int MKOutwardOfPairs(const MKModel *m, const MKPartShape &shape, std::vector<uint16_t> &out)
{
    const std::vector<uint16_t> &t = shape.triangles;
    std::unordered_set<uint64_t> keys;
    for (size_t i = 0; i + 2 < t.size(); i += 3) keys.insert(MKTurnFreeKey(t[i], t[i + 1], t[i + 2]));
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        if (!keys.count(MKTurnFreeKey(t[i], t[i + 2], t[i + 1])))
            return 0;
        float p[3][3], n[3][3], face[3];
        for (int k = 0; k < 3; k++) MKShapeVertex(m, shape, t[i + k], p[k], n[k]);
        MKFaceNormal(p[0], p[1], p[2], face);
        float along = 0.0f;
        for (int k = 0; k < 3; k++) along += face[0] * n[k][0] + face[1] * n[k][1] + face[2] * n[k][2];
        if (along == 0.0f)
            return 0;
        if (along > 0.0f)
            out.insert(out.end(), {t[i], t[i + 1], t[i + 2]});
    }
    return 1;
}

/** Whether triangles close up, each of their pieces around a volume on their outward side. */
static int MKClosedOutward(const MKModel *m, const MKPartShape &shape, const std::vector<uint16_t> &t)
{
    // Corners are told apart by position, to a ten-thousandth of the part's size: a solid's faces have vertices
    // of their own, one normal each, and a ring worked out twice may differ in its last bits.
    std::vector<std::array<float, 3>> at(t.size());
    float size = 1.0f;
    for (size_t i = 0; i < t.size(); i++) {
        float normal[3];
        MKShapeVertex(m, shape, t[i], at[i].data(), normal);
        for (float x : at[i]) size = std::max(size, std::fabs(x));
    }
    const float step = size * 1e-4f;
    std::map<std::array<int64_t, 3>, uint32_t> corners;
    std::vector<uint32_t> corner(t.size()), piece;
    for (size_t i = 0; i < t.size(); i++) {
        const std::array<int64_t, 3> cell = {std::llround(at[i][0] / step), std::llround(at[i][1] / step),
                                             std::llround(at[i][2] / step)};
        corner[i] = corners.emplace(cell, (uint32_t)corners.size()).first->second;
    }
    piece.resize(corners.size());
    for (uint32_t i = 0; i < piece.size(); i++) piece[i] = i;
    auto root = [&](uint32_t i) {
        while (piece[i] != i) i = piece[i] = piece[piece[i]];
        return i;
    };
    std::map<uint64_t, int> edges; // each edge counted +1 one way and -1 the other
    for (size_t i = 0; i < t.size(); i += 3)
        for (int k = 0; k < 3; k++) {
            const uint32_t p = corner[i + k], q = corner[i + (k + 1) % 3];
            edges[p < q ? ((uint64_t)p << 32 | q) : ((uint64_t)q << 32 | p)] += p < q ? 1 : -1;
            piece[root(p)] = root(q);
        }
    for (const auto &e : edges)
        if (e.second != 0)
            return 0;
    std::map<uint32_t, double> volume; // six times each piece's volume, by the triple products of its faces
    for (size_t i = 0; i < t.size(); i += 3) {
        const float *a = at[i].data(), *b = at[i + 1].data(), *c = at[i + 2].data();
        float bc[3];
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        MKFaceNormal(origin, b, c, bc);
        volume[root(corner[i])] += (double)a[0] * bc[0] + (double)a[1] * bc[1] + (double)a[2] * bc[2];
    }
    for (const auto &v : volume)
        if (!(v.second > 0.0))
            return 0;
    return 1;
}

/** The shape's outward triangles, when it is a closed solid indexed both ways round. */
static void MKShapeOutward(const MKModel *m, MKPartShape &shape)
{
    shape.outward.clear();
    if (shape.triangles.empty() || !MKOutwardOfPairs(m, shape, shape.outward) ||
        shape.outward.size() * 2 != shape.triangles.size() || !MKClosedOutward(m, shape, shape.outward))
        shape.outward.clear();
}

/** Reads a part's shape, with its outward triangles when outward is 1. */
static int MKReadShape(MKPartShape &shape, int handle, int part, int outward)
{
    shape.part = nullptr;
    shape.triangles.clear();
    shape.outward.clear();
    const MKModel *m = nullptr;
    const MKModelPart *p = MKBatchablePart(handle, part, &m);
    if (!p || !MKBatchTriangles(m, p, shape.triangles))
        return 0;
    shape.part = p;
    shape.source = m->indexBuffer;
    shape.firstIndex = p->firstIndexBlue;
    shape.primitives = p->primitiveCount;
    shape.flags = p->flags;
    shape.firstVertex = (uint32_t)MKPartFirstVertex(p);
    shape.vertexCount = (uint32_t)MKPartVertexCount(p);
    if (outward)
        MKShapeOutward(m, shape);
    return 1;
}

int MKPartShapeRead(MKPartShape &shape, int handle, int part)
{
    return MKReadShape(shape, handle, part, 1);
}

int MKPartShapeCurrent(const MKPartShape &shape, int handle, int part)
{
    const MKModel *m = MKModelGetRecord(handle);
    if (!shape.part || !m || part < 0 || part >= m->partCount || &m->parts[part] != shape.part)
        return 0;
    const MKModelPart *p = shape.part;
    return m->indexBuffer == shape.source && p->firstIndexBlue == shape.firstIndex &&
           p->primitiveCount == shape.primitives && p->flags == shape.flags &&
           (uint32_t)MKPartFirstVertex(p) == shape.firstVertex && (uint32_t)MKPartVertexCount(p) == shape.vertexCount;
}

int MKBatchAddShapePlace(MKBatchScratch &scratch, const MKPartShape &shape, int handle, const MKMatrix &world)
{
    const MKModel *m = MKModelGetRecord(handle);
    const uint32_t count = shape.vertexCount, size = m ? m->vertexSize : 0;
    if (!m || !m->vertexBuffer || size < 24 || scratch.vertexCount + count > MK_BATCH_VERTICES_MAX ||
        (uint64_t)(shape.firstVertex + count) * size > m->vertexBuffer->bytes.size())
        return 0;
    // The whole run is copied (texture coordinates and all), then position and normal are written over it.
    const uint8_t *from = m->vertexBuffer->bytes.data() + (size_t)shape.firstVertex * size;
    const size_t at = scratch.vertices.size();
    scratch.vertices.insert(scratch.vertices.end(), from, from + (size_t)count * size);
    MKBatchPlaceVertices(scratch.vertices.data() + at, count, size, world);
    scratch.vertexCount += count;
    return 1;
}

int MKBatchAddPlace(MKBatchScratch &scratch, int handle, int part, const MKMatrix &world)
{
    static MKPartShape shape; // read again for every place: its list's storage is what is kept
    if (!MKReadShape(shape, handle, part, 0))
        return 0;
    const uint32_t base = scratch.vertexCount;
    if (!MKBatchAddShapePlace(scratch, shape, handle, world))
        return 0;
    for (uint16_t i : shape.triangles) scratch.indices.push_back((uint16_t)(i + base));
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

/**
 * Makes a buffer hold at least length bytes, made again by make (length, usage, pool, out) when it is too small:
 * buffers grow to what they must hold and are kept.
 */
template <typename Buffer, typename Make>
static int MKBatchRoom(Buffer *&buffer, uint32_t &bytes, uint32_t length, int streamed, Make make)
{
    if (buffer && bytes >= length)
        return 1;
    if (buffer)
        buffer->Release();
    buffer = nullptr;
    bytes = 0;
    const uint32_t usage = streamed ? GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY : GFX_USAGE_WRITEONLY;
    const uint32_t pool = streamed ? GFX_POOL_DEFAULT : GFX_POOL_MANAGED;
    if (make(length, usage, pool, &buffer) != GFX_OK)
        return 0;
    bytes = length;
    return 1;
}

static int MKBatchVertexRoom(MKPartBatch &batch, const MKModel *m, uint32_t length, int streamed)
{
    return MKBatchRoom(batch.vertices, batch.vertexBytes, length, streamed,
                       [m](uint32_t n, uint32_t usage, uint32_t pool, GfxVertexBuffer **out) {
                           return g_pD3DDevice->CreateVertexBuffer(n, usage, m->vertexFormat, pool, out);
                       });
}

static int MKBatchIndexRoom(MKPartBatch &batch, uint32_t length, int streamed)
{
    return MKBatchRoom(batch.indices, batch.indexBytes, length, streamed,
                       [](uint32_t n, uint32_t usage, uint32_t pool, GfxIndexBuffer **out) {
                           return g_pD3DDevice->CreateIndexBuffer(n, usage, GFX_FMT_INDEX16, pool, out);
                       });
}

int MKBatchUpload(MKPartBatch &batch, const MKBatchScratch &scratch, int handle, int part, int streamed)
{
    const MKModel *m = MKModelGetRecord(handle);
    batch.model = handle;
    batch.part = part;
    batch.vertexCount = batch.triangles = batch.indexPlaces = 0;
    if (!m || !g_pD3DDevice || scratch.indices.empty())
        return 0;
    const uint32_t vertexBytes = (uint32_t)scratch.vertices.size(), indexBytes = (uint32_t)scratch.indices.size() * 2;
    if (!MKBatchVertexRoom(batch, m, vertexBytes, streamed) || !MKBatchIndexRoom(batch, indexBytes, streamed) ||
        !MKBatchFill(batch.vertices, scratch.vertices.data(), vertexBytes, streamed) ||
        !MKBatchFill(batch.indices, scratch.indices.data(), indexBytes, streamed))
        return 0;
    batch.vertexCount = scratch.vertexCount;
    batch.triangles = (uint32_t)scratch.indices.size() / 3;
    return 1;
}

/** Fills a batch's index buffer with a triangle list repeated for places places, each over its own vertices. */
static int MKBatchRepeat(MKPartBatch &batch, const std::vector<uint16_t> &triangles, uint32_t vertexCount,
                         uint32_t places)
{
    std::vector<uint16_t> indices;
    indices.reserve((size_t)places * triangles.size());
    for (uint32_t k = 0; k < places; k++)
        for (uint16_t i : triangles) indices.push_back((uint16_t)(i + k * vertexCount));
    const uint32_t bytes = (uint32_t)indices.size() * 2;
    batch.indexPlaces = 0;
    if (!MKBatchIndexRoom(batch, bytes, 0) || !MKBatchFill(batch.indices, indices.data(), bytes, 0))
        return 0;
    batch.indexPlaces = places;
    return 1;
}

int MKBatchUploadRepeated(MKPartBatch &batch, const MKBatchScratch &scratch, const MKPartShape &shape, int outward,
                          int handle, int part)
{
    const MKModel *m = MKModelGetRecord(handle);
    const std::vector<uint16_t> &triangles = outward ? shape.outward : shape.triangles;
    batch.model = handle;
    batch.part = part;
    batch.vertexCount = batch.triangles = 0;
    if (!m || !g_pD3DDevice || !shape.vertexCount || triangles.empty() || !scratch.vertexCount)
        return 0;
    const uint32_t places = scratch.vertexCount / shape.vertexCount;
    // The indices grow by doubling, up to all a batch can hold, so a growing rake rarely fills them again.
    const uint32_t most = MK_BATCH_VERTICES_MAX / shape.vertexCount;
    if (batch.indexPlaces < places &&
        !MKBatchRepeat(batch, triangles, shape.vertexCount, std::min(most, std::max(places, 2 * batch.indexPlaces))))
        return 0;
    const uint32_t vertexBytes = (uint32_t)scratch.vertices.size();
    if (!MKBatchVertexRoom(batch, m, vertexBytes, 1) ||
        !MKBatchFill(batch.vertices, scratch.vertices.data(), vertexBytes, 1))
        return 0;
    batch.vertexCount = scratch.vertexCount;
    batch.triangles = places * (uint32_t)(triangles.size() / 3);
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
    batch.vertexCount = batch.triangles = batch.indexPlaces = 0;
}

float MKBatchEyeDistance2(const MKModel &m, const MKMatrix &world)
{
    Vector4 centre = m.sphere;
    MKTransformCoord(&centre, &world, &centre);
    return centre.Subtract(g_mkCamera.eye).LengthSquared();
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
    return MKBatchDrawRange(batch, lightSet, 0, batch.triangles);
}

int MKBatchDrawRange(const MKPartBatch &batch, uint32_t lightSet, uint32_t firstTriangle, uint32_t triangles)
{
    const MKModel *m = MKModelGetRecord(batch.model);
    if (!m || batch.part < 0 || batch.part >= m->partCount || !batch.vertices || !batch.indices || !triangles ||
        firstTriangle > batch.triangles || triangles > batch.triangles - firstTriangle)
        return 0;
    // The model as it would draw, but over the batch's buffers and holding the one part, laid out as a list.
    MKModelPart part = m->parts[batch.part];
    part.firstVertexRed = MKWithColour(part.firstVertexRed, 0);
    part.vertexCountGreen = MKWithColour(part.vertexCountGreen, batch.vertexCount);
    part.firstIndexBlue = MKWithColour(part.firstIndexBlue, firstTriangle * 3);
    part.primitiveCount = (int32_t)triangles;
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
