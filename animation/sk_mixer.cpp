/** @file sk_mixer.cpp The mixer: cycles, actions, sampled poses and posing the skeleton. */
#include "animation/sk_mixer.h"

#include "animation/sk_alloc.h"
#include "animation/sk_animation.h"
#include "animation/sk_bone.h"
#include "animation/sk_error.h"
#include "animation/sk_model.h"
#include "animation/sk_skeleton.h"
#include "animation/sk_track.h"

/* ---- Cycles and actions ---------------------------------------------------------------------- */

bool SkAnimation::Create(SkCoreAnimation *core)
{
    if (!core) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "animation");
        return false;
    }
    coreAnimation = core;
    return true;
}

// Takes a cycle off the mixer's shared clock and gives it its own time at the same relative
// position. With an own duration of 2, d = 4 and t = 1, the factor is 0.5 and the time 0.5, a
// quarter of the way in both.
void SkAnimationCycle::MakeAsync(float t, float d)
{
    // A cycle that already runs on its own clock keeps its time and speed.
    if (state == SK_STATE_ASYNC)
        return;
    state = SK_STATE_ASYNC;
    // Without a shared duration there is no position to carry over, so the cycle starts at 0 at
    // normal speed.
    if (d == 0.0f) {
        timeFactor = 1.0f;
        time = 0.0f;
    } else {
        timeFactor = coreAnimation->duration / d;
        time = t * timeFactor;
    }
}

// Moves the weight towards its target and returns false once it has arrived at 0, which tells
// AdvanceTime to remove the cycle.
bool SkAnimationCycle::Update(float dt)
{
    // Also covers a delay of 0, which would otherwise be divided by below.
    if (delay <= dt) {
        weight = targetWeight;
        delay = 0.0f;
        if (weight == 0.0f)
            return false;
    } else {
        // Shrinking the delay along with the step keeps the ramp straight. From 0 to 1 with delay
        // 1 and dt 0.25, the weight is 0.25, then f = 0.25 / 0.75 brings it to 0.5.
        float f = dt / delay;
        weight = (1.0f - f) * weight + f * targetWeight;
        delay -= dt;
    }
    if (state == SK_STATE_ASYNC) {
        time += dt * timeFactor;
        // The cycle holds its last pose at the end and does not wrap round.
        if (time >= coreAnimation->duration)
            time = coreAnimation->duration;
    }
    return true;
}

void SkAnimationAction::Start(float in, float out)
{
    fadeIn = in;
    fadeOut = out;
    weight = 0.0f;
    time = 0.0f;
    state = SK_STATE_IN;
}

/* The states follow one another within one update, so the weight depends on the time alone. */
bool SkAnimationAction::Update(float dt)
{
    float length = coreAnimation->duration;
    time += dt * timeFactor;
    if (state == SK_STATE_IN) {
        // A fadeIn of 0 skips this branch, so it is never a divisor for a time that starts at 0
        // and runs forwards.
        if (time < fadeIn) {
            weight = time / fadeIn;
            return true;
        }
        state = SK_STATE_STEADY;
        weight = 1.0f;
    }
    if (state == SK_STATE_STEADY) {
        if (time < length - fadeOut)
            return true;
        state = SK_STATE_OUT;
    }
    // Must come before the division: with a fadeOut of 0 the fading state is entered once time has
    // reached length, and returns here.
    if (time >= length) {
        weight = 0.0f;
        return false;
    }
    // With length 2 and fadeOut 0.5, the weight at time 1.75 is 0.5.
    weight = (length - time) / fadeOut;
    return true;
}

/* ---- Sampled poses --------------------------------------------------------------------------- */

bool SkPoseSampleInto(SkPoseNode &chain, SkCoreAnimation &animation, float time)
{
    // Adds one entry for each track in track order. If memory runs out, the entries made so far
    // stay in the chain, and SkPoseClearChain frees them.
    for (SkCoreBaseTrack *t = animation.tracksHead; t; t = t->next) {
        SkPoseEntry *entry = SkNew<SkPoseEntry>();
        if (!entry) {
            SK_ERROR(SK_ERROR_MEMORY, "pose entry");
            return false;
        }
        entry->boneId = t->boneId;
        t->SampleAt(time, entry->translation, entry->rotation);
        SkListAppend(chain.head, chain.tail, entry);
    }
    return true;
}

void SkPoseClearChain(SkPoseNode &chain)
{
    SkPoseEntry *e = chain.head;
    while (e) {
        // Read before the entry is deleted.
        SkPoseEntry *next = e->next;
        SkDelete(e);
        e = next;
    }
    chain.head = chain.tail = 0;
}

