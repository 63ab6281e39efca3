/** @file fuzz_skeleton_stream.cpp Fuzzes reading a saved skeleton back (ReadFromStream); what it keeps
 *  must save and read back to the same bytes. Input: what Save writes. */
#include "animation/sk_skeleton.h"
#include "engine/core/mk_log.h"
#include "tests/animation/sk_memory_stream.h"
#include "tests/fuzz/sk_fuzz_check.h"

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
    SkCoreSkeleton back;
    SkCheckSavedSkeleton(skeleton, back);
    skeleton.ComputeRestPose();
    return 0;
}
