/** @file mk_skin.h The skinned-character layer: records, skeletons, animations and the rig, and the
 *  install step through which the renderer and the scene loader reach it.
 *
 * A model has a skinned character when its node-name table is present and the table's first
 * word, the character's record number, is not 0. The table's entries are the bones the model's
 * skin names; each entry's bone word holds the bone's id + 1 (0: the skeleton lacks the name),
 * never a pointer. Bones handed out by name (shadow proxies, attachments) are small handles of
 * the record number and the bone id, so they stay valid while the character lives.
 */
#pragma once

#include <cstdint>

#include "animation/sk_maths.h"
#include "animation/sk_model.h"
#include "engine/core/mk_maths.h"

struct MKModel;
class SkBone;
class SkCoreAnimation;

#define MK_SKIN_MODELS 48
#define MK_SKIN_CORE_SLOTS 32
#define MK_SKIN_ANIMATIONS 256
#define MK_SKIN_CACHE_DEFAULT 45
#define MK_SKIN_CACHE_USERS 10
#define MK_SKIN_CACHE_NAME 128
#define MK_SKIN_NODE_NAME 128
#define MK_SKIN_NODE_ENTRY 132

enum {
    MK_SKIN_FREED = 1,  ///< record state: not in use
    MK_SKIN_FROZEN = 2, ///< record state: the update does nothing
};

/** One skinned character: its own core model on a shared skeleton, and its runtime model. */
struct MKSkinModelRecord {
    SkCoreModel coreModel;               ///< name, skeleton use and animation table of this character
    SkModel skinModel;                   ///< runtime skeleton and mixer (created by the initialiser)
    int32_t hiddenParent;                ///< bones whose parent is this one are not drawn
    uint32_t owner;                      ///< engine model handle showing the character
    float timeStep;                      ///< seconds per frame
    MKMatrix correction;                 ///< skeleton space to the engine model's space
    int32_t currentAnim, queuedAnim;     ///< 1-based animation ids, -1 none
    SkVec3 restRoot;                     ///< bone 0's absolute rest translation
    uint32_t animCounter;                ///< ids handed out automatically
    Vector4 carryOffset;                 ///< offset faded out while joining a holder
    float carryBlend, carryStart;        ///< the join's length and start time
    int32_t carryState;                  ///< -1 just switched, 1 fading, 0 done
    SkVec3 switchRoot;                   ///< bone 0's absolute translation when the last switch began
    float switchSpare;                   ///< kept beside switchRoot
    float worldSphere[4];                ///< centre and radius in world space
    uint32_t needsUpdate;                ///< forces the next update
    uint32_t cloned;                     ///< made by MKSkinCloneModel
    uint32_t catchUp;                    ///< skipped frames are replayed at draw time
    uint32_t moveModel;                  ///< the root's horizontal motion moves the engine model
    uint32_t pendingFrames;              ///< frames to replay
    int32_t handSide;                    ///< 0 none, 1 left, else right
    SkBone *hand, *finger31, *finger32;  ///< the holder's hand bones
    uint32_t carryProgress, carryFrames; ///< carry-in-hand frames
    float localSphere[4], localBox[4];   ///< last computed bounds
    uint32_t boundsValid;                ///< the two above are set
    uint32_t state;                      ///< MK_SKIN_FREED, MK_SKIN_FROZEN
    float lookTarget[4];                 ///< head look-at target
    float lookWeight;                    ///< look-at blend
    uint32_t lookEnabled;                ///< look-at on
    uint32_t created;                    ///< skinModel was created
};

/** One core-model slot: a skeleton built from an image. */
struct MKSkinCoreSlot {
    uint32_t key;             ///< name key of the skeleton
    SkCoreSkeleton *skeleton; ///< built skeleton, or null
    uint32_t flags;           ///< bit 0 taken, bit 1 released
    uint8_t *image;           ///< the image it was built from
    uint32_t notOwned;        ///< the image belongs to the caller
    uint8_t *heapBlock;       ///< the block to free when it differs from image
};

/** One animation cache slot. */
struct MKSkinCacheSlot {
    char name[MK_SKIN_CACHE_NAME];           ///< request name
    SkCoreAnimation *animation;              ///< owned by the slot
    uint32_t age;                            ///< 0 newest, all bits set: free
    SkCoreModel *users[MK_SKIN_CACHE_USERS]; ///< core models of the characters using it
    uint32_t userCount;
    uint32_t stamp; ///< frame of the last use
    uint32_t lock;  ///< nonzero: never evicted
};

