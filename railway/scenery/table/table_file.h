/** @file table_file.h The table outlines in a layout file ("POLY_BUILD") and the table presets. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "railway/scenery/table/table_polygon.h"

class LayoutSink;

constexpr uint32_t kPolyBuildTagSize = 11;      ///< "POLY_BUILD" and its zero byte
constexpr uint32_t kPolyBuildHeader = 15;       ///< the tag and the outline count
constexpr uint32_t kPolyBuildRecordSize = 1300; ///< bytes of one outline record
constexpr int32_t kTablePresetCount = 6;        ///< presets\baseboard_1.bin to baseboard_6.bin

/** Outlines read from a section and checked, waiting to replace the table's. */
struct PolyBuildStage {
    TablePolygon outlines[kMaxTablePolygons]; ///< the outlines read, slots past each count cleared
    int32_t count = 0;                        ///< outlines read
};

/**
 * Writes the tag, the outline count and one record per outline in use.
 * @return 1 when every write succeeded
 */
uint32_t SavePolyBuild(LayoutSink &sink);

/**
 * Reads and checks a section into stage; nothing of the table changes.
 * @param data the section's bytes (and whatever follows)
 * @param length bytes available at data
 * @param outConsumed receives the section's length when good
 * @return 1 when the section is good; 0 with a log line otherwise
 */
uint32_t ParsePolyBuild(const uint8_t *data, size_t length, PolyBuildStage &stage, size_t &outConsumed);

/** Makes the staged outlines the table's; no outline is current afterwards. */
void CommitPolyBuild(const PolyBuildStage &stage);

/** Parses and, when good, commits at once. @return 1 when loaded */
uint32_t LoadPolyBuild(const uint8_t *data, size_t length, size_t &outConsumed);

/**
 * Reads and checks presets\baseboard_n.bin (n = 1 to 6) into stage; nothing of the table changes.
 * @return 1 when the preset was read whole and good; 0 with a log line otherwise
 */
uint32_t ReadTablePreset(int32_t n, PolyBuildStage &stage);

/** Asks the terrain to rebuild all of its blocks: the table under them changed. */
void MarkTerrainUnderTableChanged();

/**
 * Loads presets\baseboard_n.bin (n = 1 to 6), then asks the terrain to rebuild all of its blocks.
 * @return 1 when the preset was loaded
 */
uint32_t LoadTablePreset(int32_t n);
