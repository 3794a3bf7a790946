/*
 * Reports the progress, messages and result of a compilation over a single pipe connection shared
 * by all functions here. connectToIde opens it; each event sender then builds its JSON by
 * appending to a string and hands it to sendToIde, which sends the length and the body. Failures
 * are printed to standard error at the point where they occur, and the senders return nothing, so
 * their callers cannot react to one.
 */
#include "CompileEvents.h"

#include "json/json_tree.h"
#include "platform/pipe.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>

namespace {

kivo::PipeConnection ideConnection;

constexpr std::string_view kPipePrefix = "\\\\.\\pipe\\";
// With the delay below, 50 tries of 100 ms make up the wait of about 5 s.
constexpr int kConnectTries = 50;
constexpr int kConnectDelayMs = 100;
// An IDE that stops reading must not hold the compilation for ever.
constexpr int kSendTimeoutMs = 10000;

// The console's block character, in UTF-8.
constexpr std::string_view kBullet = " \xE2\x96\x88 ";

// Written by length, so the view needs no terminating zero, and flushed so that the text shows
// while compilation goes on.
void writeTo(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

template <typename Int>
void appendNumber(std::string& out, Int value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room and its error code is ignored.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    out.append(buf, end);
}

// The number printed after "Codigo: "; a few failures of ours carry no errno.
int errorCode(const kivo::PipeResult& r) {
    // A code from the pipe wins. Otherwise the status picks one, so a failure is never printed
    // with code 0.
    if (r.code != 0) return r.code;
    return r.status == kivo::PipeStatus::Denied ? EACCES : EIO;
}

void printFailure(std::string_view text, const kivo::PipeResult& r) {
    std::string line(text);
    appendNumber(line, errorCode(r));
    line += '\n';
    writeTo(stderr, line);
}

void appendKey(std::string& out, std::string_view key) {
    out += '"';
    out += key;
    out += "\":";
}

// Copies the value unescaped, so it is only for text without quotes, backslashes or control bytes,
// such as event names. Other text goes through appendEscaped.
void appendText(std::string& out, std::string_view key, std::string_view value) {
    appendKey(out, key);
    out += '"';
    out += value;
    out += '"';
}

void appendEscaped(std::string& out, std::string_view key, std::string_view value) {
    appendText(out, key, jsonEscape(value));
}

template <typename Int>
void appendInt(std::string& out, std::string_view key, Int value) {
    appendKey(out, key);
    appendNumber(out, value);
}

}  // namespace

bool connectToIde(std::string_view pipeName) {
    // Closing first means a failed attempt leaves no connection at all, not the previous one.
    closeIdeConnection();
    std::string fullName(kPipePrefix);
    fullName += pipeName;
    writeTo(stdout, std::string(kBullet) + "Conectando con el IDE via " + fullName + "...\n");

    // Message mode keeps each write one message, so there is no separate
    // switch of the read mode that could fail.
    kivo::PipeConnection connection;
    kivo::PipeResult r = kivo::PipeConnection::connect_retry(fullName, kivo::PipeMode::Message, kConnectTries,
                                                             kConnectDelayMs, connection);
    if (!r) {
        printFailure("[Error] No se pudo conectar con el IDE. Codigo: ", r);
        return false;
    }
    // The shared connection is replaced only after success; until then the attempt lives in the
    // local object.
    ideConnection = std::move(connection);
    writeTo(stdout, std::string(kBullet) + "Conexion con el IDE establecida.\n");
    return true;
}

bool isConnectedToIde() { return ideConnection.is_open(); }

void closeIdeConnection() { ideConnection.close(); }

void sendToIde(std::string_view body) {
    if (!ideConnection.is_open()) return;
    // A body the pipe cannot carry is dropped whole: its count alone would
    // leave the reader taking the next count for a body.
    if (body.size() > kivo::kPipeMaxMessage) {
        printFailure("[Error] Fallo al enviar la longitud del mensaje al IDE. Codigo: ",
                     kivo::PipeResult{kivo::PipeStatus::TooLarge, EMSGSIZE, {}});
        return;
    }
    auto n = static_cast<std::uint32_t>(body.size());
    // Shifts give the low byte first whatever the machine's byte order: 300 is 0x12C and goes out
    // as 2C 01 00 00.
    const char count[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                           static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
    kivo::PipeResult r = ideConnection.send(std::string_view(count, sizeof count), kSendTimeoutMs);
    if (!r) {
        printFailure("[Error] Fallo al enviar la longitud del mensaje al IDE. Codigo: ", r);
        // The body must not follow a failed count, or the reader would take its first bytes for a
        // length.
        return;
    }
    r = ideConnection.send(body, kSendTimeoutMs);
    if (!r) printFailure("[Error] Fallo al enviar el cuerpo del mensaje al IDE. Codigo: ", r);
}

void sendCompileProgress(int progress, std::string_view statusMessage) {
    // sendToIde checks this too; testing here saves building a body that nobody receives.
    if (!ideConnection.is_open()) return;
    std::string body = "{";
    appendText(body, "event", "EVENT_COMPILE_PROGRESS");
    body += ',';
    appendInt(body, "progress", progress);
    body += ',';
    // For progress 40 and the message a"b the body is
    // {"event":"EVENT_COMPILE_PROGRESS","progress":40,"statusMessage":"a\"b"}.
    appendEscaped(body, "statusMessage", statusMessage);
    body += '}';
    sendToIde(body);
}

void sendCompileMessage(std::string_view type, std::string_view file, std::int32_t line,
                        std::int32_t column, std::string_view message) {
    if (!ideConnection.is_open()) return;
    std::string body = "{";
    appendText(body, "event", "EVENT_COMPILE_MESSAGE");
    body += ',';
    appendText(body, "type", type);
    body += ',';
    // Paths need escaping because of Windows separators: C:\a is sent as C:\\a.
    appendEscaped(body, "file", file);
    body += ',';
    appendInt(body, "line", line);
    body += ',';
    appendInt(body, "column", column);
    body += ',';
    appendEscaped(body, "message", message);
    body += '}';
    sendToIde(body);
}

void sendCompileComplete(bool success, std::int32_t errorCount, std::int32_t warningCount,
                         std::int64_t durationMs, std::string_view outputFile,
                         std::string_view debugFile) {
    if (!ideConnection.is_open()) return;
    std::string body = "{";
    appendText(body, "event", "EVENT_COMPILE_COMPLETE");
    body += ',';
    appendText(body, "status", success ? "success" : "failure");
    body += ',';
    appendInt(body, "errorCount", errorCount);
    body += ',';
    appendInt(body, "warningCount", warningCount);
    body += ',';
    appendInt(body, "durationMs", durationMs);
    body += ',';
    // appendEscaped adds quotes, so the reader gets the four-letter string "null", not a JSON
    // null.
    appendEscaped(body, "outputFile", outputFile.empty() ? std::string_view("null") : outputFile);
    body += ',';
    appendEscaped(body, "debugFile", debugFile.empty() ? std::string_view("null") : debugFile);
    body += '}';
    sendToIde(body);
}

std::string jsonEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    char escaped[6];
    for (char c : text)
        out.append(escaped, json_tree_escape_byte(static_cast<unsigned char>(c), escaped));
    return out;
}
