/** @file test_scenic_index.cpp The scenic index: world boxes, the tree and the frustum cull against brute force. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "engine/core/mk_log.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"

namespace {

// Checks which scenics a camera sees by comparing the tree's cull with a plain test of each
// entry's box. A TestCamera derives six planes from its axes, Apply hands them to the engine's
// frustum, and Culled then runs CullScenics and returns the visible ids in ascending order. Apply
// must come before Culled, because the cull takes no camera and works from the frustum set last.
// Other tests pin down what the cull rests on: the turned world boxes, the node counts, the
// entries after a removal and the reduction of rotations to whole degrees. The last one follows
// the visible list into the draw service.
constexpr Vector4 kUpAxis(0, 0, 1);

/** A perspective camera as the engine describes it: six planes with inward normals, the third the far one. */
struct TestCamera {
    // The three directions must be unit length and square to each other, as LookingAlong makes
    // them; otherwise the side normals are not unit vectors and the distances along forward come
    // out scaled.
    Vector4 eye, forward, right, up;
    float halfAngle; ///< degrees from the view axis to each side plane
    float nearDistance, farDistance;

    void Planes(Vector4 points[6], Vector4 normals[6]) const
    {
        float c = std::cos(halfAngle * static_cast<float>(M_PI) / 180.0f);
        float s = std::sin(halfAngle * static_cast<float>(M_PI) / 180.0f);
        points[0] = eye.Add(forward.Scale(nearDistance));
        normals[0] = forward;
        points[1] = eye;
        // The side planes pass through the eye, and each normal is square to its edge of the view.
        // At 30 degrees s is 0.5 and c about 0.866, so the edge direction forward * 0.866 - right
        // * 0.5 gives 0.433 - 0.433 = 0, while forward itself gives 0.5 and lies inside.
        normals[1] = forward.Scale(s).Add(right.Scale(c));
        points[2] = eye.Add(forward.Scale(farDistance));
        normals[2] = forward.Negated();
        points[3] = eye;
        normals[3] = forward.Scale(s).Subtract(right.Scale(c));
        points[4] = eye;
        normals[4] = forward.Scale(s).Add(up.Scale(c));
        points[5] = eye;
        normals[5] = forward.Scale(s).Subtract(up.Scale(c));
    }

    void Apply() const
    {
        Vector4 points[6], normals[6];
        Planes(points, normals);
        BuildViewFrustumPlanes(eye, points, normals);
    }

    /** @return 1 unless all eight corners of the box lie outside one plane, the far one at 3000. */
    uint32_t SeesBox(const Vector4 &least, const Vector4 &greatest) const
    {
        Vector4 points[6], normals[6];
        Planes(points, normals);
        for (uint32_t k = 0; k < 6; k++) {
            // A box near a corner of the frustum can miss the view without lying wholly outside
            // one plane, and then counts as seen. The cull has to share this rule, since the two
            // lists are compared for equality.
            uint32_t outside = 0;
            for (uint32_t c = 0; c < 8; c++) {
                // The bits of c pick the corner: c = 5 sets bits 0 and 2, giving the greatest x,
                // the least y and the greatest z.
                Vector4 corner((c & 1) ? greatest.x : least.x, (c & 2) ? greatest.y : least.y,
                               (c & 4) ? greatest.z : least.z);
                // The far plane is measured from the eye with the scenics' own distance, because
                // the camera's farDistance is 10000 in LookingAlong and would let through items
                // the cull drops.
                float side = k == 2 ? kScenicFarDistance - MKDot3(forward, corner.Subtract(eye))
                                    : MKDot3(normals[k], corner.Subtract(points[k]));
                outside += side < 0.0f;
            }
            if (outside == 8)
                return 0;
        }
        return 1;
    }
};

