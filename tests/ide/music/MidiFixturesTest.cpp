// The MIDI importer on files written by mido, a MIDI writer of its own
// (data/make_midi.py, run at test time): the documents and summaries they
// give, and the same music in other forms giving the same document.
#include "MidiTestFiles.h"
#include "music/uGmMappingTables.h"
#include "music/uMidiImporter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;
using namespace midi_files;

class MidoFixtures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(KIVO_PYTHON3, {KIVO_MAKE_MIDI, folder->path()});
        made = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        output = QString::fromUtf8(p.readAll());
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(made) << "make_midi.py failed (python3-mido, see scripts/install-deps): " << output.toStdString();
    }
    static QString Path(const char* name) { return folder->filePath(name); }

    struct TImport {
        bool ok = false;
        Json doc;
        QStringList summary;
        QString error;
    };
    static TImport Import(const QString& path, const TMidiImportOptions& o = DefaultMidiImportOptions()) {
        TImport r;
        QString json, summary;
        r.ok = ImportMidiFile(path, "", o, json, summary, r.error);
        if (r.ok) r.doc = Json::parse(json.toStdString());
        r.summary = summary.split("\r\n");
        return r;
    }

    static inline QTemporaryDir* folder = nullptr;
    static inline bool made = false;
    static inline QString output;
};

Json Tone(int note, int inst, int volume) { return {{"note", note}, {"inst", inst}, {"volume", volume}}; }
const Json Off = {{"off", true}};

