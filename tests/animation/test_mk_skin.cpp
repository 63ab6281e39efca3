/** @file test_mk_skin.cpp Skinned characters: records, slots, the animation table and cache, and
 *  a figure loaded from a scene, animated and asked for its bones, bounds and world matrix. */
#include <cmath>
#include <cstring>

#include "animation/mk_skin.h"
#include "animation/sk_animation.h"
#include "animation/sk_bone.h"
#include "animation/sk_mixer.h"
#include "animation/sk_skeleton.h"
#include "engine/render/mk_skin_hooks.h"
#include "engine/scene/mk_scene.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/skin_scene_writer.h"

namespace {

constexpr float kQuarter = 1.5707963f;

class SkinTest : public RenderTest {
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
        MKSkinSystemReset();
        MKScenesReset();
        RenderTest::TearDown();
    }
    /** Loads the arm's scene; returns the mesh model. */
    int LoadArm(float bend, float travel = 0.0f)
    {
        folder_.Write("scenes/arm.MSF", BuildScene(SkinArmBlocks("arm", bend, travel)));
        MKScene *scene = nullptr;
        if (!MKSceneLoad("scenes\\arm.msf", &scene) || !scene || scene->modelCount != 1)
            return 0;
        return scene->models[0];
    }
    /** An animation image in its own heap block, as the loaders want it. */
    static uint8_t *Image(const std::vector<uint8_t> &bytes)
    {
        return static_cast<uint8_t *>(XAllocCopy(bytes.data(), bytes.size()));
    }
    /** The skinned bounds: sphere centre x, y and radius, the box's two half sizes. */
    static void ExpectBounds(int model, float x, float y, float radius, float halfX, float halfY)
    {
        float sphere[4], box[4];
        ASSERT_EQ(MKSkinGetBounds(model, sphere, box), 1);
        EXPECT_NEAR(sphere[0], x, 1e-3f);
        EXPECT_NEAR(sphere[1], y, 1e-3f);
        EXPECT_NEAR(sphere[3], radius, 1e-3f);
        EXPECT_NEAR(box[0], x, 1e-3f);
        EXPECT_NEAR(box[1], y, 1e-3f);
        EXPECT_NEAR(box[2], halfX, 1e-3f);
        EXPECT_NEAR(box[3], halfY, 1e-3f);
    }
    static void ExpectPoint(const MKMatrix &m, const Vector4 &in, float x, float y, float z)
    {
        Vector4 out;
        MKTransformPoint4(&out, &m, &in);
        EXPECT_NEAR(out.x, x, 1e-3f);
        EXPECT_NEAR(out.y, y, 1e-3f);
        EXPECT_NEAR(out.z, z, 1e-3f);
    }
};

TEST_F(SkinTest, RecordsComeBackLastFreedFirstAndStopAtTheLimit)
{
    for (int i = 1; i <= 10; i++)
        ASSERT_EQ(MKSkinAllocModel(), i);
    EXPECT_EQ(MKSkinFreeModel(5), 1);
    EXPECT_EQ(MKSkinFreeModel(9), 1);
    EXPECT_EQ(MKSkinFreeModel(9), 1); // already free: not listed twice
    EXPECT_EQ(MKSkinAllocModel(), 9);
    EXPECT_EQ(MKSkinAllocModel(), 5);
    EXPECT_EQ(MKSkinAllocModel(), 11);
    EXPECT_EQ(MKSkinFreeModel(0), 0);
    EXPECT_EQ(MKSkinFreeModel(12), 0);
    EXPECT_EQ(MKSkinGetRecord(0), nullptr);
    for (int i = 12; i <= MK_SKIN_MODELS; i++)
        ASSERT_EQ(MKSkinAllocModel(), i);
    EXPECT_EQ(MKSkinAllocModel(), 0);
    MKSkinSetMaxModels(100); // the table has 48 records whatever is asked
    EXPECT_EQ(MKSkinAllocModel(), 0);
    // A reset hands every index out afresh.
    MKSkinSystemReset();
    EXPECT_EQ(MKSkinAllocModel(), 1);
}

TEST_F(SkinTest, SkeletonNamesGiveKeys)
{
    const uint32_t man = MKSHash("man");
    EXPECT_EQ(MKSkinStripSkeletonName("models\\man.csf"), man);
    EXPECT_EQ(MKSkinStripSkeletonName("man.csf"), man);
    EXPECT_EQ(MKSkinStripSkeletonName("c:man"), man);
    EXPECT_EQ(MKSkinStripSkeletonName("man.CSF"), MKSHash("man.CSF"));
}

