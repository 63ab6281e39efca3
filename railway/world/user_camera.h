/** @file user_camera.h The user's cameras: free over the room floor, overhead, following or watching a vehicle. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/world/table_framing.h"
#include "railway/world/ui/camera_pad.h"

/** What a user camera does. */
enum UserCameraMode : uint32_t {
    CAMERA_FREE = 0,     ///< flies freely, kept over the room floor
    CAMERA_OVERHEAD = 1, ///< looks straight down
    CAMERA_FOLLOW = 2,   ///< rides at an offset in a vehicle's frame
    CAMERA_WATCH = 3,    ///< stays put and turns to a vehicle
};

constexpr float kCameraNoRoomReach = 750.0f;   ///< without a room the free camera stays within this of the origin
constexpr float kCameraGroundClearance = 2.0f; ///< height kept above the terrain and the track
constexpr float kCameraTunnelHeight = 6.66f;   ///< height kept above the track under the terrain
constexpr float kCameraCeiling = -350.0f;      ///< the highest a camera goes (z is negative upwards)
constexpr float kCameraSteepest = 85.0f;       ///< degrees the view turns down or up from level at most
constexpr float kCameraWatchAim = 5.0f;        ///< follow and watch aim this far above the vehicle's body
/** The overhead camera climbs this high: a table as large as the designer allows fits in the smallest plan view. */
constexpr float kOverheadHighest = 2500.0f;
constexpr float kOverheadLowest = 20.0f; ///< the plan view comes no nearer the table than this

/** A ZOOM drag of this many pixels halves the distance (up) or doubles it (down); the same length either way gives
 *  reciprocal factors. MOVE and PAN move the view by about the drag's own length on the screen. */
constexpr float kPadPixelsPerDoubling = 100.0f;
constexpr float kWheelNotch = 120.0f;      ///< the window's wheel units of one notch
constexpr float kWheelNotchFactor = 1.25f; ///< a notch back multiplies the distance by this, forward divides it

/** Where Home takes a camera, as the screen shown chooses it; the World works it out, the camera frames it. */
struct HomeChoice {
    bool homeView;    ///< the Control screen shows: a numbered camera takes its home view again, where it has one
    bool workChosen;  ///< work is chosen on the screen: the selected track, the item picked
    CameraFrame work; ///< the rectangle round the chosen work's points
};

/** One user camera; its fields are the layout file's camera record. */
class UserCamera {
public:
    uint32_t mode;        ///< UserCameraMode
    Vector4 eye;          ///< eye position
    Vector4 requested;    ///< where the free camera asks to be before the ground clearance
    Vector4 followOffset; ///< the eye's offset in the followed vehicle's frame
    Vector4 forward;      ///< the camera's frame, w 0
    Vector4 right;
    Vector4 up;
    Vector4 followForward; ///< the camera's frame relative to the followed vehicle, w 0
    Vector4 followRight;
    Vector4 followUp;
    Vector4 overhead; ///< overhead x, y and height
    int32_t rake;     ///< followed rake (0 to 31)
    int32_t vehicle;  ///< followed vehicle within the rake

    /** A free camera at (0, 200, -130) looking 25 degrees down along -y. */
    UserCamera();

