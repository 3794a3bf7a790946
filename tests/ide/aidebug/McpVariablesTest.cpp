// get_variable: the expression parser, and the batches of requests against a
// stand-in session whose replies the test sends.
#include "../ai/McpTestSupport.h"
#include "ai/uMcpDebug.h"
#include "ai/uMcpDebugVariables.h"
#include "shell/uDebugSessionService.h"
#include "shell/uIdeSubsystem.h"

namespace {

TEST(McpVariablePaths, SplitAndParse) {
    // A comma inside quotes or brackets does not separate, and empty parts are dropped, so " , a .
    // b ,, " gives only "a.b". One expected value of the second row is replaced by its index after
    // the table, so a row put in front of it would shift that.
    struct Split {
        const char* text;
        QStringList expected;
    } splits[] = {
        {"score, player.x ,enemies[0].lives", {"score", "player.x", "enemies[0].lives"}},
        {"m[\"a,b\"], n['x, y'], grid[1, 2]", {"m[\"a,b\"]", "n['x,y']", "grid[1,2]"}},
        {" , a . b ,, ", {"a.b"}},
        {"", {}},
    };
    // Blanks inside quotes stay; the others go.
    splits[1].expected[1] = "n['x, y']";
    for (const Split& s : splits) EXPECT_EQ(McpSplitExpressions(s.text), s.expected) << s.text;

    // The path is compared as JSON text: members and indexes follow the variable in the order they
    // are read. The largest 64-bit index, 9223372036854775807, is taken as a number, and one of
    // twenty digits is refused.
    struct Parse {
        const char* expression;
        const char* path;  // JSON, or empty for an error
        const char* error;
        // True when an index is a bare name, as in a[i]. It is passed on as the text "i", and if
        // the VM then refuses it, the answer explains that an index cannot be a variable.
        bool hint;
    } parses[] = {
        {"count", R"([{"id":"count"}])", "", false},
        {"player.pos.x", R"([{"id":"player"},{"member":"pos"},{"member":"x"}])", "", false},
        {"a[12][\"k\"]['k'][\"\"]", R"([{"id":"a"},{"index":12},{"index":"k"},{"index":"k"},{"index":""}])", "",
         false},
        {"a[i]", R"([{"id":"a"},{"index":"i"}])", "", true},
        {"a[9223372036854775807]", R"([{"id":"a"},{"index":9223372036854775807}])", "", false},
        {"1a", "", "it has to start with the name of a variable", false},
        {"a.", "", "a name is missing after \".\"", false},
        {"a.b+1", "", "unexpected \"+\"", false},
        {"a[]", "", "inside [ ] there has to be a number, a text in quotes or a name", false},
        {"a[-1]", "", "inside [ ] there has to be a number, a text in quotes or a name", false},
        {"a[99999999999999999999]", "", "inside [ ] there has to be a number, a text in quotes or a name", false},
        {"a[1", "", "a \"]\" is missing", false},
        {"a[\"open]", "", "a \"]\" is missing", false},
    };
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.expression);
        QString error;
        bool hint = false;
        const std::optional<McpJson> path = McpParseVariablePath(p.expression, error, hint);
        // An empty path marks a row that has to fail, and then the error is compared instead.
        if (*p.path) {
            ASSERT_TRUE(path.has_value()) << error.toStdString();
            EXPECT_EQ(path->dump(), p.path);
            EXPECT_EQ(hint, p.hint);
        } else {
            EXPECT_FALSE(path.has_value());
            EXPECT_EQ(error, p.error);
        }
    }
}

// Requests are only written down. Nothing answers them until the test sends an event, so it
// decides the order, the content and the absence of replies.
class TAskingSession : public IDebugSessionService {
public:
    bool DebugActive() override { return active; }
    bool DebugEvaluate(const QString& expression, const QByteArray& path, std::int32_t id) override {
        // A request that cannot be sent is not recorded either, so asked holds only what really
        // went out.
        if (!canSend) return false;
        asked.push_back({expression, path, id});
        return true;
    }
    struct TAsk {
        QString Expression;
        QByteArray Path;
        std::int32_t Id;
    };
    bool active = true, canSend = true;
    std::vector<TAsk> asked;
};

class McpVariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = std::make_shared<TAskingSession>();
        ProvideService<IDebugSessionService>(session);
        // Time moves only when a test calls advance, so the timeouts need no real waiting. The
        // function holds a pointer to this fixture and has to be cleared in TearDown.
        McpDebugClock = [this] { return now; };
        // Without this event the tool takes the program for running and refuses to read anything.
        McpOnDebugEvent(EVENT_BREAKPOINT_HIT, "{}");  // paused
    }
    void TearDown() override {
        // Ends the paused state and answers calls that are still open, so nothing carries over to
        // the next test.
        McpOnDebugEvent(EVENT_SESSION_END, "{}");
        McpDebugShutdown();
        McpDebugClock = nullptr;
        ProvideService<IDebugSessionService>(nullptr);
    }
    std::shared_ptr<TestCall> ask(const QString& expression) {
        auto c = std::make_shared<TestCall>();
        last = McpDispatchTool("get_variable", {{"expression", expression.toStdString()}}, c);
        // A refusal comes back at once as the result, while a request that is under way returns
        // null and answers later. Storing the first kind in the call too lets the tests read both
        // in the same way.
        if (!last.is_null()) c->answered = true, c->result = last;
        return c;
    }
    void reply(std::int32_t id, const std::string& value, std::int32_t kind = EVENT_VARIABLE) {
        // The value is a fragment of JSON put after the id: for id 7, "c":{"value":"1"} becomes
        // {"request_id":7,"c":{"value":"1"}}.
        McpOnDebugEvent(kind, QByteArray::fromStdString(R"({"request_id":)" + std::to_string(id) + "," + value + "}"));
    }
    void advance(std::int64_t ms) {
        // Time goes forward one tick at a time with the tick's work done after each, as in normal
        // running, and not in a single jump. A rest shorter than a tick makes the last step.
        for (std::int64_t left = ms; left > 0; left -= kMcpDebugTickMs) {
            now += std::min<std::int64_t>(left, kMcpDebugTickMs);
            McpDebugTick();
        }
    }
    // Needs at least one request to have been sent.
    std::int32_t lastId() const { return session->asked.back().Id; }

    std::shared_ptr<TAskingSession> session;
    std::int64_t now = 5000;
    McpJson last;
};

TEST_F(McpVariablesTest, RefusalsSendNothing) {
    QStringList thirteen;
    // One more than the 12 a call may ask for.
    for (int i = 0; i < 13; ++i) thirteen << QString("v%1").arg(i);
    struct Case {
        QString expression;
        QString text;
    } cases[] = {
        {"", "\"expression\" is missing: a variable, such as \"score\", \"player.x\" or \"enemies[0].lives\". Several "
             "can go in one call, separated by commas."},
        {thirteen.join(','), "Too many variables in one call (13): 12 at most."},
        {"ok, a.b + 1", "\"a.b+1\" cannot be read: unexpected \"+\". Only variables, members (a.b) and elements (a[0], "
                        "a[\"key\"]) can be read, not calculations."},
    };
    // The last row begins with a good name, but one unreadable expression refuses the whole call,
    // and nothing is sent for the good one either.
    for (const Case& c : cases) {
        auto r = ask(c.expression);
        EXPECT_TRUE(IsError(r->result));
        EXPECT_EQ(Text(r->result), c.text);
    }
    EXPECT_TRUE(session->asked.empty());
    McpOnDebugEvent(EVENT_SESSION_END, "{}");
    // The session is there but no longer paused, which gives the answer about a running program.
    session->active = true;
    EXPECT_EQ(Text(ask("x")->result),
              "The program is running, not paused. It has to be stopped at a breakpoint first: set one with "
              "set_breakpoint in code that runs, and call debug_continue to wait for it.");
}

TEST_F(McpVariablesTest, RepliesAreMatchedByTheirIds) {
    auto call = ask("count, items, m[k], nope, gone, odd");
    ASSERT_FALSE(call->answered);
    // 2000 + 3000 x 6 + 10000 = 30000 ms, with 3000 for each of the six variables.
    EXPECT_EQ(call->limit, 2000 + 3000 * 6 + 10000);
    ASSERT_EQ(session->asked.size(), 1u) << "one request at a time";
    EXPECT_EQ(session->asked[0].Path, R"([{"id":"count"}])");
    const std::int32_t first = lastId();
    // This must not be taken for the answer to count: the request stays open, and the next one
    // goes out only after the reply with the right id.
    reply(first + 77, R"("x":{"value":"lost"})");  // an id nobody asked for
    reply(first, R"("count":{"value":"3","type":"number","scope":"global"})");
    ASSERT_EQ(session->asked.size(), 2u);
    EXPECT_EQ(lastId(), first + 1);
    reply(lastId(), R"("items":{"value":"[...]","type":"list","scope":"local","total_items":3})");
    // An error comes as an object here and as a plain text in the next reply, and both are
    // understood. m[k] has a bare name as its index, so its line gets the explanation too.
    reply(lastId(), R"("error":{"value":"index is not numeric"})");
    reply(lastId(), R"("error":"not found")");
    reply(lastId(), R"("gone":{"value":"base variable 'gone' not found","type":"variable_not_found","scope":"unknown"})");
    McpOnDebugEvent(EVENT_VARIABLE, "not json");  // ignored
    EXPECT_FALSE(call->answered);
    // A reply with neither the usual fields nor an error is shown as it came, so nothing the VM
    // said is lost.
    reply(lastId(), R"("odd":7)");
    ASSERT_TRUE(call->answered);
    // Failed lines do not make the call an error as long as others were read; with a silent VM,
    // where none are, it is one.
    EXPECT_FALSE(IsError(call->result));
    EXPECT_EQ(Text(call->result).toStdString(),
              "count = 3    (type: number, scope: global)\n"
              "items = [...]    (type: list, scope: local, 3 items)\n"
              "m[k]: KIVO cannot read it: index is not numeric (an index has to be a number or a text in quotes, not "
              "a variable: read that variable first and use its value, as in list[2])\n"
              "nope: KIVO cannot read it: not found\n"
              "gone: KIVO cannot read it: base variable 'gone' not found\n"
              "odd: {\"request_id\":" + std::to_string(lastId()) + ",\"odd\":7}");
}

