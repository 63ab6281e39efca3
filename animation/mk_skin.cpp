/** @file mk_skin.cpp Skinned-character records, core-model slots, the engine's animation table
 *  and the animation cache.
 *
 * Everything the renderer and the scene loader keep about a character is a small 1-based
 * number: the record (index into 48 records), the core-model slot (32 skeletons built from
 * images), the engine's animation (256 entries, only appended or replaced). The scene loader
 * creates a character for every "CSF" block and later finds its slot by the skeleton's name key;
 * so that the number it finds is also the character, each slot remembers the record that took
 * it, and the handlers go through that record rather than trusting that records and slots were
 * handed out in step.
 *
 * The cache holds animations loaded by file name for characters that swap animations at run
 * time. Its slots age on every touch; a miss takes a free slot or evicts the oldest unlocked
 * one, and an evicted animation is replaced in its users' tables by a placeholder so that no
 * table keeps a pointer to released tracks.
 */
#include "animation/mk_skin.h"

#include <cstring>

#include "animation/mk_skin_internal.h"
#include "animation/sk_animation.h"
#include "animation/sk_bone.h"
#include "animation/sk_mixer.h"
#include "animation/sk_skeleton.h"
#include "animation/sk_stream.h"
#include "engine/core/mk_blockheap.h"
#include "engine/core/mk_files.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_model.h"

// Numbers handed out are 1-based, so record n lives at index n - 1 and 0 can mean "none".
static MKSkinModelRecord mk_skinRecords[MK_SKIN_MODELS];
// Counts the records handed out since the last reset, freed ones included. MKSkinGetRecord refuses
// a number above it.
static uint32_t mk_skinHighWater;
// A stack of 1-based record numbers: the record freed last is the first to be reused.
static uint16_t mk_skinFreeList[MK_SKIN_MODELS];
static uint32_t mk_skinFreeCount;
// Compared only when the high-water count would grow. Lowering it does not withdraw records
// already handed out, and numbers on the free list are still reused.
static uint32_t mk_skinLimit = MK_SKIN_MODELS;

// In a slot's flags, bit 0 (value 1) means taken or locked and bit 1 (value 2) means released and
// open for reuse.
static MKSkinCoreSlot mk_skinSlots[MK_SKIN_CORE_SLOTS];
static uint32_t mk_skinSlotHighWater;
static uint32_t mk_skinSlotLive;
/** The record that took each slot (0 none): the scene loader's number leads here. */
static uint32_t mk_skinSlotRecord[MK_SKIN_CORE_SLOTS];

// The table owns its animations: they are deleted at reset or when one is replaced by file.
// Entries are not removed singly, so a handle (index + 1) stays good until the reset.
static SkCoreAnimation *mk_skinAnimations[MK_SKIN_ANIMATIONS];
static uint32_t mk_skinAnimationCount;

static MKSkinCacheSlot *mk_cache;
// Can be changed only before the slot array is allocated; every loop over the cache relies on it
// matching the array's length.
static int mk_cacheSize = MK_SKIN_CACHE_DEFAULT;
static int mk_cacheAllocated;
// Compared with a slot's stamp for equality only, so wrapping round does no harm to the test.
static uint32_t mk_cacheFrame;
static uint32_t mk_cacheWrites;
// Copied into a slot's lock when a file is newly loaded into it; a cache hit leaves the slot's
// lock as it is.
static uint32_t mk_cacheDefaultLock;
// One animation shared by all the tables that lost an evicted one. It belongs to the cache, not to
// the engine's table.
static SkCoreAnimation *mk_cachePlaceholder;
// Non-zero only while MKSkinPlayCachedAuto is running its swap; MKSkinAnimCacheGetSlot reads it
// there.
static uint32_t mk_cacheHipSuppress;

// An age with this value marks a slot as holding no file. Ageing has to skip such slots, because
// adding one would wrap the value to 0 and make the slot look like the newest.
static const uint32_t MK_CACHE_FREE = 0xFFFFFFFFu;

/* ---- Bindings ---------------------------------------------------------------------------- */

MKModel *MKSkinBoundModel(int model)
{
    // Model numbers are 1-based too, with MKModelCount() itself still valid.
    if (model <= 0 || model > MKModelCount())
        return nullptr;
    MKModel *m = MKModelGetRecord(model);
    // The block starts with two 4-byte words, the record number and the entry count. Requiring 8
    // bytes here keeps the subtraction in MKSkinBindingCount from wrapping below zero.
    if (!m || !m->nodeNames || m->nodeNameSize < 8)
        return nullptr;
    return m;
}

// Reads the link word that ties a model to its record. memcpy is used because a byte block
// promises no alignment for a 32-bit read. The model must have passed MKSkinBoundModel.
uint32_t MKSkinBindingIndex(const MKModel *m)
{
    uint32_t n;
    memcpy(&n, m->nodeNames, 4);
    return n;
}

void MKSkinBindingSetIndex(MKModel *m, uint32_t index)
{
    memcpy(m->nodeNames, &index, 4);
}

// The stored count is capped by what the block can hold, so loops over the entries stay inside it.
// A block with room for two and a half entries that claims 5 gives 2.
uint32_t MKSkinBindingCount(const MKModel *m)
{
    uint32_t n;
    memcpy(&n, m->nodeNames + 4, 4);
    const uint32_t room = (m->nodeNameSize - 8) / MK_SKIN_NODE_ENTRY;
    return n < room ? n : room;
}

// Goes from model to link word to record. A link of 0 gives null, but a freed record is still
// returned, so callers that need a working character use MKSkinLiveRecordOf.
MKSkinModelRecord *MKSkinRecordOf(int model)
{
    MKModel *m = MKSkinBoundModel(model);
    if (!m)
        return nullptr;
    return MKSkinGetRecord((int)MKSkinBindingIndex(m));
}

// Stricter than MKSkinRecordOf: the record must not be freed and its character must have been
// created.
MKSkinModelRecord *MKSkinLiveRecordOf(int model)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    return r && !(r->state & MK_SKIN_FREED) && r->created ? r : nullptr;
}

/* ---- System ------------------------------------------------------------------------------ */

static void MKSkinClearSlots()
{
    // Only forgets the slots. Skeletons and images must have been freed before, since their last
    // pointers are wiped here.
    memset(mk_skinSlots, 0, sizeof(mk_skinSlots));
    memset(mk_skinSlotRecord, 0, sizeof(mk_skinSlotRecord));
    mk_skinSlotHighWater = 0;
    mk_skinSlotLive = 0;
}

// Sets the counters to zero without destroying characters or table animations; MKSkinSystemReset
// is the call for when some exist.
int MKSkinSystemInit()
{
    SkSetEngineFileMode(1);
    mk_skinAnimationCount = 0;
    mk_skinHighWater = 0;
    mk_skinFreeCount = 0;
    MKSkinClearSlots();
    MKSkinAnimCacheInit();
    return 1;
}

