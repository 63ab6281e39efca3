/** @file sk_bone.cpp Runtime bones and skeletons. */
#include "animation/sk_bone.h"

#include "animation/sk_alloc.h"
#include "animation/sk_error.h"
#include "animation/sk_skeleton.h"

#include <cstring>

/* ---- SkBone ---------------------------------------------------------------------------------- */

SkBone::SkBone()
    : coreBone(0), skeleton(0), accumulatedWeight(0.0f), layerWeight(0.0f), skinMatrixValid(0), skinRotationValid(0),
      skinTranslationValid(0)
{}

// Copies the core bone's rest pose, relative and absolute, into the bone, so both are usable
// before the first update. The owner is set separately with SetSkeleton; until then Parent() gives
// 0 and the bone poses as a root.
bool SkBone::Create(SkCoreBone *core)
{
    if (!core) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "core bone");
        return false;
    }
    coreBone = core;
    translation = core->translation;
    rotation = core->rotation;
    translationAbsolute = core->translationAbsolute;
    rotationAbsolute = core->rotationAbsolute;
    return true;
}

void SkBone::Destroy()
{
    coreBone = 0;
    skeleton = 0;
}

// Zero weights are the signal the other methods test: BlendLayer then overwrites instead of
// mixing, and ComputePoseSingle falls back to the rest pose. The stored poses themselves stay.
void SkBone::ClearWeights()
{
    accumulatedWeight = 0.0f;
    layerWeight = 0.0f;
}

// Keeps a running weighted average in the absolute fields, which serve as scratch space until
// ComputePose. Weights 1, 3 and 4 give f = 3/4, then 4/8, so the translations end up mixed as 1/8,
// 3/8 and 4/8.
void SkBone::BlendLayer(float w, const SkVec3 &t, const SkRotQuat &r)
{
    // The scratch fields still hold the last absolute pose here, so the first pose must replace
    // them. This also avoids 0/0 when w is 0.
    if (layerWeight == 0.0f) {
        translationAbsolute = t;
        rotationAbsolute = r;
        layerWeight = w;
        return;
    }
    float f = w / (w + layerWeight);
    translationAbsolute.Lerp(f, t);
    rotationAbsolute.Blend(f, r);
    layerWeight += w;
}

// Puts an offset on top of the layer without changing layerWeight. r is the left factor, so it
// turns before the rotation already there.
void SkBone::AddLayer(const SkVec3 &t, const SkRotQuat &r)
{
    translationAbsolute.Add(t);
    SkRotQuat::Product(rotationAbsolute, r, rotationAbsolute);
}

// Blends height and rotation by weight as BlendLayer does, but leaves x and y out of the average:
// they are taken whole from t or, once the layer has a pose, left alone.
void SkBone::BlendHipLayer(float w, const SkVec3 &t, const SkRotQuat &r, bool takeXY)
{
    if (layerWeight == 0.0f) {
        BlendLayer(w, t, r);
    } else {
        float f = w / (w + layerWeight);
        translationAbsolute.z += (t.z - translationAbsolute.z) * f;
        rotationAbsolute.Blend(f, r);
        layerWeight += w;
    }
    // The last caller with takeXY set decides x and y, whatever its weight.
    if (takeXY) {
        translationAbsolute.x = t.x;
        translationAbsolute.y = t.y;
    }
}

// Merges the scratch pose into the committed one. With 0.75 already committed, a layer of weight 2
// is cut to 0.25 and blended with f = 0.25 / 1.
void SkBone::CommitLayer()
{
    if (layerWeight > 1.0f - accumulatedWeight)
        layerWeight = 1.0f - accumulatedWeight;
    if (layerWeight > 0.0f) {
        // The first layer is copied whole even at a low weight; its weight matters just for how
        // much room later layers get.
        if (accumulatedWeight == 0.0f) {
            translation = translationAbsolute;
            rotation = rotationAbsolute;
            accumulatedWeight = layerWeight;
        } else {
            float f = layerWeight / (accumulatedWeight + layerWeight);
            translation.Lerp(f, translationAbsolute);
            rotation.Blend(f, rotationAbsolute);
            accumulatedWeight += layerWeight;
        }
    }
    // Makes the next BlendLayer start a new layer.
    layerWeight = 0.0f;
}

