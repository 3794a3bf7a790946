// The tool catalogue's shape, and the small text rules of the bridge.
#include "uMcpBridge.h"
#include "uMcpCatalogue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kivo::mcp;

namespace {

// The names KivoIDE accepts, in catalogue order, each with its hint.
const std::vector<std::pair<std::string, char>> kTools = {
    {"reference", 'R'}, {"project_info", 'R'}, {"open_project", 'W'}, {"create_project", 'W'},
    {"reload_project", 'W'}, {"get_open_file", 'R'}, {"get_diagnostics", 'R'}, {"build", 'W'}, {"run", 'W'},
    {"stop", 'W'}, {"get_output", 'R'}, {"screenshot", 'R'}, {"press_key", 'W'}, {"play_keys", 'W'},
    {"pause", 'W'}, {"resume", 'W'}, {"create_file", 'W'}, {"apply_edit", 'D'}, {"delete_file", 'D'},
    {"rename_file", 'D'}, {"debug_start", 'W'}, {"debug_stop", 'W'}, {"debug_state", 'R'},
    {"set_breakpoint", 'W'}, {"clear_breakpoint", 'W'}, {"debug_continue", 'W'}, {"debug_step", 'W'},
    {"get_variable", 'R'}, {"get_resource", 'R'}, {"scene_add_object", 'W'}, {"scene_add_objects", 'W'},
    {"scene_set_object", 'D'}, {"scene_remove_object", 'D'}, {"scene_set_settings", 'W'},
    {"scene_add_rule", 'W'}, {"scene_set_rule", 'W'}, {"scene_remove_rule", 'D'}, {"scene_add_template", 'W'},
    {"scene_remove_template", 'D'}, {"scene_set_variable", 'W'}, {"scene_remove_variable", 'D'},
    {"scene_add_layer", 'W'}, {"scene_set_layer", 'D'}, {"scene_remove_layer", 'D'}, {"create_scene", 'W'},
    {"map_set_cells", 'D'}, {"create_map", 'W'}, {"map_set_settings", 'D'}, {"draw_image", 'D'},
    {"import_image", 'D'}, {"set_sprite", 'D'}, {"set_music", 'D'}, {"import_midi", 'D'},
    {"game_set_variable", 'W'}, {"game_remove_variable", 'D'}, {"game_set_control", 'W'},
    {"game_remove_control", 'D'}, {"game_set_settings", 'W'}, {"board_info", 'R'}, {"board_monitor", 'W'},
    {"board_output", 'R'}, {"board_add", 'W'}, {"set_build_target", 'W'}, {"board_run", 'W'},
    {"board_flash_firmware", 'D'},
};

// The names come in the order in which the object holds them, which lets the tests below check
// order as well as presence.
std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (auto& [k, v] : object.items()) keys.push_back(k);
    return keys;
}

// The result refers into tools, so tools must outlive it; a temporary catalogue must not be
// passed. An unknown name gives a static null value, and looking up a member of that throws, which
// fails the test.
const Json& Tool(const Json& tools, const std::string& name) {
    for (const Json& t : tools)
        if (t["name"] == name) return t;
    static const Json none;
    return none;
}

