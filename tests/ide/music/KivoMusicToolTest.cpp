// kivo-music, the program, run as a user runs it.
#include "../FullDisk.h"
#include "MidiTestFiles.h"
#include "music/MusicText.h"
#include "music/TrackerSheet.h"
#include "music/uKmuPlayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// err has a default so that the table of cases can give just the status and the standard output.
struct Result {
    int status;
    QString out, err = {};
};

// Runs the program to its end, waiting at most 60 seconds, and collects what it wrote. With
// fullDisk, FullDiskChild runs in the child process before the program starts.
Result KivoMusic(const QStringList& args, bool fullDisk = false) {
    QProcess p;
    if (fullDisk) p.setChildProcessModifier(FullDiskChild);
    p.start(KIVO_MUSIC_BINARY, args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A file that cannot be opened reads as empty, so two missing files would compare equal. Callers
// that compare files must know that one has content.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(KivoMusicTool, TextCommands) {
    // Status 2 means wrong usage and 1 a value that cannot be converted. A mistake in the checked
    // text itself still gives 0, with the message in the output. "commands" prints the JSON and
    // then a message line, which is blank when all is well. With 4 ticks a row "@4 END" is outside
    // 0..3, yet its JSON is still printed. Frequencies are in millihertz: 65.406 becomes 65406.
    const std::pair<QStringList, Result> cases[] = {
        {{"commands", "TEMPO 60; @4 DUTY 0 25"},
         {0, "[{\"type\":\"tempo\",\"tickMs\":60,\"tick\":0},{\"type\":\"duty\",\"ch\":0,\"value\":25,\"tick\":4}]\n\n"}},
        {{"commands", "--row-ticks", "4", "@4 END"}, {0, "[{\"type\":\"end\",\"tick\":4}]\nCommand tick prefix must be 0..3\n"}},
        {{"commands", "  "}, {0, "null\n\n"}},
        {{"command-text", "--timed", R"({"type":"toneSlide","targetMilliHz":440500,"tick":2})"}, {0, "@2 TSLIDE 0 440.5hz 0\n"}},
        {{"command-text", R"({"type":"noiseMode"})"}, {0, "NMODE WHITE\n"}},
        {{"hz", "65.406"}, {0, "65406\n"}},
        {{"hz", "65535.5"}, {1, ""}},
        {{"hz", "--format", "261626"}, {0, "261.626\n"}},
        {{"check-cell", "1", "H-4"}, {0, "Invalid note (use C-4, F#3, OFF or ---)\n"}},
        {{"check-cell", "17", "N70000"}, {0, "Noise period out of range\n"}},
        {{"check-cell", "18", "00"}, {0, "\n"}},
        {{"check-cell", "21", "@8 END"}, {0, "Command tick prefix must be 0..7\n"}},
        {{"check-cell", "22", "x"}, {2, ""}},
        {{"bogus"}, {2, ""}},
    };
    for (const auto& [args, want] : cases) {
        const Result r = KivoMusic(args);
        EXPECT_EQ(r.status, want.status) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, want.out) << args.join(' ').toStdString();
    }
}

