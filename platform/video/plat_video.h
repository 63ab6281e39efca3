/** @file plat_video.h A writer of uncompressed RIFF AVI files: one video stream of 24-bit frames. */
#pragma once

#include <cstdint>

/** Bytes of a bitmap information header, the stream's format. */
constexpr uint32_t PLAT_AVI_BITMAP_HEADER_SIZE = 40;
/** A plain RIFF file's sizes are 32-bit and many readers take them as signed: files stay below 2 GiB. */
constexpr uint64_t PLAT_AVI_SIZE_LIMIT = 0x80000000ull;

/** What PlatAviWriteFrame did. */
enum PlatAviResult : int {
    PLAT_AVI_FAILED = 0,  ///< the frame could not be written; the file is still closable
    PLAT_AVI_WRITTEN = 1, ///< the frame is in the file
    PLAT_AVI_FULL = -1,   ///< the frame would take the file past its size limit; nothing was written
};

struct PlatAviWriter;

/** Creates the file (a data name, see platform/files) and writes its headers with the sizes still open:
 *  one stream of type "vids", handler "DIB ", time scale 1 and the given rate, whose format is the 40-byte
 *  bitmap header given (width and height are read from it). Returns the writer, or null when the file cannot
 *  be made or the header is unusable. */
PlatAviWriter *PlatAviCreate(const char *name, uint32_t rate, const uint8_t bitmap_header[PLAT_AVI_BITMAP_HEADER_SIZE]);

/** Appends one key frame of bytes bytes. Returns a PlatAviResult. */
int PlatAviWriteFrame(PlatAviWriter *writer, const void *pixels, uint32_t bytes);

/** Writes the index, fills in the sizes and frame counts, closes the file and frees the writer.
 *  Returns 1 when everything reached the file. Safe with null. */
int PlatAviClose(PlatAviWriter *writer);

/** Frames written so far. */
uint32_t PlatAviFrameCount(const PlatAviWriter *writer);

/** Lowers the size limit of one writer (tests reach it without writing gigabytes). */
void PlatAviSetSizeLimit(PlatAviWriter *writer, uint64_t bytes);
