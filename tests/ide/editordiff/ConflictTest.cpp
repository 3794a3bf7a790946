// Change marks from edit scripts, and merge-conflict blocks: finding them,
// the kind of every line, and the lines that keep one side or both.
#include "editor/uTextDiff.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// "." unchanged, "+" added, "~" modified; "^" deleted above, "_" below.
QString Marks(const QStringList& a, const QStringList& b) {
    QString out;
    // One token comes out per line of b, the new text. A deleted line has no token of its own and
    // shows up as a flag on a neighbour that remains.
    for (const TLineChangeMark& m : uTextDiff::BuildLineMarks(uTextDiff::DiffLines(a, b), int(b.size()))) {
        out += m.Kind == 1 ? "+" : m.Kind == 2 ? "~" : ".";
        if (m.DeletedAbove) out += "^";
        if (m.DeletedBelow) out += "_";
        out += " ";
    }
    return out.trimmed();
}

// Gives one digit per line, so a whole file's kinds read as a short string. Without any block the
// result is empty, not a row of zeros.
QString Kinds(const QStringList& lines) {
    QString out;
    for (std::int32_t k : uTextDiff::ConflictLineKinds(uTextDiff::FindConflictBlocks(lines), int(lines.size())))
        out += QString::number(k);
    return out;
}
}  // namespace

TEST(LineMarks, FromScripts) {
    // A deletion is flagged on the line after it, and on the line before it just when nothing
    // follows, as in "._". Changed runs are paired from the top: p, q against x, y, w gives two
    // modified lines and one added. When the old run is longer, its surplus lines leave no flag.
    struct Case {
        QStringList a, b;
        QString marks;
    } cases[] = {
        {{"a", "b"}, {"a", "b"}, ". ."},
        {{"a", "b", "c"}, {"a", "x", "c"}, ". ~ ."},
        {{"a", "b", "c"}, {"a", "b", "c", "d"}, ". . . +"},
        {{"a", "b", "c"}, {"a", "c"}, ". .^"},
        {{"a", "b"}, {"a"}, "._"},
        {{"a", "b"}, {"b"}, ".^"},            // the first line deleted
        {{"a", "p", "q", "z"}, {"a", "x", "y", "w", "z"}, ". ~ ~ + ."},   // two lines by three
        {{"a", "p", "q", "r", "z"}, {"a", "x", "z"}, ". ~ ."},            // three by one: no triangle
        {{}, {"x", "y"}, "+ +"},
        {{"x"}, {}, ""},                     // no lines to mark
    };
    for (const Case& c : cases)
        EXPECT_EQ(Marks(c.a, c.b), c.marks) << c.a.join(",").toStdString() << " -> " << c.b.join(",").toStdString();
}

TEST(LineMarks, PastTheEditLimitEveryMiddleLineIsModifiedOrAdded) {
    QStringList a, b;
    // The comma joins both appends into the loop's single statement. The two lists have no line in
    // common, so no unchanged line can split the change into smaller parts.
    for (int i = 0; i < 2000; ++i) a << QString("old %1").arg(i), b << QString("new %1").arg(i);
    b << "extra";
    const auto marks = uTextDiff::BuildLineMarks(uTextDiff::DiffLines(a, b), int(b.size()));
    ASSERT_EQ(marks.size(), 2001u);
    // The 2000 old lines pair off with the first 2000 new ones, and "extra" is left without a
    // partner, so it alone counts as added.
    EXPECT_EQ(std::count_if(marks.begin(), marks.end(), [](const TLineChangeMark& m) { return m.Kind == 2; }), 2000);
    EXPECT_EQ(marks.back().Kind, 1);
}

