/**
 * @file scenic_batch.cpp The placed items drawn from static world-space batches.
 *
 * A table can hold 4096 items of two dozen kinds, and each item drawn on its own costs a draw and a round of
 * state changes per part: thousands a frame, which a software rasteriser charges for far more than for the
 * triangles. Scenery almost never moves, so the items are kept as batches (mk_batch.h): every part of every kind
 * gathered, already in world space, into buffers per cell of a square grid over the table, and drawn in one call
 * per kind, part and cell with the part's own material. The grid is sized so that a view of everything draws
 * about kScenicBatchDraws batches: a catalogue of few parts gets small cells, culled finely, and the full
 * catalogue large ones. Items outside the grid belong to its border cells.
 *
 * Each frame the items are first put back on the terrain where it moved, as their draw always did. Then every
 * cell's items are summed into a signature, blind to their order (so a deletion, which renumbers the items after
 * it, changes only the cell the item left): a cell whose signature differs from the one it was built from is
 * built again, which covers placing, moving, turning, re-seating and deleting items, a layout load and a new
 * catalogue. The selected item is kept out of the batches and drawn on its own with its pulse, so a selection
 * rebuilds the two cells it leaves and joins, and an item being moved or turned, which is the selected one,
 * rebuilds nothing; so are items of a kind whose model cannot be batched (one with levels of detail, a skin, or
 * see-through parts that its plain draw would defer and sort).
 *
 * Batches in view are drawn plain ones first, nearest first so that the rasteriser's depth test rejects what
 * lies behind them, then the cut-out ones with the alpha-tested pass's states (the pass as DrawScenicList has
 * it). A cut-out batch (trees, hedges, fences) whose nearest point lies so far away that its items would cover
 * less than kScenicLeaveOutPixels is left out. The view's far limit applies per batch rather than per item.
 */
#include "railway/scenery/scenic_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_batch.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "railway/scenery/scenic.h"
#include "railway/scenery/scenic_index.h"
#include "railway/scenery/scenic_scene.h"
#include "railway/scenery/scenic_services.h"

