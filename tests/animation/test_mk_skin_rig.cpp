/** @file test_mk_skin_rig.cpp The humanoid rig: head look-at, shoulders, carrying, root motion,
 *  bone positions, the dump, animation sets and worker loads; and the smaller queries of the
 *  character layer (merging, instances, replacing, entry matrices). */
#include <cmath>
#include <cstring>
#include <sstream>

#include "animation/mk_skin.h"
#include "animation/sk_animation.h"
#include "animation/sk_bone.h"
#include "animation/sk_mixer.h"
#include "animation/sk_skeleton.h"
#include "engine/core/mk_tasks.h"
#include "engine/scene/mk_scene.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/rig_figure_writer.h"
#include "tools/writers/skin_scene_writer.h"

namespace {

constexpr float kPi = 3.14159265f;

class RigTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        MKSkinInstall();
        MKSkinSetMaxModels(MK_SKIN_MODELS);
        MKSkinSystemInit();
    }
    void TearDown() override
    {
        MKTaskShutdown();
        MKSkinSystemReset();
        MKScenesReset();
        RenderTest::TearDown();
    }
    /** Loads a scene of blocks; returns its first model. */
    int Load(const std::string &name, const std::vector<SceneBlock> &blocks)
    {
        folder_.Write("scenes/" + name + ".MSF", BuildScene(blocks));
        MKScene *scene = nullptr;
        if (!MKSceneLoad(("scenes\\" + name + ".msf").c_str(), &scene) || !scene || scene->modelCount < 1)
            return 0;
        return scene->models[0];
    }
    /** The figure, playing a pose of its own (not hip-normalised) from the start. */
    int Figure(const std::string &name, float travel = 0.0f, float raise = 0.0f)
    {
        const int model = Load(name, RigFigureBlocks(name, travel, raise));
        if (!model)
            return 0;
        const int id = Add(model, BuildPackedAnimation("pose", false, 1.0f, RigFigureTracks(travel, raise)));
        return id && MKSkinSwitchAnimation(model, id, 0.0f, 0, 0, 0) ? model : 0;
    }
    /** Adds an animation image to the model's character; its id. */
    static int Add(int model, const std::vector<uint8_t> &bytes)
    {
        uint8_t *image = static_cast<uint8_t *>(XAllocCopy(bytes.data(), bytes.size()));
        return MKSkinAddAnimation(MKSkinGetModelIndex(model),
                                  MKSkinLoadCoreAnimation(image, (uint32_t)bytes.size(), 0));
    }
    /** The crate loaded and carried by holder; 0 on failure. */
    int CrateHeldBy(int holder)
    {
        const int crate = Load("crate", RigCrateBlocks("crate"));
        return crate && MKModelSetReference(crate, holder) ? crate : 0;
    }
    static MKSkinModelRecord *Record(int model) { return MKSkinGetRecord(MKSkinGetModelIndex(model)); }
    static SkBone *Bone(int model, int id) { return Record(model)->skinModel.GetSkeleton()->GetBone(id); }
    /** The heading of the head's x axis about the vertical, in skeleton space. */
    static float HeadHeading(int model)
    {
        SkVec3 f(1.0f, 0.0f, 0.0f);
        f.Rotate(Bone(model, FIGURE_HEAD)->GetRotationAbsolute());
        return std::atan2(f.y, f.x);
    }
    static void World(int model, const char *bone, float out[4])
    {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        ASSERT_EQ(MKSkinGetNamedBoneWorld(model, bone, out), 1);
    }
};

