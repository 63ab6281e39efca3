/** @file test_table_cameras.cpp The numbered cameras placed for a table: on tables of every shape, in every room,
 *  each shows the table in its role, judged by projecting the table's outline through it. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_catalogue.h"
#include "railway/world/camera_view.h"
#include "railway/world/layout_file.h"
#include "railway/world/plan_framing.h"
#include "railway/world/table_cameras.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui_local.h"
#include "tests/railway/scenery/table/table_fixture.h"
#include "tests/railway/track/test_edit_fixture.h"
#include "tests/railway/world/screen_size_fixture.h"
#include "tools/datagen/table_presets.h"

namespace {

/** Flat ground at the table's top everywhere. */
class FlatGround : public NoWorldScenery {
public:
    float TerrainHeightAt(float, float) override { return 0.0f; }
} gFlatGround;

/** A box of furniture, in the world's frame (z down, the table's top at 0, the floor at 260). */
struct Furniture {
    float minX, minY, minZ, maxX, maxY, maxZ;
};

/** A room as the data set builds it: the outline of its floor where an eye may stand (the tall furniture cut out
 *  of it, carried out to the walls), its walls' rectangle, and that furniture, where no eye may be put. */
struct Room {
    const char *name;
    uint32_t slot;
    std::vector<Vector4> floor;
    std::vector<Furniture> furniture;
};

const Room kRooms[] = {
    {"the loft",
     kWorldRoomLoft,
     {{-700, -600, 0}, {700, -600, 0}, {700, 600, 0}, {-590, 600, 0}, {-590, 250, 0}, {-700, 250, 0}},
     {{-650, 250, -60, -590, 520, 260}}}, // a bookcase
    {"the garage",
     kWorldRoomGarage,
     {{-650, -450, 0},
      {650, -450, 0},
      {650, -300, 0},
      {520, -300, 0},
      {520, 200, 0},
      {650, 200, 0},
      {650, 650, 0},
      {-650, 650, 0},
      {-650, 40, 0},
      {-570, 40, 0},
      {-570, 0, 0},
      {-650, 0, 0},
      {-650, -100, 0},
      {-590, -100, 0},
      {-590, -150, 0},
      {-650, -150, 0}},
     {{520, -300, -340, 640, 200, 260}}}, // shelving
    {"the bedroom",
     kWorldRoomBedroom,
     {{-370, -550, 0},
      {-260, -550, 0},
      {-260, -530, 0},
      {-200, -530, 0},
      {-200, -550, 0},
      {200, -550, 0},
      {200, -530, 0},
      {260, -530, 0},
      {260, -550, 0},
      {600, -550, 0},
      {600, 550, 0},
      {-600, 550, 0},
      {-600, -400, 0},
      {-370, -400, 0}},
     {{-590, -540, -440, -370, -400, 260}, // a wardrobe
      {-260, -545, -360, -200, -530, 220},
      {200, -545, -360, 260, -530, 220}}}, // curtains
    {"the games room",
     kWorldRoomGamesRoom,
     {{-750, -650, 0},
      {-360, -650, 0},
      {-360, -510, 0},
      {360, -510, 0},
      {360, -650, 0},
      {750, -650, 0},
      {750, 650, 0},
      {-750, 650, 0}},
     {{-360, -650, -20, 360, -510, 260}}}, // the bar
    {"no room", kWorldRoomNone, {}, {}},
};

/** A table: how it is laid, and a room too small for any eye in it to take the whole table in (there the view
 *  that shows the most), or kWorldRoomCount. */
struct Table {
    const char *name;
    void (*lay)();
    uint32_t tooLargeFor = kWorldRoomCount;
};

const Table kTables[] = {
    {"the board (preset 1)", [] { BuildTablePreset(1); }},
    {"the L (preset 2)", [] { BuildTablePreset(2); }},
    {"the demo's oval (preset 3)", [] { BuildTablePreset(3); }},
    {"the twin boards (preset 4)", [] { BuildTablePreset(4); }},
    {"the rounded board (preset 5)", [] { BuildTablePreset(5); }},
    {"the frame round a well (preset 6)", [] { BuildTablePreset(6); }, kWorldRoomBedroom},
    {"a user's L",
     [] {
         AddOutline({{-300, -200}, {300, -200}, {300, -50}, {-150, -50}, {-150, 200}, {-300, 200}});
     }},
    {"a small board", [] { AddRectangle(-60, -40, 60, 40); }},
    {"a large board", [] { AddRectangle(-380, -230, 380, 230); }},
};

