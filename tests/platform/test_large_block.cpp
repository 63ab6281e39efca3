/** @file test_large_block.cpp Large blocks: aligned to huge pages, on them where the kernel offers them, and the
 *  allocator that sends a container's large storage there; the C library's setting for the heap on huge pages. */
#include "platform/system/plat_large_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const size_t kBlockSize = (size_t)5 << 20 | 3; // several huge pages and a ragged end

std::string ReadWhole(const char *path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/** The kilobytes of huge pages in the mapping of /proc/self/smaps holding address, -1 when none holds it. */
long AnonHugeKilobytes(const void *address)
{
    FILE *smaps = fopen("/proc/self/smaps", "r");
    if (!smaps)
        return -1;
    char line[512];
    bool inside = false, found = false;
    long kilobytes = -1;
    while (fgets(line, sizeof line, smaps)) {
        unsigned long start, end;
        if (sscanf(line, "%lx-%lx ", &start, &end) == 2 && strchr(line, '-') < strchr(line, ' ')) {
            inside = (uintptr_t)address >= start && (uintptr_t)address < end;
            found = found || inside;
        } else if (inside && sscanf(line, "AnonHugePages: %ld kB", &kilobytes) == 1) {
            break;
        }
    }
    fclose(smaps);
    return found ? kilobytes : -1;
}

/** The kernel's count of huge page faults that fell back to ordinary pages (none free, or none assembled). */
long HugePageFaultFallbacks()
{
    const std::string vmstat = ReadWhole("/proc/vmstat");
    const size_t at = vmstat.find("\nthp_fault_fallback ");
    return at == std::string::npos ? 0 : atol(vmstat.c_str() + at + 20);
}

/** Writes the block end to end, then reads it back. */
void ExpectWritableEndToEnd(unsigned char *block, size_t size)
{
    for (size_t i = 0; i < size; i += 4096)
        ASSERT_EQ(block[i], 0) << i;
    ASSERT_EQ(block[size - 1], 0);
    memset(block, 0x5A, size);
    for (size_t i = 0; i < size; i += 4093)
        ASSERT_EQ(block[i], 0x5A) << i;
    ASSERT_EQ(block[size - 1], 0x5A);
}

TEST(LargeBlock, HugePageSettingIsReadFromItsChosenWord)
{
    struct Case {
        const char *setting;
        bool offered;
    } cases[] = {
        {"always [madvise] never\n", true},
        {"[always] madvise never\n", true},
        {"always madvise [never]\n", false},
        {"always madvise never\n", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlatHugePagesOfferedIn(c.setting), c.offered) << (c.setting ? c.setting : "(none)");
}

TEST(LargeBlock, IsAlignedWritableOnHugePagesWhereOfferedAndFreedWhole)
{
    const bool offered = PlatHugePagesOffered();
    EXPECT_EQ(offered, PlatHugePagesOfferedIn(ReadWhole("/sys/kernel/mm/transparent_hugepage/enabled").c_str()));
    const long fallbacks = HugePageFaultFallbacks();
    unsigned char *block = (unsigned char *)PlatLargeBlockAlloc(kBlockSize);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ((uintptr_t)block % PLAT_HUGE_PAGE_SIZE, 0u);
    ExpectWritableEndToEnd(block, kBlockSize);
    const long huge = AnonHugeKilobytes(block);
    EXPECT_GE(huge, 0) << "the block's mapping is missing from /proc/self/smaps";
    if (offered && huge == 0 && HugePageFaultFallbacks() == fallbacks)
        ADD_FAILURE() << "the kernel offers huge pages, and none back the block, and no fault fell back";
    if (!offered) {
        EXPECT_EQ(huge, 0);
    }

    PlatLargeBlockFree(block, kBlockSize);
    EXPECT_EQ(AnonHugeKilobytes(block), -1) << "the block's mapping outlived its free";
    EXPECT_EQ(AnonHugeKilobytes(block + kBlockSize - 1), -1) << "the block's last huge page outlived its free";
    PlatLargeBlockFree(nullptr, kBlockSize);
}

TEST(LargeBlock, WithoutHugePagesTheBlockServesAsWell)
{
    unsigned char *block = (unsigned char *)PlatLargeBlockMap(kBlockSize, false);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ((uintptr_t)block % PLAT_HUGE_PAGE_SIZE, 0u);
    ExpectWritableEndToEnd(block, kBlockSize);
    // Only where huge pages go to the memory that asks for them does a block that did not ask keep small pages.
    if (ReadWhole("/sys/kernel/mm/transparent_hugepage/enabled").find("[madvise]") != std::string::npos) {
        EXPECT_EQ(AnonHugeKilobytes(block), 0);
    }
    PlatLargeBlockFree(block, kBlockSize);
    EXPECT_EQ(AnonHugeKilobytes(block), -1);

    EXPECT_EQ(PlatLargeBlockMap(0, true), nullptr);
    EXPECT_EQ(PlatLargeBlockMap(SIZE_MAX, true), nullptr);
    EXPECT_EQ(PlatLargeBlockMap(SIZE_MAX - PLAT_HUGE_PAGE_SIZE, true), nullptr);
}

TEST(LargeBlock, AllocatorSendsLargeStorageToLargeBlocks)
{
    std::vector<uint16_t, PlatLargeBlockAllocator<uint16_t>> large(PLAT_LARGE_BLOCK_MIN / 2);
    EXPECT_EQ((uintptr_t)large.data() % PLAT_HUGE_PAGE_SIZE, 0u);
    large.back() = 7;
    large.push_back(9); // grows into a new large block, the old one given back
    EXPECT_EQ((uintptr_t)large.data() % PLAT_HUGE_PAGE_SIZE, 0u);
    EXPECT_EQ(large[large.size() - 2], 7);
    EXPECT_EQ(large.back(), 9);

    // Storage under the threshold is the ordinary heap's, and goes back there whichever container ends up holding it.
    std::vector<uint16_t, PlatLargeBlockAllocator<uint16_t>> small(PLAT_LARGE_BLOCK_MIN / 2 - 1, 3);
    small.swap(large);
    EXPECT_EQ(small.back(), 9);
    EXPECT_EQ(large.back(), 3);
}

TEST(LargeBlock, HeapSettingIsAddedToTheGivenOnesUnlessNamed)
{
    struct Case {
        const char *given;
        const char *joined; // null: the setting is named already, and nothing changes
    } cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0",
         "glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2:", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        // Another name that begins alike, or the setting's text inside a value, is not the setting.
        {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
        {"x=glibc.malloc.hugetlb=0", "x=glibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=1", nullptr},
        {"glibc.malloc.hugetlb=0", nullptr},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2:glibc.malloc.tcache_count=0", nullptr},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb", nullptr},
    };
    for (const Case &c : cases) {
        std::string joined = "untouched";
        const bool added = PlatHugePageHeapTunables(c.given, &joined);
        const char *shown = c.given ? c.given : "(unset)";
        EXPECT_EQ(added, c.joined != nullptr) << shown;
        EXPECT_EQ(joined, c.joined ? c.joined : "untouched") << shown;
    }
}

} // namespace