TEST(Catalogue, HasTheSixtyFiveToolsInOrderWithTheirHints) {
    Json tools = BuildTools();
    // The sizes are asserted before the loop, so indexing both lists with i stays in range. The
    // check against kToolCount keeps that constant in step with the catalogue.
    ASSERT_EQ(tools.size(), kTools.size());
    ASSERT_EQ(tools.size(), static_cast<std::size_t>(kToolCount));
    for (std::size_t i = 0; i < kTools.size(); ++i) {
        const Json& t = tools[i];
        const auto& [name, hint] = kTools[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(t["name"], name);
        EXPECT_EQ(Keys(t), (std::vector<std::string>{"name", "description", "inputSchema", "annotations"}));
        // R gives readOnlyHint alone. W and D both state that the tool is not read-only and differ
        // in destructiveHint, false for W and true for D.
        Json expected = hint == 'R'   ? Json{{"readOnlyHint", true}}
                        : hint == 'W' ? Json{{"readOnlyHint", false}, {"destructiveHint", false}}
                                      : Json{{"readOnlyHint", false}, {"destructiveHint", true}};
        // Comparing the dumped text fixes the order of the members too.
        EXPECT_EQ(t["annotations"].dump(), expected.dump());
        EXPECT_FALSE(t["description"].get<std::string>().empty());
    }
    // Built afresh, the same each time.
    EXPECT_EQ(BuildTools().dump(), tools.dump());
}

TEST(Catalogue, InputSchemasAreSimpleObjectSchemas) {
    const std::set<std::string> types = {"string", "integer", "number", "boolean", "array", "object"};
    // Narrower than the set above: the elements of an array may not be numbers or booleans.
    const std::set<std::string> itemTypes = {"string", "integer", "array", "object"};
    // The temporary catalogue lives until the loop ends, so the references taken from it inside
    // stay valid.
    for (const Json& t : BuildTools()) {
        SCOPED_TRACE(t["name"].get<std::string>());
        const Json& schema = t["inputSchema"];
        EXPECT_EQ(schema["type"], "object");
        const Json& props = schema["properties"];
        ASSERT_TRUE(props.is_object());
        std::vector<std::string> keys = Keys(schema);
        std::set<std::string> required;
        if (schema.contains("required")) {
            EXPECT_EQ(keys, (std::vector<std::string>{"type", "properties", "required"}));
            // A tool that requires nothing must leave the member out rather than give an empty
            // list.
            ASSERT_FALSE(schema["required"].empty());
            std::size_t i = 0;
            // Required arguments come first, in their order.
            std::vector<std::string> propKeys = Keys(props);
            for (const Json& r : schema["required"]) {
                required.insert(r.get<std::string>());
                // Keeps the index below in range when required lists more names than there are
                // properties.
                ASSERT_LT(i, propKeys.size());
                // For apply_edit, which requires file and new_text, this means that its first two
                // properties are file and new_text, in that order.
                EXPECT_EQ(propKeys[i++], r.get<std::string>());
            }
        } else {
            EXPECT_EQ(keys, (std::vector<std::string>{"type", "properties"}));
        }
        for (auto& [key, p] : props.items()) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(types.count(p["type"].get<std::string>()));
            // A property has exactly these members in this order, with items added at the end when
            // it is present. Any further keyword fails the comparison below.
            std::vector<std::string> want = {"type", "description"};
            if (p.contains("items")) {
                want.push_back("items");
                EXPECT_EQ(p["type"], "array");
                EXPECT_TRUE(itemTypes.count(p["items"]["type"].get<std::string>()));
                EXPECT_FALSE(p["items"].contains("description"));
                EXPECT_FALSE(p["items"].contains("required"));
            }
            EXPECT_EQ(Keys(p), want);
            std::string d = p["description"];
            if (!required.count(key)) {
                // A property that is not required has to say so in its first word, as the schema
                // marks it only by leaving it out of the list. The names resource, x and y are
                // exempt in every tool.
                EXPECT_TRUE(d.rfind("Optional", 0) == 0 || d.rfind("Needed", 0) == 0 ||
                            d.rfind("Instead", 0) == 0 || key == "resource" || key == "x" || key == "y")
                    << d;
            }
        }
        // Searching the dumped text reaches nested schemas as well. Descriptions may still mention
        // these words in quotes, because there the dump puts a backslash before the closing quote
        // and the search does not match.
        std::string text = schema.dump();
        for (const char* banned : {"\"enum\"", "\"minimum\"", "\"maximum\"", "\"default\""})
            EXPECT_EQ(text.find(banned), std::string::npos) << banned;
    }
}

