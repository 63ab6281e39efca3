/** @file test_system.cpp Process services: the counter, the periodic timer, the single-instance lock and the
 *  programs a process starts. */
#include "platform/system/plat_system.h"
#include "platform/window/plat_window.h"
#include "tests/platform/crash_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(System, TimerTicksAtItsPeriodAndStopsAtOnce)
{
    // Bounded by the time that passed, not the time slept: a busy machine oversleeps, and may leave the timer's
    // thread waiting for a processor for many periods, so the ticks are awaited rather than counted over a sleep.
    std::atomic<int> calls{0};
    const uint64_t start = PlatCounterNow();
    PlatTimer *timer = PlatTimerStart(
        10, [](void *arg) { ++*(std::atomic<int> *)arg; }, &calls);
    ASSERT_NE(timer, nullptr);
    while (calls.load() < 20 && PlatCounterNow() - start < 20000000u)
        PlatSleepMicroseconds(10000);
    const int before = calls.load();
    const uint64_t ran = PlatCounterNow() - start;
    PlatTimerStop(timer);
    const int seen = calls.load();
    EXPECT_GE(before, 20) << "the timer stopped ticking";
    EXPECT_LE((uint64_t)before, ran / 10000) << "ticks came faster than the period";
    PlatSleepMicroseconds(30000);
    EXPECT_EQ(calls.load(), seen);
    EXPECT_EQ(PlatTimerStart(10, nullptr, nullptr), nullptr);
    // Stopping wakes the thread: it does not wait out a long period.
    PlatTimer *slow = PlatTimerStart(
        5000, [](void *) {}, nullptr);
    ASSERT_NE(slow, nullptr);
    const uint64_t stopping = PlatCounterNow();
    PlatTimerStop(slow);
    EXPECT_LT(PlatCounterNow() - stopping, 2500000u);
}

/** @return true when the process has gone or has ended (a zombie left to whoever reaps it) within 5 s */
bool ProcessEnded(pid_t pid)
{
    for (int tries = 0; tries < 500; tries++, PlatSleepMicroseconds(10000)) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        const size_t close = line.rfind(')');
        if (close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z')
            return true;
    }
    return false;
}

/** @return the process id a file holds once a program has written it there, within SECONDS (20); 0 when none came */
pid_t PidWrittenTo(const std::string &file, int seconds = 20)
{
    pid_t pid = 0;
    for (int tries = 0; tries < seconds * 100 && pid == 0; tries++) {
        std::ifstream in(file);
        if (!(in >> pid))
            PlatSleepMicroseconds(10000);
    }
    return pid;
}

TEST(System, AProgramPastItsTimeOrStoppedIsKilledWithWhatItStarted)
{
    // The program starts a child of its own that holds the answer pipe, as a script waiting on a service does. A
    // busy machine (or this test at the lowest priority beside others) may take seconds to start a shell: the flag
    // is set only once the child runs, and the case past its time, last, has a limit of several times the slowest
    // start the cases before it saw.
    const std::string childFile =
        (std::filesystem::temp_directory_path() / ("cmx2_hung_" + std::to_string(getpid()))).string();
    const std::string script = "echo started; sleep 600 & echo $! > '" + childFile + ".part'; mv '" + childFile +
                               ".part' '" + childFile + "'; wait";
    const struct {
        const char *name;
        unsigned limitMs;
        int stopAfterMs; ///< the stop flag is set from another thread this long after the child started; -1 never
    } kCases[] = {{"stopped", 0, 1000}, {"stopped before its time", 60000, 1000}, {"past its time", 1500, -1}};
    uint64_t slowestStart = 0;
    for (const auto &c : kCases) {
        std::filesystem::remove(childFile);
        std::filesystem::remove(childFile + ".part");
        std::atomic<int> stop{0};
        uint64_t stoppedAt = 0;
        const uint64_t start = PlatCounterNow();
        std::thread stopper([&] {
            if (c.stopAfterMs < 0)
                return;
            const uint64_t waiting = PlatCounterNow();
            if (PidWrittenTo(childFile, 120))
                slowestStart = std::max(slowestStart, PlatCounterNow() - waiting);
            PlatSleepMicroseconds(c.stopAfterMs * 1000ull);
            stoppedAt = PlatCounterNow();
            stop = 1;
        });
        const unsigned limitMs = c.stopAfterMs >= 0
                                     ? c.limitMs
                                     : std::max<unsigned>(c.limitMs, (unsigned)(4 * slowestStart / 1000));
        const char *const argv[] = {"sh", "-c", script.c_str(), nullptr};
        char output[64] = "x";
        const PlatProgramResult ran = PlatRunProgram(argv, output, sizeof output, limitMs, &stop);
        const uint64_t took = PlatCounterNow() - start;
        stopper.join();
        EXPECT_EQ(ran.end, PLAT_PROGRAM_NO_ANSWER) << c.name;
        // Bounded by the time that passed until the limit or the flag, which a busy machine stretches.
        const uint64_t due = c.stopAfterMs >= 0 ? stoppedAt - start : limitMs * 1000ull;
        EXPECT_LT(took, due + 5000000u) << c.name;
        EXPECT_STREQ(output, "started\n") << c.name;
        std::ifstream file(childFile);
        pid_t child = 0;
        ASSERT_TRUE(file >> child) << c.name;
        EXPECT_TRUE(ProcessEnded(child)) << c.name << ": the program's own child still runs";
        std::filesystem::remove(childFile);
        std::filesystem::remove(childFile + ".part");
    }
}

