/** @file savemedia_writer.cpp Writer of save-media files. */
#include "tools/writers/savemedia_writer.h"

#include "tools/writers/byte_writer.h"

std::vector<uint8_t> BuildSaveMediaFile(const SaveMediaWriterSpec &spec)
{
    ByteWriter w;
    w.Text(0, spec.description, 32);
    w.U8(32, (uint32_t)spec.day);
    w.U8(33, (uint32_t)spec.month);
    // The year takes two bytes, 34 and 35, so the hour lands at 36 and the header ends after the
    // minute at 37.
    w.U16(34, (uint32_t)spec.year);
    w.U8(36, (uint32_t)spec.hour);
    w.U8(37, (uint32_t)spec.minute);
    w.Bytes(38, spec.data.data(), spec.data.size());
    return w.bytes;
}
