/** @file mk_effect.h Scene two-point effects: flickering ribbons between two ends (arcs, beams,
 *  sparks), made from LLN scene blocks, and the group of one main and four branch effects. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

constexpr int MK_SCENE_EFFECTS_MAX = 32;
constexpr int MK_EFFECT_POINTS = 20;
constexpr int MK_EFFECT_GROUP_BRANCHES = 4;
constexpr int MK_EFFECT_INDEX_LIST = 128;

/** Effect flags. */
enum : uint32_t {
    MK_EFFECT_USED = 0x1,
    MK_EFFECT_ACTIVE = 0x2,
    MK_EFFECT_JITTER_FIRST = 0x4,
    MK_EFFECT_PARTICLES = 0x8,
    MK_EFFECT_TEXTURE_A = 0x10,
    MK_EFFECT_TEXTURE_B = 0x20,
    MK_EFFECT_ATTACHED_A = 0x40,
    MK_EFFECT_ATTACHED_B = 0x80,
};

/** The spark template's values. */
constexpr int MK_EFFECT_SPARKS = 100;
constexpr uint32_t MK_EFFECT_SPARK_FLAGS = 0x11; ///< driven by the particle module, streaks
constexpr uint32_t MK_EFFECT_SPARK_START = 0xFFFFC080u, MK_EFFECT_SPARK_END = 0x80FFC080u;
constexpr float MK_EFFECT_SPARK_DEPTH_BIAS = -10.0f;

/** LLN block layout (little-endian): magic; end A and end B (x, y, z, w); the ribbon colour
 *  (ARGB); what is switched on; four texture names of 32 bytes (ribbon, sparks, end A, end B);
 *  two attachments (a 1-based model index of the scene, 0 none; a bone, 0 the model itself;
 *  an offset x, y, z, w). */
constexpr uint32_t MK_LLN_MAGIC = 0x314E4C4Cu; ///< "LLN1"
constexpr uint32_t MK_LLN_END_A = 4, MK_LLN_END_B = 20, MK_LLN_COLOUR = 36, MK_LLN_SWITCHES = 40;
constexpr uint32_t MK_LLN_RIBBON_TEXTURE = 44, MK_LLN_SPARK_TEXTURE = 76, MK_LLN_TEXTURE_A = 108,
                   MK_LLN_TEXTURE_B = 140, MK_LLN_NAME_SIZE = 32;
constexpr uint32_t MK_LLN_ATTACH = 172, MK_LLN_ATTACH_SIZE = 24, MK_LLN_SIZE = 220;
/** Switch bits of an LLN block. */
enum : uint32_t {
    MK_LLN_SPARKS = 0x1,
    MK_LLN_SHOW_A = 0x2,
    MK_LLN_SHOW_B = 0x4,
    MK_LLN_ATTACH_A = 0x8,
    MK_LLN_ATTACH_B = 0x10
};

struct MKSceneEffectEnd {
    int32_t model; ///< 0 none
    uint32_t bone; ///< 0 the model itself
    Vector4 offset;
};

struct MKSceneEffect {
    Vector4 endA, tangentA, endB, tangentB;
    Vector4 baseTangentA, baseTangentB;
    Vector4 points[MK_EFFECT_POINTS]; ///< from end A to end B
    float length;
    int32_t skip; ///< frames to skip; -1 forces new tangents
    int32_t tangentCountdown;
    Vector4 driftA, driftB;
    int32_t ribbonTexture;
    uint32_t ribbonColour;
    int32_t textureA, textureB; ///< end sprites, 0 none
    float random[3];            ///< texture offset and the two end-sprite sizes
    int32_t particleTexture, particleSystem;
    MKSceneEffectEnd ends[2];
    uint32_t flags;
};

struct MKSceneEffectGroup {
    MKSceneEffect *effects[1 + MK_EFFECT_GROUP_BRANCHES]; ///< main, then the branches
    int32_t countdowns[1 + MK_EFFECT_GROUP_BRANCHES];     ///< milliseconds to the next target
    Vector4 endA, endB, axis;
    Vector4 side1, side2;
    int32_t textureA, textureB;
    float size;
    uint32_t lastTime;
    int active;
};

void MKSceneEffectConstruct(MKSceneEffect *e);
void MKSceneEffectDestroy(MKSceneEffect *e);
MKSceneEffect *MKSceneEffectAlloc();
void MKSceneEffectInit(MKSceneEffect *e, const float *endA, const float *endB, int ribbonTexture, uint32_t colour);
void MKSceneEffectSetEnds(MKSceneEffect *e, const float *endA, const float *endB);
void MKSceneEffectSetEndA(MKSceneEffect *e, const float *position, int resetTangents);
void MKSceneEffectSetEndB(MKSceneEffect *e, const float *position, int resetTangents);
void MKSceneEffectAttach(MKSceneEffect *e, int end, int on, int model, uint32_t bone, const float *offset);
void MKSceneEffectSetParticles(MKSceneEffect *e, int on, int texture);
void MKSceneEffectSetTextureA(MKSceneEffect *e, int on, int texture);
void MKSceneEffectSetTextureB(MKSceneEffect *e, int on, int texture);
void MKSceneEffectSetFlag2(MKSceneEffect *e, int on);
void MKSceneEffectSetFlag4(MKSceneEffect *e, int on);
void MKSceneEffectRelease(MKSceneEffect *e);
Vector4 MKSceneEffectGetPoint(const MKSceneEffect *e, int index);
Vector4 MKSceneEffectEndWorldPosition(const MKSceneEffect *e, int end);
void MKSceneEffectDrawDebug(const MKSceneEffect *e);
void MKSceneEffectClearAll();
void MKSceneEffectUpdate(MKSceneEffect *e);
void MKSceneEffectUpdateAll();
void MKSceneEffectBeginRender();
void MKSceneEffectRender(MKSceneEffect *e);
void MKSceneEffectRenderAll();
/** Record i of the pool (tests). */
MKSceneEffect *MKSceneEffectGet(int index);

void MKSceneEffectGroupConstruct();
MKSceneEffectGroup *MKSceneEffectGroupAlloc();
int MKSceneEffectGroupCreate(const float *endA, const float *endB, const float *axis, int textureA, int textureB,
                             float size);
void MKSceneEffectGroupDeactivate();
Vector4 MKSceneEffectGroupRandomPoint(const Vector4 *around);
void MKSceneEffectGroupUpdate(uint32_t now);
void MKSceneEffectGroupTick();
void MKSceneEffectGroupSetTextures(int textureA, int textureB);
void MKSceneEffectDrawFlare(const Vector4 *point, float size, int texture, uint32_t colour);
void MKSceneEffectGroupDrawFlares();
