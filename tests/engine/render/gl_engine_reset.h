// The engine's tables and caches set up for a test's fresh OpenGL device.
#pragma once

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"

/** Empty tables for models, textures and materials, and caches that forget the previous device. */
inline void ResetEngineForNewDevice(GfxDevice *device, int models)
{
    g_pD3DDevice = device;
    MKSSetHashMode(6);
    MKModelTableInit(models);
    MKTexturesReset();
    MKMaterialReset();
    MKRenderHooksReset();
    MKSceneInstall();
    // The engine's caches outlive a device: forget what they sent to the previous one.
    MKInvalidateTransformCache(1, 1, 1);
    MKVertexShaderForget();
    MKSetVertexShader(0xFFFFFFFFu);
    MKTextureStageReset();
    MKClearRenderStateLevel(0);
}

/** Frees what a test loaded (scenes, models, textures) and puts the load scale and hash mode back. */
inline void ReleaseEngineAfterTest()
{
    MKScenesReset();
    MKTextureStageReset();
    MKModelTableShutdown();
    MKTexturesReset();
    MKSetModelLoadScale(1.0f);
    g_pD3DDevice = nullptr;
    MKSSetHashMode(0);
}
