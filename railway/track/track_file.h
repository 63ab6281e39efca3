/** @file track_file.h The track section of a layout file: the laid pieces as fixed-size records. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "railway/track/track_piece.h"

constexpr uint32_t kTrackRecordSize = 1228; ///< bytes of one piece record
constexpr uint32_t kTrackSectionHeader = 4; ///< the piece count before the records

/** Where a section's bytes go; the layout file hands one in, tests collect into memory. */
class LayoutSink {
public:
    virtual ~LayoutSink() = default;
    /**
     * @param bytes the bytes to append
     * @param size how many
     * @return 1 when written, 0 on failure
     */
    virtual uint32_t Write(const uint8_t *bytes, size_t size) = 0;
};

/** A sink that keeps the bytes in memory. */
class LayoutBufferSink : public LayoutSink {
public:
    std::vector<uint8_t> bytes; ///< everything written so far

    uint32_t Write(const uint8_t *data, size_t size) override;
};

/**
 * Writes the piece count and one record per laid piece.
 * @param sink where the bytes go
 * @return 1 when every write succeeded
 */
uint32_t SaveTrackPieces(LayoutSink &sink);

/**
 * Writes what an edit of the track changes: the section as SaveTrackPieces writes it, with what running the
 * railway changes (how the points are set, which pieces trains hold) left at zero.
 * @param sink where the bytes go
 * @return true when every write succeeded
 */
bool SaveTrackEdits(LayoutSink &sink);

/** A checked track section, waiting to replace the layout. */
struct TrackStage {
    uint32_t count = 0;                   ///< pieces in the section
    uint32_t kept = 0;                    ///< pieces that stay (model known, on the table): the first kept of pieces
    std::unique_ptr<TrackPiece[]> pieces; ///< the kept pieces in file order
};

/**
 * Reads and checks a track section into fresh records without touching the layout.
 * @param data the section's bytes (and whatever follows it)
 * @param length bytes available at data
 * @param stage receives the pieces
 * @param outConsumed receives the section's length
 * @return 1 when the whole section is good; 0 (with a log line) when it is refused
 */
uint32_t ParseTrackPieces(const uint8_t *data, size_t length, TrackStage &stage, size_t &outConsumed);

/**
 * Makes a checked section the layout and re-derives the rest (connections, open ends, undo).
 * @param stage a section ParseTrackPieces accepted
 */
void CommitTrackPieces(const TrackStage &stage);

/**
 * Reads a track section and, when all of it is good, makes it the layout and re-derives
 * the rest. A bad or short section is refused with a log line and the layout is left as it was.
 * @param data the section's bytes (and whatever follows it)
 * @param length bytes available at data
 * @param outConsumed receives the section's length when loaded
 * @return 1 when loaded
 */
uint32_t LoadTrackPieces(const uint8_t *data, size_t length, size_t &outConsumed);
