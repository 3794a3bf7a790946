/*
 * Drives the Version Control window and its change viewer through their real widgets: clicks, keys
 * and list models against throwaway git repositories. The window tests open the form through the
 * registered Git command, then alternate an action with a wait until the form's control is no
 * longer busy, since git work ends later than the click that starts it. One test puts a shell
 * script in git's place to freeze chosen commands and see that the window still answers. The
 * viewer tests need no repository: they build requests in memory and read back the summary, rows,
 * caret, view mode and painted pixels.
 */
#include "SourceControlSupport.h"

#include "git/GitSubsystem.h"
#include "git/widgets/uGitDiffForm.h"
#include "git/widgets/uSourceControlForm.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectLife.h"

#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace {
// Reads the display text of one column from the top-level rows only, since no parent index is
// given; an empty model gives an empty list.
QStringList Column(QTreeView* view, int column) {
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r) out << view->model()->index(r, column).data().toString();
    return out;
}
}  // namespace

class SourceControlWindow : public SourceControlFixture {
protected:
    // The form is deleted before the base fixture tears down. The null check covers a test that
    // ended with no form left.
    void TearDown() override {
        ClearIdeSubsystems();
        if (TSourceControlForm* f = uGitSubsystem::SourceControlForm()) delete f;
        SourceControlFixture::TearDown();
    }
    // Points the manager at the folder first, then clears and registers again, so the Git command
    // opens the window on this project. It uses EXPECT because gtest's ASSERT macros cannot return
    // from a function that has a result; callers therefore assert the returned pointer themselves.
    TSourceControlForm* openWindow(const QString& folder) {
        manager->ProjectFolder = folder;
        manager->ProjectName = "Demo";
        ClearIdeSubsystems();
        RegisterGitSubsystem();
        const TCommand* git = FindCommand(uCommandIds::Git);
        EXPECT_TRUE(git && git->Run);
        git->Run();
        TSourceControlForm* form = uGitSubsystem::SourceControlForm();
        EXPECT_TRUE(form && form->isVisible());
        EXPECT_TRUE(waitFor([form] { return !form->Control().Busy(); }));
        return form;
    }
    // A timeout here fails the test but returns only from this helper, so the calling test runs
    // on.
    void settleForm(TSourceControlForm* form) {
        ASSERT_TRUE(waitFor([form] { return !form->Control().Busy(); }, 60000));
    }
};

TEST_F(SourceControlWindow, RegistrationAndTheNewUsersRoad) {
    TTestRepo repo;
    repo.write("Code/main.kvo", "print 1\n");
    repo.commitAll("first");
    TSourceControlForm* form = openWindow(repo.folder);
    ASSERT_TRUE(form);
    const TDockEntry* dock = FindDock("SourceControlForm");
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->Title, "Version Control");
    EXPECT_EQ(form->Views()->currentWidget()->objectName(), "pnlMainView");
    // The new repository has no remote, so fetching is off and the button for setting one up is
    // offered instead.
    EXPECT_FALSE(form->Button("btnFetch")->isEnabled());
    EXPECT_FALSE(form->Button("btnRemoteConfig")->isHidden());

    repo.write("Code/main.kvo", "print 2\n");
    form->Button("btnRefresh")->click();
    settleForm(form);
    EXPECT_EQ(Column(form->UnstagedList(), 1), QStringList{"Modified"});
    // The rows are selected before the stage button is clicked.
    form->UnstagedList()->selectAll();
    form->Button("btnStageAll1")->click();
    settleForm(form);
    EXPECT_EQ(Column(form->StagedList(), 0), QStringList{"Code/main.kvo"});
    // The hint is no message: an untouched box commits nothing.
    EXPECT_TRUE(form->CommitMemo()->toPlainText().isEmpty());
    EXPECT_EQ(form->CommitMemo()->placeholderText(), "Briefly describe the changes made.");
    // Emptied so that the count below covers this click alone. No wait follows the click: the
    // refusal must already be there when it returns.
    messages.clear();
    form->Button("btnCommit")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(": Please enter a commit message.")) << messages[0].toStdString();
    EXPECT_EQ(Column(form->StagedList(), 0), QStringList{"Code/main.kvo"});
    QTest::keyClicks(form->CommitMemo(), "Second print");
    EXPECT_EQ(form->CommitMemo()->toPlainText(), "Second print");
    form->Button("btnCommit")->click();
    settleForm(form);
    EXPECT_TRUE(form->CommitMemo()->toPlainText().isEmpty());
    // A committed file does not leave the unstaged list; it stays as a row with the status
    // Unmodified.
    EXPECT_EQ(Column(form->UnstagedList(), 1), QStringList{"Unmodified"});
    form->Button("btnGoHistory")->click();
    settleForm(form);
    EXPECT_EQ(form->Views()->currentWidget()->objectName(), "pnlHistoryView");
    // Newest commit first, with the message in column 2.
    EXPECT_EQ(Column(form->HistoryTree(), 2), (QStringList{"Second print", "first"}));

    // The dock the shell makes holds the one window, and "Git" shows it there.
    QWidget dockHost;
    // Create must hand back the existing form and not a second one. The host is then hidden, so
    // its being visible again can only come from running the Git command.
    QWidget* docked = dock->Create(&dockHost);
    EXPECT_EQ(docked, uGitSubsystem::SourceControlForm());
    dockHost.hide();
    FindCommand(uCommandIds::Git)->Run();
    EXPECT_TRUE(dockHost.isVisible());
    // Fetched anew from the subsystem instead of trusting the pointer from before the docking.
    form = uGitSubsystem::SourceControlForm();
    settleForm(form);

    // While the window exists, the project's life says that it follows.
    log.clear();
    // Start and Stop are optional callbacks, so each is tested before it is called.
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Start) s.Start();
    uProjectLife::NotifySourceControlProject();
    EXPECT_TRUE(log.contains("[Source Control] Project context updated.")) << log.join("\n").toStdString();
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Stop) s.Stop();

    // The project listener points the window at the next project.
    manager->ProjectFolder.clear();
    for (IProjectListener* l : ProjectListeners()) l->ProjectClosed();
    settleForm(form);
    EXPECT_EQ(form->Views()->currentIndex(), 0);
}

