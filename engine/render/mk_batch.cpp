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
 *
 * The track, the scenery and the rolling stock each keep batches of their own shape, and share what is common
 * here: buffers that are made, grown and let go in one way; the part shapes (mk_batch_shape.cpp); a series of
 * batches filled one after another, the next begun when one is full; the boxes their members are seen in and how
 * far they lie from the eye; the one rule for what is too small on screen to draw; and the drawing of runs of
 * members nearest first, round the members left out of a frame.
 */
#include "engine/render/mk_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_render_model.h"

void MKBatchBegin(MKBatchScratch &scratch)
{
    scratch.vertices.clear();
    scratch.indices.clear();
    scratch.vertexCount = 0;
}

/**
 * Moves vertices into world space from one place to another (the same place when from is to): each is copied
 * whole when they differ, then its position and normal are written over. One pass over the vertices: a place
 * streamed every frame is read once and written once.
 */
static void MKBatchPlaceVerticesFrom(const uint8_t *from, uint8_t *to, uint32_t count, uint32_t stride,
                                     const MKMatrix &world)
{
    const float *w = world.m;
    const float x0 = w[0], x1 = w[1], x2 = w[2], y0 = w[4], y1 = w[5], y2 = w[6], z0 = w[8], z1 = w[9], z2 = w[10];
    const float t0 = w[12], t1 = w[13], t2 = w[14];
    for (uint32_t v = 0; v < count; v++) {
        const uint8_t *in = from + (size_t)v * stride;
        uint8_t *out = to + (size_t)v * stride;
        float p[6]; // position then normal: x' = x W for a row vector, the normal without the translation
        std::memcpy(p, in, sizeof(p));
        if (out != in)
            std::memcpy(out, in, stride);
        const float moved[6] = {p[0] * x0 + p[1] * y0 + p[2] * z0 + t0, p[0] * x1 + p[1] * y1 + p[2] * z1 + t1,
                                p[0] * x2 + p[1] * y2 + p[2] * z2 + t2, p[3] * x0 + p[4] * y0 + p[5] * z0,
                                p[3] * x1 + p[4] * y1 + p[5] * z1,      p[3] * x2 + p[4] * y2 + p[5] * z2};
        std::memcpy(out, moved, sizeof(moved));
    }
}

void MKBatchPlaceVertices(uint8_t *vertices, uint32_t count, uint32_t stride, const MKMatrix &world)
{
    MKBatchPlaceVerticesFrom(vertices, vertices, count, stride, world);
}

int MKBatchReserveShapePlace(MKBatchScratch &scratch, const MKPartShape &shape, int handle, const MKMatrix &world,
                             MKBatchPlaceJob &job)
{
    const MKModel *m = MKModelGetRecord(handle);
    const uint32_t count = shape.vertexCount, size = m ? m->vertexSize : 0;
    if (!m || !m->vertexBuffer || size < 24 || scratch.vertexCount + count > MK_BATCH_VERTICES_MAX ||
        (uint64_t)(shape.firstVertex + count) * size > m->vertexBuffer->bytes.size())
        return 0;
    job.from = m->vertexBuffer->bytes.data() + (size_t)shape.firstVertex * size;
    job.at = scratch.vertices.size();
    job.count = count;
    job.stride = size;
    job.world = world;
    scratch.vertices.resize(job.at + (size_t)count * size);
    scratch.vertexCount += count;
    return 1;
}

void MKBatchRunPlaceJob(const MKBatchPlaceJob &job, MKBatchScratch &scratch)
{
    MKBatchPlaceVerticesFrom(job.from, scratch.vertices.data() + job.at, job.count, job.stride, job.world);
}

int MKBatchAddShapePlace(MKBatchScratch &scratch, const MKPartShape &shape, int handle, const MKMatrix &world)
{
    MKBatchPlaceJob job;
    if (!MKBatchReserveShapePlace(scratch, shape, handle, world, job))
        return 0;
    MKBatchRunPlaceJob(job, scratch);
    return 1;
}

int MKBatchAddShape(MKBatchScratch &scratch, const MKPartShape &shape, int oneWay, int handle, const MKMatrix &world)
{
    const uint32_t base = scratch.vertexCount;
    if (!MKBatchAddShapePlace(scratch, shape, handle, world))
        return 0;
    for (uint16_t i : oneWay &&MKShapeDrawsOneWay(shape) ? shape.oneWay : shape.triangles)
        scratch.indices.push_back((uint16_t)(i + base));
    return 1;
}

