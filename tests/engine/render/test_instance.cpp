/** @file test_instance.cpp Model instances: placement and its caches, the world matrix and sphere, attachments, levels,
 *  dummies and the permanent base. */

#include "engine/core/mk_frame.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/model_samples.h"

namespace {

// Parses one sample model per test and checks the placement functions through the record's fields,
// flags and frame stamp. Moves, turns and axis changes drop the cached world matrix and stamp the
// current frame, while matrix and sphere queries fill the caches again. The later tests join
// several records by handle, as attachments, detail levels or a permanent base, and check what
// each call changes along those links. The frame number and the render hooks are globals shared
// with the engine.
class InstanceTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        std::vector<uint8_t> image = BuildNgm(SampleNgm());
        // With the sharing switch set, parsing the same name again gives a separate model instead
        // of a clone, so NewModel can be called repeatedly under the name "box".
        MKModelSetSharing(1);
        h_ = MKModelParseNew(image.data(), image.size(), nullptr, "box", 0, 0);
        m_ = MKModelGetRecord(h_);
        ASSERT_NE(m_, nullptr);
        // A zero pivot makes the position equal to the matrix translation; a test that needs
        // another pivot sets it itself.
        m_->pivot = Vector4(0, 0, 0, 0);
    }
    int NewModel()
    {
        std::vector<uint8_t> image = BuildNgm(SampleNgm());
        return MKModelParseNew(image.data(), image.size(), nullptr, "box", 0, 0);
    }
    int h_ = 0;
    MKModel *m_ = nullptr;
};

TEST_F(InstanceTest, PlacementStampsAndClearsCaches)
{
    MKFrame.frame_number = 40;
    m_->pivot = Vector4(10, 0, 0, 0);
    const Vector4 point(100, 50, 0, 7);
    // The absolute position is where the pivot should land, so the pivot is subtracted: 100 - 10 =
    // 90 in x. The w of 7 is not taken over.
    MKModelSetPositionAbs(h_, &point);
    EXPECT_EQ(m_->position.x, 90.0f);
    EXPECT_EQ(m_->position.y, 50.0f);
    EXPECT_EQ(m_->position.w, 0.0f);
    MKMatrix world;
    MKModelGetMatrix(h_, &world);
    EXPECT_EQ(world.m[12], 90.0f);
    Vector4 pivotWorld;
    // Sending the pivot through the world matrix must give back the requested point, 90 + 10 =
    // 100, and it leaves the matrix cached for the checks below.
    MKModelTransformPoint(&pivotWorld, m_, &m_->pivot);
    EXPECT_EQ(pivotWorld.x, 100.0f);
    EXPECT_EQ(pivotWorld.y, 50.0f);
    EXPECT_TRUE(m_->flags & MK_MODEL_MATRIX_CACHED);

    // Same x, y, z with another w: nothing changes, the stamp stays.
    MKFrame.frame_number = 41;
    const Vector4 same(90, 50, 0, 3);
    MKModelSetPosition(h_, &same);
    EXPECT_EQ(m_->frameStamp, 40u);
    EXPECT_TRUE(m_->flags & MK_MODEL_MATRIX_CACHED);
    const Vector4 zero(0, 0, 0, 0), down(0, 0, 1, 0);
    // A zero move must not drop the cache, while the move by 1 in z that follows drops it and
    // stamps frame 41.
    MKModelMove(h_, &zero);
    EXPECT_TRUE(m_->flags & MK_MODEL_MATRIX_CACHED);
    MKModelMove(h_, &down);
    EXPECT_FALSE(m_->flags & MK_MODEL_MATRIX_CACHED);
    EXPECT_EQ(m_->frameStamp, 41u);
    EXPECT_EQ(m_->position.z, 1.0f);

    MKFrame.frame_number = 42;
    // The model is still unturned, so setting zero angles counts as no change and the stamp stays
    // at 41 although the frame is 42.
    MKModelSetRotation3(h_, 0, 0, 0);
    EXPECT_EQ(m_->frameStamp, 41u);
    MKModelSetRotation3(h_, 0, 0, 90);
    EXPECT_NEAR(m_->axis1.y, 1.0f, 1e-6f);
    EXPECT_NEAR(m_->axis2.x, -1.0f, 1e-6f);
    float angles[3];
    // Turns the axes back into angles, which checks that the two conversions agree on order and
    // sign.
    MKAnglesFromAxes(&m_->axis1, &m_->axis2, angles);
    EXPECT_NEAR(angles[2], 90.0f, 1e-3f);
    // The frame number is global, so it is put back for the tests that follow.
    MKFrame.frame_number = 0;
}

