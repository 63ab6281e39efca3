/** @file mk_profile.h The profiler: a table of named counters in a tree, and its report. */
#pragma once

#include <cstdint>
#include <ctime>

/** Capacity of the counter table. */
constexpr int MK_MAX_PROFILE_COUNTERS = 128;
/** Capacity of a counter name, terminator included. */
constexpr int MK_PROFILE_NAME_SIZE = 32;

/** One profile counter. */
struct MKProfileCounter {
    int32_t parent;                  ///< index of the parent counter, -1 at the root
    uint32_t ticks;                  ///< accumulated counter ticks
    int32_t count;                   ///< number of timed runs
    int32_t in_use;                  ///< 1 once defined
    time_t stamp;                    ///< time of the last stop
    char name[MK_PROFILE_NAME_SIZE]; ///< counter name
};

/** Sets up counter index: parent, ticks and count cleared, marked in use, name copied (cut to
 *  31 characters). Returns 1, or 0 for an index outside the table. */
int MKProfileCounterDefine(int index, const char *name, int parent);

/** Returns counter index, or null for an index outside the table. */
MKProfileCounter *MKProfileGetCounter(int index);

/** Clears the whole counter table (every counter unused, as at start). */
void MKProfileReset();

/** Writes the profile report (time, command line, frame rate, counter tree) to the debugger
 *  output. Returns 1. */
int MKProfileReport();

/** Writes the lines of the counters below parent, indented by depth, and of their children.
 *  Returns 1. */
int MKProfilePrint(int parent, int depth);
