/** @file mk_render_hooks.cpp Do-nothing defaults of the renderer's calls into later modules, and
 *  the renderer's connection to the engine core. */
#include "engine/render/mk_render_hooks.h"

#include "engine/core/mk_device.h"
#include "engine/core/mk_modules.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_envmap.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_nodeanim.h"
#include "engine/render/mk_occluder.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_shadow.h"
#include "engine/render/mk_texture.h"
#include "engine/render/mk_vshader.h"

// Supplies a harmless function for each entry of the renderer's hook record, so callers can call
// through it without null checks before other modules have filled their entries. Three entries are
// replaced with the renderer's own functions during static initialisation and again on reset and
// install. The install call also points the device and module hook records at renderer functions,
// using small adapters where the signature differs or an argument is fixed.
static void MKNoCall()
{}
static void MKNoModel(int)
{}
static int MKNoDefer(int, float)
{
    return 0;
}
static void MKNoShadowTexture(int, int)
{}
static int MKNoCount()
{
    return 0;
}
static void MKNoSetCount(int)
{}
static void MKNoSprite(int, float, float, float, float, uint32_t)
{}
// Answers 1, unlike the other defaults with a result, so that nothing is culled while no frustum
// test is connected.
static int MKAllVisible(float, float, float, float)
{
    return 1;
}
static int MKNotHidden(int, int)
{
    return 0;
}
static void MKNoBillboard(const float *, float, float, uint32_t, uint32_t, uint32_t, uint32_t, int)
{}

// Filled by position, so the order must follow the fields of MKRenderHooks. Swapping two entries
// of the same signature would still compile.
static const MKRenderHooks mk_defaultRenderHooks = {
    MKNoCall,     MKNoModel,   MKNoModel, MKNoCall,      MKNoDefer,    MKNoShadowTexture, MKNoModel,    MKNoCount,
    MKNoSetCount, MKNoCount,   MKNoCall,  MKNoCount,     MKNoSetCount, MKNoCount,         MKNoSetCount, MKNoSprite,
    MKAllVisible, MKNotHidden, MKNoModel, MKNoBillboard, MKNoModel,    MKNoModel,         MKNoCall,
};

MKRenderHooks g_mkRenderHooks = mk_defaultRenderHooks;
MKPermanentBase g_mkPermanentBase;

static void MKSetMaterialAmbientHook()
{
    MKSetMaterialAmbient();
}

static int MKSphereInFrustumHook(float x, float y, float z, float radius)
{
    const Vector4 centre(x, y, z);
    return MKSphereInFrustum(&centre, radius);
}

/** The renderer's own entries: material ambient, frustum test and the environment-map deferral. */
static void MKRenderHooksOwn()
{
    g_mkRenderHooks.setMaterialAmbient = MKSetMaterialAmbientHook;
    g_mkRenderHooks.sphereInFrustum = MKSphereInFrustumHook;
    g_mkRenderHooks.deferEnvMapModel = MKDeferEnvMapModel;
}

// The comma expression exists for its side effect: it runs MKRenderHooksOwn before main. It must
// stay below g_mkRenderHooks, whose initialisation could otherwise overwrite the three entries.
static const int mk_ownHooks = (MKRenderHooksOwn(), 0);

// Entries filled by other modules are lost here and have to be installed again; the renderer's own
// three are put straight back.
void MKRenderHooksReset()
{
    g_mkRenderHooks = mk_defaultRenderHooks;
    MKRenderHooksOwn();
}

static void MKTextureSetFlagsHook(int handle, uint32_t flags)
{
    MKTextureSetFlags(handle, flags, 0);
}

static void MKTexturesResetHook()
{
    MKTexturesReset();
}

static void MKClearPermanentBaseHook()
{
    MKClearPermanentBase();
}

static void MKFreeToPermanentBaseHook()
{
    MKFreeToPermanentBase();
}

static void MKVertexShadersCreateHook(int software)
{
    MKVertexShadersCreate(software);
}

static void MKInvalidateAllTransforms()
{
    MKInvalidateTransformCache(1, 1, 1);
}

// The switch is read on every call, so it can be flipped at run time without reinstalling the
// hook.
static void MKFrustumDebugHook()
{
    if (g_mkFrustumDebug)
        MKDrawFrustum();
}

void MKRenderInstall()
{
    g_mkDeviceHooks.textureRegister = MKTextureRegister;
    g_mkDeviceHooks.textureSetFlags = MKTextureSetFlagsHook;
    g_mkModuleHooks.textureStageReset = MKTextureStageReset;
    g_mkModuleHooks.clearPermanentBase = MKClearPermanentBaseHook;
    g_mkModuleHooks.texturesReset = MKTexturesResetHook;
    g_mkModuleHooks.freeToPermanentBase = MKFreeToPermanentBaseHook;
    g_mkModuleHooks.clearRenderStatistics = MKRenderStatsClear;
    g_mkModuleHooks.viewDrawn = MKFrustumDebugHook;
    g_mkDeviceHooks.vertexShadersCreate = MKVertexShadersCreateHook;
    g_mkDeviceHooks.vertexShadersRelease = MKVertexShadersRelease;
    g_mkDeviceHooks.vertexShaderForget = MKVertexShaderForget;
    g_mkDeviceHooks.invalidateTransformCache = MKInvalidateAllTransforms;
    // Puts the three own entries back in case the record was changed, before the other modules'
    // install calls run.
    MKRenderHooksOwn();
    MKShadowInstall();
    MKEnvMapInstall();
    MKOccluderInstall();
    MKNodeAnimInstall();
}