TEST_F(RigTest, LookWeightRampsAndTheHeadTurnsNoFurtherThanTheLimit)
{
    const int model = Figure("man");
    ASSERT_NE(model, 0);
    MKSkinModelRecord *r = Record(model);
    float head[4];
    World(model, "BodyGenerator01:Head", head);
    // The figure faces +x with its left towards +y; world x and y are skeleton x and y.
    const float ahead30[4] = {head[0] + 100.0f * std::cos(kPi / 6), head[1] + 100.0f * std::sin(kPi / 6), head[2], 1};
    ASSERT_EQ(MKSkinSetLookTarget(model, ahead30), 1);
    ASSERT_EQ(MKSkinSetLookEnabled(model, 1), 1);
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(MKSkinUpdateModel(model, 1), 1);
    EXPECT_NEAR(r->lookWeight, 0.5f, 1e-5f);
    EXPECT_EQ(MKSkinLookInTransition(model), 1);
    EXPECT_NEAR(HeadHeading(model), 0.5f * kPi / 6, 1e-3f);
    // The nose, a child of the head, is carried round with it.
    float nose[4];
    World(model, "BodyGenerator01:Nose", nose);
    EXPECT_GT(nose[1], head[1] + 1e-3f);
    for (int i = 0; i < 10; i++)
        MKSkinUpdateModel(model, 1);
    EXPECT_NEAR(r->lookWeight, 1.0f, 1e-5f);
    EXPECT_EQ(MKSkinLookInTransition(model), 0);
    // Straight to the side: held at 0.7 radians.
    const float side[4] = {head[0], head[1] + 100.0f, head[2], 1};
    MKSkinSetLookTarget(model, side);
    MKSkinUpdateModel(model, 1);
    EXPECT_NEAR(r->lookWeight, 1.0f, 1e-6f);
    EXPECT_NEAR(HeadHeading(model), 0.7f, 1e-3f);
    const float other[4] = {head[0], head[1] - 100.0f, head[2], 1};
    MKSkinSetLookTarget(model, other);
    MKSkinUpdateModel(model, 1);
    EXPECT_NEAR(HeadHeading(model), -0.7f, 1e-3f);
    // Turned off, the weight falls back to 0 in 20 frames and the head faces ahead again.
    MKSkinSetLookEnabled(model, 0);
    for (int i = 0; i < 19; i++)
        MKSkinUpdateModel(model, 1);
    EXPECT_GT(r->lookWeight, 0.0f);
    MKSkinUpdateModel(model, 1);
    EXPECT_EQ(r->lookWeight, 0.0f);
    EXPECT_NEAR(HeadHeading(model), 0.0f, 1e-5f);
    EXPECT_EQ(MKSkinSetLookEnabled(0, 1), 0);
}

TEST_F(RigTest, ShoulderTestCountsSixtyDegreesEitherSideAsInFront)
{
    const int model = Figure("man");
    ASSERT_NE(model, 0);
    float l[4], r[4];
    World(model, "BodyGenerator01:LeftShoulder", l);
    World(model, "BodyGenerator01:RightShoulder", r);
    const float cx = (l[0] + r[0]) * 0.5f, cy = (l[1] + r[1]) * 0.5f;
    EXPECT_EQ(MKSkinShoulderTest(model), 1); // look-at off
    MKSkinSetLookEnabled(model, 1);
    const struct {
        float degrees;
        int inFront;
    } cases[] = {{0, 1}, {55, 1}, {-55, 1}, {70, 0}, {-70, 0}, {180, 0}};
    for (const auto &c : cases) {
        const float a = c.degrees * kPi / 180.0f;
        const float target[4] = {cx + 300.0f * std::cos(a), cy + 300.0f * std::sin(a), -500.0f, 1};
        MKSkinSetLookTarget(model, target);
        EXPECT_EQ(MKSkinShoulderTest(model), c.inFront) << c.degrees;
    }
}

