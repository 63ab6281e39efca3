/**
 * @file app_hooks.cpp The railway program's hooks: settings, the start-up frames, the per-frame
 * update and draw, device loss and shut-down.
 *
 * The world is built over the first frames so that the user sees something at once: the first
 * frame loads and shows the splash picture, the second makes every railway object under the
 * wait cursor, the third offers the intro, and from the fourth on the World runs. A failure while
 * starting does not end the process on the spot: the timer and task threads must be joined, so
 * the failure is noted, the next update ends the main loop and the engine shuts down normally.
 */
#include "railway/world/app_hooks.h"
#include "engine/scene/mk_particle.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "animation/mk_skin.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_files.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_input.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_main.h"
#include "engine/core/mk_memory.h"
#include "engine/core/mk_random.h"
#include "engine/core/mk_sound.h"
#include "engine/core/mk_switches.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_sprite.h"
#include "platform/d3dx/d3dx_texture.h"
#include "platform/input/plat_input.h"
#include "platform/print/plat_print.h"
#include "platform/registry/plat_registry.h"
#include "platform/system/plat_system.h"
#include "railway/scenery/scenic/scenic_batch.h"
#include "railway/scenery/table/table_designer.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_undo.h"
#include "railway/track/world_track.h"
#include "railway/trains/rake_batch.h"
#include "railway/trains/stock_scene.h"
#include "railway/trains/world_trains.h"
#include "railway/world/camera_input.h"
#include "railway/world/hud.h"
#include "railway/world/layout_changes.h"
#include "railway/world/layout_file.h"
#include "railway/world/picker.h"
#include "railway/world/reflection.h"
#include "railway/world/screens/furniture_screen.h"
#include "railway/world/screens/shopping_cart.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui.h"
#include "settings/keys/settings_keys.h"

static const char kSplashFile[] = "titlescreen\\splash.bmp";

// ---- start-up failure -----------------------------------------------------------------------------

int AppExitStatus()
{
    return (int)gApp.exitStatus;
}

void AppFail(const char *text)
{
    // The message box also writes the line to standard error.
    PlatMessageBox("Error", text);
    gApp.exitStatus = 1;
}

void AppResetGlobals()
{
    memset(&gApp, 0, sizeof(gApp));
}

// ---- settings -------------------------------------------------------------------------------------

/** What the user is told, once the world shows, of a settings store that could not be read; "" when it was read.
 *  The program never writes the store, so the file stays as it was for the user to mend or remove. */
static char sSettingsNotRead[160];

const char *SettingsNotReadText()
{
    return sSettingsNotRead;
}

/**
 * Reads every value of the settings key into values, each brought into its range as the
 * settings program shows it; a value the store does not hold keeps the table's default.
 * @return a bit (1 << SettingIndex) for each value the store holds
 */
static uint32_t ReadStoredValues(const PlatRegistry *store, uint32_t (&values)[kSettingCount])
{
    uint32_t present = 0;
    for (uint32_t i = 0; i < kSettingCount; i++) {
        uint32_t v = GetSettingKey(i).defaultValue;
        if (store && PlatRegistryReadDword(store, kSettingsKey, GetSettingKey(i).name, &v))
            present |= 1u << i;
        values[i] = SettingsShownValue(i, v);
    }
    return present;
}