/** Where the eye stands in a place's own frame: world's inverse applied to it (world turns row vectors). */
static void MKEyeInPlace(const MKMatrix &world, const Vector4 &eye, float out[3])
{
    const float *w = world.m;
    const float a = w[0], b = w[1], c = w[2], d = w[4], e = w[5], f = w[6], g = w[8], h = w[9], i = w[10];
    const float ei = e * i - f * h, fg = f * g - d * i, dh = d * h - e * g;
    const float det = a * ei + b * fg + c * dh;
    const float x = eye.x - w[12], y = eye.y - w[13], z = eye.z - w[14];
    const float inv = det != 0.0f ? 1.0f / det : 0.0f;
    // p = (eye - t) M^-1, M^-1 the adjugate over the determinant.
    out[0] = (x * ei + y * fg + z * dh) * inv;
    out[1] = (x * (c * h - b * i) + y * (a * i - c * g) + z * (b * g - a * h)) * inv;
    out[2] = (x * (b * f - c * e) + y * (c * d - a * f) + z * (a * e - b * d)) * inv;
}

uint32_t MKBatchAddFacingFaces(MKBatchScratch &scratch, const MKPartShape &shape, uint32_t base, const MKMatrix &world,
                               const Vector4 &eye)
{
    const std::vector<uint16_t> &faces = shape.closed ? shape.oneWay : shape.triangles;
    if (!shape.solid || shape.planes.size() * 3 != faces.size() * 4)
        return 0;
    float at[3];
    MKEyeInPlace(world, eye, at);
    // A face is left out only when the eye lies clearly behind its plane, by more than the rounding of this sum and
    // of the rasteriser's own test could turn: one nearly edge-on stays, as the culling decides it.
    const float margin = 1e-4f * (std::sqrt(at[0] * at[0] + at[1] * at[1] + at[2] * at[2]) + shape.reach);
    uint32_t added = 0;
    const float *plane = shape.planes.data();
    const uint16_t *t = faces.data();
    for (size_t f = 0, count = faces.size() / 3; f < count; f++, plane += 4, t += 3) {
        if (plane[0] * at[0] + plane[1] * at[1] + plane[2] * at[2] - plane[3] < -margin)
            continue;
        scratch.indices.insert(scratch.indices.end(),
                               {(uint16_t)(t[0] + base), (uint16_t)(t[1] + base), (uint16_t)(t[2] + base)});
        added++;
    }
    return added;
}

/* ---- Device buffers ---- */

/**
 * Makes a buffer hold length bytes and copies them in, made again by make(size, usage, pool, out) when there is
 * none or it is too small: buffers grow to what they must hold and are kept.
 */
template <typename Buffer, typename Make>
static int MKBatchFillBuffer(Buffer *&buffer, const void *bytes, uint32_t length, int streamed, uint32_t room,
                             Make make)
{
    if (buffer && buffer->length < length)
        MKBatchReleaseBuffer(buffer);
    if (!buffer) {
        const uint32_t usage = streamed ? GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY : GFX_USAGE_WRITEONLY;
        const uint32_t pool = streamed ? GFX_POOL_DEFAULT : GFX_POOL_MANAGED;
        if (!g_pD3DDevice || make(std::max(length, room), usage, pool, &buffer) != GFX_OK) {
            buffer = nullptr;
            return 0;
        }
    }
    uint8_t *to = nullptr;
    if (buffer->Lock(0, length, &to, streamed ? (uint32_t)GFX_LOCK_DISCARD : 0u) != GFX_OK) {
        MKBatchReleaseBuffer(buffer);
        return 0;
    }
    std::memcpy(to, bytes, length);
    if (buffer->Unlock() != GFX_OK) {
        MKBatchReleaseBuffer(buffer);
        return 0;
    }
    return 1;
}

int MKBatchFillVertices(GfxVertexBuffer *&buffer, uint32_t fvf, const void *bytes, uint32_t length, int streamed,
                        uint32_t room)
{
    return MKBatchFillBuffer(buffer, bytes, length, streamed, room,
                             [fvf](uint32_t n, uint32_t usage, uint32_t pool, GfxVertexBuffer **out) {
                                 return g_pD3DDevice->CreateVertexBuffer(n, usage, fvf, pool, out);
                             });
}

