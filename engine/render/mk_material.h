/** @file mk_material.h Materials: the texture-stage programme of each mapping type, the texture
 *  factor, cull mode, mip bias, stage texture transforms, projected-texture mode and the part
 *  material setters. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

/** Which stage carries which texture after the last MKSetMaterialStates; -1 unused. */
struct MKStageAssignment {
    int base, env, second, third;
    int currentType;
    int lightMap, lightMapCombine;
};
extern MKStageAssignment g_mkStages;

int MKSetMaterialStates(int mappingType, float parameter, int doubleSided);
int MKSetTextureTransform(int stage, float su, float sv, float ou, float ov);
int MKSetMipBias(float bias);
int MKSetFactorForMapping(int mappingType);
int MKSetTextureFactorGrey(float level);
int MKSetTextureFactorAlpha(float alpha);
int MKSetLightMapParams(float r, float g, float b, float a);
int MKSetMaterialTint(float r, float g, float b);
const float *MKGetMaterialTint();
int MKSetCullOverride(int mode);
int MKApplyCullMode(int doubleSided);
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
