/** @file mk_skin_character.cpp Skinned characters: creation, animation switching, the per-frame
 *  update with root motion, bone matrices and bounds.
 *
 * The skeleton lives in its own space: z points the other way and units are a hundredth of the
 * engine's. The root bone's horizontal travel is taken out of the pose every frame and given to
 * the engine model as a move along its own axes, while `correction` shifts the mesh back so it
 * stays centred on the root; the model therefore walks through the world and its bounds, picks
 * and shadows follow it without knowing about bones. The move, `correction` and the bounds are
 * all in engine units, like the mesh the bone matrices pose: a travel of one skeleton unit moves
 * the model by 100.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "animation/mk_skin.h"
#include "animation/mk_skin_internal.h"
#include "animation/sk_animation.h"
#include "animation/sk_bone.h"
#include "animation/sk_mixer.h"
#include "animation/sk_skeleton.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_model.h"
#include "platform/system/plat_system.h"

// Handle whose matrix mk_boneCacheMatrix holds, 0 when the cache is empty. MKSkinTransformByBone
// fills the pair and MKSkinResetBoneCache empties it. Only a different handle or a reset causes a
// refill, so the cache has to be reset once a pose changes, or points keep following the old pose.
static int mk_boneCacheHandle;
static MKMatrix mk_boneCacheMatrix;

// Linear search for the record's number, counting from 1 because 0 means no character. The loop
// ends only on a match, so r must point into the record table.
int MKSkinIndexOf(const MKSkinModelRecord *r)
{
    for (int i = 1;; i++)
        if (MKSkinGetRecord(i) == r)
            return i;
}

// Scales a skeleton-space point by 100 and turns z over; a mirrored model has x turned over as
// well. (0.1, 0.2, 0.9) becomes (10, 20, -90), or (-10, 20, -90) mirrored. The w of 0 marks a
// displacement, which a matrix translation does not shift.
Vector4 MKSkinToModelSpace(const SkVec3 &p, int mirror)
{
    const float x = p.x * MK_SKIN_ENGINE_SCALE;
    return Vector4(mirror ? -x : x, p.y * MK_SKIN_ENGINE_SCALE, -p.z * MK_SKIN_ENGINE_SCALE, 0.0f);
}

// Absolute translation of bone 0 in skeleton units, unscaled and with z not turned over. A
// character without a runtime skeleton or without bones gives a default SkVec3 rather than an
// error.
SkVec3 MKSkinRootTranslation(MKSkinModelRecord *r)
{
    SkSkeleton *s = r->skinModel.GetSkeleton();
    return s && s->GetBoneCount() ? s->GetBone(0)->GetTranslationAbsolute() : SkVec3();
}

// Start values shared by both ways of creating a character from a skeleton. needsUpdate is set
// because the mixer is still idle and MKSkinUpdateModel would otherwise return early; that first
// update is what replaces the zeroed correction of an uncarried model with a usable matrix.
void MKSkinNewCharacter(MKSkinModelRecord *r)
{
    r->cloned = r->catchUp = r->pendingFrames = 0;
    r->hiddenParent = 0;
    r->moveModel = 1;
    r->timeStep = 0.02f;
    memset(&r->correction, 0, sizeof(r->correction));
    r->currentAnim = r->queuedAnim = -1;
    r->needsUpdate = 1;
}

// Changes the core skeleton, not the record, so every character built on the same skeleton sees
// it. With hiddenParent at 0, bone 0 then counts among the bones whose parent is the hidden one.
void MKSkinMakeRootOwnParent(MKSkinModelRecord *r)
{
    SkCoreSkeleton *s = r->coreModel.GetSkeleton();
    if (SkCoreBone *root = s && s->GetBoneCount() ? s->GetBone(0) : nullptr)
        root->SetParentId(0);
}

static void MKSkinGiveBack(int index)
{
    MKSkinFreeModel(index);
}

// Looks for a slot by the skeleton's name key first and parses the image only when there is none,
// so characters of one skeleton can share a slot. The result is the record number, not an engine
// handle: owner stays 0 and no engine model is bound here. On failure the record is given back and
// the result is 0.
int MKSkinCreateModel(uint8_t *skeleton, uint32_t length, const char *name, int notOwned)
{
    const int index = MKSkinAllocModel();
    if (!index)
        return 0;
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    MKSkinRecordReset(r);
    r->owner = 0;
    r->coreModel.SetName("Body");
    const uint32_t key = MKSkinStripSkeletonName(name);
    int slot = MKSkinFindFreeSlot(key);
    // The build only registers the slot under the key; the second search then picks it up the same
    // way as one that already existed.
    if (!slot && MKSkinSlotFromImage(skeleton, length, key))
        slot = MKSkinFindFreeSlot(key);
    if (!slot) {
        MKSkinGiveBack(index);
        return 0;
    }
    MKSkinTakeSlot(slot, index, r);
    MKSkinGetCoreSlot(slot)->notOwned = (uint32_t)notOwned;
    MKSkinNewCharacter(r);
    MKSkinMakeRootOwnParent(r);
    return index;
}

// Unlike MKSkinCreateModel this needs a bound engine model, and stores the record number in it as
// the last step. A failed load therefore leaves the model's earlier binding as it was. The runtime
// model is not created here: MKSkinInitFromModel does that.
int MKSkinCreateFromSkeleton(const char *fileName, int model)
{
    MKModel *m = MKSkinBoundModel(model);
    if (!model || !m)
        return 0;
    const int index = MKSkinAllocModel();
    if (!index)
        return 0;
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    MKSkinRecordReset(r);
    r->owner = (uint32_t)model;
    r->coreModel.SetName("Body");
    int slot = MKSkinFindFreeSlot(MKSkinStripSkeletonName(fileName));
    if (!slot)
        slot = MKSkinLoadSkeletonSlot(fileName);
    if (slot) {
        MKSkinTakeSlot(slot, index, r);
    } else if (!r->coreModel.LoadSkeletonFile(fileName)) {
        printf("skin error - unable to load core skeleton %s\n", PlatShown(fileName).c_str());
        MKSkinGiveBack(index);
        return 0;
    }
    MKSkinNewCharacter(r);
    MKSkinBindingSetIndex(m, (uint32_t)index);
    return index;
}

/** Creates the runtime model, fills the bone words and poses the rest skeleton. */
static int MKSkinStartModel(MKSkinModelRecord *r, int model)
{
    // The model must already be bound to r, because the bone words are filled through the model
    // handle alone. The rest root is read after PoseSkeleton, which brings bone 0's absolute
    // translation up to date.
    if (!r->skinModel.Create(&r->coreModel))
        return 0;
    r->created = 1;
    MKSkinFillBonePointers(model);
    r->skinModel.PoseSkeleton();
    r->restRoot = MKSkinRootTranslation(r);
    return 1;
}

