/** @file user_camera.cpp The user's cameras and how they move.
 *
 * The free camera moves a requested position over the room floor and puts the eye there, then
 * lifts the eye clear of the terrain and the track; moving up starts from the eye so that a climb
 * begins where the clearance left the camera. A move that would leave the floor is undone, and a
 * camera found outside is put back to the room's middle. The follow camera moves its offset in the
 * followed vehicle's frame the same way, without a floor; the watch camera only turns. The view
 * turns down or up at most kCameraSteepest from level, never over, where it would show the table
 * and the ground from below. Follow and watch act only while the Control screen shows: on any
 * other screen such a camera behaves as a free one from where it stands.
 *
 * Every applied camera except the overhead one also leaves its mirror image in z = 0 for the
 * reflection pass, and then sets the real camera again, so the engine camera ends every frame
 * unmirrored.
 */
#include "railway/world/user_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/mk_device.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_camera.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_pick.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/world_trains.h"
#include "railway/world/camera_file.h"
#include "railway/world/camera_input.h"
#include "railway/world/camera_view.h"
#include "railway/world/layout_file.h"
#include "railway/world/picker.h"
#include "railway/world/plan_framing.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui_local.h"

static CameraShared sCameraShared = {0, {}, {}};

CameraShared &GetCameraShared()
{
    return sCameraShared;
}

void SetCameraControlScreen(uint32_t shown)
{
    sCameraShared.controlScreen = shown ? 1u : 0u;
}

bool PointInPolygon(float x, float y, const Vector4 *points, uint32_t count)
{
    if (!points || count < 3)
        return false;
    bool inside = false;
    for (uint32_t i = 0, j = count - 1; i < count; j = i++) {
        const float xi = points[i].x, yi = points[i].y, xj = points[j].x, yj = points[j].y;
        if ((yi <= y && y < yj) || (yj <= y && y < yi)) {
            // x < xi + (xj - xi) (y - yi) / (yj - yi), multiplied through by (yj - yi) with its sign.
            const float lhs = (x - xi) * (yj - yi), rhs = (xj - xi) * (y - yi);
            if (yj > yi ? lhs < rhs : lhs > rhs)
                inside = !inside;
        }
    }
    return inside;
}

