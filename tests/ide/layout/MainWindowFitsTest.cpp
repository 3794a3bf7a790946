// The main window with every subsystem KivoIDE links, on a common screen:
// 1280 x 720 logical pixels (a 1920 x 1080 screen at 150 %).
#include "MainWindowSupport.h"
#include "ai/widgets/AiSubsystem.h"
#include "boards/widgets/BoardsSubsystem.h"
#include "debugger/DebuggerSubsystem.h"
#include "debugger/widgets/GpioSimSubsystem.h"
#include "editor/EditorSubsystem.h"
#include "git/GitSubsystem.h"
#include "language/LanguageSubsystem.h"
#include "shell/uIdeSubsystem.h"
#include "shell/widgets/uAboutForm.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uMainServices.h"
#include "shell/widgets/uShrinkingToolButton.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class MainWindowFits : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainServices(std::make_unique<TQuietServices>());
        RegisterLanguageSubsystem();
        RegisterEditorSubsystem();
        RegisterDebuggerSubsystem();
        RegisterGpioSimSubsystem();
        RegisterGitSubsystem();
        RegisterBoardsSubsystem();
        RegisterAiSubsystem();
        ASSERT_TRUE(QFile::link(KIVO_IDE_ICONS, program.path() + "/Icons"));
        CopyFolder(QString(KIVO_EXAMPLES) + "/hello", project.path() + "/hello");
    }
    void TearDown() override {
        // Closed as a user closes it: the subsystems hear the project close.
        if (form) form->close();
        form.reset();
        for (const char* name : {"ai", "boards", "git", "gpiosim", "debugger", "editor", "language"})
            UnregisterIdeSubsystem(name);
        SetMainServices(nullptr);
    }
    // The main window at SIZE with the example open in its editor.
    void open(QSize size) {
        form = std::make_unique<TMainIDEForm>(program.path());
        form->StartProject = project.path() + "/hello/hello.kpr";
        form->resize(size);
        form->show();
        settle(300);
        ASSERT_TRUE(form->IsProjectLoaded());
    }
    // Every visible button of each ribbon tab lies inside the window, wide
    // enough for at least its icon; gives the tabs' counts of buttons shown
    // as icons alone.
    std::vector<int> expectEveryCommandInside() {
        std::vector<int> compact;
        const QRect window = form->rect();
        QTabWidget* ribbon = form->MainMenu;
        for (int tab = 0; tab < ribbon->count(); ++tab) {
            ribbon->setCurrentIndex(tab);
            settle(20);
            int seen = 0;
            compact.push_back(0);
            for (QToolButton* b : ribbon->widget(tab)->findChildren<QToolButton*>()) {
                if (!b->isVisibleTo(form.get()) || b->text().isEmpty()) continue;
                ++seen;
                SCOPED_TRACE(b->text().toStdString());
                const QRect at(b->mapTo(form.get(), QPoint(0, 0)), b->size());
                EXPECT_TRUE(window.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
                EXPECT_GE(b->width(), b->minimumSizeHint().width());
                EXPECT_FALSE(b->icon().isNull());
                if (auto* shrinking = qobject_cast<TShrinkingToolButton*>(b)) compact.back() += shrinking->Compact();
            }
            EXPECT_GT(seen, 0) << ribbon->tabText(tab).toStdString();
        }
        ribbon->setCurrentIndex(0);
        return compact;
    }

    QTemporaryDir program, project;
    std::unique_ptr<TMainIDEForm> form;
};
}  // namespace

// One window through both sizes: the subsystems' state lives as long as the
// program, as KivoIDE's one main window does.
TEST_F(MainWindowFits, EveryCommandAndTheEditorFitAWideAndACommonScreen) {
    // With room to spare every button shows its text.
    open(QSize(1900, 1000));
    for (int compact : expectEveryCommandInside()) EXPECT_EQ(compact, 0);

    form->resize(1280, 720);
    settle(100);
    EXPECT_LE(form->minimumSizeHint().width(), 1280);
    EXPECT_EQ(form->size(), QSize(1280, 720));
    expectEveryCommandInside();

    // The editor's toolbar and symbol box, and the docks, inside the window too.
    QWidget* editor = form->findChild<QWidget*>("FormSourceCode");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisibleTo(form.get()));
    for (QWidget* w : editor->findChild<QWidget*>("BCPanel1")->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form.get())) continue;
        const QRect at(w->mapTo(form.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(form->rect().contains(at)) << w->objectName().toStdString();
    }
    auto* symbols = editor->findChild<QLineEdit*>("edtSymbolFilter");
    ASSERT_NE(symbols, nullptr);
    EXPECT_GE(symbols->width(), 140);
    for (const char* dock : {"FormExplorer", "OutputWin"}) {
        QWidget* w = form->findChild<QWidget*>(dock);
        ASSERT_NE(w, nullptr) << dock;
        EXPECT_TRUE(w->isVisibleTo(form.get())) << dock;
        EXPECT_TRUE(form->rect().contains(QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size()))) << dock;
    }
}

// Narrower still (1024 x 600): the Home tab's buttons give up their text (a
// tip shows it) and every command stays in reach.
TEST_F(MainWindowFits, ANarrowScreenShrinksTheRibbonToIcons) {
    open(QSize(1024, 600));
    EXPECT_EQ(form->size(), QSize(1024, 600));
    EXPECT_GT(expectEveryCommandInside().front(), 0);
}

// The About box on a screen that holds it: the designed 738 x 838, centred on
// the main window, its version plate centred as the lines around it.
TEST_F(MainWindowFits, TheAboutBoxOpensCentredOnTheMainWindow) {
    open(QSize(1280, 720));
    form->move(300, 150);
    settle(50);
    FindCommand(uCommandIds::About)->Run();
    settle(50);
    auto* about = form->findChild<TAboutForm*>();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->isVisible());
    EXPECT_EQ(about->size(), QSize(738, 838));
    const QPoint offset = about->frameGeometry().center() - form->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    QLabel* plate = nullptr;
    for (QLabel* l : about->findChildren<QLabel*>())
        if (l->text().startsWith("Version ")) plate = l;
    ASSERT_NE(plate, nullptr);
    const int middle = plate->mapTo(about, plate->rect().center()).x();
    EXPECT_LE(std::abs(middle - about->width() / 2), 2) << middle;
    EXPECT_LT(plate->width(), about->width() / 2);
    about->close();
}
