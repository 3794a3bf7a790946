/*
 * Serves tool calls that arrive as JSON lines over a local pipe, one request per connection. A
 * listener thread accepts connections and gives each a detached worker, which reads the line,
 * queues it for the main thread and waits for the reply. An eventfd wakes the main thread, where
 * RunQueue takes requests in order and McpDispatchRequest checks the tool and calls the installed
 * dispatcher. A tool may answer at once or finish later through TMcpCall::Complete. The queue and
 * worker list sit behind one lock and each request has its own, while server state and the active
 * call count belong to the main thread.
 */
#include "ai/uMcpServer.h"

#include "platform/pipe.h"
#include "shell/JsonReader.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

// Installed from outside. Until it is set, permitted tools are answered with a "still starting"
// error.
TMcpDispatcher McpDispatcher;
std::function<void(const QString&)> McpOnLog;
std::function<void()> McpOnActivity;
// Asked before each queued request is run, with the tool's name so that the answer can depend on
// the tool. While it returns true the request stays queued.
std::function<bool(const std::string& tool)> McpMainThreadBlocked;
// How long a worker waits for the main thread to take its request. kMcpBusyText names the same 20
// seconds in words, so change both together.
int McpStartWaitMs = 20000;

const char* const kMcpBusyText =
    "KIVO IDE did not answer in 20 seconds: it is busy, or it is waiting for the user in a dialog. Ask the user to "
    "look at the KIVO IDE window, and then try again.";
const char* const kMcpNotFinishedText =
    "KIVO IDE has not finished yet. It may still be working: check with get_diagnostics or get_output in a moment, "
    "or ask the user to look at the KIVO IDE window.";

namespace {

using Clock = std::chrono::steady_clock;

// One request between its worker and the main thread. The lock guards what
// both sides touch: the two events, the reply and the worker's leaving.
class TMcpRequest final : public TMcpCall {
public:
    explicit TMcpRequest(std::string requestLine) : line(std::move(requestLine)) {}

    // A tool calls this before it returns a null result, to say that Complete will bring the
    // answer later. A limit of zero or less keeps the current one. The limit is atomic because the
    // worker reads it while it waits.
    void BeginAsync(std::int32_t ms) override {
        asynchronous = true;
        if (ms > 0) timeLimit.store(ms);
    }
    void Complete(McpJson result) override;
    bool Answered() const override { return answered; }

    // Main thread: the reply is ready.
    void Finish(std::string reply) {
        answered = true;
        {
            std::lock_guard<std::mutex> lock(m);
            replyLine = std::move(reply);
            done = true;
        }
        // Notified after the lock is released, so the worker does not wake only to block on the
        // mutex.
        cv.notify_all();
    }
    // False when the worker has already answered that the call did not
    // start: a client that retries as told must not see it applied twice.
    bool MarkStarted() {
        {
            std::lock_guard<std::mutex> lock(m);
            // Checked and set under the lock that WaitForReply holds when it sets expired. Either
            // the call starts or the worker reports it as busy, never both.
            if (expired || abandoned) return false;
            started = true;
        }
        cv.notify_all();
        return true;
    }
    // The worker gives up at once (shutdown).
    void Abandon() {
        {
            std::lock_guard<std::mutex> lock(m);
            abandoned = true;
        }
        cv.notify_all();
    }

