/** @file fuzz_skeleton_stream.cpp Fuzzes reading a saved skeleton back (ReadFromStream); what it keeps
 *  must save and read back to the same bytes. Input: what Save writes. */
#include "animation/sk_skeleton.h"
#include "engine/core/mk_log.h"
#include "tests/animation/sk_memory_stream.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = freopen("/dev/null", "w", stdout) != 0 && MKSetLogLevel(2) >= 0;
    (void)quiet;
    SkMemoryReadStream in(data, size);
    SkCoreSkeleton skeleton;
    if (!skeleton.ReadFromStream(in))
        return 0;
    SkMemoryWriteStream first;
    skeleton.Save(first);
    SkCoreSkeleton back;
    SkMemoryReadStream again(first.data);
    if (!back.ReadFromStream(again))
        abort();
    SkMemoryWriteStream second;
    back.Save(second);
    if (second.data != first.data)
        abort();
    skeleton.ComputeRestPose();
    return 0;
}