TEST_F(SkinTest, EachCharacterTakesASlotOfItsOwn)
{
    std::vector<uint8_t> image = BuildSkeletonFile(SkinArmBones());
    const int a = MKSkinCreateModel(image.data(), (uint32_t)image.size(), "man", 1);
    const int b = MKSkinCreateModel(image.data(), (uint32_t)image.size(), "man", 1);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(MKSkinGetRecord(a)->coreModel.GetSkeleton(), MKSkinGetRecord(b)->coreModel.GetSkeleton());
    EXPECT_EQ(MKSkinFindCoreModel(MKSHash("man")), 1);
    EXPECT_EQ(MKSkinCountCoreModels(), 2);
    // Bone 0 names itself as parent.
    EXPECT_EQ(MKSkinGetRecord(a)->coreModel.GetSkeleton()->GetBone(0)->GetParentId(), 0);
    // A locked slot whose skeleton nobody uses any more is still purged.
    EXPECT_EQ(MKSkinSetCoreModelLocked(1, 1), 1);
    EXPECT_EQ(MKSkinSetCoreModelLocked(3, 1), 0);
    EXPECT_EQ(MKSkinFreeModel(a), 1);
    EXPECT_EQ(MKSkinCountCoreModels(), 1);
    // A damaged image makes no character and keeps no slot.
    image.resize(image.size() - 3);
    EXPECT_EQ(MKSkinCreateModel(image.data(), (uint32_t)image.size(), "bad", 1), 0);
    EXPECT_EQ(MKSkinFindCoreModel(MKSHash("bad")), 0);
    EXPECT_EQ(MKSkinAllocModel(), a);
}

TEST_F(SkinTest, AnimationTableHolds256AndRefusesBadImages)
{
    const std::vector<uint8_t> bytes = BuildPackedAnimation("a", false, 1.0f, SkinArmTracks(0.5f, 0.0f));
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 5);
    EXPECT_EQ(MKSkinLoadCoreAnimation(Image(cut), (uint32_t)cut.size(), 0), 0);
    for (int i = 1; i <= MK_SKIN_ANIMATIONS; i++)
        ASSERT_EQ(MKSkinLoadCoreAnimation(Image(bytes), (uint32_t)bytes.size(), 0), i);
    EXPECT_EQ(MKSkinLoadCoreAnimation(Image(bytes), (uint32_t)bytes.size(), 0), 0);
    EXPECT_STREQ(MKSkinGetCoreAnimation(1)->GetName(), "ananim");
    EXPECT_EQ(MKSkinAddAnimation(0, 1), 0);
    EXPECT_EQ(MKSkinAddAnimation(1, 0), 0);
}

TEST_F(SkinTest, CacheEvictsTheLeastRecentlyUsedAndLeavesThePlaceholder)
{
    const int model = LoadArm(kQuarter);
    ASSERT_NE(model, 0);
    const std::vector<uint8_t> plain = BuildPlainAnimation(1.0f, SkinArmTracks(0.2f, 0.0f));
    const int size = MKSkinAnimCacheSize();
    ASSERT_EQ(size, MK_SKIN_CACHE_DEFAULT);
    for (int i = 0; i <= size; i++)
        folder_.Write("anims/a" + std::to_string(i) + ".caf", plain);
    int cached = 0;
    ASSERT_EQ(MKSkinSwapModeCached(model, 1, "anims\\a0.caf", 0, &cached, 0), 1);
    EXPECT_EQ(cached, 0);
    SkCoreAnimation *first = MKSkinAnimCacheSlot(0)->animation;
    ASSERT_TRUE(MKSkinSwitchAnimation(model, 1, 0.0f, 0, 0, 0));
    for (int i = 1; i < size; i++)
        ASSERT_NE(MKSkinAnimCacheGetSlot(("anims\\a" + std::to_string(i) + ".caf").c_str(), &cached, model, 0),
                  nullptr);
    EXPECT_EQ(MKSkinAnimCacheOldest(), 0);
    // Found again: marked cached, and it becomes the newest.
    EXPECT_EQ(MKSkinAnimCacheGetSlot("anims\\a0.caf", &cached, model, 0), first);
    EXPECT_EQ(cached, 1);
    EXPECT_EQ(MKSkinAnimCacheOldest(), 1);
    MKSkinAnimCacheTouch(1);
    EXPECT_EQ(MKSkinAnimCacheOldest(), 2);
    // Evicting the character's animation leaves the placeholder in its table and no cycle of it.
    MKSkinAnimCacheEvict(0);
    MKSkinModelRecord *r = MKSkinGetRecord(MKSkinGetModelIndex(model));
    EXPECT_TRUE(MKSkinAnimCacheIsManaged(r->coreModel.animations[0]));
    EXPECT_FALSE(r->skinModel.GetMixer()->HasCycleOf(first));
    // A file that cannot be read leaves nothing cached.
    EXPECT_EQ(MKSkinSwapModeCached(model, 2, "anims\\missing.caf", 0, &cached, 0), 0);
    EXPECT_EQ(MKSkinAnimCacheFindByName("anims\\missing.caf"), -1);
    EXPECT_EQ(MKSkinAnimCacheShutdown(), 1);
}

