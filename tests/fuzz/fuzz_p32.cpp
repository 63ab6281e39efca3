/** @file fuzz_p32.cpp Fuzzes .p32 images: the file loader (with and without mipmaps and as a
 *  bump map) and the in-memory loader of scene blocks (colour and bump classes). */
#include "tests/fuzz/render_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RenderFuzzBegin();
    MKTextureLoadP32Bytes(data, size, "fuzz.p32", "fuzz", 0);
    MKTextureLoadP32Bytes(data, size, "fuzz.p32", "fuzz1", MK_TEX_MIPMAPS);
    MKTextureLoadP32Bytes(data, size, "fuzz.p32", "fuzz2", MK_TEX_MIPMAPS | MK_TEX_BUMP);
    MKTextureLoadP32Data(data, size, 0, "fuzz3", 0);
    MKTextureLoadP32Data(data, size, 0, "fuzz4", 1);
    RenderFuzzEnd();
    return 0;
}
