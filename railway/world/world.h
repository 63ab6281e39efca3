/** @file world.h The World, its modes, and the program's global record of railway objects and settings. */
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/mk_maths.h"
#include "railway/world/ui/camera_pad.h"

class Hud;
class Pointer;
class Picker;
class UserCamera;
class TunnelSet;
class TerraformTool;
struct WorldSceneData;
struct MKScene;
class GfxTexture;

/** World modes: 0 to 13 are the named modes, 14 to 17 the control tab, the quit question, an immediate
 *  return to the front end and the save question. */
enum WorldMode : uint32_t {
    WORLD_FRONTEND = 0,
    WORLD_TERRAFORMING = 1,
    WORLD_TRAIN_DRIVER = 2,
    WORLD_CHOOSE_FURNITURE = 3,
    WORLD_PLACE_FURNITURE = 4,
    WORLD_TRAIN_MANAGER = 5,
    WORLD_TRACK_LAYING = 6,
    WORLD_TRACK_EDITOR = 7,
    WORLD_TRACK_CHOOSER = 8,
    WORLD_OVERHEAD_VIEW = 9,
    WORLD_DESIGN_TABLE = 10,
    WORLD_DYNACOR = 11,
    WORLD_POINTS = 12,
    WORLD_CHOOSE_LOCATION = 13,
    WORLD_CONTROL_TAB = 14,
    WORLD_QUIT_QUESTION = 15,
    WORLD_RETURN = 16,
    WORLD_SAVE_QUESTION = 17,
    kWorldModeCount = 18,
};

/** The Train Manager's sub-states, set by its screen and read by the World for clicks in the 3D view. */
enum TrainManagerSubState : uint32_t {
    TRAIN_MANAGER_NONE = 0,     ///< before the screen is first built: a click in the view neither places nor deletes
    TRAIN_MANAGER_DELETING = 1, ///< a left click removes a rake, a right click edits it
    TRAIN_MANAGER_PLACING = 4,  ///< a left click on a piece places the rake being built
};

constexpr uint32_t kWorldNamedModes = 14;    ///< modes with a name
constexpr uint32_t kWorldModeNameSize = 100; ///< characters of a mode name, terminator included
constexpr uint32_t kWorldRoomCount = 5;      ///< room slots: 0 garage, 1 bedroom, 2 games room, 3 none, 4 loft
constexpr uint32_t kWorldRoomGarage = 0;
constexpr uint32_t kWorldRoomBedroom = 1;
constexpr uint32_t kWorldRoomGamesRoom = 2;
constexpr uint32_t kWorldRoomNone = 3;
constexpr uint32_t kWorldRoomLoft = 4;
constexpr uint32_t kWorldUserCameras = 6;       ///< user cameras chosen by the current-camera index
constexpr uint32_t kWorldTextSize = 128;        ///< banner and timed-error text, terminator included
constexpr uint32_t kErrorColour = 0xFFFF0000u;  ///< the banner of an error
constexpr uint32_t kNoticeColour = 0xFF208020u; ///< the banner of work done
constexpr uint32_t kWorldTipCount = 13;         ///< tip texts
constexpr float kWorldMessageSeconds = 3.0f;    ///< seconds an outcome stays up unless another takes its place
constexpr uint32_t kAppSavePathSize = 260;      ///< the layout folder setting, terminator included

/** Camera speeds stored by SetScrollSpeeds and consumed by the next update. */
struct WorldScroll {
    float speeds[5]; ///< s0 to s4
    uint32_t flag;   ///< set by SetScrollSpeeds
    uint32_t copy;   ///< the flag as the last update took it
};

/** A camera pad's drag that has not steered yet: the next update takes all of it, so that a drag steers as far
 *  in a few long frames as in many short ones. */
struct WorldPadDrag {
    CameraPad pad; ///< the pad dragged
    float dx, dy;  ///< pixels left to steer, right and down positive
};

constexpr int32_t kFurnitureClickTurn = 15; ///< degrees a click of the Furniture screen's ROTATE turns an item

/** A press of the Furniture screen's ROTATE on an item: a release on the spot turns the item a fixed step, and once
 *  the pointer leaves the press point the item follows the drag across. */