TEST_F(SourceControlWindow, TheWindowNeverWaitsOnGit) {
    TTestRepo repo;
    repo.write("a.kvo", "a\n");
    repo.commitAll();
    QTemporaryDir marks;
    qputenv("KIVO_TEST_MARKS", marks.path().toUtf8());
    // Every argument is compared with the four held names, and git sleeps in 0.02 s steps while
    // the matching hold file exists. A pull runs the real git, leaves pull-ended and passes on the
    // exit code. A fetch never reaches the real git: it leaves fetch-after-pull only if pull-ended
    // is already there, and succeeds either way. Everything else goes straight to the real git.
    TGitStandIn standIn(R"(M="$KIVO_TEST_MARKS"
for a in "$@"; do case "$a" in status|commit|log|pull) while [ -e "$M/hold-$a" ]; do sleep 0.02; done;; esac; done
case "$1" in
pull) "$REAL_GIT" "$@"; rc=$?; touch "$M/pull-ended"; exit $rc;;
fetch) [ -e "$M/pull-ended" ] && touch "$M/fetch-after-pull"; exit 0;;
esac
exec "$REAL_GIT" "$@")");
    TSourceControlForm* form = openWindow(repo.folder);
    ASSERT_TRUE(form);
    // The repository serves as its own remote, so no network is needed. It is added behind the
    // window's back, so the Fetch button follows only after the refresh below.
    repo.git({"remote", "add", "origin", repo.folder});
    // Creating the empty file is enough to hold a command. Each hold needs a release, or a stop,
    // before settleForm, or the form stays busy until the timeout.
    auto hold = [&](const char* what) { QFile(marks.path() + "/hold-" + what).open(QIODevice::WriteOnly); };
    auto release = [&](const char* what) { QFile::remove(marks.path() + "/hold-" + what); };
    // While git is held the event loop runs: timers fire and the window answers.
    auto answers = [&] { return EventLoopRuns() && form->Control().Busy() && form->Button("btnRefresh")->isEnabled(); };

    hold("status");
    form->Button("btnRefresh")->click();
    EXPECT_TRUE(answers());
    release("status");
    settleForm(form);
    EXPECT_TRUE(form->Button("btnFetch")->isEnabled());  // the remote is there now

    repo.write("a.kvo", "b\n");
    // Staged by git directly, with no refresh of the window in between.
    repo.git({"add", "a.kvo"});
    hold("commit");
    form->CommitMemo()->setPlainText("held");
    form->Button("btnCommit")->click();
    EXPECT_TRUE(answers());
    release("commit");
    settleForm(form);
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}).trimmed(), "held");

    hold("log");
    form->Button("btnGoHistory")->click();
    EXPECT_TRUE(answers());
    EXPECT_EQ(form->Button("btnGoHistory")->text(), "Loading...");
    release("log");
    settleForm(form);
    form->Button("btnShowChanges")->click();

    hold("pull");
    form->Button("btnPull")->click();
    EXPECT_TRUE(answers());
    EXPECT_TRUE(form->Button("btnPull")->isEnabled() && form->Button("btnFetch")->isEnabled());
    EXPECT_FALSE(form->Button("btnStop")->isHidden());
    form->Button("btnFetch")->click();  // waits its turn
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(marks.path() + "/fetch-after-pull"));
    release("pull");
    settleForm(form);
    // This mark proves the order: a fetch started during the hold would have found no pull-ended
    // and left nothing behind.
    EXPECT_TRUE(QFile::exists(marks.path() + "/fetch-after-pull"));
    EXPECT_TRUE(logged("Operation \"fetch\" completed successfully."));

    hold("pull");
    form->Button("btnPull")->click();
    // Stop is clicked only once the operation is running and the button is shown.
    ASSERT_TRUE(waitFor([&] { return form->Control().OperationRunning() && !form->Button("btnStop")->isHidden(); }));
    QThread::msleep(150);
    form->Button("btnStop")->click();
    // The hold file is still in place here, so the form can settle only because Stop ended the
    // pull, not because the pull finished.
    settleForm(form);
    EXPECT_TRUE(logged("Operation \"pull\" was stopped."));
    release("pull");
    qunsetenv("KIVO_TEST_MARKS");
}