TEST(Catalogue, SharedPropertySetsAndArgumentLessTools) {
    Json tools = BuildTools();
    const std::set<std::string> bare = {"project_info", "build", "stop", "screenshot", "pause", "resume",
                                        "debug_start", "debug_stop", "debug_state", "reload_project",
                                        "board_info", "board_run", "board_flash_firmware"};
    for (const Json& t : tools) {
        bool empty = t["inputSchema"]["properties"].empty();
        // This works both ways: a listed tool that gains an argument fails, and so does an
        // unlisted one that has none.
        EXPECT_EQ(empty, bare.count(t["name"].get<std::string>()) == 1) << t["name"];
        if (empty) {
            EXPECT_FALSE(t["inputSchema"].contains("required"));
        }
    }
    const std::vector<std::string> fields = {
        "name", "tag", "w", "h", "points", "angle", "flip_x", "flip_y", "frame", "visible", "body", "mass",
        "friction", "elasticity", "own_collider", "keep_in_room", "show_in_game", "color", "filled", "props",
        "behaviours", "states", "code"};
    // The five placing members and the 23 fields make the 28 asserted below. The same list serves
    // for adding one object and for the elements when adding several.
    std::vector<std::string> place = {"resource", "kind", "x", "y", "layer"};
    place.insert(place.end(), fields.begin(), fields.end());
    ASSERT_EQ(place.size(), 28u);

    std::vector<std::string> add = {"scene"};
    add.insert(add.end(), place.begin(), place.end());
    EXPECT_EQ(Keys(Tool(tools, "scene_add_object")["inputSchema"]["properties"]), add);
    // Changing an object takes its position and the shared fields, but not resource, kind or
    // layer, which appear only when it is added.
    std::vector<std::string> set = {"scene", "object", "x", "y"};
    set.insert(set.end(), fields.begin(), fields.end());
    EXPECT_EQ(Keys(Tool(tools, "scene_set_object")["inputSchema"]["properties"]), set);

    const Json& objects = Tool(tools, "scene_add_objects")["inputSchema"]["properties"]["objects"];
    EXPECT_EQ(objects["items"]["type"], "object");
    // The element schema has no required list of its own, so what an element needs cannot be read
    // from the schema here.
    EXPECT_EQ(Keys(objects["items"]), (std::vector<std::string>{"type", "properties"}));
    EXPECT_EQ(Keys(objects["items"]["properties"]), place);

    std::vector<std::string> map = {"width", "height", "tile_width", "tile_height", "tileset", "mode"};
    // Both map tools end with the same six settings. Creating puts name before them; changing puts
    // map and discard.
    std::vector<std::string> createMap = {"name"}, setMap = {"map", "discard"};
    createMap.insert(createMap.end(), map.begin(), map.end());
    setMap.insert(setMap.end(), map.begin(), map.end());
    EXPECT_EQ(Keys(Tool(tools, "create_map")["inputSchema"]["properties"]), createMap);
    EXPECT_EQ(Keys(Tool(tools, "map_set_settings")["inputSchema"]["properties"]), setMap);
    // Two members of the tool's own come before the 14 that make up the rest, and the same sum
    // holds for changing a layer.
    EXPECT_EQ(Tool(tools, "scene_add_layer")["inputSchema"]["properties"].size(), 2u + 14u);
    EXPECT_EQ(Tool(tools, "scene_set_layer")["inputSchema"]["properties"].size(), 2u + 14u);
    EXPECT_EQ(Tool(tools, "apply_edit")["inputSchema"]["required"], Json::parse(R"(["file","new_text"])"));
    EXPECT_EQ(Tool(tools, "scene_add_rule")["inputSchema"]["required"], Json::parse(R"(["scene","event","actions"])"));
    EXPECT_EQ(Tool(tools, "draw_image")["inputSchema"]["required"], Json::parse(R"(["image","palette","rows"])"));
}

// What kivo-mcp tells a client names this host's things: the PC, the
// Trash, a serial device; "windows" stays only as the PC target's key.
TEST(Catalogue, TextsSpeakOfThisHost) {
    std::string text = BuildTools().dump() + InstructionsText();
    // The backslashes belong to the searched text, since dump() escapes the quotes inside a
    // description.
    const std::string key = "\\\"windows\\\" (the key of the PC target)";
    ASSERT_NE(text.find(key), std::string::npos);
    // Just one occurrence is removed, so a second mention of the word, even in this same phrase,
    // fails the search below.
    text.erase(text.find(key), key.size());
    std::string lower = text;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of non-ASCII text can be where char is signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"windows", "recycle bin", "explorer", "com3"})
        EXPECT_EQ(lower.find(word), std::string::npos) << word;
}

