// The scene model on generated inputs: a scene of 5,000 elements on 10 layers
// (each with props, a behaviour and two states) loaded, saved and taken as a
// snapshot; the game settings when nothing changed; the shared runtime of 100
// game variables and 14 controls on every board with a gamepad; and a 128 x
// 128 tile map of 16-pixel tiles rendered and made a thumbnail. Medians.
#include "scenes/editor/uSceneAssets.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kRounds = 7;

void makeScene(TSceneDocument& doc) {
    for (int l = 0; l < 10; ++l) {
        TSceneLayer* layer = doc.AddLayer(QString("Layer %1").arg(l), lkEntities);
        for (int i = 0; i < 500; ++i) {
            auto e = std::make_unique<TSceneElement>();
            e->id = doc.NewElementId();
            // The name is built from the element's own ID, so it doesn't start again on each
            // layer.
            e->name = QString("obj%1").arg(e->id);
            e->x = i * 3.25, e->y = l * 17.5;
            e->props.Add("speed", QString::number(i));
            e->props.Add("label", "coin");
            e->AddComponent("patrol")->values.Add("speed", "40");
            for (const char* s : {"idle", "run"}) {
                // Both states name the behaviour the element was just given as a component, each
                // with a speed of its own: 12 against 40.
                TSceneState* state = e->AddState(s);
                state->behaviours << "patrol";
                state->SetBehaviourValue("patrol", "speed", "12");
            }
            layer->elements.push_back(std::move(e));
        }
    }
}

void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir, user;
    // Points the user data folder at a temporary one before anything asks for it, so the run
    // neither reads nor changes the real user's files.
    qputenv("XDG_DATA_HOME", user.path().toUtf8());
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    TProjectManager manager;
    ProjectManager = &manager;
    manager.ProjectFolder = dir.path();
    // Makes the project folders that the scene, the image and the map are written into further
    // down.
    manager.EnsureRequiredFolders();

    TSceneDocument scene;
    makeScene(scene);
    const QString file = dir.filePath("Scenes/Big.scn");
    // This save is not timed. It produces the file that the first round loads.
    scene.SaveToFile(file);
    std::vector<double> load, save, snapshot;
    for (int r = 0; r < kRounds; ++r) {
        // A new document each round, so a load never starts from one already filled. The save goes
        // to the same file, so the next round loads what this one wrote.
        TSceneDocument doc;
        load.push_back(timed_ms([&] { doc.LoadFromFile(file); }));
        save.push_back(timed_ms([&] { doc.SaveToFile(file); }));
        snapshot.push_back(timed_ms([&] { (void)doc.AsText(); }));
    }

    // A reference and not a copy: the edits below must reach the shared settings, since
    // SaveGameSettings takes no argument. It is used again after later GameSettings() calls, so
    // those have to leave the object in place.
    TSceneGame& game = uSceneCodeGen::GameSettings();
    for (int i = 0; i < 100; ++i) game.AddVariable(QString("var%1").arg(i))->value = QString::number(i);
    // Clears whatever controls were there, so that exactly 14 are measured.
    game.controls.clear();
    for (int i = 0; i < 14; ++i) {
        TSceneControl* c = game.AddControl(QString("control%1").arg(i), "A");
        // The same pin number, 0 to 13, goes to all four boards.
        c->gpioEsp32 = c->gpioS3 = c->gpioP4 = c->gpioS31 = i;
        // The button table is read for the first ten controls only.
        c->pad = i < 10 ? ScenePadButtons[i] : "";
    }
    game.gamepad.enable = true;
    uSceneCodeGen::SaveGameSettings();
    // Answers for any board and chip with the same bus and reports success, so no board definition
    // is needed. It has to be in place before the runtime text is generated.
    uSceneCodeGen::SetI2CBusLookup([](const QString&, const QString&, const QString& chip, TESP32I2CBus& bus) {
        bus = {0, 21, 22, 400000, "p", "Board " + chip, chip};
        return true;
    });
    std::vector<double> hit, runtime;
    for (int r = 0; r < kRounds; ++r) {
        // Nothing has changed since the save above, so this times the call when there is no new
        // work for it.
        hit.push_back(timed_ms([] { (void)uSceneCodeGen::GameSettings(); }));
        runtime.push_back(timed_ms([&] { (void)uSceneCodeGen::SharedRuntimeText({}, &game); }));
    }

    // Tiles of 16 pixels make 16 x 16 = 256 of them, which is why the map numbers below wrap at
    // 256. Red and green follow x and y, so no two tiles look alike.
    QImage set(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) set.setPixel(x, y, qRgb(x, y, 77));
    set.save(dir.filePath("Images/set.png"), "PNG");
    TProjectNode* tileset = manager.AddImageFile(dir.filePath("Images/set.png"), manager.FindFolderByName("Images")->ID);
    // The map stores the tileset's node ID, so the image has to be added to the project first.
    QByteArray map = "{\"mapWidth\": 128, \"mapHeight\": 128, \"tileWidth\": 16, \"tileHeight\": 16, \"tilesetNodeID\": " +
                     QByteArray::number(tileset->ID) + ", \"mode\": \"tiles\", \"tiles\": [";
    for (int i = 0; i < 128 * 128; ++i) map += QByteArray(i ? ", " : "") + QByteArray::number(i % 256);
    map += "]}";
    QFile f(dir.filePath("Maps/level.map"));
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(map);
    // Closing puts the buffered text on disk before the map is added and read.
    f.close();
    TProjectNode* level = manager.AddTilemapFile(dir.filePath("Maps/level.map"), manager.FindFolderByName("Maps")->ID);
    std::vector<double> render, thumb;
    for (int r = 0; r < kRounds; ++r) {
        // A new object each round, so the render can't reuse a bitmap held by the previous one.
        // The thumbnail comes second, on an object that has already rendered the map.
        TSceneAssets assets;
        render.push_back(timed_ms([&] {
            // A null bitmap means that nothing was drawn. The program then stops with code 1, and
            // since the figures are printed last, none appear.
            if (assets.Tilemap(level->ID)->Bitmap.isNull()) std::exit(1);
        }));
        thumb.push_back(timed_ms([&] { (void)assets.Thumbnail(level->ID, 48); }));
    }
    ProjectManager = nullptr;
    print("scene.load_5k", median(load));
    print("scene.save_5k", median(save));
    print("scene.snapshot_5k", median(snapshot));
    print("scene.game_settings_hit", median(hit));
    print("scene.runtime_text", median(runtime));
    print("scene.tilemap_render_128", median(render));
    print("scene.thumbnail_48", median(thumb));
    return 0;
}
