/** @file test_user_camera.cpp User cameras: ground clearance, floor containment, clamps, follow and watch. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/scenery/world_scenery.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/world_trains.h"
#include "railway/world/camera_input.h"
#include "railway/world/camera_view.h"
#include "railway/world/layout_file.h"
#include "railway/world/plan_framing.h"
#include "railway/world/table_cameras.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui_local.h"
#include "tests/railway/track/test_edit_fixture.h"
#include "tests/railway/world/screen_size_fixture.h"

namespace {

float gGround; // terrain height everywhere (positive upwards)
Vector4 gBody; // followed vehicle's body position
bool IsFinite(const Vector4 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/** Flat ground at gGround. */
class GroundAtGGround : public NoWorldScenery {
public:
    float TerrainHeightAt(float, float) override { return gGround; }
} gGroundScenery;

/** A vehicle body standing at gBody, square to the axes. */
class BodyAtGBody : public NoWorldTrains {
public:
    uint32_t VehicleBodyFrame(uint32_t, uint32_t, Vector4 &position, Vector4 rows[3]) override
    {
        position = gBody;
        rows[0] = Vector4(1, 0, 0);
        rows[1] = Vector4(0, 1, 0);
        rows[2] = Vector4(0, 0, 1);
        return 1u;
    }
} gBodyTrains;

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gGround = 0.0f;
        gBody = Vector4(50, 60, -10);
        SetWorldScenery(&gGroundScenery);
        SetWorldTrains(&gBodyTrains);
        ResetTrackTables(Vector4(0, 0, -20)); // no track laid yet; an open end 20 up
        memset(&world, 0, sizeof(world));
        world.room = kWorldRoomNone;
        gApp.world = &world;
        memset(&gRakes.rakes[0], 0, sizeof(Rake));
        gRakes.rakes[0].inUse = 1;
        gRakes.rakes[0].vehicleCount = 2;
        SetCameraControlScreen(1);
        engineCamera = g_mkCamera;
    }
    void TearDown() override
    {
        // Applying a camera sets the engine's one camera: the next test finds it as this one did.
        g_mkCamera = engineCamera;
        gApp.world = nullptr;
        gRakes.rakes[0].inUse = 0;
        gRakes.rakes[0].vehicleCount = 0;
        GetWorldSceneData().floors[0].count = 0;
        GetWorldSceneData().floors[kWorldRoomLoft].count = 0;
        SetCameraControlScreen(0);
        FreshLayout();
        SetWorldScenery(nullptr);
        SetWorldTrains(nullptr);
    }

    /** A free camera looking along +x, level. */
    static UserCamera LookingAlongX(const Vector4 &at)
    {
        UserCamera c;
        c.forward = Vector4(1, 0, 0);
        c.up = Vector4(0, 0, -1);
        c.right = c.up.Cross(c.forward);
        c.eye = c.requested = at;
        return c;
    }

    /** Chooses room 0 with a square floor 200 across about the origin. @return its outline */
    FloorOutline &ChooseSquareRoom()
    {
        world.room = 0;
        FloorOutline &floor = GetWorldSceneData().floors[0];
        const Vector4 square[4] = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
        floor.count = 4;
        for (int i = 0; i < 4; i++)
            floor.points[i] = square[i];
        return floor;
    }

    World world;
    MKCamera engineCamera;
};

TEST_F(CameraTest, ConstructedLookingDownTwentyFiveDegrees)
{
    UserCamera c;
    EXPECT_EQ(c.mode, (uint32_t)CAMERA_FREE);
    EXPECT_NEAR(c.forward.y, -0.9063078f, 1e-5f);
    EXPECT_NEAR(c.forward.z, 0.4226183f, 1e-5f);
    EXPECT_EQ(c.eye.y, 200.0f);
    EXPECT_EQ(c.eye.z, -130.0f);
    EXPECT_EQ(c.overhead.z, -600.0f);
}

TEST_F(CameraTest, KeepAboveGround)
{
    FreshLayout();
    AddTrackAt(TRACK_STRAIGHT, Vector4(0, 0, -20), Vector4(-1, 0, 0)); // along -x, 20 units up
    float trackZ = 0;
    ASSERT_EQ(PointNearTrack(Vector4(-8, 0, 0), trackZ), 1u);
    ASSERT_NEAR(trackZ, -20.0f, 1e-4f);
    struct Case {
        const char *name;
        float ground;
        Vector4 at;
        float z;
    } cases[] = {
        {"flat: lifted to 2 above the table", 0, {500, 500, 0}, -2},
        {"flat: high enough stays", 0, {500, 500, -50}, -50},
        {"hill: 2 above the terrain", 30, {500, 500, -10}, -32},
        {"ground below zero: still 2 above z = 0", -10, {500, 500, 5}, -2},
        {"below the track: 2 above it", 0, {-8, 0, -10}, -22},
        {"just above the track stays", 0, {-8, 0, -25}, -25},
        {"tunnel: 6.66 above the track", 30, {-8, 0, -30}, -26.66f},
        {"tunnel: under the terrain but low enough stays", 30, {-8, 0, -21}, -21},
        {"above the terrain over the tunnel stays", 30, {-8, 0, -40}, -40},
        {"never above -350", 0, {500, 500, -400}, -350},
        {"-350 itself", 0, {500, 500, -350}, -350},
    };
    UserCamera c;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        gGround = k.ground;
        Vector4 p = k.at;
        c.KeepAboveGround(p);
        EXPECT_NEAR(p.z, k.z, 1e-4f);
        EXPECT_EQ(p.x, k.at.x);
    }
}

TEST_F(CameraTest, FreeCameraStopsAtTheFloorEdge)
{
    // Without a room: 750 from the origin.
    UserCamera c = LookingAlongX(Vector4(740, 0, -130));
    c.Update(Vector4(20, 0, 0), Vector4(0, 0, 0));
    EXPECT_EQ(c.eye.x, 740.0f) << "the move out is undone";
    c.Update(Vector4(10, 0, 0), Vector4(0, 0, 0));
    EXPECT_EQ(c.eye.x, 750.0f) << "the edge itself is inside";
    c.Update(Vector4(0, -10, 0), Vector4(0, 0, 0)); // sideways: s = (d.y, -d.x) is -y for d = +x
    EXPECT_EQ(c.eye.y, 10.0f);

    // In a room: its outline, and the eye 20 clear of its walls.
    FloorOutline &floor = ChooseSquareRoom();
    c = LookingAlongX(Vector4(70, 0, -130));
    c.Update(Vector4(40, 0, 0), Vector4(0, 0, 0));
    EXPECT_EQ(c.eye.x, 70.0f) << "the move out of the floor is undone";
    c.Update(Vector4(15, 0, 0), Vector4(0, 0, 0));
    EXPECT_NEAR(c.eye.x, 80.0f, 0.01f) << "the eye stops short of the wall";
    c.Update(Vector4(-5, 0, 0), Vector4(0, 0, 0));
    EXPECT_NEAR(c.eye.x, 75.0f, 0.01f) << "and comes away from it at once";
    // Found outside (a new room was chosen): back to the middle.
    c = LookingAlongX(Vector4(500, 0, -130));
    c.Update(Vector4(0, 0, 0), Vector4(0, 0, 0));
    EXPECT_EQ(c.eye.x, 0.0f);
    EXPECT_EQ(c.eye.z, -130.0f);
    // An outline of fewer than three points holds nothing: reset every frame.
    floor.count = 2;
    c = LookingAlongX(Vector4(10, 10, -130));
    for (int i = 0; i < 3; i++) {
        c.Update(Vector4(5, 0, 0), Vector4(0, 0, 0));
        EXPECT_EQ(c.eye.x, 0.0f);
        EXPECT_EQ(c.eye.y, 0.0f);
    }
}