/* ---- Mixer ----------------------------------------------------------------------------------- */

SkMixer::SkMixer()
    : model(0), idCount(SK_MIXER_IDS), actionsHead(0), actionsTail(0), cyclesHead(0), cyclesTail(0), posesHead(0),
      posesTail(0), actionMask(0), cycleMask(0), nodeMask(0), time(0.0f), duration(0.0f)
{
    for (SkAnimation *&a : cycleById)
        a = 0;
}

SkMixer::~SkMixer()
{
    Destroy();
}

bool SkMixer::Create(SkModel *owner)
{
    if (!owner || !owner->coreModel) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "model");
        return false;
    }
    model = owner;
    idCount = SK_MIXER_IDS;
    for (SkAnimation *&a : cycleById)
        a = 0;
    time = duration = 0.0f;
    return true;
}

// Actions and cycles go through their remove functions, so each gives back its use of the core
// animation.
void SkMixer::Destroy()
{
    ClearActions();
    while (cyclesHead)
        RemoveCycle(cyclesHead, 0);
    ClearPoses();
    model = 0;
}

/* Takes the lowest free slot of a pool and gives it a fresh object; 0 when all are in use. */
template <typename T>
static T *TakeFromPool(T *pool, uint32_t &mask)
{
    for (int i = 0; i < SK_MIXER_POOL; i++) {
        // Bit i of the mask is set while slot i is in use.
        if (!(mask & (1u << i))) {
            mask |= 1u << i;
            // Wipes what the slot's last user left, such as its weight, state and links.
            pool[i] = T();
            return &pool[i];
        }
    }
    return 0;
}

SkAnimationCycle *SkMixer::TakeCycle()
{
    return TakeFromPool(cyclePool, cycleMask);
}

SkAnimationAction *SkMixer::TakeAction()
{
    return TakeFromPool(actionPool, actionMask);
}

SkPoseNode *SkMixer::TakePoseNode()
{
    return TakeFromPool(nodePool, nodeMask);
}

// previous must be the cycle directly before this one in the list, or 0 when it is the head;
// otherwise the list loses members.
void SkMixer::RemoveCycle(SkAnimationCycle *cycle, SkAnimationCycle *previous)
{
    if (previous)
        previous->next = cycle->next;
    else
        cyclesHead = cycle->next;
    if (cyclesTail == cycle)
        cyclesTail = previous;
    /* A slot may not stay recorded for an id once it is free for another cycle. */
    for (SkAnimation *&a : cycleById)
        if (a == cycle)
            a = 0;
    // Balances the AddUse made in PlayCycle.
    if (cycle->coreAnimation)
        cycle->coreAnimation->DropUse();
    cycle->Release();
    // The distance from the start of the pool is the slot number, so the cycle must come from
    // cyclePool.
    cycleMask &= ~(1u << (cycle - cyclePool));
}

// Works like RemoveCycle with its own list and pool; no id table needs clearing, because actions
// are not recorded by id.
void SkMixer::RemoveAction(SkAnimationAction *action, SkAnimationAction *previous)
{
    if (previous)
        previous->next = action->next;
    else
        actionsHead = action->next;
    if (actionsTail == action)
        actionsTail = previous;
    if (action->coreAnimation)
        action->coreAnimation->DropUse();
    action->Release();
    actionMask &= ~(1u << (action - actionPool));
}

SkCoreAnimation *SkMixer::AnimationOf(int id) const
{
    if (!model || !model->coreModel)
        return 0;
    return model->coreModel->GetAnimation(id);
}

// Retargets the cycle already recorded for the id, or takes a new one from the pool. The weight is
// reached over delay as AdvanceTime runs.
bool SkMixer::PlayCycle(int id, float weight, float delay)
{
    if (id < 0 || id >= SK_MIXER_IDS) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "animation id");
        return false;
    }
    SkAnimation *playing = cycleById[id];
    if (playing) {
        if (playing->type != SK_ANIMATION_CYCLE) {
            SK_ERROR(SK_ERROR_ANIMATION_TYPE, "not a cycle");
            return false;
        }
        // The id is freed at once although the cycle stays in the list while it fades. Playing the
        // id again therefore takes a second slot, and the two can overlap.
        if (weight == 0.0f)
            cycleById[id] = 0;
        static_cast<SkAnimationCycle *>(playing)->SetTarget(weight, delay);
        return true;
    }
    // Stopping what does not play counts as success and uses no slot.
    if (weight == 0.0f)
        return true;
    SkCoreAnimation *core = AnimationOf(id);
    if (!core)
        return false;
    SkAnimationCycle *cycle = TakeCycle();
    // Cycles still fading out hold their slots too, so the pool can be full while few ids are
    // recorded.
    if (!cycle) {
        SK_ERROR(SK_ERROR_MEMORY, "cycle pool");
        return false;
    }
    cycle->Create(core);
    cycleById[id] = cycle;
    SkListAppend(cyclesHead, cyclesTail, cycle);
    core->AddUse();
    cycle->SetTarget(weight, delay);
    return true;
}