TEST_F(RigTest, CarriedCrateLiesInTheGripUntilTheCarryEnds)
{
    const int holder = Figure("man", 0.0f, kPi / 2);
    ASSERT_NE(holder, 0);
    const int crate = CrateHeldBy(holder);
    ASSERT_NE(crate, 0);
    EXPECT_EQ(MKSkinAttachHand(crate, 0, 40, 2), 0);
    // The switch records the holder's right hand for a carry of 40 frames.
    ASSERT_TRUE(MKSkinSwitchAnimation(crate, 1, 0.0f, 40, 0, 2));
    EXPECT_EQ(MKSkinGetHandSide(crate), 2);
    MKSkinModelRecord *r = Record(crate);
    EXPECT_EQ(r->hand, Bone(holder, FIGURE_RIGHT_HAND));
    EXPECT_EQ(r->finger32, Bone(holder, FIGURE_RIGHT_FINGER32));
    for (int i = 1; i <= 39; i++) {
        MKSkinUpdateModel(holder, 1);
        ASSERT_EQ(MKSkinUpdateModel(crate, 1), 1);
        ASSERT_EQ(MKSkinGetHandSide(crate), 2) << i;
    }
    // After a carry step the line through the crate's two bones passes through the grip.
    float p0[4], p1[4], g[3] = {0, 0, 0};
    ASSERT_EQ(MKSkinGetBoneWorldById(crate, 0, p0), 1);
    ASSERT_EQ(MKSkinGetBoneWorldById(crate, 1, p1), 1);
    for (const char *n :
         {"BodyGenerator01:RightHand", "BodyGenerator01:RightFinger31", "BodyGenerator01:RightFinger32"}) {
        float w[4];
        World(holder, n, w);
        for (int k = 0; k < 3; k++)
            g[k] += w[k] / 3.0f;
    }
    float v[3], d[3], dot = 0, len2 = 0;
    for (int k = 0; k < 3; k++) {
        v[k] = p0[k] - p1[k];
        d[k] = g[k] - p1[k];
        dot += v[k] * d[k];
        len2 += v[k] * v[k];
    }
    ASSERT_GT(len2, 0.0f);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(p1[k] + v[k] * dot / len2, g[k], 1e-2f) << k;
    // The fortieth frame ends the carry.
    MKSkinUpdateModel(crate, 1);
    EXPECT_EQ(MKSkinGetHandSide(crate), 0);
    EXPECT_EQ(MKSkinGetHandSide(0), 0);
}

TEST_F(RigTest, CarriedCrateIsDrawnInTheHand)
{
    // The figure stands at the origin with unturned axes, arms raised straight forward. In
    // skeleton units the right shoulder is at (0, -0.25, 1.5), the hand 0.5 ahead of it and the
    // two fingers 0.08 further with y +-0.03: the grip is their mean, (0.55333, -0.25, 1.5). In
    // engine units (x 100, z turned over) that is (55.333, -25, -150).
    const int holder = Figure("man", 0.0f, kPi / 2);
    ASSERT_NE(holder, 0);
    const int crate = CrateHeldBy(holder);
    ASSERT_NE(crate, 0);
    // The crate's pose as written (the scene's copy has its root turned by the normalisation).
    const int hold = Add(crate, BuildPackedAnimation("hold", false, 1.0f, RigCrateTracks()));
    ASSERT_TRUE(MKSkinSwitchAnimation(crate, hold, 0.0f, 40, 0, 2));
    MKSkinUpdateModel(holder, 1);
    MKSkinUpdateModel(crate, 1);
    float hand[4];
    World(holder, "BodyGenerator01:RightHand", hand);
    const float expectedHand[3] = {50.0f, -25.0f, -150.0f};
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(hand[k], expectedHand[k], 1e-2f) << k;
    // The crate's line (its two bones, along x) is moved onto the grip: its near end from the
    // origin to (0, -25, -150) and its far end, 50 along x, to (50, -25, -150). Where the drawn
    // crate goes is what its skin makes of those mesh points: bone matrix, then the model's
    // world matrix with the character's correction.
    MKMatrix world;
    MKModelGetMatrix(crate, &world);
    ASSERT_EQ(MKSkinGetWorldMatrix(crate, &world), 1);
    const int entries[2] = {0, 1};
    MKMatrix bones[2];
    ASSERT_EQ(MKSkinGetBoneMatrices(MKModelGetRecord(crate), 2, entries, bones), 1);
    const struct {
        Vector4 mesh;
        float x, y, z;
    } points[] = {{Vector4(0, 0, 0, 1), 0.0f, -25.0f, -150.0f}, {Vector4(50, 0, 0, 1), 50.0f, -25.0f, -150.0f}};
    for (const auto &p : points) {
        Vector4 posed, drawn;
        MKTransformPoint4(&posed, &bones[0], &p.mesh);
        MKTransformPoint4(&drawn, &world, &posed);
        EXPECT_NEAR(drawn.x, p.x, 1e-2f) << p.mesh.x;
        EXPECT_NEAR(drawn.y, p.y, 1e-2f) << p.mesh.x;
        EXPECT_NEAR(drawn.z, p.z, 1e-2f) << p.mesh.x;
    }
    // The crate's own bone positions say the same.
    float near[4], far[4];
    ASSERT_EQ(MKSkinGetBoneWorldById(crate, 0, near), 1);
    ASSERT_EQ(MKSkinGetBoneWorldById(crate, 1, far), 1);
    EXPECT_NEAR(near[2], -150.0f, 1e-2f);
    EXPECT_NEAR(far[0], 50.0f, 1e-2f);
    EXPECT_NEAR(far[1], -25.0f, 1e-2f);
}

