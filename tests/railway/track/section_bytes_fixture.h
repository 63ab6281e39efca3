/** @file section_bytes_fixture.h The bytes of one layout-file section, for the tests of the sections the track,
 *  the trains and the scenery write: a section saved into memory, and its little-endian words and floats read and
 *  written at their offsets, so that a test states a field by where the file holds it. */
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/mk_bytes.h"
#include "railway/track/track_file.h"

/** @return the bytes a section's save writes; a save that fails fails the test. */
inline std::vector<uint8_t> SavedSection(uint32_t (*save)(LayoutSink &sink))
{
    LayoutBufferSink sink;
    EXPECT_EQ(save(sink), 1u);
    return sink.bytes;
}

/** @return the 32-bit word at an offset. */
inline uint32_t WordAt(const std::vector<uint8_t> &bytes, size_t at)
{
    return MKGetU32(bytes.data(), at);
}

/** @return the float at an offset. */
inline float FloatAt(const std::vector<uint8_t> &bytes, size_t at)
{
    return MKGetF32(bytes.data(), at);
}

/** Writes a 32-bit word at an offset. */
inline void PutWord(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    MKPutU32(bytes.data(), at, value);
}

/** Writes a float at an offset. */
inline void PutFloat(std::vector<uint8_t> &bytes, size_t at, float value)
{
    MKPutF32(bytes.data(), at, value);
}
