/** @file rake_file.h The rakes section of a layout file, and the open-controllers mask. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "railway/track/track_file.h"
#include "railway/trains/rakes.h"

constexpr uint32_t kRakeRecordSize = 23080;  ///< bytes of one rake record
constexpr uint32_t kVehicleRecordSize = 720; ///< bytes of one vehicle record
constexpr uint32_t kPositionRecordSize = 76; ///< bytes of one track position

/** One rake as read from a file: its vehicles name stock by position in the section's id table. */
struct StagedRake {
    Rake rake;                            ///< every field but the kind pointers, which stay null
    int32_t stockIndex[kMaxRakeVehicles]; ///< the id table entry of each vehicle
};

/** A checked rakes section, waiting to replace the rakes. */
struct RakeStage {
    uint32_t idCount;                          ///< entries in ids
    std::unique_ptr<char[][kStockIdSize]> ids; ///< the stock ids, each terminated
    uint32_t rakeCount;                        ///< entries in rakes
    std::unique_ptr<StagedRake[]> rakes;       ///< the rakes in file order
};

/**
 * Writes the stock-id table and one record per rake in use.
 * @param sink where the bytes go
 * @return 1 when every write succeeded
 */
uint32_t SaveRakes(LayoutSink &sink);

/**
 * Reads and checks a rakes section without changing any rake. Positions must lie on the
 * given pieces' routes.
 * @param data the section's bytes (and whatever follows it)
 * @param length bytes available at data
 * @param stage receives the section
 * @param outConsumed receives the section's length
 * @param pieces the track the rakes will stand on; null when that track is gone and positions go unchecked
 * @param pieceCount laid pieces in it
 * @return 1 when the whole section is good; 0 (with a log line) when it is refused
 */
uint32_t ParseRakes(const uint8_t *data, size_t length, RakeStage &stage, size_t &outConsumed, const TrackPiece *pieces,
                    uint32_t pieceCount);

/** ParseRakes against the current layout. */
uint32_t ParseRakes(const uint8_t *data, size_t length, RakeStage &stage, size_t &outConsumed);

/**
 * Replaces the rakes with a checked section: stock is found by id, a rake whose stock is
 * not in the catalogue is left out, and each rake's loco, length and ends are worked out.
 * @param stage a section ParseRakes accepted
 */
void CommitRakes(const RakeStage &stage);

/** @return bit i set when the loco controller of rake i is open. */
uint32_t ControllerStateMask();

/**
 * Opens the loco controller of each rake whose bit is set and closes the others.
 * @param mask bit i for rake i
 */
void ControllerStateApply(uint32_t mask);
