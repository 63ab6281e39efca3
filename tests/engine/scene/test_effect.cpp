/** @file test_effect.cpp Two-point effects: LLN blocks written by the writer and loaded into the
 *  pool with their sparks, refused blocks, and the dormant update, draw and group. */
#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/scene/mk_effect.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/particle_writer.h"
#include "tools/writers/scene_writer.h"

#include <cmath>
#include <cstring>

namespace {

// Exercises two-point effects by two routes: LLN blocks packed into a scene file and loaded, and
// direct calls on the pool. Load writes the blocks to one scene, loads it and answers with the
// number of pool slots in use, which is how both acceptance and refusal are judged. Effects,
// particle systems and scenes live in global tables, so the fixture sets them up before each test
// and empties them after it. Sparks are checked through the particle system whose handle the
// effect carries.
class EffectTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        MKClearViews();
        MKParticlesInit();
        Vector4 eye(0, -20, 0), target(0, 0, 0), up(0, 0, -1);
        MKSetCamera(&eye, &target, &up);
    }
    // Effects go before the particle table, because releasing an effect also frees its spark
    // system, and that record must still exist then.
    void TearDown() override
    {
        MKSceneEffectGroupDeactivate();
        MKSceneEffectClearAll();
        MKParticlesShutdown();
        MKScenesReset();
        RenderTest::TearDown();
    }
    /** Loads the blocks as one scene; returns the effects in use afterwards. */
    int Load(const std::vector<SceneBlock> &blocks)
    {
        folder_.Write("scenes/arc.MSF", BuildScene(blocks));
        // The load result is dropped on purpose: a refused LLN block is recognised by the pool
        // count alone.
        MKSceneLoad("scenes\\arc.msf", &scene_);
        return Used();
    }
    static int Used()
    {
        int n = 0;
        // The pool has a fixed size with free slots among the used ones, so every slot is looked
        // at; the effects of a group count as well.
        for (int i = 0; i < MK_SCENE_EFFECTS_MAX; i++)
            n += (MKSceneEffectGet(i)->flags & MK_EFFECT_USED) != 0;
        return n;
    }
    static SceneBlock Texture(const std::string &name)
    {
        return SceneBlock{"TXT", name, BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4))};
    }
    static LlnEffect Arc(const float a[3], const float b[3])
    {
        LlnEffect e;
        for (int c = 0; c < 3; c++) {
            e.endA[c] = a[c];
            e.endB[c] = b[c];
        }
        // The fourth component is 1 for both ends, as in the arrays the other tests pass to
        // MKSceneEffectInit.
        e.endA[3] = e.endB[3] = 1.0f;
        e.colour = 0xFF8080FFu;
        // Sparks and texture B are switched on but texture A is not, so a loaded effect must show
        // a texture A handle of 0.
        e.switches = MK_LLN_SPARKS | MK_LLN_SHOW_B;
        e.ribbonTexture = "arc";
        e.sparkTexture = "spark";
        e.textureB = "glow";
        return e;
    }
    static void ExpectVector(const Vector4 &v, float x, float y, float z, const char *what)
    {
        EXPECT_NEAR(v.x, x, 1e-6) << what;
        EXPECT_NEAR(v.y, y, 1e-6) << what;
        EXPECT_NEAR(v.z, z, 1e-6) << what;
    }
    // Filled in by Load and used to turn positions in the scene into handles; it is not freed
    // here, since TearDown resets the scenes.
    MKScene *scene_ = nullptr;
};

