/** @file test_scenic.cpp The scenic catalogue, placing, snapping, chains, deleting and picking. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mk_log.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"
#include "tests/railway/scenery/table/table_fixture.h"

namespace {

constexpr Vector4 kUp(0, 0, 1);

/** World position of an item's snap point. */
Vector4 SnapWorld(uint32_t i, uint32_t point)
{
    const ScenicInstance &item = *GetScenicInstance(i);
    const ScenicKind &kind = *GetScenicKind(item.kind);
    return RotateAroundAxis(kind.snapPositions[point], kUp, item.rotation).Add(item.position);
}

/** World direction of an item's snap point. */
Vector4 SnapDirection(uint32_t i, uint32_t point)
{
    const ScenicInstance &item = *GetScenicInstance(i);
    return RotateAroundAxis(GetScenicKind(item.kind)->snapDirections[point], kUp, item.rotation);
}

/** Every link is mutual and its two snap points meet, facing each other. */
void ExpectJoinsMeet()
{
    uint32_t joins = 0;
    for (uint32_t i = 0; i < GetScenicInstanceCount(); i++) {
        const ScenicInstance &item = *GetScenicInstance(i);
        for (uint32_t a = 0; a < GetScenicKind(item.kind)->snapCount; a++) {
            int32_t j = item.links[a];
            if (j < 0)
                continue;
            const ScenicInstance &other = *GetScenicInstance(j);
            int32_t back = -1;
            for (uint32_t b = 0; b < kMaxScenicSnaps; b++)
                if (other.links[b] == static_cast<int32_t>(i))
                    back = static_cast<int32_t>(b);
            ASSERT_GE(back, 0) << "link " << i << " -> " << j << " is one way";
            EXPECT_LT(SnapWorld(i, a).Subtract(SnapWorld(j, back)).Length(), 1e-3f) << i << " and " << j;
            EXPECT_NEAR(MKDot3(SnapDirection(i, a), SnapDirection(j, back)), -1.0f, 1e-5f) << i << " and " << j;
            joins++;
        }
    }
    EXPECT_GT(joins, 0u);
}

float Degrees360(float angle)
{
    float r = std::fmod(angle, 360.0f);
    return r < 0 ? r + 360.0f : r;
}

class Scenic : public ::testing::Test {
protected:
    void SetUp() override
    {
        MKSetLogLevel(0);
        SetUpScenicFixture();
    }
    void TearDown() override { ResetScenicServices(); }
};

TEST_F(Scenic, CatalogueGettersAndReach)
{
    ASSERT_EQ(GetScenicKindCount(), 5u);
    EXPECT_STREQ(GetScenicKind(0)->id, "FENCE01");
    EXPECT_STREQ(GetScenicKindName(2), "Kind SHED01");
    EXPECT_EQ(GetScenicKindPrintNumber(1), 302);
    EXPECT_EQ(GetScenicKindModel(2), static_cast<uint32_t>(kShedModel));
    EXPECT_EQ(GetScenicKindPicture(2), 100u + kShedModel);
    EXPECT_EQ(GetScenicKind(5), nullptr);
    EXPECT_STREQ(GetScenicKindName(9), "");
    // Shed: corners (-8, -6) and (8, 6) about the pivot (2, 1): the far one is (-10, -7) away.
    float r = 5.0f + std::sqrt(100.0f + 49.0f);
    EXPECT_NEAR(GetScenicKind(2)->reach, r * r, 1e-3f);
    EXPECT_EQ(GetScenicKind(0)->snapCount, 2u);
    EXPECT_EQ(GetScenicKind(2)->snapCount, 0u);
}

