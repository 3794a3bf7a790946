/*
 * Feeds hand-built MIDI analyses to the importer's conversion step and checks the tracker document
 * and summary lines that come back. Analysis() and Note() build the input; Convert() runs it,
 * parses the JSON and compiles it; the tests then read rows, cells and summary lines by position,
 * so a reordered summary breaks them. Where ppq is 4, one tick is one row, and the ticks given to
 * Note() can be read as row numbers. The last test writes a real file instead, to cover opening,
 * size checking and byte parsing.
 */
#include "MidiTestFiles.h"
#include "music/MusicTables.h"
#include "music/TrackerSheet.h"
#include "music/uGmMappingTables.h"
#include "music/uMusicResourceCompiler.h"
#include "music/uMidiImporter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
using namespace midi_files;
using Json = nlohmann::ordered_json;

// Notes are numbered in list order, which ranks events that share a tick; a test that adds
// programs, volumes or bends must choose order values that fit around these. The tempo, program,
// volume and bend lists stay as TMidiAnalysis makes them. A note's channel indexes the 16 entries
// directly, so it must be 0 to 15.
TMidiAnalysis Analysis(int ppq, std::vector<TMidiNote> notes) {
    TMidiAnalysis a;
    a.format = 1;
    a.trackCount = 1;
    a.ppq = ppq;
    // Index 9 is MIDI channel 10, the one marked as drums.
    for (int i = 0; i < 16; ++i) a.channels[size_t(i)] = {i, 0, 128, -1, -1, 0, i == 9};
    int order = 0;
    for (TMidiNote& n : notes) {
        n.order = order++;
        a.channels[size_t(n.channel)].highestNote = std::max(a.channels[size_t(n.channel)].highestNote, n.note);
    }
    a.notes = std::move(notes);
    return a;
}

// Leaves order unset, since Analysis() overwrites it. Ticks are absolute, and end is a position,
// not a length.
TMidiNote Note(int channel, int note, int64_t start, int64_t end, int velocity = 100) {
    TMidiNote n;
    n.channel = channel;
    n.note = note;
    n.startTick = start;
    n.endTick = end;
    n.velocity = velocity;
    return n;
}

// When ok is false, doc stays null and only error is worth reading; summary is then the split of
// whatever text the converter left.
struct TResult {
    bool ok = false;
    Json doc;
    QStringList summary;
    QString error;
};

// Every imported document must also be one the music compiler builds.
TResult Convert(const TMidiAnalysis& a, TMidiImportOptions o = DefaultMidiImportOptions()) {
    TResult r;
    QString json, summary;
    r.ok = ConvertMidiAnalysis(a, "tune", o, json, summary, r.error);
    if (r.ok) {
        r.doc = Json::parse(json.toStdString());
        QByteArray compiled;
        QString error;
        // EXPECT, not ASSERT: a fatal assertion returns without a value and cannot stand in a
        // function that returns a TResult.
        EXPECT_TRUE(uMusicResourceCompiler::CompileMusicBytes(json.toUtf8(), compiled, error)) << error.toStdString();
    }
    r.summary = summary.split("\r\n");
    return r;
}

TEST(MidiImport, RefusedAnalyses) {
    EXPECT_EQ(Convert(Analysis(0, {Note(0, 60, 0, 10)})).error, "Invalid MIDI PPQ division");
    EXPECT_EQ(Convert(Analysis(4, {})).error, "The MIDI file contains no note events");
    // With one row per tick the last note end is the last row.
    EXPECT_EQ(Convert(Analysis(1, {Note(0, 60, 0, 2048)})).error, "MIDI import would create 8193 rows; maximum is 8192");
    TMidiImportOptions o = DefaultMidiImportOptions();
    // The end would lie near row 4 * 10^12, beyond 32 bits. The expected count is 2^30 + 1, so the
    // row is held at 2^30 instead of wrapping to a small number that could pass.
    EXPECT_EQ(Convert(Analysis(1, {Note(0, 60, 0, 4), Note(0, 62, 1000000000000, 1000000000001)})).error,
              "MIDI import would create 1073741825 rows; maximum is 8192");
    // The largest end that passes: row 8191 counts as 8192 rows. The document then has one more,
    // the closing row after the last off marker, hence 8193.
    const TResult edge = Convert(Analysis(4, {Note(0, 60, 0, 8191)}), o);
    ASSERT_TRUE(edge.ok) << edge.error.toStdString();
    EXPECT_EQ(edge.doc["rows"].size(), 8193u);
    QString json, summary, error = "x";
    EXPECT_FALSE(ConvertMidiAnalysis(Analysis(4, {}), "", o, json, summary, error));
    EXPECT_TRUE(json.isEmpty());
    EXPECT_TRUE(summary.isEmpty());
}

