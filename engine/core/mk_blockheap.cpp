/** @file mk_blockheap.cpp The block heap.
 *
 * A heap manages one area given by its owner as a list of blocks that tile it without gaps.
 * Every block starts with a 16-byte header: type (bad, free, allocated, temporary), the
 * relocation tag it was made under, the check word 0x7129, the data size, and the distances in
 * bytes to the next and previous headers (0 for none). Distances keep the header at 16 bytes
 * on a 64-bit build and keep a block valid wherever the area lives.
 *
 * Normal requests are cut from the end of a free block and temporary ones from the front, so
 * long-lived data gathers at the end of the area and short-lived data at the start, and the
 * free space between them stays in one piece. Compaction slides relocatable blocks (those made
 * under a relocation tag whose callback agrees) towards the end for the same reason.
 *
 * Small requests can come from pools: a chunk is a heap block holding an occupancy mask, the
 * slot size, the next chunk, and 32 slots of one size. Chunks are never relocatable, since the
 * pool lists point at them.
 *
 * A free looks at the pools first, then at the header in front of the block, which must carry
 * the check word, a live type and neighbours that point back at it. Anything else, which was
 * not one of the first requests served by the C heap before the heap existed, is reported and
 * kept: handing an unknown pointer to the list would corrupt it.
 */
#include "engine/core/mk_blockheap.h"

#include "engine/core/mk_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct MKSHeapBlock {
    uint8_t type;   ///< MKS_BLOCK_*
    uint8_t tag;    ///< relocation tag, 0 not relocatable
    uint16_t check; ///< MKS_HEAP_CHECK
    uint32_t size;  ///< bytes of data after the header
    int32_t next;   ///< distance to the next header, 0 none
    int32_t prev;   ///< distance to the previous header, 0 none
};
static_assert(sizeof(MKSHeapBlock) == MKS_HEAP_HEADER_SIZE, "heap block header size");

struct MKSHeapChunk {
    uint32_t mask;      ///< bit i set: slot i in use
    uint32_t slot_size; ///< bytes per slot
    MKSHeapChunk *next; ///< next chunk of the same class
};
static_assert(sizeof(MKSHeapChunk) == 16, "pool chunk header size");

#define MKS_HEAP_MAX_HEAPS 8

static MKSHeap *heap_table[MKS_HEAP_MAX_HEAPS];
static int heap_count;

static MKSHeapRelocateFn heap_relocators[MKS_HEAP_MAX_RELOCATORS];
static int heap_relocator_count;
static int heap_current_tag;

static void *heap_early_pointers[MKS_HEAP_EARLY_POINTERS];
static int heap_early_requests;
static uint64_t heap_early_bytes;

/* ---- Block list ------------------------------------------------------------------------------ */

static MKSHeapBlock *BlockNext(MKSHeapBlock *b)
{
    return b->next ? (MKSHeapBlock *)((unsigned char *)b + b->next) : 0;
}

static MKSHeapBlock *BlockPrev(MKSHeapBlock *b)
{
    return b->prev ? (MKSHeapBlock *)((unsigned char *)b + b->prev) : 0;
}

static int32_t BlockDistance(MKSHeapBlock *from, MKSHeapBlock *to)
{
    return to ? (int32_t)((unsigned char *)to - (unsigned char *)from) : 0;
}

static void BlockLink(MKSHeapBlock *first, MKSHeapBlock *second)
{
    if (first)
        first->next = BlockDistance(first, second);
    if (second)
        second->prev = BlockDistance(second, first);
}

static void *BlockData(MKSHeapBlock *b)
{
    return b + 1;
}

static void BlockSetHeader(MKSHeapBlock *b, int type, uint32_t size, int tag)
{
    b->type = (uint8_t)type;
    b->tag = (uint8_t)tag;
    b->check = MKS_HEAP_CHECK;
    b->size = size;
}

static int BlockIsFree(MKSHeapBlock *b)
{
    return b && b->type == MKS_BLOCK_FREE;
}

static MKSHeapBlock *HeapTail(MKSHeap *heap)
{
    MKSHeapBlock *b = heap->head;
    while (b && BlockNext(b))
        b = BlockNext(b);
    return b;
}

/* Folds the next block into a, whose next must be b. */
static void BlockMergeNext(MKSHeapBlock *a)
{
    MKSHeapBlock *b = BlockNext(a);
    a->size += MKS_HEAP_HEADER_SIZE + b->size;
    MKSHeapBlock *after = BlockNext(b);
    b->check = 0;
    a->next = 0;
    BlockLink(a, after);
}