TEST(KivoMusicTool, FilesAndTemplates) {
    QTemporaryDir dir;
    const QString theme = QString(KIVO_EXAMPLES) + "/hopper/Music/theme.kms";
    const QString once = dir.filePath("once.kms"), twice = dir.filePath("twice.kms");
    // The example may be laid out differently from what the writer produces, so the first save
    // brings it into that form and the second must reproduce it byte for byte.
    EXPECT_EQ(KivoMusic({"resave", theme, once}).status, 0);
    EXPECT_EQ(KivoMusic({"resave", once, twice}).status, 0);
    EXPECT_FALSE(ReadAll(once).isEmpty());
    EXPECT_EQ(ReadAll(once), ReadAll(twice));  // the writer's form is stable

    // A full disk: refused with the reason, the old song whole, no temporary left.
    const QByteArray song = ReadAll(once);
    // once.kms already exists, so this failing write is an overwrite, where the old content could
    // be lost.
    const Result full = KivoMusic({"resave", theme, once}, true);
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(full.err.startsWith("error: Could not write " + once + ": ")) << full.err.toStdString();
    EXPECT_EQ(ReadAll(once), song);
    // Hidden files are listed too, so a leftover temporary with a leading dot would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"once.kms", "twice.kms"}));

    QFile bad(dir.filePath("bad.kms"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Valid JSON with the wrong root, so the refusal comes from the song reader and not from the
    // JSON parser.
    bad.write("[1]");
    bad.close();
    const Result refused = KivoMusic({"resave", bad.fileName(), dir.filePath("out.kms")});
    EXPECT_EQ(refused.status, 1);
    // resave reports a bad song on standard output, where render below uses standard error with an
    // "error: " prefix.
    EXPECT_EQ(refused.out, "music file root must be a JSON object\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("out.kms")));

    // theme.kms: 6 ticks of 25 ms a row.
    EXPECT_EQ(KivoMusic({"row-ms", theme, "0"}).out, "0\n");
    // 4 rows * 6 ticks * 25 ms = 600 ms, the time at which row 4 starts.
    EXPECT_EQ(KivoMusic({"row-ms", theme, "4"}).out, "600\n");
    const Result t = KivoMusic({"template", "2"});
    EXPECT_EQ(t.status, 0);
    EXPECT_TRUE(t.out.contains("\"rowTicks\": 6,\r\n"));
    EXPECT_EQ(KivoMusic({"template", "4"}).status, 2);
}
TEST(KivoMusicTool, ImportMidiAndAnalyse) {
    using namespace midi_files;
    QTemporaryDir dir;
    const QString mid = dir.filePath("Intro Tune.mid"), out = dir.filePath("out.kms");
    {
        // The block closes the file, and so flushes it, before the program reads it. In the bytes
        // 0xC0 19 sets the program of channel 1, and the delta 0x83 0x60 is 3 * 128 + 96 = 480
        // ticks, one quarter at 480 PPQ.
        QFile f(mid);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Middle C on channel 1 and a kick on channel 10, a quarter each.
        f.write(Q(File({{0x00, 0xC0, 19, 0x00, 0x90, 60, 100, 0x00, 0x99, 36, 110, 0x83, 0x60, 0x80, 60, 0, 0x00, 0x89, 36, 0}})));
    }
    Result r = KivoMusic({"import-midi", mid, out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Without --name the title is the file name less its extension.
    EXPECT_TRUE(r.out.startsWith("Imported \"Intro Tune\"\r\nMIDI type: 1, tracks: 1, PPQ: 480\r\n")) << r.out.toStdString();
    EXPECT_TRUE(ReadAll(out).contains("\"noise\""));  // the kick, as a noise drum
    r = KivoMusic({"import-midi", "--name", "Lead", "--no-loop", "--volume", "150", "--no-drums", "--target", "1=2",
                   "--quantization", "2", "--strategy", "1", mid, out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto doc = MusicText::Json::parse(ReadAll(out).toStdString());
    EXPECT_EQ(doc["loop"], false);
    EXPECT_EQ(doc["volume"], 150);
    // Middle C is MIDI note 60, and target 2 puts MIDI channel 1 on the song's ch0.
    EXPECT_EQ(doc["rows"][0]["ch0"]["note"], 60);
    EXPECT_FALSE(ReadAll(out).contains("\"noise\""));
    EXPECT_TRUE(r.out.contains("Quantization: 1/32, strategy: First 4 voices")) << r.out.toStdString();

    // A refused file changes nothing, and no output appears where there was none.
    const QByteArray before = ReadAll(out);
    QFile bad(dir.filePath("bad.mid"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A header alone is enough: type 2 is refused with its own message, though no track follows.
    bad.write(Q(Header(2, 1, 480)));
    bad.close();
    r = KivoMusic({"import-midi", bad.fileName(), out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.toStdString(), "error: Only MIDI type 0 and type 1 are supported\n");
    EXPECT_EQ(ReadAll(out), before);
    r = KivoMusic({"import-midi", dir.filePath("missing.mid"), dir.filePath("new.kms")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("new.kms")));
    // The input file is good, so status 2 can come only from the arguments: a channel above 16, an
    // unknown target or quantization, or missing file names.
    for (const QStringList& usage : {QStringList{"import-midi", "--target", "17=1", mid, out},
                                     QStringList{"import-midi", "--target", "1=7", mid, out},
                                     QStringList{"import-midi", "--quantization", "3", mid, out},
                                     QStringList{"import-midi", mid}, QStringList{"analyse"}})
        EXPECT_EQ(KivoMusic(usage).status, 2) << usage.join(' ').toStdString();

    r = KivoMusic({"analyse", mid});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n');
    // Six summary lines, one line for each of the 16 MIDI channels, and the empty string that
    // split() leaves after the last newline.
    ASSERT_EQ(lines.size(), 6 + 16 + 1);
    EXPECT_EQ(lines.mid(0, 6).join('|'), "format 1|tracks 1|ppq 480|notes 2|tempo events 0|sustain events 0");
    // The columns are channel, notes, lowest and highest note, program and target. Channel n is at
    // index n + 5, so the drums of channel 10 are at 15.
    EXPECT_EQ(lines[6], "1\t1\tC-4-C-4\t19\tAuto");
    EXPECT_EQ(lines[7], "2\t0\t-\t-\tAuto");
    EXPECT_EQ(lines[15], "10\t1\tC-2-C-2\t-\tNoise Drums");
    r = KivoMusic({"analyse", bad.fileName()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.toStdString(), "error: Only MIDI type 0 and type 1 are supported\n");
}

// The samples of a tab's preview, as the player renders them in the editor.
TEST(KivoMusicTool, Render) {
    QTemporaryDir dir;
    const QString theme = QString(KIVO_EXAMPLES) + "/hopper/Music/theme.kms", raw = dir.filePath("out.raw");
    for (int rate : {22050, 44100}) {
        const Result r = KivoMusic({"render", "--rate", QString::number(rate), "--max-seconds", "1.5", theme, raw});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QString("frames %1\n").arg(rate * 3 / 2));
        // The expected samples come from the same loader and player run in this process. The test
        // shows that the program adds and drops nothing; the sound itself is checked in the
        // player's own tests.
        TTrackerSheet sheet;
        QString error;
        ASSERT_TRUE(sheet.LoadTrackerText(ReadAll(theme), error));
        TKmuPlayer player(MusicText::SongFromJson(sheet.TrackerToJson()), rate);
        player.Restart();
        // A frame is two 16-bit samples, 4 bytes: 1.5 seconds at 22050 are 33075 frames, or 132300
        // bytes.
        QByteArray expected(rate * 3 / 2 * 4, 0);
        player.Render(reinterpret_cast<std::int16_t*>(expected.data()), rate * 3 / 2);
        EXPECT_TRUE(ReadAll(raw) == expected) << rate;
    }
    // A song without a loop ends by itself, short of the limit.
    QFile once(dir.filePath("once.kms"));
    ASSERT_TRUE(once.open(QIODevice::WriteOnly));
    // Two rows of 4 ticks of 10 ms last 80 ms, far below the 22050 frames allowed further down.
    once.write(R"({"version": 1, "format": "tracker", "tickMs": 10, "rowTicks": 4, "loop": false,
                   "instruments": [{"id": 0, "type": "tone"}], "rows": [{"ch0": {"inst": 0, "note": 60}}, {}]})");
    once.close();
    Result r = KivoMusic({"render", once.fileName(), raw});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Skips the 7 characters of "frames ".
    const int frames = r.out.mid(7).trimmed().toInt();
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 22050);
    // The file still held the longer render of theme.kms, so the exact size also shows that the
    // old content was cut off.
    EXPECT_EQ(ReadAll(raw).size(), frames * 4);

    QFile bad(dir.filePath("bad.kms"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("[1]");
    bad.close();
    r = KivoMusic({"render", bad.fileName(), dir.filePath("bad.raw")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.toStdString(), "error: music file root must be a JSON object\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.raw")));
    EXPECT_EQ(KivoMusic({"render", "--rate", "48000", theme, raw}).status, 2);
}
}  // namespace
