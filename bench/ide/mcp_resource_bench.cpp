// get_resource as a client calls it, through the real kivo-mcp to this
// process's pipe server, offscreen (median of 50 calls): a scene of 2000
// objects on 4 layers with behaviours, 50 rules, 20 templates and 20
// variables, without its picture and (at 640 x 480) with it; the list of a
// project of 400 resources; a 100 x 60 map with its picture; 256 rows of a
// 4096-row song; and a sprite of 64 frames of 32 x 32 with its sheet.
#include "scenes/model/uSceneTypes.h"
#include "shell/uProjectManager.h"

#include "mcp_bridge_client.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

namespace {

// QFile does not create missing folders, so the parent path is made first. Existing contents are
// replaced, and a file that does not open is passed over without a message.
void WriteText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
}

// The cells are one flat list of width * height entries, 6000 for the 100 x 60 map. Their values
// cycle 0, 1, 2, 3 because a 64 x 16 or a 32 x 32 image holds exactly four tiles of 16 x 16. The
// tileset argument is the project node's ID, so the image must be added to the project before this
// text is made.
QByteArray MapText(int width, int height, int tileset) {
    McpJson tiles = McpJson::array();
    for (int i = 0; i < width * height; ++i) tiles.push_back(i % 4);
    McpJson map = {{"version", 2}, {"mode", "tiles"}, {"mapWidth", width}, {"mapHeight", height}, {"tileWidth", 16},
                   {"tileHeight", 16}, {"tilesetNodeID", tileset}, {"tiles", tiles}};
    return QByteArray::fromStdString(map.dump());
}

// Each row plays one note on ch0, climbing from 48 to 71 and starting over: row 23 has 71, row 24
// has 48 again. Every note names instrument 0, which has to match the id of the one instrument in
// the list.
QByteArray SongText(int rows) {
    McpJson list = McpJson::array();
    for (int i = 0; i < rows; ++i) list.push_back({{"ch0", {{"note", 48 + i % 24}, {"inst", 0}}}});
    McpJson song = {{"version", 1}, {"format", "tracker"}, {"tickMs", 20}, {"rowTicks", 6},
                    {"instruments", McpJson::array({{{"id", 0}, {"type", "tone"}, {"wave", "pulse"}}})}, {"rows", list}};
    return QByteArray::fromStdString(song.dump());
}

