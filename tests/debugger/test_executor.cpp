// The command executor fed frames directly: what a frame does once received.
#include "core/object.h"
#include "core/vm.h"
#include "debugger/debugger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hands hand-built frames straight to the debugger's executor, with no pipe or peer, and checks
// what each one changes. The fixture opens a test session whose replies go through sink into this
// vector, while feed passes in the bytes that frame assembled. Effects are then read from the
// breakpoint count, the run state, the session flag and the collected replies. The vector outlives
// a single test, so SetUp must clear it before the session begins.
std::vector<std::pair<int, std::string>> sent;
void sink(uint8_t type, const std::string& text) { sent.emplace_back(type, text); }

// The length field is passed apart from the body, so that a test can announce a length that does
// not match the bytes that follow.
std::string frame(int type, const std::string& body, uint32_t length_field) {
    std::string f(5, '\0');
    f[0] = static_cast<char>(type);
    // The length goes out lowest byte first, whatever the host's byte order: 400 is 0x190 and
    // becomes 90 01 00 00.
    for (int i = 0; i < 4; ++i) f[1 + i] = static_cast<char>((length_field >> (8 * i)) & 0xFF);
    return f + body;
}
std::string frame(int type, const std::string& body = "") {
    return frame(type, body, static_cast<uint32_t>(body.size()));
}

class Executor : public ::testing::Test {
protected:
    void SetUp() override {
        sent.clear();
        debugger_test_begin(sink);
    }
    void TearDown() override { debugger_test_end(); }
    void feed(const std::string& f) {
        debugger_test_frame(reinterpret_cast<const uint8_t*>(f.data()), f.size());
    }
    // The line is text pasted without quotes, so that 0 or -4 can be sent as numbers. The file
    // must already be escaped for JSON, which is why callers write four backslashes for one.
    std::string bp(const std::string& file, const std::string& line) {
        return "{\"file\":\"" + file + "\",\"line\":" + line + "}";
    }
};

TEST_F(Executor, MalformedFramesAreIgnored) {
    // The explicit size is needed because the literal contains zero bytes, which would otherwise
    // end the string early.
    feed(std::string("\x01\x02\x00\x00", 4));               // shorter than a head
    // The body is valid and 25 bytes long, but 400 are announced: the frame is dropped whole
    // rather than read as far as it goes.
    feed(frame(1, bp("a.kvo", "3"), 400));                   // length beyond the message
    feed(frame(42, "{}"));                                   // unknown command
    feed(frame(1));                                          // add without a body
    feed(frame(1, "{\"file\":\"a.kvo\",\"line\": \"12\"}"));  // line as a string
    feed(frame(1, "{\"file\":\"\",\"line\":3}"));
    feed(frame(1, bp("a.kvo", "0")));
    feed(frame(1, bp("a.kvo", "-4")));
    feed(frame(1, "{\"line\":3}"));
    feed(frame(1, "{\"file\":\"a.kvo}"));
    feed(frame(1, "not json at all"));
    EXPECT_EQ(debugger_breakpoint_count(), 0u);
    // Bad frames get no error reply either, and the run state stays as the session began.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(debugger_run_state(), RUN_PAUSED);
    // Bytes after the announced length are ignored.
    feed(frame(1, bp("a.kvo", "3") + "garbage", static_cast<uint32_t>(bp("a.kvo", "3").size())));
    EXPECT_EQ(debugger_breakpoint_count(), 1u);
}

TEST_F(Executor, BreakpointsAddedOnceAndRemovedWithTheSameLimit) {
    feed(frame(1, bp("C:\\\\proj\\\\Code\\\\main.kvo", "12")));
    // The same file and line sent again must not make a second entry, or one removal would leave a
    // breakpoint behind.
    feed(frame(1, bp("C:\\\\proj\\\\Code\\\\main.kvo", "12")));
    EXPECT_EQ(debugger_breakpoint_count(), 1u);
    // A 300-character file text can be added and removed again.
    const std::string long_name = std::string(296, 'd') + ".kvo";
    feed(frame(1, bp(long_name, "5")));
    EXPECT_EQ(debugger_breakpoint_count(), 2u);
    feed(frame(2, bp(long_name, "0")));
    EXPECT_EQ(debugger_breakpoint_count(), 2u);
    feed(frame(2, bp(long_name, "5")));
    EXPECT_EQ(debugger_breakpoint_count(), 1u);
    // 511 characters is the limit, for both.
    const std::string too_long(512, 'x');
    // 512 characters are refused and 511 accepted. If add took longer texts than remove, such a
    // breakpoint could never be taken away again.
    feed(frame(1, bp(too_long, "5")));
    EXPECT_EQ(debugger_breakpoint_count(), 1u);
    const std::string longest(511, 'x');
    feed(frame(1, bp(longest, "5")));
    EXPECT_EQ(debugger_breakpoint_count(), 2u);
    feed(frame(2, bp(longest, "5")));
    EXPECT_EQ(debugger_breakpoint_count(), 1u);
}

TEST_F(Executor, RunStatesAndEndOfSession) {
    const std::pair<int, int> steps[] = {{3, RUN_RUNNING}, {4, RUN_STEP_OVER}, {5, RUN_STEP_INTO}, {6, RUN_STEP_OUT}};
    for (auto [command, run_state] : steps) {
        // These commands need no body, and text that is not even JSON does not stop them from
        // taking effect.
        feed(frame(command, "ignored"));
        EXPECT_EQ(debugger_run_state(), run_state);
    }
    feed(frame(9));
    EXPECT_FALSE(debugger_session_active());
    feed(frame(3));
    // The last step above was command 6, so its state remains: the continue sent after 9 is
    // dropped.
    EXPECT_EQ(debugger_run_state(), RUN_STEP_OUT);  // never executed
}

