/** @file front_screens.cpp The screen layer's dispatch over the screen table, the front screens' hooks and their
 *  start-up. The front screens have their files: mode_select_screen.cpp, main_menu_screen.cpp and
 *  location_screen.cpp. */
#include "railway/world/screens/front_screens_internal.h"

#include "engine/core/mk_main.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_pick.h"
#include "railway/world/hud.h"
#include "railway/world/layout_changes.h"
#include "railway/world/picker.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui.h"

namespace {

void Nothing()
{}
void NoInput(const WorldInput &)
{}
bool NoTooltip()
{
    return false;
}
void NoMode(uint32_t)
{}
uint32_t ModeZero()
{
    return 0;
}
uint32_t Closed()
{
    return 0;
}
int32_t NoPiece()
{
    return -1;
}
int32_t NoNumber(int32_t)
{
    return 0;
}
void NoText(const char *, float, float, float)
{}
bool Fails()
{
    return false;
}
bool FailsNamed(const char *)
{
    return false;
}
void NoList(LayoutFileList &list)
{
    list.fileCount = list.rowCount = 0;
}
void NoName(const char *)
{}
void NoNotice(const char *)
{}

/** Without a World the room is the one the location screen chose last. */
uint32_t ChosenRoom()
{
    return LocationRoom(GetLocationIndex());
}

FrontScreenHooks DefaultHooks()
{
    FrontScreenHooks h;
    h.setWorldMode = NoMode;
    h.worldMode = ModeZero;
    h.setRoom = NoMode;
    h.currentRoom = ChosenRoom;
    h.resetLayout = Nothing;
    h.quit = Nothing;
    h.resetCameras = Nothing;
    h.leaveTableScreen = Nothing;
    h.shoppingCountAll = Nothing;
    h.infoWindowOpen = Closed;
    h.infoWindowUpdate = Nothing;
    h.infoWindowDraw = Nothing;
    h.messageWindowOpen = Closed;
    h.messageWindowUpdate = Nothing;
    h.messageWindowDraw = Nothing;
    h.trackMessageOpen = Closed;
    h.trackScreenUpdate = Nothing;
    h.trackScreenDraw = Nothing;
    h.pickedTrackPiece = NoPiece;
    h.trackCatalogueNumber = NoNumber;
    h.drawWrappedText = NoText;
    h.layoutSave = Fails;
    h.layoutLoad = FailsNamed;
    h.layoutDelete = FailsNamed;
    h.layoutExists = Fails;
    h.layoutNameRefused = Fails;
    h.layoutChanged = Fails;
    h.layoutListFiles = NoList;
    h.setLayoutName = NoName;
    h.showNotice = NoNotice;
    return h;
}

} // namespace

FrontScreenHooks gFrontHooks = DefaultHooks();
ScreenModeState gScreenModeState;

namespace {
/** The screens in mode order; this file fills the first two, the owners of the others theirs. */
const ScreenEntry kDefaultScreens[kScreenModes] = {
    {"MAINMENU", 0, MainMenuUpdate, MainMenuDraw, MainMenuTooltips},
    {"LOCATION", 0, LocationScreenUpdate, LocationScreenDraw, LocationScreenTooltips},
    {"TABLE", 10, NoInput, Nothing, NoTooltip},
    {"LANDSCAPE", 1, NoInput, Nothing, NoTooltip},
    {"TRACKLAY", 6, NoInput, Nothing, NoTooltip},
    {"FURNITURE", 4, NoInput, Nothing, NoTooltip},
    {"TRAIN", 5, NoInput, Nothing, NoTooltip},
    {"CONTROL", 11, NoInput, Nothing, NoTooltip},
    {"SHOPPING CART", 0, NoInput, Nothing, NoTooltip},
};

ScreenEntry sScreenTable[kScreenModes] = {
    kDefaultScreens[0], kDefaultScreens[1], kDefaultScreens[2], kDefaultScreens[3], kDefaultScreens[4],
    kDefaultScreens[5], kDefaultScreens[6], kDefaultScreens[7], kDefaultScreens[8],
};

} // namespace

