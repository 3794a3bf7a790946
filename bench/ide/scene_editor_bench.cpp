// The Scene Editor on generated rooms: the validator on a room of 5,000
// objects (half with two behaviours, 100 with state machines, 200 rules, 50
// templates) in a project of 40 code files; every room of a 50-room project
// as the build validates them; one undo on that room through the command,
// until its problems are shown again; opening it until its tab is current;
// and one check of a 40-line creation code. Medians, each as "NAME VALUE ms".
#include "scenes/check/uSceneCheck.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/widgets/uFormSceneCode.h"
#include "scenes/widgets/uSceneCodeIntel.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorSubsystem.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include "scene_bench_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int kRounds = 7;

void print(const char* name, double ms) { SceneBenchPrint(name, ms); }
void write(const QString& path, const QByteArray& bytes) { SceneBenchWrite(path, bytes); }

// Builds a room whose size depends only on its arguments, with no random numbers, so each run
// validates the same content. It serves both the big room and the 49 smaller ones.
void makeRoom(TSceneDocument& doc, const QString& name, int objects, int rules, int templates) {
    doc.name = name;
    doc.worldWidth = 8000;
    doc.worldHeight = 2000;
    doc.AddLayer("Tiles", lkTiles);
    TSceneLayer* layer = doc.AddLayer("Objects", lkEntities);
    for (int i = 0; i < objects; ++i) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->kind = ekSprite;
        e->name = QString("obj%1").arg(e->id);
        // Both coordinates wrap inside the 8000 x 2000 world: object 217 gets x = 8029 % 8000 = 29
        // and y = 2821 % 2000 = 821.
        e->x = (i * 37) % 8000;
        e->y = (i * 13) % 2000;
        if (i % 2 == 0) {
            e->AddComponent("patrol")->values.Add("speed", "40");
            e->AddComponent("health")->values.Add("hp", "3");
        }
        // Only the first 100 objects get a state machine, however large the room is.
        if (i < 100)
            for (const char* s : {"idle", "run"}) e->AddState(s)->behaviours << "patrol";
        layer->elements.push_back(std::move(e));
    }
    for (int i = 0; i < rules; ++i) {
        auto ev = std::make_unique<TSceneEvent>();
        ev->kind = "key";
        auto a = std::make_unique<TSceneAction>();
        a->kind = "callfunc";
        // The names match the one-argument functions helper0 to helper39 that main writes into the
        // code files, one per file. The big room's 200 rules call each of them five times; a small
        // room's 20 rules use only helper0 to helper19.
        a->values.Add("name", QString("helper%1").arg(i % 40));
        ev->actions.push_back(std::move(a));
        doc.events.push_back(std::move(ev));
    }
    for (int i = 0; i < templates; ++i) doc.AddPrefab(QString("Tpl%1").arg(i))->element->kind = ekSprite;
}

double medianOf(const std::function<void()>& job) { return SceneBenchMedian(job, kRounds); }
}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, since that is when the platform plugin is chosen; a
    // value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after the application so that its destructor, which stops the subsystems, runs while
    // the application still exists.
    TSceneBenchProject project;
    QTemporaryDir& dir = project.Dir;
    TProjectManager& manager = project.Manager;
    TProjectNode* code = manager.FindFolderByName("Code");
    for (int i = 0; i < 40; ++i) {
        QByteArray text;
        // With the function added below, every file holds six: file 3 has helper3_0 to helper3_4
        // and helper3, so the project has 240.
        for (int f = 0; f < 5; ++f) text += QString("func helper%1_%2(a, b)\r\n    return a + b\r\nend\r\n").arg(i).arg(f).toUtf8();
        text += QString("func helper%1(x)\r\n    return x\r\nend\r\n").arg(i).toUtf8();
        const QString path = dir.filePath(QString("Code/file%1.kvo").arg(i));
        write(path, text);
        manager.AddCodeFile(path, code->ID);
    }

    TSceneDocument big;
    makeRoom(big, "Big", 5000, 200, 50);
    TProjectNode* bigNode = project.AddRoom(big);
    // With the big room these make the project of 50 rooms.
    for (int r = 0; r < 49; ++r) {
        TSceneDocument room;
        makeRoom(room, QString("Room%1").arg(r), 1000, 20, 5);
        project.AddRoom(room);
    }

    QStringList others;
    // Listed once, ahead of the timing: this measure covers the validation alone, while the
    // project measure below also pays for the listing.
    uSceneCheck::ListOtherRooms(&big, others);
    TSceneProblems problems;
    print("scene.validate_5000", medianOf([&] { uSceneCheck::ValidateScene(&big, &others, &problems); }));

    std::vector<std::unique_ptr<TSceneDocument>> rooms;
    for (int r = 0; r < 49; ++r) {
        // Read back from the saved files before the timing, so the project measure contains no
        // loading.
        rooms.push_back(std::make_unique<TSceneDocument>());
        rooms.back()->LoadFromFile(dir.filePath(QString("Scenes/Room%1.scn").arg(r)));
    }
    print("scene.validate_project", medianOf([&] {
              QStringList list;
              // The list is made afresh for each room, so one round costs 50 listings and 50
              // validations.
              uSceneCheck::ListOtherRooms(&big, list);
              uSceneCheck::ValidateScene(&big, &list, &problems);
              for (const auto& room : rooms) {
                  QStringList list;
                  uSceneCheck::ListOtherRooms(room.get(), list);
                  uSceneCheck::ValidateScene(room.get(), &list, &problems);
              }
          }));

    // Started only now, so the validator measures above run without the editor's subsystems.
    TFormSceneEditor* editor = project.StartEditor();
    print("scene.open_5000", medianOf([&] {
              // Closing is part of the job, so that every round really opens the room instead of
              // finding its tab there. From the second round on the figure therefore includes
              // closing the previous tab.
              editor->CloseAll();
              editor->OpenScene(bigNode);
          }));
    std::vector<double> undo;
    for (int i = 0; i < kRounds; ++i) {
        // The state is pushed before the width changes, which gives the undo a real difference to
        // take back. Both steps stay outside the timing.
        editor->PushUndoNow();
        editor->CurrentTab->Document.worldWidth += 1;
        // Run through the command rather than a direct call, so whatever the command does around
        // the undo is timed too.
        undo.push_back(timed_ms([&] { FindCommand("scenes.undo")->Run(); }));
    }
    print("scene.undo_5000", median(undo));

    QString piece;
    // Each line declares a variable from a call into another code file; the first number fills
    // both %1 places, so i = 7 gives "var v7 = helper7(7)".
    for (int i = 0; i < 40; ++i) piece += QString("var v%1 = helper%2(%1)\r\n").arg(i).arg(i % 40);
    // With the room's generated file the check has its use line and imports.
    editor->SaveCurrentScene();
    // Opens the dialog before it is asked for its checker on the next line.
    editor->btOpenCodeClick();
    TSceneCodeIntel* intel = editor->CreationCodeDialog()->Intel();
    // The findings are dropped; the same 40 lines are checked in every round.
    print("scene.code_check", medianOf([&] { (void)intel->Check(piece); }));
    return 0;
}
