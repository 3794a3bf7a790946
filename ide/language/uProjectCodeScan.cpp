/*
 * Gathers the project's source files from two places, the project tree and a walk of the Code
 * folder, and scans their bytes for words with a given beginning and end. The word scan calls the
 * file listing first, so both see the same files in the same order. Results are appended to the
 * caller's list, whose earlier entries stay.
 */
#include "language/uProjectCodeScan.h"

#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace ProjectCodeScan {

void ListProjectCodeFiles(const TProjectManager* project, QStringList& list) {
    if (!project || project->ProjectFolder.isEmpty()) return;
    QSet<QString> seen;
    QStringList out;
    // Same file: the canonical path decides (a.kvo and A.kvo are two files here).
    auto add = [&](const QString& path) {
        // A file that does not exist has an empty canonical path and is dropped. One reached both
        // through a project node and through the folder walk has the same key twice, so the
        // project node's spelling of the path is kept.
        const QString key = QFileInfo(path).canonicalFilePath();
        if (key.isEmpty() || seen.contains(key)) return;
        seen.insert(key);
        out.append(path);
    };
    std::vector<const TProjectNode*> work;
    for (auto it = project->RootNodes.rbegin(); it != project->RootNodes.rend(); ++it) work.push_back(it->get());
    while (!work.empty()) {
        const TProjectNode* n = work.back();
        work.pop_back();
        if (n->NodeType == pntCode && !n->FullPath.isEmpty() && QFileInfo(n->FullPath).isFile()) add(n->FullPath);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) work.push_back(it->get());
    }
    QStringList folders{QDir(project->ProjectFolder).filePath("Code")};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeFirst();
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                                 QDir::NoSort);
        QStringList sub;
        for (const QFileInfo& e : entries) {
            if (e.isDir()) {
                if (!e.isSymLink()) sub.append(e.filePath());
            } else if (e.suffix().compare("kvo", Qt::CaseInsensitive) == 0) {
                add(e.filePath());
            }
        }
        // Subfolders go in front of the waiting folders, which makes the walk depth first.
        folders = sub + folders;
    }
    list.append(out);
}

void CollectAffixedIdentifiers(const TProjectManager* project, const QString& prefix, const QString& suffix,
                               const QString& skipFileName, QStringList& list) {
    QStringList files;
    ListProjectCodeFiles(project, files);
    // The extra 1 demands at least one character between the two. With "On" and "Click" the
    // minimum is 8, so "OnClick" is refused and "OnAClick" taken; it also keeps a prefix and a
    // suffix from matching overlapping letters.
    const qsizetype minimum = prefix.size() + suffix.size() + 1;
    const QByteArray pre = prefix.toUtf8(), suf = suffix.toUtf8();
    // Starts with the words already in the list, so none of them is added again.
    QSet<QString> have(list.begin(), list.end());
    for (const QString& path : files) {
        if (!skipFileName.isEmpty() && QFileInfo(path).fileName().compare(skipFileName, Qt::CaseInsensitive) == 0) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = f.readAll();
        auto isWord = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        };
        for (qsizetype i = 0; i < text.size();) {
            if (!isWord(text[i])) {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < text.size() && isWord(text[j])) ++j;
            const QByteArray word = text.mid(i, j - i);
            i = j;
            if (word.size() < minimum || !word.startsWith(pre) || !word.endsWith(suf)) continue;
            // A word holds ASCII letters, digits and underscores only, so Latin-1 decoding is
            // exact.
            const QString w = QString::fromLatin1(word);
            if (have.contains(w)) continue;
            have.insert(w);
            list.append(w);
        }
    }
}

}  // namespace ProjectCodeScan
