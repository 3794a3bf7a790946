/*
 * Feeds hand-built MIDI byte strings to the reader and compares notes, events, counters and error
 * texts with values worked out by hand. Most tests build a file with the helpers in midi_files,
 * turn it into a QByteArray with Q and pass it to ReadMidiBytes, which fills a TMidiAnalysis or an
 * error string. The last test goes through AnalyseMidiFile instead, where the path and the kind of
 * file are checked as well as the bytes. Expected ticks are sums of the delta bytes in the tracks,
 * so changing one delta moves the later expectations of that track.
 */
#include "MidiTestFiles.h"
#include "music/uMidiImporter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
using namespace midi_files;

// Parses bytes that must be refused and hands back the error text. It uses EXPECT_FALSE because
// the ASSERT macros return without a value and do not compile in a function that returns a
// QString.
QString ReadError(const Bytes& b) {
    TMidiAnalysis a;
    QString error;
    EXPECT_FALSE(ReadMidiBytes(Q(b), true, a, error));
    return error;
}

// Channel index 9 is MIDI channel 10, the usual drum channel, so its default target is 6, the one
// labelled Noise Drums. Indexes such as -1 for a strategy still give a label instead of failing.
TEST(MidiReader, LabelsAndDefaults) {
    const TMidiImportOptions o = DefaultMidiImportOptions();
    EXPECT_EQ(o.Quantization, 1);
    EXPECT_EQ(o.MasterVolume, 185);
    EXPECT_EQ(o.ChannelTargets[9], 6);
    EXPECT_EQ(o.ChannelTargets[0], 0);
    EXPECT_EQ(QuantizationLabel(0), "1/8");
    EXPECT_EQ(QuantizationLabel(7), "1/16");
    EXPECT_EQ(StrategyLabel(2), "By MIDI channel");
    EXPECT_EQ(StrategyLabel(-1), "Balanced voices");
    EXPECT_EQ(ChannelTargetLabel(6), "Noise Drums");
    EXPECT_EQ(ChannelTargetLabel(9), "Auto");
}

