// Room files of generated rooms: 1,000 entities with 50 rules, 20 machines
// and 10 templates; 20,000 named entities on 4 layers with 50 tags, written
// whole and pruned against 200 names in use; and the 1,000-entity file
// compiled by KivoCompiler, for information. Medians.
#include "scenes/codegen/uSceneRoomGen.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Two documents are built in memory and RoomSourceText is timed on them, the large one also with a
// list of names. The text left by the last small round then becomes the input of the compile
// stage. That stage writes the room, a runtime made from the helpers named in that text, and a
// main file importing the room into a temporary folder. Each compile round starts the compiler as
// a fresh process on that folder.
constexpr int kRounds = 5;

// The counter n runs on across layers, so names stay unique while tags cycle: with 2 layers of 500
// and 20 tags, layer 1 starts at "Obj 500" with "tag0". x starts again at 0 on each layer.
void addEntities(TSceneDocument& doc, int layers, int each, int tags) {
    int n = 0;
    for (int l = 0; l < layers; ++l) {
        TSceneLayer* layer = doc.AddLayer(QString("Layer %1").arg(l), lkEntities);
        for (int i = 0; i < each; ++i, ++n) {
            auto e = std::make_unique<TSceneElement>();
            e->id = doc.NewElementId();
            e->name = QString("Obj %1").arg(n);
            e->tag = QString("tag%1").arg(n % tags);
            e->x = i * 3.25, e->y = l * 17.5;
            e->props.Add("value", QString::number(i));
            layer->elements.push_back(std::move(e));
        }
    }
}

void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TSceneDocument small;
    small.name = "Small";
    addEntities(small, 2, 500, 20);
    for (int i = 0; i < 20; ++i) {
        TSceneElement& e = *small.layers[0]->elements[static_cast<size_t>(i)];
        e.AddComponent("linear");
        // Names the component added just above, on the same entity.
        e.AddState("idle")->behaviours << "linear";
        e.AddState(QString("run%1").arg(i));
    }
    for (int i = 0; i < 50; ++i) {
        auto ev = std::make_unique<TSceneEvent>();
        ev->kind = i % 2 ? "every" : "collide";
        small.events.push_back(std::move(ev));
    }
    for (int i = 0; i < 10; ++i) small.AddPrefab(QString("tpl%1").arg(i));

    TSceneDocument big;
    big.name = "Big";
    addEntities(big, 4, 5000, 50);
    QStringList names;
    // The highest number is 199 * 97 = 19303, below the 20,000 entities, so the numbers used all
    // belong to existing ones and spread over the four layers.
    for (int i = 0; i < 200; ++i) names << QString("BIG_I_OBJ_%1").arg(i * 97);

    std::vector<double> t1k, t20k, prune;
    QString text1k;
    for (int r = 0; r < kRounds; ++r) {
        // Each round overwrites text1k; the files below are written from the last one.
        t1k.push_back(timed_ms([&] { text1k = uSceneCodeGen::RoomSourceText(small); }));
        t20k.push_back(timed_ms([&] { (void)uSceneCodeGen::RoomSourceText(big); }));
        prune.push_back(timed_ms([&] { (void)uSceneCodeGen::RoomSourceText(big, &names); }));
    }
    print("scene.room_source_1k", median(t1k));
    print("scene.room_source_20k", median(t20k));
    print("scene.room_prune_20k", median(prune));

    QTemporaryDir dir;
    QFile room(dir.filePath("Small.gen.kvo")), runtime(dir.filePath("SceneRuntime.gen.kvo")), main(dir.filePath("main.kvo"));
    if (!room.open(QIODevice::WriteOnly) || !runtime.open(QIODevice::WriteOnly) || !main.open(QIODevice::WriteOnly)) return 1;
    room.write(text1k.toUtf8());
    TSceneGame game;
    QStringList features;
    // Fills features from the room's text, so it has to run before SharedRuntimeText takes the
    // list.
    uSceneCodeGen::CollectNamedHelpers(text1k, features);
    runtime.write(uSceneCodeGen::SharedRuntimeText(features, &game).toUtf8());
    main.write("import \"Small.gen.kvo\"\r\n");
    // Closing flushes QFile's buffers; the compiler is another process and would otherwise read
    // incomplete files.
    room.close(), runtime.close(), main.close();
    std::vector<double> compile;
    for (int r = 0; r < kRounds; ++r)
        compile.push_back(timed_ms([&] {
            QProcess p;
            p.start(KIVO_COMPILER_BINARY, {"-i", dir.filePath("main.kvo"), "-o", dir.filePath("main.kxr")});
            // Blocks until the process ends, at most two minutes, so a sample covers start-up and
            // compilation, not just the launch.
            p.waitForFinished(120000);
        }));
    print("scene.room_compile_1k", median(compile));
    return 0;
}
