// Undo and redo of the side panel's variable lists, the Game page and the
// controls dialog through the subsystem's commands: each change made with
// its widgets is one step, undone to the exact text before and redone to the
// text after, twice.
#include "SceneCanvasSupport.h"

#include "scenes/widgets/uSceneControls.h"
#include "scenes/widgets/uSceneGamePage.h"
#include "scenes/widgets/uSceneVarList.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <functional>

namespace {
// Runs a table of widget edits against the game's settings and the current room, and checks that
// an edit adds one step to the history of the text it changes. The rows share one editor, so the
// loop first puts the game and the room's variables back, then runs the row's preparation, takes
// texts and step counts, and makes the change last. Undo and redo go through the scenes.undo and
// scenes.redo commands, and the comparison is on the full text of the game or room. The side that
// was not edited must keep its text.
TSceneGame& game() { return uSceneCodeGen::GameSettings(); }

// A value typed into a row's "Starts at" cell and committed.
void typeValue(TSceneVarList& list, int row, const QString& text) {
    // The row must exist: with rowOf()'s -1, item() on the next line would return null.
    list.List->setCurrentCell(row, 1);
    list.List->item(row, 1)->setText(text);
    // The text was set on the item with no cell editor open, so the commit has to be called by
    // hand.
    list.EditingDone();
}

// Column 0 holds the names; the first match wins, and -1 means there is no such row.
int rowOf(TSceneVarList& list, const QString& name) {
    for (int r = 0; r < list.List->rowCount(); ++r)
        if (list.List->item(r, 0)->text() == name) return r;
    return -1;
}

// Prepare must leave something for Change to do. "Defaults on the page", for example, clears the
// controls first, because a reset of controls that are already the defaults would leave the text
// as it was.
struct TPanelRow {
    const char* Name;
    bool Room;  // the room's text and history, else the game's
    std::function<void()> Prepare;  // before the text is taken; no step of its own
    std::function<void()> Change;
};
}  // namespace

class SceneGameUndo : public SceneCanvasTools {
protected:
    TSceneVarList& roomVars() { return *editor()->vleRoomVars; }
    TSceneVarList& gameVars() { return *editor()->pnBodyGame->Vars; }
    TSceneGamePage& page() { return *editor()->pnBodyGame; }
    // Opens the dialog again on each call, so a row with several actions keeps the reference. The
    // rows that act on no existing control pass -1.
    TFormSceneControls& dialog(int index) {
        editor()->OpenControlsDialog(index);
        return *editor()->dlgControls;
    }
    QString text(bool room) { return room ? doc().AsText() : game().AsText(); }
    // The room's steps belong to the current tab and the game's to the editor, so the flag must
    // match the one given to text().
    qsizetype steps(bool room) {
        return room ? editor()->CurrentTab->History.UndoStack.size() : editor()->History.GameUndo.size();
    }
};