/** A camera at eye looking along a unit forward direction. */
TestCamera LookingAlong(const Vector4 &eye, const Vector4 &forward, float halfAngle = 30.0f)
{
    // Looking straight up or down makes the cross product vanish, so the x axis stands in, as a
    // zero vector cannot be normalised. For forward (1, 0, 0), right is (0, -1, 0) and right cross
    // forward gives (0, 0, 1) as up.
    Vector4 right = forward.Cross(kUpAxis);
    if (right.LengthSquared() < 1e-6f)
        right = Vector4(1, 0, 0);
    right = right.Normalised();
    return {eye, forward, right, right.Cross(forward), halfAngle, 1.0f, 10000.0f};
}

std::vector<uint32_t> Culled()
{
    CullScenics();
    const ScenicIndex &index = GetScenicIndex();
    std::vector<uint32_t> seen(index.visible, index.visible + index.visibleCount);
    // The cull lists items in the order it meets them in the tree; sorting lets the result be
    // compared with lists built by ascending index.
    std::sort(seen.begin(), seen.end());
    return seen;
}

class ScenicIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MKSetLogLevel(0);
        SetUpScenicFixture();
    }
    void TearDown() override { ResetScenicServices(); }
};

TEST_F(ScenicIndexTest, CullMatchesBruteForce)
{
    // A fixed seed repeats the same scenes on each run, so a failing round and view can be
    // reproduced.
    std::mt19937 random(24);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    uint32_t comparisons = 0, partly = 0;
    for (uint32_t round = 0; round < 20; round++) {
        uint32_t count = 1 + random() % 600;
        ScenicStage stage;
        stage.count = count;
        stage.items = std::make_unique<StagedScenic[]>(count);
        GetScenicServices().terrainHeightAt = [](float x, float y) { return 0.01f * x - 0.005f * y; };
        for (uint32_t k = 0; k < count; k++) {
            StagedScenic &item = stage.items[k];
            item.position = Vector4(uniform(-4000, 4000), uniform(-4000, 4000), 0);
            // Turns run from -360 to 357 in steps of 3 degrees, so negative rotations are covered
            // too.
            item.rotation = 3.0f * static_cast<float>(static_cast<int>(random() % 240) - 120);
            std::snprintf(item.id, sizeof item.id, "%s", GetScenicKind(random() % 5)->id);
        }
        CommitScenics(stage);
        ASSERT_EQ(GetScenicInstanceCount(), count);
        for (uint32_t view = 0; view < 10; view++) {
            Vector4 forward(uniform(-1, 1), uniform(-1, 1), uniform(-0.5f, 0.5f));
            // A direction this short has no dependable unit vector, so the view is skipped. That
            // is why the total is checked against 150 and not against 20 * 10 = 200.
            if (forward.LengthSquared() < 1e-3f)
                continue;
            TestCamera camera = LookingAlong(Vector4(uniform(-3000, 3000), uniform(-3000, 3000), uniform(-300, 0)),
                                             forward.Normalised(), uniform(10, 50));
            camera.Apply();
            std::vector<uint32_t> culled = Culled();
            ASSERT_EQ(std::set<uint32_t>(culled.begin(), culled.end()).size(), culled.size()) << "an item twice";
            std::vector<uint32_t> expected;
            const ScenicIndex &index = GetScenicIndex();
            // The expected list uses the boxes stored in the index, so a mismatch points at the
            // tree or the plane tests; whether the boxes themselves are right is checked in
            // TurnedBoxAboutThePivot.
            for (uint32_t k = 0; k < count; k++)
                if (camera.SeesBox(index.entries[k].boxMin, index.entries[k].boxMax))
                    expected.push_back(k);
            ASSERT_EQ(culled, expected) << "round " << round << " view " << view;
            comparisons++;
            // Counts the views that split the items, since a cull returning everything or nothing
            // could otherwise agree with trivial views.
            partly += !expected.empty() && expected.size() < count;
        }
    }
    EXPECT_GT(comparisons, 150u);
    EXPECT_GT(partly, 50u) << "most views see some items and miss others";
}

