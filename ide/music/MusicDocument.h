// The tracker music document (.kms): one JSON object in UTF-8. Its readers
// take any layout but not a byte-order mark, which is no JSON.
#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>

namespace MusicDocument {
using Json = nlohmann::ordered_json;

// The file's text: the whole object on one line in the compact form the
// editor writes ("{ \"version\" : 1, \"rows\" : [{}, { ... }] }"), then CR LF.
// Raises EIdeError for a value nested beyond any document.
QByteArray MusicJsonText(const Json& doc);

// Raises EIdeError for a text that begins with a byte-order mark and passes on
// the parser's exception for one that is no JSON.
Json ParseMusicJson(const QByteArray& utf8);
}  // namespace MusicDocument
