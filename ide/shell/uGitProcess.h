// How the IDE starts git, wherever it does (source control, the project
// wizard): found on the PATH, started without a terminal in a process group
// of its own, never asking for a password on a terminal, paths taken as they
// are written (no patterns), merges without an editor.
#pragma once

#include <QString>

class QProcess;

namespace uGitProcess {
// The git found on the PATH now; empty when there is none.
QString GitExecutable();
// The working folder, the environment and the process group of a git run.
void PrepareGitProcess(QProcess& process, const QString& folder);
}  // namespace uGitProcess
