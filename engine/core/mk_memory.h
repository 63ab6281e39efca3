/** @file mk_memory.h The engine allocator, the scratch arena, the main memory block and tracked blocks. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

/* ---- Engine allocator ---------------------------------------------------------------------- */

/** An overload system: operation 0 allocates value bytes and returns the block, 1 frees the
 *  block given as value, 2 returns the system's name as a text. */
typedef void *(*XAllocOverloadFn)(int operation, void *context, uintptr_t value);

enum {
    XALLOC_OP_ALLOC = 0,
    XALLOC_OP_FREE = 1,
    XALLOC_OP_NAME = 2,
};

#define XALLOC_GUARD 0xDEADF00Du

/** Returns a zero-filled block of size bytes behind a guard header, 0 on failure. */
void *XAlloc(size_t size);
/** The same as XAlloc; the scene loader, tracked blocks and the file list come through here. */
void *XAllocForward(size_t size);
/** Constructs a T in a new XAlloc block (zero-filled before the constructor runs); null on failure. */
template <typename T>
T *XNew()
{
    void *block = XAlloc(sizeof(T));
    return block ? new (block) T() : nullptr;
}
/** Returns a block to the system that allocated it; a null pointer does nothing and a block
 *  whose guard is damaged is logged and left alone. */
void XFree(void *block);
void XFreeForward(void *block);
/** Returns a new block holding a copy of n bytes of source, 0 on failure. */
void *XAllocCopy(const void *source, size_t n);
/** Reads the named file whole into a new block; returns its size, or 0 with *out_block 0. */
uint32_t XAllocAndRead(const char *name, void **out_block);
/** The same without a message for a missing file (loaders that try several names). */
uint32_t XAllocAndReadQuiet(const char *name, void **out_block);
/** Returns the size of the header in front of every XAlloc block. */
size_t XAllocHeaderSize();

/** Makes fn with its context the system of the following allocations. */
void XAllocSetOverload(XAllocOverloadFn fn, void *context);
/** Sends the following allocations to the C heap again. */
void XAllocClearOverload();
/** Writes the current overload function, its context and its slot number (0 none). */
void XAllocGetOverload(uintptr_t out_words[3]);
void XAllocClearLiveCount();
/** Returns the live count: C-heap allocations minus frees. */
long XAllocLiveCount();
/** Returns the number of failed allocations since the last report. */
long XAllocErrorCount();
/** Logs the error count, failed kilobytes and live count, then clears the error figures. */
void XAllocReport();
void XAllocReportForward();
void XAllocReportForward2();

/* ---- Scratch arena and the allocation entries ----------------------------------------------- */

/** While a scratch arena is set, returns its next n bytes (16-byte steps, no zero fill) and
 *  0 when the arena is used up; otherwise XAlloc (n). */
void *MKOperatorNew(size_t n);
void *MKOperatorNewArray(size_t n);
void MKOperatorDelete(void *block);
void MKOperatorDeleteArray(void *block);
/** Makes the size bytes at pointer the scratch arena; objects made in it are freed with it. */
void MKScratchBegin(void *pointer, size_t size);
/** Clears the scratch arena. */
void MKScratchEnd();

/* ---- Main block ------------------------------------------------------------------------------ */

#define MKS_MAIN_BLOCK_SIZE 0x3000000u
#define MKS_MAIN_BLOCK_TOP_STACK 64

/** While set, main-block allocations go to the general allocator instead. */
extern int MKSMainBlockToHeap;

/** Creates the main block; returns 1, or 0 when it could not be allocated (it then stays empty). */
int MKSMainBlockInit();
/** Returns n rounded up to whole 128-byte units. */
size_t MKSMainBlockAlign(size_t n);
/** Returns the next aligned n bytes from the bottom, or 0 when they would pass the top mark. */
void *MKSMainBlockAlloc(size_t n);
/** Returns the bytes between the bottom and the top mark. */
size_t MKSMainBlockFree();
/** Returns where the top mark would be after taking n bytes, without moving it. */
unsigned char *MKSMainBlockTopAfter(size_t n);
void MKSMainBlockReset();
void MKSMainBlockSetBase();
/** Saves the top mark and lowers it by the aligned n; returns the new top, 0 when refused. */
unsigned char *MKSMainBlockPushTop(size_t n);
/** Restores the last saved top mark and returns it. */
unsigned char *MKSMainBlockPopTop();
/** Returns the available physical memory in MB. */
int MKSReportMemoryFree();

/* ---- Tracked blocks -------------------------------------------------------------------------- */

#define MKS_MEMBLOCK_HEADER_SIZE 64

/** Returns a zero-filled tracked block of n bytes, 0 on failure. */
void *MKSMemBlock(size_t n);
void *MKSMemBlockAllocFlagged(size_t n);
void MKSMemBlockFreeze(void *block);
/** Unlinks and frees a tracked block (a frozen one with a warning). */
void MKSMemBlockFree(void *block);
/** Formats the count of live tracked blocks and the bytes requested; returns the text's length. */
int MKSMemBlockReport();
/** Reverses n bytes in place. */
void MKSReverseBytes(void *bytes, size_t n);