TEST_F(Scenic, IdsMatchWhole)
{
    EXPECT_EQ(FindScenicKindById("B1"), 4);
    EXPECT_EQ(FindScenicKindById("B12"), 3);
    EXPECT_EQ(FindScenicKindById("B"), -1);
    EXPECT_EQ(FindScenicKindById("B123"), -1);
    EXPECT_EQ(FindScenicKindById("XFENCE01"), -1);
    EXPECT_EQ(IsAlphaTestedScenicId("FENCE01"), 1u);
    EXPECT_EQ(IsAlphaTestedScenicId("FENCE0"), 0u);
    EXPECT_EQ(IsAlphaTestedScenicId("TREE"), 0u);
    EXPECT_EQ(GetScenicInstance(PlaceFixtureItem(0, Vector4(0, 0, 0)))->alphaTested, 1);
    EXPECT_EQ(GetScenicInstance(PlaceFixtureItem(2, Vector4(50, 0, 0)))->alphaTested, 0);
}

TEST_F(Scenic, LongTextsAreCutToTheirFields)
{
    BeginScenicCatalogue(1);
    ScenicKind kind;
    std::memset(&kind, 'x', sizeof kind); // no terminator anywhere
    kind.model = kShedModel;
    ClearScenicSnapScratch();
    ASSERT_EQ(AddScenicKind(kind), 0);
    EXPECT_EQ(std::strlen(GetScenicKind(0)->id), kScenicIdSize - 1);
    EXPECT_EQ(std::strlen(GetScenicKind(0)->name), kScenicNameSize - 1);
    EXPECT_EQ(std::strlen(GetScenicKind(0)->description), kScenicDescriptionSize - 1);
    EXPECT_EQ(AddScenicKind(kind), -1) << "beyond the catalogue's room";
}

TEST_F(Scenic, PlacementRefusals)
{
    GetScenicServices().insideRoomFloor = [](float x, float) -> uint32_t { return x < 100.0f; };
    SelectScenicKind(2);
    EXPECT_EQ(PlaceScenicRefusal(Vector4(150, 0, 0)), kScenicOffTablePlaceMessage) << "asked before the click";
    EXPECT_EQ(PlaceScenicRefusal(Vector4(50, 0, 0)), nullptr);
    EXPECT_EQ(PlaceFixtureItem(2, Vector4(150, 0, 0)), -1) << "off the floor";
    EXPECT_EQ(GetScenicInstanceCount(), 0u);
    ASSERT_EQ(PlaceFixtureItem(2, Vector4(50, 0, 0)), 0);
    const ScenicInstance &item = *GetScenicInstance(0);
    EXPECT_EQ(item.rotation, 0.0f);
    EXPECT_EQ(item.model, static_cast<uint32_t>(kShedModel));
    for (int32_t link : item.links)
        EXPECT_EQ(link, -1);

    MoveScenicInstance(0, Vector4(120, 5, 0, 7));
    EXPECT_EQ(GetScenicInstance(0)->position.x, 50.0f) << "a move off the floor keeps the old place";
    MoveScenicInstance(0, Vector4(60, 5, 0, 7));
    EXPECT_EQ(GetScenicInstance(0)->position.w, 7.0f);

    SelectScenicKind(99);
    EXPECT_EQ(PlaceScenicRefusal(Vector4(0, 0, 0)), kScenicNoKindMessage);
    EXPECT_EQ(PlaceScenicInstance(Vector4(0, 0, 0)), -1) << "no such kind";

    BeginScenicCatalogue(0);
    SelectScenicKind(0);
    EXPECT_EQ(PlaceScenicInstance(Vector4(0, 0, 0)), -1) << "empty catalogue";
}

std::vector<std::string> g_said; ///< what the scenery told the user

/** Makes the table one outline through points of the world and holds the scenery to it by the table's own rule;
 *  what the scenery says is kept in g_said. */
void UseTable(std::initializer_list<std::pair<float, float>> world)
{
    UseWorldTable(world);
    GetScenicServices().footprintOnTable = FootprintOnBuiltTable;
    GetScenicServices().showMessage = [](const char *text, uint32_t) { g_said.push_back(text); };
    g_said.clear();
}

