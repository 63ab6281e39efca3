/** @file mk_skin_install.cpp The skinned-character layer answering the engine: the scene loader's
 *  three character blocks, and the renderer's bounds, bones and per-frame update.
 *
 * The engine knows characters only through its hook record (mk_skin_hooks.h); MKSkinInstall fills
 * it, and until then every model is drawn unskinned. A scene's "CSF" block comes before the "XBS"
 * models and "MCA" animations that name its skeleton by key, so binding and adding look the key up
 * in the core-model slots the earlier block filled.
 */
#include "animation/mk_skin.h"

#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/core/mk_modules.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_skin_hooks.h"

static int MKSkinCreateFromBlock(uint8_t *skeleton, uint32_t length, const char *name)
{
    // The bones are copied out of the image, so the block buffer may go after the call.
    return MKSkinCreateModel(skeleton, length, name, 1);
}

static int MKSkinAnimationFromBlock(const uint8_t *image, uint32_t length, uint32_t coreKey, const char *name)
{
    // The animation is parsed in place and must outlive the block buffer: it gets its own copy.
    uint8_t *copy = static_cast<uint8_t *>(XAllocCopy(image, length ? length : 1));
    if (!copy)
        return 0;
    const int animation = MKSkinLoadCoreAnimation(copy, length, 1);
    if (!animation) {
        MKPrintf(3, "Animation %s refused\n", name);
        return 0;
    }
    const int slot = MKSkinFindCoreModel(coreKey);
    if (!slot) {
        MKPrintf(3, "Core model %x for animation %s not found\n", (unsigned)coreKey, name);
        return 0;
    }
    return MKSkinAddAnimation(slot, animation);
}

static int MKSkinBindModel(int model, uint32_t coreKey, const char *name)
{
    const int slot = MKSkinFindCoreModel(coreKey);
    MKModel *m = MKModelGetRecord(model);
    if (!slot || !m || !m->nodeNames || m->nodeNameSize < 4) {
        MKPrintf(3, "Core model %x for %s not found; the link is left out\n", (unsigned)coreKey, name);
        return 0;
    }
    MKSkinSetCoreModelLocked(slot, 1);
    m->nodeNames[0] = (uint8_t)slot;
    m->nodeNames[1] = (uint8_t)(slot >> 8);
    m->nodeNames[2] = (uint8_t)(slot >> 16);
    m->nodeNames[3] = (uint8_t)(slot >> 24);
    MKSkinSetOwnerHandle(slot, model);
    // Binding done: the character gets its runtime skeleton, bone words and bounds.
    MKSkinInitFromModel(model);
    return 1;
}

void MKSkinInstall()
{
    g_mkSkinHooks.createFromBlock = MKSkinCreateFromBlock;
    g_mkSkinHooks.animationFromBlock = MKSkinAnimationFromBlock;
    g_mkSkinHooks.bindModel = MKSkinBindModel;
    g_mkSkinHooks.clone = MKSkinCloneModel;
    g_mkSkinHooks.fillBonePointers = MKSkinFillBonePointers;
    g_mkSkinHooks.boundingSphere = MKSkinGetBoundingSphere;
    g_mkSkinHooks.bounds = MKSkinGetBounds;
    g_mkSkinHooks.catchUp = MKSkinCatchUp;
    g_mkSkinHooks.worldMatrix = MKSkinGetWorldMatrix;
    g_mkSkinHooks.boneMatrices = MKSkinGetBoneMatrices;
    g_mkSkinHooks.boneByName = MKSkinGetBoneByName;
    g_mkSkinHooks.transformByBone = MKSkinTransformByBone;
    g_mkSkinHooks.resetBoneCache = MKSkinResetBoneCache;
    g_mkSkinHooks.update = MKSkinUpdateModel;
    g_mkSkinHooks.recordCount = MKSkinCountLiveRecords;
    g_mkSkinHooks.freeRecord = MKSkinFreeModel;
    g_mkModuleHooks.skinInit = MKSkinSystemInit;
}
