/** @file test_particle.cpp Particle systems on the recording device: creation limits, the
 *  stagger of births, one-shot ends, rates, the draw's batches, keys and frames, and PTL blocks
 *  written by the particle writer. */
#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_text_debug.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/particle_writer.h"
#include "tools/writers/scene_writer.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Steps particle systems by hand on the recording device and reads the outcome from the system
// record, from the vertices the last draw wrote and from the list of device calls. Tests make a
// template, create a system from it, update it a known number of times and then render it, so ages
// and counts can be worked out exactly. PTL blocks are either loaded within a scene or passed
// straight to the block handler. Vertex is laid over the raw bytes of a vertex buffer, so its 24
// bytes must keep the order and size of the fields the renderer writes.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Starts each test with an empty table and no views. Handles therefore begin at 1, which several
// tests write out as numbers, and the particle limit is not divided by views left over from
// elsewhere.
class ParticleTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        MKClearViews();
        MKParticlesInit();
        MKParticlesInstall();
        Vector4 eye(0, -20, 0), target(0, 0, 0), up(0, 0, -1);
        MKSetCamera(&eye, &target, &up);
    }
    void TearDown() override
    {
        MKParticlesShutdown();
        MKScenesReset();
        MKClearViews();
        RenderTest::TearDown();
    }
    /** A template of n still particles at the origin, all born within four updates and then
     *  born again every five. */
    static MKParticleTemplate Plain(int n)
    {
        MKParticleTemplate t = {};
        t.count = n;
        t.lifeMin = t.lifeMax = 4;
        t.sizeMin = t.sizeMax = 0.1f;
        t.sizeFactorBirth = t.sizeFactorDeath = 1.0f;
        // The ranges of a template are multiplied by this scale, so leaving it at 0 would turn
        // sizes and speeds into 0.
        t.scale = 1.0f;
        t.startColour = t.endColour = 0xFFFFFFFFu;
        t.axisX = Vector4(1, 0, 0);
        // With a step as large as the count, one update opens every slot.
        t.countStep = (int16_t)n;
        return t;
    }
    static void Update(int h, int times = 1)
    {
        for (int i = 0; i < times; i++)
            MKParticleSystemUpdate(h, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    /** The vertices the last system drawn wrote. */
    static const Vertex *LastBatch()
    {
        // The current buffer is the one the next draw will fill, so the last one written is a
        // place behind it. Adding the number of buffers before the modulo keeps slot 0 from giving
        // -1: it wraps to the last buffer.
        const int slot = (MKParticleCurrentBuffer() + MK_PARTICLE_VERTEX_BUFFERS - 1) % MK_PARTICLE_VERTEX_BUFFERS;
        return (const Vertex *)(const void *)MKParticleVertexBuffer(slot)->bytes.data();
    }
    // Hands back the loader's own result, so a test can tell an accepted scene from a refused one.
    int Load(const std::vector<SceneBlock> &blocks, MKScene **out)
    {
        folder_.Write("scenes/fx.MSF", BuildScene(blocks));
        return MKSceneLoad("scenes\\fx.msf", out);
    }
    static SceneBlock Texture(const std::string &name)
    {
        return SceneBlock{"TXT", name, BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4))};
    }
};

TEST_F(ParticleTest, CountIsSharedAmongTheViews)
{
    MKParticleTemplate t = Plain(5000);
    const int h = MKParticleSystemCreate(&t);
    // Without added views a system may have 2048 particles, and a larger count is cut down rather
    // than refused.
    EXPECT_EQ(MKParticleSystemGet(h)->maximum, 2048);
    // Creation writes the reduced count back into the caller's template, which is why the count is
    // set to 5000 again below.
    EXPECT_EQ(t.count, 2048);
    for (int i = 0; i < 3; i++)
        MKAddViewSimple(0, 0, 64, 64, 1.0f, 0);
    t.count = 5000;
    // With three views the limit is 2048 / 3, rounded down to 682.
    EXPECT_EQ(MKParticleSystemGet(MKParticleSystemCreate(&t))->maximum, 682);
    EXPECT_EQ(t.count, 682);
}

TEST_F(ParticleTest, TableHolds256AndReusesTheLowestFreeRecord)
{
    for (int i = 1; i <= MK_PARTICLE_SYSTEMS_MAX; i++) {
        MKParticleTemplate t = Plain(1);
        // Handles count from 1 to 256, and 0 is left to mean failure.
        ASSERT_EQ(MKParticleSystemCreate(&t), i);
    }
    MKParticleTemplate t = Plain(1);
    // The message is part of what is checked, so stderr is captured around the one creation that
    // must fail.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MKParticleSystemCreate(&t), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Too many particle systems"), std::string::npos);
    // Frees a record in the middle of a full table, so the next creation can only succeed by
    // finding it again.
    MKParticleSystemFree(5);
    EXPECT_EQ(MKParticleSystemCreate(&t), 5);
}