bool SkMixer::PlayCycleFromStart(int id, float weight, float delay)
{
    if (!PlayCycle(id, weight, delay))
        return false;
    // No cycle is recorded after a weight of 0, hence the test. Passing a duration of 0 makes
    // MakeAsync begin at time 0.
    if (cycleById[id])
        static_cast<SkAnimationCycle *>(cycleById[id])->MakeAsync(0.0f, 0.0f);
    return true;
}

// Fades the cycle out over delay; with a delay of 0 it goes at the next AdvanceTime.
bool SkMixer::StopCycle(int id, float delay)
{
    if (id < 0 || id >= SK_MIXER_IDS) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "animation id");
        return false;
    }
    SkAnimation *playing = cycleById[id];
    if (!playing)
        return true;
    if (playing->type != SK_ANIMATION_CYCLE) {
        SK_ERROR(SK_ERROR_ANIMATION_TYPE, "not a cycle");
        return false;
    }
    SkAnimationCycle *cycle = static_cast<SkAnimationCycle *>(playing);
    cycleById[id] = 0;
    // Leaving the shared clock keeps the cycle moving from its present position, while its falling
    // weight no longer affects the common duration.
    cycle->MakeAsync(time, duration);
    cycle->SetTarget(0.0f, delay);
    return true;
}

// Each call takes a new slot, so the same animation can run as several overlapping actions. They
// end by themselves when their time runs out.
bool SkMixer::PlayAction(int id, float fadeIn, float fadeOut)
{
    if (id < 0 || id >= SK_MIXER_IDS) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "animation id");
        return false;
    }
    SkCoreAnimation *core = AnimationOf(id);
    if (!core)
        return false;
    SkAnimationAction *action = TakeAction();
    if (!action) {
        SK_ERROR(SK_ERROR_MEMORY, "action pool");
        return false;
    }
    action->Create(core);
    SkListAppend(actionsHead, actionsTail, action);
    /* Counted like a cycle, since removing it gives the use back. */
    core->AddUse();
    action->Start(fadeIn, fadeOut);
    return true;
}

// Moves the shared clock, then the actions, then the cycles, and last works out the common
// duration the next update will use.
bool SkMixer::AdvanceTime(float dt)
{
    // Taken before finished actions are removed, so the update in which the last action ends still
    // returns true.
    bool hadActions = actionsHead != 0;
    if (duration != 0.0f) {
        time += dt;
        // The shared clock stops at the end and does not wrap round.
        if (time > duration)
            time = duration;
    }
    SkAnimationAction *previousAction = 0;
    for (SkAnimationAction *a = actionsHead; a;) {
        // Fetched first, since Update may lead to the action's removal. previousAction moves on
        // just past actions that stay, as RemoveAction requires.
        SkAnimationAction *next = a->next;
        if (a->Update(dt))
            previousAction = a;
        else
            RemoveAction(a, previousAction);
        a = next;
    }
    float weights = 0.0f, durations = 0.0f;
    SkAnimationCycle *previousCycle = 0;
    for (SkAnimationCycle *c = cyclesHead; c;) {
        SkAnimationCycle *next = c->next;
        if (c->Update(dt)) {
            previousCycle = c;
            // Cycles on their own clock have no say in the common duration.
            if (c->state == SK_STATE_SYNC) {
                weights += c->weight;
                durations += c->weight * c->coreAnimation->duration;
            }
        } else {
            RemoveCycle(c, previousCycle);
        }
        c = next;
    }
    // An average of the durations by weight: durations 2 and 4 with weights 1 and 3 give 14 / 4 =
    // 3.5. It is 0 when no synchronised cycle has weight.
    duration = weights > 0.0f ? durations / weights : 0.0f;
    return hadActions || posesHead || duration != 0.0f;
}

