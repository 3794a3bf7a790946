// Any bytes as a sprite file, a song file or get_resource's arguments, in a
// project that also holds an image, a map and a scene: the sprite and music
// descriptions, the resource list and the tool itself. Each answer must be a
// tool result whose text keeps the file's line breaks out (no CR), and no
// exception may escape.
#include "ai/uMcpResources.h"
#include "ai/uMcpServer.h"
#include "McpFuzzProject.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {
using fuzz_project::AddNode;
using fuzz_project::WriteFile;

QString spritePath, musicPath;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

void CheckResult(const McpJson& r) {
    if (!r.is_object() || !r.contains("content") || !r["content"].is_array() || r["content"].empty())
        Fail("not a tool result", r.dump(-1, ' ', false, McpJson::error_handler_t::replace));
    const McpJson& first = r["content"][0];
    if (first.value("type", "") != "text" || !first.contains("text") || !first["text"].is_string())
        Fail("no text first", r.dump(-1, ' ', false, McpJson::error_handler_t::replace));
    if (first["text"].get<std::string>().find('\r') != std::string::npos)
        Fail("a CR in the text", first["text"].get<std::string>());
}

McpJson GetResource(const McpJson& arguments) {
    bool handled = false;
    McpJson r = DispatchResourceTool("get_resource", arguments, nullptr, handled);
    if (!handled) Fail("get_resource not handled", arguments.dump(-1, ' ', false, McpJson::error_handler_t::replace));
    CheckResult(r);
    return r;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const QDir folder = fuzz_project::OpenWithTiles(argc, argv);
    WriteFile(folder.filePath("Maps/level.map"),
              R"({"version":2,"mode":"tiles","mapWidth":4,"mapHeight":2,"tileWidth":16,"tileHeight":16,)"
              R"("tilesetNodeID":9001,"tiles":[1,0,1,0,0,1,0,1]})");
    WriteFile(folder.filePath("Scenes/Room.scn"),
              R"({"version":2,"name":"Room","layers":[{"name":"o","elements":[{"id":5,"kind":"sprite"}]}]})");
    AddNode(9002, pntSprite, "Sprites", "fuzz.spr");
    AddNode(9003, pntMusic, "Music", "fuzz.kms");
    AddNode(9004, pntTilemap, "Maps", "level.map");
    AddNode(9005, pntScene, "Scenes", "Room.scn");
    spritePath = folder.filePath("Sprites/fuzz.spr");
    musicPath = folder.filePath("Music/fuzz.kms");
    WriteFile(spritePath, "{}");
    WriteFile(musicPath, "{}");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    try {
        switch (data[0] % 3) {
        case 0: {
            WriteFile(spritePath, bytes);
            GetResource({{"name", "fuzz.spr"}, {"picture", false}});
            GetResource(McpJson::object());
            break;
        }
        case 1: {
            WriteFile(musicPath, bytes);
            const int from = size > 1 ? data[1] * 8 : 0;
            GetResource({{"name", "fuzz.kms"}, {"from_row", from}});
            GetResource(McpJson::object());
            break;
        }
        default: {
            // The arguments as a client might send them, any JSON at all;
            // pictures stay off, the one thing the fuzzer would only slow.
            McpJson arguments = McpJson::parse(bytes.begin(), bytes.end(), nullptr, false);
            if (arguments.is_object()) arguments["picture"] = false;
            GetResource(arguments);
        }
        }
    } catch (const std::exception& e) {
        Fail("an exception escaped", e.what());
    }
    return 0;
}
