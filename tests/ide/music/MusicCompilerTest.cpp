// The compiled resource byte for byte, and every resource played by KivoVM's
// music player at the ticks its document gives.
#include "MusicTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
using uMusicResourceCompiler::CompileMusicFile;
using uMusicResourceCompiler::CompileMusicText;

const std::string kOneNote = R"([{"ch0": {"inst": 0, "note": 60}}])";
// One 26-byte instrument entry for a tone with id 0 and all defaults. The fourth byte is volume
// 192 (C0) and the fifth is duty 50 (32).
const std::string kToneEntry = "00 00 00 C0 32 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// Compiles, checks the event stream, and plays it.
void ExpectStream(const std::string& json, const std::string& stream, const Events& played, int ends = 1) {
    // A failed ASSERT leaves just this helper, so the test that called it goes on with its next
    // stream. The ends argument tells Play how many ends of the song to play through, which
    // matters for songs that loop.
    const Compiled c = CompileSong(json);
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    EXPECT_EQ(StreamHex(c.bytes), stream);
    EXPECT_EQ(Play(c.bytes, ends), played);
}

TEST(MusicCompiler, OneNoteSongIsTheSmallestResource) {
    const Compiled c = CompileSong(Song(kOneNote));
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    // Loop flag, 72 ms, volume 185, loop offset 0; one tone instrument; the
    // row's 8 ticks folded into the note as duration code 7.
    EXPECT_EQ(Hex(c.bytes), "11 48 B9 00 00 01 " + kToneEntry + " EC 00 00 07 3C C0");
    // 5 header bytes, 1 for the instrument count, 26 for the entry and 6 for the event stream.
    EXPECT_EQ(c.bytes.size(), 38);
    EXPECT_EQ(Play(c.bytes), (Events{"0 ch0 inst 0", "0 ch0 60", "8 end"}));
}

// The tick length is accepted as a numeric string, 100 being 64 in hex. With looping off the first
// byte is 10 instead of 11 and the two-byte loop offset is left out, so the instrument count moves
// from byte 5 to byte 3.
TEST(MusicCompiler, HeaderCarriesTheSongSettings) {
    const Compiled c = CompileSong(Song(kOneNote, R"("tickMs": "100", "volume": 7, "loop": false, )"));
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    EXPECT_EQ(Hex(c.bytes), "10 64 07 01 " + kToneEntry + " EC 00 00 07 3C C0");
    EXPECT_EQ(Play(c.bytes), (Events{"0 ch0 inst 0", "0 ch0 60", "8 end"}));
    // Any loop that is not the boolean false loops.
    const Compiled looping = CompileSong(Song(kOneNote, R"("loop": 0, )"));
    EXPECT_EQ(Hex(looping.bytes, 0, 5), "11 48 B9 00 00");
    EXPECT_EQ(Play(looping.bytes, 2), (Events{"0 ch0 inst 0", "0 ch0 60", "8 end", "8 ch0 inst 0", "8 ch0 60", "16 end"}));
}

TEST(MusicCompiler, InstrumentEntriesInIdOrderAndSelectedByIndex) {
    // The noise instrument carries tone settings (wave, duty, vibrato) and the tone instrument a
    // noise mode. These must not reach the resource: the fields hold their defaults, such as duty
    // 32 in the noise entry. Id 9 is listed before id 3 to show that entries are sorted by id.
    const std::string instruments = R"([
      {"id": 9, "type": "noise", "volume": 100, "noiseMode": "dark", "decayTicks": 4, "attackMs": 300,
       "decayMs": 258, "sustain": 128, "releaseMs": 65535, "tremoloDepth": 5, "tremoloRate": 6, "tremoloDelay": 513,
       "wave": "saw", "duty": 10, "vibratoDepth": 9},
      {"id": 3, "type": "tone", "wave": "pulse", "duty": 25, "vibratoDepth": 1, "vibratoRate": 2, "vibratoDelay": 256,
       "pwmDepth": 3, "pwmRate": 4, "pwmDelay": 1, "noiseMode": 2}])";
    const Compiled c = CompileSong(Song(R"([{"ch1": {"inst": 3, "note": "A-4"}, "noise": {"inst": 9, "period": 12}}])",
                                        R"("loop": false, )", instruments));
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    // Skips the three header bytes of a song that does not loop. Two-byte values are
    // little-endian: attack 300 is 2C 01. The select event EC takes an index into the sorted
    // entries, so id 3 becomes 0 and id 9 becomes 1. The first byte of a note holds the channel in
    // its high half and a duration code in its low half: 10 is channel 1 with no wait, 47 is
    // channel 4, the noise channel, with the row's 8 ticks.
    EXPECT_EQ(Hex(c.bytes, 3),
              "02 "
              "03 00 03 C0 19 00 00 00 00 00 00 00 00 00 01 02 00 01 03 04 01 00 00 00 00 00 "
              "09 01 00 64 32 03 04 2C 01 02 01 80 FF FF 00 00 00 00 00 00 00 00 05 06 01 02 "
              "EC 01 00 10 45 EC 04 01 47 0C C0");
    EXPECT_EQ(Play(c.bytes), (Events{"0 ch1 inst 0", "0 ch1 69", "0 noise inst 1", "0 noise 12", "8 end"}));
}

