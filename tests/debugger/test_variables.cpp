// Variable requests and pages through the scripted IDE: a program paused at a
// breakpoint is read whole, by path and page by page. Every reply is parsed
// by a real JSON parser and compared member by member, in order.
#include "ide_peer.h"

#include <nlohmann/json.hpp>

#include <set>

namespace {

using json = nlohmann::ordered_json;
// A path: a list, also of one element (a braced json of one element would be that element).
using Steps = std::vector<json>;

// Line numbers matter: the breakpoint stands on `return local;`.
const char* const kProgram =
    "use File\n"
    "use Bitmap\n"
    "use Sprite\n"
    "use GridMap\n"
    "use Scene\n"
    "class Account\n"
    "  private balance\n"
    "  def init(amount)\n"
    "    this.balance = amount;\n"
    "    this.owner = \"ann\";\n"
    "    this.extra = 1;\n"
    "  end\n"
    "end\n"
    "struct Point\n"
    "  var x = 0, y = 0\n"
    "end\n"
    "enum Color\n"
    "  RED, GREEN = 5, BLUE\n"
    "end\n"
    "var f = File.open(\"flash:dot.bmp\", \"wb\");\n"
    "Bitmap.writeHeader(f, 2, 2, 24);\n"
    "Bitmap.writeLine(f, [0xFF0000, 0xFF0000]);\n"
    "Bitmap.writeLine(f, [0xFF0000, 0xFF0000]);\n"
    "f.close();\n"
    "var dot = Bitmap.load(\"dot.bmp\");\n"
    "var sp = Sprite.new(3, 4, dot);\n"
    "sp.collider = [1, 2, 8, 6];\n"
    "var moving = Sprite.new(5, 6, dot);\n"
    "moving.vx = 5;\n"
    "var gm = GridMap.new(4, 3);\n"
    "gm.solids = [1, 2];\n"
    "var n = 42;\n"
    "var d = 0.1;\n"
    "var nan = sqrt(-1.0);\n"
    "var s = \"h\xc3\xa9llo\";\n"
    "var slen = len(s);\n"
    "var s1 = s[1];\n"
    "var broken = s[1];\n"
    "var long = \"\";\n"
    "for (var k = 0; k < 600; k++) long = long + \"\xc3\xa9\"; end\n"
    "var seven = [1, 2, 3, 4, 5, 6, 7];\n"
    "var five = [1, 2, 3, 4, 5];\n"
    "var deep = [[[[1]]]];\n"
    "var mixed = [0.1, nan, broken, sp, dot];\n"
    "var m = {1: \"int\", \"1\": \"str\"};\n"
    "var acc = Account(10);\n"
    "acc.extra = nil;\n"
    "var p = Point(1, 2);\n"
    "var cl = fn(): return 1; end;\n"
    "var grid[3][4];\n"
    "for (var r = 0; r < 3; r++) for (var c = 0; c < 4; c++) grid[r][c] = r * 4 + c; end end\n"
    "var loop = [1];\n"
    "loop.append(loop);\n"
    "var big = [];\n"
    "for (var k = 0; k < 100000; k++) big.append(k); end\n"
    "var bigmap = {};\n"
    "for (var k = 0; k < 10000; k++) bigmap[k] = k * 2; end\n"
    "bigmap.remove(5);\n"
    "var empty = [];\n"
    "var fat = [];\n"
    "for (var k = 0; k < 128; k++) fat.append(long); end\n"
    "var sc = Scene.new();\n"
    "sc.gravity = 9.5;\n"
    "var scenes = [sc];\n"
    "func work(a)\n"
    "  var local = a + 1;\n"
    "  foreach (var ch in \"xyz\")\n"
    "    println(ch);\n"
    "  end\n"
    "  return local;\n"
    "end\n"
    "println(work(1));\n";
// The stop is inside work, called with 1, so a is 1, local is 2 and ch is "x", and the globals
// above have their final values. A line added to or taken from the program before this one has to
// change the number too.
constexpr int kBreakLine = 68;  // println(ch), first pass


// One paused program serves the whole suite, since building its globals is the slow part. The
// tests may only ask for variables and pages: a continue or a step from one of them would move the
// program away under the tests that follow.
class Paused : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        peer_ = new IdePeer(Files{{"main.kvo", kProgram}});
        ASSERT_TRUE(peer_->compiled()) << peer_->compile_output();
        // SDL's dummy video driver lets the sprites and bitmaps exist on a machine without a
        // display.
        ASSERT_TRUE(peer_->start({"SDL_VIDEODRIVER=dummy"}));
        ASSERT_EQ(peer_->next().type, 5);
        peer_->send(1, at("main.kvo", kBreakLine));
        peer_->send(3);
        // The program fills lists and maps with up to 100000 entries before it reaches the
        // breakpoint, hence the long wait.
        Frame hit = peer_->next(60000);
        ASSERT_EQ(hit.type, 1) << hit.body;
        ASSERT_EQ(hit.body, at("main.kvo", kBreakLine));
    }
    static void TearDownTestSuite() {
        if (!peer_) return;
        // The loop over "xyz" has two passes left. The breakpoint goes first, or the continue
        // would stop again on the next letter and the program could not finish.
        peer_->send(2, at("main.kvo", kBreakLine));
        peer_->send(3);
        peer_->finish();
        delete peer_;
        peer_ = nullptr;
    }
    void SetUp() override {
        // Without a peer there is nothing to ask, so the test is skipped and not run on a null
        // pointer.
        if (!peer_) GTEST_SKIP();
    }

    // Sends a request and gives the parsed reply; the raw text in *raw.
    json ask(int type, const json& request, std::string* raw = nullptr) {
        peer_->send(type, request.dump());
        // Replies come in the order of the requests, and a paused program sends nothing by itself,
        // so the next frame has to be the answer.
        Frame f = peer_->next();
        EXPECT_EQ(f.type, type) << f.body;
        // The 5 is the frame's header, one byte of type and four of length: header and body
        // together may not pass 16384 bytes.
        EXPECT_LE(f.body.size() + 5, 16384u);
        if (raw) *raw = f.body;
        // A body that does not parse becomes a recorded failure with its text, and not an
        // exception that ends the test without showing it.
        try {
            return json::parse(f.body);
        } catch (const json::exception& e) {
            ADD_FAILURE() << "reply is no valid JSON: " << e.what() << "\n" << f.body;
            return json();
        }
    }
        // The node under key of a command-7 reply to expression over steps.
    json get(const std::string& expression, const Steps& steps, int id = 1) {
        // json(steps) turns the vector into an array even when it holds a single step.
        json reply = ask(7, {{"request_id", id}, {"expression", expression}, {"path", json(steps)}});
        EXPECT_EQ(reply.value("request_id", -1), id) << reply.dump();
        // On an error the expression is no key of the reply, so the whole reply comes back and the
        // caller's comparison shows what went wrong.
        return reply.contains(expression) ? reply[expression] : reply;
    }
    // Always sends a size, 10 unless told otherwise; requests without one have to go through ask.
    // An error reply comes back whole, as from get.
    json page(const Steps& steps, int64_t number, int64_t size = 10) {
        json reply = ask(8, {{"request_id", 9}, {"expression", "e"}, {"path", json(steps)}, {"page", number}, {"size", size}});
        EXPECT_EQ(reply.value("request_id", -1), 9);
        return reply.contains("e") ? reply["e"] : reply;
    }
    // A path starts with an id step, the name of a variable; member and index steps then go inward
    // from it.
    static json id(const char* name) { return {{"id", name}}; }
    static json member(const char* name) { return {{"member", name}}; }
    static json index(const json& i) { return {{"index", i}}; }

    // Checks that ref_id is an address text and takes it out, so that the
    // rest compares as a whole.
    static json without_ref_id(json node) {
        // Goes into the items of a page as well, since each of them can carry an address of its
        // own.
        if (node.is_object() && node.contains("ref_id")) {
            EXPECT_EQ(node["ref_id"].get<std::string>().rfind("0x", 0), 0u) << node.dump();
            node["ref_id"] = "ID";
        }
        if (node.is_object() && node.contains("items"))
            for (json& item : node["items"]) item = without_ref_id(item);
        return node;
    }
    // The node expected for a global, with its members in the order of the reply. Globals have no
    // live range, so both offsets are 0.
    static json global(const std::string& value, const std::string& type, int64_t total) {
        return {{"value", value}, {"type", type},       {"scope", "global"},
                {"startOffset", 0}, {"endOffset", 0}, {"total_items", total}};
    }
    // Appends the two reference members, which stand last in a value node; whatever belongs before
    // them, such as dimensions, has to be in the node already.
    static json with_ref(json node, const std::string& ref_type) {
        node["ref_id"] = "ID";
        node["ref_type"] = ref_type;
        return node;
    }

    // Shared by the whole suite: set in SetUpTestSuite, then deleted and reset to null in
    // TearDownTestSuite.
    static IdePeer* peer_;
};
IdePeer* Paused::peer_ = nullptr;

