// get_variable: each expression becomes one variable request of the debug
// session with an id of its own. Requests go to the VM one at a time across
// all pending calls; a call is answered once every expression has a reply, a
// failure or ran out of time. The debugger tools' tick and event receiver
// drive it (uMcpDebug).
#pragma once

#include "ai/uMcpTools.h"

#include <QStringList>
#include <cstdint>
#include <optional>

QStringList McpSplitExpressions(const QString& text);
// The JSON steps of an expression, or nothing with the error text. A name
// inside [ ] sets the index hint.
std::optional<McpJson> McpParseVariablePath(const QString& expression, QString& error, bool& indexHint);

// The tool once the session is known to be paused.
McpJson McpGetVariableTool(const McpJson& arguments, const McpCallPtr& call);
bool McpVariablesPending();
// A debugger event whose data begins with "{".
void McpMatchReply(std::int32_t kind, const QByteArray& payload);
// The upkeep at every tick: the silent request, the deadlines, the next ask.
void McpVariablesTick(std::int64_t now);
void McpFailAllBatches(const QString& text);
// Every batch is dropped without an answer.
void McpVariablesShutdown();
