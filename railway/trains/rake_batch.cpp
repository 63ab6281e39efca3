/**
 * @file rake_batch.cpp The rakes' vehicles drawn from their kinds' static buffers, one draw per kind and part.
 *
 * A maximal layout runs 32 rakes of 32 vehicles, and each vehicle places a dozen models (body nodes, bogies,
 * wheels, rods): drawn one by one that is ten thousand draws and as many rounds of material and texture
 * changes a frame, which a software rasteriser charges for far more than for the vertices. Each vehicle's models
 * are copies of its kind's, sharing their buffers, and a frame gathers every placed model by the model part it
 * draws (the level's vertex buffer and the part record the kind's models share, and the model's own alpha,
 * mirroring and depth-write switch), with the place's world matrix.
 *
 * A part's vertices are copied once into static buffers, as many copies as the device's world palette holds
 * matrices (mk_batch.h), each copy's vertices naming their own matrix: a draw puts the next places' matrices in the
 * palette and draws that many copies, so a part is drawn for all its places in a draw or a few, and its vertices
 * are never sent again, however the vehicles move; the wheels' turn and the rods' swing are in their matrices. An
 * instanced draw would do the same in one draw, but the rasteriser runs its vertex stage once per instance at a
 * cost that, over ten thousand places, comes to more than the vertices; it serves where the engine's vertex
 * shaders place the vertices themselves, which take their world matrix from constants.
 *
 * The rasteriser does every corner's vertex work for each face it is sent, culled or not, so each frame a place
 * sends, of a solid seen from outside, the faces that may face the eye alone (MKBatchAddFacingFaces), over the copy
 * it draws from: one list of indices a part goes to the device, never a vertex. The solids' faces are indexed both
 * ways round, and the list holds the outward ones, culled as the model culls: the same picture in a quarter of the
 * model's triangles. A place whose sphere may hold the eye, or come within reach of the near plane, draws every
 * face, in a group of its own.
 *
 * A place draws the level of detail its model's own draw would choose there, so a far body is its far level's
 * box in the batches as it is one by one. Wheels, rods and bogies beyond the vehicle detail distance that would
 * cover under MK_LEAVE_OUT_PIXELS are left out by the vehicle before it places them (rake_draw.h): placing and
 * lighting them would cost more than all the rest. Models out of view are left out as their own draw would leave
 * them, and a model that cannot be batched (a skin, see-through parts to sort) is drawn on its own at once, as
 * before.
 */
#include "railway/trains/rake_batch.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/mk_device.h"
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

/** One model part drawn at the frame's places: its triangles, kept, and the places' matrices. */
struct PartGroup {
    int model;                          ///< the level this frame's places draw: its material and part draw them
    int part;                           ///< the part's number in it
    uint32_t lightSet;                  ///< the lights of the frame's first place
    uint32_t idle;                      ///< frames without a place
    uint32_t whole;                     ///< 1 when its places draw every face, else the outward ones where known
    MKPartShape shape;                  ///< the part's triangles, read once
    MKPaletteBatch palette;             ///< its copies, each placed by a matrix of the device's palette
    MKBatchScratch facing;              ///< this frame's places' faces that may face the eye, over the copies
    std::vector<uint32_t> facingStarts; ///< each palette draw's first triangle in facing, then the end
    GfxIndexBuffer *facingIndices;      ///< facing as the device takes it, refilled every frame
    GfxIndexBuffer *indices;            ///< the triangles its places draw, static, for instanced draws
    uint32_t triangles;                 ///< in indices; 0 when they are still to be filled
    std::vector<MKMatrix> places;       ///< this frame's places' world matrices
    GfxVertexBuffer *instances;         ///< the places' matrices as an instanced draw takes them, refilled every frame
};

std::unordered_map<PartKey, uint32_t, PartKeyHash> sIndex; ///< group by key
std::vector<PartGroup> sGroups;
RakeBatchStats sStats;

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
    group.whole = whole;
    return group;
}

/** @return the triangles a group's places draw: its closed solid's outward ones unless they may hold the eye */
const std::vector<uint16_t> &TrianglesOf(const PartGroup &group)
{
    return !group.whole && group.shape.closed ? group.shape.oneWay : group.shape.triangles;
}

/**
 * Makes sure the group's shape is the part's as its model now holds it: a record freed and made again at the same
 * place (a catalogue read again) is read again, and its indices are filled again.
 * @return 0 when the part cannot be batched
 */
int KeepShapeCurrent(PartGroup &group, int handle, int part)
{
    if (MKPartShapeCurrent(group.shape, handle, part))
        return 1;
    group.triangles = 0;
    MKPaletteBatchRelease(group.palette);
    return MKPartShapeRead(group.shape, handle, part);
}

/** Fills the group's static indices from its shape, once. @return 1 when they hold its triangles */
int KeepIndices(PartGroup &group)
{
    if (group.triangles)
        return 1;
    const std::vector<uint16_t> &triangles = TrianglesOf(group);
    if (triangles.empty() ||
        !MKBatchFillIndices(group.indices, GFX_FMT_INDEX16, triangles.data(), (uint32_t)triangles.size() * 2, 0))
        return 0;
    group.triangles = (uint32_t)triangles.size() / 3;
    return 1;
}