    const std::string line;
    // Milliseconds a started call may take before the worker stops waiting: two minutes unless
    // BeginAsync sets another limit.
    std::atomic<std::int32_t> timeLimit{120000};
    std::mutex m;
    std::condition_variable cv;
    // The worker waits first for started, then for done; abandoned ends either wait. expired is
    // set by the worker itself and stops a later start.
    bool started = false, done = false, abandoned = false, expired = false;
    std::string replyLine;
    // Main thread only.
    bool asynchronous = false, answered = false;
    // The request's JSON-RPC id, kept by McpDispatchRequest so that Complete can address its reply
    // after the dispatch has returned.
    McpJson id;
};

// request stays null until a whole line has been received. It is set and read under the shared
// lock, because McpServerEndWorkers looks at it from another thread.
struct TWorker {
    kivo::PipeConnection conn;
    std::shared_ptr<TMcpRequest> request;
};

// What the threads share: the queue to the main thread and the live workers.
struct TShared {
    std::mutex m;
    std::condition_variable workersEnded;
    std::deque<std::shared_ptr<TMcpRequest>> queue;
    std::vector<std::shared_ptr<TWorker>> workers;
    // Kept apart from the size of workers: a worker leaves the list before it closes its
    // connection, but lowers this count only when it is nearly done.
    int workerCount = 0;
};
TShared& Shared() {
    // Never destroyed: a worker may still leave while the process exits.
    static TShared* shared = new TShared;
    return *shared;
}

// Main-thread state.
struct TServer {
    kivo::PipeServer pipe;
    std::thread listener;
    std::atomic<bool> terminated{false};
};
std::unique_ptr<TServer> server;
// Set by McpServerStop and cleared by the next start. Requests taken from the queue meanwhile get
// the busy text instead of running.
bool stopping = false;
std::int32_t activeCalls = 0;
TMcpClientKind clientKind = TMcpClientKind::Other;
bool queueRunning = false, retryScheduled = false;

// Stops at zero because McpServerStart resets the count while an asynchronous call from before may
// still complete.
void DecActive() {
    if (activeCalls > 0) --activeCalls;
}

// Runs one request on the main thread. The active count goes up here and comes down either below
// or in Complete, depending on who delivers the answer.
void RunRequest(const std::shared_ptr<TMcpRequest>& request) {
    if (!request->MarkStarted()) return;
    ++activeCalls;
    std::string reply;
    try {
        if (stopping)
            reply = McpTextReplyLine(request->line, kMcpBusyText);
        else
            reply = McpDispatchRequest(request->line, request);
    } catch (const std::exception& e) {
        // Clearing the flag makes the request finish here with the error, and a later Complete is
        // then ignored. The reply carries a null id.
        request->asynchronous = false;
        reply = McpDump(McpErrorLine(nullptr, -32603, std::string("Internal error: ") + e.what()));
    } catch (...) {
        request->asynchronous = false;
        reply = McpDump(McpErrorLine(nullptr, -32603, "Internal error: unknown exception"));
    }
    // An empty reply from an asynchronous call means that Complete answers later, so the call
    // stays counted as active. A non-empty reply ends the call at once, even if the tool had
    // announced an asynchronous one.
    if (!request->asynchronous || !reply.empty()) {
        DecActive();
        request->Finish(std::move(reply));
    }
}

// The tool a request line calls, for the blocked test; empty for any other line.
std::string ToolNameOf(const std::string& line) {
    const McpJson json = JsonReader::ParseOrDiscarded<McpJson>(line, JsonReader::Message);
    if (!json.is_object()) return {};
    const auto params = json.find("params");
    if (params == json.end() || !params->is_object()) return {};
    const auto name = params->find("name");
    return name != params->end() && name->is_string() ? name->get<std::string>() : std::string();
}

void RunQueue();

void ScheduleRetry() {
    // One pending timer is enough, since RunQueue drains the whole queue. Without an application
    // object there is no event loop to run the timer.
    if (retryScheduled || !QCoreApplication::instance()) return;
    retryScheduled = true;
    QTimer::singleShot(50, QCoreApplication::instance(), [] {
        retryScheduled = false;
        RunQueue();
    });
}

// Runs the queued requests in order, never inside a tool (a dialog's nested
// loop) and never while the main thread is blocked.
void RunQueue() {
    // Reached when a tool runs a nested event loop and the notifier or timer fires inside it. The
    // retry picks the queue up after the outer run has ended.
    if (queueRunning) {
        ScheduleRetry();
        return;
    }
    queueRunning = true;
    for (;;) {
        std::shared_ptr<TMcpRequest> request;
        {
            std::lock_guard<std::mutex> lock(Shared().m);
            if (Shared().queue.empty()) break;
            // Copied but not yet removed, so a request that turns out to be blocked keeps its
            // place at the front.
            request = Shared().queue.front();
        }
        // Called without the shared lock, so workers can go on queueing while the callback runs.
        if (McpMainThreadBlocked && McpMainThreadBlocked(ToolNameOf(request->line))) {
            ScheduleRetry();
            break;
        }
        {
            std::lock_guard<std::mutex> lock(Shared().m);
            Shared().queue.pop_front();
        }
        // A request whose worker gave up may still be in the queue. MarkStarted refuses it, so it
        // is dropped here without running.
        RunRequest(request);
    }
    queueRunning = false;
}

// The worker only writes to an eventfd that a notifier of the main thread
// watches: no Qt object is touched off the main thread, and the request
// itself goes through the locked queue.
int wakeFd = -1;

// Sets up the wake-up once and keeps it across server restarts. Call it on the main thread after
// the application object exists; before that it does nothing, and a later call can still succeed.
void EnsureWakeNotifier() {
    if (wakeFd >= 0 || !QCoreApplication::instance()) return;
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) return;
    auto* notifier = new QSocketNotifier(wakeFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        std::uint64_t count = 0;
        // A read returns the eventfd's whole count and resets it to zero; the next one fails
        // because the descriptor is non-blocking, which ends the loop. Three posts may thus cause
        // one wake-up, which is enough because RunQueue empties the queue.
        while (::read(wakeFd, &count, sizeof count) == sizeof count) {
        }
        RunQueue();
    });
}