void LayTable(const Table &table)
{
    ResetTableOutlines();
    table.lay();
}

/** Points along the table's outlines, every edge of the followed curves cut in ten. */
std::vector<Vector4> OutlinePoints()
{
    std::vector<Vector4> out;
    for (int32_t k = 0; k < gTablePolygons.count; k++) {
        const TablePolygon &outline = gTablePolygons.outlines[k];
        Vector4 a, b;
        for (int32_t j = 0; j + 1 < outline.ExpandedPointCount(); j++) {
            outline.ExpandedPoint(j, a);
            outline.ExpandedPoint(j + 1, b);
            for (int32_t s = 0; s < 10; s++)
                out.push_back(a.Add(b.Subtract(a).Scale(s / 10.0f)));
        }
    }
    return out;
}

/** What a camera shows between the screens' bars, worked out here on its own. */
class Sight {
public:
    explicit Sight(const UserCamera &c) : c_(c)
    {
        const PlanViewport viewport = CurrentPlanViewport();
        top_ = 2.0f * viewport.freeTop / viewport.height - 1.0f;
        bottom_ = 2.0f * viewport.freeBottom / viewport.height - 1.0f;
        tangent_ = std::tan(g_mkCameraSettings.fov * 0.5f);
        aspect_ = g_mkCameraSettings.aspect;
    }
    /** @return true when a point shows in the free part of the view, or, with wholeView set, anywhere in it */
    bool Shows(const Vector4 &p, bool wholeView = false) const
    {
        const Vector4 d = p.Subtract(c_.eye);
        const float depth = MKDot3(d, c_.forward);
        if (!(depth > 0))
            return false;
        const float across = MKDot3(d, c_.right) / (depth * tangent_ * aspect_);
        const float down = -MKDot3(d, c_.up) / (depth * tangent_);
        if (wholeView)
            return std::fabs(across) <= 1.0f && std::fabs(down) <= 1.0f;
        return std::fabs(across) <= 1.0f && down >= top_ && down <= bottom_;
    }
    /** @return the part of the free view that looks onto the table's top */
    float TableShare() const
    {
        int on = 0, all = 0;
        for (int i = 0; i < 40; i++)
            for (int j = 0; j < 30; j++, all++) {
                const float across = -1.0f + (2.0f * i + 1.0f) / 40.0f;
                const float down = top_ + (bottom_ - top_) * (j + 0.5f) / 30.0f;
                const Vector4 ray =
                    c_.forward.Add(c_.right.Scale(across * tangent_ * aspect_)).Subtract(c_.up.Scale(down * tangent_));
                if (ray.z > 0 && c_.eye.z < 0) {
                    const Vector4 hit = c_.eye.Add(ray.Scale(-c_.eye.z / ray.z));
                    on += PointOnTable(hit.x, hit.y);
                }
            }
        return static_cast<float>(on) / all;
    }

private:
    const UserCamera &c_;
    float top_, bottom_, tangent_, aspect_;
};

/** @return why an eye stands where no eye may in a room, or an empty text */
std::string OutOfRoom(const Room &room, const Vector4 &eye)
{
    if (!(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)))
        return "not finite";
    if (eye.z > -1.99f)
        return "at or under the table top: z " + std::to_string(eye.z);
    if (eye.z < kCameraCeiling - 0.01f)
        return "over the ceiling: z " + std::to_string(eye.z);
    if (room.slot == kWorldRoomNone)
        return "";
    float wall = 1e9f;
    for (size_t i = 0, j = room.floor.size() - 1; i < room.floor.size(); j = i++)
        wall = std::fmin(wall, DistanceToEdge(eye.x, eye.y, room.floor[j], room.floor[i]));
    if (wall < 19.9f || !PointInPolygon(eye.x, eye.y, room.floor.data(), static_cast<uint32_t>(room.floor.size())))
        return "by a wall or off the floor: " + std::to_string(wall);
    if (room.slot == kWorldRoomLoft && eye.z < -(200 + 500 * (1 - std::fabs(eye.x) / 700) - 20) - 0.01f)
        return "through the roof: z " + std::to_string(eye.z);
    constexpr float kClear = 10.0f; // an eye this near furniture sees its inside or nothing but it
    for (const Furniture &f : room.furniture)
        if (eye.x > f.minX - kClear && eye.x < f.maxX + kClear && eye.y > f.minY - kClear && eye.y < f.maxY + kClear &&
            eye.z > f.minZ - kClear && eye.z < f.maxZ + kClear)
            return "in the furniture at " + std::to_string(eye.x) + ", " + std::to_string(eye.y) + ", " +
                   std::to_string(eye.z);
    return "";
}

class TableCamerasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWorldScenery(&gFlatGround);
        FreshLayout();
        memset(&world_, 0, sizeof(world_));
        gApp.world = &world_;
        InstallUserCameras();
        SetWorldUi(&LocalWorldUi());
        for (uint32_t i = 0; i < kWorldUserCameras; i++)
            gApp.cameras[i] = &cameras_[i];
    }
    void TearDown() override
    {
        for (uint32_t i = 0; i < kWorldUserCameras; i++)
            gApp.cameras[i] = nullptr;
        gApp.world = nullptr;
        gTablePolygons.count = 0;
        for (const Room &room : kRooms)
            GetWorldSceneData().floors[room.slot].count = 0;
        ResetLayoutWorldHooks();
        SetWorldUi(nullptr);
        SetWorldScenery(nullptr);
        FreshLayout();
    }
    void ChooseRoom(const Room &room)
    {
        world_.room = room.slot;
        if (room.slot == kWorldRoomNone)
            return;
        FloorOutline &floor = GetWorldSceneData().floors[room.slot];
        floor.count = static_cast<uint32_t>(room.floor.size());
        for (uint32_t i = 0; i < floor.count; i++)
            floor.points[i] = room.floor[i];
    }

    World world_;
    UserCamera cameras_[kWorldUserCameras];
};

/** @return the point of the table's outline nearest a point */
Vector4 NearestOutlinePoint(const std::vector<Vector4> &outline, float x, float y)
{
    Vector4 best = outline.front();
    for (const Vector4 &p : outline)
        if ((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) < (best.x - x) * (best.x - x) + (best.y - y) * (best.y - y))
            best = p;
    return best;
}

/** @return what is wrong with the view of camera i for its role, or an empty text
 *  @param wholeAtMost the part of the outline a whole-table view must show: all of it, or where the room is too
 *  small for that, the most it can */
std::string RoleMissed(const UserCamera &c, uint32_t i, const std::vector<Vector4> &outline, float wholeAtMost)
{
    const Sight sight(c);
    int shown = 0, inWholeView = 0;
    for (const Vector4 &p : outline) {
        shown += sight.Shows(p);
        inWholeView += sight.Shows(p, true);
    }
    const float share = sight.TableShare();
    const std::string numbers = " (" + std::to_string(inWholeView) + " of " + std::to_string(outline.size()) +
                                " outline points in the view, " + std::to_string(shown) +
                                " between the bars; table share " + std::to_string(share) + ")";
    CameraFrame box;
    TablePolygonsBounds(box.minX, box.minY, box.maxX, box.maxY);
    switch (TableCameraRoleOf(i)) {
        case TABLE_VIEW_WHOLE:
        case TABLE_VIEW_ABOVE:
            if (inWholeView < wholeAtMost * outline.size())
                return "the table is not whole in view" + numbers;
            break;
        case TABLE_VIEW_CORNER: {
            const Vector4 corner = NearestOutlinePoint(outline, i == 2 ? box.minX : box.maxX,
                                                       i == 2 ? box.maxY : box.minY);
            if (!sight.Shows(corner))
                return "its corner is not in view" + numbers;
        }
            [[fallthrough]];
        default:
            if (shown == 0)
                return "no edge of the table in view" + numbers;
            if (share < 0.1f || share > 0.95f)
                return "not a fair share of table and of what lies beyond it" + numbers;
            break;
    }
    if (TableCameraRoleOf(i) == TABLE_VIEW_LOW && !(c.eye.z > -60.0f && c.forward.z < 0.35f))
        return "not a low view along the table: eye z " + std::to_string(c.eye.z) + ", forward z " +
               std::to_string(c.forward.z);
    return "";
}