// Second half of creation: it needs a record that already has a core skeleton and gives it a
// runtime one. Returns 1 on success, not the record number.
int MKSkinInitFromModel(int model)
{
    MKModel *m = MKSkinBoundModel(model);
    const int index = m ? (int)MKSkinBindingIndex(m) : 0;
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    if (!r || (r->state & MK_SKIN_FREED) || !r->coreModel.GetSkeleton())
        return 0;
    if (!MKSkinStartModel(r, model))
        return 0;
    MKSkinComputeBounds(model, index, r->localSphere, r->localBox);
    return 1;
}

// Gives target its own record and runtime model on the source's skeleton. The animation table is
// copied as pointers, so both characters play the same SkCoreAnimation objects while each can
// later change its own table. Playback is not copied: the clone starts with no current animation.
// After a failed allocation or start the target is left with no character.
int MKSkinCloneModel(int source, int target)
{
    if (!source || !target)
        return 0;
    MKSkinModelRecord *from = MKSkinRecordOf(source);
    MKModel *to = MKSkinBoundModel(target);
    if (!from || (from->state & MK_SKIN_FREED) || !to)
        return 0;
    // Until it has its own character the copy must not keep pointing at the source's.
    MKSkinBindingSetIndex(to, 0);
    const int index = MKSkinAllocModel();
    if (!index)
        return 0;
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    MKSkinRecordReset(r);
    SkCoreModel &core = r->coreModel;
    core.SetName(from->coreModel.name);
    core.SetSkeleton(from->coreModel.GetSkeleton());
    memcpy(core.animations, from->coreModel.animations, sizeof(core.animations));
    core.animationCount = from->coreModel.animationCount;
    core.userData = from->coreModel.userData;
    r->owner = (uint32_t)target;
    r->moveModel = from->moveModel;
    r->catchUp = from->catchUp;
    r->timeStep = 0.02f;
    memset(&r->correction, 0, sizeof(r->correction));
    r->currentAnim = r->queuedAnim = -1;
    r->pendingFrames = 0;
    memcpy(r->worldSphere, from->worldSphere, sizeof(r->worldSphere));
    // Bound before MKSkinStartModel, which reaches the character through the target's handle; the
    // failure path below undoes it.
    MKSkinBindingSetIndex(to, (uint32_t)index);
    if (!MKSkinStartModel(r, target)) {
        MKSkinBindingSetIndex(to, 0);
        MKSkinGiveBack(index);
        return 0;
    }
    r->cloned = 1;
    r->needsUpdate = 1;
    return 1;
}

/* ---- Animation control ------------------------------------------------------------------- */

