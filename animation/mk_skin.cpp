/** @file mk_skin.cpp The skinned-character entries for models without a character. */
#include "animation/mk_skin.h"

#include "engine/render/mk_model.h"

int MKSkinCreateModel(const void *skeleton, const char *name, int flag) { return 0; }
int MKSkinLoadCoreAnimation(const void *data, int flag) { return 0; }
int MKSkinFindCoreModel(uint32_t key) { return 0; }
int MKSkinSetCoreModelLocked(int slot, int on) { return 0; }
int MKSkinSetOwnerHandle(int n, int model) { return 0; }
int MKSkinAddAnimation(int n, int animation) { return 0; }
int MKSkinCloneModel(int source, int target) { return 0; }
int MKSkinFillBonePointers(int model) { return 0; }
int MKSkinGetBoundingSphere(int model, float *sphere) { return 0; }

int MKSkinGetBounds(int model, float *sphere, float *box)
{
    if (!model || !MKModelGetRecord(model))
        return 0;
    Vector4 s;
    MKModelGetBoundingSphere(model, &s, 1);
    sphere[0] = s.x;
    sphere[1] = s.y;
    sphere[2] = s.z;
    sphere[3] = s.w;
    box[0] = s.x;
    box[1] = s.y;
    box[2] = s.w;
    box[3] = s.w;
    return 1;
}

int MKSkinCatchUp(int model) { return 0; }
int MKSkinGetWorldMatrix(int model, MKMatrix *matrix) { return 0; }

int MKSkinGetBoneMatrices(const MKModel *model, int count, const int *bones, MKMatrix *out)
{
    for (int i = 0; i < count; i++)
        out[i] = MKIdentityMatrix;
    return 1;
}

int MKSkinGetBoneByName(int model, const char *name) { return 0; }

int MKSkinTransformByBone(Vector4 *out, const Vector4 *point, int bone, int mode)
{
    *out = Vector4(point->x, point->y, point->z, 0.0f);
    return 1;
}

void MKSkinResetBoneCache() {}
int MKSkinUpdateModel(int model, int timeStep) { return 0; }
