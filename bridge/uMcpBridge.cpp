/*
 * Reads JSON-RPC messages one per line, answers the protocol's own requests directly and passes
 * each tools/call to the IDE over a local pipe. The reading thread does the parsing, owns the list
 * of calls and starts one thread per call, so a slow tool doesn't hold up the next message. A call
 * thread connects, sends the request line, waits for one reply line and writes it to the output
 * unchanged. Output and log lines share one lock, so they stay whole. When input ends, running
 * calls get a limited time; those left are cut off and silenced, and every thread is joined before
 * the bridge goes away.
 */
#include "uMcpBridge.h"

#include "platform/json_depth.h"
#include "platform/pipe.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <thread>
#include <typeinfo>
#include <utility>

namespace kivo::mcp {

namespace {

using Clock = std::chrono::steady_clock;

const char* const kProtocolVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
constexpr const char* kDefaultProtocol = "2025-06-18";

// Uses the steady clock, so a change of the system time can't distort a duration; fractions of a
// millisecond are dropped.
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Gives the readable name of the exception's dynamic type, or the raw type name if demangling
// fails. The demangled buffer comes from malloc, so it is copied into the result and then freed;
// freeing null is harmless.
std::string ExceptionClass(const std::exception& e) {
    const char* raw = typeid(e).name();
    int status = 0;
    char* name = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : raw;
    std::free(name);
    return result;
}

// A pipe may accept only part of the bytes, so this loops until all are written. An interrupted
// write is tried again; any other error, or a write of zero bytes, returns false with part of the
// text possibly already sent.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats twice: once to measure, once to write. The measuring pass uses up its argument list,
// hence the copy. A formatting error or an empty result gives an empty string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    // The size passed includes the terminating zero, which lands on the string's own terminator.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

}  // namespace

// A variable that is set but empty counts as unset and gives the default name.
std::string PipeName() {
    const char* env = std::getenv("KIVO_MCP_PIPE");
    return env && *env ? std::string(env) : std::string(kDefaultPipe);
}

std::string CleanClientName(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        if (out.size() == 40) break;
        bool keep = c == ' ' || c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') ||
                    (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (keep) out.push_back(static_cast<char>(c));
    }
    return out;
}

// Inserts the name as the first member of the object by editing the text, without parsing it
// again: {"id":1} with the name Foo becomes {"kivoClient":"Foo","id":1}. The name must come from
// CleanClientName, and the object must already hold a member because a comma follows the inserted
// one. An empty name or a line without a brace is returned as it is.
std::string AddClientName(std::string_view line, std::string_view clientName) {
    std::size_t brace = line.find('{');
    if (clientName.empty() || brace == std::string_view::npos) return std::string(line);
    std::string out;
    // The 16 is exactly the added punctuation and key: 14 characters before the name and 2 after
    // it. With a name of at most 40, a request grows by at most 56 bytes.
    out.reserve(line.size() + clientName.size() + 16);
    out.append(line.substr(0, brace + 1));
    out.append("\"kivoClient\":\"").append(clientName).append("\",");
    out.append(line.substr(brace + 1));
    return out;
}

// Makes control characters visible so that text from outside can't break a log line in two or send
// codes to a terminal; byte 27 becomes \x1b. Bytes from 0x80 up pass unchanged, so UTF-8 text
// stays readable.
std::string LogSafe(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// ---- TLineReader ---------------------------------------------------------

void TLineReader::keep(std::string_view bytes) {
    // Collects the first and last kKeptBytes of an overlong line, however many pieces it arrives
    // in. If the limit were 4, the pieces abc and def would leave abcd as the head and cdef as the
    // tail. For a line shorter than twice the limit the two overlap.
    if (head_.size() < kKeptBytes) head_.append(bytes.substr(0, kKeptBytes - head_.size()));
    if (bytes.size() >= kKeptBytes) {
        tail_.assign(bytes.substr(bytes.size() - kKeptBytes));
    } else {
        tail_.append(bytes);
        if (tail_.size() > kKeptBytes) tail_.erase(0, tail_.size() - kKeptBytes);
    }
}

// Returns the next line without its line feed and without a carriage return before it. A line over
// the limit is consumed to its end and reported once as TooLong, with its head and tail kept for
// finding the id; reading then goes on with the line after it. Bytes left in the buffer after a
// returned line serve the next call.
TLineReader::TResult TLineReader::ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        std::size_t eol = buffer_.find('\n', scan_);
        if (eol != std::string::npos) {
            // True when earlier pieces of this line were already thrown away, so what the buffer
            // holds is just its end.
            bool skipped = skipping_;
            skipping_ = false;
            std::size_t length = eol > 0 && buffer_[eol - 1] == '\r' ? eol - 1 : eol;
            bool tooLong = !skipped && length > maxLength_;
            // The whole overlong line is in the buffer, so no skipping began and the head and tail
            // may still belong to an earlier line.
            if (tooLong) {
                head_.clear();
                tail_.clear();
            }
            if (skipped || tooLong) keep(std::string_view(buffer_).substr(0, length));
            else line.assign(buffer_, 0, length);
            buffer_.erase(0, eol + 1);
            scan_ = 0;
            return skipped || tooLong ? TResult::TooLong : TResult::Line;
        }
        // The bytes searched so far hold no line feed; the next search starts after them, so a
        // long line isn't scanned again with every block.
        scan_ = buffer_.size();
        // A line feed may still follow a carriage return at the limit.
        if (!skipping_ && buffer_.size() > maxLength_ + 1) {
            skipping_ = true;
            head_.clear();
            tail_.clear();
        }
        if (skipping_) {
            // While skipping, the buffer is emptied after each block, so memory stays bounded
            // however long the line is.
            keep(buffer_);
            buffer_.clear();
            scan_ = 0;
        }
        char block[65536];
        ssize_t n;
        do {
            n = ::read(fd_, block, sizeof block);
        } while (n < 0 && errno == EINTR);
        // A read error is treated like the end of input. A line being skipped is still reported as
        // TooLong so that it gets an answer; the following call then returns End. Bytes after the
        // last line feed are not returned as a line.
        if (n <= 0) {
            if (!skipping_) return TResult::End;
            skipping_ = false;
            return TResult::TooLong;
        }
        buffer_.append(block, static_cast<std::size_t>(n));
    }
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A JSON value (number, string or null) that starts at the text's start and
// ends where the text does, ignoring blanks around it; discarded otherwise.
Json IdValue(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    // The size limit keeps a huge value from being parsed and echoed back as an id. Null stands
    // for "no usable id" throughout these helpers.
    if (text.empty() || text.size() > 1024) return nullptr;
    try {
        Json v = Json::parse(text);
        if (v.is_number() || v.is_string()) return v;
    } catch (const Json::exception&) {
    }
    return nullptr;
}

// Where a JSON string that opens at text[at] closes (the index past its
// closing quote), or npos when it does not close within the text.
std::size_t StringEnd(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        // Steps over the escaped character, so an escaped quote doesn't end the string.
        if (text[i] == '\\') ++i;
        else if (text[i] == '"') return i + 1;
    }
    return std::string_view::npos;
}

