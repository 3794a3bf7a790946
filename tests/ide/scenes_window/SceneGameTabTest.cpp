// The Game page, its controls summary and the controls dialog on the real
// window; the room's and the game's variable lists. Each change is one undo
// step and reaches Game.json (or the room) when saved.
#include "SceneCanvasSupport.h"

#include "scenes/widgets/uSceneControls.h"
#include "scenes/widgets/uSceneGamePage.h"
#include "scenes/widgets/uSceneNodeCombos.h"
#include "scenes/widgets/uSceneVarList.h"
#include "shell/uRibbonModel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTest>

namespace {
// Checks the settings the rooms share, and the variable lists, by working the real widgets and
// then comparing the game's text. A change made through a widget goes into the shared settings,
// adds an undo step and reaches Game.json on a save; savedGame() closes that circle by reading the
// file back. Tests that write to game() directly add no undo step and have to refresh the page or
// dialog before looking at it. The room keeps its own undo stack in its tab, and the page shown on
// the right decides which of the two Undo works on. This fake device store hands the dialog a
// fixed list of boards.
class TFakeDevices : public IESP32DeviceStore {
public:
    explicit TFakeDevices(std::vector<TESP32Profile> list) : list(std::move(list)) {}
    // Left empty so that a load cannot replace the list given to the constructor.
    void Load(const QString&) override {}
    const std::vector<TESP32Profile>& Devices() const override { return list; }
    std::vector<TESP32Profile> list;
};
}  // namespace

class SceneGameTab : public SceneCanvasTools {
protected:
    void SetUp() override {
        SceneCanvasTools::SetUp();
        // Needs the editor made by the base class. Page 2 is the Game page; with it shown, Undo
        // and Redo go to the game's history.
        editor()->ShowRightPage(2);
    }
    void TearDown() override {
        // Done for each test, so a factory set by one of them does not serve the next. The base
        // class is torn down after it.
        SetDeviceStoreFactory(nullptr);
        SceneCanvasTools::TearDown();
    }
    TSceneGame& game() { return uSceneCodeGen::GameSettings(); }
    TSceneGamePage& page() { return *editor()->pnBodyGame; }
    // Counts what can be undone, not changes made: it stops growing at 60 and drops when a step is
    // undone.
    qsizetype gameSteps() { return editor()->History.GameUndo.size(); }
    // What Ctrl+S wrote into Game.json.
    QString savedGame() {
        // Saves for real, the current room included, then reads the file into a fresh object, so
        // the returned text owes nothing to the settings in memory.
        editor()->SaveCurrentScene();
        TSceneGame saved;
        saved.LoadFromFile(path("Scenes/Game.json"));
        return saved.AsText();
    }
    TFormSceneControls& dialog(int index = -1) {
        // With -1 no particular control is asked for. The dialog does not exist before it is first
        // opened, so the pointer is read after this call.
        editor()->OpenControlsDialog(index);
        return *editor()->dlgControls;
    }
    // The result of the search is dereferenced unchecked, so the name must be that of an existing
    // control.
    TSceneControl& control(const QString& name) { return *game().FindControl(name); }
};

TEST_F(SceneGameTab, InfoLineAndFrameRateOneStepSavedAndUndone) {
    EXPECT_EQ(page().lblGameInfo->text(),
              "Shared by the 2 room(s) of this project. Saved in Scenes/Game.json with the room (Ctrl+S).");
    const QString before = game().AsText();
    page().edGameFps->setValue(30);
    EXPECT_EQ(game().fps, 30);
    EXPECT_EQ(gameSteps(), 1);
    // A spin box sends no change signal when the value stays the same, so nothing reaches the
    // history.
    page().edGameFps->setValue(30);  // the value it already has: no step
    EXPECT_EQ(gameSteps(), 1);
    const QString after = game().AsText();
    EXPECT_EQ(savedGame(), after);
    // Undo with the Game page shown is the game's, not the room's.
    const QString room = doc().AsText();
    editor()->Undo();
    EXPECT_EQ(game().AsText(), before);
    EXPECT_EQ(page().edGameFps->value(), 0);
    // The room's text, taken just before the undo, shows that the room was left alone.
    EXPECT_EQ(doc().AsText(), room);
    editor()->Redo();
    EXPECT_EQ(game().AsText(), after);
}