TEST_F(Paused, GlobalsReadWhole) {
    struct Case {
        const char* name;
        json node;
    };
    // A list's value previews at most five items and then "...": seven shows 1 to 5, while five,
    // with exactly that many, has no mark. Lists nest three deep before "<truncated>" takes the
    // place of the next, which also ends the preview of loop, a list that contains itself.
    // total_items still gives the real count, 7 for seven. A double is written with 17 digits, so
    // 0.1 reads 0.10000000000000001.
    const Case cases[] = {
        {"n", global("42", "integer", 0)},
        {"d", global("0.10000000000000001", "float", 0)},
        {"nan", global("-nan", "float", 0)},
        {"s", with_ref(global("h\xc3\xa9llo", "string", 0), "string")},
        {"seven", with_ref(global("[1,2,3,4,5,\"...\"]", "list", 7), "list")},
        {"five", with_ref(global("[1,2,3,4,5]", "list", 5), "list")},
        {"deep", with_ref(global("[[[\"<truncated>\"]]]", "list", 1), "list")},
        // The non-finite double is written as the JSON writer writes it.
        {"mixed", with_ref(global("[0.1,null,\"\\u00c3\",{\"active\":true,\"x\":3.0,\"y\":4.0,\"angle\":0.0,\"spin\":0.0,"
                                  "\"frame\":0,\"frames\":1,\"frameRate\":25,\"loop\":true,\"pingPong\":false,"
                                  "\"dir\":1,\"width\":2,\"height\":2,\"bodyType\":\"visual\",\"pivotX\":1,"
                                  "\"pivotY\":1,\"isCollidable\":true,\"collider\":{\"shape\":1,\"x\":1,\"y\":2,"
                                  "\"width\":8,\"height\":6},\"velocity\":null,\"acceleration\":null,"
                                  "\"friction\":null,\"mass\":null,\"elasticity\":null,\"flipX\":false,"
                                  "\"flipY\":false},\"<object>\"]",
                                  "list", 5),
                           "list")},
        {"loop", with_ref(global("[1,[1,[1,\"<truncated>\"]]]", "list", 2), "list")},
        // Fields live: owner, extra (nil now) and the private balance.
        {"acc", with_ref(global("<Account>", "instance", 3), "instance")},
        {"p", with_ref(global("<Point>", "struct", 2), "struct")},
        {"Color", with_ref(global("<object>", "object", 0), "enumerator")},
        {"cl", with_ref(global("<object>", "object", 0), "closure")},
        {"dot", with_ref(global("<object>", "object", 0), "bitmap")},
        {"sp", with_ref(global("<sprite>", "sprite", 25), "sprite")},
        {"gm", with_ref(global("<gridmap>", "gridmap", 15), "gridmap")},
        {"sc", with_ref(global("<scene>", "scene", 16), "scene")},
        {"scenes", with_ref(global("[{\"cameraX\":0.0,\"cameraY\":0.0,\"smoothFactor\":0.0,\"cameraModeX\":0,"
                                   "\"cameraModeY\":0,\"boundsMinX\":0.0,\"boundsMinY\":0.0,\"boundsMaxX\":0.0,"
                                   "\"boundsMaxY\":0.0,\"useBounds\":false,\"gravity\":9.5,\"solverIterations\":3,"
                                   "\"cullLeft\":0,\"cullTop\":0,\"cullRight\":0,\"cullBottom\":0}]",
                                   "list", 1),
                            "list")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a single step the reply is keyed by the variable's name and not by the expression,
        // which is why any text will do here.
        json reply = ask(7, {{"request_id", 3}, {"expression", "ignored"}, {"path", json(Steps{id(c.name)})}});
        // Two members: the request id and the node. The ASSERT keeps an unexpected reply from
        // being indexed below.
        ASSERT_EQ(reply.size(), 2u) << reply.dump();
        EXPECT_TRUE(reply.contains(c.name)) << reply.dump();
        // The id comes first in the reply, a matter of order that looking up keys would not
        // notice.
        EXPECT_EQ(reply.begin().key(), "request_id");
        EXPECT_EQ(without_ref_id(reply[c.name]), c.node);
    }
    // Built apart from the table because dimensions stand between total_items and the reference
    // members. The 3 by 4 grid counts as 12 items, and its preview runs through them flat, row by
    // row.
    json grid = global("[0,1,2,3,4,\"...\"]", "array", 12);
    grid["dimensions"] = {3, 4};
    EXPECT_EQ(without_ref_id(get("grid", {id("grid")})), with_ref(grid, "array"));
}

TEST_F(Paused, LocalsOfTheInnermostFrameWithTheirLiveRanges) {
    // The expected offsets come from the debug file of this very compile, so a change in the
    // generated code does not break the test.
    std::ifstream in(peer_->folder() / "main.kxd");
    const json info = json::parse(in);
    std::map<std::string, json> ranges;
    for (const json& function : info["functions"])
        if (function["name"] == "work")
            for (const json& local : function["locals"]) ranges[local["name"]] = local;
    // The lambda below looks names up with operator[], which would add an empty entry for an
    // absent one; this check makes a gap in the debug file fail here with its text.
    ASSERT_EQ(ranges.count("a") + ranges.count("local") + ranges.count("ch"), 3u) << info.dump();
    // The local counterpart of global: the same members, but with the live range taken from the
    // debug file.
    auto local = [&](const char* name, const std::string& value, const std::string& type) {
        return json{{"value", value},
                    {"type", type},
                    {"scope", "local"},
                    {"startOffset", ranges[name]["startOffset"]},
                    {"endOffset", ranges[name]["endOffset"]},
                    {"total_items", 0}};
    };
    EXPECT_EQ(get("a", {id("a")}), local("a", "1", "integer"));
    EXPECT_EQ(get("local", {id("local")}), local("local", "2", "integer"));
    // The loop variable is the iterator's current element.
    EXPECT_EQ(without_ref_id(get("ch", {id("ch")})), with_ref(local("ch", "x", "string"), "string"));
    // A name no frame or global has; past one element the key is "error".
    EXPECT_EQ(ask(7, {{"request_id", 2}, {"expression", "q"}, {"path", json(Steps{id("nothing")})}}),
              json::parse(R"({"request_id":2,"q":{"value":"base variable 'nothing' not found",)"
                          R"("type":"variable_not_found","scope":"unknown"}})"));
    // Sent without a request_id, so the reply has none either. The second step is never applied,
    // because the base is looked up first.
    EXPECT_EQ(ask(7, {{"expression", "q"}, {"path", json(Steps{id("nothing"), index(0)})}}),
              json::parse(R"({"error":{"value":"base variable 'nothing' not found","type":"error","scope":"unknown"}})"));
}

TEST_F(Paused, PathsReachFieldsItemsAndMembers) {
    struct Case {
        const char* expression;
        Steps steps;
        json node;
    };
    // grid[1][2] is 1 * 4 + 2 = 6, but a lone grid[1] is the flat item 1. Indexing a string gives
    // one byte: s[1] is the first byte of the two-byte letter, C3, which reads as U+00C3 and so as
    // the bytes C3 83 once parsed. The four steps into deep and the walk round loop go further
    // than a preview does. Native members match in any case, as X, cellcount and CameraX show,
    // while the keys 1 and "1" of m stay apart.
    const Case cases[] = {
        {"acc.balance", {id("acc"), member("balance")}, global("10", "integer", 0)},
        {"acc.owner", {id("acc"), member("owner")}, with_ref(global("ann", "string", 0), "string")},
        {"p.y", {id("p"), member("y")}, global("2", "integer", 0)},
        {"m[1]", {id("m"), index(1)}, with_ref(global("int", "string", 0), "string")},
        {"m[\"1\"]", {id("m"), index("1")}, with_ref(global("str", "string", 0), "string")},
        {"grid[1][2]", {id("grid"), index(1), index(2)}, global("6", "integer", 0)},
        {"grid[1]", {id("grid"), index(1)}, global("1", "integer", 0)},
        {"seven[6]", {id("seven"), index(6)}, global("7", "integer", 0)},
        {"mixed[4]", {id("mixed"), index(4)}, with_ref(global("<object>", "object", 0), "bitmap")},
        {"mixed[3].flipX", {id("mixed"), index(3), member("flipX")}, global("false", "boolean", 0)},
        {"s[1]", {id("s"), index(1)}, with_ref(global("\xc3\x83", "string", 0), "string")},
        {"s[5]", {id("s"), index(5)}, with_ref(global("o", "string", 0), "string")},
        {"deep[0][0][0][0]", {id("deep"), index(0), index(0), index(0), index(0)}, global("1", "integer", 0)},
        {"loop[1][1][0]", {id("loop"), index(1), index(1), index(0)}, global("1", "integer", 0)},
        {"sp.X", {id("sp"), member("X")}, global("3", "float", 0)},
        {"moving.velocityX", {id("moving"), member("velocityX")}, global("5", "float", 0)},
        {"sp.mass", {id("sp"), member("mass")}, global("nil", "nil", 0)},
        {"gm.solidsList", {id("gm"), member("solidsList")}, with_ref(global("[1,2]", "list", 2), "list")},
        {"gm.tileset", {id("gm"), member("tileset")}, global("nil", "nil", 0)},
        {"gm.cellCount", {id("gm"), member("cellcount")}, global("12", "integer", 0)},
        {"sc.CameraX", {id("sc"), member("CameraX")}, global("0", "float", 0)},
        {"sc.gravity", {id("sc"), member("gravity")}, global("9.5", "float", 0)},
        {"sc.solverIterations", {id("sc"), member("solverIterations")}, global("3", "integer", 0)},
        {"sc.useBounds", {id("sc"), member("useBounds")}, global("false", "boolean", 0)},
        // The special sprite members, as the last element only, without reference info.
        {"sp.collider", {id("sp"), member("collider")}, global("[1, 2, 8, 6]", "list", 4)},
        {"moving.velocity", {id("moving"), member("velocity")}, global("[5, 0]", "list", 2)},
        {"sp.velocity", {id("sp"), member("velocity")}, global("nil", "nil", 0)},
        {"sp.bodyType", {id("sp"), member("bodyType")}, global("visual", "string", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // Two or more steps are answered under the expression, so get finds the node by the text
        // that names the case.
        EXPECT_EQ(without_ref_id(get(c.expression, c.steps)), c.node);
    }
}

TEST_F(Paused, EachPathFailureHasItsOwnReply) {
    struct Case {
        Steps steps;
        const char* message;
    };
    // 4294967297 is 2^32 + 1: cut to 32 bits it would be 1, a valid index, so the full number has
    // to reach the check and the message. An index of 1.0 is refused although it is whole. Path
    // positions count from 0, so "index 1" is the second step. The special member collider matches
    // by exact case and as the last step only; written as Collider or followed by an index it is
    // not found.
    const Case cases[] = {
        {{id("n"), member("x")}, "cannot access member of non-object type 'integer' for member 'x'"},
        {{id("n"), index(0)}, "cannot apply index [0] to non-object type 'integer'"},
        {{id("seven"), index(7)}, "index 7 out of bounds for list of size 7"},
        {{id("seven"), index(-1)}, "index -1 out of bounds for list of size 7"},
        {{id("seven"), index(4294967297LL)}, "index 4294967297 out of bounds for list of size 7"},
        {{id("seven"), index("a")}, "list index must be numeric"},
        {{id("seven"), index(1.0)}, "list index must be numeric"},
        {{id("seven"), member("x")}, "object type 'list' does not support member access for 'x'"},
        {{id("seven"), 5}, "path element at index 1 is not an object"},
        {{id("seven"), {{"x", 1}}}, "path element at index 1 lacks 'member' or 'index' key"},
        {{id("seven"), {{"member", 1}}}, "'member' field in path is not a string"},
        {{id("s"), index(6)}, "index 6 out of bounds for string of length 6"},
        {{id("s"), index("a")}, "string index must be numeric"},
        {{id("grid"), index(12)}, "index 12 out of bounds for array with 12 items"},
        // Past a dimension, the first index is a flat one, and the next finds an integer.
        {{id("grid"), index(2), index(4)}, "cannot apply index [4] to non-object type 'integer'"},
        {{id("m"), index(2)}, "key 2 not found in map"},
        {{id("m"), index("zz")}, "key \"zz\" not found in map"},
        {{id("m"), index(1.5)}, "map key from JSON must be numeric or string"},
        {{id("acc"), member("nothing")}, "member 'nothing' not found in object of type 'Account'"},
        {{id("p"), member("z")}, "member 'z' not found in object of type 'Point'"},
        {{id("sp"), member("collider"), index(0)}, "member 'collider' not found in object of type 'sprite'"},
        {{id("sp"), member("Collider")}, "member 'Collider' not found in object of type 'sprite'"},
        {{id("Color"), member("GREEN")}, "object type 'object' does not support member access for 'GREEN'"},
        {{id("dot"), index(0)}, "object type 'object' does not support index access for index [0]"},
        {{id("dot"), index("k")}, "object type 'object' does not support index access for index [\"k\"]"},
        {{5}, "first 'path' element is not an object"},
        {{json::object({{"id", 5}})}, "missing or invalid 'id' in first 'path' element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(json(c.steps).dump());
        // Failures that are not about an unknown base of a single step stand under the fixed key
        // error, after the request id.
        json expected = {{"request_id", 1}, {"error", {{"value", c.message}, {"type", "error"}, {"scope", "unknown"}}}};
        EXPECT_EQ(ask(7, {{"request_id", 1}, {"expression", "x"}, {"path", json(c.steps)}}), expected);
    }
    // Request errors: those found before the request id is read carry none.
    auto error = [](const char* message) {
        return json{{"error", {{"value", message}, {"type", "error"}, {"scope", "unknown"}}}};
    };
    auto raw = [&](const std::string& text) {
        // Sends the text untouched: a json object could hold neither broken text nor the same key
        // twice.
        peer_->send(7, text);
        return json::parse(peer_->next().body);
    };
    auto with_id = [&](const char* message) {
        // The id goes in before the error, since the comparison also covers the order of the
        // members.
        json out = {{"request_id", 3}};
        out["error"] = error(message)["error"];
        return out;
    };
    EXPECT_EQ(raw("{\"request_id\":3,\"path\":[{\"id\":\"n\"}]}"), with_id("missing or invalid 'expression' field"));
    // The three cases from the absent expression to the empty path are well-formed objects, so
    // their id could be read and comes back.
    EXPECT_EQ(raw("{\"request_id\":3,\"expression\":\"n\",\"path\":{}}"), with_id("missing or invalid 'path' field"));
    EXPECT_EQ(raw("{\"request_id\":3,\"expression\":\"n\",\"path\":[]}"), with_id("'path' array is empty"));
    // The text does contain an id, but it breaks off before its end, so nothing is read from it
    // and the reply has no id.
    EXPECT_EQ(raw("{\"request_id\":3,\"expression\":"), error("malformed JSON request"));
    EXPECT_EQ(raw("[1]"), error("JSON root is not an object"));
    // The first request_id counts, and -1 counts as absent.
    EXPECT_EQ(raw("{\"request_id\":-1,\"expression\":\"n\",\"path\":[{\"id\":\"n\"}]}").count("request_id"), 0u);
    EXPECT_EQ(raw("{\"request_id\":4,\"request_id\":5,\"expression\":\"n\",\"path\":[{\"id\":\"n\"}]}")["request_id"], 4);
}

TEST_F(Paused, PagesOfEveryKind) {
    // Page 2 with 3 items each starts at index 2 * 3 = 6, so one item is left of the seven.
    json list_page = {{"type", "list"},  {"scope", "global"},   {"page_index", 2}, {"page_size", 3},
                      {"total_items", 7}, {"ref_id", "ID"},     {"ref_type", "list"},
                      {"items", {{{"index", 6}, {"value", "7"}, {"type", "integer"}}}}};
    EXPECT_EQ(without_ref_id(page({id("seven")}, 2, 3)), list_page);
    list_page["page_index"] = 3;
    // error has to stand before items, and a new member goes to the end, so items is taken out and
    // put back after it.
    list_page.erase("items");
    list_page["error"] = "page_out_of_range";
    list_page["items"] = json::array();
    // Page 3 would start at index 9 of 7. The page index, size and total still come back, with an
    // empty list of items.
    EXPECT_EQ(without_ref_id(page({id("seven")}, 3, 3)), list_page);
    // Pages that no value can reach are out of range, without overflow.
    for (int64_t far : {int64_t{-1}, int64_t{1} << 62, INT64_MAX}) {
        // 2^62 times 3 does not fit 64 bits, so a start computed without care could wrap into the
        // list. The reply repeats the page number as it was sent.
        list_page["page_index"] = far;
        EXPECT_EQ(without_ref_id(page({id("seven")}, far, 3)), list_page) << far;
    }
    json empty = without_ref_id(page({id("empty")}, 0));
    EXPECT_EQ(empty["total_items"], 0);
    EXPECT_EQ(empty["items"], json::array());
    EXPECT_FALSE(empty.contains("error"));
    empty["page_index"] = 5;
    // An empty collection is no error on any of the pages asked here: page 5 differs from page 0
    // just in its page_index.
    EXPECT_EQ(without_ref_id(page({id("empty")}, 5)), empty);
    // Sizes: absent or below 1 give 10; above what fits a frame, the cap.
    auto sized = [&](const json& request) {
        json reply = ask(8, request);
        return reply.contains("e") ? reply["e"]["page_size"] : reply;
    };
    // Has no size, for the case where the field is absent; with_size adds one to a copy.
    const json base = {{"expression", "e"}, {"path", json(Steps{id("big")})}, {"page", 0}};
    auto with_size = [&](const json& size) {
        json request = base;
        request["size"] = size;
        return request;
    };
    EXPECT_EQ(sized(base), 10);
    EXPECT_EQ(sized(with_size(0)), 10);
    // A size given as text counts as absent, so the result is 10 and not 20.
    EXPECT_EQ(sized(with_size("20")), 10);
    // The size that comes back is the one used, 128, which a client has to multiply by to find
    // where a page starts.
    EXPECT_EQ(sized(with_size(1000000)), 128);

    // Bytes of a string, as the program's len and s[k] count them: the lone
    // first byte of the two-byte letter comes escaped (U+00C3 once parsed).
    json bytes = without_ref_id(page({id("s")}, 0));
    // h, two bytes for the accented letter, l, l and o make 6. The page counts them, though the
    // value node of the same string reports 0 items.
    EXPECT_EQ(bytes["total_items"], 6);
    ASSERT_EQ(bytes["items"].size(), 6u);
    EXPECT_EQ(bytes["items"][1], json({{"index", 1}, {"value", "\xc3\x83"}, {"type", "char"}}));
    EXPECT_EQ(bytes["items"][2]["value"], "\xc2\xa9");
    EXPECT_EQ(bytes["items"][5]["value"], "o");
    // The program stored len(s) and s[1] itself, so these two lines hold the debugger to the
    // language's own view of a string.
    EXPECT_EQ(get("slen", {id("slen")})["value"], "6");
    EXPECT_EQ(get("s1", {id("s1")})["value"], bytes["items"][1]["value"]);

    EXPECT_EQ(without_ref_id(page({id("p")}, 0)),
              json::parse(R"({"type":"struct","scope":"global","page_index":0,"page_size":10,"total_items":2,)"
                          R"("ref_id":"ID","ref_type":"struct","items":[)"
                          R"({"property":"x","value":"1","type":"integer","index":0},)"
                          R"({"property":"y","value":"2","type":"integer","index":1}]})"));
    // Public fields, then the private ones; the count agrees with the value node's.
    json fields = page({id("acc")}, 0);
    EXPECT_EQ(fields["type"], "instance");
    ASSERT_EQ(fields["total_items"], 3);
    ASSERT_EQ(fields["items"].size(), 3u);
    // The order of the two public fields is left open, so the names are compared as a set; what is
    // fixed is that the private balance comes after them, at index 2.
    std::set<std::string> names;
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(fields["items"][k]["index"], k);
        names.insert(fields["items"][k]["property"]);
    }
    EXPECT_EQ(names, (std::set<std::string>{"owner", "extra", "balance"}));
    EXPECT_EQ(fields["items"][2], json({{"property", "balance"}, {"value", "10"}, {"type", "integer"}, {"index", 2}}));

    json dims = page({id("grid")}, 1, 5);
    EXPECT_EQ(dims["dimensions"], json({3, 4}));
    // Page 1 of 5 starts at the flat index 5, which is grid[1][1], filled with 1 * 4 + 1 = 5.
    EXPECT_EQ(dims["items"][0], json({{"index", 5}, {"value", "5"}, {"type", "integer"}}));
    // A single index into the grid gives the integer 1 and not a row, so there is nothing to page.
    EXPECT_EQ(page({id("grid"), index(1)}, 0)["error"]["value"], "not_a_collection_at_path");

    json map_page = without_ref_id(page({id("m")}, 0));
    ASSERT_EQ(map_page["items"].size(), 2u);
    for (const json& item : map_page["items"]) {
        EXPECT_EQ(item["key"], "1");
        // Both keys read "1", and key_type is what tells them apart. The value names the entry
        // meant, so the check does not depend on the map's order.
        EXPECT_EQ(item["key_type"], item["value"] == "int" ? "integer" : "string");
        EXPECT_EQ(item["value_type"], "string");
        EXPECT_EQ(item["ref_type"], "string");
    }

    // The type in this error is that of the value found, here integer, and not the word error.
    EXPECT_EQ(page({id("n")}, 0), json::parse(R"({"request_id":9,"error":{"value":"not_a_collection_at_path",)"
                                               R"("type":"integer","scope":"unknown"}})"));
    // The field is called page in a request; page_index is its name in the reply and does not
    // stand in for it.
    EXPECT_EQ(ask(8, {{"request_id", 9}, {"expression", "e"}, {"path", json(Steps{id("seven")})}, {"page_index", 0}}),
              json::parse(R"({"request_id":9,"error":{"value":"missing or invalid 'expression', 'path', or 'page' field",)"
                          R"("type":"error","scope":"unknown"}})"));
    // A path that fails does so with the same message as under command 7.
    EXPECT_EQ(page({id("seven"), index(9)}, 0)["error"]["value"], "index 9 out of bounds for list of size 7");
}

TEST_F(Paused, NativeObjectPages) {
    auto names = [](const json& node) {
        std::vector<std::string> out;
        for (const json& item : node["items"]) out.push_back(item["property"]);
        return out;
    };
    // A size of 50 is below the cap of 128, so the 25 members come on one page.
    json all = page({id("sp")}, 0, 50);
    EXPECT_EQ(all["type"], "sprite");
    EXPECT_EQ(all["total_items"], 25);
    EXPECT_EQ(all["page_size"], 50);
    // Pages have an order and some names of their own: yoyo here is pingPong in the preview of
    // mixed.
    EXPECT_EQ(names(all), (std::vector<std::string>{"active", "x", "y", "pivotX", "pivotY", "angle", "spin", "frames",
                                                    "frame", "frameRate", "loop", "yoyo", "dir", "width", "height",
                                                    "isCollidable", "collider", "bodyType", "velocity",
                                                    "acceleration", "friction", "mass", "elasticity", "flipX",
                                                    "flipY"}));
    EXPECT_EQ(all["items"][16], json({{"property", "collider"}, {"value", "[1, 2, 8, 6]"}, {"type", "list"}, {"index", 16}}));
    EXPECT_EQ(all["items"][18], json({{"property", "velocity"}, {"value", "nil"}, {"type", "nil"}, {"index", 18}}));
    // The second ten of the same order: index 10 is loop and index 19 is acceleration.
    json second = page({id("sp")}, 1, 10);
    ASSERT_EQ(second["items"].size(), 10u);
    EXPECT_EQ(second["items"][0]["property"], "loop");
    EXPECT_EQ(second["items"][9]["property"], "acceleration");
    // The same slot that reads nil for sp, which never got a velocity; moving had its vx set to 5.
    EXPECT_EQ(page({id("moving")}, 0, 50)["items"][18]["value"], "[5, 0]");

    json map = page({id("gm")}, 0, 20);
    EXPECT_EQ(map["total_items"], 15);
    EXPECT_EQ(names(map), (std::vector<std::string>{"x", "y", "width", "height", "cellCount", "tileWidth", "tileHeight",
                                                    "elasticity", "bouncy", "wrapX", "wrapY", "emptyTile", "tileset",
                                                    "solids", "platforms"}));
    // A page shows the list as a count, while the path gm.solidsList gives its items, [1,2].
    EXPECT_EQ(map["items"][13], json({{"property", "solids"}, {"value", "[2 items]"}, {"type", "list"}, {"index", 13}}));
    EXPECT_EQ(map["items"][14], json({{"property", "platforms"}, {"value", "nil"}, {"type", "nil"}, {"index", 14}}));

    json scene = page({id("sc")}, 0, 20);
    EXPECT_EQ(scene["total_items"], 16);
    EXPECT_EQ(names(scene), (std::vector<std::string>{"cameraX", "cameraY", "follow", "cameraModeX", "cameraModeY",
                                                      "boundsMinX", "boundsMinY", "boundsMaxX", "boundsMaxY",
                                                      "useBounds", "gravity", "iters", "cullLeft", "cullTop",
                                                      "cullRight", "cullBottom"}));
    EXPECT_EQ(scene["items"][10], json({{"property", "gravity"}, {"value", "9.5"}, {"type", "float"}, {"index", 10}}));
    // iters is the name on a page for what a path reaches as solverIterations, with the same value
    // 3.
    EXPECT_EQ(scene["items"][11], json({{"property", "iters"}, {"value", "3"}, {"type", "integer"}, {"index", 11}}));

    // velocity can be paged like a list, but it has no ref_id or ref_type in the reply, unlike a
    // list of the program.
    EXPECT_EQ(page({id("moving"), member("velocity")}, 0),
              json::parse(R"({"type":"list","scope":"global","page_index":0,"page_size":10,"total_items":2,"items":[)"
                          R"({"index":0,"value":"5","type":"float"},{"index":1,"value":"0","type":"float"}]})"));
    // A nil member gives an empty page of type nil, not the not_a_collection_at_path error that a
    // plain integer gets.
    EXPECT_EQ(page({id("sp"), member("velocity")}, 0),
              json::parse(R"({"type":"nil","scope":"global","page_index":0,"page_size":10,"total_items":0,"items":[]})"));
    // Page 1 of 3 starts at index 3, the last of [1, 2, 8, 6].
    EXPECT_EQ(page({id("sp"), member("collider")}, 1, 3)["items"],
              json::parse(R"([{"index":3,"value":"6","type":"integer"}])"));
}

TEST_F(Paused, HundredThousandItemListPagedToItsEnd) {
    const int size = 128;
    // Rounded up to 782 pages: 781 full ones hold 99968 items and the last holds the other 32.
    const int pages = (100000 + size - 1) / size;
    int checked = 0;
    for (int number = 0; number < pages; ++number) {
        const json node = page({id("big")}, number, size);
        ASSERT_EQ(node["total_items"], 100000);
        ASSERT_EQ(node["page_size"], size);
        const json& items = node["items"];
        ASSERT_EQ(items.size(), static_cast<size_t>(std::min(size, 100000 - number * size))) << number;
        for (const json& item : items) {
            // The pages before this one were full, so checked % size is the position within the
            // page. Item k of the list has the value k, so one number checks both index and value.
            const int at = number * size + checked % size;
            ASSERT_EQ(item.size(), 3u);
            ASSERT_EQ(item["index"].get<int>(), at);
            // get_ref reads the string in place, without a copy for each of the 100000 items.
            ASSERT_EQ(item["value"].get_ref<const std::string&>(), std::to_string(at));
            ASSERT_EQ(item["type"].get_ref<const std::string&>(), "integer");
            ++checked;
        }
    }
    EXPECT_EQ(checked, 100000);
    // pages is one past the last page number, so this is the first page out of range.
    EXPECT_EQ(page({id("big")}, pages, size)["error"], "page_out_of_range");
}

TEST_F(Paused, TenThousandEntryMapPagedToItsEnd) {
    // A set, so that a key delivered twice shows up as a size below the count of items.
    std::set<int> keys;
    int64_t next_index = 0;
    for (int number = 0;; ++number) {
        json node = page({id("bigmap")}, number, 128);
        // 10000 entries were added and key 5 was removed again.
        ASSERT_EQ(node["total_items"], 9999);
        // The loop has no other regular end. Pages 0 to 77 are full, page 78 holds the last 15
        // entries and page 79 reports the error.
        if (node.contains("error")) break;
        for (const json& item : node["items"]) {
            // The index runs on from page to page without a gap, so it counts live entries; the
            // removed key takes up no number.
            ASSERT_EQ(item["index"], next_index++);
            const int key = std::stoi(item["key"].get<std::string>());
            ASSERT_EQ(item["key_type"], "integer");
            // Entries come in an order the test does not assume, so each value is checked against
            // its own key, k * 2.
            ASSERT_EQ(item["value"], std::to_string(key * 2));
            keys.insert(key);
        }
    }
    EXPECT_EQ(next_index, 9999);
    EXPECT_EQ(keys.size(), 9999u);
    EXPECT_EQ(keys.count(5), 0u);
}

TEST_F(Paused, TextsAreValidJsonCutOnCharacters) {
    std::string raw;
    json node = ask(7, {{"request_id", 1}, {"expression", "long"}, {"path", json(Steps{id("long")})}}, &raw)["long"];
    std::string expected;
    // The variable holds 600 letters of two bytes, 1200 in all, so its value has to be cut.
    for (int k = 0; k < 511; ++k) expected += "\xc3\xa9";
    EXPECT_EQ(node["value"], expected);  // 1022 bytes: the next character would pass 1023
    // A byte that is no UTF-8 character is written as its escape.
    ask(7, {{"request_id", 1}, {"expression", "broken"}, {"path", json(Steps{id("broken")})}}, &raw);
    // Looked for in the raw reply, because a parser turns the escape into a character and the
    // difference would be gone.
    EXPECT_NE(raw.find("\"value\":\"\\u00c3\""), std::string::npos) << raw;
    // A page of long texts fits a frame: its texts are cut to share it.
    json fat = page({id("fat")}, 0, 128);
    ASSERT_EQ(fat["items"].size(), 128u);
    for (const json& item : fat["items"]) {
        const std::string text = item["value"];
        // Each text has to be a prefix of the long one; its even length then shows that no
        // two-byte letter was split.
        EXPECT_EQ(expected.compare(0, text.size(), text), 0);
        EXPECT_EQ(text.size() % 2, 0u);
    }
}

TEST_F(Paused, ReplyPastTheFrameLimitIsDroppedAndTheSessionGoesOn) {
    // The expression becomes a key of the reply. At 16300 characters the requests still stay under
    // 16384 bytes, but the replies, with a node around the same text, do not.
    const std::string expression(16300, 'x');
    // Two steps are needed here: with one, the reply would be keyed by the short name seven and
    // would fit.
    peer_->send(7, json({{"request_id", 1}, {"expression", expression}, {"path", json(Steps{id("seven"), index(0)})}}).dump());
    peer_->send(8, json({{"request_id", 1}, {"expression", expression}, {"path", json(Steps{id("seven")})}, {"page", 0}}).dump());
    // The first frame to arrive must answer request 2. A reply to either of the two above would be
    // read here and fail the check of the id.
    json after = get("n", {id("n")}, 2);
    EXPECT_EQ(after, global("42", "integer", 0));
}

// The receiver of a method, watched as `this`; in a plain function the name
// stays unknown.
TEST(ReceiverWatch, ThisInAMethodIsItsReceiverWithFieldsAndPages) {
    const char* program =
        "class Ball\n"
        "  def init(x)\n"
        "    this.x = x;\n"
        "    this.name = \"b\";\n"
        "  end\n"
        "  def move(d)\n"
        "    var nx = this.x + d;\n"
        "    return nx;\n"
        "  end\n"
        "end\n"
        "func plain()\n"
        "  return 1;\n"
        "end\n"
        "var b = Ball(3);\n"
        "println(b.move(2));\n"
        "println(plain());\n";
    IdePeer peer(Files{{"main.kvo", program}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start({"SDL_VIDEODRIVER=dummy"}));
    ASSERT_EQ(peer.next().type, 5);
    peer.send(1, at("main.kvo", 8));
    peer.send(1, at("main.kvo", 12));
    peer.send(3);
    ASSERT_EQ(peer.next(60000).type, 1);
    const auto ask = [&peer](int type, const json& request) {
        peer.send(type, request.dump());
        const Frame f = peer.next();
        EXPECT_EQ(f.type, type) << f.body;
        // With false the parser gives a discarded value for a bad text and does not throw.
        return json::parse(f.body, nullptr, false);
    };
    // Taking a vector makes the path an array even for one step, which a braced json would merge
    // into the step itself.
    const auto path = [](std::vector<json> steps) { return json(steps); };
    json self = ask(7, {{"request_id", 1}, {"expression", "this"}, {"path", path({{{"id", "this"}}})}})["this"];
    EXPECT_EQ(self["value"], "<Ball>") << self.dump();
    EXPECT_EQ(self["type"], "instance");
    // The receiver belongs to the paused call, so it is reported as local although the same object
    // is also the global b.
    EXPECT_EQ(self["scope"], "local");
    EXPECT_EQ(self["total_items"], 2);
    json x = ask(7, {{"request_id", 2}, {"expression", "this.x"}, {"path", path({{{"id", "this"}}, {{"member", "x"}}})}});
    // nx is already 5 at this point; the field keeps the 3 given to init, as move does not write
    // it.
    EXPECT_EQ(x["this.x"]["value"], "3") << x.dump();
    json fields = ask(8, {{"request_id", 3}, {"expression", "e"}, {"path", path({{{"id", "this"}}})}, {"page", 0}, {"size", 10}})["e"];
    ASSERT_EQ(fields["items"].size(), 2u) << fields.dump();
    std::set<std::string> names;
    for (const json& item : fields["items"]) names.insert(item["property"]);
    EXPECT_EQ(names, (std::set<std::string>{"x", "name"}));

    // move returns and the program goes on to the breakpoint in plain.
    peer.send(3);
    ASSERT_EQ(peer.next(60000).type, 1);
    // The global b still holds the Ball, but this belongs to a method's own call, so here the name
    // is unknown like any other.
    EXPECT_EQ(ask(7, {{"request_id", 4}, {"expression", "this"}, {"path", path({{{"id", "this"}}})}}),
              json::parse(R"({"request_id":4,"this":{"value":"base variable 'this' not found",)"
                          R"("type":"variable_not_found","scope":"unknown"}})"));
    peer.send(2, at("main.kvo", 8));
    peer.send(2, at("main.kvo", 12));
    peer.send(3);
    EXPECT_EQ(peer.finish().exit_code, 0);
}

}  // namespace
