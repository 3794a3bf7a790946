/*
 * Counts open brackets in one pass, without recursion, and stops at the first one too deep.
 */
#include "platform/json_depth.h"

bool json_nests_deeper(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    const char* p = text.data();
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (inString) {
            // Steps over the escaped character, so that an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}
