/*
 * Exercises the helpers of the IDE shell: names, colours, prompts, baud rates, window placement
 * and, at most length, saving files. The saving tests write real files, nearly all in a temporary
 * folder of their own, then read back the bytes and list the folder to see what was left behind.
 * Writers report failure in different ways, by EIdeError, by an error text or by a plain false,
 * and the tests bring these together where they compare them. The last tests work on live widgets
 * and need a running GUI application with a screen.
 */
#include "../FullDisk.h"
#include "../IdeTestSupport.h"
#include "shell/uProjectCreation.h"
#include "shell/uSettingsManagerIDE.h"
#include "shell/UtilsIDE.h"
#include "shell/widgets/UtilsIDEWidgets.h"

#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(UtilsIDE, IsValidFileName) {
    // The limit of 260 counts UTF-8 bytes, not characters: 130 letters of two bytes each just fit,
    // and 131 make 262 and fail. Device names are refused only as the whole name and in any case,
    // so "nul" and "Aux" fail while "con.txt" passes.
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {"", false},           {"   ", false},         {" \t\r\n", false},     {"a/b", false},
        {"a\\b", false},       {"c:x", false},          {"what?", false},       {"a*b", false},
        {"a|b", false},        {"<a>", false},          {"\"q\"", false},       {"nul", false},
        {"CON", false},        {"Aux", false},          {"prn", false},         {".", false},
        {"..", false},         {QString("a") + QChar(0) + "b", false},           {"null.txt", true},
        {"con.txt", true},     {"COM1", true},          {"name.", true},        {"name ", true},
        {"...", true},         {QString(260, 'a'), true}, {QString(261, 'a'), false},
        {QString(130, QChar(0xE9)), true},              {QString(131, QChar(0xE9)), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name.toStdString();
}

TEST(UtilsIDE, EnsureExtensionIsACaseSensitiveSubstringTest) {
    const struct {
        // The extension may stand anywhere in the name, so "walk.spr.bak" gets nothing added;
        // "WALK.SPR" does not match in case and gets a second one.
        QString in, out;
    } cases[] = {{"walk", "walk.spr"}, {"walk.spr.bak", "walk.spr.bak"}, {"WALK.SPR", "WALK.SPR.spr"}};
    for (const auto& c : cases) {
        QString name = c.in;
        EnsureExtension(name, ".spr");
        EXPECT_EQ(name, c.out);
    }
}

TEST(UtilsIDE, ColourConversionsSwapRedAndBlue) {
    // The outer bytes change places and the middle one stays: 12 34 56 becomes 56 34 12.
    EXPECT_EQ(RGBValueToTColor(0x123456), 0x563412u);
    // The top byte, alpha in a Qt colour, is dropped.
    EXPECT_EQ(RGBValueToTColor(0xFF123456), 0x563412u);
    EXPECT_EQ(TColorToRGBValue(0x563412), 0x123456u);
    EXPECT_EQ(TColorToRGBValue(RGBValueToTColor(0xABCDEF)), 0xABCDEFu);
}

TEST(UtilsIDE, AskSaveChangesText) {
    // A single file is named in the sentence itself, and the question then has no "them".
    EXPECT_EQ(AskSaveChangesText("files", {"main.kvo"}),
              "There are unsaved changes in \"main.kvo\".\r\n\r\nDo you want to save before closing?");
    QStringList eleven;
    // Eleven names exceed what the prompt lists: it shows eight and sums up the rest, 11 - 8 = 3.
    for (int i = 1; i <= 11; ++i) eleven << QString("s%1.spr").arg(i);
    const QString text = AskSaveChangesText("sprites", eleven);
    EXPECT_TRUE(text.startsWith("There are unsaved changes in 11 sprites:\r\n    s1.spr\r\n"));
    EXPECT_TRUE(text.contains("    s8.spr\r\n    ...and 3 more\r\n\r\nDo you want to save them before closing?"));
    EXPECT_FALSE(text.contains("s9.spr"));
    EXPECT_EQ(AskSaveChangesText("images", {"a", "b"}),
              "There are unsaved changes in 2 images:\r\n    a\r\n    b\r\n\r\nDo you want to save them before closing?");
}