TEST_F(SceneGameTab, SixtyOneChangesKeepSixtyUndos) {
    const QString first = game().AsText();
    // The box starts at 0, so each of the 61 values is a real change. The history holds 60 steps,
    // and the 61st pushes out the oldest, the one that led back to 0.
    for (int v = 1; v <= 61; ++v) page().edGameFps->setValue(v);
    EXPECT_EQ(gameSteps(), 60);
    // false means undo, and the call returns false when nothing is left. Sixty steps back from 61
    // end at 1, not at 0.
    while (editor()->GameUndoRedo(false)) {
    }
    EXPECT_EQ(game().fps, 1);
    EXPECT_NE(game().AsText(), first);
}

TEST_F(SceneGameTab, DefaultsIsOneStepAndTheSummaryFollows) {
    // Cleared behind the page's back, so the refresh is needed before the box has its new height.
    game().controls.clear();
    editor()->RefreshGameTab();
    TSceneControlsSummary& box = *page().Summary;
    // Header and row heights are scaled separately and then added, in the same way as the expected
    // height. Unscaled, the empty box is 22 + 24 + 30 = 76 high.
    const int s22 = box.S(22), s24 = box.S(24);
    EXPECT_EQ(box.height(), s22 + s24 + box.S(30));
    // The "No controls yet" row opens nothing, the footer opens the dialog.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(20, s22 + s24 / 2));
    EXPECT_FALSE(editor()->dlgControls);
    // Unscaled this is y = 56, ten below the footer's top at 46. The click before it, at 34, was
    // in the middle of the single row.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(20, s22 + s24 + 10));
    ASSERT_TRUE(editor()->dlgControls);
    EXPECT_TRUE(editor()->dlgControls->isVisible());
    editor()->dlgControls->hide();

    const QString before = game().AsText();
    page().btCtlReset->click();
    EXPECT_EQ(game().controls.size(), 5u);
    // Five rows now: unscaled 22 + 120 + 30 = 172.
    EXPECT_EQ(box.height(), s22 + 5 * s24 + box.S(30));
    EXPECT_EQ(gameSteps(), 1);
    EXPECT_EQ(savedGame(), game().AsText());
    editor()->Undo();
    EXPECT_EQ(game().AsText(), before);
    // A control row opens the dialog on that control.
    page().btCtlReset->click();
    // Unscaled y = 75: less the header that is 53, and 53 / 24 gives row 2, the index the dialog
    // must select.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(20, s22 + 2 * s24 + 5));
    EXPECT_EQ(editor()->dlgControls->SelectedControl(), 2);
}

TEST_F(SceneGameTab, TheFooterLineIsWrittenAcrossTheBox) {
    game().gamepad.enable = true;
    game().gamepad.address = 0x52;
    editor()->RefreshGameTab();
    TSceneControlsSummary& box = *page().Summary;
    // A fixed width, so that the share of the box searched for text does not depend on the layout.
    box.resize(box.S(200), box.BoxHeight());
    const QImage shot = box.grab().toImage();
    // The footer starts below the header and one row for each control.
    const int footer = box.S(22) + static_cast<int>(game().controls.size()) * box.S(24);
    // The text goes on past the first column, where a cell would cut it.
    int ink = 0;
    for (int y = footer + 2; y < footer + box.S(30) - 2; ++y)
        for (int x = box.width() * 36 / 100 + 4; x < box.width() - 2; ++x)
            ink += qGreen(shot.pixel(x, y)) > 0x80;
    // A small floor rather than an exact count, since the number of lit pixels changes with the
    // font.
    EXPECT_GT(ink, 10);
}

