/** @file track_file.h The track section of a layout file: the laid pieces as fixed-size records. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
 * Reads a track section and, when all of it is good, makes it the layout and re-derives
 * the rest. A bad or short section is refused with a log line and the layout is left as it was.
 * @param data the section's bytes (and whatever follows it)
 * @param length bytes available at data
 * @param outConsumed receives the section's length when loaded
 * @return 1 when loaded
 */
uint32_t LoadTrackPieces(const uint8_t *data, size_t length, size_t &outConsumed);