// Runtime bones are stored in core bone order, so the core parent id indexes the skeleton's array
// directly.
SkBone *SkBone::Parent() const
{
    int id = coreBone->parentId;
    if (!skeleton || id < 0 || id >= skeleton->boneCount)
        return 0;
    SkBone *p = skeleton->bones[id];
    /* A bone made its own parent is posed as a root: posing it against itself would double its
     * translation and square its rotation, and the result would depend on the last frame. */
    return p == this ? 0 : p;
}

// Needs the parent's absolute pose to be up to date, and overwrites the scratch fields, so layers
// must be committed first.
void SkBone::ComputePoseSingle()
{
    // Nothing was committed in this update, so the bone returns to rest instead of keeping an old
    // pose.
    if (accumulatedWeight == 0.0f) {
        translation = coreBone->translation;
        rotation = coreBone->rotation;
    }
    SkBone *p = Parent();
    translationAbsolute = translation;
    rotationAbsolute = rotation;
    if (p) {
        // The offset is turned into the parent's frame before the parent's position is added. The
        // rotation product applies the bone's own turn first, then the parent's.
        translationAbsolute.Rotate(p->rotationAbsolute);
        translationAbsolute.Add(p->translationAbsolute);
        rotationAbsolute.MulAssign(p->rotationAbsolute);
    }
    // The skinning values derive from the absolute pose and are worked out again on the next
    // request.
    skinMatrixValid = skinRotationValid = skinTranslationValid = 0;
}

// Poses the bone before its children, because each child reads its parent's absolute pose.
void SkBone::ComputePose()
{
    ComputePoseSingle();
    if (!skeleton)
        return;
    for (int i = 0; i < coreBone->childCount; i++) {
        int id = coreBone->childIds[i];
        // A bone listed as its own child would recurse without end.
        if (id >= 0 && id < skeleton->boneCount && skeleton->bones[id] != this)
            skeleton->bones[id]->ComputePose();
    }
}

// Full weight keeps the pose through ComputePoseSingle and leaves no room for further layers until
// ClearWeights. Descendants keep their own relative poses but are placed again.
void SkBone::SetRestPose()
{
    translation = coreBone->translation;
    rotation = coreBone->rotation;
    accumulatedWeight = layerWeight = 1.0f;
    ComputePose();
}

// Resets relative poses down the tree; absolute poses stay old until ComputePose runs.
void SkBone::SetRestPoseTree()
{
    translation = coreBone->translation;
    rotation = coreBone->rotation;
    accumulatedWeight = layerWeight = 1.0f;
    if (skeleton)
        for (int i = 0; i < coreBone->childCount; i++) {
            int id = coreBone->childIds[i];
            if (id >= 0 && id < skeleton->boneCount && skeleton->bones[id] != this)
                skeleton->bones[id]->SetRestPoseTree();
        }
}

// Full weight stops ComputePoseSingle from putting the rest rotation back. The absolute pose
// follows at the next ComputePose.
void SkBone::SetRotation(const SkRotQuat &r)
{
    rotation = r;
    accumulatedWeight = layerWeight = 1.0f;
}

void SkBone::SetTranslation(const SkVec3 &t)
{
    translation = t;
    accumulatedWeight = layerWeight = 1.0f;
}

// Applies the core bone's bone-space rotation first, then the absolute one, and caches the product
// until the bone is posed again.
const SkRotQuat &SkBone::GetSkinRotation()
{
    if (!skinRotationValid) {
        SkRotQuat::Product(skinRotation, coreBone->rotationBoneSpace, rotationAbsolute);
        skinRotationValid = 1;
    }
    return skinRotation;
}

