// Row command text, frequencies as text and the preview's song definition.
#include "music/MusicTables.h"
#include "music/MusicText.h"
#include "music/TrackerCells.h"
#include "shell/IdeServices.h"

#include <QString>
#include <gtest/gtest.h>

namespace {
using MusicText::Json;

// The list is compared as dumped text, so the order of members counts as well as their values.
// "null" stands for no list at all, as for blank text or a malformed tick prefix.
std::string Commands(const QString& text) {
    const auto list = MusicText::CommandsFromText(text, TrackerCells::FrequencyParser());
    return list ? list->dump() : "null";
}

// error starts as "stale", so a case that expects "" also proves that the check clears an old
// message. With the default of 8 ticks a row, prefixes 0 to 7 pass.
QString Check(const QString& text, int rowTicks = 8) {
    QString error = "stale";
    MusicText::CheckCommandsText(error, text, rowTicks, TrackerCells::FrequencyParser());
    return error;
}

// Each text goes through both the reader and the check, which differ on purpose in strictness: the
// reader fills in or leaves out what it cannot read, while the check reports it. "DUTY" alone
// still reads as channel 0 with value 50, yet is an error.
TEST(MusicText, CommandsFromTextAndCheck) {
    struct Case {
        const char* text;
        const char* json;
        // The exact message, or "" where the check accepts the text.
        const char* error;
    };
    // A missing number takes a default, as "TEMPO" gives 72, but an unreadable one leaves its
    // member out, as "TEMPO fast" does. "@8 END" is read because the reader is given no row
    // length; only the check refuses it. 4294967321 is 2^32 + 25, so cut to 32 bits it would pass
    // as a valid duty of 25. An unknown command in a longer list is reported with its position, a
    // tick out of range without it.
    const Case cases[] = {
        {"TEMPO 60; @4 DUTY 0 25", R"([{"type":"tempo","tickMs":60,"tick":0},{"type":"duty","ch":0,"value":25,"tick":4}])", ""},
        {"@4DUTY 0 25", R"([{"type":"duty","ch":0,"value":25,"tick":4}])", ""},
        {"TEMPO", R"([{"type":"tempo","tickMs":72,"tick":0}])", ""},
        {"TEMPO fast", R"([{"type":"tempo","tick":0}])", ""},
        {"END;", R"([{"type":"end","tick":0}])", ""},
        {";;END", R"([{"type":"end","tick":0}])", ""},
        {"  ", "null", ""},
        {"vol", R"([{"type":"volume","volume":185,"tick":0}])", ""},
        {"VOLUME 9", R"([{"type":"volume","volume":9,"tick":0}])", ""},
        {"STOPALL", R"([{"type":"stopall","tick":0}])", ""},
        {"TRANSPOSE -3", R"([{"type":"transpose","value":-3,"tick":0}])", ""},
        {"GTRANSPOSE", R"([{"type":"transpose","value":0,"tick":0}])", ""},
        {"CHSTOP 2", R"([{"type":"channelstop","ch":2,"tick":0}])", ""},
        {"CHSTOP", R"([{"type":"channelstop","ch":0,"tick":0}])", ""},
        {"TSLIDE 0 C-5 4", R"([{"type":"toneSlide","ch":0,"targetMilliHz":523251,"ticks":4,"tick":0}])", ""},
        {"TSLIDE 1 65.406hz 2", R"([{"type":"toneSlide","ch":1,"targetMilliHz":65406,"ticks":2,"tick":0}])", ""},
        {"TSLIDE", R"([{"type":"toneSlide","ch":0,"targetMilliHz":261626,"ticks":0,"tick":0}])",
         "TSLIDE requires channel, target and ticks"},
        {"NMODE Periodic", R"([{"type":"noiseMode","mode":"periodic","tick":0}])", ""},
        {"NMODE", R"([{"type":"noiseMode","mode":"white","tick":0}])", "NMODE must be white, periodic, short or dark"},
        {"NMODE pink", R"([{"type":"noiseMode","mode":"pink","tick":0}])", "NMODE must be white, periodic, short or dark"},
        {"NENV", R"([{"type":"noiseEnv","decayTicks":0,"tick":0}])", ""},
        {"NSLIDE 3 1", R"([{"type":"noiseSlide","targetPeriod":3,"ticks":1,"tick":0}])", ""},
        {"NSLIDE", R"([{"type":"noiseSlide","targetPeriod":1,"ticks":0,"tick":0}])", ""},
        {"NPER", R"([{"type":"noisePeriod","period":1,"tick":0}])", ""},
        {"DUTY", R"([{"type":"duty","ch":0,"value":50,"tick":0}])", "DUTY requires channel and value"},
        {"DUTY 2 0", R"([{"type":"duty","ch":2,"value":0,"tick":0}])", "DUTY value must be 1..99"},
        {"DUTY 4 50", R"([{"type":"duty","ch":4,"value":50,"tick":0}])", "DUTY channel must be 0..3"},
        {"TSLIDE 4 C-5 1", R"([{"type":"toneSlide","ch":4,"targetMilliHz":523251,"ticks":1,"tick":0}])", "TSLIDE channel must be 0..3"},
        {"TSLIDE 0 hz 1", R"([{"type":"toneSlide","ch":0,"ticks":1,"tick":0}])",
         "TSLIDE target must be note, MIDI 0..127 or frequency like 440hz or 65.406hz"},
        {"TSLIDE 0 60 256", R"([{"type":"toneSlide","ch":0,"targetMilliHz":261626,"ticks":256,"tick":0}])", "TSLIDE ticks must be 0..255"},
        {"FOO", R"([{"type":"foo","tick":0}])", "Unknown command \"FOO\""},
        {"END; FOO", R"([{"type":"end","tick":0},{"type":"foo","tick":0}])", "Command 2: Unknown command \"FOO\""},
        {"@300 END", "null", "Command tick prefix must be 0..255"},
        {"@ END", "null", "Command tick prefix must be @0, @1, ..."},
        {"@12", "null", "Timed command is empty"},
        {"@8 END", R"([{"type":"end","tick":8}])", "Command tick prefix must be 0..7"},
        {"END; @8 END", R"([{"type":"end","tick":0},{"type":"end","tick":8}])", "Command tick prefix must be 0..7"},
        // Beyond 32 bits no number is whole: nothing wraps into a valid value.
        {"@99999999999 END", "null", "Command tick prefix must be @0, @1, ..."},
        {"TEMPO 99999999999", R"([{"type":"tempo","tick":0}])", ""},
        {"DUTY 0 4294967321", R"([{"type":"duty","ch":0,"tick":0}])", "DUTY value must be 1..99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Commands(c.text), c.json) << c.text;
        EXPECT_EQ(Check(c.text), c.error) << c.text;
    }
    EXPECT_EQ(Check("@8 END", 0), "");  // no row length: no bound
}

// Covers the way back from JSON to text. The timed form differs from the plain one only when the
// tick is not zero: tick 4 gives "@4 TEMPO 60", while tick 0 or no tick adds nothing.
TEST(MusicText, CommandToTextAndBack) {
    struct Case {
        const char* json;
        const char* text;
        const char* timed;
    };
    // Types match whatever their case, and missing members are written out as defaults. A type the
    // writer does not know becomes its name in capitals without its values, so "vol" with volume 9
    // is just "VOL". Frequencies lose their trailing zeros: 440500 becomes 440.5hz.
    const Case cases[] = {
        {R"({"type":"end"})", "END", "END"},
        {R"({"type":"tempo","tickMs":60,"tick":4})", "TEMPO 60", "@4 TEMPO 60"},
        {R"({"type":"Tempo"})", "TEMPO 72", "TEMPO 72"},
        {R"({"type":"volume"})", "VOL 185", "VOL 185"},
        {R"({"type":"stopall","tick":0})", "STOPALL", "STOPALL"},
        {R"({"type":"transpose","value":-2,"ch":1})", "TRANSPOSE -2", "TRANSPOSE -2"},
        {R"({"type":"channelstop","ch":3})", "CHSTOP 3", "CHSTOP 3"},
        {R"({"type":"duty"})", "DUTY 0 50", "DUTY 0 50"},
        {R"({"type":"toneSlide","targetMilliHz":261626})", "TSLIDE 0 261.626hz 0", "TSLIDE 0 261.626hz 0"},
        {R"({"type":"toneslide","ch":1,"targetMilliHz":440000,"ticks":3})", "TSLIDE 1 440hz 3", "TSLIDE 1 440hz 3"},
        {R"({"type":"toneSlide","targetMilliHz":440500})", "TSLIDE 0 440.5hz 0", "TSLIDE 0 440.5hz 0"},
        {R"({"type":"noiseMode","mode":"dark"})", "NMODE DARK", "NMODE DARK"},
        {R"({"type":"noiseMode"})", "NMODE WHITE", "NMODE WHITE"},
        {R"({"type":"noiseEnv","decayTicks":5})", "NENV 5", "NENV 5"},
        {R"({"type":"noiseSlide"})", "NSLIDE 1 0", "NSLIDE 1 0"},
        {R"({"type":"noisePeriod","period":9,"tick":2})", "NPER 9", "@2 NPER 9"},
        {R"({"type":"vol","volume":9})", "VOL", "VOL"},
        {R"({"type":"globaltranspose","value":3})", "GLOBALTRANSPOSE", "GLOBALTRANSPOSE"},
        {R"({"type":"jump"})", "JUMP", "JUMP"},
        {R"({})", "", ""},
    };
    for (const Case& c : cases) {
        const Json j = Json::parse(c.json);
        EXPECT_EQ(MusicText::CommandToText(&j), c.text) << c.json;
        EXPECT_EQ(MusicText::TimedCommandToText(&j), c.timed) << c.json;
    }
    // No command at all gives empty text, the same as an object without a type.
    EXPECT_EQ(MusicText::CommandToText(nullptr), "");
    // Round trips that read back differently: the old volume, a channel
    // transpose without its channel, types the check does not know.
    EXPECT_EQ(Commands("VOL"), R"([{"type":"volume","volume":185,"tick":0}])");
    // The case above had channel 1; the text has no place for it, so it returns as a transpose
    // without a channel.
    EXPECT_EQ(Commands("TRANSPOSE -2"), R"([{"type":"transpose","value":-2,"tick":0}])");
    // The writer can produce text that the check then refuses, so written text is not valid merely
    // because it came from CommandToText.
    EXPECT_EQ(Check("GLOBALTRANSPOSE"), "Unknown command \"GLOBALTRANSPOSE\"");
    EXPECT_EQ(Check("JUMP"), "Unknown command \"JUMP\"");
}

TEST(MusicText, MilliHzText) {
    // -1 marks text that must be refused. Accepted values run from 0.001 to 65535 with at most
    // three decimals, and a dot needs digits on both sides. "65.406" is 65 * 1000 + 406 = 65406.
    const std::pair<const char*, std::int64_t> parse[] = {
        {"440", 440000}, {"0.001", 1}, {"65535", 65535000}, {"65.406", 65406}, {" 27.5 ", 27500},
        {"0", -1}, {"65535.5", -1}, {"1.2345", -1}, {"123456", -1}, {"", -1}, {"1.", -1}, {".5", -1}, {"4a0", -1},
        {"-1", -1}, {"99999999999", -1}};
    for (auto [text, want] : parse) {
        std::int64_t v = -7;
        EXPECT_EQ(MusicText::ParseMilliHz(text, v), want >= 0) << text;
        // After a refusal v is not looked at, so these cases promise nothing about what it then
        // holds.
        if (want >= 0) {
            EXPECT_EQ(v, want) << text;
        }
    }
    // Zero and negative values both print as "0", which ParseMilliHz refuses, so only positive
    // values can make the round trip.
    const std::pair<std::int64_t, const char*> format[] = {
        {440000, "440"}, {440500, "440.5"}, {261626, "261.626"}, {1, "0.001"}, {10, "0.01"}, {-5, "0"}, {0, "0"}};
    for (auto [v, text] : format) EXPECT_EQ(MusicText::FormatMilliHz(v), text) << v;
}

struct SongCase {
    const char* name;
    std::string json;
};

// Gives the preview's song definition for a document. Input that is not a JSON object ends in an
// EIdeError, not in a null pointer.
std::unique_ptr<TSongDef> Song(const std::string& json) { return MusicText::SongFromJson(QByteArray::fromStdString(json)); }

// One document holds many odd inputs at once, so its rows and instruments are checked by index;
// adding or moving one shifts the expectations below.
TEST(MusicText, SongFromJson) {
    auto s = Song(R"({"instruments":[{"id":0,"type":"noise"},{"id":5,"wave":3,"volume":100},
                     {"id":2147483647},{"id":300},{"id":2,"type":"Tone","wave":"SAW","pwmDepth":4,"tremoloDepth":3}],
                     "rows":[{"ch0":{"note":"C-4","inst":5},"noise":{"period":"N05"},"ch1":{"note":62,"dur":"4"}},
                             {"noise":{"note":30}},
                             {"cmd":{"type":"tempo","tickMs":50},"cmds":[{"type":"end","tick":0},{"type":"duty","ch":1,"value":20,"tick":9},
                                    {"type":"jump","tick":1},{"tick":2}]},
                             {"ch0":{"off":true,"inst":"7"}}, 3]})");
    EXPECT_EQ(s->rowTicks, 4);  // the preview's default
    EXPECT_EQ(s->tickMs, 72);
    EXPECT_TRUE(s->loop);
    // The list is indexed by id, so its size is the highest accepted id plus one: 5 + 1. The
    // unused ids 1, 3 and 4 still take a slot, and slot 1 is checked below to hold the default
    // instrument.
    ASSERT_EQ(s->instruments.size(), 6u);  // 2147483647 and 300 ignored
    EXPECT_TRUE(s->instruments[0].isNoise);
    EXPECT_EQ(s->instruments[0].noiseMode, 0);
    EXPECT_EQ(s->instruments[1], MusicText::DefaultSongInstrument());
    EXPECT_EQ(s->instruments[5].wave, 0);  // a numeric wave plays square
    EXPECT_FALSE(s->instruments[5].isNoise);
    EXPECT_EQ(s->instruments[5].volume, 100);
    // Wave and type names match whatever their case: "SAW" is 2 and "Tone" is no noise.
    EXPECT_EQ(s->instruments[2].wave, 2);
    EXPECT_EQ(s->instruments[2].pwmDepth, 4);
    EXPECT_EQ(s->instruments[2].tremoloDepth, 3);
    ASSERT_EQ(s->rows.size(), 5u);
    const TSongRow& r0 = s->rows[0];
    EXPECT_TRUE(r0.cells[0].hasNote);
    EXPECT_EQ(r0.cells[0].note, -1);  // a note name is no number here
    EXPECT_EQ(r0.cells[0].inst, 5);
    EXPECT_TRUE(r0.cells[4].hasNote);
    // The text "N05" is not decoded to 5; the cell counts as a note and gets period 1.
    EXPECT_EQ(r0.cells[4].period, 1);
    EXPECT_EQ(r0.cells[1].note, 62);
    // A number written as a string is accepted, unlike a note name.
    EXPECT_EQ(r0.cells[1].dur, 4);
    EXPECT_FALSE(s->rows[1].cells[4].hasNote);  // a noise cell with only a note
    const TSongRow& r2 = s->rows[2];
    // The tempo from "cmd" and the end and duty from "cmds" make three. The jump and the entry
    // without a type are dropped.
    ASSERT_EQ(r2.commands.size(), 3u);
    // The single "cmd" is also kept on its own, here as kind 2 with the 50 ms in arg1.
    EXPECT_EQ(r2.rowCommand.kind, 2);
    EXPECT_EQ(r2.rowCommand.arg1, 50);
    EXPECT_EQ(r2.commands[0].tick, 0);
    EXPECT_EQ(r2.commands[1].tick, 0);
    // The fields read tick 3, kind 7, channel 1 and value 20. The tick is held to the last one of
    // the row, min(9, 4 - 1).
    EXPECT_EQ(r2.commands[2], (TSongTimedCmd{3, 7, 1, 20, 0}));  // tick 9 of 4 plays at 3
    EXPECT_TRUE(s->rows[3].cells[0].off);
    // The instrument number is kept as written although the list ends at 5, so a song can name an
    // instrument that does not exist.
    EXPECT_EQ(s->rows[3].cells[0].inst, 7);
    // The bare 3 in the rows still becomes an empty row, so that the rows keep their numbers.
    EXPECT_FALSE(s->rows[4].cells[0].hasNote);

    // The limit follows the document's own rowTicks: with 8 ticks, tick 9 is held to 7 instead of
    // 3.
    EXPECT_EQ(Song(R"({"rowTicks":8,"rows":[{"cmds":[{"type":"end","tick":9}]}]})")->rows[0].commands[0].tick, 7);
    // All three are valid JSON but not objects, and they share one message.
    for (const char* text : {"[1,2]", "\"x\"", "12"}) {
        try {
            Song(text);
            ADD_FAILURE() << text;
        } catch (const EIdeError& e) {
            EXPECT_EQ(e.Message, "Generated music JSON is not an object") << text;
        }
    }
    // Broken JSON raises the same exception type; its message is not checked here.
    EXPECT_THROW(Song("{\"rows\": ["), EIdeError);
    // A UTF-8 byte order mark is refused even before an otherwise valid object.
    EXPECT_THROW(Song("\xEF\xBB\xBF{}"), EIdeError);
}
}  // namespace
