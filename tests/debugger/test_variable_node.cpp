// The variable node and the native objects that a subsystem describes to the
// debugger, run in process on the command executor.
#include "core/object.h"
#include "core/subsystem.h"
#include "core/table.h"
#include "core/vm.h"
#include "debugger/debugger.h"
#include "debugger/debugger_variables.h"
#include "json/json_tree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// Replies land here as type and body. The tests of this file share the list, so SetUp and ask
// empty it first.
std::vector<std::pair<int, std::string>> sent;
void sink(uint8_t type, const std::string& text) { sent.emplace_back(type, text); }

// Builds a frame as it travels: one byte of type, four bytes of body length with the lowest first,
// then the body. A body of 300 bytes (0x12C) gets the length bytes 2C 01 00 00.
std::string frame(int type, const std::string& body) {
    std::string f(5, '\0');
    f[0] = static_cast<char>(type);
    for (int i = 0; i < 4; ++i) f[1 + i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
    return f + body;
}

// Takes over the node and frees it, so a caller must not use it again. A null node gives the text
// "none", which no serialized object can equal.
std::string packed(json_value* node) {
    if (!node) return "none";
    const json_tree_options options{JSON_TREE_MODE_PACKED, JSON_TREE_OPT_ESCAPE_INVALID_UTF8, 0};
    std::string out(json_tree_measure(node, options), '\0');
    json_tree_serialize(out.data(), node, options);
    // The measured size may exceed the text written, so the result is cut at the first zero byte.
    out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
    json_tree_free(node);
    return out;
}

// A kind that no code of the debugger knows.
constexpr AbstractKind kGadget = static_cast<AbstractKind>(200);
struct Gadget {
    int32_t teeth;
    double spin;
    bool armed;
};

// Offers different fields by view: List gives span and mood, Member gives teeth and spin, and the
// remaining views add armed to those two. The differences show the tests which view answered a
// request.
void gadget_fields(const void* data, ObjectView view, ObjectFields* out) {
    const Gadget& g = *static_cast<const Gadget*>(data);
    if (view == ObjectView::List) {
        out->numbers("span", {1, 2.5}, false);
        out->text("mood", "calm");
        return;
    }
    out->integer("teeth", g.teeth);
    out->number("spin", g.spin);
    if (view != ObjectView::Member) out->boolean("armed", g.armed);
}

// The name here is what replies show, as type, as ref_type and inside the value <gadget>.
const SubsystemAbstractKind kGadgetKinds[] = {{kGadget, nullptr, "gadget", gadget_fields}};

// Registration takes a pointer, so the description is a static, built on the first call, that
// outlives each test.
const Subsystem& gadget_subsystem() {
    static const Subsystem s = [] {
        Subsystem d;
        d.name = "gadgets";
        d.kinds = kGadgetKinds;
        d.kind_count = 1;
        return d;
    }();
    return s;
}

class VariableNode : public ::testing::Test {
protected:
    void SetUp() override {
        sent.clear();
        clear_subsystems();
        register_subsystem(&gadget_subsystem());
        init_vm();
        // The tests keep new objects in plain local variables, which the collector cannot see as
        // roots, so it must not run between two allocations.
        vm.gc_enabled = false;
        debugger_test_begin(sink);
        // No debug file is read here; without this flag debug_variable_node gives no node.
        debug_info().loaded = true;
    }
    // One test ends the debugger itself, so this debugger_test_end may be the second in a row.
    void TearDown() override {
        debugger_test_end();
        free_vm();
        clear_subsystems();
    }
    static void global(const char* name, Value v) { table_set(&vm.globals, make_obj(copy_string(name)), v); }
    // The answer is in the list by the time debugger_test_frame returns, so it can be read at
    // once. One frame is expected; with none the caller gets a null json and the empty list is not
    // touched.
    json ask(int command, const json& request) {
        const std::string f = frame(command, request.dump());
        sent.clear();
        debugger_test_frame(reinterpret_cast<const uint8_t*>(f.data()), f.size());
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? json() : json::parse(sent.back().second);
    }
    // An address changes from run to run; a fixed text in its place lets whole nodes be compared.
    static json without_ref_id(json node) {
        if (node.contains("ref_id")) node["ref_id"] = "ID";
        return node;
    }
};

TEST_F(VariableNode, NodesOfGlobalsAndCommandSevenAgree) {
    global("n", make_int(42));
    const Value dims[] = {make_int(2), make_int(3)};
    global("grid", make_obj(new_array(2, dims)));
    ObjInstance* box = new_instance(new_class(copy_string("Box")));
    global("box", make_obj(box));
    global("", make_int(7));

    // Compared as raw text, which pins the order of the members and the packed form as well.
    EXPECT_EQ(packed(debug_variable_node("n")),
              R"({"n":{"value":"42","type":"integer","scope":"global","startOffset":0,"endOffset":0,"total_items":0}})");
    const json grid = json::parse(packed(debug_variable_node("grid")))["grid"];
    EXPECT_EQ(grid["dimensions"], json({2, 3}));
    EXPECT_EQ(grid["total_items"], 6);
    EXPECT_EQ(grid["ref_type"], "array");
    const json b = json::parse(packed(debug_variable_node("box")))["box"];
    EXPECT_EQ(b["value"], "<Box>");
    EXPECT_EQ(b["ref_type"], "instance");
    EXPECT_EQ(b["ref_id"].get<std::string>().rfind("0x", 0), 0u);
    EXPECT_EQ(packed(debug_variable_node("missing")), "none");
    // A null name is accepted and answered under the key unknown_var.
    EXPECT_EQ(packed(debug_variable_node(nullptr)),
              R"({"unknown_var":{"value":"7","type":"integer","scope":"global","startOffset":0,"endOffset":0,"total_items":0}})");

    // Command 7's one-element reply is the node with the request id before it.
    for (const char* name : {"n", "grid", "box"}) {
        SCOPED_TRACE(name);
        json reply = ask(7, {{"request_id", 4}, {"expression", name}, {"path", {{{"id", name}}}}});
        json node = json::parse(packed(debug_variable_node(name)));
        json expected = {{"request_id", 4}};
        // Members keep the order of insertion and are compared in it, so request_id has to go in
        // first.
        expected[name] = node[name];
        EXPECT_EQ(reply, expected);
    }

    // Two conditions each withhold the node: a cleared loaded flag and an ended debugger. The flag
    // is set back before the second check, so that it cannot be the cause of the second "none".
    debug_info().loaded = false;
    EXPECT_EQ(packed(debug_variable_node("n")), "none");
    debug_info().loaded = true;
    debugger_test_end();
    EXPECT_EQ(packed(debug_variable_node("n")), "none");
}

// A kind registered by a subsystem shows in every view without the debugger
// naming it: node, preview, page, members and the members a path ends on.
TEST_F(VariableNode, ANewObjectKindShowsThroughItsDescriptor) {
    Gadget g{12, 0.5, true};
    ObjAbstract* a = new_abstract(kGadget);
    a->data = &g;
    global("gad", make_obj(a));
    ObjList* list = new_list();
    global("gads", make_obj(list));
    list_append(list, make_obj(a));

    json node = without_ref_id(json::parse(packed(debug_variable_node("gad")))["gad"]);
    EXPECT_EQ(node, json::parse(R"({"value":"<gadget>","type":"gadget","scope":"global","startOffset":0,"endOffset":0,)"
                                R"("total_items":3,"ref_id":"ID","ref_type":"gadget"})"));
    EXPECT_EQ(json::parse(packed(debug_variable_node("gads")))["gads"]["value"],
              R"([{"teeth":12,"spin":0.5,"armed":true}])");

    json page = ask(8, {{"request_id", 1}, {"expression", "e"}, {"path", {{{"id", "gad"}}}}, {"page", 0}})["e"];
    EXPECT_EQ(page["type"], "gadget");
    EXPECT_EQ(page["items"], json::parse(R"([{"property":"teeth","value":"12","type":"integer","index":0},)"
                                         R"({"property":"spin","value":"0.5","type":"float","index":1},)"
                                         R"({"property":"armed","value":"true","type":"boolean","index":2}])"));
    // A member that is found is answered under the expression x, a failure under error; the lambda
    // gives the inner node of either.
    auto path = [&](const char* member) {
        json reply = ask(7, {{"expression", "x"}, {"path", {{{"id", "gad"}}, {{"member", member}}}}});
        return reply.contains("x") ? reply["x"] : reply["error"];
    };
    EXPECT_EQ(path("TEETH")["value"], "12");
    // Nodes and pages show armed, but the Member view leaves it out, so a path cannot reach it.
    EXPECT_EQ(path("armed")["value"], "member 'armed' not found in object of type 'gadget'");
    // span exists in the List view alone and is reached as the last step of a path; its node
    // carries no ref_id or ref_type.
    EXPECT_EQ(path("span"), json::parse(R"({"value":"[1, 2.5]","type":"list","scope":"global","startOffset":0,)"
                                        R"("endOffset":0,"total_items":2})"));
    EXPECT_EQ(path("mood")["value"], "calm");
    json span = ask(8, {{"request_id", 2}, {"expression", "e"}, {"path", {{{"id", "gad"}}, {{"member", "span"}}}},
                        {"page", 0}})["e"];
    EXPECT_EQ(span["items"][1], json({{"index", 1}, {"value", "2.5"}, {"type", "float"}}));
    // g lives on this function's stack, and TearDown frees the VM after it is gone, so the object
    // has to let go of it here.
    a->data = nullptr;
}

}  // namespace
