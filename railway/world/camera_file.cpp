/** @file camera_file.cpp The camera section of the layout file: the numbered cameras as records, read from the
 *  live cameras on a save and laid over them on a load, and the home views the Control screen's Home returns to. */
#include "railway/world/camera_file.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "railway/world/layout_file.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui.h"

static void CameraToRecord(const UserCamera &c, LayoutCamera &r)
{
    r.mode = c.mode;
    r.eye = c.eye;
    r.requested = c.requested;
    r.followOffset = c.followOffset;
    r.forward = c.forward;
    r.right = c.right;
    r.up = c.up;
    r.followForward = c.followForward;
    r.followRight = c.followRight;
    r.followUp = c.followUp;
    r.overhead = c.overhead;
    r.rake = c.rake;
    r.vehicle = c.vehicle;
}

static void RecordToCamera(const LayoutCamera &r, UserCamera &c)
{
    c.mode = r.mode <= CAMERA_WATCH ? r.mode : CAMERA_FREE;
    c.eye = r.eye;
    c.requested = r.requested;
    c.followOffset = r.followOffset;
    c.forward = r.forward;
    c.right = r.right;
    c.up = r.up;
    c.followForward = r.followForward;
    c.followRight = r.followRight;
    c.followUp = r.followUp;
    c.overhead = r.overhead;
    c.rake = r.rake;
    c.vehicle = r.vehicle;
}

static void ReadCameras(LayoutCameras &out)
{
    memset(&out, 0, sizeof(out));
    out.current = gApp.currentCamera;
    out.followPick = gApp.followPickRequest;
    out.watchPick = gApp.watchPickRequest;
    for (uint32_t i = 0; i < kUserCameraCount && i < kWorldUserCameras; i++) {
        if (gApp.cameras[i])
            CameraToRecord(*gApp.cameras[i], out.cameras[i]);
    }
}

/** @return true when a camera record has finite vectors and axes of some length; a zeroed record has none */
static bool CameraRecordUsable(const LayoutCamera &r)
{
    for (const Vector4 *v : {&r.eye, &r.requested, &r.followOffset, &r.forward, &r.right, &r.up, &r.overhead})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
            return false;
    for (const Vector4 *axis : {&r.forward, &r.right, &r.up})
        if (axis->x * axis->x + axis->y * axis->y + axis->z * axis->z < 1e-6f)
            return false;
    return true;
}

void SetUpRoomCameras()
{
    WorldUi &ui = GetWorldUi();
    const Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    for (UserCamera *camera : gApp.cameras)
        if (camera)
            ui.CameraUpdate(camera, zero, zero);
}

/* A record without usable axes would leave the camera looking nowhere; that camera keeps its live view. The
 * layout brings its own current camera, so the camera bar lights that camera's button instead of the old one. */
static void ApplyCameras(const LayoutCameras &in)
{
    for (uint32_t i = 0; i < kUserCameraCount && i < kWorldUserCameras; i++) {
        if (gApp.cameras[i] && CameraRecordUsable(in.cameras[i])) {
            UserCamera &camera = *gApp.cameras[i];
            RecordToCamera(in.cameras[i], camera);
            // A stored eye outside this room (or with none) would show nothing with no way back.
            camera.KeepInRoom(camera.eye);
            camera.KeepInRoom(camera.requested);
        }
    }
    gApp.currentCamera = in.current < kWorldUserCameras ? in.current : 0;
    gApp.followPickRequest = 0;
    gApp.watchPickRequest = 0;
    GetWorldUi().ControlModeButtonsReset();
    KeepCameraHomes();
}

/** The six numbered cameras as the layout brought them or the table placed them: the Control screen's way home. */
static LayoutCameras sHomeViews;
static bool sHomeViewsKept = false;

void KeepCameraHomes()
{
    ReadCameras(sHomeViews);
    sHomeViewsKept = true;
}

bool TakeHomeView(UserCamera &camera)
{
    for (uint32_t i = 0; sHomeViewsKept && i < kUserCameraCount && i < kWorldUserCameras; i++) {
        if (gApp.cameras[i] != &camera || !CameraRecordUsable(sHomeViews.cameras[i]))
            continue;
        RecordToCamera(sHomeViews.cameras[i], camera);
        camera.KeepInRoom(camera.eye);
        camera.requested = camera.eye;
        return true;
    }
    return false;
}

void InstallCameraSection()
{
    LayoutWorldHooks &layout = GetLayoutWorldHooks();
    layout.setUpRoomCameras = SetUpRoomCameras;
    layout.readCameras = ReadCameras;
    layout.applyCameras = ApplyCameras;
}
