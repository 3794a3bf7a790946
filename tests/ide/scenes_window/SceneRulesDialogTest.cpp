// "Room logic" on the real dialog: each operation one undo step on the tab
// of the bound room, texts typed and not confirmed kept, a rule pasted in
// another room, a room closed under the dialog.
#include "SceneTyping.h"
#include "SceneWindowSupport.h"

#include "scenes/editor/uSceneLogicRows.h"
#include "scenes/widgets/uSceneDialogRows.h"
#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uScenePicker.h"
#include "scenes/widgets/uSceneValueGrid.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QToolButton>
#include <functional>

namespace {
// Drives the rules dialog through its real buttons inside a shown scene editor, with the kind
// picker replaced by a handler that answers from a member. Tests set the answer, click, and then
// read the outcome from the current room's document and from the undo stack of a given room's tab.
// doc() follows the current tab, while the dialog has a binding of its own, so a test that opens
// or closes rooms must keep the two apart. The pick handler and the rule clipboard both outlive a
// single dialog, and teardown resets them before the base fixture is taken down.
class SceneRulesDialog : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        editor()->resize(1000, 700);
        editor()->show();
        editor()->OpenScene(level);
        uScenePicker::SetPickHandler([this](const QString&, const SceneDialogHelpers::TPickItems&, QString& id) {
            ++picks;
            // An empty answer plays a cancelled picker: the id stays untouched and false goes
            // back. The call has been counted by then, so picks also includes cancelled ones.
            if (pick.isEmpty()) return false;
            id = pick;
            return true;
        });
        editor()->btOpenLogicClick();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use dlg()
        // without a check.
        ASSERT_NE(dlg(), nullptr);
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to go before the fixture does, or a later
        // pick would call into a dead object.
        uScenePicker::SetPickHandler(nullptr);
        // A rule copied by one test would otherwise still be there for the next, and the test of
        // an empty clipboard would paste it.
        ClearRuleClipboard();
        SceneWindowFixture::TearDown();
    }
    TFormSceneLogic* dlg() { return editor()->LogicDialog; }
    // The answer stays set after the click, so a test that wants a cancelled picker later has to
    // clear it first.
    void addRule(const QString& kind) {
        pick = kind;
        dlg()->btLogicAddRule->click();
    }
    void addAction(const QString& kind) {
        pick = kind;
        dlg()->btLogicAddAction->click();
    }
    // Finds a grid row by its caption, so no test depends on the order of the rows. The result is
    // -1 when the action has no such value.
    int rowOf(TSceneValueGrid* grid, const QString& caption) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->KeyAt(r) == caption) return r;
        return -1;
    }
    // Counts on the tab of the given room, not on the current one, which lets a test see where a
    // step landed. The room must be open, as the tab is used directly.
    qsizetype steps(TProjectNode* node) { return editor()->FindTab(node)->History.UndoStack.size(); }
    QString pick;
    int picks = 0;
};
}  // namespace

TEST_F(SceneRulesDialog, EveryOperationIsOneStep) {
    // The operations run in this order on one document, and each starts from what the one before
    // left. The rule gets destroy and call; call moves up to 0 and back down to 1, still selected,
    // so its Function value can be edited and the delete takes call away. Paste makes a second
    // rule and the last delete removes one, which leaves one rule with destroy alone.
    const std::vector<std::pair<std::string, std::function<void()>>> ops = {
        {"add rule", [this] { addRule("collide"); }},
        {"add action", [this] { addAction("destroy"); }},
        {"add second action", [this] { addAction("call"); }},
        {"move up", [this] {
             dlg()->SelectAction(1);
             dlg()->btLogicUp->click();
         }},
        {"move down", [this] { dlg()->btLogicDown->click(); }},
        {"action value", [this] { EditCell(dlg()->vleAction, rowOf(dlg()->vleAction, "Function"), "hello"); }},
        {"delete action", [this] { dlg()->btLogicDel->click(); }},
        {"copy and paste", [this] {
             dlg()->CopyRule();
             dlg()->PasteRule();
         }},
        {"delete rule", [this] {
             // The same button deletes an action or a rule. With no action row current, it takes
             // the rule.
             dlg()->vstActions->setCurrentRow(-1);
             dlg()->btLogicDel->click();
         }},
    };
    for (const auto& [what, op] : ops) {
        const QString before = doc().AsText();
        op();
        expectOneStep(before, what);
    }
    ASSERT_EQ(doc().events.size(), 1u);
    // The collide rule's Destroy aims at the other object.
    ASSERT_EQ(doc().events[0]->actions.size(), 1u);
    EXPECT_EQ(doc().events[0]->actions[0]->kind, "destroy");
    EXPECT_EQ(doc().events[0]->actions[0]->GetValue("target", ""), "other");
    EXPECT_EQ(dlg()->vstRules->count(), 1);
    EXPECT_EQ(dlg()->lblLogicTitle->text(), "Room logic - Level");
}