/* Adds a track relative to its first key: the key's translation gives way to the rest's. */
static void BlendRelative(SkBone *bone, SkCoreBaseTrack *track, float time, float weight)
{
    SkVec3 t;
    SkRotQuat r;
    SkTrackKey first;
    // Both the sample and the first key are needed; without either, the bone gets nothing from
    // this track.
    if (!track->SampleAt(time, t, r) || !track->GetKey(0, first))
        return;
    // With a first key at x = 10, a sample at 12 and a rest position of 1, the result is 3. The
    // rotation is used as sampled.
    t.Sub(first.translation);
    t.Add(bone->coreBone->translation);
    bone->BlendLayer(weight, t, r);
}

/* Scales an additive pose by w: translation times w, rotation from identity towards r by w. */
static void ScaleAdditive(SkVec3 &t, SkRotQuat &r, float w)
{
    t.Scale(w);
    // Starts as the identity, so a weight of 0 gives no turn and a weight of 1 the full one.
    SkRotQuat scaled;
    scaled.Blend(w, r);
    r = scaled;
}

// Builds the pose in two committed layers: actions and sampled poses, then cycles. Track and entry
// bone ids outside the skeleton are skipped, so an animation made for more bones can still play.
// The absolute pose comes last, because blending uses the same fields.
void SkMixer::PoseSkeleton(bool rootOnly)
{
    SkSkeleton *skeleton = model ? model->skeleton : 0;
    if (!skeleton)
        return;
    skeleton->ClearWeights();
    int n = skeleton->boneCount;

    SkCoreBaseTrack *remembered = 0;
    SkAnimation *rememberedBy = 0;
    for (SkAnimationAction *a = actionsHead; a; a = a->next) {
        for (SkCoreBaseTrack *t = a->coreAnimation->tracksHead; t; t = t->next) {
            if (t->boneId < 0 || t->boneId >= n)
                continue;
            SkBone *bone = skeleton->bones[t->boneId];
            SkVec3 tt;
            SkRotQuat rr;
            if (t->mode == SK_TRACK_MODE_PLAIN) {
                if (t->SampleAt(a->time, tt, rr))
                    bone->BlendLayer(a->weight, tt, rr);
            } else if (t->mode == SK_TRACK_MODE_ADDITIVE) {
                if (t->SampleAt(a->time, tt, rr)) {
                    // An additive track needs a pose to sit on. On an untouched bone it is
                    // combined with the rest pose and blended in at the action's weight; otherwise
                    // the offset itself is scaled by that weight and added.
                    if (bone->layerWeight == 0.0f) {
                        SkVec3 t0 = bone->coreBone->translation;
                        t0.Add(tt);
                        SkRotQuat r0;
                        SkRotQuat::Product(r0, bone->coreBone->rotation, rr);
                        bone->BlendLayer(a->weight, t0, r0);
                    } else {
                        ScaleAdditive(tt, rr, a->weight);
                        bone->AddLayer(tt, rr);
                    }
                }
            } else {
                // Put off until the other tracks are blended; if several turn up, the last one met
                // is used.
                remembered = t;
                rememberedBy = a;
            }
            // Ends after the first track with a valid bone id; skipped tracks do not count.
            if (rootOnly)
                break;
        }
    }
    if (remembered)
        BlendRelative(skeleton->bones[remembered->boneId], remembered, rememberedBy->time, rememberedBy->weight);

    for (SkPoseNode *node = posesHead; node; node = node->next) {
        if (node->weight == 0.0f)
            continue;
        for (SkPoseEntry *e = node->head; e; e = e->next) {
            if (e->boneId < 0 || e->boneId >= n)
                continue;
            SkBone *bone = skeleton->bones[e->boneId];
            SkVec3 tt = e->translation;
            SkRotQuat rr = e->rotation;
            ScaleAdditive(tt, rr, node->weight);
            // The node's weight has already scaled the offset, so the layer gets weight 1. After
            // the commit such a bone leaves no room for cycles.
            if (bone->layerWeight == 0.0f) {
                tt.Add(bone->coreBone->translation);
                SkRotQuat r0;
                SkRotQuat::Product(r0, bone->coreBone->rotation, rr);
                bone->BlendLayer(1.0f, tt, r0);
            } else {
                bone->AddLayer(tt, rr);
            }
        }
    }
    // Must precede the cycles: it fixes how much weight remains for them and empties the layer.
    skeleton->CommitLayer();

    remembered = 0;
    rememberedBy = 0;
    float rememberedTime = 0.0f;
    for (SkAnimationCycle *c = cyclesHead; c; c = c->next) {
        SkCoreAnimation *core = c->coreAnimation;
        bool sync = c->state == SK_STATE_SYNC;
        float at = c->time;
        // Synchronised cycles share a relative position, so clips of different lengths stay in
        // step. At time 1.75 of 3.5, a clip of length 2 is sampled at 1. A shared duration of 0
        // samples the start and avoids the division.
        if (sync)
            at = duration != 0.0f ? time / duration * core->duration : 0.0f;
        for (SkCoreBaseTrack *t = core->tracksHead; t; t = t->next) {
            if (t->boneId < 0 || t->boneId >= n)
                continue;
            SkBone *bone = skeleton->bones[t->boneId];
            // Unlike in actions, additive tracks in cycles are treated as relative ones and put
            // off in the same way.
            if (t->mode == SK_TRACK_MODE_RELATIVE || t->mode == SK_TRACK_MODE_ADDITIVE) {
                remembered = t;
                rememberedBy = c;
                rememberedTime = at;
            } else {
                SkVec3 tt;
                SkRotQuat rr;
                if (t->SampleAt(at, tt, rr)) {
                    // The cycle's offset turns bone 0 as a whole: its position goes through the
                    // matrix of the same rotation, so path and facing stay aligned.
                    if (t->boneId == 0) {
                        rr.MulAssign(c->offsetRotation);
                        tt.MulMatrix(SkRotMatrix(c->offsetRotation));
                    }
                    // Cycles on their own clock pass false, so one that is fading out does not
                    // take over the x and y of a running cycle.
                    if (t->mode == SK_TRACK_MODE_HIP)
                        bone->BlendHipLayer(c->weight, tt, rr, sync);
                    else
                        bone->BlendLayer(c->weight, tt, rr);
                }
            }
            if (rootOnly)
                break;
        }
    }
    if (remembered)
        BlendRelative(skeleton->bones[remembered->boneId], remembered, rememberedTime, rememberedBy->weight);
    // Has to come before ComputePose, which overwrites the layer fields with absolute poses.
    skeleton->CommitLayer();
    skeleton->ComputePose(rootOnly);
}