TEST(MusicCompiler, WaitsFoldIntoNotesOrTakeTheShortestEvent) {
    // A wait folds into the last note when a duration code exists for it: code F stands for 64
    // ticks. Otherwise a single byte 80 + n covers short waits up to the 63 tested here (BF).
    // Longer ones are written as 80 followed by 7-bit groups, lowest first, with the top bit set
    // on all but the last: 200 is C8 01.
    struct Case {
        const char* extra;
        std::string stream;
        std::string end;
    } cases[] = {
        {R"("rowTicks": 7, )", "EC 00 00 00 3C 87 C0", "7 end"},
        {R"("rowTicks": 63, )", "EC 00 00 00 3C BF C0", "63 end"},
        {R"("rowTicks": 64, )", "EC 00 00 0F 3C C0", "64 end"},
        {R"("rowTicks": 100, )", "EC 00 00 00 3C 80 64 C0", "100 end"},
        {R"("rowTicks": 200, )", "EC 00 00 00 3C 80 C8 01 C0", "200 end"},
        {R"("rowTicks": 65535, "tickMs": 1, )", "EC 00 00 00 3C 80 FF FF 03 C0", "65535 end"},
    };
    for (const Case& c : cases)
        ExpectStream(Song(kOneNote, c.extra), c.stream, {"0 ch0 inst 0", "0 ch0 60", c.end});
    // Empty rows add up into one wait.
    ExpectStream(Song(R"([{"ch0": {"inst": 0, "note": 60}}, {}, {}, {"ch0": {"note": 62}}])", R"("rowTicks": 40, )"),
                 "EC 00 00 00 3C 80 78 00 3E A8 C0", {"0 ch0 inst 0", "0 ch0 60", "120 ch0 62", "160 end"});
}

// The dur field is a code from 1 to 15, not a tick count: 12 lasts 24 ticks and 11 lasts 20. A
// release is written as a note with value 0, and it can carry a wait too: in 06 00, channel 0 is
// released and the remaining 6 ticks of the row pass.
TEST(MusicCompiler, DurationsReleaseAtTheirTickAlsoInLaterRows) {
    ExpectStream(Song(R"([{"ch0": {"inst": 0, "note": 60, "dur": 2}}])"), "EC 00 00 02 3C 06 00 C0",
                 {"0 ch0 inst 0", "0 ch0 60", "2 ch0 off", "8 end"});
    // 24 ticks from row 0 end in row 3 at tick 0; 20 ticks from row 1 (tick 8) at tick 28.
    ExpectStream(Song(R"([{"ch0": {"inst": 0, "note": 60, "dur": 12}}, {"ch1": {"inst": 0, "note": 64, "dur": 11}}, {}, {}, {}])"),
                 "EC 00 00 07 3C EC 01 00 17 40 88 04 00 14 00 88 C0",
                 {"0 ch0 inst 0", "0 ch0 60", "8 ch1 inst 0", "8 ch1 64", "24 ch0 off", "28 ch1 off", "40 end"});
    // A new note or a release on the channel cancels the pending end.
    ExpectStream(Song(R"([{"ch0": {"inst": 0, "note": 60, "dur": 12}}, {"ch0": {"off": true}}, {}])"),
                 "EC 00 00 07 3C 07 00 88 C0", {"0 ch0 inst 0", "0 ch0 60", "8 ch0 off", "24 end"});
    // A stop of every channel or of one channel cancels it too.
    ExpectStream(Song(R"([{"ch0": {"inst": 0, "note": 60, "dur": 5}, "cmds": [{"type": "channelStop", "ch": 0, "tick": 1}]}])"),
                 "EC 00 00 01 3C E3 00 87 C0", {"0 ch0 inst 0", "0 ch0 60", "1 ch0 stop", "8 end"});
}

