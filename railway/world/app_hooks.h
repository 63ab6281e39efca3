/** @file app_hooks.h The railway program's hooks, called by the engine's process and main loop. */
#pragma once

/**
 * Reads the program's settings before the window exists.
 * @return 1 to go on, 0 to end the program.
 */
int ReadSettings();

/**
 * Initialises the program once the device exists.
 * @return 1 on success.
 */
int AppInit();

/**
 * Updates the program once a frame.
 * @param factor The frame-time factor, 1.0 to 3.0.
 * @return 1 to go on, 0 to end the main loop.
 */
int AppUpdate(float factor);

/**
 * Runs the passes that come before the views (the planar reflection).
 * @return 1 on success.
 */
int AppPreRender();

/**
 * Draws one view, inside its scene.
 * @param view The view value given when the view was added.
 * @return 1 on success.
 */
int AppRenderView(int view);

/**
 * Draws the whole-screen overlay pass; this program draws nothing there.
 * @return 1.
 */
int AppRenderOverlay();

/**
 * Frees everything the program made; the first step of the engine's shut-down.
 * @return 1 on success.
 */
int AppShutdown();

/** Tells the program that the pointer left the window. */
void AppMouseLeftWindow();

/**
 * Tells the program whether the pointer is outside the window.
 * @param outside 1 when outside, 0 when inside.
 */
void AppSetMouseOutside(int outside);
