/** @file mk_skin_hooks.cpp The engine's answers for models without a skinned character, used until a
 *  character layer fills the record. */
#include "engine/render/mk_skin_hooks.h"

// Holds the answers given for a model that has no skinned character and installs them as the
// starting contents of g_mkSkinHooks. Apart from the bone-cache entry, which does nothing, the
// entries return 0 and leave their outputs untouched, except that the bone-matrix and point
// entries succeed with unmoved results so that drawing can go on unposed.
static int MKNoCharacterFromBlock(uint8_t *, uint32_t, const char *)
{
    return 0;
}
static int MKNoAnimationFromBlock(const uint8_t *, uint32_t, uint32_t, const char *)
{
    return 0;
}
static int MKNoBinding(int, uint32_t, const char *)
{
    return 0;
}
static int MKNoClone(int, int)
{
    return 0;
}
static int MKNoCharacter(int)
{
    return 0;
}
static int MKNoSphere(int, float *)
{
    return 0;
}
static int MKNoBounds(int, float *, float *)
{
    return 0;
}
static int MKNoCorrection(int, MKMatrix *)
{
    return 0;
}
static int MKNoBoneByName(int, const char *)
{
    return 0;
}
static void MKNoBoneCache()
{}
static int MKNoUpdate(int, int)
{
    return 0;
}
static int MKNoRecords()
{
    return 0;
}

static int MKIdentityBones(const MKModel *, int count, const int *, MKMatrix *out)
{
    for (int i = 0; i < count; i++)
        out[i] = MKIdentityMatrix;
    return 1;
}

static int MKPointUnmoved(Vector4 *out, const Vector4 *point, int, int)
{
    *out = Vector4(point->x, point->y, point->z, 1.0f);
    return 1;
}

// Entries match the members of MKSkinHooks by position, and neighbours of equal signature would
// swap silently. MKNoCharacter serves fillBonePointers, catchUp and freeRecord.
static const MKSkinHooks mk_defaultSkinHooks = {
    MKNoCharacterFromBlock,
    MKNoAnimationFromBlock,
    MKNoBinding,
    MKNoClone,
    MKNoCharacter,
    MKNoSphere,
    MKNoBounds,
    MKNoCharacter,
    MKNoCorrection,
    MKIdentityBones,
    MKNoBoneByName,
    MKPointUnmoved,
    MKNoBoneCache,
    MKNoUpdate,
    MKNoRecords,
    MKNoCharacter,
};

MKSkinHooks g_mkSkinHooks = mk_defaultSkinHooks;

void MKSkinHooksReset()
{
    g_mkSkinHooks = mk_defaultSkinHooks;
}
