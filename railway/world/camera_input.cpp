/** @file camera_input.cpp How the screens' camera pads reach the pointer and the camera in use. */
#include "railway/world/camera_input.h"

#include "railway/world/app_hooks.h"
#include "railway/world/screens/furniture_screen.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui.h"

namespace {

/** A held button counts for a pad only when its press landed on the interface. */
bool PadDrag(float &dx, float &dy)
{
    dx = dy = 0.0f;
    const Pointer *p = gApp.pointer;
    if (!p)
        return false;
    // The frame in which the button comes up still brings the motion made before it: on a slow machine a long
    // stretch of the drag and the release arrive in the same frame, or the whole drag in the frame of its press
    // and then its release in the next, after the pointer may have been taken for out of the window.
    const uint32_t down = p->buttons | p->previousButtons | p->releasedButtons;
    const bool left = (down & (1u << POINTER_LEFT)) && gApp.hudLeftPress;
    const bool right = (down & (1u << POINTER_RIGHT)) && gApp.hudRightPress;
    if (!left && !right)
        return false;
    dx = static_cast<float>(p->dragX) * p->SteerStretchX();
    dy = static_cast<float>(p->dragY) * p->SteerStretchY();
    return true;
}

void HoldPointer(bool on)
{
    if (gApp.pointer)
        gApp.pointer->SteerByDrag(on);
}

/** The drag's motion steers: the mouse's own, unstopped by the window's edge while the pointer is held, or that of a
 *  pointer that moves by position, stretched the way the window leaves it less room. */
void SteerByPad(CameraPad pad)
{
    if (!gApp.world || !gApp.pointer)
        return;
    float dx, dy;
    gApp.pointer->SteerMotion(dx, dy);
    SteerCameraByPad(gApp.world, pad, dx, dy);
}

void GoHome()
{
    TakeCameraHome(gApp.world);
}

} // namespace

bool HasWayHome(uint32_t worldMode)
{
    return worldMode == WORLD_TRACK_LAYING || worldMode == WORLD_TERRAFORMING || worldMode == WORLD_PLACE_FURNITURE ||
           worldMode == WORLD_TRAIN_MANAGER || worldMode == WORLD_DYNACOR;
}

UserCamera *CameraInUse(const World *world)
{
    if (world && UsesTableCamera(world->mode, world->viewWord, FurnitureOverhead()))
        return gApp.tableCamera;
    return gApp.cameras[gApp.currentCamera % kWorldUserCameras];
}

void TakeCameraHome(const World *world)
{
    if (world && HasWayHome(world->mode))
        GetWorldUi().CameraHome(CameraInUse(world));
}

void InstallCameraInput()
{
    ScreenPadHooks &pads = GetScreenPadHooks();
    pads.drag = PadDrag;
    pads.hold = HoldPointer;
    pads.steer = SteerByPad;
    pads.home = GoHome;
}
