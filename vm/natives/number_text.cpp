/*
 * Converts text in a "C" locale made on first use and accepts it only when the conversion stops
 * exactly at chars + length.
 */
#include "natives/number_text.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

bool text_to_double(const char* chars, size_t length, double* out) {
    static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    double d = c_locale ? strtod_l(chars, &end, c_locale) : std::strtod(chars, &end);
    if (end == chars || end != chars + length) return false;
    *out = d;
    return true;
}