TEST(MidiImport, RowsRoundHalfToEvenAndNotesEndWithOffMarkers) {
    // 4 rows per quarter at ppq 480: 120 ticks a row.
    const TResult r = Convert(Analysis(480, {Note(0, 60, 60, 61), Note(0, 62, 120, 121), Note(0, 64, 180, 200)}));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const Json& rows = r.doc["rows"];
    EXPECT_EQ(rows[0]["ch0"]["note"], 60);
    EXPECT_EQ(rows[1]["ch0"]["note"], 62);  // the off marker of the first note made way
    EXPECT_EQ(rows[2]["ch0"]["note"], 64);
    EXPECT_EQ(rows[3]["ch0"], Json({{"off", true}}));
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]["ch0"]["inst"], 0);
    // No tempo was given, so 120 BPM applies and is still written out: 500 ms a quarter / 4 rows /
    // 4 ticks = 31.25, rounded to 31.
    EXPECT_EQ(rows[0]["cmds"], Json::parse(R"([{"tick":0,"type":"tempo","tickMs":31}])"));
    EXPECT_EQ(r.doc["tickMs"], 31);
    EXPECT_EQ(r.doc["rowTicks"], 4);
    EXPECT_EQ(r.doc["volume"], 185);
    EXPECT_EQ(r.summary.size(), 16);
    EXPECT_EQ(r.summary[0], "Imported \"tune\"");
    EXPECT_EQ(r.summary[3], "Rows: 5, initial tickMs: 31, rowTicks: 4, initial BPM: 120.00");
    EXPECT_EQ(r.summary[4], "Tone notes imported: 3, dropped: 0");

    // The editor opens what the importer writes.
    TTrackerSheet sheet;
    QString error;
    EXPECT_TRUE(sheet.LoadTrackerText(r.doc.dump().c_str(), error)) << error.toStdString();
}

TEST(MidiImport, TemposLoopAndEnd) {
    TMidiAnalysis a = Analysis(4, {Note(0, 60, 0, 8)});
    // Microseconds per quarter, divided by 16 ticks: 2000 gives 0.125 ms, clamped to 1; 1000000
    // gives 62.5 ms, which rounds to the even 62. The clamped tempo also counts as imported.
    a.tempos = {{0, 2000}, {4, 1000000}, {9, 250000}};
    TMidiImportOptions o = DefaultMidiImportOptions();
    o.Loop = false;
    const TResult r = Convert(a, o);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.doc["tickMs"], 1);
    EXPECT_EQ(r.doc["rows"][4]["cmds"], Json::parse(R"([{"tick":0,"type":"tempo","tickMs":62}])"));
    // Row 9 is the last: its tempo is skipped and it holds only the end.
    EXPECT_EQ(r.doc["rows"].size(), 10u);
    EXPECT_EQ(r.doc["rows"][9], Json::parse(R"({"cmds":[{"tick":0,"type":"end"}]})"));
    EXPECT_EQ(r.doc["loop"], false);
    EXPECT_EQ(r.summary[7], "Tempo changes imported: 2, skipped: 1, clamped: 1");
}

