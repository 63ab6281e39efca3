/**
 * @file mk_batch_shape.cpp The shapes batches repeat: a model part's triangles, read once and checked.
 *
 * A part is drawn from its model's buffers as a list or a strip of 16-bit vertex numbers. A batch copies its
 * vertices place after place and wants its triangles as a list of numbers within the part, so the shape is read
 * once: strips unrolled with every other triangle turned back, degenerate strip triangles left out, and every
 * number checked against the part's own vertices, since a number past them would read another part's vertices,
 * or past the buffer, once the places are laid one after another.
 *
 * Faces given both ways round. Model makers index a face twice, once each way, so that it draws whatever the
 * culling: culled, one of each pair shows. Drawn without culling, one of each pair gives that same picture over
 * the same corners in half the triangles, for an eye anywhere. The one kept is the one turning the way its vertex
 * normals point, where they tell. When every pair told, and the kept faces close up (every edge met once each
 * way) round a volume on their outward side, the part is a closed solid: seen from outside, its kept faces are
 * the outward ones, and they give the picture with the culling on as well.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/render/mk_batch.h"
#include "engine/render/mk_render_model.h"

/** The model and part of a handle when the part can be batched, else null. */
static const MKModelPart *MKBatchablePart(int handle, int part, const MKModel **model)
{
    const MKModel *m = MKModelGetRecord(handle);
    if (!m || part < 0 || part >= m->partCount || !m->parts || !m->vertexBuffer || !m->indexBuffer ||
        m->vertexSize < 24)
        return nullptr;
    const MKModelPart *p = &m->parts[part];
    const uint32_t size = m->vertexSize;
    const int32_t first = MKPartFirstVertex(p), count = MKPartVertexCount(p);
    if (first < 0 || count <= 0 || (uint64_t)(first + count) * size > m->vertexBuffer->bytes.size())
        return nullptr;
    if (MKPartFirstIndex(p) < 0 || MKPartTooFewPrimitives(p))
        return nullptr;
    *model = m;
    return p;
}

/** Whether one model of a chain can be batched, its further levels aside when ownLevel is 1. */
static int MKModelBatchableAlone(int handle, int immediate, int ownLevel)
{
    const MKModel *m = MKModelGetRecord(handle);
    if (!m || !MKModelPartsDrawAlone(m, immediate, ownLevel))
        return 0;
    if ((m->vertexFormat & GFX_FVF_POSITION_MASK) != GFX_FVF_XYZ || !(m->vertexFormat & GFX_FVF_NORMAL) ||
        m->vertexSize < 24 || !m->indexBuffer || m->indexBuffer->format != GFX_FMT_INDEX16)
        return 0;
    for (int i = 0; i < m->partCount; i++) {
        const MKModel *same = nullptr;
        if (!MKBatchablePart(handle, i, &same))
            return 0;
    }
    return 1;
}

int MKModelBatchable(int handle, int immediate, int levels)
{
    if (!levels)
        return MKModelBatchableAlone(handle, immediate, 0);
    // A damaged chain cannot loop for ever: one longer than the table is refused.
    int h = handle;
    for (int steps = 0; h && steps <= MKModelCount(); steps++) {
        if (!MKModelBatchableAlone(h, immediate, 1))
            return 0;
        h = MKModelGetRecord(h)->nextLevel;
    }
    return h == 0;
}

