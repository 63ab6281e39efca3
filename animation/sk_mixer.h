/** @file sk_mixer.h The mixer: cycles and actions of a character, blended into its bones.
 *
 * Cycles loop in step: synchronised cycles share one clock whose period is the weighted mean of
 * their durations, so a walk and a run blended together keep their feet in step. Time does not
 * wrap; the mixer stops at the end of its duration and the caller decides what plays next.
 * Actions play once, fading in and out. Cycles, actions and sampled-pose nodes come from fixed
 * pools of 32 with occupancy masks, so an update never allocates.
 */
#pragma once

#include "animation/sk_maths.h"

#include <cstdint>

class SkCoreAnimation;
class SkCoreBaseTrack;
class SkModel;

#define SK_MIXER_IDS 64
#define SK_MIXER_POOL 32

enum {
    SK_ANIMATION_CYCLE = 1,
    SK_ANIMATION_ACTION = 3,
};

enum {
    SK_STATE_SYNC = 1,
    SK_STATE_ASYNC = 2,
    SK_STATE_IN = 3,
    SK_STATE_STEADY = 4,
    SK_STATE_OUT = 5,
};

/** What cycles and actions share. */
class SkAnimation {
public:
    explicit SkAnimation(uint32_t type_) : type(type_) {}
    virtual ~SkAnimation() = default;
    /** False with SK_ERROR_INVALID_HANDLE without an animation. */
    virtual bool Create(SkCoreAnimation *core);
    virtual void Release() { coreAnimation = 0; }

    SkCoreAnimation *coreAnimation = 0; ///< animation played
    uint32_t type;                      ///< SK_ANIMATION_*
    uint32_t state = 0;                 ///< SK_STATE_*
    float time = 0.0f;                  ///< seconds
    float timeFactor = 1.0f;            ///< playback speed
    float weight = 0.0f;                ///< current weight
};

/** A looping animation. */
class SkAnimationCycle : public SkAnimation {
public:
    SkAnimationCycle() : SkAnimation(SK_ANIMATION_CYCLE) { state = SK_STATE_SYNC; }
    void SetTarget(float w, float d)
    {
        targetWeight = w;
        delay = d;
    }
    /** Leaves the shared clock: from then on the cycle keeps its own time. */
    void MakeAsync(float t, float d);
    /** Moves the weight towards its target and an asynchronous cycle's time on; false once the
     *  cycle has faded out. */
    bool Update(float dt);
    void SetOffsetRotation(const SkRotQuat &q) { offsetRotation = q; }
    const SkRotQuat &GetOffsetRotation() const { return offsetRotation; }

    SkAnimationCycle *next = 0; ///< list link
    SkRotQuat offsetRotation;   ///< turn applied to bone 0
    float delay = 0.0f;         ///< seconds left to reach the target weight
    float targetWeight = 0.0f;  ///< weight aimed at
};

/** A one-shot animation. */
class SkAnimationAction : public SkAnimation {
public:
    SkAnimationAction() : SkAnimation(SK_ANIMATION_ACTION) {}
    void Start(float in, float out);
    /** Moves time on through fade-in, steady and fade-out; false once it has ended. */
    bool Update(float dt);

    SkAnimationAction *next = 0; ///< list link
    float fadeIn = 0.0f;         ///< seconds
    float fadeOut = 0.0f;        ///< seconds
};

/** One sampled bone state. */
struct SkPoseEntry {
    SkVec3 translation;    ///< sampled translation
    SkRotQuat rotation;    ///< sampled rotation
    int32_t boneId = -1;   ///< bone
    SkPoseEntry *next = 0; ///< chain link
};

/** A sampled pose blended in with the actions. */
struct SkPoseNode {
    SkPoseEntry *head = 0; ///< first entry
    SkPoseEntry *tail = 0; ///< last entry
    float weight = 0.0f;   ///< blend weight
    SkPoseNode *next = 0;  ///< list link
};

/** Appends one entry per track of an animation sampled at time; false when out of memory. */
bool SkPoseSampleInto(SkPoseNode &chain, SkCoreAnimation &animation, float time);
/** Frees a chain's entries. */
void SkPoseClearChain(SkPoseNode &chain);

/** Plays a model's animations. */
class SkMixer {
public:
    SkMixer();
    virtual ~SkMixer();

    /** False with SK_ERROR_INVALID_HANDLE without a model or core model. */
    bool Create(SkModel *owner);
    void Destroy();
    /** Blends animation id (0-based) in towards weight over delay seconds. */
    bool PlayCycle(int id, float weight, float delay);
    /** The same, the cycle starting from its beginning on its own clock. */
    bool PlayCycleFromStart(int id, float weight, float delay);
    bool StopCycle(int id, float delay);
    bool PlayAction(int id, float fadeIn, float fadeOut);
    /** Moves every animation on; false when nothing is left to play. */
    bool AdvanceTime(float dt);
    void PoseSkeleton(bool rootOnly);
    bool IsBusy() const;
    bool HasActions() const { return actionsHead != 0; }
    float RemainingTime() const { return duration - time; }
    void StopAll();
    void RemoveCyclesOf(SkCoreAnimation *animation);
    void RemoveActionsOf(SkCoreAnimation *animation);
    void ClearActions();
    void ClearPoses();
    void AddPose(SkPoseNode *node);
    bool HasCycleOf(SkCoreAnimation *animation) const;
    /** A free pose node from the pool, or 0. */
    SkPoseNode *TakePoseNode();

    SkModel *model;                               ///< owner
    SkAnimation *cycleById[SK_MIXER_IDS];         ///< cycle playing each animation id
    int32_t idCount;                              ///< SK_MIXER_IDS
    SkAnimationAction *actionsHead, *actionsTail; ///< actions
    SkAnimationCycle *cyclesHead, *cyclesTail;    ///< cycles
    SkPoseNode *posesHead, *posesTail;            ///< sampled poses
    SkAnimationAction actionPool[SK_MIXER_POOL];  ///< action slots
    uint32_t actionMask;                          ///< action slots in use
    SkAnimationCycle cyclePool[SK_MIXER_POOL];    ///< cycle slots
    uint32_t cycleMask;                           ///< cycle slots in use
    SkPoseNode nodePool[SK_MIXER_POOL];           ///< pose-node slots
    uint32_t nodeMask;                            ///< pose-node slots in use
    float time;                                   ///< shared clock of the synchronised cycles
    float duration;                               ///< their weighted mean duration

private:
    SkAnimationCycle *TakeCycle();
    SkAnimationAction *TakeAction();
    void RemoveCycle(SkAnimationCycle *cycle, SkAnimationCycle *previous);
    void RemoveAction(SkAnimationAction *action, SkAnimationAction *previous);
    SkCoreAnimation *AnimationOf(int id) const;
};
