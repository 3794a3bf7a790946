// Reading the arguments of the board natives: integers as they are, floats
// truncated toward zero without ever converting a NaN or an out-of-range
// double (a NaN counts as 0, the rest saturates at the 64-bit bounds).
#pragma once

#include "core/value.h"

#include <cmath>
#include <cstdint>

inline int64_t truncate_saturated(double d) {
    if (std::isnan(d)) return 0;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    return static_cast<int64_t>(d);
}

// False for anything but an integer or a float.
inline bool number_arg(Value v, int64_t* out) {
    if (is_int(v)) *out = as_int(v);
    else if (is_float(v)) *out = truncate_saturated(as_float(v));
    else return false;
    return true;
}

// Numbers as number_arg reads them; anything else 0.
inline int64_t number_or_zero(Value v) {
    int64_t n = 0;
    return number_arg(v, &n) ? n : 0;
}

// An integer as it is; anything else 0.
inline int32_t int_or_zero(Value v) { return is_int(v) ? as_int(v) : 0; }

inline int32_t clamp_to_int32(int64_t n) {
    return n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}
