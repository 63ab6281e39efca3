/**
 * @file scenic_batch.cpp The placed items drawn from static world-space batches.
 *
 * A table can hold 4096 items of two dozen kinds, and each item drawn on its own costs a draw and a round of
 * state changes per part: thousands a frame, which a software rasteriser charges for far more than for the
 * triangles. Scenery almost never moves, so the items are kept as batches (mk_batch.h): every part of every kind
 * gathered, already in world space, into buffers, and drawn with the part's own material. A part whose faces are
 * given both ways round (roofs, crowns, fence panels: sheets seen from both sides) is batched as its one-way
 * faces, drawn without culling: the picture its pairs give culled in half their triangles.
 *
 * Within a kind's batch the items lie in the order of the cells of a square grid over the table, numbered along a
 * Z-shaped curve so that cells near each other on the table lie near each other in the batch; each batch knows
 * which run of its triangles each cell holds. A frame draws, of each batch, the runs of cells in view whose items
 * cover at least MK_LEAVE_OUT_PIXELS on screen (the view's far limit applies per cell too). Runs separated by
 * only a few hidden triangles are drawn as one, since a draw costs more than those triangles: a view of the whole
 * table draws each batch in one call, a near view only the cells around the eye. Items outside the grid belong to
 * its border cells.
 *
 * A kind whose model has further levels of detail is batched once per level, each level over all the kind's items
 * in the same cell order and each level's parts as the full model's are. A frame draws each cell's items in the
 * level chosen for the cell's nearest point, as an item's own draw chooses for the centre of its sphere: no item
 * is drawn further off in detail than its own draw would draw it, and one nearer in detail only across a switch
 * distance that runs through its cell, where the levels differ by a pixel or two; or where a short stretch of
 * further cells between nearer ones would cost more in draws than in triangles, which then draws in its neighbours'
 * level. Runs join across hidden cells only within one level, so that no item is ever drawn in two.
 *
 * Each frame the items are first put back on the terrain where it moved, as an item drawn on its own is, so that
 * an item stands on the ground whichever way it is drawn. Then every kind's items are summed into a signature,
 * blind to their order (so a deletion, which renumbers the items after it, changes only the deleted item's kind):
 * a kind whose signature differs from the one its batches were built from is built again, which covers placing,
 * moving, turning, re-seating and deleting items, a layout load and a new catalogue, and leaves the other kinds'
 * batches alone. The selected item is kept out of the batches and drawn on its own with its pulse, so a selection
 * rebuilds the kinds it leaves and joins, and an item being moved or turned, which is the selected one, rebuilds
 * nothing; so are items of a kind whose model cannot be batched (one with a skin, or see-through parts that its
 * plain draw would defer and sort, in any of its levels).
 *
 * Runs in view are drawn plain ones first, nearest first so that the rasteriser's depth test rejects what lies
 * behind them, then the cut-out ones with the alpha-tested pass's states (the pass as DrawScenicList has it).
 */
#include "railway/scenery/scenic/scenic_batch.h"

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
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_index.h"
#include "railway/scenery/scenic/scenic_scene.h"
#include "railway/scenery/scenic/scenic_services.h"

