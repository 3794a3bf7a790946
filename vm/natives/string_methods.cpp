// Methods of strings. Strings are immutable byte strings: every method that
// changes text returns a new interned string. The searching methods see the
// text up to its first NUL byte, as the C library's searches do.
#include "natives/collection_methods.h"
#include "natives/number_text.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

ObjString* receiver(Value* slots) { return as_string(slots[0]); }

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

Value string_value(const char* chars, size_t length) { return make_obj(copy_string(chars, length)); }

// A scratch buffer of VM memory, given back by take_string or by hand.
char* scratch(size_t size) { return static_cast<char*>(ReallocAlloc(nullptr, 0, size)); }

// Position of the n-th (from 1) non-overlapping match of sub, or -1.
int32_t nth_match(const char* text, const char* sub, int32_t n) {
    size_t sub_length = std::strlen(sub);
    if (sub_length == 0) return 0;
    const char* at = text;
    // Example: "aXbXc" with sub "X" and n 2 matches at 1, goes on from 2, matches at 3 and returns
    // 3.
    for (int32_t found = 0;;) {
        const char* match = std::strstr(at, sub);
        if (!match) return -1;
        if (++found == n) return static_cast<int32_t>(match - text);
        at = match + sub_length;
    }
}

// Matches do not overlap: "aaaa" holds "aa" twice, at 0 and 2.
int32_t count_matches(const char* text, const char* sub) {
    size_t sub_length = std::strlen(sub);
    // strstr finds an empty string at every position and a step of 0 would never end the loop, so
    // it counts as no match. replace relies on this to leave the text alone.
    if (sub_length == 0) return 0;
    int32_t found = 0;
    for (const char* at = text; (at = std::strstr(at, sub)) != nullptr; at += sub_length) ++found;
    return found;
}