// Must be paired with MKSkinRelocatorEnd. MKSkinAnimCacheWrite puts the pair around its file load,
// and ends it before looking at whether the load worked.
void MKSkinRelocatorBegin()
{
    MKSHeapSetRelocator(SkAnimationRelocator);
}

void MKSkinRelocatorEnd()
{
    MKSHeapClearRelocator();
}

static void MKSkinDestroySkeleton(SkCoreSkeleton *s)
{
    if (s) {
        s->Clear();
        delete s;
    }
}

int MKSkinSystemReset()
{
    // Mixers give their animations back as they go, so the characters go before the animations.
    for (uint32_t i = 0; i < mk_skinHighWater; i++) {
        MKSkinModelRecord &r = mk_skinRecords[i];
        // A freed record had its skeleton dropped and its character destroyed when it was freed,
        // so doing it again is skipped.
        if (r.state & MK_SKIN_FREED)
            continue;
        r.animCounter = 0;
        r.state |= MK_SKIN_FREED;
        r.coreModel.DropSkeleton();
        r.skinModel.Destroy();
        r.created = 0;
    }
    for (uint32_t i = 0; i < mk_skinAnimationCount; i++) {
        if (mk_skinAnimations[i]) {
            mk_skinAnimations[i]->ReleaseTracks();
            delete mk_skinAnimations[i];
            mk_skinAnimations[i] = nullptr;
        }
    }
    // Releases the slots whose skeleton has no uses left; the loop below deals with what remains.
    MKSkinPurgeCoreModels();
    for (uint32_t i = 0; i < mk_skinSlotHighWater; i++) {
        MKSkinCoreSlot &s = mk_skinSlots[i];
        if (!(s.flags & 3u)) {
            MKSkinDestroySkeleton(s.skeleton);
            s.skeleton = nullptr;
        }
        // A released slot has already given its image back, and a slot marked notOwned holds one
        // that belongs to somebody else.
        if (s.image && !(s.flags & 2u) && !s.notOwned)
            XFree(s.heapBlock ? s.heapBlock : s.image);
    }
    // The free list goes with the high-water count: every index is handed out afresh.
    mk_skinFreeCount = 0;
    mk_skinHighWater = 0;
    mk_skinAnimationCount = 0;
    MKSkinClearSlots();
    // Comes after the characters are destroyed because it deletes the cached animations without
    // visiting the tables or mixers of their users.
    MKSkinAnimCacheInit();
    return 1;
}

/* ---- Records ----------------------------------------------------------------------------- */

void MKSkinSetMaxModels(int n)
{
    // Clamps to the array: -5 becomes 0 and 100 becomes 48.
    mk_skinLimit = n < 0 ? 0 : n > MK_SKIN_MODELS ? MK_SKIN_MODELS : (uint32_t)n;
}

void MKSkinSetAnimCacheSize(int n)
{
    // The slot array is allocated once; its size is fixed from then on.
    if (!mk_cacheAllocated && n > 0)
        mk_cacheSize = n;
}

// Puts the plain fields back to their defaults but leaves coreModel and skinModel alone. It also
// clears the state, and with it the freed mark, so MKSkinFreeModel has to set that mark again
// afterwards.
void MKSkinRecordReset(MKSkinModelRecord *r)
{
    r->hiddenParent = 0;
    r->owner = 0;
    r->timeStep = 0.02f;
    r->correction = MKIdentityMatrix;
    r->currentAnim = r->queuedAnim = -1;
    r->restRoot = SkVec3();
    r->animCounter = 0;
    r->carryOffset = Vector4(0, 0, 0, 0);
    r->carryBlend = r->carryStart = 0.0f;
    r->carryState = 0;
    r->switchRoot = SkVec3();
    r->switchSpare = 0.0f;
    memset(r->worldSphere, 0, sizeof(r->worldSphere));
    r->needsUpdate = r->cloned = r->catchUp = 0;
    r->moveModel = 1;
    r->pendingFrames = 0;
    r->handSide = 0;
    r->hand = r->finger31 = r->finger32 = nullptr;
    r->carryProgress = r->carryFrames = 0;
    memset(r->localSphere, 0, sizeof(r->localSphere));
    memset(r->localBox, 0, sizeof(r->localBox));
    r->boundsValid = 0;
    r->state = 0;
    memset(r->lookTarget, 0, sizeof(r->lookTarget));
    r->lookWeight = 0.0f;
    r->lookEnabled = 0;
    r->created = 0;
}

// Freed numbers are used up before the high-water count grows. The record still holds its old
// contents and possibly the freed mark, so the caller must run MKSkinRecordReset on it, as
// MKSkinMakeInstance does. Returns 0 when none is left.
int MKSkinAllocModel()
{
    if (mk_skinFreeCount)
        return mk_skinFreeList[--mk_skinFreeCount];
    if (mk_skinHighWater < mk_skinLimit)
        return (int)++mk_skinHighWater;
    MKPrintf(3, "too many skin models! %d\n", (int)mk_skinHighWater);
    return 0;
}

// Freeing the same number twice is harmless: the freed mark skips the inner block, so the number
// is not put on the free list a second time. The purge still runs and the result is still 1.
int MKSkinFreeModel(int index)
{
    if (index <= 0 || (uint32_t)index > mk_skinHighWater)
        return 0;
    MKSkinModelRecord &r = mk_skinRecords[index - 1];
    r.animCounter = 0;
    if (!(r.state & MK_SKIN_FREED)) {
        // The cache finds the user through the owner model's link word, so this has to happen
        // before the reset wipes the owner.
        if (r.owner)
            MKSkinAnimCacheRemoveUser((int)r.owner);
        r.state |= MK_SKIN_FREED;
        r.coreModel.DropSkeleton();
        r.skinModel.Destroy();
        MKSkinRecordReset(&r);
        // The reset has just cleared the state. Without this line a second free would push the
        // same number again, and two characters could end up sharing one record.
        r.state = MK_SKIN_FREED;
        // Cuts every slot loose from this record; otherwise a scene number could lead to whichever
        // character reuses the number later.
        for (int i = 0; i < MK_SKIN_CORE_SLOTS; i++)
            if (mk_skinSlotRecord[i] == (uint32_t)index)
                mk_skinSlotRecord[i] = 0;
        if (mk_skinFreeCount < MK_SKIN_MODELS)
            mk_skinFreeList[mk_skinFreeCount++] = (uint16_t)index;
    }
    // Runs after the skeleton was dropped, so that a slot whose skeleton is no longer used can go
    // at once.
    MKSkinPurgeCoreModels();
    return 1;
}

// Checks the range only. Freed records below the high-water count are returned as well, so callers
// test the state where it matters.
MKSkinModelRecord *MKSkinGetRecord(int index)
{
    if (index <= 0 || (uint32_t)index > mk_skinHighWater)
        return nullptr;
    return &mk_skinRecords[index - 1];
}

