/** @file gl_engine_reset.h The engine's tables and caches set up for a test's fresh OpenGL device. */
#pragma once

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"

/** The engine drawing on a test's device, with an empty table of models and of textures. */
inline void StartEngineTables(GfxDevice *device, int models)
{
    g_pD3DDevice = device;
    MKSSetHashMode(6);
    MKModelTableInit(models);
    MKTexturesReset();
}

/** Frees the models and textures a test loaded and lets go of its device. */
inline void StopEngineTables()
{
    MKTextureStageReset();
    MKModelTableShutdown();
    MKTexturesReset();
    g_pD3DDevice = nullptr;
    MKSSetHashMode(0);
}

/** Unbinds the vertex and index streams and the eight texture stages, so the device holds nothing a test made. */
inline void UnbindTestDevice(GfxDevice *device)
{
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    for (uint32_t s = 0; s < 8; s++)
        device->SetTexture(s, nullptr);
}

/** The engine's caches outlive a device and its resets: forget what they sent to it. */
inline void ForgetDeviceState()
{
    MKInvalidateTransformCache(1, 1, 1);
    MKVertexShaderForget();
    MKSetVertexShader(0xFFFFFFFFu);
    MKTextureStageReset();
    MKClearRenderStateLevel(0);
}

/** Empty tables for models, textures and materials, and caches that forget the previous device. */
inline void ResetEngineForNewDevice(GfxDevice *device, int models)
{
    StartEngineTables(device, models);
    MKMaterialReset();
    MKRenderHooksReset();
    MKSceneInstall();
    ForgetDeviceState();
}

/** A device lost and reset, as the program goes through it: every state back to a fresh device's, the engine's
 *  caches forgotten. @return 1 when the reset went through */
inline int LoseAndResetDevice(GfxDevice *device)
{
    device->SimulateLoss(2);
    if (device->Reset(nullptr) != GFX_OK)
        return 0;
    ForgetDeviceState();
    return 1;
}

/** Frees what a test loaded (scenes, models, textures) and puts the load scale and hash mode back. */
inline void ReleaseEngineAfterTest()
{
    MKScenesReset();
    StopEngineTables();
    MKSetModelLoadScale(1.0f);
}
