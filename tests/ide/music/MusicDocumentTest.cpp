// The document's text form, instruments and timed commands as every music
// reader reads them, and the shared tables.
#include "music/InstrumentJson.h"
#include "music/MusicDocument.h"
#include "music/MusicTables.h"
#include "music/uMusicResourceCompiler.h"
#include "shell/IdeServices.h"

#include <QString>
#include <gtest/gtest.h>

namespace {
using namespace InstrumentJson;

// Called without any error handling, so a malformed literal throws out of the test instead of
// yielding an empty value that a later check might accept.
Json J(const char* text) { return Json::parse(text); }

TEST(MusicTables, DurationCodes) {
    const int ticks[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48, 64};
    // Codes count from 1 while the array counts from 0, hence the minus one: code 7 pairs with
    // ticks[6], which is 8. Both directions are checked in the same pass, so the two functions
    // have to be exact inverses over 1 to 15.
    for (int code = 1; code <= 15; ++code) {
        EXPECT_EQ(uMusicResourceCompiler::DurationTicks(code), ticks[code - 1]);
        EXPECT_EQ(uMusicResourceCompiler::DurationCode(ticks[code - 1]), code);
    }
    for (int code : {0, 16, -1}) EXPECT_EQ(uMusicResourceCompiler::DurationTicks(code), 0);
    // A length that falls between two table entries has no code: 7 and 9 give 0 rather than the
    // code for 8. As valid codes begin at 1, 0 can stand for "no such duration".
    for (int t : {0, 7, 9, 63, 65, -4}) EXPECT_EQ(uMusicResourceCompiler::DurationCode(t), 0);
}

TEST(MusicTables, NoteFrequenciesAndNames) {
    // Frequencies are in thousandths of a hertz, so note 69 at 440 Hz is 440000. Twelve notes up
    // doubles the value, 8176 for note 0 against 16352 for note 12. Notes outside 0 to 127 give 0.
    const std::pair<int, std::uint32_t> rows[] = {{0, 8176}, {1, 8662}, {12, 16352}, {60, 261626}, {69, 440000}, {127, 12543854},
                                                  {-1, 0}, {128, 0}};
    for (auto [note, mHz] : rows) EXPECT_EQ(MusicTables::NoteMilliHz(note), mHz) << note;
    // A name is a letter, then "-" or "#", then the octave, and the number is (octave + 1) * 12
    // plus the semitone. B-3 is 4 * 12 + 11 = 59, and C--1 is octave -1, so 0. G#9 would come to
    // 128 and is refused. A wanted value of -1 marks a name that must not parse.
    const std::pair<const char*, int> names[] = {{"C-4", 60}, {" a-4 ", 69}, {"c#4", 61}, {"C--1", 0}, {"G-9", 127},
                                                 {"B-3", 59}, {"G#9", -1}, {"C4", -1}, {"H-4", -1}, {"C-", -1}, {"C-x", -1}};
    for (auto [text, want] : names) {
        int note = -1;
        EXPECT_EQ(MusicTables::ParseNoteName(text, note), want >= 0) << text;
        // The number is compared only after a successful parse, so nothing is promised about what
        // a refused name leaves in note.
        if (want >= 0) {
            EXPECT_EQ(note, want) << text;
        }
    }
    EXPECT_EQ(MusicTables::NoteName(60), "C-4");
    EXPECT_EQ(MusicTables::NoteName(0), "C--1");
    EXPECT_EQ(MusicTables::NoteName(127), "G-9");
    EXPECT_EQ(MusicTables::NoteName(-1), "---");
    EXPECT_EQ(MusicTables::NoteName(128), "---");
}

TEST(InstrumentJson, ReadsBothKinds) {
    TInstrumentRecord in;
    QString error;
    // Volume arrives as the text "200" and the wave as a name in mixed case, and both must
    // convert. The four noise members at the end of the text are present but expected as 0 in the
    // record, because the type is tone.
    ASSERT_TRUE(ReadInstrument(J(R"({"id": 7, "type": "tone", "volume": "200", "wave": "Saw", "duty": 30, "attackMs": 5,
        "decayMs": 6, "sustain": 7, "releaseMs": 8, "vibratoDepth": 9, "vibratoRate": 10, "vibratoDelay": 11, "pwmDepth": 12,
        "pwmRate": 13, "pwmDelay": 14, "tremoloDepth": 15, "tremoloRate": 16, "tremoloDelay": 17, "noiseMode": 3,
        "decayTicks": 9, "slideTargetPeriod": 9, "slideTicks": 9})"), 0, in, error)) << error.toStdString();
    EXPECT_EQ(in, (TInstrumentRecord{7, ikTone, 2, 200, 30, 0, 0, 0, 0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    // A noise instrument ignores the tone members.
    ASSERT_TRUE(ReadInstrument(J(R"({"id": 1, "type": " Noise ", "noiseMode": "PERIODIC", "decayTicks": 3,
        "slideTargetPeriod": 40, "slideTicks": 6, "wave": 4, "duty": 10, "vibratoDepth": 9, "pwmRate": 9, "tremoloRate": 2})"),
                               0, in, error));
    // The duty given as 10 is ignored and stays at the default 50, and the missing volume becomes
    // 192. Tremolo is read for both kinds, so its rate of 2 is kept. The record still held the
    // tone instrument before this call, so equality also proves that the old values were cleared.
    EXPECT_EQ(in, (TInstrumentRecord{1, ikNoise, 0, 192, 50, 1, 3, 40, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}));
    ASSERT_TRUE(ReadInstrument(J(R"({"id": 0, "type": "tone", "wave": "3"})"), 0, in, error));
    EXPECT_EQ(in.wave, 3);
}

TEST(InstrumentJson, RefusesWithItsMessages) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "tone"})", "instrument #4: \"id\" must be between 0 and 255"},
        {R"({"id": 256, "type": "tone"})", "instrument #4: \"id\" must be between 0 and 255"},
        {R"({"id": 1, "type": "drum"})", "instrument #4: \"type\" must be \"tone\" or \"noise\""},
        {R"({"id": 1})", "instrument #4: \"type\" must be \"tone\" or \"noise\""},
        {R"({"id": 1, "type": "tone", "wave": 7})", "instrument #4: \"wave\" must be between 0 and 4"},
        {R"({"id": 1, "type": "tone", "wave": "organ"})", "instrument #4: invalid \"wave\" value \"organ\""},
        {R"({"id": 1, "type": "tone", "wave": [1]})", "instrument #4: \"wave\" must be a number or name"},
        {R"({"id": 1, "type": "noise", "noiseMode": 4})", "instrument #4: \"noiseMode\" must be between 0 and 3"},
        {R"({"id": 1, "type": "tone", "volume": true})", "instrument #4: \"volume\" must be a number"},
        {R"({"id": 1, "type": "tone", "duty": 0})", "instrument #4: \"duty\" must be between 1 and 99"},
        {R"({"id": 1, "type": "tone", "releaseMs": 65536})", "instrument #4: \"releaseMs\" must be between 0 and 65535"},
        {R"({"id": 1, "type": "noise", "slideTicks": 256})", "instrument #4: \"slideTicks\" must be between 0 and 255"},
        {R"({"id": 1, "type": "noise", "tremoloDelay": -1})", "instrument #4: \"tremoloDelay\" must be between 0 and 65535"},
    };
    // The 4 passed in is the position that the message reports after "#"; it is not the
    // instrument's id. A missing id gets the same range message as 256, and a missing type the
    // same message as an unknown one.
    for (auto [json, message] : cases) {
        TInstrumentRecord in;
        QString error;
        EXPECT_FALSE(ReadInstrument(J(json), 4, in, error)) << json;
        EXPECT_EQ(error.toStdString(), message);
    }
}

