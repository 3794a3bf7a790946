// The four templates of a new music file, read as data and through the
// editor's reader.
#include "music/TrackerSheet.h"
#include "music/uMusicResourceCompiler.h"
#include "music/uMusicTemplates.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {
using Plain = nlohmann::json;
using namespace uMusicTemplates;

// Rows as "ch0 36/0 ch1 36/1 noise 5/3 cmd tempo72": channel, note (or
// period) and instrument; "off"; a missing instrument keeps the channel's.
struct TTable {
    const char* name;
    const char* description;
    int tickMs, volume;
    bool loop;
    int rowTicks;
    // One string for each song row. The closing "end" is a row too, so the beat of 8 steps has 9
    // strings.
    std::vector<std::string> rows;
};

// The position in this table is the template's index: 2 is the lead and 3 the battle theme. The
// fields are filled by position, so their order must match the struct.
const TTable kTables[] = {
    {"Empty", "A blank song with default instruments and one END row.", 72, 185, false, 8, {"end"}},
    {"Basic 4/4 beat", "Kick + snare 4/4 pattern, 8 beats, looping.", 72, 185, true, 8,
     {"ch0 36/0 ch1 36/1 tempo72", "noise 5/3", "ch0 36/0", "noise 5/3", "ch0 36/0", "noise 5/3", "ch0 36/0",
      "noise 5/3", "end"}},
    {"Chiptune lead", "Pulse lead riff with triangle bass, looping.", 72, 185, true, 6,
     {"ch0 60/0 ch1 36/1 ch2 67/2 tempo72", "ch0 62", "ch0 64 ch2 71/2", "ch0 65", "ch0 67 ch1 43/1 ch2 74/2", "ch0 69",
      "ch0 71 ch2 79/2", "ch0 72", "ch0 off ch1 off ch2 off", "end"}},
    {"Battle theme", "Fast minor ostinato with noise drums.", 48, 200, true, 4,
     {"ch0 56/0 ch1 32/1 noise 4/3 tempo48", "ch0 53", "ch0 56 noise 4/3", "ch0 58", "ch0 56 ch1 32/1",
      "ch0 53 noise 4/3", "ch0 56", "ch0 60 noise 4/3", "end"}},
};

// Builds the JSON object expected for one row by reading it word by word. For example, "ch0 64 ch2
// 71/2" gives ch0 with note 64 and no instrument, and ch2 with note 71 and instrument 2. The order
// of the words does not matter, because the JSON library compares objects by key.
Plain RowOf(const std::string& words) {
    Plain row = Plain::object();
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        if (word == "end") {
            // The double braces make an object with one key; a single pair would make an array of
            // two strings.
            row["cmd"] = {{"type", "end"}};
        } else if (word.rfind("tempo", 0) == 0) {
            // Skips the five letters of "tempo", so "tempo72" gives 72.
            row["cmd"] = {{"type", "tempo"}, {"tickMs", std::stoi(word.substr(5))}};
        } else {
            // Any other word is a channel name and must be followed by its value; without one the
            // number conversion would throw.
            std::string value;
            in >> value;
            Plain cell = Plain::object();
            if (value == "off") {
                cell["off"] = true;
            } else {
                const auto slash = value.find('/');
                // Noise cells store a period where tone channels store a note: "5/3" on noise is
                // period 5 with instrument 3. Without a slash the search gives npos, and substr
                // then takes the whole word.
                cell[word == "noise" ? "period" : "note"] = std::stoi(value.substr(0, slash));
                // The key is left out, not set to a default, since the comparison also fails on an
                // extra key.
                if (slash != std::string::npos) cell["inst"] = std::stoi(value.substr(slash + 1));
            }
            row[word] = cell;
        }
    }
    return row;
}

