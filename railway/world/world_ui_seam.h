/** @file world_ui_seam.h How the World reaches the pointer, the picker, the HUD and the user cameras. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

class Hud;
class Pointer;
class Picker;
class UserCamera;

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
 * The pointer, the picker, the HUD, its train screens and the cameras are built on the World; the World reaches them
 * only through these pointers. Each starts at a default that stands for "none": no objects are
 * made, no button is ever held, nothing is picked, there is no HUD, and applying a camera places
 * the engine camera where a new user camera looks. The user-interface code fills the pointers in.
 * Every entry taking an object accepts null.
 */
struct WorldUiSeam {
    Pointer *(*createPointer)();
    void (*releasePointer)(Pointer *pointer);     ///< releases its device objects and frees it
    void (*pointerUpdate)(Pointer *pointer);      ///< once a frame from the window's mouse messages
    void (*pointerDraw)(Pointer *pointer);
    void (*pointerSetVisible)(Pointer *pointer, uint32_t visible); ///< also sets its drawn flag
    void (*pointerOnLeftWindow)(Pointer *pointer);
    void (*pointerSetOutside)(Pointer *pointer, uint32_t outside);
    uint32_t (*buttonHeld)(Pointer *pointer, uint32_t button);
    uint32_t (*buttonPressed)(Pointer *pointer, uint32_t button);  ///< went down this frame
    uint32_t (*doubleClicked)(Pointer *pointer);
    int64_t (*pointerX)(Pointer *pointer);        ///< back-buffer pixels
    int64_t (*pointerY)(Pointer *pointer);
    int64_t (*moveX)(Pointer *pointer);           ///< movement since the previous update
    int64_t (*moveY)(Pointer *pointer);
    uint32_t (*pointerMoved)(Pointer *pointer);   ///< the pointer moved this frame

    Picker *(*createPicker)();
    void (*releasePicker)(Picker *picker);
    void (*setPickMask)(Picker *picker, uint32_t mask);
    void (*pickUnderPointer)(Picker *picker);
    uint32_t (*terrainPoint)(Picker *picker, Vector4 &out); ///< 1 when the ray hit the terrain
    int32_t (*trackPiece)(Picker *picker);                 ///< -1 none
    int32_t (*openEnd)(Picker *picker);                    ///< -1 none
    int32_t (*scenic)(Picker *picker);                     ///< -1 none
    uint32_t (*rake)(Picker *picker, int32_t &outRake, int32_t &outVehicle);     ///< 1 on a vehicle
    uint32_t (*decouple)(Picker *picker, int32_t &outRake, int32_t &outVehicle); ///< 1 on a decouple position
    uint32_t (*viewTerrainPoint)(Vector4 &out); ///< terrain seen through the view's middle, two thirds down

    Hud *(*createHud)();
    void (*releaseHud)(Hud *hud);
    void (*hudBuild)(Hud *hud);                    ///< builds every screen
    uint32_t (*hudHoldsPointer)(Hud *hud);         ///< the pointer is over a control
    uint32_t (*hudMessagePanel)(Hud *hud);         ///< the message-panel flag
    void (*setPanelVisible)(Hud *hud, uint32_t panel, uint32_t visible);
    uint32_t (*panelVisible)(Hud *hud, uint32_t panel);
    void (*showPanel)(Hud *hud, uint32_t panel);
    /** Sets a question panel's message and its two button handlers (quit 30, save 29). */
    void (*setQuestion)(Hud *hud, uint32_t panel, const char *message, UiQuestionHandler first,
                        UiQuestionHandler second);
    /** Shows the tip container of a panel with the caption; null hides it and clears the caption. */
    void (*showTip)(Hud *hud, uint32_t panel, const char *caption);
    void (*clearSaveField)(Hud *hud);              ///< clears the save panel's text field
    void (*saveHook)(Hud *hud, const char *name);  ///< the HUD's save hook
    void (*hudDraw)(Hud *hud);                     ///< the screens take their input and draw here
    void (*setTooltipsEnabled)(uint32_t enabled);
    uint32_t (*helpIsOpen)();

    UserCamera *(*createCamera)();
    void (*releaseCamera)(UserCamera *camera);
    void (*cameraSetMode)(UserCamera *camera, uint32_t mode);
    void (*cameraApply)(UserCamera *camera);       ///< places the engine camera
    void (*cameraUpdate)(UserCamera *camera, const Vector4 &move, const Vector4 &rotation);
    void (*cameraFollow)(UserCamera *camera, uint32_t rake, uint32_t vehicle); ///< mode 2
    void (*cameraWatch)(UserCamera *camera, uint32_t rake, uint32_t vehicle);  ///< mode 3
    /** An overhead camera frames the table when its outlines changed since it last did. */
    void (*cameraFrameNewTable)(UserCamera *camera);
    void (*cameraAimAtStart)(UserCamera *camera); ///< the first view: onto the starting table

    void (*trainManagerEditRake)(uint32_t rake);  ///< copies the rake into the builder, sub-state 4
    void (*trainManagerClearBuilder)();           ///< empties the built-train slots
    void (*controlCoupleDone)();                  ///< the follow-camera button's resting look
    void (*controlDecoupleDone)();                ///< the watch-camera button's resting look
    void (*controlModeButtonsReset)();            ///< camera buttons' normal look, the current one chosen

    void (*createReflectionTargets)();
    void (*releaseReflectionTargets)();
    void (*renderReflection)();
};

/** @return the seam; never null, every pointer set. */
WorldUiSeam &GetWorldUiSeam();

/** Puts every pointer back to its default. */
void ResetWorldUiSeam();

/** Places the engine camera where a newly made user camera looks. */
void PlaceDefaultCamera();