// The head: the members of the top-level object, scanned from its start.
Json IdFromHead(std::string_view head) {
    // A small scanner, since a cut line can't be parsed. It tracks nesting depth and whether a key
    // is due, so an "id" inside params, or one that is a string value, isn't taken for the
    // request's id.
    std::size_t i = 0;
    while (i < head.size() && IsBlank(head[i])) ++i;
    if (i >= head.size() || head[i] != '{') return nullptr;
    int depth = 0;
    bool expectKey = false;
    for (; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '"') {
            const std::size_t end = StringEnd(head, i);
            if (end == std::string_view::npos) return nullptr;
            // The quotes are part of the comparison, so just the exact key matches.
            if (depth == 1 && expectKey && head.substr(i, end - i) == "\"id\"") {
                std::size_t j = end;
                while (j < head.size() && IsBlank(head[j])) ++j;
                if (j >= head.size() || head[j] != ':') return nullptr;
                std::size_t k = ++j;
                while (k < head.size() && IsBlank(head[k])) ++k;
                // A string id ends at its closing quote, other values at the next comma or brace.
                // If the head is cut inside the value, as in {"id":12, no end is found and null is
                // returned rather than a shortened number.
                std::size_t stop = k < head.size() && head[k] == '"' ? StringEnd(head, k) : head.find_first_of(",}", k);
                if (stop == std::string_view::npos) return nullptr;
                return IdValue(head.substr(j, stop - j));
            }
            expectKey = false;
            // The loop's own increment then moves to the first character after the string.
            i = end - 1;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = c == '{' && depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return nullptr;
}

// The tail: a last member "id" closing the object, as in ..."id":7}.
Json IdFromTail(std::string_view tail) {
    while (!tail.empty() && IsBlank(tail.back())) tail.remove_suffix(1);
    if (tail.empty() || tail.back() != '}') return nullptr;
    // With the outer brace removed, whatever follows the id's colon must be the value alone. For
    // "id":7} that leaves 7, while for "params":{"id":7}} it leaves 7}, which doesn't parse, so
    // the nested id is passed over.
    tail.remove_suffix(1);
    // Searches from the end backwards. The test for at > 0 also keeps at - 1 from wrapping around.
    for (std::size_t at = tail.rfind("\"id\""); at != std::string_view::npos && at > 0;
         at = tail.rfind("\"id\"", at - 1)) {
        std::size_t before = at;
        while (before > 0 && IsBlank(tail[before - 1])) --before;
        // A member that is last but not first follows a comma; an object whose first member is the
        // id is left to IdFromHead.
        if (before == 0 || tail[before - 1] != ',') continue;
        std::size_t colon = at + 4;
        while (colon < tail.size() && IsBlank(tail[colon])) ++colon;
        if (colon >= tail.size() || tail[colon] != ':') continue;
        Json v = IdValue(tail.substr(colon + 1));
        if (!v.is_null()) return v;
    }
    return nullptr;
}

}  // namespace