TEST_F(McpVariablesTest, InvalidTextIsMadeValid) {
    auto call = ask("name");
    // Neither byte can occur in UTF-8, and each is replaced by one U+FFFD. The scope is left out
    // of the reply and is shown as unknown.
    McpOnDebugEvent(EVENT_VARIABLE, QByteArray(R"({"request_id":)") + QByteArray::number(lastId()) +
                                        R"(,"name":{"value":"a)" + QByteArray("\xff\xfe", 2) + R"(b","type":"text"}})");
    ASSERT_TRUE(call->answered);
    EXPECT_EQ(Text(call->result), QString("name = a") + QChar(0xFFFD) + QChar(0xFFFD) +
                                      "b    (type: text, scope: unknown)");
}

TEST_F(McpVariablesTest, ASilentVmIsAskedTwiceThenGivenUp) {
    auto one = ask("a, b");
    auto two = ask("c");
    // The second call also has to wait for the first one's variables: 3000 x 2 for a and b, 3000
    // for its own c, and the fixed 2000 and 10000, which makes 21000 ms.
    EXPECT_EQ(two->limit, 2000 + 3000 * 2 + 3000 + 10000);
    ASSERT_EQ(session->asked.size(), 1u);
    advance(1400);
    EXPECT_EQ(session->asked.size(), 1u);
    advance(200);  // 1600 ms of silence: once more
    ASSERT_EQ(session->asked.size(), 2u);
    // The repeated request keeps its id, so a late answer to the first sending would still fit.
    EXPECT_EQ(session->asked[1].Id, session->asked[0].Id);
    advance(1400);
    EXPECT_FALSE(one->answered);
    advance(200);
    ASSERT_TRUE(one->answered);
    EXPECT_TRUE(IsError(one->result));
    const QString silent = "the KIVO VM did not answer (the program has to be paused to read a value)";
    // b was never sent. Once the VM has been silent twice for a, the rest of the call is given up
    // with it, so the requests are a, a and then c.
    EXPECT_EQ(Text(one->result), "a: " + silent + "\nb: " + silent);
    // The second call's request goes only now.
    ASSERT_EQ(session->asked.size(), 3u);
    EXPECT_EQ(session->asked[2].Expression, "c");
    reply(lastId(), R"("c":{"value":"1"})");
    EXPECT_EQ(Text(two->result), "c = 1    (type: unknown, scope: unknown)");
}

TEST_F(McpVariablesTest, UnsentRequestsAndTheEnd) {
    // A request the session cannot send fails only its own line.
    session->canSend = false;
    auto call = ask("a");
    // There is nothing to wait for, so the call is answered within the dispatch.
    ASSERT_TRUE(call->answered);
    EXPECT_EQ(Text(call->result), "a: KIVO IDE could not ask the VM for it");
    session->canSend = true;

    auto first = ask("p, q");
    auto second = ask("r");
    // Only p has been sent at this point; q and r are still waiting their turn. The end of the
    // session has to answer both calls in full, including what was never asked.
    McpOnDebugEvent(EVENT_SESSION_END, "{}");
    const QString ended = "the debug session ended before the value arrived";
    EXPECT_EQ(Text(first->result), "p: " + ended + "\nq: " + ended);
    EXPECT_EQ(Text(second->result), "r: " + ended);
    EXPECT_TRUE(IsError(second->result));
}

}  // namespace