namespace {

constexpr uint32_t kMaxCells = kScenicBatchColumnsMax * kScenicBatchColumnsMax;

/** One kind's part over the items of one cell. */
struct ScenicBatch {
    uint8_t cutOut;     ///< drawn in the alpha-tested pass
    float radius;       ///< the kind's bounding radius, for the leave-out distance
    MKPartBatch batch;  ///< the geometry
};

struct ScenicCell {
    std::vector<uint32_t> items;       ///< this frame's batched items
    uint64_t signature;                ///< of those items
    uint64_t builtSignature;           ///< of the items the batches hold
    uint32_t built;                    ///< 1 while the batches hold builtSignature's items
    std::vector<ScenicBatch> batches;  ///< the cell's batches, by kind and part
};

struct ScenicBatches {
    ScenicCell cells[kMaxCells];
    uint32_t columns = 0;
    std::vector<uint8_t> batchable;    ///< by kind: 1 when its items are batched
    std::vector<uint8_t> used;         ///< by kind: 1 when an item of it is placed (kept to spare an allocation)
    std::vector<uint32_t> single;      ///< this frame's items drawn one by one
    std::vector<MKMatrix> worlds;      ///< a cell's items' world matrices while it is built
    MKBatchScratch scratch;
    ScenicBatchStats stats;
};

ScenicBatches sBatches;

/** A number's bits, for hashing. */
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

/** What an item's batched geometry depends on: its kind, model, position and turn. */
uint64_t ItemHash(const ScenicInstance &item)
{
    uint64_t h = Mix(((uint64_t)item.kind << 32) | item.model);
    h = Mix(h ^ (((uint64_t)Bits(item.position.x) << 32) | Bits(item.position.y)));
    return Mix(h ^ (((uint64_t)Bits(item.position.z) << 32) | Bits(item.rotation)));
}

/** The grid column of a coordinate; outside the grid, its border column. */
uint32_t Column(float v, uint32_t columns)
{
    const float f = (v + kScenicBatchReach) / (2.0f * kScenicBatchReach) * (float)columns;
    if (!(f >= 1.0f))
        return 0;
    return f >= (float)columns ? columns - 1 : (uint32_t)f;
}

void ReleaseCell(ScenicCell &cell)
{
    for (ScenicBatch &b : cell.batches) MKBatchRelease(b.batch);
    cell.batches.clear();
    cell.built = 0;
}

/** Which kinds are batched, and the grid's size for the parts of the kinds in use. */
uint32_t ChooseGrid(const ScenicState &state)
{
    std::vector<uint8_t> &used = sBatches.used;
    used.assign(state.kindCount, 0);
    for (uint32_t i = 0; i < state.instanceCount; i++)
        if (state.instances[i].kind < state.kindCount) used[state.instances[i].kind] = 1;
    sBatches.batchable.assign(state.kindCount, 0);
    uint32_t parts = 0;
    for (uint32_t k = 0; k < state.kindCount; k++) {
        const int model = static_cast<int>(state.kinds[k].model);
        if (!used[k] || !MKModelBatchable(model, IsAlphaTestedScenicId(state.kinds[k].id))) continue;
        sBatches.batchable[k] = 1;
        parts += static_cast<uint32_t>(MKModelGetPartCount(model));
    }
    const uint32_t columns = parts ? static_cast<uint32_t>(std::sqrt((double)kScenicBatchDraws / parts)) : 1;
    return std::clamp<uint32_t>(columns, 1, kScenicBatchColumnsMax);
}

/** Puts this frame's items into the cells and the single list, and signs each cell. */
void SortItems(const ScenicState &state)
{
    const uint32_t columns = sBatches.columns;
    for (ScenicCell &cell : sBatches.cells) {
        cell.items.clear();
        cell.signature = 0;
    }
    sBatches.single.clear();
    for (uint32_t i = 0; i < state.instanceCount; i++) {
        const ScenicInstance &item = state.instances[i];
        if (static_cast<int32_t>(i) == state.selected || item.kind >= state.kindCount || !sBatches.batchable[item.kind]) {
            sBatches.single.push_back(i);
            continue;
        }
        ScenicCell &cell = sBatches.cells[Column(item.position.y, columns) * columns + Column(item.position.x, columns)];
        cell.items.push_back(i);
        cell.signature += ItemHash(item);
    }
    for (ScenicCell &cell : sBatches.cells) cell.signature = Mix(cell.signature ^ cell.items.size());
}

/** The world matrix an item is drawn with: its kind's model put where the item stands, as its own draw puts it. */
MKMatrix ItemWorld(const ScenicInstance &item)
{
    const int model = static_cast<int>(item.model);
    MKModelSetPositionAbs(model, &item.position);
    MKModelSetRotation3(model, 0.0f, 0.0f, item.rotation);
    MKMatrix world = MKIdentityMatrix;
    MKModelGetMatrix(model, &world);
    return world;
}

/** Uploads the scratch as the cell's next batch, reusing the buffers a batch there had. */
void Flush(ScenicCell &cell, uint32_t &next, uint32_t kind, int part, uint8_t cutOut, float radius)
{
    if (sBatches.scratch.indices.empty()) return;
    if (next == cell.batches.size()) cell.batches.push_back(ScenicBatch{});
    ScenicBatch &b = cell.batches[next];
    b.cutOut = cutOut;
    b.radius = radius;
    const int model = static_cast<int>(GetScenicKindModel(kind));
    if (MKBatchUpload(b.batch, sBatches.scratch, model, part, 0)) next++;
    MKBatchBegin(sBatches.scratch);
}

/** Builds one kind's batches over a run of the cell's items, part by part. */
void BuildKind(ScenicCell &cell, uint32_t &next, const uint32_t *items, const MKMatrix *worlds, uint32_t count)
{
    const ScenicState &state = GetScenicState();
    const uint32_t kind = state.instances[items[0]].kind;
    const int model = static_cast<int>(state.kinds[kind].model);
    const uint8_t cutOut = state.instances[items[0]].alphaTested;
    Vector4 sphere(0, 0, 0, 0);
    MKModelGetBoundingSphere(model, &sphere, 0);
    for (int part = 0; part < MKModelGetPartCount(model); part++) {
        MKBatchBegin(sBatches.scratch);
        for (uint32_t k = 0; k < count; k++) {
            if (MKBatchAddPlace(sBatches.scratch, model, part, worlds[k])) continue;
            // A full batch is closed and the item starts the next.
            Flush(cell, next, kind, part, cutOut, sphere.w);
            MKBatchAddPlace(sBatches.scratch, model, part, worlds[k]);
        }
        Flush(cell, next, kind, part, cutOut, sphere.w);
    }
}

void BuildCell(ScenicCell &cell)
{
    const ScenicState &state = GetScenicState();
    std::sort(cell.items.begin(), cell.items.end(), [&state](uint32_t a, uint32_t b) {
        return state.instances[a].kind != state.instances[b].kind ? state.instances[a].kind < state.instances[b].kind
                                                                  : a < b;
    });
    sBatches.worlds.resize(cell.items.size());
    for (size_t k = 0; k < cell.items.size(); k++) sBatches.worlds[k] = ItemWorld(state.instances[cell.items[k]]);
    uint32_t next = 0;
    for (size_t k = 0; k < cell.items.size();) {
        size_t end = k;
        while (end < cell.items.size() && state.instances[cell.items[end]].kind == state.instances[cell.items[k]].kind)
            end++;
        BuildKind(cell, next, &cell.items[k], &sBatches.worlds[k], static_cast<uint32_t>(end - k));
        k = end;
    }
    for (size_t b = next; b < cell.batches.size(); b++) MKBatchRelease(cell.batches[b].batch);
    cell.batches.resize(next);
    sBatches.stats.rebuiltCells++;
}

/** Re-seats every item whose ground moved; the index is rebuilt when any did. */
void ReseatItems()
{
    uint32_t moved = 0;
    for (uint32_t i = 0; i < GetScenicInstanceCount(); i++) moved |= ReseatScenicInstance(i);
    if (moved) ScenicIndexRebuild();
}

/** Brings the grid and the cells up to date with the items. */
void SyncBatches()
{
    const ScenicState &state = GetScenicState();
    const uint32_t columns = ChooseGrid(state);
    if (columns != sBatches.columns) {
        for (ScenicCell &cell : sBatches.cells) ReleaseCell(cell);
        sBatches.columns = columns;
    }
    SortItems(state);
    for (uint32_t c = 0; c < columns * columns; c++) {
        ScenicCell &cell = sBatches.cells[c];
        if (cell.built && cell.builtSignature == cell.signature) continue;
        if (cell.items.empty()) ReleaseCell(cell);
        else BuildCell(cell);
        cell.builtSignature = cell.signature;
        cell.built = 1;
    }
}

Vector4 Centre(const MKPartBatch &b)
{
    return b.boxMin.Add(b.boxMax).Scale(0.5f);
}

/** Distance from a point to the nearest point of a box. */
float DistanceToBox(const Vector4 &p, const Vector4 &lo, const Vector4 &hi)
{
    const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x}), dy = std::max({lo.y - p.y, 0.0f, p.y - hi.y}),
                dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/** The batches in view of one pass, nearest first. */
