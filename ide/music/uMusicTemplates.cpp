#include "music/uMusicTemplates.h"

#include <QStringList>

namespace uMusicTemplates {

QString MusicTemplateText(int index) {
    (void)index;
    // The four instruments every template shares, in columns; the song is
    // only its END row.
    const QStringList lines = {
        "{",
        "  \"version\": 1,",
        "  \"format\": \"tracker\",",
        "  \"tickMs\": 72,",
        "  \"volume\": 185,",
        "  \"loop\": false,",
        "  \"loopStartRow\": 0,",
        "  \"rowTicks\": 8,",
        "  \"instruments\": [",
        "    { \"id\": 0, \"name\": \"Pulse\", \"type\": \"tone\",  \"wave\": \"pulse\",    \"volume\": 154, \"duty\": 18 },",
        "    { \"id\": 1, \"name\": \"Bass\",  \"type\": \"tone\",  \"wave\": \"triangle\", \"volume\": 122, \"duty\": 50 },",
        "    { \"id\": 2, \"name\": \"Lead\",  \"type\": \"tone\",  \"wave\": \"saw\",      \"volume\": 138, \"duty\": 50 },",
        "    { \"id\": 3, \"name\": \"Snare\", \"type\": \"noise\", \"noiseMode\": \"white\", \"volume\": 113, \"decayTicks\": 3 }",
        "  ],",
        "  \"rows\": [",
        "    { \"cmd\": { \"type\": \"end\" } }",
        "  ]",
        "}",
    };
    return lines.join("\r\n") + "\r\n";
}

}  // namespace uMusicTemplates
