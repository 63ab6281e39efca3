/** @file mk_block_lines.cpp Reading a "DAT" text block line by line. */
#include "engine/core/mk_block_lines.h"

#include <cstring>

void BeginRigBlock(RigLineReader &reader, const uint8_t *data, uint32_t size)
{
    reader.cursor = reinterpret_cast<const char *>(data);
    // Null data counts as an empty block, so the first read returns 0 without touching the
    // cursor's bytes.
    reader.remaining = data != nullptr ? size : 0;
}

int ReadRigLine(RigLineReader &reader, char *buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    for (;;) {
        std::memset(buffer, 0, size);
        int64_t n = 0;
        uint32_t kept = 0;
        while (n < reader.remaining && reader.cursor[n] != '\n') {
            // The last byte stays zero as the terminator, while n still runs to the line's end:
            // with size 4, "abcdef" gives "abc".
            if (kept + 1 < size)
                buffer[kept++] = reader.cursor[n];
            n++;
        }
        int64_t consumed = n + 1; // the line feed, or one past the block's end
        reader.cursor += consumed <= reader.remaining ? consumed : reader.remaining;
        reader.remaining -= consumed;
        // Negative only if no line feed was found: "ab" leaves 2 - 3 = -1, "ab\n" leaves 0.
        if (reader.remaining < 0) {
            reader.remaining = -1;
            return 0;
        }
        // An empty line is returned too, as an empty string.
        if (buffer[0] != '#')
            return 1;
    }
}
