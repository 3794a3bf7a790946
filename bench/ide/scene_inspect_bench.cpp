// The scene tree, the inspector, the overlays and the rules dialog on a
// generated room of 2,000 sprites on 8 object layers, 20 templates, half the
// objects with a behaviour, 200 with states in view: the tree rebuilt and painted,
// the inspector's refresh (tree, LAYER, INSTANCE with 4 behaviours,
// TEMPLATES, status line), a pick of an object on another, folded layer
// with the rules and state dialogs open, both overlays over 1600 x 1000, the
// state overlay with a 100,000 px ring at zoom 8, and LoadRoom of 200 rules
// of 5 actions. Medians, each as "NAME VALUE ms".
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorSubsystem.h"
#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uSceneMachine.h"
#include "scenes/widgets/uSceneTreeView.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uPrompts.h"
#include "shell/uProjectManager.h"

#include "scene_bench_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int kRounds = 9;

void print(const char* name, double ms) { SceneBenchPrint(name, ms); }
void write(const QString& path, const QByteArray& bytes) { SceneBenchWrite(path, bytes); }

double medianOf(const std::function<void()>& job) { return SceneBenchMedian(job, kRounds); }

TSceneState* addState(TSceneElement& e, const QString& name, const QString& target, int transitions) {
    TSceneState* s = e.AddState(name);
    for (int t = 0; t < transitions; ++t) {
        auto tr = std::make_unique<TSceneTransition>();
        tr->kind = t % 2 ? "timer" : "near";
        tr->target = target;
        tr->values.Add(t % 2 ? "time" : "dist", t % 2 ? "2" : QString::number(48 + t * 16));
        s->transitions.push_back(std::move(tr));
    }
    return s;
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSceneBenchProject project;
    QTemporaryDir& dir = project.Dir;
    TProjectManager& manager = project.Manager;

    QImage sheet(32, 32, QImage::Format_ARGB32);
    sheet.fill(qRgb(20, 200, 40));
    sheet.save(dir.filePath("Images/hero.png"), "PNG");
    TProjectNode* png = manager.AddImageFile(dir.filePath("Images/hero.png"), manager.FindFolderByName("Images")->ID);
    write(dir.filePath("Sprites/hero.spr"), "{\"imageNodeID\": " + QByteArray::number(png->ID) +
                                                ", \"regions\": [{\"x\": 0, \"y\": 0, \"width\": 32, \"height\": 32}]}");
    TProjectNode* hero = manager.AddSpriteFile(dir.filePath("Sprites/hero.spr"), manager.FindFolderByName("Sprites")->ID);

    const TSceneComponentDefs& behaviours = uSceneComponents::BehaviourDefs();
    TSceneDocument room;
    room.name = "Big";
    room.worldWidth = room.worldHeight = 4096;
    for (int l = 0; l < 8; ++l) room.AddLayer(QString("Layer %1").arg(l), lkEntities);
    for (int i = 0; i < 2000; ++i) {
        auto e = std::make_unique<TSceneElement>();
        e->id = room.NewElementId();
        e->kind = ekSprite;
        e->resourceNodeID = hero->ID;
        e->w = e->h = 32;
        e->name = QString("obj%1").arg(e->id);
        e->tag = i % 7 == 0 ? "gold" : "";
        // The first thousand inside the 1600 x 1000 view, the others right of it:
        // 500 behaviours and 200 objects with states drawn.
        e->x = (i < 1000 ? 40 : 2000) + (i * 37) % 1500;
        e->y = 40 + (i * 53) % 900;
        if (i % 2 == 0) e->AddComponent(behaviours[static_cast<size_t>(i / 2) % behaviours.size()].Id);
        if (i % 5 == 0 && i < 1000) {
            addState(*e, "idle", "run", 1);
            addState(*e, "run", "idle", 1);
        }
        room.layers[static_cast<size_t>(i % 8)]->elements.push_back(std::move(e));
    }
    // The object to pick: four behaviours, 6 states, 8 transitions.
    TSceneElement& picked = *room.layers[3]->elements[10];
    picked.components.clear();
    picked.states.clear();
    for (size_t b = 0; b < 4; ++b) picked.AddComponent(behaviours[b].Id);
    for (int s = 0; s < 6; ++s) addState(picked, QString("s%1").arg(s), QString("s%1").arg((s + 1) % 6), s < 2 ? 2 : 1);
    for (int t = 0; t < 20; ++t)
        room.AddPrefab(QString("tpl%1").arg(t))->element->Assign(room.layers[0]->elements[0].get());
    const TSceneRuleDefs& events = uSceneComponents::RuleEventDefs();
    const TSceneRuleDefs& actions = uSceneComponents::RuleActionDefs();
    for (int r = 0; r < 200; ++r) {
        auto rule = std::make_unique<TSceneEvent>();
        rule->kind = events[static_cast<size_t>(r) % events.size()].Id;
        for (int a = 0; a < 5; ++a) {
            auto act = std::make_unique<TSceneAction>();
            act->kind = actions[static_cast<size_t>(r + a) % actions.size()].Id;
            rule->actions.push_back(std::move(act));
        }
        room.events.push_back(std::move(rule));
    }
    room.editorLayer = 0;
    TProjectNode* node = project.AddRoom(room);
    write(dir.filePath("Scenes/Game.json"), "{\"version\": 1}");

    TFormSceneEditor* editor = project.StartEditor();
    editor->OpenScene(node);
    editor->resize(1900, 1200);
    editor->show();
    QApplication::processEvents();
    TSceneTab* tab = editor->CurrentTab;
    TSceneDocument& doc = tab->Document;
    TSceneTreeView* tree = editor->vstScene;

    print("inspect.tree_rebuild_2000", medianOf([&] {
              editor->RebuildSceneTree();
              tree->doItemsLayout();
              tree->viewport()->repaint();
          }));

    editor->SelectElement(picked.id);
    QApplication::processEvents();
    print("inspect.refresh_2000", medianOf([&] {
              editor->RefreshLayerSection();
              editor->RefreshObjectSection();
              editor->RebuildSceneTree();
              editor->RefreshTemplates();
              editor->RefreshStatusLine();
          }));

    // Picks alternate between two objects of layers folded in the tree,
    // with both dialogs open; the tree's rows painted as its repaint would.
    // The canvas's own repaint (bench/ide/scene_canvas_bench) runs after
    // each, untimed.
    editor->btOpenLogicClick();
    editor->LogicDialog->SelectRule(0);
    editor->btStatesEditClick();
    QApplication::processEvents();
    const std::int32_t others[2] = {doc.layers[6]->elements[20]->id, picked.id};
    QImage rows(tree->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> picks;
    for (int i = 0; i < kRounds; ++i) {
        tab->FoldedLayers.clear();
        for (int l = 0; l < 8; ++l) tab->FoldedLayers << doc.layers[static_cast<size_t>(l)]->name;
        editor->RebuildSceneTree();
        QApplication::processEvents();
        picks.push_back(timed_ms([&] {
            editor->SelectElement(others[i % 2]);
            tree->viewport()->render(&rows);
        }));
        QApplication::processEvents();
    }
    print("inspect.select_2000", median(picks));
    editor->MachineDialog->hide();
    editor->LogicDialog->hide();
    editor->SelectElement(picked.id);

    // Both overlays over 1600 x 1000 of the canvas at 100 %.
    editor->ViewFlags[6] = true;
    editor->ZoomTo(1);
    QImage overlay(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    const QRectF shown(0, 0, 1600, 1000);
    auto paintOverlays = [&](bool behaviour) {
        overlay.fill(Qt::transparent);
        QPainter p(&overlay);
        if (behaviour) editor->PaintBehaviourOverlay(p, shown);
        editor->PaintStateOverlay(p, shown);
    };
    print("inspect.overlays_2000", medianOf([&] { paintOverlays(true); }));

    // A ring of 100,000 px at zoom 8: only what crosses the view is drawn.
    picked.states[0]->transitions[0]->values.Set("dist", "100000");
    editor->ZoomTo(8);
    print("inspect.ring_huge", medianOf([&] { paintOverlays(false); }));

    editor->btOpenLogicClick();
    TFormSceneLogic* logic = editor->LogicDialog;
    print("inspect.rules_load_200", medianOf([&] {
              logic->LoadRoom(&doc, doc.name, [](TSceneDocument*, const QString&) {});
              logic->SelectRule(0);
          }));
    if (logic->vstRules->count() != 200 || logic->vstActions->count() != 5) {
        std::fprintf(stderr, "the dialog shows %d rules and %d actions\n", logic->vstRules->count(),
                     logic->vstActions->count());
        return 1;
    }
    logic->hide();

    editor->CloseAll();
    return 0;
}
