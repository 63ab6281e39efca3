/** @file mk_skin.h The skinned-character layer as the renderer and the scene loader call it.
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

#define MK_SKIN_MODELS 48
#define MK_SKIN_CORE_SLOTS 32
#define MK_SKIN_ANIMATIONS 256
#define MK_SKIN_CACHE_DEFAULT 45
#define MK_SKIN_CACHE_USERS 10
#define MK_SKIN_CACHE_NAME 128
#define MK_SKIN_NODE_NAME 128
#define MK_SKIN_NODE_ENTRY 132

enum {
    MK_SKIN_FREED = 1,    ///< record state: not in use
    MK_SKIN_FROZEN = 2,   ///< record state: the update does nothing
};

/** One skinned character: its own core model on a shared skeleton, and its runtime model. */
struct MKSkinModelRecord {
    SkCoreModel coreModel;        ///< name, skeleton use and animation table of this character
    SkModel skinModel;            ///< runtime skeleton and mixer (created by the initialiser)
    int32_t hiddenParent;         ///< bones whose parent is this one are not drawn
    uint32_t owner;               ///< engine model handle showing the character
    float timeStep;               ///< seconds per frame
    MKMatrix correction;          ///< skeleton space to the engine model's space
    int32_t currentAnim, queuedAnim;   ///< 1-based animation ids, -1 none
    SkVec3 restRoot;              ///< bone 0's absolute rest translation
    uint32_t animCounter;         ///< ids handed out automatically
    Vector4 carryOffset;          ///< offset faded out while joining a holder
    float carryBlend, carryStart; ///< the join's length and start time
    int32_t carryState;           ///< -1 just switched, 1 fading, 0 done
    SkVec3 switchRoot;            ///< bone 0's absolute translation when the last switch began
    float switchSpare;            ///< kept beside switchRoot
    float worldSphere[4];         ///< centre and radius in world space
    uint32_t needsUpdate;         ///< forces the next update
    uint32_t cloned;              ///< made by MKSkinCloneModel
    uint32_t catchUp;             ///< skipped frames are replayed at draw time
    uint32_t moveModel;           ///< the root's horizontal motion moves the engine model
    uint32_t pendingFrames;       ///< frames to replay
    int32_t handSide;             ///< 0 none, 1 left, else right
    SkBone *hand, *finger31, *finger32;   ///< the holder's hand bones
    uint32_t carryProgress, carryFrames;  ///< carry-in-hand frames
    float localSphere[4], localBox[4];    ///< last computed bounds
    uint32_t boundsValid;         ///< the two above are set
    uint32_t state;               ///< MK_SKIN_FREED, MK_SKIN_FROZEN
    float lookTarget[4];          ///< head look-at target
    float lookWeight;             ///< look-at blend
    uint32_t lookEnabled;         ///< look-at on
    uint32_t created;             ///< skinModel was created
};

/** One core-model slot: a skeleton built from an image. */
struct MKSkinCoreSlot {
    uint32_t key;                 ///< name key of the skeleton
    SkCoreSkeleton *skeleton;     ///< built skeleton, or null
    uint32_t flags;               ///< bit 0 taken, bit 1 released
    uint8_t *image;               ///< the image it was built from
    uint32_t notOwned;            ///< the image belongs to the caller
    uint8_t *heapBlock;           ///< the block to free when it differs from image
};

/** One animation cache slot. */
struct MKSkinCacheSlot {
    char name[MK_SKIN_CACHE_NAME];             ///< request name
    SkCoreAnimation *animation;                ///< owned by the slot
    uint32_t age;                              ///< 0 newest, all bits set: free
    SkCoreModel *users[MK_SKIN_CACHE_USERS];   ///< core models of the characters using it
    uint32_t userCount;
    uint32_t stamp;                            ///< frame of the last use
    uint32_t lock;                             ///< nonzero: never evicted
};

/* ---- System ---- */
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
int MKSkinGetBoundingSphere(int model, float *sphere);
/** The skinned sphere and a box (centre x, centre y, half size x, half size y); without a
 *  character the model's world sphere and the box (centre x, centre y, radius, radius). */
int MKSkinGetBounds(int model, float *sphere, float *box);
void MKSkinComputeBounds(int model, int index, float *sphere, float *box);
