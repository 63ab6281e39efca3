/** @file camera_pad.h The camera pads: the three buttons a drag on which steers the camera in use. */
#pragma once

#include <cstdint>

/** The camera pads, in the order every screen that shows them lays them out, as a drag on them steers the camera. */
enum CameraPad : uint32_t {
    CAMERA_PAD_MOVE = 0, ///< slides the camera across: right and forward (up the screen)
    CAMERA_PAD_PAN = 1,  ///< turns the 3-D view; slides the plan view the way a turn would bring into view
    CAMERA_PAD_ZOOM = 2, ///< dragged up comes nearer, down goes back
};