// Gives the high-water count, so freed records are included: with five handed out and two freed it
// still returns 5. It works as the upper bound for walking MKSkinGetRecord.
int MKSkinCountLiveRecords()
{
    return (int)mk_skinHighWater;
}

/** The record a scene number leads to: the record that took that slot, else the same number. */
static int MKSkinRecordForSlot(int n)
{
    // If slot 2 was taken by record 5, scene number 2 leads to 5; if slot 2 was not taken, 2 stays
    // 2. Pass scene numbers only, because a record number could be redirected by a slot that
    // happens to have the same number.
    if (n > 0 && n <= MK_SKIN_CORE_SLOTS && mk_skinSlotRecord[n - 1])
        return (int)mk_skinSlotRecord[n - 1];
    return n;
}

// Takes a scene number, not a record number. The owner is stored even if the model has no
// node-name block; in that case no link word is written and the result is still 1.
int MKSkinSetOwnerHandle(int n, int model)
{
    MKSkinModelRecord *r = MKSkinGetRecord(MKSkinRecordForSlot(n));
    if (!r)
        return 0;
    r->owner = (uint32_t)model;
    // The model's link word names the record itself from here on.
    if (MKModel *m = MKSkinBoundModel(model))
        MKSkinBindingSetIndex(m, (uint32_t)MKSkinRecordForSlot(n));
    return 1;
}

int MKSkinGetModelIndex(int model)
{
    MKModel *m = MKSkinBoundModel(model);
    return m ? (int)MKSkinBindingIndex(m) : 0;
}

// The bone words in the model's entries depend on the record's skeleton, so they are filled again
// whenever the link changes. The index is stored unchecked; a number without a record shows up
// later as a null record.
int MKSkinSetModelIndex(int model, int index)
{
    MKModel *m = MKSkinBoundModel(model);
    if (!m)
        return 0;
    MKSkinBindingSetIndex(m, (uint32_t)index);
    MKSkinFillBonePointers(model);
    return 1;
}

// Points past the two head words to the first entry, or gives null when there are none. This is
// the model's own block, not a copy.
uint8_t *MKSkinGetAttachList(int model)
{
    MKModel *m = MKSkinBoundModel(model);
    return m && MKSkinBindingCount(m) ? m->nodeNames + 8 : nullptr;
}

// Each entry is a fixed-size name followed by a 4-byte word. The word becomes the 1-based number
// of the first bone with exactly that name, or 0 when no bone matches: a match on bone 3 stores 4.
int MKSkinFillBonePointers(int model)
{
    MKModel *m = MKSkinBoundModel(model);
    if (!m || !MKSkinBindingIndex(m))
        return 0;
    MKSkinModelRecord *r = MKSkinGetRecord((int)MKSkinBindingIndex(m));
    SkSkeleton *s = r && r->created ? r->skinModel.GetSkeleton() : nullptr;
    // A linked model without a skeleton is logged, but the result is 1 and the old bone words stay
    // as they were.
    if (!s) {
        MKPrintf(3, "MKSkinFillBonePointers : no skeleton in MK Modle %d\n", model);
        return 1;
    }
    const uint32_t count = MKSkinBindingCount(m);
    for (uint32_t i = 0; i < count; i++) {
        uint8_t *entry = m->nodeNames + 8 + (size_t)MK_SKIN_NODE_ENTRY * i;
        char name[MK_SKIN_NODE_NAME];
        memcpy(name, entry, MK_SKIN_NODE_NAME);
        // A stored name may fill its whole field without a terminator, so the local copy gets one
        // before it goes to strcmp.
        name[MK_SKIN_NODE_NAME - 1] = 0;
        uint32_t word = 0;
        for (int b = 0; b < s->GetBoneCount(); b++) {
            if (!strcmp(s->GetBone(b)->GetCoreBone()->GetName(), name)) {
                word = (uint32_t)b + 1;
                break;
            }
        }
        memcpy(entry + MK_SKIN_NODE_NAME, &word, 4);
    }
    return 1;
}

// The index is 1-based, the entry 0-based. The buffer out must hold MK_SKIN_NODE_NAME bytes and at
// least 10 for "not found", which is written on failure.
int MKSkinGetBoneNameByIndex(int index, int entry, char *out)
{
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    MKModel *m = r ? MKSkinBoundModel((int)r->owner) : nullptr;
    if (!m || entry < 0 || (uint32_t)entry >= MKSkinBindingCount(m)) {
        strcpy(out, "not found");
        return 0;
    }
    memcpy(out, m->nodeNames + 8 + (size_t)MK_SKIN_NODE_ENTRY * entry, MK_SKIN_NODE_NAME);
    out[MK_SKIN_NODE_NAME - 1] = 0;
    return 1;
}

/* ---- Core-model slots -------------------------------------------------------------------- */

uint32_t MKSkinStripSkeletonName(const char *fileName)
{
    // Keeps what follows the last backslash or colon: "D:\chars\hero.csf" gives "hero.csf", then
    // "hero", and that is hashed. A forward slash is not a separator here.
    const char *start = fileName;
    for (const char *p = fileName; *p; p++)
        if (*p == '\\' || *p == ':')
            start = p + 1;
    char name[64];
    size_t n = strlen(start);
    // Cut to 63 characters before the extension is looked for, so a longer name may keep part of
    // its ending in the key.
    if (n > 63)
        n = 63;
    memcpy(name, start, n);
    name[n] = 0;
    // The length test keeps name + n - 4 from pointing before the array. Only lower-case ".csf" is
    // removed, so the same file spelled with ".CSF" gets another key.
    if (n >= 4 && !strcmp(name + n - 4, ".csf"))
        name[n - 4] = 0;
    return MKSHash(name);
}

// Reuses a released slot before using a new one; 0 means that all are occupied. A reused slot
// keeps its released mark until MKSkinSlotFromImage fills it, while a new one raises the
// high-water count at once and must be given back on failure.
int MKSkinNewCoreModelSlot()
{
    for (uint32_t i = 0; i < mk_skinSlotHighWater; i++)
        if (mk_skinSlots[i].flags & 2u)
            return (int)i + 1;
    if (mk_skinSlotHighWater < MK_SKIN_CORE_SLOTS)
        return (int)++mk_skinSlotHighWater;
    return 0;
}

// Compares the key alone and ignores the flags, so a slot that a character has taken is found too.
// MKSkinFindFreeSlot is the search for a slot to give away.
int MKSkinFindCoreModel(uint32_t key)
{
    for (uint32_t i = 0; i < mk_skinSlotHighWater; i++)
        if (mk_skinSlots[i].key == key)
            return (int)i + 1;
    return 0;
}