int MKBatchFillIndices(GfxIndexBuffer *&buffer, uint32_t format, const void *bytes, uint32_t length, int streamed,
                       uint32_t room)
{
    return MKBatchFillBuffer(buffer, bytes, length, streamed, room,
                             [format](uint32_t n, uint32_t usage, uint32_t pool, GfxIndexBuffer **out) {
                                 return g_pD3DDevice->CreateIndexBuffer(n, usage, format, pool, out);
                             });
}

/* ---- Batches ---- */

int MKBatchUpload(MKPartBatch &batch, const MKBatchScratch &scratch, int handle, int part, int streamed, int oneWay)
{
    const MKModel *m = MKModelGetRecord(handle);
    batch.model = handle;
    batch.part = part;
    batch.vertexCount = batch.triangles = batch.indexPlaces = 0;
    batch.oneWay = (uint32_t)oneWay;
    if (!m || scratch.indices.empty())
        return 0;
    if (!MKBatchFillVertices(batch.vertices, m->vertexFormat, scratch.vertices.data(),
                             (uint32_t)scratch.vertices.size(), streamed) ||
        !MKBatchFillIndices(batch.indices, GFX_FMT_INDEX16, scratch.indices.data(),
                            (uint32_t)scratch.indices.size() * 2, streamed))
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
        for (uint16_t i : triangles)
            indices.push_back((uint16_t)(i + k * vertexCount));
    batch.indexPlaces = 0;
    if (!MKBatchFillIndices(batch.indices, GFX_FMT_INDEX16, indices.data(), (uint32_t)indices.size() * 2, 0))
        return 0;
    batch.indexPlaces = places;
    return 1;
}

int MKBatchUploadRepeated(MKPartBatch &batch, const MKBatchScratch &scratch, const MKPartShape &shape, int outward,
                          int handle, int part)
{
    const MKModel *m = MKModelGetRecord(handle);
    const std::vector<uint16_t> &triangles = outward && shape.closed ? shape.oneWay : shape.triangles;
    batch.model = handle;
    batch.part = part;
    batch.vertexCount = batch.triangles = 0;
    if (!m || !shape.vertexCount || triangles.empty() || !scratch.vertexCount)
        return 0;
    if (!scratch.indices.empty())
        return MKBatchUpload(batch, scratch, handle, part, 1, (int)batch.oneWay);
    const uint32_t places = scratch.vertexCount / shape.vertexCount;
    // The indices grow by doubling, up to all a batch can hold, so a growing rake rarely fills them again.
    const uint32_t most = MK_BATCH_VERTICES_MAX / shape.vertexCount;
    if (batch.indexPlaces < places &&
        !MKBatchRepeat(batch, triangles, shape.vertexCount, std::min(most, std::max(places, 2 * batch.indexPlaces))))
        return 0;
    if (!MKBatchFillVertices(batch.vertices, m->vertexFormat, scratch.vertices.data(),
                             (uint32_t)scratch.vertices.size(), 1))
        return 0;
    batch.vertexCount = scratch.vertexCount;
    batch.triangles = places * (uint32_t)(triangles.size() / 3);
    return 1;
}

void MKBatchRelease(MKPartBatch &batch)
{
    MKBatchReleaseBuffer(batch.vertices);
    MKBatchReleaseBuffer(batch.indices);
    batch.vertexCount = batch.triangles = batch.indexPlaces = 0;
}

void MKBatchSeriesBegin(MKBatchSeries &series)
{
    MKBatchBegin(series.scratch);
    series.used = 0;
}

void MKBatchSeriesTrim(MKBatchSeries &series)
{
    for (size_t b = series.used; b < series.batches.size(); b++)
        MKBatchRelease(series.batches[b]);
    series.batches.resize(series.used);
}

void MKBatchSeriesRelease(MKBatchSeries &series)
{
    for (MKPartBatch &b : series.batches)
        MKBatchRelease(b);
    series.batches.clear();
    series.used = 0;
}

/* ---- Where batches are seen from ---- */

float MKBoxDistance2(const MKBox &box, const Vector4 &point)
{
    const Vector4 &low = box.low, &high = box.high;
    const float dx = std::max({low.x - point.x, 0.0f, point.x - high.x}),
                dy = std::max({low.y - point.y, 0.0f, point.y - high.y}),
                dz = std::max({low.z - point.z, 0.0f, point.z - high.z});
    return dx * dx + dy * dy + dz * dz;
}

float MKBatchEyeDistance2(const MKModel &m, const MKMatrix &world)
{
    Vector4 centre = m.sphere;
    MKTransformCoord(&centre, &world, &centre);
    return centre.Subtract(g_mkCamera.eye).LengthSquared();
}

