// The room canvas on a generated 4096 x 4096 room of 5,000 sprites and
// images (500 turned), a wrapping 256 x 256-cell tile layer and a parallax
// image layer, names and colliders on, shown 1600 x 1000: one full repaint,
// one mouse move of a 50-object drag with object snapping, one Ctrl+wheel
// step, RefreshAllPanels with 100 room variables and 14 controls, the assets
// strip rebuilt and painted with 2,000 assets, and RenderScene of the room.
// Medians, each as "NAME VALUE ms".
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/widgets/uSceneCanvasWidget.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorCanvas.h"
#include "scenes/widgets/uSceneEditorSubsystem.h"
#include "scenes/widgets/uScenePaletteWidget.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uPrompts.h"
#include "shell/uProjectManager.h"

#include "scene_bench_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cstdio>

namespace {
// Also sets the length of the drag below, which makes three moves per round, 27 in all.
constexpr int kRounds = 9;

void print(const char* name, double ms) { SceneBenchPrint(name, ms); }
void write(const QString& path, const QByteArray& bytes) { SceneBenchWrite(path, bytes); }

// Writes a one-colour PNG under the project's Images folder and registers it. The file is saved
// first, and the returned node supplies the ID that sprites, maps and layers refer to.
TProjectNode* image(TProjectManager& manager, const QString& folder, const QString& name, int w, int h, QRgb fill) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(fill);
    const QString path = folder + "/Images/" + name;
    QDir().mkpath(QFileInfo(path).path());
    img.save(path, "PNG");
    return manager.AddImageFile(path, manager.FindFolderByName("Images")->ID);
}

