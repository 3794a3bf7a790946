/*
 * Turns two lists of lines into an edit script, derives line marks and change counts from it, and
 * separately finds, classifies and resolves merge-conflict blocks. DiffLines maps lines to integer
 * ids, strips the equal ends, hands the middle to Myers and regroups each run of changes as
 * deletes before inserts, an order BuildLineMarks relies on. FindConflictBlocks yields the blocks
 * the other conflict functions take, so they must be given blocks of the same text as their lines.
 * Nothing is kept between calls.
 */
#include "editor/uTextDiff.h"

#include <QHash>
#include <algorithm>

namespace uTextDiff {

namespace {
// Row d of the trace holds 2d + 1 ints, so rows 0 to 1500 take at most 1501 * 1501 = 2253001 ints;
// memory grows with the square of this limit.
constexpr int MaxEdits = 1500;

// The greedy shortest edit script between a[0, n) and b[0, m), appended to
// out in text order with offset added to both indexes; false past MaxEdits.
bool Myers(const std::int32_t* a, int n, const std::int32_t* b, int m, int offset, TLineDiffScript& out) {
    const int maxD = std::min(n + m, MaxEdits);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= maxD && found < 0; ++d) {
        // v[k + d] is the furthest x reached on diagonal k = x - y with d edits. Rows are kept
        // rather than overwritten because the walk back reads them.
        std::vector<int> v(size_t(2 * d + 1));
        const std::vector<int>* prev = d > 0 ? &trace.back() : nullptr;
        auto at = [&](int k) { return (*prev)[size_t(k + d - 1)]; };
        for (int k = -d; k <= d; k += 2) {
            // Diagonal k is entered from k + 1 by an insert (x stays) or from k - 1 by a delete (x
            // grows by one), whichever starts at the larger x; a tie takes the delete.
            int x;
            if (d == 0) x = 0;
            else if (k == -d || (k != d && at(k - 1) < at(k + 1))) x = at(k + 1);
            else x = at(k - 1) + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) ++x, ++y;
            v[size_t(k + d)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        trace.push_back(std::move(v));
    }
    // out is still untouched here, so DiffLines can append the whole middle itself.
    if (found < 0) return false;
    TLineDiffScript reversed;
    int x = n, y = m;
    // Walks back from (n, m) and must repeat the forward choice of diagonal exactly, tie included,
    // or it leaves the recorded path. For a = 1 2 and b = 2 3, found is 2 and the ops come out as
    // insert b[1], equal a[1] b[0], delete a[0], and are then reversed.
    for (int d = found; d >= 1; --d) {
        const std::vector<int>& prev = trace[size_t(d - 1)];
        auto at = [&](int k) { return prev[size_t(k + d - 1)]; };
        const int k = x - y;
        const int prevK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const int prevX = at(prevK), prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x, --y;
            reversed.push_back({0, x + offset, y + offset});
        }
        if (x == prevX) {
            --y;
            reversed.push_back({2, -1, y + offset});
        } else {
            --x;
            reversed.push_back({1, x + offset, -1});
        }
    }
    // With no edits left, the rest is the run of equal lines that began at (0, 0).
    while (x > 0 && y > 0) {
        --x, --y;
        reversed.push_back({0, x + offset, y + offset});
    }
    out.insert(out.end(), reversed.rbegin(), reversed.rend());
    return true;
}
}  // namespace

TLineDiffScript DiffLines(const QStringList& oldLines, const QStringList& newLines) {
    QHash<QString, std::int32_t> ids;
    // First appearance gives the next id; the old list first.
    std::vector<std::int32_t> a, b;
    for (const QString& l : oldLines) {
        auto it = ids.constFind(l);
        // The size is read before the insert, so ids count up from 0: old lines A B A become 0 1
        // 0, then new lines B C become 1 2.
        a.push_back(it != ids.constEnd() ? *it : *ids.insert(l, std::int32_t(ids.size())));
    }
    for (const QString& l : newLines) {
        auto it = ids.constFind(l);
        b.push_back(it != ids.constEnd() ? *it : *ids.insert(l, std::int32_t(ids.size())));
    }
    const int nA = int(a.size()), nB = int(b.size());
    int prefix = 0;
    while (prefix < nA && prefix < nB && a[size_t(prefix)] == b[size_t(prefix)]) ++prefix;
    int suffix = 0;
    // Stopping at the prefix keeps a line from being matched twice: x x against x x x gives prefix
    // 2 and suffix 0, which leaves one insert at index 2.
    while (suffix < nA - prefix && suffix < nB - prefix && a[size_t(nA - 1 - suffix)] == b[size_t(nB - 1 - suffix)])
        ++suffix;
    TLineDiffScript script;
    script.reserve(size_t(nA + nB));
    for (int i = 0; i < prefix; ++i) script.push_back({0, i, i});
    const int n = nA - prefix - suffix, m = nB - prefix - suffix;
    // Both lists share the prefix length, so one offset serves both sides.
    if (!(n > 0 && m > 0 && Myers(a.data() + prefix, n, b.data() + prefix, m, prefix, script))) {
        // Reached when one side of the middle is empty or when Myers gave up.
        for (int i = 0; i < n; ++i) script.push_back({1, prefix + i, -1});
        for (int j = 0; j < m; ++j) script.push_back({2, -1, prefix + j});
    }
    for (int i = 0; i < suffix; ++i) script.push_back({0, nA - suffix + i, nB - suffix + i});
    // Every run of changes: deletes first, then inserts, each in order.
    for (size_t i = 0; i < script.size();) {
        if (script[i].Kind == 0) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < script.size() && script[j].Kind != 0) ++j;
        // Myers can mix deletes and inserts within a run. Moving them is harmless to the indexes,
        // since a delete refers to the old list alone and an insert to the new one.
        std::stable_partition(script.begin() + std::ptrdiff_t(i), script.begin() + std::ptrdiff_t(j),
                              [](const TLineDiffOp& op) { return op.Kind == 1; });
        i = j;
    }
    return script;
}

