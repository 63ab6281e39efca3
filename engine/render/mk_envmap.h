/** @file mk_envmap.h Environment cube maps for reflective dummies, and the cube-texture loader. */
#pragma once

#include <cstdint>

enum {
    MK_ENVMAP_ENVIRONMENT_MAX = 16, ///< models drawn into every cube face
    MK_ENVMAP_REFLECTIVE_MAX = 24,  ///< reflective objects, one per-object map each
    MK_ENVMAP_COLOURS = 9,          ///< colour classes; class 8 serves objects with their own texture
    MK_ENVMAP_EDGE = 64,
};

int MKEnvMapAddModel(int model);
int MKEnvMapRemoveModel(int model);
int MKEnvMapAddEnvironmentModel(int model);
int MKEnvMapReset();
int MKEnvMapResetCounts();
int MKEnvMapReflectiveCount();
int MKEnvMapEnvironmentCount();
int MKEnvMapReflective(int index);
int MKEnvMapSetColours(int count, const uint32_t *colours);
int MKEnvMapSetColour(int colourClass, uint32_t colour);
uint32_t MKEnvMapGetColour(int colourClass);
int MKEnvMapSetFade(float value);
uint32_t MKEnvMapGreyWord();
uint32_t MKEnvMapScaleColour(uint32_t colour);
int MKEnvMapSetPerObject(int on);
int MKEnvMapMainMapDone();

int MKEnvMapCreate();
int MKEnvMapEnable();
int MKEnvMapDisable();
int MKEnvMapRelease();
int MKEnvMapRender();
int MKEnvMapRenderModels(int model);
/** The main cube map's texture interface (null before a build). */
class GfxTexture;
GfxTexture *MKEnvMapMainTexture();
/** Vertex count of the disc mesh of a level (1..7); 0 before a build. */
uint32_t MKEnvMapDiscVertexCount(int level);
/** The disc mesh vertex count of a level without a device: 6 x 2^R - 3 with R = min(level, 6). */
uint32_t MKEnvMapDiscVertices(int level);

/** Fills the renderer's environment-map entries. */
void MKEnvMapInstall();
