/** @file test_picker.cpp The pointer ray: floor, open ends, the mask, casting at box trees, and the pick as the
 *  frame's input reads it. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/mk_main.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_model.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/flex_curve.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_world_hooks.h"
#include "railway/trains/world_trains.h"
#include "railway/world/picker.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui_local.h"

namespace {

/** A box node with axis-aligned half-axes. */
CollisionNode Box(float cx, float cy, float cz, float hx, float hy, float hz, uint32_t first = 0, uint32_t second = 0)
{
    CollisionNode n;
    memset(&n, 0, sizeof(n));
    n.centre[0] = cx;
    n.centre[1] = cy;
    n.centre[2] = cz;
    n.axisA[0] = hx;
    n.axisB[1] = hy;
    n.axisC[2] = hz;
    n.firstChild = first;
    n.secondChild = second;
    return n;
}

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWorldScenery(nullptr);
        SetWorldTrains(nullptr);
        gTrackLayout.pieceCount = 0;
        gTrackLayout.openEndCount = 0;
        memset(static_cast<void *>(&picker), 0, sizeof(picker)); // no member left to what was there before
        new (&picker) Picker();
    }
    void TearDown() override
    {
        gTrackLayout.openEndCount = 0;
        SetWorldScenery(nullptr);
        SetWorldTrains(nullptr);
    }

    Picker picker;
};

TEST_F(PickerTest, FloorOnlyAheadOfTheEye)
{
    struct Case {
        Vector4 origin, direction;
        uint32_t hit;
        Vector4 point;
    } cases[] = {
        {{0, 0, -10}, {0, 0, 1}, 1, {0, 0, 0}}, {{5, 6, -10}, {0.6f, 0, 0.8f}, 1, {12.5f, 6, 0}},
        {{0, 0, -10}, {1, 0, 0}, 0, {}},  // parallel
        {{0, 0, -10}, {0, 0, -1}, 0, {}}, // pointing away
        {{0, 0, 0}, {0, 0, 1}, 0, {}},    // on the floor: t = 0 is not ahead
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.direction.x);
        PickAlongRay(picker, c.origin, c.direction);
        EXPECT_EQ(picker.floorHit, c.hit);
        if (c.hit) {
            EXPECT_NEAR(picker.floorPoint.x, c.point.x, 1e-4f);
            EXPECT_NEAR(picker.floorPoint.y, c.point.y, 1e-4f);
            EXPECT_EQ(picker.floorPoint.z, 0.0f);
            EXPECT_EQ(picker.floorPoint.w, 0.0f);
        }
    }
}

TEST_F(PickerTest, NearestOpenEndWithinFourUnitsAheadOfTheEye)
{
    auto setEnds = [](std::initializer_list<Vector4> points) {
        gTrackLayout.openEndCount = 0;
        for (const Vector4 &p : points)
            gTrackLayout.openEnds[gTrackLayout.openEndCount++].position = p;
    };
    struct Case {
        std::initializer_list<Vector4> ends;
        int32_t picked;
    } cases[] = {
        {{{10, 4, 0}}, -1}, // exactly 4 units: not below
        {{{10, 3.99f, 0}}, 0},
        {{{10, 4, 0}, {30, 2, 0}, {20, 1, 0}}, 2}, // the nearest to the line, not to the eye
        {{{10, 3, 0}, {20, -3, 0}}, 0},            // a tie goes to the first
        {{{-10, 1, 0}}, -1},                       // behind the eye
        {{{-10, 1, 0}, {50, 3, 0}}, 1},
    };
    picker.SetPickMask(PICKER_TRACK);
    for (const Case &c : cases) {
        setEnds(c.ends);
        PickAlongRay(picker, Vector4(0, 0, 0), Vector4(1, 0, 0));
        EXPECT_EQ(picker.openEnd, c.picked);
    }
}

