/** @file scenic_file.h The scenics section of a layout file: placed items by catalogue id. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/mk_maths.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/track/track_file.h"

constexpr uint32_t kScenicRecordSize = 30;   ///< bytes of one item record
constexpr uint32_t kScenicSectionHeader = 4; ///< the item count before the records
constexpr uint32_t kScenicFileIdSize = 10;   ///< bytes of the id in a record

/** One item as read from a file. */
struct StagedScenic {
    Vector4 position;               ///< where it stood
    float rotation;                 ///< degrees
    char id[kScenicFileIdSize + 1]; ///< the stored id, terminated
};

/** A checked scenics section, waiting to replace the items. */
struct ScenicStage {
    uint32_t count;                        ///< records read
    std::unique_ptr<StagedScenic[]> items; ///< the records in file order
};

/**
 * Writes the item count and one record per item.
 * @param sink where the bytes go
 * @return 1 when every write succeeded
 */
uint32_t SaveScenics(LayoutSink &sink);

/**
 * Reads and checks a scenics section without changing any item: a count above 4096, a
 * section shorter than its count and a number that is not finite are refused.
 * @param data the section's bytes (and whatever follows it)
 * @param length bytes available at data
 * @param stage receives the section
 * @param outConsumed receives the section's length
 * @return 1 when the section is good; 0 (with a log line) when it is refused
 */
uint32_t ParseScenics(const uint8_t *data, size_t length, ScenicStage &stage, size_t &outConsumed);

/**
 * Replaces the items with a checked section: each record's kind is found by id (a record
 * whose id the catalogue lacks is left out), items are seated on the terrain and indexed.
 * The links are made afterwards by LinkScenicSnapPoints.
 * @param stage a section ParseScenics accepted
 */
void CommitScenics(const ScenicStage &stage);

/** ParseScenics then, when good, CommitScenics. @return 1 when loaded */
uint32_t LoadScenics(const uint8_t *data, size_t length, size_t &outConsumed);
