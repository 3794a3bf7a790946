/*
 * Checks the JSON module in both directions, from text to VM values and back. describe turns a
 * value into a compact string, so tables can compare parsed results, kind included, with plain
 * text. Written text is compared exactly, and much of it also goes through python3 -m json.tool as
 * a second opinion. Refusals are raised exceptions, compared by code and message. Further tests
 * fix the limits: nesting depth, values without a JSON form, and containers that contain
 * themselves.
 */
#include "module_calls.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

extern char** environ;

namespace {

// A compact text of a VM value that shows every kind: i1, f1.5, 's', nil,
// true, [..], {k:v} (map members in slot order).
std::string describe(Value v) {
    char buffer[64];
    if (is_int(v)) return std::snprintf(buffer, sizeof buffer, "i%d", as_int(v)), buffer;
    // 17 digits tell any two different doubles apart. The prefix is needed because 1.0 prints as
    // 1: f1 against i1.
    if (is_float(v)) return std::snprintf(buffer, sizeof buffer, "f%.17g", as_float(v)), buffer;
    if (is_nil(v)) return "nil";
    if (is_bool(v)) return as_bool(v) ? "true" : "false";
    if (is_string(v)) return "'" + text_of(v) + "'";
    if (is_list(v)) {
        std::string s = "[";
        ObjList* l = as<ObjList>(v);
        // Recurses without a check for loops, so a value that contains itself must not get here;
        // the tests of such values leave describe out of their messages.
        for (int32_t k = 0; k < l->count; ++k) s += (k ? "," : "") + describe(l->items[k]);
        return s + "]";
    }
    if (is_map(v)) {
        std::string s = "{";
        Table* t = &as<ObjMap>(v)->table;
        bool first = true;
        // Walks the raw slots, some of which may be empty. The first slot can be one of them, so a
        // flag, not k, decides about the comma.
        for (int32_t k = 0; k < t->capacity; ++k) {
            if (!entry_is_occupied(&t->entries[k])) continue;
            s += (first ? "" : ",") + describe(t->entries[k].key) + ":" + describe(t->entries[k].value);
            first = false;
        }
        return s + "}";
    }
    if (is_exception(v)) return "raised " + raised(v);
    return "?";
}

// True when python3 -m json.tool accepts every text (strict JSON). Texts
// without line breaks are checked in one run, one document per line.
bool python_accepts(const std::vector<std::string>& texts, bool one_per_line) {
    char path[] = "/tmp/kivo-json-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return false;
    std::string all;
    for (const std::string& t : texts) all += t + "\n";
    bool written = write(fd, all.data(), all.size()) == static_cast<ssize_t>(all.size());
    close(fd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>("-m"), const_cast<char*>("json.tool")};
    if (one_per_line) argv.push_back(const_cast<char*>("--json-lines"));
    argv.push_back(path);
    argv.push_back(nullptr);
    pid_t pid;
    // Stays -1 after a short write or a failed spawn, so both give false. A raw wait status of 0
    // means a normal exit with code 0.
    int status = -1;
    if (written && posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    unlink(path);
    return status == 0;
}

class JsonModuleTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        json = use("JSON");
    }
    Value parse(const std::string& text) { return call(json, "parse", {str(text)}); }
    std::string stringify(Value v) { return text_of(call(json, "stringify", {v})); }
    std::string stringify(Value v, int indent) { return text_of(call(json, "stringify", {v, make_int(indent)})); }

    Value list_of(std::initializer_list<Value> items) {
        ObjList* list = new_list();
        // Kept before the appends, which may allocate while nothing else refers to the list yet.
        keep(make_obj(list));
        for (Value v : items) list_append(list, v);
        return make_obj(list);
    }
    Value map_of(Value key, Value value) {
        ObjMap* map = new_map();
        keep(make_obj(map));
        table_set(&map->table, key, value);
        return make_obj(map);
    }
    ObjModule* json = nullptr;
};

