/** @file plat_large_block.cpp Large blocks on huge pages.
 *
 * A block is its own anonymous mapping, rounded up to whole huge pages and aligned to one: the kernel can only put a
 * huge page where a whole aligned 2 MiB of a mapping asks for it. The mapping reserves one huge page more than the
 * block, and the slack in front of the aligned start and behind the block's end is given back at once. Asking for
 * huge pages (MADV_HUGEPAGE) is a hint: where the kernel refuses it, or has no huge pages to give, the block keeps
 * ordinary pages and serves as well.
 *
 * Most of the program's memory is not in large blocks but in the heap: the software rasteriser's scenes and tiles,
 * and the many middling blocks of the engine and the railway, up to a few hundred megabytes, much of it touched
 * every frame. The C library puts its heap on huge pages where its own setting asks for it, but it reads its
 * settings from the environment once, as the program starts, before main: so the program starts itself again in
 * place with the setting added, and the drawing thread waits less on the processor's page table walks.
 */
#include "platform/system/plat_large_block.h"
#include "platform/system/plat_sanitised.h"

#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

/** The C library's setting for malloc's heap on transparent huge pages, and the value that turns it on. */
static const char PLAT_HEAP_TUNABLE[] = "glibc.malloc.hugetlb";
static const char PLAT_HEAP_TUNABLE_ON[] = "glibc.malloc.hugetlb=1";

/** Returns true when the colon-separated settings (name=value each) name the heap's huge page setting. */
static bool PlatTunablesNameHeapSetting(const char *tunables)
{
    const size_t name_length = sizeof PLAT_HEAP_TUNABLE - 1;
    for (const char *entry = tunables; *entry;) {
        const size_t length = strcspn(entry, ":"), named = strcspn(entry, "=:");
        if (named == name_length && strncmp(entry, PLAT_HEAP_TUNABLE, name_length) == 0)
            return true;
        entry += length;
        if (*entry == ':')
            entry++;
    }
    return false;
}

bool PlatHugePageHeapTunables(const char *current, std::string *joined)
{
    const std::string given = current ? current : "";
    if (PlatTunablesNameHeapSetting(given.c_str()))
        return false;
    *joined = given;
    if (!given.empty() && given.back() != ':')
        *joined += ':';
    *joined += PLAT_HEAP_TUNABLE_ON;
    return true;
}

/** Returns true when the program must run on as it was started. With more rights than its user's (set-user or
 *  set-group id, or file capabilities) the C library drops the setting as it starts: the started program would find
 *  it missing and start itself again, without end. Under a tool that runs it on a simulated processor (its preloaded
 *  objects say so) the program's own file would start without the tool, or the tool refuses it. */
static bool PlatMustNotStartAgain()
{
    if (getauxval(AT_SECURE))
        return true;
    const char *preload = getenv("LD_PRELOAD");
    return preload && strstr(preload, "/vgpreload_");
}

void PlatUseHugePageHeap(char **argv)
{
#ifndef PLAT_SANITISED
    // The started program finds the setting named and runs on: it starts itself once at most.
    const char *current = getenv("GLIBC_TUNABLES");
    std::string tunables;
    if (!argv || !PlatHugePagesOffered() || PlatMustNotStartAgain() || !PlatHugePageHeapTunables(current, &tunables))
        return;
    const bool was_set = current != nullptr;
    const std::string given = was_set ? current : "";
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0)
        return;
    // The same process, its id, arguments and open files kept, with the C library reading its settings anew.
    execv("/proc/self/exe", argv);
    if (was_set)
        setenv("GLIBC_TUNABLES", given.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
#else
    // The sanitiser's runtime takes over malloc: the C library's heap settings do not reach it.
    (void)argv;
#endif
}
