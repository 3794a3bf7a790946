#include "shell/uProcessTree.h"

#include <QTimer>
#include <QVariant>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace uProcessTree {

namespace {
// The groups started and not yet seen to end; a full table forgets the
// newest (they still end through their owners).
std::atomic<pid_t> startedGroups[64];

void Remember(pid_t pgid) {
    for (auto& slot : startedGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pgid)) return;
    }
}

void Forget(pid_t pgid) {
    for (auto& slot : startedGroups) {
        pid_t expected = pgid;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}
}  // namespace

void StartInOwnGroup(QProcess& process) {
    const pid_t ide = ::getpid();
    process.setChildProcessModifier([ide] {
        ::setsid();
        // A killed IDE (SIGKILL, a crash) cannot stop what it started: the
        // kernel ends the child with it. An IDE gone already before this line
        // ran has no one to tell.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != ide) ::_exit(127);
        // The IDE keeps its console signals for a thread of its own; a child
        // must not start with them blocked.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGHUP);
        sigaddset(&set, SIGTERM);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    });
    // Once per process, which may be started again and again.
    if (process.property("kivoGroupTracked").toBool()) return;
    process.setProperty("kivoGroupTracked", true);
    auto current = std::make_shared<pid_t>(0);
    auto forget = [current] {
        if (*current) Forget(*current);
        *current = 0;
    };
    QObject::connect(&process, &QProcess::started, &process, [&process, current, forget] {
        forget();
        const pid_t pgid = static_cast<pid_t>(process.processId());
        if (pgid <= 1) return;
        *current = pgid;
        Remember(pgid);
    });
    QObject::connect(&process, &QProcess::finished, &process, forget);
    QObject::connect(&process, &QObject::destroyed, forget);
}

void KillStartedGroupsNow() {
    for (auto& slot : startedGroups) {
        const pid_t pgid = slot.load();
        if (pgid > 1 && pgid != ::getpgrp()) ::kill(-pgid, SIGKILL);
    }
}

bool GroupAlive(pid_t pgid) { return pgid > 1 && (::kill(-pgid, 0) == 0 || errno == EPERM); }

namespace {
// Never signal our own group or every process of the user.
bool isForeignGroup(pid_t pgid) { return pgid > 1 && pgid != ::getpgrp(); }
}  // namespace

void KillProcessTreeNow(pid_t pgid) {
    if (isForeignGroup(pgid)) ::kill(-pgid, SIGKILL);
}

void KillProcessTree(pid_t pgid, int graceMs) {
    if (!isForeignGroup(pgid)) return;
    ::kill(-pgid, SIGTERM);
    QTimer::singleShot(graceMs, [pgid] {
        if (GroupAlive(pgid)) ::kill(-pgid, SIGKILL);
    });
}

void EndProcessTreeAndWait(QProcess& process, pid_t pgid, int graceMs) {
    if (!isForeignGroup(pgid)) return;
    ::kill(-pgid, SIGTERM);
    if (process.state() != QProcess::NotRunning) process.waitForFinished(graceMs);
    ::kill(-pgid, SIGKILL);
    if (process.state() != QProcess::NotRunning) process.waitForFinished(1000);
}

}  // namespace uProcessTree