// A program that ran to its end, one that could not be started and one a signal ended are told apart.
TEST(System, HowAProgramEndedIsToldAsItWas)
{
    const struct {
        const char *name;
        const char *const argv[4];
        PlatProgramEnd end;
        int status;
        const char *output;
    } kCases[] = {
        {"exits", {"sh", "-c", "echo answer; exit 3", nullptr}, PLAT_PROGRAM_EXITED, 3, "answer\n"},
        {"missing", {"cmx2-no-such-program", nullptr}, PLAT_PROGRAM_NOT_RUN, -1, ""},
        {"not a program", {"/dev/null", nullptr}, PLAT_PROGRAM_NOT_RUN, -1, ""},
        {"crashes", {"sh", "-c", "echo dying; kill -SEGV $$", nullptr}, PLAT_PROGRAM_SIGNALLED, SIGSEGV, "dying\n"},
    };
    for (const auto &c : kCases) {
        char output[64] = "x";
        const PlatProgramResult ran = PlatRunProgram(c.argv, output, sizeof output, 5000);
        EXPECT_EQ(ran.end, c.end) << c.name;
        EXPECT_EQ(ran.status, c.status) << c.name;
        EXPECT_STREQ(output, c.output) << c.name;
    }
    EXPECT_STREQ(PlatProgramEndText(PLAT_PROGRAM_SIGNALLED), "was ended by a signal");
}

/** @return a file in the temporary folder named for the test and this process, none there yet */
std::string FreshFile(const char *tag)
{
    const std::string file =
        (std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(getpid()))).string();
    std::filesystem::remove(file);
    return file;
}

// A program killed while it waits on a program it runs takes that program with it.
TEST(System, AProgramRunEndsWithTheProgramThatRanIt)
{
    const std::string pidFile = FreshFile("cmx2_orphan_");
    pid_t runner = fork();
    if (runner == 0) {
        const std::string script = "echo $$ > '" + pidFile + ".new'; mv '" + pidFile + ".new' '" + pidFile +
                                   "'; exec sleep 600";
        const char *const argv[] = {"sh", "-c", script.c_str(), nullptr};
        PlatRunProgram(argv, nullptr, 0, 600000);
        _exit(0);
    }
    const pid_t program = PidWrittenTo(pidFile);
    ASSERT_NE(program, 0) << "the program never started";
    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
    const bool ended = ProcessEnded(program);
    if (!ended)
        kill(program, SIGKILL);
    EXPECT_TRUE(ended) << "the program outlived the one that ran it";
    std::filesystem::remove(pidFile);
}

/** @return the first child of a process (the guardian, which it forks before anything), or 0 */
pid_t FirstChild(pid_t pid)
{
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    return children >> child ? child : 0;
}

