// The ROOM and LAYER sections on the real window: typing in a box or picking
// a choice changes the room in one step that undo takes back to the exact
// text before; a box whose neighbour changed keeps what the room held; the
// resource combos follow the project and keep ids of deleted nodes.
#include "SceneCanvasSupport.h"
#include "SceneTyping.h"

#include "scenes/model/uSceneColor.h"
#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneNodeCombos.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <functional>

namespace {
// Types into the inspector's boxes, picks combo items and clicks switches, then compares the
// room's fields and its whole text. A check usually runs in a fixed order: change the document if
// needed, refresh so that the boxes show it, keep AsText as the text before, use one control, look
// at the field, and hand the kept text to oneStep. A direct write to the document has to be
// followed by refresh, because the boxes hold what the last fill read.
class SceneRoomLayerSection : public SceneCanvasTools {
protected:
    void SetUp() override {
        SceneCanvasTools::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use ins()
        // without checking it.
        ASSERT_NE(ins(), nullptr);
    }
    void TearDown() override {
        // The handlers set by the tests capture local variables by reference. Dropping them here,
        // which happens even when a test stops early, keeps a later test from calling one whose
        // variables are gone.
        uPrompts::SetColorHandler(nullptr);
        SceneCanvasTools::TearDown();
    }
    TSceneInspector* ins() { return editor()->Inspector; }
    void page(int p) { editor()->TabClick(p); }
    // Refilled from the room, as after any outside change, and no merge with the step before.
    void refresh() {
        editor()->RefreshAllPanels();
        editor()->History.ForgetMerge();
    }
    void oneStep(const QString& before, const std::string& what) { SceneWindowFixture::expectOneStep(before, what); }
    // Reads the state from the button's background, so the look of a switch is checked apart from
    // the field it changes.
    static bool lit(QToolButton* b) { return ButtonBackground(b) == qRgb(0x1A, 0x63, 0xA6); }
};
}  // namespace

TEST_F(SceneRoomLayerSection, EachRoomNumberBoxIsOneStepOnItsOwnField) {
    // The box is looked up when its case runs. Where a box has a neighbour, done checks that one
    // too, so a value written to the wrong field is caught.
    struct Case {
        const char* what;
        std::function<QSpinBox*(TSceneInspector&)> box;
        QString typed;
        std::function<bool(const TSceneDocument&)> done;
    };
    // The smooth box counts in percent, so typing 50 stores 0.5; the other boxes store the number
    // as typed.
    const std::vector<Case> cases = {
        {"tile width", [](TSceneInspector& i) { return i.edTileW; }, "32",
         [](const TSceneDocument& d) { return d.tileWidth == 32 && d.tileHeight == 16; }},
        {"snap y", [](TSceneInspector& i) { return i.edSnapY; }, "8",
         [](const TSceneDocument& d) { return d.snapY == 8 && d.snapX == 16; }},
        {"screen width", [](TSceneInspector& i) { return i.edViewW; }, "400",
         [](const TSceneDocument& d) { return d.viewWidth == 400 && d.viewHeight == 240; }},
        {"bounds min y", [](TSceneInspector& i) { return i.edBoundsMinY; }, "10",
         [](const TSceneDocument& d) { return d.minY == 10 && d.minX == 0 && d.maxX == 640 && d.maxY == 480; }},
        {"iterations", [](TSceneInspector& i) { return i.edIters; }, "12",
         [](const TSceneDocument& d) { return d.iters == 12; }},
        {"step rate", [](TSceneInspector& i) { return i.edStepRate; }, "30",
         [](const TSceneDocument& d) { return d.stepRate == 30; }},
        {"smooth", [](TSceneInspector& i) { return i.edSmooth; }, "50",
         [](const TSceneDocument& d) { return d.smooth == 0.5; }},
    };
    doc().physicsEnabled = true;  // the physics boxes are enabled with it
    page(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refresh();
        const QString before = doc().AsText();
        TypeInto(c.box(*ins()), c.typed);
        EXPECT_TRUE(c.done(doc()));
        oneStep(before, c.what);
        // Taking the step back gives every case the same room to start from. It is an ASSERT
        // because later cases count on the values their neighbours started with.
        editor()->Undo();
        ASSERT_EQ(doc().AsText(), before);
    }
}