FrontScreenHooks &GetFrontScreenHooks()
{
    return gFrontHooks;
}

ScreenEntry *GetScreenTable()
{
    return sScreenTable;
}

void ResetFrontScreenHooks()
{
    MKSetCloseHook(nullptr);
    gFrontHooks = DefaultHooks();
    for (int i = 0; i < kScreenModes; i++)
        sScreenTable[i] = kDefaultScreens[i];
}

int32_t GetScreenMode()
{
    return gScreenModeState.mode;
}

const char *HelpFileOfScreen(int32_t screenMode)
{
    static const char *const kScreenHelp[kScreenModes] = {
        "help\\MainMenu.txt", "help\\Location.txt", "help\\Baseboard.txt", "help\\Terrain.txt",  "help\\Track.txt",
        "help\\Scenics.txt",  "help\\Train.txt",    "help\\Control.txt",   "help\\Shopping.txt",
    };
    return screenMode >= 0 && screenMode < kScreenModes ? kScreenHelp[screenMode] : nullptr;
}

const char *CurrentScreenHelpFile()
{
    return HelpFileOfScreen(GetScreenMode());
}
bool ControlScreenChosen()
{
    return GetCameraShared().controlScreen != 0;
}

void FrontScreensRelease()
{
    ModeSelectRelease();
    MainMenuRelease();
    LocationScreenRelease();
    gScreenModeState = ScreenModeState();
    SetCameraControlScreen(0);
}

/* ---- The screen-mode dispatch ---- */

void ScreenModeUpdate(const WorldInput &in)
{
    if (gFrontHooks.infoWindowOpen()) {
        gUiInput.overControl = 1;
        gFrontHooks.infoWindowUpdate();
        return;
    }
    if (gFrontHooks.messageWindowOpen()) {
        gUiInput.overControl = 1;
        gFrontHooks.messageWindowUpdate();
        return;
    }
    if (gFrontHooks.trackMessageOpen()) {
        gUiInput.overControl = 1;
        gFrontHooks.trackScreenUpdate();
        return;
    }
    gUiInput.overControl = 0;
    UiWindow *const bar = ModeSelectWindow();
    if (!bar)
        return;
    if (gScreenModeState.mode >= 0 && gScreenModeState.mode < kScreenModes)
        sScreenTable[gScreenModeState.mode].update(in);
    bar->Update();
    // The train screens say what a click in the view would do beside the pointer at once (DrawTrainClickAim).
    float h = UiScreenHeight();
    if (gUiInput.y > 64.0f * h / 480.0f && gUiInput.y < 430.0f * h / 480.0f &&
        gScreenModeState.mode == SCREEN_TRACK_LAYING)
        ShowTrackPieceTooltip();
}

void ScreenModeDraw()
{
    bool info = gFrontHooks.infoWindowOpen() != 0;
    if (info)
        gFrontHooks.infoWindowDraw();
    if (gFrontHooks.messageWindowOpen()) {
        gFrontHooks.messageWindowDraw();
        return;
    }
    if (gFrontHooks.trackMessageOpen()) {
        gFrontHooks.trackScreenDraw();
        return;
    }
    UiWindow *const bar = ModeSelectWindow();
    if (!bar)
        return;
    bar->Render(kWindowColour);
    bool shown = gScreenModeState.mode >= 0 && gScreenModeState.mode < kScreenModes;
    if (shown)
        sScreenTable[gScreenModeState.mode].draw();
    if (info)
        return;
    if (shown)
        gScreenModeState.tooltipShown = sScreenTable[gScreenModeState.mode].tooltips();
    if (!gScreenModeState.tooltipShown)
        bar->RenderTooltip();
}