Json IdOfCutLine(std::string_view head, std::string_view tail) {
    // The head is tried first because its scan knows the nesting depth, while the tail is judged
    // by its closing characters alone.
    Json id = IdFromHead(head);
    return id.is_null() ? IdFromTail(tail) : id;
}

// Removes a top-level kivoClient sent by the client, so the name forwarded is the one the bridge
// adds. Without that member the original text is returned byte for byte; otherwise it is written
// out again from a copy, and spacing may change.
std::string WithoutClientMember(std::string_view line, const Json& data) {
    if (!data.is_object() || !data.contains("kivoClient")) return std::string(line);
    Json copy = data;
    copy.erase("kivoClient");
    return copy.dump();
}

// ---- TMcpBridge ----------------------------------------------------------

struct TMcpBridge::TCallThread {
    // Not owned. The bridge outlives the call because Drain joins every thread before the
    // destructor ends.
    TMcpBridge* bridge = nullptr;
    Json id;
    std::string toolName;
    std::string requestLine;
    pthread_t thread{};
    // Set as the thread's last step. ReapFinished joins only calls with this flag, so the reading
    // thread hardly waits there.
    std::atomic<bool> finished{false};
    // The open connection, so that giving up can wake a blocked exchange.
    std::mutex connLock;
    PipeConnection conn;
    // Guarded by connLock. It tells a call that connects after Drain has passed that it must not
    // start its exchange.
    bool gaveUp = false;

    // pthread_create needs a plain function, so the call object travels as the untyped argument.
    static void* Execute(void* self) {
        auto* call = static_cast<TCallThread*>(self);
        call->bridge->RunCall(*call);
        return nullptr;
    }
};

TMcpBridge::TMcpBridge(int outFd, int errFd, std::string pipePath, std::string logPath)
    : outFd_(outFd), errFd_(errFd), pipePath_(std::move(pipePath)), logPath_(std::move(logPath)) {}

