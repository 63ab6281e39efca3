/** @file world_ui.h How the World reaches the pointer, the picker, the HUD, its train screens and the user cameras:
 *  one interface, its do-nothing base and the one in use. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/world/ui/camera_pad.h"

class Hud;
class Pointer;
class Picker;
class UserCamera;
struct WorldInput;

/** Pointer buttons. */
enum : uint32_t {
    UI_BUTTON_LEFT = 0,
    UI_BUTTON_RIGHT = 1,
};

/** Picker mask bits. */
enum : uint32_t {
    PICK_TERRAIN = 1,
    PICK_RAKES = 2,
    PICK_TRACK = 4,
    PICK_SCENICS = 8,
};

/** A quit or save question's button handler. */
typedef void (*UiQuestionHandler)(uint32_t code);

/**
 * The pointer, the picker, the HUD, its train screens and the cameras are built on the World; the World reaches
 * them only through this interface. Every entry taking an object accepts null. The program's user interface is
 * WorldUiLocal (world_ui_local.h); tests derive from NoWorldUi and replace what they watch.
 */
class WorldUi {
public:
    virtual ~WorldUi() = default;

    virtual Pointer *CreatePointer() = 0;
    virtual void ReleasePointer(Pointer *pointer) = 0; ///< releases its device objects and frees it
    virtual void PointerUpdate(Pointer *pointer) = 0;  ///< once a frame from the window's mouse messages
    virtual void PointerDraw(Pointer *pointer) = 0;
    virtual void PointerSetVisible(Pointer *pointer, bool visible) = 0; ///< also sets its drawn flag
    virtual void PointerOnLeftWindow(Pointer *pointer) = 0;
    virtual void PointerSetOutside(Pointer *pointer, bool outside) = 0;

    virtual Picker *CreatePicker() = 0;
    virtual void ReleasePicker(Picker *picker) = 0;
    /** Fills the picker with what lies under the pointer, looking only for the kinds in the mask (PICK_*). */
    virtual void PickUnderPointer(Picker *picker, uint32_t mask) = 0;
    /** Writes the pointer's position, buttons and wheel and the picker's last pick into the frame's input; a null
     *  pointer or picker leaves its part as it was. */
    virtual void ReadInput(Pointer *pointer, Picker *picker, WorldInput &out) = 0;
    /** Whether the terrain shows through the view's middle, two thirds down, and where. */
    virtual bool ViewTerrainPoint(Vector4 &out) = 0;

    virtual Hud *CreateHud() = 0;
    virtual void ReleaseHud(Hud *hud) = 0;
    virtual void HudBuild(Hud *hud) = 0;        ///< builds every screen
    virtual bool HudHoldsPointer(Hud *hud) = 0; ///< whether the pointer is over a control
    virtual bool HudMessagePanel(Hud *hud) = 0; ///< whether the message panel is asked for
    virtual void SetPanelVisible(Hud *hud, uint32_t panel, bool visible) = 0;
    virtual bool PanelVisible(Hud *hud, uint32_t panel) = 0; ///< whether the panel shows
    virtual void ShowPanel(Hud *hud, uint32_t panel) = 0;
    /** Sets a question panel's message and its two button handlers (quit 30, save 29); the save question starts
     *  with its text field empty. */
    virtual void SetQuestion(Hud *hud, uint32_t panel, const char *message, UiQuestionHandler first,
                             UiQuestionHandler second) = 0;
    /** Shows the tip container of a panel with the caption; null hides it and clears the caption. */
    virtual void ShowTip(Hud *hud, uint32_t panel, const char *caption) = 0;
    virtual void SaveHook(Hud *hud, const char *name) = 0;    ///< the HUD's save hook
    virtual void HudDraw(Hud *hud, const WorldInput &in) = 0; ///< the screens take the input and draw here
    virtual void SetTooltipsEnabled(bool enabled) = 0;
    virtual bool HelpIsOpen() = 0;     ///< whether the help pages are open
    virtual bool TextBeingTyped() = 0; ///< whether a text entry takes the keys: they are no commands

    virtual UserCamera *CreateCamera() = 0;
    virtual void ReleaseCamera(UserCamera *camera) = 0;
    virtual void CameraSetMode(UserCamera *camera, uint32_t mode) = 0;
    virtual void CameraApply(UserCamera *camera) = 0; ///< places the engine camera
    virtual void CameraUpdate(UserCamera *camera, const Vector4 &move, const Vector4 &rotation) = 0;
    /** One frame of a camera pad's drag (pixels). The zoom heads for the track's work where keepWork is set and the
     *  work is in view, else for what the view shows in its middle. */
    virtual void CameraSteer(UserCamera *camera, CameraPad pad, float dx, float dy, bool keepWork) = 0;
    /** Multiplies the distance to what the view shows at a point (back-buffer pixels) by a factor. */
    virtual void CameraZoomAt(UserCamera *camera, float factor, float x, float y) = 0;
    /** The way home: frames the table, or the work chosen in the World's mode (selected track, a chosen item). */
    virtual void CameraHome(UserCamera *camera) = 0;
    virtual void CameraFollow(UserCamera *camera, uint32_t rake, uint32_t vehicle) = 0; ///< mode 2
    virtual void CameraWatch(UserCamera *camera, uint32_t rake, uint32_t vehicle) = 0;  ///< mode 3
    /** An overhead camera frames the table when its outlines changed since it last did. */
    virtual void CameraFrameNewTable(UserCamera *camera) = 0;
    /** The numbered cameras of a new layout or a new table: each placed to look at the table, and kept as home. */
    virtual void CamerasPlaceForTable() = 0;
    /** After a load: the numbered cameras whose view shows nothing to work on are placed as for a new table. */
    virtual void CamerasPlaceThoseOffTheTable() = 0;