static void BlockRelease(MKSHeapBlock *b)
{
    if (b->type == MKS_BLOCK_FREE)
        return;
    b->type = MKS_BLOCK_FREE;
    if (BlockIsFree(BlockNext(b)))
        BlockMergeNext(b);
    MKSHeapBlock *prev = BlockPrev(b);
    if (BlockIsFree(prev))
        BlockMergeNext(prev);
}

/* ---- Allocation ------------------------------------------------------------------------------ */

int MKSHeapInit(void *area, size_t size, MKSHeap *heap)
{
    unsigned char *start = (unsigned char *)(((uintptr_t)area + 15) & ~(uintptr_t)15);
    size_t lost = (size_t)(start - (unsigned char *)area);
    if (size < lost + MKS_HEAP_HEADER_SIZE || size - lost > 0x7FFFFFF0u) {
        MKPrintf(3, "MKSHeapInit: area of %zu bytes refused\n", size);
        return 0;
    }
    size_t usable = (size - lost) & ~(size_t)15;
    memset(heap, 0, sizeof(*heap));
    heap->area = start;
    heap->area_size = usable;
    heap->head = (MKSHeapBlock *)start;
    BlockSetHeader(heap->head, MKS_BLOCK_FREE, (uint32_t)(usable - MKS_HEAP_HEADER_SIZE), 0);
    heap->head->next = 0;
    heap->head->prev = 0;
    int known = 0;
    for (int i = 0; i < heap_count; i++)
        known |= heap_table[i] == heap;
    if (!known && heap_count < MKS_HEAP_MAX_HEAPS)
        heap_table[heap_count++] = heap;
    return 1;
}

static void *HeapEarlyAlloc(uint32_t size)
{
    void *p = malloc(size ? size : 1);
    if (!p)
        return 0;
    heap_early_requests++;
    heap_early_bytes += size;
    for (int i = 1; i < MKS_HEAP_EARLY_POINTERS; i++) {
        if (!heap_early_pointers[i]) {
            heap_early_pointers[i] = p;
            break;
        }
    }
    return p;
}

/* The size a block must give for a request of need bytes; a large normal request grows so that
 * the data cut from the block's end starts on a 64-byte boundary. */
static uint32_t BlockNeed(MKSHeapBlock *b, uint32_t need, int temp)
{
    if (temp || need <= 256 || b->size < need)
        return need;
    uintptr_t data = (uintptr_t)BlockData(b) + b->size - need;
    return need + (uint32_t)(data & 63);
}

static int BlockFits(MKSHeapBlock *b, uint32_t need)
{
    return b->size == need || (b->size > need && b->size - need > MKS_HEAP_HEADER_SIZE);
}

static void *BlockTake(MKSHeapBlock *b, uint32_t need, int temp, int tag)
{
    if (b->size == need) {
        b->type = temp ? MKS_BLOCK_TEMP : MKS_BLOCK_ALLOC;
        b->tag = (uint8_t)tag;
        return BlockData(b);
    }
    MKSHeapBlock *after = BlockNext(b);
    uint32_t rest = b->size - need - MKS_HEAP_HEADER_SIZE;
    if (temp) {
        MKSHeapBlock *tail = (MKSHeapBlock *)((unsigned char *)BlockData(b) + need);
        BlockSetHeader(tail, MKS_BLOCK_FREE, rest, tag);
        BlockSetHeader(b, MKS_BLOCK_TEMP, need, tag);
        BlockLink(b, tail);
        tail->next = 0;
        BlockLink(tail, after);
        return BlockData(b);
    }
    MKSHeapBlock *taken = (MKSHeapBlock *)((unsigned char *)BlockData(b) + rest);
    BlockSetHeader(taken, MKS_BLOCK_ALLOC, need, tag);
    b->size = rest;
    BlockLink(b, taken);
    taken->next = 0;
    BlockLink(taken, after);
    return BlockData(taken);
}

/* A normal request looks first just in front of the allocated blocks at the end of the heap,
 * then onwards, then from the head. Temporary blocks at the front do not count: space freed
 * among them is for temporary requests. */
static MKSHeapBlock *HeapSearchStart(MKSHeap *heap, int temp)
{
    if (temp)
        return heap->head;
    MKSHeapBlock *b = heap->head;
    while (b && b->type != MKS_BLOCK_ALLOC)
        b = BlockNext(b);
    if (!b)
        return HeapTail(heap);
    return b == heap->head ? b : BlockPrev(b);
}