// slots[0] is the receiver and the arguments follow from slots[1]. The result is a byte offset
// from 0, or -1 when the wanted occurrence does not exist; the occurrence counts from 1 and
// defaults to the first.
Value string_find(int argc, Value* slots) {
    if (argc != 1 && argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'find()' takes 1 or 2 arguments, but got %d.", argc);
    int32_t occurrence = 1;
    if (argc == 2) {
        if (!is_int(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Index passed to 'find()' must be an integer.");
        occurrence = as_int(slots[2]);
        if (occurrence < 1) return vm_runtime_error(ERR_INVALID_VALUE, "Occurrence passed to 'find()' must be 1 or more.");
    }
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Substring passed to 'find()' must be a string.");
    return make_int(nth_match(receiver(slots)->chars(), as_cstring(slots[1]), occurrence));
}

// Shared body of lower and upper. It works through s->length, not to the first NUL, and changes
// ASCII letters only, so bytes of 128 and up, such as those of UTF-8 letters, pass unchanged.
// message must hold one %d for argc.
Value map_case(int argc, Value* slots, const char* message, bool upper) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, message, argc);
    ObjString* s = receiver(slots);
    char* buffer = scratch(s->length + 1);
    for (uint32_t i = 0; i < s->length; ++i) {
        char c = s->chars()[i];
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        buffer[i] = c;
    }
    buffer[s->length] = '\0';
    return make_obj(take_string(buffer, s->length));
}

Value string_lower(int argc, Value* slots) {
    return map_case(argc, slots, "Method 'lower()' takes no arguments, but got %d.", false);
}
Value string_upper(int argc, Value* slots) {
    return map_case(argc, slots, "Method 'upper()' takes no arguments, but got %d.", true);
}

// Works in two passes: count the matches to learn the exact size, then fill one buffer. Example:
// "a-b-c" with "-" replaced by "--" has 2 matches, so 5 - 2 * 1 + 2 * 2 = 7 bytes.
Value string_replace(int argc, Value* slots) {
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'replace()' takes 2 arguments, but got %d.", argc);
    if (!is_string(slots[1]) || !is_string(slots[2]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Arguments for 'replace()' must be strings.");
    ObjString* s = receiver(slots);
    const char* old_text = as_cstring(slots[1]);
    size_t old_length = std::strlen(old_text);  // the search sees no further
    ObjString* replacement = as_string(slots[2]);
    int32_t count = count_matches(s->chars(), old_text);
    // No match, or an empty old text, gives back the receiver itself without an allocation.
    if (count == 0) return slots[0];
    // Subtracting first cannot wrap below zero, because matches that do not overlap never cover
    // more than the text.
    size_t length = s->length - static_cast<size_t>(count) * old_length + static_cast<size_t>(count) * replacement->length;
    if (length > kMaxStringLength) return vm_runtime_error(ERR_OUT_OF_MEMORY, "String too long for 'replace()'.");
    char* buffer = scratch(length + 1);
    char* out = buffer;
    const char* at = s->chars();
    for (const char* match; (match = std::strstr(at, old_text)) != nullptr; at = match + old_length) {
        std::memcpy(out, at, static_cast<size_t>(match - at));
        out += match - at;
        std::memcpy(out, replacement->chars(), replacement->length);
        out += replacement->length;
    }
    // Measured from s->length, so the tail includes whatever follows the first NUL, where the
    // search stopped.
    size_t rest = s->length - static_cast<size_t>(at - s->chars());
    std::memcpy(out, at, rest);
    out[rest] = '\0';
    return make_obj(take_string(buffer, length));
}

// Narrows a begin and end pair over the receiver. A text of white space alone is used up by the
// first loop that runs, and the comparison of the two pointers stops it there, giving an empty
// string.
Value strip(int argc, Value* slots, const char* message, bool left, bool right) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, message, argc);
    ObjString* s = receiver(slots);
    const char* begin = s->chars();
    const char* end = begin + s->length;
    if (left)
        while (begin < end && is_space(static_cast<unsigned char>(*begin))) ++begin;
    if (right)
        while (end > begin && is_space(static_cast<unsigned char>(end[-1]))) --end;
    if (begin == s->chars() && end == s->chars() + s->length) return slots[0];
    return string_value(begin, static_cast<size_t>(end - begin));
}

Value string_left_strip(int argc, Value* slots) {
    return strip(argc, slots, "Method 'leftStrip()' takes no arguments, but got %d.", true, false);
}
Value string_right_strip(int argc, Value* slots) {
    return strip(argc, slots, "Method 'rightStrip()' takes no arguments, but got %d.", false, true);
}
Value string_strip(int argc, Value* slots) {
    return strip(argc, slots, "Method 'strip()' takes no arguments, but got %d.", true, true);
}

// Reads the text as a double first, so "1e3" gives 1000 and "3.9" gives 3; text that is no number
// raises an error.
Value string_to_int(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'toInt()' takes no arguments, but got %d.", argc);
    ObjString* s = receiver(slots);
    double d;
    if (!text_to_double(s->chars(), s->length, &d))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Can not convert '%s' to a number.", s->chars());
    // The limits are open and one past the int32 range because the cast drops the fraction:
    // "2147483647.9" still fits as 2147483647, while "2147483648" is refused. The test must come
    // before the cast, which is undefined for values out of range, infinity and NaN.
    if (!(std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0))
        return vm_runtime_error(ERR_TYPE_MISMATCH,
                                "Can not convert '%s' to an integer: out of range (-2147483648 to 2147483647).",
                                s->chars());
    return make_int(static_cast<int32_t>(d));
}

Value string_to_float(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'toFloat()' takes no arguments, but got %d.", argc);
    ObjString* s = receiver(slots);
    double d;
    // Unlike toInt, failure hands back the value of make_error without a message, and infinity and
    // NaN are accepted as results.
    if (!text_to_double(s->chars(), s->length, &d)) return make_error(ERR_TYPE_MISMATCH);
    return make_float(d);
}

// Keeps empty pieces: "a,,b," split at "," gives "a", "", "b" and "". With a separator that is not
// empty the list has one piece more than there are matches.
Value string_split(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'split()' takes 1 argument, but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'split()' must be a string.");
    ObjString* s = receiver(slots);
    const char* separator = as_cstring(slots[1]);
    size_t separator_length = std::strlen(separator);
    ObjList* list = new_list();
    // Each piece allocates, and until the method returns nothing else refers to the list; the
    // stack entry keeps it reachable for the collector. The pop below must match it.
    push(make_obj(list));
    // An empty separator cuts the text into single bytes, and an empty receiver then gives an
    // empty list, not a list of one empty string.
    if (separator_length == 0) {
        for (uint32_t i = 0; i < s->length; ++i) list_append(list, string_value(s->chars() + i, 1));
    } else {
        const char* at = s->chars();
        for (const char* match; (match = std::strstr(at, separator)) != nullptr; at = match + separator_length)
            list_append(list, string_value(at, static_cast<size_t>(match - at)));
        list_append(list, string_value(at, s->length - static_cast<size_t>(at - s->chars())));
    }
    pop();
    return make_obj(list);
}

Value string_contains(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'contains()' takes 1 argument, but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'contains()' must be a string.");
    return make_bool(std::strstr(receiver(slots)->chars(), as_cstring(slots[1])) != nullptr);
}

Value string_starts_with(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'startsWith()' takes 1 argument, but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'startsWith()' must be a string.");
    ObjString* s = receiver(slots);
    ObjString* prefix = as_string(slots[1]);
    // Compares by stored lengths, so NUL bytes in the prefix count too, and the length test comes
    // first to keep memcmp inside the text.
    return make_bool(s->length >= prefix->length && std::memcmp(s->chars(), prefix->chars(), prefix->length) == 0);
}

Value string_ends_with(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'endsWith()' takes 1 argument, but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'endsWith()' must be a string.");
    const char* text = receiver(slots)->chars();
    const char* suffix = as_cstring(slots[1]);
    // Here the end of the text is its first NUL, in both strings, as with the searches.
    size_t length = std::strlen(text);
    size_t suffix_length = std::strlen(suffix);
    return make_bool(length >= suffix_length && std::memcmp(text + length - suffix_length, suffix, suffix_length) == 0);
}

Value string_to_bool(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'toBool()' takes no arguments, but got %d.", argc);
    // Only the empty string is false; "0" and "false" are true.
    return make_bool(receiver(slots)->length != 0);
}

Value every_byte(int argc, Value* slots, const char* message, bool (*test)(unsigned char)) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, message, argc);
    ObjString* s = receiver(slots);
    // An empty string passes no test, though it has no byte that fails.
    if (s->length == 0) return FALSE_VAL;
    for (uint32_t i = 0; i < s->length; ++i)
        if (!test(static_cast<unsigned char>(s->chars()[i]))) return FALSE_VAL;
    return TRUE_VAL;
}