TEST(MidiReader, DamagedFilesNameTheirFault) {
    const Bytes note = {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0};
    Bytes shortHeader = Header(1, 1, 480);
    // Byte 7 is the low byte of the header length, which Header sets to 6. Five is one byte short
    // of the three 16-bit fields, while the 200 below claims far more than the 6 bytes that
    // follow.
    shortHeader[7] = 5;
    Bytes longHeader = Header(1, 1, 480);
    longHeader[7] = 200;
    // Lengths that wrap a 32-bit offset past the end.
    Bytes hugeHeader = Header(1, 1, 480);
    // The header data begins at offset 8, and 8 + 0xFFFFFFFF is 7 in 32 bits. A bounds check done
    // in 32 bits would take that end as lying inside the file.
    hugeHeader[4] = hugeHeader[5] = hugeHeader[6] = hugeHeader[7] = 0xFF;
    Bytes hugeChunk = Header(1, 1, 480);
    Chunk(hugeChunk, "MTrk", note);
    hugeChunk[18] = hugeChunk[19] = hugeChunk[20] = 0xFF;
    // The chunk starts at 14 and its data at 22. With length 0xFFFFFFF8 the end wraps to 22 - 8 =
    // 14, the start of the same chunk, so a reader that trusted a 32-bit sum would read this chunk
    // again and again.
    hugeChunk[21] = 0xF8;
    Bytes cutChunk = Header(1, 1, 480);
    Chunk(cutChunk, "MTrk", note);
    // The chunk still declares 8 bytes but 6 are left.
    cutChunk.resize(cutChunk.size() - 2);
    Bytes onlyOther = Header(1, 1, 480);
    // A chunk with another id is passed over without an error of its own, so the file fails for
    // having no tracks.
    Chunk(onlyOther, "XFIH", note);
    Bytes bad = {'M', 'T', 'h', 'x'};
    // Padded to 14 bytes, the size of a full header, so that the wrong id is reported and not the
    // size check that 13 bytes run into.
    bad.resize(14, 0);
    // Each file has one fault and is paired with the exact text for it. A division of 0 gives the
    // same message as 0xE728, whose top bit marks SMPTE time. In the running status case track 0
    // ends with a valid status, so the error in track 1 also shows that status does not carry over
    // between tracks.
    const struct {
        Bytes file;
        const char* error;
    } cases[] = {
        {Bytes(13, 0), "File is too small to be a MIDI file"},
        {bad, "Missing MIDI header chunk (MThd)"},
        {shortHeader, "Invalid MIDI header length"},
        {longHeader, "MIDI header exceeds file boundary"},
        {File({note}, 2), "Only MIDI type 0 and type 1 are supported"},
        {File({note}, 1, 0), "SMPTE time division MIDI files are not supported yet"},
        {File({note}, 1, 0xE728), "SMPTE time division MIDI files are not supported yet"},
        {cutChunk, "MIDI chunk exceeds file boundary"},
        {hugeHeader, "MIDI header exceeds file boundary"},
        {hugeChunk, "MIDI chunk exceeds file boundary"},
        {Header(1, 0, 480), "No MIDI tracks were found"},
        {onlyOther, "No MIDI tracks were found"},
        {File({{0x81, 0x81, 0x81, 0x81, 0x00, 0x90, 60, 1}}), "Invalid delta time in MIDI track 0"},
        {File({note, {0x00, 0xFF, 0x01, 0x00, 0x00, 60, 100}}), "MIDI running status without previous status in track 1"},
        {File({{0x00, 0xFF, 0x01, 0x85}}), "Invalid MIDI meta event length in track 0"},
        {File({{0x00, 0xFF, 0x01, 0x05, 'a'}}), "MIDI meta event exceeds track boundary"},
        {File({{0x00, 0xF0, 0xFF}}), "Invalid MIDI sysex length in track 0"},
        {File({{0x00, 0xF0, 0x04, 1, 2}}), "MIDI sysex event exceeds track boundary"},
        {File({{0x00, 0x90, 60}}), "Unexpected end of MIDI channel event"},
        {File({{0x00, 0xF8}}), "Unsupported MIDI status $F8"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadError(c.file), c.error) << c.error;
}

TEST(MidiReader, NotesEventsAndCounts) {
    // The track name and the two-byte tempo give the two skipped meta events, leaving two real
    // tempos at ticks 0 and 96 (0x60). The note behind the end-of-track event would show up as a
    // fifth note if it were read.
    const Bytes conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 500000 us
                             0x00, 0xFF, 0x03, 0x02, 'h', 'i',          // track name
                             0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // 250000 us at 96
                             0x00, 0xFF, 0x51, 0x02, 0x00, 0x00,        // odd tempo length
                             0x00, 0xFF, 0x2F, 0x00,
                             0x00, 0x90, 1, 1};  // after end of track: never read
    // Status bytes ending in 1 address channel index 1. The bend bytes 0x00 0x60 make 0x60 * 128 -
    // 8192 = 4096, and 0, 64 make 8192 - 8192 = 0. The note deltas 0x10, 0x20 and 0x30 add up to
    // ticks 16, 48 and 96.
    const Bytes melody = {
        0x00, 0xC1, 33,                    // program on channel 2
        0x00, 0xB1, 7, 100,                // volume
        0x00, 0xB1, 101, 0, 0x00, 0xB1, 100, 0, 0x00, 0xB1, 6, 30,  // bend range 24 (clamped)
        0x00, 0xB1, 1, 40, 0x00, 0xB1, 1, 20,  // modulation
        0x00, 0xB1, 0, 1, 0x00, 0xB1, 74, 1,   // bank select, unsupported controller
        0x00, 0xA1, 60, 1, 0x00, 0xF0, 0x01, 0xF7,
        0x00, 0x91, 60, 90,                // C4 on
        0x10, 0x91, 60, 80,                // again: the first ends at 16
        0x00, 0xE1, 0x00, 0x60,            // bend +4096
        0x00, 0, 64,                       // running status pitch bend back to the centre
        0x20, 0x81, 60, 0,                 // off at 48
        0x00, 0x91, 62, 70, 0x00, 0x81, 62, 0,  // zero length: one tick
        0x00, 0x91, 64, 70,                // sounding at the end: closed at 96
        0x30, 0xFF, 0x2F, 0x00};
    TMidiAnalysis a;
    QString error;
    ASSERT_TRUE(ReadMidiBytes(Q(File({conductor, melody})), true, a, error)) << error.toStdString();
    EXPECT_EQ(a.format, 1);
    EXPECT_EQ(a.trackCount, 2);
    EXPECT_EQ(a.ppq, 480);
    EXPECT_EQ(a.initialTempo, 500000);
    EXPECT_EQ(a.tempoEventCount, 2);
    ASSERT_EQ(a.tempos.size(), 2u);
    EXPECT_EQ(a.tempos[1].tick, 96);
    EXPECT_EQ(a.tempos[1].microsPerQuarter, 250000);
    EXPECT_EQ(a.metadataSkipped, 2);
    EXPECT_EQ(a.bankSelectSkipped, 1);
    EXPECT_EQ(a.controllersUnsupported, 1);
    EXPECT_EQ(a.channelEventsUnsupported, 1);
    EXPECT_EQ(a.sysexCount, 1);
    // Not the sum of the four counters above it, which would be 4; the skipped meta events are not
    // added in either.
    EXPECT_EQ(a.unsupportedTotal, 3);
    // The largest value is kept, so the later 20 does not replace 40.
    EXPECT_EQ(a.maxModulation[1], 40);
    ASSERT_EQ(a.bendRanges.size(), 1u);
    EXPECT_EQ(a.bendRanges[0].semitones, 24);
    ASSERT_EQ(a.bends.size(), 2u);
    EXPECT_EQ(a.bends[0].value, 4096);
    EXPECT_EQ(a.bends[1].value, 0);
    ASSERT_EQ(a.volumes.size(), 1u);
    EXPECT_EQ(a.programs.size(), 1u);
    EXPECT_EQ(a.channels[1].lastProgram, 33);

    ASSERT_EQ(a.notes.size(), 4u);
    const struct {
        int note;
        int64_t start, end;
        int velocity;
    } want[] = {{60, 0, 16, 90}, {60, 16, 48, 80}, {62, 48, 49, 70}, {64, 48, 96, 70}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a.notes[i].note, want[i].note) << i;
        EXPECT_EQ(a.notes[i].startTick, want[i].start) << i;
        EXPECT_EQ(a.notes[i].endTick, want[i].end) << i;
        EXPECT_EQ(a.notes[i].velocity, want[i].velocity) << i;
        EXPECT_EQ(a.notes[i].track, 1);
        EXPECT_EQ(a.notes[i].channel, 1);
    }
    // The order field keeps the sequence in which notes began, which separates notes that tick
    // values alone might not.
    EXPECT_LT(a.notes[0].order, a.notes[1].order);
    EXPECT_EQ(a.lastTick, 96);
    EXPECT_EQ(a.channels[1].noteCount, 4);
    EXPECT_EQ(a.channels[1].lowestNote, 60);
    EXPECT_EQ(a.channels[1].highestNote, 64);
    // One bit per track: notes in track 1 set bit 1, which is 2.
    EXPECT_EQ(a.channels[1].trackMask, 2u);
    // A channel without notes keeps 128, one above the highest MIDI note, so that any real note is
    // lower.
    EXPECT_EQ(a.channels[0].lowestNote, 128);
    EXPECT_TRUE(a.channels[9].drum);
}