static void *HeapBlockAlloc(uint32_t size, MKSHeap *heap, int temp, int tag)
{
    if (size > 0xFFFFFFFFu - 15) {
        MKPrintf(-1, "Alloc failed\n");
        return 0;
    }
    uint32_t need = (size + 15) & ~15u;
    MKSHeapBlock *start = HeapSearchStart(heap, temp);
    for (int pass = 0; pass < 2; pass++) {
        MKSHeapBlock *b = pass == 0 ? start : heap->head;
        MKSHeapBlock *end = pass == 0 ? 0 : start;
        for (; b != end; b = BlockNext(b)) {
            if (b->type != MKS_BLOCK_FREE)
                continue;
            uint32_t block_need = BlockNeed(b, need, temp);
            if (BlockFits(b, block_need))
                return BlockTake(b, block_need, temp, tag);
        }
    }
    MKPrintf(-1, "Alloc failed\n");
    MKSHeapReportFree(heap);
    return 0;
}

static void *PoolAlloc(uint32_t size, MKSHeap *heap)
{
    int cls = MKSHeapSizeClass(size);
    uint32_t slot = 16u << cls;
    MKSHeapChunk *chunk = heap->pools[cls];
    while (chunk && chunk->mask == 0xFFFFFFFFu)
        chunk = chunk->next;
    if (!chunk) {
        chunk = (MKSHeapChunk *)HeapBlockAlloc(MKS_HEAP_POOL_SLOTS * slot + sizeof(MKSHeapChunk), heap, 0, 0);
        if (!chunk)
            return 0;
        chunk->mask = 0;
        chunk->slot_size = slot;
        chunk->next = heap->pools[cls];
        heap->pools[cls] = chunk;
    }
    int bit = __builtin_ctz(~chunk->mask);
    chunk->mask |= 1u << bit;
    return (unsigned char *)(chunk + 1) + (size_t)bit * slot;
}

void *GLAlloc(uint32_t size, MKSHeap *heap)
{
    if (!heap || !heap->head)
        return HeapEarlyAlloc(size);
    if (size <= 128 && heap->small_pools)
        return PoolAlloc(size, heap);
    return HeapBlockAlloc(size, heap, 0, heap_current_tag);
}

void *GLAllocTemp(uint32_t size, MKSHeap *heap)
{
    if (!heap || !heap->head)
        return HeapEarlyAlloc(size);
    return HeapBlockAlloc(size, heap, 1, heap_current_tag);
}

/* ---- Free ------------------------------------------------------------------------------------ */

static int PoolFree(unsigned char *p)
{
    for (int h = 0; h < heap_count; h++) {
        MKSHeap *heap = heap_table[h];
        for (int cls = 0; cls < MKS_HEAP_POOL_CLASSES; cls++) {
            MKSHeapChunk **link = &heap->pools[cls];
            for (MKSHeapChunk *chunk = *link; chunk; link = &chunk->next, chunk = *link) {
                unsigned char *slots = (unsigned char *)(chunk + 1);
                if (p < slots || p >= slots + MKS_HEAP_POOL_SLOTS * chunk->slot_size)
                    continue;
                size_t offset = (size_t)(p - slots);
                uint32_t bit = 1u << (offset / chunk->slot_size);
                if (offset % chunk->slot_size || !(chunk->mask & bit))
                    return 0;
                chunk->mask &= ~bit;
                if (chunk->mask == 0) {
                    *link = chunk->next;
                    BlockRelease((MKSHeapBlock *)chunk - 1);
                }
                return 1;
            }
        }
    }
    return 0;
}

static MKSHeap *HeapHolding(const unsigned char *p)
{
    for (int h = 0; h < heap_count; h++) {
        MKSHeap *heap = heap_table[h];
        if (heap->head && p >= heap->area + MKS_HEAP_HEADER_SIZE && p <= heap->area + heap->area_size)
            return heap;
    }
    return 0;
}

static int BlockInside(MKSHeap *heap, MKSHeapBlock *b)
{
    unsigned char *p = (unsigned char *)b;
    return p >= heap->area && p + MKS_HEAP_HEADER_SIZE <= heap->area + heap->area_size &&
           ((uintptr_t)(p - heap->area) & 15) == 0;
}

