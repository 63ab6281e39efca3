/** @file test_hash.cpp The name hash: pinned values, the names that must hash alike, mode limits; FNV-1a's pinned
 *  values. */
#include "engine/core/mk_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct PinnedHash {
    const char *name;
    uint32_t mode;
    uint32_t hash;
};

/* Values worked out by hand from the hash rules; packed data files store these keys. */
const PinnedHash pinned[] = {
    {"A", 0, 0x42u},
    {"AB", 0, 0x4484u},
    {"scenes\\track.msf", 0, 0xdaa9fbfeu},
    {"A", 1, 0xffffbcf8u},
    {"AB", 1, 0xfffeb0c8u},
    {"train", 1, 0x397c2fa4u},
    {"A", 2, 0x9d0336b2u},
    {"train", 2, 0x3e44121fu},
    {"A", 6, 0x66ddc43bu},
    {"AB", 6, 0x5e4cf418u},
    {"scenes\\track.msf", 6, 0x8e7511d5u},
    {"train", 6, 0xe351fbc0u},
    {"A", 24, 0xc82315e9u},
    {"train", 24, 0x81c89702u},
};

TEST(Hash, PinnedValues)
{
    for (const PinnedHash &p : pinned)
        EXPECT_EQ(MKSHashMode(p.name, p.mode), p.hash) << p.name << " mode " << p.mode;
}

struct SameHash {
    const char *a;
    const char *b;
    uint32_t first_mode; ///< the pair hashes alike in every mode from here
    uint32_t last_mode;  ///< up to here
};

const SameHash same[] = {
    {"a.b\\c", "ABC", 0, 24},
    {"Scenes\\Track.MSF", "SCENESTRACKMSF", 0, 24},
    {"scenes\\track.msf", "SCENES\\TRACK.MSF", 0, 24},
    {".\\x", "X", 0, 24},
    {"[", ";", 0, 24}, // every byte above 'Z' loses 32, not only letters
    {"train(PS2)", "train", 6, 6},
    {"train(ps2)", "TRAIN", 6, 6},
    {"train(gc)", "TRAIN", 6, 6},
    {"train(Gc)(pS2)", "train", 6, 6},
    {"(ps2)", "", 6, 6},
};

TEST(Hash, NamesThatHashAlike)
{
    for (const SameHash &s : same) {
        for (uint32_t m = s.first_mode; m <= s.last_mode; m++)
            EXPECT_EQ(MKSHashMode(s.a, m), MKSHashMode(s.b, m)) << s.a << " / " << s.b << " mode " << m;
    }
}

TEST(Hash, SuffixesOnlyCountInModeSixAndAtTheEnd)
{
    EXPECT_NE(MKSHashMode("train(ps2)", 0), MKSHashMode("train", 0));
    EXPECT_NE(MKSHashMode("train(ps2)x", 6), MKSHashMode("trainx", 6));
    // "(ps2)" is cut first, then "(gc)": a "(ps2)" in front of "(gc)" stays
    EXPECT_NE(MKSHashMode("train(ps2)(gc)", 6), MKSHashMode("train", 6));
}

TEST(Hash, EmptyName)
{
    EXPECT_EQ(MKSHashMode("", 0), 0u);
    EXPECT_EQ(MKSHashMode("", 3), 0u);
    EXPECT_EQ(MKSHashMode("", 1), 0u);
    for (uint32_t m : {2u, 4u, 5u, 6u, 7u, 24u})
        EXPECT_EQ(MKSHashMode("", m), MKS_HASH_SEED) << m;
    EXPECT_EQ(MKSHashMode(".\\.", 6), MKS_HASH_SEED);
}

TEST(Hash, ModeFollowsSetHashModeAndRefusesLargeModes)
{
    ASSERT_EQ(MKSSetHashMode(6), 1);
    EXPECT_EQ(MKSHash("train"), 0xe351fbc0u);
    EXPECT_EQ(MKSSetHashMode(25), 0);
    EXPECT_EQ(MKSSetHashMode(0xFFFFFFFFu), 0);
    EXPECT_EQ(MKSGetHashMode(), 6u);
    EXPECT_EQ(MKSSetHashMode(24), 1);
    EXPECT_EQ(MKSHash("train"), 0x81c89702u);
    MKSSetHashMode(0);
}

TEST(Hash, EveryByteValueInEveryMode)
{
    // Every byte value runs through all shifts and remainders (UBSan watches); only '.' and
    // '\\' are skipped.
    std::string all, kept;
    for (int i = 1; i < 256; i++) {
        all += (char)i;
        if (i != '.' && i != '\\')
            kept += (char)i;
    }
    for (uint32_t m = 0; m < MKS_HASH_MODES; m++)
        EXPECT_EQ(MKSHashMode(all.c_str(), m), MKSHashMode(kept.c_str(), m)) << m;
}

struct PinnedFnv {
    const char *data;
    uint32_t hash32;
    uint64_t hash64;
};

/* Layout digests and table checksums are compared with ones kept earlier, so these values must never move. */
const PinnedFnv pinnedFnv[] = {
    {"", 0x811c9dc5u, 0xcbf29ce484222325ull},
    {"a", 0xe40c292cu, 0xaf63dc4c8601ec8cull},
    {"foobar", 0xbf9cf968u, 0x85944171f73967e8ull},
    {"track layout", 0xa5c7d4dau, 0xa2ce04837befe5daull},
};

TEST(Hash, Fnv1aPinnedValuesAndPiecewiseFeeding)
{
    for (const PinnedFnv &p : pinnedFnv) {
        const size_t size = std::strlen(p.data);
        EXPECT_EQ(MKFnv1a32(MK_FNV1A32_BASIS, p.data, size), p.hash32) << '"' << p.data << '"';
        EXPECT_EQ(MKFnv1a64(MK_FNV1A64_BASIS, p.data, size), p.hash64) << '"' << p.data << '"';
        const size_t half = size / 2;
        EXPECT_EQ(MKFnv1a64(MKFnv1a64(MK_FNV1A64_BASIS, p.data, half), p.data + half, size - half), p.hash64)
            << "fed in two pieces: \"" << p.data << '"';
    }
}

TEST(Hash, Fnv1aWordFoldsAWholeWordAtOnce)
{
    EXPECT_EQ(MKFnv1aWord64(MKFnv1aWord64(MK_FNV1A64_BASIS, 1), ~0ull), 0xf7d0dcf84b177189ull);
    const uint64_t word = static_cast<uint64_t>(int64_t{-1234567});
    EXPECT_EQ(MKFnv1aWord64(MK_FNV1A64_BASIS ^ 3u, word), 0x41c9c6b360ce9f6dull);
}

} // namespace