// Takes each template through three readers: the plain JSON parser for the exact data, the
// compiler to show that it builds, and the tracker sheet for what the editor makes of it. The last
// part checks single cells of two templates, where the conversion from numbers to cell text can be
// seen.
TEST(MusicTemplates, TextsFollowTheTable) {
    for (int i = 0; i < TemplateCount; ++i) {
        const TTable& t = kTables[i];
        EXPECT_EQ(MusicTemplateName(i), t.name);
        EXPECT_EQ(MusicTemplateDescription(i), t.description);
        const QString text = MusicTemplateText(i);
        EXPECT_TRUE(text.endsWith("}\r\n"));
        // Equal counts mean that no line feed stands without its carriage return.
        EXPECT_EQ(text.count("\r\n"), text.count('\n'));
        const Plain doc = Plain::parse(text.toStdString());
        EXPECT_EQ(doc["format"], "tracker");
        EXPECT_EQ(doc["version"], 1);
        EXPECT_EQ(doc["tickMs"], t.tickMs);
        EXPECT_EQ(doc["volume"], t.volume);
        EXPECT_EQ(doc["loop"], t.loop);
        EXPECT_EQ(doc["loopStartRow"], 0);
        EXPECT_EQ(doc["rowTicks"], t.rowTicks);
        // The same four instruments are expected in every template, so they are not part of the
        // table.
        EXPECT_EQ(doc["instruments"], Plain::parse(R"([
            {"id":0,"name":"Pulse","type":"tone","wave":"pulse","volume":154,"duty":18},
            {"id":1,"name":"Bass","type":"tone","wave":"triangle","volume":122,"duty":50},
            {"id":2,"name":"Lead","type":"tone","wave":"saw","volume":138,"duty":50},
            {"id":3,"name":"Snare","type":"noise","noiseMode":"white","volume":113,"decayTicks":3}])"));
        // Stops the test on a mismatch, because the loop below indexes both lists by the same row
        // number.
        ASSERT_EQ(doc["rows"].size(), t.rows.size()) << t.name;
        for (size_t r = 0; r < t.rows.size(); ++r) EXPECT_EQ(doc["rows"][r], RowOf(t.rows[r])) << t.name << " row " << r;
        QByteArray kmu;
        QString error;
        EXPECT_TRUE(uMusicResourceCompiler::CompileMusicBytes(text.toUtf8(), kmu, error)) << error.toStdString();

        // Through the editor's reader: the same settings and the cells.
        TTrackerSheet s;
        ASSERT_TRUE(s.LoadTrackerText(text.toUtf8(), error));
        // The END row is counted as a song row.
        EXPECT_EQ(s.SongRows(), static_cast<int>(t.rows.size()));
        EXPECT_EQ(s.Tempo(), t.tickMs);
        EXPECT_EQ(s.RowTicks(), t.rowTicks);
        EXPECT_EQ(s.Loop(), t.loop);
        // Column 21 holds the commands, after five channels of four columns each that begin at
        // column 1.
        EXPECT_EQ(s.Cell(21, s.RowCount() - 1), "END");
        s.ValidateSong();
        EXPECT_TRUE(s.errors.isEmpty()) << t.name;
    }
    TTrackerSheet lead;
    QString error;
    ASSERT_TRUE(lead.LoadTrackerText(MusicTemplateText(2).toUtf8(), error));
    // Song row 0 is sheet row 2, and note 60 is shown as C-4.
    EXPECT_EQ(lead.Cell(1, 2), "C-4");
    EXPECT_EQ(lead.Cell(2, 2), "00");
    EXPECT_EQ(lead.Cell(21, 2), "TEMPO 72");
    EXPECT_EQ(lead.Cell(1, 3), "D-4");
    // The second row names no instrument, and the sheet shows that as dots instead of repeating
    // 00.
    EXPECT_EQ(lead.Cell(2, 3), "..");
    // Channel 2 starts at column 1 + 2 * 4 = 9, and song row 8, where the notes are switched off,
    // is sheet row 10.
    EXPECT_EQ(lead.Cell(9, 10), "OFF");
    // The sheet shows the decay in milliseconds: 3 * 72 = 216. Instrument 3 is in table row 4,
    // below the heading row.
    EXPECT_EQ(lead.InstrumentCell(7, 4), "216");  // decay ticks 3 at 72 ms
    TTrackerSheet battle;
    ASSERT_TRUE(battle.LoadTrackerText(MusicTemplateText(3).toUtf8(), error));
    // Noise is channel 4 and so starts at column 17. Its period 4 is shown as N04, with the
    // instrument in the next column.
    EXPECT_EQ(battle.Cell(17, 2), "N04");
    EXPECT_EQ(battle.Cell(18, 2), "03");
}

// Compares the text character by character, so spacing, key order and line ends count here, which
// the parsed comparison above cannot see.
TEST(MusicTemplates, EmptyTemplateTextUnchanged) {
    const char* want =
        "{\r\n  \"version\": 1,\r\n  \"format\": \"tracker\",\r\n  \"tickMs\": 72,\r\n  \"volume\": 185,\r\n"
        "  \"loop\": false,\r\n  \"loopStartRow\": 0,\r\n  \"rowTicks\": 8,\r\n  \"instruments\": [\r\n"
        "    { \"id\": 0, \"name\": \"Pulse\", \"type\": \"tone\",  \"wave\": \"pulse\",    \"volume\": 154, \"duty\": 18 },\r\n"
        "    { \"id\": 1, \"name\": \"Bass\",  \"type\": \"tone\",  \"wave\": \"triangle\", \"volume\": 122, \"duty\": 50 },\r\n"
        "    { \"id\": 2, \"name\": \"Lead\",  \"type\": \"tone\",  \"wave\": \"saw\",      \"volume\": 138, \"duty\": 50 },\r\n"
        "    { \"id\": 3, \"name\": \"Snare\", \"type\": \"noise\", \"noiseMode\": \"white\", \"volume\": 113, \"decayTicks\": 3 }\r\n"
        "  ],\r\n  \"rows\": [\r\n    { \"cmd\": { \"type\": \"end\" } }\r\n  ]\r\n}\r\n";
    EXPECT_EQ(MusicTemplateText(0), want);
    // An index below 0 or past the last template falls back to the empty song's text, while its
    // name is an empty string. The value 4 is the first one past the end.
    for (int outside : {-1, 4, 99}) {
        EXPECT_EQ(MusicTemplateText(outside), want);
        EXPECT_EQ(MusicTemplateName(outside), "");
    }
}
}  // namespace