TEST_F(RigTest, RootMotionQueriesFollowTheRootTrack)
{
    const int model = Figure("walker", 2.0f);
    ASSERT_NE(model, 0);
    const int id = MKSkinGetCurrentAnim(model);
    float t[3], dir[3], rot[4];
    // Translations in engine units: the root's travel of 2 moves the model by 200.
    ASSERT_EQ(MKSkinRootMotionPerCycle(model, id, t, dir), 1);
    EXPECT_NEAR(t[0], 200.0f, 1e-2f);
    EXPECT_NEAR(dir[0], 1.0f, 1e-5f);
    const struct {
        float t0, t1;
        int reverse;
        float dx;
    } cases[] = {{0.25f, 0.75f, 0, 100.0f}, {0.25f, 0.75f, 1, -100.0f}, {0.5f, 5.0f, 0, 100.0f}};
    for (const auto &c : cases) {
        ASSERT_EQ(MKSkinRootMotionBetween(model, id, t, dir, c.t0, c.t1, c.reverse), 1);
        EXPECT_NEAR(t[0], c.dx, 1e-2f) << c.t0 << " " << c.t1 << " " << c.reverse;
        EXPECT_NEAR(t[1], 0.0f, 1e-5f);
    }
    ASSERT_EQ(MKSkinRootStateAt(model, id, t, rot, 0.5f), 1);
    EXPECT_NEAR(t[0], 100.0f, 1e-2f);
    EXPECT_NEAR(t[2], 100.0f, 1e-2f);
    EXPECT_NEAR(rot[0], 1.0f, 1e-5f); // w first
    MKModelGetRecord(model)->mirrored = 1;
    MKSkinRootStateAt(model, id, t, rot, 0.5f);
    EXPECT_NEAR(t[0], -100.0f, 1e-2f);
    MKModelGetRecord(model)->mirrored = 0;
    EXPECT_EQ(MKSkinRootStateAt(model, 9, t, rot, 0.5f), 0);
    // The hips face (0, 1, 0) unturned; bad handles give zeros.
    float hip[4] = {9, 9, 9, 9};
    ASSERT_EQ(MKSkinGetHipBoneRotationAtTime(hip, model, id, 0.5f), 1);
    EXPECT_NEAR(hip[1], 1.0f, 1e-5f);
    EXPECT_EQ(hip[3], 0.0f);
    for (int bad : {0, 1}) {
        float out[4] = {9, 9, 9, 9};
        EXPECT_EQ(MKSkinGetHipBoneRotationAtTime(out, bad ? 0 : model, bad ? id : 0, 0.5f), 0);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 0.0f);
    }
    // Advancing to half time moves the model by half the travel along its first axis, as far as
    // the query said.
    Vector4 before, after, a1, a2;
    MKModelGetPosition(model, &before);
    MKModelGetAxes(model, &a1, &a2);
    ASSERT_EQ(MKSkinAdvanceWithRootMotion(model, 0.5f), 1);
    MKModelGetPosition(model, &after);
    EXPECT_NEAR(after.x - before.x, 100.0f * a1.x, 1e-2f);
    EXPECT_NEAR(after.y - before.y, 100.0f * a1.y, 1e-2f);
    // Root position: the model's place with minus the root's height, in engine units.
    float root[4];
    ASSERT_EQ(MKSkinGetRootPosition(model, root), 1);
    EXPECT_NEAR(root[2], -100.0f, 1e-2f);
    EXPECT_NEAR(root[0], after.x, 1e-5f);
}

