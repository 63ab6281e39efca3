/** @file table_replacement.h What a new table would leave off it: the laid track, the trains on that track and the
 *  scenery, counted and named for the question asked before the table changes, and removed on its yes. */
#pragma once

#include <cstddef>
#include <cstdint>

struct TablePolygon;

/** What lies off a table, by the rule every placement is held to (the table's footprint rule). */
struct OffTableCount {
    uint32_t pieces = 0;  ///< laid pieces whose ballast lies off it
    uint32_t trains = 0;  ///< trains standing on any of those pieces
    uint32_t scenery = 0; ///< scenery items whose box lies off it

    bool Any() const { return pieces != 0 || trains != 0 || scenery != 0; }
};

/** @return what of the layout lies off the table that count outlines would make (only the closed ones count) */
OffTableCount CountOffTable(const TablePolygon *outlines, int32_t count);

/**
 * Removes from the layout what lies off the table that count outlines would make: first the trains on that track,
 * then the track (as a deletion the Track screen's Undo takes back) and the scenery.
 * @return what was removed
 */
OffTableCount RemoveOffTable(const TablePolygon *outlines, int32_t count);

/**
 * The question asked before a table leaves things off it: "12 pieces of track, 1 train and 3 scenery items lie off
 * the BOARD table: remove them?".
 * @param off what would be left off (something must be)
 * @param table the table as the sentence names it: "the BOARD table", "the new table"
 */
void FormatOffTableQuestion(const OffTableCount &off, const char *table, char *text, size_t size);