const SkVec3 &SkBone::GetSkinTranslation()
{
    if (!skinTranslationValid) {
        skinTranslation = coreBone->translationBoneSpace;
        skinTranslation.Rotate(rotationAbsolute);
        skinTranslation.Add(translationAbsolute);
        skinTranslationValid = 1;
    }
    return skinTranslation;
}

const SkRotMatrix &SkBone::GetSkinMatrix()
{
    if (!skinMatrixValid) {
        skinMatrix.FromQuat(GetSkinRotation());
        skinMatrixValid = 1;
    }
    return skinMatrix;
}

/* ---- SkSkeleton ------------------------------------------------------------------------------ */

SkSkeleton::SkSkeleton() : coreSkeleton(0), bones(0), boneCount(0)
{}

SkSkeleton::~SkSkeleton()
{
    Destroy();
}

// Drops bones from an earlier Create before building new ones.
bool SkSkeleton::Create(SkCoreSkeleton *core)
{
    if (!core) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "core skeleton");
        return false;
    }
    Destroy();
    int n = core->boneCount;
    // At least one slot is requested, so a skeleton without bones does not ask for zero bytes.
    bones = (SkBone **)XAlloc(sizeof(SkBone *) * (size_t)(n > 0 ? n : 1));
    if (!bones) {
        SK_ERROR(SK_ERROR_MEMORY, "bones");
        return false;
    }
    coreSkeleton = core;
    for (int i = 0; i < n; i++) {
        SkBone *bone = SkNew<SkBone>();
        if (!bone) {
            SK_ERROR(SK_ERROR_MEMORY, "bone");
            Destroy();
            return false;
        }
        // The count grows with each stored bone, so Destroy after a failure frees exactly those
        // made so far.
        bones[boneCount++] = bone;
        bone->Create(core->bones[i]);
        bone->SetSkeleton(this);
    }
    return true;
}

void SkSkeleton::Destroy()
{
    for (int i = 0; i < boneCount; i++)
        SkDelete(bones[i]);
    if (bones)
        XFree(bones);
    bones = 0;
    boneCount = 0;
    coreSkeleton = 0;
}

SkBone *SkSkeleton::GetBone(int id) const
{
    return id >= 0 && id < boneCount ? bones[id] : 0;
}

int SkSkeleton::FindBoneId(const char *name) const
{
    for (int i = 0; i < boneCount; i++)
        if (strcmp(bones[i]->coreBone->name, name) == 0)
            return i;
    return -1;
}

SkBone *SkSkeleton::FindBone(const char *name) const
{
    return GetBone(FindBoneId(name));
}

void SkSkeleton::ClearWeights()
{
    for (int i = 0; i < boneCount; i++)
        bones[i]->ClearWeights();
}

void SkSkeleton::CommitLayer()
{
    for (int i = 0; i < boneCount; i++)
        bones[i]->CommitLayer();
}

// Starts at the roots and lets each bone recurse, so parents come before children. A bone that no
// root leads to is not posed.
void SkSkeleton::ComputePose(bool rootOnly)
{
    if (!coreSkeleton)
        return;
    for (int i = 0; i < coreSkeleton->rootCount; i++) {
        int id = coreSkeleton->rootIds[i];
        if (id >= 0 && id < boneCount)
            bones[id]->ComputePose();
    }
}

// out needs room for 3 * boneCount floats. Call it after ComputePose, since during blending these
// fields hold layer poses.
int SkSkeleton::BonePoints(float *out) const
{
    for (int i = 0; i < boneCount; i++) {
        const SkVec3 &t = bones[i]->translationAbsolute;
        out[3 * i] = t.x;
        out[3 * i + 1] = t.y;
        out[3 * i + 2] = t.z;
    }
    return boneCount;
}

int SkSkeleton::RestBonePoints(float *out) const
{
    for (int i = 0; i < boneCount; i++) {
        const SkVec3 &t = bones[i]->coreBone->translationAbsolute;
        out[3 * i] = t.x;
        out[3 * i + 1] = t.y;
        out[3 * i + 2] = t.z;
    }
    return boneCount;
}
