/** @file plat_system.h Process services: the monotonic counter, sleeping, the periodic timer thread,
 *  the single-instance lock, message boxes and starting other programs. */
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

/** Counter ticks per second of PlatCounterNow (microseconds). */
constexpr uint64_t PLAT_COUNTER_FREQUENCY = 1000000;

/** Returns the monotonic counter in microseconds; 64 bits, so it never wraps in practice. */
uint64_t PlatCounterNow();

/** Sleeps the calling thread for at least the given number of microseconds. */
void PlatSleepMicroseconds(uint64_t microseconds);

struct PlatTimer;

/** Starts a thread that calls fn(arg) every period_ms milliseconds, on whole multiples of the
 *  period from its start (a late call is not followed by a burst of catch-up calls).
 *  Returns the timer, or null when the thread could not be started. */
PlatTimer *PlatTimerStart(unsigned period_ms, void (*fn)(void *arg), void *arg);

/** Stops the timer, waits for its thread to end and frees it; null is ignored. */
void PlatTimerStop(PlatTimer *timer);

/** Tries to take the lock of the given name that keeps a second copy of a program from running for the same
 *  user: a file locked with flock in $XDG_RUNTIME_DIR when that is a folder of the user's own that others cannot
 *  write (mode 0700; another is not used, since its owner could hold the lock), or, else, in a folder of the
 *  user's own in the temporary folder ($TMPDIR, else /tmp), corvell-miniverse-2-<uid>, made readable by its
 *  owner only (a folder of that name that someone else owns or others may write is not used). The lock is held
 *  until PlatInstanceUnlock or the end of the process. Returns 1 when this call took it, 0 when it is held (by
 *  another process, or by an earlier call of this one), -1 when no lock file could be made; then reason (when
 *  given) receives the files tried and why each failed. */
int PlatInstanceLock(const char *name, char *reason = nullptr, size_t reason_size = 0);

/** Releases a lock that PlatInstanceLock took. Returns 1, or 0 when this process does not hold it. */
int PlatInstanceUnlock(const char *name);

/** Shows a modal message box with an OK button. The text also goes to standard error, which is all that happens
 *  where there is no display, and while CMX2_NO_MESSAGE_BOXES is set (to anything but "" or "0"): tests and
 *  benchmarks set it, since nobody is there to press the box's OK, and a box would hold what they run until
 *  someone did. */
void PlatMessageBox(const char *title, const char *text);

/** Writes text from outside the program (a file's name, another program's answer) as the program shows and logs
 *  it: printable ASCII as it is, each other character (a whole UTF-8 sequence, or a byte that starts none) as one
 *  "?", so that no byte of it can move a terminal's cursor, retitle it, break a line or garble the text round it;
 *  at most size - 1 characters, ended by a 0. */
void PlatShownText(const char *text, size_t length, char *shown, size_t size);

/** @return outside text in the form PlatShownText writes it, whole: a value (a name, a path, another program's
 *  words) as it is put into a line of the log or of standard error */
std::string PlatShown(const std::string &text);

/** @return a message as it is written to the log or standard error: each stretch between its line breaks and tabs
 *  in the form PlatShownText writes it, the line breaks and tabs kept, so that outside text within it reaches a
 *  terminal only as printable characters */
std::string PlatShownLines(const char *text);

/** Returns true when a name from outside the program may be passed on to another program and shown: it is not
 *  empty, and it is UTF-8 without a control character (C0, DEL or C1). */
bool PlatPrintableName(const char *text, size_t length);

/** Writes "$variable/tail" into buffer, or "$HOME/home_fallback/tail" when the variable is unset or
 *  empty (the base-directory rule of the desktop: XDG_CONFIG_HOME falls back to ~/.config).
 *  Returns 1, or 0 when the path does not fit. */
int PlatUserPath(const char *variable, const char *home_fallback, const char *tail, char *buffer, size_t size);

