/** @file camera_file.h The camera section of the layout file and the numbered cameras' home views. */
#pragma once

struct UserCamera;

/** @return true when the camera is a numbered one whose home view is kept, which it then takes again */
bool TakeHomeView(UserCamera &camera);

/** Fills the layout file's camera hooks: the room's set-up, the reading of the live cameras and the laying of
 *  loaded ones over them. */
void InstallCameraSection();