TEST_F(PickerTest, MaskZeroComputesOnlyTheFloor)
{
    static int calls;
    calls = 0;
    struct CountedScenery : NoWorldScenery {
        bool TerrainRayPick(const Vector4 &, const Vector4 &, Vector4 &out) override
        {
            calls++;
            out = Vector4(1, 2, 3);
            return true;
        }
    } scenery;
    SetWorldScenery(&scenery);
    struct CountedTrains : NoWorldTrains {
        void PickTrains(const Vector4 &, const Vector4 &, ModelRayCast, int32_t &r, int32_t &v) override
        {
            calls++;
            r = 1;
            v = 2;
        }
    } trains;
    SetWorldTrains(&trains);
    gTrackLayout.openEndCount = 1;
    gTrackLayout.openEnds[0].position = Vector4(10, 0, 0);
    picker.trackPiece = picker.openEnd = picker.rake = picker.vehicle = 5;
    picker.decoupleRake = picker.decoupleVehicle = 5;
    PickAlongRay(picker, Vector4(0, 0, -5), Vector4(0.6f, 0, 0.8f));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(picker.floorHit, 1u);
    EXPECT_EQ(picker.terrainHit, 0u);
    EXPECT_EQ(picker.scenicHit, 0u);
    for (int32_t v :
         {picker.trackPiece, picker.openEnd, picker.rake, picker.vehicle, picker.decoupleRake, picker.decoupleVehicle})
        EXPECT_EQ(v, -1);
    // With the bits the records answer.
    picker.SetPickMask(PICKER_TERRAIN | PICKER_RAKES);
    PickAlongRay(picker, Vector4(0, 0, -5), Vector4(0.6f, 0, 0.8f));
    EXPECT_EQ(calls, 2);
    Vector4 ground;
    EXPECT_EQ(picker.GetTerrainPoint(ground), 1u);
    EXPECT_EQ(ground.y, 2.0f);
    EXPECT_EQ(picker.GetRake(), 1);
    EXPECT_EQ(picker.vehicle, 2);
}

TEST_F(PickerTest, PointerRayThroughTheCamera)
{
    MKScreenWidth = 640;
    MKScreenHeight = 480;
    const Vector4 eye(0, 0, -100, 1), target(0, 0, 0, 1), up(0, -1, 0, 0);
    MKSetCamera(&eye, &target, &up);
    Pointer pointer;
    pointer.x = 320;
    pointer.y = 240;
    PickUnderPointer(picker, &pointer);
    ASSERT_EQ(picker.floorHit, 1u);
    EXPECT_NEAR(picker.floorPoint.x, 0.0f, 0.5f);
    EXPECT_NEAR(picker.floorPoint.y, 0.0f, 0.5f);
    // A pointer right of the middle picks a floor point off the axis, on the same side every time.
    pointer.x = 600;
    PickUnderPointer(picker, &pointer);
    ASSERT_EQ(picker.floorHit, 1u);
    EXPECT_GT(std::fabs(picker.floorPoint.x), 10.0f);
}

/** A vehicle or a coupling reaches the frame's input only with both of its indices; the rest is copied as found,
 *  and a missing pointer leaves the pointer's part as it was. */
TEST_F(PickerTest, TheFramesInputTakesThePickAsFound)
{
    struct Case {
        int32_t rake, vehicle, decoupleRake, decoupleVehicle;
        uint32_t scenicHit;
        int32_t wantRake, wantVehicle, wantDecoupleRake, wantScenic;
    };
    const Case cases[] = {
        {2, 1, 3, 0, 1, 2, 1, 3, 5},
        {2, -1, 3, -1, 0, -1, -1, -1, -1},
        {-1, 4, -1, 0, 0, -1, -1, -1, -1},
    };
    for (const Case &c : cases) {
        picker.rake = c.rake;
        picker.vehicle = c.vehicle;
        picker.decoupleRake = c.decoupleRake;
        picker.decoupleVehicle = c.decoupleVehicle;
        picker.scenicHit = c.scenicHit;
        picker.scenicIndex = 5;
        picker.trackPiece = 7;
        picker.openEnd = 2;
        picker.terrainHit = 1;
        picker.terrainPoint = Vector4(1, 2, 3, 0);
        WorldInput in = NoWorldInput();
        in.x = 44;
        LocalWorldUi().ReadInput(nullptr, &picker, in);
        SCOPED_TRACE(c.rake);
        EXPECT_EQ(in.rake, c.wantRake);
        EXPECT_EQ(in.vehicle, c.wantVehicle);
        EXPECT_EQ(in.decoupleRake, c.wantDecoupleRake);
        EXPECT_EQ(in.decoupleVehicle, c.wantDecoupleRake >= 0 ? c.decoupleVehicle : -1);
        EXPECT_EQ(in.scenic, c.wantScenic);
        EXPECT_EQ(in.piece, 7);
        EXPECT_EQ(in.openEnd, 2);
        EXPECT_TRUE(in.onGround);
        EXPECT_FLOAT_EQ(in.ground.z, 3.0f);
        EXPECT_EQ(in.x, 44);
    }
}

