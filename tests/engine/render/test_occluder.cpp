/** @file test_occluder.cpp Occluders: the program's state (no table: every entry refused, nothing hidden), and with a
 *  table allocated a polygon that hides, a hole that reveals, zone masks and see-through owners. */

#include "engine/render/mk_camera.h"
#include "engine/render/mk_occluder.h"
#include "engine/scene/mk_scene.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/shadow_writer.h"

namespace {

class OccluderTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        MKOccludersFree();
        MKOccluderInstall();
        MKSetModelLoadScale(0.01f); // entries are in the units the tests read (x 100 on loading)
        // The camera at the origin looking along +y.
        const Vector4 eye(0, 0, 0), target(0, 100, 0), up(0, 0, 1);
        MKSetCamera(&eye, &target, &up);
    }
    void TearDown() override
    {
        MKScenesReset();
        MKOccludersFree();
        MKOccludersSetSelection(1, 0);
        RenderTest::TearDown();
    }
    static int Dummy(float x, float y, float z, float radius)
    {
        int h = MKModelCreateDummy(radius, 0, 0, 0);
        MKModelSetPosition3(h, x, y, z);
        return h;
    }
    /** A square across the view at distance y with half size s. */
    static OccluderEntry Square(float y, float s, uint32_t parent = 0, uint32_t model = 0)
    {
        OccluderEntry e;
        e.points = {{-s, y, -s}, {s, y, -s}, {s, y, s}, {-s, y, s}};
        e.parent = parent;
        e.model = model;
        return e;
    }
    static OccluderEntry Zone(float x, float y, float z, float half)
    {
        OccluderEntry e;
        e.type = 1;
        e.points = {{x, y, z}, {half, 0, 0}, {0, half, 0}, {0, 0, half}};
        return e;
    }
    static int Add(const OccluderEntry &e)
    {
        std::vector<uint8_t> bytes = BuildOccluderEntry(e);
        return MKOccluderAdd(bytes.data(), (uint32_t)bytes.size());
    }
};

TEST_F(OccluderTest, WithoutATableEveryEntryIsRefusedAndNothingIsHidden)
{
    EXPECT_EQ(Add(Square(50, 20)), 0);
    int m = Dummy(0, 100, 0, 1);
    EXPECT_EQ(MKOccluderTestModel(m, 0), 0);
    SceneBlock occ{"OCC", "wall", BuildOccluderEntry(Square(50, 20))};
    folder_.Write("scenes/o.MSF", BuildScene({occ}));
    MKScene *s = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\o.msf", &s), 1);
    EXPECT_EQ(s->firstOccluder, 0u);
    EXPECT_EQ(MKOccluderCount(), 0);
}

TEST_F(OccluderTest, APolygonHidesWhatLiesBehindItAndAHoleRevealsIt)
{
    ASSERT_EQ(MKOccludersAlloc(8), 1);
    MKOccludersSetSelection(0, 0);
    ASSERT_EQ(Add(Square(50, 20)), 1);
    const int behind = Dummy(0, 100, 0, 1), beside = Dummy(60, 100, 0, 1), before = Dummy(0, 20, 0, 1),
              crossing = Dummy(40, 100, 0, 3);
    EXPECT_EQ(MKOccluderTestModel(behind, 0), 1);
    EXPECT_EQ(MKOccluderTestModel(beside, 0), 0);
    EXPECT_EQ(MKOccluderTestModel(before, 0), 0);
    EXPECT_EQ(MKOccluderTestModel(crossing, 0), 0);
    // A hole in the middle: the model behind it is seen; one behind the solid part is not.
    ASSERT_EQ(Add(Square(50, 5, 1)), 2);
    EXPECT_EQ(MKOccluderGetParent(2), 1);
    const int hiddenStill = Dummy(30, 100, 30, 1);
    EXPECT_EQ(MKOccluderTestModel(behind, 0), 0);
    EXPECT_EQ(MKOccluderTestModel(hiddenStill, 0), 1);
}

TEST_F(OccluderTest, TheSelectionSwitchLeavesOutOccludersNotInTheMask)
{
    ASSERT_EQ(MKOccludersAlloc(8), 1);
    ASSERT_EQ(Add(Square(50, 20)), 1);
    const int behind = Dummy(0, 100, 0, 1);
    MKOccludersSetSelection(1, 0); // the program's setting
    EXPECT_EQ(MKOccluderTestModel(behind, 0), 0);
    MKOccludersSetSelection(1, 1u << 1);
    EXPECT_EQ(MKOccluderTestModel(behind, 0), 1);
}

