/** @file mk_memory.cpp The engine allocator and its companions.
 *
 * Every engine block sits behind a 16-byte header: the requested size (8 bytes), the number
 * of the allocation system that owns it (4 bytes, 0 for the C heap) and a guard word directly
 * in front of the data. A block handed back with a damaged guard is not ours, or has been
 * written over from in front; it is logged and left alone rather than passed to free(). An
 * overload system is remembered in a small table and the header keeps its slot, so a block
 * goes back to the system that made it even after the current system has changed.
 *
 * The scratch arena is a bump pointer over a buffer its owner sized: many small objects of
 * one load cost no heap calls and go away with the buffer. It refuses past its end instead of
 * running into whatever lies behind it.
 *
 * The main block is one 48 MB area with a bottom mark that rises and a top mark that can be
 * pushed down and popped; nothing ever returns single allocations to it. It and every engine block
 * of a megabyte or more are large blocks of the platform layer, on huge pages where the kernel
 * offers them.
 */
#include "engine/core/mk_memory.h"

#include "engine/core/mk_files.h"
#include "engine/core/mk_log.h"
#include "platform/system/plat_large_block.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

/* ---- Engine allocator ---------------------------------------------------------------------- */

#define XALLOC_HEADER_SIZE 16
#define XALLOC_MAX_SYSTEMS 16

struct XAllocSystem {
    XAllocOverloadFn fn;
    void *context;
};

/* Slot 0 stands for the C heap; overload systems take slots 1 and up. */
static XAllocSystem xalloc_systems[XALLOC_MAX_SYSTEMS];
static int xalloc_system_count = 1;
static int xalloc_current_system;

static long xalloc_live_count;
static long xalloc_error_count;
static uint64_t xalloc_error_bytes;

static void XAllocWriteHeader(unsigned char *header, size_t size, uint32_t system)
{
    uint64_t size64 = size;
    uint32_t guard = XALLOC_GUARD;
    memcpy(header, &size64, 8);
    memcpy(header + 8, &system, 4);
    memcpy(header + 12, &guard, 4);
}

/* A large block gets a mapping of its own, on huge pages where the kernel offers them: the large tables (the model
 * table among them) are read all over by every frame, and on ordinary pages that costs a translation miss every few
 * kilobytes. Both kinds of block come zero-filled. */
static void *XAllocCHeap(size_t total)
{
    return total >= PLAT_LARGE_BLOCK_MIN ? PlatLargeBlockAlloc(total) : calloc(1, total);
}

static void XFreeCHeap(unsigned char *header)
{
    uint64_t size;
    memcpy(&size, header, 8);
    const size_t total = (size_t)size + XALLOC_HEADER_SIZE;
    if (total >= PLAT_LARGE_BLOCK_MIN)
        PlatLargeBlockFree(header, total);
    else
        free(header);
}

static void *XAllocFromSystem(size_t size, int system)
{
    if (size > SIZE_MAX - XALLOC_HEADER_SIZE) {
        xalloc_error_count++;
        MKPrintf(3, "Error allocating %zu bytes\n", size);
        return 0;
    }
    size_t total = size + XALLOC_HEADER_SIZE;
    unsigned char *header;
    if (system == 0) {
        header = (unsigned char *)XAllocCHeap(total);
        if (!header) {
            xalloc_error_count++;
            xalloc_error_bytes += total;
            MKPrintf(3, "Error allocating %zu bytes\n", total);
            return 0;
        }
        xalloc_live_count++;
    } else {
        const XAllocSystem &s = xalloc_systems[system];
        header = (unsigned char *)s.fn(XALLOC_OP_ALLOC, s.context, total);
        if (!header) {
            const char *name = (const char *)s.fn(XALLOC_OP_NAME, s.context, 0);
            MKPrintf(3, "XAlloc error, overload system \"%s\" returned NULL on ALLOC, requested = %zu\n",
                     name ? name : "", total);
            return 0;
        }
        memset(header, 0, total);
    }
    XAllocWriteHeader(header, size, (uint32_t)system);
    return header + XALLOC_HEADER_SIZE;
}