void PostToMainThread(std::shared_ptr<TMcpRequest> request) {
    {
        std::lock_guard<std::mutex> lock(Shared().m);
        // Queued before the eventfd is written, so the main thread finds the request when it
        // wakes.
        Shared().queue.push_back(std::move(request));
    }
    const std::uint64_t one = 1;
    if (wakeFd >= 0) (void)!::write(wakeFd, &one, sizeof one);
}

// Waits in two stages, for the start and then for the reply, each with its own time limit. An
// empty result means the request was abandoned and nothing should be sent.
std::string WaitForReply(TMcpRequest& request) {
    std::unique_lock<std::mutex> lock(request.m);
    if (!request.cv.wait_for(lock, std::chrono::milliseconds(McpStartWaitMs),
                             [&] { return request.started || request.abandoned; })) {
        // Under the lock the main thread takes the request with: it now never runs.
        request.expired = true;
        return McpTextReplyLine(request.line, kMcpBusyText);
    }
    // The time limit counts from here, so time spent in the queue does not use it up.
    auto start = Clock::now();
    for (;;) {
        // Polled so that a limit raised while the call waits takes effect.
        request.cv.wait_for(lock, std::chrono::milliseconds(250), [&] { return request.done || request.abandoned; });
        if (request.abandoned) return {};
        if (request.done) return request.replyLine;
        // Tested after each wait of up to 250 ms, so a limit can be overrun by about that much.
        // The call itself is not cancelled: it goes on running on the main thread, and its late
        // reply is dropped.
        if (Clock::now() - start > std::chrono::milliseconds(request.timeLimit.load()))
            return McpTextReplyLine(request.line, kMcpNotFinishedText);
    }
}

void ServeConnection(const std::shared_ptr<TWorker>& worker) {
    std::string line;
    // More than 4 MiB without a line feed, or an end before one: no reply.
    if (!worker->conn.receive_line(line, -1, kivo::kPipeMaxLine).ok()) return;
    auto request = std::make_shared<TMcpRequest>(std::move(line));
    {
        std::lock_guard<std::mutex> lock(Shared().m);
        // Published before the request is queued, so that McpServerEndWorkers can abandon it while
        // this thread waits.
        worker->request = request;
    }
    PostToMainThread(request);
    std::string reply = WaitForReply(*request);
    if (reply.empty()) return;
    // McpDump writes no line breaks of its own and escapes those inside strings, so this line feed
    // is the only one and marks the end of the reply.
    reply.push_back('\n');
    worker->conn.send(reply);  // a bridge that is gone is no error of ours
}

// The order matters. The worker leaves the list first, so McpServerEndWorkers no longer touches
// its connection; then it closes the connection and drops its reference. The count falls last, so
// a count of zero means the workers are done with their connections.
void WorkerMain(std::shared_ptr<TWorker> worker) {
    ServeConnection(worker);
    {
        std::lock_guard<std::mutex> lock(Shared().m);
        auto& list = Shared().workers;
        list.erase(std::remove(list.begin(), list.end(), worker), list.end());
    }
    worker->conn.close();
    worker.reset();
    {
        std::lock_guard<std::mutex> lock(Shared().m);
        --Shared().workerCount;
    }
    Shared().workersEnded.notify_all();
}

