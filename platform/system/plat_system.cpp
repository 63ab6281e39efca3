/** @file plat_system.cpp Process services over the C++ library, POSIX and SDL2.
 *
 * The periodic timer is a plain thread sleeping until the next whole period: sleeping until an
 * absolute time keeps the rate exact over long runs, where sleeping for a period would drift by
 * the callback's own cost every time. A stop request wakes the thread at once through its
 * condition variable.
 *
 * The single-instance lock is an advisory flock on a file. The kernel drops it when the process
 * ends, however it ends, so a crashed run never leaves a stale lock behind. Only a lock that
 * another process holds means another copy runs: a lock file that cannot be made is a fault of
 * the environment, which the caller must hear about rather than take for a running copy.
 * The lock is the user's: it lives in the user's runtime folder, or else in a folder of the
 * user's own in the temporary folder, so one user's copy never keeps another user's from
 * starting, and nobody else can take or replace the file.
 */
#include "platform/system/plat_system.h"
#include "platform/system/plat_sanitised.h"

#include <SDL.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

uint64_t PlatCounterNow()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

void PlatSleepMicroseconds(uint64_t microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

struct PlatTimer {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    unsigned period_ms = 10;
    void (*fn)(void *) = nullptr;
    void *arg = nullptr;
};

static void PlatTimerRun(PlatTimer *timer)
{
    PlatCrashStackForThread();
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(timer->period_ms);
    auto next = clock::now() + period;
    std::unique_lock<std::mutex> hold(timer->lock);
    for (;;) {
        if (timer->wake.wait_until(hold, next, [timer] { return timer->stop; }))
            return;
        hold.unlock();
        timer->fn(timer->arg);
        hold.lock();
        next += period;
        // After a long stall (a suspended machine) start again from now instead of catching up.
        if (clock::now() > next + 10 * period)
            next = clock::now() + period;
    }
}

PlatTimer *PlatTimerStart(unsigned period_ms, void (*fn)(void *arg), void *arg)
{
    if (!fn || period_ms == 0)
        return nullptr;
    PlatTimer *timer = new PlatTimer;
    timer->period_ms = period_ms;
    timer->fn = fn;
    timer->arg = arg;
    try {
        timer->thread = std::thread(PlatTimerRun, timer);
    } catch (...) {
        delete timer;
        return nullptr;
    }
    return timer;
}

void PlatTimerStop(PlatTimer *timer)
{
    if (!timer)
        return;
    {
        std::lock_guard<std::mutex> hold(timer->lock);
        timer->stop = true;
    }
    timer->wake.notify_all();
    timer->thread.join();
    delete timer;
}

/** The locks this process holds, by name, each with the open file whose flock it is. */
static std::vector<std::pair<std::string, int>> plat_held_locks;

/** Tries the lock file name.lock in folder (its path into path). Returns 1 when taken and kept
 *  for PlatInstanceUnlock, 0 when it is held, -1 when the file cannot be made or locked (errno
 *  tells why). */
static int PlatTryInstanceLock(const char *folder, const char *name, char *path, size_t size)
{
    if (snprintf(path, size, "%s/%s.lock", folder, name) >= (int)size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return error == EWOULDBLOCK ? 0 : -1;
    }
    // The descriptor stays open, since closing it would drop the lock.
    plat_held_locks.emplace_back(name, fd);
    return 1;
}

/** Checks that a lock folder is the user's alone: a folder others could write, or someone else's, could have its
 *  lock taken or its file replaced. Returns 1, or 0 with why into why. */
static int PlatOwnFolder(const char *folder, const char **why)
{
    struct stat st;
    if (lstat(folder, &st) != 0) {
        *why = strerror(errno);
        return 0;
    }
    *why = !S_ISDIR(st.st_mode)      ? "not a folder"
           : st.st_uid != getuid()   ? "owned by another user"
           : (st.st_mode & 022) != 0 ? "others can write it"
           : (st.st_mode & 077) != 0 ? "others can read it"
                                     : nullptr;
    return *why == nullptr;
}

/** Makes or finds the user's own lock folder in the temporary folder, written into folder.
 *  Returns 1, or 0 with why into why when it cannot be made or is not the user's alone. */
static int PlatUserLockFolder(char *folder, size_t size, const char **why)
{
    const char *tmp = getenv("TMPDIR");
    if (snprintf(folder, size, "%s/corvell-miniverse-2-%u", tmp && *tmp ? tmp : "/tmp", (unsigned)getuid()) >=
        (int)size) {
        *why = strerror(ENAMETOOLONG);
        return 0;
    }
    if (mkdir(folder, 0700) != 0 && errno != EEXIST) {
        *why = strerror(errno);
        return 0;
    }
    return PlatOwnFolder(folder, why);
}

/** Adds "path: why" to the list of places tried. */
static void PlatNoteTried(std::string &tried, const char *path, const char *why)
{
    tried += std::string("\n") + path + ": " + why; // a line each: a message box does not wrap a long path
}

/** Tries the lock in a folder that passed its checks, noting a failure in tried. Returns as PlatTryInstanceLock. */
static int PlatTryNoted(const char *folder, const char *name, std::string &tried)
{
    char path[4096];
    int taken = PlatTryInstanceLock(folder, name, path, sizeof(path));
    if (taken < 0)
        PlatNoteTried(tried, path, strerror(errno));
    return taken;
}

int PlatInstanceLock(const char *name, char *reason, size_t reason_size)
{
    std::string tried;
    const char *why = nullptr;
    int taken = -1;
    // The runtime folder must be the user's alone, as the desktop's rules require of it: in a shared one another
    // user could hold the lock and keep this user's copy from starting.
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        if (!PlatOwnFolder(runtime, &why))
            PlatNoteTried(tried, runtime, why);
        else if ((taken = PlatTryNoted(runtime, name, tried)) >= 0)
            return taken;
    }
    char own[4096];
    if (!PlatUserLockFolder(own, sizeof(own), &why))
        PlatNoteTried(tried, own, why);
    else if ((taken = PlatTryNoted(own, name, tried)) >= 0)
        return taken;
    if (reason && reason_size)
        snprintf(reason, reason_size, "Cannot make the lock file that keeps a second copy from starting:%s",
                 tried.c_str());
    return -1;
}

