/** @file screen_table.h What every screen shares: the screen modes, the table of screens the MODE SELECT bar
 *  dispatches through, and the hooks by which the screens reach the World and each other's windows. The
 *  dispatch (front_screens.cpp) holds the table and the hooks; each screen fills its own entry. */
#pragma once

#include <cstdint>

#include "railway/world/layout_file.h"

struct WorldInput;

constexpr int32_t kScreenModes = 9;       ///< screen modes 0 to 8
constexpr int32_t kScreenModeHidden = -1; ///< the interface is hidden

/** Screen modes, in the order of the MODE SELECT table. */
enum ScreenMode : int32_t {
    SCREEN_MAIN_MENU,
    SCREEN_LOCATION,
    SCREEN_TABLE,
    SCREEN_LANDSCAPE,
    SCREEN_TRACK_LAYING,
    SCREEN_FURNITURE,
    SCREEN_TRAIN_MANAGER,
    SCREEN_CONTROL,
    SCREEN_SHOPPING_CART,
};

/** One screen: its functions and the World mode it runs in. */
struct ScreenEntry {
    const char *name;                     ///< the MODE SELECT button's name
    uint32_t worldMode;                   ///< World mode set when the screen is chosen
    void (*update)(const WorldInput &in); ///< the screen's input, handed the frame's
    void (*draw)();
    bool (*tooltips)(); ///< renders the screen's tooltips; true when one shows
};

/** @return the nine screens; the owners of later screens fill their entries */
ScreenEntry *GetScreenTable();

/** What the screens run elsewhere; every entry starts at a do-nothing default. */
struct FrontScreenHooks {
    void (*setWorldMode)(uint32_t mode);
    uint32_t (*worldMode)(); ///< the World's current mode
    void (*setRoom)(uint32_t room);
    uint32_t (*currentRoom)(); ///< the room the table stands in (a loaded layout's own); by default the one chosen
    void (*resetLayout)();
    void (*quit)();
    void (*resetCameras)(); ///< each user camera updated with zero motion
    void (*leaveTableScreen)();
    void (*shoppingCountAll)();
    uint32_t (*infoWindowOpen)();
    void (*infoWindowUpdate)();
    void (*infoWindowDraw)();
    uint32_t (*messageWindowOpen)(); ///< the shopping-list message window
    void (*messageWindowUpdate)();
    void (*messageWindowDraw)();
    uint32_t (*trackMessageOpen)();
    void (*trackScreenUpdate)();
    void (*trackScreenDraw)();
    int32_t (*pickedTrackPiece)(); ///< -1 none
    int32_t (*trackCatalogueNumber)(int32_t piece);
    void (*drawWrappedText)(const char *text, float x, float y, float width);
    bool (*layoutSave)();
    bool (*layoutLoad)(const char *fileName);
    bool (*layoutDelete)(const char *fileName);
    bool (*layoutExists)();
    bool (*layoutNameRefused)(); ///< the name is a link, a FIFO or a folder: said why, nothing is asked
    bool (*layoutChanged)();     ///< the open layout changed since it was loaded, saved or made
    void (*layoutListFiles)(LayoutFileList &list);
    void (*setLayoutName)(const char *name);
    void (*showNotice)(const char *text); ///< the message line's report of work done
};

FrontScreenHooks &GetFrontScreenHooks();
/** Puts the hooks and the screen table back to their defaults. */
void ResetFrontScreenHooks();

/** @return the screen mode, -1 while the interface is hidden */
int32_t GetScreenMode();
/** The help file of a screen mode, null for a mode without one. */
const char *HelpFileOfScreen(int32_t screenMode);
/** The help file of the screen showing now, null for none. */
const char *CurrentScreenHelpFile();