TEST(UtilsIDE, AssignItemsIfChanged) {
    QStringList destination{"a", "b"};
    QVariantList destinationObjects{1, 2};
    const QVariantList sameObjects{1, 2}, otherObjects{1, 3};
    // The result tells whether anything was assigned, so equal strings with equal objects give
    // false.
    EXPECT_FALSE(AssignItemsIfChanged(destination, {"a", "b"}, &destinationObjects, &sameObjects));
    // The strings are the same, but the second object differs, and that alone counts as a change.
    EXPECT_TRUE(AssignItemsIfChanged(destination, {"a", "b"}, &destinationObjects, &otherObjects));
    EXPECT_EQ(destinationObjects, otherObjects);
    // Strings are compared with case, and the two object lists may be left out.
    EXPECT_TRUE(AssignItemsIfChanged(destination, {"a", "B"}));
    EXPECT_EQ(destination, QStringList({"a", "B"}));
    EXPECT_TRUE(AssignItemsIfChanged(destination, {"a"}));
    EXPECT_EQ(destination, QStringList({"a"}));
}

TEST(UtilsIDE, BaudTextToRate) {
    EXPECT_EQ(BaudTextToRate("110"), TBaudRate::br110);
    EXPECT_EQ(BaudTextToRate("115200"), TBaudRate::br115200);
    // Pins the position of the last rate in the enum, so adding or moving a rate shows up here.
    EXPECT_EQ(int(BaudTextToRate("921600")), 17);
    EXPECT_EQ(BaudRateValue(TBaudRate::br56000), 56000);
    // The text must match a known rate exactly: a trailing space is not trimmed, a fraction is not
    // cut off, and numbers outside the list are not rounded to a neighbour.
    for (const char* bad : {"", "115200 ", "9600.0", "1000000", "0"}) {
        try {
            BaudTextToRate(bad);
            // Reached only when no exception came.
            ADD_FAILURE() << bad;
        } catch (const EIdeError& e) {
            EXPECT_EQ(e.Message, "Unsupported baud rate");
        }
    }
}

TEST(UtilsIDE, FitBoundsToWorkArea) {
    // The second argument is the outer size, 10 wider and 30 taller than the client area in these
    // cases. So the far edge gives x = 1920 - 410 = 1510 and y = 1040 - 330 = 710, and a window
    // that is too large shrinks to a client area of 1920 - 10 by 1040 - 30.
    const QRect work(0, 0, 1920, 1040);
    // The frame is the outer size; its widths are outer minus client size.
    // Half off the right and bottom edges: moved fully inside.
    EXPECT_EQ(FitBoundsToWorkArea(QRect(1800, 1000, 400, 300), QSize(410, 330), work), QRect(1510, 710, 400, 300));
    // Larger than the work area: shrunk to it, then placed at its top left.
    EXPECT_EQ(FitBoundsToWorkArea(QRect(-50, -20, 3000, 2000), QSize(3010, 2030), work), QRect(0, 0, 1910, 1010));
    // Already inside: unchanged.
    EXPECT_EQ(FitBoundsToWorkArea(QRect(100, 100, 400, 300), QSize(410, 330), work), QRect(100, 100, 400, 300));
    // A second monitor to the right.
    EXPECT_EQ(FitBoundsToWorkArea(QRect(1900, 10, 400, 300), QSize(410, 330), QRect(1920, 0, 1280, 1024)),
              QRect(1920, 10, 400, 300));
}

TEST(UtilsIDE, WriteFileAtomicallyReplacesWholeAndCanBeOwnerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secret.json");
    WriteFileAtomically(path, "first");
    // Owner-only must hold even when the file already exists with wider rights from the first
    // write.
    WriteFileAtomically(path, "second", true);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second");
    struct stat st;
    ASSERT_EQ(stat(path.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Hidden files are listed too, because the temporaries of a save start with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"secret.json"});
    // A missing folder is an error; the save does not create it.
    EXPECT_THROW(WriteFileAtomically(dir.filePath("missing/x"), "y"), EIdeError);
}