struct FurnitureTurn {
    bool pressed;           ///< the left button went down on an item and is held
    bool dragging;          ///< the pointer has left the press point: the drag turns the item
    int32_t item;           ///< the item pressed
    int64_t pressX, pressY; ///< where the press went down, back-buffer pixels
};

/** The railway program's single world object. */
struct World {
    uint32_t mode;                        ///< current World mode; 1 after construction
    uint32_t previousMode;                ///< 1 after construction
    uint32_t viewWord;                    ///< the table camera is used while mode and this word are both Track Laying
    uint64_t counterFrequency;            ///< performance-counter frequency, taken at construction
    uint64_t lastScrollCounter;           ///< counter at the previous SetScrollSpeeds, 0 before the first
    uint32_t modalPanel;                  ///< HUD panel opened by a toggle, 0 none; blocks the 3D input
    MKScene *roomScenes[kWorldRoomCount]; ///< 0 garage, 1 bedroom, 2 games room, 3 none, 4 loft
    uint32_t room;                        ///< chosen room 0 to 4; 3 means no room
    uint32_t paintMaterial;               ///< terrain paint material
    int32_t worldSoundBank;               ///< bank "sounds\world.mhw"
    int32_t hoveredScenic;                ///< scenic under the pointer in Place Furniture, -1 none
    Vector4 grabOffset;                   ///< scenic position minus the terrain point where it was grabbed
    FurnitureTurn furnitureTurn;          ///< ROTATE's press on an item
    uint32_t placementFlag;               ///< 1 after construction
    Vector4 dragVector;                   ///< scratch vector of the Track Laying move sub-state
    MKMatrix matrix;                      ///< identity after construction
    float scale[3];                       ///< (2, 2, 1) after construction
    WorldScroll scroll;                   ///< camera speeds for the next update
    WorldPadDrag padDrag;                 ///< a camera pad's drag still to steer
    WorldSceneData *scene;                ///< collision blocks, model info, floor outlines and scene origin
    float constant;                       ///< 4.5
    uint32_t labelWord;                   ///< the track drawing's label word
};

/** The on-screen message banner. */
struct WorldBanner {
    char text[kWorldTextSize]; ///< terminated
    uint8_t setThisFrame;      ///< set by ShowMessageBanner, cleared by the fade
    float alpha;               ///< 1.0 when shown, fades by 0.1 a frame
    uint32_t colour;           ///< ARGB
    int32_t boxTexture;        ///< banner box texture handle
};

/** The timed error message: it stays for a time measured by the clock, however fast the frames come. */
struct WorldTimedError {
    char text[kWorldTextSize]; ///< terminated
    float secondsLeft;         ///< seconds the text still goes to the banner, 0 once it has gone
    uint64_t lastCounter;      ///< the message clock at the last step, 0 before the first
    uint32_t colour;           ///< ARGB of the banner box: red for an error
};

/** What a left click in the 3-D view of the Train Manager or the Control screen does. */
enum TrainClickAction : uint32_t {
    TRAIN_CLICK_NONE = 0, ///< the click is not the trains' (another screen, a control, a camera pick off the trains)
    TRAIN_CLICK_PLACE,    ///< puts the rake being built on the piece
    TRAIN_CLICK_UNCOUPLE, ///< splits the rake behind the vehicle
    TRAIN_CLICK_REMOVE,   ///< takes the rake off the track
    TRAIN_CLICK_MISS,     ///< deleting, with no train under the pointer
    TRAIN_CLICK_RIDE,     ///< a waiting ATTACH: the current camera rides with the vehicle
    TRAIN_CLICK_WATCH,    ///< a waiting FOLLOW: the current camera watches the vehicle
};

/** @return whether the action answers a waiting camera pick */
inline bool IsCameraPick(TrainClickAction action)
{
    return action == TRAIN_CLICK_RIDE || action == TRAIN_CLICK_WATCH;
}