/** On every table and in every room, at both window sizes, after a new table each numbered camera shows the table
 *  in its role: the whole table in view for the whole-table roles, an edge with a fair share of table for the
 *  others (the corners their corner); from inside the room, clear of its furniture, above the table's top. */
TEST_F(TableCamerasTest, EachNumberedCameraShowsTheTableInItsRole)
{
    for (const auto &size : {std::pair<float, float>(640, 480), std::pair<float, float>(1024, 768)}) {
        const ScreenAtSize screen(size.first, size.second);
        for (const Room &room : kRooms)
            for (const Table &table : kTables) {
                SCOPED_TRACE(std::string(table.name) + " in " + room.name + " at " +
                             std::to_string(static_cast<int>(size.first)));
                ChooseRoom(room);
                LayTable(table);
                for (UserCamera &c : cameras_) // looking anywhere: away from the table, into a corner of the room
                    AimUserCamera(c, Vector4(600, -500, -300), Vector4(650, -550, 0));
                PlaceTableCameras();
                const std::vector<Vector4> outline = OutlinePoints();
                const float wholeAtMost = table.tooLargeFor == room.slot ? 0.75f : 1.0f;
                for (uint32_t i = 0; i < kWorldUserCameras; i++) {
                    const UserCamera &c = cameras_[i];
                    EXPECT_EQ(c.mode, static_cast<uint32_t>(CAMERA_FREE));
                    EXPECT_EQ(OutOfRoom(room, c.eye), "") << "camera " << i + 1;
                    EXPECT_EQ(RoleMissed(c, i, outline, wholeAtMost), "") << "camera " << i + 1;
                }
                // The two views of the whole table are two views.
                EXPECT_GT(cameras_[1].eye.Subtract(cameras_[5].eye).Length(), 100.0f);
            }
    }
}

/** After a load, a camera whose view shows nothing to work on (away from the table, or bare table top close up)
 *  is placed in its role; one that shows the table's edge or the track, or follows a train, keeps its view. */
TEST_F(TableCamerasTest, AfterALoadOnlyTheCamerasThatShowNothingArePlaced)
{
    const Room &garage = kRooms[1];
    ChooseRoom(garage);
    LayTable(kTables[0]); // the board, 600 by 300
    AddTrackAt(TRACK_STRAIGHT, Vector4(100, 0, 0), Vector4(1, 0, 0));
    AimUserCamera(cameras_[0], Vector4(0, 450, -250), Vector4(0, 0, 0));        // the whole table
    AimUserCamera(cameras_[1], Vector4(0, 400, -100), Vector4(0, 640, -100));   // the wall behind
    AimUserCamera(cameras_[2], Vector4(-200, -50, -10), Vector4(-200, -48, 0)); // bare table top
    AimUserCamera(cameras_[3], Vector4(110, 0, -12), Vector4(115, 0, 0));       // close over the track
    AimUserCamera(cameras_[4], Vector4(-200, 0, -10), Vector4(-150, 0, 0));     // bare table top
    cameras_[5].SetFollowMode(0, 0);
    UserCamera before[kWorldUserCameras];
    for (uint32_t i = 0; i < kWorldUserCameras; i++)
        before[i] = cameras_[i];
    GetWorldUi().CamerasPlaceThoseOffTheTable();
    const std::vector<Vector4> outline = OutlinePoints();
    for (uint32_t i : {0u, 3u, 5u}) {
        EXPECT_EQ(cameras_[i].eye.Subtract(before[i].eye).Length(), 0.0f) << "camera " << i + 1 << " moved";
        EXPECT_EQ(cameras_[i].mode, before[i].mode);
    }
    for (uint32_t i : {1u, 2u, 4u}) {
        EXPECT_EQ(OutOfRoom(garage, cameras_[i].eye), "") << "camera " << i + 1;
        EXPECT_EQ(RoleMissed(cameras_[i], i, outline, 1.0f), "") << "camera " << i + 1;
    }
}

} // namespace
