/** @file mk_nodeanim.h Keyframed node animation of old-style models and the per-frame animation step. */
#pragma once

#include "engine/core/mk_maths.h"

/** The per-frame step: node animation of every model, then the skinned characters. Returns 1. */
int MKAnimateAll(int timeStep);
int MKNodeAnimUpdate(int model, int timeStep);
int MKNodeAnimSetFrame(int model, int track);
int MKNodeAnimTrackLength(int model, int track);
int MKNodeAnimGetTrack(int model);
int MKNodeAnimHas(int model);
int MKNodeAnimSetRate(int model, int rate);
int MKNodeAnimTrackCount(int model);
int MKNodeAnimUpdateAll();
/** The position and rotation (w, x, y, z) of node k sampled at time t. */
void MKNodeAnimSample(int model, int node, int32_t t, float *position, MKQuat *rotation);
void MKMatrixMultiplyAffine(MKMatrix *out, const MKMatrix *a, const MKMatrix *b);
void MKMatrixMultiply3x3(MKMatrix *out, const MKMatrix *a, const MKMatrix *b);
/** Fills the engine core's animation step. */
void MKNodeAnimInstall();