TEST_F(SceneRoomLayerSection, ABoxKeepsWhatTheRoomHeldWhenItsNeighbourChanges) {
    // Values outside the boxes' ranges, as a hand-edited file may hold them.
    doc().tileWidth = 1000;
    doc().snapX = 0;
    doc().minX = 70000;
    doc().smooth = 1.7;
    doc().modeX = 5;
    page(1);
    refresh();
    // Each box shows the nearest number it can hold: 1000 becomes 512, 0 becomes 1, and 1.7, which
    // is 170 percent, becomes 100. The room itself must not be changed by that.
    EXPECT_EQ(ins()->edTileW->value(), 512);
    EXPECT_EQ(ins()->edSnapX->value(), 1);
    EXPECT_EQ(ins()->edSmooth->value(), 100);
    // Each edit is made next to a field that its own box cannot show. If an edit wrote its whole
    // group back from the boxes, tileWidth would turn into 512 and snapX into 1.
    TypeInto(ins()->edTileH, "8");
    TypeInto(ins()->edSnapY, "4");
    TypeInto(ins()->edBoundsMaxY, "300");
    ins()->cbCamModeY->setCurrentIndex(2);
    EXPECT_EQ(doc().tileWidth, 1000);
    EXPECT_EQ(doc().tileHeight, 8);
    EXPECT_EQ(doc().snapX, 0);
    EXPECT_EQ(doc().snapY, 4);
    EXPECT_EQ(doc().minX, 70000);
    EXPECT_EQ(doc().maxY, 300);
    EXPECT_EQ(doc().modeX, 5);
    EXPECT_EQ(doc().modeY, 2);
    EXPECT_EQ(doc().smooth, 1.7) << "leaving smooth at the 100 it shows writes nothing";
    // The low end of the same rule: -0.2 would be -20 percent, and the box stops at 0.
    doc().smooth = -0.2;
    refresh();
    EXPECT_EQ(ins()->edSmooth->value(), 0);

    // The world size: bounds at the old size's default follow it, and their boxes show it.
    doc().minX = doc().minY = 0;
    doc().maxX = 320;
    doc().maxY = 240;
    refresh();
    // Only the width is typed, so maxX moves from 320 to 800 while the world height stays at 240.
    TypeInto(ins()->edWorldW, "800");
    EXPECT_EQ(doc().worldWidth, 800);
    EXPECT_EQ(doc().worldHeight, 240);
    EXPECT_EQ(doc().maxX, 800);
    EXPECT_EQ(ins()->edBoundsMaxX->value(), 800);
    TypeInto(ins()->edBoundsMaxY, "200");
    EXPECT_EQ(doc().maxX, 800) << "the box refilled by the size is not written again";
}

TEST_F(SceneRoomLayerSection, AnUnconfirmedNumberIsSavedAndGoesToTheRoomItShowed) {
    page(1);
    // With false the number is typed but not confirmed, so saving has to take it from the box
    // first.
    TypeInto(ins()->edSnapX, "48", false);
    editor()->SaveCurrentScene();
    // The file is read back into a second document, because the open room could be right while the
    // file missed the number.
    TSceneDocument saved;
    saved.LoadFromFile(path("Scenes/Level.scn"));
    EXPECT_EQ(saved.snapX, 48);

    TypeInto(ins()->edViewH, "200", false);
    // The tab changes while 200 is still waiting in the box. It has to be written before the
    // switch: doc() is the other room afterwards, and a late write would land there.
    editor()->OpenScene(other);
    EXPECT_EQ(doc().viewHeight, 240) << "the other room is untouched";
    EXPECT_EQ(editor()->FindTab(level)->Document.viewHeight, 200);
}