/** Lets go of a group's buffers; its indices are filled again when it next draws. */
void ReleaseGroup(PartGroup &group)
{
    MKPaletteBatchRelease(group.palette);
    MKBatchReleaseBuffer(group.facingIndices);
    MKBatchReleaseBuffer(group.indices);
    MKBatchReleaseBuffer(group.instances);
    group.triangles = 0;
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

/** @return a key that puts parts of one stage programme and texture together */
uint64_t MaterialOrder(const PartGroup &group)
{
    const MKModel *m = MKModelGetRecord(group.model);
    const MKModelPart *part = m && group.part < m->partCount ? &m->parts[group.part] : nullptr;
    if (!part)
        return 0;
    return (uint64_t)(uint8_t)part->mappingType << 40 | (uint64_t)(part->flags & MK_PART_DOUBLE_SIDED) << 32 |
           (uint32_t)part->texture;
}

/**
 * Gathers, for a group whose part is a solid seen from outside, each place's faces that may face the eye,
 * over the copy it draws from, and hands them to the device: the faces turned clearly away lie behind the solid's
 * others, and leaving them out spares the rasteriser their corners' vertex work, which is most of what a culled face
 * costs it. Only these indices go to the device each frame, never a vertex.
 * @return 1 when the group draws the faces chosen; 0 when it draws its copies' own triangles
 */
int ChooseFacingFaces(PartGroup &group)
{
    const MKPartShape &shape = group.shape;
    if (group.whole || !shape.solid || shape.planes.size() * 3 != TrianglesOf(group).size() * 4)
        return 0;
    const MKPaletteBatch &palette = group.palette;
    MKBatchBegin(group.facing);
    group.facingStarts.clear();
    for (uint32_t k = 0; k < group.places.size(); k++) {
        const uint32_t copy = k % palette.copies;
        if (copy == 0)
            group.facingStarts.push_back((uint32_t)group.facing.indices.size() / 3);
        MKBatchAddFacingFaces(group.facing, group.shape, copy * palette.vertexCount, group.places[k], g_mkCamera.eye);
    }
    group.facingStarts.push_back((uint32_t)group.facing.indices.size() / 3);
    if (group.facing.indices.empty()) {
        group.facingStarts.assign(group.facingStarts.size(), 0); // every place turned away: nothing to draw
        return 1;
    }
    return MKBatchFillIndices(group.facingIndices, GFX_FMT_INDEX16, group.facing.indices.data(),
                              (uint32_t)group.facing.indices.size() * 2, 1);
}

/**
 * Draws a group's places: from its copies placed by the device's palette, a draw for every MK_PALETTE_PLACES of
 * them; or, where the engine's vertex shaders place the vertices, by instances (one draw each with the shaders).
 * @return the draws made
 */
uint32_t DrawGroup(PartGroup &group)
{
    const uint32_t count = (uint32_t)group.places.size();
    if (!g_mkShaderMode && MKPaletteBatchFill(group.palette, group.model, group.shape, TrianglesOf(group), count)) {
        if (!ChooseFacingFaces(group))
            return MKPaletteBatchDraw(group.palette, group.model, group.part, group.lightSet, group.places.data(),
                                      count);
        return MKPaletteBatchDraw(group.palette, group.model, group.part, group.lightSet, group.places.data(), count,
                                  group.facingIndices, group.facingStarts.data());
    }
    if (!KeepIndices(group) ||
        !MKBatchFillVertices(group.instances, 0, group.places.data(), count * GFX_INSTANCE_MATRIX_BYTES, 1))
        return 0;
    return MKBatchDrawInstances(group.model, group.part, group.shape, group.indices, group.triangles, group.lightSet,
                                group.instances, count)
               ? 1u
               : 0u;
}

} // namespace

void BeginRakeBatches()
{
    sStats = RakeBatchStats{};
    for (PartGroup &group : sGroups)
        group.places.clear();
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
        if (group.places.empty()) {
            group.model = drawn;
            group.part = part;
            group.lightSet = m->lightSet;
        }
        group.places.push_back(world);
    }
    sStats.places++;
}

void DrawRakeBatches()
{
    static std::vector<uint32_t> order;
    order.clear();
    for (uint32_t g = 0; g < sGroups.size(); g++) {
        PartGroup &group = sGroups[g];
        if (!group.places.empty())
            order.push_back(g);
        else if (++group.idle > kIdleFramesKept)
            ReleaseGroup(group);
    }
    // Every part is opaque and depth-tested, so the order changes no pixel: parts of one texture and programme drawn
    // one after another set them once.
    std::stable_sort(order.begin(), order.end(),
                     [](uint32_t a, uint32_t b) { return MaterialOrder(sGroups[a]) < MaterialOrder(sGroups[b]); });
    MKPaletteBatchesOn(1);
    int plainStages = 0;
    for (uint32_t g : order) {
        PartGroup &group = sGroups[g];
        group.idle = 0;
        sStats.groups++;
        plainStages = UsePlainStagesFor(group, plainStages);
        sStats.draws += DrawGroup(group);
    }
    MKPaletteBatchesOn(0);
}

void ReleaseRakeBatches()
{
    for (PartGroup &group : sGroups)
        ReleaseGroup(group);
    sGroups.clear();
    sIndex.clear();
}

const RakeBatchStats &GetRakeBatchStats()
{
    return sStats;
}
