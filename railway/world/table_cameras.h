/** @file table_cameras.h The six numbered cameras, placed for the table there is. */
#pragma once

#include <cstdint>

class UserCamera;

/** What each numbered camera shows of the table. */
enum TableCameraRole : uint32_t {
    TABLE_VIEW_START,  ///< across the table from the room's far end: the first view
    TABLE_VIEW_WHOLE,  ///< the whole table, from the other side
    TABLE_VIEW_CORNER, ///< a corner with its two edges, from beyond it
    TABLE_VIEW_LOW,    ///< low over the table, along the first track or the table's long side
    TABLE_VIEW_ABOVE,  ///< the whole table from as steeply above as the room lets a view take it in
};

/** Aims a camera at the first view: a free camera onto the starting table from the room's far end. */
void AimAtStart(UserCamera &camera);

/** @return the role of numbered camera i (0 to 5) */
TableCameraRole TableCameraRoleOf(uint32_t i);

/**
 * Places the six numbered cameras for the table there is, each in its role: 0 the first view, 1 the whole table
 * from the other side, 2 and 3 two opposite corners, 4 low along the first track or the table's long side, 5 the
 * whole table from as steeply above as the room lets. They become the cameras' home views.
 */
void PlaceTableCameras();

/**
 * Places, each in its role, the free numbered cameras whose view shows nothing to work on: none of the table, or
 * bare table top without its edge, track, scenery or a train (a layout that brought no cameras, or cameras that
 * looked away). The others keep their views. The placed ones become their home views.
 */
void PlaceCamerasOffTheTable();