TEST_F(OccluderTest, AnOccluderOnASeeThroughModelNeverHides)
{
    ASSERT_EQ(MKOccludersAlloc(8), 1);
    MKOccludersSetSelection(0, 0);
    const int owner = Dummy(0, 0, 0, 1);
    MKModelGetRecord(owner)->alpha = 0.5f;
    ASSERT_EQ(Add(Square(50, 20, 0, (uint32_t)owner)), 1);
    EXPECT_EQ(MKOccluderIsActive(1), 0);
    EXPECT_EQ(MKOccluderTestModel(Dummy(0, 100, 0, 1), 0), 0);
}

TEST_F(OccluderTest, ZoneMasksUseOneBitPerZoneNumber)
{
    ASSERT_EQ(MKOccludersAlloc(40), 1);
    MKOccludersSetSelection(0, 0);
    // Zones 1 and 2 apart; the model lies inside zone 2 only.
    ASSERT_EQ(Add(Zone(-300, 200, 0, 50)), 1);
    ASSERT_EQ(Add(Zone(300, 200, 0, 50)), 2);
    const int m = Dummy(300, 200, 0, 5);
    EXPECT_EQ(MKOccluderModelInZone(m, 1), 0);
    EXPECT_EQ(MKOccluderModelInZone(m, 2), 1);
    EXPECT_EQ(MKModelGetRecord(m)->zoneMask[0] & 0xFFFFFFFFu, 1u << 2);
    // The eye is outside both zones: a model inside a zone is hidden, one outside is not.
    EXPECT_EQ(MKOccluderTestModel(m, 0), 1);
    EXPECT_EQ(MKOccluderTestModel(Dummy(0, 200, 0, 5), 0), 0);
    // Zone 33 sets bit 1 of the second word.
    for (int i = 3; i <= 32; i++)
        ASSERT_EQ(Add(Zone(-3000, 200, 0, 1)), i);
    ASSERT_EQ(Add(Zone(0, 500, 0, 50)), 33);
    const int inner = Dummy(0, 500, 0, 5);
    MKOccluderUpdateModelZones(inner);
    const uint64_t mask = MKModelGetRecord(inner)->zoneMask[0];
    EXPECT_EQ((uint32_t)(mask >> 32), 2u);
    EXPECT_EQ((uint32_t)mask, 0u);
}

TEST_F(OccluderTest, EntriesThatDoNotFitTheRecordAreRefused)
{
    ASSERT_EQ(MKOccludersAlloc(80), 1);
    std::vector<uint8_t> shortEntry = BuildOccluderEntry(Square(50, 20));
    shortEntry.resize(0x337);
    EXPECT_EQ(MKOccluderAdd(shortEntry.data(), (uint32_t)shortEntry.size()), 0);
    OccluderEntry many = Square(50, 20);
    many.pointCountOverride = 17;
    EXPECT_EQ(Add(many), 0);
    OccluderEntry two = Square(50, 20);
    two.points.resize(2);
    EXPECT_EQ(Add(two), 0);
    EXPECT_EQ(Add(Square(50, 20, 5)), 0);      // parent not in the table
    EXPECT_EQ(Add(Square(50, 20, 0, 999)), 0); // no such model
    for (int i = 1; i <= 63; i++)
        ASSERT_EQ(Add(Zone(0, 500, 0, 1)), i);
    EXPECT_EQ(Add(Zone(0, 500, 0, 1)), 0); // zone 64
    EXPECT_EQ(MKOccluderCount(), 63);
}

TEST_F(OccluderTest, SceneReferencesBecomeTableNumbersAndHandles)
{
    ASSERT_EQ(MKOccludersAlloc(8), 1);
    SceneBlock first{"OCC", "wall", BuildOccluderEntry(Square(50, 20))};
    SceneBlock hole{"OCC", "hole", BuildOccluderEntry(Square(50, 5, 1))};
    SceneBlock badParent{"OCC", "hole2", BuildOccluderEntry(Square(50, 5, 7))};
    ASSERT_EQ(Add(Square(10, 1)), 1); // an occluder from before the scene
    folder_.Write("scenes/o.MSF", BuildScene({first, hole, badParent}));
    MKScene *s = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\o.msf", &s), 1);
    EXPECT_EQ(s->firstOccluder, 2u);
    EXPECT_EQ(MKOccluderCount(), 3);
    EXPECT_EQ(MKOccluderGetParent(3), 2);
}

} // namespace