/* ---- System ---- */
/** Connects the layer to the engine: the renderer's and scene loader's character hooks, and the
 *  start-up step that clears the tables (MKSkinSystemInit). A program that shows characters calls
 *  it once before MKWinMain; tests that load characters call it too. */
void MKSkinInstall();
int MKSkinSystemInit();
int MKSkinSystemReset();
void MKSkinRelocatorBegin();
void MKSkinRelocatorEnd();

/* ---- Records ---- */
void MKSkinSetMaxModels(int n);
void MKSkinSetAnimCacheSize(int n);
void MKSkinRecordReset(MKSkinModelRecord *r);
int MKSkinAllocModel();
int MKSkinFreeModel(int index);
int MKSkinSetOwnerHandle(int n, int model);
int MKSkinGetModelIndex(int model);
int MKSkinSetModelIndex(int model, int index);
/** The first entry of the model's node-name table (132 bytes: name, bone word), or null. */
uint8_t *MKSkinGetAttachList(int model);
int MKSkinFillBonePointers(int model);
int MKSkinGetBoneNameByIndex(int index, int entry, char *out);
int MKSkinCreateInstance(int slot, int model);
/** The same, with bone 0 made its own parent. */
int MKSkinCreateInstanceRooted(int slot, int model);
MKSkinModelRecord *MKSkinGetRecord(int index);
int MKSkinCountLiveRecords();

/* ---- Core-model slots ---- */
uint32_t MKSkinStripSkeletonName(const char *fileName);
int MKSkinNewCoreModelSlot();
int MKSkinFindCoreModel(uint32_t key);
MKSkinCoreSlot *MKSkinGetCoreSlot(int slot);
int MKSkinIsCoreModelLocked(int slot);
int MKSkinSetCoreModelLocked(int slot, int on);
int MKSkinCountCoreModels();
/** A slot built from a skeleton image of length bytes ("CSF", version, bones); 0 on failure. */
int MKSkinSlotFromImage(uint8_t *image, uint32_t length, uint32_t key);
int MKSkinLoadSkeletonSlot(const char *fileName);
int MKSkinLoadCoreModelFile(const char *fileName);
int MKSkinReleaseCoreModel(int slot);
void MKSkinSlotSetTaken(MKSkinCoreSlot *s, int on);
int MKSkinSlotIsTaken(const MKSkinCoreSlot *s);
void MKSkinSlotSetReleased(MKSkinCoreSlot *s, int on);
int MKSkinSlotIsReleased(const MKSkinCoreSlot *s);
/** One more or one less use of the slot's skeleton (never below 0). */
int MKSkinCoreModelAddRef(int slot);
int MKSkinCoreModelRelease(int slot);
/** Merges B's skeleton into A's at their common bone and releases B; A's slot, 0 on failure. */
int MKSkinMergeSkeletons(const char *fileA, const char *fileB);
int MKSkinPurgeCoreModels();

/* ---- Engine core-animation table ---- */
/** Parses an XAlloc'd image of length bytes in place; the image is handed over (kept by the
 *  animation, freed when the load fails); returns the 1-based table index or 0. */
int MKSkinLoadCoreAnimation(uint8_t *image, uint32_t length, int normalise);
int MKSkinLoadCoreAnimationFile(const char *fileName, int normalise);
int MKSkinLoadAnimationPlain(const char *fileName);
SkCoreAnimation *MKSkinGetCoreAnimation(int index);
int MKSkinAddAnimation(int n, int animation);
int MKSkinAddAnimationPtr(SkCoreAnimation *animation, int n);
int MKSkinPutAnimationAt(SkCoreAnimation *animation, int model, int position);
int MKSkinRenameAnimation(int index, const char *name);
int MKSkinNormaliseAnimation(int index);
/** Re-expresses A's hip track with B's stored normalisation (table indices). */
int MKSkinAlignAnimation(int a, int b);
/** The same for animation ids of two characters. */
int MKSkinAlignModelAnimations(int modelA, int idA, int modelB, int idB);
int MKSkinGetAnimationCount(int model);
const char *MKSkinGetAnimationName(int model, int id);