// A link to something that is not a file (a device, a pipe) is never
// replaced: the save is refused and the thing stays what it was. (A pipe of
// the test's own: were the rule broken, a device would be lost.)
TEST(UtilsIDE, AWriteThroughALinkToAPipeIsRefused) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    for (const QString& target : {fifo}) {
        const QString link = dir.filePath("doc.kms");
        // QFile::link does not replace an existing name, so any earlier link has to go first.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        QString error;
        EXPECT_FALSE(TryWriteFileAtomically(link, "bytes", error)) << target.toStdString();
        EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
        struct stat st;
        // Looks at the pipe by its own path, not through the link, to see that it is still a pipe.
        ASSERT_EQ(stat(target.toUtf8().constData(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << target.toStdString();
    }
}

namespace {
// A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
}  // namespace

TEST(UtilsIDE, OnAFullDiskEveryWriterKeepsTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source.bin");
    WriteFileAtomically(source, QByteArray(5000, 's'));
    // This file lies where the settings manager keeps it, not in the temporary folder, so its
    // folder may have to be created first.
    const QString recents = uSettingsManagerIDE::RecentsFilePath();
    QDir().mkpath(QFileInfo(recents).path());
    const struct {
        const char* Name;
        QString Path;
        // Each lambda turns its writer's way of failing into one string, so the loop can treat
        // them alike. CopyFileOverwrite gives only a bool, so the word "false" serves as its
        // reason.
        std::function<QString()> Write;   // the reason it gave; empty when it did not fail
    } writers[] = {
        {"WriteFileAtomically", dir.filePath("doc.json"),
         [&] {
             QString error;
             return TryWriteFileAtomically(dir.filePath("doc.json"), QByteArray(3000, 'n'), error) ? QString() : error;
         }},
        {"CopyFileOverwrite", dir.filePath("copy.bin"),
         [&] { return CopyFileOverwrite(source, dir.filePath("copy.bin")) ? QString() : QString("false"); }},
        {"WriteTextLines", dir.filePath("lines.txt"),
         [&] {
             try {
                 uProjectCreation::WriteTextLines(dir.filePath("lines.txt"), QStringList(400, "a line of text"));
             } catch (const EIdeError& e) {
                 return e.Message;
             }
             return QString();
         }},
        {"SaveRecentProjects", recents,
         [&] {
             try {
                 uSettingsManagerIDE::SaveRecentProjects(TRecentProjectList(50, TRecentProjectInfo{"Demo", dir.path(), {}}));
             } catch (const EIdeError& e) {
                 return e.Message;
             }
             return QString();
         }},
    };
    for (const auto& w : writers) {
        // The old content has to be written before the disk fills up, since this uses the same
        // save.
        WriteFileAtomically(w.Path, "old bytes");
        QString reason;
        {
            // The disk counts as full only while this object lives. The block ends before the
            // checks, and before the next round writes its old bytes.
            TFullDisk full;
            reason = w.Write();
        }
        EXPECT_FALSE(reason.isEmpty()) << w.Name;
        EXPECT_EQ(readBytes(w.Path), "old bytes") << w.Name;
        // A failed save must also remove its own temporary, in whichever folder it was writing.
        for (const QString& folder : {dir.path(), QFileInfo(recents).path()})
            EXPECT_TRUE(QDir(folder).entryList({"*.kivo-save"}, QDir::Files | QDir::Hidden).isEmpty()) << w.Name;
    }
    QString error;
    {
        TFullDisk full;
        EXPECT_FALSE(TryWriteFileAtomically(dir.filePath("doc.json"), "x", error));
    }
    // The message names the path and then the system's own reason; "File too large" is the text
    // for EFBIG.
    EXPECT_TRUE(error.startsWith("Could not write " + dir.filePath("doc.json") + ": File too large")) << error.toStdString();
}

TEST(UtilsIDE, ASaveRemovesTheTemporariesOfAnEarlierSaveThatWasCutShort) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Hall.scn");
    WriteFileAtomically(path, "old");
    // Creates a leftover file whose modification time lies the given number of seconds in the
    // past.
    auto plant = [&](const QString& name, int ageSeconds) {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
        // The bytes must reach the file before its time is set; written later, at close, they
        // would make it look new again.
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    };
    // A process that is gone, this one (a save under way), an earlier scene
    // save's old and new temporaries, and other files' temporaries.
    plant(".Hall.scn.999999999-abc.kivo-save", 0);
    // The number in the name is a process id. This process is alive, so its temporary may belong
    // to a save in progress and must stay.
    plant(".Hall.scn." + QString::number(::getpid()) + "-def.kivo-save", 0);
    // The older form of name carries no process id, so age decides: an hour old is removed, and
    // the fresh one below is kept.
    plant("Hall.scn.k3j9.tmp", 3600);
    plant("Hall.scn.k3ja.tmp", 0);
    plant(".Cave.scn.999999999-abc.kivo-save", 0);
    // Old enough to go, but "notes.txt" is not the single short part that such a temporary has, so
    // it counts as somebody else's file.
    plant("Hall.scn.notes.txt.tmp", 3600);
    WriteFileAtomically(path, "new");
    EXPECT_EQ(readBytes(path), "new");
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // QDir's own order need not be that of a plain string comparison, so the list is sorted before
    // it is compared.
    left.sort();
    EXPECT_EQ(left, (QStringList{".Cave.scn.999999999-abc.kivo-save", ".Hall.scn." + QString::number(::getpid()) + "-def.kivo-save",
                                 "Hall.scn", "Hall.scn.k3ja.tmp", "Hall.scn.notes.txt.tmp"}));
    // The whole pattern is needed: a leading dot, a base name, a number, a dash and the suffix.
    // ".a.b-c.kivo-save" fails because "b" is not a number.
    EXPECT_TRUE(IsAtomicWriteTemporary(".Hall.scn.999999999-abc.kivo-save"));
    for (const char* name : {"Hall.scn", "Hall.scn.k3ja.tmp", ".kivo-save", "a.kivo-save", ".a.b-c.kivo-save"})
        EXPECT_FALSE(IsAtomicWriteTemporary(name)) << name;

    // A link is written through: the file it names gets the bytes, the link stays.
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.scn")));
    WriteFileAtomically(dir.filePath("link.scn"), "through");
    EXPECT_TRUE(QFileInfo(dir.filePath("link.scn")).isSymLink());
    EXPECT_EQ(readBytes(path), "through");
}

TEST(UtilsIDE, CopyFileOverwrite) {
    QTemporaryDir dir;
    // The source is far longer than the file it replaces, and the full content is compared, so a
    // copy cut short would show.
    WriteFileAtomically(dir.filePath("a"), QByteArray(200000, 'a'));
    WriteFileAtomically(dir.filePath("b"), "old");
    EXPECT_TRUE(CopyFileOverwrite(dir.filePath("a"), dir.filePath("b")));
    QFile f(dir.filePath("b"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(200000, 'a'));
    EXPECT_FALSE(CopyFileOverwrite(dir.filePath("none"), dir.filePath("c")));
    // A failed copy leaves no empty target behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("c")));
    // The closing slash lets callers append a file name directly.
    EXPECT_TRUE(GetTempFolder().endsWith('/'));
}

TEST(UtilsIDEWidgets, AppendColoredTextColoursEachPiece) {
    QPlainTextEdit memo;
    AppendColoredText(&memo, "plain", 0xFFFFFF, false);
    // The last argument starts a new line first: "red" goes below "plain", while " yellow"
    // continues the line of "red".
    AppendColoredText(&memo, "red", 0x0000FF, true);
    AppendColoredText(&memo, " yellow", 0x00FFFF, false);
    EXPECT_EQ(memo.toPlainText(), "plain\nred yellow");
    const QTextBlock second = memo.document()->findBlockByNumber(1);
    QList<QPair<QString, QColor>> pieces;
    // A fragment is a run of text in one format, so two colours on a line give two pieces.
    for (auto it = second.begin(); !it.atEnd(); ++it) {
        pieces.append({it.fragment().text(), it.fragment().charFormat().foreground().color()});
    }
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[0].first, "red");
    EXPECT_EQ(pieces[0].second, QColor(255, 0, 0));
    EXPECT_EQ(pieces[1].second, QColor(255, 255, 0));
    EXPECT_FALSE(memo.textCursor().hasSelection());
    // The character count includes the final paragraph mark, so the end of the text is one less:
    // 16 characters here, a count of 17, cursor at 16.
    EXPECT_EQ(memo.textCursor().position(), memo.document()->characterCount() - 1);
}

TEST(UtilsIDEWidgets, AFloatingWindowHalfOffTheScreenIsBroughtBackWhenFirstShown) {
    QWidget form;
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Only about 100 by 50 pixels of the 300 by 200 window lie inside the work area.
    form.setGeometry(work.right() - 100, work.bottom() - 50, 300, 200);
    // Called before the window is shown; the correction comes with the first show.
    KeepFormOnScreen(&form);
    form.show();
    // Handling the first events can post further ones, so the queue is run twice.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(work.contains(form.frameGeometry())) << form.frameGeometry().x() << "," << form.frameGeometry().y();
    // The window is moved, not shrunk, because it fits the work area.
    EXPECT_EQ(form.size(), QSize(300, 200));
}
