// Compile events sent to the IDE over the message pipe it passes with -s.
//
// One frame per event: a 4-byte little-endian byte count, then that many bytes
// of compact JSON, written as two separate messages. The connection is one
// process-wide state; every sender does nothing while it is not connected,
// and no failure here stops a compilation: problems are only printed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Connects as a client to the pipe "\\.\pipe\" + pipeName, waiting up to about
// 5 s for it to appear. Prints its progress on standard output and a failure
// on standard error. A connection already open is closed first.
bool connectToIde(std::string_view pipeName);

bool isConnectedToIde();

// Closes the connection; the senders do nothing afterwards.
void closeIdeConnection();

// Writes one frame with `body`; does nothing when not connected. A failed
// write is printed and the connection stays open for later events.
void sendToIde(std::string_view body);

void sendCompileProgress(int progress, std::string_view statusMessage);

// `type` is "error", "warning" or "success" and is sent as it stands.
void sendCompileMessage(std::string_view type, std::string_view file, std::int32_t line,
                        std::int32_t column, std::string_view message);

// Empty file names go out as the string "null".
void sendCompileComplete(bool success, std::int32_t errorCount, std::int32_t warningCount,
                         std::int64_t durationMs, std::string_view outputFile,
                         std::string_view debugFile);

// Escapes a text for a JSON string, byte by byte: quote, backslash and every
// control byte below 0x20; bytes of 0x80 and above are copied unchanged.
std::string jsonEscape(std::string_view text);
