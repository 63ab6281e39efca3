/** @file track_schematic.h The printed plan of the layout: every laid piece as a stroke with its catalogue number. */
#pragma once

#include <cstdint>

/** How table-outline units map onto the page: page = scale x point + offset. */
struct SchematicMapping {
    float scaleX;  ///< negative: the plan is mirrored left to right
    float scaleY;  ///< page units per table unit down the page
    float offsetX; ///< page x of table x 0
    float offsetY; ///< page y of table y 0
};

extern SchematicMapping gSchematicMapping; ///< the mapping of the last print

/**
 * Prints the schematic as a PDF, sends it to the default printer where one is set up, and says how it went in
 * the track-laying screen's message window (failures also in the log).
 * @return 1 when printed: the PDF written and, where a printer is set up, printed; else 0
 */
uint32_t TrackSchematicPrint();

/** Maps a point in table-outline units onto the page with the last print's mapping. */
void SchematicToPage(float x, float y, float &outX, float &outY);

/**
 * Sets the mapping for a page and the plan's bounds (table units): centred in the page below
 * the header, mirrored left to right.
 */
void SetSchematicMapping(float pageWidth, float pageHeight, float top, float minX, float minY, float maxX, float maxY);

/** Grows the bounds (table units) over the route points of every laid piece. @return 1 when any piece exists */
uint32_t TrackSchematicBounds(float &minX, float &minY, float &maxX, float &maxY);