namespace {
// A null pointer means the file does not exist on that side, which differs from an existing file
// with empty text.
TGitDiffRequest Request(const QString& path, const QByteArray* left, const QByteArray* right) {
    TGitDiffRequest r;
    r.Path = path;
    r.LeftTitle = "the last commit";
    r.RightTitle = "the file on disk";
    r.LeftExists = left != nullptr;
    r.RightExists = right != nullptr;
    if (left) r.LeftText = *left;
    if (right) r.RightText = *right;
    return r;
}
// Quality 0 asks Qt for the smallest PNG. The bytes are made in memory, so the expected size can
// be taken from them instead of being written down.
QByteArray Png(int size, QRgb colour) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return bytes;
}
}  // namespace

TEST_F(SourceControlWindow, ChangeViewerCases) {
    TFormGitDiff viewer;
    const QByteArray two = "a\nb\n";
    viewer.ShowRequest(Request("new.kvo", nullptr, &two));
    EXPECT_EQ(viewer.Summary(), "New file: it is not in the last commit.");
    // The row argument counts from 1. The old number is three blanks, then comes one space, then
    // the new number right-aligned in three: "  1".
    EXPECT_EQ(uGitDiffForm::FormatLineNumber(viewer.ViewLines(), 1, 3), "      1");
    EXPECT_FALSE(viewer.DiscardVisible());

    viewer.ShowRequest(Request("gone.kvo", &two, nullptr));
    EXPECT_EQ(viewer.Summary(), "Deleted file: this is what it had in the last commit.");
    EXPECT_EQ(viewer.ViewLines()[1].Kind, 1);
    // Now is 0 where a row has no line in the new version, as with a removed line.
    EXPECT_EQ(viewer.ViewLines()[1].Now, 0);

    const QByteArray crlf = "a\r\nb\r\n";
    // The two texts differ only in line ends, which must not count as a change.
    viewer.ShowRequest(Request("ends.kvo", &two, &crlf));
    EXPECT_EQ(viewer.Summary(), "No changes in the text between the last commit and the file on disk.");
    EXPECT_FALSE(viewer.NavigationVisible());

    QByteArray twelve, changed;
    for (int i = 1; i <= 12; ++i) {
        twelve += "line " + QByteArray::number(i) + "\n";
        changed += (i == 6 ? QByteArray("changed") : "line " + QByteArray::number(i)) + "\n";
    }
    viewer.ShowRequest(Request("twelve.kvo", &twelve, &changed));
    EXPECT_EQ(viewer.Summary(), "+1  -1    from the last commit to the file on disk");
    EXPECT_EQ(viewer.ViewLines()[5].Kind, 1);
    EXPECT_EQ(viewer.ViewLines()[6].Kind, 2);
    EXPECT_EQ(viewer.NumberWidth(), 3);
    EXPECT_EQ(viewer.ChangeStarts(), std::vector<int>{6});
    EXPECT_EQ(viewer.Editor()->text(5), "line 6\n");

    // Two blocks; F7 wraps from the last to the first, Shift+F7 the other way.
    QByteArray two_blocks = twelve;
    two_blocks.replace("line 2\n", "x\n").replace("line 11\n", "y\n");
    viewer.ShowRequest(Request("blocks.kvo", &twelve, &two_blocks));
    ASSERT_EQ(viewer.ChangeStarts(), (std::vector<int>{2, 12}));
    EXPECT_EQ(viewer.CaretLine(), 2);
    QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
    QKeyEvent shiftF7(QEvent::KeyPress, Qt::Key_F7, Qt::ShiftModifier);
    // sendEvent delivers at once and does not take the event over, so the same stack object can be
    // sent repeatedly.
    QCoreApplication::sendEvent(&viewer, &f7);
    EXPECT_EQ(viewer.CaretLine(), 12);
    QCoreApplication::sendEvent(&viewer, &f7);
    EXPECT_EQ(viewer.CaretLine(), 2);
    QCoreApplication::sendEvent(&viewer, &shiftF7);
    EXPECT_EQ(viewer.CaretLine(), 12);

    QByteArray json = "{\"name\":\"board\",\"values\":[1,2,3],\"nested\":{\"a\":\"" + QByteArray(150, 'x') + "\"}}";
    QByteArray json2 = json;
    // Only one digit differs, within a text that has no line break at all.
    json2.replace("[1,2,3]", "[1,2,4]");
    viewer.ShowRequest(Request("cfg.json", &json, &json2));
    EXPECT_TRUE(viewer.Summary().endsWith("   (JSON shown indented: in the file it is a single line)"));
    EXPECT_GT(viewer.Editor()->lines(), 3);

    TGitDiffRequest renamed = Request("new.kvo", &two, &two);
    // The note is appended to the summary after three spaces.
    renamed.Note = "(renamed from old.kvo)  The editor has unsaved changes: they are not shown here.";
    viewer.ShowRequest(renamed);
    EXPECT_EQ(viewer.Summary(), "No changes in the text between the last commit and the file on disk.   (renamed from "
                                "old.kvo)  The editor has unsaved changes: they are not shown here.");

    const QByteArray png = Png(64, qRgb(10, 200, 30)), png2 = Png(64, qRgb(200, 10, 30));
    viewer.ShowRequest(Request("img.png", &png, &png2));
    EXPECT_EQ(viewer.ViewMode(), TFormGitDiff::vmImage);
    EXPECT_EQ(viewer.BeforeCaption(), "The last commit: 64 x 64, " + uGitDiffForm::FormatByteSize(png.size()));
    EXPECT_EQ(viewer.Summary(), "Image: the last commit on the left, the file on disk on the right.");
    viewer.ShowRequest(Request("img.png", &png, &png));
    EXPECT_EQ(viewer.Summary(), "The two images are the same.");
    QCoreApplication::sendEvent(&viewer, &f7);  // nothing happens on pictures
    // It begins with the PNG signature but cannot be decoded, so the viewer must fall back from
    // the image view to the binary one.
    const QByteArray corrupt = "\x89PNG\r\n\x1a\nnot really";
    viewer.ShowRequest(Request("img.png", &png, &corrupt));
    EXPECT_EQ(viewer.ViewMode(), TFormGitDiff::vmBinary);
    EXPECT_EQ(viewer.Summary(), "Binary file");

    // The length is given because a plain C string would end at the NUL: 4 + 1 + 4 = 9 bytes.
    const QByteArray nul("text\0more", 9);
    viewer.ShowRequest(Request("data.txt", &nul, &nul));
    EXPECT_EQ(viewer.ViewMode(), TFormGitDiff::vmBinary);
    EXPECT_EQ(viewer.MessageText(), "This file is not text: its changes cannot be shown line by line.\n\n"
                                    "The last commit: 9 bytes\nThe file on disk: 9 bytes\n\nThe two versions are the same.");

    // 1250 / 1024 is about 1.22, shown as 1.2 with the locale's decimal sign; 1023 is still below
    // the first KB.
    EXPECT_EQ(uGitDiffForm::FormatByteSize(1250), QLocale().toString(1.2, 'f', 1) + " KB");
    EXPECT_EQ(uGitDiffForm::FormatByteSize(1023), "1023 bytes");
    EXPECT_EQ(uGitDiffForm::CapitalizeFirst("commit abc"), "Commit abc");
}

