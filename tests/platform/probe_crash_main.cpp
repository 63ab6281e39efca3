/** @file probe_crash_main.cpp probe_crash [overrun]: reports crashes as the programs do, then writes through a null
 *  pointer, so that it ends by SIGSEGV with a report whose calls name its own functions only by their offsets (it
 *  exports no symbols). With "overrun" it first writes a byte past a block of the heap and releases the block,
 *  which the C library's heap checks stop at once. The self-test of the end-to-end scripts' crash handling runs it
 *  as the program that crashes. */
#include "platform/system/plat_system.h"
#include "tests/platform/crash_fixture.h"

#include <cstdlib>
#include <cstring>

/** The block and its size, out of the compiler's sight: it would see the overrun and say so, or leave the block
 *  out. */
static volatile size_t sBlockSize = 24;
static char *volatile sBlock;

int main(int argc, char **argv)
{
    PlatReportCrashes("probe_crash");
    if (argc > 1 && strcmp(argv[1], "overrun") == 0) {
        const size_t size = sBlockSize;
        sBlock = (char *)malloc(size);
        memset(sBlock, 1, size + 1);
        free(sBlock);
    }
    WriteThroughNull(nullptr);
    return 0;
}
