/** @file fuzz_skeleton_image.cpp Fuzzes the in-place skeleton-image parser; a skeleton it keeps must
 *  save, read back and save again to the same bytes, merge with itself and pose. Input: an image. */
#include "animation/sk_bone.h"
#include "animation/sk_skeleton.h"
#include "engine/core/mk_log.h"
#include "tests/animation/sk_memory_stream.h"
#include "tests/fuzz/sk_fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = freopen("/dev/null", "w", stdout) != 0 && MKSetLogLevel(2) >= 0;
    (void)quiet;
    std::vector<uint8_t> image(data, data + size);
    SkCoreSkeleton skeleton;
    const uint8_t *end = skeleton.ParseImage(image.data(), image.size());
    if (!end)
        return 0;
    if (end > image.data() + image.size())
        abort();
    SkCoreSkeleton back;
    SkCheckSavedSkeleton(skeleton, back);
    if (back.Merge(skeleton) != 1 || !back.Validate())
        abort();
    SkSkeleton runtime;
    if (runtime.Create(&back)) {
        for (int i = 0; i < runtime.GetBoneCount(); i++)
            runtime.GetBone(i)->SetRestPose();
        runtime.ComputePose();
    }
    return 0;
}