TEST(MidiImport, Strategies) {
    std::vector<TMidiNote> chord;
    for (int i = 0; i < 5; ++i) chord.push_back(Note(i, 60 + i, 0, 4));
    TMidiImportOptions o = DefaultMidiImportOptions();
    o.Strategy = 1;
    TResult r = Convert(Analysis(4, chord), o);
    // The chord fills the four tone channels in its own order, and the fifth note finds none left.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(r.doc["rows"][0]["ch" + std::to_string(c)]["note"], 60 + c);
    EXPECT_EQ(r.summary[4], "Tone notes imported: 4, dropped: 1");

    // By channel: the busiest channels take the tone channels in order.
    o.Strategy = 2;
    // Channel 5 has two notes and goes first though it is listed second; 3 and 7 tie with one note
    // and keep 3 ahead.
    r = Convert(Analysis(4, {Note(3, 50, 0, 1), Note(5, 70, 0, 1), Note(5, 72, 1, 2), Note(7, 40, 0, 1)}), o);
    EXPECT_EQ(r.doc["rows"][0]["ch0"]["note"], 70);
    EXPECT_EQ(r.doc["rows"][0]["ch1"]["note"], 50);
    EXPECT_EQ(r.doc["rows"][0]["ch2"]["note"], 40);
    EXPECT_EQ(r.doc["rows"][1]["ch0"]["note"], 72);

    // Balanced: the melody stays on the channel that played its MIDI channel last.
    o.Strategy = 0;
    // The second pair lists the bass first, so handing out channels in note order alone would swap
    // the voices.
    r = Convert(Analysis(4, {Note(2, 60, 0, 4), Note(4, 48, 0, 4), Note(4, 50, 4, 8), Note(2, 62, 4, 8)}), o);
    const Json& rows = r.doc["rows"];
    // Which of the two channels the melody starts on is left open; only its staying there is
    // checked.
    const std::string melody = rows[0]["ch0"]["note"] == 60 ? "ch0" : "ch1";
    const std::string bass = melody == "ch0" ? "ch1" : "ch0";
    EXPECT_EQ(rows[0][bass]["note"], 48);
    EXPECT_EQ(rows[4][melody]["note"], 62);
    EXPECT_EQ(rows[4][bass]["note"], 50);

    // A fixed target, and an ignored channel.
    o.ChannelTargets[1] = 5;
    o.ChannelTargets[2] = 1;
    r = Convert(Analysis(4, {Note(1, 60, 0, 4), Note(2, 62, 0, 4)}), o);
    EXPECT_EQ(r.doc["rows"][0]["ch3"]["note"], 60);
    EXPECT_FALSE(r.doc["rows"][0].contains("ch0"));
    EXPECT_EQ(r.summary[6], "Ignored by channel map: 1");
}

TEST(MidiImport, Drums) {
    const auto doc = [](const std::vector<TMidiNote>& notes, TMidiImportOptions o) { return Convert(Analysis(4, notes), o); };
    TMidiImportOptions o = DefaultMidiImportOptions();
    // All three hits fall on row 0, where the noise channel has one cell. The kick (36) gets it
    // although the snare (38) comes first. The counts add up to two, not three, because of the
    // repeated kick.
    TResult r = doc({Note(9, 38, 0, 1, 127), Note(9, 36, 0, 1, 127), Note(9, 36, 0, 1, 127), Note(0, 60, 4, 5)}, o);
    EXPECT_EQ(r.doc["rows"][0]["noise"], Json::parse(R"({"period":7,"inst":128,"volume":255})"));
    EXPECT_EQ(r.summary[5], "Drum hits imported: 1, dropped: 1");
    EXPECT_EQ(r.doc["instruments"].back()["id"], 128);

    o.ImportDrums = false;
    // With drums off, the target decides the count: on Auto the hit is not reported as dropped, on
    // Noise Drums (6) below it is.
    o.ChannelTargets[9] = 0;
    r = doc({Note(9, 36, 0, 1), Note(0, 60, 0, 1)}, o);
    EXPECT_EQ(r.summary[5], "Drum hits imported: 0, dropped: 0");
    o.ChannelTargets[9] = 6;
    r = doc({Note(9, 36, 0, 1), Note(0, 60, 0, 1)}, o);
    EXPECT_EQ(r.summary[5], "Drum hits imported: 0, dropped: 1");
}

