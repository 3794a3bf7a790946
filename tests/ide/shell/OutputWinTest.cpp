// The IDE log: its pump, its text and colours, its message list and its bound.
#include "shell/uIDETheme.h"
#include "shell/uOutputLog.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/widgets/uOutputWin.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <functional>
#include <vector>
#include <QKeyEvent>
#include <QTimer>
#include <thread>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Gives each test a new log window, reachable both through the global OutputWin and through
// SetLogWindow, so that the uOutputWin functions write to the same window the test inspects.
class OutputLog : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TOutputWin>();
        window->ClearLog();
        OutputWin = window.get();
        uOutputWin::SetLogWindow(window.get());
        // Cleared again once the window is registered, so a test starts from empty text whatever
        // the registration brought along. ClearLog leaves the message list alone, which is why the
        // list has its own clear.
        window->ClearLog();
        window->MessageList()->clear();
    }
    // Runs before the fixture's members are destroyed: both globals must let go of the window
    // while it still exists, or later logging would reach a dead object.
    void TearDown() override {
        uOutputWin::SetLogWindow(nullptr);
        OutputWin = nullptr;
    }
    // The colour shown for the line's first character.
    QColor colourOfLine(int line) {
        // Lines are written in batches, so those still waiting must reach the document before the
        // block is looked up.
        window->Flush();
        const QTextBlock block = window->LogControl()->document()->findBlockByNumber(line);
        // Takes the format of the first fragment. An empty line has no fragment, so ask only for
        // lines that hold text.
        return block.begin().fragment().charFormat().foreground().color();
    }
    std::unique_ptr<TOutputWin> window;
};
}  // namespace

TEST_F(OutputLog, LoggingNeverRunsTheEventLoopAndWorkersPostInOrder) {
    // Whatever waits in the event loop stays waiting through any amount of logging.
    bool ran = false;
    // A zero timer fires only when the event loop runs, so the flag shows whether Log or LogLines
    // pumped events on the way.
    QTimer::singleShot(0, [&] { ran = true; });
    for (int i = 0; i < 100; ++i) uOutputWin::Log("a");
    uOutputWin::LogLines({"x", "y"});
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);

    // A worker's lines arrive on the window's thread, in the order written.
    window->ClearLog();
    // These lines come from a thread that does not own the window, so they can only be posted to
    // it, not written.
    std::thread worker([] {
        for (int i = 0; i < 50; ++i) uOutputWin::Log(QString::number(i));
    });
    worker.join();
    window->Flush();
    // Even after the join and a Flush nothing is there: the posted lines wait as events of this
    // thread until processEvents delivers them. The second Flush then writes what was delivered.
    EXPECT_TRUE(window->LogText().isEmpty());
    QCoreApplication::processEvents();
    window->Flush();
    QStringList expected;
    for (int i = 0; i < 50; ++i) expected << QString::number(i);
    // Comparing the whole list catches a lost, doubled or swapped line as well as a stray empty
    // one.
    EXPECT_EQ(window->LogText().split('\n'), expected);
}

TEST_F(OutputLog, TextLinesAndListEntries) {
    uOutputWin::Log("first");
    // With false as the last argument the text continues the last line instead of starting one, so
    // "first" becomes "first more".
    uOutputWin::Log(" more", clLogInfo, false);
    // An empty string is still a line of its own, not a call without effect.
    uOutputWin::Log("");
    uOutputWin::LogLines({"one", "two"}, 0xFF0000);
    uOutputWin::Log("!", clLogInfo, false);
    window->ShowTitleBlock();
    uOutputWin::Log(" tail", clLogInfo, false);
    const QStringList lines = window->LogText().split('\n');
    // Four lines come from the calls ("first more", the empty one, "one", "two!") and seven from
    // the title block, whose last rule also takes " tail".
    ASSERT_EQ(lines.size(), 4 + 7);
    EXPECT_EQ(lines[0], "first more");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "one");
    EXPECT_EQ(lines[3], "two!");
    EXPECT_EQ(lines[4], QString(69, '_'));
    EXPECT_EQ(lines[10], QString(69, '_') + " tail");
    // One entry per call, one per line of a block; the title block adds none.
    QListWidget* list = window->MessageList();
    // The continued pieces count here although they add no line: "first", " more", "", "one",
    // "two", "!" and " tail" make seven.
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->item(1)->text(), " more");
    EXPECT_EQ(list->item(2)->text(), "");
    EXPECT_EQ(list->item(3)->text(), "one");
    // The entry keeps the colour as it was passed in, before any mapping by the theme; the next
    // role holds the image index chosen for it.
    EXPECT_EQ(list->item(3)->data(Qt::UserRole).toUInt(), 0xFF0000u);
    EXPECT_EQ(list->item(3)->data(Qt::UserRole + 1).toInt(), 4);
    // Clearing empties the text only.
    window->ClearLog();
    EXPECT_EQ(window->LogText(), "");
    EXPECT_EQ(list->count(), 7);
    uOutputWin::Log("again");
    // The first line after a clear gets no newline in front of it.
    EXPECT_EQ(window->LogText(), "again");
}

