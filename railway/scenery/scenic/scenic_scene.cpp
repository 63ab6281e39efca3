/**
 * @file scenic_scene.cpp The scenic catalogue read from its scene files, and the placed items' draw.
 *
 * Every kind is one scene under "scenics": string table 1 gives id, name, description and the
 * two numbers, folder 1 the shared model and the browser's picture. While a kind loads, its
 * "DAT" block goes to the snap reader instead of the rolling-stock rig reader, and whatever
 * handled "DAT" before gets it back afterwards. Items are drawn with the kind's one model,
 * put down at all the kind's items in one call: plain items first, then the alpha-tested
 * trees, hedges and fences with transparent parts drawn at once, so their cut-outs sort
 * against the plain ones.
 */
#include "railway/scenery/scenic/scenic_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_scene_format.h"
#include "platform/files/files.h"
#include "platform/gfx/gfx_device.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_batch.h"
#include "railway/scenery/scenic/scenic_index.h"
#include "railway/scenery/scenic/scenic_internal.h"
#include "railway/scenery/scenic/scenic_services.h"
#include "railway/scenery/table/table_services.h"

static constexpr float kScenicModelScale = 0.01f; ///< scenic scenes are authored in hundredths
static constexpr uint32_t kAlphaReference = 250;  ///< cut-outs of the alpha-tested pass

static uint32_t SnapBlock(const MKSceneBlockHeader *header, uint8_t *data, MKScene *)
{
    if (header != nullptr)
        ReadSnapData(data, header->dataSize);
    return 1;
}

/** @return the handler "DAT" has now. */
static MKSceneBlockFn CurrentDataHandler()
{
    for (int i = 1; const MKSceneBlockHandler *h = MKSceneGetHandler(i); i++)
        if (h->tag == MKSceneTag("DAT"))
            return h->handler;
    return nullptr;
}

/** A whole number from a scene string, 0 when the scene lacks it. */
static int32_t SceneNumber(MKScene *scene, int index)
{
    const char *text = MKSceneGetString(scene, 1, index);
    return text != nullptr ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0;
}

static void SceneText(MKScene *scene, int index, char *field, size_t size)
{
    const char *text = MKSceneGetString(scene, 1, index);
    std::snprintf(field, size, "%s", text != nullptr ? text : "");
}

/** Reads the kind in one file of the scenics folder into the catalogue. */
static void LoadScenicKind(const char *name)
{
    char path[FILES_NAME_CAPACITY + 16];
    std::snprintf(path, sizeof path, "scenics\\%s", name);
    ClearScenicSnapScratch();
    const MKSceneBlockFn previous = CurrentDataHandler();
    MKSceneRegisterBlock(MKSceneTag("DAT"), SnapBlock, 1);
    const float scale = MKGetModelLoadScale();
    MKSetModelLoadScale(kScenicModelScale);
    MKScene *scene = nullptr;
    const int loaded = MKSceneLoad(path, &scene);
    MKSetModelLoadScale(scale);
    if (previous != nullptr)
        MKSceneRegisterBlock(MKSceneTag("DAT"), previous, 1);
    if (!loaded || scene == nullptr) {
        MKPrintf(3, "Scenic file %s not loaded\n", path);
        return;
    }
    ScenicKind kind = {};
    SceneText(scene, 1, kind.id, sizeof kind.id);
    SceneText(scene, 2, kind.name, sizeof kind.name);
    SceneText(scene, 3, kind.description, sizeof kind.description);
    kind.printNumber = SceneNumber(scene, 4);
    kind.secondNumber = SceneNumber(scene, 5);
    kind.model = static_cast<uint32_t>(MKSceneGetModel(scene, 1, 0));
    kind.picture = static_cast<uint32_t>(MKSceneGetTexture(scene, 1, 0));
    AddScenicKind(kind);
    MKSceneFreeLast(); // the model and the picture stay loaded for the program's life
}

