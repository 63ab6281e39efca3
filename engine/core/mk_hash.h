/** @file mk_hash.h The engine's 32-bit name hash. */
#pragma once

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