// The third axis comes from the other two, whose cross product has length scale squared. For 2
// that is kept as 4; for 0.5 the plain product would be 0.25, but the matrix holds 0.5, so a
// shrunken model stays evenly scaled.
TEST_F(InstanceTest, ThirdAxisScaling)
{
    struct Case {
        float scale, third;
    } cases[] = {{0.5f, 0.5f}, {2.0f, 4.0f}, {0.0f, 0.0f}};
    for (const Case &c : cases) {
        const Vector4 a(c.scale, 0, 0, 0), b(0, c.scale, 0, 0);
        // Written straight into the record, so that the first axis passed next differs from the
        // stored one in each case and the call cannot be taken for no change.
        m_->axis1 = Vector4(1, 0, 0, 0);
        MKModelSetAxes(h_, &a, &b);
        MKMatrix w;
        MKModelGetMatrix(h_, &w);
        EXPECT_EQ(w.m[10], c.third) << c.scale;
    }
}

TEST_F(InstanceTest, RotationMatrixUsesTheComputedMatrix)
{
    const Vector4 a(0.5f, 0, 0, 0), b(0, 0.5f, 0, 0);
    MKModelSetAxes(h_, &a, &b);
    MKMatrix r;
    MKModelGetRotationMatrix(h_, &r);
    EXPECT_EQ(r.m[10], 0.5f); // the rescaled third axis
    EXPECT_EQ(r.m[15], 1.0f);
    EXPECT_EQ(r.m[12], 0.0f);
}

// The sample's sphere centre is at x 50, so the unturned model at x 100 gives 150. After a quarter
// turn model x points along world y and model y along negative x, so the centre lands at x 100 -
// sphere.y and y 50.
TEST_F(InstanceTest, WorldSphere)
{
    // Unturned: position + model-space centre.
    const Vector4 p(100, 0, 0, 0);
    MKModelSetPosition(h_, &p);
    Vector4 s;
    MKModelGetBoundingSphere(h_, &s, 1);
    EXPECT_EQ(s.x, 150.0f);
    EXPECT_TRUE(m_->flags & MK_MODEL_SPHERE_CACHED);
    // Turned with the centre off the pivot: the centre goes through the world matrix.
    const Vector4 a(0, 1, 0, 0), b(-1, 0, 0, 0);
    MKModelSetAxes(h_, &a, &b);
    MKModelGetBoundingSphere(h_, &s, 1);
    EXPECT_NEAR(s.x, 100.0f - m_->sphere.y, 1e-3f);
    EXPECT_NEAR(s.y, 50.0f, 1e-3f);
    // A last argument of 0 asks for the sphere in model space, so position and turn have no
    // effect.
    MKModelGetBoundingSphere(h_, &s, 0);
    EXPECT_EQ(s.x, 50.0f);
}

// The merged centre is midway between the two centres and the radius is half their distance plus
// the larger radius: centres 0 and 4 with radii 2 and 5 give centre 2 and radius 2 + 5 = 7. This
// encloses both spheres without being the tightest fit.
TEST_F(InstanceTest, AttachMergesSpheresAndUnlinkRemovesItsOwnEntry)
{
    int child = NewModel(), other = NewModel();
    MKModel *c = MKModelGetRecord(child);
    m_ = MKModelGetRecord(h_);
    m_->sphere = Vector4(0, 0, 0, 2);
    c->sphere = Vector4(4, 0, 0, 5);
    ASSERT_EQ(MKModelAttach(child, h_), 1);
    EXPECT_EQ(m_->sphere.x, 2.0f);
    EXPECT_EQ(m_->sphere.w, 7.0f);
    MKModelGetRecord(other)->sphere = Vector4(1, 0, 0, 1);
    MKModelAttach(other, h_);
    EXPECT_EQ(m_->sphere.w, 7.0f); // inside: unchanged
    EXPECT_TRUE(c->flags & MK_MODEL_LINKED);
    EXPECT_EQ(MKModelUnlink(child), 1);
    // The remaining entry moves down to index 0, so the attached list has no gap after an unlink.
    ASSERT_EQ(m_->attachedCount, 1);
    EXPECT_EQ(m_->attached[0], other);
    EXPECT_EQ(MKModelUnlink(child), 0);
    // Counting starts at 1 because the other model still holds a slot; the loop fills the rest and
    // the next attach must be refused.
    for (int i = 1; i < MK_MODEL_ATTACH_MAX; i++)
        EXPECT_EQ(MKModelAttach(NewModel(), h_), 1);
    EXPECT_EQ(MKModelAttach(NewModel(), h_), 0);
    MKModelDetachAll(h_);
    EXPECT_EQ(m_->attachedCount, 0);
    EXPECT_EQ(MKModelAttach(0, h_), 0);
}

