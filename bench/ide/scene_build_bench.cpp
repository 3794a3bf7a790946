// The scene step of a build: 20 rooms of 500 entities each, as program text
// and in data mode with the rooms table; the scan of 200 code files of 20 KB
// that decides data mode; and the Play harness of a room that reaches 5
// others. Medians.
#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/buildstep/uScenePlay.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Each measure runs five times and reports its median, so a single slow round does not decide the
// figure.
constexpr int kRounds = 5;

void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Fills a room with one layer of 500 entities and one repeating rule whose goto action names the
// scene "next". Those names are the links the Play harness follows from room to room, so the
// caller decides how many rooms can be reached.
void fillRoom(TSceneDocument& doc, const QString& name, const QString& next) {
    doc.name = name;
    TSceneLayer* layer = doc.AddLayer("Objects", lkEntities);
    for (int i = 0; i < 500; ++i) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->name = QString("Obj %1").arg(i);
        e->tag = QString("tag%1").arg(i % 10);
        // Twenty rows, with x growing all the way: object 21 lands at x = 68.25, y = 17.5.
        e->x = i * 3.25, e->y = (i % 20) * 17.5;
        layer->elements.push_back(std::move(e));
    }
    // Only the first object carries a behaviour; the other 499 are plain.
    layer->elements[0]->AddComponent("linear");
    auto rule = std::make_unique<TSceneEvent>();
    rule->kind = "every";
    rule->actions.push_back(std::make_unique<TSceneAction>());
    rule->actions.back()->kind = "goto";
    rule->actions.back()->values.Add("scene", next);
    doc.events.push_back(std::move(rule));
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // An empty sink keeps the log lines of the builds out of the printed results.
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    QTemporaryDir dir;
    TProjectManager manager;
    ProjectManager = &manager;
    manager.ClearProject();
    manager.ProjectFolder = dir.path();
    manager.ProjectName = "Bench";
    // The folders must exist before the lookups below, whose nodes are used without a check.
    manager.EnsureRequiredFolders();
    TProjectNode* scenes = manager.FindFolderByName("Scenes");
    TProjectNode* code = manager.FindFolderByName("Code");
    std::vector<std::unique_ptr<TSceneDocument>> rooms;
    for (int r = 0; r < 20; ++r) {
        auto doc = std::make_unique<TSceneDocument>();
        // The links close a ring of six: Room0 leads to Room1, and so on to Room5, which leads
        // back to Room0. The other rooms point into that ring (Room19 gives 20 % 6 = 2, so Room2),
        // and Room0 thus reaches exactly five others.
        fillRoom(*doc, QString("Room%1").arg(r), QString("Room%1").arg((r + 1) % 6));
        const QString path = dir.filePath(QString("Scenes/Room%1.scn").arg(r));
        doc->SaveToFile(path);
        doc->NodeId = manager.AddSceneFile(path, scenes->ID)->ID;
        rooms.push_back(std::move(doc));
    }
    const QString mainPath = dir.filePath("Code/main.kvo");
    // This main file imports a room's generated file and is in place for the program text builds;
    // it is replaced before the data mode builds.
    writeFile(mainPath, "import \"SceneRuntime.gen.kvo\"\nimport \"Room0.gen.kvo\"\n");
    manager.AddCodeFile(mainPath, code->ID);

    std::vector<double> program, data, scan, play;
    std::int32_t count = 0;
    QString error;
    for (int r = 0; r < kRounds; ++r)
        program.push_back(timed_ms([&] { uSceneCodeGen::BuildScenes(count, error); }));
    // The Play harness finds the rooms it reaches through their files.
    QString harness, message;
    for (int r = 0; r < kRounds; ++r)
        play.push_back(timed_ms([&] { uSceneCodeGen::WritePlayHarness(*rooms[0], harness, message); }));
    // The order matters: from here on the main file loads its room by name with SceneLoad, so the
    // builds that follow are the data mode ones.
    writeFile(mainPath, "import \"SceneRuntime.gen.kvo\"\nvar room = SceneLoad(\"Room0\", nil)\n");
    for (int r = 0; r < kRounds; ++r) data.push_back(timed_ms([&] { uSceneCodeGen::BuildScenes(count, error); }));

    // 200 code files of 20 KB.
    QByteArray body;
    while (body.size() < 20 * 1024) body += "var value_" + QByteArray::number(body.size()) + " = SceneTick(room) + 1\n";
    // Added only after both build measures, so these files weigh on the scan alone.
    for (int f = 0; f < 200; ++f) {
        const QString path = dir.filePath(QString("Code/part%1.kvo").arg(f));
        writeFile(path, body);
        manager.AddCodeFile(path, code->ID);
    }
    bool dataMode = false;
    for (int r = 0; r < kRounds; ++r)
        scan.push_back(timed_ms([&] {
            QStringList user, lower, imported;
            uSceneCodeGen::ClassifyCodeFiles(user, lower, imported);
            dataMode = uSceneCodeGen::IsDataMode(user, lower);
        }));
    print("scene.build_20_rooms", median(program));
    print("scene.build_20_rooms_data", median(data));
    print("scene.code_scan_200_files", median(scan));
    print("scene.play_harness", median(play));
    // The global points at a local of main, so it is cleared before that local is destroyed.
    ProjectManager = nullptr;
    // The exit code checks the work as well as timing it: the last scan must have chosen data mode
    // and the last build must have counted 20 rooms.
    return dataMode && count == 20 ? 0 : 1;
}
