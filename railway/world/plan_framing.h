/** @file plan_framing.h Where the Track screen's plan view looks as the layout changes under it. */
#pragma once

#include <cstdint>

#include "railway/world/user_camera.h"

/** The plan view's window: its size, the rows its bars leave free, and its lens. */
struct PlanViewport {
    float width, height;       ///< pixels
    float freeTop, freeBottom; ///< the rows between the top bars and the camera pads, pixels from the top
    float tangent;             ///< of half the vertical field of view
    float aspect;              ///< the view's width over its height
};

/** The window's viewport now: the device's size, the screens' bars and the engine camera's lens. */
PlanViewport CurrentPlanViewport();

/**
 * The rectangle of the table plane that a plan view from an overhead position shows between its free rows, inset
 * by a margin of pixels on every side.
 */
CameraFrame PlanShownFrame(const Vector4 &overhead, const PlanViewport &viewport, float marginPixels);

/**
 * Leaves an overhead position that shows a rectangle whole between the free rows where it is; otherwise slides it,
 * at its height, the least that puts the rectangle there with a margin round it, or centres a rectangle too large
 * for that.
 * @return true when the position moved
 */
bool BringIntoPlanView(Vector4 &overhead, const CameraFrame &result, const PlanViewport &viewport);

/**
 * Looks at what changed in the layout since the last call and frames the plan view for it: new table outlines or
 * another layout (new or loaded) from the start; the result of an edit (the pieces laid, restored, moved or
 * turned) and an open end chosen on its own only when they are out of view. A delete has no result, so the view
 * stays. The World calls this each frame the plan view shows.
 */
void FollowPlanChanges(UserCamera &camera);

/** Forgets what the plan view saw, so that the next look frames afresh. */
void ForgetPlanChanges();