static int ListScenicFile(const FileFindRecord *record, void *context)
{
    static_cast<std::vector<std::string> *>(context)->push_back(record->name);
    return 1;
}

uint32_t LoadScenicCatalogue()
{
    // One listing sizes the catalogue and names the files, so a file added meanwhile cannot outrun it.
    std::vector<std::string> names;
    ForEachFile("scenics\\*.msf", ListScenicFile, &names);
    BeginScenicCatalogue(static_cast<uint32_t>(names.size()));
    for (const std::string &name : names)
        LoadScenicKind(name.c_str());
    MKPrintf(5, "Scenic catalogue: %u kinds\n", GetScenicKindCount());
    return GetScenicKindCount();
}

void ApplyScenicLightsAndDefaults()
{
    GetTableServices().applyDefaultRenderStates();
    // The items' solids are made of outward faces only: culled as the camera's front says, whatever was
    // drawn before them, since most parts leave the cull mode as they find it.
    MKApplyCullMode(0);
    MKSetLighting(1);
    MKLightsSetupDevice();
}

/**
 * The selected item's red pulse while furniture is being placed: the ambient light of its own
 * draw, in the device and in its parts' materials. @return the ambient word to put back after it
 */
static uint32_t DrawSelectedScenicPulse()
{
    ApplyScenicLightsAndDefaults();
    const uint32_t ambient = MKAmbientGetWord();
    if (!GetScenicServices().placingFurniture())
        return ambient;
    ScenicState &state = ScenicStateForUpdate();
    const float level = 0.25f * std::sin(state.pulsePhase * 0.017453292f) + 0.75f;
    const uint32_t red = 2u * static_cast<uint32_t>(std::trunc(128.0f * (1.0f - level)));
    MKAmbientSetWord(0xFF000000u | ((red > 255 ? 255 : red) << 16));
    MKLightsSetupDevice();
    state.pulsePhase += 10.0f;
    if (state.pulsePhase > 360.0f)
        state.pulsePhase = 0.0f;
    return ambient;
}

/** Where an item's model is drawn: its position, turned about the vertical. */
static MKModelPlacement ScenicPlacement(const ScenicInstance &item)
{
    return MKModelPlacement{item.position, {0.0f, 0.0f, item.rotation}};
}

/** Puts an item back on the terrain when the ground under it moved. @return 1 when it was moved */
static uint32_t ReseatScenic(uint32_t id)
{
    ScenicInstance &item = ScenicStateForUpdate().instances[id];
    const float height = GetScenicServices().terrainHeightAt(item.position.x, item.position.y);
    if (std::fabs(height + item.position.z) <= 1e-8f)
        return 0;
    item.position.z = -height;
    ScenicIndexSetEntry(item.model, id, item.position, ScenicWholeDegrees(item.rotation));
    return 1;
}

static uint32_t sPassIds[kMaxScenicInstances];        ///< one pass's items, grouped by model
static MKModelPlacement sPlaces[kMaxScenicInstances]; ///< the places of one model's items

/**
 * One pass over the list: the items whose alpha-tested flag is alphaTested. The items of one
 * model are drawn together, so that the model's textures and materials are set once per pass
 * rather than once per item; the order between items does not change what is drawn, since both
 * passes test and write depth without blending. The selected item is drawn on its own, with its
 * pulse. Alpha-tested items sit down on the terrain before they are drawn, plain ones after.
 */