MKSkinCoreSlot *MKSkinGetCoreSlot(int slot)
{
    if (slot <= 0 || (uint32_t)slot > mk_skinSlotHighWater)
        return nullptr;
    return &mk_skinSlots[slot - 1];
}

// The lock is the same bit as the taken mark. Unlocking a slot therefore offers it to
// MKSkinFindFreeSlot again.
int MKSkinIsCoreModelLocked(int slot)
{
    MKSkinCoreSlot *s = MKSkinGetCoreSlot(slot);
    return s ? (int)(s->flags & 1u) : 0;
}

int MKSkinSetCoreModelLocked(int slot, int on)
{
    MKSkinCoreSlot *s = MKSkinGetCoreSlot(slot);
    if (!s)
        return 0;
    s->flags = on ? s->flags | 1u : s->flags & ~1u;
    return 1;
}

int MKSkinCountCoreModels()
{
    int n = 0;
    for (uint32_t i = 0; i < mk_skinSlotHighWater; i++)
        n += !(mk_skinSlots[i].flags & 2u);
    return n;
}

// On success the slot owns the image and frees it with XFree when released. On failure 0 is
// returned and the image still belongs to the caller, which is why the file loaders free their
// buffer themselves.
int MKSkinSlotFromImage(uint8_t *image, uint32_t length, uint32_t key)
{
    const int slot = MKSkinNewCoreModelSlot();
    if (!slot)
        return 0;
    MKSkinCoreSlot &s = mk_skinSlots[slot - 1];
    SkCoreSkeleton *skeleton = new SkCoreSkeleton();
    if (!skeleton->ParseImage(image, length)) {
        delete skeleton;
        // A never-used slot taken for nothing goes back to the high-water count.
        if ((uint32_t)slot == mk_skinSlotHighWater && !s.skeleton && !(s.flags & 2u))
            mk_skinSlotHighWater--;
        return 0;
    }
    s.key = key;
    s.skeleton = skeleton;
    s.flags = 0;
    s.image = image;
    s.notOwned = 0;
    // Null means that the image pointer is itself the start of the heap block.
    s.heapBlock = nullptr;
    // A reused slot must not lead to the record that had it before.
    mk_skinSlotRecord[slot - 1] = 0;
    mk_skinSlotLive = (uint32_t)MKSkinCountCoreModels();
    return slot;
}

/** Reads a whole file through the engine file layer into a new block; null when missing. */
static uint8_t *MKSkinReadWholeFile(const char *fileName, uint32_t *size)
{
    *size = MKSFileOpen(fileName);
    // The result of the open is used as the file's size, so an empty file is treated like a
    // missing one.
    if (!*size)
        return nullptr;
    uint8_t *buffer = static_cast<uint8_t *>(XAlloc(*size));
    // A failed allocation and a short read end the same way: the file is closed and null returned,
    // so callers see either a whole file or nothing.
    if (!buffer || MKSFileRead(buffer, 0) != *size) {
        XFree(buffer);
        MKSFileClose();
        return nullptr;
    }
    MKSFileClose();
    return buffer;
}

int MKSkinLoadSkeletonSlot(const char *fileName)
{
    uint32_t size;
    uint8_t *buffer = MKSkinReadWholeFile(fileName, &size);
    if (!buffer)
        return 0;
    int slot = MKSkinSlotFromImage(buffer, size, MKSkinStripSkeletonName(fileName));
    if (!slot)
        XFree(buffer);
    return slot;
}

// Differs from MKSkinLoadSkeletonSlot in that the image starts 8 bytes into the file.
int MKSkinLoadCoreModelFile(const char *fileName)
{
    uint32_t size;
    uint8_t *buffer = MKSkinReadWholeFile(fileName, &size);
    if (!buffer)
        return 0;
    // Without this test size - 8 would wrap to a huge length.
    if (size < 8) {
        XFree(buffer);
        return 0;
    }
    int slot = MKSkinSlotFromImage(buffer + 8, size - 8, MKSkinStripSkeletonName(fileName));
    if (!slot) {
        XFree(buffer);
        return 0;
    }
    // The slot frees the block from its start, not from the image inside it.
    mk_skinSlots[slot - 1].heapBlock = buffer;
    return slot;
}

// Does not look at the use count, so the caller must know that no character needs the skeleton any
// more. The slot can be reused straight away.
int MKSkinReleaseCoreModel(int slot)
{
    MKSkinCoreSlot *s = MKSkinGetCoreSlot(slot);
    if (!s)
        return 0;
    s->flags |= 2u;
    MKSkinDestroySkeleton(s->skeleton);
    s->skeleton = nullptr;
    if (s->image && !s->notOwned)
        XFree(s->heapBlock ? s->heapBlock : s->image);
    // Both pointers are cleared so that a second release of the same slot has nothing to free.
    s->image = s->heapBlock = nullptr;
    mk_skinSlotRecord[slot - 1] = 0;
    return 1;
}

// Goes by the use count alone; the taken mark does not protect a slot. A loaded skeleton with a
// count of 0 goes as well, and since MKSkinFreeModel calls this, freeing any character can remove
// it. MKSkinCoreModelAddRef keeps one alive.
int MKSkinPurgeCoreModels()
{
    for (uint32_t i = 0; i < mk_skinSlotHighWater; i++) {
        MKSkinCoreSlot &s = mk_skinSlots[i];
        if (s.skeleton && !(s.flags & 2u) && s.skeleton->useCount <= 0)
            MKSkinReleaseCoreModel((int)i + 1);
    }
    mk_skinSlotLive = (uint32_t)MKSkinCountCoreModels();
    return (int)mk_skinSlotLive;
}

/** The first slot with the key that no character has taken and that is not released. */
int MKSkinFindFreeSlot(uint32_t key)
{
    for (uint32_t i = 0; i < mk_skinSlotHighWater; i++)
        if (mk_skinSlots[i].key == key && !(mk_skinSlots[i].flags & 3u) && mk_skinSlots[i].skeleton)
            return (int)i + 1;
    return 0;
}

/** Gives a character the slot's skeleton: the slot is taken and remembers the record. */
void MKSkinTakeSlot(int slot, int index, MKSkinModelRecord *r)
{
    // There is no range check here: the slot must be a valid 1-based number with a skeleton in it.
    MKSkinCoreSlot &s = mk_skinSlots[slot - 1];
    s.flags |= 1u;
    mk_skinSlotRecord[slot - 1] = (uint32_t)index;
    r->coreModel.SetSkeleton(s.skeleton);
}