void VisibleBatches(uint8_t cutOut, const Vector4 &eye, std::vector<const ScenicBatch *> &out)
{
    out.clear();
    // An item of radius r at distance d spans about 2r x cot(fov/2) x height / (2d) pixels.
    const float pixelsPerUnit = g_mkCamera.projection.m[5] * MKScreenHeight * 0.5f;
    for (uint32_t c = 0; c < sBatches.columns * sBatches.columns; c++)
        for (const ScenicBatch &b : sBatches.cells[c].batches) {
            if (b.cutOut != cutOut || BoxInViewFrustum(b.batch.boxMin, b.batch.boxMax) == SCENIC_OUTSIDE) continue;
            const float d = DistanceToBox(eye, b.batch.boxMin, b.batch.boxMax);
            if (cutOut && d > 0.0f && 2.0f * b.radius * pixelsPerUnit / d < kScenicLeaveOutPixels) {
                sBatches.stats.leftOut++;
                continue;
            }
            out.push_back(&b);
        }
    std::sort(out.begin(), out.end(), [&eye](const ScenicBatch *a, const ScenicBatch *b) {
        return Centre(a->batch).Subtract(eye).LengthSquared() < Centre(b->batch).Subtract(eye).LengthSquared();
    });
}

void DrawPass(uint8_t cutOut, const Vector4 &eye)
{
    static std::vector<const ScenicBatch *> visible;
    VisibleBatches(cutOut, eye, visible);
    for (const ScenicBatch *b : visible) {
        const uint32_t lights = MKBatchLightsAt(b->batch.model, Centre(b->batch));
        sBatches.stats.drawn += MKBatchDraw(b->batch, lights) ? 1u : 0u;
    }
}

} // namespace

void DrawScenicBatches()
{
    sBatches.stats = ScenicBatchStats{};
    ReseatItems();
    SyncBatches();
    sBatches.stats.columns = sBatches.columns;
    for (const ScenicCell &cell : sBatches.cells) sBatches.stats.batches += static_cast<uint32_t>(cell.batches.size());
    const ScenicServices &services = GetScenicServices();
    Vector4 eye, points[6], normals[6];
    if (!services.cameraFrustum(eye, points, normals)) return;
    BuildViewFrustumPlanes(eye, points, normals);
    ApplyScenicLightsAndDefaults();
    DrawPass(0, eye);
    const ScenicCutOutSaved saved = BeginScenicCutOutPass();
    DrawPass(1, eye);
    EndScenicCutOutPass(saved);
    if (!sBatches.single.empty()) {
        // The engine's own frustum test culls these, as the index's cull is not run for them.
        DrawScenicList(sBatches.single.data(), static_cast<uint32_t>(sBatches.single.size()));
        sBatches.stats.single = static_cast<uint32_t>(sBatches.single.size());
    }
}

void ReleaseScenicBatches()
{
    for (ScenicCell &cell : sBatches.cells) ReleaseCell(cell);
}

const ScenicBatchStats &GetScenicBatchStats()
{
    return sBatches.stats;
}