TEST_F(OutputLog, ColoursThroughTheTheme) {
    using namespace uIDETheme;
    // In a TColor the low byte is red, so 0x0000FF is pure red, the colour that the theme replaces
    // with its own log red.
    uOutputWin::Log("error", 0x0000FF);
    uOutputWin::Log("plain", 0);
    uOutputWin::Log("failure", 0x3030FF);
    uOutputWin::Log("note", 0xC0C0C0);
    EXPECT_EQ(colourOfLine(0), uIDETheme::ToQColor(SlateLogRed));
    EXPECT_EQ(colourOfLine(1), uIDETheme::ToQColor(SlateText));
    // Only the exact value is mapped: 0x3030FF, a red close to the mapped one, is shown as given.
    EXPECT_EQ(colourOfLine(2), uIDETheme::ToQColor(0x3030FF));
    EXPECT_EQ(colourOfLine(3), uIDETheme::ToQColor(SlateSecondaryText));
    EXPECT_EQ(window->MessageList()->item(1)->data(Qt::UserRole + 1).toInt(), 0);
}

TEST_F(OutputLog, TitleBlock) {
    window->ShowTitleBlock();
    const QStringList lines = window->LogText().split('\n');
    ASSERT_EQ(lines.size(), 7);
    for (int i = 1; i <= 5; ++i) {
        const QString& art = lines[i];
        EXPECT_EQ(art.size(), 45) << i;
        // indexOf gives -1 for a line of spaces only, so the lower limit below also fails on a
        // blank line.
        const int lead = art.indexOf(QRegularExpression("[^ ]"));
        EXPECT_GE(lead, 17);
        EXPECT_LE(lead, 24);
        EXPECT_TRUE(QRegularExpression("^[ /\\\\_|]+$").match(art).hasMatch()) << art.toStdString();
    }
    EXPECT_EQ(colourOfLine(0), uIDETheme::ToQColor(0xFF0000));  // not mapped
    EXPECT_EQ(colourOfLine(1), uIDETheme::ToQColor(0x00A5FF));
    EXPECT_EQ(window->MessageList()->count(), 0);
}

TEST_F(OutputLog, FloodIsBatchedAndBounded) {
    // A program printing in a loop: the window is written in batches, keeps
    // its last lines and stays bounded.
    const int total = uOutputLog::MaxLogLines + 5000;
    for (int i = 0; i < total; ++i) uOutputWin::Log(QString("line %1").arg(i));
    window->Flush();
    QPlainTextEdit* log = window->LogControl();
    EXPECT_LE(log->document()->blockCount(), uOutputLog::MaxLogLines);
    // The lower limit matters too: trimming may cut a good piece at once, but must leave a long
    // stretch of recent lines.
    EXPECT_GE(log->document()->blockCount(), 10000);
    // Trimming takes lines from the front; the newest one must survive it.
    EXPECT_EQ(log->document()->lastBlock().text(), QString("line %1").arg(total - 1));
    EXPECT_LE(window->MessageList()->count(), uOutputLog::MaxLogLines);
}

// A plain TEST without the fixture, so no window is registered and the lines go to the sink, a
// block being handed over line by line.
TEST(OutputLogWithoutWindow, GoesToTheSink) {
    QStringList seen;
    uOutputWin::SetLogSink([&](const QString& text, TColor) { seen << text; });
    uOutputWin::Log("early");
    uOutputWin::LogLines({"a", "b"});
    // The sink holds a reference to the local list, so it must be taken away before this test
    // returns.
    uOutputWin::SetLogSink(nullptr);
    EXPECT_EQ(seen, (QStringList{"early", "a", "b"}));
    EXPECT_EQ(uOutputLog::ImageIndexForColor(0x00A5FF), 5);
    EXPECT_EQ(uOutputLog::ImageIndexForColor(0x00FFFF), 1);
    EXPECT_EQ(uOutputLog::ImageIndexForColor(0xFFFFFF), 3);
    EXPECT_EQ(uOutputLog::ImageIndexForColor(0x0000FF), 2);
}

namespace {
// Sends a press and a release straight to the widget. sendEvent delivers at once and does not take
// ownership, so both events can live on the stack. The text is given separately from the key
// because it is what a text widget inserts.
void sendKey(QWidget* to, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(to, &release);
}
}  // namespace

TEST_F(OutputLog, TypedKeysGoToTheProgramAndToTheEnd) {
    QByteArray sent;
    // The sink gets the bytes meant for the running program, while the log shows the same typing
    // as an echo.
    window->KeySink = [&](const QByteArray& bytes) { sent += bytes; };
    uOutputWin::Log("[Run] The program printed:");
    QPlainTextEdit* log = window->LogControl();
    sendKey(log, Qt::Key_A, Qt::NoModifier, "a");
    sendKey(log, Qt::Key_B, Qt::NoModifier, "b");
    sendKey(log, Qt::Key_Return, Qt::NoModifier, "\r");
    sendKey(log, Qt::Key_Enter, Qt::KeypadModifier, "\r");
    // Return and the keypad's Enter both carry "\r" and are sent as "\r\n", so the two of them
    // follow "ab" as two pairs.
    EXPECT_EQ(sent, QByteArray("ab\r\n\r\n"));
    // The echo has one newline for each Enter, without the carriage return.
    EXPECT_EQ(window->LogText(), "[Run] The program printed:ab\n\n");
    // Program output after the typing starts its own line.
    uOutputWin::Log("  ab");
    // The text already ends in an empty line, yet Log adds its own newline: two from the typing
    // and one from Log make three before "  ab".
    EXPECT_EQ(window->LogText(), "[Run] The program printed:ab\n\n\n  ab");
}