// Everything that can be refused is tested before a record is allocated, so a failed call does not
// use one up. A released slot is refused because its skeleton is null.
static int MKSkinMakeInstance(int slot, int model, int rooted)
{
    MKSkinCoreSlot *s = MKSkinGetCoreSlot(slot);
    MKModel *m = MKSkinBoundModel(model);
    if (!m || !s || !s->skeleton)
        return 0;
    const int index = MKSkinAllocModel();
    if (!index)
        return 0;
    MKSkinModelRecord *r = &mk_skinRecords[index - 1];
    // Clears the freed mark that a reused record still carries.
    MKSkinRecordReset(r);
    r->owner = (uint32_t)model;
    r->coreModel.SetName("Body");
    // The skeleton has to be in the core model before MKSkinNewCharacter is given the record.
    MKSkinTakeSlot(slot, index, r);
    MKSkinNewCharacter(r);
    if (rooted)
        MKSkinMakeRootOwnParent(r);
    // From here on the calls that take a model find this record through the link word.
    MKSkinBindingSetIndex(m, (uint32_t)index);
    return index;
}

int MKSkinCreateInstance(int slot, int model)
{
    return MKSkinMakeInstance(slot, model, 0);
}

int MKSkinCreateInstanceRooted(int slot, int model)
{
    return MKSkinMakeInstance(slot, model, 1);
}

/* ---- Engine core-animation table --------------------------------------------------------- */

SkCoreAnimation *MKSkinGetCoreAnimation(int index)
{
    if (index <= 0 || (uint32_t)index > mk_skinAnimationCount)
        return nullptr;
    return mk_skinAnimations[index - 1];
}

/** Appends to the table; 0 when the table is full. */
static int MKSkinAppendAnimation(SkCoreAnimation *a)
{
    // The table does not take the animation when it is full; it remains the caller's to delete.
    if (mk_skinAnimationCount >= MK_SKIN_ANIMATIONS)
        return 0;
    mk_skinAnimations[mk_skinAnimationCount++] = a;
    return (int)mk_skinAnimationCount;
}

int MKSkinLoadCoreAnimation(uint8_t *image, uint32_t length, int normalise)
{
    if (mk_skinAnimationCount >= MK_SKIN_ANIMATIONS) {
        // With the table full the image is consumed here, so the caller must not touch it after
        // the call.
        XFree(image);
        return 0;
    }
    SkCoreAnimation *a = new SkCoreAnimation();
    if (!a->ParseImage(image, length, 0)) {
        // A half-read animation would be bound and played; it is dropped whole instead.
        a->ReleaseTracks();
        delete a;
        return 0;
    }
    a->SetName("ananim");
    // The hip track is marked before it is normalised, the order kept wherever both calls are
    // made.
    a->MarkHipTrack();
    if (normalise)
        a->NormaliseHip();
    return MKSkinAppendAnimation(a);
}

SkCoreAnimation *MKSkinNewAnimationFromFile(const char *fileName)
{
    // Made with new, as everything the table and the cache delete.
    SkCoreAnimation *a = new SkCoreAnimation();
    SkLoader loader;
    if (!loader.LoadAnimationFile(*a, fileName)) {
        delete a;
        return nullptr;
    }
    return a;
}

/** The last n characters of a path. */
static const char *MKSkinTail(const char *path, size_t n)
{
    // Returns a pointer into the path, not a copy: the last 4 characters of "run/walk.caf" are
    // ".caf", and a shorter path comes back whole.
    const size_t len = strlen(path);
    return len > n ? path + len - n : path;
}

static int MKSkinLoadAnimationFileAs(const char *fileName, int mark, int normalise)
{
    // Tested before the load so that no file is read for an animation that could not be stored.
    if (mk_skinAnimationCount >= MK_SKIN_ANIMATIONS)
        return 0;
    SkCoreAnimation *a = MKSkinNewAnimationFromFile(fileName);
    if (!a)
        return 0;
    a->SetName(MKSkinTail(fileName, 35));
    if (mark)
        a->MarkHipTrack();
    if (normalise)
        a->NormaliseHip();
    return MKSkinAppendAnimation(a);
}

int MKSkinLoadCoreAnimationFile(const char *fileName, int normalise)
{
    return MKSkinLoadAnimationFileAs(fileName, 1, normalise);
}

int MKSkinLoadAnimationPlain(const char *fileName)
{
    return MKSkinLoadAnimationFileAs(fileName, 0, 0);
}

// Takes a scene number and an engine table handle, both 1-based. MKSkinAddAnimationPtr takes the
// record number directly instead.
int MKSkinAddAnimation(int n, int animation)
{
    if (!n || !animation)
        return 0;
    MKSkinModelRecord *r = MKSkinGetRecord(MKSkinRecordForSlot(n));
    SkCoreAnimation *a = MKSkinGetCoreAnimation(animation);
    if (!r || !a || (r->state & MK_SKIN_FREED))
        return 0;
    return r->coreModel.AddAnimation(a);
}

int MKSkinAddAnimationPtr(SkCoreAnimation *animation, int n)
{
    MKSkinModelRecord *r = MKSkinGetRecord(n);
    if (!r || !animation)
        return 0;
    // Moves the counter that MKSkinPlayCachedAuto uses to choose its next position, so that its
    // next choice lies one further on.
    r->animCounter++;
    return r->coreModel.AddAnimation(animation);
}

// The position is 0-based, unlike the 1-based ids used by the swap functions.
int MKSkinPutAnimationAt(SkCoreAnimation *animation, int model, int position)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r || position < 0 || position >= SK_MAX_MODEL_ANIMATIONS)
        return 0;
    r->coreModel.PutAnimation(position, animation);
    return 1;
}

int MKSkinRenameAnimation(int index, const char *name)
{
    SkCoreAnimation *a = MKSkinGetCoreAnimation(index);
    if (!a)
        return 0;
    a->SetName(name);
    return 1;
}

int MKSkinNormaliseAnimation(int index)
{
    SkCoreAnimation *a = MKSkinGetCoreAnimation(index);
    if (!a)
        return 0;
    a->NormaliseHip();
    return 1;
}

int MKSkinGetAnimationCount(int model)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    return r ? r->coreModel.GetAnimationCount() : 0;
}

// Null means that the model has no record; a bad id or an empty position gives the text "NULL
// ANIM" instead.
const char *MKSkinGetAnimationName(int model, int id)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return nullptr;
    SkCoreAnimation *a = id > 0 && id <= r->coreModel.GetAnimationCount() ? r->coreModel.animations[id - 1] : nullptr;
    return a ? a->GetName() : "NULL ANIM";
}

/* ---- Animation cache --------------------------------------------------------------------- */

static void MKSkinDropPlaceholder()
{
    if (mk_cachePlaceholder) {
        mk_cachePlaceholder->ReleaseTracks();
        delete mk_cachePlaceholder;
        mk_cachePlaceholder = nullptr;
    }
}

// Leaves the slot's animation object in place. The stamp is set one behind the frame counter so
// that the slot does not count as used this frame; at frame 0 it wraps to the largest value, which
// still differs.
static void MKSkinCacheClearSlot(MKSkinCacheSlot &c)
{
    c.name[0] = 0;
    c.age = MK_CACHE_FREE;
    memset(c.users, 0, sizeof(c.users));
    c.userCount = 0;
    c.stamp = mk_cacheFrame - 1;
    c.lock = 0;
}

