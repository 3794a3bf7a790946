// kivo-mcp as its client sees it: raw lines on standard input, the answers on
// standard output, and what a fake IDE receives on the AI pipe.
#include "bridge_peers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>

using namespace bridge_test;
using Json = nlohmann::ordered_json;

namespace {

// This ping serves as a barrier. Sent after a line under test, its pong shows that the bridge has
// gone past that line, so silence can be checked without waiting for a timeout.
const char* const kPing = R"({"jsonrpc":"2.0","id":"sync","method":"ping"})";
const char* const kPong = R"({"jsonrpc":"2.0","id":"sync","result":{}})";
const char* const kNotOpen =
    "KIVO IDE is not open (or its AI connection is turned off). Ask the user to open KIVO IDE and try again.";
const char* const kStopped = "KIVO IDE stopped answering during the call (it may have been closed).";

// Every test gets its own temporary directory for the socket and the log, so tests share neither.
// No IDE listens on the socket unless the test sets one up.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    std::string PipePath() const { return dir_.path() + "/ide.sock"; }
    std::string LogPath() const { return dir_.path() + "/mcp.log"; }
    std::string LogText() const { return ReadFile(LogPath()); }

    std::unique_ptr<BridgeProcess> Start() {
        auto p = std::make_unique<BridgeProcess>(PipePath(), LogPath());
        // This has to be an EXPECT: the ASSERT macros return without a value, which does not
        // compile in a function that returns one.
        EXPECT_TRUE(p->started());
        return p;
    }

    // The id is pasted in as raw JSON, so a string id must bring its own quotes: "2" gives the
    // number 2, while "\"c1\"" gives the string c1. The tool name is quoted here but not escaped.
    static std::string ToolCall(const std::string& id, const std::string& tool) {
        return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":")" + tool +
               R"(","arguments":{}}})";
    }

    // The tool failure text of a reply line, or "" when it is not one.
    static std::string FailureText(const std::string& line) {
        // A line that is not JSON throws here and fails the test. Callers turn a missing reply
        // into "{}", which has no result and so gives "".
        Json j = Json::parse(line);
        if (!j.contains("result") || !j["result"].value("isError", false)) return "";
        return j["result"]["content"][0]["text"].get<std::string>();
    }

    TempDir dir_;
};