Value string_is_alpha(int argc, Value* slots) {
    return every_byte(argc, slots, "Method 'isAlpha()' takes no arguments, but got %d.", is_alpha);
}
Value string_is_digit(int argc, Value* slots) {
    return every_byte(argc, slots, "Method 'isDigit()' takes no arguments, but got %d.", is_digit);
}
Value string_is_alnum(int argc, Value* slots) {
    return every_byte(argc, slots, "Method 'isAlnum()' takes no arguments, but got %d.",
                      [](unsigned char c) { return is_alpha(c) || is_digit(c); });
}

Value string_count(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'count()' takes 1 argument, but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'count()' must be a string.");
    return make_int(count_matches(receiver(slots)->chars(), as_cstring(slots[1])));
}

// The receiver is the separator: ", " joined over ["a", "b"] gives "a, b".
Value string_join(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'join()' takes 1 argument (a list), but got %d.", argc);
    if (!is_list(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'join()' must be a list.");
    ObjString* separator = receiver(slots);
    ObjList* items = as<ObjList>(slots[1]);
    size_t capacity = 64;
    size_t length = 0;
    char* buffer = scratch(capacity);
    // Set once the result would pass kMaxStringLength. The loop still runs to its end, but add
    // does nothing more, and the buffer is released in one place.
    bool too_long = false;
    auto add = [&](const char* chars, size_t n) {
        if (too_long || length + n > kMaxStringLength) {
            too_long = true;
            return;
        }
        // The extra byte is room for the final NUL. Doubling goes on until the piece fits: with 60
        // bytes held, a piece of 100 needs 161, so 64 grows to 128 and then 256.
        if (length + n + 1 > capacity) {
            size_t grown = capacity;
            while (length + n + 1 > grown) grown *= 2;
            // Only the list and the separator are objects here, both in the slots.
            buffer = static_cast<char*>(ReallocAlloc(buffer, capacity, grown));
            capacity = grown;
        }
        std::memcpy(buffer + length, chars, n);
        length += n;
    };
    for (int32_t i = 0; i < items->count; ++i) {
        if (i > 0) add(separator->chars(), separator->length);
        Value item = items->items[i];
        if (is_string(item)) {
            add(as_cstring(item), as_string(item)->length);
        } else {
            // Text made for the other values comes from the C heap and is released here with free,
            // not with ReallocAlloc.
            char* text = value_to_text(item);
            add(text, std::strlen(text));
            std::free(text);
        }
    }
    if (too_long) {
        ReallocAlloc(buffer, capacity, 0);
        return vm_runtime_error(ERR_OUT_OF_MEMORY, "String too long for 'join()'.");
    }
    buffer[length] = '\0';
    // take_string gets a block of exactly length + 1 bytes, so the unused part is given back
    // first: "a, b" in 64 bytes shrinks to 5.
    if (capacity != length + 1) buffer = static_cast<char*>(ReallocAlloc(buffer, capacity, length + 1));
    return make_obj(take_string(buffer, length));
}

}  // namespace

// Also takes a list as receiver, where it gives the number of items; for a string it counts bytes,
// not characters.
Value string_size(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'size()' takes no arguments, but got %d.", argc);
    if (is_list(slots[0])) return make_int(as<ObjList>(slots[0])->count);
    return make_int(static_cast<int32_t>(as_string(slots[0])->length));
}

void register_string_methods() {
    const TypeMethods t = TypeMethods::String;
    define_type_method(t, "size", string_size);
    define_type_method(t, "find", string_find);
    define_type_method(t, "lower", string_lower);
    define_type_method(t, "upper", string_upper);
    define_type_method(t, "replace", string_replace);
    define_type_method(t, "leftStrip", string_left_strip);
    define_type_method(t, "rightStrip", string_right_strip);
    define_type_method(t, "strip", string_strip);
    define_type_method(t, "toInt", string_to_int);
    define_type_method(t, "toFloat", string_to_float);
    define_type_method(t, "split", string_split);
    define_type_method(t, "contains", string_contains);
    define_type_method(t, "startsWith", string_starts_with);
    define_type_method(t, "endsWith", string_ends_with);
    define_type_method(t, "toBool", string_to_bool);
    define_type_method(t, "isAlpha", string_is_alpha);
    define_type_method(t, "isDigit", string_is_digit);
    define_type_method(t, "isAlnum", string_is_alnum);
    define_type_method(t, "count", string_count);
    define_type_method(t, "join", string_join);
}