TEST(RayCastModel, BoxTreeCases)
{
    MKMatrix rotated = MKIdentityMatrix;
    MKMatrixRotationZ(&rotated, 0.78539816f); // 45 degrees
    rotated.m[12] = 100.0f;                   // and moved 100 along x
    const CollisionNode leaf[] = {Box(10, 0, 0, 1, 1, 1)};
    const CollisionNode flat[] = {Box(10, 0, 0, 4, 0.5f, 1)};
    // Root holding two leaves; the farther is listed first.
    const CollisionNode two[] = {Box(15, 0, 0, 10, 2, 2, 1, 2), Box(20, 0, 0, 1, 1, 1), Box(10, 0, 0, 1, 1, 1)};
    // Damaged: children pointing at the root, at themselves and past the end.
    const CollisionNode cyclic[] = {Box(10, 0, 0, 5, 5, 5, 2, 0), Box(10, 0, 0, 1, 1, 1), Box(10, 0, 0, 2, 2, 2, 1, 2)};
    const CollisionNode outside[] = {Box(10, 0, 0, 5, 5, 5, 7, 900)};
    struct Case {
        const char *name;
        const CollisionNode *tree;
        uint32_t count;
        const MKMatrix *world;
        Vector4 origin, direction;
        float expected;
    } cases[] = {
        {"front face", leaf, 1, &MKIdentityMatrix, {0, 0, 0}, {1, 0, 0}, 9.0f},
        {"inside gives 0", leaf, 1, &MKIdentityMatrix, {10, 0.5f, 0}, {1, 0, 0}, 0.0f},
        {"parallel miss", leaf, 1, &MKIdentityMatrix, {0, 2, 0}, {1, 0, 0}, kRayNoHit},
        {"behind the ray", leaf, 1, &MKIdentityMatrix, {20, 0, 0}, {1, 0, 0}, kRayNoHit},
        {"distance in direction lengths", leaf, 1, &MKIdentityMatrix, {0, 0, 0}, {2, 0, 0}, 4.5f},
        // Turned 45 degrees about z and moved 100 along x: the 8 x 1 box lies along the diagonal
        // through (107.07, 7.07), so a ray down through its centre enters a long side, and one 6
        // further along x, which would meet the unturned box, passes it.
        {"rotated box", flat, 1, &rotated, {107.0710678f, 20, 0}, {0, -1, 0}, 12.2218254f},
        {"rotated box misses", flat, 1, &rotated, {113.0710678f, 20, 0}, {0, -1, 0}, kRayNoHit},
        {"nearest leaf", two, 3, &MKIdentityMatrix, {0, 0, 0}, {1, 0, 0}, 9.0f},
        {"no tree", nullptr, 0, &MKIdentityMatrix, {0, 0, 0}, {1, 0, 0}, kRayNoHit},
        {"no nodes", leaf, 0, &MKIdentityMatrix, {0, 0, 0}, {1, 0, 0}, kRayNoHit},
        {"cyclic tree", cyclic, 3, &MKIdentityMatrix, {0, 0, 0}, {1, 0, 0}, kRayNoHit},
        {"children outside", outside, 1, &MKIdentityMatrix, {0, 0, 0}, {1, 0, 0}, kRayNoHit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const float t = RayCastModel(c.tree, c.count, *c.world, c.origin, c.direction);
        if (c.expected == kRayNoHit)
            EXPECT_EQ(t, kRayNoHit);
        else
            EXPECT_NEAR(t, c.expected, 1e-3f);
    }
}

TEST(RayCastModel, RotatedBoxAgreesWithTheUnturnedOne)
{
    // The same box turned and the ray turned with it meet at the same distance.
    const CollisionNode flat[] = {Box(10, 3, -2, 4, 0.5f, 1)};
    MKMatrix turn;
    MKMatrixRotationZ(&turn, 0.5f);
    for (float y = -2.9f; y <= 3.0f; y += 0.25f) { // never exactly on a face
        const Vector4 origin(0, y + 3, -2), direction(1, 0, 0);
        Vector4 o2, d2;
        MKTransformCoord(&o2, &turn, &origin);
        MKTransformNormal(&d2, &turn, &direction);
        const float plain = RayCastModel(flat, 1, MKIdentityMatrix, origin, direction);
        const float turned = RayCastModel(flat, 1, turn, o2, d2);
        if (plain == kRayNoHit)
            EXPECT_EQ(turned, kRayNoHit) << y;
        else
            EXPECT_NEAR(turned, plain, 1e-3f) << y;
    }
}

TEST(RayCastModel, FlexibleTreeUnderTheIdentity)
{
    FlexTree tree;
    memset(&tree, 0, sizeof(tree));
    for (uint32_t n = 0; n < kFlexTreeNodes; n++) {
        FlexTreeNode &node = tree.nodes[n];
        node.axisB[1] = 1.0f;
        node.axisC[2] = 0.05f;
        if (n < kFlexTreeFirstLeaf) {
            node.firstChild = 2 * n + 1;
            node.secondChild = 2 * n + 2;
            node.centre[0] = 40.0f;
            node.axisA[0] = 40.0f;
        } else {
            const float k = (float)(n - kFlexTreeFirstLeaf);
            node.centre[0] = 10.0f * k + 5.0f;
            node.axisA[0] = 5.0f;
        }
    }
    // Straight down onto the fifth leaf (x 40 to 50) from 10 above.
    EXPECT_NEAR(RayCastModel(&tree, MKIdentityMatrix, Vector4(45, 0, -10), Vector4(0, 0, 1)), 9.95f, 1e-4f);
    EXPECT_EQ(RayCastModel(&tree, MKIdentityMatrix, Vector4(45, 5, -10), Vector4(0, 0, 1)), kRayNoHit);
    EXPECT_EQ(RayCastModel((const FlexTree *)nullptr, MKIdentityMatrix, Vector4(45, 0, -10), Vector4(0, 0, 1)),
              kRayNoHit);
}

} // namespace

