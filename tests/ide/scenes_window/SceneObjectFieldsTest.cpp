// The INSTANCE section's size, angle, frame, shape, switches and collider
// lines in the real window: each edit is one step on what the box showed;
// the body's lower part at its pixel steps; the Duplicate and Delete bar.
#include "SceneCanvasSupport.h"
#include "SceneTyping.h"

#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneValueGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <functional>

namespace {
// Works the inspector of a real scene window by typing and clicking, then reads the room back to
// see what each edit did. The fixture builds a room with a sprite, the door, and a shape, the box,
// and leaves the door selected. Tests that write straight into an object must refresh the panels
// or select again before they read a control. Undo replaces the room's objects, so pointers taken
// before a one-step check are not used after it and ids are kept instead.
class SceneObjectFields : public SceneCanvasTools {
protected:
    void SetUp() override {
        SceneCanvasTools::SetUp();
        // A three-frame sprite of 16 x 16 frames whose collider is a 2, 3, 10 x 12 box.
        TProjectNode* sheet = image("hero-sheet.png", 48, 16);
        // The 48 px wide sheet gives three regions, so the frames run from 0 to 2; typing 7 or 9
        // is past the end. The collider numbers come back in the tests as "Rect  2, 3  10 x 12".
        write("Sprites/hero.spr", "{\"imageNodeID\": " + QByteArray::number(sheet->ID) +
                                      ", \"regions\": [{\"x\": 0, \"y\": 0, \"width\": 16, \"height\": 16}, "
                                      "{\"x\": 16, \"y\": 0, \"width\": 16, \"height\": 16}, "
                                      "{\"x\": 32, \"y\": 0, \"width\": 16, \"height\": 16}], "
                                      "\"animation\": {\"colliderType\": 1, \"colliderX\": 2, \"colliderY\": 3, "
                                      "\"colliderW\": 10, \"colliderH\": 12}}");
        hero = manager->AddSpriteFile(path("Sprites/hero.spr"), root("Sprites")->ID);
        door().resourceNodeID = hero->ID;
        door().bodyType = btDynamic;
        TSceneElement* made = AddTestBox(100, 100);
        made->name = "box";
        boxId = made->id;
        // The fields above were written straight into the objects, not through the editor, so the
        // panels are refreshed before the door is selected.
        editor()->RefreshAllPanels();
        editor()->SelectElement(door().id);
    }
    void TearDown() override {
        // The handler outlives the test that set it, and some handlers capture that test's locals
        // by reference. Clearing it keeps a later colour prompt from calling into a finished test.
        uPrompts::SetColorHandler(nullptr);
        SceneCanvasTools::TearDown();
    }
    TSceneInspector* ins() { return editor()->Inspector; }
    void select(TSceneElement* e) { editor()->SelectElement(e->id); }
    // Handling one event can post another, such as a layout request from a layout, so a single
    // pass may leave positions out of date. Tests that measure positions call this first.
    void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The top of a control in the coordinates of the INSTANCE section's body.
    int topOf(QWidget* w) { return w->mapTo(editor()->SectionBodies[TFormSceneEditor::ssInstance], QPoint()).y(); }
    // Measured inside the blocks panel, so the result does not shift when the physics block above
    // it appears or goes.
    int topInBlocks(QWidget* w) { return w->mapTo(ins()->pnObjBlocks, QPoint()).y(); }

    TProjectNode* hero = nullptr;
    std::int32_t boxId = 0;
    // Looked up each time: undo replaces the room's objects.
    TSceneElement* box() { return doc().FindElement(boxId); }
};
}  // namespace

