/** @file crash_fixture.h Crashes on purpose, for the tests of the crash report: a write through a null pointer and
 *  a stack that overflows, each below a function of its own as a fault in the program would meet it, and whether
 *  the build is sanitised (its sanitiser then reports crashes itself, and the program's own report is off). */
#pragma once

#include "platform/system/plat_sanitised.h"

/** Writes through the pointer given: a null one faults. */
__attribute__((noinline)) inline void WriteThroughNull(volatile int *p)
{
    *p = 1;
}

/** Never equal to a depth: the recursion below has an end the compiler cannot see through. */
inline volatile int gOverflowLastDepth = -1;

/** Calls itself until the calling thread's stack runs out, each call holding a kilobyte. */
__attribute__((noinline)) inline int OverflowStack(int depth)
{
    volatile char frame[1024];
    frame[depth % sizeof frame] = (char)depth;
    if (depth == gOverflowLastDepth)
        return frame[0];
    return OverflowStack(depth + 1) + frame[0];
}

/** Whether a sanitiser is built in. */
inline bool CrashReportsSanitised()
{
#ifdef PLAT_SANITISED
    return true;
#else
    return false;
#endif
}
