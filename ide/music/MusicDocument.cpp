#include "music/MusicDocument.h"

#include "shell/IdeServices.h"

namespace MusicDocument {
Json ParseMusicJson(const QByteArray& utf8) {
    // The parser would skip the mark silently.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        throw EIdeError("music text is not valid JSON: it begins with a UTF-8 byte-order mark");
    return Json::parse(utf8.begin(), utf8.end());
}
}  // namespace MusicDocument
