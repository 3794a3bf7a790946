// How deep a JSON text nests, counted before any parser sees it: a tree as
// deep as the text would overflow the stack when it is copied, walked or
// written back. Every JSON reader of the kit (KivoIDE's, kivo-mcp's) asks first.
#pragma once

#include <string_view>

// True when the text opens more than maxDepth arrays and objects at once
// (brackets inside strings do not count).
bool json_nests_deeper(std::string_view text, int maxDepth);