TEST(ConflictBlocks, Markers) {
    // A marker is exactly seven equal characters. With spaceAfter set, the line must end there or
    // go on with a space, after which a name may follow. Without it, nothing but blanks may
    // follow, so "======= x" is ordinary text.
    struct Case {
        const char* line;
        char ch;
        bool spaceAfter, marker;
    } cases[] = {
        {"<<<<<<<", '<', true, true},          {"<<<<<<< HEAD", '<', true, true},
        {"<<<<<<<<", '<', true, false},        {"<<<<<<<x", '<', true, false},
        {"=======", '=', false, true},         {"=======  \t", '=', false, true},
        {"======= x", '=', false, false},      {"======", '=', false, false},
        {">>>>>>> feature/x", '>', true, true}, {"||||||| base", '|', true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uTextDiff::IsConflictMarker(c.line, c.ch, c.spaceAfter), c.marker) << c.line;
}

TEST(ConflictBlocks, FindingAndKinds) {
    // The digits read: 0 outside a block, 1 start marker, 2 my lines, 3 base marker, 4 base lines,
    // 5 separator, 6 their lines, 7 end marker. In the unfinished case the second start marker
    // discards the first block, so its two lines fall back to 0 and the rest reads 157. An end
    // marker met before the separator counts as one of my lines, hence the 2 in "1257".
    struct Case {
        const char* name;
        QStringList lines;
        QString kinds;   // one digit per line; empty: no block
    } cases[] = {
        {"names after the markers", {"x", "<<<<<<< HEAD", "a", "b", "=======", "c", "d", ">>>>>>> topic", "y"}, "012256670"},
        {"blanks after the separator", {"<<<<<<< HEAD", "a", "=======  ", "c", ">>>>>>> t"}, "12567"},
        {"a base section", {"<<<<<<< HEAD", "a", "||||||| base", "o", "=======", "c", ">>>>>>> t"}, "1234567"},
        {"eight < are no marker", {"<<<<<<<< HEAD", "a", "=======", "c", ">>>>>>> t"}, ""},
        {"no end marker", {"<<<<<<< HEAD", "a", "=======", "c"}, ""},
        {"an end before the separator is ignored", {"<<<<<<< H", ">>>>>>> t", "=======", ">>>>>>> t"}, "1257"},
        {"two blocks", {"<<<<<<< H", "=======", ">>>>>>> t", "z", "<<<<<<< H", "a", "=======", ">>>>>>> t"}, "15701257"},
        {"an unfinished block is dropped by the next", {"<<<<<<< H", "a", "<<<<<<< H", "=======", ">>>>>>> t"},
         "00157"},
    };
    for (const Case& c : cases) EXPECT_EQ(Kinds(c.lines), c.kinds) << c.name;
}

TEST(ConflictBlocks, Replacements) {
    const QStringList lines{"<<<<<<< HEAD", "mine 1", "mine 2", "||||||| base", "old", "=======", "theirs", ">>>>>>> t"};
    const auto blocks = uTextDiff::FindConflictBlocks(lines);
    ASSERT_EQ(blocks.size(), 1u);
    // The marker lines belong to the block, so the first and last index, 0 and 7, both find it.
    // Index 8 is one past the end and gives -1.
    EXPECT_EQ(uTextDiff::FindConflictAt(blocks, 0), 0);
    EXPECT_EQ(uTextDiff::FindConflictAt(blocks, 7), 0);
    EXPECT_EQ(uTextDiff::FindConflictAt(blocks, 8), -1);
    struct Case {
        int choice;
        QStringList expected;
    } cases[] = {
        {uTextDiff::ccMine, {"mine 1", "mine 2"}},
        {uTextDiff::ccTheirs, {"theirs"}},
        {uTextDiff::ccBoth, {"mine 1", "mine 2", "theirs"}},
    };
    // The list starts with a stray entry and is reused for each choice, so the test fails if
    // ConflictReplacement appends without clearing it first. "old", the base line, appears in none
    // of the results, not even when both sides are kept.
    QStringList target{"left over"};
    for (const Case& c : cases) {
        uTextDiff::ConflictReplacement(lines, blocks[0], c.choice, target);
        EXPECT_EQ(target, c.expected) << c.choice;
    }
}