/** The turn about the vertical that bone 0 faces. */
static SkRotQuat MKSkinCopyCoordinateSystem(SkModel &model)
{
    SkSkeleton *s = model.GetSkeleton();
    SkRotQuat q;
    if (!s || !s->GetBoneCount())
        return q;
    // Only the heading is kept. The direction (dx, dy) comes from one of two rows of the rotation,
    // chosen by whether the third column points mostly along x, and is then normalised into a pure
    // turn about z. With no rotation, m is the identity: dx = 0, dy = -1, and the turn's first two
    // rows are (0, 1, 0) and (-1, 0, 0), a quarter turn rather than no turn.
    const SkRotMatrix m(s->GetBone(0)->GetRotation());
    float dx, dy;
    if (std::fabs(m.m[0][2]) > std::fabs(m.m[1][2]) && std::fabs(m.m[0][2]) > std::fabs(m.m[2][2])) {
        dx = m.m[1][0];
        dy = m.m[1][1];
    } else {
        dx = m.m[0][1];
        dy = -m.m[0][0];
    }
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 0.0f) {
        dx /= len;
        dy /= len;
    } else {
        // A direction of zero length cannot be normalised; (1, 0) makes the turn an identity.
        dx = 1.0f;
        dy = 0.0f;
    }
    SkRotMatrix turn;
    turn.m[0][0] = dx;
    turn.m[0][1] = -dy;
    turn.m[0][2] = 0.0f;
    turn.m[1][0] = dy;
    turn.m[1][1] = dx;
    turn.m[1][2] = 0.0f;
    turn.m[2][0] = 0.0f;
    turn.m[2][1] = 0.0f;
    turn.m[2][2] = 1.0f;
    q.FromMatrix(turn);
    return q;
}

// Cross-fades from the current cycle to animation id over frames frames. Ids are 1-based here and
// 0-based in the mixer, hence the id - 1. With align set, the new cycle is turned to the heading
// of bone 0: the holder's for a carried model, the character's own otherwise.
int MKSkinSwitchAnimation(int model, int id, float startTime, int frames, int align, int handSide)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    MKModel *m = MKModelGetRecord(model);
    SkMixer *mixer = r->skinModel.GetMixer();
    if (handSide)
        MKSkinAttachHand(model, m->reference, frames, handSide);
    // Blend length in seconds: 10 frames at the default step of 0.02 give 0.2.
    const float delay = (float)frames * r->timeStep;
    if (r->currentAnim != -1)
        mixer->StopCycle(r->currentAnim - 1, delay);
    // Taken before the new cycle starts, so that MKSkinFollowHolder can later measure how far the
    // root has moved since the switch.
    r->switchRoot = MKSkinRootTranslation(r);
    if (!mixer->PlayCycle(id - 1, 1.0f, delay))
        return 0;
    r->currentAnim = id;
    mixer->time = startTime;
    const int carried = (m->flags & MK_MODEL_REFERENCE) != 0;
    if (align && mixer->cyclesTail) {
        MKSkinModelRecord *facing = carried ? MKSkinLiveRecordOf(m->reference) : r;
        if (facing)
            mixer->cyclesTail->SetOffsetRotation(MKSkinCopyCoordinateSystem(facing->skinModel));
    }
    // Zero frames pass the idle check and refresh the pose and correction without advancing time
    // or moving an uncarried model. The carry state is set after this call, so the next update,
    // not this one, measures the joining offset. needsUpdate must also be set afterwards, because
    // this call clears it.
    MKSkinUpdateModel(model, 0);
    if (frames && carried) {
        r->carryState = -1;
        r->carryBlend = delay;
        r->carryStart = startTime;
    } else {
        r->carryState = 0;
    }
    r->needsUpdate = 1;
    return 1;
}

// Cuts the current cycle with no fade. currentAnim keeps its id, unlike in MKSkinResetAnimation.
int MKSkinClearCycle(int model)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    if (r->currentAnim != -1)
        r->skinModel.GetMixer()->StopCycle(r->currentAnim - 1, 0.0f);
    return 1;
}

// Plays a one-shot action over the running cycle, using the same fade length in and out. The
// update by 0 seconds brings the action into the pose without advancing time; it goes straight to
// the runtime model, so neither root motion nor correction is touched.
int MKSkinPlayAction(int model, int id, int, int frames)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    const float fade = (float)frames * r->timeStep;
    if (!r->skinModel.GetMixer()->PlayAction(id - 1, fade, fade))
        return 0;
    r->skinModel.Update(0.0f, false);
    return 1;
}

float MKSkinGetRemainingTime(int model)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    return r ? r->skinModel.GetMixer()->RemainingTime() : 0.0f;
}

int MKSkinIsAnimating(int model)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    return r && r->skinModel.GetMixer()->HasActions();
}