/** Where a click would go and what it would do there; the pointer's caption shows it before the click. */
struct TrainClickAim {
    TrainClickAction action;
    int32_t piece;       ///< PLACE: the piece under the pointer, -1 off the track
    int32_t rake;        ///< UNCOUPLE, REMOVE, RIDE and WATCH: the rake; NONE: the train under the pointer; else -1
    int32_t vehicle;     ///< UNCOUPLE: the coupling is behind this vehicle; RIDE and WATCH: the vehicle; else -1
    const char *refusal; ///< why the click would change nothing; null when it acts
};

/** What a click of the Furniture screen would act on: the item under the pointer, and where ADD would place the
 *  chosen item and whether it would. The preview and the screen's caption show it before the click. */
struct FurnitureAim {
    bool shown;          ///< the pointer is over the view with ADD chosen
    bool onGround;       ///< the pointer meets the ground: position holds where the item would stand
    Vector4 position;    ///< the ground point under the pointer
    const char *refusal; ///< why the click would place nothing; null when it places
    int32_t item;        ///< the placed item under the pointer over the view, whichever the tool; -1 none
};

/** Settings read at start-up; several are read by the engine and the neighbours as well. */
struct AppSettings {
    uint32_t quality;                ///< dwGraphQuality: 0 low, 1 medium, 2 high
    uint32_t gamma;                  ///< dwGamma, stored and never applied
    uint32_t skipIntro;              ///< dwVideo
    uint32_t fmFlag;                 ///< set by the "fm" switch; nothing reads it
    uint32_t reflections;            ///< 1 when the planar reflection pass runs
    uint32_t autoScroll;             ///< edge scrolling on
    uint32_t smallControllers;       ///< small loco controllers (initial 1)
    uint32_t steam;                  ///< 0 none, 1 dynamic, 2 full (initial 1)
    uint32_t soundOn;                ///< sound on
    uint32_t trackDetail;            ///< track detail flag (initial 1)
    float trackDetailDistance;       ///< 100, 0 at quality 0
    float vehicleDetailDistance;     ///< 50, 0 at quality 0
    uint32_t lowDetail;              ///< the engine's low-detail flag
    float wideScreenFactor;          ///< 1.0 unless the resolution is wide
    char savePath[kAppSavePathSize]; ///< the layout folder, terminated; empty when not set
};

/** The flexible-track drag and the selection move of Track Laying. */
struct WorldTrackDrag {
    uint32_t dragging;    ///< a control point is being dragged
    int32_t piece;        ///< the dragged piece
    int32_t point;        ///< the dragged control point
    Vector4 grabOffset;   ///< terrain point minus control point at the press
    Vector4 dragStart;    ///< terrain point at the press
    int32_t movingPiece;  ///< piece moved or turned with the selection, -1 none
    Vector4 moveOffset;   ///< offset from the moving piece's position to the terrain point
    uint32_t pressButton; ///< 1 left, 2 right while a button pressed in the track input is held, else 0
    int32_t pressedPiece; ///< the selected piece that press landed on, -1 none
    int64_t pressX;       ///< the pointer at that press, in pixels
    int64_t pressY;
    uint32_t runOnClick; ///< 1 when that press landed on the only selected piece: released unmoved, it selects the run
    uint32_t editing;    ///< 1 while a drag or a move is under way
};

/** The keys the World reads as commands. */
enum WorldKey : uint32_t {
    WORLD_KEY_A,         ///< follow the next vehicle clicked
    WORLD_KEY_D,         ///< with Control: delete the selected track
    WORLD_KEY_F,         ///< watch the next vehicle clicked
    WORLD_KEY_I,         ///< incline on or off
    WORLD_KEY_N,         ///< the next open end
    WORLD_KEY_Z,         ///< with Control: undo
    WORLD_KEY_LCONTROL,  ///< adds to the selection; sizes the brush with the wheel
    WORLD_KEY_RCONTROL,  ///< the same
    WORLD_KEY_LSHIFT,    ///< holds the brush where it is
    WORLD_KEY_PAGE_UP,   ///< a bigger brush
    WORLD_KEY_PAGE_DOWN, ///< a smaller brush
    WORLD_KEY_DELETE,    ///< delete the selected track
    WORLD_KEY_HOME,      ///< the way home
    kWorldKeyCount,
};

