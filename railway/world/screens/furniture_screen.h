/** @file furniture_screen.h The FURNITURE screen: the scrolling browser of the scenic catalogue, the four
 *  tools (add, delete, move, rotate), the 2D/3D switch and the camera pads. The 3-D view's Place
 *  Furniture input does the placing with the tool chosen here. */
#pragma once

#include <cstddef>
#include <cstdint>

struct MKScene;
struct WorldInput;
class UiGadget;
class UiWindow;

/** Gadget ids of the arrows window. */
enum FurnitureId : int32_t {
    FURNITURE_ID_SCROLL_BACK = 1,    ///< "PAINTNEXT": the browser's left arrow
    FURNITURE_ID_SCROLL_FORWARD = 2, ///< "PAINTPREV": the browser's right arrow
    FURNITURE_ID_LEFT_END = 3,       ///< the left arrow's backing
    FURNITURE_ID_RIGHT_END = 4,      ///< the right arrow's backing
    FURNITURE_ID_ADD = 5,
    FURNITURE_ID_DELETE = 6,
    FURNITURE_ID_SELECT = 7, ///< the select category; no gadget carries it
    FURNITURE_ID_MOVE = 8,
    FURNITURE_ID_ROTATE = 9,
    FURNITURE_ID_VIEW = 10,     ///< "2D": the overhead view switch
    FURNITURE_ID_PAD_MOVE = 11, ///< the camera pads; also named "MOVE", so found by id
    FURNITURE_ID_PAD_PAN = 12,
    FURNITURE_ID_PAD_ZOOM = 13,
    FURNITURE_ID_PAD_BAR = 14,   ///< "CAMBACKBAR"
    FURNITURE_ID_PAD_HOME = 15,  ///< frames the table, or the chosen item
    FURNITURE_ID_CAPTION = 16,   ///< the line that says what a click or a drag does with the tool
    FURNITURE_ID_BACKDROP = 100, ///< the browser's backdrop panel
};

/** The screen's tools, in the order of their buttons. */
enum FurnitureTool : int32_t {
    FURNITURE_TOOL_ADD = 0,
    FURNITURE_TOOL_DELETE = 1,
    FURNITURE_TOOL_MOVE = 2,
    FURNITURE_TOOL_ROTATE = 3,
};

constexpr uint32_t kFurnitureWindowColour = 0x0A000000u; ///< how the windows are rendered
constexpr int32_t kFurnitureItemGroup = 10;              ///< option group of the browser's items

/** The screen's state. */
struct FurnitureScreenState {
    int32_t scroll = 0;    ///< first item in view
    int32_t itemCount = 0; ///< catalogue kinds when built
    int32_t tool = FURNITURE_TOOL_ADD;
    uint8_t shown = 1;      ///< items the browser shows at once
    float spacing = 580.0f; ///< virtual units between item centres
    uint32_t overhead = 0;  ///< 1 the 2-D view, 0 the 3-D view; lasts for the run
};
extern FurnitureScreenState gFurnitureScreen;

/** What the screen asks of windows owned elsewhere; each starts at a default that does nothing. */
struct FurnitureScreenHooks {
    /** Opens the information window with a model and a help page. */
    void (*infoShow)(uint32_t model, const char *helpFile, int32_t flag);
};
FurnitureScreenHooks &GetFurnitureScreenHooks();
void ResetFurnitureScreenHooks();

/**
 * Items the browser shows across a screen of that many pixels: one per 72 pixels after a margin of 60, but
 * never fewer than one (a narrow window would otherwise divide the spacing by zero).
 */
uint8_t FurnitureItemsShown(float screenWidth);

/**
 * The caption line's words: what a click or a drag does with the tool, to the item under the pointer.
 * @param tool the screen's tool
 * @param item the name of the placed item under the pointer; null or empty when there is none
 * @param chosen the name of the kind ADD places; null or empty when none is chosen
 * @param out the words, always terminated
 * @param size bytes of out
 */
void FurnitureCaptionText(int32_t tool, const char *item, const char *chosen, char *out, size_t size);

/** Builds the browser, the backdrop and the arrows windows over the bank (earlier ones are destroyed). */
void FurnitureScreenBuild(MKScene *bank);
void FurnitureScreenUpdate(const WorldInput &in);
void FurnitureScreenDraw();
/** @return true when the arrows or the browser window showed a tooltip */
bool FurnitureScreenTooltips();
/** The browser's handler: a right click opens the item's help page, another click chooses the item to place. */
void FurnitureItemClick(UiGadget *gadget);
/** The arrows window's handler: scrolling, the tools and the view switch. */
void FurnitureArrowsClick(UiGadget *gadget);
/** @return the 2-D view flag the World's camera choice reads */
uint32_t FurnitureOverhead();
UiWindow *FurnitureBrowserWindow();
UiWindow *FurnitureBackdropWindow();
UiWindow *FurnitureArrowsWindow();
/** Destroys the windows. */
void FurnitureScreenRelease();
/** Fills the HUD's build slot, the screen row and the World's overhead-view entry. */
void InstallFurnitureScreen();
