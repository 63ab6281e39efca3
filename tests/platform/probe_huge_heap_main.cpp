/** @file probe_huge_heap_main.cpp The heap on huge pages, for e2e_huge_page_heap.sh: starts itself again as the
 *  program does, grows its heap, and writes its process id, its name, the GLIBC_TUNABLES it runs with, whether its
 *  heap asks the kernel for huge pages and whether it runs with more rights than its user's. usage: probe_huge_heap */
#include "platform/system/plat_large_block.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/** Returns true when a mapping of the heap ([heap] in /proc/self/smaps) asks for huge pages (VmFlags hg). */
bool HeapAsksHugePages()
{
    FILE *smaps = fopen("/proc/self/smaps", "r");
    if (!smaps)
        return false;
    char line[512];
    bool heap = false, asks = false;
    while (!asks && fgets(line, sizeof line, smaps)) {
        unsigned long start, end;
        if (sscanf(line, "%lx-%lx ", &start, &end) == 2 && strchr(line, '-') < strchr(line, ' '))
            heap = strstr(line, "[heap]") != nullptr;
        else if (heap && strncmp(line, "VmFlags:", 8) == 0)
            asks = strstr(line, " hg") != nullptr;
    }
    fclose(smaps);
    return asks;
}

} // namespace

int main(int, char **argv)
{
    PlatUseHugePageHeap(argv);
    // Blocks under the C library's own mapping threshold, so that the heap grows by several huge pages.
    std::vector<void *> blocks;
    for (int i = 0; i < 512; i++) {
        blocks.push_back(malloc(16 << 10));
        memset(blocks.back(), 1, 16 << 10);
    }
    const char *tunables = getenv("GLIBC_TUNABLES");
    printf("pid %d\nname %s\ntunables %s\nheap asks for huge pages: %s\nrights raised: %s\n", (int)getpid(), argv[0],
           tunables ? tunables : "(unset)", HeapAsksHugePages() ? "yes" : "no", getauxval(AT_SECURE) ? "yes" : "no");
    for (void *block : blocks)
        free(block);
    return 0;
}
