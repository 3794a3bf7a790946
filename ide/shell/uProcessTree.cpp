#include "shell/uProcessTree.h"

#include <QTimer>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace uProcessTree {

void StartInOwnGroup(QProcess& process) {
    process.setChildProcessModifier([] { ::setsid(); });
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