int ReadSettings()
{
    AppSettings &s = gApp.settings;
    if (MKGetSwitch("fm", nullptr, 0))
        s.fmFlag = 1;
    s.smallControllers = 1;
    s.trackDetail = 1;
    if (MKGetSwitch("lc", nullptr, 0))
        s.smallControllers = 0;

    // The defaults are the settings program's own, so that its untouched OK changes nothing here.
    PlatRegistry *store = PlatRegistryOpen(nullptr);
    sSettingsNotRead[0] = 0;
    if (!store) {
        MKPrintf(3, "Settings store not read: the program starts with its defaults\n");
        std::snprintf(sSettingsNotRead, sizeof sSettingsNotRead,
                      "SETTINGS NOT READ: %s\nDefault settings used; the file is kept",
                      *PlatRegistryFailureReason() ? PlatRegistryFailureReason() : "its path is too long");
    }
    const PlatRegistry *key = store && PlatRegistryKeyExists(store, kSettingsKey) ? store : nullptr;
    uint32_t v[kSettingCount];
    const uint32_t present = ReadStoredValues(key, v);
    const SettingsResolution &r = GetSettingsResolution(v[SETTING_GRAPH_RES]);
    MKScreenWidth = (float)r.width;
    MKScreenHeight = (float)r.height;
    s.wideScreenFactor = r.wideScreenFactor;
    MKWindowed = (int)v[SETTING_WINDOWED];
    s.reflections = v[SETTING_GRAPH_REFLECT];
    s.quality = v[SETTING_GRAPH_QUALITY];
    s.gamma = v[SETTING_GAMMA];
    s.skipIntro = v[SETTING_VIDEO];
    s.autoScroll = v[SETTING_AUTO_SCROLL];
    // The "lc" switch stands unless the store says otherwise.
    if (present & (1u << SETTING_BIG_CONTROLLERS))
        s.smallControllers = v[SETTING_BIG_CONTROLLERS] == 0;
    s.soundOn = v[SETTING_SOUND_ON];
    s.steam = v[SETTING_STEAM];
    if (v[SETTING_16_BIT])
        MKDisplay.colour_depth = 16;
    MKDisplay.software_vertex_processing = (int)v[SETTING_SOFTWARE_TL];
    MKDisplay.compressed_textures = (int)v[SETTING_COMPRESSED_TEXTURES];
    // A path too long for the setting is not taken: the layout folder stays "saves".
    if (!key || !PlatRegistryReadString(key, kSettingsKey, kSavePathValueName, s.savePath, sizeof(s.savePath)))
        s.savePath[0] = 0;
    PlatRegistryClose(store);
    s.savePath[sizeof(s.savePath) - 1] = 0;
    SetLayoutFolder(s.savePath);

    g_mkDevice.aspectScale = s.wideScreenFactor;
    MKSound.soundOn = s.soundOn;
    if (s.quality == GRAPH_QUALITY_LOW) {
        s.lowDetail = 1;
        s.trackDetail = 0;
        s.trackDetailDistance = 0.0f;
        s.vehicleDetailDistance = 0.0f;
    } else {
        s.lowDetail = 0;
        s.trackDetailDistance = 100.0f;
        s.vehicleDetailDistance = 50.0f;
    }
    MKSetChromeDisabled((int)s.lowDetail);
    GetWorldTrack().ApplyQuality(s.trackDetail, s.trackDetailDistance, s.quality);
    GetWorldTrains().ApplySettings(s.steam, s.smallControllers, s.vehicleDetailDistance);
    return 1;
}

// ---- busy cursor ----------------------------------------------------------------------------------

static void SystemCursor(uint32_t wait)
{
    // The cursors need SDL's video, which exists only once the window does.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (!gApp.arrowCursor)
        gApp.arrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (!gApp.waitCursor)
        gApp.waitCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    SDL_Cursor *cursor = (SDL_Cursor *)(wait ? gApp.waitCursor : gApp.arrowCursor);
    if (cursor)
        SDL_SetCursor(cursor);
}

static void (*sCursorSink)(uint32_t) = SystemCursor;

void SetBusyCursorSink(void (*sink)(uint32_t wait))
{
    sCursorSink = sink ? sink : SystemCursor;
}

void PushBusyCursor()
{
    if (gApp.busyCount++ == 0)
        sCursorSink(1);
}

void PopBusyCursor()
{
    if (gApp.busyCount == 0)
        return;
    if (--gApp.busyCount == 0)
        sCursorSink(0);
}

static void FreeCursors()
{
    if (gApp.arrowCursor)
        SDL_FreeCursor((SDL_Cursor *)gApp.arrowCursor);
    if (gApp.waitCursor)
        SDL_FreeCursor((SDL_Cursor *)gApp.waitCursor);
    gApp.arrowCursor = nullptr;
    gApp.waitCursor = nullptr;
}