/**
 * One frame's input as the World reads it: the pointer, its buttons and wheel, the World's keys, and what the
 * pick found under the pointer. ReadWorldInput fills it once a frame, after the pick; the World's update and
 * render hand it to their readers (the click aims, the HUD, the screens, the banner), which never ask the pointer
 * or the picker themselves. A pick that found nothing of a kind leaves -1 there.
 */
struct WorldInput {
    int64_t x;                       ///< the pointer, back-buffer pixels
    int64_t y;                       ///< the pointer, back-buffer pixels
    int64_t moveX;                   ///< the pointer's movement since the previous frame
    int64_t moveY;                   ///< the pointer's movement since the previous frame
    bool held[2];                    ///< by UI_BUTTON_LEFT and UI_BUTTON_RIGHT: the button is down
    bool pressed[2];                 ///< the button went down this frame
    bool doubleClick;                ///< the left button's second click of a double click came this frame
    int32_t wheel;                   ///< the wheel's turn this frame, kWheelNotch a notch
    bool keyHeld[kWorldKeyCount];    ///< by WorldKey: the key is down
    bool keyPressed[kWorldKeyCount]; ///< the key went down this frame
    bool onGround;                   ///< the ray met the terrain, at ground
    Vector4 ground;                  ///< where it met it
    int32_t piece;                   ///< the track piece; the piece count for the piece being laid's control points
    int32_t openEnd;                 ///< the open end the ray passes nearest
    int32_t scenic;                  ///< the scenery item
    int32_t rake;                    ///< the vehicle's rake; -1 with the vehicle off the trains
    int32_t vehicle;                 ///< the vehicle
    int32_t decoupleRake;            ///< the rake a click would split; -1 with the vehicle off a coupling
    int32_t decoupleVehicle;         ///< the vehicle it would split after
};

/** @return a frame's input with nothing held or pressed and nothing picked */
WorldInput NoWorldInput();

/** Fills gApp.input from the pointer, the picker's last pick and the keyboard. Once a frame, after the pick. */
void ReadWorldInput();

/** What the user interface holds of the input, asked of it once an update and handed to the World's readers. */
struct UiAnswers {
    bool hudHoldsPointer; ///< the pointer is over a control, or a control took its press: the view takes no click
    bool helpIsOpen;      ///< the help pages are open over the screens
    bool textBeingTyped;  ///< a text entry takes the keys: they are no commands
};

/** @return the user interface's answers now */
UiAnswers AskUi();

/** The railway program's single global record: static and zero at start; every object in it is made
 *  over the first frames and freed by AppShutdown. */
struct AppGlobals {
    UserCamera *cameras[kWorldUserCameras]; ///< the user cameras
    TunnelSet *tunnels;                     ///< the tunnel set
    GfxTexture *splashTexture;              ///< the splash picture as loaded
    Hud *hud;                               ///< the HUD
    World *world;                           ///< the World
    uint64_t updateTime;                    ///< counter ticks spent in the last AppUpdate
    uint32_t startupStep;                   ///< 0 or 1: splash or creation before the World, intro or normal after
    Picker *picker;                         ///< what lies under the pointer
    UserCamera *tableCamera;                ///< the camera looking down in the table views
    float frameFactor;                      ///< the factor passed to AppUpdate
    TerraformTool *terraformTool;           ///< the terraforming cursor
    int32_t fonts[3];                       ///< big yellow, small white, small grey
    uint32_t created;                       ///< 1 once the World and all railway objects exist
    void *arrowCursor;                      ///< system arrow cursor, made once video has started
    void *waitCursor;                       ///< system wait cursor, made once video has started
    uint32_t currentCamera;                 ///< 0 to 5 into cameras
    Pointer *pointer;                       ///< the 3D mouse pointer
    int32_t splashHandle;                   ///< engine handle of the splash texture
    uint32_t busyCount;                     ///< nesting count of the wait cursor
    AppSettings settings;                   ///< settings read at start-up

