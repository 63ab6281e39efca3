/** @file plat_guardian.cpp The guardian: a small process that ends what this process started when it ends.
 *
 * A program started from here dies with the thread that started it (PR_SET_PDEATHSIG), but only that program: what
 * it starts in turn (a print program's own helper, a script's child, a browser) is another process's child, and a
 * kill of this process would leave it running under init. So every process forked here leads a process group of its
 * own, and a guardian, forked first thing, keeps the list of those groups. The guardian holds one end of a socket
 * pair whose other end only this process holds: when this process ends, however it ends (an exit, a crash, SIGKILL),
 * the kernel closes that end, the guardian reads the end of the stream, kills every group on its list and ends.
 *
 * A forked child tells the guardian of its group itself, before it can start anything: the socket's end stays open
 * in it until its exec, so its word always comes in before the end of the stream. Every fork of the process does so
 * (a fork handler), so the programs a library forks (the toolkit's message boxes) are ended as well.
 *
 * A group's number may be taken again by another program once the group is empty, so the guardian forgets empty
 * groups: it watches each group's leader (a pidfd) and, once the leader has ended, looks whether the group still has
 * members every kGuardianLookMs until it has none. It therefore kills only groups that it saw alive that recently.
 * The guardian ignores the terminal's signals (it leads a group of its own, and a hang-up or an interrupt ends the
 * program, which ends the guardian) and holds no other file of the process, nor its single-instance lock.
 */
#include "platform/system/plat_system.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

/** This process's end of the socket to its guardian; -1 while there is none. */
static int plat_guardian_socket = -1;

/** Most groups the guardian keeps at once: one a running program, far more than ever run together. */
constexpr int kGuardianGroups = 128;
/** How often the guardian looks whether a group whose leader has ended is empty yet. */
constexpr int kGuardianLookMs = 250;

namespace {

/** A group on the guardian's list. */
struct GuardedGroup {
    pid_t id;   ///< the group's number: its leader's process id
    int leader; ///< a pidfd of the leader, readable once it has ended; -1 once it has, or when none could be had
};

/** The guardian's list; it runs in a process of its own, so it is only ever touched by one thread. */
struct GuardianList {
    GuardedGroup groups[kGuardianGroups];
    int count = 0;

    /** @return true when the group has no member left */
    static bool Empty(pid_t id) { return kill(-id, 0) != 0 && errno == ESRCH; }

    void Remove(int at)
    {
        if (groups[at].leader >= 0)
            close(groups[at].leader);
        groups[at] = groups[--count];
    }

    /** Forgets every group whose leader has ended and that has no member left. */
    void ForgetEmpty()
    {
        for (int at = count - 1; at >= 0; at--)
            if (groups[at].leader < 0 && Empty(groups[at].id))
                Remove(at);
    }

    void Add(pid_t id)
    {
        if (id <= 1)
            return;
        for (int at = 0; at < count; at++)
            if (groups[at].id == id)
                return;
        if (count == kGuardianGroups)
            ForgetEmpty();
        if (count == kGuardianGroups)
            return;
        const long leader = syscall(SYS_pidfd_open, id, 0);
        // Without a pidfd (a kernel before 5.3, or a leader gone already) the group is looked at as a leaderless one.
        groups[count++] = GuardedGroup{id, leader >= 0 ? static_cast<int>(leader) : -1};
    }

    [[noreturn]] void KillAllAndEnd()
    {
        for (int at = 0; at < count; at++)
            kill(-groups[at].id, SIGKILL);
        _exit(0);
    }
};

/** Reads every word waiting on the socket. @return false at the end of the stream: the guarded process has ended */
bool GuardianRead(int socket, GuardianList &list)
{
    for (;;) {
        int32_t group = 0;
        const ssize_t n = recv(socket, &group, sizeof group, MSG_DONTWAIT);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (n == sizeof group)
            list.Add(group);
    }
}

/** The guardian's life: follows the groups it is told of until the guarded process ends, then kills them. */
[[noreturn]] void GuardianRun(int socket)
{
    static GuardianList list;
    pollfd waiting[1 + kGuardianGroups];
    for (;;) {
        waiting[0] = pollfd{socket, POLLIN, 0};
        bool leaderless = false;
        for (int at = 0; at < list.count; at++) {
            waiting[1 + at] = pollfd{list.groups[at].leader, POLLIN, 0};
            leaderless = leaderless || list.groups[at].leader < 0;
        }
        const int ready = poll(waiting, static_cast<nfds_t>(1 + list.count), leaderless ? kGuardianLookMs : -1);
        if (ready < 0 && errno != EINTR)
            usleep(kGuardianLookMs * 1000); // no memory for the poll: the list is looked at as time passes
        // The leaders that have ended first: the list moves as the socket's words come in.
        for (int at = 0; ready > 0 && at < list.count; at++) {
            if (list.groups[at].leader >= 0 && waiting[1 + at].revents != 0) {
                close(list.groups[at].leader);
                list.groups[at].leader = -1;
            }
        }
        if (ready > 0 && waiting[0].revents != 0 && !GuardianRead(socket, list))
            list.KillAllAndEnd();
        list.ForgetEmpty();
    }
}

/** Makes the forked guardian what it must be: alone with its socket, deaf to the terminal, named for ps. */
[[noreturn]] void BecomeGuardian(int socket, const char *program)
{
    for (int signal_number : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
        signal(signal_number, SIG_IGN);
    setpgid(0, 0);
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
    }
    if (dup2(socket, 3) != 3)
        _exit(1);
    // Every other file goes, the lock file among them: its lock would otherwise outlive the program.
    if (syscall(SYS_close_range, 4u, ~0u, 0u) != 0)
        for (int fd = 4; fd < 65536; fd++)
            close(fd);
    char name[16];
    snprintf(name, sizeof name, "%s guard", program != nullptr ? program : "");
    prctl(PR_SET_NAME, name);
    GuardianRun(3);
}

/** Tells the guardian of the calling process's group; only calls that are safe in a forked child. */
void GuardianEnrol()
{
    if (plat_guardian_socket < 0)
        return;
    const int32_t group = static_cast<int32_t>(getpid());
    while (send(plat_guardian_socket, &group, sizeof group, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

/** The fork handler's part in every child: a group of its own, known to the guardian, ended with this process. */
void GuardianForked()
{
    setpgid(0, 0);
    GuardianEnrol();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

bool PlatGuardChildren(const char *program)
{
    if (plat_guardian_socket >= 0)
        return true;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const pid_t guardian = fork();
    if (guardian == 0) {
        close(ends[0]);
        BecomeGuardian(ends[1], program);
    }
    close(ends[1]);
    if (guardian < 0 || pthread_atfork(nullptr, nullptr, GuardianForked) != 0) {
        close(ends[0]); // the guardian reads the end of the stream and ends
        if (guardian > 0)
            waitpid(guardian, nullptr, 0);
        return false;
    }
    plat_guardian_socket = ends[0];
    return true;
}