/** @return v with z dropped and normalised; zero when it has no horizontal length */
static Vector4 Horizontal(const Vector4 &v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector4(v.x / length, v.y / length, 0.0f, 0.0f) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

/** @return v normalised; v itself when it has no length */
static Vector4 Unit(const Vector4 &v)
{
    const float length = std::sqrt(v.LengthSquared());
    return length > 0.0f ? v.Scale(1.0f / length) : v;
}

/** The ground direction of a move: forward in plan, or, looking nearly straight up or down, the right axis. */
static Vector4 MoveDirection(const Vector4 &forward, const Vector4 &right)
{
    if (std::fabs(forward.z) > 0.999f) {
        Vector4 d = Horizontal(right);
        return forward.z <= 0.0f ? d.Negated() : d;
    }
    return Horizontal(forward);
}

/** Adds one frame's move along the ground direction, sideways and up. */
static Vector4 Moved(const Vector4 &from, const Vector4 &move, const Vector4 &forward, const Vector4 &right)
{
    const Vector4 d = MoveDirection(forward, right);
    const Vector4 s(d.y, -d.x, 0.0f, 0.0f);
    Vector4 out = from.Add(d.Scale(move.x)).Add(s.Scale(move.y));
    out.z -= move.z;
    out.w = from.w;
    return out;
}

/** @return degrees below level that a view direction looks (z is down), negative looking up */
static float BelowLevel(const Vector4 &forward)
{
    return std::asin(std::fmin(std::fmax(forward.z, -1.0f), 1.0f)) * 57.29578f;
}

/**
 * The part of a pitch about right that keeps the view within kCameraSteepest of level. Dragged on, the zoom
 * would turn the view over the top or under the bottom and show the table and the ground from below.
 */
static float PitchWithinReach(const Vector4 &forward, const Vector4 &right, float angle)
{
    if (angle == 0.0f)
        return 0.0f;
    const float now = BelowLevel(forward);
    const float sense = BelowLevel(RotateAroundAxis(forward, right, 1.0f)) >= now ? 1.0f : -1.0f;
    const float wanted = std::fmin(std::fmax(now + sense * angle, -kCameraSteepest), kCameraSteepest);
    return (wanted - now) * sense;
}

/** Turns a frame by yaw about its up axis and pitch about its right axis, keeping right level. */
static void Turned(Vector4 &forward, Vector4 &right, Vector4 &up, const Vector4 &turn)
{
    forward = RotateAroundAxis(forward, up, turn.x);
    right = up.Cross(forward);
    const float pitch = PitchWithinReach(forward, right, turn.y);
    forward = RotateAroundAxis(forward, right, pitch);
    up = RotateAroundAxis(up, right, pitch);
    right.z = 0.0f;
    right = Unit(right);
    right.w = 0.0f;
    forward = Unit(forward.Subtract(right.Scale(MKDot3(forward, right))));
    up = forward.Cross(right);
}

constexpr float kNoRoomMargin = 500.0f; ///< without a room the eye stays this near the table's outline

/** Where the eye may stand without a room: a box round the table's outline (round the origin while there is none). */
static void NoRoomBox(float &minX, float &minY, float &maxX, float &maxY)
{
    if (!TablePolygonsBounds(minX, minY, maxX, maxY)) {
        minX = minY = -kCameraNoRoomReach;
        maxX = maxY = kCameraNoRoomReach;
    } else {
        minX -= kNoRoomMargin, minY -= kNoRoomMargin, maxX += kNoRoomMargin, maxY += kNoRoomMargin;
    }
}

/* Without a room the box is the one KeepInRoom keeps the eye in. */
bool OverFloor(const Vector4 &p)
{
    const uint32_t room = gApp.world ? gApp.world->room : kWorldRoomNone;
    if (room == kWorldRoomNone || room >= kWorldRooms) {
        float minX, minY, maxX, maxY;
        NoRoomBox(minX, minY, maxX, maxY);
        return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
    }
    const FloorOutline &floor = GetWorldSceneData().floors[room];
    const uint32_t count = floor.count < kFloorPointsMax ? floor.count : kFloorPointsMax;
    return PointInPolygon(p.x, p.y, floor.points, count);
}

constexpr float kWallClearance = 20.0f; ///< an eye keeps this far from a wall, so that the near plane never cuts it
/** The loft's roof comes down to its side walls (x = -700 and 700) 200 up and rises to the ridge over x = 0, 700
 *  up; the other rooms' ceilings are flat and above the cameras' own ceiling. */
constexpr float kLoftSideWall = 700.0f;
constexpr float kLoftKnee = 200.0f;
constexpr float kLoftRidge = 700.0f;
constexpr float kRoofClearance = 20.0f; ///< an eye stays this far under a roof

float DistanceToEdge(float x, float y, const Vector4 &a, const Vector4 &b)
{
    const float ex = b.x - a.x, ey = b.y - a.y, length2 = ex * ex + ey * ey;
    float t = length2 > 0.0f ? ((x - a.x) * ex + (y - a.y) * ey) / length2 : 0.0f;
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    const float dx = x - (a.x + t * ex), dy = y - (a.y + t * ey);
    return std::sqrt(dx * dx + dy * dy);
}

/** @return how far (x, y) stands from the nearest wall of an outline, negative outside it */
static float WallDistance(const Vector4 *points, uint32_t count, float x, float y)
{
    float nearest = 1e30f;
    for (uint32_t i = 0, j = count - 1; i < count; j = i++)
        nearest = std::fmin(nearest, DistanceToEdge(x, y, points[j], points[i]));
    return PointInPolygon(x, y, points, count) ? nearest : -nearest;
}

/** Keeps an eye under the loft's sloping roof. */
static void KeepUnderLoftRoof(Vector4 &p)
{
    const float across = std::fmin(std::fabs(p.x) / kLoftSideWall, 1.0f);
    const float roof = -(kLoftKnee + (kLoftRidge - kLoftKnee) * (1.0f - across) - kRoofClearance);
    if (p.z < roof)
        p.z = roof;
}

/** Brings (x, y) back towards the middle of the room's floor until it stands clear of the walls. */
static void KeepOffWalls(const FloorOutline &floor, Vector4 &p)
{
    const uint32_t count = floor.count < kFloorPointsMax ? floor.count : kFloorPointsMax;
    if (count < 3)
        return;
    if (WallDistance(floor.points, count, p.x, p.y) < kWallClearance) {
        float mx = 0.0f, my = 0.0f;
        for (uint32_t i = 0; i < count; i++)
            mx += floor.points[i].x, my += floor.points[i].y;
        mx /= (float)count;
        my /= (float)count;
        // The furthest point from the middle towards p that stands clear: the eye slides no further than the wall.
        float inside = 0.0f, outside = 1.0f;
        for (int k = 0; k < 20; k++) {
            const float t = 0.5f * (inside + outside);
            if (WallDistance(floor.points, count, mx + t * (p.x - mx), my + t * (p.y - my)) >= kWallClearance)
                inside = t;
            else
                outside = t;
        }
        p.x = mx + inside * (p.x - mx);
        p.y = my + inside * (p.y - my);
    }
}

/** Without a room: within a box round the table's outline (round the origin while there is none). */
static void KeepNearTable(Vector4 &p)
{
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    NoRoomBox(minX, minY, maxX, maxY);
    p.x = std::fmin(std::fmax(p.x, minX), maxX);
    p.y = std::fmin(std::fmax(p.y, minY), maxY);
}

static void SetEngineCamera(const Vector4 &eye, const Vector4 &forward, const Vector4 &up)
{
    const Vector4 target = eye.Add(forward);
    MKSetCamera(&eye, &target, &up);
}

UserCamera::UserCamera()
{
    mode = CAMERA_FREE;
    right = Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
    forward = RotateAroundAxis(Vector4(0.0f, -1.0f, 0.0f, 0.0f), right, 25.0f);
    up = forward.Cross(right);
    eye = Vector4(0.0f, 200.0f, -130.0f, 0.0f);
    requested = eye;
    followOffset = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    followForward = followRight = followUp = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    overhead = Vector4(0.0f, 0.0f, -600.0f, 0.0f);
    rake = vehicle = 0;
}

void UserCamera::KeepAboveGround(Vector4 &position) const
{
    const float ground = GetWorldScenery().TerrainHeightAt(position.x, position.y);
    const float limit = std::fmin(-(ground + kCameraGroundClearance), -kCameraGroundClearance);
    float trackZ = 0.0f;
    if (!PointNearTrack(position, trackZ)) {
        if (position.z >= limit)
            position.z = limit;
    } else if (position.z > trackZ) {
        position.z = trackZ - kCameraGroundClearance;
    } else if (limit < position.z && position.z < trackZ - kCameraTunnelHeight) {
        position.z = trackZ - kCameraTunnelHeight;
    }
    if (position.z <= kCameraCeiling)
        position.z = kCameraCeiling;
}

void UserCamera::KeepInRoom(Vector4 &position) const
{
    if (!(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z)))
        position = Vector4(0.0f, 0.0f, -130.0f, position.w);
    if (position.z < kCameraCeiling)
        position.z = kCameraCeiling;
    const uint32_t room = gApp.world ? gApp.world->room : kWorldRoomNone;
    if (room == kWorldRoomNone || room >= kWorldRooms)
        KeepNearTable(position);
    else
        KeepOffWalls(GetWorldSceneData().floors[room], position);
    if (room == kWorldRoomLoft)
        KeepUnderLoftRoof(position);
    KeepAboveGround(position);
}