TEST_F(SceneObjectFields, EachNewFieldIsOneStepOnTheObjectItShowed) {
    struct Case {
        const char* what;
        // The controls follow the kind: the size boxes are disabled for the sprite and the frame
        // box for the shape, so a case on the wrong object would edit a disabled control.
        bool onBox;  // the shape, else the sprite
        std::function<void(TSceneInspector&)> edit;
        std::function<bool(const TSceneElement&)> done;
    };
    // Returning true means a colour was picked. Red, QColor(255, 0, 0), must be stored as
    // 0x0000FF, with red in the low byte; a value kept in the usual RGB order would be 0xFF0000
    // and fail its case.
    uPrompts::SetColorHandler([](const QString&, QColor& c) {
        c = QColor(255, 0, 0);
        return true;
    });
    const std::vector<Case> cases = {
        {"width alone", true, [](TSceneInspector& i) { TypeInto(i.edObjW, "40"); },
         [](const TSceneElement& e) { return e.w == 40 && e.h == 32; }},
        {"height alone", true, [](TSceneInspector& i) { TypeInto(i.edObjH, "7"); },
         [](const TSceneElement& e) { return e.w == 32 && e.h == 7; }},
        {"angle", false, [](TSceneInspector& i) { TypeInto(i.edObjAngle, "45"); },
         [](const TSceneElement& e) { return e.angle == 45; }},
        {"frame", false, [](TSceneInspector& i) { TypeInto(i.edObjFrame, "2"); },
         [](const TSceneElement& e) { return e.frame == 2; }},
        {"frame past the last pulled back", false, [](TSceneInspector& i) { TypeInto(i.edObjFrame, "7"); },
         [](const TSceneElement& e) { return e.frame == 2; }},
        {"shape kind", true,
         [](TSceneInspector& i) {
             // Setting the index from code does not emit activated, which Qt sends only for a
             // user's choice, so the signal is emitted by hand.
             i.cbShapeKind->setCurrentIndex(1);
             emit i.cbShapeKind->activated(1);
         },
         [](const TSceneElement& e) { return e.shapeKind == 1; }},
        {"shape colour, stored blue first", true, [](TSceneInspector& i) { i.shShapeColor->click(); },
         [](const TSceneElement& e) { return e.shapeColor == 0x0000FF; }},
        {"flip x", false, [](TSceneInspector& i) { i.btFlipX->click(); }, [](const TSceneElement& e) { return e.flipX; }},
        {"flip y", false, [](TSceneInspector& i) { i.btFlipY->click(); }, [](const TSceneElement& e) { return e.flipY; }},
        {"fixed rotation", false, [](TSceneInspector& i) { i.btObjRotates->click(); },
         [](const TSceneElement& e) { return !e.rotates; }},
        {"continuous collision", false, [](TSceneInspector& i) { i.btObjBullet->click(); },
         [](const TSceneElement& e) { return e.bullet; }},
        {"keep in room", false, [](TSceneInspector& i) { i.btObjKeep->click(); },
         [](const TSceneElement& e) { return e.keepInRoom; }},
        {"filled", true, [](TSceneInspector& i) { i.btShapeFilled->click(); },
         [](const TSceneElement& e) { return e.shapeFilled; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An id, not a pointer, because the undo that ends each case replaces the objects.
        const std::int32_t id = c.onBox ? boxId : door().id;
        editor()->SelectElement(id);
        // Taken after the selection, so the text and the step count cover the edit alone.
        const QString before = doc().AsText();
        const qsizetype stepsBefore = steps();
        c.edit(*ins());
        EXPECT_TRUE(c.done(*doc().FindElement(id)));
        EXPECT_EQ(steps(), stepsBefore + 1);
        SceneWindowFixture::expectOneStep(before, c.what);
        // The one-step check undoes and redoes the edit and leaves it in place; this undo brings
        // the room back to its start. The frame case relies on it: 7 is pulled back to 2, which is
        // a step only because the frame is 0 again.
        editor()->Undo();
        ASSERT_EQ(doc().AsText(), before);
        editor()->History.ForgetMerge();  // the next case's step stands alone
    }
    // The frame box shows the frame it kept.
    select(&door());
    TypeInto(ins()->edObjFrame, "9");
    EXPECT_EQ(ins()->edObjFrame->value(), 2);
}

TEST_F(SceneObjectFields, EditsThatChangeNothingAddNoStep) {
    // Written straight into the box, so it adds no step, and it equals the red that the first
    // handler returns.
    box()->shapeColor = 0x0000FF;
    select(box());
    const QString before = doc().AsText();
    const qsizetype stepsBefore = steps();
    // Shows that the click did reach the prompt; without it, a dead button would pass as an edit
    // that changes nothing.
    bool asked = false;
    uPrompts::SetColorHandler([&](const QString&, QColor& c) {
        asked = true;
        c = QColor(255, 0, 0);  // the colour it has
        return true;
    });
    ins()->shShapeColor->click();
    EXPECT_TRUE(asked);
    // The colour is changed although the answer is false, so code that used it without looking at
    // the answer would turn the box green and fail.
    uPrompts::SetColorHandler([](const QString&, QColor& c) {
        c = QColor(0, 255, 0);
        return false;  // cancelled
    });
    ins()->shShapeColor->click();
    // 32 is the width the box already has; the shape kind and the frame below are likewise set to
    // their present 0.
    TypeInto(ins()->edObjW, "32");
    ins()->cbShapeKind->setCurrentIndex(0);
    emit ins()->cbShapeKind->activated(0);
    select(&door());
    TypeInto(ins()->edObjFrame, "0");
    // Both checks are needed: a step that stored the same room again would leave the text equal
    // and show only in the count.
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(steps(), stepsBefore);
}

TEST_F(SceneObjectFields, ASwitchChangesThePrimaryOnlyAndAColourPickedForARoomGoneChangesNothing) {
    TSceneElement* other = AddTestBox(10, 10);
    // The list is filled directly, so SelectionChanged has to tell the panels. The door, last in
    // the list, is the primary that the switch acts on.
    selection() = {box()->id, other->id, door().id};
    editor()->SelectionChanged();
    ins()->btFlipX->click();
    EXPECT_TRUE(door().flipX);
    EXPECT_FALSE(box()->flipX || other->flipX);

    // The colour dialog runs the event loop: the object may be gone when it closes.
    select(box());
    // Kept beforehand, because box() returns null once the handler has deleted the object.
    const std::int32_t id = box()->id;
    uPrompts::SetColorHandler([&](const QString&, QColor& c) {
        editor()->DeleteSelection();
        c = QColor(1, 2, 3);
        return true;
    });
    const qsizetype stepsBefore = steps();
    ins()->shShapeColor->click();
    EXPECT_EQ(doc().FindElement(id), nullptr);
    EXPECT_EQ(steps(), stepsBefore + 1);  // the delete, nothing more
}

TEST_F(SceneObjectFields, ASizeTypedAndNotConfirmedGoesToTheObjectItWasTypedFor) {
    select(box());
    // The last argument leaves the text unconfirmed in the box. Selecting the door must first give
    // the 50 to the shape, and the door keeps its own width of 16.
    TypeInto(ins()->edObjW, "50", false);
    select(&door());
    EXPECT_EQ(box()->w, 50);
    EXPECT_EQ(door().w, 16);

    select(box());
    TypeInto(ins()->edObjAngle, "30", false);
    editor()->SaveCurrentScene();
    // Read back from disk into a separate document, so the angle is proved to be in the file and
    // not just in the open room.
    TSceneDocument saved;
    saved.LoadFromFile(path("Scenes/Level.scn"));
    EXPECT_EQ(saved.FindElement(box()->id)->angle, 30);
}

TEST_F(SceneObjectFields, ColliderLinesAndTheSpriteButton) {
    TSceneLayer* decor = doc().AddLayer("Decor", lkEntities);
    decor->isDecor = true;
    auto leaf = std::make_unique<TSceneElement>();
    leaf->id = doc().NewElementId();
    // The same sprite as the door's, which has a collider, so the "-" expected for this one comes
    // from its layer and not from its resource.
    leaf->resourceNodeID = hero->ID;
    decor->elements.push_back(std::move(leaf));
    TSceneElement* lost = AddTestBox(0, 0);
    lost->kind = ekSprite;
    lost->resourceNodeID = 9999;
    const std::int32_t leafId = decor->elements[0]->id;
    // A sprite that sets no collider, one with a circle, and an image.
    TSceneElement* plain = AddTestBox(0, 0);
    plain->kind = ekSprite;
    plain->resourceNodeID = sprite("plain.spr", 24, 20)->ID;
    TProjectNode* ballSheet = image("ball-sheet.png", 16, 16);
    write("Sprites/ball.spr", "{\"imageNodeID\": " + QByteArray::number(ballSheet->ID) +
                                  ", \"regions\": [{\"x\": 0, \"y\": 0, \"width\": 16, \"height\": 16}], "
                                  "\"animation\": {\"colliderType\": 2, \"colliderX\": 8, \"colliderY\": 8, "
                                  "\"colliderR\": 6}}");
    TSceneElement* ball = AddTestBox(0, 0);
    ball->kind = ekSprite;
    ball->resourceNodeID = manager->AddSpriteFile(path("Sprites/ball.spr"), root("Sprites")->ID)->ID;
    TSceneElement* picture = AddTestBox(0, 0);
    picture->kind = ekImage;
    picture->resourceNodeID = image("sign.png", 40, 30)->ID;
    const std::int32_t plainId = plain->id, ballId = ball->id, pictureId = picture->id;
    struct Row {
        const char* what;
        // A function, because some rows change the door before they name it. The rows run in
        // order: the third changes only the width and relies on the collider the second switched
        // on.
        std::function<std::int32_t()> pick;
        QString info, source;
        bool button;
    };
    const std::vector<Row> rows = {
        {"the sprite's box", [&] { return door().id; }, "Rect  2, 3  10 x 12",
         "From the sprite. Change it in the Sprite editor", false},
        {"its own box as the sprite's",
         [&] {
             // The same four numbers as the sprite's collider, which is what brings the "(=
             // sprite)" ending.
             door().useCollider = true;
             door().colliderX = 2, door().colliderY = 3, door().colliderW = 10, door().colliderH = 12;
             return door().id;
         },
         "Own rect  2, 3  10 x 12  (= sprite)", "", true},
        {"its own box", [&] {
             // A stored width of 0 is shown as 1, and since 1 x 12 differs from the sprite's 10 x
             // 12 the ending goes.
             door().colliderW = 0;
             return door().id;
         },
         "Own rect  2, 3  1 x 12", "", true},
        {"a sprite without one", [&] { return plainId; }, "Rect  0, 0  24 x 20",
         "Whole frame: the sprite does not set one", false},
        {"a circle", [&] { return ballId; }, "Circle  8, 8  r 6", "From the sprite. Change it in the Sprite editor",
         false},
        {"an image", [&] { return pictureId; }, "Rect  0, 0  40 x 30", "The whole image. Make it a sprite to fit it",
         false},
        {"a missing sprite", [&] { return lost->id; }, "?", "The resource is missing", false},
        {"a shape", [&] { return box()->id; }, "-", "Only sprites and images have a collider", false},
        {"decor", [&] { return leafId; }, "-", "Decor is not in the scene: no collider", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        editor()->SelectElement(r.pick());
        // The door rows write into an object that is already selected, so the section is refreshed
        // explicitly.
        editor()->RefreshObjectSection();
        EXPECT_EQ(ins()->lblObColInfo->text(), r.info);
        // Asked relative to the physics panel, because that panel is itself hidden for a shape and
        // isVisible would then be false for everything in it.
        EXPECT_EQ(ins()->btObjColFromSprite->isVisibleTo(ins()->pnPhysics), r.button);
        EXPECT_EQ(ins()->lblObColSrc->isVisibleTo(ins()->pnPhysics), !r.button);
        if (!r.button) {
            EXPECT_EQ(ins()->lblObColSrc->text(), r.source);
        }
    }
    // "Use the sprite's" gives every selected object the sprite's collider again.
    select(&door());
    // The door still has its own collider from the third row, so the click has something to
    // change.
    const QString before = doc().AsText();
    ins()->btObjColFromSprite->click();
    EXPECT_FALSE(door().useCollider);
    SceneWindowFixture::expectOneStep(before, "collider from the sprite");
    EXPECT_EQ(ins()->lblObColInfo->text(), "Rect  2, 3  10 x 12");
}

TEST_F(SceneObjectFields, RowsFollowTheKind) {
    TSceneElement* zone = AddTestBox(50, 50);
    zone->kind = ekMarker;
    struct Row {
        const char* what;
        TSceneElement* e;
        bool physics, size, frame, shapeKind, colour, zoneShow;
    };
    const std::vector<Row> rows = {
        {"sprite", &door(), true, false, true, false, false, false},
        {"shape", box(), false, true, false, true, true, false},
        {"zone not shown in game", zone, false, true, false, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        select(r.e);
        EXPECT_EQ(ins()->pnPhysics->isVisibleTo(ins()->pnBodyObj), r.physics);
        // Size, frame, shape and colour controls are checked for being enabled, the physics block
        // and the zone switch for being shown.
        EXPECT_EQ(ins()->edObjW->isEnabled(), r.size);
        EXPECT_EQ(ins()->edObjFrame->isEnabled(), r.frame && r.physics);
        EXPECT_EQ(ins()->cbShapeKind->isEnabled(), r.shapeKind);
        EXPECT_EQ(ins()->shShapeColor->isEnabled(), r.colour);
        EXPECT_EQ(ins()->btZoneShow->isVisibleTo(ins()->pnBodyObj), r.zoneShow);
    }
    // "Show in game" on a zone enables its colour.
    select(zone);
    const QString before = doc().AsText();
    ins()->btZoneShow->click();
    // Read before the one-step check, whose undo replaces the objects and would leave this pointer
    // stale.
    EXPECT_TRUE(zone->showInGame);
    EXPECT_TRUE(ins()->shShapeColor->isEnabled());
    SceneWindowFixture::expectOneStep(before, "show in game");
}

TEST_F(SceneObjectFields, ThePhysicsBlockMovesTheRowsBelowByItsHeight) {
    select(&door());
    settle();
    // The distance from the angle row down to the shape row. With the angle at 200 and the shape
    // row at 330 it is 130, and hiding the block must bring the shape row to 200, where the angle
    // was.
    const int block = topOf(ins()->cbShapeKind) - topOf(ins()->edObjAngle);
    const int shapeRow = topOf(ins()->cbShapeKind), blocks = topOf(ins()->pnObjBlocks);
    // With a height near zero the comparisons below would hold even if nothing moved.
    ASSERT_GT(block, 100);
    select(box());
    settle();
    EXPECT_EQ(topOf(ins()->cbShapeKind), shapeRow - block);
    EXPECT_EQ(topOf(ins()->pnObjBlocks), blocks - block);
    select(&door());
    settle();
    EXPECT_EQ(topOf(ins()->cbShapeKind), shapeRow);
    EXPECT_EQ(topOf(ins()->pnObjBlocks), blocks);
}

TEST_F(SceneObjectFields, BehaviourBlocksAndGroupsSitAtTheirPixelSteps) {
    door().AddComponent("linear");
    door().AddComponent("wrap");
    editor()->RefreshObjectSection();
    settle();
    struct Place {
        const char* what;
        std::function<void()> fold;
        int head0, grid0, head1, grid1, states;  // -1: hidden
    };
    // A head takes 26 px, an unfolded grid 130, and 6 follow before the next head: 26 + 130 + 6 =
    // 162. The states group starts 16 below the last block: 188 + 130 + 16 = 334. Each fold takes
    // 130 away, giving 204 and then 74.
    const std::vector<Place> places = {
        {"both unfolded", [] {}, 0, 26, 162, 188, 334},
        {"block 0 folded: 130 up", [&] { ins()->CompHeadClick(0); }, 0, -1, 32, 58, 204},
        {"both folded", [&] { ins()->CompHeadClick(1); }, 0, -1, 32, -1, 74},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        // Folds add up: the third place still has block 0 folded from the second.
        p.fold();
        // A hidden widget still reports its old position, so visibility is asked first.
        const auto at = [&](QWidget* w) { return w->isVisibleTo(ins()->pnObjBlocks) ? topInBlocks(w) : -1; };
        EXPECT_EQ(at(ins()->pnComp[0]), p.head0);
        EXPECT_EQ(at(ins()->vleComps[0]), p.grid0);
        EXPECT_EQ(at(ins()->pnComp[1]), p.head1);
        EXPECT_EQ(at(ins()->vleComps[1]), p.grid1);
        EXPECT_EQ(topInBlocks(ins()->grpStates), p.states);
        EXPECT_FALSE(ins()->pnComp[2]->isVisibleTo(ins()->pnObjBlocks));
    }
    // Each group is its information line's bottom plus 10 below the last.
    const auto bottom = [&](QLabel* l) { return topInBlocks(l) + l->height(); };
    EXPECT_EQ(topInBlocks(ins()->grpObjCode), bottom(ins()->lblStatesInfo) + 10);
    EXPECT_EQ(topInBlocks(ins()->grpPrefabHead), bottom(ins()->lblObjCodeInfo) + 10);
    EXPECT_EQ(ins()->lblStatesInfo->width(), ins()->pnObjBlocks->width() - 16);
    EXPECT_EQ(ins()->pnObjBlocks->height(), topInBlocks(ins()->grpPrefabRows) + ins()->grpPrefabRows->height() + 8);

    // The chevron points right while folded, down while unfolded: only the
    // folded one reaches the box's upper rows.
    const auto blueAt = [&](int block, QPoint p) {
        // grab() renders the widget at once, so a click needs no settling before its pixel is
        // read.
        const QColor c = ins()->pbCompChev[block]->grab().toImage().pixelColor(p);
        return c.blue() > 180 && c.red() < 120;
    };
    // The loop left both blocks folded, so the chevron points right here. The point 6, 6 is
    // covered in both directions and shows that a chevron is drawn at all; 4, 2 tells them apart.
    EXPECT_TRUE(blueAt(0, {4, 2}));
    EXPECT_TRUE(blueAt(0, {6, 6}));
    ins()->CompHeadClick(0);
    EXPECT_FALSE(blueAt(0, {4, 2}));
    EXPECT_TRUE(blueAt(0, {6, 6}));
    // A click on the caption folds the block too.
    QTest::mouseClick(ins()->lblCompHeads[0], Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(ins()->CompUnfolded[0]);
}

TEST_F(SceneObjectFields, AFifthBehaviourIsKeptButNotShown) {
    for (const char* kind : {"linear", "wrap", "bounce", "spin", "fade"}) door().AddComponent(kind);
    editor()->RefreshObjectSection();
    for (int b = 0; b < 4; ++b) EXPECT_TRUE(ins()->pnComp[b]->isVisibleTo(ins()->pnObjBlocks)) << b;
    // There is no fifth grid to show; the hint below is what tells the user of the fifth
    // behaviour.
    EXPECT_EQ(ins()->vleComps.size(), 4u);
    EXPECT_EQ(ins()->lblBehavioursHint->text(), "Showing the first 4 behaviours of 5.");
}

TEST_F(SceneObjectFields, TheActionBarDuplicatesAndDeletes) {
    QWidget* bar = ins()->pnObjActions;
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    select(&door());
    QString before = doc().AsText();
    QTest::mouseClick(ins()->btObjDuplicate, Qt::LeftButton);
    ASSERT_EQ(selection().size(), 1);
    const TSceneElement* copy = doc().FindElement(selection().front());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id, door().id);
    // The copy lands one snap step right and down: with a snap of 16, a door at x 100 gives a copy
    // at 116.
    EXPECT_EQ(copy->x, door().x + doc().snapX);
    EXPECT_EQ(copy->y, door().y + doc().snapY);
    const std::int32_t id = copy->id;
    SceneWindowFixture::expectOneStep(before, "duplicate");

    editor()->SelectElement(id);  // undo and redo above left nothing selected
    // Taken again, since the room now holds the copy that is about to be deleted.
    before = doc().AsText();
    QTest::mouseClick(ins()->btObjDelete, Qt::LeftButton);
    EXPECT_EQ(doc().FindElement(id), nullptr);
    EXPECT_TRUE(selection().isEmpty());
    SceneWindowFixture::expectOneStep(before, "delete");

    // A name typed and not confirmed is the original's before it is copied.
    select(&door());
    // The click on Duplicate must store the typed name first; otherwise the copy would carry the
    // old one.
    TypeInto(ins()->edObjName, "exit", false);
    QTest::mouseClick(ins()->btObjDuplicate, Qt::LeftButton);
    EXPECT_EQ(door().name, "exit");
    ASSERT_EQ(selection().size(), 1);
    EXPECT_TRUE(doc().FindElement(selection().front())->name.startsWith("exit"));

    // Only on the Object page, and not while a tile layer is active.
    editor()->TabClick(1);
    EXPECT_FALSE(bar->isVisible());
    // Back on the Object page first, so that the bar hidden below is due to the layer alone.
    editor()->TabClick(0);
    EXPECT_TRUE(bar->isVisible());
    editor()->SetActiveLayer(0);
    EXPECT_FALSE(bar->isVisible());
}