TEST_F(Bridge, AnswersEachKindOfLineAsTheProtocolSays) {
    struct Case {
        const char* line;
        const char* reply;  // nullptr: no answer at all
    };
    // Several inputs sit on an edge. 1e400 overflows a double and \xff cannot occur in UTF-8, so
    // both are parse errors rather than invalid requests. The long ids are the lowest signed
    // 64-bit value, the highest unsigned one, and 2^53 + 1, which would come back as
    // 9007199254740992 if it ever passed through a double.
    const Case cases[] = {
        {"not json", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {R"({"id":1,"method":"ping")", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {R"({"id":1e400,"method":"ping"})", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"{\"id\":1,\"method\":\"p\xffing\"}", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"[1,2]", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {"42", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"("ping")", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {"null", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        // Ids come back exactly as they came.
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"jsonrpc":"2.0","id":7,"result":{}})"},
        {R"({"id":-9223372036854775808,"method":"ping"})", R"({"jsonrpc":"2.0","id":-9223372036854775808,"result":{}})"},
        {R"({"id":18446744073709551615,"method":"ping"})", R"({"jsonrpc":"2.0","id":18446744073709551615,"result":{}})"},
        {R"({"id":9007199254740993,"method":"ping"})", R"({"jsonrpc":"2.0","id":9007199254740993,"result":{}})"},
        {R"({"id":"a\"b\u00e9","method":"ping"})", "{\"jsonrpc\":\"2.0\",\"id\":\"a\\\"b\xc3\xa9\",\"result\":{}}"},
        {R"({"id":null,"method":"ping"})", R"({"jsonrpc":"2.0","id":null,"result":{}})"},
        {R"({"id":"", "method":"Ping"})", R"({"jsonrpc":"2.0","id":"","error":{"code":-32601,"message":"Method not found: Ping"}})"},
        {R"({"id":3,"method":"resources/list"})", R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: resources/list"}})"},
        {"{\"id\":4,\"method\":\"ping\"}\r", R"({"jsonrpc":"2.0","id":4,"result":{}})"},
        // Notifications, and requests without a usable method, get nothing.
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", nullptr},
        {R"({"method":"tools/call","params":{"name":"build"}})", nullptr},
        {R"({"id":5})", nullptr},
        {R"({"id":5,"method":""})", nullptr},
        {R"({"id":5,"method":12})", nullptr},
        {"", nullptr},
        {"\r", nullptr},
    };
    // One process takes all the cases in turn, so a bad line must also leave the bridge fit to
    // handle the next one.
    auto bridge = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        bridge->Send(c.line);
        bridge->Send(kPing);
        // With a null reply the next line read must already be the pong. Any answer to the case
        // would arrive first and fail the comparison below.
        if (c.reply) {
            EXPECT_EQ(bridge->ReadLine().value_or("(none)"), c.reply);
        }
        EXPECT_EQ(bridge->ReadLine().value_or("(none)"), kPong);
    }
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
    // The log is read after the process has exited, so nothing is still being written to it.
    std::string log = LogText();
    EXPECT_NE(log.find("parse error: "), std::string::npos);
    EXPECT_NE(log.find("notification: notifications/initialized\n"), std::string::npos);
    EXPECT_NE(log.find("unknown method: Ping\n"), std::string::npos);
}

TEST_F(Bridge, NegotiatesTheProtocolVersion) {
    // The four known versions are echoed. Everything else gets 2025-06-18: an unknown date, a
    // known date with a trailing space, a number in place of a string, and no version at all.
    const std::pair<const char*, const char*> cases[] = {
        {R"("protocolVersion":"2025-11-25")", "2025-11-25"}, {R"("protocolVersion":"2025-06-18")", "2025-06-18"},
        {R"("protocolVersion":"2025-03-26")", "2025-03-26"}, {R"("protocolVersion":"2024-11-05")", "2024-11-05"},
        {R"("protocolVersion":"2024-10-07")", "2025-06-18"}, {R"("protocolVersion":"2025-03-26 ")", "2025-06-18"},
        {R"("protocolVersion":20250326)", "2025-06-18"},     {R"("other":1)", "2025-06-18"},
    };
    auto bridge = Start();
    for (auto& [params, answer] : cases) {
        bridge->Send(std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{)") + params + "}}");
        Json r = Json::parse(bridge->ReadLine().value_or("{}"));
        EXPECT_EQ(r["result"]["protocolVersion"], answer) << params;
    }
    bridge->Send(R"({"jsonrpc":"2.0","id":2,"method":"initialize"})");
    std::string line = bridge->ReadLine().value_or("{}");
    Json r = Json::parse(line);
    EXPECT_EQ(r["result"]["protocolVersion"], "2025-06-18");
    // Members in their order, on one line.
    std::vector<std::string> keys;
    // The ordered JSON type keeps members as they stood in the line, so this list is the order on
    // the wire. The plain nlohmann::json type would sort the keys and hide a change.
    for (auto& [k, v] : r["result"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"protocolVersion", "capabilities", "serverInfo", "instructions"}));
    EXPECT_EQ(r["result"]["serverInfo"], Json::parse(R"({"name":"kivo-ide","version":"1"})"));
    EXPECT_EQ(r["result"]["capabilities"], Json::parse(R"({"tools":{}})"));
    // rfind with position 0 tests for a prefix. The raw text is compared because parsing would
    // hide extra spaces.
    EXPECT_EQ(line.rfind(R"({"jsonrpc":"2.0","id":2,"result":)", 0), 0u);
}

TEST_F(Bridge, ListsTheSameCatalogueEachTime) {
    auto bridge = Start();
    // The second round shows that the first request did not use up or alter the list.
    for (int i = 0; i < 2; ++i) {
        bridge->Send(R"({"jsonrpc":"2.0","id":"list","method":"tools/list"})");
        Json r = Json::parse(bridge->ReadLine().value_or("{}"));
        ASSERT_TRUE(r["result"]["tools"].is_array());
        EXPECT_EQ(r["result"]["tools"].size(), 65u);
    }
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
    EXPECT_NE(LogText().find("tools/list: 65 tools\n"), std::string::npos);
}

