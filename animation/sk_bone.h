/** @file sk_bone.h Runtime bones and skeletons: each character's blended pose.
 *
 * Every update blends in layers. Actions and sampled poses form the first layer, cycles the
 * second; within a layer poses blend by their weights, and committing a layer adds only the
 * weight the earlier layers left, so an action at full weight hides every cycle on its bones.
 * The committed pose is relative to the parent; ComputePose then walks the hierarchy and works
 * out the skeleton-space pose, and the skinning transform follows from it only when asked.
 */
#pragma once

#include "animation/sk_maths.h"

#include <cstdint>

class SkCoreBone;
class SkCoreSkeleton;
class SkSkeleton;

/** One bone of a character. */
class SkBone {
public:
    SkBone();
    virtual ~SkBone() = default;

    /** False with SK_ERROR_INVALID_HANDLE without a core bone. */
    bool Create(SkCoreBone *core);
    void Destroy();
    void SetSkeleton(SkSkeleton *owner) { skeleton = owner; }
    SkCoreBone *GetCoreBone() const { return coreBone; }
    void ClearWeights();
    void BlendLayer(float weight, const SkVec3 &t, const SkRotQuat &r);
    void AddLayer(const SkVec3 &t, const SkRotQuat &r);
    void BlendHipLayer(float weight, const SkVec3 &t, const SkRotQuat &r, bool takeXY);
    void CommitLayer();
    /** Absolute pose of this bone and its descendants. */
    void ComputePose();
    void ComputePoseSingle();
    void SetRestPose();
    void SetRestPoseTree();
    void SetRotation(const SkRotQuat &r);
    void SetTranslation(const SkVec3 &t);
    const SkVec3 &GetTranslation() const { return translation; }
    const SkRotQuat &GetRotation() const { return rotation; }
    const SkVec3 &GetTranslationAbsolute() const { return translationAbsolute; }
    const SkRotQuat &GetRotationAbsolute() const { return rotationAbsolute; }
    const SkRotQuat &GetSkinRotation();
    const SkVec3 &GetSkinTranslation();
    const SkRotMatrix &GetSkinMatrix();

    SkCoreBone *coreBone;         ///< shared bone
    SkSkeleton *skeleton;         ///< owning skeleton
    float accumulatedWeight;      ///< weight committed in this update
    float layerWeight;            ///< weight of the layer being blended
    SkVec3 translation;           ///< committed relative translation
    SkRotQuat rotation;           ///< committed relative rotation
    SkVec3 translationAbsolute;   ///< layer pose while blending, absolute pose after ComputePose
    SkRotQuat rotationAbsolute;   ///< likewise for the rotation
    SkVec3 skinTranslation;       ///< skinning translation
    SkRotQuat skinRotation;       ///< skinning rotation
    SkRotMatrix skinMatrix;       ///< skinning rotation as a matrix
    uint8_t skinMatrixValid;      ///< skinMatrix is up to date
    uint8_t skinRotationValid;    ///< skinRotation is up to date
    uint8_t skinTranslationValid; ///< skinTranslation is up to date

private:
    /** The runtime bone standing for the core bone's parent, 0 for a root (or itself). */
    SkBone *Parent() const;
};

/** A character's bones, in core bone order. */
class SkSkeleton {
public:
    SkSkeleton();
    virtual ~SkSkeleton();

    /** One runtime bone per core bone; false (nothing kept) on failure. */
    bool Create(SkCoreSkeleton *core);
    void Destroy();
    /** Bone id, 0 when out of range. */
    SkBone *GetBone(int id) const;
    /** Exact name match in bone order; -1 when none. */
    int FindBoneId(const char *name) const;
    SkBone *FindBone(const char *name) const;
    SkBone **GetBones() const { return bones; }
    int GetBoneCount() const { return boneCount; }
    SkCoreSkeleton *GetCoreSkeleton() const { return coreSkeleton; }
    void ClearWeights();
    void CommitLayer();
    /** Poses every bone from the recorded roots (rootOnly does not change this step). */
    void ComputePose(bool rootOnly = false);
    /** Writes x, y, z of every bone's absolute translation; returns the bone count. */
    int BonePoints(float *out) const;
    /** The same from the core bones' rest pose. */
    int RestBonePoints(float *out) const;

    SkCoreSkeleton *coreSkeleton; ///< shared skeleton
    SkBone **bones;               ///< runtime bones
    int32_t boneCount;            ///< bones
};