// Gives up at once on calls still running and joins them, so no thread can use a destroyed bridge.
// After an earlier Drain the list is empty and nothing is left to do.
TMcpBridge::~TMcpBridge() { Drain(0); }

// Writes one timestamped line to the error stream and, when a path is set, to the log file. Text
// from outside must go through LogSafe first, since nothing is escaped here. It takes outputLock_
// itself, so it must not be called with that lock held.
void TMcpBridge::Log(std::string_view text) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    ::localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000));
    std::string line;
    line.reserve(text.size() + 16);
    line.append(stamp).append(text).push_back('\n');

    std::lock_guard<std::mutex> lock(outputLock_);
    WriteAll(errFd_, line);
    if (!logPath_.empty()) {
        // Opened and closed for each message in append mode, so the file may be moved or removed
        // between messages. If it can't be opened, the error stream still has the line.
        int fd = ::open(logPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            WriteAll(fd, line);
            ::close(fd);
        }
    }
}

// Sends one message with its line feed in a single locked step, so replies from several call
// threads don't mix. The text must not contain a line feed of its own.
void TMcpBridge::WriteOut(std::string_view text, bool fromCall) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\n');
    std::lock_guard<std::mutex> lock(outputLock_);
    // Tested under the lock, just before writing: a call that finishes after Drain gave up stays
    // silent. Messages from the reading thread pass fromCall as false and aren't held back.
    if (fromCall && abandoned_.load()) return;
    WriteAll(outFd_, line);
}

void TMcpBridge::SendJson(const Json& message, bool fromCall) { WriteOut(message.dump(), fromCall); }

