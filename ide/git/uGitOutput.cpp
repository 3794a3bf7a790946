// What git prints, read: status, branches, name-status, history lines,
// unmerged stages and conflict marks, and the secrets masked in its messages.
// Nothing here runs git: the readers take its output as bytes.
#include "git/uGitManager.h"

#include <QRegularExpression>

namespace uGitManager {

// An item ends at a NUL or at the end of the text, so "a\0b" and "a\0b\0" both give a and b. Two
// NULs in a row give an empty item, which the parsers below skip where they expect a new entry.
// Whatever items held before is lost.
void SplitNulSeparated(const QByteArray& text, QStringList& items) {
    items.clear();
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\0', start);
        if (end < 0) end = text.size();
        items << QString::fromUtf8(text.constData() + start, end - start);
        start = end + 1;
    }
}

QByteArray NulJoined(const QStringList& paths) {
    QByteArray bytes;
    for (const QString& p : paths) bytes += p.toUtf8() + '\0';
    return bytes;
}

QString MaskSecrets(const QString& text) {
    static const QRegularExpression credentials(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^/\s:@]*):[^@\s/]*@)");
    if (!text.contains("://")) return text;
    QString masked = text;
    masked.replace(credentials, "\\1:***@");
    return masked;
}

// Serves both columns of the status output and the letters of name-status. The blank git prints
// for a column without a change falls to the default, fsUnmodified.
TGitFileStatus StatusFromLetter(QChar letter) {
    switch (letter.unicode()) {
    case 'M': return fsModified;
    case 'A': return fsAdded;
    case 'D': return fsDeleted;
    case 'R': return fsRenamed;
    case 'C': return fsCopied;
    case 'U': return fsUpdatedButUnmerged;
    case '?': return fsUntracked;
    case '!': return fsIgnored;
    default: return fsUnmodified;
    }
}

QString GitFileStatusText(TGitFileStatus status) {
    switch (status) {
    case fsUnmodified: return "Unmodified";
    case fsModified: return "Modified";
    case fsAdded: return "Staged";
    case fsDeleted: return "Deleted";
    case fsRenamed: return "Renamed";
    case fsCopied: return "Copied";
    case fsUpdatedButUnmerged: return "Conflict";
    case fsUntracked: return "Untracked";
    case fsIgnored: return "Ignored";
    }
    return {};
}

QString GitFileStatusName(TGitFileStatus status) {
    // Indexed by the enumeration's value, so the order here must follow TGitFileStatus exactly; a
    // status added there needs its name at the same position.
    static const char* names[] = {"fsUnmodified", "fsModified", "fsAdded", "fsDeleted", "fsRenamed",
                                  "fsCopied", "fsUpdatedButUnmerged", "fsUntracked", "fsIgnored"};
    return status >= fsUnmodified && status <= fsIgnored ? names[status] : "";
}