void *XAlloc(size_t size)
{
    return XAllocFromSystem(size, xalloc_current_system);
}

void *XAllocForward(size_t size)
{
    return XAlloc(size);
}

void XFree(void *block)
{
    if (!block)
        return;
    unsigned char *header = (unsigned char *)block - XALLOC_HEADER_SIZE;
    uint32_t system, guard;
    memcpy(&system, header + 8, 4);
    memcpy(&guard, header + 12, 4);
    if (guard != XALLOC_GUARD || system >= (uint32_t)xalloc_system_count) {
        MKPrintf(3, "*** XFree - overloaded header corrupt %p\n", (void *)header);
        return;
    }
    /* Clearing the guard turns a second free of the same block into a logged refusal. */
    memset(header + 12, 0, 4);
    if (system == 0) {
        XFreeCHeap(header);
        xalloc_live_count--;
    } else {
        const XAllocSystem &s = xalloc_systems[system];
        s.fn(XALLOC_OP_FREE, s.context, (uintptr_t)header);
    }
}

void XFreeForward(void *block)
{
    XFree(block);
}

void *XAllocCopy(const void *source, size_t n)
{
    void *block = XAlloc(n);
    if (block && n)
        memcpy(block, source, n);
    return block;
}

/** Reads the file the file layer has open (size bytes) into a new block and closes it. */
static uint32_t XAllocReadOpen(const char *name, uint32_t size, void **out_block)
{
    void *block = XAlloc(size);
    if (!block) {
        MKPrintf(3, "Unable to allocate memory (%u bytes) for XAllocAndRead %s\n", size, name);
        MKSFileClose();
        return 0;
    }
    uint32_t got = MKSFileRead(block, size);
    MKSFileClose();
    if (got != size) {
        XFree(block);
        return 0;
    }
    *out_block = block;
    return size;
}

uint32_t XAllocAndRead(const char *name, void **out_block)
{
    *out_block = 0;
    uint32_t size = MKSFileOpen(name);
    if (!size) {
        MKPrintf(3, "Unable to open file %s\n", name);
        return 0;
    }
    return XAllocReadOpen(name, size, out_block);
}

uint32_t XAllocAndReadQuiet(const char *name, void **out_block)
{
    *out_block = 0;
    uint32_t size = MKSFileOpen(name);
    return size ? XAllocReadOpen(name, size, out_block) : 0;
}

size_t XAllocHeaderSize()
{
    return XALLOC_HEADER_SIZE;
}

void XAllocSetOverload(XAllocOverloadFn fn, void *context)
{
    if (!fn) {
        xalloc_current_system = 0;
        return;
    }
    for (int i = 1; i < xalloc_system_count; i++) {
        if (xalloc_systems[i].fn == fn && xalloc_systems[i].context == context) {
            xalloc_current_system = i;
            return;
        }
    }
    if (xalloc_system_count == XALLOC_MAX_SYSTEMS) {
        MKPrintf(3, "XAllocSetOverload: too many overload systems\n");
        return;
    }
    xalloc_systems[xalloc_system_count] = XAllocSystem{fn, context};
    xalloc_current_system = xalloc_system_count++;
}

void XAllocClearOverload()
{
    xalloc_current_system = 0;
}

void XAllocGetOverload(uintptr_t out_words[3])
{
    const XAllocSystem &s = xalloc_systems[xalloc_current_system];
    out_words[0] = (uintptr_t)s.fn;
    out_words[1] = (uintptr_t)s.context;
    out_words[2] = (uintptr_t)xalloc_current_system;
}

void XAllocClearLiveCount()
{
    xalloc_live_count = 0;
}

long XAllocLiveCount()
{
    return xalloc_live_count;
}

long XAllocErrorCount()
{
    return xalloc_error_count;
}

void XAllocReport()
{
    MKPrintf(5, "%ld allocation errors (%lluk) %ld more allocs than frees\n", xalloc_error_count,
             (unsigned long long)(xalloc_error_bytes / 1024), xalloc_live_count);
    xalloc_error_count = 0;
    xalloc_error_bytes = 0;
}

