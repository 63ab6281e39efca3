/** @file test_memory_heap.cpp The block heap: splits, merges, pools, relocation and bad frees. */
#include "engine/core/mk_blockheap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

class BlockHeap : public ::testing::Test {
protected:
    // The heap record is registered for frees by pointer and must outlive its blocks.
    alignas(64) static unsigned char area[8192];
    static MKSHeap heap;
    // Initialising again turns the area back into one free block, so tests may leave blocks
    // allocated. The assertion returns from this helper, not from the test that called it.
    void Init(size_t size = sizeof(area)) { ASSERT_EQ(MKSHeapInit(area, size, &heap), 1); }
    // An empty heap is a single free block, so exactly one header is missing from the total.
    uint32_t WholeFree(size_t size = sizeof(area)) const { return (uint32_t)(size - MKS_HEAP_HEADER_SIZE); }
};
alignas(64) unsigned char BlockHeap::area[8192];
MKSHeap BlockHeap::heap;

TEST_F(BlockHeap, NormalRequestsComeFromTheEndTemporaryOnesFromTheFront)
{
    Init();
    EXPECT_EQ(MKSHeapTotalFree(&heap), WholeFree());
    unsigned char *normal = (unsigned char *)GLAlloc(100, &heap);
    unsigned char *temp = (unsigned char *)GLAllocTemp(40, &heap);
    // 100 rounds up to 112, the next multiple of 16, and the block ends exactly at the end of the
    // area. The temporary block starts right behind the first header, which leaves one free run
    // between them.
    EXPECT_EQ(normal, area + sizeof(area) - 112);
    EXPECT_EQ(temp, area + MKS_HEAP_HEADER_SIZE);
    EXPECT_EQ(MKSHeapCountFree(&heap), 1);
    EXPECT_EQ(MKSHeapCheck("test", &heap), 1);
}

TEST_F(BlockHeap, NormalRequestsStartInFrontOfTheFirstAllocatedBlock)
{
    // Free space at the front (a temporary block given back) and in front of the allocated
    // blocks: a normal request is cut from the latter, so long-lived blocks stay together.
    Init();
    void *front = GLAllocTemp(512, &heap);
    // Without this block the freed front space would merge with the rest, and there would be just
    // one place to choose from.
    GLAllocTemp(64, &heap); // stays between the two free areas
    unsigned char *normal = (unsigned char *)GLAlloc(64, &heap);
    GLFree(front);
    ASSERT_EQ(MKSHeapCountFree(&heap), 2);
    // The new block ends where the header of the earlier normal block begins, so it lies one
    // header and 32 bytes lower.
    EXPECT_EQ(GLAlloc(32, &heap), normal - MKS_HEAP_HEADER_SIZE - 32);
    EXPECT_EQ(GLAllocTemp(512, &heap), front); // the front space is still whole
}

TEST_F(BlockHeap, FitRules)
{
    // One free block of 64 bytes: an exact fit, a split (more than 16 over) and a block only
    // 16 over, which is passed over.
    struct {
        // Sizes round up to 16 first. 17 becomes 32 and leaves 32, enough to split; 33 and 48 both
        // need 48 and leave 16, so they are passed over; 49 becomes 64 and fits exactly; 80 is too
        // large.
        uint32_t size;
        bool served;
    } cases[] = {{64, true}, {17, true}, {0, true}, {33, false}, {48, false}, {49, true}, {80, false}};
    for (auto c : cases) {
        // One header plus 64 bytes makes an area with a single free block of 64, rebuilt for each
        // case.
        Init(MKS_HEAP_HEADER_SIZE + 64);
        testing::internal::CaptureStderr();
        void *block = GLAlloc(c.size, &heap);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(block != nullptr, c.served) << c.size;
        if (!c.served) {
            EXPECT_EQ(log, "Alloc failed\nTotal free 64   largest block 64\n");
        }
    }
}

TEST_F(BlockHeap, LargeRequestsStartOn64ByteBoundaries)
{
    Init();
    // Rounded to 16 these become 272, 304 and 1008, none a multiple of 64, so the alignment cannot
    // follow from the sizes alone.
    for (uint32_t size : {257u, 300u, 1000u}) {
        void *block = GLAlloc(size, &heap);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ((uintptr_t)block % 64, 0u) << size;
    }
    EXPECT_EQ(MKSHeapCheck("test", &heap), 1);
}

TEST_F(BlockHeap, FreesMergeWithBothNeighbours)
{
    Init();
    void *a = GLAlloc(100, &heap);
    void *b = GLAlloc(200, &heap);
    void *c = GLAlloc(300, &heap);
    // Blocks are cut from the end, so memory holds the free space, then c, b and a. Freeing b
    // gives a second free run between two allocated blocks.
    GLFree(b);
    EXPECT_EQ(MKSHeapCountFree(&heap), 2);
    // Freeing a joins it to b in front of it, so the count stays at 2.
    GLFree(a);
    EXPECT_EQ(MKSHeapCountFree(&heap), 2);
    // c has free space on both sides, so its free joins three runs into one and the headers become
    // usable space again.
    GLFree(c);
    EXPECT_EQ(MKSHeapCountFree(&heap), 1);
    EXPECT_EQ(MKSHeapLargestFree(&heap), WholeFree());
    EXPECT_EQ(MKSHeapCheck("test", &heap), 1);
}

