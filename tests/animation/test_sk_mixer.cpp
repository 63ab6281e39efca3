/** @file test_sk_mixer.cpp Cycles, actions, pools, blending layers and posing. */
#include "animation/sk_error.h"
#include "tests/animation/sk_model_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sine and cosine of 45 degrees: as z and w they make a quarter turn about z.
const float kRootHalf = std::sqrt(0.5f);

/* A 1-second cycle alone: time does not wrap, the mixer stops at the end. */
TEST(SkMixer, CycleRunsToItsEndAndStops)
{
    SkModelFixture f(SkChain(2));
    int walk = f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 1, 0, 0), SkKey(0, 2, 0, 0))});
    SkMixer &m = f.Start();
    ASSERT_TRUE(m.PlayCycle(walk, 1.0f, 0.0f));
    // The first step settles the duration and leaves time at 0. The second, equally long, is held
    // at the end, 1.0, instead of wrapping to 0.5.
    EXPECT_TRUE(m.AdvanceTime(1.5f));
    EXPECT_EQ(m.time, 0.0f);
    EXPECT_EQ(m.duration, 1.0f);
    EXPECT_TRUE(m.IsBusy());
    m.AdvanceTime(1.5f);
    EXPECT_EQ(m.time, 1.0f);
    EXPECT_FALSE(m.IsBusy());
    EXPECT_EQ(m.RemainingTime(), 0.0f);
}

TEST(SkMixer, SynchronisedCyclesShareAWeightedDuration)
{
    SkModelFixture f(SkChain(2));
    int a = f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 1, 0, 0), SkKey(0, 1, 0, 0))});
    int b = f.Add(3.0f, {SkSpan(1, 3, SkKey(0, 1, 0, 0), SkKey(0, 1, 0, 0))});
    SkMixer &m = f.Start();
    m.PlayCycle(a, 1.0f, 0.0f);
    m.PlayCycle(b, 1.0f, 0.0f);
    m.AdvanceTime(0.1f);
    // Equal weights give (1 * 1 + 1 * 3) / 2 = 2 seconds for both cycles.
    EXPECT_FLOAT_EQ(m.duration, 2.0f);
}

TEST(SkMixer, WeightsFadeOverTheirDelay)
{
    SkModelFixture f(SkChain(2));
    int a = f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 1, 0, 0), SkKey(0, 1, 0, 0))});
    SkMixer &m = f.Start();
    m.PlayCycle(a, 1.0f, 0.5f);
    m.AdvanceTime(0.25f);
    // Half of the 0.5 second delay has passed, so the weight is half way to 1.
    EXPECT_FLOAT_EQ(m.cyclesHead->weight, 0.5f);
    // A playing cycle holds one use of its animation.
    EXPECT_EQ(f.animations[a]->useCount, 1u);

    ASSERT_TRUE(m.StopCycle(a, 0.0f));
    // Stopping frees the id at once, but the cycle stays in the list until the next time step
    // removes it and gives up its use.
    EXPECT_EQ(m.cycleById[a], nullptr);
    m.AdvanceTime(0.01f);
    EXPECT_EQ(m.cyclesHead, nullptr);
    EXPECT_EQ(f.animations[a]->useCount, 0u);
}

/* Fade-in 0.2 s, fade-out 0.3 s on a 1-second animation, in small steps or in one. */
TEST(SkMixer, ActionFadesInAndOut)
{
    SkModelFixture f(SkChain(2));
    int a = f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 1, 0, 0), SkKey(0, 1, 0, 0))});
    SkMixer &m = f.Start();
    ASSERT_TRUE(m.PlayAction(a, 0.2f, 0.3f));
    // The times reached are 0.1, 0.5 and 0.85. The first is half way through the fade-in, the
    // second lies between the fades, and at the third 0.15 of the 0.3 second fade-out is left,
    // which gives 0.5 again.
    const struct {
        float step, weight;
    } steps[] = {{0.1f, 0.5f}, {0.4f, 1.0f}, {0.35f, 0.5f}};
    for (const auto &s : steps) {
        EXPECT_TRUE(m.AdvanceTime(s.step));
        ASSERT_NE(m.actionsHead, nullptr);
        EXPECT_NEAR(m.actionsHead->weight, s.weight, 1e-5f);
    }
    // The steps now add up to the full second, so the action leaves the list and releases its
    // animation.
    m.AdvanceTime(0.15f);
    EXPECT_FALSE(m.HasActions());
    EXPECT_EQ(f.animations[a]->useCount, 0u);

    ASSERT_TRUE(m.PlayAction(a, 0.2f, 0.3f));
    // One long step crosses the fade-in and the full part and must land in the same state and
    // weight as the small steps did.
    m.AdvanceTime(0.85f);
    EXPECT_EQ(m.actionsHead->state, (uint32_t)SK_STATE_OUT);
    EXPECT_NEAR(m.actionsHead->weight, 0.5f, 1e-5f);
}

