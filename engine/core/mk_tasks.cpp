/** @file mk_tasks.cpp The task worker and the background-load ring.
 *
 * The task queue is a ring of 64 slots between one producer (the main thread) and one worker:
 * the producer writes only the head and the worker only the tail, so no lock is needed, but
 * both indices are atomics so that a slot is fully written before the worker can see it. A
 * counting semaphore wakes the worker once per task. At shut-down the worker runs what is
 * still queued, sees the stop flag and is joined.
 *
 * Background loads read one whole file per frame through the single current file: the file is
 * opened and read in one service call and closed, with the completion callback, in the next.
 */
#include "engine/core/mk_tasks.h"

#include "engine/core/mk_files.h"
#include "engine/core/mk_log.h"
#include "platform/system/plat_system.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

/* ---- Task worker ----------------------------------------------------------------------------- */

struct MKTask {
    MKTaskFn fn;
    void *argument;
};

static MKTask task_slots[MK_TASK_SLOTS];
static std::atomic<int> task_head;
static std::atomic<int> task_tail;
static std::atomic<int> task_stop;
static std::counting_semaphore<65535> task_semaphore(0);
static std::counting_semaphore<65535> task_file_read_semaphore(0);
/** The worker's thread. The process may end while it runs, from wherever exit is called (the X library calls it
 *  when the display's connection is lost): a std::thread destroyed while it runs ends the process in
 *  std::terminate, so at the end of the process the worker is ended and joined first. */
struct MKTaskWorkerThread {
    std::thread thread;
    ~MKTaskWorkerThread();
};
static MKTaskWorkerThread task_worker;

static void TaskWorkerRun()
{
    PlatCrashStackForThread();
    for (;;) {
        task_semaphore.acquire();
        int tail = task_tail.load(std::memory_order_relaxed);
        if (tail == task_head.load(std::memory_order_acquire)) {
            if (task_stop.load())
                return;
            continue;
        }
        MKTask task = task_slots[tail];
        task_tail.store((tail + 1) % MK_TASK_SLOTS, std::memory_order_release);
        task.fn(task.argument);
    }
}

int MKTaskInit()
{
    if (task_worker.thread.joinable())
        return 1;
    task_stop = 0;
    task_worker.thread = std::thread(TaskWorkerRun);
    return 1;
}

int MKTaskAdd(MKTaskFn fn, void *argument)
{
    int head = task_head.load(std::memory_order_relaxed);
    int next = (head + 1) % MK_TASK_SLOTS;
    if (!fn || next == task_tail.load(std::memory_order_acquire))
        return 0;
    task_slots[head] = MKTask{fn, argument};
    task_head.store(next, std::memory_order_release);
    task_semaphore.release();
    return 1;
}

int MKTaskPending()
{
    return (task_head.load() - task_tail.load() + MK_TASK_SLOTS) % MK_TASK_SLOTS;
}

int MKTaskShutdown()
{
    if (task_worker.thread.joinable()) {
        task_stop = 1;
        task_semaphore.release();
        task_worker.thread.join();
    }
    return 1;
}

MKTaskWorkerThread::~MKTaskWorkerThread()
{
    MKTaskShutdown();
}

void MKTaskFileReadRelease()
{
    task_file_read_semaphore.release();
}

void MKTaskFileReadWait()
{
    task_file_read_semaphore.acquire();
}

/* ---- Slices ---------------------------------------------------------------------------------- */

/*
 * The slice helpers sleep until a run is posted, then take slice numbers from a shared counter, as the caller
 * does, until none is left. A helper joins a run only while it is open, under the lock, and the caller closes it
 * only once every slice has ended and every helper that joined has left: the lock orders the caller's writes
 * before the slices and the slices' writes before the caller's return, and no helper is still inside a run when
 * the next one is posted.
 */
struct MKSliceHelpers {
    std::mutex lock;
    std::condition_variable posted, ended;
    std::vector<std::thread> threads;
    MKSliceFn fn = nullptr;
    void *argument = nullptr;
    uint32_t slices = 0;
    std::atomic<uint32_t> next{0}; ///< the next slice to take
    uint32_t done = 0;             ///< slices ended
    uint32_t inside = 0;           ///< helpers taking slices
    uint32_t joined = 0;           ///< helpers that joined the run
    uint32_t room = 0;             ///< helpers the run may still take
    bool stop = false;

    /** Takes slices of the open run until none is left; @return the slices this thread ran */
    uint32_t TakeSlices()
    {
        uint32_t ran = 0;
        for (uint32_t slice; (slice = next.fetch_add(1)) < slices; ran++)
            fn(argument, slice);
        return ran;
    }
    void Help()
    {
        PlatCrashStackForThread();
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            posted.wait(held, [&] { return stop || room > 0; });
            if (stop)
                return;
            room--;
            joined++;
            inside++;
            held.unlock();
            const uint32_t ran = TakeSlices();
            held.lock();
            done += ran;
            inside--;
            ended.notify_all();
        }
    }
    ~MKSliceHelpers()
    {
        {
            std::lock_guard<std::mutex> held(lock);
            stop = true;
        }
        posted.notify_all();
        for (std::thread &t : threads)
            t.join();
    }
};

