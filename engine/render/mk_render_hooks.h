/** @file mk_render_hooks.h Calls from the renderer's table modules into modules built later
 *  (lights, environment maps, shadows, scenes, sprites, fonts, flares), and the permanent base.
 *
 * The model and texture tables sit below those modules, so they ask through one record of
 * function pointers. Every entry starts as a function that does nothing (counts answer 0); the
 * module that owns the call fills its entry when it starts.
 */
#pragma once

#include <cstdint>

struct MKRenderHooks {
    void (*setMaterialAmbient)();      ///< apply the material tint to the lighting
    void (*envMapAddModel)(int model); ///< a reflective dummy joins the cube-map list
    void (*envMapRemoveModel)(int model);
    void (*envMapReset)();
    int (*deferEnvMapModel)(int model, float key); ///< draw a dummy through the deferred list
    void (*shadowMapSetTexture)(int which, int stage);
    void (*shadowProxyFree)(int index); ///< frees shadow proxy index (1-based)
    int (*shadowProxyCount)();
    void (*setShadowProxyCount)(int count);
    int (*sceneCount)();
    void (*sceneFreeLast)();
    int (*fontCount)();
    void (*setFontCount)(int count);
    int (*flareCount)();
    void (*setFlareCount)(int count);
    void (*drawSpriteSimple)(int texture, float x, float y, float width, float height, uint32_t colour);
    int (*sphereInFrustum)(float x, float y, float z, float radius);
    int (*occluderTestModel)(int model, int flag); ///< 1 when occluders hide the model
    void (*flaresRender)(int model);               ///< the flares a drawn model carries
    void (*drawBillboard)(const float *position, float width, float height, uint32_t word1, uint32_t word2,
                          uint32_t word3, uint32_t word4, int flag);
    void (*particleSystemRender)(int handle);
    void (*envMapRenderModels)(int model); ///< a deferred environment-mapped dummy
    void (*shadowVolumesRender)();         ///< the soft shadow-volume pass of the scene pass
};
extern MKRenderHooks g_mkRenderHooks;

/** Restores every entry to its do-nothing default. */
void MKRenderHooksReset();

/** Counts recorded by MKSetPermanentBase; shut-down frees everything above them. */
struct MKPermanentBase {
    int models, textures, palettes, scenes, shadowProxies, fonts, flares;
};
extern MKPermanentBase g_mkPermanentBase;

/** Connects the renderer to the engine core: the device layer's texture registration and the
 *  frame and shut-down steps of the texture and model tables. The program calls it once before
 *  MKWinMain; tests and tools that load models call it too. */
void MKRenderInstall();