int PlatInstanceUnlock(const char *name)
{
    for (auto held = plat_held_locks.begin(); held != plat_held_locks.end(); ++held) {
        if (held->first != name)
            continue;
        close(held->second); // the flock goes with the file's last descriptor
        plat_held_locks.erase(held);
        return 1;
    }
    return 0;
}

/** @return true while CMX2_NO_MESSAGE_BOXES asks for message boxes on standard error alone */
static bool PlatMessageBoxesOff()
{
    const char *off = getenv("CMX2_NO_MESSAGE_BOXES");
    return off && *off && strcmp(off, "0") != 0;
}

void PlatMessageBox(const char *title, const char *text)
{
    fprintf(stderr, "%s: %s\n", PlatShown(title).c_str(), PlatShownLines(text).c_str());
    if (PlatMessageBoxesOff())
        return;
    const char *x11 = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    if ((x11 && *x11) || (wayland && *wayland))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, text, nullptr);
}

/** @return how many continuation bytes follow a UTF-8 lead byte, 0 for a byte that leads none */
static size_t PlatUtf8Follow(unsigned char c)
{
    return c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC0 && c < 0xE0 ? 1 : 0;
}

void PlatShownText(const char *text, size_t length, char *shown, size_t size)
{
    if (size == 0)
        return;
    size_t out = 0;
    for (size_t at = 0; at < length && out + 1 < size;) {
        const unsigned char c = static_cast<unsigned char>(text[at++]);
        if (c >= 0x20 && c < 0x7F) {
            shown[out++] = static_cast<char>(c);
            continue;
        }
        shown[out++] = '?';
        for (size_t k = 0, follow = PlatUtf8Follow(c); k < follow && at < length && (text[at] & 0xC0) == 0x80; k++)
            at++;
    }
    shown[out] = 0;
}

std::string PlatShown(const std::string &text)
{
    std::string shown(text.size() + 1, '\0');
    PlatShownText(text.data(), text.size(), shown.data(), shown.size());
    shown.resize(strlen(shown.c_str()));
    return shown;
}

