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
 * Prints the schematic as a PDF and sends it to the default printer where one is set up, off the frame loop. The
 * track-laying screen's message window says at once that the PDF is on its way (or why it was not written), and
 * then how the print system took it (PrintPoll reports it); the log is told every outcome. While an earlier PDF is
 * still on its way nothing is printed and the message says so again.
 * @return 1 when the PDF was written (or an earlier one is on its way); else 0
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
