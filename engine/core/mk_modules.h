/** @file mk_modules.h Frame and shut-down steps of modules above the engine core.
 *
 * The main loop and the shut-down call the renderer's tables at fixed points, but the core is
 * built before the renderer and never includes it. The renderer fills these entries when the
 * program starts (MKRenderInstall); an entry left null is skipped.
 */
#pragma once

struct MKModuleHooks {
    void (*textureStageReset)();      ///< forget the textures bound to the stages (each frame)
    void (*clearPermanentBase)();     ///< shut-down: everything counts as loaded after the base
    void (*texturesReset)();          ///< shut-down: release the texture table
    void (*freeToPermanentBase)();    ///< shut-down: free models, textures, scenes and the rest
    void (*clearRenderStatistics)();  ///< the renderer's per-frame counters (frame start and end)
    void (*viewDrawn)();              ///< after each view's own drawing (the frustum debug display)
    void (*overlayStatistics)();      ///< the statistics and frame-rate lines of the overlay pass
    void (*particlesShutdown)();      ///< shut-down: the particle table and its buffers
    void (*animateAll)(int timeStep); ///< node and character animation (while automatic animation is on)
    int (*skinInit)();                ///< start-up: the skinned-character tables and animation cache
};
extern MKModuleHooks g_mkModuleHooks;
