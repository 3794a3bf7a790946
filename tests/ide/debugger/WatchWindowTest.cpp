// The watch window offscreen, and the debugger's registration with the IDE.
#include "DebugTestSupport.h"

#include "debugger/DebuggerSubsystem.h"
#include "debugger/widgets/uFormWatch.h"
#include "shell/uDebuggerProtocol.h"
#include "shell/uIdeSubsystem.h"
#include "shell/widgets/uMainIDEForm.h"
#include "../QuietMainServices.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>

namespace {

// Drives the watch window as a user would, through its edit field, buttons and tree view, then
// checks the debugger's registration and where the dock first appears. The fixture builds the
// window over the session, collects dialog texts in messages, and passes replies through the
// session's watch handlers, so the link from session to window is tested too. Requests are
// answered through the event loop, so tests with a running program wait before they read cells.
// The window holds a pointer to the session and is destroyed before it; the last test uses a whole
// main window instead of this fixture.
class WatchWindow : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        uDialogs::SetMessageHandler([this](const QString& caption, const QString& text, TMsgDlgType) {
            messages << caption + ": " + text;
        });
        window = std::make_unique<TFormWatch>(session.get());
        // As the main window's handler passes replies on.
        session->SetEventHandler([this](std::int32_t kind, const QByteArray& body) {
            // Recording has to continue here, because nextStop() and the other waits read this
            // list.
            events.push_back({kind, body});
            // The body is checked before the kind, so an error reply to a page request does not
            // reach the page handler.
            if (body.contains("\"error\"")) {
                session->WatchHandleError(body);
            } else if (kind == EVENT_VARIABLE) {
                session->WatchHandleResult(body);
            } else if (kind == EVENT_PAGE) {
                session->WatchHandlePage(body);
            }
        });
    }
    void TearDown() override {
        window.reset();
        // The handler captures this fixture, so it is removed before the fixture goes away.
        uDialogs::SetMessageHandler(nullptr);
        DebugFixture::TearDown();
    }
    QString cell(int row, int column) {
        return window->Tree().data(window->Tree().index(row, column), Qt::DisplayRole).toString();
    }
    void type(const QString& text) {
        window->Edit()->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent returns after the key has been handled, so the row and any message can be
        // checked right after type().
        QApplication::sendEvent(window->Edit(), &press);
    }
    // Sends press and release straight to the widget. As Qt reports it, the button is among those
    // held at the press and no longer at the release.
    void click(QWidget* widget, QPoint at) {
        const QPointF global = widget->mapToGlobal(QPointF(at));
        for (const QEvent::Type kind : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(kind, QPointF(at), global, Qt::LeftButton,
                              kind == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }

    QStringList messages;
    std::unique_ptr<TFormWatch> window;
};

}  // namespace

