/** @file app_hooks.h The railway program's hooks, called by the engine's process and main loop,
 *  and the start-up services other parts of the program use. */
#pragma once

#include <cstdint>

class GfxTexture;

/**
 * Reads the program's settings before the window exists: switches, then the settings store.
 * @return 1.
 */
int ReadSettings();

/** @return what the user is told once the world shows when ReadSettings could not read the store (the reason, and
 *  that the defaults are used), "" when it read it */
const char *SettingsNotReadText();

/**
 * Initialises the program once the device exists.
 * @return 1 on success.
 */
int AppInit();

/**
 * Updates the program once a frame.
 * @param factor The frame-time factor, 1.0 to 3.0.
 * @return 1 to go on, 0 to end the main loop (a start-up failure).
 */
int AppUpdate(float factor);

/**
 * Runs the passes that come before the views (the planar reflection).
 * @return 1 on success.
 */
int AppPreRender();

/**
 * Draws one view, inside its scene; the start-up sequence lives here.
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

/** Device lost: releases the railway's device buffers. @return 1 */
int ReleaseDeviceResources();
/** Device restored: makes them again and rebuilds the terrain and table. @return 1 */
int RestoreDeviceResources();

/**
 * Makes a texture of an image file at its own size. On failure shows the "Error" box, notes the
 * failure so that the next update ends the program with a non-zero status, and returns 0.
 * @param file The file, named as the file layer names them.
 * @param out Receives the texture.
 * @return 1 on success.
 */
int LoadTextureOrFail(const char *file, GfxTexture **out);

/** Fills the engine's light table: one light at low quality, two otherwise. */
void SetupSceneLights();

/** Shows the wait cursor; pushes nest. */
void PushBusyCursor();
/** Ends one push; the arrow returns when the outermost push ends. */
void PopBusyCursor();
/** Where the busy cursor goes: 1 wait, 0 arrow. Tests install their own; null restores the system cursors. */
void SetBusyCursorSink(void (*sink)(uint32_t wait));

/** @return the pick mask of a World mode (0 while the help pages are open). */
uint32_t PickMaskForMode(uint32_t mode, uint32_t helpOpen);
/** @return 1 when the table camera is used for this mode, view word and furniture overhead view. */
uint32_t UsesTableCamera(uint32_t mode, uint32_t viewWord, uint32_t furnitureOverhead);

/** The start-up failure status the program ends with; 0 when none. */
int AppExitStatus();

/** Hands the engine the program's hooks and installs the engine layers, the World's neighbours, the pointer and
 *  picker and the user cameras, and the World's user interface: everything a run needs but the screens. */
void InstallRailwayProgram();

/** Ends the program at the end of this frame with a non-zero status after a start-up failure. */
void AppFail(const char *text);

/** Puts the global record back to zero (shut-down and tests). */
void AppResetGlobals();
