/** @file test_sk_relocation.cpp Animation images moved by the block heap, re-parsing and the registry's capacity. */
#include "animation/sk_animation.h"
#include "animation/sk_track.h"
#include "engine/core/mk_blockheap.h"
#include "engine/core/mk_hash.h"
#include "tests/animation/sk_model_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks that an animation gives the same samples after a compacting heap moves its image or the
// image is parsed again, and that the registry of live animations has a fixed capacity. The first
// test sends XAlloc and XFree through HeapSystem to a private heap laid over this array, so it can
// open a gap and force a move. SampleAll takes a snapshot before the change and ExpectSame
// compares it with a fresh one. The heap must be initialised before the overload is set, and the
// overload cleared only after the objects using it are gone.
alignas(16) unsigned char area[1 << 20];
MKSHeap heap;

// Only an allocation returns memory; a free falls through to the last return, as does any other
// operation, and yields the heap's name.
void *HeapSystem(int operation, void *, uintptr_t value)
{
    if (operation == XALLOC_OP_ALLOC)
        return GLAlloc((uint32_t)value, &heap);
    if (operation == XALLOC_OP_FREE)
        GLFree((void *)value);
    return (void *)"animation test heap";
}

// Bone and mode are kept beside the pose so that a lost binding or hip mark shows up even where
// the keys still agree.
struct Sample {
    SkVec3 t;
    SkRotQuat r;
    int32_t bone;
    uint32_t mode;
};

// Each track adds four samples in list order, so track k starts at index 4 * k, with its sample at
// time 0.
std::vector<Sample> SampleAll(SkCoreAnimation &a)
{
    std::vector<Sample> out;
    for (SkCoreBaseTrack *t = a.tracksHead; t; t = t->next)
        for (float time : {0.0f, 0.3f, 0.7f, 1.0f}) {
            Sample s;
            t->SampleAt(time, s.t, s.r);
            s.bone = t->boneId;
            s.mode = t->mode;
            out.push_back(s);
        }
    return out;
}

void ExpectSame(const std::vector<Sample> &a, const std::vector<Sample> &b)
{
    // The loop indexes b by a's size, so a difference in length has to end the comparison here.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_TRUE(a[i].t.Equals(b[i].t)) << i;
        EXPECT_TRUE(a[i].r.Equals(b[i].r)) << i;
        EXPECT_EQ(a[i].bone, b[i].bone) << i;
        EXPECT_EQ(a[i].mode, b[i].mode) << i;
    }
}

/* After the heap moves the image, the animation samples the same keys: bindings, hip mark and
 * normalisation kept, and normalising again does not turn the keys a second time. */
