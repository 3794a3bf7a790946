// ide_git_status REPO [--lists]: the status of a repository as TGitManager
// reads it, one JSON object per line, for comparison with other readers.
// Without --lists one object per status entry in git's order; with it one per
// row of the Staged and Unstaged lists, in list order. Exit 2 on failure.
#include "git/uGitManager.h"
#include "git/uGitStatusList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {
QByteArray Json(const QString& text) {
    QByteArray out = "\"";
    for (unsigned char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += QByteArray("\\u00") + QByteArray::number(c, 16).rightJustified(2, '0');
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

int Fail(const QString& reason) {
    std::fprintf(stderr, "%s\n", reason.toUtf8().constData());
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool lists = args.contains("--lists");
    QStringList folders = args;
    folders.removeAll("--lists");
    if (folders.size() != 1) return Fail("usage: ide_git_status REPO [--lists]");
    const QString folder = folders.first();
    if (!QFileInfo(folder).isDir()) return Fail("not a folder: " + folder);
    if (uGitManager::GitExecutable().isEmpty()) return Fail("git was not found on the PATH");
    QByteArray out, err;
    if (uGitManager::RunGit(folder, {"rev-parse", "--is-inside-work-tree"}, out, err) != 0)
        return Fail("not a git work tree: " + folder + (err.isEmpty() ? "" : " (" + QString::fromUtf8(err).trimmed() + ")"));
    const TGitManager git(folder);
    const std::vector<TGitStatusEntry> status = git.GetStatus();
    QByteArray text;
    if (!lists) {
        for (const TGitStatusEntry& e : status)
            text += "{\"index\":" + Json(uGitManager::GitFileStatusName(e.IndexStatus)) +
                    ",\"worktree\":" + Json(uGitManager::GitFileStatusName(e.WorkTreeStatus)) + ",\"path\":" + Json(e.Path) +
                    ",\"oldPath\":" + Json(e.OldPath) + "}\n";
    } else {
        const TGitStatusLists l = uGitStatusList::BuildStatusLists(status, git.GetTrackedFiles());
        for (const auto& [name, rows] : {std::pair{"staged", &l.Staged}, std::pair{"unstaged", &l.Unstaged}})
            for (const TGitStatusRow& r : *rows)
                text += QByteArray("{\"list\":\"") + name + "\",\"path\":" + Json(r.Entry.Path) +
                        ",\"status\":" + Json(r.Text) + "}\n";
    }
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
