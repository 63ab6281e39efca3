/** @file terrain_fill.cpp The fill of the terrain's pool buffers from the mesh.
 *
 * The fill draws each material in its own pass, fading its texture out towards the other materials'
 * vertices over the lowest material painted opaque. Triangles are bucketed once by chunk, material
 * and edge flag, then written out in triangle order; the triangles on the table edge are cut against
 * the table's own triangles so the ground ends exactly at the outline. After an edit only the leaves
 * the edit reached are bucketed again and spliced into the kept buckets.
 */
#include "railway/scenery/terrain/terrain_mesh_parts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "platform/gfx/gfx_common.h"

static constexpr int kLogLevel = 3;

/** The fill of one chunk into its pool. */
struct PoolWriter {
    TerrainPool *pool;
    std::vector<TerrainVertex> *vertices; ///< CPU copy, vertex number = index
    int32_t next;                         ///< next vertex number
    int32_t stopped;                      ///< no more triangles fit or a buffer could not be made
};

static std::vector<TerrainVertex> sFilled[kTerrainChunks];

const TerrainVertex *TerrainFilledVertices(int32_t chunk, int32_t &count)
{
    if (chunk < 0 || chunk >= kTerrainChunks) {
        count = 0;
        return nullptr;
    }
    count = static_cast<int32_t>(sFilled[chunk].size());
    return sFilled[chunk].data();
}

static GfxVertexBuffer *CreatePoolBuffer(int32_t capacity)
{
    GfxVertexBuffer *buffer = nullptr;
    if (g_pD3DDevice == nullptr)
        return nullptr;
    if (g_pD3DDevice->CreateVertexBuffer(static_cast<uint32_t>(capacity) * sizeof(TerrainVertex),
                                         GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY, kTerrainVertexFvf, GFX_POOL_DEFAULT,
                                         &buffer) != GFX_OK)
        return nullptr;
    return buffer;
}

/** Writes count whole triangles; a triangle never straddles two buffers. */
static void EmitTriangles(PoolWriter &w, const TerrainVertex *tri, int32_t count)
{
    const int32_t cap = w.pool->capacity;
    while (count > 0 && !w.stopped) {
        int32_t slot = w.next % cap;
        if (cap - slot < 3)
            w.next += cap - slot, slot = 0;
        int32_t b = w.next / cap;
        if (b >= kTerrainPoolBuffers) {
            w.stopped = 1;
            return;
        }
        if (w.pool->buffers[b] == nullptr) {
            w.pool->buffers[b] = CreatePoolBuffer(cap);
            if (w.pool->buffers[b] == nullptr) {
                MKPrintf(kLogLevel, "Terrain buffer %d of a pool not created\n", b);
                w.stopped = 1;
                return;
            }
        }
        w.pool->current = b;
        const int32_t fit = std::min(count, (cap - slot) / 3);
        std::vector<TerrainVertex> &out = *w.vertices;
        out.resize(static_cast<size_t>(w.next)); // the slots skipped at a buffer's end; the writer alone fills out
        out.insert(out.end(), tri, tri + 3 * fit);
        w.next += 3 * fit;
        tri += 3 * fit;
        count -= fit;
    }
}

/** Uploads the CPU copy of a chunk to its buffers. */
static void UploadPool(const TerrainPool &pool, const std::vector<TerrainVertex> &vertices)
{
    int32_t total = static_cast<int32_t>(vertices.size());
    for (int32_t b = 0; b * pool.capacity < total && b < kTerrainPoolBuffers; b++) {
        GfxVertexBuffer *buffer = pool.buffers[b];
        if (buffer == nullptr)
            break;
        int32_t n = std::min(pool.capacity, total - b * pool.capacity);
        uint8_t *data = nullptr;
        // Only the vertices written: the rest of a buffer is never drawn and need not cross to the device.
        if (buffer->Lock(0, static_cast<uint32_t>(n) * sizeof(TerrainVertex), &data, GFX_LOCK_DISCARD) != GFX_OK)
            continue;
        std::memcpy(data, vertices.data() + b * pool.capacity, static_cast<size_t>(n) * sizeof(TerrainVertex));
        buffer->Unlock();
    }
}

static uint8_t sGrey[kTerrainGridWords]; ///< shading of each vertex, kept between builds

static TerrainVertex MakeVertex(int32_t i, int32_t j, const uint8_t *grey, uint32_t alpha)
{
    TerrainVertex v;
    v.x = static_cast<float>((i - 128) * 4);
    v.y = static_cast<float>((j - 128) * 4);
    v.z = kTerrainTableTopZ - static_cast<float>(TerrainDrawnHeight(i, j)) / 64.0f;
    uint32_t g = grey[i * kTerrainVertices + j];
    v.diffuse = alpha << 24 | g << 16 | g << 8 | g;
    v.u = static_cast<float>(i) * 0.125f;
    v.v = static_cast<float>(j) * 0.125f;
    return v;
}

