/** @file train_screens.h The Train Manager screen with its built-train slots, and the Control screen with the
 *  loco controllers. */
#pragma once

#include <cstdint>

struct MKScene;
struct WorldInput;
class UiWindow;
class UiGadget;

constexpr uint32_t kBuilderSlots = 20;                          ///< slot buttons of the BUILT TRAIN window
constexpr uint32_t kBuilderUsableSlots = 19;                    ///< slots that take a vehicle
constexpr int32_t kBuilderFirstSlotId = 200;                    ///< gadget id of slot 0
constexpr uint32_t kStripTypes = 3;                             ///< diesel, stock, steam
constexpr uint32_t kControlWindows = 38;                        ///< windows of the Control screen
constexpr uint32_t kControllerWindowBase = 2;                   ///< window of rake 0's controller
constexpr float kDialDegreesPerThrottle = 0.33333334f * 284.0f; ///< full throttle 3 turns the dial 284 degrees

/** The strips of the Train Manager, by the type selector's order. */
enum TrainStripType : uint32_t {
    STRIP_DIESEL = 0,
    STRIP_STOCK = 1,
    STRIP_STEAM = 2,
};

/** What the train screens reach elsewhere; each starts at a default that does nothing. */
struct TrainScreenHooks {
    /** Opens the information window on a catalogue item (a stock index when isStock) and its help page. */
    void (*infoShow)(int32_t item, const char *helpFile, uint32_t isStock);
    /** @return non-zero while the information window is shown */
    uint32_t (*infoIsOpen)();
};

TrainScreenHooks &GetTrainScreenHooks();
/** Puts the hooks back to their defaults. */
void ResetTrainScreenHooks();

/**
 * Entries a strip or the loco list shows at once on a screen of that width, and the step between them.
 * @param screenWidth pixels
 * @param outStep receives 580 / capacity, virtual units
 * @return the capacity, 1 to 32
 */
uint32_t TrainListCapacity(float screenWidth, float &outStep);

/* ---- Train Manager ---- */

void TrainManagerScreenBuild(MKScene *bank);
void TrainManagerScreenUpdate(const WorldInput &in);
void TrainManagerScreenDraw();
bool TrainManagerScreenTooltips();
void TrainManagerArrowsHandler(UiGadget *gadget);
void TrainManagerStripHandler(UiGadget *gadget);
void CameraBarHandler(UiGadget *gadget);
/** The counts box, and the rake-slot list while the pointer holds over it. */
void DrawRakeCounts();
/** @return the current strip type */
uint32_t TrainManagerType();
/** @return the current type's scroll position */
int32_t TrainManagerScroll();
/** @return kinds listed in a strip */
uint32_t TrainManagerStripCount(uint32_t type);
/** Puts what the last click in the view did on the status line (one line: the text ends at a line break). */
void TrainManagerStatus(const char *text);
/** @return the status line, empty until a click in the view did something or said why not */
const char *TrainManagerStatusText();

/* ---- Train builder slots ---- */

/**
 * Appends a vehicle to the slots, and with add to the rake being built.
 * @param texture the kind's thumbnail, -1 none
 * @param index catalogue index of the kind
 * @param reversed 1 to show the slot mirrored
 * @param fromRake 1 while the slots are rebuilt from the rake being built (no information page)
 * @param add 1 to give the rake being built a vehicle of the kind
 */
void AddStockToRake(int32_t texture, uint32_t index, uint32_t reversed, uint32_t fromRake, uint32_t add);
void BuiltTrainWindowBuild(MKScene *bank);
void BuiltTrainHandler(UiGadget *gadget);
void BuiltTrainArrowsHandler(UiGadget *gadget);
/** Empties the slots and the rake being built. */
void TrainManagerClearBuilder();
/** Puts a placed rake back into the builder, placing sub-state. */
void TrainManagerEditRake(uint32_t rake);
/** Gives the rake being built the slots' vehicles again (after a layout was read). */
void TrainManagerRefillBuilder();
/** @return the catalogue record's thumbnail, -1 when the index is not below the catalogue count */
int32_t StockThumbnailOf(uint32_t index);
/** @return filled slots, 0 to 19 */
uint32_t BuilderSlotCount();
/** @return the catalogue index in a slot */
uint32_t BuilderSlotKind(uint32_t slot);
/** @return the slot scroll position */
int32_t BuilderScroll();

/** The windows, null before their builds. */
UiWindow *TrainManagerWindow(uint32_t which); ///< 0 background, 1 to 3 the strips by type, 4 the arrows
UiWindow *BuiltTrainWindow();
UiWindow *BuiltTrainArrowsWindow();

/* ---- Control screen ---- */

void ControlScreenBuild(MKScene *bank);
void ControlScreenUpdate(const WorldInput &in);
void ControlScreenDraw();
bool ControlScreenTooltips();
void ControllerRefresh(uint32_t rake);
void ControllerLabelUpdate(uint32_t rake);
void ControlCloseController(uint32_t rake);
void SetRakeDirection(uint32_t rake, uint32_t direction);
void ControlModeButtonsReset();
void ControlCoupleBlink();
void ControlCoupleDone();
void ControlDecoupleDone();
void ControllerDialDrag(UiGadget *hovered, const WorldInput &in);
void ControllerHandler(UiGadget *gadget);
void ControlListHandler(UiGadget *gadget);
void ControlArrowsHandler(UiGadget *gadget);
void ControlCameraBarHandler(UiGadget *gadget);
void ControlSkyBoxBuild(MKScene *bank);

constexpr int64_t kDialStillPixels = 3;       ///< a drag offset shorter than this turns the dial not at all
constexpr float kDialLeastRate = 2.0f;        ///< throttle a second that any longer drag turns at least
constexpr float kDialFramesPerSecond = 30.0f; ///< frames of frame-time factor 1 in a second

/**
 * One frame of the speed dial: the drag offset turns the throttle at a rate.
 * @param throttle the rake's throttle
 * @param dragX the pointer's horizontal drag offset, pixels
 * @param screenWidth pixels
 * @param frameFactor the frame's length in frames of 1/30 s (below 1 counts as 1)
 * @return the new throttle, within [0, 3]
 */
float DialThrottleStep(float throttle, int64_t dragX, float screenWidth, float frameFactor);

/**
 * The throttle a drag by position has turned the dial to at least: the room from the press to the window's edge
 * spans the way from the throttle at the press to that end of the range.
 * @param pressThrottle the throttle when the drag began
 * @param dragX the pointer's horizontal drag offset, pixels: its sign is the way
 * @param edgeShare how far towards the window's edge the drag has gone, 0 to 1 (Pointer::EdgeShareX)
 * @return the throttle reached, within [0, 3]
 */
float DialThrottleReached(float pressThrottle, int64_t dragX, float edgeShare);

/** @return the Control screen's window, null when missing */
UiWindow *ControlWindow(uint32_t index);
/** @return the rake whose controller is in front */
uint32_t FrontController();
/** @return the loco list's scroll maximum */
int32_t ControlListScrollMax();
/** @return the sky-box flag the sky-box window sets */
uint32_t SkyBoxFlag();

/** Frees every window of both screens and puts their state back to its start. */
void TrainScreensRelease();

/** Fills the HUD's build slots, the screen table's rows, the World's trains record and the trains' hooks. */
void InstallTrainScreens();