int MKSkinResetAnimation(int model)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    // scaleWord multiplies the frame count in MKSkinUpdateModel, so 1.0 restores normal playback
    // speed. MKSkinStopAll leaves both it and currentAnim alone.
    MKModelGetRecord(model)->scaleWord = 1.0f;
    r->skinModel.GetMixer()->StopAll();
    r->currentAnim = -1;
    return 1;
}

int MKSkinStopAll(int model)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    r->skinModel.GetMixer()->StopAll();
    return 1;
}

int MKSkinGetCurrentAnim(int model)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    return r ? r->currentAnim : 0;
}

int MKSkinSetTimeStep(int model, float seconds)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    r->timeStep = seconds;
    return 1;
}

int MKSkinSetCatchUp(int model, int on)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    // Only the low byte counts as the switch: 0x100 would turn catch-up off. Frames waiting under
    // the old setting are dropped, not replayed.
    r->catchUp = (uint32_t)on & 0xFFu;
    r->pendingFrames = 0;
    return 1;
}

int MKSkinSetMoveModel(int model, int on)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    r->moveModel = (uint32_t)on;
    return 1;
}

int MKSkinSetFrozen(int index, int on)
{
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    if (!r)
        return 0;
    r->state = on ? r->state & ~(uint32_t)MK_SKIN_FROZEN : r->state | MK_SKIN_FROZEN;
    return 1;
}

/* ---- Per frame --------------------------------------------------------------------------- */

int MKSkinMirrorOf(const MKModel *m)
{
    // A linked model takes the flag from the model it links to, not from itself; when that model
    // cannot be found it counts as not mirrored.
    if (m->flags & MK_MODEL_LINKED) {
        const MKModel *source = MKModelGetRecord(m->link);
        return source ? source->mirrored != 0 : 0;
    }
    return m->mirrored != 0;
}

static Vector4 MKSkinAlongAxes(const Vector4 &a1, const Vector4 &a2, float x, float y)
{
    return Vector4(a1.x * x + a2.x * y, a1.y * x + a2.y * y, a1.z * x + a2.z * y, 0.0f);
}

void MKSkinMoveAlongAxes(int model, float dx, float dy)
{
    Vector4 a1, a2, pos;
    MKModelGetAxes(model, &a1, &a2);
    MKModelGetPosition(model, &pos);
    const Vector4 d = MKSkinAlongAxes(a1, a2, dx * MK_SKIN_ENGINE_SCALE, dy * MK_SKIN_ENGINE_SCALE);
    pos.x += d.x;
    pos.y += d.y;
    pos.z += d.z;
    MKModelSetPosition(model, &pos);
}

void MKSkinResetBoneCache()
{
    mk_boneCacheHandle = 0;
}

/** The carried character joins its holder: pivot, position and correction come from there. */
static void MKSkinFollowHolder(MKSkinModelRecord *r, int model, MKModel *m, float dt, const Vector4 &a1,
                               const Vector4 &a2, int mirror)
{
    MKSkinModelRecord *holder = MKSkinLiveRecordOf(m->reference);
    if (!holder)
        return;
    Vector4 pivot, pos;
    MKModelGetPivot(m->reference, &pivot, 0);
    MKModelSetPivot(model, &pivot);
    MKModelGetPosition(m->reference, &pos);
    // First update after a switch. The offset is the holder's root travel since its switch minus
    // this character's own. With x going from 0.4 to 0.5 for the holder and from 0.3 to 0.2 here,
    // it is 100 * (0.1 - -0.1) = 20.
    if (r->carryState == -1) {
        SkVec3 a = MKSkinRootTranslation(holder), b = MKSkinRootTranslation(r);
        const float k = MK_SKIN_ENGINE_SCALE;
        Vector4 off(k * (a.x - b.x - (holder->switchRoot.x - r->switchRoot.x)),
                    k * (a.y - b.y - (holder->switchRoot.y - r->switchRoot.y)),
                    k * (a.z - b.z - (holder->switchRoot.z - r->switchRoot.z)), 0.0f);
        if (mirror)
            off.x = -off.x;
        r->carryOffset = off;
        r->carryState = 1;
        // The frame just played is taken off the blend, so the fade ends within the time that is
        // left; a blend no longer than one step is over at once.
        r->carryBlend -= dt;
        if (r->carryBlend <= 0.0f)
            r->carryState = 0;
    }
    // The weight falls linearly from 1 to 0 in mixer time. With 0.18 seconds of blend left, 0.09
    // seconds after carryStart gives 1 - 0.5 = 0.5, so half the offset is still added to the
    // holder's position.
    if (r->carryState) {
        // A zero blend length has nothing left to fade.
        const float f = r->carryBlend > 0.0f ? 1.0f - (r->skinModel.GetMixer()->time - r->carryStart) / r->carryBlend
                                             : 0.0f;
        if (f > 0.0f) {
            const Vector4 d = MKSkinAlongAxes(a1, a2, f * r->carryOffset.x, f * r->carryOffset.y);
            pos.x += d.x;
            pos.y += d.y;
            pos.z += d.z + f * r->carryOffset.z;
        } else {
            r->carryState = 0;
        }
    }
    MKModelSetPosition(model, &pos);
    // Position and correction are those of the holder's last update, so the holder has to be
    // updated first for the two to show the same frame.
    r->correction = holder->correction;
}

