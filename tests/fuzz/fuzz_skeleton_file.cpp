/** @file fuzz_skeleton_file.cpp Fuzzes the skeleton-file reader; a skeleton it keeps must save, read
 *  back and save again to the same bytes, and pose. Input: a skeleton file. */
#include "animation/sk_alloc.h"
#include "animation/sk_bone.h"
#include "animation/sk_model.h"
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
    SkLoader loader;
    SkCoreSkeleton *skeleton = loader.ReadSkeleton(in);
    if (!skeleton)
        return 0;
    SkCoreSkeleton back;
    SkCheckSavedSkeleton(*skeleton, back);
    SkSkeleton runtime;
    if (runtime.Create(skeleton)) {
        runtime.ClearWeights();
        runtime.ComputePose();
    }
    runtime.Destroy();
    skeleton->Clear();
    SkDelete(skeleton);
    return 0;
}
