/** @file store_fixture.h Settings stores at the size limit and beyond it, for the tests of every reader of the store.
 *
 * A store read in time that grows with the square of its values hides under the size limit only as long as its
 * values are few: the many-valued store packs the limit with thousands of short values, and is timed, by the thread's
 * own processor time, against a store of the same size that holds no value (comment lines alone), read the same way
 * on the same machine. The
 * oversized store is a sparse file of 2 GiB: refused unread, it costs nothing; read, it would cost seconds and
 * gigabytes, which the bytes the process has read show whatever the load.
 */
#pragma once

#include "platform/registry/plat_registry.h"

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

/** The header the programs write first. */
constexpr const char *kStoreHeader = "Windows Registry Editor Version 5.00\n";

/**
 * @return a store of just under kPlatRegistryLargestFile bytes: a thousand keys of one value each, then the key
 *         named with thousands of one-character values and, last, its own lines
 */
inline std::string ManyValuedStore(const std::string &key, const std::string &ownLines)
{
    std::string text = kStoreHeader;
    for (int i = 0; i < 1000; i++)
        text += "[K" + std::to_string(i) + "]\n\"v\"=1\n";
    text += "[" + key + "]\n";
    for (int i = 0;; i++) {
        const std::string line = "\"" + std::to_string(i) + "\"=1\n";
        if (text.size() + line.size() + ownLines.size() > kPlatRegistryLargestFile)
            break;
        text += line;
    }
    return text + ownLines;
}

/** @return a store of the given size that holds no value: the header, then comment lines */
inline std::string EmptyStoreOfSize(size_t size)
{
    std::string text = kStoreHeader;
    while (text.size() + 33 <= size)
        text += "; a comment of thirty-one bytes\n";
    return text + std::string(size - text.size() - 1, ';') + "\n";
}

/** @return the processor time of the calling thread that run takes, in seconds: the thread's own time, which other
 *  work on a busy machine does not add to */
template <class Run>
double ThreadSeconds(Run run)
{
    auto now = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
    };
    const double start = now();
    run();
    return now() - start;
}

/** How many times longer than the empty store of its size the many-valued store may take to read: each of its
 *  thousands of values parsed and indexed makes it some ten times as long; a walk over the values read so far for
 *  each new one made it over four hundred times. */
constexpr double kManyValuedSlowest = 100.0;

/** Times read() on the many-valued store against the empty store of the same size, writing each with write(): the
 *  least of many runs of each, taken in turns, so that both meet the machine as it was. */
template <class Write, class Read>
void ExpectReadInLinearTime(Write write, Read read, const std::string &manyValued)
{
    const std::string empty = EmptyStoreOfSize(manyValued.size());
    double leastEmpty = 1e9, leastMany = 1e9;
    for (int i = 0; i < 25; i++) {
        write(empty);
        leastEmpty = std::min(leastEmpty, ThreadSeconds(read));
        write(manyValued);
        leastMany = std::min(leastMany, ThreadSeconds(read));
    }
    EXPECT_LT(leastMany, kManyValuedSlowest * leastEmpty)
        << "many values: " << leastMany << " s, none: " << leastEmpty << " s";
}

/** Makes path a sparse file of 2 GiB. */
inline void WriteOversizedStore(const std::string &path)
{
    std::ofstream(path) << kStoreHeader;
    ASSERT_EQ(truncate(path.c_str(), 2LL << 30), 0);
}

/** @return the bytes this process has read from files so far */
inline uint64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    return 0;
}
