/** @file test_maths_random.cpp The random generator and the k-th record selection. */
#include "engine/core/mk_random.h"
#include "engine/core/mk_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

/** The seed whose next step gives target: undo the rotation, then the multiply-add. */
uint32_t SeedBefore(uint32_t target)
{
    // The generator's last act is a rotate right by 5, so rotating left by 5 recovers the sum from
    // before it.
    uint32_t s = (target << 5) | (target >> 27);
    // An odd number times itself is 1 modulo 8, so starting from the multiplier itself already
    // gives 3 correct low bits. Each pass doubles them: 6, 12, 24, 48, which covers all 32 bits
    // with a pass to spare.
    uint32_t inverse = 0x71537u; // Newton iteration for the inverse of an odd number modulo 2^32
    for (int i = 0; i < 5; i++)
        inverse *= 2u - 0x71537u * inverse;
    // Unsigned arithmetic wraps modulo 2^32, so the subtraction and the multiplication undo the
    // step exactly, even when the sum had overflowed.
    return (s - 0x11493153u) * inverse;
}

// Copies the values out with memcpy, so the arguments need no int alignment. Comparing instead of
// subtracting avoids overflow and keeps the result to -1, 0 or 1, which OutOfRange relies on when
// it doubles it.
int CompareInts(const void *a, const void *b)
{
    int x, y;
    std::memcpy(&x, a, sizeof(x));
    std::memcpy(&y, b, sizeof(y));
    return x > y ? 1 : (x < y ? -1 : 0);
}

/** 13-byte record with its key in the middle, so moves cannot rely on word alignment. */
struct Odd {
    unsigned char bytes[13];
};

int CompareOdd(const void *a, const void *b)
{
    // Byte 6 is the middle of the 13. Records filled with a single value can use this comparator
    // at any size above 6, as the 129-byte case below does.
    unsigned char x = static_cast<const unsigned char *>(a)[6], y = static_cast<const unsigned char *>(b)[6];
    return x > y ? 1 : (x < y ? -1 : 0);
}

int AlwaysBefore(const void *, const void *)
{
    return -1;
}
int AlwaysAfter(const void *, const void *)
{
    return 1;
}
// Looks at addresses, not values: ints 4 bytes apart differ in bit 2 and give 1, ints 8 bytes
// apart give -1. Swapping the arguments gives the same answer, so both records claim to come after
// the other.
int NotAnOrder(const void *a, const void *b)
{
    return (reinterpret_cast<uintptr_t>(a) ^ reinterpret_cast<uintptr_t>(b)) & 4 ? 1 : -1;
}
// Orders correctly but answers -2, 0 or 2, so code that tests for exactly 1 or -1 takes another
// path.
int OutOfRange(const void *a, const void *b)
{
    return CompareInts(a, b) * 2;
}

} // namespace

TEST(MathsRandom, FirstNumbersFromTheStartSeed)
{
    MKSRandSeed(0);
    // The first value can be checked by hand: from seed 0 the multiply-add leaves 0x11493153, and
    // rotating that right by 5 gives 0x988A498A.
    const uint32_t expected[] = {0x988A498Au, 0xC98E6A7Fu, 0xE7B8BBECu, 0x3926BF68u, 0x5E113EC5u};
    for (uint32_t e : expected)
        EXPECT_EQ(MKSRand(MKS_RAND_RAW), e);
}

TEST(MathsRandom, RangesComeFromTheScaledOrModuloPath)
{
    const uint32_t seed = 0xABCD1234u;
    MKSRandSeed(SeedBefore(seed));
    EXPECT_EQ(MKSRand(0), 0u);
    MKSRandSeed(SeedBefore(seed));
    // Ranges up to 65535 scale the low half of the new seed: 0x1234 is 4660, and 4660 * 65535 >>
    // 16 is 4659. A modulo of the whole seed would give a different number.
    EXPECT_EQ(MKSRand(65535), (0x1234u * 65535u) >> 16);
    MKSRandSeed(SeedBefore(seed));
    // From 65536 up the whole seed is reduced by modulo, here to 4660; for 100000 the result is
    // 43476.
    EXPECT_EQ(MKSRand(65536), seed % 65536u);
    MKSRandSeed(SeedBefore(seed));
    EXPECT_EQ(MKSRand(100000), seed % 100000u);
    EXPECT_EQ(MKSRandGetSeed(), seed);
}

TEST(MathsRandom, FloatStaysBelowOne)
{
    // A low half of all ones gives the largest result, one step of 1/32768 below 1. The second
    // seed has just its high half set and gives 0, so those bits do not reach the float.
    MKSRandSeed(SeedBefore(0x0000FFFFu));
    EXPECT_EQ(MKSRandFloat(), 32767.0f / 32768.0f);
    MKSRandSeed(SeedBefore(0xFFFF0000u));
    EXPECT_EQ(MKSRandFloat(), 0.0f);
}