// owner is a plain pointer. It stays valid because McpServerStop joins this thread before it
// destroys the server.
void ListenerMain(TServer* owner) {
    while (!owner->terminated.load()) {
        auto worker = std::make_shared<TWorker>();
        kivo::PipeResult r = owner->pipe.accept(worker->conn, -1);
        // terminated is looked at again because the server may have been stopped while accept was
        // waiting.
        if (owner->terminated.load() || r.status == kivo::PipeStatus::Closed) break;
        if (!r.ok()) {
            // Keeps an accept that fails again and again from spinning at full speed.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(Shared().m);
            // Registered before the thread starts, so the worker finds its own entry and its
            // decrement cannot come before this increment. If the thread cannot be created, the
            // handler below undoes both.
            Shared().workers.push_back(worker);
            ++Shared().workerCount;
        }
        try {
            std::thread(WorkerMain, worker).detach();
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(Shared().m);
            auto& list = Shared().workers;
            list.erase(std::remove(list.begin(), list.end(), worker), list.end());
            --Shared().workerCount;
        }
    }
}

// The names a client may call; McpDispatchRequest refuses others before the dispatcher sees them.
// A new tool must be listed here as well as handled by the dispatcher.
const std::set<std::string>& AllowedTools() {
    static const std::set<std::string> names = {
        "reference", "project_info", "open_project", "create_project", "reload_project", "get_open_file",
        "get_diagnostics", "build", "run", "stop", "get_output", "screenshot", "press_key", "play_keys", "pause",
        "resume", "create_file", "apply_edit", "delete_file", "rename_file", "debug_start", "debug_stop",
        "debug_state", "set_breakpoint", "clear_breakpoint", "debug_continue", "debug_step", "get_variable",
        "get_resource", "scene_add_object", "scene_add_objects", "scene_set_object", "scene_remove_object",
        "scene_set_settings", "scene_add_rule", "scene_set_rule", "scene_remove_rule", "scene_add_template",
        "scene_remove_template", "scene_set_variable", "scene_remove_variable", "scene_add_layer", "scene_set_layer",
        "scene_remove_layer", "create_scene", "map_set_cells", "create_map", "map_set_settings", "draw_image",
        "import_image", "set_sprite", "set_music", "import_midi", "game_set_variable", "game_remove_variable",
        "game_set_control", "game_remove_control", "game_set_settings", "board_info", "board_monitor",
        "board_output", "board_add", "set_build_target", "board_run", "board_flash_firmware"};
    return names;
}

}  // namespace

// Has an effect only once, and only after BeginAsync, so a repeated or unexpected completion is
// ignored. Call it on the main thread: it changes the active count without a lock.
void TMcpRequest::Complete(McpJson result) {
    if (answered || !asynchronous) return;
    DecActive();
    if (McpOnActivity) McpOnActivity();
    if (result.is_null()) result = McpTextResult("KIVO IDE returned nothing.", true);
    // Nobody reads it when the worker has given up; it is dropped with the request.
    Finish(McpDump(McpResultLine(id, std::move(result))));
}