// ---- textures and lights --------------------------------------------------------------------------

int LoadTextureOrFail(const char *file, GfxTexture **out)
{
    uint32_t format = g_mkDevice.colourDepthIs16 ? GFX_FMT_R5G6B5 : GFX_FMT_A8R8G8B8;
    *out = nullptr;
    GfxResult r = D3dxCreateTextureFromFileEx(g_pD3DDevice, file, 0, 0, 1, 0, format, GFX_POOL_MANAGED,
                                              D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, out);
    if (r == GFX_OK && *out)
        return 1;
    *out = nullptr;
    char text[300];
    snprintf(text, sizeof(text), "Cannot create texture. %s", file);
    AppFail(text);
    return 0;
}

void SetupSceneLights()
{
    MKAmbientSetWord(0xFFC0C0C0);
    const float r = 1.0f / std::sqrt(2.0f);
    MKLight &a = g_mkLights[0];
    memset(&a, 0, sizeof(a));
    a.type = MK_LIGHT_DIRECTIONAL;
    a.range = 1000.0f;
    a.position[1] = 1000.0f;
    a.position[2] = -1000.0f;
    a.direction[1] = r;
    a.direction[2] = r;
    a.colour[0] = a.colour[1] = a.colour[2] = 0.5f;
    g_mkLightCount = 1;
    if (gApp.settings.quality != GRAPH_QUALITY_LOW) {
        MKLight &b = g_mkLights[1];
        memset(&b, 0, sizeof(b));
        b.type = MK_LIGHT_DIRECTIONAL;
        b.range = 1000.0f;
        b.position[0] = 1000.0f;
        b.position[2] = -1000.0f;
        b.direction[1] = -r;
        b.direction[2] = r;
        b.colour[0] = b.colour[1] = b.colour[2] = 0.2f;
        g_mkLightCount = 2;
    }
    MKLightsUpdateAlways();
}

// ---- callbacks ------------------------------------------------------------------------------------

int ReleaseDeviceResources()
{
    WorldScenery &scenery = GetWorldScenery();
    scenery.TerrainReleaseBuffers();
    ReleaseScenicBatches();
    ReleaseRakeBatches();
    GetWorldTrack().ReleaseTrackMeshes();
    MKDeviceLostStub();
    scenery.ReleaseTableBuffers();
    GetWorldTrack().ReleaseAllFlexBuffers();
    GetWorldUi().ReleaseReflectionTargets();
    return 1;
}

int RestoreDeviceResources()
{
    WorldScenery &scenery = GetWorldScenery();
    GetWorldUi().CreateReflectionTargets();
    BuildTrackTemplates();
    MKDeviceRestoredStub();
    scenery.CreateTableBuffers();
    scenery.TerrainCreateBuffers();
    scenery.TerrainRebuildWithTable();
    scenery.TerrainRebuild();
    return 1;
}

static void ClearModelInfo(int handle, const char *)
{
    ClearModelInfoEntry(handle);
}

static void ReleaseModelInfo(int handle)
{
    ReleaseModelExtra(handle);
}

// ---- hooks ----------------------------------------------------------------------------------------

int AppInit()
{
    MKModelTableInit(kWorldModelsMax);
    MKSetMaxDeferredItems(4096);
    MKTextureSetSharing(0);
    MKSetAutoAnimate(0);
    MKTexturesReset();
    MKClearViews();
    MKSetModelLoadedHook(ClearModelInfo);
    MKSetModelFreedHook(ReleaseModelInfo);
    MKParticlesInit();
    gApp.fonts[0] = MKFontLoad("fonts\\yellow000.fmp");
    gApp.fonts[1] = MKFontLoad("fonts\\smallwhite000.fmp");
    gApp.fonts[2] = MKFontLoad("fonts\\gray000.fmp");
    WorldSceneBlocksInstall();
    MKSceneRegisterBlock(MKSceneTag("DAT"), ReadStockRigBlock, 1);
    WorldUi &ui = GetWorldUi();
    gApp.picker = ui.CreatePicker();
    ui.CreateReflectionTargets();
    gApp.created = 0;
    gApp.startupStep = 0;
    MKSetDeviceCallbacks(ReleaseDeviceResources, RestoreDeviceResources, nullptr);
    // The terrain and table draws take their paths without stencil passes.
    g_mkDevice.stencilOff = 1;
    // The cursors are made here, once the window has started SDL's video.
    SystemCursor(0);
    return 1;
}