void XAllocReportForward()
{
    XAllocReport();
}

void XAllocReportForward2()
{
    XAllocReport();
}

/* ---- Scratch arena and the allocation entries ----------------------------------------------- */

/* Each thread has its own arena: a task-worker allocation never lands in the main thread's. */
static thread_local unsigned char *scratch_next;
static thread_local unsigned char *scratch_end;

void *MKOperatorNew(size_t n)
{
    if (!scratch_next)
        return XAlloc(n);
    size_t left = (size_t)(scratch_end - scratch_next);
    size_t step = (n + 15) & ~(size_t)15;
    if (n > left || step > left) {
        MKPrintf(3, "Scratch area full: %zu bytes asked, %zu left\n", n, left);
        return 0;
    }
    void *block = scratch_next;
    scratch_next += step;
    return block;
}

void *MKOperatorNewArray(size_t n)
{
    return MKOperatorNew(n);
}

void MKOperatorDelete(void *block)
{
    XFree(block);
}

void MKOperatorDeleteArray(void *block)
{
    XFree(block);
}

void MKScratchBegin(void *pointer, size_t size)
{
    scratch_next = (unsigned char *)pointer;
    scratch_end = pointer ? scratch_next + size : 0;
}

void MKScratchEnd()
{
    scratch_next = 0;
    scratch_end = 0;
}

/* ---- Main block ------------------------------------------------------------------------------ */

int MKSMainBlockToHeap;

static unsigned char *mainblock_memory;
static unsigned char *mainblock_base;
static unsigned char *mainblock_bottom;
static unsigned char *mainblock_top;
static unsigned char *mainblock_top_stack[MKS_MAIN_BLOCK_TOP_STACK];
static int mainblock_top_depth;
static int mainblock_base_resets;
static int mainblock_failed;

int MKSMainBlockInit()
{
    if (mainblock_bottom)
        return 1;
    if (mainblock_failed)
        return 0;
    /* Huge pages where the kernel offers them; the block is aligned far past the 128 bytes its units need. */
    mainblock_memory = (unsigned char *)PlatLargeBlockAlloc(MKS_MAIN_BLOCK_SIZE);
    if (!mainblock_memory) {
        /* The block stays empty: bottom and top stay 0, so every request is refused. */
        fputs("Unable to allocate main memory block\n", stdout);
        mainblock_failed = 1;
        return 0;
    }
    mainblock_base = mainblock_memory;
    mainblock_bottom = mainblock_base;
    mainblock_top = mainblock_base + MKS_MAIN_BLOCK_SIZE;
    return 1;
}

size_t MKSMainBlockAlign(size_t n)
{
    if (n > SIZE_MAX - 127)
        return SIZE_MAX & ~(size_t)127;
    return (n + 127) & ~(size_t)127;
}

void *MKSMainBlockAlloc(size_t n)
{
    if (MKSMainBlockToHeap)
        return MKOperatorNewArray(n);
    if (!MKSMainBlockInit())
        return 0;
    size_t need = MKSMainBlockAlign(n);
    if (n > MKS_MAIN_BLOCK_SIZE || need > (size_t)(mainblock_top - mainblock_bottom)) {
        MKPrintf(3, "Main block full: %zu bytes asked, %zu free\n", n, MKSMainBlockFree());
        return 0;
    }
    void *block = mainblock_bottom;
    mainblock_bottom += need;
    return block;
}

size_t MKSMainBlockFree()
{
    if (!MKSMainBlockInit())
        return 0;
    return (size_t)(mainblock_top - mainblock_bottom);
}

unsigned char *MKSMainBlockTopAfter(size_t n)
{
    if (!MKSMainBlockInit())
        return 0;
    size_t need = MKSMainBlockAlign(n);
    if (need > (size_t)(mainblock_top - mainblock_base))
        return 0;
    return mainblock_top - need;
}