    WorldBanner banner;                        ///< the message banner
    WorldTimedError error;                     ///< the timed error
    uint32_t terraformMode;                    ///< 0 raise, 1 lower, 2 flatten, 3 paint
    uint32_t trackSubState;                    ///< 0 to 4, set by the track-laying screen
    TrainManagerSubState trainManagerSubState; ///< set by the train screen
    uint32_t hudLeftPress;                     ///< the HUD held the pointer when the left button went down
    uint32_t hudRightPress;                    ///< the same for the right button
    uint32_t followPickRequest;                ///< the next click on a vehicle makes the camera follow it
    uint32_t watchPickRequest;                 ///< the next click on a vehicle makes the camera watch it
    WorldInput input;                          ///< the frame's input, read after the pick
    TrainClickAim trainAim;                    ///< what a click in the train screens' view would do, from the last pick
    FurnitureAim furnitureAim;                 ///< what a click of the Furniture screen acts on, from the last pick
    WorldTrackDrag drag;                       ///< flexible drag and selection move
    uint32_t trackHighlight;                   ///< highlight flag passed to the track draw
    uint8_t schematicView;                     ///< schematic-view byte passed to the track draw
    Vector4 roomOffset;                        ///< added to the floor points while a room scene loads
    FILE *trace;                               ///< timing trace; nothing opens it
    uint32_t traceOn;                          ///< the trace is open
    uint32_t traceLine;                        ///< trace line counter
    uint32_t webPageRequest;                   ///< set by the shopping screen: open the maker's page once
    uint32_t exitStatus;                       ///< non-zero once a start-up failure ends the program
};

/** The program's global record. */
extern AppGlobals gApp;

/** The name of a named mode (0 to 13); "" for the others. */
const char *WorldModeName(uint32_t mode);

/** @return the tip text of index 0 to 12, "" outside. */
const char *WorldTipText(uint32_t index);

/** Makes the World (zeroed, mode 1, its sound bank) and points it at the scene tables.
 *  @return the World, or null when it cannot be allocated. */
World *WorldCreate();
/** Frees the World; null is ignored. */
void WorldDestroy(World *world);

/** Changes the mode; a change clears the terraforming cursor and the modal panel. @return 1 */
int WorldSetMode(World *world, uint32_t mode);
/** Chooses a room: 3 always, another only when its scene loaded. */
void SetRoom(World *world, uint32_t room);
/** The location screen's room buttons. */
void SetRoomFromButton(uint32_t room);
/** Model folder and load scale of the table model. */
void LoadTableModel();
/** Loads the four room scenes with their floor outlines; the loft is chosen when it loaded, else no room. */
void LoadRoomScenes(World *world);
/**
 * Makes ready to load one room's scene: the room load scale, no load offset, and the room's floor
 * outline the one the next "PLS" block fills, with the room's offset. A room without a scene leaves
 * no outline current.
 */
void PrepareRoomSceneLoad(uint32_t room);
/** Draws the chosen room, or the backdrop without one. */
void DrawRoom(World *world);
/** After a layout load: empties the rakes unless the track load kept every piece. */
void ClearRakesIfTrackChanged();
/** Empties the layout: rakes, scenery, track, terrain; rebuilds the terrain with the table. */
void ResetLayout();

/**
 * The one decision behind both the train screens' preview and their click: what a left click where the picker
 * last looked would do in the current mode. A waiting camera pick takes a click on a train, its vehicles and its
 * couplings alike, before anything else; placing never uncouples; a coupling takes the click only outside both.
 */
TrainClickAim AimTrainClick(const World *world, const WorldInput &in, const UiAnswers &ui);
/** After the frame's pick: the aim the screens show, and the piece under the pointer lit when a train fits there. */
void AimTrainPreview(const World *world, const WorldInput &in, const UiAnswers &ui);
/** After the frame's pick: where ADD on the Furniture screen would place the chosen item, and whether it would. */
void AimFurniturePreview(const World *world, const WorldInput &in, const UiAnswers &ui);