namespace {

void ApplyWorldMode(uint32_t mode)
{
    if (gApp.world)
        WorldSetMode(gApp.world, mode);
}
uint32_t CurrentWorldMode()
{
    return gApp.world ? gApp.world->mode : 0;
}
void Room(uint32_t room)
{
    if (gApp.world)
        SetRoom(gApp.world, room);
}
void Quit()
{
    QuitApplication(0);
}
void Notice(const char *text)
{
    ShowNotice(text);
}
/** After a load: rakes on changed track go, the table and terrain are rebuilt from what was loaded, and a numbered
 *  camera the layout left looking at nothing on its table (a file without cameras, or views of another table) is
 *  placed for the table. */
void AfterLoad()
{
    ClearRakesIfTrackChanged();
    GetWorldScenery().TerrainRebuildWithTable();
    GetWorldUi().CamerasPlaceThoseOffTheTable();
}
uint32_t CurrentRoom()
{
    return gApp.world ? gApp.world->room : 0;
}
uint32_t RoomLoaded(uint32_t room)
{
    return gApp.world && room < kWorldRoomCount && gApp.world->roomScenes[room] ? 1 : 0;
}
int32_t PickedPiece()
{
    return gApp.picker ? gApp.picker->GetTrackPiece() : -1;
}
int32_t PieceCatalogueNumber(int32_t piece)
{
    return (int32_t)PickedPieceCatalogueNumber(piece);
}
/** NEW: an empty layout on the same table, whose numbered cameras are placed for that table as for a new one (the
 *  last layout's views were of its track); nothing of it is unsaved work yet. */
void NewLayout()
{
    ResetLayout();
    GetWorldUi().CamerasPlaceForTable();
    LayoutMarkUnchanged();
}
/** A layout saved or loaded is the one the QUIT, LOAD and NEW questions measure changes from. */
bool SaveAndMark()
{
    if (!LayoutSave())
        return false;
    LayoutMarkUnchanged();
    return true;
}
bool LoadAndMark(const char *fileName)
{
    if (!LayoutLoad(fileName))
        return false;
    LayoutMarkUnchanged();
    return true;
}

} // namespace

bool AskBeforeWindowClose()
{
    if (!gFrontHooks.layoutChanged() || !ConfirmWindow())
        return false;
    MainMenuAskQuit();
    return true;
}

void InstallFrontScreens()
{
    MKSetCloseHook(AskBeforeWindowClose);
    FrontScreenHooks &h = gFrontHooks;
    h.setWorldMode = ApplyWorldMode;
    h.worldMode = CurrentWorldMode;
    h.setRoom = Room;
    h.currentRoom = CurrentRoom;
    h.resetLayout = NewLayout;
    h.quit = Quit;
    h.resetCameras = SetUpRoomCameras;
    h.layoutSave = SaveAndMark;
    h.layoutLoad = LoadAndMark;
    h.layoutDelete = LayoutDelete;
    h.layoutExists = LayoutExists;
    h.layoutNameRefused = LayoutNameRefused;
    h.layoutChanged = LayoutChangedSinceSave;
    h.layoutListFiles = LayoutListFiles;
    h.setLayoutName = SetLayoutName;
    h.showNotice = Notice;
    h.pickedTrackPiece = PickedPiece;
    h.trackCatalogueNumber = PieceCatalogueNumber;
    LayoutWorldHooks &layout = GetLayoutWorldHooks();
    layout.resetLayout = ResetLayout;
    layout.afterLoad = AfterLoad;
    layout.currentRoom = CurrentRoom;
    layout.roomLoaded = RoomLoaded;
    layout.setRoom = Room;
    HudScreenHooks &hud = GetHudScreenHooks();
    hud.build[HUD_SCREEN_MODE_BAR] = ModeSelectBuild;
    hud.build[HUD_SCREEN_MAIN_MENU] = MainMenuBuild;
    hud.build[HUD_SCREEN_LOCATION] = LocationScreenBuild;
    hud.screenModeUpdate = ScreenModeUpdate;
    hud.screenModeDraw = ScreenModeDraw;
}