static uint32_t DrawScenicPass(const uint32_t *ids, uint32_t count, uint8_t alphaTested)
{
    const ScenicState &state = GetScenicState();
    uint32_t reseated = 0, passCount = 0;
    int32_t selected = -1;
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t id = ids[k];
        if (id >= state.instanceCount || state.instances[id].alphaTested != alphaTested)
            continue;
        if (alphaTested)
            reseated |= ReseatScenic(id);
        if (static_cast<int32_t>(id) == state.selected)
            selected = state.selected;
        else
            sPassIds[passCount++] = id;
    }
    std::sort(sPassIds, sPassIds + passCount, [&state](uint32_t a, uint32_t b) {
        const uint32_t ma = state.instances[a].model, mb = state.instances[b].model;
        return ma != mb ? ma < mb : a < b;
    });
    for (uint32_t k = 0; k < passCount;) {
        const uint32_t model = state.instances[sPassIds[k]].model;
        uint32_t places = 0;
        for (; k < passCount && state.instances[sPassIds[k]].model == model; k++)
            sPlaces[places++] = ScenicPlacement(state.instances[sPassIds[k]]);
        MKRenderModelPlacements(static_cast<int>(model), sPlaces, static_cast<int>(places));
    }
    if (selected >= 0) {
        // The pulse is the selected item's alone: the ambient word comes back before anything else is drawn.
        const uint32_t ambient = DrawSelectedScenicPulse();
        const MKModelPlacement place = ScenicPlacement(state.instances[selected]);
        MKRenderModelPlacements(static_cast<int>(state.instances[selected].model), &place, 1);
        MKAmbientSetWord(ambient);
        ApplyScenicLightsAndDefaults();
    }
    if (!alphaTested)
        for (uint32_t k = 0; k < count; k++)
            if (ids[k] < state.instanceCount && state.instances[ids[k]].alphaTested == 0)
                reseated |= ReseatScenic(ids[k]);
    return reseated;
}

/**
 * The cut-out pass keeps texels of alpha above the reference, and takes the alpha from the texture itself:
 * plain parts set no stage states of their own, and the world's defaults take alpha from the vertex colour,
 * which would let every texel through and draw the cut-outs black.
 */
ScenicCutOutSaved BeginScenicCutOutPass()
{
    ScenicCutOutSaved saved = {GFX_TOP_SELECTARG2, GFX_TA_TEXTURE};
    if (GfxDevice *device = g_pD3DDevice) {
        device->GetTextureStageState(0, GFX_TSS_ALPHAOP, &saved.alphaOp);
        device->GetTextureStageState(0, GFX_TSS_ALPHAARG1, &saved.alphaArg1);
        device->SetRenderState(GFX_RS_ALPHATESTENABLE, 1);
        device->SetRenderState(GFX_RS_ALPHAFUNC, GFX_CMP_GREATER);
        device->SetRenderState(GFX_RS_ALPHAREF, kAlphaReference);
        MKSetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
        MKSetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
    }
    MKSetLighting(0);
    MKSetNoDefer(1);
    return saved;
}

void EndScenicCutOutPass(const ScenicCutOutSaved &saved)
{
    if (GfxDevice *device = g_pD3DDevice) {
        device->SetRenderState(GFX_RS_ALPHATESTENABLE, 0);
        device->SetRenderState(GFX_RS_ALPHAREF, 8);
        device->SetRenderState(GFX_RS_ALPHAFUNC, GFX_CMP_GREATEREQUAL);
        MKSetTextureStageState(0, GFX_TSS_ALPHAOP, saved.alphaOp);
        MKSetTextureStageState(0, GFX_TSS_ALPHAARG1, saved.alphaArg1);
    }
    MKSetNoDefer(0);
}

void DrawScenicList(const uint32_t *ids, uint32_t count)
{
    ApplyScenicLightsAndDefaults();
    uint32_t reseated = DrawScenicPass(ids, count, 0);
    const ScenicCutOutSaved saved = BeginScenicCutOutPass();
    reseated |= DrawScenicPass(ids, count, 1);
    EndScenicCutOutPass(saved);
    if (reseated)
        ScenicIndexRebuild();
}

void RenderScenics()
{
    DrawScenicBatches();
    ApplyScenicLightsAndDefaults();
}

