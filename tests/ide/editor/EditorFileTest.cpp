// The tab's file: bytes, line breaks, stamps, and a save that never leaves a
// half-written file; the navigation history.
#include "../FullDisk.h"
#include "editor/uEditorFile.h"
#include "editor/uNavigationHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(EditorFile, SplitsTheMarkAndFindsTheFirstBreak) {
    struct {
        QByteArray Bytes, Bom, Break;
    } cases[] = {
        {"a\r\nb\nc", "", "\r\n"},
        {"a\nb\r\n", "", "\n"},
        {"\xEF\xBB\xBFx\r\n", "\xEF\xBB\xBF", "\r\n"},
        {"no break", "", "\n"},
        {"a\rb", "", "\r"},
        {"", "", "\n"},
    };
    for (const auto& c : cases) {
        const TEditorFileText t = SplitFileBytes(c.Bytes);
        EXPECT_EQ(t.Bom, c.Bom);
        EXPECT_EQ(t.Bom + t.Bytes, c.Bytes);
        EXPECT_EQ(t.LineBreak, c.Break) << c.Bytes.constData();
    }
}

TEST(EditorFile, StampsSeeASecondWriteOfTheSameSecond) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.kvo");
    EXPECT_FALSE(ReadFileStamp(path).Known());
    writeAll(path, "one");
    const TFileStamp first = ReadFileStamp(path);
    EXPECT_TRUE(first.Known());
    EXPECT_EQ(first.Size, 3);
    writeAll(path, "three");
    EXPECT_NE(ReadFileStamp(path), first);
}

TEST(EditorFile, FailedSavesLeaveTheOldBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.kvo");
    writeAll(path, "old bytes\n");
    QString error;

    // A disk that fills halfway through the new bytes.
    {
        TFullDisk full(8);
        EXPECT_FALSE(WriteEditorFile(path, "new bytes, longer\n", error));
    }
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(readAll(path), "old bytes\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.kvo"});

    if (geteuid() != 0) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        error.clear();
        EXPECT_FALSE(WriteEditorFile(path, "x", error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(path), "old bytes\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    error.clear();
    EXPECT_FALSE(WriteEditorFile(dir.filePath("gone/b.kvo"), "x", error));
    EXPECT_FALSE(error.isEmpty());

    // A good save keeps the file's mode.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(WriteEditorFile(path, "new\n", error));
    EXPECT_EQ(readAll(path), "new\n");
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ExeOwner);
}

TEST(EditorFile, ASaveThroughALinkWritesTheFileItNames) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.kvo"), link = dir.filePath("link.kvo");
    writeAll(real, "old\n");
    ASSERT_TRUE(QFile::link(real, link));
    QString error;
    ASSERT_TRUE(WriteEditorFile(link, "new\n", error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), "new\n");
}

// A tab opens a regular file only, read up to the bound: a FIFO, a link to
// /dev/zero and a sparse file of 1 GiB are refused at once, with the reason.
TEST(EditorFile, OnlyBoundedRegularFilesAreRead) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.kvo"), zero = dir.filePath("zero.kvo"), sparse = dir.filePath("big.kvo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }
    struct Case {
        QString path, error, problem;
    };
    for (const Case& c : {Case{fifo, "it is not a regular file", fifo + " is not a regular file"},
                          Case{zero, "it is not a regular file", zero + " is not a regular file"},
                          Case{sparse, "the file is larger than 64 MiB", ""},
                          Case{dir.filePath("none.kvo"), "No such file or directory",
                               "File not found: " + dir.filePath("none.kvo")}}) {
        TEditorFileText text;
        QString error;
        EXPECT_FALSE(ReadEditorFile(c.path, text, error)) << c.path.toStdString();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(EditorFileProblem(c.path), c.problem);
    }
}

TEST(NavigationHistory, DropsForwardEntriesAndTheOldest) {
    TNavigationHistory h;
    EXPECT_TRUE(h.Push({1, 1, 10}));
    EXPECT_FALSE(h.Push({1, 5, 10}));   // same node and line
    EXPECT_TRUE(h.Push({1, 1, 40}));
    EXPECT_TRUE(h.Push({2, 1, 1}));
    ASSERT_NE(h.Back(), nullptr);
    EXPECT_EQ(h.Back()->Line, 10);
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_TRUE(h.CanGoForward());
    EXPECT_TRUE(h.Push({3, 1, 7}));     // drops (1,40) and (2,1)
    EXPECT_EQ(h.Count(), 2);
    EXPECT_FALSE(h.CanGoForward());

    h.Clear();
    for (int i = 1; i <= 101; ++i) h.Push({1, 1, i * 100});
    EXPECT_EQ(h.Count(), TNavigationHistory::MaxEntries);
    EXPECT_EQ(h.At(0).Line, 200);
    EXPECT_EQ(h.Index(), 99);
}

}  // namespace
