/** @file mk_random.cpp The engine's random-number generator.
 *
 * A linear congruential step followed by a rotation right by five bits, so that the well-mixed high bits
 * of the product reach the low 16 bits that the scaled results are taken from. The seed is 0 when the
 * program starts and nothing reseeds it, so a run repeats the same sequence until a caller sets a seed.
 * One global state, not thread-safe: only the main thread draws numbers.
 */
#include "engine/core/mk_random.h"

namespace {

uint32_t g_seed;
uint32_t g_savedSeed;

uint32_t Step()
{
    uint32_t s = g_seed * 0x71537u + 0x11493153u;
    g_seed = (s >> 5) | (s << 27);
    return g_seed;
}

} // namespace

void MKSRandSeed(uint32_t seed)
{
    g_seed = seed;
}

uint32_t MKSRand(uint32_t n)
{
    uint32_t seed = Step();
    if (n == MKS_RAND_RAW)
        return seed;
    if (n >= 65536u)
        return seed % n;
    return ((seed & 0xFFFFu) * n) >> 16;
}

float MKSRandFloat()
{
    uint32_t seed = Step();
    return float((seed & 0xFFFFu) >> 1) / 32768.0f;
}

void MKSRandSave()
{
    g_savedSeed = g_seed;
}

uint32_t MKSRandRestore()
{
    uint32_t replaced = g_seed;
    g_seed = g_savedSeed;
    return replaced;
}

uint32_t MKSRandGetSeed()
{
    return g_seed;
}
