/** @file sk_skeleton.h Core bones and core skeletons: the shared, read-only bone hierarchy.
 *
 * A core bone holds its rest pose relative to its parent, the rest pose in skeleton space worked
 * out from it, and the inverse bind pose used for skinning. Skeletons arrive three ways: read
 * from a skeleton file through a stream, parsed in place from an image the engine carries in a
 * scene, or read back from what Save wrote. Whatever the source, a skeleton is only kept when
 * every name is terminated and short enough, every parent and child id lies inside it and the
 * hierarchy has no cycle, so posing, which walks it recursively, always ends.
 */
#pragma once

#include "animation/sk_maths.h"

#include <cstddef>
#include <cstdint>

#define SK_BONE_NAME_SIZE 48
/** Longest name record of a file or image, terminating zero included. */
#define SK_BONE_NAME_RECORD_MAX 47
#define SK_MAX_ROOTS 4
/** Most bones a skeleton holds. */
#define SK_MAX_BONES 1024
#define SK_SKELETON_VERSION_MIN 699
#define SK_SKELETON_VERSION_MAX 900
/** Bytes of magic and version in front of a skeleton image's bone count. */
#define SK_SKELETON_IMAGE_HEADER 8

class SkCoreSkeleton;
class SkReadStream;
class SkWriteStream;
struct SkCursor;

/** What a bone is apart from its place in a skeleton: what a copy of the bone takes, whole. */
struct SkBoneDescription {
    SkVec3 translation;                ///< rest translation relative to the parent
    SkRotQuat rotation;                ///< rest rotation relative to the parent
    SkVec3 translationAbsolute;        ///< rest translation in skeleton space
    SkRotQuat rotationAbsolute;        ///< rest rotation in skeleton space
    SkVec3 translationBoneSpace;       ///< skeleton space to bone space: translation
    SkRotQuat rotationBoneSpace;       ///< skeleton space to bone space: rotation
    char name[SK_BONE_NAME_SIZE] = {}; ///< zero-terminated name
    uint32_t userData = 0;             ///< caller's word
    uint32_t inPlace = 0;              ///< 1 when parsed from an image
    uint32_t nameKey = 0;              ///< MKSHash of name
};

/** One bone of a core skeleton: its description and its place (parent, children, owner). */
class SkCoreBone : public SkBoneDescription {
public:
    SkCoreBone();
    virtual ~SkCoreBone();

    /** False when the name has 48 characters or more. */
    bool SetName(const char *text);
    const char *GetName() const { return name; }
    int GetParentId() const { return parentId; }
    void SetParentId(int id) { parentId = id; }
    const SkVec3 &GetTranslation() const { return translation; }
    const SkRotQuat &GetRotation() const { return rotation; }
    const SkVec3 &GetTranslationAbsolute() const { return translationAbsolute; }
    const SkRotQuat &GetRotationAbsolute() const { return rotationAbsolute; }
    const SkVec3 &GetTranslationBoneSpace() const { return translationBoneSpace; }
    const SkRotQuat &GetRotationBoneSpace() const { return rotationBoneSpace; }
    void SetTranslation(const SkVec3 &v) { translation = v; }
    void SetRotation(const SkRotQuat &q) { rotation = q; }
    void SetTranslationAbsolute(const SkVec3 &v) { translationAbsolute = v; }
    void SetRotationAbsolute(const SkRotQuat &q) { rotationAbsolute = q; }
    void SetTranslationBoneSpace(const SkVec3 &v) { translationBoneSpace = v; }
    void SetRotationBoneSpace(const SkRotQuat &q) { rotationBoneSpace = q; }
    uint32_t GetUserData() const { return userData; }
    void SetUserData(uint32_t value) { userData = value; }
    void SetSkeleton(SkCoreSkeleton *skeleton) { coreSkeleton = skeleton; }
    /** Replaces the child array by an empty one of max(n, 4) entries; false when out of memory. */
    bool ReserveChildren(int n);
    void FreeChildren();
    /** Appends a child id, growing the array; false when out of memory. */
    bool AddChild(int id);
    /** Works out the skeleton-space rest pose of this bone and its descendants. */
    void ComputeRestPose();
    /** Parent -1 and no children. */
    void Clear();
    /** Reads one bone record of a skeleton image; false for a bad record. */
    bool ParseImage(SkCursor &cursor);
    /** Reads one bone as Save wrote it; false on a short or bad record. */
    bool ReadFromStream(SkReadStream &stream);
    bool Save(SkWriteStream &stream) const;
    /** Takes other's description; the hierarchy and owner stay this bone's own. */
    void CopyFrom(const SkCoreBone &other);

    int32_t parentId;             ///< parent bone id, -1 for a root
    int32_t *childIds;            ///< child bone ids
    int32_t childCount;           ///< entries used in childIds
    int32_t childCapacity;        ///< entries allocated in childIds
    SkCoreSkeleton *coreSkeleton; ///< owning skeleton
};

/** A bone hierarchy shared by the characters that use it. */
class SkCoreSkeleton {
public:
    SkCoreSkeleton();
    virtual ~SkCoreSkeleton();

    /** Appends a bone (recorded as a root when its parent is -1 and fewer than 4 roots exist);
     *  returns its id, -1 when out of memory or full. */
    int AddBone(SkCoreBone *bone);
    /** Returns bone id, or 0 with SK_ERROR_INVALID_HANDLE when out of range. */
    SkCoreBone *GetBone(int id) const;
    int GetBoneCount() const { return boneCount; }
    SkCoreBone **GetBones() const { return bones; }
    const int32_t *GetRootIds() const { return rootIds; }
    int GetRootCount() const { return rootCount; }
    /** Allocates the bone array for n bones; false when out of memory. */
    bool Reserve(int n);
    void FreeBoneArray();
    /** Always -1: core skeletons are not searched by name (see SkSkeleton::FindBoneId). */
    int FindBoneId(const char *text) const;
    void ComputeRestPose();
    /** Appends other's bones below the first bone of other whose name matches a bone of this
     *  skeleton; returns 1, or 0 when no name matches (nothing changes). */
    int Merge(const SkCoreSkeleton &other);
    /** Deletes every bone; the skeleton is then empty. */
    void Clear();
    /** Builds the skeleton from an image (magic, version, count, bones) of length bytes; returns
     *  the position after the last bone, or 0 with SK_ERROR_FORMAT and nothing built. */
    const uint8_t *ParseImage(uint8_t *image, size_t length);
    /** Reads what Save wrote; false with SK_ERROR_READ_FILE or SK_ERROR_FORMAT and nothing built. */
    bool ReadFromStream(SkReadStream &stream);
    bool Save(SkWriteStream &stream) const;
    /** Checks names, ids and that the hierarchy has no cycle; false with SK_ERROR_FORMAT. */
    bool Validate() const;
    /** The variant of GetBone that finds nothing: records SK_ERROR_INVALID_HANDLE. */
    SkCoreBone *GetBoneNone(int id) const;

    SkCoreBone **bones;            ///< bone pointers in id order
    int32_t boneCount;             ///< bones held
    int32_t boneCapacity;          ///< entries allocated in bones
    int32_t rootIds[SK_MAX_ROOTS]; ///< recorded roots
    int32_t rootCount;             ///< roots recorded
    int32_t useCount;              ///< core models using the skeleton

private:
    /** Records bone index as a root when its parent is -1 and fewer than 4 roots exist. */
    void RecordRoot(int index);
};