// Advances the pose, then turns bone 0's horizontal travel into a move of the engine model and
// rebuilds correction from the new root. Returns 1 for a frozen character, and 0 without a usable
// character or when the mixer is idle and no update was asked for. Zero frames always get past the
// idle check.
int MKSkinUpdateModel(int model, int frames)
{
    MKModel *m = model ? MKModelGetRecord(model) : nullptr;
    if (!m || (m->flags & MK_MODEL_FREE))
        return 0;
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r || !r->created)
        return 0;
    if (r->state & (MK_SKIN_FREED | MK_SKIN_FROZEN))
        return 1;
    SkMixer *mixer = r->skinModel.GetMixer();
    if (frames && !mixer->IsBusy() && !r->needsUpdate)
        return 0;
    // The scaled count is cut to whole frames: 3 frames at a scaleWord of 0.5 give 1, and 1 frame
    // gives 0, which leaves dt at 0 and the model in place.
    const int n = (int)((float)frames * m->scaleWord);
    const float dt = (float)n * r->timeStep;
    bool rootOnly = false;
    if (r->catchUp) {
        // With catch-up on, a hidden model gets a root-only update, and its frame count is kept
        // for MKSkinCatchUp. A visible one clears the count, since its pose is complete.
        rootOnly = (m->flags & MK_MODEL_HIDDEN) != 0;
        r->pendingFrames = rootOnly ? (uint32_t)n : 0;
    }
    r->needsUpdate = 0;
    // The root position and remaining time must be read before the update; the travel and the wrap
    // test below compare them with the values after it.
    SkVec3 t0 = MKSkinRootTranslation(r);
    const float r0 = mixer->RemainingTime();
    r->skinModel.Update(dt, rootOnly);
    const float r1 = mixer->RemainingTime();
    SkVec3 t1 = MKSkinRootTranslation(r);
    // Remaining time that rises means the cycle wrapped or changed, so the root has jumped and the
    // difference is not travel. A root going from y = 1.2 at the end to 0.05 at the start would
    // throw the model back by 115 engine units. The frame's move is dropped instead.
    const bool skip = r1 > r0 || n == 0;
    const int mirror = MKSkinMirrorOf(m);
    Vector4 a1, a2;
    MKModelGetAxes(model, &a1, &a2);
    if (!(m->flags & MK_MODEL_REFERENCE)) {
        if (mirror) {
            t0.x = -t0.x;
            t1.x = -t1.x;
        }
        r->correction = MKIdentityMatrix;
        // Cancels the root's horizontal offset in the mesh, and does so even when the move is
        // skipped or moveModel is off. The z entry stays 0, so the root's height remains part of
        // the pose.
        r->correction.m[12] = -t1.x * MK_SKIN_ENGINE_SCALE;
        r->correction.m[13] = -t1.y * MK_SKIN_ENGINE_SCALE;
        if (!skip && r->moveModel)
            MKSkinMoveAlongAxes(model, t1.x - t0.x, t1.y - t0.y);
    } else {
        MKSkinFollowHolder(r, model, m, dt, a1, a2, mirror);
    }
    SkSkeleton *s = r->skinModel.GetSkeleton();
    if (s && s->GetBoneCount()) {
        MKMatrix bone, world, full;
        MKSkinGetBoneMatrix(s->GetBone(0), &bone, mirror);
        MKModelGetMatrix(model, &world);
        // correction comes first in the product: it works in model space, before the model's
        // rotation and position. The bind-pose sphere centre goes through bone 0's skin matrix and
        // then through this product.
        MKMatrixMultiply(&full, &r->correction, &world);
        const Vector4 centre(m->sphere.x, m->sphere.y, m->sphere.z, 1.0f);
        Vector4 p, q;
        MKTransformPoint4(&p, &bone, &centre);
        // Restores a point's w, so that the second transform applies its translation in full.
        p.w = 1.0f;
        MKTransformPoint4(&q, &full, &p);
        r->worldSphere[0] = q.x;
        r->worldSphere[1] = q.y;
        r->worldSphere[2] = q.z;
        r->worldSphere[3] = q.w;
    }
    MKSkinRigStep(model, r, n);
    return 1;
}

