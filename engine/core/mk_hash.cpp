/** @file mk_hash.cpp The name hash.
 *
 * Files, models, bones and animation tracks are looked up by a 32-bit key of their name, never
 * by comparing strings, and packed data files store the key; so every variant here must give
 * exactly the values the data was written with. A character is folded to upper case by the
 * old rule (any byte above 'Z', read as signed and compared unsigned, loses 32) and reduced to
 * six bits; '.' and '\' never take part, so "a.b\c" and "ABC" are one name.
 *
 * Mode 6, the one the engine runs in, also drops the platform suffixes "(ps2)" and "(gc)", so
 * that a console variant of an asset answers to the plain name. The general modes divide by
 * (25 - mode) and shift by remainders of (15 mode - 11); modes from 25 on would divide by zero
 * or shift past the word, and are refused.
 *
 * FNV-1a digests data the program keeps (a layout's state, a table's shape) rather than names,
 * so it folds every byte as it is; digests compared across runs rely on its exact values.
 */
#include "engine/core/mk_hash.h"

#include <cstring>

static uint32_t hash_mode;

int MKSSetHashMode(uint32_t mode)
{
    if (mode >= MKS_HASH_MODES)
        return 0;
    hash_mode = mode;
    return 1;
}

uint32_t MKSGetHashMode()
{
    return hash_mode;
}

static int HashSkips(char c)
{
    return c == '.' || c == '\\';
}

static uint32_t HashValue(char c)
{
    uint32_t u = (uint32_t)(int32_t)(signed char)c;
    if (u > 'Z')
        u -= 32;
    return (u - 32) & 63;
}

static uint32_t RotateLeft1(uint32_t h)
{
    return (h << 1) | (h >> 31);
}

static uint32_t HashShifting(const char *name, size_t length)
{
    uint32_t h = 0;
    uint32_t s = 0;
    for (size_t i = 0; i < length; i++) {
        if (HashSkips(name[i]))
            continue;
        h += HashValue(name[i]) << ((h & 3) + s);
        h = RotateLeft1(h);
        s += 6;
        if (s > 24)
            s = 0;
    }
    return h;
}

static int SuffixMatches(const char *name, size_t length, const char *suffix)
{
    size_t n = strlen(suffix);
    if (length < n)
        return 0;
    const char *tail = name + length - n;
    for (size_t i = 0; i < n; i++) {
        char c = tail[i];
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 32);
        if (c != suffix[i])
            return 0;
    }
    return 1;
}

static uint32_t HashPlatformFolded(const char *name, size_t length)
{
    if (SuffixMatches(name, length, "(PS2)"))
        length -= 5;
    if (SuffixMatches(name, length, "(GC)"))
        length -= 4;
    uint32_t h = MKS_HASH_SEED;
    for (size_t i = 0; i < length; i++) {
        if (HashSkips(name[i]))
            continue;
        uint32_t v = HashValue(name[i]);
        uint32_t t = h + v * 0x20001u;
        h = ((t >> 2) ^ t) * 31u + v;
    }
    return h;
}

static uint32_t HashGeneral(const char *name, size_t length, uint32_t m)
{
    uint32_t h = m == 1 ? 0 : MKS_HASH_SEED;
    for (size_t i = 0; i < length; i++) {
        if (HashSkips(name[i]))
            continue;
        uint32_t v = HashValue(name[i]);
        uint32_t a = (v + h) % (25 - m);
        uint32_t b = h - v;
        uint32_t c = b % (15 * m - 11);
        h += ((v << a) ^ (b << (c % 32))) + m - 1;
    }
    return h;
}

uint32_t MKSHashMode(const char *name, uint32_t mode)
{
    size_t length = name ? strlen(name) : 0;
    if (mode == 0 || mode == 3)
        return HashShifting(name, length);
    if (mode == 6)
        return HashPlatformFolded(name, length);
    if (mode >= MKS_HASH_MODES)
        return 0;
    return HashGeneral(name, length, mode);
}

uint32_t MKSHash(const char *name)
{
    return MKSHashMode(name, hash_mode);
}

uint32_t MKFnv1a32(uint32_t hash, const void *data, size_t size)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

uint64_t MKFnv1a64(uint64_t hash, const void *data, size_t size)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ bytes[i]) * MK_FNV1A64_PRIME;
    return hash;
}
