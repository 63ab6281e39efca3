/**
 * @file stock_scene.cpp Stock kinds loaded through the engine's scene loader.
 *
 * A stock file is an ordinary scene: string table 1 holds the catalogue code, type word,
 * name and description, texture folder 1 the preview picture, and the models come with a
 * "DAT" block of rig text. The catalogue's descriptor pass mutes every tag that would
 * make models, collision data, rig or particles, so it costs only the strings and the
 * pictures; a model load mutes the strings and pictures instead. Muted tags are given
 * back exactly the handlers they had, whatever happened during the load.
 */
#include "railway/trains/stock_scene.h"

#include <cstdio>

#include "engine/core/mk_files.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_model.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene_format.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_rig.h"
#include "railway/trains/trains_hooks.h"

static constexpr float kStockModelScale = 0.01f; ///< stock scenes are authored in hundredths

/** The record the "DAT" handler fills while a kind's models load; null otherwise. */
static StockKind *sLoadingKind = nullptr;
static uint32_t sRigRefused = 0; ///< 1 when the current load's rig was refused

/** Handlers put aside while their tags are muted. */
struct MutedTags {
    uint32_t tags[6];        ///< the muted tags
    MKSceneBlockFn saved[6]; ///< what each had before
    uint32_t count;          ///< tags in use
};

static MutedTags sDescriptorMuted;

/** @return the handler a tag has now, null for none. */
static MKSceneBlockFn CurrentHandler(uint32_t tag)
{
    for (int i = 1;; i++) { // the registry counts from 1
        const MKSceneBlockHandler *h = MKSceneGetHandler(i);
        if (h == nullptr)
            return nullptr;
        if (h->tag == tag)
            return h->handler;
    }
}

/** The engine's own handler of a tag, for a tag muted before the first load filled the registry. */
static MKSceneBlockFn StandardHandler(uint32_t tag)
{
    static const struct {
        char tag[4];
        MKSceneBlockFn handler;
    } kStandard[] = {{"MDL", MKSceneBlockModel},     {"LOD", MKSceneBlockModel},      {"TXT", MKSceneBlockTexture},
                     {"STR", MKSceneBlockStrings},   {"FNT", MKSceneBlockFont},       {"FLR", MKSceneBlockFlare},
                     {"PTL", MKSceneBlockParticles}, {"MSP", MKSceneBlockShadowProxy}};
    for (const auto &s : kStandard)
        if (MKSceneTag(s.tag) == tag)
            return s.handler;
    return nullptr;
}

static void MuteTags(MutedTags &muted, const uint32_t *tags, uint32_t count)
{
    muted.count = count;
    for (uint32_t i = 0; i < count; i++) {
        muted.tags[i] = tags[i];
        muted.saved[i] = CurrentHandler(tags[i]);
        if (muted.saved[i] == nullptr)
            muted.saved[i] = StandardHandler(tags[i]);
        MKSceneRegisterBlock(tags[i], IgnoreChunk, 1);
    }
}

static void RestoreTags(MutedTags &muted)
{
    for (uint32_t i = 0; i < muted.count; i++)
        if (muted.saved[i] != nullptr)
            MKSceneRegisterBlock(muted.tags[i], muted.saved[i], 1);
    muted.count = 0;
}

uint32_t IgnoreChunk(const MKSceneBlockHeader *, uint8_t *, MKScene *)
{
    return 1;
}

static uint32_t FindSceneModel(void *scene, uint32_t id)
{
    return static_cast<uint32_t>(MKSceneFindModel(static_cast<MKScene *>(scene), id));
}

static void SceneModelBox(void *, uint32_t model, Vector4 &outMin, Vector4 &outMax)
{
    outMin = outMax = Vector4(0, 0, 0, 0);
    MKModelGetBoundingBox(static_cast<int>(model), &outMin, &outMax);
}

static Vector4 SceneModelCentre(void *, uint32_t model)
{
    Vector4 sphere(0, 0, 0, 0);
    MKModelGetBoundingSphere(static_cast<int>(model), &sphere, 0);
    return sphere;
}

uint32_t ReadStockRigBlock(const MKSceneBlockHeader *header, uint8_t *data, MKScene *scene)
{
    if (sLoadingKind == nullptr || header == nullptr)
        return 1;
    const StockSceneModels models = {scene, FindSceneModel, SceneModelBox, SceneModelCentre};
    if (ReadStockRig(data, header->dataSize, *sLoadingKind, models))
        return 1;
    sRigRefused = 1;
    return 0;
}