// The compiler keeps track of each channel's instrument and volume and writes E1 or EC when a row
// asks for something different. Row 0 asks for 192, which the select has already set, and row 2
// repeats 90, so neither gets a volume event.
TEST(MusicCompiler, InstrumentAndVolumeAreWrittenOnlyWhenTheyChange) {
    const std::string rows = R"([{"ch0": {"inst": 0, "note": 60, "volume": 192}}, {"ch0": {"inst": 0, "note": 62, "volume": 90}},
                                {"ch0": {"inst": 0, "note": 64, "volume": 90}}])";
    // The select makes the instrument's volume (192) the channel's.
    ExpectStream(Song(rows, R"("loop": false, )"), "EC 00 00 07 3C E1 00 5A 07 3E 07 40 C0",
                 {"0 ch0 inst 0", "0 ch0 60", "8 ch0 vol 90", "8 ch0 62", "16 ch0 64", "24 end"});
    // From the loop row on, both are written again; the loop offset is that row's first event.
    const Compiled c = CompileSong(Song(rows, R"("loopStartRow": 2, )"));
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    // The loop offset counts from the start of the event stream. Rows 0 and 1 take 5 bytes each,
    // so row 2 begins at 10 (0A 00). Its select and volume are written again because the player
    // also arrives there from the end of the song, where the channel may be in another state.
    EXPECT_EQ(Hex(c.bytes, 0, 5), "11 48 B9 0A 00");
    EXPECT_EQ(StreamHex(c.bytes), "EC 00 00 07 3C E1 00 5A 07 3E EC 00 00 E1 00 5A 07 40 C0");
    // The second pass starts with the events of tick 16, now at tick 24, and not with row 0.
    EXPECT_EQ(Play(c.bytes, 2), (Events{"0 ch0 inst 0", "0 ch0 60", "8 ch0 vol 90", "8 ch0 62", "16 ch0 inst 0",
                                        "16 ch0 vol 90", "16 ch0 64", "24 end", "24 ch0 inst 0", "24 ch0 vol 90",
                                        "24 ch0 64", "32 end"}));
}

TEST(MusicCompiler, EveryCommandKind) {
    // The slide settings belong to the noise instrument, so a note on it produces a slide event
    // although row 1 contains no command.
    const std::string instruments = R"([{"id": 0, "type": "tone"}, {"id": 1, "type": "noise", "slideTargetPeriod": 40, "slideTicks": 6}])";
    // Covers the accepted spellings as well as the kinds: names in any case, vol for volume, a
    // number given as a string, and a volume left out, which becomes 255. A transpose without ch
    // is global (C5), one with ch acts on that channel (E4). The single cmd is written before the
    // entries of cmds at the same tick.
    const std::string rows = R"([{"cmd": {"type": "tempo", "tickMs": 20},
      "cmds": [{"type": "vol", "volume": "90"}, {"type": "Volume", "tick": 1}, {"type": "stopAll", "tick": 1},
               {"type": "transpose", "value": -2, "tick": 2}, {"type": "globalTranspose", "value": 3, "tick": 2},
               {"type": "transpose", "ch": 4, "value": -1, "tick": 2},
               {"type": "channelStop", "ch": 4, "tick": 3}, {"type": "duty", "ch": 3, "value": 12, "tick": 3},
               {"type": "toneSlide", "ch": 1, "targetNote": 69, "ticks": 5, "tick": 4},
               {"type": "noiseMode", "mode": "short", "tick": 4}, {"type": "noiseEnv", "decayTicks": 9, "tick": 4},
               {"type": "noiseSlide", "targetPeriod": 2, "ticks": 3, "tick": 5}, {"type": "noisePeriod", "period": 7, "tick": 5},
               {"type": "jump", "offset": 48, "tick": 7}]},
      {"noise": {"inst": 1, "note": "n5"}}])";
    // The jump C3 30 00 ends at byte 48, and 48 is also its target, so playback simply continues
    // with the next event. The tone slide stores its target in millihertz as four little-endian
    // bytes: 440000 is C0 B6 06 00. In row 1 the slide comes after the note, so the row's 8 ticks
    // cannot fold into the note and need their own wait, 88.
    ExpectStream(Song(rows, R"("loop": false, )", instruments),
                 "C2 14 C1 5A 81 C1 FF C4 81 C5 FE C5 03 E4 04 FF 81 E3 04 E2 03 0C 81 "
                 "E9 01 C0 B6 06 00 05 E5 04 02 E6 04 09 81 E7 04 02 03 E8 04 07 82 C3 30 00 81 "
                 "EC 04 01 40 05 E7 04 28 06 88 C0",
                 {"0 tempo 20", "0 vol 90", "1 vol 255", "1 stopall", "2 transpose -2", "2 transpose 3",
                  "2 noise transpose -1", "3 noise stop", "3 ch3 duty 12", "4 ch1 slide 440000 5",
                  "4 noise mode 2", "4 noise env 9", "5 noise slide 2 3", "5 noise period 7", "7 jump 48",
                  "8 noise inst 1", "8 noise 5", "8 noise slide 40 6", "16 end"});
}

