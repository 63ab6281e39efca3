/** @file fuzz_tracksection.cpp Fuzzes the reader of a layout file's track section.
 *  Input: the section's bytes; a load that succeeds is saved and read back, which must succeed again. */
#include <cstdlib>

#include "engine/core/mk_log.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MKSetLogLevel(0), ClearLayout(), true);
    (void)ready;
    size_t consumed = 0;
    if (!LoadTrackPieces(data, size, consumed)) return 0;
    if (consumed > size) abort();
    LayoutBufferSink sink;
    if (!SaveTrackPieces(sink)) abort();
    if (!LoadTrackPieces(sink.bytes.data(), sink.bytes.size(), consumed)) abort();
    return 0;
}
