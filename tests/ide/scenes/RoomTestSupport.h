// Small rooms built in code, their room file as lines, and the file compiled
// and run by the real KivoCompiler and KivoVM beside a shared runtime written
// from a small catalogue whose runtime pieces are stand-ins of the real ones.
#pragma once

#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneRoomGen.h"

#include <QImage>
#include <QTemporaryDir>

inline QStringList RoomLines(const TSceneDocument& scene, const QStringList* names = nullptr) {
    QStringList lines = uSceneCodeGen::RoomSourceText(scene, names).split("\r\n");
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// The lines from the first that equals `from` up to the first after it that
// equals `to` (both included); empty when `from` is not there.
inline QStringList RoomSection(const QStringList& lines, const QString& from, const QString& to) {
    const int a = lines.indexOf(from);
    if (a < 0) return {};
    const int b = lines.indexOf(to, a);
    return lines.mid(a, b < 0 ? -1 : b - a + 1);
}

inline TSceneLayer& EntityLayer(TSceneDocument& scene, const QString& name = "Objects") {
    return *scene.AddLayer(name, lkEntities);
}

inline TSceneElement& AddElement(TSceneLayer& layer, std::int32_t kind, const QString& name, double x, double y,
                                 std::int32_t id = 0) {
    layer.elements.push_back(std::make_unique<TSceneElement>());
    TSceneElement& e = *layer.elements.back();
    e.kind = kind;
    e.name = name;
    e.x = x;
    e.y = y;
    e.id = id;
    return e;
}

// Stand-ins of the runtime pieces a room file calls, just enough to run it.
inline uSceneComponents::TCatalogue RoomTestCatalogue() {
    uSceneComponents::TCatalogue c = TestCatalogue();
    uSceneComponents::BuildRuleCatalogues(c);
    c.behaviours[0].ListName = "behLinear";
    c.behaviours[0].Code =
        "struct SceneBehLinear\n    var spr = nil\n    var speed = 0\n    var dir = 0\n    var enabled = true\nend\n";
    c.behaviours[0].InitCode = "";
    c.behaviourLookupPiece =
        "func SceneBehOf(list, s)\n    foreach (var b in list)\n        if (b.spr == s) then return b end\n    end\n    return nil\nend\n";
    c.stateMachinePiece = "func SceneBehSwitch(room, list, s, turnOn, stop)\n    var i = 0\n    while (i < len(list))\n"
                          "        if (list[i].spr == s) then list[i].enabled = turnOn end\n        i = i + 1\n    end\nend\n\n"
                          "func SceneTouches(room, s, tag)\n    return false\nend\n";
    c.runtimeSource =
        "struct SceneEntity\n    var name = \"\"\n    var tag = \"\"\n    var kind = \"\"\n    var res = \"\"\n"
        "    var x = 0, y = 0\n    var w = 0, h = 0\n    var angle = 0\n    var flipX = false, flipY = false\n"
        "    var frame = 0\n    var layer = 0\n    var body = 0\n    var coll = nil\n    var props = nil\nend\n\n"
        "func SceneLoadEntities(room, list, spawn)\n    foreach (var e in list)\n        var s = nil\n"
        "        if (spawn != nil) then s = spawn(e) end\n        if (s != nil and s != false) then\n"
        "            s.x = e.x\n            s.y = e.y\n            room.sprites.append(s)\n"
        "            if (e.name != \"\") then room.named[e.name] = s end\n            room.scene.addSprite(s)\n"
        "        end\n    end\nend\n\n"
        "func SceneTick(room)\n    room.dt = 0.5\n    room.elapsed = room.elapsed + room.dt\nend\n\n"
        "func SceneIsAfter(list, i, b)\n    var k = i + 1\n    while (k < len(list))\n        if (list[k] == b) then return true end\n"
        "        k = k + 1\n    end\n    return false\nend\n\n"
        "func SceneIsNew(list, s)\n    if (list == nil) then return true end\n    foreach (var x in list)\n"
        "        if (x == s) then return false end\n    end\n    return true\nend\n\n"
        "func SceneZoneHits(room, i, list, x, y, w, h)\n    var out = []\n    foreach (var s in list)\n"
        "        if (s.x >= x and s.x < x + w and s.y >= y and s.y < y + h) then out.append(s) end\n    end\n    return out\nend\n\n"
        "func SceneTag(room, s, tag)\n    if (tag == \"\") then return nil end\n"
        "    if (not room.tagged.contains(tag)) then\n        room.tagged[tag] = []\n        room.tagNames.append(tag)\n"
        "    end\n    room.tagged[tag].append(s)\nend\n\n"
        "func SceneTemplate(room, path)\n    return Sprite.new(Bitmap.load(\"dot.bmp\"))\nend\n\n"
        "func SceneKeep(room, s)\n    room.bound.append(s)\nend\n\n"
        "func SceneKeepStep(room, w, h)\n    return nil\nend\n\n"
        "func SceneCompactList(list)\n    return nil\nend\n\n"
        "func SceneCompactTags(room)\n    return nil\nend\n\n"
        "func SceneCompactSprites(room)\n    return nil\nend\n\n"
        "func SceneBehLinear_Step(b, room)\n    if (b.spr != nil) then b.spr.x = b.spr.x + b.speed end\nend\n";
    return c;
}

class RoomCatalogueScope {
public:
    RoomCatalogueScope() { uSceneComponents::SetCatalogueForTests(RoomTestCatalogue()); }
    ~RoomCatalogueScope() { uSceneComponents::SetCatalogueForTests(std::nullopt); }
    RoomCatalogueScope(const RoomCatalogueScope&) = delete;
    RoomCatalogueScope& operator=(const RoomCatalogueScope&) = delete;
};

// Writes the room file, the shared runtime it needs, a display file and a
// main file of `body` (after the imports), and runs it: what it printed.
// DotSpawn, defined there, gives every entity a 4 x 4 sprite.
// `pictures` are further paths in the folder that get the same picture.
inline QByteArray RunRoom(const TSceneDocument& scene, const QByteArray& body, const QStringList* names = nullptr,
                          const QStringList& pictures = {}) {
    QTemporaryDir dir;
    if (!dir.isValid()) return "no temporary folder";
    if (qEnvironmentVariableIsSet("KIVO_KEEP_ROOM")) dir.setAutoRemove(false);
    const QString text = uSceneCodeGen::RoomSourceText(scene, names);
    QStringList features;
    uSceneCodeGen::CollectRoomFeatures(scene, features);
    uSceneCodeGen::CollectNamedHelpers(text, features);
    TSceneGame game;
    const QString runtime = uSceneCodeGen::SharedRuntimeText(features, &game);
    const QString file = uSceneCodeGen::RoomFileName(scene);
    WriteTextFile(dir.filePath(file), text.toUtf8());
    WriteTextFile(dir.filePath("SceneRuntime.gen.kvo"), runtime.toUtf8());
    // A picture a spawn function can make sprites of: Sprite.new(Bitmap.load("dot.bmp")).
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::white);
    for (const QString& p : QStringList{"dot.bmp"} + pictures) {
        QDir().mkpath(QFileInfo(dir.filePath(p)).path());
        dot.save(dir.filePath(p), "BMP");
    }
    WriteTextFile(dir.filePath("Screen.kvo"), "use Display\r\nDisplay.open(320, 240)\r\n");
    WriteTextFile(dir.filePath("main.kvo"), "import \"Screen.kvo\"\r\nimport \"" + file.toUtf8() + "\"\r\n"
                  "func DotSpawn(e)\r\n    return Sprite.new(Bitmap.load(\"dot.bmp\"))\r\nend\r\n" + body);
    return RunKivoProgram(dir.path());
}