TEST_F(RigTest, BonesAreFoundByNameEntryAndChild)
{
    const int model = Figure("man");
    ASSERT_NE(model, 0);
    EXPECT_EQ(MKSkinFindEntryByName(model, "BodyGenerator01:Head"), FIGURE_HEAD);
    EXPECT_EQ(MKSkinFindEntryByName(model, "BodyGenerator01:Tail"), -1);
    EXPECT_EQ(MKSkinFindEntryByName(0, "BodyGenerator01:Head"), -1);
    EXPECT_EQ(MKSkinFindEntryByName(MKModelCount() + 1, "BodyGenerator01:Head"), -1);
    float untouched[4] = {7, 7, 7, 7};
    EXPECT_EQ(MKSkinGetNamedBoneWorld(model, "BodyGenerator01:Tail", untouched), 1);
    EXPECT_EQ(untouched[0], 7.0f);
    float head[4], nose[4], child[4];
    World(model, "BodyGenerator01:Head", head);
    World(model, "BodyGenerator01:Nose", nose);
    ASSERT_EQ(MKSkinGetFirstChildWorld(model, "BodyGenerator01:Head", child), 1);
    EXPECT_EQ(child[0], nose[0]);
    EXPECT_EQ(MKSkinGetFirstChildWorld(model, "BodyGenerator01:Nose", child), 0);
    // The head stands 0.7 skeleton units above the hips: 70 engine units, z turned over.
    float hips[4];
    World(model, "BodyGenerator01:Hips", hips);
    EXPECT_NEAR(head[2] - hips[2], -70.0f, 1e-3f);
}

TEST_F(RigTest, DumpWritesOneLinePerBone)
{
    const int model = Figure("man");
    ASSERT_NE(model, 0);
    const int index = MKSkinGetModelIndex(model);
    ASSERT_EQ(MKSkinDumpSkeleton(index, "dump.txt"), 0);
    std::istringstream in(folder_.Read("dump.txt"));
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        int id, parent;
        float x, y, z;
        ASSERT_EQ(sscanf(line.c_str(), "%d %d %e %e %e", &id, &parent, &x, &y, &z), 5) << line;
        EXPECT_EQ(id, lines);
        // Bone 0 was made its own parent when the scene built the character.
        const int expected[FIGURE_BONES] = {0, 0, 1, 0, 3, 4, 4, 0, 7, 8, 8};
        EXPECT_EQ(parent, expected[lines]);
        if (lines == FIGURE_HEAD) {
            EXPECT_NEAR(z, 1.7f, 1e-5f);
        }
        lines++;
    }
    EXPECT_EQ(lines, FIGURE_BONES);
    EXPECT_EQ(MKSkinDumpSkeleton(0, "none.txt"), EOF);
    // A character from a skeleton file keeps its root's parent at -1.
    folder_.Write("models/arm.csf", BuildSkeletonFile(SkinArmBones()));
    const int created = MKSkinCreateFromSkeleton("models\\arm.csf", model);
    ASSERT_NE(created, 0);
    ASSERT_EQ(MKSkinDumpSkeleton(created, "arm.txt"), 0);
    EXPECT_EQ(folder_.Read("arm.txt").substr(0, 5), "0 -1 ");
}