// A process that guards its children ends everything it started, and what that started in turn, however it ends:
// killed, by its own exit, by a crash. Its programs start in each way the program starts them: run to their end
// (print), started and left (the web page's opener), forked by a library (a message box), and a program that has
// ended leaving a child of its own behind. Its guardian ends with it.
TEST(System, EverythingAProcessStartsEndsWithIt)
{
    enum Start { RUN, SPAWN, FORK, LEFT_BEHIND };
    enum End { KILLED, EXITS, CRASHES };
    const struct {
        const char *name;
        Start start;
        End end;
    } kCases[] = {
        {"run to its end, killed", RUN, KILLED},       {"started and left, killed", SPAWN, KILLED},
        {"forked by a library, killed", FORK, KILLED}, {"left behind, killed", LEFT_BEHIND, KILLED},
        {"run to its end, exit", RUN, EXITS},          {"started and left, exit", SPAWN, EXITS},
        {"run to its end, crash", RUN, CRASHES},       {"forked by a library, crash", FORK, CRASHES},
    };
    const std::string file = FreshFile("cmx2_guarded_");
    for (const auto &c : kCases) {
        std::filesystem::remove(file);
        const std::string waits = "sleep 600 & echo $! > '" + file + "'; wait";
        const std::string leaves = "sleep 600 & echo $! > '" + file + "'";
        // The process ends only when told, once the test has found its guardian: on a loaded machine a fixed
        // pause could end it before the test looked.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t guarded = fork();
        if (guarded == 0) {
            close(go[1]);
            if (!PlatGuardChildren("test"))
                _exit(3);
            const std::string &script = c.start == LEFT_BEHIND ? leaves : waits;
            const char *const argv[] = {"sh", "-c", script.c_str(), nullptr};
            int pid = 0;
            if (c.start == RUN)
                std::thread([&argv] { PlatRunProgram(argv, nullptr, 0, 600000); }).detach();
            else if (c.start == FORK && fork() == 0)
                execvp("sh", const_cast<char *const *>(argv)), _exit(127);
            else if ((c.start == SPAWN || c.start == LEFT_BEHIND) && !PlatSpawn(argv, &pid))
                _exit(4);
            while (!std::filesystem::exists(file))
                PlatSleepMicroseconds(10000);
            char told = 0;
            while (read(go[0], &told, 1) < 0 && errno == EINTR) {
            }
            if (c.end == EXITS)
                std::exit(0);
            if (c.end == CRASHES)
                std::abort();
            for (;;)
                pause();
        }
        close(go[0]);
        const pid_t grandchild = PidWrittenTo(file);
        const pid_t guardian = FirstChild(guarded);
        close(go[1]);
        ASSERT_NE(grandchild, 0) << c.name << ": the program never started";
        if (c.end == KILLED)
            kill(guarded, SIGKILL);
        int status = 0;
        waitpid(guarded, &status, 0);
        EXPECT_EQ(WIFSIGNALED(status), c.end != EXITS) << c.name;
        const bool ended = ProcessEnded(grandchild);
        if (!ended)
            kill(grandchild, SIGKILL);
        EXPECT_TRUE(ended) << c.name << ": what the program started outlived the process";
        EXPECT_NE(guardian, 0) << c.name;
        EXPECT_TRUE(guardian == 0 || ProcessEnded(guardian)) << c.name << ": the guardian outlived the process";
    }
    std::filesystem::remove(file);
}

// A program whose group the guardian knows ends by itself: what it left behind runs on while the process runs.
TEST(System, WhatAProgramLeavesRunsOnWhileTheProcessRuns)
{
    const std::string file = FreshFile("cmx2_left_");
    pid_t guarded = fork();
    if (guarded == 0) {
        PlatGuardChildren("test");
        const std::string script = "sleep 600 & echo $! > '" + file + "'";
        const char *const argv[] = {"sh", "-c", script.c_str(), nullptr};
        const PlatProgramResult ran = PlatRunProgram(argv, nullptr, 0, 60000);
        if (ran.end != PLAT_PROGRAM_EXITED)
            _exit(5);
        for (;;)
            pause();
    }
    const pid_t left = PidWrittenTo(file);
    ASSERT_NE(left, 0);
    // Long enough for the guardian to have seen the program end and looked at its group more than once.
    PlatSleepMicroseconds(1000000);
    EXPECT_EQ(kill(left, 0), 0) << "ended while the process that started it runs";
    kill(guarded, SIGKILL);
    waitpid(guarded, nullptr, 0);
    EXPECT_TRUE(ProcessEnded(left));
    std::filesystem::remove(file);
}