TEST(MidiImport, VolumesProgramsBendsAndVibrato) {
    TMidiAnalysis a = Analysis(4, {Note(0, 60, 0, 8, 127)});
    // At tick 0 the program (order 1) and volume (order 2) must come before the note to shape its
    // start. The events at tick 4 carry orders 6 and 7, after it.
    a.notes[0].order = 5;
    a.programs = {{0, 0, 40, 1}};          // Violin
    a.volumes = {{0, 0, 7, 64, 2}, {4, 0, 7, 127, 6}};
    a.bends = {{4, 0, 8191, 7}};
    a.maxModulation[0] = 64;
    const TResult r = Convert(a);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const Json& rows = r.doc["rows"];
    EXPECT_EQ(rows[0]["ch0"]["inst"], 40);
    EXPECT_EQ(rows[0]["ch0"]["volume"], NoteVolume(127, 64, 40));
    // A volume change under a sounding note gives a cell with a volume only, with no note or inst
    // to start it again.
    EXPECT_EQ(rows[4]["ch0"], Json({{"volume", 135}}));  // full volume again, the violin's own level
    ASSERT_TRUE(rows[4].contains("cmds"));
    const Json slide = rows[4]["cmds"][0];
    EXPECT_EQ(slide["type"], "toneSlide");
    EXPECT_EQ(slide["ch"], 0);
    EXPECT_EQ(slide["ticks"], 4);
    // 8191 of 8192 over the default range of 2 semitones falls just short of note 62, by about 4
    // mHz, hence the tolerance.
    EXPECT_NEAR(double(slide["targetMilliHz"]), double(MusicTables::NoteMilliHz(62)), 50.0);
    EXPECT_EQ(r.doc["instruments"][0]["name"], "Violin");
    EXPECT_EQ(r.doc["instruments"][0]["vibratoDepth"], 76);
    EXPECT_EQ(r.summary[8], "Volume (CC7/CC11) events applied: 2, skipped: 0");
    EXPECT_EQ(r.summary[11], "Pitch bend slides applied: 1, skipped: 0");
    EXPECT_EQ(r.summary[12], "Vibrato instruments (modulation + idiomatic): 1");
}

TEST(MidiImport, FromAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.mid");
    QString json, summary, error;
    EXPECT_FALSE(ImportMidiFile(path, "", DefaultMidiImportOptions(), json, summary, error));
    EXPECT_EQ(error, "MIDI file not found: " + path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Note-on at once, then a delta of 0x83 0x60 = 3 * 128 + 96 = 480 ticks, one quarter, before
    // the note-off.
    f.write(Q(File({{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}})));
    // Closing flushes the buffered bytes, which the importer reads through its own handle.
    f.close();
    ASSERT_TRUE(ImportMidiFile(path, "", DefaultMidiImportOptions(), json, summary, error)) << error.toStdString();
    EXPECT_TRUE(summary.startsWith("Imported \"Imported MIDI\"\r\nMIDI type: 1, tracks: 1, PPQ: 480\r\n"));
    EXPECT_EQ(Json::parse(json.toStdString())["rows"][0]["ch0"]["note"], 60);
    // A file chosen by mistake is refused before it is read.
    ASSERT_TRUE(f.resize(kMaxMidiFileBytes + 1));
    EXPECT_FALSE(ImportMidiFile(path, "", DefaultMidiImportOptions(), json, summary, error));
    EXPECT_EQ(error, "MIDI file is too large (more than 64 MiB)");
    // Both strings still held the successful import's text, so this shows that a refusal clears
    // them.
    EXPECT_TRUE(json.isEmpty() && summary.isEmpty());
    std::array<TMidiChannelStats, 16> channels;
    int format, tracks, ppq, notes, tempos, sustains;
    // Emptied so that the message checked below can only come from AnalyseMidiFile, which has to
    // apply the same limit.
    error.clear();
    EXPECT_FALSE(AnalyseMidiFile(path, channels, format, tracks, ppq, notes, tempos, sustains, error));
    EXPECT_EQ(error, "MIDI file is too large (more than 64 MiB)");
}
}  // namespace