static int BlockHeaderSound(MKSHeap *heap, MKSHeapBlock *b)
{
    if (b->check != MKS_HEAP_CHECK || b->type < MKS_BLOCK_FREE || b->type > MKS_BLOCK_TEMP)
        return 0;
    if ((size_t)b->size > heap->area_size - (size_t)((unsigned char *)BlockData(b) - heap->area))
        return 0;
    MKSHeapBlock *next = BlockNext(b);
    MKSHeapBlock *prev = BlockPrev(b);
    if (next && ((unsigned char *)next != (unsigned char *)BlockData(b) + b->size || !BlockInside(heap, next) ||
                 BlockPrev(next) != b))
        return 0;
    if (prev && (!BlockInside(heap, prev) || BlockNext(prev) != b))
        return 0;
    if (!prev && b != heap->head)
        return 0;
    return 1;
}

static int EarlyFree(void *p)
{
    for (int i = 1; i < MKS_HEAP_EARLY_POINTERS; i++) {
        if (heap_early_pointers[i] == p) {
            free(p);
            heap_early_pointers[i] = 0;
            return 1;
        }
    }
    return 0;
}

void GLFree(void *block)
{
    if (!block)
        return;
    unsigned char *p = (unsigned char *)block;
    if (PoolFree(p))
        return;
    MKSHeap *heap = HeapHolding(p);
    MKSHeapBlock *b = (MKSHeapBlock *)(p - MKS_HEAP_HEADER_SIZE);
    if (heap && BlockInside(heap, b) && BlockHeaderSound(heap, b)) {
        BlockRelease(b);
        return;
    }
    if (!heap && EarlyFree(block))
        return;
    unsigned check = heap && BlockInside(heap, b) ? b->check : 0;
    unsigned type = heap && BlockInside(heap, b) ? b->type : 0;
    printf("GLFree() error - corrupt block at %p [%x %x]\n", block, check, type);
}

/* ---- Relocation ------------------------------------------------------------------------------ */

int MKSHeapSetRelocator(MKSHeapRelocateFn fn)
{
    for (int i = 0; i < heap_relocator_count; i++) {
        if (heap_relocators[i] == fn) {
            heap_current_tag = i + 1;
            return heap_current_tag;
        }
    }
    if (heap_relocator_count == MKS_HEAP_MAX_RELOCATORS) {
        heap_current_tag = 0;
        return 0;
    }
    heap_relocators[heap_relocator_count++] = fn;
    heap_current_tag = heap_relocator_count;
    return heap_current_tag;
}

void MKSHeapClearRelocator()
{
    heap_current_tag = 0;
}

int MKSHeapSizeClass(uint32_t size)
{
    if (size < 17)
        return 0;
    if (size < 33)
        return 1;
    if (size < 65)
        return 2;
    return 3;
}

/* Slides block a over the free block behind it; the free space ends up in front of it. */
static MKSHeapBlock *BlockSlide(MKSHeap *heap, MKSHeapBlock *a)
{
    MKSHeapBlock *space = BlockNext(a);
    MKSHeapBlock *after = BlockNext(space);
    MKSHeapBlock *before = BlockPrev(a);
    uint32_t gap = space->size;
    unsigned char *old_place = (unsigned char *)a;
    MKSHeapBlock *moved = (MKSHeapBlock *)(old_place + MKS_HEAP_HEADER_SIZE + gap);
    memmove(moved, a, MKS_HEAP_HEADER_SIZE + a->size);
    moved->next = 0;
    moved->prev = 0;
    if (BlockIsFree(before)) {
        before->size += MKS_HEAP_HEADER_SIZE + gap;
        before->next = 0;
        BlockLink(before, moved);
    } else {
        MKSHeapBlock *hole = (MKSHeapBlock *)old_place;
        BlockSetHeader(hole, MKS_BLOCK_FREE, gap, 0);
        hole->next = 0;
        hole->prev = 0;
        BlockLink(before, hole);
        BlockLink(hole, moved);
        if (!before)
            heap->head = hole;
    }
    BlockLink(moved, after);
    return moved;
}

void MKSHeapCompact(MKSHeap *heap)
{
    MKSHeapBlock *b = HeapTail(heap);
    while (b) {
        int movable = b->type >= MKS_BLOCK_ALLOC && b->tag && b->tag <= heap_relocator_count &&
                      BlockIsFree(BlockNext(b));
        if (movable) {
            MKSHeapRelocateFn fn = heap_relocators[b->tag - 1];
            void *data = BlockData(b);
            if (fn(data, 0, b->size)) {
                b = BlockSlide(heap, b);
                fn(data, BlockData(b), b->size);
            }
        }
        b = BlockPrev(b);
    }
}

void MKSHeapMergeFree(MKSHeap *heap)
{
    for (MKSHeapBlock *b = heap->head; b; b = BlockNext(b)) {
        while (BlockIsFree(b) && BlockIsFree(BlockNext(b)))
            BlockMergeNext(b);
    }
}

