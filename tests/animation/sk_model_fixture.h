/** @file sk_model_fixture.h A core model over a written skeleton with written animations. */
#pragma once

#include "animation/sk_alloc.h"
#include "animation/sk_animation.h"
#include "animation/sk_bone.h"
#include "animation/sk_mixer.h"
#include "animation/sk_model.h"
#include "animation/sk_skeleton.h"
#include "animation/sk_track.h"
#include "tests/animation/sk_fixtures.h"

#include <cstring>
#include <vector>

/** Owns a core skeleton, its animations, a core model and one model instance. */
struct SkModelFixture {
    SkCoreSkeleton skeleton;
    SkCoreModel core;
    SkModel model;
    std::vector<SkCoreAnimation *> animations;

    explicit SkModelFixture(const std::vector<SkWriterBone> &bones)
    {
        std::vector<uint8_t> file = BuildSkeletonFile(bones);
        skeleton.ParseImage(file.data(), file.size());
        core.SetSkeleton(&skeleton);
    }
    ~SkModelFixture()
    {
        model.Destroy();
        for (SkCoreAnimation *a : animations)
            SkDelete(a);
        core.DropSkeleton();
    }
    /** Adds a packed animation; returns its 0-based id. */
    int Add(float duration, const std::vector<SkWriterTrack> &tracks, bool mca2 = false)
    {
        std::vector<uint8_t> bytes = BuildPackedAnimation("anim", mca2, duration, tracks);
        uint8_t *image = (uint8_t *)XAlloc(bytes.size());
        memcpy(image, bytes.data(), bytes.size());
        SkCoreAnimation *a = SkNew<SkCoreAnimation>();
        a->ParseImage(image, bytes.size(), 0);
        animations.push_back(a);
        return core.AddAnimation(a) - 1;
    }
    /** Creates the model instance once the animations are in. */
    SkMixer &Start()
    {
        model.Create(&core);
        return *model.GetMixer();
    }
    SkBone &Bone(int id) { return *model.GetSkeleton()->GetBone(id); }
};

/** A two-key track from state a to state b over [0, length]. */
inline SkWriterTrack SkSpan(uint32_t bone, float length, SkWriterKey a, SkWriterKey b, uint32_t mode = 0)
{
    a.time = 0.0f;
    b.time = length;
    return SkTrackOf(SK_TRACK_PLAIN, bone, {a, b}, mode);
}