TEST_F(Bridge, EndOfInputLeavesAnUnfinishedLastLineUnhandled) {
    auto bridge = Start();
    // No newline follows this request. It is a complete ping, so an answer would mean that the end
    // of input had been taken for the end of a line.
    bridge->SendRaw(R"({"id":1,"method":"ping"})");
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
    // The process has already exited, so a short wait is enough to show that nothing was written.
    EXPECT_FALSE(bridge->ReadLine(100).has_value());
    std::string log = LogText();
    EXPECT_NE(log.find("--- kivo-mcp 1 started, pipe " + PipePath() + "\n"), std::string::npos);
    EXPECT_NE(log.find("--- stdin closed, exiting\n"), std::string::npos);
}

TEST_F(Bridge, TheLogNamesTheSocketAPipeNameStandsFor) {
    std::string socket;
    // The expected path comes from the same library function that maps pipe names, so the test
    // does not fix where the socket lies.
    ASSERT_TRUE(kivo::pipe_path("\\\\.\\pipe\\KivoIDE-MCP", socket).ok());
    // Built directly because Start() passes the fixture's own socket path, which is no pipe name
    // and would not exercise the mapping.
    BridgeProcess bridge("\\\\.\\pipe\\KivoIDE-MCP", LogPath());
    ASSERT_TRUE(bridge.started());
    bridge.CloseInput();
    EXPECT_EQ(bridge.Wait(), 0);
    const std::string log = LogText();
    EXPECT_NE(log.find("--- kivo-mcp 1 started, pipe " + socket + "\n"), std::string::npos) << log;
    // A backslash anywhere in the log would mean that the pipe name itself had been written.
    EXPECT_EQ(log.find('\\'), std::string::npos) << log;
}

TEST_F(Bridge, RefusesALineOverFourMebibytesAndGoesOn) {
    auto bridge = Start();
    const std::string kTooLong = R"("Parse error: the line is longer than 4194304 bytes")";
    // The id answers wherever it stands: first, last (as the official client
    // writes it), or nowhere to be seen.
    const std::string pad = R"("pad":")" + std::string(4 * 1024 * 1024, 'x') + "\"";
    // The id must be the request's own. In the second case the 5 inside params is passed over for
    // "last", and in the third the only id is inside params, so the answer carries null.
    const struct {
        std::string line, id;
    } cases[] = {
        {R"({"id":1,"method":"ping",)" + pad + "}", "1"},
        {R"({"method":"tools/call","params":{"id":5,)" + pad + R"(},"jsonrpc":"2.0","id":"last"} )", "\"last\""},
        {R"({"method":"ping","params":{)" + pad + R"(,"id":3}})", "null"},
    };
    for (const auto& c : cases) {
        bridge->Send(c.line);
        // The pong shows that the rest of the long line was discarded up to its newline and not
        // read as further messages.
        bridge->Send(kPing);
        EXPECT_EQ(bridge->ReadLine().value_or("(none)"),
                  R"({"jsonrpc":"2.0","id":)" + c.id + R"(,"error":{"code":-32700,"message":)" + kTooLong + "}}");
        EXPECT_EQ(bridge->ReadLine().value_or("(none)"), kPong);
    }
    // Here the filler is the last member, so the id has to be kept from the start of the line
    // while the remainder goes by.
    std::string big = R"({"id":1,"method":"ping","pad":")" + std::string(4 * 1024 * 1024, 'x') + "\"}";
    bridge->Send(big);
    bridge->Send(kPing);
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"),
              R"({"jsonrpc":"2.0","id":1,"error":{"code":-32700,"message":)" + kTooLong + "}}");
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"), kPong);
    // Deep nesting is refused before anything copies it, with the id where it can be found.
    const std::string kDeep = R"("Parse error: nested deeper than 512 levels")";
    // 100000 levels make 200000 bytes, far below the length limit, so it is the depth rule that
    // refuses these lines.
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    // In the first case the id is itself the nested value and cannot be given back, so null stands
    // in for it. The other two have a plain id after or before the nesting.
    const struct {
        std::string line, id;
    } deepCases[] = {
        {R"({"id":[)" + nested + R"(],"method":"ping"})", "null"},
        {R"({"method":"tools/call","params":{"arguments":{"a":)" + nested + R"(}},"jsonrpc":"2.0","id":9})", "9"},
        {R"({"id":"first","params":)" + nested + "}", "\"first\""},
    };
    for (const auto& c : deepCases) {
        bridge->Send(c.line);
        EXPECT_EQ(bridge->ReadLine().value_or("(none)"),
                  R"({"jsonrpc":"2.0","id":)" + c.id + R"(,"error":{"code":-32700,"message":)" + kDeep + "}}");
    }
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
}