// Frames are laid out eight to a row of the sheet. With a side of 32, frame 9 is at x = 32, y =
// 32, and frame 63 is at x = 224, y = 224, ending exactly at the edge of a 256 x 256 sheet.
QByteArray SpriteText(int imageId, int frames, int side) {
    McpJson regions = McpJson::array();
    for (int i = 0; i < frames; ++i) regions.push_back({{"x", (i % 8) * side}, {"y", (i / 8) * side}, {"width", side}, {"height", side}});
    return QByteArray::fromStdString(McpJson({{"version", 1}, {"imageNodeID", imageId}, {"regions", regions}}).dump());
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication exists, which picks its platform plugin while being
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home, work;
    if (!home.isValid() || !work.isValid()) return 1;
    // Redirects the home folders through the environment, so it runs before the project and the
    // server are set up.
    const QString pipe = PrivateHome(home.path(), work.path());
    TProjectManager manager;
    EmptyProject(manager, work.path());
    // The found folder is dereferenced at once, so the name must be one the project already has.
    auto folder = [&](const char* name) { return manager.FindFolderByName(name)->ID; };
    const QString root = manager.ProjectFolder + "/";

    // 100 of each: images of 32 x 32, sprites of 4 frames, maps of 16 x 16, songs of 64 rows.
    QImage small(32, 32, QImage::Format_ARGB32);
    // A QImage made from a size and a format starts with undefined pixels, hence the fill before
    // saving.
    small.fill(qRgb(40, 120, 200));
    for (int i = 0; i < 100; ++i) {
        const QString image = root + QString("Images/img%1.png").arg(i);
        QDir().mkpath(root + "Images");
        small.save(image, "PNG");
        // The image comes first in each round because the sprite and the map written below refer
        // to its node ID.
        TProjectNode* img = manager.AddImageFile(image, folder("Images"));
        WriteText(root + QString("Sprites/spr%1.spr").arg(i), SpriteText(img->ID, 4, 16));
        manager.AddSpriteFile(root + QString("Sprites/spr%1.spr").arg(i), folder("Sprites"));
        WriteText(root + QString("Maps/map%1.map").arg(i), MapText(16, 16, img->ID));
        manager.AddTilemapFile(root + QString("Maps/map%1.map").arg(i), folder("Maps"));
        WriteText(root + QString("Music/song%1.kms").arg(i), SongText(64));
        manager.AddMusicFile(root + QString("Music/song%1.kms").arg(i), folder("Music"));
    }
    QImage tiles(64, 16, QImage::Format_ARGB32);
    tiles.fill(qRgb(200, 80, 40));
    tiles.save(root + "Images/tiles.png", "PNG");
    TProjectNode* tileset = manager.AddImageFile(root + "Images/tiles.png", folder("Images"));
    WriteText(root + "Maps/big.map", MapText(100, 60, tileset->ID));
    manager.AddTilemapFile(root + "Maps/big.map", folder("Maps"));
    WriteText(root + "Music/long.kms", SongText(4096));
    manager.AddMusicFile(root + "Music/long.kms", folder("Music"));
    // 256 x 256 is 8 x 8 cells of 32 pixels, room for the 64 frames.
    QImage sheet(256, 256, QImage::Format_ARGB32);
    sheet.fill(qRgb(90, 200, 90));
    sheet.save(root + "Images/sheet.png", "PNG");
    TProjectNode* sheetNode = manager.AddImageFile(root + "Images/sheet.png", folder("Images"));
    WriteText(root + "Sprites/many.spr", SpriteText(sheetNode->ID, 64, 32));
    manager.AddSpriteFile(root + "Sprites/many.spr", folder("Sprites"));

    // The scene: 2000 objects on 4 layers, each with a behaviour; 50 rules, 20 templates, 20 variables.
    TSceneDocument scene;
    scene.name = "Big";
    scene.worldWidth = 640;
    scene.worldHeight = 480;
    for (int l = 0; l < 4; ++l) {
        TSceneLayer* layer = scene.AddLayer(QString("Layer %1").arg(l), lkEntities);
        for (int i = 0; i < 500; ++i) {
            auto e = std::make_unique<TSceneElement>();
            e->id = scene.NewElementId();
            e->name = QString("o%1_%2").arg(l).arg(i);
            // On each layer x runs from 0 to 1497 in steps of 3; the layers lie at y 0, 40, 80 and
            // 120.
            e->x = i * 3;
            e->y = l * 40;
            e->AddComponent("patrol")->values.Add("speed", "40");
            // The layer takes ownership and e is empty afterwards, so everything is filled in
            // before this line.
            layer->elements.push_back(std::move(e));
        }
    }
    for (int i = 0; i < 50; ++i) {
        auto rule = std::make_unique<TSceneEvent>();
        rule->kind = "start";
        auto action = std::make_unique<TSceneAction>();
        action->kind = "destroy";
        rule->actions.push_back(std::move(action));
        scene.events.push_back(std::move(rule));
    }
    for (int i = 0; i < 20; ++i) {
        auto prefab = std::make_unique<TScenePrefab>();
        prefab->prefabName = QString("T%1").arg(i);
        scene.prefabs.push_back(std::move(prefab));
        auto v = std::make_unique<TSceneVariable>();
        v->name = QString("v%1").arg(i);
        scene.variables.push_back(std::move(v));
    }
    QDir().mkpath(root + "Scenes");
    // The document is local and never handed to the server: the tools reach the scene through this
    // file and the node added for it.
    scene.SaveToFile(root + "Scenes/Big.scn");
    manager.AddSceneFile(root + "Scenes/Big.scn", folder("Scenes"));

    Bridge bridge;
    // Started only when the project is complete, so none of the set-up falls into a timed call.
    if (!StartBridge(bridge, pipe)) return 1;
    // KIVO_BENCH_CALLS shortens a trial run.
    const int n = qEnvironmentVariableIntValue("KIVO_BENCH_CALLS") > 0 ? qEnvironmentVariableIntValue("KIVO_BENCH_CALLS") : 50;
    // Differs from the next figure only in the picture argument, so the gap between the two is
    // what the picture costs.
    PrintFigure("mcp.describe_scene_large", TimedCalls(bridge, n, "get_resource", {{"name", "Scenes/Big.scn"}, {"picture", false}}));
    PrintFigure("mcp.describe_scene_picture", TimedCalls(bridge, n, "get_resource", {{"name", "Scenes/Big.scn"}}));
    // Without a name the tool answers with the list. By now the project has 406 resources: the 400
    // from the loop, two images, a map, a song, a sprite and the scene.
    PrintFigure("mcp.resource_list", TimedCalls(bridge, n, "get_resource", McpJson::object()));
    PrintFigure("mcp.describe_map", TimedCalls(bridge, n, "get_resource", {{"name", "big.map"}}));
    // Starts at row 1000 so that the rows asked for lie well inside the 4096-row song.
    PrintFigure("mcp.describe_music", TimedCalls(bridge, n, "get_resource", {{"name", "long"}, {"from_row", 1000}}));
    PrintFigure("mcp.describe_sprite", TimedCalls(bridge, n, "get_resource", {{"name", "many"}}));
    // The client goes first, while the server is still up, and the global pointer is cleared
    // before the local manager it points to is destroyed.
    bridge.Stop();
    McpSetEnabled(false);
    ProjectManager = nullptr;
    return 0;
}