// The key is released at tick 16 but the pedal goes up at 32. With the sustain argument true the
// note lasts until 32, with false until 16; the pedal events are counted either way.
TEST(MidiReader, SustainPedalHoldsReleasedNotes) {
    const Bytes track = {0x00, 0xB0, 64, 127, 0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0,
                         0x10, 0xB0, 64, 0, 0x10, 0xFF, 0x2F, 0x00};
    TMidiAnalysis a;
    QString error;
    ASSERT_TRUE(ReadMidiBytes(Q(File({track}, 0)), true, a, error));
    ASSERT_EQ(a.notes.size(), 1u);
    EXPECT_EQ(a.notes[0].endTick, 32);
    EXPECT_EQ(a.sustainEventCount, 2);
    // Reads into the same analysis again, so a single note here also shows that results of the
    // earlier call are cleared and not added to.
    ASSERT_TRUE(ReadMidiBytes(Q(File({track}, 0)), false, a, error));
    ASSERT_EQ(a.notes.size(), 1u);
    EXPECT_EQ(a.notes[0].endTick, 16);
    EXPECT_EQ(a.sustainEventCount, 2);
}

TEST(MidiReader, DamagedDataBytesStayInsideTheNoteTable) {
    // A note number with its top bit set (a status byte where data belongs).
    TMidiAnalysis a;
    QString error;
    // 0xBC with its top bit removed is 60, which keeps the note number in 0..127. The note-off
    // carries the same byte and has to be reduced the same way to end the note.
    EXPECT_TRUE(ReadMidiBytes(Q(File({{0x00, 0x90, 0xBC, 0xE4, 0x10, 0x80, 0xBC, 0}})), true, a, error));
    ASSERT_EQ(a.notes.size(), 1u);
    EXPECT_EQ(a.notes[0].note, 60);
}