TEST(MusicCompiler, AnEndCommandEndsTheSong) {
    std::string rows = "[";
    // Seven rows with notes 60 to 66; row 3 also holds an end command at tick 2.
    for (int r = 0; r < 7; ++r) rows += std::string(r ? ", " : "") + R"({"ch0": {"inst": 0, "note": )" + std::to_string(60 + r) + "}" +
                                        (r == 3 ? R"(, "cmds": [{"type": "end", "tick": 2}])" : "") + "}";
    rows += "]";
    const Compiled c = CompileSong(Song(rows, R"("loopStartRow": 5, )"));
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    // Row 5 is set as the loop start but the song has already ended in row 3, so the loop offset
    // falls back to 0, the start of the stream.
    EXPECT_EQ(Hex(c.bytes, 0, 5), "11 48 B9 00 00");
    // The rows after the end are not written. Note 63 gets code 2, the ticks up to the end, which
    // puts the end at 24 + 2 = 26.
    EXPECT_EQ(StreamHex(c.bytes), "EC 00 00 07 3C 07 3D 07 3E 02 3F C0");
    EXPECT_EQ(Play(c.bytes, 2), (Events{"0 ch0 inst 0", "0 ch0 60", "8 ch0 61", "16 ch0 62", "24 ch0 63", "26 end",
                                        "26 ch0 inst 0", "26 ch0 60", "34 ch0 61", "42 ch0 62", "50 ch0 63", "52 end"}));
}

TEST(MusicCompiler, TwoHundredFiftyFiveInstrumentsAtMost) {
    // Builds tone instruments with ids from 0 to count - 1. Even with 256 of them each id is
    // within 0..255, so it is the number of instruments that is refused.
    auto instruments = [](int count) {
        std::string s = "[";
        for (int i = 0; i < count; ++i) s += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(i) + R"(, "type": "tone"})";
        return s + "]";
    };
    const Compiled c = CompileSong(Song(R"([{"ch0": {"inst": 254, "note": 60}}])", "", instruments(255)));
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    // The count is one byte and follows the five header bytes of a looping song.
    EXPECT_EQ(static_cast<std::uint8_t>(c.bytes[5]), 255);
    EXPECT_EQ(StreamHex(c.bytes), "EC 00 FE 07 3C C0");
    EXPECT_EQ(Play(c.bytes), (Events{"0 ch0 inst 254", "0 ch0 60", "8 end"}));
    EXPECT_EQ(CompileSong(Song(kOneNote, "", instruments(256))).error, "music file has more than 255 instruments");
}