int MKSkinCatchUp(int model)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    if (r->catchUp && r->pendingFrames) {
        const uint32_t frames = r->pendingFrames;
        // Winds the mixer back by the waiting time, so that the replay covers it again instead of
        // running ahead: 5 frames at 0.02 are 0.1 seconds.
        r->skinModel.GetMixer()->time -= (float)frames * r->timeStep;
        r->pendingFrames = 0;
        MKSkinUpdateModel(model, (int)frames);
        // Cleared again because MKSkinUpdateModel stores a new count when the model is still
        // hidden, and the next draw would replay the same frames.
        r->pendingFrames = 0;
    }
    return 1;
}

/* ---- Bones and matrices ------------------------------------------------------------------ */

int MKSkinGetBoneByName(int model, const char *name)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    SkSkeleton *s = r->created ? r->skinModel.GetSkeleton() : nullptr;
    if (!s) {
        MKPrintf(3, "MKSkinGetBoneByName error getting bone %s on model %d\n", name, model);
        return 0;
    }
    for (int b = 0; b < s->GetBoneCount() && b < 0xFFFF; b++)
        if (!strcmp(s->GetBone(b)->GetCoreBone()->GetName(), name))
            return (MKSkinIndexOf(r) << 16) | (b + 1);
    return 0;
}

// Undoes the packing: 196613 gives record 3 and bone 5 - 1 = 4. The record and the bone range are
// looked up afresh on each call, so a handle whose character has been freed gives null instead of
// a stale pointer.
SkBone *MKSkinBoneFromHandle(int bone)
{
    MKSkinModelRecord *r = MKSkinGetRecord(bone >> 16);
    const int id = (bone & 0xFFFF) - 1;
    if (!r || (r->state & MK_SKIN_FREED) || !r->created || id < 0)
        return nullptr;
    SkSkeleton *s = r->skinModel.GetSkeleton();
    return s && id < s->GetBoneCount() ? s->GetBone(id) : nullptr;
}

/** Turns a skeleton-space bone transform into engine space: the skeleton's z runs the other way,
 *  and a mirrored model has its x turned over too. */
static void MKSkinToEngineSpace(MKMatrix *out, int mirror)
{
    // Negating the z row and the z column turns the transform into one between spaces with z
    // reversed. m[10] lies in both, so its two sign changes cancel and it is not listed.
    out->m[15] = 1.0f;
    out->m[2] = -out->m[2];
    out->m[6] = -out->m[6];
    out->m[8] = -out->m[8];
    out->m[9] = -out->m[9];
    out->m[14] = -out->m[14];
    // Only the x column is negated, not the x row, so the result also reflects the mesh instead of
    // merely re-expressing the same transform.
    if (mirror)
        for (int row = 0; row < 4; row++)
            out->m[row * 4] = -out->m[row * 4];
}

void MKSkinGetBoneMatrix(SkBone *bone, MKMatrix *out, int mirror)
{
    if (!bone) {
        MKCameraCopyMatrix(out->m);
        return;
    }
    const SkRotMatrix &r = bone->GetSkinMatrix();
    const SkVec3 &t = bone->GetSkinTranslation();
    for (int row = 0; row < 3; row++) {
        // Transposed on the way out: the engine matrix keeps its translation in m[12] to m[14] and
        // multiplies points as rows. MKSkinGetEntryMatrix copies the rotation without this swap.
        for (int c = 0; c < 3; c++)
            out->m[row * 4 + c] = r.m[c][row];
        out->m[row * 4 + 3] = 0.0f;
    }
    out->m[12] = t.x * MK_SKIN_ENGINE_SCALE;
    out->m[13] = t.y * MK_SKIN_ENGINE_SCALE;
    out->m[14] = t.z * MK_SKIN_ENGINE_SCALE;
    MKSkinToEngineSpace(out, mirror);
}

int MKSkinGetBoneMatrices(const MKModel *model, int count, const int *bones, MKMatrix *out)
{
    // Without a character, or for an entry the table lacks, the skin stays where it was modelled.
    for (int i = 0; i < count; i++)
        out[i] = MKIdentityMatrix;
    // The table starts with 8 bytes of header, so a smaller one has no record number or entry
    // count to read.
    if (!model || !model->nodeNames || model->nodeNameSize < 8)
        return 1;
    MKSkinModelRecord *r = MKSkinGetRecord((int)MKSkinBindingIndex(model));
    SkSkeleton *s = r && r->created && !(r->state & MK_SKIN_FREED) ? r->skinModel.GetSkeleton() : nullptr;
    if (!s)
        return 1;
    const int mirror = MKSkinMirrorOf(model);
    const uint32_t entries = MKSkinBindingCount(model);
    for (int i = 0; i < count; i++) {
        if (bones[i] < 0 || (uint32_t)bones[i] >= entries)
            continue;
        uint32_t word;
        // The bone word follows the 128-byte name inside each 132-byte entry, after the 8-byte
        // header: entry 2 has its word at 8 + 264 + 128 = 400. A word of 5 means bone 4.
        memcpy(&word, model->nodeNames + 8 + (size_t)MK_SKIN_NODE_ENTRY * bones[i] + MK_SKIN_NODE_NAME, 4);
        SkBone *bone = word && (int)word <= s->GetBoneCount() ? s->GetBone((int)word - 1) : nullptr;
        MKSkinGetBoneMatrix(bone, &out[i], mirror);
    }
    return 1;
}

