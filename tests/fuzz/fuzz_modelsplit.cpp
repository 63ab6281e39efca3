/** @file fuzz_modelsplit.cpp Fuzzes the split model form. Input: two 32-bit lengths, then the
 *  .hdr bytes, the .vtx bytes and the .xbx bytes (the rest). */
#include "tests/fuzz/render_fuzz.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    uint32_t hdrBytes, vtxBytes;
    memcpy(&hdrBytes, data, 4);
    memcpy(&vtxBytes, data + 4, 4);
    data += 8;
    size -= 8;
    if (hdrBytes > size || vtxBytes > size - hdrBytes)
        return 0;
    RenderFuzzBegin();
    const uint8_t *hdr = data, *vtx = data + hdrBytes, *xbx = vtx + vtxBytes;
    size_t xbxBytes = size - hdrBytes - vtxBytes;
    MKModelParseOld(hdr, hdrBytes, nullptr, "fuzz", 0, 0, vtx, vtxBytes, xbx, xbxBytes);
    RenderFuzzEnd();
    return 0;
}