    /**
     * Moves and turns the camera by one frame of input.
     * @param move forward, sideways and up speeds
     * @param turn yaw and pitch in degrees
     * @return 1
     */
    uint32_t Update(const Vector4 &move, const Vector4 &turn);
    /** Places the engine camera from this camera. @return 1 */
    uint32_t Apply();
    /** Sets the mode; the requested position becomes the eye. @return 1 */
    uint32_t SetMode(uint32_t newMode);
    /** Follows a vehicle from the standard offset behind it. @return 1 */
    uint32_t SetFollowMode(int32_t followRake, int32_t followVehicle);
    /** Watches a vehicle from where the camera stands. @return 1 */
    uint32_t SetMode3(int32_t watchRake, int32_t watchVehicle);
    /** Keeps a position above the terrain and the track and below the ceiling. */
    void KeepAboveGround(Vector4 &position) const;
    /**
     * Keeps an eye in the room: over its floor and clear of its walls, under the ceiling (the loft's sloping
     * roof) and over the ground and the table top; without a room, within a box round the table.
     */
    void KeepInRoom(Vector4 &position) const;
    /**
     * Steers by one frame of a camera pad's drag, in pixels (right and down positive).
     * @param anchor the point the zoom keeps where it is on the screen; null keeps the middle
     * @return 1
     */
    uint32_t Steer(CameraPad pad, float dx, float dy, const Vector4 *anchor);
    /**
     * Multiplies the distance to an anchor by a factor (below 1 comes nearer), the anchor staying where it is on
     * the screen: the plan view's height, the 3-D eye along its line to the anchor, the follow offset's length.
     * @param anchor null: the middle of the view
     * @return 1
     */
    uint32_t Zoom(float factor, const Vector4 *anchor);
    /**
     * Steers by one frame of a camera pad's drag, the zoom heading for the work where one is given and in view,
     * else for what the view shows in its middle: the ground, the table or the table's nearest edge, never a point
     * in mid-air beside it.
     * @param work the point worked on (the track's open end or last piece); null when there is none
     */
    void SteerByPad(CameraPad pad, float dx, float dy, const Vector4 *work);
    /** Multiplies the distance to what the view shows at a point (back-buffer pixels) by a factor. */
    void ZoomAt(float factor, float x, float y);
    /**
     * The way home: on the Control screen a numbered camera takes its home view again; elsewhere, or without one,
     * the camera frames the work chosen on the screen with a margin round it, else the table.
     */
    void Home(const HomeChoice &choice);

private:
    uint32_t EffectiveMode() const;
    void SteerOverhead(float dx, float dy);
    void SteerFree(CameraPad pad, float dx, float dy);
    void SteerFollow(CameraPad pad, float dx, float dy);
    void ZoomFree(float factor, const Vector4 *anchor);
    /** A step of a pad or the wheel that turned the view off the table, from a view that showed it, is undone. */
    void KeepTableInView(const UserCamera &before);
    void UpdateFree(const Vector4 &move, const Vector4 &turn);
    void UpdateFollow(const Vector4 &move, const Vector4 &turn);
};

/** What all cameras share: the control-screen flag and the mirrored view of the latest applied camera. */
struct CameraShared {
    uint32_t controlScreen;  ///< follow and watch act only while the Control screen shows
    MKMatrix mirroredView;   ///< view of the camera mirrored in z = 0
    MKMatrix mirroredCamera; ///< its camera matrix (rows right, up, forward, eye)
};

/** @return the shared camera state; never null. */
CameraShared &GetCameraShared();

/** The Control screen shows (1) or not (0). */
void SetCameraControlScreen(uint32_t shown);

/**
 * Even-odd point-in-polygon test on x and y.
 * @param points 16-byte points, x and y used
 * @param count points; fewer than three give false
 */
bool PointInPolygon(float x, float y, const Vector4 *points, uint32_t count);

/**
 * Places the engine camera at the mirror image in z = 0 of the given camera and keeps its view and
 * camera matrix for the reflection pass. The caller sets the real camera again afterwards.
 */
void SetReflectionView(Vector4 eye, Vector4 target, Vector4 up);

/**
 * Sets the six user cameras up for the room just chosen: each is moved by nothing, so a free camera
 * is tested against the new room's floor again and lifted clear of its ground. The location screen
 * does this when the user chooses a room, and a loaded layout whose room differs before its stored
 * cameras are laid over them.
 */
void SetUpRoomCameras();

/** @return true when some of the view of a camera so placed looks onto the table top (its plane, z = 0) */
bool ViewShowsTable(const Vector4 &eye, const Vector4 &forward, const Vector4 &right, const Vector4 &up);

/** Keeps the numbered cameras as they are now as their home views, to which Home on the Control screen returns. */
void KeepCameraHomes();

/** Turns a camera's frame to look from eye at target, its right axis level; the eye kept in the room. */
void AimUserCamera(UserCamera &camera, const Vector4 &eye, const Vector4 &target);

/** The frame of an eye looking at a target: forward towards it, right level, up = forward x right. */
void LookAt(const Vector4 &eye, const Vector4 &target, Vector4 &forward, Vector4 &right, Vector4 &up);

/** @return true when the room leaves an eye where it is (within half a unit): over its floor, clear of its walls,
 *  under its ceiling and above the ground and the table top */
bool StaysInRoom(const Vector4 &eye);

/** @return true when a point stands over the room's floor; without a room (or a floor), inside the box round the
 *  table */
bool OverFloor(const Vector4 &p);

/** @return how far (x, y) stands from the room's nearest wall; without a room (or a floor) as far as can be */
float RoomWallDistance(float x, float y);

/** @return the distance from (x, y) to the segment from a to b */
float DistanceToEdge(float x, float y, const Vector4 &a, const Vector4 &b);

/** The program's own views keep the eye this far from the walls where the room leaves space for it, clear of the
 *  furniture that stands along them; a zoom out stops there too. */
constexpr float kZoomWallClearance = 150.0f;

/** Fills the World's camera entries and the layout file's camera hooks. */
void InstallUserCameras();