TEST(SkMixer, PoolsAndIdsAreChecked)
{
    SkModelFixture f(SkChain(2));
    // One animation more than the pool of 32 cycles can play at a time.
    for (int i = 0; i < 33; i++)
        f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 1, 0, 0), SkKey(0, 1, 0, 0))});
    SkMixer &m = f.Start();
    for (int i = 0; i < 32; i++)
        ASSERT_TRUE(m.PlayCycle(i, 1.0f, 0.0f));
    SkErrorState::Clear();
    EXPECT_FALSE(m.PlayCycle(32, 1.0f, 0.0f));
    EXPECT_EQ(SkErrorState::GetCode(), SK_ERROR_MEMORY);
    // The failed call leaves no entry for the id, so a later attempt starts afresh.
    EXPECT_EQ(m.cycleById[32], nullptr);

    // The nearest ids on either side of the valid range, 0 to 63.
    for (int id : {-1, 64}) {
        SkErrorState::Clear();
        EXPECT_FALSE(m.PlayCycle(id, 1.0f, 0.0f));
        EXPECT_FALSE(m.StopCycle(id, 0.0f));
        EXPECT_FALSE(m.PlayAction(id, 0.0f, 0.0f));
        EXPECT_EQ(SkErrorState::GetCode(), SK_ERROR_INVALID_HANDLE);
    }
    EXPECT_FALSE(m.PlayCycle(40, 1.0f, 0.0f)); // no animation there
    EXPECT_TRUE(m.PlayCycle(40, 0.0f, 0.0f));  // weight 0 on nothing: nothing to do

    /* Removing the cycles of an animation frees their ids for new cycles. */
    m.RemoveCyclesOf(f.animations[0]);
    EXPECT_EQ(m.cycleById[0], nullptr);
    EXPECT_FALSE(m.HasCycleOf(f.animations[0]));
    // The id refused above now gets the place that was freed.
    EXPECT_TRUE(m.PlayCycle(32, 1.0f, 0.0f));
    m.StopAll();
    // Unlike StopCycle, StopAll empties the list without waiting for a time step, and the pool
    // mask and the use counts drop with it.
    EXPECT_EQ(m.cyclesHead, nullptr);
    EXPECT_EQ(m.cycleMask, 0u);
    for (SkCoreAnimation *a : f.animations)
        EXPECT_EQ(a->useCount, 0u);
}