uint32_t PickMaskForMode(uint32_t mode, uint32_t helpOpen)
{
    if (helpOpen)
        return 0;
    switch (mode) {
        case WORLD_TERRAFORMING:
            return PICK_TERRAIN;
        case WORLD_PLACE_FURNITURE:
            return PICK_TERRAIN | PICK_SCENICS;
        case WORLD_TRAIN_MANAGER:
        case WORLD_DYNACOR:
            return PICK_RAKES | PICK_TRACK;
        case WORLD_TRACK_LAYING:
            return PICK_TRACK | PICK_TERRAIN;
        default:
            return 0;
    }
}

uint32_t UsesTableCamera(uint32_t mode, uint32_t viewWord, uint32_t furnitureOverhead)
{
    return (mode == WORLD_TRACK_LAYING && viewWord == WORLD_TRACK_LAYING) ||
           (mode == WORLD_PLACE_FURNITURE && furnitureOverhead);
}

/** A test's slow machine: CMX2_FRAME_DELAY_MS stretches every frame by that many milliseconds, so that the input of
 *  several frames' time comes to one frame, as on a loaded machine. Unset, no delay. */
static uint64_t TestFrameDelayMicroseconds()
{
    static const uint64_t delay = [] {
        const char *ms = std::getenv("CMX2_FRAME_DELAY_MS");
        const long value = ms ? std::strtol(ms, nullptr, 10) : 0;
        return value > 0 && value <= 10000 ? (uint64_t)value * 1000u : (uint64_t)0;
    }();
    return delay;
}

int AppUpdate(float factor)
{
    if (gApp.exitStatus)
        return 0;
    uint64_t t0 = ReadPerformanceCounter();
    gApp.frameFactor = factor;
    WorldUi &ui = GetWorldUi();
    if (!gApp.world) {
        // The splash loads once; the creation frame draws nothing of it.
        if (!gApp.splashTexture) {
            if (!LoadTextureOrFail(kSplashFile, &gApp.splashTexture))
                return 0;
            gApp.splashHandle = MKTextureRegister(gApp.splashTexture);
        }
        gApp.updateTime = ReadPerformanceCounter() - t0;
        return 1;
    }
    if (TestFrameDelayMicroseconds())
        PlatSleepMicroseconds(TestFrameDelayMicroseconds());
    WorldUpdate(gApp.world);
    UpdatePointerAndKeyboard();
    World *w = gApp.world;
    const UiAnswers asked = AskUi();
    ui.PickUnderPointer(gApp.picker, PickMaskForMode(w->mode, asked.helpIsOpen));
    ReadWorldInput();
    ui.CameraApply(CameraInUse(w));
    // What a click would do where the pointer now is, with the camera the next frame's click sees.
    AimTrainPreview(w, gApp.input, asked);
    AimFurniturePreview(w, gApp.input, asked);
    gApp.updateTime = ReadPerformanceCounter() - t0;
    return 1;
}

int AppPreRender()
{
    if (gApp.world && gApp.settings.reflections)
        GetWorldUi().RenderReflection();
    return 1;
}

