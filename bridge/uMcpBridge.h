// kivo-mcp's message handling: the protocol's own methods answered here, each
// "tools/call" forwarded to KivoIDE over the AI pipe on a thread of its own.
//
// AI pipe call format (the IDE's pipe server speaks the same): one connection
// per call; the bridge writes the request line (with "kivoClient" inserted
// after its first "{" when a client name is known) and a line feed, and reads
// one reply line, which it copies to standard output unchanged.
//
// Threads: the main thread calls HandleMessage and Drain; call threads only
// write their reply or failure. Every output line and every log line is
// written whole under one lock.
#pragma once

#include "uMcpCatalogue.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kivo::mcp {

// Longest line read from standard input; also what the IDE reads of a request.
inline constexpr std::size_t kMaxInputLine = 4 * 1024 * 1024;
// Longest reply line taken from the IDE (pictures make replies large).
inline constexpr std::size_t kMaxReplyLine = 64 * 1024 * 1024;
// Deeper JSON than this is refused: copying or writing it back would recurse.
inline constexpr int kMaxJsonDepth = 512;
inline constexpr int kMaxCallsInFlight = 64;
inline constexpr std::size_t kCallStackSize = 4 * 1024 * 1024;
// Busy pipe: attempts to open it, and the wait between two.
inline constexpr int kBusyRetries = 120;
inline constexpr int kBusyWaitMs = 1000;
// End of input: how long running calls may still finish.
inline constexpr int kDrainMs = 5000;

inline constexpr const char* kDefaultPipe = "\\\\.\\pipe\\KivoIDE-MCP";
inline constexpr const char* kNotOpenText =
    "KIVO IDE is not open (or its AI connection is turned off). Ask the user to open KIVO IDE and try again.";
inline constexpr const char* kStoppedText = "KIVO IDE stopped answering during the call (it may have been closed).";

// KIVO_MCP_PIPE when set and not empty, else the default pipe.
std::string PipeName();

// The client's name as the IDE may see it: space, "-", ".", digits, letters
// and "_" kept, everything else dropped, at most 40 characters.
std::string CleanClientName(std::string_view name);

// The line with "kivoClient":"NAME", inserted after its first "{"; unchanged
// when the name is empty or the line has no "{".
std::string AddClientName(std::string_view line, std::string_view clientName);

// Control bytes written as escapes, so outside text cannot split a log line.
std::string LogSafe(std::string_view text);

// Lines of a descriptor, read in blocks of 64 KiB; the search for the line
// feed resumes where it stopped. One carriage return before it is removed.
class TLineReader {
public:
    enum class TResult { Line, TooLong, End };

    TLineReader(int fd, std::size_t maxLength) : fd_(fd), maxLength_(maxLength) {}

    // TooLong once for a line over the limit, at its end (or at the end of
    // input), its bytes dropped as they come but for its first and last
    // kKeptBytes, in Head and Tail; End at the end of input or a read error
    // (an unfinished last line within the limit is never returned).
    TResult ReadLine(std::string& line);
    const std::string& Head() const { return head_; }
    const std::string& Tail() const { return tail_; }

    static constexpr std::size_t kKeptBytes = 65536;

private:
    void keep(std::string_view bytes);

    int fd_;
    std::size_t maxLength_;
    std::string buffer_;
    std::size_t scan_ = 0;
    bool skipping_ = false;  // inside a line already refused
    std::string head_, tail_;
};

// The top-level "id" of a JSON object line known only by its first and last
// bytes: a number, a string or null where the id stands whole in either part
// (a client writes it first or last); null when neither shows it.
Json IdOfCutLine(std::string_view head, std::string_view tail);

// The request line without any top-level "kivoClient" member the client put
// in it (only the name kivo-mcp inserts may reach the IDE); the line itself
// when it has none.
std::string WithoutClientMember(std::string_view line, const Json& data);

class TMcpBridge {
public:
    // Output and log go to the descriptors; the log also to logPath when it
    // is not empty. The descriptors stay the caller's.
    TMcpBridge(int outFd, int errFd, std::string pipePath, std::string logPath);
    // Gives up the calls still running (see Drain).
    ~TMcpBridge();
    TMcpBridge(const TMcpBridge&) = delete;
    TMcpBridge& operator=(const TMcpBridge&) = delete;

    // One line of standard input, not empty.
    void HandleMessage(std::string_view line);
    // A line over kMaxInputLine: refused as a parse error, with its id when
    // its kept bytes show it.
    void HandleTooLong(const Json& id = nullptr);

    // End of input: waits up to waitMs for the running calls, then makes the
    // rest give up without writing anything, and joins every call thread.
    void Drain(int waitMs);

    void Log(std::string_view text);

    // For the tests: a stack the system refuses makes starting a call fail.
    void SetCallStackSize(std::size_t bytes) { callStackSize_ = bytes; }

    int RunningCalls() const { return running_.load(); }
    const std::string& ClientName() const { return clientName_; }

private:
    struct TCallThread;

    void HandleInitialize(const Json& id, const Json* params);
    void HandleToolsList(const Json& id);
    void HandleToolsCall(const Json& id, const Json* params, std::string_view line);

    // 0 reply read, 1 the IDE is not reachable, 2 busy for too long or the
    // connection failed during the call.
    int CallIde(TCallThread& call, std::string& reply);
    void RunCall(TCallThread& call);
    void ReapFinished();

    // fromCall: dropped once the calls are given up.
    void WriteOut(std::string_view text, bool fromCall = false);
    void SendJson(const Json& message, bool fromCall = false);
    void SendResult(const Json& id, Json result, bool fromCall = false);
    void SendError(const Json& id, int code, const std::string& message, bool fromCall = false);
    void SendToolText(const Json& id, const std::string& text, bool fromCall = false);

    int outFd_;
    int errFd_;
    const std::string pipePath_;
    const std::string logPath_;
    std::string clientName_;
    std::size_t callStackSize_ = kCallStackSize;

    std::mutex outputLock_;
    std::atomic<int> running_{0};
    std::atomic<bool> abandoned_{false};
    std::mutex drainLock_;
    std::condition_variable drained_;
    std::list<std::unique_ptr<TCallThread>> calls_;  // main thread only
};

// The program: reads standard input to its end, then drains. Returns the
// exit code.
int MainProgram();

}  // namespace kivo::mcp
