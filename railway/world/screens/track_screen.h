/** @file track_screen.h The track-laying screen: the piece menus, the chooser, the tool bar, the camera pad and
 *  the message window. */
#pragma once

#include <cstdint>

struct MKScene;
class UiWindow;
class UiGadget;

/** The screen's windows, in the order they are built. */
enum TrackScreenWindow : uint32_t {
    TRACK_WINDOW_YELLOW_BAR = 0,
    TRACK_WINDOW_STRAIGHTS = 1,
    TRACK_WINDOW_CURVES = 2,
    TRACK_WINDOW_POINTS = 3,
    TRACK_WINDOW_TOOL_BAR = 4,
    TRACK_WINDOW_MESSAGE = 5,
    TRACK_WINDOW_ADD_MODE = 6,
    kTrackScreenWindows = 7,
};

/** The piece menus. */
enum TrackScreenMenu : uint32_t {
    TRACK_SCREEN_STRAIGHTS = 0,
    TRACK_SCREEN_CURVES = 1,
    TRACK_SCREEN_POINTS = 2,
    kTrackScreenMenus = 3,
};

/** Gadget ids of the tool bar. */
enum TrackToolId : int32_t {
    TRACK_TOOL_ROTATE = 0,
    TRACK_TOOL_LEFT_FRAME = 1,
    TRACK_TOOL_RIGHT_FRAME = 2,
    TRACK_TOOL_LEFT = 3,
    TRACK_TOOL_RIGHT = 4,
    TRACK_TOOL_VIEW = 5,
    TRACK_TOOL_UNDO = 8,
    TRACK_TOOL_LABELS = 9,
    TRACK_TOOL_PRINT = 10,
    TRACK_TOOL_MOVE = 11,
    TRACK_TOOL_PAN = 12,
    TRACK_TOOL_ZOOM = 13,
    TRACK_TOOL_INCLINE = 14,
    TRACK_TOOL_HOME = 15,         ///< frames the table, or the selected track
    TRACK_TOOL_FLEX_CAPTION = 16, ///< says how to lay the flexible piece while it is shaped
};

/** Gadget ids of the ADD MODE chooser and the message window. */
enum TrackScreenGadgetId : int32_t {
    TRACK_CHOOSE_STRAIGHT = 0,
    TRACK_CHOOSE_CURVES = 1,
    TRACK_CHOOSE_POINTS = 2,
    TRACK_CHOOSER_GROUP = 3,
    TRACK_MESSAGE_TEXT = 0,
    TRACK_MESSAGE_OK = 1,
    TRACK_MESSAGE_DETAIL = 2,
};

constexpr uint8_t kTrackVisibleButtonsMax = 6; ///< menu buttons shown at once on a wide screen
constexpr uint16_t kTrackRestingCalls = 5;     ///< still calls the pointer needs beyond which it rests

/** The screen's state; one instance. */
struct TrackScreenState {
    UiWindow *windows[kTrackScreenWindows];  ///< none until built
    uint32_t currentMenu;                    ///< a TrackScreenMenu
    int32_t firstVisible[kTrackScreenMenus]; ///< per menu, the leftmost visible button
    uint8_t visibleCount;                    ///< menu buttons shown at once
    float spacing;                           ///< distance between menu buttons, virtual units
    uint32_t planView;                       ///< 1 while the plan view is shown
    uint8_t messageOpen;                     ///< 1 while the message window is shown
    uint8_t bridgesShown;                    ///< the two bridge buttons of STRAIGHTS are shown
    uint16_t restingFrames;                  ///< consecutive calls the pointer stood still
};

extern TrackScreenState gTrackScreen;

/**
 * What the screen asks of the World and the pointer. Every pointer starts at a default that does nothing
 * (no open end to lay at, no drag), so the screen runs headless; the World fills them in.
 */
struct TrackScreenHooks {
    void (*chooseTrackPiece)(uint32_t type); ///< rebuilds the piece being laid as this type
    void (*addTrackAtOpenEnd)();             ///< lays the piece being laid
    void (*setTrackView)(uint32_t view);     ///< the World's track view: 6 the plan view, 0 the normal camera
    void (*setLabels)(uint32_t on);          ///< the World's catalogue-number label flag
    uint32_t (*labelsOn)();                  ///< that flag
    uint32_t (*trackDragActive)();           ///< a flexible drag or a selection move is under way; the pad waits
    uint32_t (*keysTaken)();                 ///< a dialog, Help or a text entry is up and takes the keys
};

/** @return the hooks; every pointer set */
TrackScreenHooks &GetTrackScreenHooks();
/** Puts every hook back to its default. */
void ResetTrackScreenHooks();

/**
 * Builds the windows (when a bank is given; existing ones are replaced) and resets the screen: a straight is
 * chosen, the plan view is on, the labels off and every menu scrolled to its start.
 */
void TrackScreenBuild(MKScene *bank);
/** One frame of the screen's input. */
void TrackScreenUpdate();
/** Draws the screen's windows, or only the message window while it is open. */
void TrackScreenDraw();
/** Draws the tooltip of the pointed gadget. @return true when the tool bar, the chooser or a menu drew one */
bool TrackScreenTooltips();
/** Destroys the windows and clears the state. */
void TrackScreenRelease();

/** Sets the INCLINE button's look from the gradient selection: level, rising or falling. */
void TrackInclineIndicator();
/** @return 1 while the message window is shown */
uint32_t TrackMessageIsOpen();
/** Shows a text in the message window and opens it. */
void TrackScreenShowMessage(const char *text);

/** @return true once the pointer has moved less than a pixel each way for more than five calls in a row */
bool PointerResting();

void StraightsMenuClick(UiGadget *gadget);
void CurvesMenuClick(UiGadget *gadget);
void PointsMenuClick(UiGadget *gadget);
void AddModeClick(UiGadget *gadget);
void ToolBarClick(UiGadget *gadget);
void MessageWindowClick(UiGadget *gadget);
void StraightsMenuUpdate();
void CurvesMenuUpdate();
void PointsMenuUpdate();
void StraightsMenuHover(UiGadget *button);
void CurvesMenuHover(UiGadget *button);
void PointsMenuHover(UiGadget *button);

/** @return the menu buttons shown at once on a screen this many pixels wide: 1 to 6 */
uint8_t TrackMenuVisibleCount(float screenWidth);

/**
 * The INCLINE button's step.
 * @param z height of the selected open end (0 on the table, -8 at the height limit)
 * @param gradient the gradient selection now
 * @return the next gradient selection
 */
int32_t NextInclineGradient(float z, int32_t gradient);