TEST_F(WatchWindow, TheHintIsAPlaceholderAndNeverPartOfWhatWasTyped) {
    EXPECT_TRUE(window->Edit()->text().isEmpty());
    EXPECT_EQ(window->Edit()->placeholderText(), "New Variable...");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return on the untouched field must add nothing; if the hint were real text, it would become
    // a watch.
    QApplication::sendEvent(window->Edit(), &enter);
    EXPECT_EQ(window->Tree().rowCount(), 0);
    // Typed key by key into the field, so hint text left in it would show up in the name of the
    // row.
    QTest::keyClicks(window->Edit(), "keys");
    QTest::keyClick(window->Edit(), Qt::Key_Return);
    ASSERT_EQ(window->Tree().rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "keys");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(WatchWindow, AddsTrimmedExpressionsOnceAndCountsThem) {
    EXPECT_EQ(window->CountLabel()->text(), "Variables: 0");
    type("  x  ");
    EXPECT_EQ(cell(0, 0), "x");
    EXPECT_EQ(cell(0, 1), "...");
    EXPECT_TRUE(window->Edit()->text().isEmpty());
    EXPECT_EQ(window->CountLabel()->text(), "Variables: 1");
    type("x");
    // A duplicate is reported and its text stays in the field, whereas a successful add clears it.
    EXPECT_EQ(messages, QStringList({"Watch Variable: The variable \"x\" is already in the watch list."}));
    EXPECT_EQ(window->Edit()->text(), "x");
    type("   ");
    window->AddWatch("y");
    // The blank text typed before added nothing, so just x and y are counted.
    EXPECT_EQ(window->CountLabel()->text(), "Variables: 2");
    // Deleting works on the current row, so one has to be chosen first.
    window->View()->setCurrentIndex(window->Tree().index(0, 0));
    window->btDeleteWachtClick();
    EXPECT_EQ(window->CountLabel()->text(), "Variables: 1");
    EXPECT_EQ(cell(0, 0), "y");
    window->btRefreshWacht1Click();
    // Without a session the refresh ends in this message and the values stay as they were.
    EXPECT_EQ(messages.last(), "Watch: There is no active debugging session to refresh the variable.");
    // Replies that are no JSON object are ignored.
    window->HandleEvaluationResult("y = 3");
    window->HandleCollectionPage("[]");
    window->HandleEvaluationError("{");
    EXPECT_EQ(cell(0, 1), "...");
}

TEST_F(WatchWindow, ShowsReplyAndErrorRowsOfAPausedProgram) {
    write("main.kvo",
          "var big = [];\n"
          "for (var k = 0; k < 120; k++)\n"
          "  big.append(k);\n"
          "end\n"
          "println(big[0]);\n");
    ASSERT_EQ(compile(), "");
    session->AddBreakpoint("main.kvo", 5);
    ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
    ASSERT_EQ(nextStop(), 5);
    // The third request is for a name the program does not have.
    window->AddWatch("big");
    window->AddWatch("k");
    window->AddWatch("q");
    ASSERT_TRUE(WaitUntil([&] { return window->Tree().OutstandingRequests() == 0; }, 10000));
    // The error text takes the place of the value, and the type column tells what kind of failure
    // it was.
    EXPECT_EQ(cell(2, 1), "base variable 'q' not found");
    EXPECT_EQ(cell(2, 2), "variable_not_found");
    EXPECT_EQ(cell(0, 2), "list");

    // Opened through the view, then at 50 a page.
    window->resize(900, 600);
    window->show();
    const QModelIndex big = window->Tree().index(0, 0);
    window->View()->expand(big);
    // Ten elements and the paging row.
    ASSERT_TRUE(WaitUntil([&] { return window->Tree().rowCount(big) == 11; }, 10000));
    window->PageSizeBox()->setCurrentText("50");
    EXPECT_EQ(window->PageSize(), 50);
    // Choosing another size has to load the open row again without a click: 50 elements and the
    // paging row.
    ASSERT_TRUE(WaitUntil([&] { return window->Tree().rowCount(big) == 51; }, 10000));
    const QModelIndex paging = window->Tree().index(50, 0, big);
    // 120 elements at 50 a page make three pages, the last with 20.
    EXPECT_EQ(window->Tree().data(paging).toString(), "Page 1/3");
    // The "Next »" button of the paging row.
    window->View()->scrollTo(paging);
    // The position comes from the view's layout, so the window is shown and the row scrolled into
    // view first. The 140 pixels are counted from the left edge of the second column; if the
    // buttons move, this offset has to follow.
    const QRect cell = window->View()->visualRect(paging.siblingAtColumn(1));
    ASSERT_TRUE(cell.isValid());
    click(window->View()->viewport(), cell.topLeft() + QPoint(140, cell.height() / 2));
    ASSERT_TRUE(WaitUntil([&] {
        return window->Tree().data(window->Tree().index(50, 0, big)).toString() == "Page 2/3";
    }, 10000));
    // The second page starts at element 50, so row 0 now stands for another element than before.
    EXPECT_EQ(window->Tree().Item(window->Tree().index(0, 0, big)).Name, "big[50]");
    EXPECT_TRUE(session->StopSession());
}

TEST_F(WatchWindow, ThisAndItsFieldsAreWatchedInAMethod) {
    write("main.kvo",
          "class Ball\n"
          "  def init(x)\n"
          "    this.x = x;\n"
          "  end\n"
          "  def move(d)\n"
          "    return this.x + d;\n"
          "  end\n"
          "end\n"
          "var b = Ball(3);\n"
          "println(b.move(2));\n");
    ASSERT_EQ(compile(), "");
    session->AddBreakpoint("main.kvo", 6);
    ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
    ASSERT_EQ(nextStop(), 6);
    window->AddWatch("this");
    window->AddWatch("this.x");
    ASSERT_TRUE(WaitUntil([&] { return window->Tree().OutstandingRequests() == 0; }, 10000));
    EXPECT_EQ(cell(0, 1), "<Ball>");
    EXPECT_EQ(cell(0, 2), "instance");
    EXPECT_EQ(cell(1, 1), "3");
    EXPECT_EQ(cell(1, 2), "integer");
    window->resize(900, 600);
    window->show();
    const QModelIndex self = window->Tree().index(0, 0);
    window->View()->expand(self);
    // Rows may exist before their values do, so the wait also covers the requests still out.
    ASSERT_TRUE(WaitUntil([&] {
        return window->Tree().rowCount(self) >= 1 && window->Tree().OutstandingRequests() == 0;
    }, 10000));
    // Below its parent a field shows its short name, x, and not this.x.
    EXPECT_EQ(window->Tree().data(window->Tree().index(0, 0, self)).toString(), "x");
    EXPECT_EQ(window->Tree().data(window->Tree().index(0, 1, self)).toString(), "3");
    EXPECT_TRUE(session->StopSession());
}

TEST_F(WatchWindow, RegistersTheProviderTheDockAndTheWatchCommand) {
    // The registrations are shared by the whole process, so they are cleared first; otherwise the
    // count of one subsystem below could be off.
    ClearIdeSubsystems();
    RegisterDebuggerSubsystem();
    const TDockEntry* dock = FindDock("FormWatch");
    ASSERT_NE(dock, nullptr);
    const TCommand* command = FindCommand(uCommandIds::Watch);
    ASSERT_NE(command, nullptr);
    const auto& subsystems = IdeSubsystems();
    ASSERT_EQ(subsystems.size(), 1u);
    subsystems[0].Start();
    // Start must offer the very session object that uDebugger holds, not a second one; Stop
    // withdraws it again.
    EXPECT_EQ(&Service<IDebugSessionService>(), static_cast<IDebugSessionService*>(&uDebugger::Session()));
    QWidget host;
    // The widget has host as its parent and is owned here too. It is deleted first, and Qt then
    // takes it off the parent's list, so it is not deleted twice.
    std::unique_ptr<QWidget> made(dock->Create(&host));
    ASSERT_NE(uDebugger::WatchWindow(), nullptr);
    EXPECT_EQ(made->objectName(), "FormWatch");
    made->hide();
    command->Run();
    // host is never shown, so isVisible() would be false in any case; isHidden() tells whether the
    // command showed the widget itself.
    EXPECT_FALSE(made->isHidden());
    subsystems[0].Stop();
    EXPECT_FALSE(HasServiceProvider<IDebugSessionService>());
    made.reset();
    // The debugger must forget the window when it is destroyed, or the next use of the Watch
    // command would reach a dead pointer.
    EXPECT_EQ(uDebugger::WatchWindow(), nullptr);
    ClearIdeSubsystems();
}

// Its first showing from the Watch command: floating at the main window's
// right (40 pixels in from its right edge), centred vertically, its size kept.
TEST(WatchWindowPlace, TheFirstShowingFloatsAtTheMainWindowsRight) {
    ClearIdeSubsystems();
    RegisterDebuggerSubsystem();
    QTemporaryDir program, project;
    {
        QFile kpr(project.filePath("W.kpr"));
        ASSERT_TRUE(kpr.open(QIODevice::WriteOnly));
        // The inner block ends the file's life here, so the text is on disk before the main window
        // opens the project.
        kpr.write("{\"projectname\":\"W\",\"nodes\":[]}");
    }
    // Set before the main window is made and taken back after its block has ended, so the window
    // has them for its whole life.
    SetMainServices(std::make_unique<TQuietServices>());
    {
        TMainIDEForm form(program.path());
        form.StartProject = project.filePath("W.kpr");
        form.setGeometry(60, 40, 1200, 760);
        form.show();
        // Lets the showing take effect before the command runs, since the place is worked out from
        // the main window's frame.
        QApplication::processEvents();
        FindCommand(uCommandIds::Watch)->Run();
        QApplication::processEvents();
        QDockWidget* dock = form.Dock("FormWatch");
        ASSERT_NE(dock, nullptr);
        EXPECT_TRUE(dock->isVisible());
        EXPECT_TRUE(dock->isFloating());
        const QRect m = form.frameGeometry(), d = dock->frameGeometry();
        // For example, with a frame at 60 that is 1200 wide and a dock 400 wide, the left edge is
        // 60 + 1200 - 400 - 40 = 820.
        EXPECT_EQ(d.left(), m.left() + m.width() - d.width() - 40) << d.left();
        // With a frame at 40 that is 760 high and a dock 300 high, the top is 40 + 460 / 2 = 270.
        EXPECT_EQ(d.top(), m.top() + (m.height() - d.height()) / 2) << d.top();
        // Shown again where the user left it.
        dock->move(100, 100);
        dock->hide();
        FindCommand(uCommandIds::Watch)->Run();
        // The place is computed for the first showing; the second must leave the dock at 100, 100.
        EXPECT_EQ(dock->pos(), QPoint(100, 100));
        form.close();
    }
    SetMainServices(nullptr);
    ClearIdeSubsystems();
}
