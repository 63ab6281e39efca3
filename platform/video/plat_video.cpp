/** @file plat_video.cpp Uncompressed RIFF AVI files.
 *
 * An AVI file is a RIFF tree: "RIFF" "AVI " holds the header list "hdrl" (the main header "avih" and one
 * stream list "strl" with the stream header "strh" and the stream format "strf"), the data list "movi"
 * with one "00db" chunk per frame, and the index "idx1" that names every frame a key frame and gives its
 * place relative to the "movi" tag. The frames are written as they arrive, so every size that depends on
 * the frame count (the RIFF and "movi" sizes, the frame counts of "avih" and "strh") is written as 0 first
 * and patched when the file is closed; the index entries wait in memory until then.
 *
 * Every size field is 32 bits, so a frame that would take the file (with its index still to come) past
 * the limit is refused before anything of it is written, and the file stays whole.
 */
#include "platform/video/plat_video.h"

#include "platform/files/files.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

// Offsets of the header fields patched at close. The layout before "movi" is fixed:
// RIFF(12) LIST hdrl(12) avih(8+56) LIST strl(12) strh(8+56) strf(8+40) LIST movi(12).
static const uint32_t AVI_AVIH_DATA = 12 + 12 + 8;
static const uint32_t AVI_STRL_LIST = AVI_AVIH_DATA + 56;
static const uint32_t AVI_STRH_DATA = AVI_STRL_LIST + 12 + 8;
static const uint32_t AVI_STRF_DATA = AVI_STRH_DATA + 56 + 8;
static const uint32_t AVI_MOVI_LIST = AVI_STRF_DATA + PLAT_AVI_BITMAP_HEADER_SIZE;
static const uint32_t AVI_HEADER_BYTES = AVI_MOVI_LIST + 12;
static const uint32_t AVI_INDEX_ENTRY = 16;
static const uint32_t AVIF_HASINDEX = 0x10;
static const uint32_t AVIIF_KEYFRAME = 0x10;

struct PlatAviIndexEntry {
    uint32_t offset; ///< from the "movi" tag to the chunk's tag
    uint32_t size;   ///< the chunk's data bytes
};

struct PlatAviWriter {
    FILE *file;
    uint32_t rate;
    uint64_t position; ///< bytes written so far
    uint64_t limit;    ///< the file never grows past this
    int failed;        ///< some write did not reach the file
    std::vector<PlatAviIndexEntry> index;
};

static void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

static void Put16(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static uint32_t Get32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static void PutTag(uint8_t *p, const char *tag)
{
    memcpy(p, tag, 4);
}

static int WriteAt(PlatAviWriter *writer, uint64_t at, const void *data, size_t size)
{
    if (fseeko(writer->file, (off_t)at, SEEK_SET) != 0 || fwrite(data, 1, size, writer->file) != size) {
        writer->failed = 1;
        return 0;
    }
    return 1;
}

static int Append(PlatAviWriter *writer, const void *data, size_t size)
{
    if (!WriteAt(writer, writer->position, data, size))
        return 0;
    writer->position += size;
    return 1;
}

PlatAviWriter *PlatAviCreate(const char *name, uint32_t rate, const uint8_t bitmap_header[PLAT_AVI_BITMAP_HEADER_SIZE])
{
    if (!name || !bitmap_header || rate == 0)
        return nullptr;
    uint32_t width = Get32(bitmap_header + 4), height = Get32(bitmap_header + 8);
    uint32_t image = Get32(bitmap_header + 20);
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || image == 0)
        return nullptr;
    FILE *file = FilesOpen(name, "wb");
    if (!file)
        return nullptr;

    uint8_t h[AVI_HEADER_BYTES] = {};
    PutTag(h, "RIFF");
    PutTag(h + 8, "AVI ");
    PutTag(h + 12, "LIST");
    Put32(h + 16, AVI_MOVI_LIST - 20);
    PutTag(h + 20, "hdrl");
    PutTag(h + 24, "avih");
    Put32(h + 28, 56);
    uint8_t *avih = h + AVI_AVIH_DATA;
    Put32(avih + 0, 1000000 / rate); // microseconds per frame
    Put32(avih + 4, image * rate);   // bytes per second
    Put32(avih + 12, AVIF_HASINDEX);
    Put32(avih + 24, 1);     // streams
    Put32(avih + 28, image); // suggested buffer size
    Put32(avih + 32, width);
    Put32(avih + 36, height);
    PutTag(h + AVI_STRL_LIST, "LIST");
    Put32(h + AVI_STRL_LIST + 4, AVI_MOVI_LIST - AVI_STRL_LIST - 8);
    PutTag(h + AVI_STRL_LIST + 8, "strl");
    PutTag(h + AVI_STRH_DATA - 8, "strh");
    Put32(h + AVI_STRH_DATA - 4, 56);
    uint8_t *strh = h + AVI_STRH_DATA;
    PutTag(strh, "vids");
    PutTag(strh + 4, "DIB ");
    Put32(strh + 20, 1); // time scale
    Put32(strh + 24, rate);
    Put32(strh + 36, image);  // suggested buffer size
    Put16(strh + 52, width);  // frame rectangle: right
    Put16(strh + 54, height); // and bottom
    PutTag(h + AVI_STRF_DATA - 8, "strf");
    Put32(h + AVI_STRF_DATA - 4, PLAT_AVI_BITMAP_HEADER_SIZE);
    memcpy(h + AVI_STRF_DATA, bitmap_header, PLAT_AVI_BITMAP_HEADER_SIZE);
    PutTag(h + AVI_MOVI_LIST, "LIST");
    PutTag(h + AVI_MOVI_LIST + 8, "movi");

    PlatAviWriter *writer = new PlatAviWriter{file, rate, 0, PLAT_AVI_SIZE_LIMIT, 0, {}};
    if (!Append(writer, h, sizeof(h))) {
        fclose(file);
        delete writer;
        return nullptr;
    }
    return writer;
}