/** The part's triangles as a list of vertex numbers within the part; strips unrolled, degenerate ones left out. */
static int MKBatchTriangles(const MKModel *m, const MKModelPart *p, std::vector<uint16_t> &out)
{
    const uint16_t *all = reinterpret_cast<const uint16_t *>(m->indexBuffer->bytes.data());
    const size_t available = m->indexBuffer->bytes.size() / 2, first = (size_t)MKPartFirstIndex(p);
    const int strip = p->flags & MK_PART_STRIP;
    const size_t count = (size_t)MKPartIndexCount(p);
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

/* ---- Faces given both ways round ---- */

/** Position and normal of a vertex of the part. */
static void MKShapeVertex(const MKModel *m, const MKPartShape &shape, uint16_t vertex, float position[3],
                          float normal[3])
{
    const uint8_t *at = m->vertexBuffer->bytes.data() + (size_t)(shape.firstVertex + vertex) * m->vertexSize;
    std::memcpy(position, at, 12);
    std::memcpy(normal, at + 12, 12);
}

/** A triangle's key whatever corner it starts from; its reverse has another. */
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

/** @return how far a triangle's turn agrees with its vertex normals: above 0 when it faces the way they point */
static float MKAlongNormals(const MKModel *m, const MKPartShape &shape, const uint16_t *corners)
{
    float p[3][3], n[3][3], face[3];
    for (int k = 0; k < 3; k++)
        MKShapeVertex(m, shape, corners[k], p[k], n[k]);
    MKFaceNormal(p[0], p[1], p[2], face);
    float along = 0.0f;
    for (int k = 0; k < 3; k++)
        along += face[0] * n[k][0] + face[1] * n[k][1] + face[2] * n[k][2];
    return along;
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
        for (float x : at[i])
            size = std::max(size, std::fabs(x));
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
    for (uint32_t i = 0; i < piece.size(); i++)
        piece[i] = i;
    auto root = [&](uint32_t i) {
        while (piece[i] != i)
            i = piece[i] = piece[piece[i]];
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

/** The planes of the faces t that close up a shape's solid, and how far its corners reach from the origin. */
static void MKShapePlanes(const MKModel *m, MKPartShape &shape, const std::vector<uint16_t> &t)
{
    shape.solid = 1;
    shape.planes.resize(t.size() / 3 * 4);
    shape.reach = 0.0f;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        float p[3][3], normal[3], face[3];
        for (int k = 0; k < 3; k++) {
            MKShapeVertex(m, shape, t[i + k], p[k], normal);
            shape.reach = std::max(shape.reach, std::sqrt(p[k][0] * p[k][0] + p[k][1] * p[k][1] + p[k][2] * p[k][2]));
        }
        MKFaceNormal(p[0], p[1], p[2], face);
        const float length = std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
        const float scale = length > 0.0f ? 1.0f / length : 0.0f; // a face of no area stays: it faces every way
        float *plane = &shape.planes[i / 3 * 4];
        for (int k = 0; k < 3; k++)
            plane[k] = face[k] * scale;
        plane[3] = plane[0] * p[0][0] + plane[1] * p[0][1] + plane[2] * p[0][2];
    }
}

/**
 * The shape's one-way faces, when every triangle comes with as many reverses over the same corners, and whether
 * they close up as a solid's outward faces.
 */
static void MKShapeOneWay(const MKModel *m, MKPartShape &shape)
{
    shape.oneWay.clear();
    shape.closed = 0;
    shape.solid = 0;
    shape.planes.clear();
    const std::vector<uint16_t> &t = shape.triangles;
    const size_t count = t.size() / 3;
    /** The triangles over one set of corners: their count one way less the other, and the way that is kept
     *  (+1 the key's own, -1 its reverse, 0 not yet known). */
    struct Pair {
        int32_t balance;
        int8_t kept;
    };
    std::unordered_map<uint64_t, Pair> pairs;
    std::vector<uint64_t> keys(count);
    std::vector<int8_t> ways(count); // 0 for a triangle with a corner twice, which draws nothing
    for (size_t i = 0; i < count; i++) {
        const uint16_t a = t[3 * i], b = t[3 * i + 1], c = t[3 * i + 2];
        const uint64_t turn = MKTurnFreeKey(a, b, c), reverse = MKTurnFreeKey(a, c, b);
        keys[i] = std::min(turn, reverse);
        ways[i] = turn == reverse ? 0 : turn < reverse ? 1 : -1;
        pairs[keys[i]].balance += ways[i];
    }
    for (const auto &p : pairs)
        if (p.second.balance != 0) {
            // Outward faces only (no two over the same corners) may close up as a solid of their own.
            if (pairs.size() == count && std::find(ways.begin(), ways.end(), 0) == ways.end() &&
                MKClosedOutward(m, shape, t))
                MKShapePlanes(m, shape, t);
            return;
        }
    // Each set of corners keeps the way its normals point, told by the first of its triangles whose normals tell.
    for (size_t i = 0; i < count; i++) {
        Pair &p = pairs[keys[i]];
        if (p.kept || !ways[i])
            continue;
        const float along = MKAlongNormals(m, shape, &t[3 * i]);
        if (along != 0.0f)
            p.kept = (int8_t)(along > 0.0f ? ways[i] : -ways[i]);
    }
    uint32_t told = 1;
    for (size_t i = 0; i < count; i++) {
        Pair &p = pairs[keys[i]];
        if (!ways[i])
            continue;
        if (!p.kept)
            p.kept = ways[i], told = 0; // the normals cannot tell: the first triangle's way
        if (ways[i] == p.kept)
            shape.oneWay.insert(shape.oneWay.end(), {t[3 * i], t[3 * i + 1], t[3 * i + 2]});
    }
    shape.closed = told && !shape.oneWay.empty() && MKClosedOutward(m, shape, shape.oneWay);
    if (shape.closed)
        MKShapePlanes(m, shape, shape.oneWay);
}

int MKPartShapeRead(MKPartShape &shape, int handle, int part, int oneWay)
{
    shape.part = nullptr;
    shape.triangles.clear();
    shape.oneWay.clear();
    shape.closed = 0;
    shape.planes.clear();
    shape.reach = 0.0f;
    shape.solid = 0;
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
    if (oneWay)
        MKShapeOneWay(m, shape);
    return 1;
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
