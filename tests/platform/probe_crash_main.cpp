/** @file probe_crash_main.cpp probe_crash: reports crashes as the programs do, then writes through a null pointer,
 *  so that it ends by SIGSEGV with a report whose calls name its own functions only by their offsets (it exports
 *  no symbols). The self-test of the end-to-end scripts' crash handling runs it as the program that crashes. */
#include "platform/system/plat_system.h"
#include "tests/platform/crash_fixture.h"

int main()
{
    PlatReportCrashes("probe_crash");
    WriteThroughNull(nullptr);
    return 0;
}
