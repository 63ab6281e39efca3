/** @file mk_winmain.cpp The engine's process: start-up, the message loop and shut-down.
 *
 * Start-up runs in a fixed order: the single-instance lock (a second copy of the same user ends at
 * once, without a window, saying so on standard error and with a failure status), the program's settings (before the
 * window, since they choose its size), the window at (100, 100) with the screen size as its client area, the device,
 * the 10 ms tick timer, the task worker and the program's initialisation. Shut-down runs the program's hook first, then
 * ends the task worker, releases the engine's modules and the device and closes the data files;
 * the lock goes last, so that the process may start the program again (the benchmarks run it
 * many times over).
 *
 * The message loop sleeps in the message wait while the window is inactive or minimised, so an
 * idle program costs nothing; otherwise it runs a frame whenever no message is waiting. Benchmarks
 * turn the wait off (MKKeepRunningInactive): a lost focus must not stall what they measure.
 */
#include "engine/core/mk_main.h"

#include "engine/core/mk_capture.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_files.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_input.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_modules.h"
#include "engine/core/mk_sound.h"
#include "engine/core/mk_switches.h"
#include "engine/core/mk_tasks.h"
#include "engine/core/mk_tick.h"
#include "platform/system/plat_system.h"
#include "platform/window/plat_window.h"

#include <atomic>
#include <cstdio>

static const char MK_INSTANCE_NAME[] = "DORVAQPX2005AppMutex";
static const char MK_WINDOW_CLASS[] = "MKGraphics";

float MKScreenWidth = 640.0f;
float MKScreenHeight = 480.0f;
int MKWindowed;
const char *MKWindowTitle;
MKDisplaySettings MKDisplay = {32, 0, 0};
void *MKArrowCursor;
char MKScreenshotFolderName[MK_FOLDER_SIZE] = "screenshots\\pc";
char MKVideoFolderName[MK_FOLDER_SIZE] = "c:";
MKMouseState MKMouse;

int MKKeepRunningInactive;
static std::atomic<int> main_inactive{0};
static std::atomic<int> main_active{0};
static int main_activated_flag;
static MKAppHooks main_hooks;

static int MKPlatformGet(uint32_t *message, uintptr_t *wParam, intptr_t *lParam)
{
    PlatMessage m;
    int result = PlatGetMessage(&m);
    *message = m.message;
    *wParam = m.wParam;
    *lParam = m.lParam;
    return result;
}

static int MKPlatformPeek(uint32_t *message, uintptr_t *wParam, intptr_t *lParam)
{
    PlatMessage m;
    if (!PlatPeekMessage(&m))
        return 0;
    *message = m.message;
    *wParam = m.wParam;
    *lParam = m.lParam;
    return 1;
}

static const MKMessageSource main_platform_source = {MKPlatformGet, MKPlatformPeek, PlatSendMessage};
static MKMessageSource main_source = main_platform_source;

void MKSetAppHooks(const MKAppHooks *hooks)
{
    main_hooks = hooks ? *hooks : MKAppHooks{};
}

const MKAppHooks *MKGetAppHooks()
{
    return &main_hooks;
}

void MKSetMessageSource(const MKMessageSource *source)
{
    main_source = source ? *source : main_platform_source;
}

int MKIsInactive()
{
    return main_inactive.load();
}

int MKIsActive()
{
    return main_active.load();
}

void MKSetInactive(int inactive)
{
    main_inactive.store(inactive ? 1 : 0);
    main_active.store(inactive ? 0 : 1);
}

void MKClearActivation()
{
    main_inactive.store(0);
    main_active.store(0);
}

int MKDirectXVersion()
{
    return 0x801;
}

int MKSingleInstanceCheck(char *reason, size_t reason_size)
{
    return PlatInstanceLock(MK_INSTANCE_NAME, reason, reason_size);
}

void MKMessageLoop()
{
    for (;;) {
        uint32_t message = 0;
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
        int taken;
        if (MKIsInactive() && !MKKeepRunningInactive) {
            taken = main_source.get(&message, &wParam, &lParam);
            if (!taken)
                return; // the quit message
        } else {
            taken = main_source.peek(&message, &wParam, &lParam);
            if (taken && message == PLAT_WM_QUIT)
                return;
        }
        if (taken)
            main_source.dispatch(message, wParam, lParam);
        else if ((MKWindowed || MKIsActive() || MKKeepRunningInactive) && MKMainLoopFrame())
            return;
    }
}

void MKShutdown()
{
    if (main_hooks.AppShutdown)
        main_hooks.AppShutdown();
    // A running capture is closed first, so its file gets its index and sizes.
    MKVideoCaptureStop();
    // The worker finishes what is queued before anything a task might use is released.
    MKTaskShutdown();
    // With the base cleared, the texture reset and the free-to-base take everything loaded.
    if (g_mkModuleHooks.clearPermanentBase)
        g_mkModuleHooks.clearPermanentBase();
    if (g_mkModuleHooks.texturesReset)
        g_mkModuleHooks.texturesReset();
    if (g_mkModuleHooks.freeToPermanentBase)
        g_mkModuleHooks.freeToPermanentBase();
    if (g_mkModuleHooks.particlesShutdown)
        g_mkModuleHooks.particlesShutdown();
    MKSoundShutdown(); // waits for the stream worker
    MKInputShutdown();
    MKInputReleaseMain();
    MKGetFrameDevice()->shutdown();
    MKSFileCloseDataFile();
}

