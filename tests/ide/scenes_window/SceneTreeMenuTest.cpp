// The scene tree's right-click menu on the real window: what each item does
// on an object row and on a layer row, one undo step each and none when
// nothing moves; Rename and F2 putting the caret in the name box; and the
// pictures of the object rows.
#include "SceneCanvasSupport.h"

#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneTreeView.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <functional>

namespace {
class SceneTreeMenu : public SceneCanvasTools {
protected:
    void SetUp() override {
        SceneCanvasTools::SetUp();
        // Level: Tiles (0) and Objects (1) with door; a second object layer
        // Actors (2) in front with hero and coin.
        TSceneLayer* actors = doc().AddLayer("Actors", lkEntities);
        for (const char* name : {"hero", "coin"}) {
            auto e = std::make_unique<TSceneElement>();
            e->id = doc().NewElementId();
            e->kind = ekShape;
            e->name = name;
            actors->elements.push_back(std::move(e));
        }
        editor()->RebuildSceneTree();
        QApplication::setActiveWindow(editor());
    }
    TSceneTreeView* tree() { return editor()->vstScene; }
    std::int32_t idOf(const QString& name) {
        for (const auto& l : doc().layers)
            for (const auto& e : l->elements)
                if (e->name == name) return e->id;
        return 0;
    }
    QString names(int layer) {
        QStringList list;
        for (const auto& e : doc().layers[static_cast<std::size_t>(layer)]->elements) list << e->name;
        return list.join(' ');
    }
    QString layerNames() {
        QStringList list;
        for (const auto& l : doc().layers) list << l->name;
        return list.join(", ");
    }
    // The middle of a row: an object's name or a layer's, or a marker ("Front").
    QPoint rowPoint(const QString& what) {
        const TSceneTreeRows& rows = tree()->Model()->Rows();
        int row = -1;
        if (what == "Front") row = 0;
        else if (const std::int32_t id = idOf(what)) row = RowOfElement(doc(), rows, id);
        else
            for (int i = 0; i < static_cast<int>(doc().layers.size()); ++i)
                if (doc().layers[static_cast<std::size_t>(i)]->name == what) row = RowOfLayer(rows, i);
        const QRect r = tree()->visualRect(tree()->Model()->IndexOfRow(row));
        EXPECT_TRUE(r.isValid()) << what.toStdString();
        return QPoint(110, r.top() + 10);  // on the name, clear of the row's buttons
    }
    // A right click as the platform sends it to the tree's viewport.
    void rightClick(const QString& what) {
        const QPoint at = rowPoint(what);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree()->viewport(), &event);
        ASSERT_TRUE(editor()->pmTree->isVisible());
    }
    void choose(QAction* item) {
        ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        editor()->pmTree->hide();
        item->trigger();
    }
};
}  // namespace

TEST_F(SceneTreeMenu, EachItemOnAnObjectAndOnALayerIsOneStepOrNone) {
    TFormSceneEditor& e = *editor();
    uPrompts::SetConfirmDestructiveHandler([](const QString&, const QString&) { return true; });
    struct Case {
        const char* row;
        QAction* item;
        std::function<QString()> what;  // what the item changes, read after it
        QString expected;
        int steps;  // undo steps it takes
    };
    const auto actors = [this] { return names(2); };
    const auto layers = [this] { return layerNames(); };
    const Case cases[] = {
        {"hero", e.miTreeDuplicate, actors, "hero coin hero2", 1},
        {"hero", e.miTreeDelete, actors, "coin", 1},
        {"hero", e.miTreeUp, actors, "coin hero", 1},
        {"hero", e.miTreeDown, actors, "hero coin", 0},  // already at the back of its layer
        {"coin", e.miTreeUp, actors, "hero coin", 0},    // already in front
        {"coin", e.miTreeDown, actors, "coin hero", 1},
        {"Objects", e.miTreeDuplicate, layers, "Tiles, Objects, Objects copy, Actors", 1},
        {"Objects", e.miTreeDelete, layers, "Tiles, Actors", 1},
        {"Objects", e.miTreeUp, layers, "Tiles, Actors, Objects", 1},
        {"Objects", e.miTreeDown, layers, "Objects, Tiles, Actors", 1},
        {"Tiles", e.miTreeDown, layers, "Tiles, Objects, Actors", 0},   // the back layer
        {"Actors", e.miTreeUp, layers, "Tiles, Objects, Actors", 0},    // the front layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " / " + c.item->objectName().toStdString());
        rightClick(c.row);  // it may choose the active layer and the selection: no step
        const QString before = doc().AsText();
        const qsizetype stepsBefore = steps();
        const bool layer = !idOf(c.row);
        EXPECT_EQ(e.miTreeUp->text(), layer ? "Move the layer forward" : "Bring forward");
        EXPECT_EQ(e.miTreeDown->text(), layer ? "Move the layer back" : "Send backward");
        EXPECT_EQ(e.miTreeRename->text(), "Rename\tF2");
        choose(c.item);
        EXPECT_EQ(c.what(), c.expected);
        EXPECT_EQ(steps(), stepsBefore + c.steps);
        if (c.steps) {
            e.Undo();
            EXPECT_EQ(doc().AsText(), before);
        }
    }
    uPrompts::SetConfirmDestructiveHandler(nullptr);
}