namespace {

constexpr uint32_t kCells = kScenicBatchColumns * kScenicBatchColumns;

/** One cell's items in a batch: the batch's members are its cells. */
struct ScenicCellRun {
    uint32_t cell; ///< the cell's number along the curve
    uint32_t items;
};

/** The cells of one batch of a kind, in the batch's order. */
struct ScenicBatchCells {
    std::vector<ScenicCellRun> cells;
    std::vector<uint32_t> starts; ///< each cell's first triangle in the batch, then the end of the last
};

/** One level of detail of a kind, batched over all the kind's items. */
struct ScenicLevelBatches {
    int model;                           ///< the level's model
    uint32_t itemTriangles;              ///< one item's triangles in this level, all parts
    MKBatchSeries series;                ///< by part, then by run of items
    std::vector<ScenicBatchCells> cells; ///< by batch of the series
};

struct ScenicKindBatches {
    std::vector<uint32_t> items;            ///< this frame's batched items of the kind
    uint64_t signature;                     ///< of those items
    uint64_t builtSignature;                ///< of the items the batches hold
    uint32_t built;                         ///< 1 while the batches hold builtSignature's items
    uint8_t cutOut;                         ///< drawn in the alpha-tested pass
    float radius;                           ///< the model's bounding radius, for the leave-out distance
    int model;                              ///< the kind's model, whose levels are chosen from
    std::vector<ScenicLevelBatches> levels; ///< the model itself first, then its further levels in turn
    std::vector<ScenicCellRun> occupied;    ///< the cells holding the kind's items, in the batches' order
    uint8_t cellLevels[kCells];             ///< by cell: the level its items are drawn in this frame
};

/** What a frame knows of a cell: its items' world box, whether it is in view and how far it lies. */
struct ScenicCell {
    MKBox box;
    uint32_t inView;
    float distance;
};

/** What a run of one batch's cells is drawn with: the batch, and the model and box round the cells its lights are
 *  chosen by (those of the kind's model, whatever level is drawn, as an item's own draw chooses them). */
struct ScenicDraw {
    const MKPartBatch *batch;
    int lightsModel;
    MKBox box;
};

struct ScenicBatches {
    std::vector<ScenicKindBatches> kinds; ///< by kind
    ScenicCell cells[kCells];
    std::vector<uint8_t> batchable;  ///< by kind: 1 when its items are batched
    std::vector<uint16_t> itemCells; ///< by item: its cell this frame
    std::vector<uint32_t> single;    ///< this frame's items drawn one by one
    std::vector<MKMatrix> worlds;    ///< a kind's items' world matrices while it is built
    ScenicBatchCells gathered;       ///< the cells of the batch being gathered
    std::vector<MKMemberRun> runs;   ///< a pass's runs of cells
    std::vector<ScenicDraw> draws;   ///< what each run is drawn with, by its owner number
    MKBatchScratch scratch;          ///< the kinds' series share one scratch's storage
    MKPartShape shape;               ///< the part being batched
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
uint32_t Column(float v)
{
    const float f = (v + kScenicBatchReach) / (2.0f * kScenicBatchReach) * (float)kScenicBatchColumns;
    if (!(f >= 1.0f))
        return 0;
    return f >= (float)kScenicBatchColumns ? kScenicBatchColumns - 1 : (uint32_t)f;
}

/** A cell's number along the Z-shaped curve: the bits of its column and row interleaved. */
uint32_t CellNumber(uint32_t column, uint32_t row)
{
    uint32_t number = 0;
    for (uint32_t bit = 0; (1u << bit) < kScenicBatchColumns; bit++)
        number |= (((column >> bit) & 1u) << (2 * bit)) | (((row >> bit) & 1u) << (2 * bit + 1));
    return number;
}

void ReleaseLevel(ScenicLevelBatches &level)
{
    MKBatchSeriesRelease(level.series);
    level.cells.clear();
}

void ReleaseKind(ScenicKindBatches &kind)
{
    for (ScenicLevelBatches &level : kind.levels)
        ReleaseLevel(level);
    kind.levels.clear();
    kind.occupied.clear();
    kind.built = 0;
}

/** Whether each kind's items are batched: whether its model can be, every level of it. */
void ChooseKinds(const ScenicState &state, std::vector<uint8_t> &batchable)
{
    batchable.resize(state.kindCount);
    for (uint32_t k = 0; k < state.kindCount; k++)
        batchable[k] = (uint8_t)MKModelBatchable(static_cast<int>(state.kinds[k].model),
                                                 IsAlphaTestedScenicId(state.kinds[k].id), 1);
}

/** Puts this frame's items into their kinds and the single list, signs each kind and boxes each cell. */
void SortItems(const ScenicState &state)
{
    std::vector<uint8_t> &batchable = sBatches.batchable;
    ChooseKinds(state, batchable);
    for (size_t k = state.kindCount; k < sBatches.kinds.size(); k++)
        ReleaseKind(sBatches.kinds[k]);
    sBatches.kinds.resize(state.kindCount);
    for (ScenicKindBatches &kind : sBatches.kinds) {
        kind.items.clear();
        kind.signature = 0;
    }
    for (ScenicCell &cell : sBatches.cells)
        cell.box = MKBoxEmpty();
    sBatches.single.clear();
    sBatches.itemCells.resize(state.instanceCount);
    const ScenicIndex &index = GetScenicIndex();
    for (uint32_t i = 0; i < state.instanceCount; i++) {
        const ScenicInstance &item = state.instances[i];
        if (static_cast<int32_t>(i) == state.selected || item.kind >= state.kindCount || !batchable[item.kind]) {
            sBatches.single.push_back(i);
            continue;
        }
        const uint32_t cell = CellNumber(Column(item.position.x), Column(item.position.y));
        sBatches.itemCells[i] = static_cast<uint16_t>(cell);
        ScenicKindBatches &kind = sBatches.kinds[item.kind];
        kind.items.push_back(i);
        kind.signature += ItemHash(item);
        if (i < index.entryCount)
            MKBoxGrowBox(sBatches.cells[cell].box, {index.entries[i].boxMin, index.entries[i].boxMax});
        else
            MKBoxGrow(sBatches.cells[cell].box, item.position);
    }
    for (ScenicKindBatches &kind : sBatches.kinds)
        kind.signature = Mix(kind.signature ^ kind.items.size());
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

/** Adds one item's place of a part's shape to the scratch, its one-way faces where they are given both ways, noting
 *  the triangles its cell holds. @return 1 when added */
int AddPlace(MKBatchScratch &scratch, int model, const MKPartShape &shape, const MKMatrix &world, uint32_t cell)
{
    const uint32_t before = static_cast<uint32_t>(scratch.indices.size() / 3);
    if (!MKBatchAddShape(scratch, shape, 1, model, world))
        return 0;
    ScenicBatchCells &gathered = sBatches.gathered;
    if (gathered.cells.empty() || gathered.cells.back().cell != cell) {
        gathered.cells.push_back(ScenicCellRun{cell, 0});
        gathered.starts.push_back(before);
    }
    gathered.cells.back().items++;
    return 1;
}

/** Builds one level's batches over the kind's items in cell order (sBatches.worlds), part by part. */
void BuildLevel(const std::vector<uint32_t> &items, ScenicLevelBatches &level)
{
    const int model = level.model;
    const std::vector<uint16_t> &cells = sBatches.itemCells;
    MKBatchSeries &series = level.series;
    std::swap(series.scratch, sBatches.scratch);
    MKBatchSeriesBegin(series);
    ScenicBatchCells &gathered = sBatches.gathered;
    MKPartShape &shape = sBatches.shape;
    for (int part = 0; part < MKModelGetPartCount(model); part++) {
        if (!MKPartShapeRead(shape, model, part))
            continue;
        // A batch takes the cells gathered into it, with the end of the last.
        auto upload = [&](MKPartBatch &batch, const MKBatchScratch &scratch) {
            const int uploaded = MKBatchUpload(batch, scratch, model, part, 0, MKShapeDrawsOneWay(shape));
            if (uploaded) {
                gathered.starts.push_back(batch.triangles);
                if (level.cells.size() <= series.used)
                    level.cells.resize(series.used + 1);
                std::swap(level.cells[series.used], gathered);
            }
            gathered.cells.clear();
            gathered.starts.clear();
            return uploaded;
        };
        for (size_t k = 0; k < items.size(); k++)
            MKBatchSeriesAdd(
                series,
                [&](MKBatchScratch &scratch) {
                    return AddPlace(scratch, model, shape, sBatches.worlds[k], cells[items[k]]);
                },
                upload);
        MKBatchSeriesFlush(series, upload);
    }
    MKBatchSeriesTrim(series);
    level.cells.resize(series.used);
    std::swap(series.scratch, sBatches.scratch);
    uint32_t triangles = 0;
    for (const MKPartBatch &batch : series.batches)
        triangles += batch.triangles;
    level.itemTriangles = items.empty() ? 0 : triangles / static_cast<uint32_t>(items.size());
}

/** The models of a kind's levels of detail, the kind's own first; a chain longer than the table or 255 levels is
 *  cut short, and its further levels are never chosen. */
void LevelModels(int model, std::vector<ScenicLevelBatches> &levels)
{
    size_t count = 0;
    for (int h = model; h && count <= static_cast<size_t>(MKModelCount()) && count < UINT8_MAX; count++) {
        if (count == levels.size())
            levels.push_back(ScenicLevelBatches{});
        levels[count].model = h;
        const MKModel *m = MKModelGetRecord(h);
        h = m ? m->nextLevel : 0;
    }
    for (size_t k = count; k < levels.size(); k++)
        ReleaseLevel(levels[k]);
    levels.resize(count);
}

/** Builds one kind's batches: every level's over its items in cell order. */
void BuildKind(uint32_t kindIndex, ScenicKindBatches &kind)
{
    const ScenicState &state = GetScenicState();
    kind.model = static_cast<int>(state.kinds[kindIndex].model);
    std::vector<uint32_t> &items = kind.items;
    std::sort(items.begin(), items.end(), [](uint32_t a, uint32_t b) {
        const std::vector<uint16_t> &cell = sBatches.itemCells;
        return cell[a] != cell[b] ? cell[a] < cell[b] : a < b;
    });
    sBatches.worlds.resize(items.size());
    for (size_t k = 0; k < items.size(); k++)
        sBatches.worlds[k] = ItemWorld(state.instances[items[k]]);
    kind.cutOut = state.instances[items[0]].alphaTested;
    Vector4 sphere(0, 0, 0, 0);
    MKModelGetBoundingSphere(kind.model, &sphere, 0);
    kind.radius = sphere.w;
    LevelModels(kind.model, kind.levels);
    for (ScenicLevelBatches &level : kind.levels)
        BuildLevel(items, level);
    kind.occupied.clear();
    for (uint32_t item : items) {
        const uint32_t cell = sBatches.itemCells[item];
        if (kind.occupied.empty() || kind.occupied.back().cell != cell)
            kind.occupied.push_back(ScenicCellRun{cell, 0});
        kind.occupied.back().items++;
    }
    sBatches.stats.rebuiltKinds++;
    sBatches.stats.rebuiltItems += static_cast<uint32_t>(items.size());
}

/** Re-seats every item whose ground moved; the index is rebuilt when any did. */
void ReseatItems()
{
    uint32_t moved = 0;
    for (uint32_t i = 0; i < GetScenicInstanceCount(); i++)
        moved |= ReseatScenicInstance(i);
    if (moved)
        ScenicIndexRebuild();
}

/** Which cells are in view this frame, and how far each lies. */
void SeeCells(const Vector4 &eye)
{
    for (ScenicCell &cell : sBatches.cells) {
        cell.inView = 0;
        if (MKBoxIsEmpty(cell.box))
            continue;
        cell.distance = std::sqrt(MKBoxDistance2(cell.box, eye));
        cell.inView = cell.distance <= kScenicFarDistance &&
                      BoxInViewFrustum(cell.box.low, cell.box.high) != SCENIC_OUTSIDE;
    }
}

/** The level of detail chosen for a kind's items in a cell: the one chosen for the cell's nearest point. */
uint8_t LevelOfCell(const ScenicKindBatches &kind, const ScenicCell &cell)
{
    if (!g_mkModelLevels || kind.levels.size() < 2)
        return 0;
    const int model = MKModelLevelAt(kind.model, cell.distance * cell.distance);
    uint8_t level = 0;
    while (level + 1u < kind.levels.size() && kind.levels[level].model != model)
        level++;
    return kind.levels[level].model == model ? level : 0;
}

/**
 * Chooses the level each of a kind's cells is drawn in this frame. Where the switch distances run through the
 * batches, the cells of each level lie in stretches along the curve, and every stretch splits its neighbours'
 * runs: a stretch further off than the cells either side of it, whose items cost fewer triangles more in their
 * neighbours' level than the draws it adds cost (two for each of the kind's batches: a station of five parts
 * splits five runs), is drawn in that level, with more detail than needed and in fewer draws.
 */
void ChooseCellLevels(ScenicKindBatches &kind)
{
    const std::vector<ScenicCellRun> &cells = kind.occupied;
    uint8_t *levels = kind.cellLevels;
    for (const ScenicCellRun &run : cells)
        levels[run.cell] = LevelOfCell(kind, sBatches.cells[run.cell]);
    for (size_t k = 1; k < cells.size(); k++) {
        const uint8_t before = levels[cells[k - 1].cell];
        const ScenicLevelBatches &nearer = kind.levels[before];
        const uint32_t nearTriangles = nearer.itemTriangles;
        // The stretch splits the run of each of the nearer level's batches in two and opens runs of its own in
        // about as many: two draws a batch.
        const uint32_t draws = 2u * static_cast<uint32_t>(nearer.series.batches.size());
        size_t end = k;
        uint32_t more = 0; // the stretch's triangles in the nearer level, past its own
        for (; end < cells.size() && levels[cells[end].cell] > before; end++) {
            const uint32_t own = kind.levels[levels[cells[end].cell]].itemTriangles;
            more += cells[end].items * (nearTriangles > own ? nearTriangles - own : 0);
        }
        if (end == k)
            continue;
        if (end < cells.size() && more < draws * kScenicBatchGapTriangles)
            for (size_t c = k; c < end; c++)
                levels[cells[c].cell] = before;
        k = end - 1;
    }
}

/**
 * What a cell's items of a kind are this frame in one level's batches: drawn in another level, drawn in this one,
 * out of view, or in view but too small to cover a pixel or two.
 */
enum CellLook { CELL_OTHER_LEVEL, CELL_DRAWN, CELL_OUT_OF_VIEW, CELL_TOO_SMALL };

CellLook LookOfCell(const ScenicCellRun &run, const ScenicKindBatches &kind, uint32_t level)
{
    const ScenicCell &cell = sBatches.cells[run.cell];
    if (kind.cellLevels[run.cell] != level)
        return CELL_OTHER_LEVEL;
    if (!cell.inView)
        return CELL_OUT_OF_VIEW;
    return MKTooSmallToSee(2.0f * kind.radius, cell.distance) ? CELL_TOO_SMALL : CELL_DRAWN;
}

/** Counts the items of too-small cells that no draw spans (once a kind: by its first part's batches of the level
 *  the cells are in). */
void CountLeftOut(const MKPartBatch &batch, uint32_t items)
{
    if (batch.part == 0)
        sBatches.stats.leftOut += items;
}

/** Adds the runs of one batch of a kind's level to draw: its wanted cells, joined across short hidden gaps. */
void AddRuns(const MKPartBatch &batch, const ScenicBatchCells &in, const ScenicKindBatches &kind, uint32_t level)
{
    int open = 0;          // 1 while the last run may take in the next drawn cell
    uint32_t gapItems = 0; // items of too-small cells since the last drawn cell
    for (uint32_t k = 0; k < in.cells.size(); k++) {
        const ScenicCellRun &run = in.cells[k];
        const CellLook look = LookOfCell(run, kind, level);
        if (look == CELL_OTHER_LEVEL) {
            // Those items are drawn from another level's batch: no run may span them here.
            open = 0;
            continue;
        }
        if (look != CELL_DRAWN) {
            gapItems += look == CELL_TOO_SMALL ? run.items : 0;
            continue;
        }
        const ScenicCell &cell = sBatches.cells[run.cell];
        MKMemberRun *last = open ? &sBatches.runs.back() : nullptr;
        if (last && in.starts[k] - in.starts[last->end] < kScenicBatchGapTriangles) {
            ScenicDraw &d = sBatches.draws[last->owner];
            last->end = k + 1;
            last->distance = std::min(last->distance, cell.distance);
            MKBoxGrowBox(d.box, cell.box);
        } else {
            CountLeftOut(batch, gapItems);
            sBatches.runs.push_back(MKMemberRun{static_cast<uint32_t>(sBatches.draws.size()), in.starts.data(), nullptr,
                                                0, k, k + 1, cell.distance});
            sBatches.draws.push_back(ScenicDraw{&batch, kind.model, cell.box});
            open = 1;
        }
        gapItems = 0;
    }
    CountLeftOut(batch, gapItems);
}

/** Draws one pass's runs, nearest first. */
void DrawPass(uint8_t cutOut)
{
    sBatches.runs.clear();
    sBatches.draws.clear();
    for (const ScenicKindBatches &kind : sBatches.kinds)
        if (kind.cutOut == cutOut)
            for (uint32_t l = 0; l < kind.levels.size(); l++) {
                const ScenicLevelBatches &level = kind.levels[l];
                for (size_t b = 0; b < level.series.batches.size(); b++)
                    AddRuns(level.series.batches[b], level.cells[b], kind, l);
            }
    MKDrawMemberRuns(sBatches.runs, [](const MKMemberRun &run, uint32_t firstTriangle, uint32_t triangles) {
        const ScenicDraw &d = sBatches.draws[run.owner];
        const uint32_t lights = MKBatchLightsAt(d.lightsModel, d.box.low.Add(d.box.high).Scale(0.5f));
        sBatches.stats.drawn += MKBatchDrawRange(*d.batch, lights, firstTriangle, triangles) ? 1u : 0u;
    });
}

} // namespace

void SyncScenicBatches()
{
    sBatches.stats = ScenicBatchStats{};
    ReseatItems();
    const ScenicState &state = GetScenicState();
    SortItems(state);
    for (uint32_t k = 0; k < sBatches.kinds.size(); k++) {
        ScenicKindBatches &kind = sBatches.kinds[k];
        if (kind.built && kind.builtSignature == kind.signature)
            continue;
        if (kind.items.empty())
            ReleaseKind(kind);
        else
            BuildKind(k, kind);
        kind.builtSignature = kind.signature;
        kind.built = 1;
    }
    for (const ScenicKindBatches &kind : sBatches.kinds)
        for (const ScenicLevelBatches &level : kind.levels)
            sBatches.stats.batches += static_cast<uint32_t>(level.series.batches.size());
}

void DrawScenicBatches()
{
    SyncScenicBatches();
    const ScenicServices &services = GetScenicServices();
    Vector4 eye, points[6], normals[6];
    if (!services.cameraFrustum(eye, points, normals))
        return;
    BuildViewFrustumPlanes(eye, points, normals);
    SeeCells(eye);
    for (ScenicKindBatches &kind : sBatches.kinds)
        ChooseCellLevels(kind);
    ApplyScenicLightsAndDefaults();
    DrawPass(0);
    const ScenicCutOutSaved saved = BeginScenicCutOutPass();
    DrawPass(1);
    EndScenicCutOutPass(saved);
    if (!sBatches.single.empty()) {
        // The engine's own frustum test culls these, as the index's cull is not run for them.
        DrawScenicList(sBatches.single.data(), static_cast<uint32_t>(sBatches.single.size()));
        sBatches.stats.single = static_cast<uint32_t>(sBatches.single.size());
    }
}

void ReleaseScenicBatches()
{
    for (ScenicKindBatches &kind : sBatches.kinds)
        ReleaseKind(kind);
}

const ScenicBatchStats &GetScenicBatchStats()
{
    return sBatches.stats;
}