/** The refusal colour of a preview, as the track's piece that would not fit shows it. */
static constexpr float kPreviewRefused[3] = {1.0f, 0.25f, 0.25f};

void DrawScenicPreview(const Vector4 &position, bool refused)
{
    const ScenicState &state = GetScenicState();
    if (state.chosenKind >= state.kindCount)
        return;
    const ScenicKind &kind = state.kinds[state.chosenKind];
    // Refused, every part draws in one flat colour: their own ways of drawing are kept to be put back.
    static std::vector<int8_t> ownMappings;
    MKModel *record = refused ? MKModelGetRecord(static_cast<int>(kind.model)) : nullptr;
    const int32_t parts = record != nullptr && record->parts != nullptr ? record->partCount : 0;
    ownMappings.resize(static_cast<size_t>(parts));
    for (int32_t i = 0; i < parts; i++) {
        ownMappings[static_cast<size_t>(i)] = record->parts[i].mappingType;
        record->parts[i].mappingType = MK_MAP_FLAT_COLOUR;
    }
    if (refused)
        MKSetLightMapParams(kPreviewRefused[0], kPreviewRefused[1], kPreviewRefused[2], 1.0f);
    ApplyScenicLightsAndDefaults();
    const Vector4 at(position.x, position.y, -GetScenicServices().terrainHeightAt(position.x, position.y), 0.0f);
    const MKModelPlacement place{at, {0.0f, 0.0f, 0.0f}};
    const bool cutOut = IsAlphaTestedScenicId(kind.id) != 0;
    ScenicCutOutSaved saved = {};
    if (cutOut)
        saved = BeginScenicCutOutPass();
    if (cutOut && refused)
        MKSetLighting(1); // the flat colour is a material's: unlit, a cut-out would show white
    MKRenderModelPlacements(static_cast<int>(kind.model), &place, 1);
    if (cutOut)
        EndScenicCutOutPass(saved);
    for (int32_t i = 0; i < parts; i++)
        record->parts[i].mappingType = ownMappings[static_cast<size_t>(i)];
    if (refused) {
        MKSetLightMapParams(1.0f, 1.0f, 1.0f, 1.0f);
        MKSetMaterialStates(MK_MAP_FLAT_COLOUR, 0.0f, 0);
    }
    ApplyScenicLightsAndDefaults();
}

void RenderScenicsOneByOne()
{
    CullAndDrawScenics();
    ApplyScenicLightsAndDefaults();
}

static void EngineModelBox(uint32_t model, Vector4 &outMin, Vector4 &outMax)
{
    outMin = outMax = Vector4(0, 0, 0);
    MKModelGetBoundingBox(static_cast<int>(model), &outMin, &outMax);
}

static Vector4 EngineModelPivot(uint32_t model)
{
    Vector4 pivot(0, 0, 0);
    MKModelGetPivot(static_cast<int>(model), &pivot, 0);
    return pivot;
}

static uint32_t EngineCameraFrustum(Vector4 &outEye, Vector4 outPoints[6], Vector4 outNormals[6])
{
    float points[24], normals[24];
    MKGetFrustumPlanes(points, normals);
    outEye = g_mkCamera.eye;
    for (int p = 0; p < 6; p++) {
        outPoints[p] = Vector4(points[p * 4], points[p * 4 + 1], points[p * 4 + 2]);
        outNormals[p] = Vector4(normals[p * 4], normals[p * 4 + 1], normals[p * 4 + 2]);
    }
    return 1;
}

static void EngineVisibilityTest(uint32_t on)
{
    MKModelCulling = static_cast<int>(on);
}

void InstallScenicEngineServices()
{
    ScenicServices &services = GetScenicServices();
    services.modelBox = EngineModelBox;
    services.modelPivot = EngineModelPivot;
    services.cameraFrustum = EngineCameraFrustum;
    services.drawScenicList = DrawScenicList;
    services.modelVisibilityTest = EngineVisibilityTest;
}