TEST_F(JsonModuleTest, ParseTable) {
    struct Case { std::string text; std::string expected; };
    // A number without fraction or exponent becomes a 32-bit int: 3000000000 - 4294967296 is
    // -1294967296. 1.0 and 2.5e3 become floats although they are whole. For a repeated name the
    // last value stays.
    const std::vector<Case> cases = {
        {"[null]", "[nil]"},
        {"3000000000", "i-1294967296"},
        {"-1", "i-1"},
        {"1", "i1"},
        {"1.0", "f1"},
        {"2.5e3", "f2500"},
        {"true", "true"},
        {" \"a\\tb\" ", "'a\tb'"},
        {"{\"a\":1,\"a\":2}", "{'a':i2}"},
        {"{\"x\":[1,{\"y\":false}]}", "{'x':[i1,{'y':false}]}"},
        {"[[],{}]", "[[],{}]"},
        {std::string("\"a\\u0000b\""), std::string("'a\0b'", 5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(parse(c.text)), c.expected) << c.text;
        release();
    }
    // Member names keep every byte, a NUL included.
    Value m = parse("{\"k\\u0000z\":1}");
    Value v;
    // The length of 3 keeps the NUL in the key; a name cut there would have been stored as "k" and
    // not be found.
    EXPECT_TRUE(table_get(&as<ObjMap>(m)->table, str(std::string("k\0z", 3)), &v));
}

TEST_F(JsonModuleTest, ParseErrors) {
    // null alone is valid JSON but is refused with its own message, while [null] in ParseTable
    // gives a list holding nil.
    EXPECT_EQ(raised(parse("null")), "ERR_INVALID_VALUE: JSON object could not be processed.");
    EXPECT_EQ(raised(parse("")), "ERR_INVALID_VALUE: Argument of parse() is an empty string.");
    for (const char* bad : {"[1,", "{'a':1}", "tru", "[1] x", "{\"a\" 1}", "// c\n1"})
        EXPECT_EQ(raised(parse(bad)), "ERR_INVALID_VALUE: String is not valid JSON.") << bad;
    EXPECT_EQ(raised(call(json, "parse", {make_int(5)})), "ERR_TYPE_MISMATCH: Argument of parse() must be a string.");
    EXPECT_EQ(raised(call(json, "parse")), "ERR_INVALID_ARG_NUMBER: parse() expects 1 argument, got 0.");
}

TEST_F(JsonModuleTest, DeepDocumentsAreBoundedNotFatal) {
    // nested(2) is [[1]]. The loop below goes down through first items until it meets the 1, so it
    // counts the lists.
    auto nested = [](int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); };
    Value ok = parse(nested(1000));
    int depth = 0;
    for (Value v = ok; is_list(v); v = as<ObjList>(v)->items[0]) ++depth;
    EXPECT_EQ(depth, 1000);
    EXPECT_EQ(raised(parse(nested(1001))), "ERR_INVALID_VALUE: JSON text nests deeper than 1000 levels.");
    // Far beyond the limit the answer must be the same error, not an exhausted call stack.
    EXPECT_EQ(raised(parse(nested(200000))), "ERR_INVALID_VALUE: JSON text nests deeper than 1000 levels.");
}

TEST_F(JsonModuleTest, StringifyTable) {
    struct Case { Value value; std::string expected; };
    // Whole floats lose their fraction (2.0 gives 2) and -0.0 its sign; NaN, which JSON cannot
    // express, becomes null. Strings end at their first NUL, and keys that are not strings are
    // written as quoted text.
    const std::vector<Case> cases = {
        {make_float(2.0), "2"},
        {make_float(-0.0), "0"},
        {make_float(1e9), "1000000000"},
        {make_float(2.5), "2.5"},
        {make_float(123456789.5), "123456789.5"},
        {make_float(1e20), "1e+20"},
        {make_float(0.1), "0.1"},
        {make_float(std::nan("")), "null"},
        {make_int(-7), "-7"},
        {NIL_VAL, "null"},
        {TRUE_VAL, "true"},
        {str("tab\there \"q\" \x01"), "\"tab\\there \\\"q\\\" \\u0001\""},
        {str(std::string("cut\0off", 7)), "\"cut\""},
        {keep(make_obj(new_map())), "{}"},
        {list_of({}), "[]"},
        {list_of({make_int(1), str("a"), NIL_VAL, FALSE_VAL}), "[1, \"a\", null, false]"},
        {map_of(make_int(1), make_int(2)), "{\"1\": 2}"},
        {map_of(NIL_VAL, TRUE_VAL), "{\"null\": true}"},
        {map_of(FALSE_VAL, list_of({})), "{\"false\": []}"},
    };
    std::vector<std::string> texts;
    for (const Case& c : cases) {
        texts.push_back(stringify(c.value));
        EXPECT_EQ(texts.back(), c.expected) << describe(c.value);
    }
    // None of these texts contains a raw line break, so one Python run can take them all, one per
    // line.
    EXPECT_TRUE(python_accepts(texts, true));
    EXPECT_EQ(stringify(keep(make_obj(new_map())), 2), "{}");
    EXPECT_EQ(stringify(list_of({}), 2), "[]");
}

