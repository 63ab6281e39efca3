/** @file mk_profile.cpp The profiler report.
 *
 * Counters form a tree through their parent index and are printed depth first in index order.
 * A counter that was never defined prints no line of its own, but its children still print one
 * level deeper, so a tree with a gap in it still shows everything that was measured. Each line
 * gives the share of the parent's time; top-level counters have no parent time and show 0.
 */
#include "engine/core/mk_profile.h"

#include "engine/core/mk_frame.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_switches.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

static MKProfileCounter profile_counters[MK_MAX_PROFILE_COUNTERS] = {};
static double profile_frequency = 1.0;

int MKProfileCounterDefine(int index, const char *name, int parent)
{
    MKProfileCounter *counter = MKProfileGetCounter(index);
    if (!counter)
        return 0;
    counter->parent = parent;
    counter->ticks = 0;
    counter->count = 0;
    counter->in_use = 1;
    snprintf(counter->name, sizeof(counter->name), "%s", name ? name : "");
    return 1;
}

MKProfileCounter *MKProfileGetCounter(int index)
{
    if (index < 0 || index >= MK_MAX_PROFILE_COUNTERS)
        return nullptr;
    return &profile_counters[index];
}

void MKProfileReset()
{
    memset(profile_counters, 0, sizeof(profile_counters));
}

static void MKProfileOutput(const char *format, ...) __attribute__((format(printf, 1, 2)));

static void MKProfileOutput(const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    MKDebugOutput(text);
}

int MKProfileReport()
{
    profile_frequency = (double)MKCounterFrequency();
    time_t now = time(nullptr);
    char when[64];
    if (!ctime_r(&now, when))
        strcpy(when, "?\n");
    MKProfileOutput("Profile data at %s", when);
    MKProfileOutput("Command line (%s,%s): %s \n", "PC", "release", MKGetCommandLine());
    MKProfileOutput("Frame rate %3d \n", MKFrameRate());
    MKProfileOutput("%-40s %12s %10s %10s %6s %6s\n", "Counter", "MSecs", "HF Timer", "Stop Time", "Count", "Pct%");
    MKProfileOutput("%-40s %12s %10s %10s %6s %6s\n", "=======", "=======", "========", "=========", "=====", "====");
    MKProfilePrint(-1, 0);
    MKProfileOutput("\n");
    return 1;
}

int MKProfilePrint(int parent, int depth)
{
    uint32_t parent_ticks = parent >= 0 && parent < MK_MAX_PROFILE_COUNTERS ? profile_counters[parent].ticks : 0;
    for (int i = 0; i < MK_MAX_PROFILE_COUNTERS; i++) {
        const MKProfileCounter &counter = profile_counters[i];
        if (counter.parent != parent || i == parent)
            continue;
        if (counter.in_use) {
            char name[MK_PROFILE_NAME_SIZE + 2 * MK_MAX_PROFILE_COUNTERS];
            snprintf(name, sizeof(name), "%*s%s", 2 * depth, "", counter.name);
            char stamp[16] = "";
            struct tm local;
            if (localtime_r(&counter.stamp, &local))
                strftime(stamp, sizeof(stamp), "%H:%M:%S", &local);
            double milliseconds = counter.ticks / profile_frequency * 1000.0;
            double percent = parent_ticks ? counter.ticks * 100.0 / parent_ticks : 0.0;
            MKProfileOutput("%-40s %12.3f %10lu %10s %6d %6.2f\n", name, milliseconds, (unsigned long)counter.ticks,
                            stamp, counter.count, percent);
        }
        MKProfilePrint(i, depth + 1);
    }
    return 1;
}
