/** @file track_assets.cpp Loading the track scene, the tints of a model's parts and the arrow cursor.
 *
 * The track scene holds every model the track draws from: the catalogue pieces, the piers
 * and the bridge superstructures. Each slot is found by the name key of its model, so the
 * scene's order does not matter. The scene is authored in hundredths of a unit and loaded at
 * that scale. A tint switches every part of a model to the material colour for one draw;
 * the parts' own mapping types are kept in one shared table, so a tint must be cleared
 * before the next model is tinted.
 */
#include "railway/track/track_assets.h"

#include "engine/core/mk_log.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_meshes.h"
#include "railway/track/track_services.h"
#include "railway/track/track_world_hooks.h"

TrackAssets gTrackAssets;
TrackDrawSettings gTrackDrawSettings;

// clang-format off
const char *const kTrackModelNames[kTrackModelKeys] = {
    "trk_straight",         "trk_double_straight",  "trk_long_straight",    "trk_curve_r1",
    "trk_double_curve_r1",  "trk_curve_r2",         "trk_double_curve_r2",  "trk_curve_r3",
    "trk_double_curve_r3",  "trk_diamond_left",     "trk_diamond_right",    "trk_half_curve",
    "trk_point_left",       "trk_point_right",      "trk_long_point_left",  "trk_long_point_right",
    "trk_short_straight",   "trk_y_point",          "trk_large_curve",      "trk_isolating_straight",
    "trk_curved_point_right", "trk_curved_point_left", "trk_pier_0",        "trk_pier_1",
    "trk_pier_2",           "trk_pier_3",           "trk_pier_4",           "trk_pier_5",
    "trk_pier_6",           "trk_bridge_long",      "trk_bridge_girder",
};
// clang-format on

/* The keys of the names above in the engine's model-name hash. */
const uint32_t kTrackModelKeyTable[kTrackModelKeys] = {
    0x1BEC4DEAu, 0xF2423280u, 0xC6C92E52u, 0xEA7821FCu, 0x26364FCBu, 0xEA49A1BFu, 0x277BCFEBu, 0xE96121A1u,
    0x274D4F32u, 0x29055766u, 0x93EFCB37u, 0x70C380FDu, 0x7EB9487Du, 0xEBE8924Du, 0xE278A414u, 0xF7BA4FD0u,
    0x783FC480u, 0x9B774DDAu, 0xC8474DDCu, 0xD2EBD886u, 0xE2E2E830u, 0x4009ACB2u, 0xC148AAB5u, 0xC1772AF4u,
    0xC221AAD6u, 0xC1D42B34u, 0xC27EAB16u, 0xC23129A3u, 0xBF77A9C3u, 0x51E7BDD5u, 0x3B0950A5u,
};

void SetTrackQuality(uint32_t quality)
{
    gTrackDrawSettings.quality = quality;
    gTrackDrawSettings.detailDistance = quality == GRAPH_QUALITY_LOW ? 0.0f : 100.0f;
    gTrackDrawSettings.lighting = quality == GRAPH_QUALITY_LOW ? 0 : 1;
}

static int32_t DefaultLights()
{
    return 1;
}
static void NoCall()
{}
static int NoBlock(int, CollisionNode *, uint32_t)
{
    return 0;
}
static uint32_t Off()
{
    return 0;
}
static void DefaultScreen(float &width, float &height)
{
    width = 640.0f;
    height = 480.0f;
}
static uint32_t LabelRefused(PieceLabelSpot &)
{
    return 1;
}
static const char *NoName()
{
    return "";
}
static void NoMessage(const char *)
{}
static void NoOutlines(float &, float &, float &, float &)
{}
static void NoPrint(void *)
{}
static uint32_t On()
{
    return 1;
}

static const TrackDrawHooks sDefaultDrawHooks = {
    DefaultLights, NoCall,       NoCall, NoCall, NoBlock,   Off,        Off,     DefaultScreen,
    NoCall,        LabelRefused, NoCall, NoName, NoMessage, NoOutlines, NoPrint, On};
static TrackDrawHooks sDrawHooks = sDefaultDrawHooks;

TrackDrawHooks &GetTrackDrawHooks()
{
    return sDrawHooks;
}

void ResetTrackDrawHooks()
{
    sDrawHooks = sDefaultDrawHooks;
}

/** The first model of the loaded tables whose name key is key; 0 for none. */
static uint32_t FindTrackModel(uint32_t key)
{
    return static_cast<uint32_t>(MKModelFindByFlags(key, 0, 0, 0xFFFFFFFFu, 0));
}

/** The texture handle of a part of a model, its second (chrome) texture when second is set; 0 without it. */
static int32_t PartTexture(uint32_t model, int32_t part, int second)
{
    MKModel *record = MKModelGetRecord(static_cast<int>(model));
    if (record == nullptr || record->parts == nullptr || part >= record->partCount)
        return 0;
    return second ? record->parts[part].chromeTexture : record->parts[part].texture;
}