static ClipVertex ToClip(const TerrainVertex &v)
{
    ClipVertex c;
    c.x = v.x, c.y = v.y, c.z = v.z;
    for (int32_t k = 0; k < 4; k++)
        c.colour[k] = static_cast<float>((v.diffuse >> (24 - 8 * k)) & 255) / 255.0f;
    c.u = v.u, c.v = v.v;
    return c;
}

static TerrainVertex FromClip(const ClipVertex &c)
{
    TerrainVertex v;
    v.x = c.x, v.y = c.y, v.z = c.z;
    v.diffuse = 0;
    for (int32_t k = 0; k < 4; k++) {
        float f = std::clamp(c.colour[k] * 255.0f + 0.5f, 0.0f, 255.0f);
        v.diffuse |= static_cast<uint32_t>(f) << (24 - 8 * k);
    }
    v.u = c.u, v.v = c.v;
    return v;
}

/*
 * The fill runs in two steps. The first writes each triangle's vertices into its (chunk, material,
 * edge) buckets, in triangle order, with the leaf each came from; the second lays the buckets out in
 * the pools. The buckets are kept: after a change in one place only the leaves there are written
 * again, spliced in among the kept ones in quadtree order, which is the order a whole fill writes.
 */
static constexpr int32_t kFillKeys = kTerrainChunks * kTerrainMaterials * 2;

/** The triangles of one bucket: three vertices each and the leaf each was made from. */
struct FillBucket {
    std::vector<TerrainVertex> vertices;
    std::vector<uint32_t> leaves;

    void Clear()
    {
        vertices.clear();
        leaves.clear();
    }
    int32_t Triangles() const { return static_cast<int32_t>(leaves.size()); }
    void Append(const TerrainVertex *tri, uint32_t leaf)
    {
        vertices.insert(vertices.end(), tri, tri + 3);
        leaves.push_back(leaf);
    }
    /** Appends triangles [first, end) of another bucket. */
    void AppendRun(const FillBucket &from, int32_t first, int32_t end)
    {
        if (first >= end)
            return;
        vertices.insert(vertices.end(), from.vertices.begin() + 3 * first, from.vertices.begin() + 3 * end);
        leaves.insert(leaves.end(), from.leaves.begin() + first, from.leaves.begin() + end);
    }
};
static FillBucket sBuckets[kFillKeys];

static int32_t FillKey(int32_t chunk, int32_t material, int32_t edge)
{
    return (chunk * kTerrainMaterials + material) * 2 + edge;
}

/** Writes a triangle's vertices into the bucket of each material at its corners (clipped to the table on its edge). */
static void BucketTriangle(int32_t t, uint32_t leaf, const uint8_t *grey, FillBucket *buckets,
                           std::vector<ClipVertex> &clipped)
{
    const TerrainTriangle &tri = gTerrainMesh.triangles[t];
    uint32_t corner[3], seen = 0;
    uint32_t lowest = 15;
    for (int32_t k = 0; k < 3; k++) {
        corner[k] = TerrainWord(tri.x[k], tri.y[k]).material & 15;
        lowest = std::min(lowest, corner[k]);
    }
    for (int32_t first = 0; first < 3; first++) {
        const uint32_t mat = corner[first];
        if (seen & (1u << mat))
            continue;
        seen |= 1u << mat;
        FillBucket &bucket = buckets[FillKey(tri.chunk, static_cast<int32_t>(mat), tri.edge ? 1 : 0)];
        TerrainVertex v[3];
        for (int32_t k = 0; k < 3; k++)
            v[k] = MakeVertex(tri.x[k], tri.y[k], grey, corner[k] == mat || lowest == mat ? 255 : 0);
        if (!tri.edge) {
            bucket.Append(v, leaf);
            continue;
        }
        ClipVertex in[3] = {ToClip(v[0]), ToClip(v[1]), ToClip(v[2])};
        TerrainClipTriangleToTable(in, clipped);
        for (size_t k = 0; k + 2 < clipped.size(); k += 3) {
            TerrainVertex out[3] = {FromClip(clipped[k]), FromClip(clipped[k + 1]), FromClip(clipped[k + 2])};
            bucket.Append(out, leaf);
        }
    }
}

/** Lays the buckets out in the pools of chunks 0 to n, sets the draw ranges and uploads. */
static void LayOutPools(int32_t n)
{
    TerrainMesh &m = gTerrainMesh;
    std::memset(m.ranges, 0, sizeof m.ranges);
    std::memset(m.emitted, 0, sizeof m.emitted);
    for (std::vector<TerrainVertex> &f : sFilled)
        f.clear(); // their room is kept for the next fill
    for (int32_t c = 0; c <= n; c++) {
        TerrainPool &pool = m.pools[c];
        if (pool.buffers[0] == nullptr)
            break;
        PoolWriter w{&pool, &sFilled[c], 0, 0};
        pool.current = 0;
        for (int32_t mat = 0; mat < kTerrainMaterials; mat++)
            for (int32_t edge = 0; edge < 2; edge++) {
                TerrainRange &range = edge ? m.ranges[c][mat].edge : m.ranges[c][mat].inside;
                range.first = w.next;
                const FillBucket &bucket = sBuckets[FillKey(c, mat, edge)];
                EmitTriangles(w, bucket.vertices.data(), bucket.Triangles());
                range.end = std::max(range.first, static_cast<int32_t>(sFilled[c].size()));
                if (range.end == range.first)
                    range.first = range.end = w.next;
            }
        m.emitted[c] = static_cast<int32_t>(sFilled[c].size());
        UploadPool(pool, sFilled[c]);
    }
}