TEST_F(ParticleTest, RefusedTemplatesAndHandles)
{
    MKSetLogLevel(-2);
    // Counts below 1 are refused, and so is a base-2 logarithm of 16 for either the columns or the
    // rows of the texture.
    for (auto [count, columns, rows] : {std::tuple{0, 0, 0}, {-3, 0, 0}, {4, 16, 0}, {4, 0, 16}}) {
        MKParticleTemplate t = Plain(count);
        t.columnsLog2 = (uint16_t)columns;
        t.rowsLog2 = (uint16_t)rows;
        EXPECT_EQ(MKParticleSystemCreate(&t), 0) << count << " " << columns << " " << rows;
    }
    MKSetLogLevel(3);
    // Handles outside the table, or of a free record, change nothing and read nothing.
    for (int h : {0, -1, 257, 100000, 7}) {
        // Of these handles 257 is the first past the table, and 7 lies inside it but was never
        // created.
        MKParticleSystemSetRate(h, 1.0f, 3);
        Update(h);
        MKParticleSystemRender(h);
        MKParticleSystemAttach(h, 1, 1, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(MKParticleSystemGetCount(h), 0);
        EXPECT_EQ(MKParticleSystemGetAttach(h, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    }
}

TEST_F(ParticleTest, SlotsOpenStepByStepAndBirthsAreStaggered)
{
    MKParticleTemplate t = Plain(2);
    // One slot opens per update, so slot 0 and slot 1 start their waits in different updates.
    t.countStep = 1;
    t.lifeMin = 40;
    t.lifeMax = 64;
    const int h = MKParticleSystemCreate(&t);
    MKParticleSystem *s = MKParticleSystemGet(h);
    Update(h);
    EXPECT_EQ(s->live, 1);
    EXPECT_EQ(s->particles[0].age, 0); // slot 0 is born in the update that opens it
    Update(h);                         // update U opens slot 1 (stagger 2048 of a span of 64)
    EXPECT_EQ(s->live, 2);
    // A stagger of half the span of 64 is a wait of 32 updates. After 31 of them slot 1 must still
    // be unborn, which a negative age shows.
    Update(h, 31);
    EXPECT_LT(s->particles[1].age, 0);
    Update(h); // U + 32
    EXPECT_EQ(s->particles[1].age, 0);
    // The generation goes up with each birth, so 1 means that the slot has been born exactly once.
    EXPECT_EQ(s->particles[1].generation, 1u);
}

TEST_F(ParticleTest, OneShotSystemEndsWhenEveryParticleHasLived)
{
    MKParticleTemplate t = Plain(10);
    t.flags = MK_PARTICLE_ONE_SHOT;
    t.lifeMin = 5;
    t.lifeMax = 8;
    const int h = MKParticleSystemCreate(&t);
    MKParticleSystem *s = MKParticleSystemGet(h);
    Update(h);
    EXPECT_EQ(s->live, 10);
    // Four updates in all are enough for every slot to have been born, while the shortest lifetime
    // of 5 has not yet run out.
    Update(h, 3);
    for (int i = 0; i < 10; i++)
        EXPECT_GE(s->particles[i].age, 0) << i;
    // Well past the last birth plus the longest lifetime of 8, so nothing is left alive. The
    // target drops to 0 too, and the system does not fill up again.
    Update(h, 20);
    EXPECT_EQ(s->live, 0);
    EXPECT_EQ(s->target, 0);
    MKParticlesRenderAll();
    // Starting from -1 shows that the counters are really written, since an untouched variable
    // would not read 0.
    int systems = -1, particles = -1;
    MKParticlesGetCounters(&systems, &particles);
    EXPECT_EQ(systems, 0);
    EXPECT_EQ(Calls("DrawIndexedPrimitive"), 0);
}

TEST_F(ParticleTest, RateMovesTheTargetAtOnceAndTheCountByItsStep)
{
    MKParticleTemplate t = Plain(100);
    t.countStep = 20;
    const int h = MKParticleSystemCreate(&t);
    MKParticleSystem *s = MKParticleSystemGet(h);
    // Five updates at 20 a step bring the count from 0 to 100.
    Update(h, 5);
    EXPECT_EQ(s->live, 100);
    // A step of 0 keeps the step already set, here 20.
    MKParticleSystemSetRate(h, 0.5f, 0);
    EXPECT_EQ(s->target, 50);
    Update(h);
    EXPECT_EQ(s->live, 80);
    Update(h, 2);
    // The count goes 80, 60 and then 50: the last step is cut short so that it does not pass the
    // target.
    EXPECT_EQ(s->live, 50);
    const struct {
        float factor;
        int step, target, countStep;
    } cases[] = {
        {3.0f, 0, 100, 20}, {-1.0f, 0, 0, 20}, {NAN, 0, 0, 20}, {1e30f, 70000, 100, 65535}, {0.255f, -4, 25, 1}};
    for (const auto &c : cases) {
        MKParticleSystemSetRate(h, c.factor, c.step);
        EXPECT_EQ(s->target, c.target) << c.factor;
        EXPECT_EQ(s->countStep, c.countStep) << c.factor;
    }
}

TEST_F(ParticleTest, FindByModelSkipsFreeRecords)
{
    MKParticleTemplate t = Plain(1);
    const int a = MKParticleSystemCreate(&t), b = MKParticleSystemCreate(&t);
    MKParticleSystemAttach(a, 7, 1, nullptr, nullptr, nullptr, nullptr);
    MKParticleSystemAttach(b, 7, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MKParticleSystemFindByModel(7, 0), a);
    // The second argument is the handle to search after, so passing the last result walks through
    // all the systems of a model.
    EXPECT_EQ(MKParticleSystemFindByModel(7, a), b);
    // 256 is the last handle, so there is nothing after it to look at.
    EXPECT_EQ(MKParticleSystemFindByModel(7, 256), 0);
    MKParticleSystemFree(a);
    // The record of a freed system can still be reached through its handle, which lets the test
    // put the old model number back into it.
    MKParticleSystemGet(a)->model = 7; // a free record's stale field never matches
    EXPECT_EQ(MKParticleSystemFindByModel(7, 0), b);
}

TEST_F(ParticleTest, FindByModelFollowsTheSystemsAsTheyMoveBetweenModelsAndGo)
{
    // The first system of a model is kept as systems come, move and go, not searched for: each step must leave the
    // lowest system still on the model as the one found.
    MKParticleTemplate t = Plain(1);
    const int a = MKParticleSystemCreate(&t), b = MKParticleSystemCreate(&t), c = MKParticleSystemCreate(&t);
    auto attach = [](int system, int model) {
        MKParticleSystemAttach(system, model, 1, nullptr, nullptr, nullptr, nullptr);
    };
    // The highest of the three goes on first, so that a lower one attached later has to take its
    // place.
    attach(c, 5);
    EXPECT_EQ(MKParticleSystemFindByModel(5, 0), c);
    attach(a, 5);
    EXPECT_EQ(MKParticleSystemFindByModel(5, 0), a) << "a lower system put on the model later comes first";
    // Attaching to another model also takes the system off the one it was on, so both models need
    // a new answer.
    attach(a, 6);
    EXPECT_EQ(MKParticleSystemFindByModel(5, 0), c) << "a system moved away leaves the next one first";
    EXPECT_EQ(MKParticleSystemFindByModel(6, 0), a);
    MKParticleSystemFree(c);
    EXPECT_EQ(MKParticleSystemFindByModel(5, 0), 0) << "the last system gone leaves none";
    attach(b, 5);
    EXPECT_EQ(MKParticleSystemFindByModel(5, 0), b);
    EXPECT_EQ(MKParticleSystemFindByModel(0, 0), 0);
    EXPECT_EQ(MKParticleSystemFindByModel(-3, 0), 0);
    // A model number far beyond those in use must be answered with 0 as well, without reading past
    // what is kept for each model.
    EXPECT_EQ(MKParticleSystemFindByModel(1 << 20, 0), 0) << "a model never used";
    // System a is still on model 6 here, so initialising the table has to forget the first system
    // of each model too.
    MKParticlesInit();
    EXPECT_EQ(MKParticleSystemFindByModel(6, 0), 0) << "a fresh table carries nothing";
}

TEST_F(ParticleTest, CopyMakesAChainOfItsOwnOnAnotherModelAndFreeingTakesTheWholeChain)
{
    MKParticleTemplate t = Plain(3);
    const int head = MKParticleSystemCreate(&t), tail = MKParticleSystemCreate(&t);
    // Makes tail the successor of head, so a copy or a release of head has a second system to deal
    // with.
    MKParticleSystemLink(head, tail);
    const float offset[4] = {0, 0, -2, 0};
    MKParticleSystemAttach(head, 7, 3, offset, nullptr, nullptr, nullptr);
    // Half of 3 is cut to a target of 1, which the copy must take over instead of starting again
    // at its maximum.
    MKParticleSystemSetRate(head, 0.5f, 0);
    const int copy = MKParticleSystemCopy(head, 9);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(MKParticleSystemFindByModel(9, 0), copy);
    EXPECT_EQ(MKParticleSystemFindByModel(7, 0), head) << "the source stays on its own model";
    const MKParticleSystem *c = MKParticleSystemGet(copy);
    EXPECT_EQ(c->attachFlags, 3u);
    EXPECT_FLOAT_EQ(c->attachOffset.z, -2.0f);
    EXPECT_EQ(c->target, MKParticleSystemGet(head)->target) << "with the source's rate";
    EXPECT_NE(c->particles, MKParticleSystemGet(head)->particles) << "and particles of its own";
    // A system whose next is its own handle ends a chain, so the head of the copied chain must
    // point elsewhere.
    const int copiedTail = c->next;
    ASSERT_NE(copiedTail, copy);
    EXPECT_NE(copiedTail, tail);
    EXPECT_EQ(MKParticleSystemGet(copiedTail)->next, copiedTail) << "the copied chain ends where the source's does";
    MKParticleSystemFreeChain(copy);
    EXPECT_EQ(MKParticleSystemFindByModel(9, 0), 0);
    EXPECT_EQ(MKParticleSystemGet(copiedTail)->live, -1);
    EXPECT_GE(MKParticleSystemGet(tail)->live, 0) << "the source's chain is untouched";
    // The handle was freed with its chain just above, so there is no source to copy from.
    EXPECT_EQ(MKParticleSystemCopy(copy, 9), 0) << "a free system is not copied";
}

TEST_F(ParticleTest, AWholeSystemDrawsInOneCall)
{
    MKParticleTemplate t = Plain(2048);
    t.blendMode = 1;
    const int big = MKParticleSystemCreate(&t);
    // A new template is made for the second system, because creation may change the count in the
    // one it is given.
    t = Plain(65);
    t.blendMode = 1;
    const int h = MKParticleSystemCreate(&t);
    // Twenty updates are far more than the four needed for all particles to be born, so each draw
    // covers its full maximum.
    Update(big, 20);
    Update(h, 20);
    // Leaves only the calls of the two renders below to be counted.
    dev_->calls.clear();
    const int before = MKParticleCurrentBuffer();
    MKParticleSystemRender(h);
    MKParticleSystemRender(big);
    std::vector<GfxRecordedCall> draws;
    for (const GfxRecordedCall &c : dev_->calls)
        if (!strcmp(c.name, "DrawIndexedPrimitive"))
            draws.push_back(c);
    ASSERT_EQ(draws.size(), 2u) << "one draw a system, however many particles it has";
    // A strip of n indices has n - 2 triangles. At 6 indices a quad, 65 particles give 390 - 2 =
    // 388, and 2048 give 12288 - 2 = 12286.
    EXPECT_EQ(draws[0].c, 65u * 6 - 2);
    EXPECT_EQ(draws[1].c, 2048u * 6 - 2);
    // Each system drawn fills a buffer of its own and moves on by one, wrapping at the end, so two
    // draws move it two places.
    EXPECT_EQ(MKParticleCurrentBuffer(), (before + 2) % MK_PARTICLE_VERTEX_BUFFERS);
    // One strip, made once for every draw: each quad j, j, j+1, j+2, j+3, j+3.
    const uint16_t *ib = (const uint16_t *)(const void *)MKParticleIndexBuffer()->bytes.data();
    const uint16_t want[12] = {0, 0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7};
    EXPECT_EQ(memcmp(ib, want, sizeof want), 0);
    // The quad of the last particle, number 2047, starts at vertex 4 * 2047 = 8188, so the indices
    // reach the full 2048 particles of one system.
    const uint16_t last[6] = {8188, 8188, 8189, 8190, 8191, 8191};
    EXPECT_EQ(memcmp(ib + 6 * 2047, last, sizeof last), 0);
    int systems = 0, particles = 0;
    MKParticlesGetCounters(&systems, &particles);
    EXPECT_EQ(systems, 2);
    EXPECT_EQ(particles, 2048 + 65);
    // Leaves a single system of 65 particles, so the statistics line must report a count of 1 and
    // 65 after the next full render.
    MKParticleSystemFree(big);
    char line[200];
    MKParticlesRenderAll();
    MKTextFormatStatistics(line, sizeof line);
    EXPECT_NE(std::string(line).find("(1 65)"), std::string::npos) << line;
}

TEST_F(ParticleTest, NothingIsDrawnWhileTheBuffersAreReleased)
{
    MKParticleTemplate t = Plain(4);
    const int h = MKParticleSystemCreate(&t);
    Update(h, 5);
    MKParticleBuffersRelease();
    // The system has live particles, so only the released buffers can keep this draw from
    // happening.
    MKParticleSystemRender(h);
    EXPECT_EQ(Calls("DrawIndexedPrimitive"), 0);
    MKParticleBuffersCreate();
    // No update comes in between: releasing the buffers does not disturb the particles, and they
    // are drawn as soon as buffers exist again.
    MKParticleSystemRender(h);
    EXPECT_EQ(Calls("DrawIndexedPrimitive"), 1);
}

TEST_F(ParticleTest, EqualDepthsDrawTheHighestSlotFirst)
{
    // Moving along x at the same depth: the sorted mode keys on depth, then on the slot.
    MKParticleTemplate t = Plain(3);
    t.speedMin = t.speedMax = 0.5f;
    t.sizeFactorBirth = t.sizeFactorDeath = 1.0f;
    const int h = MKParticleSystemCreate(&t);
    MKParticleSystem *s = MKParticleSystemGet(h);
    Update(h, 5);
    for (int i = 0; i < 3; i++) {
        // Overwrites the simulated positions with x equal to the slot number. The camera looks
        // along y, so all three are at the same depth.
        s->particles[i].position[0] = (float)i;
        s->particles[i].position[1] = 0.0f;
        s->particles[i].position[2] = 0.0f;
    }
    MKParticleSystemRender(h);
    const Vertex *v = LastBatch();
    // The centre of a quad is the mean of its opposite corners 0 and 3. The first quad is centred
    // at x = 2, which is slot 2, and the last at 0.
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR((v[4 * k].x + v[4 * k + 3].x) / 2, (float)(2 - k), 1e-4) << k;
}

TEST_F(ParticleTest, ZeroLifetimeDrawsBirthColourAndSize)
{
    MKParticleTemplate t = Plain(1);
    // A lifetime of 0 gives no fraction of life to blend by, so the birth values must be used
    // without a division by it.
    t.lifeMin = t.lifeMax = 0;
    t.startColour = 0x80402010u;
    t.endColour = 0xFFFFFFFFu;
    t.sizeFactorBirth = 2.0f;
    // Far from the birth factor, so that a size taken from the wrong end of life cannot pass.
    t.sizeFactorDeath = 9.0f;
    const int h = MKParticleSystemCreate(&t);
    Update(h);
    MKParticleSystemRender(h);
    const Vertex *v = LastBatch();
    EXPECT_EQ(v[0].colour, 0x80402010u);
    // Half width along the camera's right axis is size x the birth factor.
    EXPECT_NEAR(std::fabs(v[3].x - v[0].x), 2 * 0.1f * 2.0f, 1e-5);
}

TEST_F(ParticleTest, PingPongFramesTurnAtBothEnds)
{
    MKParticleTemplate t = Plain(1);
    t.lifeMin = t.lifeMax = 100;
    // One bit each for columns and rows makes a 2 by 2 sheet with frames 0 to 3.
    t.columnsLog2 = t.rowsLog2 = 1;
    // At this speed the animation moves on by one whole frame with each update.
    t.animSpeed = 256;
    t.animMode = MK_PARTICLE_ANIM_PINGPONG | MK_PARTICLE_ANIM_FROM_ZERO;
    const int h = MKParticleSystemCreate(&t);
    Update(h);
    // The frames at both ends are shown once per turn, not twice, so a full cycle takes 6 updates.
    const int want[8] = {0, 1, 2, 3, 2, 1, 0, 1};
    for (int age = 0; age < 8; age++) {
        MKParticleSystemRender(h);
        const Vertex *v = LastBatch();
        // Frames run along the rows. A cell is half the texture wide and high, so u * 2 is the
        // column and v * 2 the row: u = 0.5 and v = 0.5 give frame 1 + 2 * 1 = 3.
        const int frame = (int)std::lround(v[0].u * 2) + 2 * (int)std::lround(v[1].v * 2);
        EXPECT_EQ(frame, want[age]) << age;
        Update(h);
    }
    // Changes the live record to a sheet of one cell, for which the texture coordinates must start
    // at 0 whatever the age.
    MKParticleSystemGet(h)->columnsLog2 = MKParticleSystemGet(h)->rowsLog2 = 0;
    MKParticleSystemRender(h);
    EXPECT_EQ(LastBatch()[0].u, 0.0f);
}

TEST_F(ParticleTest, HiddenModelKeepsItsSystemsMovingButUndrawn)
{
    const int m = MKModelAlloc();
    MKParticleTemplate t = Plain(4);
    const int h = MKParticleSystemCreate(&t);
    MKParticleSystemAttach(h, m, 0, nullptr, nullptr, nullptr, nullptr);
    // Go by the behaviour here and not by the flag's name: while this bit is set the model's
    // systems are updated but not drawn, and clearing it brings the draw back.
    MKModelGetRecord(m)->flags |= MK_MODEL_VISIBLE;
    MKParticlesUpdateAll();
    EXPECT_EQ(MKParticleSystemGetCount(h), 4);
    MKParticlesRenderAll();
    EXPECT_EQ(Calls("DrawIndexedPrimitive"), 0);
    MKModelGetRecord(m)->flags &= ~MK_MODEL_VISIBLE;
    MKParticlesRenderAll();
    EXPECT_EQ(Calls("DrawIndexedPrimitive"), 1);
}

/* ---- PTL blocks ---- */

PtlTemplate Entry(const std::string &path, int count = 8)
{
    PtlTemplate e;
    e.texturePath = path;
    // Minimum and maximum differ in each pair below, and the scale is 2, so a missed scaling or a
    // maximum stored as a range shows up in the results.
    e.count = count;
    e.lifeMin = 10;
    e.lifeMax = 20;
    e.sizeMin = 1.0f;
    e.sizeMax = 2.0f;
    e.speedMin = 3.0f;
    e.speedMax = 4.0f;
    e.spreadYMin = 5.0f;
    e.spreadYMax = 6.0f;
    e.acceleration[2] = -1.0f;
    e.scale = 2.0f;
    e.axisX[0] = 1.0f;
    return e;
}

TEST_F(ParticleTest, BlockOfThreeEntriesMakesAChainAttachedToItsModel)
{
    PtlBlock b;
    b.attachFlags = MK_PARTICLE_FOLLOW_POSITION;
    b.attachOffset[0] = 1.5f;
    // Three forms of path must lead to a texture name: the directory goes and so does the last
    // extension, but an earlier dot stays. The third gives smoke.x, in spite of the dot in its
    // directory.
    for (const char *path : {"fx\\steam.tga", "puff", "a\\b.c\\smoke.x.p32"})
        b.entries.push_back(Entry(path));
    SceneBlock loco{"MDL", "loco", BuildNgm(SampleNgm())};
    SceneBlock ptl{"PTL", "steam", BuildPtlBlock(b)};
    // The model is counted from 1 within the scene, so this attaches the block to the loco.
    ptl.word = 1;
    ptl.id = 0x1234;
    MKScene *scene = nullptr;
    ASSERT_TRUE(Load({Texture("steam"), Texture("puff"), Texture("smoke.x"), loco, ptl}, &scene));
    ASSERT_EQ(scene->particleCount, 3);
    const int first = (int)scene->firstParticles;
    const int textures[3] = {MKSceneGetTexture(scene, 0, 0), MKSceneGetTexture(scene, 0, 1),
                             MKSceneGetTexture(scene, 0, 2)};
    for (int i = 0; i < 3; i++) {
        const MKParticleSystem *s = MKParticleSystemGet(first + i);
        // The systems take consecutive records and each leads to the next; the last one points to
        // itself to end the chain.
        EXPECT_EQ(s->next, i < 2 ? first + i + 1 : first + i) << i;
        EXPECT_EQ(s->id, 0x1234u);
        EXPECT_EQ((int)s->texture, textures[i]) << i;
        // The flag is on the head of the chain alone.
        EXPECT_EQ(s->flags & MK_PARTICLE_DRIVEN, i == 0 ? MK_PARTICLE_DRIVEN : 0u);
        // Ranges scale with the template, the acceleration once more by the block.
        EXPECT_FLOAT_EQ(s->sizeMin, 2.0f);
        // The range is maximum minus minimum, scaled: (2 - 1) * 2 = 2.
        EXPECT_FLOAT_EQ(s->sizeRange, 2.0f);
        EXPECT_FLOAT_EQ(s->acceleration.z, -2.0f);
    }
    const int model = MKSceneGetModel(scene, 0, 0);
    EXPECT_EQ(MKParticleSystemGet(first)->model, model);
    EXPECT_EQ(MKParticleSystemFindByModel(model, 0), first);
    MKParticlesUpdateAll();
    // One update reaches the whole chain, not just the head that is attached to the model, and it
    // opens one slot in each system.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(MKParticleSystemGet(first + i)->live, 1) << i;
    Vector4 centre;
    MKModelGetBoundingSphere(model, &centre, 1);
    // The last system of the chain is checked, to show that the position is passed down to it. The
    // offset of 1.5 counts from the centre of the model's bounding sphere.
    EXPECT_FLOAT_EQ(MKParticleSystemGet(first + 2)->position.x, centre.x + 1.5f);
}

TEST_F(ParticleTest, ABlockWrittenForALoadScaleLoadsAtItInTheUnitsItWasMadeIn)
{
    // Stock scenes load at a hundredth: the steam must come out as large and as fast as it was made.
    const float chimney[3] = {0.0f, -5.0f, -1.6f};
    const PtlBlock made = SteamBlock("steam", chimney);
    SceneBlock ptl{"PTL", "steam", BuildPtlBlock(PtlBlockAtLoadScale(made, 0.01f))};
    ptl.word = 1;
    MKSetModelLoadScale(0.01f);
    MKScene *scene = nullptr;
    const int loaded = Load({Texture("steam"), SceneBlock{"MDL", "loco", BuildNgm(SampleNgm())}, ptl}, &scene);
    // The load scale is global. It is put back before the assertion, because a failed ASSERT
    // leaves the test at once and later tests would load at a hundredth.
    MKSetModelLoadScale(1.0f);
    ASSERT_TRUE(loaded);
    const PtlTemplate &t = made.entries[0];
    const MKParticleSystem *s = MKParticleSystemGet((int)scene->firstParticles);
    const struct {
        const char *what;
        float loaded, made;
    } kLengths[] = {{"size", s->sizeMin, t.sizeMin},
                    {"size range", s->sizeRange, t.sizeMax - t.sizeMin},
                    {"speed", s->speedMin, t.speedMin},
                    {"offset", s->offsetZMin, t.offsetZMin},
                    {"rise", s->acceleration.z, t.acceleration[2]},
                    {"spread", s->spreadYMin, t.spreadYMin},
                    {"chimney", s->attachOffset.y, chimney[1]},
                    {"chimney height", s->attachOffset.z, chimney[2]}};
    // The left value is what the loader made at scale 0.01 and the right one what the block was
    // made with; they agree only if writer and loader scale each length by opposite amounts.
    for (const auto &length : kLengths)
        EXPECT_NEAR(length.loaded, length.made, 1e-5f) << length.what;
}

TEST_F(ParticleTest, EntrySizeDecidesStepAndWhatIsRead)
{
    for (uint32_t size : {300u, 460u, 500u}) {
        // Empties the table on each pass, since the systems made from the previous size are not
        // freed.
        MKParticlesInit();
        PtlBlock b;
        b.entrySize = size;
        b.entries = {Entry("one", 3), Entry("two", 5)};
        MKScene scene = {};
        std::vector<uint8_t> data = BuildPtlBlock(b);
        MKSceneBlockHeader h{};
        h.dataSize = (uint32_t)data.size();
        EXPECT_EQ(MKSceneBlockParticles(&h, data.data(), &scene), 1u);
        ASSERT_EQ(scene.particleCount, 2);
        // The second entry is the one checked, because it is found only if the entry size of the
        // block is used as the step.
        const MKParticleSystem *s = MKParticleSystemGet((int)scene.firstParticles + 1);
        EXPECT_EQ(s->maximum, 5) << size;
        // 44 bytes of template: the rest, the template scale among it, reads 0, so the
        // ranges scale to 0; the counts and lifetimes before it are read.
        EXPECT_EQ(s->lifeMin, 10) << size;
        EXPECT_EQ(s->lifeRange, 10) << size;
        // The values are scaled by 2: a spread of 5 becomes 10, and below it a speed of 3 becomes
        // 6.
        EXPECT_FLOAT_EQ(s->spreadYMin, size == 300 ? 0.0f : 10.0f) << size;
        EXPECT_FLOAT_EQ(s->speedMin, size == 300 ? 0.0f : 6.0f) << size;
        EXPECT_FLOAT_EQ(s->sizeFactorBirth, size == 300 ? 0.0f : 1.0f) << size;
    }
}

TEST_F(ParticleTest, MalformedBlocksCreateNothing)
{
    PtlBlock good;
    good.entries = {Entry("a"), Entry("b")};
    const std::vector<uint8_t> base = BuildPtlBlock(good);
    // Makes a copy of the good block with one 32-bit field replaced, so each case is wrong in a
    // single place.
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> d = base;
        memcpy(&d[at], &v, 4);
        return d;
    };
    std::vector<uint8_t> noPathEnd = base;
    // The path of the first entry starts at byte 340, and its whole field is filled so that no
    // terminating zero is left.
    memset(&noPathEnd[340], 'x', 256);
    const struct {
        const char *what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"old magic", with(0, 0xFAEA0003u)},
        {"too short for its header", std::vector<uint8_t>(base.begin(), base.begin() + 300)},
        {"last entry cut", std::vector<uint8_t>(base.begin(), base.end() - 1)},
        {"entry count past the data", with(4, 3)},
        {"huge entry count", with(4, 0x7FFFFFFF)},
        {"first entry past the data", with(12, 0xFFFFFF00u)},
        {"entries too small for a template", with(336, 100)},
        {"entry size that wraps", with(336, 0xFFFFFFF0u)},
        {"path with no end", noPathEnd},
    };
    MKSetLogLevel(-2);
    for (const auto &c : cases) {
        std::vector<uint8_t> data = c.data;
        MKScene scene = {};
        // Values no block here would produce, so any write to the scene by a refused block can be
        // seen.
        scene.particleCount = 4;
        scene.firstParticles = 9;
        MKSceneBlockHeader h{};
        h.dataSize = (uint32_t)data.size();
        // The handler answers 1 for a malformed block too, so refusal shows only in the unchanged
        // scene and the empty table.
        EXPECT_EQ(MKSceneBlockParticles(&h, data.data(), &scene), 1u) << c.what;
        EXPECT_EQ(scene.particleCount, 4) << c.what;
        EXPECT_EQ(scene.firstParticles, 9u) << c.what;
        MKParticleTemplate t = Plain(1);
        EXPECT_EQ(MKParticleSystemCreate(&t), 1) << c.what; // nothing was taken
        // Frees record 1 again, so the next case can also expect it to be the first one handed
        // out.
        MKParticleSystemFree(1);
    }
    MKSetLogLevel(3);
}

TEST_F(ParticleTest, RefusedEntriesStillCountAndBreakTheChain)
{
    PtlBlock b;
    // The second entry has no particles and the third has too many columns, so only the first and
    // the last can be made.
    b.entries = {Entry("a", 2), Entry("b", 0), Entry("c", 2)};
    b.entries[2].columnsLog2 = 16;
    b.entries.push_back(Entry("d", 2));
    std::vector<uint8_t> data = BuildPtlBlock(b);
    MKScene scene = {};
    MKSceneBlockHeader h{};
    h.dataSize = (uint32_t)data.size();
    h.word = 40; // no such model: the attachment is left out
    MKSetLogLevel(-2);
    EXPECT_EQ(MKSceneBlockParticles(&h, data.data(), &scene), 1u);
    MKSetLogLevel(3);
    // The scene counts the four entries of the block, although only records 1 and 2 were filled.
    EXPECT_EQ(scene.particleCount, 4);
    EXPECT_EQ(scene.firstParticles, 1u);
    EXPECT_EQ(MKParticleSystemGet(1)->next, 1); // its successor failed: nothing linked
    // Record 2 holds the fourth entry. It has no successor, and the failed third entry is not
    // bridged to reach it.
    EXPECT_EQ(MKParticleSystemGet(2)->next, 2);
    EXPECT_EQ(MKParticleSystemGet(1)->model, 0);
    EXPECT_EQ(MKParticleSystemGet(3)->live, -1);
}

TEST_F(ParticleTest, ARefusedSceneFreesOnlyTheSystemsItMade)
{
    // Systems of other owners in records 1 and 2, the first freed since: the refused scene's systems take
    // record 1 and record 3, and record 2 must outlive the refusal.
    MKParticleTemplate t = Plain(1);
    ASSERT_EQ(MKParticleSystemCreate(&t), 1);
    ASSERT_EQ(MKParticleSystemCreate(&t), 2);
    // Opens a gap below record 2, so the systems made by the scene do not lie next to each other.
    MKParticleSystemFree(1);
    PtlBlock b;
    b.entries = {Entry("a", 2), Entry("b", 2)};
    std::vector<uint8_t> bad = BuildScene({SceneBlock{"PTL", "steam", BuildPtlBlock(b)}});
    bad[bad.size() - 72] = 'X'; // a broken END block
    folder_.Write("scenes/bad.MSF", bad);
    MKSetLogLevel(-2);
    EXPECT_EQ(MKSceneLoad("scenes\\bad.msf", nullptr), 0);
    MKSetLogLevel(3);
    EXPECT_EQ(MKParticleSystemLive(1), 0);
    // Counting two records on from the scene's first one would cover 1 and 2, so this fails if the
    // refusal frees a run instead of the systems really made.
    EXPECT_EQ(MKParticleSystemLive(2), 1) << "another owner's system was freed";
    EXPECT_EQ(MKParticleSystemLive(3), 0);
}

TEST_F(ParticleTest, EmptyBlockLeavesTheSceneAsItWas)
{
    PtlBlock b;
    std::vector<uint8_t> data = BuildPtlBlock(b);
    MKScene scene = {};
    MKSceneBlockHeader h{};
    h.dataSize = (uint32_t)data.size();
    // Names a model although there is no system to attach to it, which must do no harm.
    h.word = 1;
    EXPECT_EQ(MKSceneBlockParticles(&h, data.data(), &scene), 1u);
    EXPECT_EQ(scene.particleCount, 0);
    // No system was made, so the scene must not be given a first handle.
    EXPECT_EQ(scene.firstParticles, 0u);
    EXPECT_EQ(MKParticleSystemGet(1)->live, -1);
}

TEST_F(ParticleTest, DormantSettersReachTheRecord)
{
    MKParticleTemplate t = Plain(40);
    const int h = MKParticleSystemCreate(&t);
    MKParticleSystemSetId(h, 77);
    EXPECT_EQ(MKParticleSystemFindById(77, 0), h);
    EXPECT_EQ(MKParticleSystemFindById(78, 0), 0);
    MKParticleSystemSetHidden(h, 1);
    EXPECT_TRUE(MKParticleSystemGetFlags(h) & MK_PARTICLE_HIDDEN);
    Update(h);
    MKParticleSystemRender(h);
    EXPECT_EQ(Calls("DrawIndexedPrimitive"), 0);
    MKParticleSystemSetHidden(h, 0);
    MKParticleSystemSetTarget(h, 10, 70000);
    EXPECT_EQ(MKParticleSystemGet(h)->target, 10);
    // The step is held at 65535, the most its 16 bits can keep.
    EXPECT_EQ(MKParticleSystemGet(h)->countStep, 65535);
    // Moves the count by one step without ageing the particles: from 40 straight to 10, since the
    // step is larger than the difference.
    MKParticleSystemStepCount(h);
    EXPECT_EQ(MKParticleSystemGetCount(h), 10);
    const float ground[8] = {0, 0, -1, 0, 0, 0.5f, 0, 0}; // z <= 0 is above; a bounce of 0.5
    MKParticleSystemSetPlanes(h, 1, ground);
    const float at[4] = {0, 0, -0.05f, 0}, down[4] = {0, 0, 1, 0};
    // The emitter sits 0.05 above the plane z = 0 and points at it. At the speed of 0.1 set below,
    // a particle would be through it in one update if the plane did not hold it back.
    MKParticleSystemSetEmitter(h, at, down, nullptr, nullptr, nullptr);
    MKParticleSystemGet(h)->speedMin = 0.1f;
    for (int i = 0; i < 30; i++) {
        Update(h);
        // Checked after every update, for all ten live slots, so that even a brief passage through
        // the plane is caught.
        for (int k = 0; k < 10; k++)
            ASSERT_LE(MKParticleSystemGet(h)->particles[k].position[2], 0.0f);
    }
    EXPECT_EQ(MKParticleSystemSetAlpha(h, 0.5f), 1);
    MKParticleSystemRender(h);
    EXPECT_EQ(LastBatch()[0].colour >> 24, 0x7Fu); // 255 x 128 >> 8
    // Systems created from here on belong to the mark, and freeing from it takes the new one in
    // record h + 1 while h keeps its ten particles.
    MKParticlesMarkFirstFree();
    MKParticleSystemCreate(&t);
    MKParticlesFreeFromMark();
    EXPECT_EQ(MKParticleSystemGet(h + 1)->live, -1);
    EXPECT_EQ(MKParticleSystemGetCount(h), 10);
    MKParticlesFreeAll();
    EXPECT_EQ(MKParticleSystemGet(h)->live, -1);
}

} // namespace
