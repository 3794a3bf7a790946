// Any tool code and arguments through the scene and game tools' edits, on a
// fixture room and fixture game settings, without a window: the first byte
// picks the tool (below 15 a scene tool, else a game tool), the rest is the
// arguments JSON. Nothing may crash or throw, and every edit that succeeds
// leaves a room (or game) whose snapshot reads back to the same snapshot.
#include "ai/uMcpResourcesSceneEdit.h"
#include "FuzzProject.h"
#include "scenes/model/uSceneTypes.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& input) {
    std::fprintf(stderr, "%s: %s\n", what, input.c_str());
    std::abort();
}

void FillRoom(TSceneDocument& doc) {
    doc.name = "Level1";
    doc.AddLayer("Tiles", lkTiles)->isSceneMap = true;
    TSceneLayer* objects = doc.AddLayer("Objects", lkEntities);
    doc.AddLayer("Decor", lkEntities)->isDecor = true;
    const struct {
        std::int32_t kind;
        const char* name;
    } items[] = {{ekSprite, "hero"}, {ekShape, "wall"}, {ekMarker, "door"}, {ekPath, "route"}, {ekSprite, "12"}};
    for (const auto& item : items) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->kind = item.kind;
        e->name = item.name;
        e->tag = "coin";
        if (item.kind == ekPath) {
            e->points = {{0, 0}, {32, 16}};
            e->NormalizePath();
        }
        objects->elements.push_back(std::move(e));
    }
    objects->elements[0]->AddComponent("patrol");
    doc.followId = 1;
    doc.editorLayer = 1;
    auto rule = std::make_unique<TSceneEvent>();
    rule->kind = "collide";
    rule->values.Add("taga", "coin");
    rule->actions.push_back(std::make_unique<TSceneAction>());
    rule->actions.back()->kind = "destroy";
    doc.events.push_back(std::move(rule));
    doc.AddVariable("ammo");
    doc.AddPrefab("Coin")->element->kind = ekSprite;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QGuiApplication app(*argc, *argv);
    fuzz_project::Open(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    McpJson arguments = McpJson::parse(input, nullptr, false);
    // The server hands anything but an object over as no arguments.
    if (!arguments.is_object()) arguments = McpJson::object();
    const int code = data[0] % 20;
    QString error;
    if (code < 15) {
        TSceneDocument doc;
        FillRoom(doc);
        TSceneEdit edit;
        edit.Tool = code;
        edit.Arguments = arguments;
        if (!CheckSceneEditArgs(edit).isEmpty()) return 0;
        ApplySceneEdit(error, doc, edit);
        if (!error.isEmpty()) return 0;
        const QString text = doc.AsText();
        TSceneDocument back;
        back.LoadFromText(text);
        if (back.AsText() != text)
            Fail("a room that does not read back as written", input + "\n" + text.toStdString() + "\n" +
                                                                back.AsText().toStdString());
    } else {
        TSceneGame game;
        TGameEdit edit;
        edit.Tool = code - 15;
        edit.Arguments = arguments;
        ApplyGameEdit(error, game, edit);
        if (!error.isEmpty()) return 0;
        const QString text = game.AsText();
        TSceneGame back;
        back.LoadFromText(text);
        if (back.AsText() != text)
            Fail("game settings that do not read back as written", input + "\n" + text.toStdString() + "\n" +
                                                                     back.AsText().toStdString());
    }
    return 0;
}
