/** @file mk_blockheap.h The block heap: a managed area with small-block pools and relocation. */
#pragma once

#include <cstddef>
#include <cstdint>

#define MKS_HEAP_HEADER_SIZE 16
#define MKS_HEAP_CHECK 0x7129
#define MKS_HEAP_POOL_CLASSES 4
#define MKS_HEAP_POOL_SLOTS 32
#define MKS_HEAP_MAX_RELOCATORS 31
#define MKS_HEAP_EARLY_POINTERS 64

enum {
    MKS_BLOCK_BAD = 0,
    MKS_BLOCK_FREE = 1,
    MKS_BLOCK_ALLOC = 2,
    MKS_BLOCK_TEMP = 3,
};

/** A relocation callback: asked with new_place 0 whether the block at data may move (non-zero
 *  agrees), then told its new place; value is the block's data size. */
typedef int (*MKSHeapRelocateFn)(void *data, void *new_place, uint32_t value);

struct MKSHeapBlock;
struct MKSHeapChunk;

/** One block heap over an area given to MKSHeapInit. */
struct MKSHeap {
    unsigned char *area;                        ///< start of the managed area
    size_t area_size;                           ///< bytes of the managed area
    MKSHeapBlock *head;                         ///< first block; 0 before MKSHeapInit
    int small_pools;                            ///< serve small requests from the pools
    MKSHeapChunk *pools[MKS_HEAP_POOL_CLASSES]; ///< chunk lists of slot sizes 16, 32, 64, 128
};

/** Makes the whole area one free block; returns 1, 0 when the area cannot hold a block. The heap
 *  record is remembered so that GLFree can find its blocks: it must stay in place for as long
 *  as the heap is used (initialising the same record again is fine). */
int MKSHeapInit(void *area, size_t size, MKSHeap *heap);
/** Returns a block of size bytes from the heap (the C heap before it is initialised), 0 when
 *  nothing fits. */
void *GLAlloc(uint32_t size, MKSHeap *heap);
/** The same, taken from the front of the heap and marked temporary. */
void *GLAllocTemp(uint32_t size, MKSHeap *heap);
/** Returns a block to its heap, pool or the C heap; anything else is reported and kept. */
void GLFree(void *block);

/** Makes fn the tag stamped on new blocks; returns the tag (0 when the table is full). */
int MKSHeapSetRelocator(MKSHeapRelocateFn fn);
void MKSHeapClearRelocator();
/** Returns the pool class of a small request: 0 below 17, 1 below 33, 2 below 65, else 3. */
int MKSHeapSizeClass(uint32_t size);

/** Slides relocatable blocks towards the end of the heap so that free space gathers in front. */
void MKSHeapCompact(MKSHeap *heap);
void MKSHeapMergeFree(MKSHeap *heap);
void MKSHeapFreeLeaks(MKSHeap *heap);
/** Walks the heap; returns 1 when every block is sound, else logs the first bad one and returns 0. */
int MKSHeapCheck(const char *name, MKSHeap *heap);
/** MKSHeapCheck on the first heap that was initialised. */
int MKSHeapCheckMain(const char *name);
void MKSHeapDump(MKSHeap *heap);
void MKSHeapDumpRuns(MKSHeap *heap);
void MKSHeapDumpRunsDetail(MKSHeap *heap);
int MKSHeapCountFree(MKSHeap *heap);
uint32_t MKSHeapLargestFree(MKSHeap *heap);
uint32_t MKSHeapTotalFree(MKSHeap *heap);
void MKSHeapReportFree(MKSHeap *heap);