double medianOf(const std::function<void()>& job) { return SceneBenchMedian(job, kRounds); }
}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment wins, so the run can also be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared after the application so that it is destroyed first: its destructor stops the
    // subsystems while the QApplication still exists.
    TSceneBenchProject project;
    QTemporaryDir& dir = project.Dir;
    TProjectManager& manager = project.Manager;

    // Assets: a sprite, pictures, a one-tile set and its 256 x 256 map.
    TProjectNode* sheet = image(manager, dir.path(), "hero-sheet.png", 32, 32, qRgb(20, 200, 40));
    // The sprite refers to its sheet by node ID, so the image has to be registered before this
    // text is put together. The single region covers the whole 32 x 32 sheet.
    write(dir.filePath("Sprites/hero.spr"), "{\"imageNodeID\": " + QByteArray::number(sheet->ID) +
                                                ", \"regions\": [{\"x\": 0, \"y\": 0, \"width\": 32, \"height\": 32}]}");
    TProjectNode* hero = manager.AddSpriteFile(dir.filePath("Sprites/hero.spr"), manager.FindFolderByName("Sprites")->ID);
    TProjectNode* crate = image(manager, dir.path(), "crate.png", 24, 24, qRgb(160, 100, 40));
    TProjectNode* sky = image(manager, dir.path(), "sky.png", 512, 256, qRgb(40, 60, 160));
    TProjectNode* set = image(manager, dir.path(), "set.png", 16, 16, qRgb(30, 60, 90));
    QByteArray tiles;
    // More than enough: each cell takes two bytes with its comma, about 131,000 in all, against
    // 196,608 reserved.
    tiles.reserve(256 * 256 * 3);
    // The comma goes before every cell but the first, since JSON allows none at the end of an
    // array.
    for (int i = 0; i < 256 * 256; ++i) tiles += i ? ",0" : "0";
    // 256 cells of 16 px make 4096 px, the width and height of the room.
    write(dir.filePath("Maps/ground.map"), "{\"mapWidth\": 256, \"mapHeight\": 256, \"tileWidth\": 16, \"tileHeight\": 16, "
                                           "\"tilesetNodeID\": " + QByteArray::number(set->ID) + ", \"mode\": \"tiles\", \"tiles\": [" + tiles + "]}");
    TProjectNode* map = manager.AddTilemapFile(dir.filePath("Maps/ground.map"), manager.FindFolderByName("Maps")->ID);

    TSceneDocument room;
    room.name = "Big";
    room.worldWidth = room.worldHeight = 4096;
    TSceneLayer* back = room.AddLayer("Sky", lkImage);
    back->imageNodeID = sky->ID;
    back->parallaxX = back->parallaxY = 0.5;
    back->wrapX = true;
    TSceneLayer* ground = room.AddLayer("Ground", lkTiles);
    ground->tilemapNodeID = map->ID;
    ground->wrapX = true;
    TSceneLayer* objects = room.AddLayer("Objects", lkEntities);
    for (int i = 0; i < 5000; ++i) {
        auto e = std::make_unique<TSceneElement>();
        e->id = room.NewElementId();
        // Even objects are sprites of 32 px, odd ones images of 24 px, 2,500 of each.
        const bool sprite = i % 2 == 0;
        e->kind = sprite ? ekSprite : ekImage;
        e->resourceNodeID = sprite ? hero->ID : crate->ID;
        e->w = e->h = sprite ? 32 : 24;
        e->name = QString("obj%1").arg(e->id);
        // Spreads the objects without random numbers, so every run paints the same room. Object 43
        // gets x = 4171 % 4096 = 75 and y = 2623 + 16 = 2639; the added 16 grows by one step every
        // 42 objects, about as often as x wraps.
        e->x = (i * 97) % 4096;
        e->y = (i * 61 + (i / 42) * 16) % 4096;
        // Multiples of ten are even, so the 500 turned objects are all sprites.
        if (i % 10 == 0) e->angle = 30;
        e->useCollider = i % 3 == 0;
        objects->elements.push_back(std::move(e));
    }
    for (int i = 0; i < 100; ++i) room.AddVariable(QString("v%1").arg(i))->value = QString::number(i);
    // Index of the Objects layer, after Sky (0) and Ground (1).
    room.editorLayer = 2;
    TProjectNode* node = project.AddRoom(room);
    write(dir.filePath("Scenes/Game.json"), "{\"version\": 1}");

    TFormSceneEditor* editor = project.StartEditor();
    editor->OpenScene(node);
    editor->show();
    // The editor's own document, opened from the saved file. The code below works on this one, not
    // on the room generated above.
    TSceneDocument& doc = editor->CurrentTab->Document;
    // Put straight into the game settings in memory, once the editor is running; they are the 14
    // controls the panel refresh has to show.
    for (int i = 0; i < 14; ++i) {
        auto c = std::make_unique<TSceneControl>();
        c->name = QString("act%1").arg(i);
        c->id = i;
        uSceneCodeGen::GameSettings().controls.push_back(std::move(c));
    }
    editor->ViewFlags[4] = editor->ViewFlags[5] = true;  // colliders, names
    TSceneCanvasWidget* canvas = editor->Canvas;
    QScrollArea* box = canvas->ScrollBox();
    // The box shows 1600 x 1000 of the canvas.
    editor->resize(editor->width() + 1600 - box->viewport()->width(), editor->height() + 1000 - box->viewport()->height());
    // The same step again on purpose: the first resize can change the layout around the viewport,
    // and this one corrects what is left. It adds nothing if the viewport already has its size.
    editor->resize(editor->width() + 1600 - box->viewport()->width(), editor->height() + 1000 - box->viewport()->height());
    QApplication::processEvents();
    editor->SetActiveLayer(2);
    editor->ZoomTo(1);
    // Scrolling comes after the zoom, because a scroll bar clamps its value to a range that
    // depends on the size of the canvas.
    box->horizontalScrollBar()->setValue(1000);
    box->verticalScrollBar()->setValue(1000);
    // One paint outside the timing, so that work done only on the first paint stays out of the
    // median.
    canvas->repaint();

    // repaint() paints before it returns, whereas update() would only queue the work and leave it
    // outside the timing.
    print("canvas.paint_5000", medianOf([&] { canvas->repaint(); }));

    // A drag of 50 selected objects: the press on the first, then each move.
    TSceneTab* tab = editor->CurrentTab;
    tab->Selection.Ids.clear();
    const TSceneView view = SceneEditorView(*editor);
    const QRect shown(box->horizontalScrollBar()->value(), box->verticalScrollBar()->value(), 1600, 1000);
    for (const auto& e : doc.layers[2]->elements) {
        const TScenePoint p = uSceneGeometry::WorldToScreen(view, e->x, e->y);
        // Keeps a margin, larger on the right and bottom where the drag is heading. With both bars
        // at 1000, points from 1100 to 2399 across and 1100 to 1799 down qualify; the whole drag
        // adds 81 and 54 px, so they stay in view.
        if (shown.adjusted(100, 100, -200, -200).contains(QPoint(static_cast<int>(p.X), static_cast<int>(p.Y))))
            tab->Selection.Ids << e->id;
        if (tab->Selection.Ids.size() == 50) break;
    }
    // Tops the selection up to 50 from the rest of the layer if too few objects were in view, so
    // the drag always has the same size.
    for (const auto& e : doc.layers[2]->elements)
        if (tab->Selection.Ids.size() < 50 && !tab->Selection.Ids.contains(e->id)) tab->Selection.Ids << e->id;
    // The pointer starts on the position of the last id taken, which is part of the selection
    // being dragged.
    const TSceneElement* first = doc.FindElement(tab->Selection.Ids.last());
    const TScenePoint at = uSceneGeometry::WorldToScreen(view, first->x, first->y);
    QPoint pointer(static_cast<int>(at.X), static_cast<int>(at.Y));
    QMouseEvent press(QEvent::MouseButtonPress, pointer, canvas->mapToGlobal(pointer), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &press);
    std::vector<double> moves;
    for (int i = 0; i < kRounds * 3; ++i) {
        // Moves on before each timed step, so no event repeats the previous position.
        pointer += QPoint(3, 2);
        moves.push_back(timed_ms([&] {
            // A move names no button of its own; the left button appears only among those held, as
            // Qt reports a real drag.
            QMouseEvent move(QEvent::MouseMove, pointer, canvas->mapToGlobal(pointer), Qt::NoButton, Qt::LeftButton, {});
            // sendEvent delivers at once, so the handling and the paint after it both fall inside
            // the timing.
            QApplication::sendEvent(canvas, &move);
            canvas->repaint();
        }));
    }
    // Ends the drag, so the measures below do not run with a button still held.
    QMouseEvent release(QEvent::MouseButtonRelease, pointer, canvas->mapToGlobal(pointer), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(canvas, &release);
    print("canvas.drag_move", median(moves));

    // The wheel turns in and out by turns, which keeps the zoom near its start instead of climbing
    // for nine rounds.
    bool in = true;
    print("canvas.zoom_wheel", medianOf([&] {
              // The middle of the viewport in canvas coordinates, worked out anew each round
              // because zooming shifts the canvas under it.
              const QPoint c = canvas->mapFrom(box->viewport(), QPoint(800, 500));
              QWheelEvent wheel(c, canvas->mapToGlobal(c), {}, QPoint(0, in ? 120 : -120), Qt::NoButton, Qt::ControlModifier,
                                Qt::NoScrollPhase, false);
              in = !in;
              QApplication::sendEvent(canvas, &wheel);
              canvas->repaint();
          }));

    print("canvas.refresh_all", medianOf([&] { editor->RefreshAllPanels(); }));

    // 2,000 assets in the strip; their thumbnails cached by the first paint.
    for (int i = 0; i < 2000; ++i) image(manager, dir.path(), QString("a%1.png").arg(i), 8, 8, qRgb(i % 255, 90, 90));
    editor->RebuildPalette();
    editor->Palette->pbPalette->repaint();
    print("palette.rebuild_2000", medianOf([&] {
              editor->RebuildPalette();
              editor->Palette->pbPalette->repaint();
          }));

    double used = 0;
    // The result is dropped; only the time to produce it counts.
    print("canvas.render_4096", medianOf([&] { (void)editor->RenderScene(&doc, 1, &used); }));

    // Closes the tabs while the subsystems still run; the project's destructor stops those
    // afterwards.
    editor->CloseAll();
    return 0;
}
