// Rooms as data on generated rooms: 50 rooms of 500 entities each (with
// rules, behaviours and state machines) scanned and encoded into one table;
// the loader text with every switch on; and in KivoVM, the load of a room of
// 2,000 image entities from one BMP and one frame of a room of 500 sprites
// with a collide, a zone and an every rule, both timed by the program itself
// with clock(). Medians of the in-process measures.
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/codegen/uSceneDataTable.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Used for the encoding and the loader text only. Each VM program runs once and does its own
// timing.
constexpr int kRounds = 5;

void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }

// Adds one rule with a single action aimed at "other". The document owns the event afterwards. The
// returned reference is to the heap object, so it stays valid when the events vector grows, for as
// long as the event is kept.
TSceneEvent& addRule(TSceneDocument& doc, const QString& kind, const std::vector<std::pair<QString, QString>>& values,
                     const QString& action) {
    auto ev = std::make_unique<TSceneEvent>();
    ev->kind = kind;
    for (const auto& [k, v] : values) ev->values.Add(k, v);
    auto a = std::make_unique<TSceneAction>();
    a->kind = action;
    a->values.Add("target", "other");
    ev->actions.push_back(std::move(a));
    doc.events.push_back(std::move(ev));
    return *doc.events.back();
}

// n image entities of the picture (or without one), tagged in turn.
void addEntities(TSceneDocument& doc, int n, std::int32_t picture, bool programs) {
    TSceneLayer* layer = doc.AddLayer("Objects", lkEntities);
    for (int i = 0; i < n; ++i) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->kind = ekImage;
        e->resourceNodeID = picture;
        e->name = QString("Obj %1").arg(i);
        // Even entities are heroes and odd ones coins, the two tags that the collide rule below
        // pairs. In a room of 500 that makes 250 of each.
        e->tag = i % 2 ? "coin" : "hero";
        // Positions wrap inside 300 x 200, so the 4-pixel entities stay within the 320 x 240
        // display: number 50 lands at 50, 50. The pattern repeats after 600 entities, so a room of
        // 500 has no two in the same place.
        e->x = (i * 7) % 300, e->y = (i * 13) % 200, e->w = 4, e->h = 4;
        e->props.Add("value", QString::number(i));
        // One entity in ten gets the behaviours and the state machine, 50 in a room of 500.
        // Multiples of ten are even, so these are all heroes.
        if (programs && i % 10 == 0) {
            e->AddComponent("linear")->values.Add("vx", "20");
            e->AddComponent("patrol");
            // The transition names its target as text, so "rest" may be added after it. The state
            // behind go is filled completely before the next AddState, and the pointer is not used
            // again.
            TSceneState* go = e->AddState("go");
            go->behaviours << "linear";
            auto t = std::make_unique<TSceneTransition>();
            t->kind = "timer";
            t->target = "rest";
            go->transitions.push_back(std::move(t));
            e->AddState("rest")->behaviours << "patrol";
        }
        layer->elements.push_back(std::move(e));
    }
    // The zone rule below finds this marker by its name, so "Goal" has to be the same in both
    // places.
    auto zone = std::make_unique<TSceneElement>();
    zone->id = doc.NewElementId();
    zone->kind = ekMarker;
    zone->name = "Goal";
    zone->x = 100, zone->y = 100, zone->w = 40, zone->h = 40;
    layer->elements.push_back(std::move(zone));
    addRule(doc, "every", {{"seconds", "0.5"}}, "destroy");
    addRule(doc, "collide", {{"taga", "hero"}, {"tagb", "coin"}}, "destroy");
    addRule(doc, "zone", {{"tag", "hero"}, {"zone", "Goal"}}, "destroy");
}

