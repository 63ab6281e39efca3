/** @file fuzz_mmp.cpp Fuzzes .mmp images through the in-memory loader, as colour and as bump maps. */
#include "tests/fuzz/render_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RenderFuzzBegin();
    MKTextureLoadMMPData(data, size, 0, "fuzz", 0);
    MKTextureLoadMMPData(data, size, 0, "fuzz2", 2);
    RenderFuzzEnd();
    return 0;
}