/** @return the exit status of a child process that runs fn, or -1 */
int InChild(int (*fn)())
{
    pid_t child = fork();
    if (child == 0)
        _exit(fn());
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(System, InstanceLockIsHeldAgainstOtherProcessesUntilReleased)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("cmx2_lock_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all); // a runtime folder is the user's alone
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ASSERT_EQ(PlatInstanceLock("TestInstance"), 1);
    EXPECT_EQ(PlatInstanceLock("TestInstance"), 0) << "held in this process too";
    EXPECT_EQ(
        InChild([] { return PlatInstanceLock("TestInstance") == 0 && PlatInstanceLock("OtherName") == 1 ? 0 : 1; }), 0);
    EXPECT_EQ(PlatInstanceUnlock("TestInstance"), 1);
    EXPECT_EQ(PlatInstanceUnlock("TestInstance"), 0) << "released once";
    EXPECT_EQ(InChild([] { return PlatInstanceLock("TestInstance") == 1 ? 0 : 1; }), 0);
    EXPECT_EQ(PlatInstanceLock("TestInstance"), 1) << "taken again";
    EXPECT_EQ(PlatInstanceUnlock("TestInstance"), 1);
    std::filesystem::remove_all(folder);
}

/** Sets an environment variable for the test's span, or unsets it for a null value; the old value comes back. */
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        const char *old = getenv(name);
        had_ = old != nullptr;
        old_ = old ? old : "";
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    std::string old_;
};

// Without a runtime folder the lock lives in a folder of the user's own in the temporary folder, never in a file
// every user shares; a folder of that name that others may write is not trusted. A lock file that cannot be made
// is no running copy: the caller learns it, with the files tried and why.
TEST(System, InstanceLockFallsBackToAFolderOfTheUsersOwnAndSaysWhyItCannotBeMade)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("cmx2_lock_fallback_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string missing = (folder / "missing").string();
    const std::filesystem::path own = folder / ("corvell-miniverse-2-" + std::to_string(getuid()));
    ScopedEnv tmpdir("TMPDIR", folder.c_str());
    for (const char *runtime : {missing.c_str(), (const char *)nullptr}) {
        SCOPED_TRACE(runtime ? "runtime folder missing" : "no runtime folder");
        ScopedEnv env("XDG_RUNTIME_DIR", runtime);
        char reason[512] = "";
        EXPECT_EQ(PlatInstanceLock("FallbackInstance", reason, sizeof(reason)), 1) << reason;
        EXPECT_TRUE(std::filesystem::exists(own / "FallbackInstance.lock"));
        EXPECT_FALSE(std::filesystem::exists(folder / "FallbackInstance.lock"));
        EXPECT_EQ(std::filesystem::status(own).permissions(), std::filesystem::perms::owner_all);
        EXPECT_EQ(PlatInstanceUnlock("FallbackInstance"), 1);
    }

    ScopedEnv env("XDG_RUNTIME_DIR", missing.c_str());
    std::filesystem::permissions(own, std::filesystem::perms::all);
    char reason[512] = "";
    EXPECT_EQ(PlatInstanceLock("OpenInstance", reason, sizeof(reason)), -1) << "a folder others may write";
    EXPECT_NE(strstr(reason, (own.string() + ": others can write it").c_str()), nullptr) << reason;
    EXPECT_FALSE(std::filesystem::exists(own / "OpenInstance.lock"));

    ScopedEnv gone("TMPDIR", (folder / "also-missing").c_str());
    EXPECT_EQ(PlatInstanceLock("NowhereInstance", reason, sizeof(reason)), -1);
    EXPECT_NE(strstr(reason, (missing + ": No such file or directory").c_str()), nullptr) << reason;
    EXPECT_NE(strstr(reason, "also-missing/corvell-miniverse-2-"), nullptr) << reason;
    EXPECT_EQ(PlatInstanceLock("NowhereInstance"), -1);
    std::filesystem::remove_all(folder);
}

// The message queue works without a display: posted messages come back in order, the quit message
// ends GetMessage, and a close is turned into the window's destruction.
std::string proc_log;