void TMcpBridge::SendResult(const Json& id, Json result, bool fromCall) {
    Json reply = {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
    SendJson(reply, fromCall);
}

void TMcpBridge::SendError(const Json& id, int code, const std::string& message, bool fromCall) {
    Json reply = {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
    SendJson(reply, fromCall);
}

// Reports a failed tool call as a normal result marked isError, so the text reaches the assistant
// as the tool's output instead of as a protocol error.
void TMcpBridge::SendToolText(const Json& id, const std::string& text, bool fromCall) {
    Json result = {{"content", Json::array({Json{{"type", "text"}, {"text", text}}})}, {"isError", true}};
    SendResult(id, std::move(result), fromCall);
}

void TMcpBridge::HandleTooLong(const Json& id) {
    Log(Format("parse error: line longer than %zu bytes", kMaxInputLine));
    SendError(id, -32700, Format("Parse error: the line is longer than %zu bytes", kMaxInputLine));
}

// Runs on the reading thread. Only tools/call hands work to another thread; the other requests are
// answered before this returns. The params pointer refers into the local parsed message, so
// anything a call thread needs must be copied first.
void TMcpBridge::HandleMessage(std::string_view line) {
    Json data;
    // Depth is checked on the raw text, before the parser sees it.
    if (json_nests_deeper(line, kMaxJsonDepth)) {
        Log(Format("parse error: nested deeper than %d", kMaxJsonDepth));
        // The id is found without parsing, as for a line that is too long:
        // the client is answered at once, not at its own time limit.
        SendError(IdOfCutLine(line, line), -32700, Format("Parse error: nested deeper than %d levels", kMaxJsonDepth));
        return;
    }
    try {
        data = Json::parse(line);
    } catch (const Json::exception& e) {
        // Also a number too large for a double.
        Log("parse error: " + LogSafe(e.what()));
        SendError(nullptr, -32700, "Parse error");
        return;
    }
    if (!data.is_object()) {
        // Also the answer to a JSON array of requests: the bridge takes one object per line.
        SendError(nullptr, -32600, "Invalid Request");
        return;
    }
    auto idIt = data.find("id");
    bool hasId = idIt != data.end();
    Json id = hasId ? *idIt : Json();
    auto methodIt = data.find("method");
    std::string method = methodIt != data.end() && methodIt->is_string() ? methodIt->get<std::string>() : "";
    auto paramsIt = data.find("params");
    const Json* params = paramsIt != data.end() && paramsIt->is_object() ? &*paramsIt : nullptr;

    if (method.empty()) return;
    // Without an id the message is a notification, which is logged and not answered. An explicit
    // "id":null counts as having one.
    if (!hasId) {
        Log("notification: " + LogSafe(method));
        return;
    }
    try {
        if (method == "initialize") HandleInitialize(id, params);
        else if (method == "ping") SendResult(id, Json::object());
        else if (method == "tools/list") HandleToolsList(id);
        else if (method == "tools/call") HandleToolsCall(id, params, WithoutClientMember(line, data));
        else {
            Log("unknown method: " + LogSafe(method));
            SendError(id, -32601, "Method not found: " + method);
        }
    } catch (const std::exception& e) {
        // A request with an id is answered whatever went wrong.
        Log("error: " + ExceptionClass(e) + ": " + LogSafe(e.what()));
        SendError(id, -32603, std::string("Internal error: ") + e.what());
    }
}

void TMcpBridge::HandleInitialize(const Json& id, const Json* params) {
    std::string requested;
    std::string name = "?", version = "?";
    if (params) {
        auto pv = params->find("protocolVersion");
        if (pv != params->end() && pv->is_string()) requested = pv->get<std::string>();
        auto info = params->find("clientInfo");
        if (info != params->end() && info->is_object()) {
            auto n = info->find("name");
            auto v = info->find("version");
            bool hasName = n != info->end() && n->is_string();
            if (hasName) name = n->get<std::string>();
            if (v != info->end() && v->is_string()) version = v->get<std::string>();
            // Written here and read in HandleToolsCall, both on the reading thread, so it needs no
            // lock. Client info without a name clears an earlier name; the "?" is for the log
            // alone.
            clientName_ = CleanClientName(hasName ? name : std::string());
        }
    }
    // A requested version is echoed if it is in the list; an unknown or absent one is answered
    // with the default.
    std::string answer = kDefaultProtocol;
    for (const char* known : kProtocolVersions)
        if (requested == known) answer = requested;
    Log("initialize: client=" + LogSafe(name) + " " + LogSafe(version) + " asks protocol " + LogSafe(requested) +
        ", answering " + answer);
    SendResult(id, Json{{"protocolVersion", answer},
                        {"capabilities", {{"tools", Json::object()}}},
                        {"serverInfo", {{"name", "kivo-ide"}, {"version", "1"}}},
                        {"instructions", InstructionsText()}});
}

void TMcpBridge::HandleToolsList(const Json& id) {
    Json tools = BuildTools();
    // Logged before the send, because the list is moved into the reply.
    Log(Format("tools/list: %zu tools", tools.size()));
    SendResult(id, Json{{"tools", std::move(tools)}});
}

// Starts a thread for the call and returns without waiting for its reply, so replies may leave in
// a different order from the requests; the id ties them together.
void TMcpBridge::HandleToolsCall(const Json& id, const Json* params, std::string_view line) {
    std::string toolName = "?";
    if (params) {
        auto n = params->find("name");
        if (n != params->end() && n->is_string()) toolName = n->get<std::string>();
    }
    // Joins threads that have finished since the last call, so the list doesn't grow over a long
    // session.
    ReapFinished();
    // Counts running calls and not list entries, since finished ones stay listed until reaped.
    // Only this thread raises the counter, so the limit can't be overshot between the test and the
    // increment.
    if (running_.load() >= kMaxCallsInFlight) {
        Log(Format("tools/call %s: %d calls already running", LogSafe(toolName).c_str(), kMaxCallsInFlight));
        SendToolText(id, kStoppedText);
        return;
    }
    std::string request = AddClientName(line, clientName_);
    // The IDE reads no more than the limit: past it, better a call without
    // its client name than one the IDE drops.
    if (request.size() > kMaxInputLine) {
        Log("tools/call " + LogSafe(toolName) + ": forwarded without the client name, which would make it too long");
        request.assign(line);
    }

    auto call = std::make_unique<TCallThread>();
    call->bridge = this;
    call->id = id;
    call->toolName = std::move(toolName);
    call->requestLine = std::move(request);

    // Listed before it starts, so the list owns it while it runs.
    calls_.push_back(std::move(call));
    // The call object lives on the heap behind its list entry, so its address stays valid for the
    // thread when other entries are added or removed.
    TCallThread& started = *calls_.back();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, callStackSize_);
    if (rc == 0) {
        // Raised before the thread exists, because a quick call could finish and lower the counter
        // before pthread_create returns. A failed start takes the increment back.
        running_.fetch_add(1);
        rc = pthread_create(&started.thread, &attr, &TCallThread::Execute, &started);
        if (rc != 0) running_.fetch_sub(1);
    }
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::string why = std::strerror(rc);
        Log("tools/call " + LogSafe(started.toolName) + ": cannot start a thread: " + why);
        // Destroys the call that started refers to, so its tool name has to be logged before this
        // line.
        calls_.pop_back();
        SendError(id, -32603, "Internal error: cannot start a thread for the call: " + why);
    }
}

