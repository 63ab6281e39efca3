/** @file test_block_lines.cpp Reading a "DAT" text block line by line. */
#include "engine/core/mk_block_lines.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BlockLines, StaysInsideTheBlockAndCutsLongLines)
{
    // The block has an overlong line, a comment line, a CR LF ending and a last line without a
    // newline.
    const char text[] = "12345678\n#comment\nab\r\nlast";
    RigLineReader reader;
    // The terminating null is left out, so the block ends right after "last" and a read past it
    // would be a fault.
    BeginRigBlock(reader, reinterpret_cast<const uint8_t *>(text), sizeof text - 1);
    char buffer[5];
    std::memset(buffer, 'x', sizeof buffer);
    // Four characters and the terminator fill the buffer. The rest, "5678", is dropped, and the
    // next read also skips "#comment".
    EXPECT_EQ(ReadRigLine(reader, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "1234");
    EXPECT_EQ(ReadRigLine(reader, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "ab\r");
    // A result of 0 can still come with text: "last" ends at the block's end, so a caller must use
    // the buffer before stopping.
    EXPECT_EQ(ReadRigLine(reader, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "last");
    EXPECT_EQ(ReadRigLine(reader, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

} // namespace
