/** @file table_services.h Hooks through which the table code reaches subsystems built after it. */
#pragma once

#include <cstdint>

class GfxTexture;

/**
 * The table's model and geometry run headless; what they need of the terrain, the texture bank and
 * the World comes through these pointers. Each starts at a default that does nothing (no texture,
 * legs shown), and the World fills every one in at start-up (InstallWorldNeighbours).
 */
struct TableServices {
    void (*terrainClearTilesAroundCell)(int32_t column, int32_t row); ///< mark one 8 x 8 terrain block for rebuilding
    GfxTexture *(*loadTexture)(const char *name); ///< a texture of the data set by name; null when missing
    void (*releaseTexture)(GfxTexture *texture);  ///< gives back a texture loadTexture returned
    void (*applyDefaultRenderStates)();           ///< the World's default render states of the 3-D view
    int32_t (*legsHiddenByMode)();                ///< 1 while the World's mode hides the table's legs
};

/** @return the hooks; never null, every pointer set. */
TableServices &GetTableServices();

/** Puts every hook back to its do-nothing default. */
void ResetTableServices();