TEST(MidiReader, FilesOnDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath("song.mid");
    QString error;
    std::array<TMidiChannelStats, 16> channels{};
    // Starting from -1 makes a count of 0, like the tempos at the end, distinguishable from one
    // that was not written.
    int format = -1, tracks = -1, ppq = -1, notes = -1, tempos = -1, sustains = -1;
    EXPECT_FALSE(AnalyseMidiFile(path, channels, format, tracks, ppq, notes, tempos, sustains, error));
    EXPECT_EQ(error, "MIDI file not found: " + path);
    // A folder, a FIFO, a device: there, but no file to read.
    const QString fifo = dir.filePath("pipe.mid"), zero = dir.filePath("zero.mid"), big = dir.filePath("big.mid");
    // Opening a FIFO for reading blocks until a writer appears, and /dev/zero has no end. The
    // reader has to look at the file type before it opens or reads, or this test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    for (const QString& other : {dir.path(), fifo, zero}) {
        EXPECT_FALSE(AnalyseMidiFile(other, channels, format, tracks, ppq, notes, tempos, sustains, error));
        EXPECT_EQ(error, "MIDI file " + other + " is not a regular file");
    }
    {
        QFile sparse(big);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // Growing the file by resize gives it a size one byte over the limit without writing the
        // data. The inner block closes it before it is analysed.
        ASSERT_TRUE(sparse.resize(kMaxMidiFileBytes + 1));
    }
    EXPECT_FALSE(AnalyseMidiFile(big, channels, format, tracks, ppq, notes, tempos, sustains, error));
    EXPECT_EQ(error, "MIDI file is too large (more than 64 MiB)");

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Q(File({{0x00, 0x99, 36, 100, 0x60, 0x89, 36, 0}}, 0, 96)));
    // Closing flushes the buffered bytes, so the reader sees the whole file.
    f.close();
    ASSERT_TRUE(AnalyseMidiFile(path, channels, format, tracks, ppq, notes, tempos, sustains, error));
    EXPECT_EQ(format, 0);
    EXPECT_EQ(tracks, 1);
    EXPECT_EQ(ppq, 96);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(tempos, 0);
    EXPECT_EQ(channels[9].noteCount, 1);
}
}  // namespace