/* Bone 1 of a two-bone arm bends 90 degrees about z; the hand sits one unit further along. */
TEST(SkMixer, PosesATwoBoneArm)
{
    // The bones stand 1 apart along x; moving the root to 10 puts them at 10, 11 and 12 in the
    // rest pose.
    std::vector<SkWriterBone> bones = SkChain(3);
    bones[0].translation[0] = 10.0f;
    /* Inverse bind of the rest pose: bone i sits at x = 10 + i. */
    for (int i = 0; i < 3; i++)
        bones[i].translationBoneSpace[0] = -(10.0f + i);
    SkModelFixture f(bones);
    // Both keys hold the same turn, so the pose does not depend on the time reached.
    int bend = f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 1, 0, 0, 1.5707964f), SkKey(0, 1, 0, 0, 1.5707964f))});
    SkMixer &m = f.Start();
    m.PlayCycle(bend, 1.0f, 0.0f);
    f.model.Update(0.5f, false);
    f.model.Update(0.5f, false);

    EXPECT_TRUE(f.Bone(0).GetTranslationAbsolute().NearlyEquals(SkVec3(10, 0, 0), 1e-5f));
    // A bone's own turn does not move its origin. It shows one bone further on, where the hand's
    // offset (1, 0, 0) becomes (0, -1, 0).
    EXPECT_TRUE(f.Bone(1).GetTranslationAbsolute().NearlyEquals(SkVec3(11, 0, 0), 1e-5f));
    /* In this library's convention a positive turn about z sends x to -y. */
    EXPECT_TRUE(f.Bone(2).GetTranslationAbsolute().NearlyEquals(SkVec3(11, -1, 0), 1e-5f));
    /* The skin transform maps the hand's rest position onto its posed one, by quaternion and by matrix. */
    SkVec3 byQuat(12, 0, 0), byMatrix(12, 0, 0);
    // Rotate first, then add the translation. The hand's rest point 12 is the origin of its bone
    // space (12 - 12 = 0), so it must land on the bone's posed position.
    byQuat.Rotate(f.Bone(2).GetSkinRotation());
    byQuat.Add(f.Bone(2).GetSkinTranslation());
    byMatrix.MulMatrix(f.Bone(2).GetSkinMatrix());
    byMatrix.Add(f.Bone(2).GetSkinTranslation());
    EXPECT_TRUE(byQuat.NearlyEquals(SkVec3(11, -1, 0), 1e-5f));
    EXPECT_TRUE(byMatrix.NearlyEquals(SkVec3(11, -1, 0), 1e-5f));
    float points[9];
    EXPECT_EQ(f.model.GetSkeleton()->BonePoints(points), 3);
    // Three floats per bone, so index 7 is y of bone 2.
    EXPECT_NEAR(points[7], -1.0f, 1e-5f);
}

TEST(SkMixer, BoneWithoutTrackKeepsItsRestPose)
{
    std::vector<SkWriterBone> bones = SkChain(3);
    // Gives bone 2 a rest offset of (1, 4, 0), which cannot be mistaken for a chain default.
    bones[2].translation[1] = 4.0f;
    SkModelFixture f(bones);
    int a = f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 2, 0, 0), SkKey(0, 2, 0, 0))});
    SkMixer &m = f.Start();
    m.PlayCycle(a, 1.0f, 0.0f);
    f.model.Update(0.1f, false);
    // The track's translation takes the place of the rest offset: x is 2 and not 1 + 2.
    EXPECT_TRUE(f.Bone(1).GetTranslation().Equals(SkVec3(2, 0, 0)));
    EXPECT_TRUE(f.Bone(2).GetTranslation().Equals(SkVec3(1, 4, 0)));
    // The parent has no turn, so the offsets simply add up: (2, 0, 0) + (1, 4, 0).
    EXPECT_TRUE(f.Bone(2).GetTranslationAbsolute().NearlyEquals(SkVec3(3, 4, 0), 1e-6f));
}

/* A bone made its own parent poses as a root, whatever it held before. */
TEST(SkMixer, SelfParentedBonePosesAsARoot)
{
    std::vector<SkWriterBone> bones = SkChain(1);
    bones[0].translation[0] = 1.0f;
    bones[0].rotation[2] = 0.6f;
    bones[0].rotation[3] = 0.8f;
    SkModelFixture f(bones);
    // The bone now names itself as parent. Taking that literally would combine it with its own
    // result from the frame before.
    f.skeleton.GetBone(0)->SetParentId(0);
    f.Start();
    // Several frames, because a pose that built on the last one would drift from the second frame
    // on.
    for (int frame = 0; frame < 3; frame++) {
        f.model.GetMixer()->PoseSkeleton(false);
        EXPECT_TRUE(f.Bone(0).GetTranslationAbsolute().Equals(SkVec3(1, 0, 0)));
        EXPECT_TRUE(f.Bone(0).GetRotationAbsolute().Equals(SkRotQuat(0, 0, 0.6f, 0.8f)));
    }
}

