/** @file table_framing.h Framing a rectangle of the table: the plan view over it and the 3-D view onto it. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

struct UserCamera;

/** A rectangle of the table plane, world units. */
struct CameraFrame {
    float minX, minY, maxX, maxY;
};

/**
 * Puts an overhead camera over a rectangle, high enough that it fits, with a margin, between two pixel rows of
 * the view (the rows the screen's bars leave free), and centred between them.
 * @param viewWidth, viewHeight the view in pixels
 * @param freeTop, freeBottom the free rows, pixels from the top
 */
void FrameOverhead(UserCamera &camera, const CameraFrame &frame, float viewWidth, float viewHeight, float freeTop,
                   float freeBottom);

/**
 * Turns a free camera to look down onto a rectangle's middle from the side its eye is on, as far back as it takes
 * to see it whole, looking down more steeply where the room is too small for that, but under the ceiling and over
 * the room's floor (where it then sees as much as it can).
 */
void FrameFromAbove(UserCamera &camera, const CameraFrame &frame);

/** Frames the table as FrameFromAbove does, the eye clear of the furniture along the walls where the room leaves
 *  space for that: the program's own framings, Home and the cameras of a new table. */
void FrameClearOfFurniture(UserCamera &camera, const CameraFrame &frame);

/** @return the height from which a plan view shows a rectangle whole between free rows; 0 when there is no view */
float OverheadHeight(const CameraFrame &frame, float viewHeight, float freeRows);

/** @return how much of the view the table's points need from a camera at eye: the largest share of the half-view,
 *  across or down, that any of them lies off the middle; above 1 one lies outside, 1e9 without a table or with a
 *  point behind the eye */
float TableSpread(const Vector4 &eye, const Vector4 &forward, const Vector4 &right, const Vector4 &up);

/** @return true when the rectangle's four corners lie well inside the view of a camera at eye */
bool SeesCorners(const CameraFrame &frame, const Vector4 &eye, const Vector4 &forward, const Vector4 &right,
                 const Vector4 &up);

/**
 * Where the plan view starts: over the table outline, or, where that would draw a standard straight shorter than
 * kPlanShortestStraight pixels, over the given point at the scale that draws it kPlanStartStraight pixels long, so
 * that a larger window shows more of the table round the work.
 * @return 0 when there is no table outline
 */
uint32_t PlanStartFrame(const Vector4 &work, float viewHeight, float freeRows, CameraFrame &out);
/** The same over any rectangle to be shown whole. */
CameraFrame PlanStartFrameOver(const CameraFrame &whole, const Vector4 &work, float viewHeight, float freeRows);
/** The frame round the work that FrameOverhead shows at the start scale: a straight kPlanStartStraight pixels long. */
CameraFrame PlanStartScaleFrame(const Vector4 &work, float freeRows);
constexpr float kPlanShortestStraight = 24.0f; ///< pixels a straight spans at least in a first plan view
/** Pixels a straight spans where the whole does not fit. */
constexpr float kPlanStartStraight = 36.0f;