TEST_F(SceneRoomLayerSection, MusicCollisionMapAndFollowAreStepsOfTheirOwn) {
    // The two songs share a file name and differ only in their folder. The item texts can't tell
    // them apart, so the choice has to go by node id.
    const TProjectNode* songs = manager->AddFolder("Songs", root("Music")->ID);
    write("Music/theme.kms", "{}");
    write("Music/Songs/theme.kms", "{}");
    TProjectNode* first = manager->AddMusicFile(path("Music/theme.kms"), root("Music")->ID);
    TProjectNode* second = manager->AddMusicFile(path("Music/Songs/theme.kms"), songs->ID);
    TProjectNode* map = tilemap("walls.kmp", 4, 4);
    // Neither a blank name nor a decor layer's sprite is ever followed.
    AddTestBox(0, 0)->kind = ekSprite;
    TSceneLayer* decor = doc().AddLayer("Clouds", lkEntities);
    decor->isDecor = true;
    // The element gets its id and name before the move, since the layer owns it afterwards and the
    // local pointer is empty.
    auto cloud = std::make_unique<TSceneElement>();
    cloud->id = doc().NewElementId();
    cloud->name = "cloud";
    decor->elements.push_back(std::move(cloud));
    page(1);
    refresh();
    QComboBox* music = ins()->cbMusic;
    ASSERT_EQ(music->count(), 3);
    EXPECT_EQ(music->itemText(0), "(no music)");
    EXPECT_EQ(music->itemText(1), "theme.kms");
    EXPECT_EQ(music->itemText(2), "theme.kms");
    ASSERT_EQ(ins()->cbFollow->count(), 2);
    EXPECT_EQ(ins()->cbFollow->itemText(1), "door");

    struct Case {
        const char* what;
        QComboBox* combo;
        int item;
        std::function<bool(const TSceneDocument&)> done;
    };
    // The first case finds its item by node id because two items read "theme.kms". The last one
    // also checks that picking a mode for X leaves the mode for Y at 0.
    const std::vector<Case> cases = {
        {"the theme in Songs", music, music->findData(second->ID),
         [&](const TSceneDocument& d) { return d.musicNodeID == second->ID; }},
        {"the collision map", ins()->cbCollisionMap, 1,
         [&](const TSceneDocument& d) { return d.collisionMapNodeID == map->ID; }},
        {"follow the door", ins()->cbFollow, 1, [&](const TSceneDocument& d) { return d.followId == door().id; }},
        {"camera mode x", ins()->cbCamModeX, 2, [](const TSceneDocument& d) { return d.modeX == 2 && d.modeY == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refresh();
        const QString before = doc().AsText();
        c.combo->setCurrentIndex(c.item);
        EXPECT_TRUE(c.done(doc()));
        oneStep(before, c.what);
        editor()->Redo();
    }
    // The later cases refilled the combo, and it must still stand on the theme in Songs, not on
    // its namesake.
    EXPECT_EQ(uSceneNodeCombos::ComboNodeId(music), second->ID);

    // A deleted music node: "(no music)" shows, the room keeps the id.
    doc().musicNodeID = first->ID + 1000;
    refresh();
    EXPECT_EQ(music->currentIndex(), 0);
    // Showing the first item must not count as picking it. If the refill wrote back what the combo
    // shows, the id would be lost.
    EXPECT_EQ(doc().musicNodeID, first->ID + 1000);
}

TEST_F(SceneRoomLayerSection, ResourceCombosCatchUpWhenThePointerEnters) {
    page(1);
    refresh();
    ASSERT_EQ(ins()->cbMusic->count(), 1);
    write("Music/intro.kms", "{}");
    manager->AddMusicFile(path("Music/intro.kms"), root("Music")->ID);
    // No real pointer moves here, so the event is made by hand. sendEvent delivers it before
    // returning and does not take it over, so the counts can be checked right away and one event
    // serves both combos.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(ins()->cbMusic, &enter);
    ASSERT_EQ(ins()->cbMusic->count(), 2);
    EXPECT_EQ(ins()->cbMusic->itemText(1), "intro.kms");

    // A sprite named after the last fill is offered as soon as the pointer reaches the follow combo.
    AddTestBox(10, 10)->kind = ekSprite;
    // The new box is the last element of the objects layer, so back() is the one to name.
    objects().elements.back()->name = "hero";
    QApplication::sendEvent(ins()->cbFollow, &enter);
    ASSERT_EQ(ins()->cbFollow->count(), 3);
    EXPECT_EQ(ins()->cbFollow->itemText(2), "hero");
}

TEST_F(SceneRoomLayerSection, BackgroundColourAndSwitches) {
    page(1);
    refresh();
    QColor offered;
    bool answer = false;
    // Takes the place of the colour dialog. It notes the colour offered and writes a new one
    // whatever it answers, so the cancelled click also shows that a colour written with a false
    // answer is ignored.
    uPrompts::SetColorHandler([&](const QString&, QColor& c) {
        offered = c;
        c = QColor(0x12, 0x34, 0x56);
        return answer;
    });
    doc().backgroundColor = 0x0000FF;  // red, as $BBGGRR
    refresh();
    const qsizetype before = steps();
    QTest::mouseClick(ins()->shBgColor, Qt::LeftButton);
    EXPECT_EQ(offered, QColor(255, 0, 0));
    EXPECT_EQ(steps(), before) << "cancelled";
    answer = true;
    QString text = doc().AsText();
    QTest::mouseClick(ins()->shBgColor, Qt::LeftButton);
    // The room keeps the colour as $BBGGRR, so 12 34 56 is stored as 0x563412, while the style
    // sheet of the swatch wants the red part first.
    EXPECT_EQ(doc().backgroundColor, 0x563412);
    EXPECT_TRUE(ins()->shBgColor->styleSheet().contains("#123456"));
    oneStep(text, "background");

    // Physics on enables its boxes; bounds off disables theirs; tile numbers rename the lists.
    EXPECT_FALSE(ins()->edGravity->isEnabled());
    text = doc().AsText();
    QTest::mouseClick(ins()->btPhysics, Qt::LeftButton);
    EXPECT_TRUE(doc().physicsEnabled);
    EXPECT_TRUE(ins()->edGravity->isEnabled() && ins()->edIters->isEnabled() && ins()->edStepRate->isEnabled());
    EXPECT_TRUE(lit(ins()->btPhysics));
    oneStep(text, "physics");

    text = doc().AsText();
    // Bounds are on to begin with, so this click switches them off, the opposite way round from
    // physics.
    QTest::mouseClick(ins()->btUseBounds, Qt::LeftButton);
    EXPECT_FALSE(doc().useBounds);
    EXPECT_FALSE(ins()->edBoundsMinX->isEnabled());
    EXPECT_FALSE(lit(ins()->btUseBounds));
    oneStep(text, "bounds");

    EXPECT_EQ(ins()->lblScSolids->text(), "Solid values");
    text = doc().AsText();
    QTest::mouseClick(ins()->btCollTiles, Qt::LeftButton);
    EXPECT_EQ(ins()->lblScSolids->text(), "Solid tiles");
    EXPECT_EQ(ins()->lblScPlat->text(), "One-way tiles");
    EXPECT_TRUE(editor()->StatusText().startsWith("Tile numbers on: type in Solid tiles"));
    oneStep(text, "tile numbers");
    // The list's message names the label as it reads now.
    TypeInto(ins()->edSolids, "4 x");
    // The 4 is a whole number and is accepted, so only the x is named in the message.
    EXPECT_EQ(editor()->StatusText(), "Solid tiles: left out \"x\": only whole numbers count.");

    EXPECT_EQ(ins()->lblGenInfo->text(), "Generates Code/Level.gen.kvo");
    // The generated file is named after the room, with the space in the name turned into an
    // underscore.
    TypeInto(ins()->edSceneName, "Cave 2");
    EXPECT_EQ(ins()->lblGenInfo->text(), "Generates Code/Cave_2.gen.kvo");
    text = doc().AsText();
    QTest::mouseClick(ins()->btGenEnabled, Qt::LeftButton);
    EXPECT_FALSE(doc().generate);
    oneStep(text, "generate");
}

TEST_F(SceneRoomLayerSection, ARoomClosedWhileTheColourDialogIsOpenIsLeftAlone) {
    page(1);
    refresh();
    // The handler closes the room and still answers true. When the click carries on, the room it
    // started from is gone, and the blue must go neither to it nor to its file.
    uPrompts::SetColorHandler([&](const QString&, QColor& c) {
        editor()->CloseScene(level);  // as the AI link may while the dialog runs its loop
        c = Qt::blue;
        return true;
    });
    QTest::mouseClick(ins()->shBgColor, Qt::LeftButton);
    EXPECT_EQ(editor()->TabCount(), 0);
    TSceneDocument saved;
    saved.LoadFromFile(path("Scenes/Level.scn"));
    EXPECT_EQ(saved.backgroundColor, 0);
}

TEST_F(SceneRoomLayerSection, NumberTextsOfTheRoom) {
    page(1);
    // The gravity box is enabled only while physics is on.
    doc().physicsEnabled = true;
    // Whole numbers show no decimals and 0.1 keeps its fraction, while 1234567.8 is shown rounded
    // to 1234568.
    const std::pair<double, const char*> gravities[] = {{500, "500"}, {0.1, "0.1"}, {1234567.8, "1234568"}};
    for (const auto& [g, text] : gravities) {
        doc().gravity = g;
        refresh();
        EXPECT_EQ(ins()->edGravity->text(), text);
    }
    // Anything but a finite number is no gravity: nothing changes, no step.
    for (const char* typed : {"inf", "1e999", "nan", "heavy"}) {
        // Number parsers commonly accept inf and nan, and 1e999 is too large for a double, so
        // refusing plain words like "heavy" is not enough.
        const QString before = doc().AsText();
        const qsizetype n = steps();
        TypeInto(ins()->edGravity, typed);
        EXPECT_EQ(doc().AsText(), before) << typed;
        EXPECT_EQ(steps(), n) << typed;
        // Puts the room's own gravity back in the box, so the next text does not start from the
        // refused one.
        refresh();
    }
}

TEST_F(SceneRoomLayerSection, TheFirstTileMapGivesTheRoomItsSizeOnce) {
    TProjectNode* ground = tilemap("ground.kmp", 50, 30);
    TProjectNode* far = tilemap("far.kmp", 20, 20);
    // A map whose tileset node is gone.
    write("Maps/lost.kmp", R"({"mapWidth": 2, "mapHeight": 2, "tileWidth": 16, "tileHeight": 16, "tilesetNodeID": 9999,
                               "mode": "tiles", "tiles": [0, 0, 0, 0]})");
    TProjectNode* lost = manager->AddTilemapFile(path("Maps/lost.kmp"), root("Maps")->ID);
    refresh();
    editor()->SetActiveLayer(0);
    QComboBox* maps = ins()->cbLayerTilemap;
    ASSERT_TRUE(maps->isVisibleTo(ins()));
    EXPECT_FALSE(ins()->cbLayerImage->isVisibleTo(ins()));
    EXPECT_EQ(ins()->lblLyMap->text(), "Tilemap");
    EXPECT_EQ(ins()->lblLyTilesetName->text(), "");
    EXPECT_FALSE(editor()->btEditTilemap->isEnabled());

    QString before = doc().AsText();
    maps->setCurrentIndex(maps->findData(ground->ID));
    EXPECT_EQ(doc().layers[0]->tilemapNodeID, ground->ID);
    // 50 tiles of 16 px make 800, and 30 of them make 480.
    EXPECT_EQ(doc().worldWidth, 800);
    EXPECT_EQ(doc().worldHeight, 480);
    EXPECT_EQ(editor()->StatusText(), "The room takes the size of the map: 800 x 480 (Room > Size).");
    EXPECT_EQ(ins()->edWorldW->value(), 800);
    EXPECT_EQ(ins()->lblLyTilesetName->text(), "ground-set.png   50x30 tiles of 16x16 px");
    EXPECT_TRUE(editor()->btEditTilemap->isEnabled());
    oneStep(before, "first map");

    // A second tile layer's map never resizes the room.
    doc().AddLayer("Far", lkTiles);
    refresh();
    // The room starts with a tile layer and an objects layer, so the added layer has index 2.
    editor()->SetActiveLayer(2);
    // The message about the first map is still in the status line. Without emptying it, the check
    // below would find the old text.
    editor()->SetStatus("");
    before = doc().AsText();
    maps->setCurrentIndex(maps->findData(far->ID));
    EXPECT_EQ(doc().layers[2]->tilemapNodeID, far->ID);
    // The far map is 20 x 16 = 320 px wide, so a resize by it would show here.
    EXPECT_EQ(doc().worldWidth, 800);
    EXPECT_FALSE(editor()->StatusText().contains("takes the size"));
    EXPECT_TRUE(doc().layers[0]->isSceneMap && !doc().layers[2]->isSceneMap) << "one scene map stays";
    oneStep(before, "second map");

    maps->setCurrentIndex(maps->findData(lost->ID));
    // The map's tileset id, 9999, belongs to no node, so the text says so instead of giving a name
    // and a size.
    EXPECT_EQ(ins()->lblLyTilesetName->text(), "(the .map has no tileset)");
}

TEST_F(SceneRoomLayerSection, AnImageLayerShowsItsImageAndSize) {
    TProjectNode* sky = image("sky.png", 64, 48);
    doc().AddLayer("Sky", lkImage)->kind = lkImage;
    refresh();
    editor()->SetActiveLayer(2);
    EXPECT_TRUE(ins()->cbLayerImage->isVisibleTo(ins()));
    EXPECT_FALSE(ins()->cbLayerTilemap->isVisibleTo(ins()));
    // The same two label rows serve both kinds of layer. For an image layer they read "Image" and
    // "Size", and the image combo takes the place of the tilemap one.
    EXPECT_EQ(ins()->lblLyMap->text(), "Image");
    EXPECT_EQ(ins()->lblLyTileset->text(), "Size");
    EXPECT_EQ(ins()->cbLayerImage->currentText(), "(no image)");
    const QString before = doc().AsText();
    ins()->cbLayerImage->setCurrentIndex(ins()->cbLayerImage->findData(sky->ID));
    EXPECT_EQ(doc().layers[2]->imageNodeID, sky->ID);
    EXPECT_EQ(ins()->lblLyTilesetName->text(), "64x48 px");
    oneStep(before, "image");
}

TEST_F(SceneRoomLayerSection, ParallaxScrollAndWrapDecideTheGapWarning) {
    // A map exactly as wide as a room twice the screen, on a layer that is not the scene map.
    TProjectNode* hills = tilemap("hills.kmp", 40, 15);
    doc().worldWidth = 640;
    doc().maxY = 240;  // no travel in Y
    TSceneLayer* back = doc().AddLayer("Hills", lkTiles);
    back->tilemapNodeID = hills->ID;
    // If typing in the X box wrote the Y box back as well, this would turn into exactly 1.0, which
    // the check below would catch.
    back->parallaxY = 1.004;  // shows 100
    refresh();
    editor()->SetActiveLayer(2);
    QLabel* help = ins()->lblLayerHelp;
    EXPECT_TRUE(help->text().startsWith("Tile layer. Parallax 100%"));

    QString before = doc().AsText();
    TypeInto(ins()->edParallaxX, "200");
    EXPECT_EQ(back->parallaxX, 2.0);
    EXPECT_EQ(back->parallaxY, 1.004) << "the Y box was not touched";
    // The camera travels 640 - 320 = 320 px, and at 200 percent the layer moves twice that, 640.
    // With the 320 px screen added it needs 960, but the map has only 40 x 16 = 640.
    EXPECT_EQ(help->text(), "Leaves gaps in X: the camera travels 320 px and this layer moves 640, so it needs 960 px "
                            "from x <= 0 (map: 640 at 0). Turn on Wrap X or make the map bigger.");
    EXPECT_TRUE(help->styleSheet().contains("255, 208, 96"));
    oneStep(before, "parallax");

    before = doc().AsText();
    // A wrapped layer repeats, so the map's width no longer matters and the usual help text
    // returns in its plain colour.
    QTest::mouseClick(ins()->btWrapX, Qt::LeftButton);
    EXPECT_TRUE(back->wrapX);
    EXPECT_TRUE(lit(ins()->btWrapX));
    EXPECT_TRUE(help->text().startsWith("Tile layer."));
    EXPECT_TRUE(help->styleSheet().contains("154, 160, 174"));
    oneStep(before, "wrap x");

    // At 50 percent the layer moves 160 px and needs 160 + 320 = 480, which the 640 px map covers.
    // So no warning appears even after the next click turns Wrap X off again.
    TypeInto(ins()->edParallaxX, "50");
    QTest::mouseClick(ins()->btWrapX, Qt::LeftButton);
    EXPECT_TRUE(help->text().startsWith("Tile layer.")) << "at half speed the map covers the screen";
    // Cuts the scroll edit off from the edits before it, so that it is counted as a step of its
    // own.
    editor()->History.ForgetMerge();
    before = doc().AsText();
    TypeInto(ins()->edScrollX, "30");
    EXPECT_EQ(back->scrollSpeedX, 30);
    // A layer that keeps moving leaves the screen however wide its map is, so this warning appears
    // although the parallax sum works out.
    EXPECT_EQ(help->text(),
              "Scrolls by itself in X without Wrap X: sooner or later it leaves the screen. Turn on Wrap X.");
    oneStep(before, "scroll");
}

TEST_F(SceneRoomLayerSection, EachLayerKindEnablesItsRowsAndSwitches) {
    // Each flag is the enabled state expected for its controls: moving stands for the parallax and
    // scroll boxes, offset for the layer offset, and the last three for the Wrap X, Scene map and
    // Decor switches.
    struct Row {
        const char* what;
        int layer;
        bool moving, offset, wrap, sceneMap, decor;
    };
    doc().AddLayer("Sky", lkImage)->kind = lkImage;
    const Row rows[] = {
        {"scene map", 0, false, true, true, true, false},
        {"objects", 1, false, false, false, false, true},
        {"image", 2, true, true, true, false, false},
    };
    refresh();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        editor()->SetActiveLayer(r.layer);
        EXPECT_EQ(ins()->edParallaxX->isEnabled(), r.moving);
        EXPECT_EQ(ins()->edScrollY->isEnabled(), r.moving);
        EXPECT_EQ(ins()->edLayerOffX->isEnabled(), r.offset);
        EXPECT_EQ(ins()->btWrapX->isEnabled(), r.wrap);
        EXPECT_EQ(ins()->btSceneMap->isEnabled(), r.sceneMap);
        EXPECT_EQ(ins()->btDecor->isEnabled(), r.decor);
    }

    // Scene map pressed on the scene map: a step, and it stays the scene map.
    editor()->SetActiveLayer(0);
    EXPECT_TRUE(lit(ins()->btSceneMap));
    const QString text = doc().AsText();
    const qsizetype n = steps();
    QTest::mouseClick(ins()->btSceneMap, Qt::LeftButton);
    // The text is the same before and after, so only the count can show that a step was made.
    EXPECT_EQ(steps(), n + 1);
    EXPECT_EQ(doc().AsText(), text);

    // Decor: the layer's rows open up and its sprites are no longer followed.
    editor()->SetActiveLayer(1);
    ASSERT_EQ(ins()->cbFollow->count(), 2);
    const QString before = doc().AsText();
    QTest::mouseClick(ins()->btDecor, Qt::LeftButton);
    EXPECT_TRUE(doc().layers[1]->isDecor);
    EXPECT_TRUE(ins()->edParallaxX->isEnabled() && ins()->edLayerOffX->isEnabled());
    EXPECT_TRUE(ins()->lblLayerHelp->text().startsWith("Decor layer:"));
    // The door is on this layer, so once the layer is decor only the combo's first item remains.
    EXPECT_EQ(ins()->cbFollow->count(), 1);
    oneStep(before, "decor");
}

TEST_F(SceneRoomLayerSection, LayerFoldsWhileObjectsAreSelected) {
    // The layer section is on this page. isVisible is true only when every parent shows as well,
    // so the page has to be in front for the checks below.
    page(0);
    editor()->SelectElement(door().id);
    EXPECT_FALSE(editor()->SectionUnfolded[TFormSceneEditor::ssLayer]);
    EXPECT_FALSE(editor()->SectionBodies[TFormSceneEditor::ssLayer]->isVisible());
    // Emptying Ids directly tells nobody, so SelectionChanged has to be called for the section to
    // open again.
    editor()->CurrentTab->Selection.Ids.clear();
    editor()->SelectionChanged();
    EXPECT_TRUE(editor()->SectionBodies[TFormSceneEditor::ssLayer]->isVisible());
}