namespace {
// The brightest and the darkest pixel of an editor line's text area.
struct TRowInk {
    // Each starts at the opposite extreme, so the first pixel replaces both.
    int Brightest = 0, Darkest = 255;
};
// Brightness is a pixel's weakest channel and darkness its strongest, so a tinted row background
// passes for neither white nor black: (90, 20, 20) counts as 20 for Brightest and 90 for Darkest.
// The scan begins at the line's first character, leaving the margin out, and covers at most 200
// pixels within the picture.
TRowInk rowInk(QsciScintilla* editor, const QImage& shot, int line) {
    const long start = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const int top = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, start));
    const int height = int(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line));
    const int left = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, start));
    TRowInk ink;
    for (int y = top; y < top + height && y < shot.height(); ++y)
        for (int x = left; x < std::min(left + 200, shot.width()); ++x) {
            const QColor c = shot.pixelColor(x, y);
            ink.Brightest = std::max(ink.Brightest, std::min({c.red(), c.green(), c.blue()}));
            ink.Darkest = std::min(ink.Darkest, std::max({c.red(), c.green(), c.blue()}));
        }
    return ink;
}
}  // namespace

// The text is light on the dark background on every row (plain, removed,
// added); a .kvo file has the code colours; Escape closes the window from
// the text too.
TEST_F(SourceControlWindow, TheChangeViewersTextIsReadableAndEscapeClosesIt) {
    TFormGitDiff viewer;
    const QByteArray before = "keep this line\nold words here\n", after = "keep this line\nnew words here\n";
    viewer.ShowRequest(Request("notes.txt", &before, &after));
    viewer.show();
    // The window has to be exposed before its viewport is grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QsciScintilla* e = viewer.Editor();
    EXPECT_EQ(e->lexer(), nullptr);
    const QImage shot = e->viewport()->grab().toImage();
    // Row 0 is the unchanged line, row 1 the removed one and row 2 the added one.
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        const TRowInk ink = rowInk(e, shot, line);
        EXPECT_GE(ink.Brightest, 150);  // the glyphs, near #E8E8E8
        EXPECT_GE(ink.Darkest, 20);     // no black glyph on the dark rows
    }
    // Style 0 is what unlexed text uses and 32 is Scintilla's default style. Scintilla stores
    // colours as BGR, which makes no difference for a grey.
    for (int style : {0, 32})
        EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style), 0xE8E8E8) << style;

    TGitDiffRequest code = Request("main.kvo", &before, &after);
    const QByteArray source = "func f()\n  return 1\nend\n", changedSource = "func f()\n  return 2\nend\n";
    code.LeftText = source;
    code.RightText = changedSource;
    code.Kvo = true;
    viewer.ShowRequest(code);
    ASSERT_NE(e->lexer(), nullptr);
    // Styles the whole text now (-1 means to the end), so the style bytes read next are filled in.
    e->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    const int keyword = int(e->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0));
    // "func " is five characters, so position 0 lies in the keyword and position 5 on the
    // function's name.
    const int name = int(e->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 5));
    EXPECT_NE(keyword, name);
    EXPECT_NE(e->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, keyword),
              e->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, name));
    // A plain file after it has no code colours left.
    viewer.ShowRequest(Request("notes.txt", &before, &after));
    EXPECT_EQ(e->lexer(), nullptr);
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, 0), 0xE8E8E8);

    e->setFocus();
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(viewer.isVisible());
}

