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
#include "engine/scene/mk_scene_format.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_rig.h"
#include "railway/trains/trains_hooks.h"

static constexpr float kStockModelScale = 0.01f; ///< stock scenes are authored in hundredths

/** The record the "DAT" handler fills while a kind's models load; null otherwise. */
static StockKind *sLoadingKind = nullptr;
static uint32_t sRigRefused = 0; ///< 1 when the current load's rig was refused

/** Handlers put aside while their tags are muted. */
struct MutedTags {
    uint32_t tags[6];           ///< the muted tags
    MKSceneBlockFn saved[6];    ///< what each had before
    uint32_t count;             ///< tags in use
};

static MutedTags sDescriptorMuted;

/** @return the handler a tag has now, null for none. */
static MKSceneBlockFn CurrentHandler(uint32_t tag)
{
    for (int i = 1;; i++) { // the registry counts from 1
        const MKSceneBlockHandler *h = MKSceneGetHandler(i);
        if (h == nullptr) return nullptr;
        if (h->tag == tag) return h->handler;
    }
}

/** The engine's own handler of a tag, for a tag muted before the first load filled the registry. */
static MKSceneBlockFn StandardHandler(uint32_t tag)
{
    static const struct {
        char tag[4];
        MKSceneBlockFn handler;
    } kStandard[] = {{"MDL", MKSceneBlockModel},     {"LOD", MKSceneBlockModel}, {"TXT", MKSceneBlockTexture},
                     {"STR", MKSceneBlockStrings},   {"FNT", MKSceneBlockFont},  {"FLR", MKSceneBlockFlare},
                     {"PTL", MKSceneBlockParticles}, {"MSP", MKSceneBlockShadowProxy}};
    for (const auto &s : kStandard)
        if (MKSceneTag(s.tag) == tag) return s.handler;
    return nullptr;
}

static void MuteTags(MutedTags &muted, const uint32_t *tags, uint32_t count)
{
    muted.count = count;
    for (uint32_t i = 0; i < count; i++) {
        muted.tags[i] = tags[i];
        muted.saved[i] = CurrentHandler(tags[i]);
        if (muted.saved[i] == nullptr) muted.saved[i] = StandardHandler(tags[i]);
        MKSceneRegisterBlock(tags[i], IgnoreChunk, 1);
    }
}

static void RestoreTags(MutedTags &muted)
{
    for (uint32_t i = 0; i < muted.count; i++)
        if (muted.saved[i] != nullptr) MKSceneRegisterBlock(muted.tags[i], muted.saved[i], 1);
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
    if (sLoadingKind == nullptr || header == nullptr) return 1;
    const StockSceneModels models = {scene, FindSceneModel, SceneModelBox, SceneModelCentre};
    if (ReadStockRig(data, header->dataSize, *sLoadingKind, models)) return 1;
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
    if (!MKSceneLoad(path, &scene) || scene == nullptr) return 0;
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
    if (!MKSFileOpen(path)) return 0;
    MKSFileClose();
    return 1;
}

static int32_t LoadModels(const char *path, StockKind &kind)
{
    if (!StockFileReadable(path)) return 0;
    static const uint32_t tags[] = {MKSceneTag("TXT"), MKSceneTag("STR"), MKSceneTag("FNT"), MKSceneTag("FLR")};
    MutedTags muted;
    MuteTags(muted, tags, sizeof tags / sizeof tags[0]);
    const float scale = MKGetModelLoadScale();
    MKSetModelLoadScale(kStockModelScale);
    sLoadingKind = &kind;
    sRigRefused = 0;
    MKScene *scene = nullptr;
    const int loaded = MKSceneLoad(path, &scene);
    sLoadingKind = nullptr;
    MKSetModelLoadScale(scale);
    RestoreTags(muted);
    if (!loaded) return 0;
    if (sRigRefused) {
        // Nothing of a refused kind stays: its models would otherwise fill the table load after load.
        for (int i = 0; scene != nullptr && scene->models != nullptr && i < scene->modelCount; i++)
            MKModelFree(scene->models[i]);
    } else {
        for (uint32_t n = 0; n < kind.bodyNodeCount && n < kMaxBodyNodes; n++)
            MKModelSetVisible(static_cast<int>(kind.bodyNodes[n]), 1);
    }
    MKSceneFreeLast(); // the models stay in the model table
    return sRigRefused ? -1 : 1;
}

/** Frees one model handle unless it was freed already in this release. */
static void FreeOnce(uint32_t model, uint32_t *freed, uint32_t &count)
{
    if (model == 0) return;
    for (uint32_t i = 0; i < count; i++)
        if (freed[i] == model) return;
    freed[count++] = model;
    MKModelFree(static_cast<int>(model));
}

static void ReleaseModels(StockKind &kind)
{
    uint32_t freed[kMaxBodyNodes + kMaxCouplingRods + kMaxConnectingRods + kMaxRodFollowers +
                   kMaxBogieGroups * (kMaxGroupWheels + 1)];
    uint32_t count = 0;
    for (uint32_t n = 0; n < kind.bodyNodeCount && n < kMaxBodyNodes; n++) FreeOnce(kind.bodyNodes[n], freed, count);
    for (uint32_t n = 0; n < kind.couplingRodCount && n < kMaxCouplingRods; n++)
        FreeOnce(kind.couplingRods[n], freed, count);
    for (uint32_t n = 0; n < kind.connectingRodCount && n < kMaxConnectingRods; n++)
        FreeOnce(kind.connectingRods[n], freed, count);
    for (uint32_t n = 0; n < kind.rodFollowerCount && n < kMaxRodFollowers; n++)
        FreeOnce(kind.rodFollowers[n], freed, count);
    for (uint32_t g = 0; g < kind.Groups(); g++) {
        BogieGroup &group = kind.groups[g];
        FreeOnce(group.bogieModel, freed, count);
        for (uint32_t w = 0; w < group.wheelCount && w < kMaxGroupWheels; w++)
            FreeOnce(group.wheels[w].model, freed, count);
    }
    kind.modelsLoaded = 0;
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
    hooks.setModelVisible = SetVisible;
}
