/** @file camera_input.h What steers the camera in use besides the World's keys: the screens' camera pads and
 *  their way home. */
#pragma once

#include <cstdint>

/** @return true on the screens with a way home (Home key and button): track laying, landscape, furniture, the Train
 *  Manager and the Control screen */
bool HasWayHome(uint32_t worldMode);

/** Connects the screens' camera pads and Home button to the pointer and the camera in use. */
void InstallCameraInput();