TEST_F(RigTest, AnimationSetsLoadInOrderAndOnTheWorker)
{
    const int model = Figure("man");
    ASSERT_NE(model, 0);
    folder_.Write("anims/walk.caf", BuildPackedAnimation("walk", false, 2.0f, RigFigureTracks(1.0f, 0.0f)));
    folder_.Write("anims/wave.caf", BuildPackedAnimation("wave", false, 0.5f, RigFigureTracks(0.0f, 1.0f)));
    MKSkinAnimSet set(3);
    EXPECT_EQ(set.AddTo(0, model), -1); // nothing loaded yet
    EXPECT_EQ(set.LoadNext("anims\\walk.caf"), 1);
    EXPECT_EQ(set.LoadNextKeepHip("anims\\wave.caf"), 2);
    EXPECT_EQ(set.LoadNext("anims\\missing.caf"), 0);
    EXPECT_EQ(set.keepHip[1], 1);
    EXPECT_NEAR(set.animations[0]->GetDuration(), 2.0f, 1e-6f);
    EXPECT_EQ(set.LoadAt("anims\\wave.caf", 0), 1);
    EXPECT_NEAR(set.animations[0]->GetDuration(), 0.5f, 1e-6f);
    const int id = set.AddTo(1, model);
    EXPECT_EQ(id, MKSkinGetAnimationCount(model));
    EXPECT_EQ(set.AddTo(2, model), -1);
    EXPECT_EQ(set.AddTo(0, 0), -1);
    EXPECT_EQ(set.SwapInto(1, model, 5), 1);
    EXPECT_EQ(Record(model)->animCounter >= 5u, true);
    EXPECT_EQ(set.SwapInto(2, model, 6), 0);
    EXPECT_EQ(set.IsIdle(), 1);
    ASSERT_EQ(set.Play(model, 1), 1);
    EXPECT_EQ(MKSkinGetAnimation(model, 1), set.animations[0]);
    EXPECT_EQ(set.IsIdle(), 0);
    MKSkinStopAll(model);
    EXPECT_EQ(set.Play(model, 0), 0);

    // Worker loads: the animation is ready once the request is no longer pending.
    ASSERT_EQ(MKTaskInit(), 1);
    ASSERT_EQ(set.RequestLoad("anims\\walk.caf", 2), 1);
    EXPECT_EQ(set.RequestLoad("anims\\walk.caf", 3), 0);
    SkCoreAnimation reload;
    ASSERT_EQ(MKSkinRequestReload(&reload, "anims\\wave.caf"), 1);
    MKTaskShutdown();
    EXPECT_EQ(MKSkinRequestsPending(), 0);
    EXPECT_NEAR(set.animations[2]->GetDuration(), 2.0f, 1e-6f);
    EXPECT_STREQ(set.animations[2]->GetName(), "anims\\walk.caf");
    EXPECT_EQ(reload.available, 1u);
    EXPECT_NEAR(reload.GetDuration(), 0.5f, 1e-6f);
    EXPECT_EQ(reload.TrackCount(), FIGURE_BONES);
    EXPECT_EQ(MKSkinReloadNow(&reload, "anims\\walk.caf"), 1);
    EXPECT_NEAR(reload.GetDuration(), 2.0f, 1e-6f);
    EXPECT_EQ(MKSkinReloadNow(&reload, "anims\\missing.caf"), 0);
    EXPECT_EQ(reload.available, 1u);
}

TEST_F(RigTest, EightRequestsAtMostWaitForTheWorker)
{
    folder_.Write("anims/walk.caf", BuildPackedAnimation("walk", false, 2.0f, RigFigureTracks(1.0f, 0.0f)));
    // With the worker not started nothing runs, so every slot stays pending.
    MKSkinAnimSet set(9);
    for (int i = 0; i < 8; i++)
        ASSERT_EQ(set.RequestLoad("anims\\walk.caf", i), 1) << i;
    EXPECT_EQ(set.RequestLoad("anims\\walk.caf", 8), 0);
    EXPECT_EQ(MKSkinRequestsPending(), 8);
    ASSERT_EQ(MKTaskInit(), 1);
    MKTaskShutdown();
    EXPECT_EQ(MKSkinRequestsPending(), 0);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(set.animations[i]->TrackCount(), FIGURE_BONES) << i;
}

TEST_F(RigTest, SkeletonsMergeAtTheirCommonBone)
{
    folder_.Write("models/man.csf", BuildSkeletonFile(RigFigureBones()));
    std::vector<SkWriterBone> prop(2);
    prop[0].name = "BodyGenerator01:RightHand";
    prop[1].name = "umbrella";
    prop[1].parent = 0;
    SkWriterLinkChildren(prop);
    folder_.Write("models/prop.csf", BuildSkeletonFile(prop));
    const int slot = MKSkinMergeSkeletons("models\\man.csf", "models\\prop.csf");
    ASSERT_NE(slot, 0);
    EXPECT_EQ(MKSkinGetCoreSlot(slot)->skeleton->GetBoneCount(), FIGURE_BONES + 1);
    EXPECT_EQ(MKSkinCountCoreModels(), 1);
    EXPECT_EQ(MKSkinMergeSkeletons("models\\man.csf", "models\\missing.csf"), 0);
    // An instance on the merged skeleton, rooted: bone 0 is its own parent.
    const int model = Load("arm", SkinArmBlocks("arm", 0.0f));
    ASSERT_NE(model, 0);
    const int index = MKSkinCreateInstanceRooted(slot, model);
    ASSERT_NE(index, 0);
    EXPECT_EQ(MKSkinGetModelIndex(model), index);
    EXPECT_EQ(MKSkinGetRecord(index)->coreModel.GetSkeleton()->GetBone(0)->GetParentId(), 0);
    EXPECT_EQ(MKSkinGetRecord(index)->moveModel, 1u);
    EXPECT_EQ(MKSkinSlotIsTaken(MKSkinGetCoreSlot(slot)), 1);
}