/** An L-shaped table: the notch x > 50, y > 50 of the square 0 to 100 is no table. A shed (its box 16 by 12, its
 *  pivot off its middle: x - 10 to x + 6, y - 7 to y + 5) placed or moved where any of it would stand off the table
 *  is refused and said, and keeps its place; with no room chosen as well. */
TEST_F(Scenic, OffTheTableIsRefusedAndSaid)
{
    UseTable({{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}});
    const struct {
        Vector4 at;
        bool onTable;
    } kPoints[] = {{Vector4(75, 75, 0), false}, {Vector4(120, 20, 0), false}, {Vector4(-5, 20, 0), false},
                   {Vector4(3, 3, 0), false},   // its point on the table at a corner, most of it beyond
                   {Vector4(47, 60, 0), false}, // its point on the table, 3 units of it over the notch
                   {Vector4(25, 75, 0), true},  {Vector4(75, 25, 0), true}};
    for (const auto &p : kPoints) {
        g_said.clear();
        const uint32_t before = GetScenicInstanceCount();
        const int32_t placed = PlaceFixtureItem(2, p.at);
        EXPECT_EQ(placed >= 0, p.onTable) << p.at.x << ", " << p.at.y;
        EXPECT_EQ(GetScenicInstanceCount(), before + (p.onTable ? 1u : 0u));
        EXPECT_EQ(g_said,
                  p.onTable ? std::vector<std::string>{} : std::vector<std::string>{kScenicOffTablePlaceMessage});
    }
    ASSERT_EQ(PlaceFixtureItem(2, Vector4(20, 20, 0, 3)), 2);
    for (const auto &p : kPoints) {
        g_said.clear();
        const Vector4 before = GetScenicInstance(2)->position;
        MoveScenicInstance(2, p.at);
        const Vector4 &now = GetScenicInstance(2)->position;
        if (p.onTable) {
            EXPECT_TRUE(now.x == p.at.x && now.y == p.at.y) << p.at.x << ", " << p.at.y;
            EXPECT_TRUE(g_said.empty());
        } else {
            EXPECT_TRUE(now.x == before.x && now.y == before.y && now.z == before.z && now.w == before.w)
                << "a move to " << p.at.x << ", " << p.at.y << " keeps the item where it was";
            EXPECT_EQ(g_said, std::vector<std::string>{kScenicOffTableMoveMessage});
        }
    }
}

/** A turn is held as a move is: a shed by the table's far edge (y 86 to 98) turned a quarter one way stays on it
 *  (y 83 to 99), turned the other way it would reach 3 units past the edge and keeps its angle. */
TEST_F(Scenic, ATurnOffTheTableIsRefusedAndSaid)
{
    UseTable({{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}});
    ASSERT_EQ(PlaceFixtureItem(2, Vector4(30, 93, 0)), 0);
    RotateScenicInstance(0, -30);
    EXPECT_EQ(GetScenicInstance(0)->rotation, 0.0f);
    EXPECT_EQ(g_said, std::vector<std::string>{kScenicOffTableMoveMessage});
    g_said.clear();
    RotateScenicInstance(0, 30);
    EXPECT_EQ(GetScenicInstance(0)->rotation, 90.0f);
    EXPECT_TRUE(g_said.empty());
}

TEST_F(Scenic, PlacementStopsAtTheTable)
{
    FillFixtureItems(kMaxScenicInstances - 1, 2, 64, 30);
    EXPECT_EQ(PlaceFixtureItem(2, Vector4(0, 0, 0)), static_cast<int32_t>(kMaxScenicInstances - 1));
    EXPECT_EQ(PlaceFixtureItem(2, Vector4(0, 0, 0)), -1);
    EXPECT_EQ(GetScenicInstanceCount(), kMaxScenicInstances);
    EXPECT_EQ(GetScenicIndex().entryCount, kMaxScenicInstances);
    EXPECT_EQ(GetScenicIndex().nodeCount, 2 * kMaxScenicInstances - 1);
}