// The song of make_midi.py: a violin melody with CC7 100 and a bend range of
// 12 semitones, a finger bass with a sustained note and a note cut by a
// second note-on, kick and snare on channel 10, 120 then 150 BPM.
TEST_F(MidoFixtures, Type1SongAsData) {
    const TImport r = Import(Path("song_type1_480.mid"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const Json& doc = r.doc;
    EXPECT_EQ(doc["tickMs"], 31);
    EXPECT_EQ(doc["loop"], true);
    std::vector<int> ids;
    for (const Json& in : doc["instruments"]) ids.push_back(in["id"]);
    EXPECT_EQ(ids, (std::vector<int>{33, 40, 128, 129}));
    EXPECT_EQ(doc["instruments"][1]["name"], "Violin");
    EXPECT_EQ(doc["instruments"][2]["name"], "MIDI Kick");

    const int violin = NoteVolume(100, (100 * 127 + 63) / 127, 40), bass = NoteVolume(100, 127, 33);
    const TDrumHit kick = DrumFor(36, 100), snare = DrumFor(38, 100);
    const Json kickCell = {{"period", kick.period}, {"inst", kick.drumId}, {"volume", kick.volume}};
    const Json snareCell = {{"period", snare.period}, {"inst", snare.drumId}, {"volume", snare.volume}};
    std::vector<Json> want(22, Json::object());
    want[0] = {{"ch0", Tone(60, 40, violin)}, {"ch1", Tone(36, 33, bass)}, {"noise", kickCell},
               {"cmds", Json::parse(R"([{"tick":0,"type":"tempo","tickMs":31}])")}};
    want[2] = {{"ch1", Off}};
    // The bass's G is held by the pedal to row 7.5, which rounds to 8.
    want[4] = {{"ch0", Tone(62, 40, violin)}, {"ch1", Tone(43, 33, bass)}, {"noise", snareCell}};
    want[8] = {{"ch0", Tone(64, 40, violin)}, {"ch1", Tone(40, 33, NoteVolume(90, 127, 33))}, {"noise", kickCell}};
    // The second note-on of E ends the first; the free melody channel takes it.
    want[10] = {{"ch0", Tone(40, 33, NoteVolume(90, 127, 33))}, {"ch1", Off}};
    want[12] = {{"ch0", Tone(67, 40, violin)}, {"noise", snareCell}};
    // +8191 under a range of 12 semitones: G-4 bent to just under G-5.
    want[14] = {{"cmds", Json::parse(R"([{"tick":0,"type":"toneSlide","ch":0,"targetMilliHz":783925,"ticks":4}])")}};
    want[16] = {{"ch0", Tone(72, 40, violin)}, {"cmds", Json::parse(R"([{"tick":0,"type":"tempo","tickMs":25}])")}};
    want[20] = {{"ch0", Off}};
    ASSERT_EQ(doc["rows"].size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(doc["rows"][i], want[i]) << "row " << i;

    EXPECT_EQ(r.summary, (QStringList{
                             "Imported \"Imported MIDI\"",
                             "MIDI type: 1, tracks: 4, PPQ: 480",
                             "Quantization: 1/16, strategy: Balanced voices",
                             "Rows: 22, initial tickMs: 31, rowTicks: 4, initial BPM: 120.00",
                             "Tone notes imported: 9, dropped: 0",
                             "Drum hits imported: 4, dropped: 0",
                             "Ignored by channel map: 0",
                             "Tempo changes imported: 2, skipped: 0, clamped: 0",
                             "Volume (CC7/CC11) events applied: 2, skipped: 0",
                             "Tone instruments emitted: 2",
                             "Pitch bend range events: 1",
                             "Pitch bend slides applied: 1, skipped: 1",
                             "Vibrato instruments (modulation + idiomatic): 1",
                             "Sustain events: 2",
                             "Skipped metadata/bank-select events: 4 (metadata: 4, bank select: 0)",
                             "Unsupported MIDI events ignored: 0 (controllers: 0, channel: 0, sysex: 0)",
                         }));
}

// The same music as one type 0 track at PPQ 96 is the same document; only
// the header line and the track names (metadata) differ in the summary.
TEST_F(MidoFixtures, Type0AtAnotherResolutionGivesTheSameDocument) {
    const TImport one = Import(Path("song_type1_480.mid")), zero = Import(Path("song_type0_96.mid"));
    ASSERT_TRUE(one.ok && zero.ok) << zero.error.toStdString();
    EXPECT_EQ(zero.doc, one.doc);
    ASSERT_EQ(zero.summary.size(), 16);
    EXPECT_EQ(zero.summary[1], "MIDI type: 0, tracks: 1, PPQ: 96");
    EXPECT_EQ(zero.summary[14], "Skipped metadata/bank-select events: 0 (metadata: 0, bank select: 0)");
    for (int i : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}) EXPECT_EQ(zero.summary[i], one.summary[i]) << i;
}

// The options that change what the file gives.
TEST_F(MidoFixtures, OptionsOnTheSong) {
    TMidiImportOptions o = DefaultMidiImportOptions();
    o.SustainPedal = false;
    o.PitchBendSlides = false;
    o.ImportDrums = false;
    const TImport r = Import(Path("song_type1_480.mid"), o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const Json& rows = r.doc["rows"];
    // Without the pedal the G ends where its key was released (row 5).
    EXPECT_EQ(rows[5], Json({{"ch1", Off}}));
    EXPECT_FALSE(rows[14].contains("cmds"));
    for (const Json& row : rows) EXPECT_FALSE(row.contains("noise"));
    std::vector<int> ids;
    for (const Json& in : r.doc["instruments"]) ids.push_back(in["id"]);
    EXPECT_EQ(ids, (std::vector<int>{33, 40}));
    // Channel 10's target is Noise Drums: with drums off its hits are dropped.
    EXPECT_EQ(r.summary[5].toStdString(), "Drum hits imported: 0, dropped: 4");
    EXPECT_EQ(r.summary[11].toStdString(), "Pitch bend slides applied: 0, skipped: 0");
    // The count of pedal events does not depend on applying them.
    EXPECT_EQ(r.summary[13].toStdString(), "Sustain events: 2");

    // A channel the map ignores; channel 10 on Auto stays drums.
    o = DefaultMidiImportOptions();
    o.ChannelTargets[9] = 0;
    o.ChannelTargets[1] = 1;  // the bass ignored
    const TImport tones = Import(Path("song_type1_480.mid"), o);
    ASSERT_TRUE(tones.ok);
    EXPECT_EQ(tones.summary[6].toStdString(), "Ignored by channel map: 4");
    EXPECT_EQ(tones.summary[5].toStdString(), "Drum hits imported: 4, dropped: 0");
}

// mido writes a status byte before every event; the same track with running
// status, written byte by byte, is the same document.
TEST_F(MidoFixtures, RunningStatusReadsAsFullStatus) {
    const TImport full = Import(Path("plain_type0.mid"));
    ASSERT_TRUE(full.ok) << full.error.toStdString();
    Bytes track = {0x00, 0xC0, 0x00, 0x00, 0x90};
    const int keys[] = {60, 64, 67, 72};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) track.push_back(0x00);
        track.insert(track.end(), {uint8_t(keys[i]), uint8_t(80 + i), 0x18, uint8_t(keys[i]), 0x00});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    QFile f(Path("running.mid"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Q(File({track}, 0, 96)));
    f.close();
    const TImport running = Import(f.fileName());
    ASSERT_TRUE(running.ok) << running.error.toStdString();
    EXPECT_EQ(running.doc, full.doc);
    EXPECT_EQ(running.summary, full.summary);
    EXPECT_EQ(full.doc["rows"][0]["ch0"]["note"], 60);
    EXPECT_EQ(full.doc["rows"][3]["ch0"]["note"], 72);
}

// Balanced voices: a bass held for a bar keeps its channel while the melody
// above it moves over the free ones; no melody note cuts it short.
TEST_F(MidoFixtures, AHeldBassKeepsItsChannelUnderAMovingMelody) {
    const TImport r = Import(Path("held_bass.mid"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const Json& rows = r.doc["rows"];
    std::string bass;
    for (const char* ch : {"ch0", "ch1", "ch2", "ch3"})
        if (rows[0].contains(ch) && rows[0][ch].value("note", -1) == 48) bass = ch;
    ASSERT_FALSE(bass.empty()) << rows[0].dump();
    for (int row = 1; row < 16; ++row) EXPECT_FALSE(rows[row].contains(bass)) << "row " << row << ": " << rows[row].dump();
    EXPECT_EQ(rows[16][bass], Off);
    int melody = 0;
    for (int row : {0, 4, 8, 12})
        for (const auto& [ch, cell] : rows[row].items())
            if (ch != bass && cell.is_object() && cell.value("note", -1) >= 72) ++melody;
    EXPECT_EQ(melody, 4);
    EXPECT_EQ(r.summary[4], "Tone notes imported: 5, dropped: 0");
}
}  // namespace
