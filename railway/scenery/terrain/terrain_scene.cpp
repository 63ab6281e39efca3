/** @file terrain_scene.cpp The terrain scene through the engine: ground textures and the backdrop. */
#include "railway/scenery/terrain/terrain_scene.h"

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"
#include "platform/gfx/gfx_common.h"

// Connects the terrain's scene hook to the engine. Once installed, the loader fills the caller's
// textures and backdrop model, while the engine handles stay in this array for lookup by index.
// The backdrop draw reads its model from gTerrainMesh, so it draws nothing while that field is 0.
static int32_t sTextureHandles[kTerrainTextures]; ///< engine handles of the textures handed to the mesh

int32_t TerrainLoadEngineScene(GfxTexture *textures[kTerrainTextures], uint32_t &backdropModel)
{
    MKSetModelLoadScale(kTerrainLoadScale);
    MKScene *scene = nullptr;
    const int loaded = MKSceneLoad("scenes\\terrain.msf", &scene) && scene != nullptr;
    // Reset before the failure test, so a failed load cannot leave later models at 0.005.
    MKSetModelLoadScale(1.0f);
    if (!loaded)
        return 0;
    backdropModel = scene->firstModel;
    for (int32_t k = 0; k < kTerrainTextures; k++) {
        sTextureHandles[k] = MKSceneGetTexture(scene, 1, k);
        textures[k] = sTextureHandles[k] ? MKTextureGetInterface(sTextureHandles[k]) : nullptr;
        // A missing texture is only logged: the load still returns 1, with a null entry and handle
        // 0.
        if (textures[k] == nullptr)
            MKPrintf(3, "Terrain scene: texture %d of folder 1 missing\n", static_cast<int>(k));
    }
    return 1;
}

int32_t TerrainTextureHandle(int32_t k)
{
    return k >= 0 && k < kTerrainTextures ? sTextureHandles[k] : 0;
}

int32_t DrawNoRoomBackdrop()
{
    const int model = static_cast<int>(gTerrainMesh.backdropModel);
    if (model == 0)
        return 1; // no terrain scene: nothing to draw rather than a null model
    MKPushRenderStates();
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    const Vector4 pivot(0, 0, 0, 0);
    MKModelSetPivot(model, &pivot);
    MKModelSetRotation3(model, 180.0f, 0.0f, 0.0f);
    MKRenderModel(model);
    // Drawing the turned copy first leaves the model's rotation at zero afterwards.
    MKModelSetRotation3(model, 0.0f, 0.0f, 0.0f);
    MKRenderModel(model);
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    MKPopRenderStates();
    return 1;
}

void TerrainInstallEngineScene()
{
    // The getter installs the defaults if loadScene is null, so the other hooks stay callable; a
    // later ResetTerrainServices undoes this assignment.
    GetTerrainServices().loadScene = TerrainLoadEngineScene;
}