TEST(MathsRandom, SaveAndRestore)
{
    MKSRandSeed(5);
    MKSRandSave();
    uint32_t first = MKSRand(MKS_RAND_RAW);
    // Restore returns the seed it replaces, which equals the raw number just drawn, and then puts
    // 5 back so that the same number comes again.
    EXPECT_EQ(MKSRandRestore(), first);
    EXPECT_EQ(MKSRandGetSeed(), 5u);
    EXPECT_EQ(MKSRand(MKS_RAND_RAW), first);
}

TEST(MathsSort, MatchesNthElementForEveryKOnSmallArrays)
{
    MKSRandSeed(1234);
    for (int n = 0; n <= 12; n++) {
        for (int trial = 0; trial < 40; trial++) {
            std::vector<int> input(n);
            for (int &v : input)
                v = int(MKSRand(n / 2 + 2)); // plenty of equal keys
            for (int k = 0; k < n; k++) {
                std::vector<int> got = input, want = input;
                MKSQSort(got.data(), k, n, sizeof(int), CompareInts);
                std::nth_element(want.begin(), want.begin() + k, want.end());
                ASSERT_EQ(got[k], want[k]) << "n " << n << " k " << k;
                for (int i = 0; i < k; i++)
                    ASSERT_LE(got[i], got[k]);
                for (int i = k + 1; i < n; i++)
                    ASSERT_GE(got[i], got[k]);
                // The order on either side of k is left open, so both arrays are sorted before
                // comparing; this shows that no value was lost or changed.
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
                ASSERT_EQ(got, want);
            }
        }
    }
}

TEST(MathsSort, MovesRecordsOfOddSizeWhole)
{
    // All 13 bytes of a record hold its key, so a record moved in part would show two different
    // values. The keys are 1 to 9, so index 4 must receive 5.
    std::vector<Odd> records(9);
    const unsigned char keys[] = {5, 3, 8, 1, 9, 2, 7, 4, 6};
    for (int i = 0; i < 9; i++)
        std::memset(records[i].bytes, keys[i], sizeof(Odd));
    MKSQSort(records.data(), 4, 9, sizeof(Odd), CompareOdd);
    for (const Odd &r : records)
        for (unsigned char b : r.bytes)
            ASSERT_EQ(b, r.bytes[0]);
    EXPECT_EQ(records[4].bytes[0], 5);
}

TEST(MathsSort, TinyOrOversizedCallsLeaveOrDoTheObvious)
{
    int pair[] = {2, 1};
    MKSQSort(pair, 0, 2, sizeof(int), CompareInts);
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 2);
    int one[] = {7};
    MKSQSort(one, 0, 1, sizeof(int), CompareInts);
    MKSQSort(one, 0, 0, sizeof(int), CompareInts);
    EXPECT_EQ(one[0], 7);

    // Selecting index 1 would have to bring key 1 to the front. The keys stay 3, 2, 1, so records
    // of 129 bytes are left where they are.
    unsigned char big[3][129];
    for (int i = 0; i < 3; i++)
        std::memset(big[i], 3 - i, sizeof(big[i]));
    MKSQSort(big, 1, 3, 129, CompareOdd);
    EXPECT_EQ(big[0][0], 3);
    EXPECT_EQ(big[2][0], 1);
}

TEST(MathsSort, ComparatorThatIsNotAnOrderStaysInsideTheArray)
{
    const MKSCompareFn comparators[] = {AlwaysBefore, AlwaysAfter, NotAnOrder, OutOfRange};
    const int guard = 0x5A5A5A5A;
    for (MKSCompareFn compare : comparators) {
        for (int n = 2; n <= 20; n++) {
            for (int k = 0; k < n; k++) {
                // One guard int on either side of the n records shows a write just outside the
                // array.
                std::vector<int> storage(n + 2, guard);
                // The values are n - 1 down to 0, all distinct, so after sorting, slot i must hold
                // i whatever the comparator answered.
                for (int i = 0; i < n; i++)
                    storage[i + 1] = n - 1 - i;
                MKSQSort(storage.data() + 1, k, n, sizeof(int), compare);
                ASSERT_EQ(storage.front(), guard);
                ASSERT_EQ(storage.back(), guard);
                std::vector<int> values(storage.begin() + 1, storage.end() - 1);
                std::sort(values.begin(), values.end());
                for (int i = 0; i < n; i++)
                    ASSERT_EQ(values[i], i) << "records lost or duplicated";
            }
        }
    }
}