// The first problem of a document, as one line.
TEST(MusicCompiler, FirstProblemTexts) {
    // The default document has a tone instrument alone; the case of a tone channel that selects a
    // noise instrument needs this list with both.
    const std::string tone = R"([{"id": 0, "type": "tone"}])";
    const std::string both = R"([{"id": 0, "type": "tone"}, {"id": 1, "type": "noise"}])";
    // Each document stops at the problem named beside it, so the table also fixes the order of the
    // checks: version before format, instruments before rows. Format names ignore case, since
    // "Tracker" passes and the tick length fails. Text that is no number turns into a range or
    // lookup error ("loud" as a volume, "x" as instrument -1), while an array or a boolean is
    // reported as not a number. Tick limits in the messages come from the default of 8 ticks per
    // row.
    struct Case {
        std::string json;
        const char* message;
    } cases[] = {
        {"[1]", "music file root must be a JSON object"},
        {R"({"format": "tracker"})", "unsupported music format version: 0 (only version 1 is supported)"},
        {R"({"version": "1", "format": "tracker"})", "unsupported music format version: 0 (only version 1 is supported)"},
        {R"({"version": 2})", "unsupported music format version: 2 (only version 1 is supported)"},
        {R"({"version": 1, "format": "midi"})", "music file format must be \"tracker\""},
        {R"({"version": 1, "format": "Tracker", "tickMs": 0})", "song: \"tickMs\" must be between 1 and 255"},
        {R"({"version": 1, "format": "tracker", "volume": "loud"})", "song: \"volume\" must be between 0 and 255"},
        {R"({"version": 1, "format": "tracker", "volume": 2.5})", "song: \"volume\" must be between 0 and 255"},
        {R"({"version": 1, "format": "tracker", "tickMs": [1]})", "song: \"tickMs\" must be a number"},
        {R"({"version": 1, "format": "tracker", "loopStartRow": 70000})", "song: \"loopStartRow\" must be between 0 and 65535"},
        {R"({"version": 1, "format": "tracker"})", "music file must contain an instruments array"},
        {R"({"version": 1, "format": "tracker", "instruments": []})", "music file must contain at least one instrument"},
        {R"({"version": 1, "format": "tracker", "instruments": [3]})", "instrument #0 must be a JSON object"},
        {R"({"version": 1, "format": "tracker", "instruments": [{"type": "tone"}]})", "instrument #0: \"id\" must be between 0 and 255"},
        {Song(kOneNote, R"("rowTicks": 0, )"), "song: \"rowTicks\" must be between 1 and 65535"},
        {R"({"version": 1, "format": "tracker", "instruments": [{"id": 0, "type": "tone"}]})", "music file must contain a rows array"},
        {Song("[]"), "music file must contain at least one row"},
        {Song("[{}]", R"("loopStartRow": 1, )"), "loopStartRow is outside the rows array"},
        {Song("[{}, 5]"), "row 1 must be a JSON object"},
        {Song(R"([{"ch2": 5}])"), "row 0 ch2 must be a JSON object"},
        {Song(R"([{"ch0": {"inst": true}}])"), "row 0 ch0: \"inst\" must be a number"},
        {Song(R"([{"ch0": {"inst": 4}}])"), "row 0 ch0: instrument 4 does not exist"},
        {Song(R"([{"ch0": {"inst": "x"}}])"), "row 0 ch0: instrument -1 does not exist"},
        {Song(R"([{"noise": {"inst": 0}}])"), "row 0 noise: instrument 0 is not a noise instrument"},
        {Song(R"([{"ch3": {"inst": 1}}])", "", both), "row 0 ch3: instrument 1 is not a tone instrument"},
        {Song(R"([{"ch0": {"volume": 256}}])"), "row 0 ch0: \"volume\" must be between 0 and 255"},
        {Song(R"([{"ch0": {"dur": 16}}])"), "row 0 ch0: \"dur\" must be between 1 and 15"},
        {Song(R"([{"ch0": {"note": 128}}])"), "row 0 ch0: invalid note"},
        {Song(R"([{"ch0": {"note": "H-4"}}])"), "row 0 ch0: invalid note"},
        {Song(R"([{"ch0": {"note": 60.5}}])"), "row 0 ch0: invalid note"},
        {Song(R"([{"noise": {"period": 256}}])"), "row 0 noise: invalid noise period"},
        {Song(R"([{"noise": {"period": "12"}}])"), "row 0 noise: invalid noise period"},
        {Song(R"([{"noise": {"note": "C-4"}}])"), "row 0 noise: invalid noise period"},
        {Song(R"([{"cmd": 1}])"), "row 0 cmd must be a JSON object"},
        {Song(R"([{"cmds": {}}])"), "row 0 cmds must be a JSON array"},
        {Song(R"([{"cmds": [{"type": "end"}, 2]}])"), "row 0 cmds[1] must be a JSON object"},
        {Song(R"([{"cmds": [{"type": "end", "tick": 8}]}])"), "row 0 cmds[0] tick must be 0..7"},
        {Song(R"([{}, {"cmds": [{"type": "end", "tick": -1}]}])"), "row 1 cmds[0] tick must be 0..7"},
        {Song(R"([{"cmd": {"tick": 3}}])"), "row 0 cmd: command type is empty"},
        {Song(R"([{"cmds": [{"type": "  Fanfare "}]}])"), "row 0 cmds[0]: unknown command \"fanfare\""},
        {Song(R"([{"cmd": {"type": "tempo", "tickMs": 256}}])"), "row 0 cmd: \"tickMs\" must be between 1 and 255"},
        {Song(R"([{"cmd": {"type": "duty", "ch": 4}}])"), "row 0 cmd: \"ch\" must be between 0 and 3"},
        {Song(R"([{"cmd": {"type": "transpose", "ch": 1, "value": 128}}])"), "row 0 cmd: \"value\" must be between -128 and 127"},
        {Song(R"([{"cmd": {"type": "toneSlide"}}])"),
         "row 0 cmd: tone-slide target must resolve to 0.001..65535 Hz (\"targetMilliHz\", \"targetNote\" or legacy \"targetFrequency\")"},
        {Song(R"([{"cmd": {"type": "toneSlide", "targetMilliHz": 65535001}}])"),
         "row 0 cmd: tone-slide target must resolve to 0.001..65535 Hz (\"targetMilliHz\", \"targetNote\" or legacy \"targetFrequency\")"},
        {Song(R"([{"cmd": {"type": "noiseMode", "mode": 4}}])"), "row 0 cmd: noise mode must be between 0 and 3"},
        {Song(R"([{"cmd": {"type": "noiseMode", "mode": " Pink"}}])"), "row 0 cmd: invalid \"mode\" value \" Pink\""},
        {Song(R"([{"cmd": {"type": "noiseMode", "mode": null}}])"), "row 0 cmd: \"mode\" must be a number or name"},
        {Song(R"([{"cmd": {"type": "noiseSlide", "targetPeriod": 0}}])"), "row 0 cmd: \"targetPeriod\" must be between 1 and 255"},
        {Song(R"([{"cmd": {"type": "jump", "offset": 65536}}])"), "row 0 cmd: \"offset\" must be between 0 and 65535"},
    };
    for (const Case& c : cases) {
        const Compiled r = CompileSong(c.json);
        EXPECT_FALSE(r.ok) << c.json;
        EXPECT_EQ(r.error, c.message) << c.json;
        // A refused document must not hand back a partly built resource.
        EXPECT_TRUE(r.bytes.isEmpty());
    }
    // The wording comes from the JSON parser, so the test checks for its key phrase and for the
    // absence of line breaks, which keeps the message on one line.
    const Compiled syntax = CompileSong(R"({"version": 1,)");
    EXPECT_FALSE(syntax.ok);
    EXPECT_TRUE(syntax.error.contains("parse error")) << syntax.error.toStdString();
    EXPECT_FALSE(syntax.error.contains('\n'));
}