TEST(InstrumentJson, MakeInstrumentAndNames) {
    const TInstrumentRecord noise = MakeInstrument(" NOISE", "sine", "dark", 1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The numbers 1 to 9 land in volume, duty, decay ticks, slide target, slide ticks, then
    // attack, decay, sustain and release. The 3 before them is the index of "dark". The wave stays
    // 0 for noise, just as the noise mode stays 0 for tone, and the id is -1.
    EXPECT_EQ(noise, (TInstrumentRecord{-1, ikNoise, 0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9}));
    // An unknown type such as "drum" becomes a tone here, whereas ReadInstrument refuses it with a
    // message.
    const TInstrumentRecord tone = MakeInstrument("drum", "sine", "dark", 1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(tone, (TInstrumentRecord{-1, ikTone, 4, 1, 2, 0, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(DefaultInstrument(), (TInstrumentRecord{-1, ikTone, 0, 192, 50}));
    EXPECT_EQ(WaveIndex(" Triangle "), 1);
    EXPECT_EQ(WaveIndex("organ"), 0);
    EXPECT_EQ(NoiseModeIndex("short"), 2);
    // Only names are looked up here, so the digit "3" falls back to 0 like any unknown name.
    EXPECT_EQ(NoiseModeIndex("3"), 0);
}

TEST(InstrumentJson, ClassifiesCommandsByNumberMembersOnly) {
    struct Case {
        const char* json;
        TTimedCommand want;
    } cases[] = {
        {R"({"type": "TEMPO"})", {tcTempo, {60, 0, 0}}},
        {R"({"type": "tempo", "tickMs": 30})", {tcTempo, {30, 0, 0}}},
        {R"({"type": "vol", "volume": "90"})", {tcVolume, {200, 0, 0}}},
        {R"({"type": " End "})", {tcEnd, {}}},
        {R"({"type": "stopAll"})", {tcStopAll, {}}},
        {R"({"type": "globalTranspose", "value": -3})", {tcTranspose, {-3, 0, 0}}},
        {R"({"type": "channelstop", "ch": 4})", {tcChannelStop, {4, 0, 0}}},
        {R"({"type": "duty", "ch": 2})", {tcDuty, {2, 50, 0}}},
        {R"({"type": "toneSlide", "ch": 1, "targetNote": 69, "ticks": 3})", {tcToneSlide, {1, 440000, 3}}},
        {R"({"type": "noiseMode", "mode": "Dark"})", {tcNoiseMode, {3, 0, 0}}},
        {R"({"type": "noiseMode", "mode": 2})", {tcNoiseMode, {0, 0, 0}}},
        {R"({"type": "noiseEnv", "decayTicks": 8})", {tcNoiseEnv, {8, 0, 0}}},
        {R"({"type": "noiseSlide"})", {tcNoiseSlide, {1, 0, 0}}},
        {R"({"type": "noisePeriod", "period": 9})", {tcNoisePeriod, {9, 0, 0}}},
        {R"({"type": "jump", "offset": 2})", {tcUnknown, {}}},
        {R"({"tick": 2})", {tcUnknown, {}}},
    };
    for (const Case& c : cases) {
        const Json command = J(c.json);
        // The 60 and 200 are the tempo and volume used when a command carries no number of its
        // own. The volume "90" is text, not a number, so the result is 200. A noise mode works the
        // other way round: the name "Dark" gives 3 and the number 2 gives 0.
        EXPECT_EQ(ParseTimedCommand(&command, 60, 200), c.want) << c.json;
    }
    EXPECT_EQ(ParseTimedCommand(nullptr, 60, 200), TTimedCommand{});
}

TEST(InstrumentJson, ToneSlideTargets) {
    // The sources are tried in order: milli-hertz, note, then frequency. In the third case
    // milli-hertz is 0 and note 200 is out of range, so 440 Hz is used and gives 440000. A note
    // given as text does not count.
    const std::pair<const char*, std::int64_t> cases[] = {
        {R"({"targetMilliHz": 1234, "targetNote": 69})", 1234}, {R"({"targetNote": 69})", 440000},
        {R"({"targetMilliHz": 0, "targetNote": 200, "targetFrequency": 440})", 440000},
        {R"({"targetFrequency": 65.406})", 65406}, {R"({"targetFrequency": -5})", -5}, {R"({})", 0},
        {R"({"targetNote": "69"})", 0},
    };
    for (auto [json, want] : cases) EXPECT_EQ(TargetMilliHz(J(json)), want) << json;
}
}  // namespace

namespace {
TEST(MusicDocument, WrittenOnOneLineInTheCompactForm) {
    const Json doc = Json::parse(R"({"version": 1, "format": "tracker", "loop": true, "name": "a\"b",
        "instruments": [{"id": 0, "type": "tone"}], "rows": [{}, {"ch0": {"note": 60, "dur": 7}, "cmds": []}], "x": -1.5})");
    // Keys keep the order in which they were written, empty objects and arrays have no inner
    // space, and the text ends in CRLF. A change to any of these alters the bytes of each saved
    // song.
    EXPECT_EQ(MusicDocument::MusicJsonText(doc).toStdString(),
              "{ \"version\" : 1, \"format\" : \"tracker\", \"loop\" : true, \"name\" : \"a\\\"b\", "
              "\"instruments\" : [{ \"id\" : 0, \"type\" : \"tone\" }], "
              "\"rows\" : [{}, { \"ch0\" : { \"note\" : 60, \"dur\" : 7 }, \"cmds\" : [] }], \"x\" : -1.5 }\r\n");
    // Read back as the same document.
    EXPECT_EQ(MusicDocument::ParseMusicJson(MusicDocument::MusicJsonText(doc)), doc);
    Json deep = Json::array();
    // Each pass wraps the previous value in one more array, giving 600 levels. The writer has to
    // refuse such depth with an exception instead of producing text.
    for (int i = 0; i < 600; ++i) deep = Json::array({deep});
    EXPECT_THROW(MusicDocument::MusicJsonText(Json{{"rows", deep}}), EIdeError);
}
}  // namespace