uint32_t UserCamera::EffectiveMode() const
{
    if ((mode == CAMERA_FOLLOW || mode == CAMERA_WATCH) && !sCameraShared.controlScreen)
        return CAMERA_FREE;
    return mode <= CAMERA_WATCH ? mode : CAMERA_FREE;
}

void UserCamera::UpdateFree(const Vector4 &move, const Vector4 &turn)
{
    if (!OverFloor(requested))
        requested = Vector4(0.0f, 0.0f, -130.0f, requested.w);
    const Vector4 fallback = requested;
    if (move.z > 0.0f)
        requested = eye;
    requested = Moved(requested, move, forward, right);
    if (!OverFloor(requested))
        requested = fallback;
    eye = requested;
    KeepInRoom(eye);
    requested.x = eye.x;
    requested.y = eye.y;
    requested.z = std::fmax(requested.z, eye.z);
    SetEngineCamera(eye, forward, up);
    Turned(forward, right, up, turn);
}

void UserCamera::UpdateFollow(const Vector4 &move, const Vector4 &turn)
{
    followOffset = Moved(followOffset, move, followForward, followRight);
    followOffset.z = std::fmin(std::fmax(followOffset.z, -400.0f), 10.0f);
    KeepInRoom(eye);
    SetEngineCamera(eye, forward, up);
    Turned(followForward, followRight, followUp, turn);
}

static void KeepOverTable(Vector4 &overhead);

uint32_t UserCamera::Update(const Vector4 &move, const Vector4 &turn)
{
    switch (EffectiveMode()) {
        case CAMERA_OVERHEAD:
            overhead.x = std::fmin(std::fmax(overhead.x - move.x, -1000.0f), 1000.0f);
            overhead.y = std::fmin(std::fmax(overhead.y - move.y, -1000.0f), 1000.0f);
            overhead.z = std::fmin(std::fmax(overhead.z - move.z, -kOverheadHighest), -10.0f);
            KeepOverTable(overhead);
            break;
        case CAMERA_FOLLOW:
            UpdateFollow(move, turn);
            break;
        case CAMERA_WATCH:
            break;
        default:
            UpdateFree(move, turn);
            break;
    }
    return 1;
}

/** The followed vehicle's body position and frame rows; 0 when the rake or vehicle no longer exists. */
static bool FollowedVehicle(int32_t rake, int32_t vehicle, Vector4 &position, Vector4 rows[3])
{
    if (rake < 0 || (uint32_t)rake >= kMaxRakes || vehicle < 0)
        return false;
    const Rake &r = gRakes.rakes[rake];
    if (!r.inUse || (uint32_t)vehicle >= r.vehicleCount)
        return false;
    return GetWorldTrains().VehicleBodyFrame((uint32_t)rake, (uint32_t)vehicle, position, rows) != 0;
}

uint32_t UserCamera::Apply()
{
    Vector4 body(0.0f, 0.0f, 0.0f, 0.0f), rows[3];
    if ((mode == CAMERA_FOLLOW || mode == CAMERA_WATCH) && !FollowedVehicle(rake, vehicle, body, rows))
        mode = CAMERA_FREE; // the rake (or the vehicle in it) is gone: a free camera for good
    const Vector4 aim(body.x, body.y, body.z - kCameraWatchAim, 0.0f);
    switch (EffectiveMode()) {
        case CAMERA_OVERHEAD: {
            const Vector4 at(overhead.x, overhead.y, overhead.z, 0.0f);
            SetEngineCamera(at, Vector4(0.0f, 0.0f, 1.0f, 0.0f), Vector4(0.0f, -1.0f, 0.0f, 0.0f));
            break;
        }
        case CAMERA_FOLLOW: {
            auto inFrame = [&rows](const Vector4 &v) {
                return rows[0].Scale(v.x).Add(rows[1].Scale(v.y)).Add(rows[2].Scale(v.z));
            };
            eye = aim.Add(inFrame(followOffset));
            forward = inFrame(followForward);
            right = inFrame(followRight);
            up = inFrame(followUp);
            SetReflectionView(eye, eye.Add(forward), up);
            KeepInRoom(eye);
            SetEngineCamera(eye, forward, up);
            requested = eye;
            break;
        }
        case CAMERA_WATCH: {
            KeepInRoom(eye);
            Vector4 towards = aim.Subtract(eye);
            if (towards.x == 0.0f && towards.y == 0.0f && towards.z == 0.0f)
                towards.z -= 0.01f;
            forward = Unit(towards);
            // Straight above or below the vehicle the view has no horizontal direction of its own:
            // keep the level right axis it had.
            const Vector4 level = Horizontal(Vector4(forward.y, -forward.x, 0.0f, 0.0f));
            if (level.x != 0.0f || level.y != 0.0f)
                right = level;
            else if (Horizontal(right).LengthSquared() > 0.0f)
                right = Horizontal(right);
            else
                right = Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
            up = forward.Cross(right);
            SetReflectionView(eye, eye.Add(forward), up);
            SetEngineCamera(eye, forward, up);
            break;
        }
        default:
            KeepInRoom(eye);
            SetReflectionView(eye, eye.Add(forward), up);
            SetEngineCamera(eye, forward, up);
            break;
    }
    return 1;
}

