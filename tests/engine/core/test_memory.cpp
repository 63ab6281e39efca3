/** @file test_memory.cpp The engine allocator, the scratch arena, the main block and tracked blocks. */
#include "engine/core/mk_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Memory, BlocksAreZeroFilledAlignedAndDistinct)
{
    EXPECT_EQ(XAllocHeaderSize(), 16u);
    long live = XAllocLiveCount();
    // Dirty the heap first so that a missing zero fill would show.
    // The last size is a large block, on a mapping of its own aligned to a huge page.
    const size_t sizes[] = {1, 100, 4096, (size_t)3 << 20};
    for (size_t size : sizes) {
        unsigned char *dirty = (unsigned char *)XAlloc(size);
        memset(dirty, 0xAB, size);
        XFree(dirty);
    }
    // Zero-size requests still give real blocks. Both are held until the end, so their addresses
    // must differ and both must be freed to bring the live count back.
    void *empty_a = XAlloc(0);
    void *empty_b = XAlloc(0);
    ASSERT_NE(empty_a, nullptr);
    EXPECT_NE(empty_a, empty_b);
    for (size_t size : sizes) {
        unsigned char *block = (unsigned char *)XAlloc(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ((uintptr_t)block % 16, 0u);
        // From 1 MiB up it is the header that sits on the 2 MiB boundary, so the caller's pointer
        // lies 16 bytes past it.
        if (size >= ((size_t)1 << 20)) {
            EXPECT_EQ((uintptr_t)(block - XAllocHeaderSize()) % ((size_t)2 << 20), 0u) << size;
        }
        for (size_t i = 0; i < size; i++)
            ASSERT_EQ(block[i], 0) << size << " at " << i;
        XFree(block);
    }
    XFree(empty_a);
    XFree(empty_b);
    // Freeing null is accepted and must not lower the live count checked next.
    XFree(nullptr);
    EXPECT_EQ(XAllocLiveCount(), live);
}

TEST(Memory, DamagedGuardOrSecondFreeIsRefused)
{
    long live = XAllocLiveCount();
    unsigned char *block = (unsigned char *)XAlloc(8);
    unsigned char saved = block[-1];
    // The byte just before the block belongs to its header. Flipping all its bits guarantees a
    // changed value, whatever was stored there.
    block[-1] ^= 0xFF;
    testing::internal::CaptureStderr();
    XFree(block);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("*** XFree - overloaded header corrupt ", 0), 0u) << log;
    // The refused block still counts as live, since nothing was released.
    EXPECT_EQ(XAllocLiveCount(), live + 1);
    block[-1] = saved;

    // With the byte restored the same pointer is accepted, which shows that the refused call left
    // the block intact.
    XFree(block);
    EXPECT_EQ(XAllocLiveCount(), live);
}

TEST(Memory, SizePlusHeaderCannotOverflow)
{
    long errors = XAllocErrorCount();
    testing::internal::CaptureStderr();
    // Adding the 16-byte header would wrap SIZE_MAX to 15 and SIZE_MAX - 8 to 7, and a tiny block
    // would be returned for a huge request. Both must fail before that and count as errors.
    EXPECT_EQ(XAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(XAlloc(SIZE_MAX - 8), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error allocating"), std::string::npos);
    EXPECT_EQ(XAllocErrorCount(), errors + 2);

    testing::internal::CaptureStderr();
    XAllocReport();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("allocation errors"), std::string::npos);
    // The report also sets the error count back to zero, so the count has to be read before it.
    EXPECT_EQ(XAllocErrorCount(), 0);
}

struct CountingSystem {
    int allocs = 0;
    int frees = 0;
    bool fail = false;
};

// One function serves all operations: value is a byte count for an allocation and a pointer for a
// free. Other operations get the name that appears in error messages.
void *CountingOverload(int operation, void *context, uintptr_t value)
{
    CountingSystem *s = (CountingSystem *)context;
    if (operation == XALLOC_OP_ALLOC) {
        // A refused request returns before the counter moves, so allocs counts requests passed on
        // to malloc.
        if (s->fail)
            return 0;
        s->allocs++;
        return malloc(value);
    }
    if (operation == XALLOC_OP_FREE) {
        s->frees++;
        free((void *)value);
        return 0;
    }
    return (void *)"counting";
}

TEST(Memory, BlocksReturnToTheSystemThatMadeThem)
{
    CountingSystem system;
    long live = XAllocLiveCount();
    XAllocSetOverload(CountingOverload, &system);
    unsigned char *block = (unsigned char *)XAlloc(32);
    uintptr_t words[3];
    XAllocGetOverload(words);
    EXPECT_EQ(words[0], (uintptr_t)CountingOverload);
    EXPECT_EQ(words[1], (uintptr_t)&system);
    // The overload is removed while its block is still live, so the free below cannot find the
    // owner from the current setting.
    XAllocClearOverload();
    ASSERT_NE(block, nullptr);
    // malloc promises no zeros, so the clearing has to come from XAlloc, for blocks of an overload
    // too.
    EXPECT_EQ(block[31], 0);
    EXPECT_EQ(system.allocs, 1);
    // Blocks from an overload stay out of the live count, although this one has not been freed
    // yet.
    EXPECT_EQ(XAllocLiveCount(), live);

    XFree(block); // the C heap is current now; the block still goes back to its system
    EXPECT_EQ(system.frees, 1);

    system.fail = true;
    XAllocSetOverload(CountingOverload, &system);
    testing::internal::CaptureStderr();
    EXPECT_EQ(XAlloc(10), nullptr);
    // The message gives the size asked of the overload: 10 bytes plus the 16-byte header make 26.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "XAlloc error, overload system \"counting\" returned NULL on ALLOC, requested = 26\n");
    XAllocClearOverload();
}

TEST(Memory, ScratchArenaBumpsIn16ByteStepsAndRefusesPastItsEnd)
{
    // Four steps of 16 bytes fill the arena: two requests of 1 byte take a step each and the
    // 32-byte one takes the last two. The next byte has no room and gives null instead of falling
    // back to the heap.
    alignas(16) static unsigned char arena[64];
    MKScratchBegin(arena, sizeof(arena));
    unsigned char *a = (unsigned char *)MKOperatorNew(1);
    unsigned char *b = (unsigned char *)MKOperatorNewArray(1);
    EXPECT_EQ(a, arena);
    EXPECT_EQ(b, arena + 16);
    EXPECT_EQ(MKOperatorNew(32), arena + 32);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MKOperatorNew(1), nullptr);
    testing::internal::GetCapturedStderr();
    MKScratchEnd();

    // After the scratch arena ends, the same operator draws from XAlloc again, so the block shows
    // up in the live count and must be deleted.
    long live = XAllocLiveCount();
    void *heap = MKOperatorNew(1);
    EXPECT_TRUE(heap < (void *)arena || heap >= (void *)(arena + sizeof(arena)));
    EXPECT_EQ(XAllocLiveCount(), live + 1);
    MKOperatorDelete(heap);
    EXPECT_EQ(XAllocLiveCount(), live);
}

