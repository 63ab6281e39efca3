/** @file sk_model.cpp Core models, model instances and the loader. */
#include "animation/sk_model.h"

#include "animation/sk_alloc.h"
#include "animation/sk_animation.h"
#include "animation/sk_bone.h"
#include "animation/sk_error.h"
#include "animation/sk_mixer.h"
#include "animation/sk_skeleton.h"
#include "animation/sk_stream.h"
#include "animation/sk_track.h"
#include "engine/core/mk_hash.h"

#include <cstring>

/* ---- SkCoreModel ----------------------------------------------------------------------------- */

SkCoreModel::SkCoreModel() : coreSkeleton(0), animationCount(0), userData(0)
{
    name[0] = 0;
    for (SkCoreAnimation *&a : animations)
        a = 0;
}

SkCoreModel::~SkCoreModel()
{
    DropSkeleton();
}

bool SkCoreModel::SetName(const char *text)
{
    // The text may have at most 31 characters: the limit of 32 counts the terminating zero, which
    // the copy of n + 1 bytes takes along. A refused name leaves the old name and the animation
    // table as they were.
    size_t n = strlen(text);
    if (n >= SK_MODEL_NAME_SIZE) {
        SK_ERROR(SK_ERROR_ATTRIBUTE, text);
        return false;
    }
    memcpy(name, text, n + 1);
    // Only the count returns to 0. The animations are not freed, so the name has to be set before
    // any are added.
    animationCount = 0;
    return true;
}

SkCoreAnimation *SkCoreModel::GetAnimation(int index) const
{
    if (index < 0 || index >= (int)animationCount) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "animation index");
        return 0;
    }
    return animations[index];
}

void SkCoreModel::SetSkeleton(SkCoreSkeleton *skeleton)
{
    // The old use is given up before the new one is taken, so setting the same skeleton again
    // leaves its count unchanged (1, 0, 1). Nothing is freed when the count reaches 0.
    if (coreSkeleton && coreSkeleton->useCount > 0)
        coreSkeleton->useCount--;
    coreSkeleton = skeleton;
    if (skeleton)
        skeleton->useCount++;
}

void SkCoreModel::DropSkeleton()
{
    if (coreSkeleton && coreSkeleton->useCount > 0)
        coreSkeleton->useCount--;
    coreSkeleton = 0;
}

bool SkCoreModel::LoadSkeletonFile(const char *fileName)
{
    // The old skeleton goes before the new file is read, so after a failed load the model has
    // none.
    DropSkeleton();
    SkLoader loader;
    SkCoreSkeleton *skeleton = loader.LoadSkeletonFile(fileName);
    if (!skeleton)
        return false;
    SetSkeleton(skeleton);
    return true;
}

int SkCoreModel::AddAnimation(SkCoreAnimation *animation)
{
    // The id returned is one more than the index: the first animation lands at index 0 and returns
    // 1, so GetAnimation needs id - 1. Binding happens only here and in PutAnimation. SetSkeleton
    // does not bind animations added earlier, so one that needs binding must come after the
    // skeleton.
    if (animationCount >= SK_MAX_MODEL_ANIMATIONS)
        return 0;
    animations[animationCount++] = animation;
    if (animation && animation->needsBinding && coreSkeleton)
        animation->BindTracks(*coreSkeleton);
    return (int)animationCount;
}

void SkCoreModel::PutAnimation(int index, SkCoreAnimation *animation)
{
    if (!animation)
        return;
    if (index < 0 || index >= SK_MAX_MODEL_ANIMATIONS) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "animation index");
        return;
    }
    // With 2 animations and index 5, positions 2 to 5 are set to 0 and the count becomes 6 before
    // the animation is stored. An index already in use skips the loop, and its old animation is
    // replaced without being freed.
    while ((int)animationCount < index + 1)
        animations[animationCount++] = 0;
    animations[index] = animation;
    if (animation->needsBinding && coreSkeleton)
        animation->BindTracks(*coreSkeleton);
}

int SkCoreModel::LoadAnimationFile(const char *fileName)
{
    if (!coreSkeleton) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, fileName);
        return -1;
    }
    SkLoader loader;
    SkCoreAnimation *animation = loader.NewAnimationFromFile(fileName);
    if (!animation)
        return -1;
    int id = AddAnimation(animation);
    // A full table returns 0 without storing the pointer, so the animation is still owned here and
    // has to be deleted.
    if (id == 0) {
        SkDelete(animation);
        return -1;
    }
    return id;
}

