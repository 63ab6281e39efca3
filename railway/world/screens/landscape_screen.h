/** @file landscape_screen.h The LANDSCAPE screen: height tools, the ground-paint strip and the camera pads. */
#pragma once

#include <cstdint>

struct MKScene;
struct WorldInput;
class UiWindow;
class UiGadget;

constexpr int32_t kLandscapePaintButtons = 15;       ///< ground materials offered on the strip
constexpr float kLandscapeStripSpacing = 38.666668f; ///< virtual units between strip buttons

/** Gadget ids of the tools window. */
enum LandscapeGadget : int32_t {
    LAND_MODE = 0,
    LAND_RAISE = 3,
    LAND_LOWER = 4,
    LAND_FLATTEN = 5,
    LAND_BRUSH_UP = 6,
    LAND_BRUSH_DOWN = 7,
    LAND_PAINT_NEXT = 8,
    LAND_PAINT_PREV = 9,
    LAND_FRAME_LEFT = 10,
    LAND_FRAME_RIGHT = 11,
    LAND_STRIP_BACK = 12,
    LAND_PAD_MOVE = 15,
    LAND_PAD_PAN = 16,
    LAND_PAD_ZOOM = 17,
    LAND_PAD_BAR = 18,
    LAND_PAD_HOME = 19, ///< frames the table
};

/** The screen's state (static; read by tests). */
struct LandscapeScreenState {
    int32_t paintMode;      ///< 0 height tools, 1 painting
    int32_t lastHeightTool; ///< 0 raise, 1 lower, 2 flatten
    int32_t scroll;         ///< first strip button shown
};
const LandscapeScreenState &GetLandscapeScreenState();

/** @return the name of ground material k as its strip button's tooltip gives it; null past the strip */
const char *LandscapePaintName(int32_t k);
/**
 * The brush radius after one BIGGER (step 1) or SMALLER (step -1): a step of a quarter, so that each click shows,
 * within [2, 100].
 */
float LandscapeNextBrushSize(float size, int32_t step);

/** Builds both windows over the bank (deleting earlier ones) and shows the height tools. */
void LandscapeScreenBuild(MKScene *bank);
/** Per frame while the screen is current: the wheel, both windows, the camera pads. */
void LandscapeScreenUpdate(const WorldInput &in);
/** Renders the paint window, then the tools window. */
void LandscapeScreenDraw();
/** Renders the tools window's tooltip, else the paint window's. @return true when one was shown */
bool LandscapeScreenTooltips();
/** The tools window's click handler. */
void LandscapeScreenClick(UiGadget *gadget);
/** The paint window's click handler: paint button k chooses ground material k. */
void LandscapePaintClick(UiGadget *gadget);
/** The windows, null before the build: the tools window holds the tool bar, the strip's arrows and the camera pads,
 *  the paint window the strip of ground materials. */
UiWindow *LandscapeToolsWindow();
UiWindow *LandscapePaintWindow();
/** Destroys both windows. */
void LandscapeScreenRelease();

/** Fills the HUD's build slot, the screen row and the World's landscape entries. */
void InstallLandscapeScreen();