float MKPixelsAcross(float length, float distance)
{
    // The projection's vertical scale is cot(fov / 2): a unit at distance d spans scale x height / (2d) pixels.
    if (!(distance > 0.0f))
        return 1e30f;
    return length * g_mkCamera.projection.m[5] * MKScreenHeight * 0.5f / distance;
}

int MKTooSmallToSee(float diameter, float distance)
{
    return MKPixelsAcross(diameter, distance) < MK_LEAVE_OUT_PIXELS;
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
    MKPartSetRanges(&part, 0, batch.vertexCount, firstTriangle * 3);
    part.primitiveCount = (int32_t)triangles;
    part.flags &= ~MK_PART_STRIP;
    if (batch.oneWay)
        part.flags |= MK_PART_DOUBLE_SIDED; // for a material that sets the culling itself
    MKModel copy = *m;
    copy.vertexBuffer = batch.vertices;
    copy.indexBuffer = batch.indices;
    copy.parts = &part;
    copy.partCount = 1;
    copy.lightSet = lightSet;
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(copy.vertexFormat);
    if (!batch.oneWay)
        return MKModelDrawParts(&copy, 0, 1u);
    // A part whose material sets no states keeps the caller's culling: it is turned off for the draw alone.
    const uint32_t cull = MKRenderStateSlot(MKRenderStateLevel(), GFX_RS_CULLMODE);
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    const int drawn = MKModelDrawParts(&copy, 0, 1u);
    if (cull != MK_RENDER_STATE_UNSET)
        MKSetRenderState(GFX_RS_CULLMODE, cull);
    else
        MKApplyCullMode(0);
    return drawn;
}

int MKBatchDrawInstances(int handle, int part, const MKPartShape &shape, GfxIndexBuffer *indices, uint32_t triangles,
                         uint32_t lightSet, GfxVertexBuffer *instances, uint32_t count)
{
    const MKModel *m = MKModelGetRecord(handle);
    if (!m || part < 0 || part >= m->partCount || !m->vertexBuffer || !indices || !triangles || !instances || !count)
        return 0;
    // The model as it would draw, over its own vertices but the shape's indices, holding the one part as a list.
    MKModelPart one = m->parts[part];
    MKPartSetRanges(&one, shape.firstVertex, shape.vertexCount, 0);
    one.primitiveCount = (int32_t)triangles;
    one.flags &= ~MK_PART_STRIP;
    MKModel copy = *m;
    copy.indexBuffer = indices;
    copy.parts = &one;
    copy.partCount = 1;
    copy.lightSet = lightSet;
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(copy.vertexFormat);
    MKSetPartInstances(instances, count);
    const int drawn = MKModelDrawParts(&copy, 0, 1u);
    MKSetPartInstances(nullptr, 0);
    return drawn;
}

int MKPaletteBatchFill(MKPaletteBatch &batch, int handle, const MKPartShape &shape,
                       const std::vector<uint16_t> &triangles, uint32_t places)
{
    const MKModel *m = MKModelGetRecord(handle);
    const uint32_t most = shape.vertexCount ? std::min(MK_PALETTE_PLACES, MK_BATCH_VERTICES_MAX / shape.vertexCount)
                                            : 0;
    const uint32_t wanted = std::min(most, std::max(places, 1u));
    if (batch.copies >= wanted && batch.vertexCount == shape.vertexCount && batch.triangles * 3 == triangles.size())
        return 1;
    MKPaletteBatchRelease(batch);
    if (!m || !m->vertexBuffer || wanted == 0 || triangles.empty() ||
        (m->vertexFormat & GFX_FVF_POSITION_MASK) != GFX_FVF_XYZ || m->vertexSize < 12)
        return 0;
    const uint32_t size = m->vertexSize;
    if ((uint64_t)(shape.firstVertex + shape.vertexCount) * size > m->vertexBuffer->bytes.size())
        return 0;
    // Room to grow: a group that needed more copies once is likely to again.
    const uint32_t copies = std::min(most, std::max(wanted, 8u) + wanted / 2);
    const uint32_t stride = size + 4;
    std::vector<uint8_t> vertices((size_t)copies * shape.vertexCount * stride);
    const uint8_t *from = m->vertexBuffer->bytes.data() + (size_t)shape.firstVertex * size;
    uint8_t *to = vertices.data();
    for (uint32_t c = 0; c < copies; c++)
        for (uint32_t v = 0; v < shape.vertexCount; v++, to += stride) {
            const uint8_t *vertex = from + (size_t)v * size;
            const uint8_t index[4] = {(uint8_t)(1 + c), 0, 0, 0};
            std::memcpy(to, vertex, 12);
            std::memcpy(to + 12, index, 4);
            std::memcpy(to + 16, vertex + 12, size - 12);
        }
    std::vector<uint16_t> indices;
    indices.reserve((size_t)copies * triangles.size());
    for (uint32_t c = 0; c < copies; c++)
        for (uint16_t i : triangles)
            indices.push_back((uint16_t)(i + c * shape.vertexCount));
    const uint32_t fvf = (m->vertexFormat & ~GFX_FVF_POSITION_MASK) | GFX_FVF_XYZB1 | GFX_FVF_LASTBETA_UBYTE4;
    if (!MKBatchFillVertices(batch.vertices, fvf, vertices.data(), (uint32_t)vertices.size(), 0) ||
        !MKBatchFillIndices(batch.indices, GFX_FMT_INDEX16, indices.data(), (uint32_t)indices.size() * 2, 0)) {
        MKPaletteBatchRelease(batch);
        return 0;
    }
    batch.copies = copies;
    batch.fvf = fvf;
    batch.stride = stride;
    batch.vertexCount = shape.vertexCount;
    batch.triangles = (uint32_t)triangles.size() / 3;
    return 1;
}