/** Setting a new room's cameras up leaves a camera over its floor where it is and brings one outside back in. */
TEST_F(CameraTest, SettingUpARoomBringsEachCameraOntoItsFloor)
{
    ChooseSquareRoom();
    InstallUserCameras();
    SetWorldUi(&LocalWorldUi());
    UserCamera *saved[kWorldUserCameras];
    memcpy(saved, gApp.cameras, sizeof(saved));
    memset(gApp.cameras, 0, sizeof(gApp.cameras));
    UserCamera inside = LookingAlongX(Vector4(50, -20, -130)), outside = LookingAlongX(Vector4(500, 0, -40));
    gApp.cameras[0] = &inside;
    gApp.cameras[3] = &outside; // the empty slots are passed over
    SetUpRoomCameras();
    EXPECT_EQ(inside.eye.x, 50.0f);
    EXPECT_EQ(inside.eye.y, -20.0f);
    EXPECT_EQ(outside.eye.x, 0.0f);
    EXPECT_EQ(outside.eye.y, 0.0f);
    EXPECT_EQ(outside.eye.z, -130.0f);
    EXPECT_EQ(outside.forward.x, 1.0f) << "the view keeps its direction";
    memcpy(gApp.cameras, saved, sizeof(saved));
    ResetLayoutWorldHooks();
    SetWorldUi(nullptr);
}

TEST_F(CameraTest, ClimbingStartsFromTheEye)
{
    UserCamera c = LookingAlongX(Vector4(500, 500, 0)); // requested on the floor, eye lifted to -2
    c.Update(Vector4(0, 0, 0), Vector4(0, 0, 0));
    EXPECT_EQ(c.eye.z, -2.0f);
    EXPECT_EQ(c.requested.z, 0.0f);
    c.Update(Vector4(0, 0, 3), Vector4(0, 0, 0));
    EXPECT_EQ(c.eye.z, -5.0f);
}