static void BeginDescriptorPass()
{
    static const uint32_t tags[] = {MKSceneTag("COL"), MKSceneTag("DAT"), MKSceneTag("MDL"),
                                    MKSceneTag("LOD"), MKSceneTag("PTL"), MKSceneTag("MSP")};
    MuteTags(sDescriptorMuted, tags, sizeof tags / sizeof tags[0]);
}

static void EndDescriptorPass()
{
    RestoreTags(sDescriptorMuted);
}

static const char *SceneString(void *scene, uint32_t number)
{
    return MKSceneGetString(static_cast<MKScene *>(scene), 1, static_cast<int>(number));
}

static uint32_t LoadDescriptor(const char *path, StockKind &kind, uint32_t catalogueIndex)
{
    MKScene *scene = nullptr;
    if (!MKSceneLoad(path, &scene) || scene == nullptr)
        return 0;
    StockStrings strings = {};
    strings.scene = scene;
    strings.get = SceneString;
    strings.thumbnail = static_cast<uint32_t>(MKSceneFindTexture(scene, 1, 0));
    ReadStockDescriptor(kind, strings, catalogueIndex);
    MKSceneFreeLast(); // the pictures stay loaded
    return 1;
}

/** @return 1 when the file can be opened for reading. */
static int StockFileReadable(const char *path)
{
    if (!MKSFileOpen(path))
        return 0;
    MKSFileClose();
    return 1;
}

/** Frees a model and the steam and smoke that rise from it (looked for only where the kind has any). A model the
 *  kind's scene made takes its levels of detail with it; a vehicle's instance shares its kind's and frees none. */
static void FreeStockModel(uint32_t model, uint32_t particles)
{
    for (int system = particles ? MKParticleSystemFindByModel((int)model, 0) : 0; system != 0;
         system = MKParticleSystemFindByModel((int)model, system))
        MKParticleSystemFreeChain(system);
    const MKModel *record = MKModelGetRecord(static_cast<int>(model));
    int level = record != nullptr && !(record->flags & MK_MODEL_CLONE) ? record->nextLevel : 0;
    MKModelFree(static_cast<int>(model));
    // A damaged chain cannot loop: no chain is longer than the table.
    for (int steps = 0; level != 0 && steps < MKModelCount(); steps++) {
        const MKModel *next = MKModelGetRecord(level);
        const int after = next != nullptr ? next->nextLevel : 0;
        MKModelFree(level);
        level = after;
    }
}

static int32_t LoadModels(const char *path, StockKind &kind)
{
    if (!StockFileReadable(path))
        return 0;
    static const uint32_t tags[] = {MKSceneTag("TXT"), MKSceneTag("STR"), MKSceneTag("FNT"), MKSceneTag("FLR")};
    MutedTags muted;
    MuteTags(muted, tags, sizeof tags / sizeof tags[0]);
    const float scale = MKGetModelLoadScale();
    MKSetModelLoadScale(kStockModelScale);
    // A kind's models are its own: a model of another kind that happens to share a key must not stand in.
    const int sharing = MKModelGetSharing();
    MKModelSetSharing(1);
    sLoadingKind = &kind;
    sRigRefused = 0;
    MKScene *scene = nullptr;
    const int loaded = MKSceneLoad(path, &scene);
    sLoadingKind = nullptr;
    MKModelSetSharing(sharing);
    MKSetModelLoadScale(scale);
    RestoreTags(muted);
    if (!loaded)
        return 0;
    if (sRigRefused) {
        // Nothing of a refused kind stays: its models would otherwise fill the table load after load.
        for (int i = 0; scene != nullptr && scene->models != nullptr && i < scene->modelCount; i++)
            FreeStockModel(static_cast<uint32_t>(scene->models[i]), 1);
    } else {
        for (uint32_t n = 0; n < kind.bodyNodeCount && n < kMaxBodyNodes; n++)
            MKModelSetVisible(static_cast<int>(kind.bodyNodes[n]), 1);
        kind.particleModels = scene != nullptr && scene->particleCount > 0;
        ReadStockKindGeometry(kind, EngineModelQuery());
        ApplyWheelDetailDistance(kind);
    }
    MKSceneFreeLast(); // the models stay in the model table
    return sRigRefused ? -1 : 1;
}

/** Room for every model slot of a record: body, rods, bogies and wheels. */
constexpr uint32_t kMaxKindModels = kMaxBodyNodes + kMaxCouplingRods + kMaxConnectingRods + kMaxRodFollowers +
                                    kMaxBogieGroups * (kMaxGroupWheels + 1);