int SkCoreModel::FindBoneId(const char *boneName) const
{
    return coreSkeleton ? coreSkeleton->FindBoneId(boneName) : -1;
}

/* ---- SkModel --------------------------------------------------------------------------------- */

SkModel::SkModel() : coreModel(0), skeleton(0), mixer(0), userData(0)
{}

SkModel::~SkModel()
{
    Destroy();
}

bool SkModel::Create(SkCoreModel *core)
{
    // Tested before Destroy, so a null core model leaves a running instance untouched.
    if (!core) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "core model");
        return false;
    }
    Destroy();
    // Set before the mixer is created, because SkMixer::Create fails for a model without a core
    // model.
    coreModel = core;
    skeleton = SkNew<SkSkeleton>();
    if (!skeleton) {
        SK_ERROR(SK_ERROR_MEMORY, "skeleton");
        coreModel = 0;
        return false;
    }
    if (!skeleton->Create(core->coreSkeleton)) {
        Destroy();
        return false;
    }
    mixer = SkNew<SkMixer>();
    if (!mixer) {
        SK_ERROR(SK_ERROR_MEMORY, "mixer");
        Destroy();
        return false;
    }
    if (!mixer->Create(this)) {
        Destroy();
        return false;
    }
    userData = 0;
    return true;
}

void SkModel::Destroy()
{
    // The core model is shared, so only the pointer to it is cleared. Clearing all three pointers
    // lets Destroy run again, as it does when Create fails and the destructor follows.
    SkDelete(mixer);
    SkDelete(skeleton);
    mixer = 0;
    skeleton = 0;
    coreModel = 0;
}

void SkModel::Update(float seconds, bool rootOnly)
{
    // When nothing is left to play, the skeleton is not posed and keeps its last pose.
    if (mixer && mixer->AdvanceTime(seconds))
        mixer->PoseSkeleton(rootOnly);
}

void SkModel::PoseSkeleton()
{
    if (mixer)
        mixer->PoseSkeleton(false);
}

/* ---- SkLoader -------------------------------------------------------------------------------- */

bool SkLoader::LoadAnimationFile(SkCoreAnimation &animation, const char *fileName)
{
    SkPlatformPC stream(fileName);
    if (!stream.IsOpen())
        return false;
    uint32_t size = stream.Size();
    // One block holds the arena followed by the file: a file of 1000 bytes needs 7144, with its
    // data starting at offset 6144. The size is widened before the addition so that a 64-bit build
    // cannot wrap at 32 bits.
    uint8_t *buffer = (uint8_t *)XAlloc((size_t)size + SK_ANIMATION_ARENA_SIZE);
    if (!buffer) {
        SK_ERROR(SK_ERROR_MEMORY, fileName);
        return false;
    }
    if (!stream.ReadBytes(buffer + SK_ANIMATION_ARENA_SIZE, size)) {
        XFree(buffer);
        SK_ERROR(SK_ERROR_READ_FILE, fileName);
        return false;
    }
    /* A file that does not parse leaves nothing behind: its tracks and buffer go. */
    if (!animation.ParseImage(buffer, (size_t)size + SK_ANIMATION_ARENA_SIZE, 1)) {
        // If the animation already took the buffer as its image, ReleaseTracks must give it up;
        // otherwise it still belongs to this function. Freeing it on both paths would free it
        // twice.
        if (animation.image == buffer)
            animation.ReleaseTracks();
        else
            XFree(buffer);
        SK_ERROR(SK_ERROR_FORMAT, fileName);
        return false;
    }
    return true;
}

SkCoreAnimation *SkLoader::NewAnimationFromFile(const char *fileName)
{
    SkCoreAnimation *animation = SkNew<SkCoreAnimation>();
    if (!animation) {
        SK_ERROR(SK_ERROR_MEMORY, fileName);
        return 0;
    }
    if (!LoadAnimationFile(*animation, fileName)) {
        SkDelete(animation);
        return 0;
    }
    return animation;
}

SkCoreSkeleton *SkLoader::LoadSkeletonFile(const char *fileName)
{
    SkPlatformPC stream(fileName);
    if (!stream.IsOpen())
        return 0;
    return ReadSkeleton(stream);
}

