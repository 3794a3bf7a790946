// A quick, purely textual view of the project's sources for the code
// generators: which source files exist, and which identifiers of a given
// shape the user's code mentions (comments and strings included).
#pragma once

#include <QString>
#include <QStringList>

class TProjectManager;

namespace ProjectCodeScan {
// The full paths of the project's code nodes whose files exist, then of every
// other .kvo file under Code/ (any letter case of the extension), each once.
// A folder walk does not follow symbolic links to folders.
void ListProjectCodeFiles(const TProjectManager* project, QStringList& list);
// Every distinct word of the project's sources that starts with prefix and
// ends with suffix and is longer than both together; a file that cannot be
// read is skipped.
void CollectAffixedIdentifiers(const TProjectManager* project, const QString& prefix, const QString& suffix,
                               const QString& skipFileName, QStringList& list);
}  // namespace ProjectCodeScan
