/** @file mk_material.h Materials: the texture-stage programme of each mapping type, the texture
 *  factor, cull mode, mip bias, stage texture transforms, projected-texture mode and the part
 *  material setters. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

/** Mapping types: the texture-stage programme a part is drawn with (MKModelPart::mappingType).
 *  Types outside these, and 8, take the plain programme. */
constexpr int MK_MAP_NONE = 0;             ///< sets nothing: the stages stay as the caller left them
constexpr int MK_MAP_PLAIN = 1;            ///< the base texture over the vertex colour
constexpr int MK_MAP_ENV = 2;              ///< chrome: the environment texture added over the base
constexpr int MK_MAP_BUMP_ENV = 3;         ///< the environment texture through a bump map
constexpr int MK_MAP_FLAT_COLOUR = 4;      ///< the base texture over one flat material colour
constexpr int MK_MAP_ENV_ONLY = 5;         ///< the environment texture alone, added to the frame
constexpr int MK_MAP_BUMP_INTO_ENV = 6;    ///< the environment texture through a bump map, added
constexpr int MK_MAP_ADDITIVE_TEXTURE = 7; ///< the base texture added to the frame
constexpr int MK_MAP_BLENDED_ENV = 9;      ///< the environment texture blended over the frame
constexpr int MK_MAP_ENV_OVER_ALPHA = 10;  ///< drawn plain, then again environment only (chrome over alpha)
constexpr int MK_MAP_MASKED_ENV = 11;      ///< the environment texture masked by the base
constexpr int MK_MAP_VERTEX_COLOUR = 12;   ///< the vertex colour alone
constexpr int MK_MAP_ADDITIVE_VERTEX_COLOUR = 13;
constexpr int MK_MAP_TINTED_TEXTURE = 14; ///< the base texture tinted by the grey level
constexpr int MK_MAP_ADDITIVE = 15;       ///< plain, blended one to one
constexpr int MK_MAP_TWO_TEXTURES = 16;   ///< the part's own base and second textures
constexpr int MK_MAP_THREE_TEXTURES = 17; ///< the part's own base, second and third textures
constexpr int MK_MAP_COUNT = 18;          ///< programmes in the table

/** Which stage carries which texture after the last MKSetMaterialStates; -1 unused. */
struct MKStageAssignment {
    int base, env, second, third;
    int currentType;
    int lightMap, lightMapCombine;
};
extern MKStageAssignment g_mkStages;

int MKSetMaterialStates(int mappingType, float parameter, int oneWay);
int MKSetTextureTransform(int stage, float su, float sv, float ou, float ov);
int MKSetMipBias(float bias);
int MKSetFactorForMapping(int mappingType);
int MKSetTextureFactorGrey(float level);
int MKSetTextureFactorAlpha(float alpha);
int MKSetLightMapParams(float r, float g, float b, float a);
int MKSetMaterialTint(float r, float g, float b);
const float *MKGetMaterialTint();
int MKSetCullOverride(int mode);
/** Sets the culling from the camera's plane orientation, the cull override and the mirror flag. @param oneWay 1 for
 *  one-way faces, drawn from either side (a part flagged MK_PART_DOUBLE_SIDED, a batch of a shape's one-way faces):
 *  nothing is culled */
int MKApplyCullMode(int oneWay);
int MKSetEnvMapTransform();
int MKSetProjectorMode(int texture, const MKMatrix *matrix);
/** 1 while projected-texture mode is on; matrix (when not null) receives the projector matrix. */
int MKGetProjectorMode(const MKMatrix **matrix);
/** The chrome-disabled switch (quality settings). */
void MKSetChromeDisabled(int on);
int MKGetChromeDisabled();
/** The colour under the alpha byte for mapping types other than 2 and 3. */
void MKSetFactorColour(uint32_t colour);
/** The model-table switch that draws every part as unlit vertex colour. */
void MKSetVertexColourOverride(int on);
/** Restores every material setting to its start value (tests). */
void MKMaterialReset();

int MKModelPartSetMapping(int model, int part, int mappingType, float parameter);
int MKModelPartSetDoubleSided(int model, int part, int flag);
int MKModelPartSetTexture(int model, int part, int texture);
int MKModelPartSetTextureChecked(int model, int texture, int part);
int MKModelPartSetEnvTexture(int model, int texture, int part);
int MKModelPartSetSecondTexture(int model, int texture, int part);
int MKModelPartLoadTexture(int model, const char *name, int part);
int MKModelSetAlpha(int model, float alpha);
int MKModelGetAlpha(int model, float *out);
int MKModelClearSkin(int model);

int MKSetDefaultEnvTexture(int texture);
int MKGetDefaultEnvTexture();
int MKSetDetailTexture(int texture);
int MKSetDetailTextureList(const int *list);
/** The next entry of the detail-texture list (a negative entry steps back). */
int MKNextDetailTexture();
/** Starts the detail-texture list over (each model draw walks it from the start). */
void MKDetailCursorReset();
int MKSetEnvStageTexture(int texture);
int MKSetSecondStageTexture(int texture);
int MKSetEnvTexCoordSource(int useSet1);