/** From now on everything this process starts ends when it ends, however it ends (an exit, a crash, SIGKILL): the
 *  programs it starts, what those start in turn, and the programs a library forks (a message box). Each forked child
 *  leads a process group of its own, which a guardian process kills when this one has gone; the guardian is forked
 *  here and named for ps after program. Call it first in main, before any thread starts and any file is opened that
 *  a child should not hold. Returns false when the guardian could not be started: then only the programs started
 *  through PlatSpawn and PlatRunProgram end with this process, and what they start runs on. */
bool PlatGuardChildren(const char *program);

/** Starts a program found on PATH with the given arguments (argv[0] is its name; the list ends in
 *  null). The arguments go to the program as they are, never through a shell. Standard input is
 *  the null device. The program leads a process group of its own and is killed when the thread that started it
 *  ends. Returns 1 and the process id in *pid, or 0 when it could not be started. */
int PlatSpawn(const char *const argv[], int *pid);

/** Looks whether a started program has ended, without waiting. Returns 1 when it has (its exit
 *  status, or -1 when a signal ended it, in *status), 0 while it runs. */
int PlatSpawnEnded(int pid, int *status);

/** Ends a started program that still runs, and reaps it, so that it is not left behind as a zombie. Only the
 *  program itself is killed: what it started (a browser, say) runs on while this process does. */
void PlatSpawnEnd(int pid);

/** How a program that PlatRunProgram ran came to its end. */
enum PlatProgramEnd : int32_t {
    PLAT_PROGRAM_EXITED = 0, ///< it ended by itself; the status is its exit status
    PLAT_PROGRAM_NOT_RUN,    ///< it could not be started: not found on PATH, or not a program
    PLAT_PROGRAM_SIGNALLED,  ///< a signal ended it (it crashed, or something killed it); the status is the signal
    PLAT_PROGRAM_NO_ANSWER,  ///< it did not end in its time, or the caller stopped it: it was killed with its group
};

/** @return the words for how a program ended, to follow its name: "ended", "could not be run", "was ended by a
 *  signal", "did not answer in time" */
const char *PlatProgramEndText(PlatProgramEnd end);

/** What PlatRunProgram tells of a program's run. */
struct PlatProgramResult {
    PlatProgramEnd end = PLAT_PROGRAM_NOT_RUN; ///< how it ended
    int status = -1;                           ///< the exit status (EXITED) or the signal (SIGNALLED); else -1
};

/** Runs a program found on PATH to its end, with standard input from the null device and never through a shell, in
 *  the C locale (so its output reads the same in every language). What it writes to its standard output and
 *  standard error (at most max_output bytes, ended by a 0) goes into output when that is given, so that its
 *  complaints can be passed on. With a time limit (timeout_ms above 0), or a stop flag that another thread may set,
 *  a program that is still running when the time is up or the flag is set is killed together with the programs it
 *  started (they share a process group of their own), so that a program waiting on a service that does not answer
 *  never holds the caller for longer. The program is killed too when the calling thread dies with its process (a
 *  crash, a kill): it never outlives the program that asked for it, nor does what it started once PlatGuardChildren
 *  has run. */
PlatProgramResult PlatRunProgram(const char *const argv[], char *output = nullptr, size_t max_output = 0,
                                 unsigned timeout_ms = 0, const std::atomic<int> *stop = nullptr);

/** From now on a fatal signal (a bad memory access, a bus error, an arithmetic or instruction fault, an abort)
 *  writes the program's name, the signal and the stack of calls that met it to standard error before the process
 *  ends by that signal as it would have: a crash on a user's or a test machine leaves a trace of where it happened.
 *  Left alone in a sanitiser build, whose own report says more. */
void PlatReportCrashes(const char *program);

/** Gives the calling thread a stack of its own for the crash report, freed when the thread ends: a thread whose
 *  stack has overflowed has no room left to report on, so every thread the program starts calls this first (the
 *  main thread has its stack from PlatReportCrashes). A second call on the same thread does nothing. Left alone in
 *  a sanitiser build, which gives its threads stacks of its own. */
void PlatCrashStackForThread();