int PlatAviWriteFrame(PlatAviWriter *writer, const void *pixels, uint32_t bytes)
{
    if (!writer || !pixels)
        return PLAT_AVI_FAILED;
    uint64_t chunk = 8 + (uint64_t)bytes + (bytes & 1);
    uint64_t index_after = 8 + (uint64_t)(writer->index.size() + 1) * AVI_INDEX_ENTRY;
    if (writer->position + chunk + index_after > writer->limit)
        return PLAT_AVI_FULL;
    uint8_t head[8];
    PutTag(head, "00db");
    Put32(head + 4, bytes);
    uint64_t at = writer->position;
    static const uint8_t pad = 0;
    if (!Append(writer, head, 8) || !Append(writer, pixels, bytes) || ((bytes & 1) && !Append(writer, &pad, 1))) {
        writer->position = at; // the chunk is cut off again at close
        return PLAT_AVI_FAILED;
    }
    writer->index.push_back({(uint32_t)(at - (AVI_MOVI_LIST + 8)), bytes});
    return PLAT_AVI_WRITTEN;
}

int PlatAviClose(PlatAviWriter *writer)
{
    if (!writer)
        return 1;
    // A frame whose write failed halfway is dropped: the index and the sizes end before it.
    writer->failed = 0;
    uint64_t movi_end = writer->position;
    uint32_t frames = (uint32_t)writer->index.size();
    std::vector<uint8_t> idx(8 + (size_t)frames * AVI_INDEX_ENTRY);
    PutTag(idx.data(), "idx1");
    Put32(idx.data() + 4, frames * AVI_INDEX_ENTRY);
    for (uint32_t i = 0; i < frames; i++) {
        uint8_t *e = idx.data() + 8 + (size_t)i * AVI_INDEX_ENTRY;
        PutTag(e, "00db");
        Put32(e + 4, AVIIF_KEYFRAME);
        Put32(e + 8, writer->index[i].offset);
        Put32(e + 12, writer->index[i].size);
    }
    Append(writer, idx.data(), idx.size());
    uint8_t word[4];
    Put32(word, (uint32_t)(writer->position - 8));
    WriteAt(writer, 4, word, 4);
    Put32(word, (uint32_t)(movi_end - AVI_MOVI_LIST - 8));
    WriteAt(writer, AVI_MOVI_LIST + 4, word, 4);
    Put32(word, frames);
    WriteAt(writer, AVI_AVIH_DATA + 16, word, 4);
    WriteAt(writer, AVI_STRH_DATA + 32, word, 4);
    fflush(writer->file);
    int good = !writer->failed && FilesTruncate(writer->file, writer->position);
    good = (fclose(writer->file) == 0) && good;
    delete writer;
    return good;
}

uint32_t PlatAviFrameCount(const PlatAviWriter *writer)
{
    return writer ? (uint32_t)writer->index.size() : 0;
}

void PlatAviSetSizeLimit(PlatAviWriter *writer, uint64_t bytes)
{
    if (writer)
        writer->limit = bytes;
}