int MKSkinAnimCacheInit()
{
    if (!mk_cache) {
        // The trailing parentheses zero the array, so the first pass below finds null animations
        // and deletes nothing.
        mk_cache = new MKSkinCacheSlot[(size_t)mk_cacheSize]();
        mk_cacheAllocated = 1;
    }
    for (int i = 0; i < mk_cacheSize; i++) {
        MKSkinCacheClearSlot(mk_cache[i]);
        if (mk_cache[i].animation) {
            mk_cache[i].animation->ReleaseTracks();
            delete mk_cache[i].animation;
        }
        // Every slot always has an animation object, even a free one, because MKSkinAnimCacheWrite
        // loads into it instead of making a new one.
        mk_cache[i].animation = new SkCoreAnimation();
    }
    MKSkinDropPlaceholder();
    mk_cacheWrites = 0;
    return 1;
}

// Cache slots are 0-based, unlike records and core-model slots, so "not found" is -1 in this part.
MKSkinCacheSlot *MKSkinAnimCacheSlot(int slot)
{
    return mk_cache && slot >= 0 && slot < mk_cacheSize ? &mk_cache[slot] : nullptr;
}

int MKSkinAnimCacheSize()
{
    return mk_cacheSize;
}

void MKSkinAnimCacheNextFrame()
{
    mk_cacheFrame++;
}

void MKSkinAnimCacheSetDefaultLock(uint32_t lock)
{
    mk_cacheDefaultLock = lock;
}

int MKSkinAnimCacheFindByName(const char *name)
{
    for (int i = 0; mk_cache && i < mk_cacheSize; i++)
        if (mk_cache[i].age != MK_CACHE_FREE && !strcmp(mk_cache[i].name, name))
            return i;
    return -1;
}

// Any free slot wins; otherwise the unlocked slot with the highest age. Ages 3, 7 (locked), 5, 5
// give slot 3, since >= lets the later of two equals win. When all are in use and locked the
// result is -1 and nothing can be loaded.
int MKSkinAnimCacheOldest()
{
    if (!mk_cache)
        return -1;
    for (int i = 0; i < mk_cacheSize; i++)
        if (mk_cache[i].age == MK_CACHE_FREE)
            return i;
    int best = -1;
    for (int i = 0; i < mk_cacheSize; i++)
        if (!mk_cache[i].lock && (best < 0 || mk_cache[i].age >= mk_cache[best].age))
            best = i;
    return best;
}

// Ages 0, 2 and free become 1, 0 and free after touching slot 1. This is also what takes a newly
// written slot out of the free state, so it must follow a successful write. The slot number is not
// checked.
void MKSkinAnimCacheTouch(int slot)
{
    for (int i = 0; i < mk_cacheSize; i++)
        if (i != slot && mk_cache[i].age != MK_CACHE_FREE)
            mk_cache[i].age++;
    mk_cache[slot].age = 0;
}

// Takes the animation out of its users' tables and mixers and only then releases the tracks, since
// a mixer still playing it would read released data. Name and age are left for the caller to
// handle. If no placeholder is loaded the table entries become null.
int MKSkinAnimCacheEvict(int slot)
{
    MKSkinCacheSlot *c = MKSkinAnimCacheSlot(slot);
    if (!c)
        return 0;
    SkCoreAnimation *a = c->animation;
    for (uint32_t u = 0; u < c->userCount; u++) {
        SkCoreModel *core = c->users[u];
        for (int i = 0; i < core->GetAnimationCount(); i++)
            if (core->animations[i] == a)
                core->animations[i] = mk_cachePlaceholder;
        // The user list holds core models, but the mixer belongs to the skin model beside it, so
        // the record is found by comparing addresses.
        for (int r = 0; r < MK_SKIN_MODELS; r++) {
            if (&mk_skinRecords[r].coreModel != core || !mk_skinRecords[r].created)
                continue;
            if (SkMixer *mixer = mk_skinRecords[r].skinModel.GetMixer()) {
                mixer->RemoveCyclesOf(a);
                mixer->RemoveActionsOf(a);
            }
        }
    }
    a->ReleaseTracks();
    memset(c->users, 0, sizeof(c->users));
    c->userCount = 0;
    return 1;
}

// Loads a file into the slot but does not set its age; MKSkinAnimCacheGetSlot does that by
// touching it. Until then a slot that was free stays invisible to the search by name.
SkCoreAnimation *MKSkinAnimCacheWrite(int slot, const char *fileName, int skipHip)
{
    MKSkinCacheSlot *c = MKSkinAnimCacheSlot(slot);
    if (!c)
        return nullptr;
    if (c->age != MK_CACHE_FREE) {
        // Has to come before the eviction, which puts the placeholder into the tables. The
        // incoming file serves as placeholder if there is none yet.
        MKSkinAnimCacheLoadPlaceholder(fileName);
        MKSkinAnimCacheEvict(slot);
    } else {
        mk_cacheWrites++;
    }
    SkLoader loader;
    MKSkinRelocatorBegin();
    const bool loaded = loader.LoadAnimationFile(*c->animation, fileName);
    MKSkinRelocatorEnd();
    if (!loaded) {
        MKPrintf(3, "MKSkinAnimCacheWrite anim %s not load error\n", fileName);
        // Nothing usable is kept: the slot goes free again.
        MKSkinCacheClearSlot(*c);
        return nullptr;
    }
    if (!skipHip)
        c->animation->MarkHipTrack();
    strncpy(c->name, fileName, MK_SKIN_CACHE_NAME - 1);
    c->name[MK_SKIN_CACHE_NAME - 1] = 0;
    return c->animation;
}

void MKSkinAnimCacheAddUser(int slot, int model)
{
    MKSkinCacheSlot *c = MKSkinAnimCacheSlot(slot);
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!c || !r)
        return;
    // A core model is listed once per slot, which lets MKSkinAnimCacheRemoveUser stop at its first
    // match.
    for (uint32_t i = 0; i < c->userCount; i++)
        if (c->users[i] == &r->coreModel)
            return;
    if (c->userCount < MK_SKIN_CACHE_USERS)
        c->users[c->userCount++] = &r->coreModel;
}

void MKSkinAnimCacheRemoveUser(int model)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r || !mk_cache)
        return;
    for (int s = 0; s < mk_cacheSize; s++) {
        MKSkinCacheSlot &c = mk_cache[s];
        for (uint32_t i = 0; i < c.userCount; i++) {
            if (c.users[i] == &r->coreModel) {
                // The last user fills the gap: removing A from A, B, C leaves C, B. The order of
                // users has no meaning.
                c.users[i] = c.users[--c.userCount];
                c.users[c.userCount] = nullptr;
                break;
            }
        }
    }
}

