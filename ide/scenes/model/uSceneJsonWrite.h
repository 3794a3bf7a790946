// The writers' two sinks: one builds a JSON tree, the other writes the text
// at once (formatted: indent 2, one member or item a line, LF; or compact),
// so a file or a snapshot needs no tree to be built and freed. Both take the
// same calls in the same order and give the same document.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <string>
#include <vector>

namespace uSceneJson {
void AppendString(std::string& out, const std::string& text);

class TTreeSink {
public:
    TSceneJson Root;
    void BeginObject(const char* key) { push(key, TSceneJson::object()); }
    void BeginArray(const char* key) { push(key, TSceneJson::array()); }
    void End() { stack.pop_back(); }
    template <class V>
    void Value(const char* key, V&& v) { add(key, TSceneJson(std::forward<V>(v))); }
    void Real(const char* key, double v) { add(key, uSceneTypes::JSONReal(v)); }

private:
    TSceneJson* add(const char* key, TSceneJson v) {
        if (stack.empty()) {
            Root = std::move(v);
            return &Root;
        }
        TSceneJson& parent = *stack.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        auto& members = parent.get_ref<TSceneJson::object_t&>();
        members.emplace_back(key, std::move(v));
        return &members.back().second;
    }
    void push(const char* key, TSceneJson v) { stack.push_back(add(key, std::move(v))); }
    std::vector<TSceneJson*> stack;
};

class TTextSink {
public:
    explicit TTextSink(bool formatted) : formatted(formatted) {}
    std::string Text;
    void BeginObject(const char* key) { open(key, '{'); }
    void BeginArray(const char* key) { open(key, '['); }
    void End() {
        const TLevel level = levels.back();
        levels.pop_back();
        if (level.Count > 0) newline();
        Text += level.Close;
    }
    void Value(const char* key, const std::string& v) {
        item(key);
        AppendString(Text, v);
    }
    void Value(const char* key, const char* v) { Value(key, std::string(v)); }
    void Value(const char* key, bool v) {
        item(key);
        Text += v ? "true" : "false";
    }
    void Value(const char* key, std::int32_t v) { Raw(key, std::to_string(v)); }
    // A value already in its JSON form.
    void Raw(const char* key, const std::string& json) {
        item(key);
        Text += json;
    }
    void Value(const char* key, std::uint8_t v) { Value(key, static_cast<std::int32_t>(v)); }
    void Real(const char* key, double v) {
        item(key);
        Text += uSceneTypes::FloatText(v);
    }

private:
    struct TLevel {
        char Close;
        int Count;
    };
    void newline() {
        if (!formatted) return;
        Text += '\n';
        Text.append(levels.size() * 2, ' ');
    }
    void item(const char* key) {
        if (levels.empty()) return;
        if (levels.back().Count++ > 0) Text += ',';
        newline();
        if (key) {
            AppendString(Text, key);
            Text += formatted ? ": " : ":";
        }
    }
    void open(const char* key, char bracket) {
        item(key);
        Text += bracket;
        levels.push_back({bracket == '{' ? '}' : ']', 0});
    }
    bool formatted;
    std::vector<TLevel> levels;
};
}  // namespace uSceneJson
