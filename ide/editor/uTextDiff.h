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

// The change of one line of the new text against the old.
struct TLineChangeMark {
    std::int32_t Kind = 0;       // 0 unchanged, 1 added, 2 modified
    bool DeletedAbove = false;   // old lines were removed just above
    bool DeletedBelow = false;   // just below (the last line only)
};

// A merge-conflict block: 0-based lines of its markers.
struct TConflictBlock {
    std::int32_t StartLine = -1;      // <<<<<<<
    std::int32_t BaseLine = -1;       // |||||||, -1 without a base section
    std::int32_t SeparatorLine = -1;  // =======
    std::int32_t EndLine = -1;        // >>>>>>>
};

// What each line of a text is to its conflict blocks.
enum TConflictLineKind : std::int32_t {
    clkNone = 0, clkStart, clkOurs, clkBaseMarker, clkBase, clkSeparator, clkTheirs, clkEnd
};

namespace uTextDiff {
// Lines compare as exact strings. Inside every run of changes all deletes
// come before all inserts. Past 1500 edits the middle is given as deleted
// and inserted whole.
TLineDiffScript DiffLines(const QStringList& oldLines, const QStringList& newLines);
void CountChanges(const TLineDiffScript& script, int& inserted, int& deleted);
// One mark per new line: inside a run of changes the first inserts pair with
// the deletes (modified), the rest are added; a run of deletes alone marks
// the line after it, or the last line when it ends the text.
std::vector<TLineChangeMark> BuildLineMarks(const TLineDiffScript& script, int lineCount);

// Seven ch bytes starting the line; then a space (spaceAfter) or only blanks.
bool IsConflictMarker(const QString& line, QChar ch, bool spaceAfter);
// Complete blocks in order; an unfinished one and stray markers are ignored.
std::vector<TConflictBlock> FindConflictBlocks(const QStringList& lines);
// Empty when there are no blocks, else one kind per line.
std::vector<std::int32_t> ConflictLineKinds(const std::vector<TConflictBlock>& blocks, int lineCount);
int FindConflictAt(const std::vector<TConflictBlock>& blocks, int line);
enum TConflictChoice { ccMine = 0, ccTheirs = 1, ccBoth = 2 };
// The lines kept: ours, theirs, or ours then theirs; never a marker or the base.
void ConflictReplacement(const QStringList& lines, const TConflictBlock& block, int choice, QStringList& target);
}  // namespace uTextDiff