namespace {

TEST(RayCastModel, TrackHookPlacesTheModelAsItIsDrawn)
{
    MKModelTableInit(16);
    WorldSceneReset();
    InstallPointerAndPicker();
    const int model = MKModelCreateDummy(10.0f, 0, 0, 0);
    ASSERT_GT(model, 0);
    CollisionNode *tree = static_cast<CollisionNode *>(XAlloc(sizeof(CollisionNode)));
    *tree = Box(5, 0, 0, 1, 1, 1);
    ASSERT_EQ(SetCollisionBlock(model, tree, 1), 1);
    TrackWorldHooks &hooks = GetTrackWorldHooks();
    // Axes turned a quarter: the model's x runs along world y, so its box stands at (100, 5, 0).
    const Vector4 at(100, 0, 0), a(0, 1, 0), b(-1, 0, 0);
    EXPECT_NEAR(hooks.rayCastModel((uint32_t)model, at, a, b, Vector4(100, -20, 0), Vector4(0, 1, 0)), 24.0f, 1e-3f);
    EXPECT_EQ(hooks.rayCastModel((uint32_t)model, at, a, b, Vector4(105, -20, 0), Vector4(0, 1, 0)), kRayNoHit);
    EXPECT_EQ(hooks.rayCastModel(0, at, a, b, Vector4(100, -20, 0), Vector4(0, 1, 0)), kRayNoHit);
    EXPECT_EQ(hooks.rayCastModel(5000, at, a, b, Vector4(100, -20, 0), Vector4(0, 1, 0)), kRayNoHit);
    // Nothing picked yet: nothing hovered.
    EXPECT_EQ(hooks.hoveredPiece(), -1);
    WorldSceneReset();
    ResetTrackWorldHooks();
    SetWorldUi(nullptr);
    MKModelTableShutdown();
}

} // namespace
