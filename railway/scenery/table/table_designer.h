/** @file table_designer.h The table designer's editing by pointer, its length labels and the outlines'
 *  bounds for the printed schematic. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/mk_maths.h"

/** Length units of the designer's labels. */
enum TableUnits : int32_t {
    TABLE_UNITS_IMPERIAL = 0, ///< feet and inches
    TABLE_UNITS_METRIC = 1,   ///< centimetres and metres
};

/** Status texts of the designer (string numbers of the screen's scene). */
enum TableStatusText : int32_t {
    TABLE_STATUS_NONE = 0,
    TABLE_STATUS_ADD = 300,       ///< nothing under the pointer: a click adds a point
    TABLE_STATUS_DRAG = 301,      ///< a point is being dragged
    TABLE_STATUS_DELETED = 302,   ///< a point was deleted
    TABLE_STATUS_CAN_CLOSE = 303, ///< a click on this point closes the outline
    TABLE_STATUS_POINT = 304,     ///< over a point
    TABLE_STATUS_EDGE = 305,      ///< over an edge midpoint
    TABLE_STATUS_CLOSED = 320,    ///< nothing under the pointer, and the table is finished: a click adds nothing
};

/** What the pointer did this frame, in back-buffer pixels. */
struct TablePointerState {
    float x, y;           ///< position in pixels
    uint8_t leftHeld;     ///< left button down
    uint8_t rightHeld;    ///< right button down
    uint8_t leftPressed;  ///< left button went down this frame
    uint8_t rightPressed; ///< right button went down this frame
    uint8_t shift;        ///< either Shift key down
};

/** The designer's state that outlives a frame. */
struct TableScreenState {
    int32_t units = TABLE_UNITS_METRIC;     ///< units of the length labels
    int32_t editMode = 0;                   ///< 0 nothing, 1 a point, 2 an edge under the pointer
    int32_t statusText = TABLE_STATUS_NONE; ///< the status line's string number
    int32_t spaceDown = 0;                  ///< Space was down last frame
};
extern TableScreenState gTableScreen;

/** Virtual 640 x 480 units above this belong to the button band; no outline is edited there. */
constexpr float kTableButtonBand = 100.0f;

/** The designer's start when the HUD is created: no outlines, then preset 1 (the table the program
 *  starts with), the table geometry marked for rebuilding and metric labels. */
void TableScreenInit();
/** One frame of editing the outlines with the pointer. */
void TableOutlineEdit(const TablePointerState &pointer);
/** Flips the length units once for each press of Space. */
void TableUnitsKey(int32_t spaceDown);
/**
 * The length label of an edge and where it goes.
 * @param length the edge's length in centimetres
 * @param start, end the edge's end points in screen pixels
 * @param text receives the label (empty for unknown units)
 * @param x, y receive the label's centre in pixels
 */
void FormatDimension(float length, const Vector4 &start, const Vector4 &end, char *text, size_t size, float &x,
                     float &y);
/**
 * The corner-angle label: whole degrees and the font's degree sign (character 176).
 * @return 1 with the text, 0 for a negative angle (no label)
 */
int32_t FormatCornerAngle(float radians, char *text, size_t size);
/** Widens [min, max] on each axis to every expanded outline point (table-grid units). */
void TableOutlineBounds(float &minX, float &minY, float &maxX, float &maxY);

/** Draws one printed line (the print layer's PrintLine, or a recorder in tests). */
typedef void (*TablePrintLine)(void *target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                               int32_t width);
constexpr uint32_t kTablePrintColour = 0x3C3C3C; ///< the printed outlines' grey
constexpr int32_t kTablePrintWidth = 2;          ///< their pen width
/** Prints every outline of more than one expanded point as lines through the schematic's page mapping. */
void PrintTableOutlinesWith(void *target, TablePrintLine line);
/** The same onto a print job; nothing for a null job. */
void PrintTableOutlines(void *job);