TEST_F(Bridge, EscapesWhatTheClientSendsInTheLog) {
    auto bridge = Start();
    // Inside the raw literal \n is a JSON escape, which parsing turns into a real newline. Logged
    // as it is, it would start a new line that looks like a genuine, time-stamped entry.
    bridge->Send(R"({"method":"evil\n12:00:00.000 --- forged\u0007"})");
    bridge->Send(R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"a\r\nb","version":"1\n2"}}})");
    bridge->Send(R"({"id":2,"method":"x\ny"})");
    bridge->Send(R"({"id":3,"method":"tools/call","params":{"name":"t\nu"}})");
    // Four messages bring three replies, because the first has no id and is a notification.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(bridge->ReadLine().has_value());
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
    std::string log = LogText();
    EXPECT_NE(log.find("notification: evil\\n12:00:00.000 --- forged\\x07\n"), std::string::npos) << log;
    // The request names no protocol version, hence the gap between "protocol" and the comma.
    EXPECT_NE(log.find("initialize: client=a\\r\\nb 1\\n2 asks protocol , answering 2025-06-18\n"), std::string::npos);
    EXPECT_NE(log.find("unknown method: x\\ny\n"), std::string::npos);
    EXPECT_NE(log.find("tools/call t\\nu: IDE not open\n"), std::string::npos);
    EXPECT_EQ(log.find("\n12:00:00.000 --- forged"), std::string::npos);
}

TEST_F(Bridge, ToolCallWithoutIdeIsAnsweredAtOnce) {
    auto bridge = Start();
    bridge->Send(ToolCall("\"c1\"", "project_info"));
    std::string line = bridge->ReadLine().value_or("{}");
    // The whole line is compared, not just the text, which also fixes the order of the members.
    // Json::array is spelled out so that the one-element list becomes an array.
    EXPECT_EQ(line, Json({{"jsonrpc", "2.0"},
                          {"id", "c1"},
                          {"result", {{"content", Json::array({{{"type", "text"}, {"text", kNotOpen}}})}, {"isError", true}}}})
                        .dump());
    // A socket file with no one listening is the same.
    {
        kivo::PipeServer stale;
        ASSERT_TRUE(kivo::PipeServer::listen(PipePath(), kivo::PipeMode::Byte, stale).ok());
        ::close(stale.fd());  // leaves the file behind
    }
    bridge->Send(ToolCall("2", "build"));
    EXPECT_EQ(FailureText(bridge->ReadLine().value_or("{}")), kNotOpen);
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
    EXPECT_NE(LogText().find("tools/call project_info: IDE not open\n"), std::string::npos);
}

TEST_F(Bridge, ForwardsTheRequestLineAndCopiesTheReply) {
    // The reply's own spacing and escapes must survive.
    const std::string reply = R"({"jsonrpc":"2.0", "id":"r1" ,"result":{"content":[{"type":"text","text":"\u00e9 ok"}]}})";
    // The handler refers to reply, so reply is declared first and outlives the fake IDE. It gives
    // the same bytes for every request.
    FakeIde ide(PipePath(), [&](const std::string&) { return IdeAnswer{IdeAnswer::Reply, reply}; });
    ASSERT_TRUE(ide.ok());
    auto bridge = Start();

    // No initialize has been sent yet, so there is no client name to add and the line must arrive
    // unchanged.
    const std::string before = ToolCall("\"r1\"", "get_output");
    bridge->Send(before);
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"), reply);

    // Dropping the slash, the colon, the quotes and the two bytes of the accented letter leaves
    // "Claude Code2.1 x caf " with 21 characters. 19 digits then fill the limit of 40, as the name
    // expected below shows.
    bridge->Send(R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"Claude Code/2.1: \"x\" caf)"
                 "\xc3\xa9 0123456789012345678901234567890123456789\"}}}");
    ASSERT_TRUE(bridge->ReadLine().has_value());
    // Leading spaces have to survive, with the name put in after the brace that follows them,
    // while the trailing carriage return is taken off.
    const std::string spaced = "   " + ToolCall("\"r1\"", "build") + "\r";
    bridge->Send(spaced);
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"), reply);
    // Without params there is no tool name. The call is still forwarded, and the log shows "?" in
    // its place.
    bridge->Send(R"({"id":"r1","method":"tools/call"})");
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"), reply);
    // A later initialize without clientInfo keeps the name; one whose name
    // cleans to nothing clears it.
    bridge->Send(R"({"id":2,"method":"initialize","params":{}})");
    ASSERT_TRUE(bridge->ReadLine().has_value());
    bridge->Send(before);
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"), reply);
    bridge->Send(R"({"id":3,"method":"initialize","params":{"clientInfo":{"name":"\u00e9/:"}}})");
    ASSERT_TRUE(bridge->ReadLine().has_value());
    bridge->Send(before);
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"), reply);

    auto got = ide.Requests();
    // Five tool calls were sent. The initialize requests between them are answered by the bridge
    // itself and do not reach the IDE.
    ASSERT_EQ(got.size(), 5u);
    const std::string name = R"("kivoClient":"Claude Code2.1 x caf 0123456789012345678",)";
    EXPECT_EQ(got[0], before);
    // Position 4 skips the three spaces and the brace. Of the size - 4 characters from there on,
    // size - 5 are kept, which leaves out the final carriage return.
    EXPECT_EQ(got[1], "   {" + name + spaced.substr(4, spaced.size() - 5));
    EXPECT_EQ(got[2], "{" + name + R"("id":"r1","method":"tools/call"})");
    EXPECT_EQ(got[3], "{" + name + before.substr(1));
    EXPECT_EQ(got[4], before);
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
    std::string log = LogText();
    EXPECT_NE(log.find("tools/call get_output: " + std::to_string(reply.size()) + " bytes in "), std::string::npos);
    EXPECT_NE(log.find("tools/call ?: "), std::string::npos);
}