SkCoreSkeleton *SkLoader::ReadSkeleton(SkReadStream &stream)
{
    char magic[4];
    // Four bytes are compared, so the zero that ends "CSF" must be in the file too.
    if (!stream.ReadBytes(magic, 4) || memcmp(magic, "CSF", 4) != 0) {
        SK_ERROR(SK_ERROR_FORMAT, "skeleton magic");
        return 0;
    }
    int32_t version, count;
    if (!stream.ReadInt(version) || version < SK_SKELETON_VERSION_MIN || version > SK_SKELETON_VERSION_MAX) {
        SK_ERROR(SK_ERROR_VERSION, "skeleton version");
        return 0;
    }
    /* A bone record takes at least 69 bytes. */
    int64_t left = stream.Remaining();
    // The smallest record is 56 bytes of floats, 8 for parent and child count, and 5 for the name
    // block. With 700 bytes left, at most 10 bones pass, which stops a short file from reserving a
    // large table. A negative remainder skips this test.
    if (!stream.ReadInt(count) || count < 1 || count > SK_MAX_BONES || (left >= 0 && count > left / 69)) {
        SK_ERROR(SK_ERROR_FORMAT, "bone count");
        return 0;
    }
    SkCoreSkeleton *skeleton = SkNew<SkCoreSkeleton>();
    if (!skeleton || !skeleton->Reserve(count)) {
        SkDelete(skeleton);
        SK_ERROR(SK_ERROR_MEMORY, "skeleton");
        return 0;
    }
    for (int i = 0; i < count; i++) {
        SkCoreBone *bone = ReadBone(stream);
        if (!bone) {
            skeleton->Clear();
            SkDelete(skeleton);
            return 0;
        }
        bone->SetSkeleton(skeleton);
        skeleton->AddBone(bone);
    }
    // Validation waits for the last bone, since a record may name a parent or child that is read
    // later, and it precedes the rest pose so that a refused skeleton is never computed.
    if (!skeleton->Validate()) {
        skeleton->Clear();
        SkDelete(skeleton);
        return 0;
    }
    skeleton->ComputeRestPose();
    return skeleton;
}

SkCoreBone *SkLoader::ReadBone(SkReadStream &s)
{
    if (!s.IsOpen()) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "stream not open");
        return 0;
    }
    char record[SK_BONE_NAME_RECORD_MAX];
    uint32_t n = 0;
    bool nameRead = s.ReadBlock(record, sizeof record, n);
    float f[14];
    bool ok = nameRead;
    for (int i = 0; i < 14 && ok; i++)
        ok = s.ReadFloat(f[i]);
    int32_t parent = 0;
    ok = ok && s.ReadInt(parent);
    if (!ok || !s.IsOpen()) {
        SK_ERROR(SK_ERROR_FORMAT, "bone record");
        return 0;
    }
    // The length includes the terminator, so "Hip" arrives as 4 bytes with record[3] zero. Testing
    // for 0 first keeps n - 1 from wrapping, and the final zero is what lets SetName treat the
    // record as a string.
    if (n == 0 || record[n - 1] != 0) {
        SK_ERROR(SK_ERROR_FORMAT, "bone name");
        return 0;
    }
    SkCoreBone *bone = SkNew<SkCoreBone>();
    if (!bone) {
        SK_ERROR(SK_ERROR_MEMORY, "bone");
        return 0;
    }
    bone->SetName(record);
    // Hashes the bone's stored name, so it must follow SetName.
    bone->nameKey = MKSHash(bone->name);
    bone->parentId = parent;
    bone->translation.Set(f[0], f[1], f[2]);
    bone->rotation.Set(f[3], f[4], f[5], f[6]);
    bone->translationBoneSpace.Set(f[7], f[8], f[9]);
    bone->rotationBoneSpace.Set(f[10], f[11], f[12], f[13]);
    int32_t count;
    int64_t left = s.Remaining();
    // ReserveChildren stands last, so only a count that passed the range and size tests can
    // allocate.
    if (!s.ReadInt(count) || count < 0 || count > SK_MAX_BONES || (left >= 0 && count > left / 4) ||
        !bone->ReserveChildren(count)) {
        SkDelete(bone);
        SK_ERROR(SK_ERROR_FORMAT, "child count");
        return 0;
    }
    for (int i = 0; i < count; i++) {
        int32_t id;
        if (!s.ReadInt(id) || id < 0) {
            SkDelete(bone);
            SK_ERROR(SK_ERROR_FORMAT, "child id");
            return 0;
        }
        bone->AddChild(id);
    }
    return bone;
}

bool SkLoader::ReadKey(SkReadStream &s, SkTrackKey &key)
{
    // Reading stops at the first failure and may leave the key partly filled, so its contents
    // count only when this returns true.
    return s.ReadFloat(key.time) && s.ReadFloat(key.translation.x) && s.ReadFloat(key.translation.y) &&
           s.ReadFloat(key.translation.z) && s.ReadQuat(key.rotation);
}
