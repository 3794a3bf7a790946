/*
 * Takes one snapshot of process ids and their parents, then grows a set from the given pid until a
 * pass over the snapshot adds nobody.
 */
#include "ai/uMcpProcesses.h"

#include <QDir>
#include <QFile>

#include <utility>
#include <vector>

QSet<std::int64_t> McpProcessTree(std::int64_t pid) {
    // One snapshot of (pid, parent) pairs, as many as the table holds.
    std::vector<std::pair<std::int64_t, std::int64_t>> table;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (table.size() >= 4096) break;
        bool ok = false;
        const std::int64_t id = entry.toLongLong(&ok);
        if (!ok) continue;
        QFile stat("/proc/" + entry + "/stat");
        // A process may have ended since the folder was listed; it is left out.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // The name may hold blanks and parentheses: the fields follow the last ')'.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0) continue;
        // After ") " come the state and then the parent's id, so fields[1] is the parent.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 2) continue;
        table.push_back({id, fields[1].toLongLong()});
    }
    QSet<std::int64_t> set{pid};
    // A child can stand before its parent in the table: with (30, 20), (20, 10) and pid 10, the
    // first pass adds 20 and the second adds 30.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [id, parent] : table)
            if (set.contains(parent) && !set.contains(id)) {
                set.insert(id);
                grew = true;
            }
    }
    return set;
}
