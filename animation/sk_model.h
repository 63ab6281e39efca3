/** @file sk_model.h Core models, model instances and the loader of skeleton and animation files.
 *
 * A core model joins one core skeleton with up to 64 core animations; the skeleton counts the
 * core models using it. A model instance gives one character its runtime skeleton and mixer.
 * The loader reads skeleton files through a stream and animation files into one buffer whose
 * first 6144 bytes become the arena of the animation's track objects.
 */
#pragma once

#include <cstdint>

class SkCoreAnimation;
class SkCoreBone;
class SkCoreSkeleton;
class SkMixer;
class SkReadStream;
class SkSkeleton;
struct SkTrackKey;

#define SK_MODEL_NAME_SIZE 32
#define SK_MAX_MODEL_ANIMATIONS 64

/** A skeleton with its animations. */
class SkCoreModel {
public:
    SkCoreModel();
    /** Gives up the skeleton's use; animations belong to whoever loaded them. */
    virtual ~SkCoreModel();

    /** False when the name has 32 characters or more; empties the animation table. */
    bool SetName(const char *text);
    /** Animation at a 0-based index; 0 with SK_ERROR_INVALID_HANDLE when out of range. */
    SkCoreAnimation *GetAnimation(int index) const;
    int GetAnimationCount() const { return (int)animationCount; }
    SkCoreSkeleton *GetSkeleton() const { return coreSkeleton; }
    void SetSkeleton(SkCoreSkeleton *skeleton);
    void DropSkeleton();
    /** Loads a skeleton file and takes one use of it; false on failure. */
    bool LoadSkeletonFile(const char *fileName);
    /** Appends an animation (binding it when it names bones by key); returns its 1-based id,
     *  0 when 64 exist. */
    int AddAnimation(SkCoreAnimation *animation);
    /** Puts an animation at a 0-based index, filling the positions before it with none. */
    void PutAnimation(int index, SkCoreAnimation *animation);
    /** Loads and adds an animation file; returns its 1-based id, -1 on failure. */
    int LoadAnimationFile(const char *fileName);
    int FindBoneId(const char *boneName) const;
    bool AttachMesh(void *, void *) { return true; }
    uint32_t GetUserData() const { return userData; }
    void SetUserData(uint32_t value) { userData = value; }

    char name[SK_MODEL_NAME_SIZE];                        ///< name
    SkCoreSkeleton *coreSkeleton;                         ///< skeleton
    SkCoreAnimation *animations[SK_MAX_MODEL_ANIMATIONS]; ///< animations by index
    uint32_t animationCount;                              ///< positions used
    uint32_t userData;                                    ///< caller's word
};

/** One character's instance of a core model. */
class SkModel {
public:
    SkModel();
    virtual ~SkModel();

    /** Creates skeleton and mixer; false (nothing kept) on failure. */
    bool Create(SkCoreModel *core);
    void Destroy();
    SkCoreModel *GetCoreModel() const { return coreModel; }
    SkSkeleton *GetSkeleton() const { return skeleton; }
    SkMixer *GetMixer() const { return mixer; }
    uint32_t GetUserData() const { return userData; }
    void SetUserData(uint32_t value) { userData = value; }
    /** Advances the mixer and poses the skeleton when anything plays. */
    void Update(float seconds, bool rootOnly);
    void PoseSkeleton();

    SkCoreModel *coreModel; ///< shared model
    SkSkeleton *skeleton;   ///< runtime skeleton
    SkMixer *mixer;         ///< mixer
    uint32_t userData;      ///< caller's word
};

/** Reads skeleton and animation files. */
class SkLoader {
public:
    /** Reads an animation file into a new buffer with its arena and parses it; false (the
     *  animation left empty) on failure. */
    bool LoadAnimationFile(SkCoreAnimation &animation, const char *fileName);
    /** A new animation loaded from a file, or 0. */
    SkCoreAnimation *NewAnimationFromFile(const char *fileName);
    /** A new skeleton from a skeleton file, or 0. */
    SkCoreSkeleton *LoadSkeletonFile(const char *fileName);
    /** A new skeleton from a stream holding a skeleton file, or 0 (nothing built). */
    SkCoreSkeleton *ReadSkeleton(SkReadStream &stream);
    /** A new bone from a skeleton file's bone record, or 0. */
    SkCoreBone *ReadBone(SkReadStream &stream);
    /** Reads one plain key (time, translation, rotation). */
    bool ReadKey(SkReadStream &stream, SkTrackKey &key);
};