/* The first allocated block is the heap owner's own and stays; every later one is a leak. */
void MKSHeapFreeLeaks(MKSHeap *heap)
{
    MKSHeapMergeFree(heap);
    int first = 1;
    MKSHeapBlock *b = heap->head;
    while (b) {
        if (b->type == MKS_BLOCK_FREE) {
            b = BlockNext(b);
            continue;
        }
        if (first) {
            first = 0;
            b = BlockNext(b);
            continue;
        }
        fputs("freeing a memory leak!!!\n", stdout);
        MKSHeapBlock *prev = BlockPrev(b);
        BlockRelease(b);
        /* The block may have merged into its free neighbour in front. */
        b = BlockIsFree(prev) ? prev : b;
        b = BlockNext(b);
    }
}

/* ---- Checks and reports ---------------------------------------------------------------------- */

int MKSHeapCheck(const char *name, MKSHeap *heap)
{
    for (MKSHeapBlock *b = heap->head; b; b = BlockNext(b)) {
        if (!BlockInside(heap, b) || !BlockHeaderSound(heap, b)) {
            MKPrintf(3, "Heap compromised %p %s\n", (void *)b, name);
            return 0;
        }
    }
    return 1;
}

int MKSHeapCheckMain(const char *name)
{
    return heap_count ? MKSHeapCheck(name, heap_table[0]) : 1;
}

static const char *const heap_type_names[4] = {"Bad  ", "Free ", "Alloc", "AlcTp"};
static const char *const heap_run_names[4] = {"Bad block", "Free block", "Allocated block", "AllocTemp block"};

static unsigned HeapOffset(MKSHeap *heap, MKSHeapBlock *b)
{
    return b ? (unsigned)((unsigned char *)b - heap->area) : 0;
}

void MKSHeapDump(MKSHeap *heap)
{
    MKPrintf(-1, "| Address  | Next     | Previous | Size     | Type  | Check | Id |\n");
    for (MKSHeapBlock *b = heap->head; b; b = BlockNext(b)) {
        MKPrintf(-1, "| %8.8x | %8.8x | %8.8x | %8.8u | %6.6s | %5.5x | %d |\n", HeapOffset(heap, b),
                 HeapOffset(heap, BlockNext(b)), HeapOffset(heap, BlockPrev(b)), b->size, heap_type_names[b->type & 3],
                 b->check, b->tag);
    }
}

static void HeapDumpRunsWith(MKSHeap *heap, int detail)
{
    MKSHeapBlock *b = heap->head;
    while (b) {
        int type = b->type & 3;
        MKSHeapBlock *first = b;
        uint64_t total = 0;
        int count = 0;
        int small = 1;
        for (; b && (b->type & 3) == type; b = BlockNext(b)) {
            total += b->size;
            count++;
            small &= b->size <= 128;
        }
        MKPrintf(-1, "%s %llu [%d %x]\n", heap_run_names[type], (unsigned long long)total, count,
                 HeapOffset(heap, first));
        if (detail && type == MKS_BLOCK_ALLOC && small && count <= 8) {
            for (MKSHeapBlock *s = first; s != b; s = BlockNext(s))
                MKPrintf(-1, "  %u\n", s->size);
        }
    }
}

void MKSHeapDumpRuns(MKSHeap *heap)
{
    HeapDumpRunsWith(heap, 0);
}

void MKSHeapDumpRunsDetail(MKSHeap *heap)
{
    HeapDumpRunsWith(heap, 1);
}

int MKSHeapCountFree(MKSHeap *heap)
{
    int count = 0;
    for (MKSHeapBlock *b = heap->head; b; b = BlockNext(b))
        count += b->type == MKS_BLOCK_FREE;
    return count;
}

uint32_t MKSHeapLargestFree(MKSHeap *heap)
{
    uint32_t largest = 0;
    for (MKSHeapBlock *b = heap->head; b; b = BlockNext(b)) {
        if (b->type == MKS_BLOCK_FREE && b->size > largest)
            largest = b->size;
    }
    return largest;
}

uint32_t MKSHeapTotalFree(MKSHeap *heap)
{
    uint32_t total = 0;
    for (MKSHeapBlock *b = heap->head; b; b = BlockNext(b)) {
        if (b->type == MKS_BLOCK_FREE)
            total += b->size;
    }
    return total;
}

void MKSHeapReportFree(MKSHeap *heap)
{
    MKPrintf(-1, "Total free %u   largest block %u\n", MKSHeapTotalFree(heap), MKSHeapLargestFree(heap));
}