uint32_t UserCamera::SetMode(uint32_t newMode)
{
    mode = newMode;
    requested = eye;
    return 1;
}

/** Where a riding camera looks from, in its vehicle's frame (forward, side, down) about the point it aims at. */
constexpr float kRideBeside = 5.96f; ///< out to the side, clear of any body
constexpr float kRideAbove = 3.0f;   ///< above the aim point, which is itself above the roofs
constexpr float kRideBehind = 14.0f; ///< behind the vehicle's rear end, to see it whole

/** @return the length of a vehicle of a rake; 0 when there is none or its kind is unknown */
static float VehicleLength(int32_t rake, int32_t vehicle)
{
    if (rake < 0 || (uint32_t)rake >= kMaxRakes || vehicle < 0)
        return 0.0f;
    const Rake &r = gRakes.rakes[rake];
    if ((uint32_t)vehicle >= r.vehicleCount || (uint32_t)vehicle >= kMaxRakeVehicles || !r.vehicles[vehicle].kind)
        return 0.0f;
    return std::fmax(r.vehicles[vehicle].kind->Length(), 0.0f);
}

uint32_t UserCamera::SetFollowMode(int32_t followRake, int32_t followVehicle)
{
    mode = CAMERA_FOLLOW;
    followOffset = Vector4(-6.36f, 5.96f, -0.88f, 0.0f);
    followForward = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    followRight = Vector4(0.0f, -1.0f, 0.0f, 0.0f);
    followUp = Vector4(0.0f, 0.0f, -1.0f, 0.0f);
    rake = followRake;
    vehicle = followVehicle;
    requested = eye;
    // Close beside a long vehicle the eye would see only a wall of its side: it rides behind and above the
    // vehicle's rear end, out to its side, and looks along it to its front, so that the vehicle and the line ahead
    // are in view whatever its length. A vehicle of unknown length keeps the offset above.
    const float half = 0.5f * VehicleLength(followRake, followVehicle);
    if (half > 0.0f) {
        followOffset = Vector4(-(half + kRideBehind), kRideBeside, -kRideAbove, 0.0f);
        followForward = Unit(Vector4(half, 0.0f, 0.0f, 0.0f).Subtract(followOffset));
        followRight = Unit(Vector4(followForward.y, -followForward.x, 0.0f, 0.0f));
        followUp = followForward.Cross(followRight);
    }
    return 1;
}

uint32_t UserCamera::SetMode3(int32_t watchRake, int32_t watchVehicle)
{
    mode = CAMERA_WATCH;
    rake = watchRake;
    vehicle = watchVehicle;
    requested = eye;
    return 1;
}

void SetReflectionView(Vector4 eye, Vector4 target, Vector4 up)
{
    eye.z = -eye.z;
    target.z = -target.z;
    up.z = -up.z;
    MKSetCamera(&eye, &target, &up);
    sCameraShared.mirroredView = g_mkCamera.view;
    MKCameraGetInverseView(&sCameraShared.mirroredCamera);
}

// ---- the World's entries and the layout file's hooks ----------------------------------------------

UserCamera *WorldUiLocal::CreateCamera()
{
    return XNew<UserCamera>();
}

void WorldUiLocal::ReleaseCamera(UserCamera *camera)
{
    XFree(camera);
}

void WorldUiLocal::CameraSetMode(UserCamera *camera, uint32_t mode)
{
    if (camera)
        camera->SetMode(mode);
}

void WorldUiLocal::CameraApply(UserCamera *camera)
{
    if (camera)
        camera->Apply();
    else
        PlaceDefaultCamera();
}

void WorldUiLocal::CameraUpdate(UserCamera *camera, const Vector4 &move, const Vector4 &turn)
{
    if (camera)
        camera->Update(move, turn);
}

void WorldUiLocal::CameraFollow(UserCamera *camera, uint32_t rake, uint32_t vehicle)
{
    if (camera)
        camera->SetFollowMode((int32_t)rake, (int32_t)vehicle);
}

void WorldUiLocal::CameraWatch(UserCamera *camera, uint32_t rake, uint32_t vehicle)
{
    if (camera)
        camera->SetMode3((int32_t)rake, (int32_t)vehicle);
}

/** Keeps the plan view's middle over the table, so that no drag leaves it looking at nothing. */
static void KeepOverTable(Vector4 &overhead)
{
    constexpr float kOverTableMargin = 50.0f;
    float minX, minY, maxX, maxY;
    if (!TablePolygonsBounds(minX, minY, maxX, maxY))
        return;
    overhead.x = std::fmin(std::fmax(overhead.x, minX - kOverTableMargin), maxX + kOverTableMargin);
    overhead.y = std::fmin(std::fmax(overhead.y, minY - kOverTableMargin), maxY + kOverTableMargin);
}

/** @return true when a point lies in front of the engine camera and inside its view */
static bool InView(const Vector4 &p)
{
    float tangent, aspect;
    ViewAngles(tangent, aspect);
    const Vector4 d = p.Subtract(g_mkCamera.eye);
    const float depth = MKDot3(d, g_mkCamera.forward);
    return depth > 0.0f && std::fabs(MKDot3(d, g_mkCamera.right)) <= depth * tangent * aspect &&
           std::fabs(MKDot3(d, g_mkCamera.up)) <= depth * tangent;
}