TEST_F(InstanceTest, LevelsVisibilityAndSwitches)
{
    EXPECT_EQ(MKModelSelectLevel(h_, 0, 0, 0), h_);
    int low = NewModel();
    m_ = MKModelGetRecord(h_);
    m_->nextLevel = low;
    MKModelGetRecord(low)->levelDistance = 250000.0f;           // the level's own switch distance, squared
    // Distances are compared squared and measured from the sphere centre (50, 150, -100): 499
    // squared is 249001, below 250000, and 501 squared is 251001, above it.
    EXPECT_EQ(MKModelSelectLevel(h_, 50 + 499, 150, -100), h_); // 500 from the sphere centre
    EXPECT_EQ(MKModelSelectLevel(h_, 50 + 501, 150, -100), low);
    MKModelGetRecord(low)->nextLevel = h_; // a loop ends anyway
    // With a switch distance of 0 here and a far viewpoint, both levels ask for the next one, so
    // the walk goes round the loop; the test needs the call to return, whichever level it picks.
    m_->levelDistance = 0.0f;
    MKModelSelectLevel(h_, 1e4f, 0, 0);

    MKModelSetVisible(h_, 1);
    EXPECT_TRUE(m_->flags & MK_MODEL_VISIBLE);
    // The argument is not a plain boolean: 2 clears the flag that 1 has just set.
    MKModelSetVisible(h_, 2);
    EXPECT_FALSE(m_->flags & MK_MODEL_VISIBLE);
    EXPECT_EQ(MKModelSetLightUpdates(0, 0), 1);
    MKModelSetLightUpdates(h_, 0);
    EXPECT_TRUE(m_->flags & MK_MODEL_LIGHTS_FIXED);
    EXPECT_EQ(MKModelIsHidden(0), 1);
    // The sense is inverted: passing 0 sets the flag, just as passing 0 to the light update call
    // sets the fixed flag.
    MKModelSetFlag80(h_, 0);
    EXPECT_TRUE(m_->flags & MK_MODEL_FLAG80);
    // Part -1 addresses the whole part table, and the colour also reaches the lower level, which
    // is why the low model's second part is checked. The levels still form a loop at this point,
    // so the walk has to end by itself.
    MKModelSetPartColour(h_, -1, 1, 2, 3);
    EXPECT_EQ(MKPartColour(&MKModelGetRecord(low)->parts[1]), 0x010203u);
    EXPECT_EQ(MKModelCountTriangles(h_), 2 + 2);
    EXPECT_EQ(MKModelFindByFlags(MKSHash("box"), 0, 0, 0xFFFFFFFFu, 0), h_);
    // The third argument is the handle to search after, so passing the first match gives the next
    // model with the same name.
    EXPECT_EQ(MKModelFindByFlags(MKSHash("box"), 0, h_, 0xFFFFFFFFu, 0), low);
}

TEST_F(InstanceTest, DummiesAndThePermanentBase)
{
    // The hook is a plain function pointer, so its lambda cannot capture and the counter has to be
    // static. It is zeroed here because statics survive a repeated run.
    static int added;
    added = 0;
    g_mkRenderHooks.envMapAddModel = [](int) { added++; };
    int d = MKModelCreateDummy(5.0f, 3, 2, 9);
    MKModel *m = MKModelGetRecord(d);
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(m->flags & MK_MODEL_DUMMY);
    EXPECT_EQ(m->box1.x, -5.0f);
    // The two counts share one word, the third argument in the upper 16 bits: 2 * 65536 + 3 =
    // 131075.
    EXPECT_EQ(m->triangleStat, 2 * 65536 + 3);
    EXPECT_EQ(m->partWord, 9);

    TexturePalette p = SamplePalette();
    folder_.Write("textures/t.p32", BuildP32(2, 2, p, SamplePixels(2, 2)));
    MKTextureLoad("t", 0);
    MKSetPermanentBase();
    // The two models are the box from SetUp and the dummy. The base records how far the tables
    // were filled, and freeing goes back to that mark.
    EXPECT_EQ(g_mkPermanentBase.models, 2);
    EXPECT_EQ(g_mkPermanentBase.textures, 1);
    NewModel();
    MKTextureLoad("t2", 0);
    MKFreeToPermanentBase();
    EXPECT_EQ(MKModelCount(), 2);
    // With the mark cleared nothing is permanent, so the same free call now empties the model,
    // texture and palette tables.
    MKClearPermanentBase();
    MKFreeToPermanentBase();
    EXPECT_EQ(MKModelCount(), 0);
    EXPECT_EQ(MKTextureCount(), 0);
    EXPECT_EQ(MKPaletteCount(), 0);
}

} // namespace