TEST_F(Executor, VariableRequestsGetNotFoundReplies) {
    feed(frame(7));
    // The id is a" after JSON unescaping, and the reply must escape the quote again. A request_id
    // of -1 is not echoed, while the 2 sent below is.
    feed(frame(7, "{\"request_id\":-1,\"expression\":\"a.b\",\"path\":[{\"id\":\"a\\\"\"},{\"member\":\"b\"}]}"));
    feed(frame(7, "[1,2]"));
    feed(frame(8, "{\"request_id\":2,\"expression\":\"x\",\"path\":[{\"id\":\"x\"}],\"page\":0,\"size\":10}"));
    // Each request gets exactly one reply, even the one without a body and the one that is an
    // array. The size must hold before the entries are indexed.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], std::make_pair(7, std::string("{\"error\":{\"value\":\"invalid request - missing data\","
                                                     "\"type\":\"error\",\"scope\":\"unknown\"}}")));
    // Past one element, not found is an ordinary error.
    EXPECT_EQ(sent[1].second, "{\"error\":{\"value\":\"base variable 'a\\\"' not found\",\"type\":\"error\","
                              "\"scope\":\"unknown\"}}");
    EXPECT_EQ(sent[2].first, 7);
    EXPECT_EQ(sent[3].first, 8);
    EXPECT_EQ(sent[3].second, "{\"request_id\":2,\"error\":{\"value\":\"base variable 'x' not found\",\"type\":\"error\","
                              "\"scope\":\"unknown\"}}");
}

TEST(DebuggerText, PositionIsEscapedJson) {
    EXPECT_EQ(debugger_position_json("C:\\p\\\"q\".kvo", 3), "{\"file\":\"C:\\\\p\\\\\\\"q\\\".kvo\",\"line\":3}");
    EXPECT_EQ(debugger_position_json("a\nb.kvo", 12), "{\"file\":\"a\\nb.kvo\",\"line\":12}");
}

// Parsing stops at the first character that is not a digit, so -3x gives -3, and a value too large
// for int is held at 2147483647. Zero and negative lines pass here, so refusing them is left to
// the add command.
TEST(DebuggerText, ExtractLineParsesLikeADecimalParse) {
    struct Case {
        const char* text;
        bool ok;
        int line;
    };
    const Case cases[] = {{"{\"line\": 12}", true, 12}, {"{\"line\":0}", true, 0},     {"{\"line\":\"12\"}", false, 0},
                          {"{\"line\":-3x}", true, -3}, {"{\"line\" 5}", false, 0},     {"{\"lines\":5}", false, 0},
                          {"{\"line\":99999999999}", true, 2147483647}};
    for (const Case& c : cases) {
        int line = 0;
        EXPECT_EQ(debugger_extract_line(c.text, &line), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(line, c.line) << c.text;
        }
    }
}

}  // namespace

// An instance's count in its value node and its pages agree: live fields,
// public then private, removed ones not counted.
TEST_F(Executor, InstanceCountsAgreeWithItsPages) {
    init_vm();
    // With collection off, objects that only C++ locals hold so far cannot be freed while the next
    // one is allocated.
    vm.gc_enabled = false;
    ObjInstance* object = new_instance(new_class(copy_string("Box")));
    table_set(&vm.globals, make_obj(copy_string("box")), make_obj(object));
    for (const char* name : {"a", "b", "c"}) table_set(&object->fields, make_obj(copy_string(name)), make_int(1));
    // Public a and c stay live and the private secret makes three. Counting the removed b as well
    // would give 4.
    table_delete(&object->fields, make_obj(copy_string("b")));
    table_set(private_field_table(object), make_obj(copy_string("secret")), make_int(7));
    debug_info().loaded = true;
    feed(frame(7, "{\"expression\":\"box\",\"path\":[{\"id\":\"box\"}]}"));
    feed(frame(8, "{\"expression\":\"box\",\"path\":[{\"id\":\"box\"}],\"page\":0}"));
    feed(frame(7, "{\"expression\":\"box.secret\",\"path\":[{\"id\":\"box\"},{\"member\":\"secret\"}]}"));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0].second.find("\"type\":\"instance\",\"scope\":\"global\",\"startOffset\":0,\"endOffset\":0,"
                                  "\"total_items\":3,"),
              std::string::npos)
        << sent[0].second;
    const std::string& page = sent[1].second;
    EXPECT_NE(page.find("\"total_items\":3,"), std::string::npos) << page;
    EXPECT_EQ(page.find("\"property\":\"b\""), std::string::npos) << page;
    // Indexes start at 0, so after the two public fields secret gets 2, and the closing brackets
    // show that it is the last entry.
    EXPECT_NE(page.find("{\"property\":\"secret\",\"value\":\"7\",\"type\":\"integer\",\"index\":2}]}}"),
              std::string::npos)
        << page;
    EXPECT_EQ(sent[2].second, "{\"box.secret\":{\"value\":\"7\",\"type\":\"integer\",\"scope\":\"global\",\"startOffset\":0,"
                              "\"endOffset\":0,\"total_items\":0}}");
    // The session ends before the VM it inspects is freed. TearDown calls debugger_test_end once
    // more afterwards, so that function must stand a second call.
    debugger_test_end();
    free_vm();
}
