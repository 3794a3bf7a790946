// The constants every program starts with (type tags, error codes, board
// codes, pin levels, PI and SQRT2), read-only. The compiler defines them in
// its global scope; the IDE's checker reads the same list.
#pragma once

#include <vector>

struct PredefinedConstant {
    const char* name;
    bool isFloat;
    int intValue;       // when !isFloat
    double floatValue;  // when isFloat
};

// In the order the compiler defines them.
const std::vector<PredefinedConstant>& predefinedConstants();