// A hit returns the slot's animation; a miss loads the file into the oldest slot. Both then stamp
// the slot, make it the newest and add the model as a user. The cached pointer must not be null.
// Null is returned when all slots are locked or the load fails.
SkCoreAnimation *MKSkinAnimCacheGetSlot(const char *fileName, int *cached, int model, int skipHip)
{
    *cached = 0;
    if (!mk_cache)
        return nullptr;
    int slot = MKSkinAnimCacheFindByName(fileName);
    SkCoreAnimation *a;
    if (slot < 0) {
        slot = MKSkinAnimCacheOldest();
        if (slot < 0)
            return nullptr;
        a = MKSkinAnimCacheWrite(slot, fileName, skipHip);
        if (!a)
            return nullptr;
        mk_cache[slot].lock = mk_cacheDefaultLock;
    } else {
        *cached = 1;
        a = mk_cache[slot].animation;
    }
    mk_cache[slot].stamp = mk_cacheFrame;
    MKSkinAnimCacheTouch(slot);
    MKSkinAnimCacheAddUser(slot, model);
    // The hip track counts as normalised already, so a later normalisation leaves it alone.
    if (mk_cacheHipSuppress)
        a->RestoreHipState(a->hipFlags | SK_HIP_MARKED | SK_HIP_NORMALISED);
    return a;
}

int MKSkinAnimCacheShutdown()
{
    if (!mk_cache)
        return 0;
    for (int i = 0; i < mk_cacheSize; i++) {
        // Evicting comes before clearing because clearing wipes the user list that the eviction
        // walks. The array and its animation objects remain, so the cache can be filled again.
        if (mk_cache[i].age != MK_CACHE_FREE)
            MKSkinAnimCacheEvict(i);
        MKSkinCacheClearSlot(mk_cache[i]);
    }
    MKSkinDropPlaceholder();
    return 1;
}

int MKSkinAnimCacheHolds(const SkCoreAnimation *animation)
{
    for (int i = 0; mk_cache && i < mk_cacheSize; i++)
        if (mk_cache[i].age != MK_CACHE_FREE && mk_cache[i].animation == animation)
            return 1;
    return 0;
}

// Null and the placeholder count as managed, so a caller can use the answer to tell which
// animations are not its own to handle.
int MKSkinAnimCacheIsManaged(const SkCoreAnimation *animation)
{
    return !animation || animation == mk_cachePlaceholder || MKSkinAnimCacheHolds(animation);
}

// Ids are 1-based and go to position id - 1. If the cache yields no animation, this call does not
// write to that position and returns 0. A caller that does not need the cached flag may pass null.
int MKSkinSwapModeCached(int model, int id, const char *fileName, int normalise, int *cached, int skipHip)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    int dummy;
    if (!cached)
        cached = &dummy;
    if (!r || id <= 0 || id > SK_MAX_MODEL_ANIMATIONS)
        return 0;
    SkCoreAnimation *a = MKSkinAnimCacheGetSlot(fileName, cached, model, skipHip);
    if (a) {
        // A hit keeps the name it was given when it was loaded.
        if (!*cached)
            a->SetName(MKSkinTail(fileName, 32));
        if (!skipHip) {
            // Repeated for hits too, as the slot may have been filled earlier by a call that
            // skipped the hip.
            a->MarkHipTrack();
            if (normalise)
                a->NormaliseHip();
        }
        r->coreModel.PutAnimation(id - 1, a);
    }
    if (id > r->coreModel.GetAnimationCount() || !r->coreModel.animations[id - 1] || !a) {
        MKPrintf(3, "MKSkinSwapModeCached null anim\n");
        return 0;
    }
    return 1;
}

int MKSkinPlayCachedAuto(int model, const char *fileName, int normalise, int skipHip, int hipSuppress)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    // The counter runs through 1 to 50 and starts over: 49 gives 50, 50 gives 1. Old positions are
    // thus overwritten in turn, and a failed load still uses up its number.
    r->animCounter = r->animCounter >= 50 ? 1 : r->animCounter + 1;
    mk_cacheHipSuppress = (uint32_t)hipSuppress;
    int cached;
    const int ok = MKSkinSwapModeCached(model, (int)r->animCounter, fileName, normalise, &cached, skipHip);
    // Cleared on success and failure alike, so that later cache calls are not affected.
    mk_cacheHipSuppress = 0;
    return ok ? (int)r->animCounter : 0;
}

/* ---- Slot flags, uses and merging -------------------------------------------------------- */

void MKSkinSlotSetTaken(MKSkinCoreSlot *s, int on)
{
    s->flags = on ? s->flags | 1u : s->flags & ~1u;
}

int MKSkinSlotIsTaken(const MKSkinCoreSlot *s)
{
    return (s->flags & 1u) != 0;
}

void MKSkinSlotSetReleased(MKSkinCoreSlot *s, int on)
{
    s->flags = on ? s->flags | 2u : s->flags & ~2u;
}

int MKSkinSlotIsReleased(const MKSkinCoreSlot *s)
{
    return (s->flags & 2u) != 0;
}

// Holds a skeleton against MKSkinPurgeCoreModels without a character using it; balance it with
// MKSkinCoreModelRelease.
int MKSkinCoreModelAddRef(int slot)
{
    MKSkinCoreSlot *s = MKSkinGetCoreSlot(slot);
    if (!s || !s->skeleton)
        return 0;
    s->skeleton->useCount++;
    return 1;
}

// Stops at 0 and frees nothing itself; the slot goes at the next purge.
int MKSkinCoreModelRelease(int slot)
{
    MKSkinCoreSlot *s = MKSkinGetCoreSlot(slot);
    if (!s || !s->skeleton)
        return 0;
    if (s->skeleton->useCount > 0)
        s->skeleton->useCount--;
    return 1;
}

/** A slot of the file's skeleton that no character has taken, loading the file when needed. */
static int MKSkinFreeSlotOrLoad(const char *fileName)
{
    const int slot = MKSkinFindFreeSlot(MKSkinStripSkeletonName(fileName));
    return slot ? slot : MKSkinLoadSkeletonSlot(fileName);
}

// The second skeleton is merged into the first, whose slot is returned untaken and ready for a
// character. The second slot is released whether or not the merge worked.
int MKSkinMergeSkeletons(const char *fileA, const char *fileB)
{
    const int a = MKSkinFreeSlotOrLoad(fileA);
    if (!a)
        return 0;
    // B is marked taken first, so that a file named twice is not merged into itself.
    MKSkinSlotSetTaken(&mk_skinSlots[a - 1], 1);
    // Slot a carries the taken mark during this search. If both names are "hero.csf" and a is slot
    // 1, the search passes over slot 1 and finds or loads another copy to merge.
    const int b = MKSkinFreeSlotOrLoad(fileB);
    MKSkinSlotSetTaken(&mk_skinSlots[a - 1], 0);
    if (!b)
        return 0;
    MKSkinSlotSetTaken(&mk_skinSlots[b - 1], 1);
    const int merged = mk_skinSlots[a - 1].skeleton->Merge(*mk_skinSlots[b - 1].skeleton);
    MKSkinReleaseCoreModel(b);
    mk_skinSlotLive = (uint32_t)MKSkinCountCoreModels();
    return merged ? a : 0;
}