/** Frame 2: every railway object, in the order the later ones rely on. */
static void CreateRailway()
{
    WorldUi &ui = GetWorldUi();
    WorldScenery &scenery = GetWorldScenery();
    WorldTrains &trains = GetWorldTrains();
    PushBusyCursor();
    gApp.terraformTool = scenery.CreateTerraformTool();
    gApp.world = WorldCreate();
    if (!gApp.world) {
        AppFail("Cannot create the world.");
        PopBusyCursor();
        return;
    }
    GetWorldTrack().LoadTrackAssets();
    ClearLayout();
    scenery.InitScenics();
    trains.LoadStockCatalogue(0);
    trains.ClearAllRakes();
    scenery.TerrainInit(32, 32, 17.65625f);
    gApp.tunnels = scenery.CreateTunnelSet();
    gApp.hud = ui.CreateHud();
    TableScreenInit();
    gApp.pointer = ui.CreatePointer();
    SetupSceneLights();
    ui.PointerSetVisible(gApp.pointer, true);
    ui.HudBuild(gApp.hud);
    LoadTableModel();
    MKModelSetSharing(1);
    LoadRoomScenes(gApp.world);
    MKModelSetSharing(0);
    WorldSetMode(gApp.world, WORLD_FRONTEND);
    if (gApp.settings.reflections && !(g_mkDevice.caps.textureCaps & GFX_PTEXTURECAPS_PROJECTED))
        gApp.settings.reflections = 0;
    for (uint32_t i = 0; i < kWorldUserCameras; i++)
        gApp.cameras[i] = ui.CreateCamera();
    gApp.tableCamera = ui.CreateCamera();
    ui.CameraSetMode(gApp.tableCamera, 1);
    gApp.currentCamera = 0;
    ui.CamerasPlaceForTable();
    MKSRand(3);
    MKSoundSetMasterVolume(32767);
    gApp.created = 1;
    LayoutMarkUnchanged(); // the starting layout: nothing of it is unsaved work
    trains.ReleaseTrainSounds();
    trains.StopAllTrainSounds();
    if (sSettingsNotRead[0])
        MessageWindowShow(sSettingsNotRead);
    PopBusyCursor();
}

/** The desktop's opener of the maker's page while it runs; 0 when none does. */
static int sWebPageOpener;
/** When the opener was started (counter time). */
static uint64_t sWebPageOpenerStart;
/** How long the opener may take to say that it failed: one running longer is waiting on the browser it started,
 *  or hangs. */
static constexpr uint64_t kWebPageOpenerTime = 10 * PLAT_COUNTER_FREQUENCY;

/** Opens the maker's web page in the desktop's browser through xdg-open; the address is fixed. */
static void OpenWebPage()
{
    if (sWebPageOpener)
        return; // the page is being opened already
    const std::string address = std::string("https://") + kMakerWebAddress;
    const char *const argv[] = {"xdg-open", address.c_str(), nullptr};
    sWebPageOpenerStart = PlatCounterNow();
    if (!PlatSpawn(argv, &sWebPageOpener)) {
        sWebPageOpener = 0;
        ShoppingWebPageNotOpened("xdg-open could not be run");
    }
}

/** Ends an opener that still runs: what it started, a browser, runs on until the program ends. */
static void EndWebPageOpener()
{
    PlatSpawnEnd(sWebPageOpener);
    sWebPageOpener = 0;
}

/** Says so when the opener has ended without opening the page (it finds no browser, say). An opener still running
 *  after its time is taken to have opened the page (xdg-open may wait on the browser it started until that ends):
 *  it is ended, so that nothing of it comes long after on top of whatever the user does then. */
static void WatchWebPageOpener()
{
    int status = 0;
    if (!sWebPageOpener)
        return;
    if (PlatSpawnEnded(sWebPageOpener, &status)) {
        sWebPageOpener = 0;
        char why[64];
        std::snprintf(why, sizeof why, status < 0 ? "xdg-open was ended by a signal" : "xdg-open ended with status %d",
                      status);
        if (status != 0)
            ShoppingWebPageNotOpened(why);
        else
            ShoppingWebPageOpened();
    } else if (PlatCounterNow() - sWebPageOpenerStart > kWebPageOpenerTime) {
        MKPrintf(3, "xdg-open still ran after %llu s: ended; a browser it started runs on until the program ends\n",
                 (unsigned long long)(kWebPageOpenerTime / PLAT_COUNTER_FREQUENCY));
        EndWebPageOpener();
        ShoppingWebPageOpened();
    }
}