TEST_F(JsonModuleTest, StringifyLayouts) {
    Value doc = map_of(str("k"), list_of({make_int(1), map_of(str("x"), make_float(0.5))}));
    const std::string single = stringify(doc);
    // 0 is not the same as no indent: it breaks lines without indenting them, while leaving it out
    // gives a single line.
    const std::string flat = stringify(doc, 0);
    const std::string indented = stringify(doc, 2);
    EXPECT_EQ(single, "{\"k\": [1, {\"x\": 0.5}]}");
    EXPECT_EQ(flat, "{\n\"k\": [\n1,\n{\n\"x\": 0.5\n}\n]\n}");
    EXPECT_EQ(indented, "{\n  \"k\": [\n    1,\n    {\n      \"x\": 0.5\n    }\n  ]\n}");
    for (const std::string& text : {single, flat, indented}) EXPECT_TRUE(python_accepts({text}, false)) << text;
    // What stringify writes, parse reads back.
    EXPECT_EQ(describe(call(json, "parse", {str(indented)})), describe(doc));
}

TEST_F(JsonModuleTest, ValuesWithoutAJsonForm) {
    const std::string refused = "ERR_INVALID_VALUE: Object is not serializable to JSON.";
    Value dims[1] = {make_int(2)};
    ObjClass* klass = new_class(as_string(str("Point")));
    keep(make_obj(klass));
    Value instance = keep(make_obj(new_instance(klass)));
    // An array, an instance, a float as a map key, an instance two levels down and a module: one
    // part without a JSON form refuses the whole value.
    for (Value v : {keep(make_obj(new_array(1, dims))), instance, map_of(make_float(1.5), make_int(1)),
                    map_of(str("a"), list_of({instance})), make_obj(json)})
        EXPECT_EQ(raised(call(json, "stringify", {v})), refused) << describe(v);

    // A list or map inside itself, directly or through others.
    Value self = list_of({make_int(1)});
    list_append(as<ObjList>(self), self);
    EXPECT_EQ(raised(call(json, "stringify", {self})), refused);
    Value outer = list_of({});
    Value inner = map_of(str("back"), outer);
    list_append(as<ObjList>(outer), inner);
    EXPECT_EQ(raised(call(json, "stringify", {inner})), refused);
    // The same list twice is no loop.
    Value shared = list_of({make_int(1)});
    // A container counts as a loop while it is still being written; the first [1] is finished when
    // the second begins.
    EXPECT_EQ(stringify(list_of({shared, shared})), "[[1], [1]]");

    EXPECT_EQ(raised(call(json, "stringify", {make_int(1), str("2")})),
              "ERR_TYPE_MISMATCH: Argument 2 of stringify() (indent) must be an integer.");
    EXPECT_EQ(raised(call(json, "stringify")), "ERR_INVALID_ARG_NUMBER: stringify() expects 1 or 2 arguments, got 0.");
}

TEST_F(JsonModuleTest, DeepListsStringifyWithoutRecursion) {
    Value root = list_of({});
    ObjList* at = as<ObjList>(root);
    // Built with collection off: under the stress switch each list would
    // otherwise mark the whole chain again.
    vm.gc_enabled = false;
    for (int k = 0; k < 100000; ++k) {
        ObjList* next = new_list();
        list_append(at, make_obj(next));
        at = next;
    }
    vm.gc_enabled = true;
    std::string text = stringify(root);
    // The root and 100000 more make 100001 lists, each with one [ and one ], so 200002 characters.
    // The limit of 1000 levels in parse does not apply to stringify.
    EXPECT_EQ(text.size(), 2u * 100001);
    EXPECT_EQ(text.substr(0, 3), "[[[");
}

}  // namespace