TEST_F(RigTest, ReplacingAnAnimationReachesEveryCharacterThatHeldIt)
{
    const int model = Figure("man");
    ASSERT_NE(model, 0);
    const int copy = MKModelCopy(model, 0);
    ASSERT_NE(copy, 0);
    const int id = MKSkinGetCurrentAnim(model);
    ASSERT_TRUE(MKSkinSwitchAnimation(copy, id, 0.0f, 0, 0, 0));
    folder_.Write("anims/wave.caf", BuildPackedAnimation("wave", false, 0.5f, RigFigureTracks(0.0f, 1.0f)));
    EXPECT_EQ(MKSkinReplaceAnimationFile(model, id, "anims\\missing.caf", 0), 0);
    EXPECT_NEAR(MKSkinGetAnimDurationById(model, id), 1.0f, 1e-6f);
    ASSERT_EQ(MKSkinReplaceAnimationFile(model, id, "anims\\wave.caf", 0), 1);
    EXPECT_NEAR(MKSkinGetAnimDurationById(model, id), 0.5f, 1e-6f);
    EXPECT_EQ(MKSkinGetAnimation(copy, id), MKSkinGetAnimation(model, id));
    EXPECT_STREQ(MKSkinGetAnimationName(model, id), "anims\\wave.caf");
    EXPECT_FALSE(Record(copy)->skinModel.GetMixer()->HasCycleOf(nullptr));
    EXPECT_EQ(MKSkinGetTrackCount(model, id), FIGURE_BONES);
    EXPECT_EQ(MKSkinGetAnimDurationById(model, 40), 1.0f);
    EXPECT_EQ(MKSkinGetAnimDurationById(0, 1), 0.0f);
    EXPECT_EQ(MKSkinGetAnimationFileDuration("anims\\wave.caf"), 0.5f);
    EXPECT_EQ(MKSkinGetAnimationFileDuration("anims\\missing.caf"), -1.0f);
    // A given animation put at an id raises the counter to it.
    EXPECT_EQ(MKSkinSwapModeCachedDirect(model, 7, MKSkinGetAnimation(model, id), 0, 1), 1);
    EXPECT_EQ(MKSkinGetAnimCounterNext(model), 8);
    MKSkinResetAnimCounter(model);
    EXPECT_EQ(MKSkinGetAnimCounterNext(model), 1);
    EXPECT_EQ(MKSkinClearAnimations(model), 1);
    EXPECT_EQ(MKSkinGetAnimationCount(model), 0);
}

TEST_F(RigTest, EntryMatrixIsTheUnscaledBoneTransform)
{
    const int model = Load("arm", SkinArmBlocks("arm", 0.0f));
    ASSERT_NE(model, 0);
    const std::vector<uint8_t> bend = BuildPackedAnimation("bend", false, 1.0f, SkinArmTracks(kPi / 2, 0.0f));
    const int id = Add(model, bend);
    ASSERT_TRUE(MKSkinSwitchAnimation(model, id, 0.0f, 0, 0, 0));
    MKSkinUpdateModel(model, 1);
    MKMatrix entry, bone;
    ASSERT_EQ(MKSkinGetEntryMatrix(model, 1, &entry), 1);
    const int bones[1] = {1};
    MKSkinGetBoneMatrices(MKModelGetRecord(model), 1, bones, &bone);
    // The rotation part is the transpose of the bone matrix's; the translation a hundredth of it.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(entry.m[r * 4 + c], bone.m[c * 4 + r], 1e-5f) << r << c;
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(entry.m[12 + k] * 100.0f, bone.m[12 + k], 1e-3f) << k;
    ASSERT_EQ(MKSkinGetEntryMatrix(model, 5, &entry), 0);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(entry.m[i], MKIdentityMatrix.m[i]);
}

} // namespace