/** @return the chunk count the fill lays out: the main terrain and the tunnel set's portals. */
static int32_t FilledChunks()
{
    return std::clamp(GetTerrainServices().tunnelListCount(), 0,
                      kTerrainChunks - 1); // no tunnel set: the main terrain alone
}

void TerrainFillBuffers()
{
    TerrainComputeGreys(sGrey);
    for (FillBucket &bucket : sBuckets)
        bucket.Clear();
    std::vector<ClipVertex> clipped;
    const TerrainMesh &m = gTerrainMesh;
    for (int32_t n = 0; n < m.leafCount; n++)
        for (int32_t t = gTerrainLeafFirst[n]; t < gTerrainLeafFirst[n + 1]; t++)
            BucketTriangle(t, m.leaves[n], sGrey, sBuckets, clipped);
    LayOutPools(FilledChunks());
}

/** Keeps a bucket's clean triangles and splices in the fresh ones, both in quadtree order. */
static void SpliceBucket(const FillBucket &kept, const FillBucket &fresh, const RefillTest &test, FillBucket &out)
{
    out.Clear();
    uint32_t lastLeaf = ~0u;
    int32_t lastDirty = 0;
    int32_t f = 0, run = 0; // next fresh triangle; first kept triangle neither copied nor dropped
    for (int32_t k = 0; k < kept.Triangles(); k++) {
        const uint32_t leaf = kept.leaves[k];
        if (leaf != lastLeaf) {
            lastLeaf = leaf;
            lastDirty = test.Dirty(leaf);
            if (!lastDirty && f < fresh.Triangles() && TerrainLeafOrder(fresh.leaves[f]) < TerrainLeafOrder(leaf)) {
                out.AppendRun(kept, run, k);
                run = k;
                const int32_t f0 = f;
                for (const uint32_t order = TerrainLeafOrder(leaf);
                     f < fresh.Triangles() && TerrainLeafOrder(fresh.leaves[f]) < order;)
                    f++;
                out.AppendRun(fresh, f0, f);
            }
        }
        if (lastDirty) {
            out.AppendRun(kept, run, k);
            run = k + 1;
        }
    }
    out.AppendRun(kept, run, kept.Triangles());
    out.AppendRun(fresh, f, fresh.Triangles());
}

/** @return 1 when some triangle of a bucket comes from a leaf that must be written again. */
static int32_t BucketHasDirty(const FillBucket &bucket, const RefillTest &test)
{
    uint32_t lastLeaf = ~0u;
    for (uint32_t leaf : bucket.leaves)
        if (leaf != lastLeaf && (lastLeaf = leaf, test.Dirty(leaf)))
            return 1;
    return 0;
}

/**
 * The fill after a change in one place: only the triangles of the leaves the test finds dirty are
 * written again; the others' vertices come from the kept buckets.
 */
void TerrainRefillBuffers(const RefillTest &test)
{
    TerrainComputeGreys(sGrey);
    static FillBucket fresh[kFillKeys];
    static FillBucket spliced;
    static std::vector<ClipVertex> clipped;
    for (FillBucket &bucket : fresh)
        bucket.Clear();
    const TerrainMesh &m = gTerrainMesh;
    for (int32_t n = 0; n < m.leafCount; n++)
        if (test.Dirty(m.leaves[n]))
            for (int32_t t = gTerrainLeafFirst[n]; t < gTerrainLeafFirst[n + 1]; t++)
                BucketTriangle(t, m.leaves[n], sGrey, fresh, clipped);
    for (int32_t key = 0; key < kFillKeys; key++) {
        if (fresh[key].Triangles() == 0 && !BucketHasDirty(sBuckets[key], test))
            continue;
        SpliceBucket(sBuckets[key], fresh[key], test, spliced);
        std::swap(sBuckets[key], spliced);
    }
    LayOutPools(FilledChunks());
}

// ---------------------------------------------------------------------------------------------
// Buffers

void TerrainCreateBuffers()
{
    for (int32_t c = 0; c < kTerrainChunks; c++) {
        TerrainPool &pool = gTerrainMesh.pools[c];
        pool.capacity = c == 0 ? kTerrainMainCapacity : kTerrainChunkCapacity;
        for (GfxVertexBuffer *&b : pool.buffers)
            b = nullptr;
        pool.current = 0;
        pool.buffers[0] = CreatePoolBuffer(pool.capacity);
    }
}

void TerrainReleaseBuffers()
{
    for (TerrainPool &pool : gTerrainMesh.pools)
        for (GfxVertexBuffer *&b : pool.buffers)
            if (b != nullptr) {
                b->Release();
                b = nullptr;
            }
}