TEST_F(BlockHeap, CorruptAndForeignFreesAreReportedAndKept)
{
    Init();
    unsigned char *a = (unsigned char *)GLAlloc(64, &heap);
    unsigned char *b = (unsigned char *)GLAlloc(64, &heap);
    uint32_t free_before = MKSHeapTotalFree(&heap);

    testing::internal::CaptureStdout();
    // The pointer lies in the heap but does not follow a header, so it must be refused without
    // touching the block around it.
    GLFree(a + 8); // inside a block
    std::string inside = testing::internal::GetCapturedStdout();
    EXPECT_EQ(inside.rfind("GLFree() error - corrupt block at ", 0), 0u) << inside;

    unsigned char saved[2];
    memcpy(saved, b - 14, 2); // the check word
    memset(b - 14, 0, 2);
    testing::internal::CaptureStdout();
    GLFree(b);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[0 2]"), std::string::npos);
    // The check word goes back so that b can be freed properly further down.
    memcpy(b - 14, saved, 2);

    void *foreign = malloc(32);
    testing::internal::CaptureStdout();
    GLFree(foreign);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("corrupt block"), std::string::npos);
    free(foreign);

    // Three refused frees must leave the total as it was and the block list intact.
    EXPECT_EQ(MKSHeapTotalFree(&heap), free_before);
    EXPECT_EQ(MKSHeapCheck("test", &heap), 1);

    // A block merged into its free neighbour loses its header: freeing it again is refused.
    GLFree(a);
    // b lies directly in front of a, so this free swallows the header of a, and the pointer to a
    // no longer names a block.
    GLFree(b);
    testing::internal::CaptureStdout();
    GLFree(a);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("corrupt block"), std::string::npos);
    EXPECT_EQ(MKSHeapCountFree(&heap), 1);
}

TEST_F(BlockHeap, CheckFindsADamagedBlock)
{
    Init();
    unsigned char *a = (unsigned char *)GLAlloc(64, &heap);
    // Damages the block's header, not its contents. The check must return 0 and repeat the
    // caller's label in its message, which tells the reader at which point the damage was found.
    a[-16] = 7; // type
    testing::internal::CaptureStderr();
    EXPECT_EQ(MKSHeapCheck("after scribble", &heap), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("Heap compromised "), 0u);
    EXPECT_NE(log.find("after scribble"), std::string::npos);
}

TEST_F(BlockHeap, SmallPoolsFillChunksAndGiveThemBack)
{
    Init();
    // The pools have to be on before the first request, because the slot positions below depend on
    // it.
    heap.small_pools = 1;
    std::vector<unsigned char *> slots;
    for (int i = 0; i < 33; i++)
        slots.push_back((unsigned char *)GLAlloc(16, &heap));
    // Neighbouring slots are exactly 16 bytes apart, so no header lies between them. A chunk holds
    // 32 such slots.
    EXPECT_EQ(slots[1], slots[0] + 16);
    EXPECT_NE(slots[32], slots[31] + 16); // the 33rd slot needs a second chunk
    unsigned char *wide = (unsigned char *)GLAlloc(100, &heap);
    unsigned char *wide2 = (unsigned char *)GLAlloc(100, &heap);
    // 100 bytes take a slot of 128, as the distance between two neighbours shows.
    EXPECT_EQ(wide2, wide + 128);

    testing::internal::CaptureStdout();
    GLFree(slots[0] + 1); // not a slot start
    EXPECT_NE(testing::internal::GetCapturedStdout().find("corrupt block"), std::string::npos);
    for (unsigned char *p : slots)
        GLFree(p);
    GLFree(wide);
    GLFree(wide2);
    // Once the last slot of a chunk is free, the chunk returns to the heap, so the area ends as
    // one free block of full size.
    EXPECT_EQ(MKSHeapCountFree(&heap), 1);
    EXPECT_EQ(MKSHeapLargestFree(&heap), WholeFree());
}

TEST_F(BlockHeap, BeforeInitRequestsUseTheCHeap)
{
    // A zeroed heap record and a null heap both count as not set up. GLFree receives just the
    // pointer and must recognise by itself that these blocks came from the C heap.
    MKSHeap none = {};
    void *p = GLAlloc(24, &none);
    void *q = GLAllocTemp(24, nullptr);
    ASSERT_NE(p, nullptr);
    GLFree(p); // LeakSanitizer would report it if it were kept
    GLFree(q);
}

