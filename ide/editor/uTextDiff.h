// Line diffs over lists of text lines: an edit script of equal, delete and
// insert operations, with the common prefix and suffix stripped and the
// middle compared by a bounded shortest-edit search on line ids.
#pragma once

#include <QStringList>
#include <cstdint>
#include <vector>

struct TLineDiffOp {
    std::int32_t Kind = 0;     // 0 equal, 1 delete, 2 insert
    std::int32_t IndexA = -1;  // 0-based line of the old list, -1 for an insert
    std::int32_t IndexB = -1;  // 0-based line of the new list, -1 for a delete
};

using TLineDiffScript = std::vector<TLineDiffOp>;

namespace uTextDiff {
// Lines compare as exact strings. Inside every run of changes all deletes
// come before all inserts. Past 1500 edits the middle is given as deleted
// and inserted whole.
TLineDiffScript DiffLines(const QStringList& oldLines, const QStringList& newLines);
void CountChanges(const TLineDiffScript& script, int& inserted, int& deleted);
}  // namespace uTextDiff
