/** @file mk_render_hooks.cpp Do-nothing defaults of the renderer's calls into later modules, and
 *  the renderer's connection to the engine core. */
#include "engine/render/mk_render_hooks.h"

#include "engine/core/mk_device.h"
#include "engine/core/mk_modules.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"

static void MKNoCall() {}
static void MKNoModel(int) {}
static int MKNoDefer(int, float) { return 0; }
static void MKNoShadowTexture(int, int) {}
static int MKNoCount() { return 0; }
static void MKNoSetCount(int) {}
static void MKNoSprite(int, float, float, float, float, uint32_t) {}
static int MKAllVisible(float, float, float, float) { return 1; }

static const MKRenderHooks mk_defaultRenderHooks = {
    MKNoCall,   MKNoModel,    MKNoModel,    MKNoCall,     MKNoDefer,  MKNoShadowTexture,
    MKNoModel,  MKNoCount,    MKNoSetCount, MKNoCount,    MKNoCall,   MKNoCount,
    MKNoSetCount, MKNoCount,  MKNoSetCount, MKNoSprite,   MKAllVisible,
};

MKRenderHooks g_mkRenderHooks = mk_defaultRenderHooks;
MKPermanentBase g_mkPermanentBase;

void MKRenderHooksReset()
{
    g_mkRenderHooks = mk_defaultRenderHooks;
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

void MKRenderInstall()
{
    g_mkDeviceHooks.textureRegister = MKTextureRegister;
    g_mkDeviceHooks.textureSetFlags = MKTextureSetFlagsHook;
    g_mkModuleHooks.textureStageReset = MKTextureStageReset;
    g_mkModuleHooks.clearPermanentBase = MKClearPermanentBaseHook;
    g_mkModuleHooks.texturesReset = MKTexturesResetHook;
    g_mkModuleHooks.freeToPermanentBase = MKFreeToPermanentBaseHook;
}