TEST_F(SceneTreeMenu, TheRowClickedDecidesWhatTheItemsActOn) {
    TFormSceneEditor& e = *editor();
    // An object not selected becomes the selection; one of a selection keeps it.
    rightClick("hero");
    EXPECT_EQ(selection(), QList<std::int32_t>{idOf("hero")});
    e.CurrentTab->Selection.ToggleSelection(idOf("coin"));
    rightClick("hero");
    EXPECT_EQ(selection(), (QList<std::int32_t>{idOf("hero"), idOf("coin")}));
    choose(e.miTreeDuplicate);
    EXPECT_EQ(names(2), "hero coin hero2 coin2") << "both, one snap step away";
    EXPECT_EQ(doc().FindElement(idOf("hero2"))->x, doc().snapX);
    // A layer row makes its layer the active one.
    rightClick("Objects");
    EXPECT_EQ(doc().editorLayer, 1);
    // Elsewhere every item is off.
    rightClick("Front");
    for (QAction* a : {e.miTreeRename, e.miTreeDuplicate, e.miTreeDelete, e.miTreeUp, e.miTreeDown})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    e.pmTree->hide();
    // The only layer is not deleted.
    while (doc().layers.size() > 1) doc().layers.pop_back();
    e.RebuildSceneTree();
    rightClick("Tiles");
    choose(e.miTreeDelete);
    EXPECT_EQ(doc().layers.size(), 1u);
    EXPECT_EQ(e.StatusText(), "A scene needs at least one layer.");
}

TEST_F(SceneTreeMenu, RenameAndF2PutTheCaretInTheNameBox) {
    TFormSceneEditor& e = *editor();
    e.ShowRightPage(1);  // the Room page: Rename brings the Object page
    rightClick("coin");
    choose(e.miTreeRename);
    EXPECT_EQ(e.RightPage, 0);
    EXPECT_EQ(QApplication::focusWidget(), e.Inspector->edObjName);
    EXPECT_EQ(e.Inspector->edObjName->selectedText(), "coin");
    // On a layer the selection goes first, then its name box.
    rightClick("Actors");
    choose(e.miTreeRename);
    EXPECT_EQ(e.CurrentTab->Selection.SelectionCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), e.Inspector->edLayerName);
    EXPECT_EQ(e.Inspector->edLayerName->selectedText(), "Actors");
    // F2 from the canvas does the same for the selected object.
    e.SelectElement(idOf("hero"));
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), e.Inspector->edObjName);
    EXPECT_EQ(e.Inspector->edObjName->selectedText(), "hero");
    // Typed over and Enter: the object has its new name, one step.
    const qsizetype before = steps();
    QTest::keyClicks(e.Inspector->edObjName, "player");
    QTest::keyClick(e.Inspector->edObjName, Qt::Key_Return);
    EXPECT_TRUE(doc().FindElement(idOf("player")));
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(SceneTreeMenu, ObjectRowsShowTheirOwnPicture) {
    // A sheet of two 8 x 8 frames: the first red over green, the second blue.
    QImage sheet(16, 8, QImage::Format_ARGB32);
    sheet.fill(qRgb(20, 40, 220));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sheet.setPixel(x, y, y < 4 ? qRgb(220, 20, 20) : qRgb(20, 200, 40));
    QDir().mkpath(path("Images"));
    ASSERT_TRUE(sheet.save(path("Images/walker.png")));
    TProjectNode* sheetNode = manager->AddImageFile(path("Images/walker.png"), root("Images")->ID);
    write("Sprites/walker.spr", "{\"imageNodeID\": " + QByteArray::number(sheetNode->ID) +
                                    ", \"regions\": [{\"x\": 0, \"y\": 0, \"width\": 8, \"height\": 8},"
                                    " {\"x\": 8, \"y\": 0, \"width\": 8, \"height\": 8}]}");
    TProjectNode* walker = manager->AddSpriteFile(path("Sprites/walker.spr"), root("Sprites")->ID);
    TProjectNode* wide = image("wide.png", 32, 16, qRgb(240, 200, 0));
    door().resourceNodeID = walker->ID;
    TSceneElement& hero = *doc().FindElement(idOf("hero"));
    hero.kind = ekImage;
    hero.resourceNodeID = wide->ID;
    TSceneElement& coin = *doc().FindElement(idOf("coin"));
    coin.kind = ekImage;
    coin.resourceNodeID = 999999;  // no such image: its colour square
    editor()->SelectElement(0);
    editor()->RebuildSceneTree();
    const QImage shot = tree()->viewport()->grab().toImage();
    const auto box = [&](const char* name) {
        const QRect r = tree()->visualRect(tree()->Model()->IndexOfRow(RowOfElement(doc(), tree()->Model()->Rows(), idOf(name))));
        return QPoint(r.left() + 84, r.top() + (r.height() - 16) / 2);
    };
    const auto at = [&](const char* name, int x, int y) { return shot.pixel(box(name) + QPoint(x, y)) | 0xFF000000u; };
    // The sprite's first frame, twice its size: red above, green below, no blue.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb expected = y < 8 ? qRgb(220, 20, 20) : qRgb(20, 200, 40);
            ASSERT_EQ(at("door", x, y), expected) << x << "," << y;
        }
    // The wide image at half size, 16 x 8, centred up and down.
    EXPECT_EQ(at("hero", 0, 4), qRgb(240, 200, 0));
    EXPECT_EQ(at("hero", 15, 11), qRgb(240, 200, 0));
    EXPECT_NE(at("hero", 8, 2), qRgb(240, 200, 0));
    EXPECT_NE(at("hero", 8, 13), qRgb(240, 200, 0));
    // A missing image: the image colour inset by 2.
    EXPECT_EQ(at("coin", 8, 8), qRgb(214, 218, 226));
    EXPECT_NE(at("coin", 0, 0), qRgb(214, 218, 226));
}
