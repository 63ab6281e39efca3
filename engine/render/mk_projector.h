/** @file mk_projector.h Projector lights: textures thrown along a cone onto the models it reaches.
 *
 * Nothing in the program adds a projector, so the receiver registration the model renderer makes
 * for every drawn model returns at once; the rest is kept ready for scenes that want it.
 */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

enum {
    MK_PROJECTORS_MAX = 16,
    MK_PROJECTOR_RECEIVERS_MAX = 32,
};

struct MKProjectorReceiver {
    int model;
    MKMatrix matrix;
};

struct MKProjector {
    int texture;
    uint32_t flags;    ///< bit 0 off
    float halfAngle;   ///< degrees
    Vector4 position;  ///< cone apex
    Vector4 direction; ///< cone axis, unit length
    float inverseSin, cosSquared, sinSquared;
    float range;
    int receiverCount;
    MKProjectorReceiver receivers[MK_PROJECTOR_RECEIVERS_MAX];
};

/** Projectors 1..count live at index 0..count-1. */
extern MKProjector g_mkProjectors[MK_PROJECTORS_MAX];
extern int g_mkProjectorCount;
/** Called after each projector has drawn its receivers (null: nothing). */
extern void (*g_mkProjectorDrawn)(int projector);

void MKProjectorsClear();
/** The next projector, on; returns its number, 0 when the table is full. */
int MKProjectorAdd(int texture, float halfAngle, float range, float x, float y, float z, float w,
                   const Vector4 *direction);
int MKProjectorEnable(int projector, int on);
int MKProjectorSetDirection(int projector, const Vector4 *direction);
int MKProjectorSetCone(int projector, float angle, float range);
/** The projection switch (off at start): no projector reaches anything while it is off. */
void MKProjectorsSetProjection(int on);
/** 1 when the projector's cone holds the model's world bounding sphere. */
int MKProjectorReaches(int projector, int model, const MKMatrix *matrix);
/** sphere: centre x, y, z and radius. */
int MKProjectorReachesPoint(int projector, const float *sphere);
void MKProjectorsResetReceivers();
/** Appends the model to every projector that reaches it; 0 when there is nothing to do. */
int MKProjectorAddReceiver(int model, const MKMatrix *matrix);
/** Draws each projector's texture onto its receivers, then empties the receiver lists. */
int MKProjectorsRender();
/** The projector's texture matrix: camera space to the projector's texture space. */
int MKProjectorTextureMatrix(int projector, MKMatrix *out);

/** Projected-mask receive states: Save keeps the states the set-up changes, SetUp writes no colour
 *  and counts in the stencil the pixels where the projected texture's alpha is 0, Restore puts each
 *  saved state back. */
int MKProjectedMaskSave();
int MKProjectedMaskSetUp(int texture, const MKMatrix *projection);
int MKProjectedMaskRestore();