/* ---- Aligning and replacing animations --------------------------------------------------- */

int MKSkinAlignAnimation(int a, int b)
{
    // Changes the first animation only; the second supplies the heading and offset.
    SkCoreAnimation *from = MKSkinGetCoreAnimation(a), *by = MKSkinGetCoreAnimation(b);
    if (!from || !by)
        return 0;
    from->AlignHip(by->hipHeading, by->hipOffset);
    return 1;
}

/** The animation at a 1-based id of the model's character, or null. */
static SkCoreAnimation *MKSkinAnimationOf(int model, int id)
{
    MKSkinModelRecord *r = model ? MKSkinRecordOf(model) : nullptr;
    if (!r || id <= 0 || id > r->coreModel.GetAnimationCount())
        return nullptr;
    return r->coreModel.animations[id - 1];
}

int MKSkinAlignModelAnimations(int modelA, int idA, int modelB, int idB)
{
    SkCoreAnimation *a = MKSkinAnimationOf(modelA, idA), *b = MKSkinAnimationOf(modelB, idB);
    if (!a || !b)
        return 0;
    a->AlignHip(b->hipHeading, b->hipOffset);
    return 1;
}

// Puts in an animation the caller already has, without entering it in the cache or the engine's
// table.
int MKSkinSwapModeCachedDirect(int model, int id, SkCoreAnimation *animation, int normalise, int skipHip)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r || !animation || id <= 0 || id > SK_MAX_MODEL_ANIMATIONS)
        return 0;
    if (!skipHip) {
        animation->MarkHipTrack();
        if (normalise)
            animation->NormaliseHip();
    }
    r->coreModel.PutAnimation(id - 1, animation);
    // Keeps the automatic counter at or beyond the position just filled: with the counter at 3 and
    // id 7 it becomes 7, and the next automatic play uses 8 rather than overwriting this one.
    if (r->animCounter < (uint32_t)id)
        r->animCounter = (uint32_t)id;
    return 1;
}

// If the engine's table owned the old animation, the new one takes over its entry and its handle.
// Otherwise the new one is appended so that the table owns it.
int MKSkinReplaceAnimationFile(int model, int id, const char *fileName, int normalise)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r || id <= 0 || id > SK_MAX_MODEL_ANIMATIONS)
        return 0;
    // Loaded before anything is changed, so a missing file leaves the character as it was.
    SkCoreAnimation *fresh = MKSkinNewAnimationFromFile(fileName);
    if (!fresh)
        return 0;
    SkCoreAnimation *old = id <= r->coreModel.GetAnimationCount() ? r->coreModel.animations[id - 1] : nullptr;
    if (r->created)
        r->skinModel.GetMixer()->StopAll();
    int owned = 0;
    for (uint32_t i = 0; old && i < mk_skinAnimationCount; i++) {
        if (mk_skinAnimations[i] == old) {
            mk_skinAnimations[i] = fresh;
            owned = 1;
        }
    }
    if (owned) {
        // Clones share the table's positions: none of them may keep the old animation.
        for (uint32_t k = 0; k < mk_skinHighWater; k++) {
            MKSkinModelRecord &other = mk_skinRecords[k];
            // Freed records are searched as well, since their tables may still hold the pointer;
            // the mixers below are touched only for live characters.
            for (int i = 0; i < other.coreModel.GetAnimationCount(); i++)
                if (other.coreModel.animations[i] == old)
                    other.coreModel.animations[i] = fresh;
            if (other.created && !(other.state & MK_SKIN_FREED)) {
                other.skinModel.GetMixer()->RemoveCyclesOf(old);
                other.skinModel.GetMixer()->RemoveActionsOf(old);
            }
        }
        // Deleted only after all tables and mixers have let go of it.
        old->ReleaseTracks();
        delete old;
    }
    // An old animation the table does not own (the cache's, or a caller's) is left to its owner.
    fresh->SetName(MKSkinTail(fileName, 32));
    fresh->MarkHipTrack();
    if (normalise)
        fresh->NormaliseHip();
    // With no room in the table the new animation would have no owner, so it is dropped and the
    // old one keeps its position, though the mixer has been stopped by then.
    if (!owned && !MKSkinAppendAnimation(fresh)) {
        fresh->ReleaseTracks();
        delete fresh;
        return 0;
    }
    r->coreModel.PutAnimation(id - 1, fresh);
    return 1;
}

/* ---- Cache accessors --------------------------------------------------------------------- */

int MKSkinAnimCacheLoadPlaceholder(const char *fileName)
{
    // The first file loaded stays the placeholder until it is dropped; later names are ignored and
    // the call still reports success.
    if (mk_cachePlaceholder)
        return 1;
    mk_cachePlaceholder = MKSkinNewAnimationFromFile(fileName);
    if (!mk_cachePlaceholder)
        return 0;
    mk_cachePlaceholder->SetName(MKSkinTail(fileName, 32));
    return 1;
}

// Marks the slot as used in this frame as well as returning the stamp; the slot's age does not
// change.
uint32_t MKSkinAnimCacheStamp(int slot)
{
    MKSkinCacheSlot *c = MKSkinAnimCacheSlot(slot);
    if (!c)
        return 0;
    c->stamp = mk_cacheFrame;
    return c->stamp;
}

// Any non-zero value keeps MKSkinAnimCacheOldest from choosing the slot. It does not stop a direct
// call to MKSkinAnimCacheEvict.
int MKSkinAnimCacheSetLock(int slot, uint32_t lock)
{
    MKSkinCacheSlot *c = MKSkinAnimCacheSlot(slot);
    if (!c)
        return 0;
    c->lock = lock;
    return 1;
}

int MKSkinAnimCacheUsedThisFrame(int slot)
{
    MKSkinCacheSlot *c = MKSkinAnimCacheSlot(slot);
    return c && c->stamp == mk_cacheFrame;
}

int MKSkinAnimCacheIsCached(const char *name)
{
    return MKSkinAnimCacheFindByName(name) >= 0;
}

// With makeNewest at 0 this only tells whether the name is cached. Neither way updates the slot's
// stamp.
int MKSkinAnimCacheRefresh(const char *name, int makeNewest)
{
    const int slot = MKSkinAnimCacheFindByName(name);
    if (slot < 0)
        return 0;
    if (makeNewest)
        MKSkinAnimCacheTouch(slot);
    return 1;
}