    virtual void TrainManagerEditRake(uint32_t rake) = 0; ///< copies the rake into the builder, sub-state 4
    virtual void TrainManagerClearBuilder() = 0;          ///< empties the built-train slots
    virtual void ControlCoupleDone() = 0;                 ///< the follow-camera button's resting look
    virtual void ControlDecoupleDone() = 0;               ///< the watch-camera button's resting look
    virtual void ControlModeButtonsReset() = 0;           ///< camera buttons' normal look, the current one chosen
    /** Tells on the Train Manager's status line what the last click in the view did, or why it did nothing. */
    virtual void TrainManagerStatus(const char *text) = 0;

    virtual void CreateReflectionTargets() = 0;
    virtual void ReleaseReflectionTargets() = 0;
    virtual void RenderReflection() = 0;
};

/** Places the engine camera where a newly made user camera looks. */
void PlaceDefaultCamera();

/** "None": no objects are made, the frame's input is left as it is, there is no HUD, and applying a
 *  camera places the engine camera where a new user camera looks. The World uses it until the program sets its
 *  own user interface; tests derive from it. */
class NoWorldUi : public WorldUi {
public:
    Pointer *CreatePointer() override { return nullptr; }
    void ReleasePointer(Pointer *) override {}
    void PointerUpdate(Pointer *) override {}
    void PointerDraw(Pointer *) override {}
    void PointerSetVisible(Pointer *, bool) override {}
    void PointerOnLeftWindow(Pointer *) override {}
    void PointerSetOutside(Pointer *, bool) override {}

    Picker *CreatePicker() override { return nullptr; }
    void ReleasePicker(Picker *) override {}
    void PickUnderPointer(Picker *, uint32_t) override {}
    void ReadInput(Pointer *, Picker *, WorldInput &) override {}
    bool ViewTerrainPoint(Vector4 &) override { return false; }

    Hud *CreateHud() override { return nullptr; }
    void ReleaseHud(Hud *) override {}
    void HudBuild(Hud *) override {}
    bool HudHoldsPointer(Hud *) override { return false; }
    bool HudMessagePanel(Hud *) override { return false; }
    void SetPanelVisible(Hud *, uint32_t, bool) override {}
    bool PanelVisible(Hud *, uint32_t) override { return false; }
    void ShowPanel(Hud *, uint32_t) override {}
    void SetQuestion(Hud *, uint32_t, const char *, UiQuestionHandler, UiQuestionHandler) override {}
    void ShowTip(Hud *, uint32_t, const char *) override {}
    void SaveHook(Hud *, const char *) override {}
    void HudDraw(Hud *, const WorldInput &) override {}
    void SetTooltipsEnabled(bool) override {}
    bool HelpIsOpen() override { return false; }
    bool TextBeingTyped() override { return false; }

    UserCamera *CreateCamera() override { return nullptr; }
    void ReleaseCamera(UserCamera *) override {}
    void CameraSetMode(UserCamera *, uint32_t) override {}
    void CameraApply(UserCamera *) override { PlaceDefaultCamera(); }
    void CameraUpdate(UserCamera *, const Vector4 &, const Vector4 &) override {}
    void CameraSteer(UserCamera *, CameraPad, float, float, bool) override {}
    void CameraZoomAt(UserCamera *, float, float, float) override {}
    void CameraHome(UserCamera *) override {}
    void CameraFollow(UserCamera *, uint32_t, uint32_t) override {}
    void CameraWatch(UserCamera *, uint32_t, uint32_t) override {}
    void CameraFrameNewTable(UserCamera *) override {}
    void CamerasPlaceForTable() override {}
    void CamerasPlaceThoseOffTheTable() override {}

    void TrainManagerEditRake(uint32_t) override {}
    void TrainManagerClearBuilder() override {}
    void ControlCoupleDone() override {}
    void ControlDecoupleDone() override {}
    void ControlModeButtonsReset() override {}
    void TrainManagerStatus(const char *) override {}

    void CreateReflectionTargets() override {}
    void ReleaseReflectionTargets() override {}
    void RenderReflection() override {}
};

/** @return the user interface the World calls; a NoWorldUi until SetWorldUi names another. */
WorldUi &GetWorldUi();

/** The World calls UI from now on; null puts the do-nothing one back. UI outlives its use. */
void SetWorldUi(WorldUi *ui);

/** @return the program's user interface. */
WorldUi &LocalWorldUi();