void MKSMainBlockReset()
{
    if (MKSMainBlockInit())
        mainblock_bottom = mainblock_base;
}

void MKSMainBlockSetBase()
{
    if (!MKSMainBlockInit())
        return;
    mainblock_base_resets++;
    mainblock_base = mainblock_bottom;
}

unsigned char *MKSMainBlockPushTop(size_t n)
{
    if (!MKSMainBlockInit())
        return 0;
    size_t need = MKSMainBlockAlign(n);
    if (mainblock_top_depth == MKS_MAIN_BLOCK_TOP_STACK || need > (size_t)(mainblock_top - mainblock_bottom)) {
        MKPrintf(3, "Main block top push of %zu bytes refused\n", n);
        return 0;
    }
    mainblock_top_stack[mainblock_top_depth++] = mainblock_top;
    mainblock_top -= need;
    return mainblock_top;
}

unsigned char *MKSMainBlockPopTop()
{
    if (!MKSMainBlockInit())
        return 0;
    if (mainblock_top_depth > 0)
        mainblock_top = mainblock_top_stack[--mainblock_top_depth];
    return mainblock_top;
}

int MKSReportMemoryFree()
{
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (pages < 0 || page_size < 0)
        return 0;
    return (int)(((uint64_t)pages * (uint64_t)page_size) >> 20);
}

/* ---- Tracked blocks -------------------------------------------------------------------------- */

struct MKSMemBlockHeader {
    MKSMemBlockHeader *newer;
    MKSMemBlockHeader *older;
    uint32_t frozen;
    unsigned char unused[MKS_MEMBLOCK_HEADER_SIZE - 2 * sizeof(void *) - 4];
};
static_assert(sizeof(MKSMemBlockHeader) == MKS_MEMBLOCK_HEADER_SIZE, "tracked block header size");

static MKSMemBlockHeader *memblock_newest;
static int memblock_count;
static uint64_t memblock_total_bytes;

static void *MKSMemBlockLink(void *raw)
{
    if (!raw)
        return 0;
    MKSMemBlockHeader *header = (MKSMemBlockHeader *)raw;
    memset(header, 0, sizeof(*header));
    header->older = memblock_newest;
    if (memblock_newest)
        memblock_newest->newer = header;
    memblock_newest = header;
    memblock_count++;
    return header + 1;
}

static size_t MKSMemBlockTotal(size_t n)
{
    memblock_total_bytes += n;
    return n > SIZE_MAX - MKS_MEMBLOCK_HEADER_SIZE ? SIZE_MAX : n + MKS_MEMBLOCK_HEADER_SIZE;
}

void *MKSMemBlock(size_t n)
{
    return MKSMemBlockLink(XAlloc(MKSMemBlockTotal(n)));
}

void *MKSMemBlockAllocFlagged(size_t n)
{
    return MKSMemBlockLink(XAllocForward(MKSMemBlockTotal(n)));
}

void MKSMemBlockFreeze(void *block)
{
    if (block)
        ((MKSMemBlockHeader *)block - 1)->frozen = 1;
}

void MKSMemBlockFree(void *block)
{
    if (!block)
        return;
    MKSMemBlockHeader *header = (MKSMemBlockHeader *)block - 1;
    if (header->frozen)
        fputs("You have just choosen to free a frozen block!\n", stdout);
    if (header->newer)
        header->newer->older = header->older;
    else
        memblock_newest = header->older;
    if (header->older)
        header->older->newer = header->newer;
    memblock_count--;
    XFree(header);
}

int MKSMemBlockReport()
{
    char text[160];
    return snprintf(text, sizeof(text), "%d MKSMemBlock(s) still allocated.\n%llu bytes MKSMalloced\n", memblock_count,
                    (unsigned long long)memblock_total_bytes);
}

void MKSReverseBytes(void *bytes, size_t n)
{
    unsigned char *p = (unsigned char *)bytes;
    for (size_t i = 0, j = n; i + 1 < j; i++, j--) {
        unsigned char t = p[i];
        p[i] = p[j - 1];
        p[j - 1] = t;
    }
}