// Body of a call thread: turns the result of CallIde into one reply. No exception may leave it, as
// that would end the whole process, and the bookkeeping at the end must run on every path or Drain
// would wait its full time.
void TMcpBridge::RunCall(TCallThread& call) {
    try {
        auto start = Clock::now();
        std::string reply;
        int result = CallIde(call, reply);
        std::string tool = LogSafe(call.toolName);
        // An early way out that also skips the log line. WriteOut tests the flag again, since
        // Drain can set it after this point.
        if (abandoned_.load()) {
            // Given up at the end of input: nothing more is written.
        } else if (result == 0) {
            Log(Format("tools/call %s: %zu bytes in %lld ms", tool.c_str(), reply.size(), MsSince(start)));
            WriteOut(reply, true);
        } else if (result == 1) {
            Log(Format("tools/call %s: IDE not open", tool.c_str()));
            SendToolText(call.id, kNotOpenText, true);
        } else {
            Log(Format("tools/call %s: connection lost after %lld ms", tool.c_str(), MsSince(start)));
            SendToolText(call.id, kStoppedText, true);
        }
    } catch (const std::exception& e) {
        try {
            Log("error in a call: " + ExceptionClass(e) + ": " + LogSafe(e.what()));
            SendError(call.id, -32603, std::string("Internal error: ") + e.what(), true);
        } catch (...) {
        }
    } catch (...) {
    }
    {
        // Lowering the counter under drainLock_ keeps Drain from missing the wake-up in the moment
        // between its test of the counter and its going to sleep.
        std::lock_guard<std::mutex> lock(drainLock_);
        running_.fetch_sub(1);
    }
    drained_.notify_all();
    call.finished.store(true);
}

// Returns 0 with the IDE's line in reply, 1 when no connection could be made because the IDE isn't
// there, and 2 when it stayed busy, the exchange failed or the bridge gave up.
int TMcpBridge::CallIde(TCallThread& call, std::string& reply) {
    reply.clear();
    // A full queue of connections is the twin of a busy pipe; a missing or
    // refused socket means the IDE is not there.
    auto busy = [](const PipeResult& r) {
        return r.status == PipeStatus::NotFound && (r.code == EAGAIN || r.code == EWOULDBLOCK);
    };
    PipeConnection conn;
    PipeResult r = PipeConnection::connect(pipePath_, PipeMode::Byte, conn);
    int tries = 0;
    while (!r.ok()) {
        if (!busy(r)) {
            // A missing socket is the ordinary case of a closed IDE and is logged by RunCall;
            // other failures have their reason logged here as well.
            if (r.status != PipeStatus::NotFound) Log("tools/call " + LogSafe(call.toolName) + ": " + LogSafe(r.text));
            return 1;
        }
        // Each round tries again about every 20 ms for kBusyWaitMs. If kBusyRetries were 3, three
        // rounds would run and the fourth count would end the call. A failure of another kind
        // leaves the inner loop early and is judged at the top.
        if (++tries > kBusyRetries) return 2;
        auto until = Clock::now() + std::chrono::milliseconds(kBusyWaitMs);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (abandoned_.load()) return 2;
            r = PipeConnection::connect(pipePath_, PipeMode::Byte, conn);
        } while (busy(r) && Clock::now() < until);
    }
    {
        // Publishing the connection and testing gaveUp under one lock leaves no gap: either Drain
        // finds the connection here and shuts it down, or this call sees that it was given up and
        // stops.
        std::lock_guard<std::mutex> lock(call.connLock);
        if (call.gaveUp) return 2;
        call.conn = std::move(conn);
    }
    std::string request;
    request.reserve(call.requestLine.size() + 1);
    request.append(call.requestLine).push_back('\n');
    int result = 2;
    if (call.conn.send(request).ok()) {
        std::string line;
        // The lock is not held while waiting, or Drain couldn't reach the connection to wake this
        // thread.
        if (call.conn.receive_line(line, -1, kMaxReplyLine).ok()) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            reply = std::move(line);
            result = 0;
        }
    }
    // Closed under the lock so that Drain can't shut down the connection while it is being closed.
    std::lock_guard<std::mutex> lock(call.connLock);
    call.conn.close();
    return result;
}