/* ---- Animation cache ---- */
int MKSkinAnimCacheInit();
int MKSkinAnimCacheFindByName(const char *name);
int MKSkinAnimCacheOldest();
int MKSkinAnimCacheEvict(int slot);
void MKSkinAnimCacheTouch(int slot);
SkCoreAnimation *MKSkinAnimCacheWrite(int slot, const char *fileName, int skipHip);
SkCoreAnimation *MKSkinAnimCacheGetSlot(const char *fileName, int *cached, int model, int skipHip);
void MKSkinAnimCacheRemoveUser(int model);
void MKSkinAnimCacheAddUser(int slot, int model);
int MKSkinAnimCacheShutdown();
MKSkinCacheSlot *MKSkinAnimCacheSlot(int slot);
int MKSkinAnimCacheSize();
void MKSkinAnimCacheNextFrame();
void MKSkinAnimCacheSetDefaultLock(uint32_t lock);
int MKSkinAnimCacheHolds(const SkCoreAnimation *animation);
int MKSkinAnimCacheIsManaged(const SkCoreAnimation *animation);
int MKSkinSwapModeCached(int model, int id, const char *fileName, int normalise, int *cached, int skipHip);
int MKSkinPlayCachedAuto(int model, const char *fileName, int normalise, int skipHip, int hipSuppress);
/** Puts a given animation at the id (marking its hip unless skipped); animCounter reaches id. */
int MKSkinSwapModeCachedDirect(int model, int id, SkCoreAnimation *animation, int normalise, int skipHip);
/** Loads the file in place of the character's animation id; the table's old copy is destroyed
 *  after every character has let go of it. */
int MKSkinReplaceAnimationFile(int model, int id, const char *fileName, int normalise);
int MKSkinAnimCacheLoadPlaceholder(const char *fileName);
/** Stamps the slot with the current frame and gives the stamp. */
uint32_t MKSkinAnimCacheStamp(int slot);
int MKSkinAnimCacheSetLock(int slot, uint32_t lock);
int MKSkinAnimCacheUsedThisFrame(int slot);
int MKSkinAnimCacheIsCached(const char *name);
/** Whether the name is cached; when asked, its slot becomes the newest. */
int MKSkinAnimCacheRefresh(const char *name, int makeNewest);

/* ---- Creation ---- */
/** A character from a skeleton image of length bytes held by the caller when notOwned is set. */
int MKSkinCreateModel(uint8_t *skeleton, uint32_t length, const char *name, int notOwned);
int MKSkinCreateFromSkeleton(const char *fileName, int model);
int MKSkinCloneModel(int source, int target);
int MKSkinInitFromModel(int model);

/* ---- Animation control ---- */
int MKSkinSwitchAnimation(int model, int id, float startTime, int frames, int align, int handSide);
int MKSkinClearCycle(int model);
int MKSkinPlayAction(int model, int id, int unused, int frames);
float MKSkinGetRemainingTime(int model);
int MKSkinIsAnimating(int model);
int MKSkinResetAnimation(int model);
int MKSkinStopAll(int model);
int MKSkinGetCurrentAnim(int model);
int MKSkinSetTimeStep(int model, float seconds);
int MKSkinSetCatchUp(int model, int on);
int MKSkinSetMoveModel(int model, int on);
int MKSkinSetFrozen(int index, int on);
int MKSkinClearAnimations(int model);
SkCoreAnimation *MKSkinGetAnimation(int model, int id);
/** The animation's duration; 1.0 when the id names none, 0.0 without a character. */
float MKSkinGetAnimDurationById(int model, int id);
/** The last action's animation duration minus its time; 0.0 without actions. */
float MKSkinActionTimeLeft(int model);
int MKSkinGetTrackCount(int model, int id);
int MKSkinResetAnimCounter(int model);
int MKSkinGetAnimCounterNext(int model);
/** The duration of an animation file, -1.0 when it cannot be loaded. */
float MKSkinGetAnimationFileDuration(const char *fileName);

/* ---- Per frame ---- */
void MKSkinResetBoneCache();
int MKSkinUpdateModel(int model, int frames);
int MKSkinCatchUp(int model);

/* ---- Bones, matrices, bounds ---- */
/** A bone handle (record and bone id), 0 when the character has no bone of that name. */
int MKSkinGetBoneByName(int model, const char *name);
SkBone *MKSkinBoneFromHandle(int bone);
void MKSkinGetBoneMatrix(SkBone *bone, MKMatrix *out, int mirror);
int MKSkinGetBoneMatrices(const MKModel *model, int count, const int *bones, MKMatrix *out);
int MKSkinTransformByBone(Vector4 *out, const Vector4 *point, int bone, int mode);
int MKSkinGetWorldMatrix(int model, MKMatrix *matrix);
int MKSkinGetCorrection(int model, float *out);
/** The entry's bone as R (not transposed), unscaled, with the model's own mirror flag; identity
 *  when the entry has no bone. */
int MKSkinGetEntryMatrix(int model, int entry, MKMatrix *out);
/** The model's position with its z replaced by minus bone 0's absolute z. */
int MKSkinGetRootPosition(int model, float *out);
int MKSkinGetBoundingSphere(int model, float *sphere);
/** The skinned sphere and a box (centre x, centre y, half size x, half size y); without a
 *  character the model's world sphere and the box (centre x, centre y, radius, radius). */
