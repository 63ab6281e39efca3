/** @file table_screen.h The TABLE screen: the table designer's buttons, its plan of the outlines with their
 *  corner and length labels, the room's floor and the laid track, and leaving it for the 3-D table. */
#pragma once

#include <cstdint>

struct MKScene;
struct WorldInput;
struct PolyBuildStage;
class UiGadget;
class UiWindow;

/** Gadget ids of the "BASE BOARD" window. */
enum TableScreenId : int32_t {
    TABLE_ID_CLEAR = 12,         ///< "CLE": no outlines
    TABLE_ID_UNITS = 14,         ///< "UPD": imperial or metric labels
    TABLE_ID_TYPE = 100,         ///< the pop-out holding the presets
    TABLE_ID_PRESET_FIRST = 101, ///< "PRESET1" .. "PRESET6" are 101 .. 106
    TABLE_ID_PRESET_LAST = 106,
    TABLE_ID_PANEL = 1000, ///< the background window's panel
};

constexpr uint32_t kTableScreenColour = 0xFFFFFFFFu; ///< the windows' render colour
constexpr uint32_t kTableAngleColour = 0xFF000000u;  ///< corner-angle labels
constexpr uint32_t kTableLengthColour = 0xFFA0A0A0u; ///< edge-length labels
constexpr uint32_t kTableStatusColour = 0xFF000000u; ///< the status line
constexpr uint32_t kTableTextFlags = 0x20023u;       ///< how the plan's texts are set
constexpr int32_t kTableTextFont = 2;                ///< the plan's font; its character 176 is the degree sign

/** Builds both windows over the bank (earlier ones are destroyed) and sets the plan's scale. */
void TableScreenBuild(MKScene *bank);
/** One frame of the screen's input while it is current. */
void TableScreenUpdate(const WorldInput &in);
/** Draws the screen. */
void TableScreenDraw();
/** @return true when the "BASE BOARD" window showed a tooltip */
bool TableScreenTooltips();
/** The click handler of both windows. CLE asks before it wipes the outlines. */
void TableScreenHandler(UiGadget *gadget);
/** @return true while the question before CLE shows */
bool TableClearAsked();
/**
 * The one place where the layout's table is replaced, by a preset or by the outline drawn after CLEAR: the new
 * outlines become the table's and the terrain under it is rebuilt when the screen is left.
 * @param removeOffTable first remove the track, trains and scenery the new table leaves off it (the user said yes)
 */
void ReplaceTable(const PolyBuildStage &table, bool removeOffTable);
/** Draws the corner-angle and edge-length labels of every outline. */
void DrawOutlineDimensions();
/** Draws a text centred on the point (x, y), in the plan's font. */
void DrawCentredLabel(const char *text, float x, float y, uint32_t colour);
/** Marks the table changed, rebuilds the terrain with it and pans the table camera over the outlines. */
void ApplyTableToTerrain();
/** Leaving the screen through the mode bar: the table reaches the terrain. */
void LeaveTableScreen();
/** The windows; null before the build. */
UiWindow *TableScreenWindow();
UiWindow *TableScreenBackground();
UiWindow *TableClearQuestion();
/** The question before a new table that would leave track, trains or scenery off it. */
UiWindow *TableOffQuestion();
/** Destroys the windows. */
void TableScreenRelease();
/** Fills the HUD's build slot, the screen row, the mode bar's leaving hook and the schematic's table hooks. */
void InstallTableScreen();
