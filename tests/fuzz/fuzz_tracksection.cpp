/** @file fuzz_tracksection.cpp Fuzzes the reader of a layout file's track section.
 *  Input: the section's bytes. A load that succeeds is saved and read back, which must succeed
 *  again, and that layout must save to the same bytes: load, save, load, save. */
#include <cstdlib>

#include "engine/core/mk_log.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MKSetLogLevel(0), ClearLayout(), true); // quiet: refusals are the usual outcome
    (void)ready;
    size_t consumed = 0;
    if (!LoadTrackPieces(data, size, consumed))
        return 0;
    if (consumed > size)
        abort();
    LayoutBufferSink first;
    if (!SaveTrackPieces(first))
        abort();
    if (!LoadTrackPieces(first.bytes.data(), first.bytes.size(), consumed))
        abort();
    if (consumed != first.bytes.size())
        abort();
    LayoutBufferSink second;
    if (!SaveTrackPieces(second))
        abort();
    if (second.bytes != first.bytes)
        abort();
    return 0;
}