TEST_F(EffectTest, BlockRoundTripsToTheSparkTemplate)
{
    const float a[3] = {1, 2, 3}, b[3] = {1, 2, 7}; // a vertical d = a - b
    LlnEffect arc = Arc(a, b);
    arc.switches |= MK_LLN_ATTACH_A | MK_LLN_ATTACH_B;
    // Model indices in the block count from 1, so 1 is the scene's first model, which
    // MKSceneGetModel finds at index 0.
    arc.attach[0].modelIndex = 1;
    arc.attach[0].bone = 0;
    arc.attach[0].offset[2] = -0.5f;
    arc.attach[1].modelIndex = 9; // not in the scene: end B stays put
    ASSERT_EQ(Load({Texture("arc"), Texture("spark"), Texture("glow"), SceneBlock{"MDL", "post", BuildNgm(SampleNgm())},
                    SceneBlock{"LLN", "arc", BuildLlnBlock(arc)}}),
              1);
    const MKSceneEffect *e = MKSceneEffectGet(0);
    // Both ends asked for attachment, but only the flag of end A is set: index 9 names no model,
    // and that end is left free without refusing the block.
    EXPECT_EQ(e->flags,
              MK_EFFECT_USED | MK_EFFECT_ACTIVE | MK_EFFECT_PARTICLES | MK_EFFECT_TEXTURE_B | MK_EFFECT_ATTACHED_A);
    EXPECT_EQ(e->ribbonTexture, MKSceneGetTexture(scene_, 0, 0));
    EXPECT_EQ(e->particleTexture, MKSceneGetTexture(scene_, 0, 1));
    EXPECT_EQ(e->textureB, MKSceneGetTexture(scene_, 0, 2));
    EXPECT_EQ(e->textureA, 0);
    EXPECT_EQ(e->ribbonColour, 0xFF8080FFu);
    EXPECT_FLOAT_EQ(e->length, 4.0f);
    EXPECT_EQ(e->ends[0].model, MKSceneGetModel(scene_, 0, 0));
    EXPECT_FLOAT_EQ(e->ends[0].offset.z, -0.5f);

    const MKParticleSystem *s = MKParticleSystemGet(e->particleSystem);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->maximum, MK_EFFECT_SPARKS);
    EXPECT_EQ(s->flags, MK_EFFECT_SPARK_FLAGS);
    EXPECT_EQ(s->blendMode, 1u);
    EXPECT_EQ((int)s->texture, e->particleTexture);
    // The system keeps a minimum and a range, so lifetimes of 7 to 10 are stored as 7 and 3.
    EXPECT_EQ(s->lifeMin, 7);
    EXPECT_EQ(s->lifeRange, 3);
    EXPECT_FLOAT_EQ(s->sizeMin, 0.06f);
    EXPECT_FLOAT_EQ(s->sizeRange, 0.03f);
    EXPECT_FLOAT_EQ(s->speedMin, 0.002f);
    EXPECT_FLOAT_EQ(s->spreadYMin, -90.0f);
    EXPECT_FLOAT_EQ(s->spreadZRange, 180.0f);
    EXPECT_FLOAT_EQ(s->depthBias, MK_EFFECT_SPARK_DEPTH_BIAS);
    const int start[4] = {0xFF, 0xC0, 0x80, 0xFF};
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(s->colourStart[c], start[c]) << c;
        // The change is end minus start: the fourth component goes from 255 to 128, a change of
        // -127, and the others stay constant.
        EXPECT_EQ(s->colourChange[c], c == 3 ? 0x80 - 0xFF : 0) << c;
    }
    ExpectVector(s->position, 1, 2, 7, "emitter at end B");
    ExpectVector(s->axisX, 0, 0, -4, "axis X is d, not normalised");
    // d is vertical, so the auxiliary vector is the horizontal x axis.
    ExpectVector(s->axisY, 0, 1, 0, "axis Y");
    // With unit d = (0, 0, -1), axis Y is x cross d = (0, 1, 0), and axis Z is d cross Y = (1, 0,
    // 0).
    ExpectVector(s->axisZ, 1, 0, 0, "axis Z");
    ExpectVector(s->acceleration, 0, 0, 0.008f - 0.3f, "acceleration");
}

TEST_F(EffectTest, SparkAxesOfSlantedAndZeroLengthEffects)
{
    MKSceneEffect *e = MKSceneEffectAlloc();
    const float a[4] = {0, 0, 0, 1}, b[4] = {3, 0, 0, 1};
    // The ends lie 3 apart along x, so d = a - b = (-3, 0, 0); not being vertical, it takes z as
    // the auxiliary vector.
    MKSceneEffectInit(e, a, b, 0, 0xFFFFFFFFu);
    MKSceneEffectSetParticles(e, 1, 0);
    const MKParticleSystem *s = MKParticleSystemGet(e->particleSystem);
    ExpectVector(s->axisX, -3, 0, 0, "axis X");
    ExpectVector(s->axisY, 0, -1, 0, "axis Y = z x unit d");
    ExpectVector(s->axisZ, 0, 0, 1, "axis Z");

    MKSceneEffect *point = MKSceneEffectAlloc();
    // Both ends are the same point, so d has length 0 and dividing by it would give NaN in the
    // axes and tangents.
    MKSceneEffectInit(point, a, a, 0, 0xFFFFFFFFu);
    MKSceneEffectSetParticles(point, 1, 0);
    ASSERT_TRUE(point->flags & MK_EFFECT_PARTICLES);
    const MKParticleSystem *p = MKParticleSystemGet(point->particleSystem);
    EXPECT_FALSE(std::isnan(p->axisY.x) || std::isnan(p->axisZ.z) || std::isnan(point->tangentA.x));
    ExpectVector(p->axisY, 0, 0, 0, "no direction, no spread axes");
}

