/*
 * Reads typed values out of JSON objects and writes a value as one spaced line. The getters look
 * the key up through Member and test the kind before they convert, so a mismatch ends in the
 * fallback and not in an exception from the library. Integers pass through AsInt64, and Int then
 * narrows the result with its own range check.
 */
#include "shell/JsonMembers.h"

#include <climits>
#include <cmath>

namespace JsonMembers {
const Json* Member(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    // The pointer leads into obj and is good only while obj lives unchanged.
    return it == obj.end() ? nullptr : &*it;
}

const Json* ArrayMember(const Json& obj, const char* key) {
    const Json* m = Member(obj, key);
    return m && m->is_array() ? m : nullptr;
}

std::optional<std::int64_t> AsInt64(const Json& value) {
    // is_number_integer is also true for unsigned values, hence the second test. The parser stores
    // 5 as unsigned and -5 as signed.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // 9223372036854775808, one past the maximum, gives no value instead of wrapping to a
        // negative number.
        if (u <= std::uint64_t(INT64_MAX)) return std::int64_t(u);
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double d = std::nearbyint(value.get<double>());
        // The bound stays below 2^63, about 9.223e18, because INT64_MAX itself rounds up to 2^63
        // as a double and casting that would overflow.
        if (std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18) return std::int64_t(d);
    }
    return std::nullopt;
}

std::int64_t Int64(const Json& obj, const char* key, std::int64_t fallback) {
    const Json* m = Member(obj, key);
    if (!m) return fallback;
    return AsInt64(*m).value_or(fallback);
}

std::int32_t Int(const Json& obj, const char* key, std::int32_t fallback) {
    const Json* m = Member(obj, key);
    if (!m) return fallback;
    const auto v = AsInt64(*m);
    // 2.6 gives 3, while 3000000000 gives the fallback.
    return v && *v >= INT32_MIN && *v <= INT32_MAX ? std::int32_t(*v) : fallback;
}

double Float(const Json& obj, const char* key, double fallback) {
    const Json* m = Member(obj, key);
    // 1e999 reads as infinity, which JSON cannot write back.
    return m && m->is_number() && std::isfinite(m->get<double>()) ? m->get<double>() : fallback;
}

bool Bool(const Json& obj, const char* key, bool fallback) {
    const Json* m = Member(obj, key);
    return m && m->is_boolean() ? m->get<bool>() : fallback;
}

QString String(const Json& obj, const char* key, const QString& fallback) {
    const Json* m = Member(obj, key);
    return m && m->is_string() ? QString::fromStdString(m->get_ref<const std::string&>()) : fallback;
}
std::int32_t StrictInt(const Json& obj, const char* key, std::int32_t fallback) {
    const Json* m = Member(obj, key);
    // 3.0 is stored as a float and so gives the fallback, where Int would return 3.
    return m && m->is_number_integer() ? Int(obj, key, fallback) : fallback;
}

namespace {
void writeSpaced(const Json& value, std::string& out) {
    if (!value.is_object()) {
        // Invalid UTF-8 is replaced, as the default handler of dump would throw on it.
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    out += "{ ";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        // Wrapping the key in a Json value gives it its quotes and escapes.
        out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += " : ";
        writeSpaced(it.value(), out);
    }
    out += " }";
}
}  // namespace

std::string SpacedText(const Json& value) {
    std::string out;
    writeSpaced(value, out);
    return out;
}
}  // namespace JsonMembers
