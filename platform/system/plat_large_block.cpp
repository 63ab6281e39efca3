/** @file plat_large_block.cpp Large blocks on huge pages.
 *
 * A block is its own anonymous mapping, rounded up to whole huge pages and aligned to one: the kernel can only put a
 * huge page where a whole aligned 2 MiB of a mapping asks for it. The mapping reserves one huge page more than the
 * block, and the slack in front of the aligned start and behind the block's end is given back at once. Asking for
 * huge pages (MADV_HUGEPAGE) is a hint: where the kernel refuses it, or has no huge pages to give, the block keeps
 * ordinary pages and serves as well.
 */
#include "platform/system/plat_large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

bool PlatHugePagesOfferedIn(const char *setting)
{
    return setting && (strstr(setting, "[always]") || strstr(setting, "[madvise]"));
}

static bool PlatReadHugePageSetting()
{
    char setting[128] = "";
    FILE *file = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!file)
        return false;
    const bool read = fgets(setting, sizeof setting, file) != nullptr;
    fclose(file);
    return read && PlatHugePagesOfferedIn(setting);
}

bool PlatHugePagesOffered()
{
    static const bool offered = PlatReadHugePageSetting();
    return offered;
}

/** The bytes a block of size bytes maps: whole huge pages; 0 when that does not fit in a size_t. */
static size_t PlatLargeBlockSpan(size_t size)
{
    if (size == 0 || size > SIZE_MAX - PLAT_HUGE_PAGE_SIZE)
        return 0;
    return (size + PLAT_HUGE_PAGE_SIZE - 1) & ~(PLAT_HUGE_PAGE_SIZE - 1);
}

void *PlatLargeBlockMap(size_t size, bool ask_huge_pages)
{
    const size_t span = PlatLargeBlockSpan(size);
    if (!span || span > SIZE_MAX - PLAT_HUGE_PAGE_SIZE)
        return nullptr;
    const size_t reserved = span + PLAT_HUGE_PAGE_SIZE;
    void *mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = (uintptr_t)mapped;
    const uintptr_t aligned = (start + PLAT_HUGE_PAGE_SIZE - 1) & ~(uintptr_t)(PLAT_HUGE_PAGE_SIZE - 1);
    const size_t front = aligned - start, back = reserved - front - span;
    if (front)
        munmap(mapped, front);
    if (back)
        munmap((void *)(aligned + span), back);
    if (ask_huge_pages)
        madvise((void *)aligned, span, MADV_HUGEPAGE);
    return (void *)aligned;
}

void *PlatLargeBlockAlloc(size_t size)
{
    return PlatLargeBlockMap(size, PlatHugePagesOffered());
}

void PlatLargeBlockFree(void *block, size_t size)
{
    if (block)
        munmap(block, PlatLargeBlockSpan(size));
}