/** The factor a ZOOM drag of dy pixels puts on the distance: dragged up (dy negative) comes nearer. */
static float ZoomFactor(float dy)
{
    return std::exp2(dy / kPadPixelsPerDoubling);
}

/** The view's height in pixels, which a pad drag is measured against. */
static float ViewPixelsHigh()
{
    return g_mkDevice.screenHeight > 0 ? g_mkDevice.screenHeight : 480.0f;
}

/** World units a pixel of the view covers at a depth in front of the eye. */
static float UnitsPerPixel(float depth)
{
    float tangent, aspect;
    ViewAngles(tangent, aspect);
    return 2.0f * tangent * depth / ViewPixelsHigh();
}

/** Degrees the view turns for a pixel of PAN: what lay in the middle moves by that pixel. */
static float DegreesPerPixel()
{
    float tangent, aspect;
    ViewAngles(tangent, aspect);
    return std::atan(2.0f * tangent / ViewPixelsHigh()) * 57.29578f;
}

/**
 * PAN turns the view by about the drag on the screen: across about the vertical, by as much as carries the middle
 * of the view that far (looking down, the middle lies near the axis and the turn is larger, within three times),
 * and up and down about the level right axis.
 */
static void PanFrame(Vector4 &forward, Vector4 &right, Vector4 &up, float dx, float dy)
{
    const float degrees = DegreesPerPixel();
    const float level = std::fmax(std::sqrt(std::fmax(1.0f - forward.z * forward.z, 0.0f)), 1.0f / 3.0f);
    const Vector4 vertical(0.0f, 0.0f, -1.0f, 0.0f);
    const float yaw = dx * degrees / level;
    forward = RotateAroundAxis(forward, vertical, yaw);
    right = RotateAroundAxis(right, vertical, yaw);
    up = RotateAroundAxis(up, vertical, yaw);
    Turned(forward, right, up, Vector4(0.0f, dy * degrees, 0.0f, 0.0f));
}

/** Looking down less steeply than this (the sine of about 20 degrees), a MOVE along the ground goes no further for
 *  a pixel than there: nearly level, a pixel would cover the ground out to the horizon. */
constexpr float kLeastMoveTilt = 0.34f;

/**
 * A MOVE drag over the ground: what the view shows at the depth it looks at moves by the drag's own length on the
 * screen, across and along the ground alike. Along the ground the view is shortened by its tilt, so the camera goes
 * further for a pixel there than across.
 */
static Vector4 GroundMoveForDrag(float dx, float dy, float depth, float tiltSine)
{
    const float perPixel = UnitsPerPixel(depth);
    const float along = perPixel / std::fmax(tiltSine, kLeastMoveTilt);
    return Vector4(-dy * along, dx * perPixel, 0.0f, 0.0f);
}

void UserCamera::SteerOverhead(float dx, float dy)
{
    // MOVE and PAN alike slide the plan. The view's right is -x and its top -y: the camera goes the way the pad
    // is dragged.
    const float perPixel = UnitsPerPixel(std::fmax(-overhead.z, kOverheadLowest));
    overhead.x = std::fmin(std::fmax(overhead.x - dx * perPixel, -1000.0f), 1000.0f);
    overhead.y = std::fmin(std::fmax(overhead.y + dy * perPixel, -1000.0f), 1000.0f);
    KeepOverTable(overhead);
}

constexpr float kOffTableHeight = 60.0f; ///< a zoom beside the table comes no lower than this

/** @return true when a point lies within the rectangle round the table's outlines */
static bool OverTable(const Vector4 &p)
{
    float minX, minY, maxX, maxY;
    return TablePolygonsBounds(minX, minY, maxX, maxY) && p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
}

/** How far a free camera looks: to the table's plane along its view, within bounds; level or up, a fixed reach. */
static float Reach(const Vector4 &eye, const Vector4 &forward)
{
    constexpr float kNearest = 20.0f, kFurthest = 1500.0f, kLevel = 300.0f;
    if (forward.z < 0.05f)
        return kLevel;
    return std::fmin(std::fmax(-eye.z / forward.z, kNearest), kFurthest);
}

/**
 * A MOVE slides the camera only so far that what it looks at stays over the table (within the plan view's margin):
 * a long drag up the view stops at the table's far side instead of running on into the wall. What lies off the
 * table already is not taken further off.
 */
static Vector4 KeepLookOverTable(const Vector4 &eye, const Vector4 &moved, const Vector4 &forward)
{
    constexpr float kMargin = 50.0f;
    float minX, minY, maxX, maxY;
    if (!TablePolygonsBounds(minX, minY, maxX, maxY))
        return moved;
    const Vector4 look = eye.Add(forward.Scale(Reach(eye, forward)));
    auto keep = [](float from, float to, float low, float high) {
        return std::fmin(std::fmax(to, std::fmin(low, from)), std::fmax(high, from));
    };
    const float x = keep(look.x, look.x + moved.x - eye.x, minX - kMargin, maxX + kMargin);
    const float y = keep(look.y, look.y + moved.y - eye.y, minY - kMargin, maxY + kMargin);
    return Vector4(eye.x + x - look.x, eye.y + y - look.y, moved.z, moved.w);
}

void UserCamera::SteerFree(CameraPad pad, float dx, float dy)
{
    if (pad == CAMERA_PAD_PAN) {
        PanFrame(forward, right, up, dx, dy);
    } else {
        const Vector4 moved = Moved(eye, GroundMoveForDrag(dx, dy, Reach(eye, forward), forward.z), forward, right);
        eye = KeepLookOverTable(eye, moved, forward);
    }
    KeepInRoom(eye);
    requested = eye;
}

