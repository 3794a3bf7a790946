#include "shell/uGitProcess.h"

#include "shell/uProcessTree.h"

#include <QProcess>
#include <QStandardPaths>

namespace uGitProcess {

QString GitExecutable() { return QStandardPaths::findExecutable("git"); }

void PrepareGitProcess(QProcess& process, const QString& folder) {
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GIT_TERMINAL_PROMPT", "0");
    env.insert("GIT_LITERAL_PATHSPECS", "1");
    env.insert("GIT_MERGE_AUTOEDIT", "no");
    process.setProcessEnvironment(env);
    // A session of its own: no terminal for ssh to prompt on, and Stop ends
    // git with the ssh or https helpers it started.
    uProcessTree::StartInOwnGroup(process);
}

}  // namespace uGitProcess