// Meant for many points on one bone: the matrix is fetched when the handle changes and reused
// after that. mode is passed on as the mirror flag. A handle of 0 is never treated as cached.
int MKSkinTransformByBone(Vector4 *out, const Vector4 *point, int bone, int mode)
{
    if (!mk_boneCacheHandle || bone != mk_boneCacheHandle) {
        MKSkinGetBoneMatrix(MKSkinBoneFromHandle(bone), &mk_boneCacheMatrix, mode);
        mk_boneCacheHandle = bone;
    }
    const Vector4 p(point->x, point->y, point->z, 1.0f);
    MKTransformPoint4(out, &mk_boneCacheMatrix, &p);
    return 1;
}

int MKSkinGetWorldMatrix(int model, MKMatrix *matrix)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    // matrix is both input and output, so the product is built aside before it is copied back.
    MKMatrix product;
    MKMatrixMultiply(&product, &r->correction, matrix);
    *matrix = product;
    return 1;
}

int MKSkinGetCorrection(int model, float *out)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    memcpy(out, r->correction.m, sizeof(r->correction.m));
    return 1;
}

/* ---- Bounds ------------------------------------------------------------------------------ */

int MKSkinGetBoundingSphere(int model, float *sphere)
{
    MKSkinModelRecord *r = model ? MKSkinRecordOf(model) : nullptr;
    if (!r)
        return 0;
    memcpy(sphere, r->worldSphere, sizeof(r->worldSphere));
    return 1;
}

// Measures bone origins only, not mesh vertices, and adds 2 units of margin. Without a usable
// model, character or skeleton, sphere and box are left untouched.
void MKSkinComputeBounds(int model, int index, float *sphere, float *box)
{
    if (!model) {
        MKPrintf(3, "SkModel %d being used with 0 MKHandle\n", index);
        return;
    }
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    MKModel *m = MKModelGetRecord(model);
    SkSkeleton *s = r && r->created ? r->skinModel.GetSkeleton() : nullptr;
    if (!m || !s || !s->GetBoneCount())
        return;
    MKMatrix world;
    MKModelGetMatrix(model, &world);
    const int mirror = MKSkinMirrorOf(m);
    float lo[3] = {1e20f, 1e20f, 1e20f}, hi[3] = {-1e20f, -1e20f, -1e20f};
    for (int b = 0; b < s->GetBoneCount(); b++) {
        const Vector4 v = MKSkinToModelSpace(s->GetBone(b)->GetTranslationAbsolute(), mirror);
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; k++) {
            // Projects each bone onto the three rows of the world matrix; the loop below adds the
            // same rows, weighted by the midpoints, to bring the centre back to model space. The
            // round trip is exact only while the rows are perpendicular and of unit length.
            const float d = p[0] * world.m[k * 4] + p[1] * world.m[k * 4 + 1] + p[2] * world.m[k * 4 + 2];
            lo[k] = d < lo[k] ? d : lo[k];
            hi[k] = d > hi[k] ? d : hi[k];
        }
    }
    Vector4 c(0, 0, 0, 1.0f);
    float half[3];
    for (int k = 0; k < 3; k++) {
        // An extent from -30 to 50 gives a midpoint of 10 and a half size of 40.
        const float mid = 0.5f * (lo[k] + hi[k]);
        half[k] = 0.5f * (hi[k] - lo[k]);
        c.x += mid * world.m[k * 4];
        c.y += mid * world.m[k * 4 + 1];
        c.z += mid * world.m[k * 4 + 2];
    }
    MKMatrix full;
    MKMatrixMultiply(&full, &r->correction, &world);
    Vector4 w;
    MKTransformPoint4(&w, &full, &c);
    sphere[0] = w.x;
    sphere[1] = w.y;
    sphere[2] = w.z;
    // Half the box's diagonal plus the margin: half sizes 30, 40 and 120 give 130 + 2 = 132.
    sphere[3] = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]) + 2.0f;
    box[0] = w.x;
    box[1] = w.y;
    box[2] = half[0] + 2.0f;
    box[3] = half[1] + 2.0f;
}

