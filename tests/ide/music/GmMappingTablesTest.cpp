/*
 * Pins the General MIDI lookup tables and the JSON made from them to known values. Programs, notes
 * and velocities go in at and beyond their range ends, and the results show how they are clamped
 * or replaced. The later tests turn table entries into instrument objects and hand the presets to
 * InstrumentJson, so the tables and the reader have to agree. The tests share no state.
 */
#include "music/InstrumentJson.h"
#include "music/uGmMappingTables.h"

#include <gtest/gtest.h>
#include <map>

namespace {
TEST(GmMappingTables, ProgramsAndTimbres) {
    EXPECT_EQ(ProgramName(0), "Acoustic Grand Piano");
    EXPECT_EQ(ProgramName(127), "Gunshot");
    // Programs outside 0..127 are clamped to the nearer end: -5 reads entry 0 and 300 reads entry
    // 127.
    EXPECT_EQ(ProgramName(-5), "Acoustic Grand Piano");
    EXPECT_EQ(ProgramName(300), "Gunshot");
    EXPECT_EQ(GmProgram(40).timbre, 49);   // Violin, Viola and Fiddle share one
    EXPECT_EQ(GmProgram(110).timbre, 49);
    EXPECT_EQ(GmProgram(124).timbre, 103);  // Telephone Ring

    // Counts the timbres by wave name. The expected counts add up to 104, so adding a timbre or
    // changing its wave means updating this map as well.
    std::map<std::string, int> waves;
    int withVibrato = 0;
    for (int i = 0; i < kGmTimbreCount; ++i) {
        const TTimbre& t = GmTimbre(i);
        ++waves[t.wave];
        withVibrato += t.vibratoDepth > 0;
        // A duty other than 50 is allowed for pulse timbres alone.
        if (std::string(t.wave) != "pulse") {
            EXPECT_EQ(t.duty, 50) << i;
        }
        EXPECT_GE(t.duty, 12);
        EXPECT_LE(t.duty, 50);
        EXPECT_GE(t.volume, 105);
        EXPECT_LE(t.volume, 175);
        EXPECT_LE(t.attackMs, 220);
        EXPECT_LE(t.decayMs, 520);
        EXPECT_LE(t.sustain, 235);
        EXPECT_GE(t.releaseMs, 20);
        EXPECT_LE(t.releaseMs, 320);
        EXPECT_LE(t.vibratoDepth, 60);
        EXPECT_LE(t.vibratoRate, 200);
        EXPECT_LE(t.vibratoDelay, 300);
    }
    EXPECT_EQ(waves, (std::map<std::string, int>{{"pulse", 50}, {"saw", 20}, {"sine", 18}, {"triangle", 10}, {"square", 6}}));
    EXPECT_EQ(withVibrato, 54);
}

TEST(GmMappingTables, InstrumentsAndVolumes) {
    // With no program (-1) the second argument decides: 40 gives 33, while 60 and -1 give 0. A
    // given program wins over it and is clamped, so 200 becomes 127.
    EXPECT_EQ(InstrumentForProgram(-1, 40), 33);
    EXPECT_EQ(InstrumentForProgram(-1, 60), 0);
    EXPECT_EQ(InstrumentForProgram(-1, -1), 0);
    EXPECT_EQ(InstrumentForProgram(200, 40), 127);
    EXPECT_EQ(InstrumentForProgram(12, 40), 12);
    EXPECT_EQ(NoteVolume(127, 127, 0), 145);  // full velocity and expression: the piano's own volume
    EXPECT_EQ(NoteVolume(127, 127, 33), 175);
    // Velocity 0 still leaves a volume of 1; expression 0 silences the note.
    EXPECT_EQ(NoteVolume(0, 127, 0), 1);
    EXPECT_EQ(NoteVolume(127, 0, 0), 0);
    EXPECT_EQ(DrumVelocityCurve(0), 0);
    EXPECT_EQ(DrumVelocityCurve(127), 255);
    EXPECT_EQ(DrumVelocityCurve(500), 255);
    // The curve lifts soft hits: a straight scale to 255 would turn velocity 1 into 2, not 18.
    EXPECT_EQ(DrumVelocityCurve(1), 18);
}

TEST(GmMappingTables, Drums) {
    // Notes 10, 33 and 100 lie outside the GM percussion range 35 to 81 and share one hit.
    // Velocity 0 zeroes the volume but keeps the period, drum and priority.
    const struct {
        int note, velocity, period, drum, volume, priority;
    } cases[] = {
        {36, 127, 7, 128, 255, 4}, {42, 127, 2, 130, 107, 1}, {33, 127, 13, 129, 234, 3},
        {100, 127, 13, 129, 234, 3}, {10, 127, 13, 129, 234, 3}, {39, 127, 8, 135, 216, 3},
        {58, 127, 3, 138, 96, 1}, {81, 127, 5, 137, 183, 2}, {36, 0, 7, 128, 0, 4},
    };
    for (const auto& c : cases) {
        const TDrumHit h = DrumFor(c.note, c.velocity);
        EXPECT_EQ(h.period, c.period) << c.note;
        EXPECT_EQ(h.drumId, c.drum) << c.note;
        EXPECT_EQ(h.volume, c.volume) << c.note;
        EXPECT_EQ(h.priority, c.priority) << c.note;
    }
    EXPECT_EQ(DrumKindCount(), 11);
    EXPECT_EQ(DrumKindName(0), "MIDI Kick");
    EXPECT_EQ(DrumKindName(99), "MIDI Shaker");
    // Comparing the dumped text fixes the order of the keys as well as their values.
    EXPECT_EQ(DrumPresetJson(0, 5).dump(),
              R"({"id":5,"name":"MIDI Kick","type":"noise","noiseMode":"dark","volume":150,"decayMs":144,"slideTargetPeriod":30,"slideTicks":2})");
}

TEST(GmMappingTables, ToneObjects) {
    // Starts true so that the false expected below must have been written by the call.
    bool vibrato = true;
    EXPECT_EQ(ToneInstrumentJson(0, 3, 15, vibrato).dump(),
              R"({"id":3,"name":"Acoustic Grand Piano","type":"tone","wave":"pulse","duty":42,"volume":145,"attackMs":2,"decayMs":260,"sustain":130,"releaseMs":90})");
    EXPECT_FALSE(vibrato);
    // Modulation counts from 16 up. The depths fit modulation * 150 / 127, rounded: 16 gives 18.9,
    // so 19, and 127 gives 150.
    const Json modulated = ToneInstrumentJson(0, 3, 16, vibrato);
    EXPECT_TRUE(vibrato);
    EXPECT_EQ(modulated["vibratoDepth"], 19);
    EXPECT_EQ(modulated["vibratoRate"], 60);
    EXPECT_EQ(modulated["vibratoDelay"], 120);
    EXPECT_EQ(ToneInstrumentJson(0, 3, 127, vibrato)["vibratoDepth"], 150);
    // An organ with no decay writes no sustain; its own vibrato and tremolo come along.
    EXPECT_EQ(ToneInstrumentJson(18, 0, 0, vibrato).dump(),
              R"({"id":0,"name":"Rock Organ","type":"tone","wave":"pulse","duty":44,"volume":142,"releaseMs":55,"vibratoDepth":48,"vibratoRate":62,"vibratoDelay":110,"tremoloDepth":55,"tremoloRate":65,"tremoloDelay":110})");
    EXPECT_TRUE(vibrato);
    EXPECT_EQ(ProgramPresetJson(48, 7)["pwmDepth"], 100);
    EXPECT_EQ(ProgramPresetJson(48, 7)["vibratoDepth"], 30);

    // Every preset is an instrument the editor can read.
    for (int p = 0; p < 128; ++p) {
        InstrumentJson::TInstrumentRecord r;
        QString error;
        EXPECT_TRUE(InstrumentJson::ReadInstrument(ProgramPresetJson(p, 0), 0, r, error)) << p << " " << error.toStdString();
    }
    for (int k = 0; k < 11; ++k) {
        InstrumentJson::TInstrumentRecord r;
        QString error;
        EXPECT_TRUE(InstrumentJson::ReadInstrument(DrumPresetJson(k, 128 + k), 0, r, error)) << k << " " << error.toStdString();
    }
}

TEST(GmMappingTables, ImportInstruments) {
    std::array<bool, 128> tones{};
    std::array<int, 128> modulation{};
    std::array<bool, kGmDrumKindCount> drums{};
    tones[33] = tones[0] = tones[40] = true;
    modulation[0] = 64;
    drums[2] = drums[0] = true;
    Json array = Json::array();
    // The return value counts the instruments with vibrato, not the five written.
    EXPECT_EQ(WriteImportInstruments(array, tones, modulation, drums), 2);  // piano by modulation, violin by timbre
    ASSERT_EQ(array.size(), 5u);
    // Tones come first in program order, then drums at 128 plus their kind, so drums[2] gets id
    // 130.
    const int ids[] = {0, 33, 40, 128, 130};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(array[i]["id"], ids[i]);
    EXPECT_EQ(array[3].dump(),
              R"({"id":128,"name":"MIDI Kick","type":"noise","noiseMode":"dark","volume":150,"decayTicks":2,"slideTargetPeriod":30,"slideTicks":2})");
    EXPECT_EQ(array[0]["vibratoDepth"], 76);
}
}  // namespace
