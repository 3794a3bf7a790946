// Member lookups of the scene tools' JSON readers: a member of the wrong JSON
// type reads as absent, integer members take any number (rounded half to
// even, clamped to 32 bits), booleans only true and false, texts only strings.
#pragma once

#include "scenes/model/uSceneTypes.h"
#include "shell/JsonReader.h"

namespace uSceneJson {
// Readers ask for members in the order the writer puts them, so the search
// starts after the last member found in the same object: a file of ours is
// read in one pass, any other order still finds every member.
inline const TSceneJson* Member(const TSceneJson& object, const char* key) {
    if (!object.is_object()) return nullptr;
    thread_local const TSceneJson* lastObject = nullptr;
    thread_local size_t lastIndex = 0;
    const auto& members = object.get_ref<const TSceneJson::object_t&>();
    const size_t n = members.size();
    const size_t start = (&object == lastObject && lastIndex < n) ? lastIndex : 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (start + k) % n;
        const auto& member = *(members.begin() + static_cast<std::ptrdiff_t>(i));
        if (member.first == key) {
            lastObject = &object;
            lastIndex = i + 1;
            return &member.second;
        }
    }
    return nullptr;
}
// Appends a member the object does not hold yet (the writers' keys are
// unique), without the search an assignment by key makes.
template <class V>
inline void Put(TSceneJson& object, const char* key, V&& value) {
    if (!object.is_object()) object = TSceneJson::object();
    object.get_ref<TSceneJson::object_t&>().emplace_back(key, TSceneJson(std::forward<V>(value)));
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
// bytes for a missing file; EIdeError with the reason when it cannot be read,
// is no regular file or is larger than its kind allows.
QByteArray ReadFileBytes(const QString& fileName, bool& exists, const JsonReader::TKind& kind);
}  // namespace uSceneJson