// Reads items of the form "XY path", X for the index and Y for the work tree. A rename takes two
// items, the new path first: "R  b.txt" then "a.txt" gives Path b.txt and OldPath a.txt.
std::vector<TGitStatusEntry> ParseStatusPorcelain(const QByteArray& text) {
    QStringList items;
    SplitNulSeparated(text, items);
    std::vector<TGitStatusEntry> entries;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
        // Two letters, a blank and at least one character of path make four.
        if (item.size() < 4) continue;
        TGitStatusEntry e;
        const QChar x = item[0], y = item[1];
        e.IndexStatus = StatusFromLetter(x);
        e.WorkTreeStatus = StatusFromLetter(y);
        e.Path = item.mid(3);
        // Git writes a conflict as any pair with a U, or as AA or DD. Both sides get the same
        // status, which lets IsConflict look at the index side alone.
        if (x == 'U' || y == 'U' || (x == 'A' && y == 'A') || (x == 'D' && y == 'D')) {
            e.IndexStatus = e.WorkTreeStatus = fsUpdatedButUnmerged;
        } else if ((x == 'R' || x == 'C' || y == 'R' || y == 'C') && i + 1 < items.size()) {
            // Stepping i past the old path keeps it from being read as an entry of its own.
            e.OldPath = items[++i];
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<TGitBranch> ParseBranchList(const QStringList& lines) {
    std::vector<TGitBranch> branches;
    for (const QString& line : lines) {
        // Skips pointer lines such as "remotes/origin/HEAD -> origin/main", which name no branch
        // of their own.
        if (line.isEmpty() || line.contains("HEAD ->")) continue;
        TGitBranch b;
        if (line.startsWith("* ")) {
            b.IsCurrent = true;
            b.Name = line.mid(2).trimmed();
        } else {
            b.Name = line.trimmed();
        }
        b.IsRemote = b.Name.startsWith("remotes/");
        b.DisplayName = b.IsRemote ? QString(b.Name).remove("remotes/") : b.Name;
        branches.push_back(std::move(b));
    }
    return branches;
}

std::vector<TGitBranch> ParseBranchRefs(const QByteArray& text, const QString& current) {
    std::vector<TGitBranch> branches;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype nul = line.indexOf('\0');
        const QString ref = QString::fromUtf8(nul < 0 ? line : line.left(nul));
        // A symref after the NUL marks a pointer; an ordinary ref has nothing there.
        const bool symbolic = nul >= 0 && nul + 1 < line.size();
        TGitBranch b;
        if (ref.startsWith("refs/heads/")) {
            // 11 is the length of "refs/heads/", as 13 below is that of "refs/remotes/"; slashes
            // inside the branch name stay.
            b.Name = b.DisplayName = ref.mid(11);
            b.IsCurrent = !current.isEmpty() && b.Name == current;
        } else if (ref.startsWith("refs/remotes/")) {
            // A remote's HEAD is a pointer to one of its branches, not a branch.
            if (symbolic) continue;
            b.DisplayName = ref.mid(13);
            b.Name = "remotes/" + b.DisplayName;
            b.IsRemote = true;
        } else {
            continue;
        }
        branches.push_back(std::move(b));
    }
    return branches;
}

// Status and path alternate as items, but a rename or copy has two paths, the old one first, the
// reverse of ParseStatusPorcelain: "R100", "a.txt", "b.txt" gives OldPath a.txt and Path b.txt.
// Only the first letter of the status counts, so the score is ignored. A status with no path after
// it ends the reading.
std::vector<TGitFileChange> ParseNameStatus(const QByteArray& text) {
    QStringList items;
    SplitNulSeparated(text, items);
    std::vector<TGitFileChange> changes;
    qsizetype i = 0;
    while (i < items.size()) {
        const QString head = items[i++].trimmed();
        if (head.isEmpty()) continue;
        if (i >= items.size()) break;
        TGitFileChange c;
        c.Status = StatusFromLetter(head[0]);
        c.Path = items[i++];
        if ((head[0] == 'R' || head[0] == 'C') && i < items.size()) {
            c.OldPath = c.Path;
            c.Path = items[i++];
        }
        changes.push_back(std::move(c));
    }
    return changes;
}

std::vector<TGitHistoryCommitData> ParseHistoryLines(const QStringList& lines) {
    std::vector<TGitHistoryCommitData> commits;
    for (const QString& line : lines) {
        const QStringList parts = line.split(QChar(0x00A6));
        if (parts.size() < 6) continue;
        TGitHistoryCommitData c;
        c.ShortHash = parts[0];
        c.Refs = parts[1].trimmed();
        c.Author = parts[2];
        bool ok = false;
        const qint64 seconds = parts[3].toLongLong(&ok);
        // 25569 is the number of days from 1899-12-30 to the Unix epoch, and 86400 the seconds of
        // a day: 129600 seconds give 25569 + 1.5 = 25570.5. A time that is not a number counts as
        // 0.
        c.Date = 25569.0 + (ok ? seconds : 0) / 86400.0;
        // A root commit has no parents; splitting the empty text would give one empty parent
        // instead of none.
        if (!parts[4].isEmpty()) c.Parents = parts[4].split(' ');
        c.Subject = parts[5];
        commits.push_back(std::move(c));
    }
    return commits;
}

std::vector<int> ParseUnmergedStages(const QByteArray& text) {
    QStringList items;
    SplitNulSeparated(text, items);
    std::vector<int> stages;
    // "<mode> <object> <stage>\t<path>"
    for (const QString& item : items) {
        // Cutting at the tab first keeps blanks in the path out of the fields: "100644 abc 2\tmy
        // file.c" yields stage 2. There is one number per item and no path with it, so the output
        // of several files would run together.
        const qsizetype tab = item.indexOf('\t');
        const QStringList fields = item.left(tab < 0 ? item.size() : tab).split(' ');
        if (fields.size() == 3) stages.push_back(fields[2].toInt());
    }
    return stages;
}

// The blank after the seven signs is part of the mark, so a longer row of signs does not match. A
// line of equals signs alone does not count as a conflict.
bool HasConflictMarks(const QByteArray& text) {
    return text.startsWith("<<<<<<< ") || text.contains("\n<<<<<<< ") || text.contains("\n>>>>>>> ");
}

}  // namespace uGitManager
