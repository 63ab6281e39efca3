/** @file mk_skin.h The skinned-character layer as the renderer and the scene loader call it.
 *
 * A model has a skinned character when its node-name table is present and the table's first
 * word, the character's record number, is not 0. Until characters are built every model answers
 * as one without a character.
 */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

struct MKModel;

int MKSkinCreateModel(const void *skeleton, const char *name, int flag);
int MKSkinLoadCoreAnimation(const void *data, int flag);
int MKSkinFindCoreModel(uint32_t key);
int MKSkinSetCoreModelLocked(int slot, int on);
int MKSkinSetOwnerHandle(int n, int model);
int MKSkinAddAnimation(int n, int animation);
int MKSkinCloneModel(int source, int target);
int MKSkinFillBonePointers(int model);
int MKSkinGetBoundingSphere(int model, float *sphere);
/** The skinned sphere and a box (centre x, centre y, half size x, half size y); without a
 *  character the model's world sphere and the box (centre x, centre y, radius, radius). */
int MKSkinGetBounds(int model, float *sphere, float *box);
int MKSkinCatchUp(int model);
int MKSkinGetWorldMatrix(int model, MKMatrix *matrix);
int MKSkinGetBoneMatrices(const MKModel *model, int count, const int *bones, MKMatrix *out);
int MKSkinGetBoneByName(int model, const char *name);
int MKSkinTransformByBone(Vector4 *out, const Vector4 *point, int bone, int mode);
void MKSkinResetBoneCache();
int MKSkinUpdateModel(int model, int timeStep);
