// Programs the IDE starts (the compiler, the VM) run each in a process group
// of their own, so that stopping one ends everything it started, also
// children that outlive it.
#pragma once

#include <QProcess>
#include <sys/types.h>

namespace uProcessTree {
// Makes the process the leader of a new session (and group) when it starts,
// with no signal blocked and killed when the IDE dies, and counts the group
// among those the IDE started until the process ends. (The kernel tells the
// death of the starting thread: start it from the main thread.)
void StartInOwnGroup(QProcess& process);
// SIGKILL to every group the IDE started that may still run. Safe on any
// thread and in a signal's aftermath: it takes no lock and allocates nothing.
void KillStartedGroupsNow();
// Ends the group led by pgid: SIGTERM at once, SIGKILL after graceMs to
// whatever of it is left (a program that ignores SIGTERM, its children).
// Safe to call for a group that is already gone.
void KillProcessTree(pid_t pgid, int graceMs = 1000);
// SIGKILL to the whole group at once (for owners that are going away).
void KillProcessTreeNow(pid_t pgid);
// For owners that are going away and cannot wait on the event loop: SIGTERM
// to the group led by process, a wait of up to graceMs for it, then SIGKILL
// to whatever is left. Returns within about graceMs + 1 s.
void EndProcessTreeAndWait(QProcess& process, pid_t pgid, int graceMs = 1000);
// True while any process of the group is alive.
bool GroupAlive(pid_t pgid);
}  // namespace uProcessTree
