// Member lookups of the scene tools' JSON readers: a member of the wrong JSON
// type reads as absent, integer members take any number (rounded half to
// even, clamped to 32 bits), booleans only true and false, texts only strings.
#pragma once

#include "scenes/uSceneTypes.h"

namespace uSceneJson {
inline const TSceneJson* Member(const TSceneJson& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
inline std::int32_t Int(const TSceneJson& object, const char* key, std::int32_t def) {
    const TSceneJson* m = Member(object, key);
    if (!m || !m->is_number()) return def;
    if (m->is_number_float()) return uSceneTypes::RoundToInt32(m->get<double>());
    if (m->is_number_unsigned()) {
        const auto v = m->get<std::uint64_t>();
        return v > 2147483647u ? 2147483647 : static_cast<std::int32_t>(v);
    }
    const auto v = m->get<std::int64_t>();
    return v > 2147483647 ? 2147483647 : v < -2147483647 - 1 ? -2147483647 - 1 : static_cast<std::int32_t>(v);
}
inline double Float(const TSceneJson& object, const char* key, double def) {
    const TSceneJson* m = Member(object, key);
    return (m && m->is_number()) ? m->get<double>() : def;
}
inline bool Bool(const TSceneJson& object, const char* key, bool def) {
    const TSceneJson* m = Member(object, key);
    return (m && m->is_boolean()) ? m->get<bool>() : def;
}
inline QString Str(const TSceneJson& object, const char* key, const QString& def = QString()) {
    const TSceneJson* m = Member(object, key);
    return (m && m->is_string()) ? QString::fromStdString(m->get_ref<const std::string&>()) : def;
}
inline const TSceneJson* Array(const TSceneJson& object, const char* key) {
    const TSceneJson* m = Member(object, key);
    return (m && m->is_array()) ? m : nullptr;
}
inline const TSceneJson* Object(const TSceneJson& object, const char* key) {
    const TSceneJson* m = Member(object, key);
    return (m && m->is_object()) ? m : nullptr;
}
inline std::string Utf8(const QString& text) { return text.toStdString(); }

// The variables of a scene or game file, read and written alike.
void ReadVariables(const TSceneJson& root, TSceneVariables& vars);
TSceneJson WriteVariables(const TSceneVariables& vars);
// A file's bytes whole (other programs may keep it open); exists false and no
// bytes for a missing file; EIdeError with the reason when it cannot be read.
QByteArray ReadFileBytes(const QString& fileName, bool& exists);
}  // namespace uSceneJson