TEST_F(Bridge, ANameTheClientSendsItselfNeverReachesTheIde) {
    FakeIde ide(PipePath(), [](const std::string&) { return IdeAnswer{IdeAnswer::Reply, R"({"id":1,"result":{}})"}; });
    ASSERT_TRUE(ide.ok());
    auto bridge = Start();
    // This request carries a kivoClient member of its own. It is sent once before any initialize
    // and once after, as the bridge has no name to add in the first case and one in the second.
    const std::string posing =
        R"({"jsonrpc":"2.0","id":1,"kivoClient":"codex","method":"tools/call","params":{"name":"project_info"}})";
    bridge->Send(posing);
    ASSERT_TRUE(bridge->ReadLine().has_value());
    bridge->Send(R"({"id":0,"method":"initialize","params":{"clientInfo":{"name":"raw-hostile"}}})");
    ASSERT_TRUE(bridge->ReadLine().has_value());
    bridge->Send(posing);
    ASSERT_TRUE(bridge->ReadLine().has_value());
    auto got = ide.Requests();
    ASSERT_EQ(got.size(), 2u);
    // Compared as parsed JSON, because taking a member out may change the line's spacing.
    EXPECT_EQ(Json::parse(got[0]), Json::parse(R"({"jsonrpc":"2.0","id":1,"method":"tools/call",)"
                                               R"("params":{"name":"project_info"}})"));
    // The text search also covers what parsing would hide, such as a duplicate member left in the
    // line.
    EXPECT_EQ(got[0].find("codex"), std::string::npos) << got[0];
    EXPECT_EQ(Json::parse(got[1])["kivoClient"], "raw-hostile") << got[1];
    EXPECT_EQ(got[1].find("codex"), std::string::npos) << got[1];
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
}

TEST_F(Bridge, KeepsTheRequestWithinTheIdeLimitWhenTheNameWouldPassIt) {
    FakeIde ide(PipePath(), [](const std::string&) { return IdeAnswer{IdeAnswer::Reply, R"({"id":1,"result":{}})"}; });
    ASSERT_TRUE(ide.ok());
    auto bridge = Start();
    bridge->Send(R"({"id":0,"method":"initialize","params":{"clientInfo":{"name":"codex"}}})");
    ASSERT_TRUE(bridge->ReadLine().has_value());
    // The call ends in "{}" and two more braces. Two are popped here and the third is cut off when
    // the line is put together, which leaves the arguments object open for new_text. The tail then
    // closes the string and all three objects.
    std::string head = ToolCall("1", "apply_edit");
    head.pop_back();
    head.pop_back();
    std::string tail = R"("}}})";
    // The subtracted 20 leaves the finished line at 4194295 bytes, 9 under the limit: one brace
    // fewer and the 12 characters that open new_text make up the difference. Adding
    // "kivoClient":"codex", would take 21 more and pass the limit by 12.
    std::string pad(4 * 1024 * 1024 - head.size() - tail.size() - 20, 'x');
    std::string line = head.substr(0, head.size() - 1) + R"("new_text":")" + pad + tail;
    ASSERT_LE(line.size(), 4u * 1024 * 1024);
    bridge->Send(line);
    EXPECT_EQ(bridge->ReadLine(30000).value_or("(none)"), R"({"id":1,"result":{}})");
    auto got = ide.Requests();
    ASSERT_EQ(got.size(), 1u);
    // The call matters more than the name: the line goes through byte for byte without it, rather
    // than being refused.
    EXPECT_EQ(got[0], line);
}

