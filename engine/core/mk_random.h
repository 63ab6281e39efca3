/** @file mk_random.h The engine's one random-number generator, shared by the whole program. */
#pragma once

#include <cstdint>

/** n for MKSRand that returns the raw new seed. */
const uint32_t MKS_RAND_RAW = 0xFFFFFFFFu;

void MKSRandSeed(uint32_t seed);
/** Steps the generator; returns the raw seed for MKS_RAND_RAW, seed mod n for n >= 65536, else a value
 *  below n scaled from the low 16 bits (0 for n = 0). */
uint32_t MKSRand(uint32_t n);
/** Steps the generator; returns a value in [0, 1) with 15 bits of resolution. */
float MKSRandFloat();
void MKSRandSave();
/** Puts the saved seed back; returns the seed it replaced. */
uint32_t MKSRandRestore();
uint32_t MKSRandGetSeed();