std::string PlatShownLines(const char *text)
{
    std::string shown;
    for (const char *at = text; *at != 0;) {
        const size_t stretch = strcspn(at, "\n\t");
        shown += PlatShown(std::string(at, stretch));
        at += stretch;
        if (*at != 0)
            shown += *at++;
    }
    return shown;
}

bool PlatPrintableName(const char *text, size_t length)
{
    if (length == 0)
        return false;
    for (size_t at = 0; at < length;) {
        const unsigned char c = static_cast<unsigned char>(text[at++]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c < 0x80)
            continue;
        const size_t follow = PlatUtf8Follow(c);
        if (follow == 0 || length - at < follow)
            return false;
        uint32_t code = c & (0x3F >> follow);
        for (size_t k = 0; k < follow; k++, at++) {
            if ((text[at] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (text[at] & 0x3F);
        }
        // The shortest form only, and no C1 control (U+0080 to U+009F), which some terminals obey as ESC sequences.
        static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[follow] || code <= 0x9F || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

int PlatUserPath(const char *variable, const char *home_fallback, const char *tail, char *buffer, size_t size)
{
    const char *base = getenv(variable);
    int written;
    if (base && *base) {
        written = snprintf(buffer, size, "%s/%s", base, tail);
    } else {
        const char *home = getenv("HOME");
        written = snprintf(buffer, size, "%s/%s/%s", home ? home : ".", home_fallback, tail);
    }
    return written > 0 && (size_t)written < size;
}

extern char **environ;

/** @return a wait status as an exit status, -1 for a signal */
static int PlatExitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/** @return how a program whose wait status this is ended */
static PlatProgramResult PlatProgramEnded(int status)
{
    if (WIFSIGNALED(status))
        return {PLAT_PROGRAM_SIGNALLED, WTERMSIG(status)};
    return {PLAT_PROGRAM_EXITED, WEXITSTATUS(status)};
}

const char *PlatProgramEndText(PlatProgramEnd end)
{
    switch (end) {
        case PLAT_PROGRAM_EXITED:
            return "ended";
        case PLAT_PROGRAM_NOT_RUN:
            return "could not be run";
        case PLAT_PROGRAM_SIGNALLED:
            return "was ended by a signal";
        case PLAT_PROGRAM_NO_ANSWER:
            return "did not answer in time";
    }
    return "";
}

/** @return the path of a program found on PATH as the shell finds it (a name with a '/' as it is), or "" */
static std::string PlatFindProgram(const char *name)
{
    if (!name || !*name)
        return std::string();
    if (strchr(name, '/'))
        return name;
    const char *path = getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t at = 0; at <= folders.size();) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(at, end - at);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return std::string();
}

/** The child's side of PlatStartWatched, between fork and exec: only calls that are safe there. */
[[noreturn]] static void PlatBecomeWatched(const char *program, const char *const argv[], char *const envp[],
                                           pid_t parent, int null_fd, int out_fd, int report_fd)
{
    setpgid(0, 0);
    // Killed with the thread that started it: a print program left running after a crash would go on holding or
    // sending its job. The parent may have died before the request took hold, which the check catches.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    dup2(null_fd, 0);
    if (out_fd >= 0) {
        dup2(out_fd, 1);
        dup2(out_fd, 2);
    }
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program, const_cast<char *const *>(argv), envp);
    int error = errno;
    ssize_t written = write(report_fd, &error, sizeof error);
    (void)written;
    _exit(127);
}

/** Starts argv in a process group of its own that dies with the calling thread, standard input from the null
 *  device and, when out_fd is not negative, standard output and error into it; envp is the environment.
 *  Returns 1 and its id in *pid, or 0 when it could not be started. */
static int PlatStartWatched(const char *const argv[], char *const envp[], int out_fd, pid_t *pid)
{
    const std::string program = PlatFindProgram(argv[0]);
    if (program.empty())
        return 0;
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int report[2] = {-1, -1};
    if (null_fd < 0 || pipe2(report, O_CLOEXEC) != 0) {
        if (null_fd >= 0)
            close(null_fd);
        return 0;
    }
    // No handler of this program may run in the child before exec: signals wait until the child has set its own.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0)
        PlatBecomeWatched(program.c_str(), argv, envp, parent, null_fd, out_fd, report[1]);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(null_fd);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return 0;
    }
    setpgid(child, child); // from here too, so that a kill of the group never comes before the child made it
    // The report pipe closes at a successful exec; an exec that failed writes its reason first.
    int error = 0;
    ssize_t n;
    while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n == (ssize_t)sizeof error) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return 0;
    }
    *pid = child;
    return 1;
}

