/**
 * @file rake_batch.cpp The rakes' vehicles drawn in batches streamed every frame.
 *
 * A maximal layout runs 32 rakes of 32 vehicles, and each vehicle places a dozen models (body nodes, bogies,
 * wheels, rods): drawn one by one that is ten thousand draws and as many rounds of material and texture
 * changes a frame, which a software rasteriser charges for far more than for the vertices. Vehicles move, so
 * their models cannot stay in static buffers; instead every placed model of every vehicle is gathered per model
 * part (mk_batch.h) and, once the frame's places are known, moved into world space on the processor in slices
 * on the engine's slice helpers, each place into its own stretch of its part's scratch, and each part is
 * drawn once a frame from a dynamic buffer refilled with discard: one draw per kind of vehicle and part, with
 * the part's material, textures and lights set once. Only the vertices are streamed: a part's triangles are read
 * once into its group's shape, and its batches keep an index buffer that repeats them place after place.
 *
 * The rasteriser sets up every triangle it is sent, so a place draws its solids' outward faces alone when the
 * model's solids are indexed both ways round and its bounding sphere is well clear of the eye (mk_batch.h): the
 * picture is the same in half the triangles. A place whose sphere may hold the eye, or come within reach of the
 * near plane, draws every face, in a group of its own.
 *
 * A place draws the level of detail its model's own draw would choose there, so a far body is its far level's
 * box in the batches as it is one by one. A part is known by what it draws: the level's vertex buffer and the
 * part records that the models of one kind share (each vehicle's models are copies of its kind's, sharing their
 * buffers), and the model's own alpha, mirroring and depth-write switch. Wheels, rods and bogies beyond the
 * vehicle detail distance that would cover under MK_LEAVE_OUT_PIXELS are left out by the vehicle before it places
 * them (rake_draw.h): placing, lighting and streaming them would cost more than all the rest. Models out of view are
 * left out as their own draw would leave them, and a model that cannot be batched (a skin, see-through parts to
 * sort) is drawn on its own at once, as before.
 */
#include "railway/trains/rake_batch.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/mk_tasks.h"
#include "engine/render/mk_batch.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "railway/trains/rake_draw.h"