TEST_F(OutputLog, NoEditChangesWhatTheLogHolds) {
    // Each edit a user may try on the log: the earlier text stays byte for
    // byte, and typed characters (only those) land at the end.
    struct Edit {
        const char* name;
        std::function<void(QPlainTextEdit*)> apply;
        // What the edit should add to the end of the log; empty for an edit that must have no
        // effect at all.
        const char* typedAtEnd;
    };
    auto key = [](int k, Qt::KeyboardModifiers m, const char* text) {
        // Captured by copy, since the closure runs long after this call has returned. The text
        // pointer stays valid because string literals are passed.
        return [=](QPlainTextEdit* log) { sendKey(log, k, m, text); };
    };
    auto selectAllThen = [](std::function<void(QPlainTextEdit*)> then) {
        return [=](QPlainTextEdit* log) {
            // Selects with the real key rather than selectAll(), so the log's own key handling has
            // to let Ctrl+A through.
            sendKey(log, Qt::Key_A, Qt::ControlModifier, "\x01");
            then(log);
        };
    };
    auto atStart = [](std::function<void(QPlainTextEdit*)> then) {
        return [=](QPlainTextEdit* log) {
            QTextCursor c = log->textCursor();
            c.movePosition(QTextCursor::Start);
            log->setTextCursor(c);
            then(log);
        };
    };
    auto selectFirstWord = [](std::function<void(QPlainTextEdit*)> then) {
        return [=](QPlainTextEdit* log) {
            QTextCursor c = log->textCursor();
            c.setPosition(0);
            // The anchor stays at 0 while the cursor moves to 5, which selects "first" out of
            // "first line".
            c.setPosition(5, QTextCursor::KeepAnchor);
            log->setTextCursor(c);
            then(log);
        };
    };
    const std::vector<Edit> edits = {
        {"Ctrl+A then a letter", selectAllThen(key(Qt::Key_X, Qt::NoModifier, "x")), "x"},
        {"Ctrl+A then Space", selectAllThen(key(Qt::Key_Space, Qt::NoModifier, " ")), " "},
        {"Backspace at the start", atStart(key(Qt::Key_Backspace, Qt::NoModifier, "\b")), ""},
        {"Delete at the start", atStart(key(Qt::Key_Delete, Qt::NoModifier, "\x7f")), ""},
        {"Ctrl+A then Ctrl+X", selectAllThen(key(Qt::Key_X, Qt::ControlModifier, "\x18")), ""},
        {"Ctrl+V", selectAllThen(key(Qt::Key_V, Qt::ControlModifier, "\x16")), ""},
        {"Shift+Insert", key(Qt::Key_Insert, Qt::ShiftModifier, ""), ""},
        {"typing over a selection", selectFirstWord(key(Qt::Key_Q, Qt::NoModifier, "q")), "q"},
        {"input-method text", [](QPlainTextEdit* log) {
             // Committed input-method text arrives without a key press, so the key handling alone
             // would not steer it to the end.
             QInputMethodEvent event;
             event.setCommitString("ime");
             QCoreApplication::sendEvent(log, &event);
         }, "ime"},
        {"a drop", [](QPlainTextEdit* log) {
             QMimeData data;
             data.setText("dropped");
             const QPointF at(5, 5);
             // Drag and drop events of a scroll area go to its viewport, and the enter has to come
             // before the drop. The mime data outlives both because sendEvent returns only when
             // they are handled.
             QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(log->viewport(), &enter);
             QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(log->viewport(), &drop);
         }, ""},
    };
    // Without text on the clipboard, Ctrl+V and Shift+Insert would change nothing even in an
    // ordinary editor and prove nothing here.
    QApplication::clipboard()->setText("pasted");
    for (const Edit& edit : edits) {
        window->ClearLog();
        uOutputWin::Log("first line");
        uOutputWin::Log("second line");
        const QString before = window->LogText();
        window->LogControl()->setFocus();
        edit.apply(window->LogControl());
        // For "x" the log must read "first line\nsecond line" followed directly by "x", even
        // though everything was selected when it was typed.
        EXPECT_EQ(window->LogText(), before + edit.typedAtEnd) << edit.name;
    }
    // Selecting and copying still work.
    window->ClearLog();
    uOutputWin::Log("copy me");
    window->Flush();
    sendKey(window->LogControl(), Qt::Key_A, Qt::ControlModifier, "\x01");
    sendKey(window->LogControl(), Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(QApplication::clipboard()->text(), "copy me");
}