TEST(SkMixer, FullActionHidesTheCycles)
{
    SkModelFixture f(SkChain(2));
    int cycle = f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 5, 0, 0), SkKey(0, 5, 0, 0))});
    int action = f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 3, 0, 0), SkKey(0, 3, 0, 0))});
    SkMixer &m = f.Start();
    m.PlayCycle(cycle, 1.0f, 0.0f);
    // With no fade-in the action is at full weight from the first update.
    m.PlayAction(action, 0.0f, 0.0f);
    f.model.Update(0.5f, false);
    // The action has the whole weight, so nothing of the cycle's 5 comes through.
    EXPECT_FLOAT_EQ(f.Bone(1).GetTranslation().x, 3.0f);
    /* At half weight the cycle fills the rest. */
    m.actionsHead->weight = 0.5f;
    // Poses directly, without a time step that could set the weight again. The result is 0.5 * 3 +
    // 0.5 * 5 = 4.
    m.PoseSkeleton(false);
    EXPECT_FLOAT_EQ(f.Bone(1).GetTranslation().x, 4.0f);
}

/* Additive actions add to the rest pose; a hip track of a synchronised cycle takes x and y whole. */
TEST(SkMixer, AdditiveAndHipModes)
{
    SkModelFixture f(SkChain(2));
    int add = f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 0, 2, 0), SkKey(0, 0, 2, 0), SK_TRACK_MODE_ADDITIVE)});
    int hip = f.Add(1.0f, {SkSpan(0, 1, SkKey(0, 4, 5, 6), SkKey(0, 4, 5, 6), SK_TRACK_MODE_HIP)});
    int other = f.Add(1.0f, {SkSpan(0, 1, SkKey(0, 0, 0, 2), SkKey(0, 0, 0, 2))});
    SkMixer &m = f.Start();
    m.PlayAction(add, 0.0f, 0.0f);
    // The plain cycle starts before the hip cycle, so the hip's x and y must also win over a pose
    // already blended in.
    m.PlayCycle(other, 1.0f, 0.0f);
    m.PlayCycle(hip, 1.0f, 0.0f);
    f.model.Update(0.1f, false);
    // The rest offset (1, 0, 0) plus the action's (0, 2, 0). A normal action at full weight would
    // give (0, 2, 0).
    EXPECT_TRUE(f.Bone(1).GetTranslation().NearlyEquals(SkVec3(1, 2, 0), 1e-6f));
    /* Equal weights: z blends half way (2 to 6), x and y are the hip's. */
    EXPECT_TRUE(f.Bone(0).GetTranslation().NearlyEquals(SkVec3(4, 5, 4), 1e-5f));
}

TEST(SkMixer, OffsetRotationTurnsBoneZero)
{
    SkModelFixture f(SkChain(2));
    int a = f.Add(1.0f, {SkSpan(0, 1, SkKey(0, 1, 0, 0), SkKey(0, 1, 0, 0))});
    SkMixer &m = f.Start();
    m.PlayCycle(a, 1.0f, 0.0f);
    // The only cycle playing is the head of the list. Its offset turns both the position and the
    // rotation of bone 0.
    m.cyclesHead->SetOffsetRotation(SkRotQuat(0, 0, kRootHalf, kRootHalf));
    f.model.Update(0.1f, false);
    SkVec3 expected(1, 0, 0);
    // The expected position comes from the matrix form of the same turn, which sends (1, 0, 0) to
    // (0, -1, 0).
    expected.MulMatrix(SkRotMatrix(SkRotQuat(0, 0, kRootHalf, kRootHalf)));
    EXPECT_TRUE(f.Bone(0).GetTranslation().NearlyEquals(expected, 1e-6f));
    // The track's own rotation is the identity, so what remains is the offset.
    EXPECT_TRUE(f.Bone(0).GetRotation().NearlyEquals(SkRotQuat(0, 0, kRootHalf, kRootHalf), 1e-6f));
}

TEST(SkMixer, SampledPosesAddToTheRestPose)
{
    SkModelFixture f(SkChain(2));
    int a = f.Add(1.0f, {SkSpan(1, 1, SkKey(0, 0, 3, 0), SkKey(0, 0, 3, 0))});
    SkMixer &m = f.Start();
    // The node comes from the mixer's pool and may be missing when that is used up, hence the
    // check before it is filled.
    SkPoseNode *node = m.TakePoseNode();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(SkPoseSampleInto(*node, *f.animations[a], 0.5f));
    // The weight scales what is added: the rest offset (1, 0, 0) plus 0.5 * (0, 3, 0) is (1, 1.5,
    // 0).
    node->weight = 0.5f;
    m.AddPose(node);
    // An added pose keeps the mixer busy even with no cycle or action playing.
    EXPECT_TRUE(m.IsBusy());
    m.PoseSkeleton(false);
    EXPECT_TRUE(f.Bone(1).GetTranslation().NearlyEquals(SkVec3(1, 1.5f, 0), 1e-6f));
    SkPoseClearChain(*node);
    m.ClearPoses();
    // No bit is left set, so the node taken above is back in the pool.
    EXPECT_EQ(m.nodeMask, 0u);
}