void TMcpBridge::ReapFinished() {
    for (auto it = calls_.begin(); it != calls_.end();) {
        if ((*it)->finished.load()) {
            pthread_join((*it)->thread, nullptr);
            it = calls_.erase(it);
        } else {
            ++it;
        }
    }
}

// Waits up to waitMs for the running calls, then cuts off the rest and joins every thread. It must
// run on the thread that owns calls_, since that list has no lock.
void TMcpBridge::Drain(int waitMs) {
    {
        std::unique_lock<std::mutex> lock(drainLock_);
        drained_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return running_.load() == 0; });
    }
    if (running_.load() > 0) {
        // Set before any connection is shut down, so a call woken by the shutdown already finds
        // the flag and doesn't report a lost connection to the client.
        abandoned_.store(true);
        for (auto& call : calls_) {
            std::lock_guard<std::mutex> lock(call->connLock);
            call->gaveUp = true;
            call->conn.shutdown();
        }
    }
    // Covers finished calls that were never reaped as well as those just cut off.
    for (auto& call : calls_) pthread_join(call->thread, nullptr);
    calls_.clear();
}

// Runs the bridge until standard input ends. Lines are handled strictly in order on this thread.
int MainProgram() {
    // A client that closes our standard output must not end us mid-line;
    // the pipe's own sends never raise the signal.
    ::signal(SIGPIPE, SIG_IGN);
    std::string pipePath = PipeName();
    const char* log = std::getenv("KIVO_MCP_LOG");
    TMcpBridge bridge(STDOUT_FILENO, STDERR_FILENO, pipePath, log ? log : "");
    // The socket this host uses for the pipe name, which is what a reader can look for.
    std::string socketPath;
    // Used for the log line only; the bridge itself keeps the configured name. If the path can't
    // be worked out, the name is shown instead.
    const std::string shown = kivo::pipe_path(pipePath, socketPath).ok() ? socketPath : pipePath;
    bridge.Log("--- kivo-mcp 1 started, pipe " + LogSafe(shown));

    TLineReader input(STDIN_FILENO, kMaxInputLine);
    std::string line;
    for (;;) {
        TLineReader::TResult got = input.ReadLine(line);
        if (got == TLineReader::TResult::End) break;
        try {
            if (got == TLineReader::TResult::TooLong) bridge.HandleTooLong(IdOfCutLine(input.Head(), input.Tail()));
            else if (!line.empty()) bridge.HandleMessage(line);
        } catch (const std::exception& e) {
            // An exception costs one message, not the session: it is logged and the loop goes on
            // to the next line.
            bridge.Log("error: " + ExceptionClass(e) + ": " + LogSafe(e.what()));
        }
    }
    // Input has ended, but calls already accepted still get kDrainMs to deliver their replies.
    bridge.Drain(kDrainMs);
    bridge.Log("--- stdin closed, exiting");
    return 0;
}

}  // namespace kivo::mcp