int PlatSpawn(const char *const argv[], int *pid)
{
    // Started as the programs that are watched are: in a group of its own, which the guardian ends with this process.
    pid_t child = 0;
    if (!PlatStartWatched(argv, environ, -1, &child))
        return 0;
    *pid = (int)child;
    return 1;
}

int PlatSpawnEnded(int pid, int *status)
{
    int raw = 0;
    pid_t r = waitpid((pid_t)pid, &raw, WNOHANG);
    if (r == 0)
        return 0;
    *status = r == (pid_t)pid ? PlatExitStatus(raw) : -1;
    return 1;
}

void PlatSpawnEnd(int pid)
{
    if (pid <= 0)
        return;
    kill((pid_t)pid, SIGKILL);
    while (waitpid((pid_t)pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

/** The environment with the C locale for messages and formats put first. */
static std::vector<char *> PlatCLocaleEnvironment()
{
    static char lcAll[] = "LC_ALL=C";
    std::vector<char *> env{lcAll};
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "LC_ALL=", 7) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    return env;
}

/** Keeps what a program says, at most max_output - 1 bytes in all, ended by a 0. */
struct PlatProgramOutput {
    char *text;
    size_t size;
    size_t used = 0;

    void Keep(const char *chunk, size_t n)
    {
        size_t keep = size > used + 1 ? std::min(n, size - used - 1) : 0;
        memcpy(text + used, chunk, keep);
        used += keep;
        if (size)
            text[used] = 0;
    }
};

/** Reads what is waiting on the program's pipe. Returns 0 at its end (or on an error), else 1. */
static int PlatReadAnswer(int fd, PlatProgramOutput &output)
{
    char chunk[512];
    ssize_t n = read(fd, chunk, sizeof(chunk));
    if (n < 0)
        return errno == EINTR || errno == EAGAIN ? 1 : 0;
    output.Keep(chunk, (size_t)n);
    return n != 0;
}

/** How long one wait of the watch over a running program lasts: the stop flag is seen this soon. */
static constexpr int kPlatWatchSliceMs = 20;

/** Waits for a program started in a group of its own, reading its answer from fd (when not
 *  negative) as it comes. A program still running at the deadline (0: none) or when the stop flag
 *  is set is killed with its group. */
static PlatProgramResult PlatWatchProgram(pid_t pid, int fd, PlatProgramOutput &output, uint64_t deadline,
                                          const std::atomic<int> *stop)
{
    for (;;) {
        if (fd >= 0) {
            pollfd waiting = {fd, POLLIN, 0};
            int ready = poll(&waiting, 1, kPlatWatchSliceMs);
            if (ready > 0 && !PlatReadAnswer(fd, output))
                fd = -1; // its end: everything it wrote has been read
        } else {
            PlatSleepMicroseconds(kPlatWatchSliceMs * 1000);
        }
        int raw = 0;
        pid_t ended = waitpid(pid, &raw, WNOHANG);
        if (ended == pid) {
            // What it wrote just before its end is still in the pipe.
            pollfd rest = {fd, POLLIN, 0};
            while (fd >= 0 && poll(&rest, 1, 0) > 0 && PlatReadAnswer(fd, output)) {
            }
            return PlatProgramEnded(raw);
        }
        if (ended < 0 && errno != EINTR)
            return {PLAT_PROGRAM_NOT_RUN, -1};
        const bool late = deadline != 0 && PlatCounterNow() >= deadline;
        if (late || (stop && stop->load())) {
            kill(-pid, SIGKILL); // the group: a script's own children hold the pipe too
            while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
            }
            return {PLAT_PROGRAM_NO_ANSWER, -1};
        }
    }
}

PlatProgramResult PlatRunProgram(const char *const argv[], char *output, size_t max_output, unsigned timeout_ms,
                                 const std::atomic<int> *stop)
{
    int pipe_fds[2] = {-1, -1};
    if (output && pipe2(pipe_fds, O_CLOEXEC) != 0)
        return {};
    std::vector<char *> env = PlatCLocaleEnvironment();
    const uint64_t deadline = timeout_ms > 0 ? PlatCounterNow() + (uint64_t)timeout_ms * 1000 : 0;
    pid_t pid = 0;
    int started = PlatStartWatched(argv, env.data(), output ? pipe_fds[1] : -1, &pid);
    PlatProgramOutput answer{output, output ? max_output : 0};
    if (output) {
        close(pipe_fds[1]);
        if (max_output)
            output[0] = 0;
    }
    PlatProgramResult result;
    if (started)
        result = PlatWatchProgram(pid, output ? pipe_fds[0] : -1, answer, deadline, stop);
    if (output)
        close(pipe_fds[0]);
    return result;
}

/* ---- Crash reports ----------------------------------------------------------------------------- */

static const char *plat_crash_program = "program";

/** Writes a text to standard error from a signal handler: write(2) only, no buffers, no allocation. */
static void PlatCrashWrite(const char *text)
{
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= (size_t)n;
    }
}

