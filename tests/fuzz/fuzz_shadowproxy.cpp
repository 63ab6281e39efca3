/** @file fuzz_shadowproxy.cpp Fuzz target for shadow proxy blocks: the input is the block data of an "MSP" block. A
 *  block is either refused with nothing kept or kept whole, and a kept block builds a volume from a light above and
 *  from the side without reading outside itself. */
#include "engine/core/mk_device.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_shadow.h"
#include "tests/fuzz/render_fuzz.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    RenderFuzzBegin();
    g_mkDevice.stencil = 1;
    int model = MKModelCreateDummy(1.0f, 0, 0, 0);
    uint8_t *copy = (uint8_t *)XAlloc(size ? size : 1);
    if (size)
        memcpy(copy, data, size);
    const int valid = MKShadowProxyValid(data, (uint32_t)size);
    int handle = MKShadowProxyAdd(copy, (uint32_t)size);
    if ((handle != 0) != (valid != 0))
        abort();
    if (handle) {
        MKShadowProxyBindBones(handle, model);
        const Vector4 above(0, 0, 1000.0f, 1.0f), side(1000.0f, 5.0f, 0, 1.0f);
        MKShadowSetSwitches(1, 1, 0);
        MKShadowLightSet(&above, 5000.0f);
        MKShadowVolumeBuild(handle, 1);
        MKShadowLightSet(&side, 0.0f);
        MKShadowVolumeBuild(handle, 2);
        MKShadowCapLoops(0, nullptr, nullptr);
    } else if (MKShadowProxyCount() != 0) {
        abort();
    }
    MKShadowReset();
    RenderFuzzEnd();
    return 0;
}
