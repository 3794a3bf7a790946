#include "music/MusicDocument.h"

#include "shell/IdeServices.h"
#include "shell/JsonReader.h"

namespace MusicDocument {
namespace {
// Far deeper than any document; a guard for the stack.
constexpr int kMaxDepth = JsonReader::Song.MaxDepth;

void Write(const Json& value, std::string& out, int depth) {
    if (depth > kMaxDepth) throw EIdeError("music document is nested too deeply");
    if (value.is_object()) {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{ ";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ", ";
            first = false;
            out += Json(key).dump();
            out += " : ";
            Write(member, out, depth + 1);
        }
        out += " }";
    } else if (value.is_array()) {
        out += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            if (i) out += ", ";
            Write(value[i], out, depth + 1);
        }
        out += ']';
    } else {
        // Invalid UTF-8 in a text becomes U+FFFD rather than an exception.
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}
}  // namespace

QByteArray MusicJsonText(const Json& doc) {
    std::string out;
    Write(doc, out, 0);
    out += "\r\n";
    return QByteArray::fromStdString(out);
}

Json ParseMusicJson(const QByteArray& utf8) {
    // The parser would skip the mark silently.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        throw EIdeError("music text is not valid JSON: it begins with a UTF-8 byte-order mark");
    return JsonReader::Parse<Json>(utf8, JsonReader::Song);
}
}  // namespace MusicDocument