/** Every model slot a record fills, in one list, so that release and instancing treat them alike. */
static uint32_t KindModelSlots(StockKind &kind, uint32_t *slots[kMaxKindModels])
{
    uint32_t n = 0;
    auto add = [&](uint32_t *list, uint32_t count, uint32_t capacity) {
        for (uint32_t i = 0; i < count && i < capacity; i++)
            slots[n++] = &list[i];
    };
    add(kind.bodyNodes, kind.bodyNodeCount, kMaxBodyNodes);
    add(kind.couplingRods, kind.couplingRodCount, kMaxCouplingRods);
    add(kind.connectingRods, kind.connectingRodCount, kMaxConnectingRods);
    add(kind.rodFollowers, kind.rodFollowerCount, kMaxRodFollowers);
    for (uint32_t g = 0; g < kind.Groups(); g++) {
        BogieGroup &group = kind.groups[g];
        add(&group.bogieModel, 1, 1);
        for (uint32_t w = 0; w < group.wheelCount && w < kMaxGroupWheels; w++)
            add(&group.wheels[w].model, 1, 1);
    }
    return n;
}

/** Frees each distinct model of a list of handles once. */
static void FreeModelsOnce(uint32_t *const *slots, uint32_t count, uint32_t particles)
{
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t model = *slots[i];
        bool seen = model == 0;
        for (uint32_t j = 0; j < i && !seen; j++)
            seen = *slots[j] == model;
        if (!seen)
            FreeStockModel(model, particles);
    }
}

static void ReleaseModels(StockKind &kind)
{
    uint32_t *slots[kMaxKindModels];
    FreeModelsOnce(slots, KindModelSlots(kind, slots), kind.particleModels);
    kind.modelsLoaded = 0;
    kind.geometry.read = 0;
}

/** A model instance of a vehicle: the source's buffers, a placement of its own, its steam and its collision tree. */
static uint32_t InstanceModel(uint32_t source, uint32_t particles)
{
    const int copy = MKModelCopy(static_cast<int>(source), 0);
    if (copy == 0)
        return 0;
    for (int system = particles ? MKParticleSystemFindByModel((int)source, 0) : 0; system != 0;
         system = MKParticleSystemFindByModel((int)source, system))
        MKParticleSystemCopy(system, copy);
    GetTrainsHooks().copyModelCollision(source, static_cast<uint32_t>(copy));
    return static_cast<uint32_t>(copy);
}

static uint32_t InstanceModels(const StockKind &source, StockKind &copy)
{
    (void)source; // the copy still holds the source's handles, in the same slots
    uint32_t *slots[kMaxKindModels];
    const uint32_t n = KindModelSlots(copy, slots);
    uint32_t from[kMaxKindModels], made[kMaxKindModels];
    for (uint32_t i = 0; i < n; i++) {
        from[i] = *slots[i];
        made[i] = 0;
        // A model named in two slots gets one instance.
        for (uint32_t j = 0; j < i && made[i] == 0; j++)
            if (from[j] == from[i])
                made[i] = made[j];
        if (from[i] != 0 && made[i] == 0)
            made[i] = InstanceModel(from[i], copy.particleModels);
        if (from[i] != 0 && made[i] == 0) {
            uint32_t *madeSlots[kMaxKindModels];
            for (uint32_t k = 0; k < i; k++)
                madeSlots[k] = &made[k];
            FreeModelsOnce(madeSlots, i, copy.particleModels);
            return 0;
        }
    }
    for (uint32_t i = 0; i < n; i++)
        *slots[i] = made[i];
    for (uint32_t b = 0; b < copy.bodyNodeCount && b < kMaxBodyNodes; b++)
        MKModelSetVisible(static_cast<int>(copy.bodyNodes[b]), 1);
    return 1;
}

static void SetVisible(uint32_t model, uint32_t visible)
{
    MKModelSetVisible(static_cast<int>(model), static_cast<int>(visible));
}

void InstallStockSceneHooks()
{
    TrainsHooks &hooks = GetTrainsHooks();
    hooks.beginDescriptorPass = BeginDescriptorPass;
    hooks.endDescriptorPass = EndDescriptorPass;
    hooks.loadStockDescriptor = LoadDescriptor;
    hooks.loadStockModel = LoadModels;
    hooks.releaseStockModels = ReleaseModels;
    hooks.instanceStockModels = InstanceModels;
    hooks.setModelVisible = SetVisible;
}
