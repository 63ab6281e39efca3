/** @file camera_view.h What a camera's view shows: where a point lands in it, how much of it the table needs and
 *  covers, and whether it shows the table's edge or anything laid on the table. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

class UserCamera;

/** An eye and the axes it looks along, as a camera places the engine camera. */
struct CameraLook {
    Vector4 eye;     ///< where the eye stands
    Vector4 forward; ///< the way it looks
    Vector4 right;   ///< the view's right, level for every camera but a turned follow camera
    Vector4 up;      ///< the view's up
};

/** @return how a camera looks as it stands: a 3-D camera's eye and axes, or an overhead camera's look straight down */
CameraLook LookOf(const UserCamera &camera);

/** @return the look straight down of an overhead camera at a position (x, y and height, z negative upwards) */
CameraLook OverheadLook(const Vector4 &overhead);

/** The part of the view the screens' bars leave free: rows as parts of the view's height from its middle (-1 the
 *  top row, 1 the bottom), and how far across it reaches from the middle (1 the view's sides). */
struct FreeRows {
    float top;           ///< the first free row
    float bottom;        ///< the last free row
    float across = 1.0f; ///< the free view's sides
};

/** @return the free rows of the window as it is now */
FreeRows CurrentFreeRows();

/** @return the middle part of a free view, a part of its height and width off each side */
FreeRows InsetRows(const FreeRows &rows, float part);

/** Where a point lands in a view. */
struct ViewPoint {
    float across; ///< -1 at the view's left edge, 1 at its right
    float down;   ///< -1 at its top, 1 at its bottom
    float depth;  ///< how far in front of the eye; 0 or less behind it
};

/** @return true when (x, y) lies on the table: inside its closed outlines by the even-odd rule, curves followed */
bool PointOnTable(float x, float y);

/** @return the tangent of half the engine camera's vertical field of view */
float ViewTangent();
/** The tangent of half the engine camera's vertical field of view, and its width over height. */
void ViewAngles(float &tangent, float &aspect);

/** @return where a point lands in a view */
ViewPoint ProjectIntoView(const CameraLook &look, const Vector4 &p);

/** @return how far a point lies from the middle of the free view, in halves of its width and of the free rows'
 *  height, whichever is more: 1 on its edge, more outside; 1e9 for a point behind the eye */
float FreeViewReach(const ViewPoint &point, const FreeRows &rows);

/** @return the most of the free view a set of points needs: the largest FreeViewReach of them */
float PointsReach(const CameraLook &look, const FreeRows &rows, const Vector4 *points, int32_t count);

/** @return the most of the free view the table's outlines need: the largest FreeViewReach of their points (at
 *  most 1 when the whole table shows); 1e9 without a table */
float TableReach(const CameraLook &look, const FreeRows &rows);

/** @return the part of the free view (0 to 1) that looks onto the table's top */
float TableShare(const CameraLook &look, const FreeRows &rows);

/** @return true when the free view shows the table's edge: some of the table's top and something beyond it */
bool ViewShowsTableEdge(const CameraLook &look, const FreeRows &rows);

/** @return true when the free view shows something to work on: the table's edge, or a piece of track, a scenic
 *  item or a vehicle; a view of bare table top alone shows nothing */
bool ViewShowsWork(const CameraLook &look, const FreeRows &rows);