static int PollVideoSkip()
{
    MKKeyboardRead();
    return MKKeyState[PLAT_KEY_RETURN];
}

int AppRenderView(int)
{
    if (!gApp.world) {
        if (gApp.startupStep == 0) {
            MKDrawSpriteSimple(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, gApp.splashHandle, 0xFFFFFFFF, 0);
            gApp.startupStep = 1;
        } else {
            CreateRailway();
        }
    } else if (gApp.startupStep == 1) {
        // The intro is offered from the data folder only; the engine's player returns at once.
        if (!gApp.settings.skipIntro) {
            uint32_t opened = MKSFileOpen("video\\intro.wmv");
            if (opened) {
                MKSFileClose();
                MKPlayVideo("video\\intro.wmv", PollVideoSkip, 640, 480);
            }
        }
        gApp.startupStep = 0;
    } else {
        SetDefaultRenderStates();
        SetupEngineLights();
        WorldRender(gApp.world);
    }
    if (gApp.webPageRequest) {
        gApp.webPageRequest = 0;
        OpenWebPage();
    }
    WatchWebPageOpener();
    PrintPoll();
    return 1;
}

int AppRenderOverlay()
{
    return 1;
}

/** Frees an object of the program through its release function, if there is one, and empties its slot. */
template <class T, class Release>
static void ReleaseSlot(T *&slot, Release release)
{
    if (slot)
        release(slot);
    slot = nullptr;
}

int AppShutdown()
{
    // A print still on its way is given up: its program is killed and its thread ends before the screens go. An
    // opener of the web page still running is ended too, so that no child is left behind.
    PrintStopSending();
    EndWebPageOpener();
    WorldUi &ui = GetWorldUi();
    WorldScenery &scenery = GetWorldScenery();
    ReleaseSlot(gApp.hud, [&ui](Hud *hud) { ui.ReleaseHud(hud); });
    ReleaseSlot(gApp.world, WorldDestroy);
    ReleaseSlot(gApp.pointer, [&ui](Pointer *pointer) { ui.ReleasePointer(pointer); });
    ReleaseSlot(gApp.picker, [&ui](Picker *picker) { ui.ReleasePicker(picker); });
    for (uint32_t i = 0; i < kWorldUserCameras; i++)
        ReleaseSlot(gApp.cameras[i], [&ui](UserCamera *camera) { ui.ReleaseCamera(camera); });
    ReleaseSlot(gApp.tableCamera, [&ui](UserCamera *camera) { ui.ReleaseCamera(camera); });
    ReleaseSlot(gApp.tunnels, [&scenery](TunnelSet *tunnels) { scenery.ReleaseTunnelSet(tunnels); });
    ReleaseSlot(gApp.terraformTool, [&scenery](TerraformTool *tool) { scenery.ReleaseTerraformTool(tool); });
    ReleaseDeviceResources();
    if (gApp.splashTexture)
        gApp.splashTexture->Release();
    gApp.splashTexture = nullptr;
    FreeCursors();
    return 1;
}

void AppMouseLeftWindow()
{
    if (gApp.pointer)
        GetWorldUi().PointerOnLeftWindow(gApp.pointer);
}

void AppSetMouseOutside(int outside)
{
    if (gApp.pointer)
        GetWorldUi().PointerSetOutside(gApp.pointer, outside != 0);
}

void InstallRailwayProgram()
{
    static const MKAppHooks hooks = {ReadSettings,      AppInit,          AppUpdate,   AppPreRender,
                                     AppRenderView,     AppRenderOverlay, AppShutdown, AppMouseLeftWindow,
                                     AppSetMouseOutside};
    MKSetAppHooks(&hooks);
    // Set before the engine runs: a start-up refused before the settings are read speaks under this title too.
    MKWindowTitle = "Corvell Vazarev";
    MKRenderInstall();
    MKSceneLayerInstall();
    MKSkinInstall();
    InstallWorldNeighbours();
    InstallPointerAndPicker();
    InstallUserCameras();
    SetWorldUi(&LocalWorldUi());
}
