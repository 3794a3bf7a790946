// Number texts read the same under every locale.
#pragma once

#include <cstddef>

// The C library's string-to-double reading of the whole text (leading white
// space, sign, decimals, exponent, hexadecimal forms, infinity, NaN). False
// when nothing converts or anything is left over.
bool text_to_double(const char* chars, size_t length, double* out);
