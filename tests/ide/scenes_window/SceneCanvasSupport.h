// The shown Scene Editor with the room "Level" open, for tests that drive the
// real canvas with the mouse and keys; small sprites, pictures and tile maps
// of the project made on demand.
#pragma once

#include "SceneWindowSupport.h"

#include "scenes/widgets/uSceneCanvasWidget.h"
#include "scenes/widgets/uSceneEditorCanvas.h"

#include <QFileInfo>
#include <QImage>
#include <QTest>

class SceneCanvasTools : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        editor()->resize(1200, 800);
        editor()->show();
        editor()->OpenScene(level);
        ASSERT_TRUE(editor()->CurrentTab);
        ASSERT_TRUE(editor()->Canvas);
        // The open path does not bring back the stored active layer yet.
        editor()->SetActiveLayer(1);
        QTest::qWait(1);
    }
    TSceneCanvasWidget* canvas() { return editor()->Canvas; }
    QPoint onCanvas(double x, double y) {
        const TScenePoint p = uSceneGeometry::WorldToScreen(SceneEditorView(*editor()), x, y);
        return {static_cast<int>(p.X), static_cast<int>(p.Y)};
    }
    void moveTo(QPoint to, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent move(QEvent::MouseMove, to, canvas()->mapToGlobal(to), Qt::NoButton, buttons, modifiers);
        QApplication::sendEvent(canvas(), &move);
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(canvas(), button, modifiers, from);
        moveTo((from + to) / 2, modifiers, button);
        moveTo(to, modifiers, button);
        QTest::mouseRelease(canvas(), button, modifiers, to);
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {}) { QTest::mouseClick(canvas(), Qt::LeftButton, modifiers, at); }
    bool key(int k, Qt::KeyboardModifiers modifiers = {}) { return editor()->HandleKey(k, modifiers, false, false); }
    TSceneElement& door() { return *doc().layers[1]->elements[0]; }
    TSceneLayer& objects() { return *doc().layers[1]; }
    // A 32 x 32 shape on the object layer.
    TSceneElement* AddTestBox(double x, double y) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc().NewElementId();
        e->kind = ekShape;
        e->x = x, e->y = y, e->w = e->h = 32;
        objects().elements.push_back(std::move(e));
        return objects().elements.back().get();
    }
    QList<std::int32_t>& selection() { return editor()->CurrentTab->Selection.Ids; }
    qsizetype steps() { return editor()->CurrentTab->History.UndoStack.size(); }
    // One step back gives the text before, one forward the text after.
    void expectOneStep(const QString& before, qsizetype stepsBefore) {
        const QString after = doc().AsText();
        EXPECT_NE(after, before);
        EXPECT_EQ(steps(), stepsBefore + 1);
        editor()->Undo();
        EXPECT_EQ(doc().AsText(), before);
        editor()->Redo();
        EXPECT_EQ(doc().AsText(), after);
    }

    TProjectNode* image(const QString& name, int w, int h, QRgb fill = qRgb(200, 10, 10)) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(fill);
        QDir().mkpath(path("Images"));
        EXPECT_TRUE(img.save(path("Images/" + name), "PNG"));
        return manager->AddImageFile(path("Images/" + name), root("Images")->ID);
    }
    // A one-frame sprite of the whole sheet, pivot at its centre.
    TProjectNode* sprite(const QString& name, int w, int h, QRgb fill = qRgb(20, 200, 40)) {
        TProjectNode* sheet = image(QFileInfo(name).completeBaseName() + "-sheet.png", w, h, fill);
        write("Sprites/" + name, "{\"imageNodeID\": " + QByteArray::number(sheet->ID) + ", \"regions\": [{\"x\": 0, \"y\": 0, \"width\": " +
                                     QByteArray::number(w) + ", \"height\": " + QByteArray::number(h) + "}]}");
        return manager->AddSpriteFile(path("Sprites/" + name), root("Sprites")->ID);
    }
    // A map of w x h cells of 16 x 16, every cell tile 0 of a one-tile set.
    TProjectNode* tilemap(const QString& name, int w, int h) {
        TProjectNode* set = image(QFileInfo(name).completeBaseName() + "-set.png", 16, 16, qRgb(30, 60, 90));
        QByteArray tiles;
        for (int i = 0; i < w * h; ++i) tiles += i ? ", 0" : "0";
        write("Maps/" + name, "{\"mapWidth\": " + QByteArray::number(w) + ", \"mapHeight\": " + QByteArray::number(h) +
                                  ", \"tileWidth\": 16, \"tileHeight\": 16, \"tilesetNodeID\": " + QByteArray::number(set->ID) +
                                  ", \"mode\": \"tiles\", \"tiles\": [" + tiles + "]}");
        return manager->AddTilemapFile(path("Maps/" + name), root("Maps")->ID);
    }
};