TEST_F(CameraTest, TurningKeepsAnOrthonormalLevelFrame)
{
    UserCamera c;
    c.Update(Vector4(0, 0, 0), Vector4(30, 10, 0));
    EXPECT_NEAR(c.right.z, 0.0f, 1e-6f);
    EXPECT_NEAR(c.forward.Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(c.right.Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(MKDot3(c.forward, c.right), 0.0f, 1e-4f);
    EXPECT_NEAR(MKDot3(c.forward, c.up), 0.0f, 1e-4f);
}

// The ZOOM pad turns the 3-D view down onto the table or up from it, however far it is dragged, and never over the
// top or under the bottom: a view turned over would look at the table and the ground from below. The eye stays
// where it was, over the floor and above the ground; so does a following camera's.
TEST_F(CameraTest, ZoomTurnsTheViewDownOrUpButNeverOver)
{
    const float steepest = std::sin(kCameraSteepest * 0.017453292f);
    for (uint32_t mode : {CAMERA_FREE, CAMERA_FOLLOW}) {
        for (float zoom : {12.0f, -12.0f}) {
            SCOPED_TRACE(std::to_string(mode) + " zoom " + std::to_string(zoom));
            UserCamera c = LookingAlongX(Vector4(20, 30, -40));
            if (mode == CAMERA_FOLLOW)
                c.SetFollowMode(0, 1);
            c.Apply();
            float deepest = 0;
            for (int frame = 0; frame < 60; frame++) {
                c.Update(Vector4(0, 0, 0), Vector4(0, zoom, 0));
                c.Apply();
                const Vector4 &forward = mode == CAMERA_FOLLOW ? c.followForward : c.forward;
                const Vector4 &up = mode == CAMERA_FOLLOW ? c.followUp : c.up;
                ASSERT_LE(std::fabs(forward.z), steepest + 1e-4f) << frame;
                ASSERT_LT(up.z, 0.0f) << "turned over at frame " << frame;
                ASSERT_LT(c.eye.z, -gGround) << "below the ground at frame " << frame;
                deepest = std::fmax(deepest, std::fabs(forward.z));
            }
            EXPECT_NEAR(deepest, steepest, 1e-3f) << "the view turns all the way it may";
            if (mode == CAMERA_FREE) {
                EXPECT_EQ(c.eye.x, 20.0f);
                EXPECT_EQ(c.eye.z, -40.0f);
            }
        }
    }
}

TEST_F(CameraTest, OverheadClamps)
{
    struct Case {
        Vector4 move;
        float x, y, h;
    } cases[] = {
        {{0, 0, 0}, 0, 0, -600},
        {{-5000, 0, 0}, 1000, 0, -600},
        {{5000, 5000, 0}, -1000, -1000, -600},
        {{0, 0, 5000}, 0, 0, -kOverheadHighest},
        {{0, 0, -5000}, 0, 0, -10},
    };
    for (const Case &k : cases) {
        UserCamera c;
        c.SetMode(CAMERA_OVERHEAD);
        c.Update(k.move, Vector4(0, 0, 0));
        EXPECT_EQ(c.overhead.x, k.x);
        EXPECT_EQ(c.overhead.y, k.y);
        EXPECT_EQ(c.overhead.z, k.h);
    }
}

/** The pixel position of a point of the table plane through the engine camera as the camera last placed it. */
Vector4 ScreenPointOf(float x, float y, float width, float height)
{
    Vector4 p(x, y, 0.0f, 1.0f), view, clip;
    MKTransformPoint4(&view, &g_mkCamera.view, &p);
    MKTransformPoint4(&clip, &g_mkCamera.projection, &view);
    return Vector4((clip.x / clip.w + 1.0f) * width * 0.5f, (1.0f - clip.y / clip.w) * height * 0.5f, clip.w, 0.0f);
}

TEST_F(CameraTest, OverheadFramingFitsTheTableBetweenTheBars)
{
    const CameraFrame kTables[] = {
        {-300, -150, 300, 150}, // the starting board
        {-403, -314, 403, 320}, // a large L drawn in the designer
        {-500, -500, 500, 500}, // as large as the designer allows
        {120, 40, 200, 90},     // a small board off the middle
    };
    const float kViews[][2] = {{640, 480}, {1024, 768}};
    for (const auto &view : kViews)
        for (const CameraFrame &t : kTables) {
            const float top = 156, bottom = view[1] - 52;
            UserCamera c;
            c.SetMode(CAMERA_OVERHEAD);
            FrameOverhead(c, t, view[0], view[1], top, bottom);
            c.Apply();
            const Vector4 a = ScreenPointOf(t.minX, t.minY, view[0], view[1]);
            const Vector4 b = ScreenPointOf(t.maxX, t.maxY, view[0], view[1]);
            const float left = std::fmin(a.x, b.x), right = std::fmax(a.x, b.x);
            const float high = std::fmin(a.y, b.y), low = std::fmax(a.y, b.y);
            EXPECT_GE(left, 0) << t.maxX << " at " << view[0];
            EXPECT_LE(right, view[0]) << t.maxX << " at " << view[0];
            EXPECT_GE(high, top - 0.5f) << t.maxX << " at " << view[0];
            EXPECT_LE(low, bottom + 0.5f) << t.maxX << " at " << view[0];
            // It fills the free view in one direction at least.
            EXPECT_GT(std::fmax((right - left) / view[0], (low - high) / (bottom - top)), 0.85f) << t.maxX;
        }
}

TEST_F(CameraTest, FramingFromAboveSeesTheWholeTableOrStopsAtTheFloor)
{
    UserCamera c;
    const CameraFrame board = {-300, -150, 300, 150};
    FrameFromAbove(c, board);
    c.Apply();
    EXPECT_GT(c.eye.z, kCameraCeiling);
    for (float x : {board.minX, board.maxX})
        for (float y : {board.minY, board.maxY}) {
            const Vector4 p = ScreenPointOf(x, y, 640, 480);
            EXPECT_GT(p.z, 0) << x << ", " << y;
            EXPECT_TRUE(p.x >= 0 && p.x <= 640 && p.y >= 0 && p.y <= 480) << x << ", " << y;
        }
    // Far larger than the floor lets it see: it stops over the floor's edge, looking down at the table's middle.
    FrameFromAbove(c, {-1900, -2100, 2100, 1900});
    EXPECT_LE(std::fabs(c.eye.x), kCameraNoRoomReach);
    EXPECT_LE(std::fabs(c.eye.y), kCameraNoRoomReach);
    EXPECT_GT(std::fabs(c.eye.x) + std::fabs(c.eye.y), 500.0f);
    const Vector4 towards(100.0f - c.eye.x, -100.0f - c.eye.y, -c.eye.z, 0.0f);
    EXPECT_NEAR(MKDot3(c.forward, towards), std::sqrt(towards.LengthSquared()), 1e-2f);
}

TEST_F(CameraTest, FollowOffsetHeightClamp)
{
    gBody.z = 100; // low enough that the highest follow point stays below the ceiling
    UserCamera c;
    c.SetFollowMode(0, 1);
    c.Apply();
    // The follow up axis is (0, 0, -1): moving up lowers z.
    c.Update(Vector4(0, 0, 1000), Vector4(0, 0, 0));
    EXPECT_EQ(c.followOffset.z, -400.0f);
    c.Apply();
    EXPECT_NEAR(c.eye.z, gBody.z - 5.0f - 400.0f, 1e-3f) << "at most 400 above the follow point";
    c.Update(Vector4(0, 0, -1000), Vector4(0, 0, 0));
    EXPECT_EQ(c.followOffset.z, 10.0f);
    // Off the Control screen the follow camera is a free camera from its eye.
    c.Apply();
    const Vector4 eye = c.eye;
    SetCameraControlScreen(0);
    c.Update(Vector4(0, 0, 0), Vector4(0, 0, 0));
    EXPECT_EQ(c.mode, (uint32_t)CAMERA_FOLLOW);
    EXPECT_EQ(c.followOffset.z, 10.0f);
    EXPECT_EQ(c.eye.x, eye.x);
}

/** However long the follow zoom is dragged, the eye stays between 8 and 400 units of its vehicle and comes back. */
TEST_F(CameraTest, TheFollowZoomStopsNearAndFar)
{
    UserCamera c;
    c.SetFollowMode(0, 1);
    c.Apply();
    for (const float drag : {40.0f, -40.0f, 40.0f}) {
        for (int frame = 0; frame < 2000; frame++)
            c.Steer(CAMERA_PAD_ZOOM, 0, drag, nullptr);
        const float length = std::sqrt(c.followOffset.LengthSquared());
        EXPECT_TRUE(IsFinite(c.followOffset));
        if (drag < 0)
            EXPECT_NEAR(length, 8.0f, 1e-3f) << "zoomed in";
        else
            EXPECT_LE(length, 400.0f * 1.0001f) << "zoomed out";
        EXPECT_GT(length, 100.0f * (drag > 0) + 7.9f * (drag < 0));
    }
}

TEST_F(CameraTest, WatchFromExactlyTheAimPointStillGivesAView)
{
    UserCamera c;
    c.eye = Vector4(gBody.x, gBody.y, gBody.z - 5.0f);
    c.SetMode3(0, 0);
    c.Apply();
    EXPECT_EQ(c.mode, (uint32_t)CAMERA_WATCH);
    EXPECT_TRUE(IsFinite(c.forward) && IsFinite(c.right) && IsFinite(c.up));
    EXPECT_NEAR(c.forward.z, -1.0f, 1e-5f);
    EXPECT_NEAR(c.right.Length(), 1.0f, 1e-5f);
    EXPECT_TRUE(IsFinite(g_mkCamera.eye));
    // From the side it turns to the vehicle.
    c.eye = Vector4(gBody.x - 10, gBody.y, gBody.z - 5.0f);
    c.Apply();
    EXPECT_NEAR(c.forward.x, 1.0f, 1e-5f);
}

TEST_F(CameraTest, AGoneRakeOrVehicleMakesAFreeCamera)
{
    struct Case {
        const char *name;
        uint32_t inUse, vehicles;
        int32_t rake, vehicle;
        uint32_t mode;
    } cases[] = {
        {"still there", 1, 2, 0, 1, CAMERA_FOLLOW},
        {"rake deleted", 0, 2, 0, 1, CAMERA_FREE},
        {"vehicle past the rake's end", 1, 1, 0, 1, CAMERA_FREE},
        {"rake out of range", 1, 2, 40, 0, CAMERA_FREE},
        {"negative vehicle", 1, 2, 0, -1, CAMERA_FREE},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        gRakes.rakes[0].inUse = k.inUse;
        gRakes.rakes[0].vehicleCount = k.vehicles;
        UserCamera c;
        c.SetFollowMode(k.rake, k.vehicle);
        c.Apply();
        EXPECT_EQ(c.mode, k.mode);
        // For good: the rake coming back does not restore the follow.
        gRakes.rakes[0].inUse = 1;
        gRakes.rakes[0].vehicleCount = 2;
        c.Apply();
        EXPECT_EQ(c.mode, k.mode);
    }
}

TEST_F(CameraTest, ApplyLeavesTheMirrorInTheStoreAndTheRealCameraSet)
{
    UserCamera c;
    c.Apply();
    EXPECT_NEAR(g_mkCamera.eye.z, c.eye.z, 1e-4f);
    const MKMatrix &m = GetCameraShared().mirroredCamera;
    EXPECT_NEAR(m.m[12], c.eye.x, 1e-4f);
    EXPECT_NEAR(m.m[13], c.eye.y, 1e-4f);
    EXPECT_NEAR(m.m[14], -c.eye.z, 1e-4f);
    EXPECT_NEAR(m.m[10], -c.forward.z, 1e-4f) << "the mirrored forward axis";
}

/** The loft: 1400 by 1200 about the origin, its roof coming down to the side walls 200 up. */
static void ChooseLargeRoom(World &world)
{
    world.room = kWorldRoomLoft;
    FloorOutline &floor = GetWorldSceneData().floors[kWorldRoomLoft];
    const Vector4 outline[4] = {{-700, -600, 0}, {700, -600, 0}, {700, 600, 0}, {-700, 600, 0}};
    floor.count = 4;
    for (int i = 0; i < 4; i++)
        floor.points[i] = outline[i];
}

/** @return why an eye stands outside the large room, or an empty text when it is in it */
static std::string OutOfRoom(const Vector4 &eye)
{
    const float wall = std::fmin(700 - std::fabs(eye.x), 600 - std::fabs(eye.y));
    if (!IsFinite(eye))
        return "not finite";
    if (wall < 19.9f)
        return "by a wall: " + std::to_string(wall);
    if (eye.z < -350.01f || eye.z < -(200 + 500 * (1 - std::fabs(eye.x) / 700) - 20) - 0.01f)
        return "through the ceiling or the roof: z " + std::to_string(eye.z);
    if (eye.z > -1.99f)
        return "below the table top: z " + std::to_string(eye.z);
    return "";
}

/** Every way an eye is set leaves it in the room: moves, pads, follow, watch, a loaded record and the start. */
TEST_F(CameraTest, EveryWayTheEyeIsSetKeepsItInTheRoom)
{
    ChooseLargeRoom(world);
    InstallUserCameras();
    gBody = Vector4(650, 550, -10); // a vehicle by the room's corner
    const struct Case {
        const char *name;
        void (*set)(UserCamera &c);
    } cases[] = {
        {"free: flown up and out past the corner",
         [](UserCamera &c) {
             for (int i = 0; i < 100; i++)
                 c.Update(Vector4(50, 50, 50), Vector4(3, 0, 0));
         }},
        {"free: flown down through the table",
         [](UserCamera &c) {
             for (int i = 0; i < 20; i++)
                 c.Update(Vector4(0, 0, -50), Vector4(0, 0, 0));
         }},
        {"MOVE dragged far each way",
         [](UserCamera &c) {
             for (float d : {3000.0f, -6000.0f})
                 for (int i = 0; i < 200; i++)
                     c.Steer(CAMERA_PAD_MOVE, d / 200, -d / 200, nullptr);
         }},
        {"ZOOM dragged far down and far up",
         [](UserCamera &c) {
             for (float d : {40.0f, -40.0f})
                 for (int i = 0; i < 200; i++)
                     c.Steer(CAMERA_PAD_ZOOM, 0, d, nullptr);
         }},
        {"ZOOM out while looking up at the roof",
         [](UserCamera &c) {
             for (int i = 0; i < 30; i++)
                 c.Steer(CAMERA_PAD_PAN, 0, -40, nullptr);
             for (int i = 0; i < 200; i++)
                 c.Steer(CAMERA_PAD_ZOOM, 0, -40, nullptr);
         }},
        {"every pad dragged far each way, in the 3-D view, the plan view and following",
         [](UserCamera &c) {
             for (uint32_t mode : {(uint32_t)CAMERA_FREE, (uint32_t)CAMERA_OVERHEAD, (uint32_t)CAMERA_FOLLOW}) {
                 if (mode == CAMERA_FOLLOW)
                     c.SetFollowMode(0, 1);
                 else
                     c.SetMode(mode);
                 for (CameraPad pad : {CAMERA_PAD_MOVE, CAMERA_PAD_PAN, CAMERA_PAD_ZOOM})
                     for (float d : {-3000.0f, 6000.0f, -6000.0f})
                         for (int i = 0; i < 30; i++) {
                             c.Steer(pad, d / 60, d / 30, nullptr);
                             c.Apply();
                             // The plan view looks down through the roof from as high as a large table needs.
                             if (mode == CAMERA_OVERHEAD)
                                 ASSERT_LE(g_mkCamera.eye.z, -kOverheadLowest) << "pad " << pad;
                             else
                                 ASSERT_EQ(OutOfRoom(g_mkCamera.eye), "") << "mode " << mode << " pad " << pad;
                         }
             }
             c.SetMode(CAMERA_FREE);
         }},
        {"the wheel far in towards the table and a point beside it, then far out",
         [](UserCamera &c) {
             for (const Vector4 &at : {Vector4(40, 30, 0), Vector4(650, 550, 0), Vector4(-40, 0, 30)})
                 for (float factor : {0.8f, 1.25f})
                     for (int i = 0; i < 60; i++) {
                         c.Zoom(factor, &at);
                         c.Apply();
                         ASSERT_EQ(OutOfRoom(g_mkCamera.eye), "");
                     }
         }},
        {"following a vehicle from high above",
         [](UserCamera &c) {
             c.SetFollowMode(0, 1);
             c.Update(Vector4(0, 50, 1000), Vector4(0, 0, 0));
             c.Apply();
         }},
        {"watching from outside",
         [](UserCamera &c) {
             c.eye = Vector4(2000, -3000, -900);
             c.SetMode3(0, 0);
             c.Apply();
         }},
        {"a loaded record standing outside, under the floor",
         [](UserCamera &c) {
             LayoutCameras in = {};
             LayoutCamera &r = in.cameras[0];
             r.eye = r.requested = Vector4(900, 0, 40);
             r.forward = Vector4(1, 0, 0);
             r.right = Vector4(0, 1, 0);
             r.up = Vector4(0, 0, -1);
             gApp.cameras[0] = &c;
             GetLayoutWorldHooks().applyCameras(in);
             gApp.cameras[0] = nullptr;
             c.Apply();
         }},
        {"aimed from outside", [](UserCamera &c) { AimUserCamera(c, Vector4(-5000, 0, -800), Vector4(0, 0, 0)); }},
        {"the start camera", [](UserCamera &c) { AimAtStart(c); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        UserCamera c;
        k.set(c);
        c.Apply();
        EXPECT_EQ(OutOfRoom(c.eye), "");
        EXPECT_EQ(OutOfRoom(g_mkCamera.eye), "") << "the engine camera";
    }
    ResetLayoutWorldHooks();
}

TEST_F(CameraTest, WithoutARoomTheEyeStaysInABoxRoundTheTable)
{
    UserCamera c;
    for (int i = 0; i < 400; i++)
        c.Steer(CAMERA_PAD_MOVE, 40, 40, nullptr);
    c.Apply();
    EXPECT_LE(std::fabs(c.eye.x), kCameraNoRoomReach);
    EXPECT_LE(std::fabs(c.eye.y), kCameraNoRoomReach);
    EXPECT_GE(c.eye.z, kCameraCeiling);
}

/** Without a room, the keys and the pads keep the eye in the same box round the table: a key press where a pad
 *  took the eye moves it on from there. */
TEST_F(CameraTest, WithoutARoomTheKeysKeepTheEyeWhereThePadsTookIt)
{
    TablePolygon &table = gTablePolygons.outlines[0];
    table.Restart();
    const Vector4 corners[4] = {{800, -100, 0}, {1100, -100, 0}, {1100, 100, 0}, {800, 100, 0}};
    for (const Vector4 &corner : corners)
        table.points[table.count++] = corner;
    table.closed = 1;
    gTablePolygons.count = 1;
    UserCamera c;
    AimUserCamera(c, Vector4(300, 0, -100), Vector4(600, 0, 0)); // looking down along +x onto the table's way
    for (int i = 0; i < 200; i++)
        c.Steer(CAMERA_PAD_MOVE, 0, -40, nullptr); // forwards along +x, until what it looks at is past the table
    c.Apply();
    const Vector4 before = c.eye;
    EXPECT_GT(before.x, kCameraNoRoomReach);
    c.Update(Vector4(0, 1, 0), Vector4(0, 0, 0));
    c.Apply();
    EXPECT_LT(c.eye.Subtract(before).Length(), 2.0f);
    gTablePolygons.count = 0;
}

/** A camera's view of a point: across and down the view, in halves of its width and height. */
static void ScreenPointOf(const Vector4 &p, float &across, float &down)
{
    const float tangent = std::tan(g_mkCameraSettings.fov * 0.5f);
    const Vector4 d = p.Subtract(g_mkCamera.eye);
    const float depth = MKDot3(d, g_mkCamera.forward);
    across = MKDot3(d, g_mkCamera.right) / (depth * tangent * g_mkCameraSettings.aspect);
    down = -MKDot3(d, g_mkCamera.up) / (depth * tangent);
}

/** ATTACH rides where its vehicle shows, whatever the vehicle's length: out beside it and above its roof, looking
 *  along it, with both of its ends in the view in front of the eye, rather than close beside its side. */
TEST_F(CameraTest, AnAttachedCameraShowsItsVehicleEndToEnd)
{
    StockKind kind = {};
    for (float length : {10.0f, 23.0f, 26.0f}) {
        SCOPED_TRACE(length);
        kind.frontOverhang = kind.rearOverhang = 0.5f * length;
        gRakes.rakes[0].vehicles[1].kind = &kind;
        UserCamera c;
        c.SetFollowMode(0, 1);
        c.Apply();
        const Vector4 aim = gBody.Subtract(Vector4(0, 0, kCameraWatchAim)); // level with a roof
        EXPECT_LT(c.eye.z, aim.z) << "above the roof";
        EXPECT_GT(std::fabs(c.eye.y - gBody.y), 4.0f) << "out beside the body";
        for (float end : {-0.5f * length, 0.5f * length}) {
            const Vector4 at = aim.Add(Vector4(end, 0, 0));
            float across = 0, down = 0;
            ScreenPointOf(at, across, down);
            EXPECT_GT(MKDot3(at.Subtract(c.eye), g_mkCamera.forward), 0.0f) << "the end at " << end;
            EXPECT_LT(std::fabs(across), 0.9f) << "the end at " << end;
            EXPECT_LT(std::fabs(down), 0.9f) << "the end at " << end;
        }
    }
    gRakes.rakes[0].vehicles[1].kind = nullptr;
}

/** Looking down onto the table from (0, 200, -130), as a new camera does. */
static UserCamera LookingAtTheTable(uint32_t mode)
{
    UserCamera c;
    c.mode = mode;
    c.overhead = Vector4(0, 0, -300, 0);
    AimUserCamera(c, Vector4(0, 200, -130), Vector4(30, 20, 0));
    c.mode = mode;
    return c;
}

/** How far the camera stands from what it zooms at: the plan view's height, the 3-D eye's distance to a point
 *  of the table it looks at, or the follow offset's length. */
static float ZoomDistance(const UserCamera &c, const Vector4 &at)
{
    if (c.mode == CAMERA_OVERHEAD)
        return -c.overhead.z;
    if (c.mode == CAMERA_FOLLOW)
        return c.followOffset.Length();
    return c.eye.Subtract(at).Length();
}

/** ZOOM: a factor a pixel. A drag of 100 pixels halves (up) or doubles (down) the distance, the same drag either
 *  way gives reciprocal factors, and the split of a drag into frames does not matter; the wheel likewise by its
 *  fixed factor a notch. */
TEST_F(CameraTest, ZoomIsAFactorAPixelTheSameInAndOut)
{
    const Vector4 at(30, 20, 0);
    for (uint32_t mode : {(uint32_t)CAMERA_FREE, (uint32_t)CAMERA_OVERHEAD, (uint32_t)CAMERA_FOLLOW}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        UserCamera c = LookingAtTheTable(mode);
        if (mode == CAMERA_FOLLOW) {
            c.SetFollowMode(0, 1);
            c.followOffset = Vector4(-60, 50, -30);
        }
        const float start = ZoomDistance(c, at);
        c.Steer(CAMERA_PAD_ZOOM, 0, -100, &at);
        EXPECT_NEAR(ZoomDistance(c, at) / start, 0.5f, 0.01f) << "100 pixels up";
        c.Steer(CAMERA_PAD_ZOOM, 0, 100, &at);
        EXPECT_NEAR(ZoomDistance(c, at) / start, 1.0f, 0.01f) << "and back down";
        c.Steer(CAMERA_PAD_ZOOM, 0, 100, &at);
        EXPECT_NEAR(ZoomDistance(c, at) / start, 2.0f, 0.02f) << "100 pixels down";
        for (int i = 0; i < 20; i++)
            c.Steer(CAMERA_PAD_ZOOM, 0, -5, &at);
        EXPECT_NEAR(ZoomDistance(c, at) / start, 1.0f, 0.01f) << "back up in twenty frames";
        c.Zoom(1.0f / kWheelNotchFactor, &at);
        EXPECT_NEAR(ZoomDistance(c, at) / start, 0.8f, 0.01f) << "a wheel notch forward";
    }
}

/** MOVE and PAN move what the view shows in its middle by about the drag's own length on the screen, at both
 *  window sizes, in the plan and the 3-D view. */
TEST_F(CameraTest, MoveAndPanShiftTheViewByAboutTheDrag)
{
    const Vector4 seen(30, 20, 0);
    for (float height : {480.0f, 768.0f})
        for (uint32_t mode : {(uint32_t)CAMERA_FREE, (uint32_t)CAMERA_OVERHEAD})
            for (CameraPad pad : {CAMERA_PAD_MOVE, CAMERA_PAD_PAN})
                for (float dx : {40.0f, 0.0f}) {
                    SCOPED_TRACE("height " + std::to_string(height) + " mode " + std::to_string(mode) + " pad " +
                                 std::to_string(pad) + (dx != 0 ? " across" : " down"));
                    const ScreenAtSize screen(height * 4 / 3, height);
                    UserCamera c = LookingAtTheTable(mode);
                    if (mode == CAMERA_OVERHEAD)
                        c.overhead = Vector4(seen.x, seen.y, -300, 0);
                    c.Apply();
                    const Vector4 before = ScreenPointOf(seen.x, seen.y, height * 4 / 3, height);
                    c.Steer(pad, dx, dx != 0 ? 0.0f : 40.0f, nullptr);
                    c.Apply();
                    const Vector4 after = ScreenPointOf(seen.x, seen.y, height * 4 / 3, height);
                    const float moved = std::hypot(after.x - before.x, after.y - before.y);
                    EXPECT_GT(moved, 40.0f * 0.8f);
                    EXPECT_LT(moved, 40.0f * 1.2f);
                }
}

/** A long MOVE drag up the view slides the camera over the table until what it looks at reaches the table's far
 *  side, and no further: it does not run on into the wall. Dragged back, it comes back. */
TEST_F(CameraTest, ALongMoveStopsAtTheTablesFarSide)
{
    ChooseLargeRoom(world);
    TablePolygon &table = gTablePolygons.outlines[0];
    table.Restart();
    const Vector4 corners[4] = {{-300, -150, 0}, {300, -150, 0}, {300, 150, 0}, {-300, 150, 0}};
    for (const Vector4 &corner : corners) {
        table.curved[table.count] = 0;
        table.points[table.count++] = corner;
    }
    table.closed = 1;
    gTablePolygons.count = 1;
    UserCamera c;
    AimUserCamera(c, Vector4(0, 500, -250), Vector4(0, 0, 0)); // from the room's end, down onto the table
    auto looked = [&c] { return c.eye.y + c.forward.y * (-c.eye.z / c.forward.z); };
    for (int i = 0; i < 10; i++)
        c.Steer(CAMERA_PAD_MOVE, 0, -300, nullptr);
    EXPECT_NEAR(looked(), -150 - 50, 1.0f) << "the far side, with the plan view's margin";
    EXPECT_EQ(OutOfRoom(c.eye), "");
    const float far = looked();
    c.Steer(CAMERA_PAD_MOVE, 0, 100, nullptr);
    EXPECT_GT(looked(), far + 50) << "and back";
    gTablePolygons.count = 0;
}

/** Each pad moves the plan and the 3-D view the same way: what lies where the drag goes comes into view. */
TEST_F(CameraTest, EachPadMovesThePlanAndThe3DViewTheSameWay)
{
    for (CameraPad pad : {CAMERA_PAD_MOVE, CAMERA_PAD_PAN})
        for (uint32_t mode : {(uint32_t)CAMERA_FREE, (uint32_t)CAMERA_OVERHEAD}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " pad " + std::to_string(pad));
            const Vector4 seen(30, 20, 0);
            UserCamera c = LookingAtTheTable(mode);
            float x0, y0, x1, y1;
            c.Apply();
            ScreenPointOf(seen, x0, y0);
            c.Steer(pad, 30, 0, nullptr); // right: the camera goes right, the table slides left
            c.Apply();
            ScreenPointOf(seen, x1, y1);
            EXPECT_LT(x1, x0);
            c.Steer(pad, -30, -30, nullptr); // up: the camera goes up the view, the table slides down
            c.Apply();
            ScreenPointOf(seen, x0, y0);
            EXPECT_GT(y0, y1);
        }
    for (uint32_t mode : {(uint32_t)CAMERA_FREE, (uint32_t)CAMERA_OVERHEAD}) {
        UserCamera c = LookingAtTheTable(mode);
        c.Apply();
        const Vector4 before = g_mkCamera.eye;
        c.Steer(CAMERA_PAD_ZOOM, 0, -30, nullptr); // up: nearer
        c.Apply();
        EXPECT_LT(g_mkCamera.eye.Subtract(Vector4(30, 20, 0)).Length(), before.Subtract(Vector4(30, 20, 0)).Length())
            << "mode " << mode;
    }
}

/** The zoom keeps its anchor where it is on the screen, and with none the middle. */
TEST_F(CameraTest, ZoomKeepsTheAnchorInPlace)
{
    const Vector4 work(-20, 10, 0);
    for (uint32_t mode : {(uint32_t)CAMERA_FREE, (uint32_t)CAMERA_OVERHEAD}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        UserCamera c = LookingAtTheTable(mode);
        float x0, y0, x1, y1;
        c.Apply();
        ScreenPointOf(work, x0, y0);
        c.Steer(CAMERA_PAD_ZOOM, 0, -40, &work);
        c.Apply();
        ScreenPointOf(work, x1, y1);
        EXPECT_NEAR(x1, x0, 1e-3f);
        EXPECT_NEAR(y1, y0, 1e-3f);
    }
}

/** Whether the plan view from a camera shows a point of the table plane, at the size the test sets. */
bool PlanViewShows(UserCamera &c, const Vector4 &p)
{
    c.Apply();
    const Vector4 at = ScreenPointOf(p.x, p.y, g_mkDevice.screenWidth, g_mkDevice.screenHeight);
    return at.x >= 0 && at.x <= g_mkDevice.screenWidth && at.y >= 0 && at.y <= g_mkDevice.screenHeight;
}

/** The plan view frames work that appears out of view, and leaves alone a view the user panned off the work. */
TEST_F(CameraTest, ThePlanViewFramesNewWorkButNotWorkPannedAway)
{
    const ScreenAtSize screen(1024, 768);
    TablePolygon &table = gTablePolygons.outlines[0];
    table.Restart();
    const Vector4 corners[4] = {{-500, -300, 0}, {500, -300, 0}, {500, 300, 0}, {-500, 300, 0}};
    for (const Vector4 &corner : corners)
        table.points[table.count++] = corner;
    table.closed = 1;
    gTablePolygons.count = 1;
    WorldUiLocal ui;
    UserCamera c;
    c.SetMode(CAMERA_OVERHEAD);
    const uint32_t first = AddTrackAt(TRACK_STRAIGHT, Vector4(-300, 0, 0), Vector4(1, 0, 0));
    ui.CameraFrameNewTable(&c); // whatever was framed before, the first work is now in view
    ASSERT_TRUE(PlanViewShows(c, gTrackLayout.pieces[first].position));

    AddTrack(TRACK_STRAIGHT); // laid in view: nothing moves
    const Vector4 seen = c.overhead;
    ui.CameraFrameNewTable(&c);
    EXPECT_EQ(c.overhead.x, seen.x);
    EXPECT_EQ(c.overhead.y, seen.y);

    c.overhead.x += 700.0f; // panned off the work: the view stays where the user took it
    const Vector4 panned = c.overhead;
    ASSERT_FALSE(PlanViewShows(c, gTrackLayout.pieces[first].position));
    for (int frame = 0; frame < 3; frame++)
        ui.CameraFrameNewTable(&c);
    EXPECT_EQ(c.overhead.x, panned.x);
    EXPECT_EQ(c.overhead.z, panned.z);

    const uint32_t far = AddTrackAt(TRACK_STRAIGHT, Vector4(-300, 250, 0), Vector4(0, 1, 0)); // new work out of view
    ui.CameraFrameNewTable(&c);
    EXPECT_TRUE(PlanViewShows(c, gTrackLayout.pieces[far].position));
    gTablePolygons.count = 0;
}

/** Home frames the whole table from wherever the camera was taken, in the plan and the 3-D view; on the track
 *  screen with track selected, that track instead. */
TEST_F(CameraTest, HomeFramesTheTableOrTheSelectedTrack)
{
    const ScreenAtSize screen(1024, 768);
    ChooseLargeRoom(world);
    TablePolygon &table = gTablePolygons.outlines[0];
    table.Restart();
    const Vector4 corners[4] = {{-300, -150, 0}, {300, -150, 0}, {300, 150, 0}, {-300, 150, 0}};
    for (const Vector4 &corner : corners)
        table.points[table.count++] = corner;
    table.closed = 1;
    gTablePolygons.count = 1;
    for (uint32_t mode : {(uint32_t)CAMERA_FREE, (uint32_t)CAMERA_OVERHEAD}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        UserCamera c = LookingAtTheTable(mode);
        for (int i = 0; i < 40; i++) // far off: zoomed in beside the table and turned away
            c.Steer(i % 2 ? CAMERA_PAD_ZOOM : CAMERA_PAD_PAN, 40, -40, nullptr);
        c.Home(ChosenHome(&world));
        for (const Vector4 &corner : corners)
            EXPECT_TRUE(PlanViewShows(c, corner)) << corner.x << " " << corner.y;
    }

    world.mode = WORLD_TRACK_LAYING;
    const uint32_t piece = AddTrackAt(TRACK_STRAIGHT, Vector4(200, 100, 0), Vector4(1, 0, 0));
    gTrackLayout.selection.list[0] = piece;
    gTrackLayout.selection.flags[piece] = 1;
    gTrackLayout.selection.count = 1;
    UserCamera c = LookingAtTheTable(CAMERA_OVERHEAD);
    c.Home(ChosenHome(&world));
    EXPECT_TRUE(PlanViewShows(c, gTrackLayout.pieces[piece].position));
    EXPECT_FALSE(PlanViewShows(c, corners[0])) << "the selected track, not the whole table";
    gTablePolygons.count = 0;
}

/** Home in the 3-D view frames the table from the side the eye is on, not from a fixed side of the room: the eye
 *  stays on its side, looks at the table's middle, and the table fills most of the view. */
TEST_F(CameraTest, HomeFramesTheTableFromTheSideTheEyeIsOn)
{
    const ScreenAtSize screen(640, 480);
    ChooseLargeRoom(world);
    TablePolygon &table = gTablePolygons.outlines[0];
    table.Restart();
    const Vector4 corners[4] = {{-300, -150, 0}, {300, -150, 0}, {300, 150, 0}, {-300, 150, 0}};
    for (const Vector4 &corner : corners) {
        table.curved[table.count] = 0; // straight edges, whatever an earlier outline left in the slots
        table.points[table.count++] = corner;
    }
    table.closed = 1;
    gTablePolygons.count = 1;
    const Vector4 eyes[] = {{-600, 40, -150}, {600, -60, -150}, {30, 520, -150}, {-50, -520, -150}, {-500, -450, -200}};
    for (const Vector4 &from : eyes) {
        SCOPED_TRACE(std::to_string(from.x) + ", " + std::to_string(from.y));
        UserCamera c;
        AimUserCamera(c, from, Vector4(from.x * 2, from.y * 2, 0)); // looking away, out to the wall
        c.Home(ChosenHome(&world));
        c.Apply();
        // On its own side of the table, or, where the room's roof is too low to see the table whole from there
        // clear of the furniture along the walls, at the corner beside it: never round on the far side.
        const float own = from.x * c.eye.x + from.y * c.eye.y;
        EXPECT_GT(own, 0) << "the eye went round to " << c.eye.x << ", " << c.eye.y;
        const Vector4 towards = Vector4(0, 0, 0).Subtract(c.eye);
        EXPECT_NEAR(MKDot3(c.forward, towards), std::sqrt(towards.LengthSquared()), 1.0f) << "looks at the middle";
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (const Vector4 &corner : corners) {
            const Vector4 p = ScreenPointOf(corner.x, corner.y, 640, 480);
            EXPECT_GT(p.z, 0);
            left = std::fmin(left, p.x), right = std::fmax(right, p.x);
            top = std::fmin(top, p.y), bottom = std::fmax(bottom, p.y);
        }
        // The rectangle's near corners may reach a few pixels past the view's edges.
        EXPECT_TRUE(left >= -10 && right <= 650 && top >= -10 && bottom <= 490)
            << left << " " << right << " " << top << " " << bottom;
        EXPECT_GT(std::fmax((right - left) / 640, (bottom - top) / 480), 0.75f) << "fills most of the view";
        EXPECT_EQ(OutOfRoom(c.eye), "");
    }
    gTablePolygons.count = 0;
}

/** Lays a table of closed outlines with straight edges. */
static void LayTable(std::initializer_list<std::initializer_list<Vector4>> outlines)
{
    gTablePolygons.count = 0;
    for (const auto &points : outlines) {
        TablePolygon &table = gTablePolygons.outlines[gTablePolygons.count++];
        table.Restart();
        for (const Vector4 &p : points) {
            table.curved[table.count] = 0;
            table.points[table.count++] = p;
        }
        table.closed = 1;
    }
}

/** The point of the table plane a camera's view ray through a point of the view (-1 to 1 across and down) meets;
 *  false when it looks above the horizon there. */
static bool RayOntoTablePlane(const UserCamera &c, float across, float down, Vector4 &out)
{
    const float tangent = std::tan(g_mkCameraSettings.fov * 0.5f);
    const Vector4 ray =
        c.forward.Add(c.right.Scale(across * tangent * g_mkCameraSettings.aspect)).Subtract(c.up.Scale(down * tangent));
    if (!(ray.z > 0) || !(c.eye.z < 0))
        return false;
    out = c.eye.Add(ray.Scale(-c.eye.z / ray.z));
    return true;
}

/** The room's walls and the wheel: from Home, the wheel out with the pointer at each corner of the view and its
 *  middle, then every pad dragged far each way, never leaves the eye pressed against a wall or the ceiling (where
 *  a room's shelves and cupboards stand, and the view is the wall before it) and never loses the table. */
TEST_F(CameraTest, TheWheelAndThePadsStopWhereTheViewStillShowsTheTable)
{
    const ScreenAtSize screen(640, 480);
    ChooseLargeRoom(world);
    LayTable({{{-450, -250, 0}, {450, -250, 0}, {450, 250, 0}, {-450, 250, 0}}});
    const struct {
        float across, down; ///< the pointer, -1 to 1 across and down the view
    } kPointers[] = {{0.9f, -0.7f}, {-0.9f, -0.7f}, {0.9f, 0.8f}, {-0.9f, 0.8f}, {0, 0}};
    const Vector4 starts[] = {{-600, 40, -150}, {600, -500, -200}, {0, 520, -300}};
    for (const Vector4 &from : starts)
        for (const auto &pointer : kPointers)
            for (int notches : {1, 4, 12}) {
                SCOPED_TRACE("from " + std::to_string(from.x) + ", " + std::to_string(from.y) + " pointer " +
                             std::to_string(pointer.across) + ", " + std::to_string(pointer.down) + ", " +
                             std::to_string(notches) + " notches");
                UserCamera c;
                AimUserCamera(c, from, Vector4(0, 0, 0));
                c.Home(ChosenHome(&world));
                const float homeWall = std::fmin(700 - std::fabs(c.eye.x), 600 - std::fabs(c.eye.y));
                for (int k = 0; k < notches; k++) {
                    Vector4 at;
                    const bool seen = RayOntoTablePlane(c, pointer.across, pointer.down, at);
                    c.Zoom(kWheelNotchFactor, seen ? &at : nullptr);
                    c.Apply();
                    ASSERT_EQ(OutOfRoom(c.eye), "");
                    ASSERT_TRUE(ViewShowsTable(c.eye, c.forward, c.right, c.up));
                    const float wall = std::fmin(700 - std::fabs(c.eye.x), 600 - std::fabs(c.eye.y));
                    ASSERT_GE(wall, std::fmin(homeWall, 150.0f) - 0.5f) << "backed into what stands by the wall";
                    ASSERT_GT(c.eye.z, kCameraCeiling + 0.5f) << "pressed against the ceiling";
                }
                for (CameraPad pad : {CAMERA_PAD_MOVE, CAMERA_PAD_PAN, CAMERA_PAD_ZOOM})
                    for (float d : {-40.0f, 40.0f})
                        for (int i = 0; i < 40; i++) {
                            c.Steer(pad, pad == CAMERA_PAD_ZOOM ? 0 : d, d, nullptr);
                            ASSERT_TRUE(ViewShowsTable(c.eye, c.forward, c.right, c.up)) << "pad " << pad;
                            ASSERT_EQ(OutOfRoom(c.eye), "") << "pad " << pad;
                        }
            }
    gTablePolygons.count = 0;
}

/** @return true when the view between the screens' bars shows something beside the table's top: a ray through it
 *  that meets the table's plane off the table, or that runs above the horizon */
static bool ShowsMoreThanTableTop(const UserCamera &c)
{
    const PlanViewport viewport = CurrentPlanViewport();
    const float top = 2 * viewport.freeTop / viewport.height - 1,
                bottom = 2 * viewport.freeBottom / viewport.height - 1;
    for (int i = 0; i <= 20; i++)
        for (int j = 0; j <= 20; j++) {
            Vector4 at;
            if (!RayOntoTablePlane(c, -1 + i / 10.0f, top + (bottom - top) * j / 20, at) || !PointOnTable(at.x, at.y))
                return true;
        }
    return false;
}

/** The plan view of an overhead camera, as a camera looking straight down. */
static UserCamera PlanLook(const UserCamera &overhead)
{
    UserCamera c;
    c.eye = Vector4(overhead.overhead.x, overhead.overhead.y, overhead.overhead.z);
    c.forward = Vector4(0, 0, 1);
    c.right = Vector4(-1, 0, 0);
    c.up = Vector4(0, -1, 0);
    return c;
}

/** The wheel in, over a bare table, stops while the view still shows the table's edge, in the 3-D view and in the
 *  plan; with track where it looks, it comes close to the track. Out, the plan stops where the room's floor fills
 *  the view, before the dark round the room shows. */
TEST_F(CameraTest, TheWheelStopsWhereTheViewStillShowsSomethingToWorkOn)
{
    const ScreenAtSize screen(640, 480);
    ChooseLargeRoom(world);
    LayTable({{{-300, -150, 0}, {300, -150, 0}, {300, 150, 0}, {-300, 150, 0}}});
    gRakes.rakes[0].inUse = 0; // no train on the table
    const Vector4 middle(60, 20, 0);
    auto wheelIn = [&](UserCamera &c) {
        for (int k = 0; k < 60; k++)
            c.Zoom(1 / kWheelNotchFactor, &middle);
        c.Apply();
    };
    UserCamera bare;
    AimUserCamera(bare, Vector4(0, 400, -200), middle);
    wheelIn(bare);
    EXPECT_TRUE(ShowsMoreThanTableTop(bare)) << "the 3-D view ends on bare table top";
    EXPECT_TRUE(ViewShowsTable(bare.eye, bare.forward, bare.right, bare.up));

    UserCamera plan;
    plan.mode = CAMERA_OVERHEAD;
    plan.overhead = Vector4(middle.x, middle.y, -600);
    wheelIn(plan);
    EXPECT_TRUE(ShowsMoreThanTableTop(PlanLook(plan))) << "the plan ends on bare table top";
    EXPECT_LT(plan.overhead.z, -20.0f);

    // Out: no wider than the room (1400 across), though the table would fit far lower.
    for (int k = 0; k < 60; k++)
        plan.Zoom(kWheelNotchFactor, &middle);
    const float across = 2 * std::tan(g_mkCameraSettings.fov / 2) * g_mkCameraSettings.aspect * -plan.overhead.z;
    EXPECT_LE(across, 1400.5f) << "the plan shows the dark round the room";
    EXPECT_GT(across, 1300.0f) << "the plan stops short of the room's walls";

    // Track where the view looks: the eye comes close to it.
    AddTrackAt(TRACK_STRAIGHT, Vector4(40, 20, 0), Vector4(1, 0, 0));
    UserCamera track;
    AimUserCamera(track, Vector4(0, 400, -200), middle);
    wheelIn(track);
    EXPECT_LT(track.eye.Subtract(middle).Length(), 0.5f * bare.eye.Subtract(middle).Length());
    EXPECT_GE(track.eye.Subtract(middle).Length(), 11.9f) << "the eye comes down onto the table top";
    gTablePolygons.count = 0;
}

/** A numbered camera changed by the wheel goes back on the Control screen to where the table placed it. */
TEST_F(CameraTest, ANumberedCameraGoesHomeToWhereTheTablePlacedIt)
{
    const ScreenAtSize screen(640, 480);
    ChooseLargeRoom(world);
    InstallUserCameras();
    SetWorldUi(&LocalWorldUi());
    UserCamera cameras[kWorldUserCameras];
    for (uint32_t i = 0; i < kWorldUserCameras; i++)
        gApp.cameras[i] = &cameras[i];
    LayTable({{{-300, -150, 0}, {300, -150, 0}, {300, 150, 0}, {-300, 150, 0}}});
    LocalWorldUi().CamerasPlaceForTable();
    const UserCamera placed = cameras[2];
    for (int k = 0; k < 6; k++)
        cameras[2].Zoom(kWheelNotchFactor, nullptr);
    EXPECT_GT(cameras[2].eye.Subtract(placed.eye).Length(), 1.0f);
    world.mode = WORLD_DYNACOR;
    cameras[2].Home(ChosenHome(&world));
    EXPECT_LT(cameras[2].eye.Subtract(placed.eye).Length(), 0.01f);
    EXPECT_NEAR(MKDot3(cameras[2].forward, placed.forward), 1.0f, 1e-5f);
    world.mode = WORLD_FRONTEND;
    for (uint32_t i = 0; i < kWorldUserCameras; i++)
        gApp.cameras[i] = nullptr;
    gTablePolygons.count = 0;
    ResetLayoutWorldHooks();
    SetWorldUi(nullptr);
}

TEST(PointInPolygon, EdgesAndVerticesByTheHalfOpenRule)
{
    const Vector4 square[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {5, 5, true},   {-1, 5, false}, {11, 5, false},  {5, -1, false},
        {5, 11, false}, {0, 5, true}, // left edge counts in
        {10, 5, false},               // right edge out
        {5, 0, true},                 // bottom edge in
        {5, 10, false},               // top edge out
        {0, 0, true},   {10, 0, false}, {10, 10, false}, {0, 10, false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(PointInPolygon(k.x, k.y, square, 4), k.inside) << k.x << ", " << k.y;
    // A concave outline: the notch is outside.
    const Vector4 notch[6] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 5, 0}, {0, 10, 0}, {0, 0, 0}};
    EXPECT_TRUE(PointInPolygon(5, 2, notch, 5));
    EXPECT_FALSE(PointInPolygon(5, 8, notch, 5));
    EXPECT_FALSE(PointInPolygon(5, 5, square, 2));
    EXPECT_FALSE(PointInPolygon(5, 5, nullptr, 4));
}

} // namespace

namespace {

/** A loaded camera record without axes (a zeroed section) leaves that camera's live view; good records apply. */
TEST(UserCameraLayout, ZeroedRecordsKeepTheLiveCameraAndGoodOnesApply)
{
    InstallUserCameras();
    SetWorldUi(&LocalWorldUi());
    WorldUi &ui = GetWorldUi();
    UserCamera *saved[kWorldUserCameras];
    memcpy(saved, gApp.cameras, sizeof(saved));
    memset(gApp.cameras, 0, sizeof(gApp.cameras));
    gApp.cameras[0] = ui.CreateCamera();
    gApp.cameras[1] = ui.CreateCamera();
    ASSERT_TRUE(gApp.cameras[0] && gApp.cameras[1]);
    gApp.cameras[0]->eye = {1, 2, 3, 0};
    LayoutCameras in = {};
    LayoutCamera &good = in.cameras[1];
    good.eye = {5, 6, 7, 0};
    good.forward = {1, 0, 0, 0};
    good.right = {0, 1, 0, 0};
    good.up = {0, 0, -1, 0};
    GetLayoutWorldHooks().applyCameras(in);
    EXPECT_FLOAT_EQ(gApp.cameras[0]->eye.x, 1.0f);
    EXPECT_FLOAT_EQ(gApp.cameras[0]->eye.z, 3.0f);
    EXPECT_FLOAT_EQ(gApp.cameras[1]->eye.y, 6.0f);
    EXPECT_FLOAT_EQ(gApp.cameras[1]->up.z, -1.0f);
    ui.ReleaseCamera(gApp.cameras[0]);
    ui.ReleaseCamera(gApp.cameras[1]);
    memcpy(gApp.cameras, saved, sizeof(saved));
    ResetLayoutWorldHooks();
    SetWorldUi(nullptr);
}

} // namespace