TEST_F(SceneRulesDialog, RefusalsAndEmptyOperationsLeaveNoStep) {
    // The count is taken after SetUp and compared later, so the test doesn't assume what opening
    // the room leaves on the stack.
    const qsizetype none = steps(level);
    pick.clear();
    dlg()->btLogicAddRule->click();  // picker cancelled
    dlg()->btLogicAddAction->click();  // no rule
    dlg()->btLogicDel->click();
    dlg()->PasteRule();  // empty clipboard
    EXPECT_EQ(steps(level), none);
    addRule("start");
    addAction("destroy");
    EXPECT_TRUE(doc().events[0]->actions[0]->values.Items.empty()) << "Destroy outside a collide rule has no entries";
    // Adding the rule and the action made steps of their own, so a new baseline is needed before
    // the refusals below.
    const qsizetype two = steps(level);
    dlg()->btLogicUp->click();  // the only action cannot move
    // Only the plain Ctrl+C copies; with Shift held as well, the clipboard must stay empty.
    QTest::keyClick(dlg()->vstRules, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(RuleClipboardFilled());
    EXPECT_EQ(steps(level), two);
}

TEST_F(SceneRulesDialog, ARulePastedInAnotherRoomKeepsItsActions) {
    addRule("start");
    addAction("call");
    QTest::keyClick(dlg()->vstRules, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(RuleClipboardFilled());
    editor()->OpenScene(other);
    // Opening the other room makes it the current tab, so doc() now means that room and the dialog
    // must hold the very same document.
    ASSERT_EQ(dlg()->Room(), &doc()) << "the dialog follows the tab";
    QTest::keyClick(dlg()->vstRules, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(doc().events.size(), 1u);
    EXPECT_EQ(doc().events[0]->actions.size(), 1u);
    // The rule arrives together with its action as a single step, and on the tab of the room it
    // was pasted into.
    EXPECT_EQ(steps(other), 1);
    // Changing the copy leaves the clipboard alone: it pastes again whole.
    dlg()->vstActions->setCurrentRow(0);
    dlg()->btLogicDel->click();
    dlg()->PasteRule();
    ASSERT_EQ(doc().events.size(), 2u);
    EXPECT_EQ(doc().events[1]->actions.size(), 1u);
}

TEST_F(SceneRulesDialog, ATypedValueIsKeptOnDeactivateCloseAndSave) {
    addRule("start");
    addAction("call");
    // The row is looked up once and used again after the dialog has been closed and reopened,
    // which holds because the same kind of action is shown each time.
    const int fn = rowOf(dlg()->vleAction, "Function");
    ASSERT_GE(fn, 0);
    // Leaves the cell editor open with its text set but neither Enter pressed nor focus moved, so
    // whatever stores the text afterwards is the event under test. A failed assertion here leaves
    // only the lambda.
    const auto typeUnconfirmed = [&](const QString& text) {
        QLineEdit* edit = OpenCellEditor(dlg()->vleAction, fn);
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
    };
    const auto fnValue = [&] { return doc().events[0]->actions[0]->GetValue("fn", ""); };

    typeUnconfirmed("one");
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent delivers before it returns, so the value can be read on the next line without
    // running the event loop.
    QCoreApplication::sendEvent(dlg(), &deactivate);
    EXPECT_EQ(fnValue(), "one");

    typeUnconfirmed("two");
    dlg()->close();
    EXPECT_FALSE(dlg()->isVisible());
    EXPECT_EQ(fnValue(), "two");

    editor()->btOpenLogicClick();
    // The reopened dialog needs a rule selected before a cell of the action grid can be edited.
    dlg()->SelectRule(0);
    typeUnconfirmed("three");
    editor()->SaveCurrentScene();
    // Reading the file into a fresh document shows that the open editor's text reached the disk,
    // and not just the room in memory.
    TSceneDocument saved;
    saved.LoadFromFile(path("Scenes/Level.scn"));
    ASSERT_EQ(saved.events.size(), 1u);
    EXPECT_EQ(saved.events[0]->actions[0]->GetValue("fn", ""), "three");
}

TEST_F(SceneRulesDialog, AChangeGoesToTheBoundRoomsTabAndAClosedRoomUnbinds) {
    // Taken while Level is still the current tab; after the next line doc() would give the other
    // room.
    TSceneDocument* levelRoom = &doc();
    editor()->OpenScene(other);
    // Bound to Level while Other is the current tab.
    dlg()->LoadRoom(levelRoom, "Level", [this](TSceneDocument* room, const QString& before) {
        editor()->LogicChanged(room, before);
    });
    addRule("start");
    EXPECT_EQ(steps(level), 1);
    EXPECT_EQ(steps(other), 0);
    EXPECT_EQ(levelRoom->events.size(), 1u);

    // levelRoom isn't read after this line, since its room has been closed. The dialog has to drop
    // its own pointer too, and the title loses the room's name.
    editor()->CloseScene(level);
    EXPECT_EQ(dlg()->Room(), nullptr);
    EXPECT_EQ(dlg()->lblLogicTitle->text(), "Room logic");
    EXPECT_EQ(dlg()->vstRules->count(), 0);
}

TEST_F(SceneRulesDialog, AfterFiveLoadsOneChangeIsOneStep) {
    // SetUp has loaded the room once already, so this makes six loads. If each load connected the
    // buttons again, one click would ask the picker several times and add several rules.
    for (int i = 0; i < 5; ++i) editor()->btOpenLogicClick();
    addRule("start");
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(steps(level), 1);
    EXPECT_EQ(doc().events.size(), 1u);
}

TEST_F(SceneRulesDialog, AFieldHintMovesNoGridUnderThePointer) {
    addRule("start");
    addAction("destroy");
    dlg()->resize(900, 460);
    QApplication::processEvents();
    // Applies any pending layout now, so the positions measured below are final and not about to
    // change by themselves.
    dlg()->layout()->activate();
    const int what = rowOf(dlg()->vleAction, "What");
    ASSERT_GE(what, 0);
    const QString before = dlg()->lblSetHelp->text();
    const QPoint at = dlg()->vleAction->mapTo(dlg(), QPoint(0, 0));
    // Column 1 holds the value. The rectangle is in viewport coordinates, which is why the click
    // goes to the viewport and not to the grid.
    const QRect cell = dlg()->vleAction->visualItemRect(dlg()->vleAction->item(what, 1));
    QTest::mouseClick(dlg()->vleAction->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    dlg()->layout()->activate();
    // Without a new hint the unchanged positions below would prove nothing.
    ASSERT_NE(dlg()->lblSetHelp->text(), before) << "the click shows the field's hint";
    EXPECT_EQ(dlg()->vleAction->mapTo(dlg(), QPoint(0, 0)), at);
    EXPECT_EQ(dlg()->vleAction->visualItemRect(dlg()->vleAction->item(what, 1)), cell);
}

// Every rule row shows its count of actions: on a narrow dialog the main text
// gives way, and the tooltip holds it whole.
TEST_F(SceneRulesDialog, EveryRuleRowShowsItsCountOfActions) {
    // Rules are appended in this order, so row r of the list is compared with entry r here.
    const std::vector<std::pair<const char*, int>> rules = {{"collide", 3}, {"collide", 3}, {"zone", 2}, {"start", 2}};
    for (const auto& [kind, count] : rules) {
        addRule(kind);
        for (int a = 0; a < count; ++a) addAction("sfx");
    }
    ASSERT_EQ(doc().events.size(), rules.size());
    dlg()->resize(640, 400);
    QApplication::processEvents();
    QListWidget* list = dlg()->vstRules;
    const QFontMetrics fm(list->font());
    for (int r = 0; r < list->count(); ++r) {
        const QModelIndex index = list->model()->index(r, 0);
        const QString main = index.data().toString(), second = index.data(DialogSecondaryRole).toString();
        EXPECT_EQ(second, QString::number(rules[r].second));
        const int width = list->visualRect(index).width();
        // Asking the delegate for the texts it would show at this width checks the row without
        // reading pixels.
        const auto [shownMain, shownSecond] = TSceneDialogRowDelegate::ShownTexts(fm, main, second, width);
        EXPECT_EQ(shownSecond, second) << r << " " << main.toStdString() << " in " << width;
        EXPECT_FALSE(shownMain.isEmpty());
    }
    // A row too narrow for both: the count stays, the main text is cut.
    const auto [cut, count] = TSceneDialogRowDelegate::ShownTexts(fm, "When two objects touch: player hits gold", "3", 120);
    EXPECT_EQ(count, "3");
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_LE(fm.horizontalAdvance(cut) + fm.horizontalAdvance(count), 120);
}

// With no place of its own in scene_editor.xml, a dialog opens centred on
// the window, not at the screen's corner.
TEST_F(SceneRulesDialog, ADialogWithNoPlaceOfItsOwnOpensCentredOnTheWindow) {
    const QPoint window = editor()->window()->frameGeometry().center();
    const QPoint centre = dlg()->frameGeometry().center();
    // The horizontal and vertical distances are added: 5 px and 3 px pass, 5 px and 4 px don't.
    // The slack leaves room for rounding in the two centres.
    EXPECT_LE((window - centre).manhattanLength(), 8) << window.x() << "," << window.y() << " vs " << centre.x() << ","
                                                     << centre.y();
}
