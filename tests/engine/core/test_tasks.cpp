/** @file test_tasks.cpp The task worker and background loads. */
#include "engine/core/mk_files.h"
#include "engine/core/mk_sound.h"
#include "engine/core/mk_tasks.h"
#include "platform/system/plat_system.h"
#include "tests/engine/core/test_files_temp.h"
#include "tests/platform/crash_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

std::atomic<int> tasks_run;
std::atomic<int> order_fault;

void CountTask(void *argument)
{
    // Tasks run one at a time in queue order.
    if ((intptr_t)argument != tasks_run.load())
        order_fault++;
    tasks_run++;
}

bool WaitFor(int count)
{
    // Up to 10 s by the clock: a busy machine oversleeps each millisecond asked for.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tasks_run.load() < count && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return tasks_run.load() == count;
}

TEST(Tasks, SixtyThreeWaitThenTheQueueRefusesAndTheWorkerRunsThemInOrder)
{
    tasks_run = 0;
    for (int i = 0; i < 63; i++)
        ASSERT_EQ(MKTaskAdd(CountTask, (void *)(intptr_t)i), 1) << i;
    EXPECT_EQ(MKTaskAdd(CountTask, 0), 0);
    EXPECT_EQ(MKTaskPending(), 63);

    ASSERT_EQ(MKTaskInit(), 1);
    ASSERT_EQ(MKTaskInit(), 1); // the start-up calls it twice
    EXPECT_TRUE(WaitFor(63));
    EXPECT_EQ(MKTaskPending(), 0);
    ASSERT_EQ(MKTaskAdd(CountTask, (void *)(intptr_t)63), 1);
    MKTaskShutdown(); // runs what is queued, then joins the worker
    EXPECT_EQ(tasks_run.load(), 64);
    EXPECT_EQ(order_fault.load(), 0);
}

// The process may end while the workers run: the X library calls exit when the display's connection is lost. It
// ends with the status it was given, its workers ended, never in std::terminate.
TEST(Tasks, AnExitWhileTheWorkersRunEndsWithItsStatus)
{
    pid_t child = fork();
    if (child == 0) {
        alarm(20); // a worker that is never ended would hold the exit: the test fails instead of hanging
        MKTaskInit();
        MKStreamWorkerStart();
        MKTaskAdd(CountTask, (void *)(intptr_t)tasks_run.load());
        exit(3);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 3);
}

struct LoadResult {
    int calls = 0;
    void *data = 0;
    uint32_t size = 0;
};

void RecordLoad(void *argument, void *data, uint32_t size)
{
    LoadResult *r = (LoadResult *)argument;
    r->calls++;
    r->data = data;
    r->size = size;
}

TEST(Tasks, BackgroundLoadCompletesOnTheNextService)
{
    TempWorkingFolder folder;
    folder.WriteText("bg/data.bin", "background");
    LoadResult result;
    int number = MKBackgroundLoadRequest("BG\\Data.bin", 0, 0, RecordLoad, &result, 0, 0, 0);
    EXPECT_GE(number, 1);
    EXPECT_LE(number, MK_BACKGROUND_SLOTS);
    EXPECT_EQ(result.calls, 0);
    MKBackgroundLoadService();
    ASSERT_EQ(result.calls, 1);
    ASSERT_EQ(result.size, 10u);
    EXPECT_EQ(std::string((char *)result.data, 10), "background");
    XFree(result.data);

    // The file was closed: a plain open works again.
    EXPECT_EQ(MKSFileOpen("bg\\data.bin"), 10u);
    MKSFileClose();
}