TEST_F(SceneGameTab, PinsColumn) {
    game().ResetControls();
    bool amber = false;
    // The number is a control's index, not a board's. No control has a pin on any board yet, so a
    // missing pin is nothing to warn about.
    EXPECT_EQ(TSceneControlsSummary::PinsText(0, &amber), "-");
    game().controls[0]->gpioS3 = 12;
    EXPECT_EQ(TSceneControlsSummary::PinsText(0, &amber), "GPIO 12");
    EXPECT_FALSE(amber);
    // Control 0 has brought the S3 into use, so control 1 without a pin there is now shown in
    // amber.
    EXPECT_EQ(TSceneControlsSummary::PinsText(1, &amber), "none");
    EXPECT_TRUE(amber);
    game().controls[1]->gpioP4 = 3;
    // The P4 is in use too, through control 1. Control 0 has a pin on one of these two boards and
    // turns amber, although nothing about it changed.
    EXPECT_EQ(TSceneControlsSummary::PinsText(0, &amber), "1 of 2");
    EXPECT_TRUE(amber);
}

TEST_F(SceneGameTab, NoProjectDisablesTheDialogButton) {
    editor()->CloseAll();
    manager->ClearProject();
    editor()->RefreshGameTab();
    EXPECT_EQ(page().lblGameInfo->text(), "Open a project to edit what its rooms share.");
    EXPECT_FALSE(page().btCtlCapture->isEnabled());
    // Called directly because the button is disabled: the method has to refuse by itself as well.
    editor()->OpenControlsDialog(-1);
    EXPECT_FALSE(editor()->dlgControls);
}

TEST_F(SceneGameTab, ControlsDialogAddRefusals) {
    game().ResetControls();
    TFormSceneControls& d = dialog();
    const struct {
        QString name, status;
    } refused[] = {
        {"Jump", "There is already a control called \"Jump\"."},
        {"9lives", ""},  // the name check's own text, with "control"
    };
    for (const auto& r : refused) {
        d.edName->setText(r.name);
        d.btAdd->click();
        if (!r.status.isEmpty()) EXPECT_EQ(d.StatusText(), r.status);
        else {
            EXPECT_TRUE(d.StatusText().contains("control")) << d.StatusText().toStdString();
            EXPECT_FALSE(d.StatusText().contains("variable"));
        }
        EXPECT_EQ(game().controls.size(), 5u);
    }
    // ResetControls was called on the game itself and the two names were refused, so there is
    // nothing to undo.
    EXPECT_EQ(gameSteps(), 0);

    // Ends when no id is free, so each pass has to add a control. From 5 to 14 that is nine
    // passes, extra0 to extra8, and the nine steps counted below.
    for (int i = 0; game().FreeControlId() != -1; ++i) {
        d.edName->setText(QString("extra%1").arg(i));
        d.btAdd->click();
    }
    EXPECT_EQ(game().controls.size(), 14u);
    EXPECT_EQ(d.lblHeader->text(), "CONTROLS  (14 of 14)");
    EXPECT_FALSE(d.btAdd->isEnabled());
    // Flat in the editor's button colours, its text dimmed while disabled.
    EXPECT_EQ(ButtonBackground(d.btAdd), qRgb(0x45, 0x4C, 0x5C));
    EXPECT_TRUE(d.btAdd->styleSheet().contains(":disabled { color: #9aa0ae", Qt::CaseInsensitive));
    EXPECT_TRUE(d.btAdd->styleSheet().contains(":hover"));
    d.edName->setText("fifteenth");
    // The button is disabled by now, so Return in the name field is the way left to ask for one
    // more control.
    d.edName->returnPressed();
    EXPECT_EQ(d.StatusText(), "A game can have at most 14 controls: the VM only accepts action ids 0 to 15.");
    EXPECT_EQ(game().controls.size(), 14u);
    EXPECT_EQ(gameSteps(), 9);
    EXPECT_EQ(savedGame(), game().AsText());
}

