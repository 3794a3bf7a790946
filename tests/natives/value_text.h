// A string value's text, for the natives' tests of both kinds.
#pragma once

#include "core/object.h"

#include <string>

inline std::string text_of(Value v) {
    if (!is_string(v)) return "<not a string>";
    return std::string(as_cstring(v), as_string(v)->length);
}