// Once the shared clock has reached the duration, cycles alone do not count as busy, even if one
// is still fading.
bool SkMixer::IsBusy() const
{
    return actionsHead || posesHead || time != duration;
}

// StopCycle clears the ids, then the loop removes the cycles at once without waiting for a fade.
void SkMixer::StopAll()
{
    for (int id = 0; id < SK_MIXER_IDS; id++)
        StopCycle(id, 0.0f);
    while (cyclesHead)
        RemoveCycle(cyclesHead, 0);
    time = duration = 0.0f;
    ClearActions();
}

// Removes fading cycles as well, since it walks the list and not the id table.
void SkMixer::RemoveCyclesOf(SkCoreAnimation *animation)
{
    SkAnimationCycle *previous = 0;
    for (SkAnimationCycle *c = cyclesHead; c;) {
        SkAnimationCycle *next = c->next;
        if (c->coreAnimation == animation)
            RemoveCycle(c, previous);
        else
            previous = c;
        // previous is left alone after a removal, because the cycle before the gap now precedes
        // next.
        c = next;
    }
}

void SkMixer::RemoveActionsOf(SkCoreAnimation *animation)
{
    SkAnimationAction *previous = 0;
    for (SkAnimationAction *a = actionsHead; a;) {
        SkAnimationAction *next = a->next;
        if (a->coreAnimation == animation)
            RemoveAction(a, previous);
        else
            previous = a;
        a = next;
    }
}

void SkMixer::ClearActions()
{
    while (actionsHead)
        RemoveAction(actionsHead, 0);
}

// Unlinks the nodes but does not free the entries in their chains; that is SkPoseClearChain's
// work.
void SkMixer::ClearPoses()
{
    SkPoseNode *node = posesHead;
    while (node) {
        SkPoseNode *next = node->next;
        node->next = 0;
        // Nodes from outside the pool may be in the list; they have no mask bit and are just
        // unlinked.
        if (node >= nodePool && node < nodePool + SK_MIXER_POOL)
            nodeMask &= ~(1u << (node - nodePool));
        node = next;
    }
    posesHead = posesTail = 0;
}

// Links the node itself, not a copy, so it must stay valid until ClearPoses.
void SkMixer::AddPose(SkPoseNode *node)
{
    SkListAppend(posesHead, posesTail, node);
}

// Finds cycles that are fading out too, although their ids are no longer recorded.
bool SkMixer::HasCycleOf(SkCoreAnimation *animation) const
{
    for (SkAnimationCycle *c = cyclesHead; c; c = c->next)
        if (c->coreAnimation == animation)
            return true;
    return false;
}
