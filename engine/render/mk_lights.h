/** @file mk_lights.h The light table, the light choice per model, and loading a choice into the
 *  device lights or the vertex-shader constants. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

enum {
    MK_LIGHTS_MAX = 32, ///< a light mask has one bit per light
    MK_LIGHTS_PER_MODEL = 8,
    MK_SHADER_DIRECTIONAL_MAX = 2,
    MK_SHADER_POINT_MAX = 7,
};

enum { MK_LIGHT_POINT = 0, MK_LIGHT_SPOT = 1, MK_LIGHT_DIRECTIONAL = 2 };
enum { MK_LIGHT_OFF = 1, MK_LIGHT_SHADOW = 2 };

struct MKLight {
    uint16_t type;
    uint16_t flags; ///< bit 0 off, bit 1 the light shadows are cast from
    float range;
    float inner, outer; ///< cone angles of spot lights, degrees
    float position[4];
    float direction[4]; ///< the way the light shines
    float colour[4];
    uint32_t frame;
    uint32_t groups; ///< 0 stands for every group
};

/** Lights 1..count live at index 0..count-1; the program sets the count directly. */
extern MKLight g_mkLights[MK_LIGHTS_MAX];
extern int g_mkLightCount;
/** The count in use: a larger figure is clamped to the table. */
int MKLightsCount();

int MKLightInfluence(int light, int model);
int MKLightsChooseForModel(int model, int extra, uint32_t *chosen, uint32_t *rest);
int MKModelUpdateLights(int model, int limit);
int MKModelApplyLights(int model);
uint32_t MKLightsMaskForPoint(float x, float y, float z, float radius);
int MKLightsApplyMask(uint32_t mask);
/** Point lights the last shader application loaded (picks the composed program). */
int MKLightsShaderPointCount();
int MKLightsShaderDirectionalCount();

int MKSetLighting(int on);
int MKGetLighting();
int MKLightsSetupDevice();
int MKSetMaterialAmbient();
uint32_t MKAmbientGet();
uint32_t MKAmbientSet(int red, int green, int blue);
/** The whole ARGB ambient word (the program sets 0xFFC0C0C0). */
void MKAmbientSetWord(uint32_t argb);
/** The whole ARGB ambient word, to put back after a passing change. */
uint32_t MKAmbientGetWord();
void MKAmbientSetFixed(uint32_t colour);
void MKAmbientOverride(int on, uint32_t colour);
uint32_t MKAmbientGetEffective();
void MKLightsUpdateAlways();
void MKLightsUpdateOnMove();
int MKLightsGetUpdateAlways();
void MKLightsForceUpdate();
void MKLightsSetSolo(int light);
void MKLightsDisableAll();
void MKLightSetFrame(int light);
int MKLightGetParam(int light, int what, void *out);
int MKLightsBuildList(int filter);
int MKLightsGetListed(int filter, int n);
void MKColourToGrey(float *out, const float *colour);
int MKVector3Equal(const float *a, const float *b);
/** Restores every lighting setting and empties the table (tests). */
void MKLightsReset();

/** 1 when a sphere lies in the cone of apex v, unit axis d, half angle (degrees) and length. */
int MKSphereInCone(const Vector4 &centre, float radius, const Vector4 &v, const Vector4 &d, float angle, float length);
