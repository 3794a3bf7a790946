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

void KillProcessTree(pid_t pgid, int graceMs) {
    // Never signal our own group or every process of the user.
    if (pgid <= 1 || pgid == ::getpgrp()) return;
    ::kill(-pgid, SIGTERM);
    QTimer::singleShot(graceMs, [pgid] {
        if (GroupAlive(pgid)) ::kill(-pgid, SIGKILL);
    });
}

}  // namespace uProcessTree
