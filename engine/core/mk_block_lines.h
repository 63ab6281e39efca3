/** @file mk_block_lines.h The lines of a scene's "DAT" text block, read one after another.
 *
 * A "DAT" block is plain text that a scene carries for its program: a stock kind's rig, a scenic item's snap
 * points. Both are read a line at a time through this one reader, which stays inside the block's bytes (a block
 * need not end in a line feed, nor in a zero), skips comment lines and cuts a line longer than its buffer. It
 * stands in the engine, below both readers, since neither owns the block's text format.
 */
#pragma once

#include <cstdint>

constexpr uint32_t kRigLineSize = 256; ///< a buffer for one line of a block, terminator included

/** A cursor over the text of one "DAT" block. */
struct RigLineReader {
    const char *cursor; ///< next character
    int64_t remaining;  ///< characters left in the block
};

/**
 * Starts reading a block.
 * @param reader the cursor to set
 * @param data the block's data
 * @param size its size in bytes
 */
void BeginRigBlock(RigLineReader &reader, const uint8_t *data, uint32_t size);

/**
 * Reads the next line that is not a comment ("#" first) into buffer: at most size - 1
 * characters, terminated; the rest of a longer line is skipped. A carriage return stays in the line.
 * @param reader the block's cursor
 * @param buffer receives the line
 * @param size bytes of buffer
 * @return 1 for a line ended by a line feed; 0 when the block is used up (a last line without a
 *         line feed is read into buffer all the same, but reported as 0)
 */
int ReadRigLine(RigLineReader &reader, char *buffer, uint32_t size);
