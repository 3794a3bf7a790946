// Argument readers shared by the media natives.
#pragma once

#include "core/value.h"

#include <cmath>
#include <cstdint>

// An integer, or a float truncated toward zero (clamped to 32 bits; a NaN is 0).
inline bool number_arg(Value v, int32_t* out) {
    if (is_int(v)) {
        *out = as_int(v);
        return true;
    }
    if (is_float(v)) {
        double d = std::trunc(as_float(v));
        if (!std::isfinite(d)) d = 0;
        if (d > 2147483647.0) d = 2147483647.0;
        if (d < -2147483648.0) d = -2147483648.0;
        *out = static_cast<int32_t>(d);
        return true;
    }
    return false;
}