float RoomWallDistance(float x, float y)
{
    const uint32_t room = gApp.world ? gApp.world->room : kWorldRoomNone;
    if (room == kWorldRoomNone || room >= kWorldRooms)
        return 1e30f;
    const FloorOutline &floor = GetWorldSceneData().floors[room];
    const uint32_t count = floor.count < kFloorPointsMax ? floor.count : kFloorPointsMax;
    return count < 3 ? 1e30f : WallDistance(floor.points, count, x, y);
}

bool ViewShowsTable(const Vector4 &eye, const Vector4 &forward, const Vector4 &right, const Vector4 &up)
{
    float tangent, aspect;
    ViewAngles(tangent, aspect);
    constexpr int32_t kRays = 7;
    for (int32_t i = 0; i < kRays; i++)
        for (int32_t j = 0; j < kRays; j++) {
            const float across = (2.0f * i / (kRays - 1) - 1.0f) * tangent * aspect;
            const float down = (2.0f * j / (kRays - 1) - 1.0f) * tangent;
            const Vector4 ray = forward.Add(right.Scale(across)).Subtract(up.Scale(down));
            if (!(ray.z > 0.0f) || !(eye.z < 0.0f))
                continue;
            const Vector4 hit = eye.Add(ray.Scale(-eye.z / ray.z));
            if (PointOnTable(hit.x, hit.y))
                return true;
        }
    return false;
}

constexpr float kFarthestSpread = 0.4f; ///< nor goes back once the whole table takes less than this of the view

/**
 * Whether a zoom out may take the eye to p: the room leaves it where it is (no wall, roof or ceiling stops it),
 * it keeps clear of the furniture along the walls (unless it stood nearer them already), and the table, when the
 * view shows it whole, still takes a fair share of the view: further back there is nothing more to see.
 */
static bool ZoomOutReaches(const UserCamera &camera, const Vector4 &p)
{
    if (!StaysInRoom(p))
        return false;
    const float wall = RoomWallDistance(p.x, p.y);
    if (wall < kZoomWallClearance && wall < RoomWallDistance(camera.eye.x, camera.eye.y))
        return false;
    const float spread = TableSpread(p, camera.forward, camera.right, camera.up);
    return !(spread < kFarthestSpread) || !(spread < TableSpread(camera.eye, camera.forward, camera.right, camera.up));
}

/** A zoom in keeps something to work on at least this part of the free view in from its sides, not a sliver at
 *  its edge. */
constexpr float kWorkInset = 0.15f;

/** The furthest from one distance towards another at which a test still holds, found by halving; it holds at the
 *  first. */
template <typename Test>
static float FurthestHolding(float holds, float fails, Test test)
{
    for (int32_t k = 0; k < 16; k++) {
        const float middle = 0.5f * (holds + fails);
        (test(middle) ? holds : fails) = middle;
    }
    return holds;
}

/**
 * The nearest a zoom in may come, between where it stands and where it was asked to go: where the view still shows
 * something to work on (the table's edge, track, scenery or a train), not bare table top filling the view. A view
 * turned away from all that (to a wall, or up) has nothing to lose: it comes as near as asked.
 * @param showsWorkAt whether the view from a distance shows something to work on
 */
template <typename Test>
static float NearestShowingWork(float now, float wanted, Test showsWorkAt)
{
    if (!(wanted < now) || showsWorkAt(wanted) || !showsWorkAt(now))
        return wanted;
    return FurthestHolding(now, wanted, showsWorkAt);
}

/** A zoom in stops at least this far short of the first thing on its line: the eye looks at the track or the
 *  ground from a little way off, never pressed onto it. */
constexpr float kNearestToSurface = 12.0f;

/** The first thing solid on the eye's line towards a point. */
struct SurfaceAhead {
    float distance;  ///< how far from the eye; the distance to the point when nothing comes before it
    float clearance; ///< how far short of it a zoom stops: for an item, where the whole of it is in view
};

/** @return the first thing solid on the eye's line towards a point: a scenic item, or the ground (the terrain, or
 *  without it the table's plane) */
static SurfaceAhead FirstSurfaceAhead(const Vector4 &eye, const Vector4 &at, float distance)
{
    const Vector4 way = at.Subtract(eye).Scale(1.0f / distance);
    float radius = 0.0f;
    const float item = ScenicRayDistance(eye, way, &radius);
    SurfaceAhead first = {distance, kNearestToSurface};
    // The point may lie on the item itself, where the zoom heads for an item seen there.
    if (item < distance + 1.0f)
        first = {std::fmin(item, distance), std::fmax(kNearestToSurface, radius / ViewTangent())};
    Vector4 ground(0.0f, 0.0f, 0.0f, 0.0f);
    float groundDistance = distance;
    if (GetWorldScenery().TerrainRayPick(eye, way, ground))
        groundDistance = std::sqrt(ground.Subtract(eye).LengthSquared());
    else if (way.z > 0.0f && eye.z < 0.0f)
        groundDistance = -eye.z / way.z;
    if (groundDistance < first.distance)
        first = {groundDistance, kNearestToSurface};
    return first;
}