/** The signal's name; strsignal may allocate, which a handler must not. */
static const char *PlatCrashSignalName(int signal_number)
{
    switch (signal_number) {
        case SIGSEGV:
            return "bad memory access";
        case SIGBUS:
            return "bus error";
        case SIGFPE:
            return "arithmetic fault";
        case SIGILL:
            return "illegal instruction";
        case SIGABRT:
            return "aborted";
        default:
            return "fatal signal";
    }
}

static void PlatCrashHandler(int signal_number)
{
    char number[16];
    int at = (int)sizeof number - 1;
    number[at] = 0;
    unsigned value = (unsigned)signal_number;
    do {
        number[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value && at > 0);
    PlatCrashWrite(plat_crash_program);
    PlatCrashWrite(" crashed: signal ");
    PlatCrashWrite(number + at);
    PlatCrashWrite(" (");
    PlatCrashWrite(PlatCrashSignalName(signal_number));
    PlatCrashWrite("); the calls that led there:\n");
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    // The handler was installed to run once: the signal raised again ends the process as it would have.
    raise(signal_number);
}

/** The room the report takes: its own frames, backtrace's and the dynamic linker's lookups of the names. */
static constexpr size_t kPlatCrashStackBytes = 64 * 1024;

/** A thread's stack for the crash report, mapped above a page that is never readable or writable, so that a
 *  report overflowing its stack ends the process rather than writing over another thread's memory. */
struct PlatThreadCrashStack {
    char *mapped = nullptr;
    size_t size = 0;

    ~PlatThreadCrashStack()
    {
        if (!mapped)
            return;
        stack_t off = {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(mapped, size);
    }
};

void PlatCrashStackForThread()
{
#ifndef PLAT_SANITISED
    static thread_local PlatThreadCrashStack own;
    if (own.mapped)
        return;
    const size_t guard = (size_t)sysconf(_SC_PAGESIZE);
    const size_t size = guard + kPlatCrashStackBytes;
    void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED)
        return;
    mprotect(mapped, guard, PROT_NONE);
    stack_t stack = {};
    stack.ss_sp = (char *)mapped + guard;
    stack.ss_size = kPlatCrashStackBytes;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(mapped, size);
        return;
    }
    own.mapped = (char *)mapped;
    own.size = size;
#endif
}

void PlatReportCrashes(const char *program)
{
#ifndef PLAT_SANITISED
    if (program)
        plat_crash_program = program;
    // backtrace loads the unwinder on its first call, which a handler must not do: it is made here, once.
    void *frame;
    backtrace(&frame, 1);
    // A stack overflow leaves no stack to run the handler on: it runs on one of its own.
    static char alternate[kPlatCrashStackBytes];
    stack_t stack = {};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = PlatCrashHandler;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal_number, &action, nullptr);
#else
    (void)program;
#endif
}