/**
 * Draws the first count copies of a palette batch, their matrices already in the palette: their own triangles, or
 * triangles chosen from the run of a list over them.
 */
static int MKPaletteBatchDrawCopies(const MKPaletteBatch &batch, const MKModel &m, int part, uint32_t lightSet,
                                    uint32_t count, GfxIndexBuffer *chosen, uint32_t firstChosen, uint32_t endChosen)
{
    if (chosen && endChosen <= firstChosen)
        return 0; // every face turned away
    // The model as it would draw, over the copies' buffers and holding the one part as a list.
    MKModelPart one = m.parts[part];
    MKPartSetRanges(&one, 0, count * batch.vertexCount, chosen ? 3 * firstChosen : 0);
    one.primitiveCount = (int32_t)(chosen ? endChosen - firstChosen : count * batch.triangles);
    one.flags &= ~MK_PART_STRIP;
    MKModel copy = m;
    copy.vertexBuffer = batch.vertices;
    copy.indexBuffer = chosen ? chosen : batch.indices;
    copy.vertexFormat = batch.fvf;
    copy.vertexSize = batch.stride;
    copy.parts = &one;
    copy.partCount = 1;
    copy.lightSet = lightSet;
    MKSetVertexShader(copy.vertexFormat);
    return MKModelDrawParts(&copy, 0, 1u);
}

uint32_t MKPaletteBatchDraw(const MKPaletteBatch &batch, int handle, int part, uint32_t lightSet,
                            const MKMatrix *worlds, uint32_t count, GfxIndexBuffer *chosen,
                            const uint32_t *chosenStarts)
{
    const MKModel *m = MKModelGetRecord(handle);
    GfxDevice *device = g_pD3DDevice;
    if (!m || !device || part < 0 || part >= m->partCount || !batch.copies || !worlds)
        return 0;
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    uint32_t draws = 0;
    for (uint32_t first = 0, d = 0; first < count; first += batch.copies, d++) {
        const uint32_t n = std::min(batch.copies, count - first);
        for (uint32_t k = 0; k < n; k++)
            device->SetTransform(GFX_TS_WORLD + 1 + k, reinterpret_cast<const GfxMatrix *>(worlds[first + k].m));
        draws += MKPaletteBatchDrawCopies(batch, *m, part, lightSet, n, chosenStarts ? chosen : nullptr,
                                          chosenStarts ? chosenStarts[d] : 0, chosenStarts ? chosenStarts[d + 1] : 0)
                     ? 1u
                     : 0u;
    }
    return draws;
}

void MKPaletteBatchesOn(int on)
{
    if (g_pD3DDevice)
        g_pD3DDevice->SetRenderState(GFX_RS_INDEXEDVERTEXBLENDENABLE, on ? 1u : 0u);
}

void MKPaletteBatchRelease(MKPaletteBatch &batch)
{
    MKBatchReleaseBuffer(batch.vertices);
    MKBatchReleaseBuffer(batch.indices);
    batch.copies = 0;
}
