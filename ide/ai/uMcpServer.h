// The IDE end of the AI link: kivo-mcp opens one connection of the AI pipe per
// tool call, writes one JSON-RPC request line and reads one reply line.
//
// A listener thread accepts connections and gives each to a worker thread of
// its own, which reads the line and queues the request to the main thread,
// where every tool runs. The worker waits 20 s for the main thread to take
// the request (one it gave up on is dropped, never run), then up to the
// call's time limit for the answer, writes the reply and closes the connection. Worker and main thread share only the
// request (TMcpRequest in the .cpp), under its own lock.
//
// Everything else here (start, stop, the hooks, the client kind, the count of
// active calls) is used on the main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

using McpJson = nlohmann::ordered_json;

// What a tool sees of its call. A tool that cannot answer at once calls
// BeginAsync, keeps the shared pointer and returns a null result; later, on
// the main thread, it calls Complete exactly once. A second Complete, or one
// after the call was answered another way, is ignored.
class TMcpCall {
public:
    virtual ~TMcpCall() = default;
    // ms <= 0 keeps the current limit (120000 ms at first).
    virtual void BeginAsync(std::int32_t ms) = 0;
    // A null result is answered "KIVO IDE returned nothing.".
    virtual void Complete(McpJson result) = 0;
    // True once the reply was produced (at once, by Complete, or by a raise).
    virtual bool Answered() const = 0;
};
using McpCallPtr = std::shared_ptr<TMcpCall>;

// The tool dispatcher: tool name, arguments (null when absent or not an
// object), the call. A null result with BeginAsync called means "later".
using TMcpDispatcher = std::function<McpJson(const std::string& tool, const McpJson& arguments, const McpCallPtr& call)>;

// Hooks that other units install (main thread).
extern TMcpDispatcher McpDispatcher;
extern std::function<void(const QString&)> McpOnLog;
extern std::function<void()> McpOnActivity;
// True while the main thread must not run this tool (a modal dialog is
// open): queued requests wait, in order, and their workers give the
// 20-second answer in time; those answered so are never run. The tool is empty when the line names none.
extern std::function<bool(const std::string& tool)> McpMainThreadBlocked;

enum class TMcpClientKind { Other, Claude, Codex };

bool McpServerStart(QString& error);
void McpServerStop();
// Ends the connections of every worker still waiting (their requests are
// forgotten unanswered) and waits for the workers to end.
void McpServerEndWorkers();
bool McpServerRunning();
std::int32_t McpActiveCalls();
bool McpToolAllowed(const std::string& name);
// Every tool the pipe server hands on, by name.
const std::set<std::string>& McpToolNames();
// KIVO_MCP_PIPE when set and not empty, else the IDE's pipe name.
std::string McpPipeName();

McpJson McpTextResult(const QString& text, bool isError);
// A tool's refusal: the text as an error result.
McpJson McpErrorResult(const QString& text);
McpJson McpResultLine(const McpJson& id, McpJson result);
McpJson McpErrorLine(const McpJson& id, int code, const std::string& message);
// The reply with the request line's id (null when it does not parse).
std::string McpTextReplyLine(const std::string& requestLine, const QString& text, bool isError = true);
// One line of JSON; text that is not UTF-8 is mended, never thrown on.
std::string McpDump(const McpJson& json);

void McpSetClient(const std::string& clientName);
TMcpClientKind McpClientKind();
QString McpClientLogTag();
QString McpClientName(bool capital);
QString McpCallSummary(const std::string& tool, const McpJson& arguments);

// The main thread's part of one request line: the reply line, empty when
// the call is answered later.
std::string McpDispatchRequest(const std::string& line, const McpCallPtr& call);

// Time the worker gives the main thread to take a request (20000 ms); tests
// shorten it.
extern int McpStartWaitMs;
// The two waiting texts.
extern const char* const kMcpBusyText;
extern const char* const kMcpNotFinishedText;