TEST(MusicCompiler, TooLargeAResourceIsRefused) {
    std::string rows = "[";
    // Each row becomes a two-byte note with its 8 ticks folded in. 33000 rows make 66000 bytes of
    // events, which is over the limit before the header is added.
    for (int r = 0; r < 33000; ++r) rows += std::string(r ? ", " : "") + R"({"ch0": {"note": )" + std::to_string(60 + r % 2) + "}}";
    rows += "]";
    EXPECT_EQ(CompileSong(Song(rows)).error, "compiled music is larger than 65535 bytes");
}

// The player's clock and the editor's count ticks in 32 bits.
TEST(MusicCompiler, ASongLongerThanTwoToTheThirtyFirstTicksIsRefused) {
    // Empty rows produce no events of their own, so a very long song stays a tiny resource and it
    // is the length in ticks that is tested, not the size.
    auto rows = [](int count) {
        std::string s = "[";
        for (int r = 0; r < count; ++r) s += r ? ", {}" : "{}";
        return s + "]";
    };
    const std::string settings = R"("rowTicks": 65535, "tickMs": 1, "loop": false, )";
    // 32768 * 65535 = 2147450880 still fits below 2147483647, and one more row of 65535 ticks does
    // not.
    const Compiled longest = CompileSong(Song(rows(32768), settings));  // 2147450880 ticks
    ASSERT_TRUE(longest.ok) << longest.error.toStdString();
    // The first 80 is the long wait itself; 80 80 FE FF 07 are the five 7-bit groups of
    // 2147450880, lowest first.
    EXPECT_EQ(StreamHex(longest.bytes), "80 80 80 FE FF 07 C0");
    // The player takes the one wait of the whole song.
    auto engine = std::make_unique<AudioEngine>();
    engine->set_rate(22050);
    engine->reset();
    // The engine gets a heap copy together with the function that frees it, because the player
    // reads from the buffer after the call that installs it. The test itself does not delete the
    // copy.
    auto* copy = new std::uint8_t[static_cast<size_t>(longest.bytes.size())];
    std::copy(longest.bytes.begin(), longest.bytes.end(), copy);
    ASSERT_TRUE(engine->install_music(copy, static_cast<std::uint32_t>(longest.bytes.size()), [](const std::uint8_t* p) { delete[] p; }));
    engine->play_music(-1);
    std::int16_t buffer[16];
    engine->fill(buffer, 16);
    // The wait is counted in samples, and 16 of them were used up by the fill. The factor is
    // unsigned 64-bit because at 1 ms a tick there are about 22 samples per tick, which takes the
    // product far beyond 32 bits.
    EXPECT_EQ(engine->music_wait(), 2147450880ull * engine->music_samples_per_tick() - 16);
    engine->reset();
    EXPECT_EQ(CompileSong(Song(rows(32769), settings)).error, "row 32768: the song is longer than 2147483647 ticks");
}