// Does nothing but succeed if the server is already running. server is set only after both the
// pipe and the listener thread exist, so a failed start leaves it null and can be tried again.
bool McpServerStart(QString& error) {
    error.clear();
    if (server) return true;
    // Done before listening, so that the first request can already wake the main thread.
    EnsureWakeNotifier();
    stopping = false;
    activeCalls = 0;
    auto next = std::make_unique<TServer>();
    kivo::PipeResult r = kivo::PipeServer::listen(McpPipeName(), kivo::PipeMode::Byte, next->pipe);
    if (!r.ok()) {
        if (r.code == EADDRINUSE || r.status == kivo::PipeStatus::Denied)
            error = "another KIVO IDE window already has the connection";
        else if (r.code != 0)
            error = QString("system error %1 (%2)").arg(r.code).arg(QString::fromLocal8Bit(std::strerror(r.code)));
        else
            error = QString::fromStdString(r.text);
        return false;
    }
    try {
        next->listener = std::thread(ListenerMain, next.get());
    } catch (const std::system_error& e) {
        error = QString("system error %1 (%2)").arg(e.code().value()).arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    server = std::move(next);
    return true;
}

// Stops accepting new connections but does not end the workers; McpServerEndWorkers does that.
// terminated is set before the pipe is shut down, so the listener leaves its loop when accept
// returns. The join must come before the reset, because the listener still uses the server object.
void McpServerStop() {
    if (!server) return;
    stopping = true;
    server->terminated.store(true);
    server->pipe.shutdown();
    if (server->listener.joinable()) server->listener.join();
    server->pipe.close();
    server.reset();
}

void McpServerEndWorkers() {
    // Held while Abandon takes each request's own lock. The order is shared lock first, request
    // lock second, and new code must not take them the other way round.
    std::unique_lock<std::mutex> lock(Shared().m);
    for (auto& worker : Shared().workers) {
        worker->conn.shutdown();
        if (worker->request) worker->request->Abandon();
    }
    // Requests still queued are never run.
    Shared().queue.clear();
    // Workers are detached and cannot be joined, so their count is watched instead. The wait
    // releases the lock, which the workers need in order to leave, and gives up after five
    // seconds.
    Shared().workersEnded.wait_for(lock, std::chrono::seconds(5), [] { return Shared().workerCount == 0; });
}

bool McpServerRunning() { return server != nullptr; }
std::int32_t McpActiveCalls() { return activeCalls; }
bool McpToolAllowed(const std::string& name) { return AllowedTools().count(name) != 0; }

const std::set<std::string>& McpToolNames() { return AllowedTools(); }

// A non-empty KIVO_MCP_PIPE replaces the default name; an empty one is treated as unset.
std::string McpPipeName() {
    const char* env = std::getenv("KIVO_MCP_PIPE");
    if (env && *env) return env;
    return "\\\\.\\pipe\\KivoIDE-MCP";
}

// Wraps the text as a single content item. isError is left out, not written as false, when the
// text is no error.
McpJson McpTextResult(const QString& text, bool isError) {
    McpJson result = {{"content", McpJson::array({McpJson{{"type", "text"}, {"text", text.toStdString()}}})}};
    if (isError) result["isError"] = true;
    return result;
}

McpJson McpErrorResult(const QString& text) { return McpTextResult(text, true); }

static McpJson NewReply(const McpJson& id) { return McpJson{{"jsonrpc", "2.0"}, {"id", id}}; }

McpJson McpResultLine(const McpJson& id, McpJson result) {
    McpJson reply = NewReply(id);
    reply["result"] = std::move(result);
    return reply;
}

McpJson McpErrorLine(const McpJson& id, int code, const std::string& message) {
    McpJson reply = NewReply(id);
    reply["error"] = McpJson{{"code", code}, {"message", message}};
    return reply;
}

static McpJson ParseLine(const std::string& line) {
    return JsonReader::ParseOrDiscarded<McpJson>(line, JsonReader::Message);
}

// Answers a request line without dispatching it, which lets a worker do it off the main thread.
// The id is parsed out of the line again and is null if the line is not an object or has none.
std::string McpTextReplyLine(const std::string& requestLine, const QString& text, bool isError) {
    McpJson data = ParseLine(requestLine);
    McpJson id = (data.is_object() && data.contains("id")) ? data["id"] : McpJson(nullptr);
    return McpDump(McpResultLine(id, McpTextResult(text, isError)));
}

// Gives compact JSON on one line. Bytes that are not valid UTF-8 are replaced; the library's
// default would throw on them.
std::string McpDump(const McpJson& json) {
    return json.dump(-1, ' ', false, McpJson::error_handler_t::replace);
}

// Matches parts of the name and ignores case. It runs for every tools/call, so the state describes
// the latest caller, and a call without a client name sets it back to Other.
void McpSetClient(const std::string& clientName) {
    QString lower = QString::fromUtf8(clientName).toLower();
    if (lower.contains("claude") || lower.contains("local-agent-mode"))
        clientKind = TMcpClientKind::Claude;
    else if (lower.contains("codex"))
        clientKind = TMcpClientKind::Codex;
    else
        clientKind = TMcpClientKind::Other;
}

TMcpClientKind McpClientKind() { return clientKind; }

QString McpClientLogTag() {
    switch (clientKind) {
    case TMcpClientKind::Claude: return "[CLAUDE]";
    case TMcpClientKind::Codex: return "[CODEX]";
    default: return "[AI]";
    }
}

QString McpClientName(bool capital) {
    switch (clientKind) {
    case TMcpClientKind::Claude: return "Claude";
    case TMcpClientKind::Codex: return "Codex";
    default: return capital ? "An AI assistant" : "an AI assistant";
    }
}

// Builds one log line such as "build target=x" from the tool name and its arguments. Arrays,
// objects and nulls appear as "...".
QString McpCallSummary(const std::string& tool, const McpJson& arguments) {
    std::string out = tool;
    if (arguments.is_object()) {
        for (auto it = arguments.begin(); it != arguments.end(); ++it) {
            std::string value;
            if (it->is_string())
                value = it->get<std::string>();
            else if (it->is_number() || it->is_boolean())
                value = McpDump(*it);
            else
                value = "...";
            value.erase(std::remove(value.begin(), value.end(), '\r'), value.end());
            std::replace(value.begin(), value.end(), '\n', ' ');
            // Counts bytes: a value of 61 becomes its first 57 and three dots, 60 in all, while
            // one of exactly 60 stays whole.
            if (value.size() > 60) value = value.substr(0, 57) + "...";
            out += " " + it.key() + "=" + value;
        }
    }
    // A cut through a character, or a name that is not UTF-8, is mended here.
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

// Turns one request line into its reply line. An empty result is returned only when the tool has
// gone asynchronous, and RunRequest depends on that to leave the request open.
std::string McpDispatchRequest(const std::string& line, const McpCallPtr& call) {
    McpJson data = ParseLine(line);
    if (!data.is_object()) return McpDump(McpErrorLine(nullptr, -32700, "Parse error"));
    McpJson id = data.contains("id") ? data["id"] : McpJson(nullptr);
    std::string method = (data.contains("method") && data["method"].is_string()) ? data["method"].get<std::string>() : "";
    if (method != "tools/call") return McpDump(McpErrorLine(id, -32601, "Method not found: " + method));
    // Stored before the dispatcher runs, because a tool may call Complete before it returns.
    if (auto* request = dynamic_cast<TMcpRequest*>(call.get())) request->id = id;

    McpJson params = (data.contains("params") && data["params"].is_object()) ? data["params"] : McpJson::object();
    std::string tool = (params.contains("name") && params["name"].is_string()) ? params["name"].get<std::string>() : "";
    // Missing or malformed arguments become JSON null, not an empty object, so tools must accept a
    // value that is not an object.
    McpJson arguments = (params.contains("arguments") && params["arguments"].is_object()) ? params["arguments"] : McpJson();
    McpSetClient((data.contains("kivoClient") && data["kivoClient"].is_string()) ? data["kivoClient"].get<std::string>()
                                                                                    : "");
    if (McpOnActivity) McpOnActivity();
    if (McpOnLog) McpOnLog(McpCallSummary(tool, arguments));

    const QString quoted = "\"" + QString::fromUtf8(tool) + "\"";
    McpJson result;
    if (!McpToolAllowed(tool)) {
        // Problems with a tool are sent as a normal result marked isError. JSON-RPC error replies
        // are kept for lines that do not parse and for unknown methods.
        result = McpTextResult("The tool " + quoted + " is not available in this version of KIVO IDE.", true);
    } else if (!McpDispatcher) {
        result = McpTextResult("KIVO IDE is still starting. Try again.", true);
    } else {
        try {
            result = McpDispatcher(tool, arguments, call);
        } catch (const std::exception& e) {
            // The tool may have called BeginAsync before it threw. Without this reset a later
            // Complete could still try to answer a request that is already being answered here.
            if (auto* request = dynamic_cast<TMcpRequest*>(call.get())) request->asynchronous = false;
            result = McpTextResult("KIVO IDE could not run " + quoted + ": " + QString::fromUtf8(e.what()), true);
        }
        auto* request = dynamic_cast<TMcpRequest*>(call.get());
        // Null means "later" only if the tool announced it through BeginAsync. Any other null
        // becomes an error text, so the client still gets an answer.
        if (result.is_null() && request && request->asynchronous) return {};
        if (result.is_null()) result = McpTextResult(quoted + " returned nothing.", true);
    }
    return McpDump(McpResultLine(id, std::move(result)));
}
