/** @file world_records.cpp Defaults of the World's seam into the user interface: no HUD and nothing under the
 *  pointer. */
#include "railway/world/world_ui_seam.h"

#include "engine/render/mk_camera.h"

// Fills a table of function pointers with handlers that do nothing or report nothing, so a caller
// can go through any entry without first checking that an implementation was installed. UiDefaults
// builds the table by value, and both the initial sUi and ResetWorldUiSeam take their contents
// from it. Callers reach the single shared table through GetWorldUiSeam and may replace entries in
// place. The camera entry is the exception to doing nothing: it still gives the engine a fixed
// view.
static void Nothing() {}
static uint32_t Zero() { return 0; }
static void NoKind(uint32_t) {}

// ---- pointer, picker, HUD and cameras -------------------------------------------------------------

static Pointer *NoPointer() { return nullptr; }
static void PointerNothing(Pointer *) {}
static void PointerFlag(Pointer *, uint32_t) {}
static uint32_t NoButton(Pointer *, uint32_t) { return 0; }
static uint32_t PointerZero(Pointer *) { return 0; }
static int64_t PointerAt(Pointer *) { return 0; }
static Picker *NoPicker() { return nullptr; }
static void PickerNothing(Picker *) {}
static void PickerMask(Picker *, uint32_t) {}
static uint32_t NoTerrainPoint(Picker *, Vector4 &) { return 0; }
// Returns -1 because zero could be read as a valid index.
static int32_t NothingPicked(Picker *) { return -1; }
// Both outputs are written even though the result is 0, so a caller that ignores the result reads
// -1 and not an uninitialised value.
static uint32_t NoVehicle(Picker *, int32_t &rake, int32_t &vehicle)
{
    rake = -1;
    vehicle = -1;
    return 0;
}
static uint32_t NoViewPoint(Vector4 &) { return 0; }
static Hud *NoHud() { return nullptr; }
static void HudNothing(Hud *) {}
static uint32_t HudZero(Hud *) { return 0; }
static void NoPanelVisible(Hud *, uint32_t, uint32_t) {}
static uint32_t PanelHidden(Hud *, uint32_t) { return 0; }
static void NoShowPanel(Hud *, uint32_t) {}
static void NoQuestion(Hud *, uint32_t, const char *, UiQuestionHandler, UiQuestionHandler) {}
static void NoSave(Hud *, const char *) {}
static void NoTip(Hud *, uint32_t, const char *) {}
static UserCamera *NoCamera() { return nullptr; }
static void CameraNothing(UserCamera *) {}
static void CameraMode(UserCamera *, uint32_t) {}
// Ignores its argument, which is null when it came from NoCamera.
static void EngineCamera(UserCamera *) { PlaceDefaultCamera(); }
static void CameraMove(UserCamera *, const Vector4 &, const Vector4 &) {}
static void CameraVehicle(UserCamera *, uint32_t, uint32_t) {}

void PlaceDefaultCamera()
{
    // A new user camera stands at (0, 200, -130) looking along (0, -cos 25, sin 25) degrees.
    const Vector4 eye = {0.0f, 200.0f, -130.0f, 1.0f};
    // The offsets are cos 25 = 0.9063078 and sin 25 = 0.4226183, so the target is about (0,
    // 199.094, -129.577), one unit from the eye.
    const Vector4 target = {0.0f, 200.0f - 0.9063078f, -130.0f + 0.4226183f, 1.0f};
    MKSetCameraLookAt(&eye, &target);
}

static WorldUiSeam UiDefaults()
{
    WorldUiSeam s;
    s.createPointer = NoPointer;
    s.releasePointer = PointerNothing;
    s.pointerUpdate = PointerNothing;
    s.pointerDraw = PointerNothing;
    s.pointerSetVisible = PointerFlag;
    s.pointerOnLeftWindow = PointerNothing;
    s.pointerSetOutside = PointerFlag;
    s.buttonHeld = NoButton;
    s.buttonPressed = NoButton;
    s.doubleClicked = PointerZero;
    s.pointerX = PointerAt;
    s.pointerY = PointerAt;
    s.moveX = PointerAt;
    s.moveY = PointerAt;
    s.pointerMoved = PointerZero;
    s.createPicker = NoPicker;
    s.releasePicker = PickerNothing;
    s.setPickMask = PickerMask;
    s.pickUnderPointer = PickerNothing;
    s.terrainPoint = NoTerrainPoint;
    s.trackPiece = NothingPicked;
    s.openEnd = NothingPicked;
    s.scenic = NothingPicked;
    s.rake = NoVehicle;
    s.decouple = NoVehicle;
    s.viewTerrainPoint = NoViewPoint;
    s.createHud = NoHud;
    s.releaseHud = HudNothing;
    s.hudBuild = HudNothing;
    s.hudHoldsPointer = HudZero;
    s.hudMessagePanel = HudZero;
    s.setPanelVisible = NoPanelVisible;
    s.panelVisible = PanelHidden;
    s.showPanel = NoShowPanel;
    s.setQuestion = NoQuestion;
    s.showTip = NoTip;
    s.clearSaveField = HudNothing;
    s.saveHook = NoSave;
    s.hudDraw = HudNothing;
    s.setTooltipsEnabled = NoKind;
    s.helpIsOpen = Zero;
    s.createCamera = NoCamera;
    s.releaseCamera = CameraNothing;
    s.cameraSetMode = CameraMode;
    s.cameraApply = EngineCamera;
    s.cameraUpdate = CameraMove;
    s.cameraFollow = CameraVehicle;
    s.cameraWatch = CameraVehicle;
    s.cameraFrameNewTable = CameraNothing;
    s.cameraAimAtStart = CameraNothing;
    s.trainManagerEditRake = NoKind;
    s.trainManagerClearBuilder = Nothing;
    s.controlCoupleDone = Nothing;
    s.controlDecoupleDone = Nothing;
    s.controlModeButtonsReset = Nothing;
    s.createReflectionTargets = Nothing;
    s.releaseReflectionTargets = Nothing;
    s.renderReflection = Nothing;
    return s;
}

static WorldUiSeam sUi = UiDefaults();

// The reference is to the live table, so an entry assigned through it takes effect for every later
// call, and it stays valid across a reset.
WorldUiSeam &GetWorldUiSeam()
{
    return sUi;
}

// Replaces every installed entry at once. Release the pointer, picker, HUD and camera beforehand,
// because afterwards the release entries do nothing.
void ResetWorldUiSeam()
{
    sUi = UiDefaults();
}
