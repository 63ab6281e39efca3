/** @file fuzz_model.cpp Fuzzes model images (new-style and old-style, chosen by content) at load
 *  scale 1 and in the engine frame, then loads the same image again to take the clone path. */
#include "tests/fuzz/render_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RenderFuzzBegin();
    MKSetModelLoadScale(0.5f);
    int first = 0;
    int h = MKModelParseSplit(data, size, &first, "fuzz", 0, 0, nullptr, 0, nullptr, 0);
    if (h) {
        int clone = MKModelParseSplit(data, size, &first, "fuzz", 0, 0, nullptr, 0, nullptr, 0);
        Vector4 sphere;
        MKModelGetBoundingSphere(h, &sphere, 1);
        MKModelFree(h);
        MKModelGetBoundingSphere(clone, &sphere, 1);
    }
    MKSetModelLoadScale(1.0f);
    RenderFuzzEnd();
    return 0;
}