intptr_t RecordingProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    proc_log += std::to_string(message) + ";";
    return PlatDefWindowProc(message, wParam, lParam);
}

TEST(WindowQueue, MessagesKeepTheirOrderAndCloseDestroysOnce)
{
    PlatSetWindowProc(RecordingProc);
    PlatPostMessage(PLAT_WM_USER + 4, 1, 2);
    PlatPostQuitMessage(3);
    PlatMessage m;
    ASSERT_TRUE(PlatPeekMessage(&m));
    EXPECT_EQ(m.message, PLAT_WM_USER + 4);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 2);
    EXPECT_EQ(PlatGetMessage(&m), 0);
    EXPECT_EQ(m.message, PLAT_WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PlatPeekMessage(&m));

    proc_log.clear();
    PlatSendMessage(PLAT_WM_SYSCOMMAND, PLAT_SC_CLOSE, 0);
    PlatSendMessage(PLAT_WM_CLOSE, 0, 0);
    EXPECT_EQ(proc_log, "274;16;2;16;"); // SC_CLOSE -> WM_CLOSE -> WM_DESTROY; a second close destroys nothing
    EXPECT_EQ(PlatDefWindowProc(PLAT_WM_NCHITTEST, 0, 0), PLAT_HTCLIENT);
    PlatCloseWindow();
    PlatSetWindowProc(nullptr);
}

// The runtime folder holds the lock only when it is the user's alone (owned by the user, mode 0700): in another,
// someone else could hold the lock and keep this user's copy from starting. Otherwise the lock goes to the user's
// own folder, and when that cannot be had either, the reason names each folder and its fault.
TEST(System, InstanceLockTrustsOnlyARuntimeFolderOfTheUsersAlone)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("cmx2_lock_runtime_" + std::to_string(getpid()));
    const fs::path runtime = folder / "run", own = folder / ("corvell-miniverse-2-" + std::to_string(getuid()));
    ScopedEnv tmpdir("TMPDIR", folder.c_str());
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
    const struct {
        const char *name;
        fs::perms mode;
        bool otherOwner;
        const char *why;
    } cases[] = {
        {"the user's alone", fs::perms::owner_all, false, nullptr},
        {"others may write", fs::perms::all, false, "others can write it"},
        {"group may write", fs::perms::owner_all | fs::perms::group_all, false, "others can write it"},
        {"others may read", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec, false,
         "others can read it"},
        {"another user's", fs::perms::owner_all, true, "owned by another user"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && geteuid() != 0)
            continue; // only the superuser can give a folder away
        fs::remove_all(folder);
        fs::create_directories(runtime);
        fs::permissions(runtime, c.mode);
        if (c.otherOwner) {
            ASSERT_EQ(chown(runtime.c_str(), getuid() + 1, getgid()), 0);
        }
        char reason[1024] = "";
        EXPECT_EQ(PlatInstanceLock("RuntimeInstance", reason, sizeof(reason)), 1) << reason;
        EXPECT_EQ(fs::exists(runtime / "RuntimeInstance.lock"), c.why == nullptr);
        EXPECT_EQ(fs::exists(own / "RuntimeInstance.lock"), c.why != nullptr) << "the user's own folder instead";
        EXPECT_EQ(PlatInstanceUnlock("RuntimeInstance"), 1);
        if (c.why == nullptr)
            continue;
        // With the user's own folder open to others too, the lock is refused and both faults are named.
        fs::permissions(own, fs::perms::all);
        EXPECT_EQ(PlatInstanceLock("RuntimeInstance", reason, sizeof(reason)), -1);
        EXPECT_NE(strstr(reason, (runtime.string() + ": " + c.why).c_str()), nullptr) << reason;
        EXPECT_NE(strstr(reason, (own.string() + ": others can write it").c_str()), nullptr) << reason;
    }
    fs::remove_all(folder);
}