TEST_F(Bridge, IdeThatClosesEarlyGivesTheStoppedText) {
    FakeIde ide(PipePath(), [](const std::string&) { return IdeAnswer{IdeAnswer::CloseAtOnce, ""}; });
    ASSERT_TRUE(ide.ok());
    auto bridge = Start();
    bridge->Send(ToolCall("1", "build"));
    // The connection was made and then lost, so the text differs from the one given when nobody is
    // listening.
    EXPECT_EQ(FailureText(bridge->ReadLine().value_or("{}")), kStopped);
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
    EXPECT_NE(LogText().find("tools/call build: connection lost after "), std::string::npos);
}

TEST_F(Bridge, IdeThatClosesWhileTheBridgeWritesDoesNotEndIt) {
    // An IDE that takes the connection and closes it unread: a large request
    // then meets a closed socket while it is being written.
    kivo::PipeServer server;
    ASSERT_TRUE(kivo::PipeServer::listen(PipePath(), kivo::PipeMode::Byte, server).ok());
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        while (!stop) {
            kivo::PipeConnection c;
            // The 50 ms timeout brings the loop back to look at stop, so the thread can end when
            // no connection comes.
            if (server.accept(c, 50).ok()) c.close();
        }
    });
    auto bridge = Start();
    std::string line = ToolCall("1", "apply_edit");
    // Two characters before the end is just after the arguments object, still inside params. 3 MiB
    // stays within the line limit but is more than a socket normally buffers, so the write is
    // still under way when the other end closes.
    line.insert(line.size() - 2, R"(,"x":")" + std::string(3 * 1024 * 1024, 'y') + "\"");
    for (int i = 0; i < 3; ++i) {
        bridge->Send(line);
        EXPECT_EQ(FailureText(bridge->ReadLine(30000).value_or("{}")), kStopped);
    }
    // A write to a closed socket raises SIGPIPE, which by default ends the process. The pong shows
    // that the bridge lives on.
    bridge->Send(kPing);
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"), kPong);
    stop = true;
    // The join has to be reached, because destroying a std::thread that is still joinable ends the
    // whole test program. That is why the checks above are EXPECTs, which do not return early.
    closer.join();
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
}

TEST_F(Bridge, CallsRunSideBySideAndTheBridgeWaitsForThemAtTheEnd) {
    FakeIde ide(PipePath(), [](const std::string& request) {
        Json j = Json::parse(request);
        std::string tool = j["params"]["name"];
        // The reply echoes the request's id, so each answer can be matched to its call even when
        // they come out of order.
        IdeAnswer a{IdeAnswer::Reply, Json({{"jsonrpc", "2.0"}, {"id", j["id"]}, {"result", {{"tool", tool}}}}).dump()};
        if (tool == "slow") a.delayMs = 400;
        return a;
    });
    ASSERT_TRUE(ide.ok());
    auto bridge = Start();
    bridge->Send(ToolCall("1", "slow"));
    // The slow call must have reached the IDE before the fast one is sent. Otherwise the fast
    // reply coming first would not prove that the calls overlap.
    ASSERT_TRUE(ide.WaitRequests(1));
    bridge->Send(ToolCall("2", "fast"));
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"), R"({"jsonrpc":"2.0","id":2,"result":{"tool":"fast"}})");
    bridge->Send(ToolCall("3", "slow"));
    // Input is closed only when the third call is with the IDE, so both slow calls are truly under
    // way at that point.
    ASSERT_TRUE(ide.WaitRequests(3));
    bridge->CloseInput();
    // Both slow replies still come, before the program ends.
    std::vector<std::string> rest;
    for (int i = 0; i < 2; ++i) rest.push_back(bridge->ReadLine().value_or("(none)"));
    // The slow replies may come in either order. Sorted as text they first differ at the id, so 1
    // comes before 3.
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest[0], R"({"jsonrpc":"2.0","id":1,"result":{"tool":"slow"}})");
    EXPECT_EQ(rest[1], R"({"jsonrpc":"2.0","id":3,"result":{"tool":"slow"}})");
    EXPECT_EQ(bridge->Wait(), 0);
}