TEST_F(ScenicIndexTest, EmptyIndexCullsNothing)
{
    LookingAlong(Vector4(0, 0, -10), Vector4(1, 0, 0)).Apply();
    EXPECT_TRUE(Culled().empty());
    // The root node remains when there are no items, so the cull must not take a node count of 1
    // as proof of an item.
    EXPECT_EQ(GetScenicIndex().nodeCount, 1u);
    PlaceFixtureItem(2, Vector4(100, 0, 0));
    DeleteScenicInstance(0);
    EXPECT_TRUE(Culled().empty());
    EXPECT_EQ(GetScenicIndex().nodeCount, 1u);
}

TEST_F(ScenicIndexTest, SingleItemInsideCrossingAndBeyondTheFarPlane)
{
    struct Case {
        float x;
        uint32_t result; ///< the box against the frustum
    };
    // The fence is 10 long along x: at 2994 it reaches 2999, at 2998 it crosses 3000, at 3006 it starts beyond.
    const Case cases[] = {{100, SCENIC_INSIDE},
                          {2994, SCENIC_INSIDE},
                          {2998, SCENIC_CROSSING},
                          {3006, SCENIC_OUTSIDE},
                          {-100, SCENIC_OUTSIDE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        ClearScenicInstances();
        PlaceFixtureItem(0, Vector4(c.x, 0, 0));
        LookingAlong(Vector4(0, 0, -1), Vector4(1, 0, 0)).Apply();
        const ScenicIndex &index = GetScenicIndex();
        EXPECT_EQ(index.nodeCount, 1u);
        EXPECT_EQ(index.nodes[0].children[0], 0u);
        EXPECT_EQ(BoxInViewFrustum(index.entries[0].boxMin, index.entries[0].boxMax), c.result);
        // A crossing box is kept as visible; only one wholly outside is dropped.
        EXPECT_EQ(Culled().size(), c.result == SCENIC_OUTSIDE ? 0u : 1u);
    }
}

TEST_F(ScenicIndexTest, EntriesFollowInstancesAfterARemoval)
{
    for (uint32_t k = 0; k < 6; k++)
        PlaceFixtureItem(k % 5, Vector4(50.0f * k, 10.0f * k, 0), 30.0f * k);
    DeleteScenicInstance(2);
    const ScenicIndex &index = GetScenicIndex();
    ASSERT_EQ(index.entryCount, 5u);
    for (uint32_t k = 0; k < 5; k++) {
        const ScenicInstance &item = *GetScenicInstance(k);
        // The entry is set aside and then recomputed in place from its instance. Equal bytes show
        // that the removal moved model, box and position together, leaving no entry with its old
        // neighbour's data.
        ScenicIndexEntry copy = index.entries[k];
        ScenicIndexSetEntry(item.model, k, item.position, ScenicWholeDegrees(item.rotation));
        EXPECT_EQ(index.entries[k].model, item.model) << k;
        EXPECT_EQ(std::memcmp(&copy, &index.entries[k], sizeof copy), 0) << k;
        EXPECT_EQ(index.order[k], k);
    }
    // The tree's root covers every entry.
    EXPECT_EQ(index.nodes[0].first, 0u);
    // The range is half open: first 0 and end 5 cover entries 0 to 4, and five leaves need 2 * 5 -
    // 1 = 9 nodes.
    EXPECT_EQ(index.nodes[0].end, 5u);
    EXPECT_EQ(index.nodeCount, 9u);
}

TEST_F(ScenicIndexTest, TurnedBoxAboutThePivot)
{
    // The shed: local box (-8, -6, -10) to (8, 6, 0), pivot (2, 1, 0), placed at (100, 50, -3).
    for (float degrees : {-3.0f, 0.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(degrees);
        ScenicIndexClear();
        ScenicIndexAdd(kShedModel, 0, Vector4(100, 50, -3), static_cast<int32_t>(degrees));
        float a = degrees * static_cast<float>(M_PI) / 180.0f, c = std::cos(a), s = std::sin(a);
        float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
        // Corners are taken relative to the pivot, turned, then moved to the position. Relative x
        // runs from -10 to 6 and y from -7 to 5, so at 90 degrees world x is 100 - y, from 95 to
        // 107, and world y is 50 + x, from 40 to 56.
        for (float x : {-8.0f - 2.0f, 8.0f - 2.0f})
            for (float y : {-6.0f - 1.0f, 6.0f - 1.0f}) {
                float wx = 100 + x * c - y * s, wy = 50 + x * s + y * c;
                lowX = std::min(lowX, wx);
                highX = std::max(highX, wx);
                lowY = std::min(lowY, wy);
                highY = std::max(highY, wy);
            }
        const ScenicIndexEntry &entry = GetScenicIndex().entries[0];
        EXPECT_NEAR(entry.boxMin.x, lowX, 1e-3f);
        EXPECT_NEAR(entry.boxMax.x, highX, 1e-3f);
        EXPECT_NEAR(entry.boxMin.y, lowY, 1e-3f);
        EXPECT_NEAR(entry.boxMax.y, highY, 1e-3f);
        EXPECT_NEAR(entry.boxMin.z, -13.0f, 1e-4f);
        EXPECT_NEAR(entry.boxMax.z, -3.0f, 1e-4f);
        EXPECT_EQ(entry.boxMin.w, 0.0f);
    }
}

TEST_F(ScenicIndexTest, WholeDegrees)
{
    struct Case {
        float rotation;
        int32_t degrees;
    };
    // Fractions are cut towards zero and the remainder keeps its sign: 725 - 720 = 5 and -725 +
    // 720 = -5. 1e30 is far beyond int32_t, so it has to be reduced while still a float. NaN and
    // infinity have no remainder and give 0.
    const Case cases[] = {{0, 0}, {-3, -3}, {359.5f, 359}, {725, 5}, {-725, -5}, {1e30f, 120}, {NAN, 0}, {INFINITY, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ScenicWholeDegrees(c.rotation), c.degrees) << c.rotation;
}

// The service lambdas capture nothing, so they report through these globals, which the test clears
// before use.
std::vector<uint32_t> gDrawn;
std::vector<uint32_t> gVisibilityCalls;

TEST_F(ScenicIndexTest, CullAndDrawHandsTheVisibleListToTheDraw)
{
    gDrawn.clear();
    gVisibilityCalls.clear();
    ScenicServices &services = GetScenicServices();
    services.drawScenicList = [](const uint32_t *ids, uint32_t count) {
        EXPECT_EQ(gVisibilityCalls, std::vector<uint32_t>{0}) << "the engine's own test is off while drawing";
        gDrawn.assign(ids, ids + count);
    };
    services.modelVisibilityTest = [](uint32_t on) { gVisibilityCalls.push_back(on); };
    PlaceFixtureItem(2, Vector4(100, 0, 0));
    PlaceFixtureItem(2, Vector4(-100, 0, 0));
    PlaceFixtureItem(2, Vector4(200, 10, 0));
    // With no camera service set, the call must return before it touches the visibility switch, or
    // the switch could be left off.
    CullAndDrawScenics();
    EXPECT_TRUE(gDrawn.empty()) << "no camera: nothing drawn";
    EXPECT_TRUE(gVisibilityCalls.empty());
    services.cameraFrustum = [](Vector4 &eye, Vector4 points[6], Vector4 normals[6]) -> uint32_t {
        TestCamera camera = LookingAlong(Vector4(0, 0, -1), Vector4(1, 0, 0));
        eye = camera.eye;
        camera.Planes(points, normals);
        return 1;
    };
    CullAndDrawScenics();
    std::sort(gDrawn.begin(), gDrawn.end());
    // The shed at -100 lies behind the eye, leaving items 0 and 2. The switch ends as 0 then 1:
    // off before the draw, on again after it.
    EXPECT_EQ(gDrawn, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(gVisibilityCalls, (std::vector<uint32_t>{0, 1}));
}

} // namespace
