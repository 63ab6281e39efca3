/** @file camera_input.h What steers the camera in use besides the World's keys: the screens' camera pads and
 *  their way home. */
#pragma once

#include <cstdint>

class UserCamera;
struct HomeChoice;
struct World;

/** @return true on the screens with a way home (Home key and button): track laying, landscape, furniture, the Train
 *  Manager and the Control screen */
bool HasWayHome(uint32_t worldMode);

/** @return the camera the World is seen through: the table camera in the track-laying plan and the furniture's
 *  overhead view, else the numbered camera chosen (also without a World); null before the cameras are made */
UserCamera *CameraInUse(const World *world);

/** @return where Home takes the camera in use on the World's screen: the Control screen's home views; the track
 *  selected on the track screen or the item chosen on the furniture screen; else nothing chosen (the table) */
HomeChoice ChosenHome(const World *world);

/** The way home of the Home button and the Home key: on a screen that has one, the camera in use frames the table
 *  or the work chosen on the screen. */
void TakeCameraHome(const World *world);

/** Connects the screens' camera pads and Home button to the pointer and the camera in use. */
void InstallCameraInput();
