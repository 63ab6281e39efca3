/** @file fuzz_track_load.cpp Fuzzes reading a type-2 or type-4 track from a stream (Load); what it
 *  keeps must save and load back to the same bytes. Input: one byte choosing the type (bit 0 set:
 *  type 4), then the track as Save writes it. */
#include "animation/sk_track.h"
#include "engine/core/mk_log.h"
#include "tests/animation/sk_memory_stream.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = freopen("/dev/null", "w", stdout) != 0 && MKSetLogLevel(2) >= 0;
    (void)quiet;
    if (size < 1)
        return 0;
    uint32_t type = (data[0] & 1) ? SK_TRACK_COMPRESSED : SK_TRACK_PLAIN;
    std::unique_ptr<SkCoreBaseTrack, void (*)(SkCoreBaseTrack *)> track(SkNewTrack(type), SkDeleteTrack);
    SkMemoryReadStream in(data + 1, size - 1);
    if (!track->Load(in))
        return 0;
    SkVec3 t;
    SkRotQuat r;
    for (float time : {-1.0f, 0.0f, 0.5f, 2.0f})
        track->SampleAt(time, t, r);
    SkRotQuat heading;
    SkVec3 offset;
    track->NormaliseKeys(heading, offset);
    SkMemoryWriteStream first;
    if (!track->Save(first))
        abort();
    std::unique_ptr<SkCoreBaseTrack, void (*)(SkCoreBaseTrack *)> back(SkNewTrack(type), SkDeleteTrack);
    SkMemoryReadStream again(first.data);
    SkMemoryWriteStream second;
    if (!back->Load(again) || !back->Save(second) || second.data != first.data)
        abort();
    return 0;
}
