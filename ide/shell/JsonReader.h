// The one reader of every JSON the kit takes in, documents and messages alike,
// and of the IDE's other files read whole (settings, sources).
// A text nested deeper than its kind allows is refused before the parser sees
// it (copying, writing or walking such a tree recurses once per level), and a
// document is read only from a regular file no larger than its kind allows
// (a FIFO would block the reader, /dev/zero would fill the memory).
#pragma once

#include "shell/IdeServices.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace JsonReader {

// The bounds of one kind of document.
struct TKind {
    std::int64_t MaxBytes;
    int MaxDepth;
};

constexpr std::int64_t MiB = 1024 * 1024;
// No file of ours nests anywhere near this; the stack takes far more.
constexpr int MaxDepth = 512;

// The kinds, each sized well above the largest document the editors make.
inline constexpr TKind Scene{256 * MiB, MaxDepth};
inline constexpr TKind Game{64 * MiB, MaxDepth};
inline constexpr TKind Sprite{64 * MiB, MaxDepth};
// A map of the most cells the editor takes, in two layers.
inline constexpr TKind TileMap{512 * MiB, MaxDepth};
inline constexpr TKind Song{64 * MiB, MaxDepth};
inline constexpr TKind Project{64 * MiB, MaxDepth};
// Board configurations, hardware profiles, device and driver lists, the
// IDE's and the simulator's settings: small files written by the kit.
inline constexpr TKind Settings{16 * MiB, MaxDepth};
// A text the code editor opens (no JSON: the depth is not asked).
inline constexpr TKind Text{64 * MiB, MaxDepth};
// A message of a pipe or a process: its frame bounds its size.
inline constexpr TKind Message{INT64_MAX, MaxDepth};

// "JSON nesting deeper than 512 levels" when the text nests past maxDepth
// (brackets inside strings do not count).
bool TooDeep(std::string_view text, int maxDepth);
QString TooDeepText(int maxDepth);

// The bytes of a document file. A missing file gives no bytes and exists
// false (raises when exists is null); anything that is not a regular file, a
// file larger than the kind allows or a failed read raises EIdeError with the
// reason ("the file is larger than 64 MiB", "it is not a regular file").
QByteArray ReadFile(const QString& path, const TKind& kind, bool* exists = nullptr);
// The same without raising: no bytes for a fault, its reason in reason.
std::optional<QByteArray> TryReadFile(const QString& path, const TKind& kind, QString* reason = nullptr,
                                      bool* exists = nullptr);

// The tree of a text; EIdeError with the reason for a text nested too deep or
// not JSON.
template <class J>
J Parse(std::string_view text, const TKind& kind) {
    if (TooDeep(text, kind.MaxDepth)) throw EIdeError(TooDeepText(kind.MaxDepth));
    try {
        return J::parse(text.data(), text.data() + text.size());
    } catch (const nlohmann::json::exception& e) {
        throw EIdeError(QString::fromUtf8(e.what()));
    }
}
template <class J>
J Parse(const QByteArray& text, const TKind& kind) {
    return Parse<J>(std::string_view(text.constData(), size_t(text.size())), kind);
}
// The same without raising: a discarded value for any fault.
template <class J>
J ParseOrDiscarded(std::string_view text, const TKind& kind) {
    if (TooDeep(text, kind.MaxDepth)) return J(J::value_t::discarded);
    return J::parse(text.data(), text.data() + text.size(), nullptr, false);
}
template <class J>
J ParseOrDiscarded(const QByteArray& text, const TKind& kind) {
    return ParseOrDiscarded<J>(std::string_view(text.constData(), size_t(text.size())), kind);
}
// A document file read and parsed: ReadFile's and Parse's faults.
template <class J>
J ReadDocument(const QString& path, const TKind& kind, bool* exists = nullptr) {
    return Parse<J>(ReadFile(path, kind, exists), kind);
}

}  // namespace JsonReader
