/*
 * Builds, parses, edits and frees JSON trees through the json_tree functions and checks the exact
 * text they write. Text comes from render, which measures, serializes and checks the terminator;
 * packed is the same with the tightest layout. Tree holds a root and frees it at scope end, and
 * nodes pushed under that root go with it. The layout tests fix spacing and line breaks, the
 * writer tests escapes and numbers, and the builder tests ownership, refusals and depth. The last
 * test hands the written text to Python's JSON parser as an independent judge.
 */
#include "json/json_tree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; the last test passes it on so that the child gets
// the same environment.
extern char** environ;

namespace {

// Serializes into a buffer of exactly the measured size, so that writing past
// the measure is caught by the address sanitizer.
std::string render(json_value* v, json_tree_options o) {
    const size_t need = json_tree_measure(v, o);
    // The fill has no zero byte, so if the serializer forgets the terminator, strnlen runs to the
    // full size and the check below fails.
    std::vector<char> buf(need, 'X');
    json_tree_serialize(buf.data(), v, o);
    const size_t len = strnlen(buf.data(), need);
    EXPECT_LT(len, need) << "no terminating NUL inside the measured size";
    return std::string(buf.data(), len);
}

std::string packed(json_value* v) { return render(v, {JSON_TREE_MODE_PACKED, 0, 0}); }

// A fatal assertion needs a void function and leaves only this helper, not the test that called
// it. A successful push returns the very node it was given.
void push(json_value* obj, const char* name, json_value* v) {
    ASSERT_EQ(json_tree_object_push(obj, name, strlen(name), v), v);
}

// {"a": 1, "b": [1, 2]}
json_value* example_map() {
    json_value* m = json_tree_object_new(2);
    // The list starts with no slots, so its pushes have to make room, while the object already has
    // the two it needs.
    json_value* list = json_tree_array_new(0);
    json_tree_array_push(list, json_tree_integer_new(1));
    json_tree_array_push(list, json_tree_integer_new(2));
    push(m, "a", json_tree_integer_new(1));
    push(m, "b", list);
    return m;
}

// Frees the whole tree at scope end, also when a failed ASSERT leaves the test early. Copying is
// barred because two owners would free the same root twice.
struct Tree {
    json_value* v;
    explicit Tree(json_value* root) : v(root) {}
    ~Tree() { json_tree_free(v); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
};

// The caller owns the returned root. A text the parser refuses is recorded as a failure with the
// parser's own message.
json_value* parse(const std::string& text) {
    json_settings s = json_tree_parse_settings();
    char error[json_error_max] = {};
    json_value* v = json_parse_ex(&s, text.data(), text.size(), error);
    EXPECT_NE(v, nullptr) << error;
    return v;
}

TEST(JsonTreeLayout, ExampleMapInEveryLayout) {
    struct Case {
        int mode, opts, indent;
        const char* want;
    };
    // The wanted texts show what each option bit does. On one line (mode 1), 4 drops the spaces
    // inside brackets, 8 the one after commas and 16 the one after colons; 2 and 32 change
    // nothing. Over several lines (mode 0), 2 ends lines with CR LF and 32 indents with tabs, with
    // indent as the count per level, so indent 2 puts two tabs before "a" and four before the
    // list's numbers. A negative indent acts like 0: line breaks stay, indentation goes.
    const Case cases[] = {
        {1, 4, 4, R"({"a": 1, "b": [1, 2]})"},
        {1, 0, 3, R"({ "a": 1, "b": [ 1, 2 ] })"},
        {1, 8, 0, R"({ "a": 1,"b": [ 1,2 ] })"},
        {1, 16, 0, R"({ "a":1, "b":[ 1, 2 ] })"},
        {1, 2 | 32, 4, R"({ "a": 1, "b": [ 1, 2 ] })"},
        {1, 4 | 8 | 16, 0, R"({"a":1,"b":[1,2]})"},
        {2, 0, 4, R"({"a":1,"b":[1,2]})"},
        {2, 2 | 4 | 8 | 16 | 32, 4, R"({"a":1,"b":[1,2]})"},
        {0, 4, 2, "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ]\n}"},
        {0, 0, 2, "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ]\n}"},
        {0, 8, 2, "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ]\n}"},
        {0, 16, 1, "{\n \"a\":1,\n \"b\":[\n  1,\n  2\n ]\n}"},
        {0, 2, 1, "{\r\n \"a\": 1,\r\n \"b\": [\r\n  1,\r\n  2\r\n ]\r\n}"},
        {0, 32, 1, "{\n\t\"a\": 1,\n\t\"b\": [\n\t\t1,\n\t\t2\n\t]\n}"},
        {0, 32 | 2, 2, "{\r\n\t\t\"a\": 1,\r\n\t\t\"b\": [\r\n\t\t\t\t1,\r\n\t\t\t\t2\r\n\t\t]\r\n}"},
        {0, 0, 0, "{\n\"a\": 1,\n\"b\": [\n1,\n2\n]\n}"},
        {0, 0, -3, "{\n\"a\": 1,\n\"b\": [\n1,\n2\n]\n}"},
    };
    Tree t(example_map());
    for (const Case& c : cases) {
        json_tree_options o{c.mode, c.opts, c.indent};
        EXPECT_EQ(render(t.v, o), c.want) << "mode " << c.mode << " opts " << c.opts << " indent " << c.indent;
        // Walk cursors are back at 0: a second run writes the same text.
        EXPECT_EQ(render(t.v, o), c.want);
    }
}

TEST(JsonTreeLayout, EmptyContainersAreBareInEveryMode) {
    Tree obj(json_tree_object_new(3));  // spare slots are not members
    Tree arr(json_tree_array_new(0));
    Tree nested(json_tree_object_new(0));
    push(nested.v, "x", json_tree_object_new(0));
    push(nested.v, "y", json_tree_array_new(5));
    for (int mode = 0; mode <= 2; ++mode) {
        for (int opts : {0, 2 | 4 | 8 | 16 | 32}) {
            json_tree_options o{mode, opts, 4};
            EXPECT_EQ(render(obj.v, o), "{}");
            EXPECT_EQ(render(arr.v, o), "[]");
        }
    }
    // The outer object still gets its line breaks or inner spaces; only the empty members stay
    // bare.
    EXPECT_EQ(render(nested.v, {0, 0, 2}), "{\n  \"x\": {},\n  \"y\": []\n}");
    EXPECT_EQ(render(nested.v, {1, 0, 2}), R"({ "x": {}, "y": [] })");
}

TEST(JsonTreeWriter, StringsAndNamesAreEscaped) {
    Tree t(json_tree_array_new(0));
    json_tree_array_push(t.v, json_tree_string_new("tab\tquote\"back\\ \b\f\n\r/"));
    json_tree_array_push(t.v, json_tree_string_new("\x01\x1f\x7f caf\xc3\xa9"));
    json_value* obj = json_tree_object_new(0);
    json_tree_array_push(t.v, obj);
    const char name[] = {'k', '\0', '"', 'z'};  // a name may hold any byte, NUL included
    // The array has no terminator of its own, so sizeof gives exactly 4; strlen would stop after
    // the k.
    ASSERT_NE(json_tree_object_push(obj, name, sizeof name, json_tree_string_new("")), nullptr);
    EXPECT_EQ(packed(t.v), "[\"tab\\tquote\\\"back\\\\ \\b\\f\\n\\r/\","
                           "\"\\u0001\\u001f\x7f caf\xc3\xa9\","
                           "{\"k\\u0000\\\"z\":\"\"}]");
}

TEST(JsonTreeWriter, StringConstructorCopiesUpToNul) {
    char text[] = "abc\0def";
    Tree t(json_tree_string_new(text));
    // Changing the source after the call must not show in the node, which proves that it holds its
    // own copy.
    text[0] = 'X';
    EXPECT_EQ(t.v->u.string.length, 3u);
    EXPECT_EQ(packed(t.v), "\"abc\"");
}

TEST(JsonTreeWriter, InvalidUtf8IsEscapedOnlyWhenAsked) {
    // Valid characters of 2, 3 and 4 bytes pass; a lone continuation byte, a
    // cut sequence, an overlong form, a surrogate and a Latin-1 byte do not.
    const std::string text = "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80|\x80|\xe2\x82|\xc0\xaf|\xed\xa0\x80|\xe9";
    Tree t(json_tree_string_new_length(text.data(), text.size() + 1));  // the NUL too
    const json_tree_options utf8{JSON_TREE_MODE_PACKED, JSON_TREE_OPT_ESCAPE_INVALID_UTF8, 0};
    // Each rejected byte is escaped by itself as the code point of the same value, so the cut
    // sequence e2 82 turns into two escapes. A reader gets those characters back, not the original
    // bytes.
    EXPECT_EQ(render(t.v, utf8), "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80|\\u0080|\\u00e2\\u0082|\\u00c0\\u00af|"
                                 "\\u00ed\\u00a0\\u0080|\\u00e9\\u0000\"");
    // Without the option the bad bytes go out as they are, but the NUL is still escaped.
    EXPECT_EQ(packed(t.v), "\"" + text + "\\u0000\"");
    // These bytes would decode to U+110000, one past the last code point, 10FFFF; length 0 means
    // no valid character starts here.
    EXPECT_EQ(json_tree_utf8_length(reinterpret_cast<const unsigned char*>("\xf4\x90\x80\x80"), 4), 0u);
}

TEST(JsonTreeWriter, NumberForms) {
    struct Case {
        double d;
        const char* want;
    };
    // Whole values keep ".0" or an exponent, so they don't read back as integers, and negative
    // zero keeps its sign. The digits grow only as needed to read back exactly: 1/3 takes 16 and
    // 0.1 + 0.2 takes 17, while the smallest denormal is written with 15 although fewer would do.
    // JSON has no form for NaN or infinity, hence null.
    const Case doubles[] = {
        {2.5, "2.5"},
        {100000.0, "100000.0"},
        {1e20, "1e+20"},
        {3.14159265, "3.14159265"},
        {123456789.5, "123456789.5"},
        {0.1, "0.1"},
        {-0.0, "-0.0"},
        {-7.0, "-7.0"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {5e-324, "4.94065645841247e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {NAN, "null"},
        {INFINITY, "null"},
        {-INFINITY, "null"},
    };
    for (const Case& c : doubles) {
        Tree t(json_tree_double_new(c.d));
        EXPECT_EQ(packed(t.v), c.want) << c.want;
    }
    // INT64_MIN is the edge case: its magnitude, 9223372036854775808, does not fit in int64_t, so
    // a writer cannot simply negate it.
    const std::pair<int64_t, const char*> ints[] = {
        {0, "0"}, {-1, "-1"}, {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"}};
    for (const auto& [i, want] : ints) {
        Tree t(json_tree_integer_new(i));
        EXPECT_EQ(packed(t.v), want);
    }
    Tree b(json_tree_array_new(0));
    json_tree_array_push(b.v, json_tree_boolean_new(true));
    json_tree_array_push(b.v, json_tree_boolean_new(false));
    json_tree_array_push(b.v, json_tree_null_new());
    EXPECT_EQ(packed(b.v), "[true,false,null]");
}

TEST(JsonTreeWriter, DoublesReadBackToTheSameBits) {
    // The fixed seed makes a failing value come up again on the next run.
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns, not random values in a range, so that every exponent can turn up,
        // denormals included. About one in 2048 is NaN or infinity, which has no number form and
        // is passed over.
        uint64_t bits = rng();
        double d;
        memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        Tree t(json_tree_double_new(d));
        const std::string text = packed(t.v);
        double back = 0;
        auto res = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(res.ptr, text.data() + text.size()) << text;
        // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
        ASSERT_EQ(memcmp(&back, &d, sizeof d), 0) << text;
        // The longest form is a sign, 17 digits, a point and a three-digit exponent with its e and
        // sign: 1 + 17 + 1 + 5 = 24, as in -1.7976931348623157e+308.
        ASSERT_LE(text.size(), 24u) << text;
    }
}

TEST(JsonTreeBuilder, AdoptsAParsedTree) {
    Tree t(parse(R"({"name": "x\ty", "list": [1, 2.5, true, null], "inner": {"k": {}}})"));
    ASSERT_TRUE(json_tree_builderize(t.v));
    EXPECT_EQ(render(t.v, {1, 4, 4}), R"({"name": "x\ty", "list": [1, 2.5, true, null], "inner": {"k": {}}})");

    // Growing the parsed entry arrays moves them; the names must not stay behind.
    for (int i = 0; i < 20; ++i) {
        const std::string name = "n" + std::to_string(i);
        push(t.v, name.c_str(), json_tree_integer_new(i));
    }
    // The entry is looked up only now, since the pushes above may have moved the array it lies in.
    json_value* list = t.v->u.object.values[1].value;
    ASSERT_NE(json_tree_array_push(list, json_tree_string_new("more")), nullptr);
    json_value* inner = t.v->u.object.values[2].value;
    push(inner, "added", json_tree_boolean_new(false));  // adopted by the push
    const std::string text = packed(t.v);
    const std::string head = R"({"name":"x\ty","list":[1,2.5,true,null,"more"],"inner":{"k":{},"added":false},"n0":0,)";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_TRUE(text.ends_with(R"(,"n18":18,"n19":19})")) << text;
    // A builder node is left alone.
    EXPECT_TRUE(json_tree_builderize(t.v));
    EXPECT_EQ(packed(t.v), text);
}

TEST(JsonTreeBuilder, FreesAParsedTreeNeverAdopted) {
    json_value* v = parse(R"({"a": {"b": ["c", {"d": 1}]}, "e": "f"})");
    // Writing works on a parsed tree that was never passed to json_tree_builderize.
    EXPECT_EQ(packed(v), R"({"a":{"b":["c",{"d":1}]},"e":"f"})");
    json_tree_free(v);  // the leak checker sees whether the name blocks went
}

TEST(JsonTreeBuilder, RefusedPushesLeaveTheTreeAsItWas) {
    Tree t(example_map());
    json_value* list = t.v->u.object.values[1].value;
    const std::string before = packed(t.v);

    // A refused push leaves the value with the caller, so this node can be offered three times and
    // is still freed by its own Tree.
    Tree loose(json_tree_integer_new(9));
    EXPECT_EQ(json_tree_array_push(t.v, loose.v), nullptr);                // not an array
    EXPECT_EQ(json_tree_object_push(list, "x", 1, loose.v), nullptr);      // not an object
    EXPECT_EQ(json_tree_array_push(list, list->u.array.values[0]), nullptr);  // already owned
    EXPECT_EQ(json_tree_object_push(t.v, "b2", 2, list), nullptr);          // owned elsewhere
    EXPECT_EQ(json_tree_object_push(t.v, "me", 2, t.v), nullptr);           // itself
    // Accepting this would make a cycle, and a walk over the tree would never come to an end.
    EXPECT_EQ(json_tree_array_push(list, t.v), nullptr);                    // its own ancestor
    EXPECT_EQ(json_tree_array_push(list, nullptr), nullptr);
    EXPECT_EQ(json_tree_object_push(t.v, nullptr, 3, loose.v), nullptr);
    EXPECT_EQ(packed(t.v), before);
    EXPECT_EQ(loose.v->parent, nullptr);
}

TEST(JsonTreeBuilder, FreeingAMemberTakesItOutOfItsParent) {
    Tree t(json_tree_object_new(0));
    push(t.v, "a", json_tree_integer_new(1));
    json_value* mid = json_tree_array_new(0);
    push(t.v, "b", mid);
    json_tree_array_push(mid, json_tree_string_new("s"));
    push(t.v, "c", json_tree_integer_new(3));
    // The free has to unlink the node as well, or the Tree would free it a second time at scope
    // end. The later member moves up and the order stays.
    json_tree_free(mid);
    EXPECT_EQ(packed(t.v), R"({"a":1,"c":3})");
    push(t.v, "d", json_tree_null_new());  // takes the slot the removal freed
    EXPECT_EQ(packed(t.v), R"({"a":1,"c":3,"d":null})");
}

// One call per level would exhaust an ordinary stack at this depth, so building, measuring,
// writing and the final free in Tree all have to work without recursion.
TEST(JsonTreeBuilder, MillionLevelsWithoutRecursion) {
    // Arrays at even levels, objects with one member "k" at odd ones, 7 innermost.
    constexpr int depth = 1000000;
    Tree t(json_tree_array_new(1));
    json_value* cur = t.v;
    json_value* middle = nullptr;
    auto push_into = [](json_value* c, json_value* v) {
        return c->type == json_object ? json_tree_object_push(c, "k", 1, v) : json_tree_array_push(c, v);
    };
    for (int i = 1; i < depth; ++i) {
        json_value* next = (i % 2) ? json_tree_object_new(1) : json_tree_array_new(1);
        ASSERT_NE(next, nullptr);
        ASSERT_EQ(push_into(cur, next), next);
        // Level 999997 is odd and so an object, followed by an array and the innermost object with
        // the 7. That gives the short text checked at the end.
        if (i == depth - 3) middle = next;
        cur = next;
    }
    ASSERT_NE(push_into(cur, json_tree_integer_new(7)), nullptr);

    auto expected = [&](const char* arr_open, const char* arr_close, const char* obj_open, const char* obj_close) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) open += (i % 2) ? obj_open : arr_open;
        // Closing brackets run from the innermost level, 999999, back to 0, the reverse of the
        // opening ones.
        for (int i = depth; i-- > 0;) close += (i % 2) ? obj_close : arr_close;
        return open + "7" + close;
    };
    EXPECT_EQ(packed(t.v), expected("[", "]", "{\"k\":", "}"));
    EXPECT_EQ(render(t.v, {1, 0, 4}), expected("[ ", " ]", "{ \"k\": ", " }"));
    // A subtree is written on its own even though it has a parent.
    EXPECT_EQ(packed(middle), R"({"k":[{"k":7}]})");
}

TEST(JsonTreeWriter, MixedFixtureIsValidJson) {
    Tree t(json_tree_object_new(0));
    push(t.v, "text", json_tree_string_new("ctl \x01\x02\x1b\x1f tab\t nl\n q\" bs\\ utf8 \xe2\x82\xac"));
    push(t.v, "numbers", json_tree_array_new(0));
    json_value* nums = t.v->u.object.values[1].value;
    // The last two are written as null, so the list stays valid JSON.
    for (double d : {0.1, 1e20, -0.0, 123456789.5, 5e-324, (double)NAN, (double)INFINITY})
        json_tree_array_push(nums, json_tree_double_new(d));
    json_tree_array_push(nums, json_tree_integer_new(INT64_MIN));
    push(t.v, "empty", json_tree_object_new(0));
    push(t.v, "none", json_tree_array_new(0));
    json_value* deep = json_tree_object_new(0);
    push(t.v, "nest\x05", deep);
    push(deep, "flags", json_tree_array_new(0));
    json_tree_array_push(deep->u.object.values[0].value, json_tree_boolean_new(true));
    json_tree_array_push(deep->u.object.values[0].value, json_tree_null_new());

    char dir[] = "/tmp/kivo-json-XXXXXX";
    // mkdtemp overwrites the X's in place with the name it made, so dir must be a writable array
    // and the path is built only afterwards.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/out.json";
    const json_tree_options layouts[] = {{0, 0, 2}, {0, 2 | 32, 1}, {0, 0, -1}, {1, 0, 0}, {1, 4, 4}, {2, 0, 0}};
    bool skipped = false;
    for (const json_tree_options& o : layouts) {
        const std::string text = render(t.v, o);
        // The same file serves every layout; without O_TRUNC a shorter text would keep the tail of
        // the longer one before it.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
        close(fd);

        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Only the exit status counts, so the child's output and error text are discarded.
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"python3", "-m", "json.tool", path.c_str(), nullptr};
        pid_t pid;
        // The error number is the return value itself; errno is not consulted.
        int rc = posix_spawnp(&pid, "python3", &fa, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc == ENOENT) {
            skipped = true;
            break;
        }
        ASSERT_EQ(rc, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        // A missing program may be reported by the spawn call or, as POSIX also allows, by a child
        // that exits with 127. Both count as skipped.
        if (WEXITSTATUS(status) == 127) {
            skipped = true;
            break;
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << "rejected:\n" << text;
    }
    unlink(path.c_str());
    rmdir(dir);
    // GTEST_SKIP returns from the test, so the file and its directory are removed first.
    if (skipped) GTEST_SKIP() << "python3 not found; JSON validity not checked";
}

}  // namespace
