/*
 * Checks the line diff and the git gutter's text helpers against fixed answers. Script turns the
 * operations of DiffLines into a short string, so that each edit case compares as one line of
 * text; larger inputs are judged by rebuilding both sides or through CountChanges. The gutter test
 * covers how bytes become lines and how far LooksBinary reads.
 */
#include "editor/uGitGutter.h"
#include "editor/uTextDiff.h"

#include <gtest/gtest.h>

namespace {
// Each operation prints as kind:indexA:indexB, with kind 0 for a line kept, 1 deleted and 2
// inserted. The side without the line has -1, so b replaced by x in a,b,c gives 1:1:-1 2:-1:1.
QString Script(const QStringList& a, const QStringList& b) {
    QString out;
    for (const TLineDiffOp& op : uTextDiff::DiffLines(a, b))
        out += QString("%1:%2:%3 ").arg(op.Kind).arg(op.IndexA).arg(op.IndexB);
    return out.trimmed();
}
}  // namespace

TEST(TextDiff, EditScripts) {
    struct Case {
        QStringList a, b;
        QString script;
    } cases[] = {
        {{"a", "b"}, {"a", "b"}, "0:0:0 0:1:1"},
        {{}, {"x", "y"}, "2:-1:0 2:-1:1"},
        {{"x", "y"}, {}, "1:0:-1 1:1:-1"},
        {{"a", "b", "c"}, {"a", "x", "c"}, "0:0:0 1:1:-1 2:-1:1 0:2:2"},
        {{"a", "b", "c"}, {"a", "b", "c", "d"}, "0:0:0 0:1:1 0:2:2 2:-1:3"},
        {{"a", "b", "c"}, {"a", "c"}, "0:0:0 1:1:-1 0:2:1"},
        // Interleaved changes in the middle: deletes come first in each run.
        {{"a", "p", "q", "z"}, {"a", "r", "p", "s", "z"}, "0:0:0 2:-1:1 0:1:2 1:2:-1 2:-1:3 0:3:4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Script(c.a, c.b), c.script) << c.a.join(",").toStdString() << " -> " << c.b.join(",").toStdString();
    }
    // Whatever the search finds, the script rebuilds both sides.
    const QStringList a = {"1", "2", "3", "4", "5", "2"}, b = {"4", "3", "2", "9", "1"};
    QStringList left, right;
    for (const TLineDiffOp& op : uTextDiff::DiffLines(a, b)) {
        if (op.Kind != 2) left << a[op.IndexA];
        if (op.Kind != 1) right << b[op.IndexB];
    }
    EXPECT_EQ(left, a);
    EXPECT_EQ(right, b);
}

TEST(TextDiff, PastTheEditLimitTheMiddleIsReplacedWhole) {
    QStringList a, b;
    for (int i = 0; i < 2000; ++i) {
        a << "old" + QString::number(i);
        b << "new" + QString::number(i);
    }
    a.prepend("same");
    b.prepend("same");
    const TLineDiffScript script = uTextDiff::DiffLines(a, b);
    int inserted = 0, deleted = 0;
    uTextDiff::CountChanges(script, inserted, deleted);
    EXPECT_EQ(inserted, 2000);
    EXPECT_EQ(deleted, 2000);
    // Entry 0 is the shared line and entries 1 to 2000 are the deletes, so the first insert stands
    // at 2001.
    EXPECT_EQ(script[1].Kind, 1);
    EXPECT_EQ(script[2001].Kind, 2);
}

TEST(GitGutterText, SplitAndBinary) {
    struct Case {
        QByteArray text;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\xEF\xBB\xBFx\ry", {"x", "y"}},
        {"", {}},
        {"\n", {""}},
    };
    for (const Case& c : cases) {
        // Starts filled, so that a split which only appended would fail, for the empty text too.
        QStringList lines{"stale"};
        uGitGutter::SplitTextIntoLines(c.text, lines);
        EXPECT_EQ(lines, c.lines);
    }
    // Only the first 8000 bytes count: a zero byte at index 8000 goes unnoticed, one at 7999 makes
    // the text binary.
    QByteArray late(8001, 'x');
    late[8000] = '\0';
    EXPECT_FALSE(uGitGutter::LooksBinary(late));
    late[7999] = '\0';
    EXPECT_TRUE(uGitGutter::LooksBinary(late));
}