TEST(SkRelocation, MovedImageSamplesTheSameKeys)
{
    ASSERT_EQ(MKSHeapInit(area, sizeof area, &heap), 1);
    XAllocSetOverload(HeapSystem, 0);
    {
        std::vector<uint8_t> skeletonFile = BuildSkeletonFile(SkChain(3));
        SkCoreSkeleton skeleton;
        ASSERT_NE(skeleton.ParseImage(skeletonFile.data(), skeletonFile.size()), nullptr);
        std::vector<SkWriterTrack> tracks = {
            SkTrackOf(SK_TRACK_PLAIN, MKSHash("b0"), {SkKey(0, 5, 6, 7, 0.3f), SkKey(1, 6, 8, 7, 0.5f)}),
            SkTrackOf(SK_TRACK_COMPRESSED, MKSHash("b2"), {SkKey(0, 1, 0, 0), SkKey(1, 2, 0, 0, 1)}),
            SkTrackOf(SK_TRACK_PACKED_ROTATION, MKSHash("b1"),
                      {SkKey(0, 0, 0, 0), SkKey(0.5f, 0, 0, 0, 1), SkKey(1, 0, 0, 0)}),
        };
        std::vector<uint8_t> bytes = BuildPackedAnimation("moving", true, 1.0f, tracks);

        // Allocated ahead of the image so that freeing it later leaves a hole for compaction to
        // close.
        void *spacer = XAlloc(4096);
        // The relocator is set only around the image's allocation, which keeps the other blocks of
        // this test from being given it.
        ASSERT_GT(MKSHeapSetRelocator(SkAnimationRelocator), 0);
        uint8_t *image = (uint8_t *)XAlloc(SK_ANIMATION_ARENA_SIZE + bytes.size());
        MKSHeapClearRelocator();
        ASSERT_NE(image, nullptr);
        memcpy(image + SK_ANIMATION_ARENA_SIZE, bytes.data(), bytes.size());

        SkCoreAnimation animation;
        ASSERT_TRUE(animation.ParseImage(image, SK_ANIMATION_ARENA_SIZE + bytes.size(), 1));
        animation.BindTracks(skeleton);
        animation.MarkHipTrack();
        animation.NormaliseHip();
        std::vector<Sample> before = SampleAll(animation);
        ASSERT_EQ(before[0].mode, (uint32_t)SK_TRACK_MODE_HIP);
        // Index 4 is the second track at time 0; its name hash is that of "b2", which is bone 2 of
        // the chain.
        ASSERT_EQ(before[4].bone, 2);

        XFree(spacer);
        MKSHeapCompact(&heap);
        // Without a real move the checks below would prove nothing. From here the local pointer is
        // stale and animation.image must be used.
        ASSERT_NE(animation.image, image);
        EXPECT_EQ(MKSHeapCheck("after the move", &heap), 1);
        EXPECT_EQ(animation.hipFlags, (uint32_t)(SK_HIP_MARKED | SK_HIP_NORMALISED));
        EXPECT_EQ(animation.needsBinding, 0);
        ExpectSame(before, SampleAll(animation));
        // The track objects live in the arena at the front of the image, so the list must now
        // point into the new block.
        for (SkCoreBaseTrack *t = animation.tracksHead; t; t = t->next)
            EXPECT_TRUE((uint8_t *)t >= animation.image && (uint8_t *)t < animation.image + SK_ANIMATION_ARENA_SIZE);

        animation.NormaliseHip();
        ExpectSame(before, SampleAll(animation));
        SkCoreAnimation::ReparseAll();
        ExpectSame(before, SampleAll(animation));

        EXPECT_EQ(SkCoreAnimation::RelocateAny(area, area + 64), 0);
    }
    XAllocClearOverload();
}

/* A plain image's keys are copied out of it, so a re-parse turns its hip keys again. */
TEST(SkRelocation, PlainImageKeepsItsNormalisationWhenReparsed)
{
    std::vector<uint8_t> bytes = BuildPlainAnimation(
        1.0f, {SkTrackOf(2, 0, {SkKey(0, 5, 6, 7, 0.4f), SkKey(1, 5, 7, 7)}), SkTrackOf(2, 1, {SkKey(0, 1, 2, 3)})});
    uint8_t *image = (uint8_t *)XAlloc(SK_ANIMATION_ARENA_SIZE + bytes.size());
    memcpy(image + SK_ANIMATION_ARENA_SIZE, bytes.data(), bytes.size());
    SkCoreAnimation animation;
    ASSERT_TRUE(animation.ParseImage(image, SK_ANIMATION_ARENA_SIZE + bytes.size(), 1));
    animation.MarkHipTrack();
    animation.NormaliseHip();
    std::vector<Sample> before = SampleAll(animation);
    SkCoreAnimation::ReparseAll();
    ExpectSame(before, SampleAll(animation));
}

/* An animation beyond the registry's capacity is not registered, so it cannot follow a move. */
TEST(SkRelocation, RegistryHoldsTwoHundredFiftySix)
{
    // Held by pointer, so the animations keep their addresses when the vector grows.
    std::vector<std::unique_ptr<SkCoreAnimation>> live;
    while (SkCoreAnimation::RegisteredCount() < SK_MAX_ANIMATIONS) {
        live.emplace_back(new SkCoreAnimation());
        ASSERT_TRUE(live.back()->IsRegistered());
    }
    SkCoreAnimation extra;
    EXPECT_FALSE(extra.IsRegistered());
    EXPECT_EQ(SkCoreAnimation::RegisteredCount(), SK_MAX_ANIMATIONS);
    live.erase(live.begin() + 10);
    // One below capacity also shows that the freed place is not handed to extra, which was refused
    // earlier; the next new animation gets it.
    EXPECT_EQ(SkCoreAnimation::RegisteredCount(), SK_MAX_ANIMATIONS - 1);
    SkCoreAnimation again;
    EXPECT_TRUE(again.IsRegistered());
}

} // namespace