TEST_F(EffectTest, SparkFlagOnlyWithASystem)
{
    MKSetLogLevel(-2);
    MKParticleTemplate t = {};
    t.count = 1;
    // Fills the particle table: creation answers 0 once no record is free, which ends the loop.
    while (MKParticleSystemCreate(&t))
        ;
    MKSceneEffect *e = MKSceneEffectAlloc();
    const float a[4] = {0, 0, 0, 1}, b[4] = {1, 0, 0, 1};
    MKSceneEffectInit(e, a, b, 0, 0xFFFFFFFFu);
    MKSceneEffectSetParticles(e, 1, 0);
    MKSetLogLevel(3);
    EXPECT_FALSE(e->flags & MK_EFFECT_PARTICLES);
    EXPECT_EQ(e->particleSystem, 0);
    MKSceneEffectRelease(e); // frees nothing of the particle table
    // A free record has a live count of -1. The effect holds handle 0, and releasing it must not
    // take record 1, made by the loop above, with it.
    EXPECT_NE(MKParticleSystemGet(1)->live, -1);
}

TEST_F(EffectTest, RefusedBlocksTakeNoEffect)
{
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    std::vector<uint8_t> good = BuildLlnBlock(Arc(a, b));
    std::vector<uint8_t> badMagic = good, noEnd = good;
    // One flipped bit is enough to spoil the magic at the start of the block.
    badMagic[0] ^= 1;
    // Fills the whole name field, so no terminating zero is left inside it.
    memset(&noEnd[MK_LLN_TEXTURE_A], 'x', MK_LLN_NAME_SIZE);
    MKSetLogLevel(-2);
    for (const auto &data : {std::vector<uint8_t>(good.begin(), good.end() - 1), badMagic, noEnd})
        EXPECT_EQ(Load({SceneBlock{"LLN", "arc", data}}), 0);
    // The pool holds 32: the 33rd block is left out.
    std::vector<SceneBlock> many(MK_SCENE_EFFECTS_MAX + 1, SceneBlock{"LLN", "arc", good});
    // The refused loads above left the pool empty, so all 32 slots are there to be taken and only
    // the last block finds none.
    EXPECT_EQ(Load(many), MK_SCENE_EFFECTS_MAX);
    MKSetLogLevel(3);
}

TEST_F(EffectTest, DormantUpdateDrawAndGroup)
{
    MKSceneEffect *e = MKSceneEffectAlloc();
    const float a[4] = {-2, 0, 0, 1}, b[4] = {2, 0, 0, 1};
    MKSceneEffectInit(e, a, b, 0, 0xFFFFFFFFu);
    MKSceneEffectSetParticles(e, 1, 0);
    MKSceneEffectSetTextureA(e, 1, 0);
    MKSceneEffectSetFlag2(e, 1);
    MKSceneEffectUpdateAll();
    ExpectVector(e->points[0], -2, 0, 0, "first point unjittered");
    const Vector4 last = e->points[MK_EFFECT_POINTS - 1];
    // The last point may stray by 0.0125 of the length: 0.05 for the 4 units between the ends,
    // plus rounding.
    EXPECT_NEAR(last.x, 2, 0.0125f * 4 + 1e-5);
    // The effect carries the sparks' emitter; the particle module still owns their update.
    const MKParticleSystem *s = MKParticleSystemGet(e->particleSystem);
    // Compared with the point as it was read back, not with end B, because the emitter follows the
    // jittered point.
    ExpectVector(s->position, last.x, last.y, last.z, "emitter at the last point");
    EXPECT_EQ(s->live, 0);
    MKSceneEffectRenderAll();
    EXPECT_EQ(Calls("DrawIndexedPrimitiveUP"), 1);
    MKSceneEffectDrawDebug(e);
    // Kept before the release, so that the record can still be looked up afterwards.
    const int system = e->particleSystem;
    MKSceneEffectRelease(e);
    EXPECT_EQ(MKParticleSystemGet(system)->live, -1);

    const float axis[4] = {0, 0, 1, 0};
    ASSERT_EQ(MKSceneEffectGroupCreate(a, b, axis, 0, 0, 1.0f), 1);
    // The single effect above has been released, so only the group's main effect and its branches
    // are counted.
    EXPECT_EQ(Used(), 1 + MK_EFFECT_GROUP_BRANCHES);
    MKSceneEffectGroupSetTextures(1, 2);
    // Runs 125 updates, from time 0 to 4960, so that the points are checked after many steps and
    // not only after creation.
    for (uint32_t t = 0; t < 5000; t += 40)
        MKSceneEffectGroupUpdate(t);
    for (const MKSceneEffect *g : MKSceneEffectGroupAlloc()->effects)
        for (const Vector4 &p : g->points)
            ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    MKSceneEffectGroupDrawFlares();
    MKSceneEffectGroupDeactivate();
    EXPECT_EQ(Used(), 0);
}

} // namespace