void UserCamera::ZoomFree(float factor, const Vector4 *anchor)
{
    // Along the line from the eye to the anchor, which therefore stays where it is on the screen.
    const Vector4 at = anchor && MKDot3(anchor->Subtract(eye), forward) > 0.0f
                           ? *anchor
                           : eye.Add(forward.Scale(Reach(eye, forward)));
    const Vector4 back = eye.Subtract(at);
    const float distance = std::sqrt(back.LengthSquared());
    constexpr float kClosest = 8.0f;
    if (distance > 0.0f) {
        float wanted = std::fmax(distance * factor, std::fmin(kClosest, distance));
        // Towards the floor beside the table the eye stops high enough to see the table top, not its legs.
        if (!OverTable(at) && back.z < 0.0f)
            wanted = std::fmax(wanted, std::fmin(distance, distance * kOffTableHeight / -back.z));
        // Backing off, the eye stops on its line where it may still stand: never pressed against a wall or the
        // ceiling, where it would slide aside into the furniture or look at nothing but the wall before it.
        auto reaches = [&](float d) { return ZoomOutReaches(*this, at.Add(back.Scale(d / distance))); };
        if (wanted > distance && !reaches(wanted))
            wanted = FurthestHolding(distance, wanted, reaches);
        // Coming nearer, it stops short of the first thing on its line (where it stands nearer already, it stays).
        if (wanted < distance) {
            const SurfaceAhead first = FirstSurfaceAhead(eye, at, distance);
            wanted = std::fmax(wanted, std::fmin(distance, distance - first.distance + first.clearance));
        }
        // And while the view still shows something to work on, well inside the view.
        const FreeRows rows = InsetRows(CurrentFreeRows(), kWorkInset);
        wanted = NearestShowingWork(distance, wanted, [&](float d) {
            return ViewShowsWork({at.Add(back.Scale(d / distance)), forward, right, up}, rows);
        });
        eye = at.Add(back.Scale(wanted / distance));
    }
    KeepInRoom(eye);
    requested = eye;
}

constexpr float kFollowClosest = 8.0f;    ///< the follow zoom brings the eye no nearer its vehicle than this
constexpr float kFollowFarthest = 400.0f; ///< nor takes it farther than this

/** The follow offset zoomed by a factor, its length kept between the closest and the farthest (or where it already
 *  stands beyond them, so that a zoom never jumps). */
static Vector4 ZoomedFollowOffset(const Vector4 &offset, float factor)
{
    const float length = std::sqrt(offset.LengthSquared());
    if (!(length > 0.0f))
        return offset;
    const float lowest = std::fmin(kFollowClosest, length), highest = std::fmax(kFollowFarthest, length);
    const float wanted = std::fmin(std::fmax(length * factor, lowest), highest);
    return offset.Scale(wanted / length);
}

void UserCamera::SteerFollow(CameraPad pad, float dx, float dy)
{
    if (pad == CAMERA_PAD_PAN) {
        PanFrame(followForward, followRight, followUp, dx, dy);
        return;
    }
    const float reach = std::fmin(std::fmax(std::sqrt(followOffset.LengthSquared()), 5.0f), 400.0f);
    // About its vehicle the camera goes as far along as across: the vehicle, not the ground, is what it looks at.
    followOffset = Moved(followOffset, GroundMoveForDrag(dx, dy, reach, 1.0f), followForward, followRight);
    followOffset.z = std::fmin(std::fmax(followOffset.z, -400.0f), 10.0f);
}

void UserCamera::KeepTableInView(const UserCamera &before)
{
    if (!ViewShowsTable(eye, forward, right, up) && ViewShowsTable(before.eye, before.forward, before.right, before.up))
        *this = before;
}

uint32_t UserCamera::Steer(CameraPad pad, float dx, float dy, const Vector4 *anchor)
{
    if (!(std::isfinite(dx) && std::isfinite(dy)))
        return 1;
    if (pad == CAMERA_PAD_ZOOM)
        return Zoom(ZoomFactor(dy), anchor);
    switch (EffectiveMode()) {
        case CAMERA_OVERHEAD:
            SteerOverhead(dx, dy);
            break;
        case CAMERA_FOLLOW:
            SteerFollow(pad, dx, dy);
            break;
        case CAMERA_WATCH:
            break; // it turns to its vehicle by itself
        default: {
            const UserCamera before = *this;
            SteerFree(pad, dx, dy);
            KeepTableInView(before);
            break;
        }
    }
    return 1;
}

/** @return the rectangle round the room's floor; without a room (or a floor), the box the eye is kept in */
static CameraFrame RoomBounds()
{
    const uint32_t room = gApp.world ? gApp.world->room : kWorldRoomNone;
    const FloorOutline *floor = room < kWorldRooms ? &GetWorldSceneData().floors[room] : nullptr;
    const uint32_t count = floor ? std::min(floor->count, kFloorPointsMax) : 0;
    CameraFrame box = {0.0f, 0.0f, 0.0f, 0.0f};
    if (room == kWorldRoomNone || count < 3) {
        NoRoomBox(box.minX, box.minY, box.maxX, box.maxY);
        return box;
    }
    box = {floor->points[0].x, floor->points[0].y, floor->points[0].x, floor->points[0].y};
    for (uint32_t i = 1; i < count; i++) {
        box.minX = std::fmin(box.minX, floor->points[i].x), box.maxX = std::fmax(box.maxX, floor->points[i].x);
        box.minY = std::fmin(box.minY, floor->points[i].y), box.maxY = std::fmax(box.maxY, floor->points[i].y);
    }
    return box;
}

/**
 * The highest the plan view goes: where the room's floor still fills the view (higher, it shows the dark round
 * the room, where there is nothing to work on), or, where that does not show the whole table between the bars,
 * where it does.
 */