// What the player would stop on is refused, so a song the compiler accepts
// plays to its end.
TEST(MusicCompiler, WhatThePlayerStopsOnIsRefused) {
    // Builds a single row with the given number of stopall commands at tick 0. Each is one byte
    // (C4) and takes no time, so they pile up at the same tick.
    auto stopAlls = [](int count) {
        std::string s = R"([{"cmds": [)";
        for (int i = 0; i < count; ++i) s += std::string(i ? ", " : "") + R"({"type": "stopall"})";
        return s + "]}]";
    };
    // 63 events and the row's wait: the player takes all 64 at once.
    const Compiled most = CompileSong(Song(stopAlls(63), R"("loop": false, )"));
    ASSERT_TRUE(most.ok) << most.error.toStdString();
    const Events played = Play(most.bytes);
    // 63 stops plus the end. The wait between them takes up a place in the player's limit of 64
    // but does not appear in the list.
    ASSERT_EQ(played.size(), 64u);
    EXPECT_EQ(played.back(), "8 end");
    // One more before the wait, and the player stops short of the end.
    QByteArray more = most.bytes;
    more.insert(StreamStart(more), '\xC4');
    // The 64 entries are now all stops: the limit is used up before the wait is reached, so the
    // end is missing from the list.
    EXPECT_EQ(Play(more).size(), 64u);
    EXPECT_EQ(CompileSong(Song(stopAlls(64), R"("loop": false, )")).error,
              "row 0: more than 64 events at one tick (the music player stops there)");
    // Looping back, the end counts as one more.
    EXPECT_EQ(CompileSong(Song(stopAlls(63))).error, "row 0: more than 64 events at one tick (the music player stops there)");
    // A loop row that ends at once never waits.
    EXPECT_EQ(CompileSong(Song(R"([{"ch0": {"inst": 0, "note": 60}}, {"cmd": {"type": "end"}}])", R"("loopStartRow": 1, )")).error,
              "row 1: more than 64 events at one tick (the music player stops there)");
    // Jumps: outside the stream, onto itself, into the middle of an event.
    EXPECT_EQ(CompileSong(Song(R"([{"cmd": {"type": "jump", "offset": 5}}])")).error,
              "row 0 cmd: jump offset 5 is outside the event stream (0..4)");
    // The empty first row is the single byte 88, so offset 1 is the jump itself. It would repeat
    // without time passing, which is caught by the limit on events per tick.
    EXPECT_EQ(CompileSong(Song(R"([{}, {"cmd": {"type": "jump", "offset": 1}}])")).error,
              "row 1: more than 64 events at one tick (the music player stops there)");
    // (C5 CE 89 C3 01 00 87 C0: 0xCE is no event)
    EXPECT_EQ(CompileSong(Song(R"([{"cmd": {"type": "transpose", "value": -50}}, {"cmds": [{"type": "jump", "offset": 1, "tick": 1}]}])",
                               R"("loop": false, )"))
                  .error,
              "row 1 cmds[0]: jump offset 1 leads to bytes the music player cannot read as events");
    // A jump back to a row start plays on.
    const Compiled back = CompileSong(Song(R"([{"ch0": {"inst": 0, "note": 60}}, {"cmds": [{"type": "jump", "offset": 3, "tick": 4}]}])",
                                           R"("loop": false, )"));
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    // Offset 3 is the note 07 3C, just behind the three-byte instrument select. The repeated part
    // therefore plays the note without selecting the instrument again, and each round lasts 8 + 4
    // = 12 ticks.
    EXPECT_EQ(StreamHex(back.bytes), "EC 00 00 07 3C 84 C3 03 00 84 C0");
    // The jump keeps this song from reaching its end, so Play gets a limit as its third argument
    // and the test compares the first five events.
    const Events jumped = Play(back.bytes, 1, 60000);
    // Must stop the test if it fails, because the next line builds a range from the first five
    // entries.
    ASSERT_GE(jumped.size(), 5u);
    EXPECT_EQ(Events(jumped.begin(), jumped.begin() + 5),
              (Events{"0 ch0 inst 0", "0 ch0 60", "12 jump 3", "12 ch0 60", "24 jump 3"}));
}