static MKSliceHelpers &SliceHelpers()
{
    static MKSliceHelpers helpers;
    return helpers;
}

uint32_t MKTaskRunSlices(MKSliceFn fn, void *argument, uint32_t slices, uint32_t helpers)
{
    if (!fn || !slices)
        return 0;
    MKSliceHelpers &h = SliceHelpers();
    const uint32_t cores = std::thread::hardware_concurrency();
    const uint32_t wanted = std::min({helpers, (uint32_t)MK_SLICE_HELPERS_MAX, slices - 1, cores > 1 ? cores - 1 : 0u});
    std::unique_lock<std::mutex> held(h.lock);
    while (h.threads.size() < wanted)
        h.threads.emplace_back([&h] { h.Help(); });
    h.fn = fn;
    h.argument = argument;
    h.slices = slices;
    h.next = 0;
    h.done = h.joined = 0;
    h.room = wanted;
    held.unlock();
    h.posted.notify_all();
    const uint32_t ran = h.TakeSlices();
    held.lock();
    h.done += ran;
    h.room = 0; // a helper woken late finds the run closed
    h.ended.wait(held, [&] { return h.done == h.slices && h.inside == 0; });
    return 1 + h.joined;
}

/* ---- Background loads ------------------------------------------------------------------------ */

struct MKBackgroundRequest {
    char name[MK_BACKGROUND_NAME_CAPACITY]; ///< file to read
    XAllocOverloadFn overload;              ///< allocation system for a new buffer, 0 the C heap
    void *overload_context;                 ///< its context
    MKBackgroundLoadFn callback;            ///< told when the load ends
    void *argument;                         ///< the callback's argument
    void *data;                             ///< buffer, 0: allocate
    uint32_t size;                          ///< bytes of a given buffer; then of the file
    uint32_t flags;                         ///< kept for the requester
};

static MKBackgroundRequest background_slots[MK_BACKGROUND_SLOTS];
static int background_head;
static int background_tail;
static int background_current; /* request number 1 to 32 being read, 0 none */

static void BackgroundFail(MKBackgroundRequest &r)
{
    background_current = 0;
    if (r.callback)
        r.callback(r.argument, 0, 0);
}

static void *BackgroundAlloc(MKBackgroundRequest &r, uint32_t size)
{
    uintptr_t saved[3];
    XAllocGetOverload(saved);
    XAllocSetOverload(r.overload, r.overload_context);
    void *block = XAlloc(size);
    XAllocSetOverload((XAllocOverloadFn)saved[0], (void *)saved[1]);
    return block;
}

static void BackgroundStart(MKBackgroundRequest &r)
{
    uint32_t size = MKSFileOpen(r.name);
    if (!size) {
        MKPrintf(3, "Unable to open file for BG load %s\n", r.name);
        BackgroundFail(r);
        return;
    }
    if (r.data && r.size < size) {
        MKPrintf(3, "Provided data area [%u] too small for BG load %s %u\n", r.size, r.name, size);
        MKSFileClose();
        BackgroundFail(r);
        return;
    }
    if (!r.data) {
        r.data = BackgroundAlloc(r, size);
        if (!r.data) {
            MKPrintf(3, "Unable to allocate memory for BG load %s %u\n", r.name, size);
            MKSFileClose();
            BackgroundFail(r);
            return;
        }
    }
    r.size = MKSFileRead(r.data, size);
}

void MKBackgroundLoadService()
{
    if (background_current) {
        MKBackgroundRequest &done = background_slots[background_current - 1];
        MKSFileClose();
        background_current = 0;
        if (done.callback)
            done.callback(done.argument, done.data, done.size);
    }
    if (background_tail == background_head)
        return;
    background_current = background_tail + 1;
    background_tail = (background_tail + 1) % MK_BACKGROUND_SLOTS;
    BackgroundStart(background_slots[background_current - 1]);
}

int MKBackgroundLoadRequest(const char *name, XAllocOverloadFn overload, void *overload_context,
                            MKBackgroundLoadFn callback, void *argument, void *buffer, uint32_t size, uint32_t flags)
{
    int next = (background_head + 1) % MK_BACKGROUND_SLOTS;
    if (!name || strlen(name) >= MK_BACKGROUND_NAME_CAPACITY || next == background_tail ||
        next + 1 == background_current)
        return 0;
    int number = background_head + 1;
    MKBackgroundRequest &r = background_slots[background_head];
    strcpy(r.name, name);
    r.overload = overload;
    r.overload_context = overload_context;
    r.callback = callback;
    r.argument = argument;
    r.data = buffer;
    r.size = size;
    r.flags = flags;
    background_head = next;
    MKBackgroundLoadService();
    return number;
}