// Outside text is shown as the layout captions show names: printable ASCII as it is, each other character as one
// "?", within the room given; a name is passed on to another program only when it is UTF-8 without a control
// character.
TEST(System, OutsideTextIsShownPrintableAndOnlyPrintableNamesPass)
{
    const struct {
        const char *text;
        const char *shown;
        bool name;
    } cases[] = {
        {"Office_Laser/duplex", "Office_Laser/duplex", true},
        {"Drucker-B\xc3\xbcro", "Drucker-B?ro", true},
        {"fake\x1b]0;pwned\x07", "fake?]0;pwned?", false},
        {"two\nlines\r", "two?lines?", false},
        {"rub\x7fout", "rub?out", false},
        {"\xc2\x9b"
         "2J",
         "?2J", false}, // C1 CSI, as UTF-8
        {"\x9b"
         "2J",
         "?2J", false},                   // C1 CSI, as a lone byte
        {"\xc0\xaf", "?", false},         // an overlong '/'
        {"cut \xe2\x82", "cut ?", false}, // a sequence cut short
        {"\xff\xfe", "??", false},
        {"", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        char shown[64];
        PlatShownText(c.text, strlen(c.text), shown, sizeof shown);
        EXPECT_STREQ(shown, c.shown);
        EXPECT_EQ(PlatPrintableName(c.text, strlen(c.text)), c.name);
    }
    char room[5];
    PlatShownText("a\x1b"
                  "bcdef",
                  7, room, sizeof room);
    EXPECT_STREQ(room, "a?bc");
    // A value is shown whole, however long; a message keeps its own line breaks and tabs, and nothing else.
    EXPECT_EQ(PlatShown(std::string(5000, 'x') + "\x07"), std::string(5000, 'x') + "?");
    EXPECT_EQ(PlatShownLines("folder /home/u/\x1b[2J\x07saves\n\tnot found\r\n"),
              "folder /home/u/?[2J?saves\n\tnot found?\n");
    EXPECT_EQ(PlatShownLines("\n\n"), "\n\n");
}

// With CMX2_NO_MESSAGE_BOXES set a message box writes its text to standard error alone, printable, and returns at
// once, on a display too: nobody is there to press its OK.
TEST(System, MessageBoxesOffOnlyWriteTheirText)
{
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t child = fork();
    if (child == 0) {
        alarm(10); // a box that shows waits for its OK: the test fails instead of hanging
        dup2(err[1], 2);
        setenv("CMX2_NO_MESSAGE_BOXES", "1", 1);
        if (!getenv("DISPLAY"))
            setenv("DISPLAY", ":0", 1);
        PlatMessageBox("Title\x1b]0;x\x07", "the text of\x1b[2J\nthe settings store");
        _exit(0);
    }
    close(err[1]);
    char said[128] = {};
    ssize_t n = read(err[0], said, sizeof said - 1);
    close(err[0]);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the box waited";
    EXPECT_GT(n, 0);
    EXPECT_STREQ(said, "Title?]0;x?: the text of?[2J\nthe settings store\n")
        << "outside text in a box is shown printable";
}

} // namespace

TEST(System, ACrashSaysWhereAndEndsByItsSignal)
{
    if (CrashReportsSanitised())
        GTEST_SKIP() << "the sanitiser reports crashes itself";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process still ends by its signal, so that whatever ran it sees a crash, and its report comes first.
    EXPECT_EXIT(
        {
            PlatReportCrashes("crashing test");
            WriteThroughNull(nullptr);
        },
        testing::KilledBySignal(SIGSEGV),
        "crashing test crashed: signal 11 \\(bad memory access\\); the calls that led there:\n.*\\[0x");
    EXPECT_EXIT(
        {
            PlatReportCrashes("aborting test");
            abort();
        },
        testing::KilledBySignal(SIGABRT), "aborting test crashed: signal 6 \\(aborted\\)");
}

TEST(System, AStackOverflowOnTheTimersThreadReports)
{
    if (CrashReportsSanitised())
        GTEST_SKIP() << "the sanitiser reports crashes itself";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The overflowed stack has no room for the handler: it runs on the thread's own signal stack.
    EXPECT_EXIT(
        {
            PlatReportCrashes("overflowing timer");
            PlatTimerStart(
                10, [](void *) { OverflowStack(0); }, nullptr);
            PlatSleepMicroseconds(20 * 1000 * 1000);
        },
        testing::KilledBySignal(SIGSEGV), "overflowing timer crashed: signal 11 \\(bad memory access\\)");
}