TEST_F(SkinTest, SceneBuildsABoundCharacter)
{
    const int model = LoadArm(kQuarter);
    ASSERT_NE(model, 0);
    const int index = MKSkinGetModelIndex(model);
    ASSERT_NE(index, 0);
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    EXPECT_EQ(r->owner, (uint32_t)model);
    EXPECT_EQ(MKSkinIsCoreModelLocked(MKSkinFindCoreModel(MKSHash("arm"))), 1);
    EXPECT_EQ(MKSkinGetAnimationCount(model), 1);
    EXPECT_STREQ(MKSkinGetAnimationName(model, 1), "ananim");
    EXPECT_STREQ(MKSkinGetAnimationName(model, 2), "NULL ANIM");
    // The node-name table's bone words hold bone id + 1.
    const uint8_t *entry = MKSkinGetAttachList(model);
    ASSERT_NE(entry, nullptr);
    uint32_t word;
    memcpy(&word, entry + MK_SKIN_NODE_ENTRY + MK_SKIN_NODE_NAME, 4);
    EXPECT_EQ(word, 2u);
    char name[MK_SKIN_NODE_NAME];
    EXPECT_EQ(MKSkinGetBoneNameByIndex(index, 1, name), 1);
    EXPECT_STREQ(name, "fore");
    EXPECT_EQ(MKSkinGetBoneNameByIndex(0, 1, name), 0);
    EXPECT_STREQ(name, "not found");
    EXPECT_NE(MKSkinGetBoneByName(model, "fore"), 0);
    EXPECT_EQ(MKSkinGetBoneByName(model, "knee"), 0);
}

TEST_F(SkinTest, ScenesWithoutTheirSkeletonLeaveTheLinkOut)
{
    std::vector<SceneBlock> blocks = SkinArmBlocks("arm", kQuarter);
    blocks.erase(blocks.begin());
    folder_.Write("scenes/noskel.MSF", BuildScene(blocks));
    MKScene *scene = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\noskel.msf", &scene), 1);
    ASSERT_EQ(scene->modelCount, 1);
    EXPECT_EQ(MKSkinGetModelIndex(scene->models[0]), 0);
    EXPECT_EQ(MKSkinUpdateModel(scene->models[0], 1), 0);
}

TEST_F(SkinTest, InstallAnswersEveryEngineHook)
{
    // Each entry the engine asks through must reach the layer, not the engine's no-character default.
    MKSkinHooksReset();
    const MKSkinHooks none = g_mkSkinHooks;
    MKSkinInstall();
    constexpr size_t entries = sizeof(MKSkinHooks) / sizeof(void (*)());
    void (*before[entries])(), (*after[entries])();
    memcpy(before, &none, sizeof none);
    memcpy(after, &g_mkSkinHooks, sizeof g_mkSkinHooks);
    for (size_t i = 0; i < entries; i++)
        EXPECT_NE(before[i], after[i]) << "entry " << i;
}