// Gives each test a temporary folder of its own, which is removed with the fixture, and helpers
// that take names relative to it.
class MusicFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    // A file that cannot be opened reads as "(missing)", so a missing output does not look like an
    // empty one.
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    // The file is closed when f goes out of scope, so the bytes are on disk by the time the caller
    // passes the path on.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(MusicFiles, CompileMusicFileWritesTheResourceIntoANewFolder) {
    write("song.kms", QByteArray::fromStdString(Song(kOneNote)));
    QString error;
    // Build/flash does not exist yet. Opening a file for writing does not create its folders, so
    // the compiler has to make them first.
    ASSERT_TRUE(CompileMusicFile(path("song.kms"), path("Build/flash/song.kmu"), error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    const QByteArray kmu = read("Build/flash/song.kmu");
    EXPECT_EQ(kmu, CompileSong(Song(kOneNote)).bytes);
    EXPECT_EQ(Play(kmu), (Events{"0 ch0 inst 0", "0 ch0 60", "8 end"}));
    // The resource is the one file in the folder, so no temporary file remains after a successful
    // write.
    EXPECT_EQ(QDir(path("Build/flash")).entryList(QDir::Files), QStringList{"song.kmu"});
}

TEST_F(MusicFiles, AFailedCompileLeavesTheOldResource) {
    write("old.kmu", "previous");
    QString error;
    // Compiling has to succeed before the output is touched. Each failure in this test aims at or
    // below old.kmu, whose contents are compared again at the end.
    EXPECT_FALSE(CompileMusicText(QString::fromStdString(Song("[]")), path("old.kmu"), error));
    EXPECT_EQ(error, "music file must contain at least one row");
    EXPECT_EQ(read("old.kmu"), "previous");
    EXPECT_FALSE(CompileMusicFile(path("none.kms"), path("old.kmu"), error));
    EXPECT_EQ(error, "music source file not found: " + path("none.kms"));
    // A source that cannot be read as a file.
    EXPECT_FALSE(CompileMusicFile(dir.path(), path("old.kmu"), error));
    EXPECT_FALSE(error.isEmpty());
    // An output that cannot be written: its folder is a file.
    EXPECT_FALSE(CompileMusicText(QString::fromStdString(Song(kOneNote)), path("old.kmu/x.kmu"), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read("old.kmu"), "previous");
    // Failed attempts must not leave temporary files beside the old resource either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.kmu"});
}

TEST_F(MusicFiles, AByteOrderMarkIsNoJson) {
    const QByteArray song = QByteArray::fromStdString(Song(kOneNote));
    // On disk the mark is the three bytes EF BB BF; in the text variant below it is the single
    // character U+FEFF. Both ways in must give the same message.
    write("bom.kms", "\xEF\xBB\xBF" + song);
    QString error;
    EXPECT_FALSE(CompileMusicFile(path("bom.kms"), path("bom.kmu"), error));
    EXPECT_EQ(error, "music text is not valid JSON: it begins with a UTF-8 byte-order mark");
    EXPECT_FALSE(CompileMusicText(QChar(0xFEFF) + QString::fromUtf8(song), path("bom.kmu"), error));
    EXPECT_EQ(error, "music text is not valid JSON: it begins with a UTF-8 byte-order mark");
    EXPECT_FALSE(QFile::exists(path("bom.kmu")));
    // The same song without the mark compiles to the same path, which shows that the mark alone
    // caused the two failures.
    ASSERT_TRUE(CompileMusicText(QString::fromUtf8(song), path("bom.kmu"), error)) << error.toStdString();
    EXPECT_EQ(Play(read("bom.kmu")), (Events{"0 ch0 inst 0", "0 ch0 60", "8 end"}));
}
}  // namespace