// For a live character the bounds are worked out afresh on each call and stored in the record
// before being copied out, so they follow the current pose.
int MKSkinGetBounds(int model, float *sphere, float *box)
{
    if (!model || !MKModelGetRecord(model))
        return 0;
    MKModel *m = MKSkinBoundModel(model);
    MKSkinModelRecord *r = m ? MKSkinLiveRecordOf(model) : nullptr;
    if (r) {
        MKSkinComputeBounds(model, (int)MKSkinBindingIndex(m), r->localSphere, r->localBox);
        r->boundsValid = 1;
        memcpy(sphere, r->localSphere, sizeof(r->localSphere));
        memcpy(box, r->localBox, sizeof(r->localBox));
        return 1;
    }
    Vector4 s;
    MKModelGetBoundingSphere(model, &s, 1);
    sphere[0] = s.x;
    sphere[1] = s.y;
    sphere[2] = s.z;
    sphere[3] = s.w;
    box[0] = s.x;
    box[1] = s.y;
    box[2] = s.w;
    box[3] = s.w;
    return 1;
}

/* ---- Animation table queries ------------------------------------------------------------- */

int MKSkinClearAnimations(int model)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    // Only this character's pointers are cleared. The animations themselves are not destroyed, and
    // a clone keeps its own copy of the table.
    memset(r->coreModel.animations, 0, sizeof(r->coreModel.animations));
    r->coreModel.animationCount = 0;
    return 1;
}

// Ids run from 1 to the animation count; anything outside gives null, and so does an id whose
// table place is empty.
SkCoreAnimation *MKSkinGetAnimation(int model, int id)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r || id <= 0 || id > r->coreModel.GetAnimationCount())
        return nullptr;
    return r->coreModel.animations[id - 1];
}

float MKSkinGetAnimDurationById(int model, int id)
{
    if (!MKSkinRecordOf(model))
        return 0.0f;
    SkCoreAnimation *a = MKSkinGetAnimation(model, id);
    return a ? a->GetDuration() : 1.0f;
}

float MKSkinActionTimeLeft(int model)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    SkAnimationAction *last = r ? r->skinModel.GetMixer()->actionsTail : nullptr;
    if (!last || !last->coreAnimation)
        return 0.0f;
    return last->coreAnimation->GetDuration() - last->time;
}

int MKSkinGetTrackCount(int model, int id)
{
    SkCoreAnimation *a = MKSkinGetAnimation(model, id);
    return a ? a->TrackCount() : 0;
}

int MKSkinResetAnimCounter(int model)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    r->animCounter = 0;
    return 1;
}

// Tells the next automatic id without reserving it: the counter does not change.
int MKSkinGetAnimCounterNext(int model)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    return r ? (int)r->animCounter + 1 : 0;
}

// Loads the whole animation only to read its duration and deletes it again; it is not added to any
// character.
float MKSkinGetAnimationFileDuration(const char *fileName)
{
    SkCoreAnimation *a = MKSkinNewAnimationFromFile(fileName);
    if (!a)
        return -1.0f;
    const float duration = a->GetDuration();
    delete a;
    return duration;
}

/* ---- Entry matrix and root position ------------------------------------------------------ */

int MKSkinGetEntryMatrix(int model, int entry, MKMatrix *out)
{
    *out = MKIdentityMatrix;
    MKModel *m = MKSkinBoundModel(model);
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!m || !r || entry < 0 || (uint32_t)entry >= MKSkinBindingCount(m))
        return 0;
    uint32_t word;
    memcpy(&word, m->nodeNames + 8 + (size_t)MK_SKIN_NODE_ENTRY * entry + MK_SKIN_NODE_NAME, 4);
    SkSkeleton *s = r->skinModel.GetSkeleton();
    SkBone *bone = s && word && (int)word <= s->GetBoneCount() ? s->GetBone((int)word - 1) : nullptr;
    // An entry without a bone still counts as success, with the identity set at the top as its
    // result.
    if (!bone)
        return 1;
    const SkRotMatrix &rot = bone->GetSkinMatrix();
    const SkVec3 &t = bone->GetSkinTranslation();
    for (int row = 0; row < 3; row++) {
        for (int c = 0; c < 3; c++)
            out->m[row * 4 + c] = rot.m[row][c];
        out->m[row * 4 + 3] = 0.0f;
    }
    out->m[12] = t.x;
    out->m[13] = t.y;
    out->m[14] = t.z;
    // Uses the model's own mirror flag, where MKSkinGetBoneMatrices follows a link to its source
    // through MKSkinMirrorOf.
    MKSkinToEngineSpace(out, m->mirrored != 0);
    return 1;
}

int MKSkinGetRootPosition(int model, float *out)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    Vector4 pos;
    MKModelGetPosition(model, &pos);
    out[0] = pos.x;
    out[1] = pos.y;
    // Only z is taken, so the mirror flag makes no difference here. A root at z = 0.9 gives -90.
    out[2] = MKSkinToModelSpace(MKSkinRootTranslation(r), 0).z;
    out[3] = pos.w;
    return 1;
}
