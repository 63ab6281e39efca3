/** @file fuzz_occluder.cpp Fuzz target for occluder entries: the input is the data of an "OCC" block, added to a small
 *  table after a few fixed occluders, then every test is run against a model. */
#include "engine/render/mk_camera.h"
#include "engine/render/mk_occluder.h"
#include "tests/fuzz/render_fuzz.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    RenderFuzzBegin();
    const Vector4 eye(0, 0, 0), target(0, 100, 0), up(0, 0, 1);
    MKSetCamera(&eye, &target, &up);
    MKSetModelLoadScale(0.01f);
    MKOccludersAlloc(4);
    MKOccludersSetSelection(0, 0);
    int model = MKModelCreateDummy(2.0f, 0, 0, 0);
    MKModelSetPosition3(model, 0, 100, 0);
    std::vector<uint8_t> copy(data, data + size);
    const int before = MKOccluderCount();
    int number = MKOccluderAdd(copy.data(), (uint32_t)size);
    if (number && number != before + 1)
        abort();
    if (!number && MKOccluderCount() != before)
        abort();
    // A second copy as a hole of the first, so the tree has children to walk.
    if (number && size >= 0x338) {
        copy[0x330] = (uint8_t)number;
        copy[0x331] = copy[0x332] = copy[0x333] = 0;
        MKOccluderAdd(copy.data(), (uint32_t)size);
    }
    MKOccluderTestModel(model, 0);
    const Vector4 sphere(0, 100, 0, 3);
    MKOccluderTestSphere(&sphere);
    for (int i = 1; i <= MKOccluderCount(); i++) {
        MKOccluderModelInZone(model, i);
        MKOccluderModelTouchesZone(model, i);
        MKOccluderHidesModelBox(model, i);
        MKOccluderDrawDebug(i);
    }
    MKOccludersFree();
    MKSetModelLoadScale(1.0f);
    RenderFuzzEnd();
    return 0;
}