void CountChanges(const TLineDiffScript& script, int& inserted, int& deleted) {
    inserted = deleted = 0;
    for (const TLineDiffOp& op : script) {
        if (op.Kind == 2) ++inserted;
        else if (op.Kind == 1) ++deleted;
    }
}

std::vector<TLineChangeMark> BuildLineMarks(const TLineDiffScript& script, int lineCount) {
    std::vector<TLineChangeMark> marks(size_t(std::max(lineCount, 0)));
    for (size_t i = 0; i < script.size();) {
        if (script[i].Kind == 0) {
            ++i;
            continue;
        }
        size_t j = i;
        int deletes = 0, inserts = 0;
        for (; j < script.size() && script[j].Kind != 0; ++j) {
            if (script[j].Kind == 1) {
                ++deletes;
                continue;
            }
            ++inserts;
            const int line = script[j].IndexB;
            if (line < 0 || line >= lineCount) continue;
            // Compares the counts so far, which works because the deletes came first: 2 deletes
            // followed by 3 inserts mark the lines modified, modified, added.
            marks[size_t(line)].Kind = inserts <= deletes ? 2 : 1;
        }
        if (inserts == 0 && lineCount > 0) {
            const int after = j < script.size() ? script[j].IndexB : -1;
            if (after >= 0 && after < lineCount) marks[size_t(after)].DeletedAbove = true;
            else if (j >= script.size()) marks[size_t(lineCount - 1)].DeletedBelow = true;
        }
        i = j;
    }
    return marks;
}

bool IsConflictMarker(const QString& line, QChar ch, bool spaceAfter) {
    if (line.size() < 7) return false;
    for (int i = 0; i < 7; ++i)
        if (line[i] != ch) return false;
    if (line.size() == 7) return true;
    // An eighth ch is refused here and by the loop below, so a longer row of the same character is
    // no marker.
    if (spaceAfter) return line[7] == ' ';
    for (int i = 7; i < line.size(); ++i)
        if (line[i].unicode() >= 33) return false;
    return true;
}

std::vector<TConflictBlock> FindConflictBlocks(const QStringList& lines) {
    std::vector<TConflictBlock> blocks;
    int start = -1, base = -1, separator = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.size() < 7) continue;
        const QChar c = line[0];
        if (c != '<' && c != '=' && c != '>' && c != '|') continue;
        if (IsConflictMarker(line, '<', true)) {
            // A second start marker drops the unfinished block before it.
            start = i, base = -1, separator = -1;
        } else if (start < 0) {
            continue;
        } else if (separator < 0 && base < 0 && IsConflictMarker(line, '|', true)) {
            base = i;
        } else if (separator < 0 && IsConflictMarker(line, '=', false)) {
            separator = i;
        } else if (separator >= 0 && IsConflictMarker(line, '>', true)) {
            // The conditions above guarantee start < base (if any) < separator < end, and blocks
            // that do not overlap.
            blocks.push_back({start, base, separator, i});
            start = base = separator = -1;
        }
    }
    return blocks;
}

std::vector<std::int32_t> ConflictLineKinds(const std::vector<TConflictBlock>& blocks, int lineCount) {
    if (blocks.empty()) return {};
    std::vector<std::int32_t> kinds(size_t(std::max(lineCount, 0)), clkNone);
    auto fill = [&](int from, int to, std::int32_t kind) {
        for (int l = from; l < to; ++l) kinds[size_t(l)] = kind;
    };
    for (const TConflictBlock& b : blocks) {
        // A block reaching past the text is skipped whole, which keeps the unchecked writes below
        // in range. Block {2, -1, 5, 8} gives start at 2, ours at 3 and 4, separator at 5, theirs
        // at 6 and 7, end at 8.
        if (b.EndLine >= lineCount) continue;
        const int oursEnd = b.BaseLine >= 0 ? b.BaseLine : b.SeparatorLine;
        kinds[size_t(b.StartLine)] = clkStart;
        fill(b.StartLine + 1, oursEnd, clkOurs);
        if (b.BaseLine >= 0) {
            kinds[size_t(b.BaseLine)] = clkBaseMarker;
            fill(b.BaseLine + 1, b.SeparatorLine, clkBase);
        }
        kinds[size_t(b.SeparatorLine)] = clkSeparator;
        fill(b.SeparatorLine + 1, b.EndLine, clkTheirs);
        kinds[size_t(b.EndLine)] = clkEnd;
    }
    return kinds;
}

int FindConflictAt(const std::vector<TConflictBlock>& blocks, int line) {
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].StartLine <= line && line <= blocks[i].EndLine) return int(i);
    return -1;
}

void ConflictReplacement(const QStringList& lines, const TConflictBlock& block, int choice, QStringList& target) {
    // Cleared before lines is read, so target and lines must be different lists.
    target.clear();
    const int oursEnd = block.BaseLine >= 0 ? block.BaseLine : block.SeparatorLine;
    if (choice == ccMine || choice == ccBoth)
        for (int l = block.StartLine + 1; l < oursEnd && l < lines.size(); ++l) target << lines[l];
    if (choice == ccTheirs || choice == ccBoth)
        for (int l = block.SeparatorLine + 1; l < block.EndLine && l < lines.size(); ++l) target << lines[l];
}

}  // namespace uTextDiff
