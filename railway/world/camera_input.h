/** @file camera_input.h What steers the camera in use besides the World's keys: the screens' camera pads. */
#pragma once

/** Connects the screens' camera pads to the pointer and the camera in use. */
void InstallCameraInput();