TEST_F(SceneGameTab, ControlsDialogPadButtonMovesAndUndoes) {
    game().ResetControls();
    game().AddControl("fire", "F");
    control("jump").pad = "A";
    // The five standard controls hold indexes 0 to 4, so the added "fire" is 5.
    TFormSceneControls& d = dialog(5);
    ASSERT_EQ(game().controls[5]->name, "fire");
    const QString before = game().AsText();
    // A sits at 306..338 of 340; at twice the width it covers 612..676.
    d.pbPad->resize(680, 248);
    // The left edge belongs to the button and the right edge does not: 612 and 675 hit, 611 and
    // 676 miss. The result is the button's index, or -1 for none.
    EXPECT_EQ(uSceneControls::PadButtonAt(611, 120, 680), -1);
    EXPECT_EQ(uSceneControls::PadButtonAt(612, 120, 680), 0);
    EXPECT_EQ(uSceneControls::PadButtonAt(675, 120, 680), 0);
    EXPECT_EQ(uSceneControls::PadButtonAt(676, 120, 680), -1);
    // 640 at double width is 320 in the 340 wide drawing, inside A. Two controls change, since a
    // button belongs to one control at a time, yet it is a single undo step.
    QTest::mouseClick(d.pbPad, Qt::LeftButton, {}, QPoint(640, 120));
    EXPECT_EQ(control("fire").pad, "A");
    EXPECT_EQ(control("jump").pad, "");
    EXPECT_EQ(d.StatusText(), "\"fire\" is A on the gamepad. It was on \"jump\", which has no button now.");
    // Giving a control the button it already has takes it away.
    d.AssignPadButton("A");
    EXPECT_EQ(control("fire").pad, "");
    EXPECT_EQ(d.StatusText(), "\"fire\" has no gamepad button now.");
    EXPECT_EQ(gameSteps(), 2);
    // Ctrl+Z in the window, with the list focused, is the game's undo.
    d.activateWindow();
    d.lbControls->setFocus();
    QTest::keyClick(d.lbControls, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(d.lbControls, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(game().AsText(), before);
    // Not while the name field has the focus: it keeps its own undo.
    QTest::keyClick(d.lbControls, Qt::Key_Y, Qt::ControlModifier);
    const QString once = game().AsText();
    d.edName->setFocus();
    QTest::keyClick(d.edName, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(game().AsText(), once);
}

TEST_F(SceneGameTab, ControlsDialogGpioFields) {
    game().ResetControls();
    TFormSceneControls& d = dialog(0);
    // The S3 row may be hidden when no profile or pin calls for it, and the field needs to be
    // visible to take the focus further down.
    d.btEveryBoard->click();
    QLineEdit* s3 = d.GpioField(1);
    const QString name = game().controls[0]->name;
    const struct {
        QString typed;
        std::int32_t stored;
        QString status;
    } rows[] = {
        {"12", 12, QString("\"%1\" is GPIO 12 on the ESP32-S3.").arg(name)},
        {"64", 12, "A GPIO is a number from 0 to 63. Leave it empty for no button on that board."},
        {"x", 12, "A GPIO is a number from 0 to 63. Leave it empty for no button on that board."},
        {" ", -1, QString("\"%1\" has no button on the ESP32-S3 now.").arg(name)},
    };
    for (const auto& r : rows) {
        s3->setText(r.typed);
        // setText does not send this signal, so it is sent by hand, as leaving the field would do.
        s3->editingFinished();
        EXPECT_EQ(game().controls[0]->gpioS3, r.stored) << r.typed.toStdString();
        EXPECT_EQ(d.StatusText(), r.status);
        // After a refused entry the field goes back to the stored number, so "64" reads "12"
        // again.
        EXPECT_EQ(s3->text(), r.stored >= 0 ? QString::number(r.stored) : QString());
    }
    // The 12 and the blank are steps; the two refused entries are not.
    EXPECT_EQ(gameSteps(), 2);
    // A pin typed and never confirmed is stored when the window closes.
    d.activateWindow();
    // Focus goes to a field only in an active window, and the pending text depends on that focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    s3->setFocus();
    s3->selectAll();
    QTest::keyClicks(s3, "7");
    d.close();
    EXPECT_EQ(game().controls[0]->gpioS3, 7);
    EXPECT_EQ(savedGame(), game().AsText());
}

TEST_F(SceneGameTab, ControlsDialogBoardRowsFollowTheProfiles) {
    // Set before the dialog is opened, so that the dialog finds this store when it looks for
    // profiles.
    SetDeviceStoreFactory([] {
        TESP32Profile p;
        p.Name = "Handheld";
        p.Chip = "esp32 - s3";  // spaces and case do not matter
        return std::make_unique<TFakeDevices>(std::vector<TESP32Profile>{p});
    });
    EXPECT_EQ(uSceneControls::BoardIndexFromChip(" esp32-S3 "), 1);
    // A chip without a row of its own gives -1 and so makes no row visible.
    EXPECT_EQ(uSceneControls::BoardIndexFromChip("ESP32-C3"), -1);
    game().ResetControls();
    TFormSceneControls& d = dialog(0);
    EXPECT_EQ(d.BoardProfiles()[1], "Handheld");
    // No control has a pin yet, so the one profile alone decides: row 1, the S3.
    const std::vector<bool> onlyS3 = {false, true, false, false};
    for (int b = 0; b < 4; ++b) EXPECT_EQ(d.BoardRowVisible(b), onlyS3[static_cast<size_t>(b)]) << b;
    game().controls[1]->gpioP4 = 4;  // a pin on another board shows its row
    // The pin was set directly on the game, so the dialog has to be told to look again.
    d.RefreshDialog();
    EXPECT_TRUE(d.BoardRowVisible(2));
    EXPECT_FALSE(d.BoardRowVisible(0));
    d.btEveryBoard->click();
    for (int b = 0; b < 4; ++b) EXPECT_TRUE(d.BoardRowVisible(b));
    // Showing more rows changes the view and not the game.
    EXPECT_EQ(gameSteps(), 0);
}

TEST_F(SceneGameTab, ControlsDialogKeyCapture) {
    game().ResetControls();
    TFormSceneControls& d = dialog(0);
    d.activateWindow();
    const QString name = game().controls[0]->name;
    d.btCapture->click();
    EXPECT_EQ(d.btCapture->text(), "Press a key now");
    // Sent to the list, which shows that the dialog takes keys for the capture wherever the focus
    // is among its widgets.
    QTest::keyClick(d.lbControls, Qt::Key_F5);  // no name: capture goes on
    EXPECT_TRUE(d.Capturing());
    // Escape has two meanings: during a capture it ends the capture and leaves the window open,
    // otherwise it closes the window.
    QTest::keyClick(d.lbControls, Qt::Key_Escape);
    EXPECT_FALSE(d.Capturing());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.StatusText(), "Key capture cancelled.");
    EXPECT_EQ(d.btCapture->text(), "Press a key...");
    d.btCapture->click();
    QTest::keyClick(d.lbControls, Qt::Key_Q);
    EXPECT_FALSE(d.Capturing());
    EXPECT_EQ(game().controls[0]->key, "Q");
    EXPECT_EQ(d.StatusText(), QString("\"%1\" is Q.").arg(name));
    // The cancelled capture left no step behind; setting Q is the one step.
    EXPECT_EQ(gameSteps(), 1);
    // Esc without capture closes the window.
    QTest::keyClick(d.lbControls, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(SceneGameTab, ControlsDialogRemoveDefaultsAndGamepad) {
    game().ResetControls();
    TFormSceneControls& d = dialog(4);
    d.btRemove->click();
    EXPECT_EQ(game().controls.size(), 4u);
    // The last control was removed, so the selection falls back to the new last one, index 3.
    EXPECT_EQ(d.SelectedControl(), 3);
    while (!game().controls.empty()) d.btRemove->click();
    EXPECT_EQ(d.lblTitle->text(), "No controls: add one on the left");
    d.btDefaults->click();
    EXPECT_EQ(game().controls.size(), 5u);
    EXPECT_EQ(d.StatusText(), "The standard controls are back (Ctrl+Z undoes it).");
    // The address means nothing without a gamepad, so its box stays disabled until the gamepad is
    // switched on.
    EXPECT_FALSE(d.cbAddress->isEnabled());
    d.btPadOn->click();
    EXPECT_TRUE(game().gamepad.enable);
    EXPECT_TRUE(d.cbAddress->isEnabled());
    d.cbAddress->setCurrentIndex(2);
    EXPECT_EQ(game().gamepad.address, 0x52);
    d.edDeadZone->setValue(300);
    EXPECT_EQ(game().gamepad.deadZone, 300);
    d.btBus->click();
    EXPECT_TRUE(game().gamepad.openBus);
    // Five removals, one return to the defaults and four gamepad changes: on, address, dead zone
    // and bus.
    EXPECT_EQ(gameSteps(), 5 + 1 + 4);
    EXPECT_EQ(savedGame(), game().AsText());
}

TEST_F(SceneGameTab, ReadOnlyGameIsBrowsedNotEdited) {
    game().ReadOnly = true;
    editor()->RefreshGameTab();
    EXPECT_FALSE(page().edGameFps->isEnabled());
    EXPECT_FALSE(page().btCtlReset->isEnabled());
    // Stays enabled because it opens the dialog, where a read only game can still be looked at.
    EXPECT_TRUE(page().btCtlCapture->isEnabled());
    TFormSceneControls& d = dialog();
    EXPECT_EQ(d.windowTitle(), "Game controls (read only)");
    EXPECT_FALSE(d.btDefaults->isEnabled());
}

class SceneVariablesWindow : public SceneGameTab {
protected:
    TSceneVarList& roomVars() { return *editor()->vleRoomVars; }
    TSceneVarList& gameVars() { return *page().Vars; }
    // The room's steps belong to its tab, apart from the game's; the count is that of the current
    // tab.
    qsizetype roomSteps() { return editor()->CurrentTab->History.UndoStack.size(); }
    // Stands in for a user's edit in column 1, the value. The row is made current first, and
    // EditingDone then hands the typed text over to be checked and stored.
    static void type(TSceneVarList& list, int row, const QString& text) {
        list.List->setCurrentCell(row, 1);
        list.List->item(row, 1)->setText(text);
        list.EditingDone();
    }
};

TEST_F(SceneVariablesWindow, RoomVariablesEachOneStep) {
    // Leaves the Game page that SetUp showed, so that the undos at the end work on the room.
    editor()->ShowRightPage(1);
    TSceneVarList& v = roomVars();
    const QString start = doc().AsText();
    v.edName->setText("speed");
    // No row exists yet, so this picks the type of the variable to be added. Once a row is current
    // the same box changes that variable's type.
    v.cbType->setCurrentIndex(1);
    v.btAdd->click();
    ASSERT_EQ(doc().variables.size(), 1u);
    EXPECT_EQ(doc().variables[0]->type, 1);
    EXPECT_EQ(v.List->rowCount(), 1);
    EXPECT_EQ(roomSteps(), 1);
    type(v, 0, "1.5");
    EXPECT_EQ(doc().variables[0]->value, "1.5");
    v.cbType->setCurrentIndex(2);  // float to bool: the fraction becomes false
    EXPECT_EQ(doc().variables[0]->value, "false");
    EXPECT_EQ(roomSteps(), 3);
    v.edName->setText("SPEED");
    v.btAdd->click();
    EXPECT_EQ(editor()->StatusText(), "There is already a variable called \"SPEED\".");
    v.btRemove->click();
    EXPECT_TRUE(doc().variables.empty());
    // Adding, the value, the type and removing make four; the refused "SPEED" adds none.
    EXPECT_EQ(roomSteps(), 4);
    for (int i = 0; i < 4; ++i) editor()->Undo();
    EXPECT_EQ(doc().AsText(), start);
}

TEST_F(SceneVariablesWindow, WrongStartValueKeepsTheOtherRows) {
    game().AddVariable("coins");
    game().AddVariable("name")->type = 3;
    editor()->RefreshGameTab();
    TSceneVarList& v = gameVars();
    // New variables go to the end in the order they were added, so "coins" is the last row but
    // one.
    const int coins = v.List->rowCount() - 2, name = coins + 1;
    // Put in the table without EditingDone, so it is still waiting when the wrong value in the
    // other row is refused.
    v.List->item(name, 1)->setText("Ann");
    type(v, coins, "abc");
    EXPECT_EQ(editor()->StatusText(),
              "Variable \"coins\" cannot start at \"abc\", which is not a number: write a value of its type (int), or "
              "change the type.");
    EXPECT_EQ(v.List->item(coins, 1)->text(), "0");
    EXPECT_EQ(game().FindVariable("coins")->value, "0");
    EXPECT_EQ(game().FindVariable("name")->value, "Ann");
    // The refused "abc" costs no step; storing "Ann" is the single one.
    EXPECT_EQ(gameSteps(), 1);
    EXPECT_EQ(savedGame(), game().AsText());
}

TEST_F(SceneVariablesWindow, FixedGameVariablesStay) {
    TSceneVarList& v = gameVars();
    ASSERT_GE(v.List->rowCount(), 1);
    ASSERT_TRUE(uSceneTypes::IsFixedGameVariable(v.List->item(0, 0)->text()));
    v.List->setCurrentCell(0, 1);
    EXPECT_FALSE(v.btRemove->isEnabled());
    EXPECT_EQ(v.List->item(0, 0)->foreground().color(), QColor(0x9AA0AE));
    // Called directly, since click() on a disabled button does nothing.
    v.RemoveClick();
    EXPECT_EQ(editor()->StatusText(),
              "\"" + v.List->item(0, 0)->text() + "\" is one of the four variables every game has: it cannot be removed.");
    const int before = game().variables[0]->type;
    v.cbType->setCurrentIndex(3);
    // The type of such a variable is fixed too: the choice in the box is not taken over.
    EXPECT_EQ(game().variables[0]->type, before);
    EXPECT_EQ(gameSteps(), 0);
}

TEST_F(SceneVariablesWindow, TypedValueStoredBySave) {
    game().AddVariable("coins");
    editor()->RefreshGameTab();
    TSceneVarList& v = gameVars();
    const int row = v.List->rowCount() - 1;
    editor()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor()));
    v.List->setFocus();
    v.List->setCurrentCell(row, 1);
    v.List->editItem(v.List->item(row, 1));
    // The cell's editor is made by editItem and takes the focus, so this is the way to reach it.
    // It works only while the window is active.
    QWidget* cell = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(cell));
    qobject_cast<QLineEdit*>(cell)->setText("42");
    // The cell is still being edited and Return was not pressed: the save itself has to take the
    // 42 over before it writes.
    editor()->SaveCurrentScene();
    EXPECT_EQ(game().FindVariable("coins")->value, "42");
    TSceneGame saved;
    saved.LoadFromFile(path("Scenes/Game.json"));
    EXPECT_EQ(saved.FindVariable("coins")->value, "42");
}

TEST_F(SceneGameTab, GameSaveRewritesTheRuntimeAndSaysWhenItCannot) {
    const QString runtime = path("Code/SceneRuntime.gen.kvo");
    QFile::remove(runtime);
    page().edGameFps->setValue(30);
    editor()->SaveAll();  // no room is modified
    EXPECT_TRUE(QFileInfo(runtime).isFile());
    // A runtime that cannot be written: the settings are saved, the failure said.
    QFile::remove(runtime);
    ASSERT_TRUE(QDir().mkpath(runtime));
    page().edGameFps->setValue(40);
    editor()->SaveAll();  // no room is modified
    TSceneGame saved;
    saved.LoadFromFile(path("Scenes/Game.json"));
    EXPECT_EQ(saved.fps, 40);
    // The settings are in their file, so they no longer count as changed although the runtime
    // failed. A room is treated differently: it stays modified when its code cannot be written.
    EXPECT_FALSE(editor()->GameModified());
    EXPECT_TRUE(editor()->StatusText().contains("SceneRuntime.gen.kvo")) << editor()->StatusText().toStdString();
}

TEST_F(SceneGameTab, AFailedSaveIsAnErrorBoxAndKeepsTheChange) {
    page().edGameFps->setValue(25);
    // A folder where Game.json was: no write replaces it, whoever runs.
    QFile::remove(path("Scenes/Game.json"));
    // The inner folder keeps Game.json from being an empty folder that could be removed in one
    // call.
    ASSERT_TRUE(QDir().mkpath(path("Scenes/Game.json/keep")));
    messages.clear();
    EXPECT_FALSE(editor()->SaveGameFromEditor());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Scene Editor: Could not save Scenes/Game.json: ")) << messages[0].toStdString();
    // Longer than the fixed words, so a reason follows them without its text being tied to one
    // system.
    EXPECT_GT(messages[0].size(), QString("Scene Editor: Could not save Scenes/Game.json: ").size()) << "with the reason";
    EXPECT_TRUE(editor()->GameModified()) << "a later save tries again";
    EXPECT_EQ(editor()->btTabGame->text(), "Game *");
    QDir(path("Scenes/Game.json")).removeRecursively();
    // The same change is saved once the way is free, which shows that the failed attempt did not
    // lose it.
    EXPECT_TRUE(editor()->SaveGameFromEditor());
    TSceneGame saved;
    saved.LoadFromFile(path("Scenes/Game.json"));
    EXPECT_EQ(saved.fps, 25);
}

// The room section's combos are found by name; the test puts them in place.
TEST_F(SceneGameTab, NodeCombosListTheProjectAndKeepStaleIds) {
    auto* music = new QComboBox(editor()->pnRight);
    // Both names have to be set before FillNodeCombos runs, as it looks the boxes up by them.
    music->setObjectName("cbMusic");
    auto* follow = new QComboBox(editor()->pnRight);
    follow->setObjectName("cbFollow");
    const TProjectNode* folder = manager->AddFolder("Songs", root("Scenes")->ID);
    write("Music/theme.kms", "{}");
    write("Music/Songs/theme.kms", "{}");
    TProjectNode* first = manager->AddMusicFile(path("Music/theme.kms"), root("Scenes")->ID);
    TProjectNode* second = manager->AddMusicFile(path("Music/Songs/theme.kms"), folder->ID);
    ASSERT_TRUE(first && second);
    // The second of two files with the same name, so the right choice can be told by the node's id
    // alone.
    doc().musicNodeID = second->ID;
    // A blank name and a decor layer's sprite are never followed.
    AddTestBox(0, 0)->kind = ekSprite;
    TSceneLayer* decor = doc().AddLayer("Decor", lkEntities);
    decor->isDecor = true;
    auto hidden = std::make_unique<TSceneElement>();
    hidden->id = doc().NewElementId();
    hidden->name = "cloud";
    decor->elements.push_back(std::move(hidden));
    doc().followId = door().id;
    editor()->FillNodeCombos();
    ASSERT_EQ(music->count(), 3);
    EXPECT_EQ(music->itemText(0), "(no music)");
    EXPECT_EQ(music->itemText(1), "theme.kms");
    EXPECT_EQ(music->itemText(2), "theme.kms");
    EXPECT_EQ(uSceneNodeCombos::ComboNodeId(music), second->ID);
    EXPECT_FALSE(uSceneNodeCombos::ComboNodesStale(music, pntMusic));
    // The empty choice and "door": the box without a name and the cloud on the decor layer are
    // left out.
    ASSERT_EQ(follow->count(), 2);
    EXPECT_EQ(follow->itemText(1), "door");
    EXPECT_EQ(follow->currentIndex(), 1);

    doc().musicNodeID = 999;  // a deleted node: "(no music)", the id kept
    editor()->FillNodeCombos();
    EXPECT_EQ(music->currentIndex(), 0);
    // Filling the box selects entry 0, and that must not be written back to the room as a choice
    // of the user.
    EXPECT_EQ(doc().musicNodeID, 999);
    // A file added to the project reaches the boxes at once.
    manager->AddMusicFile(path("Music/theme.kms"), root("Scenes")->ID);
    EXPECT_FALSE(uSceneNodeCombos::ComboNodesStale(music, pntMusic));
    EXPECT_EQ(music->count(), 4);
}

TEST_F(SceneGameTab, ControlsDialogKeepsItsPlace) {
    TFormSceneControls& d = dialog();
    d.setGeometry(40, 50, 800, 620);
    // Read back rather than assumed, since the window may not get exactly the size it was given.
    const QRect placed = d.geometry();
    editor()->SaveSettingsOnce();
    // Fresh settings loaded from storage, so the bounds cannot come from the editor's memory.
    TSceneEditorSettings settings;
    settings.Load();
    QRect bounds;
    ASSERT_TRUE(settings.ReadWindowBounds("Controls", QRect(0, 0, 4000, 4000), bounds));
    // The size alone is compared; where the window stands is left open.
    EXPECT_EQ(bounds.size(), placed.size());
}