TEST(Memory, MainBlockAlignsChecksItsTopAndStacksTopMarks)
{
    struct {
        size_t n, aligned;
    } align[] = {{0, 0}, {1, 128}, {128, 128}, {129, 256}};
    for (auto c : align)
        EXPECT_EQ(MKSMainBlockAlign(c.n), c.aligned) << c.n;

    MKSMainBlockReset();
    size_t free_at_start = MKSMainBlockFree();
    EXPECT_EQ(free_at_start, MKS_MAIN_BLOCK_SIZE);
    unsigned char *first = (unsigned char *)MKSMainBlockAlloc(1);
    unsigned char *second = (unsigned char *)MKSMainBlockAlloc(1);
    EXPECT_EQ((uintptr_t)first % 128, 0u);
    EXPECT_EQ(second, first + 128);
    first[0] = 1;
    first[MKS_MAIN_BLOCK_SIZE - 1] = 1; // the whole block is ours (ASan watches)

    // 1000 bytes round up to 1024, taken from the high end while ordinary allocations grow from
    // the low end.
    unsigned char *top = MKSMainBlockPushTop(1000);
    EXPECT_EQ(top, first + MKS_MAIN_BLOCK_SIZE - 1024);
    // Asks where the top would lie after 128 more bytes without moving it; the free size on the
    // next line still counts 1024 for the top.
    EXPECT_EQ(MKSMainBlockTopAfter(128), top - 128);
    EXPECT_EQ(MKSMainBlockFree(), MKS_MAIN_BLOCK_SIZE - 256 - 1024);

    testing::internal::CaptureStderr();
    EXPECT_EQ(MKSMainBlockAlloc(MKSMainBlockFree() + 1), nullptr);
    // Rounding SIZE_MAX up to a multiple of 128 would wrap to 0 and look like a request that fits.
    EXPECT_EQ(MKSMainBlockAlloc(SIZE_MAX), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(MKSMainBlockAlloc(MKSMainBlockFree()), nullptr);
    EXPECT_EQ(MKSMainBlockFree(), 0u);

    // Popping gives back the previous top, here the end of the block, even though the space
    // between both ends is now full.
    EXPECT_EQ(MKSMainBlockPopTop(), first + MKS_MAIN_BLOCK_SIZE);
    MKSMainBlockReset();
    EXPECT_EQ(MKSMainBlockFree(), free_at_start);
}

TEST(Memory, TrackedBlocksUnlinkFromAnyPlaceAndFrozenOnesWarn)
{
    long live = XAllocLiveCount();
    unsigned char *a = (unsigned char *)MKSMemBlock(10);
    unsigned char *b = (unsigned char *)MKSMemBlockAllocFlagged(20);
    unsigned char *c = (unsigned char *)MKSMemBlock(30);
    EXPECT_EQ(b[19], 0);
    EXPECT_EQ(XAllocLiveCount(), live + 3);
    MKSMemBlockFree(b); // middle
    MKSMemBlockFree(c); // newest
    // Freezing does not prevent the free: the warning is printed and the block is released all the
    // same, as the live count shows.
    MKSMemBlockFreeze(a);
    testing::internal::CaptureStdout();
    MKSMemBlockFree(a);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "You have just choosen to free a frozen block!\n");
    EXPECT_EQ(XAllocLiveCount(), live);
}

TEST(Memory, ReverseBytes)
{
    // Five letters leave the middle one in place; lengths 1 and 0 must change nothing.
    char text[] = "abcde";
    MKSReverseBytes(text, 5);
    EXPECT_STREQ(text, "edcba");
    MKSReverseBytes(text, 1);
    MKSReverseBytes(text, 0);
    EXPECT_STREQ(text, "edcba");
}

} // namespace
