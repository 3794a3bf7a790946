// The tools that play the program Run started: press_key holds keys in its
// window for a time, pause and resume freeze and thaw it. Keys go to the
// game's own window only (IMcpWindowSystem); a paused game runs for the time
// of the keys and is paused again, so the answer shows the frame they made.
#pragma once

#include "ai/uMcpTools.h"

#include <cstdint>
#include <vector>

struct TKeyDef {
    QString Name;
    std::uint32_t Keysym = 0;
};
using TKeyDefs = std::vector<TKeyDef>;

bool McpParseKeyName(const QString& text, TKeyDef& key);
// "RIGHT+SPACE": the keys, or the error text.
TKeyDefs McpParseKeys(const QString& text, QString& error);
QString McpJoinKeyNames(const TKeyDefs& keys);

// The tool, or handled false when the name is not one of the key tools.
McpJson McpKeysDispatch(const std::string& name, const McpJson& arguments, const McpCallPtr& call, bool& handled);
// Held keys are released, pending calls forgotten, a paused game resumed.
void McpKeysShutdown();