TEST_F(SceneGameUndo, EachChangeOfThePanelsIsOneStepUndoneAndRedoneToTheSameText) {
    // Changes the document directly, which adds no step, then refreshes the list so that the row
    // exists before it is made current. The remove button and the type box are given no name and
    // rely on that current row.
    const auto roomVar = [this](const char* name, int type) {
        doc().AddVariable(name)->type = type;
        editor()->RefreshRoomVars();
        roomVars().List->setCurrentCell(rowOf(roomVars(), name), 1);
    };
    const auto gameVar = [this](const char* name, int type) {
        game().AddVariable(name)->type = type;
        editor()->RefreshGameTab();
        gameVars().List->setCurrentCell(rowOf(gameVars(), name), 1);
    };
    // Turned on beforehand, so that enabling the gamepad is not part of the step under test.
    const auto padOn = [] { game().gamepad.enable = true; };
    const std::vector<TPanelRow> rows = {
        {"room variable added", true, {}, [this] {
             roomVars().edName->setText("speed");
             roomVars().cbType->setCurrentIndex(1);
             roomVars().btAdd->click();
         }},
        {"room variable removed", true, [&] { roomVar("speed", 0); }, [this] { roomVars().btRemove->click(); }},
        {"room variable's type", true, [&] { roomVar("speed", 1); }, [this] { roomVars().cbType->setCurrentIndex(3); }},
        {"room variable's value", true, [&] { roomVar("speed", 1); },
         [this] { typeValue(roomVars(), rowOf(roomVars(), "speed"), "2.5"); }},
        {"game variable added", false, {}, [this] {
             gameVars().edName->setText("coins");
             gameVars().btAdd->click();
         }},
        {"game variable removed", false, [&] { gameVar("coins", 0); }, [this] { gameVars().btRemove->click(); }},
        {"game variable's type", false, [&] { gameVar("coins", 0); }, [this] { gameVars().cbType->setCurrentIndex(2); }},
        {"game variable's value", false, [&] { gameVar("coins", 0); },
         [this] { typeValue(gameVars(), rowOf(gameVars(), "coins"), "12"); }},
        {"frame rate", false, {}, [this] { page().edGameFps->setValue(30); }},
        {"Defaults on the page", false, [] { game().controls.clear(); }, [this] { page().btCtlReset->click(); }},
        {"control added", false, {}, [this] {
             TFormSceneControls& d = dialog(-1);
             d.edName->setText("dash");
             d.btAdd->click();
         }},
        {"control removed", false, {}, [this] { dialog(2).btRemove->click(); }},
        {"Defaults in the dialog", false, [] { game().controls.clear(); }, [this] { dialog(-1).btDefaults->click(); }},
        {"key captured", false, {}, [this] {
             TFormSceneControls& d = dialog(0);
             d.btCapture->click();
             QTest::keyClick(d.lbControls, Qt::Key_Q);
         }},
        {"pad button moved", false, {}, [this] { dialog(1).AssignPadButton("A"); }},
        {"GPIO of the ESP32-S3", false, {}, [this] {
             TFormSceneControls& d = dialog(0);
             d.btEveryBoard->click();
             d.GpioField(1)->setText("12");
             // setText() does not emit editingFinished, so the signal is raised by hand to commit
             // the number.
             d.GpioField(1)->editingFinished();
         }},
        {"GPIO typed and the dialog closed", false, {}, [this] {
             TFormSceneControls& d = dialog(0);
             d.activateWindow();
             // A failed ASSERT leaves just this lambda; the loop then stops at its own ASSERT_NE,
             // as nothing was typed.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
             d.GpioField(0)->setFocus();
             QTest::keyClicks(d.GpioField(0), "21");
             // No Return was pressed, so closing the dialog is what has to commit the typed 21.
             d.close();
         }},
        {"gamepad on", false, {}, [this] { dialog(0).btPadOn->click(); }},
        {"gamepad address", false, padOn, [this] { dialog(0).cbAddress->setCurrentIndex(2); }},
        {"gamepad dead zone", false, padOn, [this] { dialog(0).edDeadZone->setValue(300); }},
        {"gamepad open bus", false, padOn, [this] { dialog(0).btBus->click(); }},
    };
    // Each row starts from the same game and room.
    game().ResetControls();
    // A copy, because game() refers to the settings that the rows change. It is taken after the
    // reset, since rows address controls by index 0, 1 and 2.
    TSceneGame start;
    start.AssignFrom(game());
    for (const TPanelRow& row : rows) {
        SCOPED_TRACE(row.Name);
        if (editor()->dlgControls) editor()->dlgControls->hide();
        game().AssignFrom(start);
        doc().variables.clear();
        // The page matching the row's history is in front when the undo command runs.
        editor()->ShowRightPage(row.Room ? 1 : 2);
        if (row.Prepare) row.Prepare();
        editor()->RefreshAllPanels();
        const QString before = text(row.Room);
        const qsizetype stepsBefore = steps(row.Room);
        const QString otherBefore = text(!row.Room);
        row.Change();
        const QString after = text(row.Room);
        // An edit that did nothing would pass the undo and redo comparisons below, so equal texts
        // end the test here.
        ASSERT_NE(before, after);
        EXPECT_EQ(steps(row.Room), stepsBefore + 1);
        // The second cycle shows that a redone step can be undone again.
        for (int cycle = 0; cycle < 2; ++cycle) {
            run("scenes.undo");
            EXPECT_EQ(text(row.Room), before);
            run("scenes.redo");
            EXPECT_EQ(text(row.Room), after);
        }
        EXPECT_EQ(text(!row.Room), otherBefore) << "the other history is not touched";
    }
}