/** The per-frame update: rakes, input of the mode, edge scrolling and camera motion. */
void WorldUpdate(World *world);
/** Draws the world and the HUD in their fixed order. @return 1 */
int WorldRender(World *world);
/** The pointer's update, then the keyboard read. @return 1 */
int UpdatePointerAndKeyboard();
/** The default device states of the 3D view. @return 1 */
int SetDefaultRenderStates();
/** Loads the light table into the device. @return 1 */
int SetupEngineLights();

/** Stores camera speeds scaled by the time since the previous call and sets the scroll flag. */
void SetScrollSpeeds(World *world, float a, float b, float c, float d, float e);
/**
 * Adds a camera pad's movement this frame (pixels, right and down positive) to what the next updates steer the
 * camera in use by; a drag on another pad drops what the last one left.
 */
void SteerCameraByPad(World *world, CameraPad pad, float dx, float dy);
/** Replaces the counter SetScrollSpeeds reads (tests); null restores the performance counter. */
void SetScrollCounter(uint64_t (*counter)());

/** Edge-scroll input of one frame. */
struct EdgeScrollInput {
    uint32_t windowed;    ///< desktop window
    int64_t x, y;         ///< pointer position
    int64_t moveX, moveY; ///< pointer movement this frame
    float width, height;  ///< screen size
    uint32_t margin;      ///< 64 with a height brush in Terraforming, else 128
    uint32_t dragging;    ///< a drag is under way
    uint32_t hudHolds;    ///< the HUD holds the pointer
};
/** The edge-scroll decision: h -1 left, +1 right; v +1 towards the top, -1 towards the bottom. */
void EdgeScrollDecide(const EdgeScrollInput &in, int32_t &h, int32_t &v);

/** Sets the clock that times the messages (null: the performance counter); tests step it themselves. */
void SetMessageCounter(uint64_t (*counter)());
/** Shows a message by the pointer at full alpha. */
void ShowMessageBanner(const char *text, uint32_t colour);
/** Fades the banner unless it was set this frame. */
void FadeMessageBanner();
/** The frame's message step: a timed error goes to the banner, then the banner fades. */
void UpdateMessages();
/** A box on the screen in pixels (left, top, width, height): the banner's, or the caption's it keeps clear of. */
struct BannerBox {
    float x, y, w, h;
};
/**
 * Where the banner stands: below and right of the pointer, wholly inside the screen, and clear of the pointer's
 * caption when one shows (below it, or above it where there is no room below).
 * @param pointerX, pointerY the pointer in pixels
 * @param w, h the banner's size
 * @param screenW, screenH the screen's size
 * @param caption the pointer caption's box, or null when none shows
 * @return the banner's box
 */
BannerBox PlaceMessageBanner(float pointerX, float pointerY, float w, float h, float screenW, float screenH,
                             const BannerBox *caption);
/** Draws the banner by the pointer while it shows. */
void DrawMessageBanner(const WorldInput &in);
/** Shows an error in red for a number of seconds, or until another message takes its place. */
void ShowError(const char *text, float seconds = kWorldMessageSeconds);
/** Shows a report of work done (a layout saved) in green for a number of seconds. */
void ShowNotice(const char *text, float seconds = kWorldMessageSeconds);
/** Shows why an edit was refused, in the refusing code's colour, for as long as a timed error. */
void ShowRefusal(const char *text, uint32_t colour);

/** Toggles a HUD panel; the World's modal panel is it while shown. @return the modal panel */
uint32_t TogglePanel(uint32_t panel);
/** Shows and hides a button's tip; buttons with tip -1 or 5 to 12 have none. */
void ShowTip(int32_t tip, uint32_t panel);
void HideTip(int32_t tip, uint32_t panel);

/** Menu handlers. */
void QuitApplication(uint32_t code);
void QuitQuestionSecond(uint32_t code);
void SaveQuestionSecond(uint32_t code);
void SaveCompleteScene(uint32_t code);

/** Points the track's world hooks at the World (preview flag, messages, frustum). */
void InstallWorldTrackHooks();
/** Gives the World the program's trains, track and scenery, and fills the services they ask of it. */
void InstallWorldNeighbours();
/** The help pages' part in the screens: the info window and wrapped text in the screen hooks, the furniture and
 *  train screens' right click, and each screen's help file for F1. */
void ConnectHelpToScreens();
