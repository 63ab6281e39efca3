/** @file camera_input.cpp How the screens' camera pads and Home reach the pointer and the camera in use, and the
 *  work the World hands the camera to steer and frame about. */
#include "railway/world/camera_input.h"

#include <cmath>

#include "railway/scenery/scenic/scenic.h"
#include "railway/track/track_piece.h"
#include "railway/world/app_hooks.h"
#include "railway/world/screens/furniture_screen.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"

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

/** @return the work on the track: the selected open end, else the last laid piece; false when there is neither */
bool TrackWork(Vector4 &out)
{
    const TrackLayout &layout = gTrackLayout;
    if (layout.selectedOpenEnd >= 0 && (uint32_t)layout.selectedOpenEnd < layout.openEndCount) {
        out = layout.openEnds[layout.selectedOpenEnd].position;
        return true;
    }
    if (layout.pieceCount == 0)
        return false;
    out = layout.pieces[layout.pieceCount - 1].position;
    return true;
}

/** Widens the chosen work's rectangle to take in a point. */
void TakeIntoWork(HomeChoice &choice, const Vector4 &p)
{
    CameraFrame &work = choice.work;
    work = choice.workChosen ? CameraFrame{std::fmin(work.minX, p.x), std::fmin(work.minY, p.y),
                                           std::fmax(work.maxX, p.x), std::fmax(work.maxY, p.y)}
                             : CameraFrame{p.x, p.y, p.x, p.y};
    choice.workChosen = true;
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

HomeChoice ChosenHome(const World *world)
{
    const uint32_t mode = world ? world->mode : WORLD_FRONTEND;
    HomeChoice choice = {mode == WORLD_DYNACOR, false, {0.0f, 0.0f, 0.0f, 0.0f}};
    if (mode == WORLD_TRACK_LAYING) {
        const TrackSelection &selection = gTrackLayout.selection;
        for (uint32_t k = 0; k < selection.count && k < kTrackPieceRecords; k++) {
            const uint32_t piece = selection.list[k];
            if (piece < gTrackLayout.pieceCount && selection.flags[piece])
                TakeIntoWork(choice, gTrackLayout.pieces[piece].position);
        }
    } else if (mode == WORLD_PLACE_FURNITURE) {
        const int32_t item = GetSelectedScenicInstance();
        Vector4 at(0.0f, 0.0f, 0.0f, 0.0f);
        if (item >= 0 && static_cast<uint32_t>(item) < GetScenicInstanceCount()) {
            GetScenicInstancePosition(at, static_cast<uint32_t>(item));
            TakeIntoWork(choice, at);
        }
    }
    return choice;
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

/* The camera is handed the work it steers and frames about: the World's mode and the layout choose it here. */
void WorldUiLocal::CameraSteer(UserCamera *camera, CameraPad pad, float dx, float dy, bool keepWork)
{
    Vector4 work(0.0f, 0.0f, 0.0f, 0.0f);
    if (camera)
        camera->SteerByPad(pad, dx, dy, keepWork && TrackWork(work) ? &work : nullptr);
}

void WorldUiLocal::CameraHome(UserCamera *camera)
{
    if (camera)
        camera->Home(ChosenHome(gApp.world));
}
