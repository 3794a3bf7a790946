// The side panel on the real window: the page buttons and the sections each
// page shows, folding, the page following the selection and the active
// layer, the wheel shared with the scroll box, and the dialog openers.
#include "SceneCanvasSupport.h"

#include "scenes/widgets/uFormSceneCode.h"
#include "scenes/widgets/uSceneGamePage.h"
#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uSceneMachine.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

// Works the side panel with mouse clicks on widgets found by name and reads its state as a short
// string of the heads and bodies in view. Page buttons, folding, the active layer and the
// selection all change that one state, so most tests act and then compare strings. The rest follow
// the panel's effects outward: the scroll position, the mark for unsaved game settings, the
// dialogs it opens, the tile map service and the watch on map files. Ids and selections set
// directly on the data need the matching refresh call before the panel shows them.
class SceneSidePanel : public SceneCanvasTools {
protected:
    // A missing name is recorded as a failure under that name, and null still goes back to the
    // caller.
    QWidget* w(const char* name) {
        auto* found = editor()->findChild<QWidget*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    QToolButton* button(const char* name) { return qobject_cast<QToolButton*>(w(name)); }
    // A mouse click near the corner rather than click(), so it also works on heads and labels that
    // aren't buttons.
    void press(const char* name) { QTest::mouseClick(w(name), Qt::LeftButton, {}, QPoint(5, 5)); }
    // Which heads and bodies show, ROOM, LAYER, INSTANCE, GAME.
    QString shown() {
        QString s;
        // isVisible() is true only if every parent is visible too, so this reads what is really in
        // view. For example, "-HH- --B-" means the layer and object heads show and just the
        // object's body is open.
        for (const char* head : {"pnHeadRoom", "pnHeadLayer", "pnHeadObj", "pnHeadGame"}) s += w(head)->isVisible() ? 'H' : '-';
        s += ' ';
        for (const char* body : {"pnBodyRoom", "pnBodyLayer", "pnBodyInstance", "pnBodyGame"})
            s += w(body)->isVisible() ? 'B' : '-';
        return s;
    }
};

TEST_F(SceneSidePanel, EachPageButtonShowsItsSectionsOnly) {
    struct Row {
        const char* Button;
        QString Caption, Hint, Shown;
        int Page;
    };
    // Object comes last, so its press has to switch back from the Game page.
    const Row rows[] = {
        {"btTabRoom", "Room", "Settings for the whole room", "H--- B---", 1},
        {"btTabGame", "Game", "What every room shares: the game variables", "---H ---B", 2},
        {"btTabObject", "Object", "What is selected", "-HH- -BB-", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Button);
        press(r.Button);
        EXPECT_EQ(editor()->RightPage, r.Page);
        EXPECT_EQ(button(r.Button)->text(), r.Caption);
        EXPECT_EQ(button(r.Button)->toolTip(), r.Hint);
        EXPECT_EQ(shown(), r.Shown);
        // Only the button of the page shown is lit.
        for (const char* other : {"btTabObject", "btTabRoom", "btTabGame"})
            EXPECT_EQ(ButtonBackground(button(other)) == qRgb(0x1A, 0x63, 0xA6), QString(other) == r.Button) << other;
    }
    // The room's variables and its logic button are on the Room page.
    press("btTabRoom");
    EXPECT_TRUE(w("pnBodyRoomVars")->isVisible());
    EXPECT_TRUE(w("btOpenLogic")->isVisible());
}

TEST_F(SceneSidePanel, HeadChevronAndCaptionFoldAndTheFoldOutlivesAPageSwitch) {
    // Head, caption and chevron are pressed in turn, and each must toggle the same fold: closed,
    // open, closed.
    press("pnHeadLayer");
    EXPECT_EQ(shown(), "-HH- --B-");
    press("lblHeadLayer");
    EXPECT_EQ(shown(), "-HH- -BB-");
    press("pbChevLayer");
    EXPECT_EQ(shown(), "-HH- --B-");
    EXPECT_FALSE(editor()->SectionUnfolded[TFormSceneEditor::ssLayer]);
    press("btTabRoom");
    press("btTabObject");
    EXPECT_EQ(shown(), "-HH- --B-");
}

TEST_F(SceneSidePanel, APageSwitchScrollsThePanelToTheTop) {
    editor()->resize(1200, 300);
    QTest::qWait(1);
    QScrollBar* bar = editor()->sbProps->verticalScrollBar();
    // With nothing to scroll, the bar would stand at 0 anyway and the check at the end would be
    // empty.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // The Object page is the one already shown, so this also covers pressing the button of the
    // current page.
    press("btTabObject");
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(SceneSidePanel, TheWheelOverALabelScrollsThePanel) {
    editor()->resize(1200, 300);
    QTest::qWait(1);
    QScrollBar* bar = editor()->sbProps->verticalScrollBar();
    // The wheel step expected below is 96, so the bar needs more range than that or the value
    // would be cut short.
    ASSERT_GT(bar->maximum(), 100);
    QWidget* label = w("lblHeadObj");
    const QPoint at(5, 5);
    QWheelEvent down(at, label->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(label, &down);
    // A delta of -120 is one notch down, and it moves the panel by 3 steps of 32 px, which is 96.
    EXPECT_EQ(bar->value(), 3 * 32);
    QWheelEvent up(at, label->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(label, &up);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(SceneSidePanel, ATileLayerLeavesOnlyLayerAndASelectionBringsTheObjectPage) {
    editor()->SetActiveLayer(0);  // the tile layer
    EXPECT_EQ(shown(), "-H-- -B--");
    editor()->SetActiveLayer(1);
    EXPECT_EQ(shown(), "-HH- -BB-");
    press("btTabGame");
    // The Game page is up at this point, so the click on the canvas alone has to bring the Object
    // page back.
    click(onCanvas(door().x, door().y));
    ASSERT_EQ(selection(), QList<std::int32_t>{door().id});
    EXPECT_EQ(editor()->RightPage, 0);
    EXPECT_EQ(shown(), "-HH- --B-");  // LAYER folds while objects are selected
}

TEST_F(SceneSidePanel, TheGameButtonMarksUnsavedGameSettings) {
    press("btTabGame");
    QSpinBox* fps = editor()->pnBodyGame->edGameFps;
    // Chooses a value that differs from the present one, 40 if it is 30 and 30 otherwise, so the
    // change signal is sure to come.
    fps->setValue(fps->value() == 30 ? 40 : 30);
    EXPECT_EQ(button("btTabGame")->text(), "Game *");
    editor()->SaveCurrentScene();
    EXPECT_EQ(button("btTabGame")->text(), "Game");
}

TEST_F(SceneSidePanel, TheOpenersOpenTheirDialogs) {
    press("btTabRoom");
    press("btOpenLogic");
    ASSERT_TRUE(editor()->LogicDialog);
    EXPECT_TRUE(editor()->LogicDialog->isVisible());

    // "Edit states..." wants exactly one object.
    TSceneElement* box = AddTestBox(100, 100);
    // The ids are written straight into the selection, so the editor has to be told by the next
    // call.
    editor()->CurrentTab->Selection.Ids = {door().id, box->id};
    editor()->SelectionChanged();
    press("btStatesEdit");
    // The dialog may not have been made yet or may exist hidden; both count as not opened.
    EXPECT_TRUE(!editor()->MachineDialog || !editor()->MachineDialog->isVisible());
    editor()->SelectElement(door().id);
    press("btStatesEdit");
    ASSERT_TRUE(editor()->MachineDialog);
    EXPECT_TRUE(editor()->MachineDialog->isVisible());

    press("btOpenCode");
    ASSERT_TRUE(editor()->CreationCodeDialog());
    EXPECT_TRUE(editor()->CreationCodeDialog()->isVisible());
}

namespace {
// Stands in for the tile map editor and only records which nodes it was asked to open.
class TFakeTilemapEditor : public ITilemapEditorService {
public:
    void OpenMap(TProjectNode* node) override { opened.push_back(node); }
    std::vector<TProjectNode*> opened;
};
}  // namespace

TEST_F(SceneSidePanel, EditTilemapOpensTheLayersMapOrSaysItHasNone) {
    auto fake = std::make_shared<TFakeTilemapEditor>();
    ProvideService<ITilemapEditorService>(fake);
    TProjectNode* map = tilemap("ground.kmp", 4, 4);
    TSceneLayer& tiles = *doc().layers[0];
    editor()->SetActiveLayer(1);
    EXPECT_FALSE(button("btEditTilemap")->isVisible());  // an object layer has no map
    editor()->SetActiveLayer(0);
    ASSERT_TRUE(button("btEditTilemap")->isVisible());

    // Set directly on the layer, so the section must be refreshed before the button can be
    // pressed.
    tiles.tilemapNodeID = map->ID;
    editor()->RefreshLayerSection();  // the button is enabled for a map that is found
    press("btEditTilemap");
    EXPECT_EQ(fake->opened, std::vector<TProjectNode*>{map});

    // No refresh follows this time: the button stays enabled from before, so the press gets as far
    // as looking up the map and finds none.
    tiles.tilemapNodeID = map->ID + 1000;  // its node deleted
    press("btEditTilemap");
    EXPECT_EQ(editor()->StatusText(), "This layer has no tilemap yet.");
    EXPECT_EQ(fake->opened.size(), 1u);
    // Takes the fake back out, so tests that run later don't get it from the service registry.
    ProvideService<ITilemapEditorService>(nullptr);
}

TEST_F(SceneSidePanel, ATileMapRewrittenOnDiskIsReadAgainByTheWatch) {
    ASSERT_TRUE(editor()->tmWatchMaps);
    EXPECT_TRUE(editor()->tmWatchMaps->isActive());
    EXPECT_EQ(editor()->tmWatchMaps->interval(), 1200);
    TProjectNode* map = tilemap("ground.kmp", 4, 4);
    doc().layers[0]->tilemapNodeID = map->ID;
    // This first read loads the 4 x 4 map, which gives the watch an older copy to replace.
    ASSERT_TRUE(editor()->Assets.Tilemap(map->ID));
    EXPECT_EQ(editor()->Assets.Tilemap(map->ID)->MapWidth, 4);

    // The tile map editor saves it: another size, a later time.
    QByteArray text = read("Maps/ground.kmp");
    // 8 x 2 has as many cells as 4 x 4, so the cell data in the file still fits the new size. The
    // replacement depends on the exact spacing of the written text.
    text.replace("\"mapWidth\": 4", "\"mapWidth\": 8").replace("\"mapHeight\": 4", "\"mapHeight\": 2");
    write("Maps/ground.kmp", text);
    QFile file(path("Maps/ground.kmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Two writes close together could carry the same file time and look unchanged, so the time is
    // pushed 10 seconds ahead.
    file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
    file.close();
    // The handler is called directly, which saves waiting for the timer's 1200 ms.
    editor()->tmWatchMapsTimer();
    ASSERT_TRUE(editor()->Assets.Tilemap(map->ID));
    EXPECT_EQ(editor()->Assets.Tilemap(map->ID)->MapWidth, 8);
}