TEST_F(SkinTest, WithoutACharacterTheBoundsAreTheWorldSphereAndTheBonesIdentity)
{
    std::vector<uint8_t> image = BuildNgm(SampleNgm());
    const int h = MKModelParseNew(image.data(), image.size(), nullptr, "box", 0, 0);
    ASSERT_NE(h, 0);
    float sphere[4], box[4];
    ASSERT_EQ(MKSkinGetBounds(h, sphere, box), 1);
    EXPECT_EQ(box[2], sphere[3]);
    EXPECT_EQ(box[3], sphere[3]);
    EXPECT_EQ(box[0], sphere[0]);
    EXPECT_EQ(MKSkinGetBounds(0, sphere, box), 0);
    MKMatrix bones[2];
    const int numbers[2] = {3, 4};
    MKSkinGetBoneMatrices(MKModelGetRecord(h), 2, numbers, bones);
    EXPECT_EQ(bones[1].m[5], 1.0f);
}

TEST_F(SkinTest, BentArmGivesTheBoneMatricesWorkedByHand)
{
    const int model = LoadArm(kQuarter);
    ASSERT_NE(model, 0);
    MKModel *m = MKModelGetRecord(model);
    // The scene's copy has its hip turned by the normalisation; this one keeps the arm as drawn.
    const std::vector<uint8_t> bend = BuildPackedAnimation("bend", false, 1.0f, SkinArmTracks(kQuarter, 0.0f));
    const int id = MKSkinAddAnimation(MKSkinGetModelIndex(model),
                                      MKSkinLoadCoreAnimation(Image(bend), (uint32_t)bend.size(), 0));
    ASSERT_TRUE(MKSkinSwitchAnimation(model, id, 0.0f, 0, 0, 0));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(MKSkinUpdateModel(model, 1), 1);
    const int bones[2] = {0, 1};
    MKMatrix out[2];
    EXPECT_EQ(MKSkinGetBoneMatrices(m, 2, bones, out), 1);
    // The upper arm does not move; the forearm turns a quarter about the elbow at (100, 0, 0),
    // x towards -y as q^-1 v q turns it for a positive quarter about z.
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(out[0].m[i], MKIdentityMatrix.m[i], 1e-5f) << i;
    ExpectPoint(out[1], Vector4(100, 0, 0), 100, 0, 0);
    ExpectPoint(out[1], Vector4(200, 0, 0), 100, -100, 0);
    const float bent[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 100, 100, 0, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(out[1].m[i], bent[i], 1e-3f) << i;
    // Mirrored, x changes sign.
    m->mirrored = 1;
    MKSkinGetBoneMatrices(m, 2, bones, out);
    ExpectPoint(out[1], Vector4(200, 0, 0), -100, -100, 0);
    m->mirrored = 0;
    // Bounds over the bones at (0, 0, 0) and (100, 0, 0) in engine units, as the mesh is, and the
    // world matrix (no root travel).
    ExpectBounds(model, 50.0f, 0.0f, 52.0f, 52.0f, 2.0f);
    MKMatrix world = MKIdentityMatrix;
    world.m[12] = 7.0f;
    EXPECT_EQ(MKSkinGetWorldMatrix(model, &world), 1);
    EXPECT_NEAR(world.m[12], 7.0f, 1e-5f);
    EXPECT_EQ(MKSkinGetWorldMatrix(0, &world), 0);
}

TEST_F(SkinTest, ArmSceneReadsBackAsAPaletteSkinnedStrip)
{
    const int model = LoadArm(kQuarter);
    ASSERT_NE(model, 0);
    const MKModel *m = MKModelGetRecord(model);
    ASSERT_EQ(m->skinType, 3);
    ASSERT_EQ(m->partCount, 1);
    // One strip of four indices: two triangles.
    EXPECT_EQ(m->parts[0].flags & MK_PART_STRIP, MK_PART_STRIP);
    EXPECT_EQ(m->parts[0].primitiveCount, 4);
    ASSERT_EQ(m->parts[0].paletteCount, 2);
    // The upper pair of vertices names the first palette entry (constant 33), the outer pair the
    // second (36), in every register.
    ASSERT_NE(m->skinBuffer, nullptr);
    ASSERT_EQ(m->skinBuffer->bytes.size(), 4u * 24u);
    for (int v = 0; v < 4; v++)
        for (int k = 0; k < 4; k++) {
            uint16_t reg;
            memcpy(&reg, m->skinBuffer->bytes.data() + 24 * v + 2 * k, 2);
            EXPECT_EQ(reg, v < 2 ? 33 : 36) << v << " " << k;
        }
}

TEST_F(SkinTest, SceneCycleBendsTheDrawnArm)
{
    // The scene's own animation, played as a cycle. Its root track is hip-normalised: for the
    // upper arm's unturned first key the facing found is -y, and the heading that undoes it is a
    // quarter turn carrying x to +y. The forearm's own quarter carries x to -y, so the two cancel:
    // the upper arm points along +y, the elbow stands at (0, 1, 0) and the forearm points along
    // +x, bent 90 degrees. Engine units are 100 times skeleton units.
    const int model = LoadArm(kQuarter);
    ASSERT_NE(model, 0);
    MKModel *m = MKModelGetRecord(model);
    ASSERT_TRUE(MKSkinSwitchAnimation(model, 1, 0.0f, 0, 0, 0));
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(MKSkinUpdateModel(model, 1), 1);
    const int bones[2] = {0, 1};
    MKMatrix out[2];
    ASSERT_EQ(MKSkinGetBoneMatrices(m, 2, bones, out), 1);
    const float upper[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float fore[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -100, 100, 0, 1};
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(out[0].m[i], upper[i], 1e-3f) << i;
        EXPECT_NEAR(out[1].m[i], fore[i], 1e-3f) << i;
    }
    // The loaded vertices, (0, -10) and (100, 10) on the upper arm, (100, -10) and (200, 10) on
    // the forearm, posed as the renderer poses them: by the bone their register names through the
    // part's palette.
    const struct {
        float x, y;
    } posed[4] = {{10, 0}, {-10, 100}, {0, 90}, {100, 110}};
    for (int v = 0; v < 4; v++) {
        float p[3];
        memcpy(p, m->vertexCopy + 32 * v, sizeof(p));
        uint16_t reg;
        memcpy(&reg, m->skinBuffer->bytes.data() + 24 * v, 2);
        const int entry = m->parts[0].palette[(reg - 33) / 3];
        Vector4 drawn;
        const Vector4 at(p[0], p[1], p[2], 1.0f);
        MKTransformPoint4(&drawn, &out[entry], &at);
        EXPECT_NEAR(drawn.x, posed[v].x, 1e-2f) << v;
        EXPECT_NEAR(drawn.y, posed[v].y, 1e-2f) << v;
        EXPECT_NEAR(drawn.z, 0.0f, 1e-2f) << v;
    }
    // No root travel: the correction is the identity, the world matrix stays the model's.
    MKMatrix world = MKIdentityMatrix;
    world.m[13] = 5.0f;
    ASSERT_EQ(MKSkinGetWorldMatrix(model, &world), 1);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(world.m[i], i == 13 ? 5.0f : MKIdentityMatrix.m[i], 1e-4f) << i;
    // Bounds over the bones at (0, 0, 0) and (0, 100, 0): centre halfway, radius half the extent
    // plus 2.
    ExpectBounds(model, 0.0f, 50.0f, 52.0f, 2.0f, 52.0f);
}

TEST_F(SkinTest, OneBoneMatrixInEngineSpace)
{
    std::vector<SkWriterBone> bones(1);
    bones[0].name = "only";
    bones[0].translation[0] = 1.0f;
    bones[0].translation[1] = 2.0f;
    bones[0].translation[2] = 3.0f;
    std::vector<uint8_t> image = BuildSkeletonFile(bones);
    const int index = MKSkinCreateModel(image.data(), (uint32_t)image.size(), "one", 1);
    ASSERT_NE(index, 0);
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    ASSERT_TRUE(r->skinModel.Create(&r->coreModel));
    r->skinModel.PoseSkeleton();
    SkBone *bone = r->skinModel.GetSkeleton()->GetBone(0);
    // Made its own parent, bone 0 is still posed as a root: at its rest translation, not twice it.
    EXPECT_NEAR(bone->GetTranslationAbsolute().x, 1.0f, 1e-6f);
    MKMatrix out;
    MKSkinGetBoneMatrix(bone, &out, 0);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, -300, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(out.m[i], expected[i], 1e-4f) << i;
    MKSkinGetBoneMatrix(bone, &out, 1);
    EXPECT_NEAR(out.m[12], -100.0f, 1e-4f);
    EXPECT_NEAR(out.m[0], -1.0f, 1e-6f);
}

TEST_F(SkinTest, RootTravelMovesTheModelAndCorrectsTheMesh)
{
    const int model = LoadArm(0.0f);
    ASSERT_NE(model, 0);
    // The scene's animation is hip-normalised; this one keeps its travel of 10 along x.
    const std::vector<uint8_t> walk = BuildPackedAnimation("walk", false, 1.0f, SkinArmTracks(0.0f, 10.0f));
    const int anim = MKSkinLoadCoreAnimation(Image(walk), (uint32_t)walk.size(), 0);
    const int index = MKSkinGetModelIndex(model);
    const int id = MKSkinAddAnimation(index, anim);
    ASSERT_EQ(id, 2);
    ASSERT_TRUE(MKSkinSwitchAnimation(model, id, 0.0f, 0, 0, 0));
    Vector4 before, after;
    MKModelGetPosition(model, &before);
    ASSERT_EQ(MKSkinUpdateModel(model, 50), 1);
    MKModelGetPosition(model, &after);
    Vector4 a1, a2;
    MKModelGetAxes(model, &a1, &a2);
    // Ten skeleton units are a thousand engine units, the scale of the mesh and its bone matrices.
    EXPECT_NEAR(after.x - before.x, 1000.0f * a1.x, 1e-2f);
    EXPECT_NEAR(after.y - before.y, 1000.0f * a1.y, 1e-2f);
    float correction[16];
    ASSERT_EQ(MKSkinGetCorrection(model, correction), 1);
    EXPECT_NEAR(correction[12], -1000.0f, 1e-2f);
    EXPECT_NEAR(correction[13], 0.0f, 1e-5f);
    // Idle at its end: nothing more to do, and the model stays.
    EXPECT_EQ(MKSkinUpdateModel(model, 1), 0);
    // Frozen: the update does nothing but answers 1.
    MKSkinSetFrozen(index, 0);
    EXPECT_EQ(MKSkinUpdateModel(model, 1), 1);
    MKSkinSetFrozen(index, 1);
    // A failed switch keeps the current animation.
    EXPECT_EQ(MKSkinSwitchAnimation(model, 9, 0.0f, 0, 0, 0), 0);
    EXPECT_EQ(MKSkinGetCurrentAnim(model), id);
}

TEST_F(SkinTest, RootOnlyFramesAreReplayedByTheCatchUp)
{
    const int model = LoadArm(0.0f);
    ASSERT_NE(model, 0);
    MKModel *m = MKModelGetRecord(model);
    MKSkinSetCatchUp(model, 1);
    ASSERT_TRUE(MKSkinSwitchAnimation(model, 1, 0.0f, 0, 0, 0));
    MKSkinModelRecord *r = MKSkinGetRecord(MKSkinGetModelIndex(model));
    m->flags |= MK_MODEL_HIDDEN;
    ASSERT_EQ(MKSkinUpdateModel(model, 5), 1);
    EXPECT_EQ(r->pendingFrames, 5u);
    const float time = r->skinModel.GetMixer()->time;
    m->flags &= ~(uint32_t)MK_MODEL_HIDDEN;
    EXPECT_EQ(MKSkinCatchUp(model), 1);
    EXPECT_EQ(r->pendingFrames, 0u);
    EXPECT_NEAR(r->skinModel.GetMixer()->time, time, 1e-5f);
    EXPECT_EQ(MKSkinCatchUp(0), 0);
}

TEST_F(SkinTest, ClonesGetTheirOwnCharacter)
{
    const int model = LoadArm(kQuarter);
    ASSERT_NE(model, 0);
    const int copy = MKModelCopy(model, 0);
    ASSERT_NE(copy, 0);
    const int a = MKSkinGetModelIndex(model), b = MKSkinGetModelIndex(copy);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    MKSkinModelRecord *r = MKSkinGetRecord(b);
    EXPECT_EQ(r->cloned, 1u);
    EXPECT_EQ(r->owner, (uint32_t)copy);
    EXPECT_EQ(r->coreModel.GetSkeleton(), MKSkinGetRecord(a)->coreModel.GetSkeleton());
    EXPECT_EQ(MKSkinGetAnimationCount(copy), 1);
    EXPECT_TRUE(MKSkinSwitchAnimation(copy, 1, 0.0f, 0, 0, 0));
    EXPECT_EQ(MKSkinCloneModel(0, copy), 0);
    // With no record free the copy is left without a character, not sharing the source's.
    MKSkinSetMaxModels(MKSkinCountLiveRecords());
    const int third = MKModelCopy(model, 0);
    ASSERT_NE(third, 0);
    EXPECT_EQ(MKSkinGetModelIndex(third), 0);
    EXPECT_EQ(MKSkinFillBonePointers(third), 0);
}

} // namespace