void LoadTrackAssets()
{
    ClearLayout();
    TrackAssets &a = gTrackAssets;
    MKSetModelLoadScale(kTrackSceneScale);
    MKScene *scene = nullptr;
    if (!MKSceneLoad(kTrackSceneFile, &scene)) {
        MKPrintf(3, "Track scene %s not loaded: track pieces have no models\n", kTrackSceneFile);
        scene = nullptr;
    }
    MKSetModelLoadScale(1.0f);
    for (uint32_t i = 0; i < kTrackPieceModelSlots; i++)
        a.pieceModels[i] = FindTrackModel(kTrackModelKeyTable[i]);
    for (uint32_t i = 0; i < kTrackPierModelSlots; i++) {
        uint32_t model = FindTrackModel(kTrackModelKeyTable[kTrackPieceModelSlots + i]);
        a.pierModels[i] = model;
        if (model == 0)
            continue;
        Vector4 sphere;
        MKModelGetBoundingSphere(static_cast<int>(model), &sphere, 0);
        Vector4 pivot(sphere.x, sphere.y, 0.0f, 0.0f);
        MKModelSetPivot(static_cast<int>(model), &pivot);
    }
    for (uint32_t i = 0; i < kTrackBridgeModelSlots; i++) {
        uint32_t model = FindTrackModel(kTrackModelKeyTable[kTrackPieceModelSlots + kTrackPierModelSlots + i]);
        a.bridgeModels[i] = model;
        if (model == 0)
            continue;
        Vector4 low, high;
        MKModelGetBoundingBox(static_cast<int>(model), &low, &high);
        Vector4 pivot((low.x + high.x) * 0.5f, low.y, low.z, 0.0f);
        MKModelSetPivot(static_cast<int>(model), &pivot);
    }
    MKSetModelPath("models\\arrow");
    MKSetModelLoadScale(kTrackSceneScale);
    int loaded = MKLoadModel("arrow000", nullptr, 0);
    a.arrowModel = loaded > 0 ? static_cast<uint32_t>(loaded) : 0;
    MKSetModelLoadScale(1.0f);
    if (a.arrowModel != 0)
        GetTrackDrawHooks().setCollisionBlock(static_cast<int>(a.arrowModel), nullptr, 0);
    a.trackTexture = PartTexture(a.pieceModels[0], 1, 0);
    a.ballastTexture = PartTexture(a.pieceModels[0], 4, 0);
    a.shineTexture = PartTexture(a.pieceModels[0], 0, 1);
    a.farBallastTexture = scene != nullptr ? MKSceneGetTexture(scene, 1, 0) : 0;
    a.lodTexture = MKTextureLoad("lodTex2", 1);
    BuildTrackMeshes();
}

static uint32_t SlotModel(uint32_t slot)
{
    return slot < kTrackPieceModelSlots ? gTrackAssets.pieceModels[slot] : 0;
}

static uint32_t BridgeModel(uint32_t index)
{
    return index < kTrackBridgeModelSlots ? gTrackAssets.bridgeModels[index] : 0;
}

static uint32_t HighlightMode()
{
    return gTrackAssets.highlightMode;
}

void InstallTrackAssetHooks()
{
    TrackServices &services = GetTrackServices();
    services.pieceModel = SlotModel;
    services.bridgeModel = BridgeModel;
    services.releaseFlexBuffers = ReleaseFlexCurveBuffers;
    TrackWorldHooks &hooks = GetTrackWorldHooks();
    hooks.buildTrackMeshes = BuildTrackMeshes;
    hooks.highlightMode = HighlightMode;
}

void SetPieceTint(uint32_t model, float r, float g, float b)
{
    MKModel *record = MKModelGetRecord(static_cast<int>(model));
    if (record != nullptr && record->parts != nullptr) {
        /* A model of more parts than the table holds is tinted in its first parts only. */
        int32_t count = record->partCount < int32_t(kTrackTintedParts) ? record->partCount : kTrackTintedParts;
        for (int32_t i = 0; i < count; i++) {
            gTrackAssets.savedPartMappings[i] = record->parts[i].mappingType;
            record->parts[i].mappingType = MK_MAP_FLAT_COLOUR;
        }
    }
    MKSetLightMapParams(r, g, b, 1.0f);
}

void ClearPieceTint(uint32_t model)
{
    MKModel *record = MKModelGetRecord(static_cast<int>(model));
    if (record != nullptr && record->parts != nullptr) {
        int32_t count = record->partCount < int32_t(kTrackTintedParts) ? record->partCount : kTrackTintedParts;
        for (int32_t i = 0; i < count; i++)
            record->parts[i].mappingType = static_cast<int8_t>(gTrackAssets.savedPartMappings[i] & 0xFF);
    }
    MKSetLightMapParams(1.0f, 1.0f, 1.0f, 1.0f);
    MKSetMaterialStates(MK_MAP_FLAT_COLOUR, 0.0f, 0);
}

void ProjectPoint(Vector4 &out, const MKMatrix &matrix, const Vector4 &point)
{
    const float *m = matrix.m;
    Vector4 p = point;
    out.x = p.x * m[0] + p.y * m[4] + p.z * m[8] + p.w * m[12];
    out.y = p.x * m[1] + p.y * m[5] + p.z * m[9] + p.w * m[13];
    out.z = p.x * m[2] + p.y * m[6] + p.z * m[10] + p.w * m[14];
    out.w = p.x * m[3] + p.y * m[7] + p.z * m[11] + p.w * m[15];
}

void DrawArrowCursor()
{
    const TrackAssets &a = gTrackAssets;
    if (a.cursorShown == 0 || a.arrowModel == 0)
        return;
    int arrow = static_cast<int>(a.arrowModel);
    MKSetLightMapParams(0.0f, 255.0f, 0.0f, 255.0f);
    MKModelSetPositionAbs(arrow, &a.cursor.position);
    Vector4 first = a.cursor.frame[1].Negated();
    MKModelSetAxes(arrow, &first, &a.cursor.frame[0]);
    MKRenderModel(arrow);
}

int32_t TrackFlush()
{
    return GetTrackDrawHooks().setupEngineLights();
}