static float PlanHighest()
{
    const PlanViewport viewport = CurrentPlanViewport();
    const CameraFrame room = RoomBounds();
    if (!(viewport.tangent > 0.0f && viewport.aspect > 0.0f))
        return kOverheadHighest;
    const float fills = std::fmin((room.maxX - room.minX) / (2.0f * viewport.tangent * viewport.aspect),
                                  (room.maxY - room.minY) / (2.0f * viewport.tangent));
    CameraFrame table;
    const float tableFits = TablePolygonsBounds(table.minX, table.minY, table.maxX, table.maxY)
                                ? OverheadHeight(table, viewport.height, viewport.freeBottom - viewport.freeTop)
                                : 0.0f;
    return std::fmin(std::fmax(std::fmax(fills, tableFits), kOverheadLowest), kOverheadHighest);
}

uint32_t UserCamera::Zoom(float factor, const Vector4 *anchor)
{
    if (!(std::isfinite(factor) && factor > 0.0f))
        return 1;
    switch (EffectiveMode()) {
        case CAMERA_OVERHEAD: {
            // Up to where the plan shows the room (or the whole table), and no higher than it stands already above
            // that; down while it shows something to work on.
            const float height = std::fmax(-overhead.z, kOverheadLowest);
            const float highest = std::fmax(PlanHighest(), std::fmin(height, kOverheadHighest));
            const float ax = anchor ? anchor->x : overhead.x, ay = anchor ? anchor->y : overhead.y;
            auto at = [&](float h) {
                const float k = h / height;
                return Vector4(std::fmin(std::fmax(ax + (overhead.x - ax) * k, -1000.0f), 1000.0f),
                               std::fmin(std::fmax(ay + (overhead.y - ay) * k, -1000.0f), 1000.0f), -h, 0.0f);
            };
            const FreeRows rows = InsetRows(CurrentFreeRows(), kWorkInset);
            const float wanted = NearestShowingWork(height,
                                                    std::fmin(std::fmax(height * factor, kOverheadLowest), highest),
                                                    [&](float h) { return ViewShowsWork(OverheadLook(at(h)), rows); });
            overhead = at(wanted);
            KeepOverTable(overhead);
            break;
        }
        case CAMERA_FOLLOW:
            followOffset = ZoomedFollowOffset(followOffset, factor);
            followOffset.z = std::fmin(std::fmax(followOffset.z, -400.0f), 10.0f);
            break;
        case CAMERA_WATCH:
            break;
        default: {
            const UserCamera before = *this;
            ZoomFree(factor, anchor);
            KeepTableInView(before);
            break;
        }
    }
    return 1;
}

void LookAt(const Vector4 &eye, const Vector4 &target, Vector4 &forward, Vector4 &right, Vector4 &up)
{
    forward = Unit(target.Subtract(eye));
    right = Horizontal(Vector4(forward.y, -forward.x, 0.0f, 0.0f));
    up = forward.Cross(right);
}

bool StaysInRoom(const Vector4 &eye)
{
    const UserCamera probe;
    Vector4 kept = eye;
    probe.KeepInRoom(kept);
    return kept.Subtract(eye).LengthSquared() < 0.25f;
}

/* The plan view's framing follows the layout's changes (plan_framing.cpp). */
void WorldUiLocal::CameraFrameNewTable(UserCamera *camera)
{
    if (camera)
        FollowPlanChanges(*camera);
}

void UserCamera::SteerByPad(CameraPad pad, float dx, float dy, const Vector4 *work)
{
    Vector4 target = work ? *work : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    const bool anchored = (work && InView(target)) ||
                          PickViewTarget(g_mkDevice.screenWidth * 0.5f, g_mkDevice.screenHeight * 0.5f, target);
    Steer(pad, dx, dy, anchored ? &target : nullptr);
}

void UserCamera::ZoomAt(float factor, float x, float y)
{
    Vector4 target(0.0f, 0.0f, 0.0f, 0.0f);
    const bool seen = PickViewTarget(x, y, target);
    Zoom(factor, seen ? &target : nullptr);
}

void WorldUiLocal::CameraZoomAt(UserCamera *camera, float factor, float x, float y)
{
    if (camera)
        camera->ZoomAt(factor, x, y);
}

static constexpr float kHomeWorkMargin = 40.0f; ///< Home shows this much round the chosen work

/** What Home frames: the chosen work with a margin round it; else the table. @return false when there is neither */
static bool HomeFrame(const HomeChoice &choice, CameraFrame &out)
{
    if (choice.workChosen) {
        const CameraFrame &work = choice.work;
        out = {work.minX - kHomeWorkMargin, work.minY - kHomeWorkMargin, work.maxX + kHomeWorkMargin,
               work.maxY + kHomeWorkMargin};
        return true;
    }
    return TablePolygonsBounds(out.minX, out.minY, out.maxX, out.maxY) != 0;
}

void UserCamera::Home(const HomeChoice &choice)
{
    // On the Control screen the numbered cameras are the user's chosen views: Home goes back to the chosen one.
    if (choice.homeView && TakeHomeView(*this))
        return;
    CameraFrame frame;
    if (!HomeFrame(choice, frame))
        return;
    if (mode == CAMERA_OVERHEAD) {
        const PlanViewport viewport = CurrentPlanViewport();
        FrameOverhead(*this, frame, viewport.width, viewport.height, viewport.freeTop, viewport.freeBottom);
    } else
        FrameClearOfFurniture(*this, frame);
}

void AimUserCamera(UserCamera &camera, const Vector4 &eye, const Vector4 &target)
{
    camera.mode = CAMERA_FREE;
    camera.eye = eye;
    camera.KeepInRoom(camera.eye);
    LookAt(camera.eye, target, camera.forward, camera.right, camera.up);
    camera.requested = camera.eye;
}

void InstallUserCameras()
{
    InstallCameraSection();
    InstallCameraInput();
}