// Generates the table and the runtime of one room into the project, and
// runs a main file that prints its own measure.
double runInVm(const QString& folder, TSceneDocument& room, const QByteArray& body) {
    room.FileName = QDir(folder).filePath("Scenes/Room.scn");
    const TRoomsTable table = uSceneCodeGen::BuildRoomsTable({&room});
    // The runtime is cut to a feature list: the keys from the table, then what the room itself
    // needs, then the four functions that the programs in main call by name.
    QStringList features = table.Keys;
    uSceneCodeGen::CollectRoomFeatures(room, features);
    for (const char* name : {"SceneLoad", "SceneUpdate", "SceneResolve", "SceneDraw"}) features << name;
    TSceneGame game;
    // Making the Scenes folder also makes Build/Flash above it, where the other two files go.
    QDir().mkpath(QDir(folder).filePath("Build/Flash/Scenes"));
    QFile world(QDir(folder).filePath("Build/Flash/Scenes/World.gmap"));
    QFile runtime(QDir(folder).filePath("Build/Flash/SceneRuntime.gen.kvo"));
    QFile main(QDir(folder).filePath("Build/Flash/main.kvo"));
    if (!world.open(QIODevice::WriteOnly) || !runtime.open(QIODevice::WriteOnly) || !main.open(QIODevice::WriteOnly))
        return -1;
    world.write(table.Bytes);
    runtime.write(uSceneCodeGen::SharedRuntimeText(features, &game).toUtf8());
    // The import has to match the name of the runtime file above. The display is opened ahead of
    // the body, so that cost stays out of the program's own timing.
    main.write("import \"SceneRuntime.gen.kvo\"\nuse Display\nDisplay.open(320, 240)\n" + body);
    // The compiler and the VM are other processes and see only what has reached the disk. The
    // QFile destructors would run at the end of this function, too late for them.
    world.close(), runtime.close(), main.close();
    const QString flash = QDir(folder).filePath("Build/Flash");
    QProcess compiler;
    compiler.start(KIVO_COMPILER_BINARY, {"-i", flash + "/main.kvo", "-o", flash + "/main.kxr"});
    // Blocks until the compiler ends, for at most two minutes. The limit is spelled out because
    // Qt's default is 30 seconds.
    compiler.waitForFinished(120000);
    QProcess vm;
    // Starting from the system environment keeps what the process normally inherits. The dummy SDL
    // drivers then let it run with no screen or sound device.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_VIDEODRIVER", "dummy");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("KIVO_FRAME_STEP_MS", "20");
    env.insert("KIVO_SIM_MEMORY", QDir(folder).filePath("sim"));
    vm.setProcessEnvironment(env);
    // Relative file names in the program are resolved from here.
    vm.setWorkingDirectory(flash);
    vm.start(KIVO_VM_BINARY, {flash + "/main.kxr"});
    vm.waitForFinished(120000);
    for (const QByteArray& line : vm.readAllStandardOutput().split('\n'))
        if (line.startsWith("took ")) return line.mid(5).toDouble();
    return -1;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TProjectManager manager;
    // Set before the first manager call, and cleared again at the end of main.
    ProjectManager = &manager;
    manager.ClearProject();
    manager.ProjectFolder = dir.path();
    manager.ProjectName = "Bench";
    manager.EnsureRequiredFolders();
    const QString picture = dir.filePath("Images/dot.png");
    // Creates an empty file, just so that the node has a path that exists. The pixels the VM needs
    // are in the BMP below, written by hand because no resource build runs here.
    QFile(picture).open(QIODevice::WriteOnly);
    TProjectNode* dot = manager.AddImageFile(picture, manager.FindFolderByName("Images")->ID);
    QDir().mkpath(dir.filePath("Build/Flash/Images"));
    // The picture is 4 x 4, the same size as the entities that show it.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.save(dir.filePath("Build/Flash/Images/dot.bmp"), "BMP");

    std::vector<std::unique_ptr<TSceneDocument>> rooms;
    for (int r = 0; r < 50; ++r) {
        rooms.push_back(std::make_unique<TSceneDocument>());
        rooms.back()->name = QString("Room%1").arg(r);
        rooms.back()->FileName = dir.filePath(QString("Scenes/Room%1.scn").arg(r));
        addEntities(*rooms.back(), 500, dot->ID, true);
    }
    std::vector<double> encode, loader;
    // Raw pointers to documents that rooms owns. They stay valid because rooms is not changed
    // after this list is filled.
    std::vector<const TSceneDocument*> all;
    for (const auto& room : rooms) all.push_back(room.get());
    // Each round overwrites this with the same scan result. It is kept after the loop as the base
    // for the full list of switches.
    QStringList everyKey;
    // As the build does it: the scan, the records, the index and SaveTo.
    for (int round = 0; round < kRounds; ++round)
        encode.push_back(timed_ms([&] { everyKey = uSceneCodeGen::BuildRoomsTable(all).Keys; }));
    print("rooms.encode_50x500", median(encode));

    // The generated rooms use only part of the loader, so the other switches are added by hand. A
    // new key has to be added here before the loader figure covers it.
    for (const char* key :
         {"@data.image", "@data.imgwrap", "@data.imgent", "@data.scroll", "@data.decor", "@data.decorimg",
          "@data.shapes", "@data.keep", "@data.rules", "@data.start", "@data.rule.every", "@data.rule.key",
          "@data.rule.var", "@data.rule.collide", "@data.rule.zone", "@data.tpl", "@data.fsm", "@data.phys",
          "@data.bounds", "@data.follows", "@data.gridpos", "@data.collmap", "@data.plat", "@data.collpos",
          "@data.collider", "@data.sametag", "@data.cooldown", "@data.held", "@data.keytag", "@data.zonein",
          "@data.field.named", "@data.field.worldW", "@data.gridcoll", "@data.always", "@data.fsm.tr.timer",
          "@data.fsm.tr.touch", "@data.fsm.tr.var", "@data.fsm.tr.near", "@data.fsm.v.linear.vx", "@data.call:Jump",
          "SceneFollowCamera", "SceneZone", "SceneLoad", "SceneUpdate", "SceneResolve", "SceneDraw"})
        uSceneCodeGen::AddFeature(everyKey, key);
    for (const QString kind : {"goto", "setvar", "sfx", "call", "destroy", "loselife", "newgame", "spawn", "damage",
                                "music", "anim", "behaviour"})
        uSceneCodeGen::AddFeature(everyKey, "@data.act." + kind);
    // Behaviours come from their definitions, so a new one joins the measure without a change
    // here.
    for (const auto& def : uSceneComponents::BehaviourDefs()) {
        uSceneCodeGen::AddFeature(everyKey, def.Id);
        uSceneCodeGen::AddFeature(everyKey, "@data.beh." + def.Id);
    }
    TSceneGame game;
    // Both texts are timed as one figure. The results are thrown away, but they are still built in
    // full.
    for (int round = 0; round < kRounds; ++round)
        loader.push_back(timed_ms([&] {
            (void)uSceneCodeGen::DataLoaderPieces(everyKey, &game);
            (void)uSceneCodeGen::SharedRuntimeText(everyKey, &game);
        }));
    print("rooms.loader_text", median(loader));

    TSceneDocument big;
    big.name = "Room";
    // No behaviours or state machines this time, so the load is that of plain image entities, the
    // marker and the three rules.
    addEntities(big, 2000, dot->ID, false);
    // The name passed to SceneLoad has to match the room's name. The clock runs around that one
    // call, which leaves out compiling and VM start.
    print("rooms.vm_load_2000", runInVm(dir.path(), big,
                                        "var t0 = clock()\n"
                                        "var room = SceneLoad(\"Room\", nil)\n"
                                        "println(\"took \", clock() - t0)\n"));
    TSceneDocument frame;
    frame.name = "Room";
    addEntities(frame, 500, dot->ID, false);
    // Reuses the folder and replaces the table, runtime and main file of the previous run, so the
    // two runs can't overlap. The clock stops before Display.update(), which keeps presenting the
    // picture out of the sum. Dividing by 100 frames gives a mean: 250 ms in total prints as 2.5.
    print("rooms.vm_frame_500", runInVm(dir.path(), frame,
                                        "var room = SceneLoad(\"Room\", nil)\n"
                                        "var spent = 0\n"
                                        "for (var i = 0; i < 100; i++)\n"
                                        "    var t0 = clock()\n"
                                        "    SceneUpdate(room)\n"
                                        "    room.scene.update()\n"
                                        "    SceneResolve(room)\n"
                                        "    SceneDraw(room)\n"
                                        "    spent = spent + clock() - t0\n"
                                        "    Display.update()\n"
                                        "end\n"
                                        "println(\"took \", spent / 100.0)\n"));
    // The manager is a local of main, so the global is cleared before it goes.
    ProjectManager = nullptr;
    return 0;
}