int MKSkinGetBounds(int model, float *sphere, float *box);
void MKSkinComputeBounds(int model, int index, float *sphere, float *box);

/* ---- The rig: look-at, carrying, root motion, bone positions ---- */
int MKSkinSetLookEnabled(int model, int on);
/** A world position (4 floats) the head turns towards. */
int MKSkinSetLookTarget(int model, const float *target);
int MKSkinLookInTransition(int model);
/** Moves the look weight by frames and turns the head towards the target, at most 0.7 radians. */
int MKSkinHeadLookAt(int model, int frames);
/** 1 when the look target lies within 60 degrees of straight ahead of the shoulders, or look-at
 *  is off. */
int MKSkinShoulderTest(int model);
int MKSkinGetHandSide(int model);
/** Records the holder's hand bones (side 1 left, else right) for a carry of frames frames. */
int MKSkinAttachHand(int carried, int holder, int frames, int side);
/** Moves the carried character so that its bone 0 to bone 1 line passes through the grip. */
int MKSkinCarryStep(int model, float weight, int side);
/** World positions (4 floats) of bones; 1 with out untouched when the bone is missing. */
int MKSkinGetNamedBoneWorld(int model, const char *name, float *out);
int MKSkinGetBoneWorldById(int model, int id, float *out);
int MKSkinGetBoneWorld(int model, SkBone *bone, float *out);
/** The first child of the named bone; 0 when it has none. */
int MKSkinGetFirstChildWorld(int model, const char *name, float *out);
/** The first node-name entry whose bone has the name, -1 when none. */
int MKSkinFindEntryByName(int model, const char *name);
/** The hip's forward direction (0, 1, 0 turned by the hip track) at the time; zeros on failure. */
int MKSkinGetHipBoneRotationAtTime(float *out, int model, int id, float time);
/** The root track at the time: translation (x, y, z) and rotation (w, x, y, z). */
int MKSkinRootStateAt(int model, int id, float *translation, float *rotation, float time);
/** The root track's travel from time0 to time1 (held to the duration) and the x axis turned by
 *  its turn; reversed, from time1 back to time0. */
int MKSkinRootMotionBetween(int model, int id, float *translation, float *direction, float time0, float time1,
                            int reverse);
int MKSkinRootMotionPerCycle(int model, int id, float *translation, float *direction);
int MKSkinRestRootDelta(int modelA, int modelB, float *out);
/** Advances the mixer to the time and moves the model by bone 0's displacement. */
int MKSkinAdvanceWithRootMotion(int model, float targetTime);
/** Red segments from every bone to its parent (skeleton space, z flipped). */
int MKSkinDrawSkeleton(int index);
/** One line per bone: id, parent id, absolute x, y, z; the result of closing the file. */
int MKSkinDumpSkeleton(int index, const char *fileName);

/* ---- Loads on the task worker ---- */
/** Reloads the animation from the file on the task worker; `available` is 0 until it is done. */
int MKSkinRequestReload(SkCoreAnimation *animation, const char *fileName);
/** The same at once. */
int MKSkinReloadNow(SkCoreAnimation *animation, const char *fileName);
/** Requests the worker has not run yet. */
int MKSkinRequestsPending();

/** A group of animations loaded from files, in order or on the task worker. */
class MKSkinAnimSet {
public:
    explicit MKSkinAnimSet(int count);
    ~MKSkinAnimSet();
    MKSkinAnimSet(const MKSkinAnimSet &) = delete;
    MKSkinAnimSet &operator=(const MKSkinAnimSet &) = delete;

    /** 1 when no mixer uses an animation of the set. */
    int IsIdle() const;
    void Destroy();
    /** Loads the next animation (hip marked); the new loaded count, 0 on failure. */
    int LoadNext(const char *fileName);
    int LoadNextKeepHip(const char *fileName);
    int LoadAt(const char *fileName, int index);
    /** Queues a load of animation index on the task worker; 0 when no request slot is free. */
    int RequestLoad(const char *fileName, int index);
    /** Adds animation index to the character; its id, -1 on failure. */
    int AddTo(int index, int model);
    int SwapInto(int index, int model, int id);
    /** Plays animation index - 1 from position 0 with a 20-frame blend. */
    int Play(int model, int index);

    int32_t count;                ///< animations
    int32_t loaded;               ///< loaded in order so far
    SkCoreAnimation **animations; ///< count animations, created empty
    uint8_t *keepHip;             ///< 1: loaded without marking its hip track

private:
    int LoadInto(int index, const char *fileName, int keep);
};