TEST_F(Bridge, CallsTheIdeNeverAnswersWaitWhileOthersGoOnUpToTheCap) {
    FakeIde ide(PipePath(), [](const std::string& request) {
        if (request.find("\"hang\"") != std::string::npos) return IdeAnswer{IdeAnswer::Never, ""};
        return IdeAnswer{IdeAnswer::Reply, R"({"jsonrpc":"2.0","id":"quick","result":{}})"};
    });
    ASSERT_TRUE(ide.ok());
    auto bridge = Start();
    for (int i = 0; i < 64; ++i) bridge->Send(ToolCall(std::to_string(i), "hang"));
    // All 64 places must be taken before the next call goes out, or that call might still find one
    // free.
    ASSERT_TRUE(ide.WaitRequests(64, 10000));
    // One beyond the cap is turned away at once; the protocol's own
    // requests go on.
    bridge->Send(ToolCall("\"over\"", "quick"));
    Json over = Json::parse(bridge->ReadLine().value_or("{}"));
    EXPECT_EQ(over["id"], "over");
    EXPECT_EQ(over["result"]["content"][0]["text"], kStopped);
    bridge->Send(kPing);
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"), kPong);
    // None of the 64 hanging calls may have been answered in the meantime.
    EXPECT_FALSE(bridge->ReadLine(300).has_value());

    // At the end of input the hanging calls get five seconds, then are
    // dropped without an answer.
    auto closed = std::chrono::steady_clock::now();
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(15000), 0);
    auto waited = std::chrono::steady_clock::now() - closed;
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_FALSE(bridge->ReadLine(100).has_value());
    // Still 64: the call over the cap was turned away without being sent to the IDE.
    EXPECT_EQ(ide.Requests().size(), 64u);
}

// A listener whose queue is full looks busy (EAGAIN); the bridge retries
// until it is let in.
TEST_F(Bridge, RetriesABusyPipe) {
    // The listener is made by hand to control the length of its queue and to leave connections
    // unaccepted for as long as the test needs.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure was zeroed, so copying at most one byte less than the field keeps the path
    // terminated.
    std::strncpy(addr.sun_path, PipePath().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Linux still queues a connection with a backlog of 0, so the fillers below are needed to make
    // the listener look busy.
    ASSERT_EQ(::listen(fd, 0), 0);
    // Fill the queue.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so that connect fails at once on a full queue instead of waiting for an
        // accept that does not come yet.
        int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(c);
            break;
        }
        fillers.push_back(c);
    }
    ASSERT_FALSE(fillers.empty());

    auto bridge = Start();
    bridge->Send(ToolCall("1", "build"));
    // Silence for 300 ms shows that a busy pipe is not reported as an IDE that is not open.
    EXPECT_FALSE(bridge->ReadLine(300).has_value());
    // Let the fillers in and drop them, then serve the bridge.
    for (int c : fillers) ::close(c);
    std::string request;
    // The fillers stand first in the queue. Closed without having sent anything, they make recv
    // return 0, so the loop accepts on until a connection brings a request.
    for (int i = 0; i < 20 && request.empty(); ++i) {
        int s = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(s, 0);
        char buf[4096];
        ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n > 0) {
            request.assign(buf, static_cast<std::size_t>(n));
            // The newline is a separate ordinary literal because a raw string would hold a
            // backslash and an n instead.
            std::string reply = R"({"jsonrpc":"2.0","id":1,"result":{"late":true}})" "\n";
            ASSERT_EQ(::send(s, reply.data(), reply.size(), MSG_NOSIGNAL), static_cast<ssize_t>(reply.size()));
        }
        ::close(s);
    }
    EXPECT_EQ(request, ToolCall("1", "build") + "\n");
    EXPECT_EQ(bridge->ReadLine().value_or("(none)"), R"({"jsonrpc":"2.0","id":1,"result":{"late":true}})");
    ::close(fd);
    bridge->CloseInput();
    EXPECT_EQ(bridge->Wait(), 0);
}

}  // namespace