// The remote view: the logo over the texts, and the loading panel with its
// progress bar hidden until a remote is being added.
TEST_F(SourceControlWindow, TheRemoteViewShowsTheLogoAndHidesTheLoadingPanel) {
    TTestRepo repo;
    repo.write("Code/main.kvo", "print 1\n");
    repo.commitAll("first");
    TSourceControlForm* form = openWindow(repo.folder);
    ASSERT_TRUE(form);
    form->Button("btnRemoteConfig")->click();
    settleForm(form);
    QWidget* view = form->Views()->currentWidget();
    ASSERT_EQ(view->objectName(), "pnlAddRemoteView");
    auto* logo = view->findChild<QLabel*>("imgLogoGit");
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->pixmap().isNull());
    QStringList texts;
    for (QLabel* l : view->findChildren<QLabel*>()) texts << l->text();
    // The match is on a label's whole text, so the spaces at the ends count; the sentence is split
    // over two labels.
    for (const char* t : {"Remote Repository Configuration", "Your local repository is not connected to ",
                          " a remote server.", "Remote Repository URL", "Ensure valid URL and write access", "Loading..."})
        EXPECT_TRUE(texts.contains(t)) << t;
    QWidget* loading = view->findChild<QWidget*>("pnlLoading");
    ASSERT_NE(loading, nullptr);
    // isHidden asks about the panel's own state, whereas isVisible would also be false if a parent
    // were not shown.
    EXPECT_TRUE(loading->isHidden());
    auto* bar = loading->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 0);  // a marquee
}