TEST_F(Scenic, MovingNearAFenceJoinsAndPullsItIntoContact)
{
    ASSERT_EQ(PlaceFixtureItem(0, Vector4(0, 0, 0)), 0);
    ASSERT_EQ(PlaceFixtureItem(0, Vector4(40, 3, 0)), 1);
    MoveScenicInstance(1, Vector4(11, 1, 0));
    EXPECT_EQ(GetScenicInstance(1)->links[1], 0);
    EXPECT_EQ(GetScenicInstance(0)->links[0], 1);
    // The moved piece stays; the other is pulled to meet it.
    EXPECT_EQ(GetScenicInstance(1)->position.x, 11.0f);
    EXPECT_NEAR(GetScenicInstance(0)->position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(GetScenicInstance(0)->position.y, 1.0f, 1e-4f);
    ExpectJoinsMeet();
}

TEST_F(Scenic, JoinTurnsTheNeighbourToFaceIt)
{
    struct Case {
        float cornerRotation, fenceRotation;
        Vector4 fenceAt;
    };
    // A corner's +y point near a fence end that faces roughly the other way: the fence turns to 180 - angle.
    const Case cases[] = {
        {0, 90, Vector4(0.5f, 7, 0)},
        {0, 80, Vector4(1, 7.5f, 0)},
        {30, 110, Vector4(-4, 6, 0)},
        {-45, 60, Vector4(4, 5, 0)},
    };
    for (const Case &c : cases) {
        SetUpScenicFixture();
        ASSERT_EQ(PlaceFixtureItem(0, c.fenceAt, c.fenceRotation), 0);
        ASSERT_EQ(PlaceFixtureItem(1, Vector4(0, 0, 0), c.cornerRotation), 1);
        MoveScenicInstance(1, Vector4(0, 0, 0));
        SCOPED_TRACE(c.fenceRotation);
        EXPECT_EQ(GetScenicInstance(1)->links[1], 0);
        ExpectJoinsMeet();
        EXPECT_NEAR(Degrees360(GetScenicInstance(0)->rotation), Degrees360(c.cornerRotation + 90.0f), 1e-3f);
    }
}

TEST_F(Scenic, FarOrMisalignedPiecesDoNotJoin)
{
    ASSERT_EQ(PlaceFixtureItem(0, Vector4(0, 0, 0)), 0);
    ASSERT_EQ(PlaceFixtureItem(0, Vector4(40, 0, 0), 90), 1);
    MoveScenicInstance(1, Vector4(10, 5, 0)); // ends meet, but at right angles
    EXPECT_EQ(GetScenicInstance(1)->links[0], -1);
    EXPECT_EQ(GetScenicInstance(1)->links[1], -1);
    MoveScenicInstance(1, Vector4(40, 0, 0));
    RotateScenicInstance(1, 30); // back to facing
    MoveScenicInstance(1, Vector4(60, 0, 0));
    EXPECT_EQ(GetScenicInstance(1)->links[1], -1) << "out of reach";
    EXPECT_EQ(GetScenicInstance(0)->position.x, 0.0f);
}

/** A square ring: corner pieces at the four corners, a fence piece along each side, every end joined. */
void LayRing()
{
    struct Piece {
        uint32_t kind;
        Vector4 at;
        float rotation;
    };
    const Piece pieces[] = {
        {1, Vector4(0, 0, 0), 0},    {0, Vector4(7, 0, 0), 0},     {1, Vector4(14, 0, 0), 90},
        {0, Vector4(14, 7, 0), 90},  {1, Vector4(14, 14, 0), 180}, {0, Vector4(7, 14, 0), 180},
        {1, Vector4(0, 14, 0), 270}, {0, Vector4(0, 7, 0), 270},
    };
    for (const Piece &p : pieces)
        PlaceFixtureItem(p.kind, p.at, p.rotation);
    LinkScenicSnapPoints();
}

TEST_F(Scenic, ChainThroughALoopMovesEachItemOnce)
{
    LayRing();
    ASSERT_EQ(GetScenicInstanceCount(), 8u);
    for (uint32_t k = 0; k < 8; k++) {
        const ScenicInstance &item = *GetScenicInstance(k);
        std::vector<int32_t> links(item.links, item.links + 2);
        std::sort(links.begin(), links.end());
        std::vector<int32_t> expected = {static_cast<int32_t>((k + 1) % 8), static_cast<int32_t>((k + 7) % 8)};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(links, expected) << k;
    }
    ExpectJoinsMeet();
    std::vector<ScenicInstance> before(GetScenicState().instances, GetScenicState().instances + 8);
    Vector4 offset(100, -40, 0);
    MoveScenicInstance(3, before[3].position.Add(offset));
    EXPECT_EQ(GetScenicInstance(3)->position.x, before[3].position.x + 100.0f) << "the moved piece is not pulled back";
    EXPECT_EQ(GetScenicInstance(3)->rotation, before[3].rotation);
    for (uint32_t k = 0; k < 8; k++) {
        SCOPED_TRACE(k);
        Vector4 moved = GetScenicInstance(k)->position.Subtract(before[k].position);
        EXPECT_LT(moved.Subtract(offset).Length(), 1e-3f);
        EXPECT_NEAR(Degrees360(GetScenicInstance(k)->rotation + 0.5f), Degrees360(before[k].rotation + 0.5f), 1e-3f);
        EXPECT_EQ(GetScenicInstance(k)->visited, 1) << "every piece is reached";
        EXPECT_EQ(GetScenicIndex().entries[k].position.x, GetScenicInstance(k)->position.x);
    }
    ExpectJoinsMeet();

    RotateScenicInstance(0, 5); // 15 degrees: the whole ring turns with it
    ExpectJoinsMeet();
    EXPECT_NEAR(Degrees360(GetScenicInstance(4)->rotation), Degrees360(before[4].rotation + 15.0f), 1e-3f);
}

/** A joined run moves or turns whole or not at all: when a section would be carried off the table, every section
 *  keeps its place and the user is told. */
TEST_F(Scenic, AJoinedRunStaysOnTheTable)
{
    UseTable({{-5, -5}, {20, -5}, {20, 20}, {-5, 20}});
    LayRing(); // 8 sections round a square from (0, 0) to (14, 14)
    const std::vector<ScenicInstance> before(GetScenicState().instances, GetScenicState().instances + 8);
    const auto unchanged = [&] {
        for (uint32_t k = 0; k < 8; k++) {
            const ScenicInstance &now = *GetScenicInstance(k);
            EXPECT_TRUE(now.position.x == before[k].position.x && now.position.y == before[k].position.y &&
                        now.rotation == before[k].rotation)
                << "section " << k;
            EXPECT_EQ(GetScenicIndex().entries[k].position.x, now.position.x) << "section " << k;
        }
    };
    g_said.clear();
    MoveScenicInstance(0, Vector4(8, 0, 0)); // the section stays on the table, the far side of the ring would not
    unchanged();
    EXPECT_EQ(g_said, std::vector<std::string>{kScenicOffTableMoveMessage});
    g_said.clear();
    RotateScenicInstance(0, 30); // a quarter turn about its corner swings the ring off the table
    unchanged();
    EXPECT_EQ(g_said, std::vector<std::string>{kScenicOffTableMoveMessage});
    g_said.clear();
    MoveScenicInstance(0, Vector4(-2, -2, 0)); // a short move keeps every section on the table
    EXPECT_TRUE(g_said.empty());
    EXPECT_NEAR(GetScenicInstance(4)->position.x, before[4].position.x - 2.0f, 1e-3f);
    ExpectJoinsMeet();
}

TEST_F(Scenic, AChainAsLongAsTheTableFollows)
{
    FillFixtureItems(kMaxScenicInstances, 0, kMaxScenicInstances, 10);
    LinkScenicSnapPoints();
    MoveScenicInstance(0, Vector4(0, 100, 0));
    EXPECT_NEAR(GetScenicInstance(kMaxScenicInstances - 1)->position.y, 100.0f, 1e-3f);
    EXPECT_NEAR(GetScenicInstance(kMaxScenicInstances - 1)->position.x, 10.0f * (kMaxScenicInstances - 1), 1e-2f);
}

TEST_F(Scenic, ANewCatalogueRemovesTheItems)
{
    PlaceFixtureItem(2, Vector4(0, 0, 0));
    BeginScenicCatalogue(1);
    EXPECT_EQ(GetScenicInstanceCount(), 0u);
    EXPECT_EQ(GetScenicIndex().entryCount, 0u);
}

TEST_F(Scenic, DeleteRenumbersLinks)
{
    struct Case {
        uint32_t deleted;
        int32_t links[3][2]; ///< links 0 and 1 of the three pieces left
    };
    const Case cases[] = {
        {0, {{1, -1}, {2, 0}, {-1, 1}}},
        {1, {{-1, -1}, {2, -1}, {-1, 1}}},
        {3, {{1, -1}, {2, 0}, {-1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deleted);
        SetUpScenicFixture();
        for (uint32_t k = 0; k < 4; k++)
            PlaceFixtureItem(0, Vector4(10.0f * k, 0, 0));
        LinkScenicSnapPoints();
        SelectScenicInstance(2);
        DeleteScenicInstance(c.deleted);
        ASSERT_EQ(GetScenicInstanceCount(), 3u);
        EXPECT_EQ(GetSelectedScenicInstance(), -1);
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(GetScenicInstance(k)->links[0], c.links[k][0]) << k;
            EXPECT_EQ(GetScenicInstance(k)->links[1], c.links[k][1]) << k;
            EXPECT_EQ(GetScenicIndex().entries[k].position.x, GetScenicInstance(k)->position.x);
        }
        EXPECT_EQ(GetScenicIndex().entryCount, 3u);
    }
    DeleteScenicInstance(3); // beyond the items: nothing
    DeleteScenicInstance(0xFFFFFFFFu);
    EXPECT_EQ(GetScenicInstanceCount(), 3u);
    ClearScenicInstances();
    DeleteScenicInstance(0);
    EXPECT_EQ(GetScenicInstanceCount(), 0u);
}

TEST_F(Scenic, ItemsAreReseatedOnTheTerrain)
{
    ASSERT_EQ(PlaceFixtureItem(2, Vector4(10, 20, 0)), 0);
    GetScenicServices().terrainHeightAt = [](float x, float y) { return 0.5f * x + y; };
    EXPECT_EQ(ReseatScenicInstance(0), 1u);
    EXPECT_EQ(GetScenicInstance(0)->position.z, -25.0f);
    EXPECT_EQ(GetScenicIndex().entries[0].position.z, -25.0f);
    EXPECT_EQ(ReseatScenicInstance(0), 0u) << "already on the surface";
    EXPECT_EQ(ReseatScenicInstance(7), 0u);
}

TEST_F(Scenic, PickTakesTheNearestHit)
{
    for (uint32_t k = 0; k < 4; k++)
        PlaceFixtureItem(2, Vector4(100.0f * k, 0, 0));
    uint32_t picked = 9;
    EXPECT_EQ(PickScenicInstance(Vector4(0, 0, -100), Vector4(0, 0, 1), picked), 0u) << "the default ray misses";
    EXPECT_EQ(picked, 0u);
    // A ray along +x hits every item at its distance from the origin's x; items behind (x < 150) are missed.
    GetScenicServices().rayCastModel = [](uint32_t, const Vector4 &at, float, const Vector4 &origin, const Vector4 &,
                                          float &distance) -> uint32_t {
        distance = at.x - origin.x;
        return distance >= 0.0f;
    };
    EXPECT_EQ(PickScenicInstance(Vector4(150, 0, 0), Vector4(1, 0, 0), picked), 1u);
    EXPECT_EQ(picked, 2u);
    // How far, and how large the item met is: half its box's diagonal.
    float radius = -1.0f;
    EXPECT_FLOAT_EQ(ScenicRayDistance(Vector4(150, 0, 0), Vector4(1, 0, 0), &radius), 50.0f);
    Vector4 low, high;
    ScenicFixtureBox(GetScenicInstance(2)->model, low, high);
    EXPECT_FLOAT_EQ(radius, 0.5f * high.Subtract(low).Length());
    EXPECT_EQ(ScenicRayDistance(Vector4(350, 0, 0), Vector4(1, 0, 0), &radius), kScenicRayMissed);
    EXPECT_EQ(radius, 0.0f);
}

TEST(ScenicSnapData, ReadsPointsFromBlockText)
{
    MKSetLogLevel(0);
    struct Case {
        const char *text;
        int result;
        uint32_t count;
    };
    const Case cases[] = {
        {"SNAP_DATA\n1\n1 2 3 4\n", 1, 1},
        {"# a comment\nSNAP_DATA\n# another\n2\n1 2 0 1\n# between\n-1 -2 0 -1", 1, 2},
        {"SNAP_DATA\r\n1\r\n1 2 0 1\r\n", 1, 1},
        {"SNAP_DATA\n9\n1 0 1 0\n2 0 1 0\n3 0 1 0\n4 0 1 0\n5 0 1 0\n6 0 1 0\n7 0 1 0\n8 0 1 0\n9 0 1 0\n", 1, 8},
        {"SNAP_DATA\n-2\n", 1, 0},
        {"SNAP_DATA\n2\n1 2 3 4\n", 1, 0},   // a point missing
        {"SNAP_DATA\n1\n1 2 3\n", 1, 0},     // three numbers
        {"SNAP_DATA\n1\n1 2 nan 1\n", 1, 0}, // not finite
        {"SNAP_DATA\n1\n1 2 0 0\n", 1, 0},   // no direction
        {"SNAP_DATA\n", 1, 0},               // no count
        {"SNAP_DATA", 1, 0},
        {"BODY\n1\n", 0, 0},
        {"", 0, 0},
        {"# only a comment", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        InitScenics();
        ReadSnapData(reinterpret_cast<const uint8_t *>("SNAP_DATA\n1\n7 7 1 0\n"), 21); // something to replace
        EXPECT_EQ(ReadSnapData(reinterpret_cast<const uint8_t *>(c.text), std::strlen(c.text)), c.result);
        if (c.result == 0)
            continue;
        EXPECT_EQ(GetScenicState().snap.count, c.count);
    }
    InitScenics();
    const char *text = "SNAP_DATA\n2\n1 2 3 4\n-5 0.5 0 -0.25\n";
    ASSERT_EQ(ReadSnapData(reinterpret_cast<const uint8_t *>(text), std::strlen(text)), 1);
    const ScenicSnapScratch &snap = GetScenicState().snap;
    EXPECT_EQ(snap.positions[1].x, -5.0f);
    EXPECT_EQ(snap.positions[1].y, 0.5f);
    EXPECT_NEAR(snap.directions[0].x, 0.6f, 1e-6f);
    EXPECT_NEAR(snap.directions[0].y, 0.8f, 1e-6f);
    EXPECT_EQ(snap.directions[1].y, -1.0f);
    EXPECT_EQ(snap.directions[0].z, 0.0f);
}

TEST(ScenicSnapData, TextBeyondTheBlockIsNotRead)
{
    const char text[] = "SNAP_DATA\n1\n1 2 3 4\n";
    InitScenics();
    EXPECT_EQ(ReadSnapData(reinterpret_cast<const uint8_t *>(text), 12), 1); // ends after the count
    EXPECT_EQ(GetScenicState().snap.count, 0u);
}

} // namespace