namespace {

constexpr uint32_t kIdleFramesKept = 60; ///< a part unseen this many frames gives its buffers back

/** What a batched part draws: models agreeing in all of it draw the same triangles with the same states. */
struct PartKey {
    const void *vertices;    ///< the vertex buffer of the level drawn, which the kind's models share
    const MKModelPart *part; ///< the part record they share
    uint32_t alphaBits;      ///< the model's alpha, as bits
    uint32_t flags;          ///< the model flags its part draw reads
    int32_t mirrored;        ///< the model's mirroring
    uint32_t whole;          ///< 1 for the places whose solids may hold the eye: drawn with every face
    bool operator==(const PartKey &o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

struct PartKeyHash {
    size_t operator()(const PartKey &k) const
    {
        return std::hash<const void *>()(k.vertices) ^ (std::hash<const void *>()(k.part) << 1) ^ k.alphaBits;
    }
};

/** One model part's batches: the frame's places and the buffers they are drawn from. */
struct PartGroup {
    int model;                           ///< the level this frame's places draw: its material and part draw them
    int part;                            ///< the part's number in it
    uint32_t lightSet;                   ///< the lights of the frame's first place
    uint32_t places;                     ///< places this frame
    uint32_t idle;                       ///< frames without a place
    uint32_t whole;                      ///< 1 when its places draw every face, else the outward ones where known
    MKPartShape shape;                   ///< the part's triangles, read once
    MKBatchSeries series;                ///< the batches this frame's places fill
    std::vector<MKBatchScratch> pending; ///< this frame's places, a batch's worth in each, their vertices to move
    uint32_t pendingUsed;                ///< scratches of pending in use
};

/** A place whose vertices are still to be moved: in its group's pending scratch. */
struct GroupJob {
    uint32_t group, scratch;
    MKBatchPlaceJob job;
};

constexpr uint32_t kJobSlices = 16; ///< the frame's vertex moves are split into this many slices

std::unordered_map<PartKey, uint32_t, PartKeyHash> sIndex; ///< group by key
std::vector<PartGroup> sGroups;
std::vector<GroupJob> sJobs; ///< the frame's places, in the order they were added
RakeBatchStats sStats;
int sLeaveOutBackFaces = 1;

PartKey KeyOf(const MKModel &level, float alpha, int part, uint32_t whole)
{
    PartKey key;
    std::memset(&key, 0, sizeof key); // the key is compared as bytes
    key.vertices = level.vertexBuffer;
    key.part = &level.parts[part];
    std::memcpy(&key.alphaBits, &alpha, sizeof key.alphaBits);
    key.flags = level.flags & (MK_MODEL_NO_DEPTH_WRITE | MK_MODEL_WRITES_ALPHA | MK_MODEL_UNLIT);
    key.mirrored = level.mirrored;
    key.whole = whole;
    return key;
}

PartGroup &GroupOf(const MKModel &level, float alpha, int part, uint32_t whole)
{
    const PartKey key = KeyOf(level, alpha, part, whole);
    auto found = sIndex.find(key);
    if (found != sIndex.end())
        return sGroups[found->second];
    sIndex.emplace(key, static_cast<uint32_t>(sGroups.size()));
    sGroups.push_back(PartGroup{});
    PartGroup &group = sGroups.back();
    MKBatchSeriesBegin(group.series);
    group.whole = whole;
    return group;
}

/** @return 1 when the group's places draw their solids' outward faces alone */
int Outward(const PartGroup &group)
{
    return !group.whole && group.shape.closed;
}

/** How a group's places go to a batch: the vertices streamed, the shape's triangles repeated over them. */
auto Upload(PartGroup &group)
{
    return [&group](MKPartBatch &batch, const MKBatchScratch &scratch) {
        return MKBatchUploadRepeated(batch, scratch, group.shape, Outward(group), group.model, group.part);
    };
}

/** Moves the vertices of a run of the frame's places; a job of no vertices was run already. */
void RunJobs(size_t first, size_t end)
{
    for (size_t k = first; k < end; k++) {
        const GroupJob &j = sJobs[k];
        if (j.job.count)
            MKBatchRunPlaceJob(j.job, sGroups[j.group].pending[j.scratch]);
    }
}

/** The jobs of one slice: each slice its own run of the list, which touches its own stretches of the scratches. */
void RunJobSlice(void *, uint32_t slice)
{
    const size_t each = sJobs.size() / kJobSlices, over = sJobs.size() % kJobSlices;
    const size_t first = slice * each + std::min<size_t>(slice, over);
    RunJobs(first, first + each + (slice < over ? 1 : 0));
}

/** Uploads the group's pending places, their vertices moved, into its next batches, one a scratch. */
void UploadPending(PartGroup &group)
{
    for (uint32_t k = 0; k < group.pendingUsed; k++) {
        MKBatchSeries &series = group.series;
        if (series.used == series.batches.size())
            series.batches.push_back(MKPartBatch{});
        if (Upload(group)(series.batches[series.used], group.pending[k]))
            series.used++;
    }
    group.pendingUsed = 0;
}

/** Moves the vertices of a group's pending places at once and uploads them: before its shape changes. */
void Flush(PartGroup &group)
{
    const uint32_t index = static_cast<uint32_t>(&group - sGroups.data());
    for (size_t k = 0; k < sJobs.size(); k++)
        if (sJobs[k].group == index) {
            RunJobs(k, k + 1);
            sJobs[k].job.count = 0;
        }
    UploadPending(group);
}

/**
 * Makes room for one place of the group's shape in its pending scratch, a new one when the last is full, and
 * keeps the move of its vertices for later. @return 1 when the place has its room
 */
int Reserve(PartGroup &group, int drawn, const MKMatrix &world)
{
    GroupJob j{static_cast<uint32_t>(&group - sGroups.data()), 0, {}};
    auto reserve = [&] {
        j.scratch = group.pendingUsed - 1;
        MKBatchScratch &scratch = group.pending[j.scratch];
        if (!MKBatchReserveShapePlace(scratch, group.shape, drawn, world, j.job))
            return 0;
        if (sLeaveOutBackFaces && !group.whole)
            MKBatchAddFacingFaces(scratch, group.shape, scratch.vertexCount - j.job.count, world, g_mkCamera.eye);
        return 1;
    };
    if (group.pendingUsed == 0 || !reserve()) {
        if (group.pendingUsed && group.pending[group.pendingUsed - 1].vertexCount == 0)
            return 0; // no room even in an empty scratch
        if (group.pendingUsed == group.pending.size())
            group.pending.emplace_back();
        MKBatchBegin(group.pending[group.pendingUsed++]);
        if (!reserve())
            return 0;
    }
    sJobs.push_back(j);
    return 1;
}

/**
 * Makes sure the group's shape is the part's as its model now holds it: a record freed and made again at the same
 * place (a catalogue read again) is read again, and the batches' indices, which repeat the old shape, go.
 * @return 0 when the part cannot be batched
 */
int KeepShapeCurrent(PartGroup &group, int handle, int part)
{
    if (MKPartShapeCurrent(group.shape, handle, part))
        return 1;
    Flush(group);
    for (MKPartBatch &b : group.series.batches)
        b.indexPlaces = 0;
    return MKPartShapeRead(group.shape, handle, part);
}

/**
 * Whether a model's solids may hold the eye, or come so near that the near plane cuts into them: then their
 * inward faces can show, and every face is drawn.
 */
uint32_t MayHoldTheEye(const MKModel &m, const MKMatrix &world)
{
    const float reach = m.sphere.w + 2.0f * g_mkCameraSettings.nearDistance;
    return MKBatchEyeDistance2(m, world) <= reach * reach;
}

/**
 * A part that names no stage programme draws with what the stages hold: the plain textured programme, as
 * every vehicle finds it, whatever the batch drawn before it set.
 * @return whether the stages hold the plain programme after the group draws
 */
int UsePlainStagesFor(const PartGroup &group, int plainStages)
{
    const MKModel *m = MKModelGetRecord(group.model);
    const MKModelPart *part = m && group.part < m->partCount ? &m->parts[group.part] : nullptr;
    const int type = part ? part->mappingType : MK_MAP_PLAIN;
    if (type == MK_MAP_NONE && !plainStages)
        MKSetMaterialStates(MK_MAP_PLAIN, 0.0f, 0);
    return type == MK_MAP_NONE || (part && type == MK_MAP_PLAIN && !(part->flags & MK_PART_DOUBLE_SIDED));
}

} // namespace

void BeginRakeBatches()
{
    sStats = RakeBatchStats{};
    for (PartGroup &group : sGroups) {
        MKBatchSeriesBegin(group.series);
        group.places = 0;
        group.pendingUsed = 0;
    }
    sJobs.clear();
}

void CountRakeModelsLeftOut(uint32_t wheelsAndRods, uint32_t bogies)
{
    sStats.leftOut += wheelsAndRods;
    sStats.bogiesLeftOut += bogies;
}

void AddRakeModel(uint32_t model)
{
    const int handle = static_cast<int>(model);
    MKModel *m = MKModelGetRecord(handle);
    if (!m)
        return;
    const int drawn = MKModelLevelDrawn(handle);
    MKModel *level = MKModelGetRecord(drawn);
    // Batchable with levels means every level of the chain is, the one drawn among them.
    if (!level || !MKModelBatchable(handle, 0, 1)) {
        MKRenderModel(handle);
        sStats.single++;
        return;
    }
    if (!MKModelPassesDrawCull(handle))
        return;
    MKMatrix world = MKIdentityMatrix;
    MKModelGetMatrix(handle, &world);
    level->alpha = m->alpha; // a level draws with its model's alpha, as the model's own draw gives it
    const uint32_t whole = MayHoldTheEye(*m, world);
    for (int part = 0; part < level->partCount; part++) {
        PartGroup &group = GroupOf(*level, m->alpha, part, whole);
        if (!KeepShapeCurrent(group, drawn, part))
            continue;
        if (group.places == 0) {
            group.model = drawn;
            group.part = part;
            group.lightSet = m->lightSet;
        }
        group.places++;
        Reserve(group, drawn, world);
    }
    sStats.places++;
}

void DrawRakeBatches(uint32_t helpers)
{
    MKTaskRunSlices(RunJobSlice, nullptr, kJobSlices, helpers);
    int plainStages = 0;
    for (PartGroup &group : sGroups) {
        if (group.places == 0) {
            if (++group.idle > kIdleFramesKept)
                MKBatchSeriesRelease(group.series);
            continue;
        }
        group.idle = 0;
        UploadPending(group);
        sStats.groups++;
        plainStages = UsePlainStagesFor(group, plainStages);
        for (uint32_t b = 0; b < group.series.used; b++)
            sStats.draws += MKBatchDraw(group.series.batches[b], group.lightSet) ? 1u : 0u;
    }
}

void SetRakeBatchesLeaveOutBackFaces(int leaveOut)
{
    sLeaveOutBackFaces = leaveOut;
}

void ReleaseRakeBatches()
{
    for (PartGroup &group : sGroups)
        MKBatchSeriesRelease(group.series);
    sGroups.clear();
    sIndex.clear();
    sJobs.clear();
}

const RakeBatchStats &GetRakeBatchStats()
{
    return sStats;
}
