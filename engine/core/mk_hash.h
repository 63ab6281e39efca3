/** @file mk_hash.h The engine's 32-bit name hash, and FNV-1a for digests of data. */
#pragma once

#include <cstddef>
#include <cstdint>

#define MKS_HASH_MODES 25
#define MKS_HASH_SEED 0x71E315B1u

/** Selects the hash variant; returns 1, or 0 for a mode of 25 and above (left unchanged). */
int MKSSetHashMode(uint32_t mode);
/** Returns the current hash mode. */
uint32_t MKSGetHashMode();
/** Returns the hash of a name in the current mode: '.' and '\' are skipped and letters fold to
 *  upper case, so names that differ only in those hash alike. */
uint32_t MKSHash(const char *name);
/** Returns the hash of a name in the given mode (below 25). */
uint32_t MKSHashMode(const char *name, uint32_t mode);

/** FNV-1a's offset bases, the hashes of no data, which a digest starts from, and its 64-bit prime. */
constexpr uint32_t MK_FNV1A32_BASIS = 0x811C9DC5u;
constexpr uint64_t MK_FNV1A64_BASIS = 0xCBF29CE484222325ull;
constexpr uint64_t MK_FNV1A64_PRIME = 0x100000001B3ull;

/** Returns a 32-bit FNV-1a hash carried on over size bytes: start from MK_FNV1A32_BASIS and feed the
 *  data in as many pieces as it comes in. */
uint32_t MKFnv1a32(uint32_t hash, const void *data, size_t size);
/** Returns a 64-bit FNV-1a hash carried on over size bytes, started from MK_FNV1A64_BASIS. */
uint64_t MKFnv1a64(uint64_t hash, const void *data, size_t size);

/** Returns a 64-bit FNV-1a hash carried on over one whole 64-bit word taken as a single digit: a
 *  quicker key for words held in memory, which differs from hashing the word's eight bytes. */
inline uint64_t MKFnv1aWord64(uint64_t hash, uint64_t word)
{
    return (hash ^ word) * MK_FNV1A64_PRIME;
}