/** Reads the value switches: the capture and screenshot folders and the controller button map. */
static void MKReadValueSwitches()
{
    char folder[MK_SWITCH_VALUE_SIZE];
    if (MKGetSwitch("joy:", folder, sizeof(folder)))
        MKInputSetButtonMap(0, folder);
    if (MKGetFolderSwitch("video:", folder, sizeof(folder)))
        snprintf(MKVideoFolderName, sizeof(MKVideoFolderName), "%s", folder);
    if (MKGetFolderSwitch("screengrab:", folder, sizeof(folder)))
        snprintf(MKScreenshotFolderName, sizeof(MKScreenshotFolderName), "%s", folder);
}

static void MKReadDisplaySwitches()
{
    if (MKGetSwitch("fs", nullptr, 0))
        MKDisplay.software_vertex_processing = 1;
    if (MKGetSwitch("f16", nullptr, 0))
        MKDisplay.colour_depth = 16;
    if (MKGetSwitch("ct", nullptr, 0))
        MKDisplay.compressed_textures = 1;
}

static void MKCheckDirectXVersion()
{
    if (MKDirectXVersion() >= 0x801)
        return;
    char text[256];
    snprintf(text, sizeof(text),
             "This application requires DirectX version %s\n\nRun \"Install DirectX\" from the CD-ROM", "8.1");
    PlatMessageBox("DirectX Error", text);
}

static int MKOpenWindow()
{
    PlatSetWindowProc(MKWindowProc);
    const char *title = MKWindowTitle ? MKWindowTitle : MK_WINDOW_CLASS;
    if (!PlatCreateWindow(title, 100, 100, (int)MKScreenWidth, (int)MKScreenHeight, MKWindowed))
        return 0;
    PlatShowWindow();
    return 1;
}

/** Start-up after the lock, the message loop and shut-down; returns the exit status. */
static int MKRun(const char *command_line)
{
    MKWindowed = 0;
    MKClearActivation();
    MKSetCommandLine(command_line);
    if (main_hooks.ReadSettings && !main_hooks.ReadSettings())
        return 0;
    if (MKGetSwitch("marrik", nullptr, 0) && MKGetSwitch("win", nullptr, 0))
        MKWindowed = 1;
    if (!MKOpenWindow()) {
        MKPrintf(3, "Cannot open the window\n");
        return 1;
    }
    MKCheckDirectXVersion();
    MKReadDisplaySwitches();
    MKFrameReset();
    g_mkDeviceHooks.inputInit = MKInputDeviceHook;
    g_mkDeviceHooks.soundInit = MKSoundDeviceHook;
    int status = 0;
    if (MKGetFrameDevice()->init((int)MKScreenWidth, (int)MKScreenHeight, MKWindowed, MKDisplay.colour_depth) < 0) {
        MKPrintf(3, "Cannot start the graphics device\n");
        status = 1;
    } else {
        MKReadValueSwitches();
        MKTickTimerStart();
        PlatShowWindow();
        if (g_mkModuleHooks.skinInit)
            g_mkModuleHooks.skinInit();
        MKTaskInit();
        if (main_hooks.AppInit)
            main_hooks.AppInit();
        MKTaskInit();
        MKMessageLoop();
        MKTickTimerStop();
    }
    MKShutdown();
    PlatCloseWindow();
    return status;
}

int MKWinMain(const char *command_line)
{
    // The lock comes before anything else is touched: a copy that ends here leaves a running one as it was.
    char reason[1024];
    int instance = MKSingleInstanceCheck(reason, sizeof(reason));
    if (instance == 0) {
        // Started from a desktop menu, standard error shows nowhere: the message box says it (and writes it there
        // too; without a display only there).
        g_mkDeviceMessageBox(MKWindowTitle ? MKWindowTitle : MK_WINDOW_CLASS,
                             "Another copy of the program is already running for this user: this one ends.");
        return 1;
    }
    if (instance < 0) {
        // Without a lock a second copy could not be kept out: say so instead of running unguarded.
        PlatMessageBox(MKWindowTitle ? MKWindowTitle : MK_WINDOW_CLASS, reason);
        return 1;
    }
    int status = MKRun(command_line);
    PlatInstanceUnlock(MK_INSTANCE_NAME);
    return status;
}

void MKSetActivatedFlag()
{
    main_activated_flag = 1;
}

int MKHideCursor()
{
    PlatShowCursor(0);
    return 1;
}

int MKShowCursor()
{
    PlatShowCursor(1);
    return 1;
}

uint32_t MKDenySuspend()
{
    return PLAT_BROADCAST_QUERY_DENY;
}

void MKScreenshotFolder(const char *text)
{
    snprintf(MKScreenshotFolderName, sizeof(MKScreenshotFolderName), "%s", text ? text : "");
}

void MKSetWindowTitle(const char *text)
{
    PlatSetWindowTitle(text);
}

void MKLogErrorResult(const char *text, int32_t result)
{
    if (result != 0)
        MKPrintf(3, "Error result from %s: %x\n", text, (unsigned)result);
}

int MKPlayVideo(const char *file, int (*skip)(), uint32_t a, uint32_t b)
{
    return 0; // the engine's video player plays nothing
}

int MKVideoPollEvents()
{
    return 0; // no video object is ever created
}