TEST(ClientName, KeepsOnlyTheAllowedBytesAndFortyOfThem) {
    // Bytes that are not allowed are dropped before the length is counted: two slashes and 45
    // letters give 40 letters, not 38. The accented letter goes as two bytes and the euro sign as
    // three, while the space between them stays, so a cleaned name can end in a space.
    const std::pair<std::string, std::string> cases[] = {
        {"Claude Desktop 0.9.3", "Claude Desktop 0.9.3"},
        {"codex-mcp-client_v1.2", "codex-mcp-client_v1.2"},
        {"a/b:c\"d'e\\f", "abcdef"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf "},
        {"\n\t\x01", ""},
        {std::string(50, 'n'), std::string(40, 'n')},
        {"//" + std::string(45, 'k'), std::string(40, 'k')},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(CleanClientName(in), out) << in;
}

TEST(ClientName, IsInsertedAfterTheFirstBrace) {
    // The name goes in front of the existing members, and the rest of the line is kept as it was.
    // An empty name or a line without a brace comes back unchanged.
    EXPECT_EQ(AddClientName(R"({"id":1})", "cl"), R"({"kivoClient":"cl","id":1})");
    EXPECT_EQ(AddClientName(R"(  {"a":{"b":1}})", "x"), R"(  {"kivoClient":"x","a":{"b":1}})");
    EXPECT_EQ(AddClientName(R"({"id":1})", ""), R"({"id":1})");
    EXPECT_EQ(AddClientName("[1]", "x"), "[1]");
}

TEST(LogSafe, EscapesControlBytesOnly) {
    // Newline, carriage return and tab get their short forms, other control bytes, 0x7f included,
    // two hex digits. Bytes from 0x80 up pass through, so UTF-8 text stays readable.
    EXPECT_EQ(LogSafe("a\nb\rc\td\x01\x7f caf\xc3\xa9"), "a\\nb\\rc\\td\\x01\\x7f caf\xc3\xa9");
}

TEST(LineReader, SplitsLinesDropsOverlongOnesAndTheUnfinishedLast) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // With the limit of 10 used below, the ten y and their carriage return make 11 bytes but still
    // pass, because the line ending does not count, while eleven z are too long. Only one carriage
    // return is stripped, so "two" keeps its first. The text after the last newline is not
    // delivered.
    const std::string input = std::string("one\r\n\ntwo\r\r\n") + std::string(100, 'x') + "\n" +
                              std::string(10, 'y') + "\r\n" + std::string(11, 'z') + "\nlast";
    // Writing from a second thread lets the reader run while data is still arriving. Closing the
    // write end is what makes the reader report the end.
    std::thread writer([&] {
        // In small pieces, so lines cross block boundaries.
        for (std::size_t i = 0; i < input.size(); i += 7) {
            std::size_t n = std::min<std::size_t>(7, input.size() - i);
            if (::write(fds[1], input.data() + i, n) != static_cast<ssize_t>(n)) break;
        }
        ::close(fds[1]);
    });
    TLineReader reader(fds[0], 10);
    std::vector<std::string> got;
    std::string line;
    for (;;) {
        TLineReader::TResult r = reader.ReadLine(line);
        if (r == TLineReader::TResult::End) break;
        // A line that is too long is recorded by a marker, as the test relies on the text of line
        // only when a line was delivered.
        got.push_back(r == TLineReader::TResult::TooLong ? "(too long)" : line);
    }
    // The writer uses input and fds by reference, so it has to finish before they go out of scope.
    writer.join();
    ::close(fds[0]);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "", "two\r", "(too long)", std::string(10, 'y'), "(too long)"}));
}

}  // namespace
