// Reading members of the IDE's JSON files: a member that is absent, or not of
// the kind asked for, gives the default; nothing here raises.
#pragma once

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace JsonMembers {
using Json = nlohmann::ordered_json;

// The member when obj is an object holding it, else nullptr.
const Json* Member(const Json& obj, const char* key);
// The same when the member is an array.
const Json* ArrayMember(const Json& obj, const char* key);
// Any JSON number that fits (a float rounds half to even).
std::optional<std::int64_t> AsInt64(const Json& value);
std::int32_t Int(const Json& obj, const char* key, std::int32_t fallback);
std::int64_t Int64(const Json& obj, const char* key, std::int64_t fallback);
// Any finite JSON number.
double Float(const Json& obj, const char* key, double fallback);
bool Bool(const Json& obj, const char* key, bool fallback);
QString String(const Json& obj, const char* key, const QString& fallback);
inline std::string Utf8(const QString& text) { return text.toStdString(); }
// Only a JSON integer that fits; any other value gives the default.
std::int32_t StrictInt(const Json& obj, const char* key, std::int32_t fallback);
// The IDE's spaced one-line style, { "key" : value, ... }; arrays are written
// compact, as they never occur in the files that use it.
std::string SpacedText(const Json& value);
}  // namespace JsonMembers