struct Move {
    void *from;
    void *to;
};
std::vector<Move> moves;
int RecordingRelocator(void *data, void *new_place, uint32_t)
{
    // Records a call only when it brings a new address. It copies nothing, so the bytes checked
    // after compaction were moved by the heap itself.
    if (new_place)
        moves.push_back({data, new_place});
    return 1;
}
// Registered before any test fills the relocator table.
const int recording_tag = MKSHeapSetRelocator(RecordingRelocator) + (MKSHeapClearRelocator(), 0);

TEST_F(BlockHeap, CompactionSlidesRelocatableBlocksToTheEnd)
{
    Init();
    // Registering the same function again returns its earlier tag and makes it current, so blocks
    // allocated until the clear below can be moved.
    ASSERT_EQ(MKSHeapSetRelocator(RecordingRelocator), recording_tag);
    void *last = GLAlloc(256, &heap);
    unsigned char *movable = (unsigned char *)GLAlloc(64, &heap);
    MKSHeapClearRelocator();
    void *fixed = GLAllocTemp(32, &heap);
    memset(movable, 0x5A, 64);
    // Opens a 256-byte hole at the end of the area, with movable right in front of it and the
    // large free run on its other side.
    GLFree(last);
    ASSERT_EQ(MKSHeapCountFree(&heap), 2);

    moves.clear();
    MKSHeapCompact(&heap);
    ASSERT_EQ(moves.size(), 1u);
    unsigned char *moved = (unsigned char *)moves[0].to;
    EXPECT_EQ(moves[0].from, movable);
    // The 64 bytes now end at the end of the area. The hole has joined the free space in front,
    // which is why a single free run remains.
    EXPECT_EQ(moved, area + sizeof(area) - 64);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(moved[i], 0x5A);
    EXPECT_EQ(MKSHeapCountFree(&heap), 1);
    EXPECT_EQ(MKSHeapCheck("compacted", &heap), 1);
    // After compaction the old pointer is stale, so the block must be freed at the address the
    // relocator was given.
    GLFree(moved);
    GLFree(fixed);
    EXPECT_EQ(MKSHeapLargestFree(&heap), WholeFree());
}

// Each N makes a separate function, which gives the table a new entry to register.
template <int N>
int Relocator(void *, void *, uint32_t)
{
    return 1;
}

// The comma fold runs from left to right, so tags[i] belongs to Relocator<i>.
template <int... N>
void RegisterRelocators(std::vector<int> &tags, std::integer_sequence<int, N...>)
{
    (tags.push_back(MKSHeapSetRelocator(Relocator<N>)), ...);
}

TEST_F(BlockHeap, RelocatorTagsAreStableAndRunOut)
{
    // Earlier tests in the same process may hold the first tags already.
    std::vector<int> tags;
    RegisterRelocators(tags, std::make_integer_sequence<int, 32>());
    ASSERT_GT(tags[0], 0);
    size_t given = 0;
    // Counts the tags handed out before the first 0, which is the answer of a full table. Those
    // tags must be consecutive and end at the table's size.
    while (given < tags.size() && tags[given] != 0) {
        EXPECT_EQ(tags[given], tags[0] + (int)given);
        given++;
    }
    EXPECT_EQ(tags[given - 1], MKS_HEAP_MAX_RELOCATORS);
    for (size_t i = given; i < tags.size(); i++)
        EXPECT_EQ(tags[i], 0);
    // A function already in the table gets its old tag back even when no entry is left.
    EXPECT_EQ(MKSHeapSetRelocator(Relocator<1>), tags[1]);
    // Leaves no relocator current, so blocks of later tests are not tagged by accident.
    MKSHeapClearRelocator();
}

TEST_F(BlockHeap, FreeLeaksKeepsTheFirstAllocatedBlock)
{
    Init();
    // The temporary block sits at the front and is therefore the first allocated one. The two
    // normal blocks at the end count as leaks, with one message for each.
    void *first = GLAllocTemp(16, &heap);
    GLAlloc(16, &heap);
    GLAlloc(16, &heap);
    testing::internal::CaptureStdout();
    MKSHeapFreeLeaks(&heap);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "freeing a memory leak!!!\nfreeing a memory leak!!!\n");
    // The space behind the kept block is one run again, so the freed leaks merged with it.
    EXPECT_EQ(MKSHeapCountFree(&heap), 1);
    GLFree(first);
    EXPECT_EQ(MKSHeapLargestFree(&heap), WholeFree());
}

TEST_F(BlockHeap, DumpsNameEveryRun)
{
    Init();
    GLAlloc(16, &heap);
    GLAllocTemp(16, &heap);
    testing::internal::CaptureStderr();
    MKSHeapDumpRuns(&heap);
    MKSHeapDump(&heap);
    std::string log = testing::internal::GetCapturedStderr();
    for (const char *text : {"AllocTemp block 16 [1 0]", "Free block", "Allocated block 16 [1", "AlcTp |", "Alloc |"})
        EXPECT_NE(log.find(text), std::string::npos) << text;
}

} // namespace