TEST(Tasks, BackgroundLoadFailuresReportNoData)
{
    TempWorkingFolder folder;
    folder.WriteText("big.bin", "0123456789");
    char small[4];
    LoadResult missing, too_small;
    testing::internal::CaptureStderr();
    MKBackgroundLoadRequest("missing.bin", 0, 0, RecordLoad, &missing, 0, 0, 0);
    MKBackgroundLoadRequest("big.bin", 0, 0, RecordLoad, &too_small, small, sizeof(small), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Unable to open file for BG load missing.bin"), std::string::npos);
    EXPECT_NE(log.find("Provided data area [4] too small for BG load big.bin 10"), std::string::npos);
    EXPECT_EQ(missing.calls, 1);
    EXPECT_EQ(missing.data, nullptr);
    EXPECT_EQ(too_small.calls, 1);
    EXPECT_EQ(too_small.size, 0u);
    EXPECT_EQ(MKBackgroundLoadRequest(std::string(128, 'n').c_str(), 0, 0, RecordLoad, &missing, 0, 0, 0), 0);
    MKBackgroundLoadService();
}

/** A run of slices: how often each slice ran, what it wrote, and the threads that ran them. */
struct SliceRecord {
    std::atomic<int> runs[64];
    uint64_t sums[64];
    std::mutex lock;
    std::set<std::thread::id> threads;
};

void SumSlice(void *argument, uint32_t slice)
{
    SliceRecord &r = *static_cast<SliceRecord *>(argument);
    r.runs[slice]++;
    uint64_t sum = 0;
    for (uint64_t k = 0; k < 20000; k++)
        sum += k * (slice + 1);
    r.sums[slice] = sum; // its own slot alone: read by the caller after the run, with no lock
    std::lock_guard<std::mutex> held(r.lock);
    r.threads.insert(std::this_thread::get_id());
}

TEST(Slices, EverySliceRunsOnceAndItsWritesAreTheCallersOnReturn)
{
    // Runs after runs, with and without helpers, of one slice and of more slices than helpers: each slice once,
    // its own result in place when the call returns, on no more threads than asked for.
    for (uint32_t helpers : {0u, 1u, (uint32_t)MK_SLICE_HELPERS_MAX}) {
        for (uint32_t slices : {1u, 3u, 64u}) {
            for (int round = 0; round < 20; round++) {
                SliceRecord r{};
                const uint32_t threads = MKTaskRunSlices(SumSlice, &r, slices, helpers);
                for (uint32_t s = 0; s < 64; s++) {
                    ASSERT_EQ(r.runs[s].load(), s < slices ? 1 : 0) << "slice " << s << " of " << slices;
                    const uint64_t sum = s < slices ? (uint64_t)(s + 1) * 19999u * 20000u / 2u : 0u;
                    ASSERT_EQ(r.sums[s], sum) << "slice " << s;
                }
                EXPECT_GE(threads, 1u);
                EXPECT_LE(threads, 1u + std::min(helpers, slices - 1));
                EXPECT_LE(r.threads.size(), (size_t)threads);
                if (helpers == 0) {
                    EXPECT_EQ(threads, 1u);
                    EXPECT_TRUE(r.threads.count(std::this_thread::get_id())) << "without helpers, the caller";
                }
            }
        }
    }
    EXPECT_EQ(MKTaskRunSlices(SumSlice, nullptr, 0), 0u) << "no slices, nothing run";
}

void OverflowTask(void *)
{
    OverflowStack(0);
}

/** A slice that overflows its stack on a helper; the caller's own slice waits for it. */
void OverflowHelperSlice(void *caller, uint32_t)
{
    while (std::this_thread::get_id() == *(std::thread::id *)caller)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    OverflowStack(0);
}

// A stack overflow on a thread of the engine's still reports: the overflowed stack has no room for the handler,
// which runs on the thread's own signal stack.
TEST(Tasks, AStackOverflowOnAWorkerReports)
{
    if (CrashReportsSanitised())
        GTEST_SKIP() << "the sanitiser reports crashes itself";
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the slices have no helper";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlatReportCrashes("task worker");
            MKTaskInit();
            MKTaskAdd(OverflowTask, nullptr);
            std::this_thread::sleep_for(std::chrono::seconds(20));
        },
        testing::KilledBySignal(SIGSEGV), "task worker crashed: signal 11 \\(bad memory access\\)");
    EXPECT_EXIT(
        {
            PlatReportCrashes("slice helper");
            std::thread::id caller = std::this_thread::get_id();
            MKTaskRunSlices(OverflowHelperSlice, &caller, 2, 1);
        },
        testing::KilledBySignal(SIGSEGV), "slice helper crashed: signal 11 \\(bad memory access\\)");
}

} // namespace
