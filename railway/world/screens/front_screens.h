/** @file front_screens.h The screen layer: the MODE SELECT bar and the dispatch over the screen table, the
 *  main menu with its file list, name entry and confirmation window, and the location screen. */
#pragma once

#include <cstdint>

#include "railway/world/layout_file.h"
#include "railway/world/screens/screen_table.h"

struct MKScene;
class UiWindow;
class UiGadget;

constexpr int32_t kInterfaceToggleId = 666; ///< the MODE SELECT gadget hiding the interface
constexpr int32_t kLocations = 5;           ///< rooms the location screen offers

/** Points the HUD's screen slots at these screens and the hooks at the World and the layout files. */
void InstallFrontScreens();

/** The window's close (the window manager's, Alt+F4), which the engine asks: when the layout has changed since its
 *  last save it shows QUIT's question on the main menu; an unchanged layout closes at once.
 *  @return true when the question shows and the window stays */
bool AskBeforeWindowClose();

/** @return true while the CONTROL screen is chosen */
bool ControlScreenChosen();

void ModeSelectBuild(MKScene *bank);
void ModeSelectHandler(UiGadget *gadget);
/** Chooses a screen as a click on its MODE SELECT button does, showing the interface first when it is hidden. */
void ModeSelectChoose(int32_t screenMode);
void ScreenModeUpdate(const WorldInput &in);
void ScreenModeDraw();
void ShowTrackPieceTooltip();

void MainMenuBuild(MKScene *bank);
void MainMenuHandler(UiGadget *gadget);
void ConfirmHandler(UiGadget *gadget);
void MainMenuUpdate(const WorldInput &in);
void MainMenuDraw();
bool MainMenuTooltips();
void FileListShow(bool show);
void NameEntryShow(bool show);
/** Shows the main menu with QUIT's question, as the QUIT button asks it. */
void MainMenuAskQuit();
/** @return true while the AREYOUSURE window replaces the main menu */
bool ConfirmationShown();
/** @return the main menu's file list */
LayoutFileList &MainMenuFileList();

void LocationScreenBuild(MKScene *bank);
void LocationSelect(int32_t index, bool resetCameras);
void LocationScreenHandler(UiGadget *gadget);
void LocationScreenUpdate(const WorldInput &in);
void LocationScreenDraw();
bool LocationScreenTooltips();
/** @return the location index, 0 to 4 */
int32_t GetLocationIndex();
/** @return the room a location index chooses (3 for none); an index out of range gives the first location's */
uint32_t LocationRoom(int32_t index);

/** The windows, null before their builds. */
UiWindow *ModeSelectWindow();
UiWindow *MainMenuWindow();
UiWindow *ConfirmWindow();
UiWindow *LocationWindow();
/** Destroys the windows and puts the screen state back to its start. */
void FrontScreensRelease();