/* Cycles, actions and pose nodes come from the pools: playing and updating allocates nothing. */
TEST(SkMixer, UpdatesDoNotAllocate)
{
    SkModelFixture f(SkChain(8));
    std::vector<SkWriterTrack> tracks;
    for (uint32_t bone = 0; bone < 8; bone++)
        tracks.push_back(SkSpan(bone, 1, SkKey(0, 1, 0, 0), SkKey(0, 1, 1, 0, 1)));
    int walk = f.Add(1.0f, tracks);
    int wave = f.Add(0.5f, tracks);
    SkMixer &m = f.Start();
    // Counted after the fixture, the animations and the mixer are set up, since building those may
    // allocate.
    long before = XAllocLiveCount();
    // 50 steps of 0.05 seconds. The walk is started again every 10 frames and stopped 5 frames
    // later, and the wave lasts 0.5 seconds, so places in the pools are taken and given back many
    // times.
    for (int frame = 0; frame < 50; frame++) {
        if (frame % 10 == 0) {
            m.PlayCycle(walk, 1.0f, 0.2f);
            m.PlayAction(wave, 0.1f, 0.1f);
        }
        if (frame % 10 == 5)
            m.StopCycle(walk, 0.1f);
        // Both values of the second argument are used, so neither path through Update may
        // allocate.
        f.model.Update(0.05f, frame % 3 == 0);
        f.Bone(7).GetSkinMatrix();
    }
    EXPECT_EQ(XAllocLiveCount(), before);
}

TEST(SkCoreModel, AnimationTable)
{
    SkCoreModel core;
    // 31 characters are the limit; a longer name is refused here and not shortened as
    // SkCoreAnimation does.
    EXPECT_FALSE(core.SetName(std::string(32, 'n').c_str()));
    EXPECT_TRUE(core.SetName(std::string(31, 'n').c_str()));
    SkCoreAnimation a;
    EXPECT_EQ(core.AddAnimation(&a), 1);
    // Fills the table to its 64 places. The same animation may stand in several of them, and one
    // more returns 0.
    for (int i = 1; i < 64; i++)
        core.AddAnimation(&a);
    EXPECT_EQ(core.AddAnimation(&a), 0);

    SkCoreModel put;
    // Putting at index 5 stretches the count to 6 and leaves 0 to 4 null, so a null entry within
    // the count is normal.
    put.PutAnimation(5, &a);
    EXPECT_EQ(put.GetAnimationCount(), 6);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(put.GetAnimation(i), nullptr);
    EXPECT_EQ(put.GetAnimation(5), &a);
    // Just outside both ends of the six entries. These also give null, but unlike the empty places
    // they set an error.
    for (int index : {-1, 6}) {
        SkErrorState::Clear();
        EXPECT_EQ(put.GetAnimation(index), nullptr);
        EXPECT_STREQ(SkErrorState::GetCodeText(), "Invalid handle as argument");
    }
    SkErrorState::Clear();
    // 64 is one past the last place, so the put is refused and not stretched.
    put.PutAnimation(64, &a);
    EXPECT_EQ(SkErrorState::GetCode(), SK_ERROR_INVALID_HANDLE);
}

TEST(SkCoreModel, SkeletonUseCount)
{
    // Declared outside the inner block, so both skeletons outlive the model, which still touches
    // their use counts when it ends.
    SkCoreSkeleton a, b;
    {
        SkCoreModel core;
        core.SetSkeleton(&a);
        EXPECT_EQ(a.useCount, 1);
        // Replacing a skeleton gives up the old use and takes a new one.
        core.SetSkeleton(&b);
        EXPECT_EQ(a.useCount, 0);
        EXPECT_EQ(b.useCount, 1);
    }
    // The model's destructor released the skeleton it still held.
    EXPECT_EQ(b.useCount, 0);
}

} // namespace
