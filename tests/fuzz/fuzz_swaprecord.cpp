/**
 * @file fuzz_swaprecord.cpp Fuzz target for the record byte-order converter: counts inside the record come from file
 * data, so whatever the record holds, the walk must stay inside it.
 *
 * Descriptors are the program's own tables, so the target only makes well-formed ones: the input's first byte
 * gives the number of pairs that follow (at most 16, then a (0, 0) terminator), and every group reference is
 * folded onto a pair of the descriptor. The rest of the input is the record.
 */
#include "engine/core/mk_text.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    size_t pairs = data[0] % 17;
    size_t descriptor_bytes = pairs * 2 * sizeof(int16_t);
    if (size < 1 + descriptor_bytes)
        return 0;
    std::vector<int16_t> descriptor(pairs * 2 + 2, 0);
    memcpy(descriptor.data(), data + 1, descriptor_bytes);
    for (size_t pair = 0; pair < pairs; pair++) {
        int16_t &size = descriptor[2 * pair + 1];
        if (size < 0)
            size = (int16_t) - (int)((-(int)size) % (int)(pairs + 1));
    }
    std::vector<uint8_t> record(data + 1 + descriptor_bytes, data + size);
    unsigned char *end = MKSwapRecord(record.data(), record.size(), descriptor.data());
    if (end && (end < record.data() || end > record.data() + record.size()))
        __builtin_trap();
    return 0;
}
