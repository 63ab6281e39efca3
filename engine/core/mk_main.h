/** @file mk_main.h The engine's process: entry, window procedure, message loop, program hooks and
 *  shut-down, with the process state other modules read. */
#pragma once

#include <cstddef>
#include <cstdint>

/** The program's hooks, called by the engine at fixed points (see MKWinMain and MKMainLoopFrame).
 *  A null hook is skipped as if it had succeeded. */
struct MKAppHooks {
    int (*ReadSettings)();                   ///< before the window exists; 0 ends the program
    int (*AppInit)();                        ///< after the device exists
    int (*AppUpdate)(float factor);          ///< once a frame with the frame-time factor; 0 ends the loop
    int (*AppPreRender)();                   ///< once a frame after present, before the views
    int (*AppRenderView)(int view);          ///< once a view, inside scene begin and end
    int (*AppRenderOverlay)();               ///< the whole-screen pass
    int (*AppShutdown)();                    ///< first step of shut-down
    void (*AppMouseLeftWindow)();            ///< the pointer left the window (windowed)
    void (*AppSetMouseOutside)(int outside); ///< the pointer is outside (1) or inside (0) the window
};

/** Installs the program's hooks (copied); null installs none. */
void MKSetAppHooks(const MKAppHooks *hooks);

/** Returns the installed hooks. */
const MKAppHooks *MKGetAppHooks();

/** Display settings fixed at start-up and handed to the device layer. */
struct MKDisplaySettings {
    int colour_depth;               ///< 32, or 16 with the "f16" switch or the registry
    int software_vertex_processing; ///< set by the "fs" switch or the registry
    int compressed_textures;        ///< set by the "ct" switch or the registry
};

extern float MKScreenWidth;         ///< client and back-buffer width, 640 unless the settings say otherwise
extern float MKScreenHeight;        ///< client and back-buffer height, 480 unless the settings say otherwise
extern int MKWindowed;              ///< 1 for a desktop window, 0 for full screen
extern const char *MKWindowTitle;   ///< window title; null gives "MKGraphics"
extern MKDisplaySettings MKDisplay; ///< display settings for the device layer
extern void *MKArrowCursor;         ///< the program's arrow cursor, set by the program when loaded

/** Capacity of the screenshot and video-capture folders, terminator included. */
constexpr int MK_FOLDER_SIZE = 256;
extern char MKScreenshotFolderName[MK_FOLDER_SIZE]; ///< default "screenshots\pc"
extern char MKVideoFolderName[MK_FOLDER_SIZE];      ///< default "c:"

/** The mouse as the window procedure last saw it. */
struct MKMouseState {
    int32_t x, y;               ///< client pixels
    uint32_t buttons;           ///< bit 0 left, bit 1 right, bit 2 middle
    int32_t wheel;              ///< wheel total, moved by every wheel message
    int cursor_lock;            ///< hold the cursor at the window centre, keep only its movement
    uint32_t pressed;           ///< buttons that went down since the reader last took them (MKMouseTakePresses)
    int32_t pressX, pressY;     ///< client pixels where the first of those presses went down
    uint32_t released;          ///< buttons that came up since the reader last took them (MKMouseTakeReleases)
    int32_t releaseX, releaseY; ///< client pixels where the last of those releases came up
};
extern MKMouseState MKMouse;

/** Returns the press edges latched since the last call and clears them. A press and release
 *  that both arrive between two frames still count as one press this way. */
uint32_t MKMouseTakePresses();
/** Returns the release edges latched since the last call and clears them: where a drag ended, however far the
 *  pointer went on before the frame read it. */
uint32_t MKMouseTakeReleases();

/** Inactive is 1 while the window is deactivated or minimised; active is its negation.
 *  Both are 0 before the first activation message. Shared with the tick timer's thread. */
int MKIsInactive();
int MKIsActive();
/** Sets the inactive flag and the active flag to its negation. */
void MKSetInactive(int inactive);
/** Clears both flags, as before the window's first activation message. */
void MKClearActivation();
/** 1 makes the message loop run frames while the window is inactive instead of waiting for a message:
 *  benchmarks set it, so that a window that loses the focus does not stall them. 0 unless set. */
extern int MKKeepRunningInactive;

/** The program entry: takes the single-instance lock, reads the settings, opens the window and
 *  the device, runs the message loop, shuts down and gives the lock back. The hooks must be
 *  installed first. Returns the exit status: 0 after a normal run; 1 when the program could not
 *  start (no window, no device) and for a second instance of the same user, which ends at once
 *  with a line on standard error. */
int MKWinMain(const char *command_line);

/** The window procedure of class "MKGraphics". */
intptr_t MKWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);

/** Runs the message loop until the frame asks to end or the quit message arrives:
 *  blocking on messages while inactive (unless MKKeepRunningInactive is set), otherwise running a frame
 *  whenever none is waiting (in a window, or while active). */
void MKMessageLoop();

/** The message source of the loop; tests install their own. */
struct MKMessageSource {
    int (*get)(uint32_t *message, uintptr_t *wParam, intptr_t *lParam);  ///< wait; 0 for the quit message
    int (*peek)(uint32_t *message, uintptr_t *wParam, intptr_t *lParam); ///< 1 when one was taken
    intptr_t (*dispatch)(uint32_t message, uintptr_t wParam, intptr_t lParam);
};
/** Installs a message source (copied); null restores the window's own. */
void MKSetMessageSource(const MKMessageSource *source);

/** The engine's shut-down: the program's hook first, then the engine's modules and the device. */
void MKShutdown();

/** Repeats the single-instance test: 1 when this process could take the lock, 0 when another
 *  copy holds it, -1 when no lock could be made (reason, when given, receives why). */
int MKSingleInstanceCheck(char *reason = nullptr, size_t reason_size = 0);

/** Returns the installed DirectX level as 0x100 x major + minor; this layer always reports 0x801. */
int MKDirectXVersion();

/** Small entries kept for the engine's callers. */
void MKSetDropHook(void (*fn)(const char *path, int index, int count));
void MKSetMouseHook(void (*fn)(uintptr_t keys, int x, int y, int wheel));
/** Asked when the user closes the window (the window manager's close, Alt+F4): true keeps the window open, the
 *  program having taken the close to answer it itself (a question first); false, or no hook, closes it. The
 *  session's end (a signal) is not asked. */
void MKSetCloseHook(bool (*fn)());
void MKSetActivatedFlag();
int MKHideCursor();
int MKShowCursor();
uint32_t MKDenySuspend();
void MKScreenshotFolder(const char *text);
void MKSetWindowTitle(const char *text);
/** The engine's video player: plays nothing and returns 0. */
int MKPlayVideo(const char *file, int (*skip)(), uint32_t a, uint32_t b);
/** Drains the events of a playing video; none is ever created, so returns 0. */
int MKVideoPollEvents();
/** Logs "Error result from %s: %x\n" at level 3 when result is non-zero. */
void MKLogErrorResult(const char *text, int32_t result);
