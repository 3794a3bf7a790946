/*
 * Turns the bytes of a MIDI file into a TMidiAnalysis and formats parts of it as text for the
 * import dialog. Control runs from the file reader, which fills a QByteArray, to the header check
 * and then to one parser per track chunk. The parsers append to the same analysis and draw from
 * one order counter, so events at equal ticks can still be ranked across tracks. Failures travel
 * back as false plus a message in error, and the first one ends the read.
 */
#include "music/uMidiImporter.h"

#include "music/TrackerCells.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

TMidiImportOptions DefaultMidiImportOptions() {
    TMidiImportOptions o;
    o.ChannelTargets[9] = 6;  // MIDI channel 10 is the drum kit
    return o;
}

// Value 1 and anything out of range share the default label, so a bad stored value still shows as
// text. The numbers must stay in step with TMidiImportOptions::Quantization.
QString QuantizationLabel(int q) {
    switch (q) {
    case 0: return "1/8";
    case 2: return "1/32";
    default: return "1/16";
    }
}

QString StrategyLabel(int s) {
    switch (s) {
    case 1: return "First 4 voices";
    case 2: return "By MIDI channel";
    default: return "Balanced voices";
    }
}

QString ChannelTargetLabel(int t) {
    switch (t) {
    case 1: return "Ignore";
    case 2: return "Tone 0";
    case 3: return "Tone 1";
    case 4: return "Tone 2";
    case 5: return "Tone 3";
    case 6: return "Noise Drums";
    default: return "Auto";
    }
}

// channel counts from 0 and is shown from 1, so index 9 reads "10" and gets the drum target 6. The
// range is guarded by noteCount because a channel without notes still holds the sentinels 128 and
// -1, which are not notes.
std::array<QString, 5> MidiChannelCells(const TMidiChannelStats& s, int channel) {
    return {QString::number(channel + 1), QString::number(s.noteCount),
            s.noteCount > 0 ? TrackerCells::NoteToText(s.lowestNote) + "-" + TrackerCells::NoteToText(s.highestNote)
                            : QString("-"),
            s.lastProgram >= 0 ? QString::number(s.lastProgram) : QString("-"),
            ChannelTargetLabel(channel == 9 ? 6 : 0)};
}

namespace {
// Each byte is widened before its shift; a plain int would have its sign bit hit by a first byte
// of 0x80 or more.
uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Parses one track chunk. Sounding notes, pedal state and RPN selection belong to the instance, so
// a note-off in one track cannot end a note begun in another, even on the same channel.
class TTrackParser {
public:
    TTrackParser(TMidiAnalysis& a, int32_t& order, bool sustainPedal, int track)
        : a(a), order(order), sustainPedal(sustainPedal), track(track) {
        // -1 means no RPN chosen yet, which keeps data entry ignored until both halves have been
        // sent. The bend range starts at the MIDI default of 2 semitones.
        rpnHigh.fill(-1);
        rpnLow.fill(-1);
        bendSemitones.fill(2);
        bendCents.fill(0);
        sustain.fill(false);
    }

    // Walks delta time and event pairs, with pos never passing size, so every "size - pos" below
    // is free of unsigned wraparound. Events already added to the analysis stay there when a later
    // one fails.
    bool Parse(const uint8_t* p, size_t size, QString& error) {
        size_t pos = 0;
        int status = -1;
        const QString n = QString::number(track);
        while (pos < size) {
            uint32_t delta = 0;
            if (!ReadVarLen(p, size, pos, delta)) return Fail(error, "Invalid delta time in MIDI track " + n);
            tick += delta;
            a.lastTick = std::max(a.lastTick, tick);
            // Data that stops right after a delta time ends the track without an error, and the
            // notes still sounding are closed below.
            if (pos >= size) break;
            int byte = p[pos];
            if (byte & 0x80) {
                ++pos;
                // System and meta events cancel running status, so the next channel event must
                // carry its own status byte.
                status = byte >= 0xF0 ? -1 : byte;
            } else if (status < 0) {
                return Fail(error, "MIDI running status without previous status in track " + n);
            } else {
                // Running status: pos stays put because this byte is already the first data byte.
                // In 90 3C 40 00 3E 40 the second event has delta 0 and reuses 90, giving note 62
                // at velocity 64.
                byte = status;
            }
            if (byte == 0xFF) {
                if (pos >= size) break;
                const int type = p[pos++];
                uint32_t length = 0;
                if (!ReadVarLen(p, size, pos, length)) return Fail(error, "Invalid MIDI meta event length in track " + n);
                if (length > size - pos) return Fail(error, "MIDI meta event exceeds track boundary");
                const uint8_t* data = p + pos;
                pos += length;
                // End of track: whatever follows in the chunk is ignored, and the event is not
                // counted as skipped metadata.
                if (type == 0x2F) break;
                if (type == 0x51 && length == 3) {
                    // Three bytes, high first, in microseconds per quarter note: 07 A1 20 gives
                    // 500000, which is 120 beats per minute.
                    const int32_t micros = int32_t((uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2]);
                    if (a.tempoEventCount == 0) a.initialTempo = micros;
                    a.tempos.push_back({tick, micros});
                    ++a.tempoEventCount;
                } else {
                    ++a.metadataSkipped;
                }
            } else if (byte == 0xF0 || byte == 0xF7) {
                uint32_t length = 0;
                if (!ReadVarLen(p, size, pos, length)) return Fail(error, "Invalid MIDI sysex length in track " + n);
                if (length > size - pos) return Fail(error, "MIDI sysex event exceeds track boundary");
                pos += length;
                ++a.sysexCount;
                ++a.unsupportedTotal;
            } else if (byte >= 0xF0) {
                return Fail(error, "Unsupported MIDI status $" + QString::number(byte, 16).toUpper());
            } else {
                const int kind = byte & 0xF0;
                // Program change and channel pressure carry one data byte, the other channel
                // messages two. A wrong size here would put every later event out of step.
                const size_t need = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
                if (need > size - pos) return Fail(error, "Unexpected end of MIDI channel event");
                // Data bytes are seven bits; a damaged file must not index past the note table.
                const int d1 = p[pos] & 0x7F, d2 = need == 2 ? p[pos + 1] & 0x7F : 0;
                pos += need;
                ChannelMessage(kind, byte & 0x0F, d1, d2);
            }
        }
        // Notes that never got their note-off, or are still held by the pedal, end at the track's
        // final tick, so each note-on yields exactly one note.
        for (int ch = 0; ch < 16; ++ch)
            for (int note = 0; note < 128; ++note)
                if (noteTable[ch][note].sounding) Close(ch, note);
        return true;
    }

private:
    // One key of one channel. held means the note-off has come but the pedal keeps the note
    // sounding, so a held slot is also sounding.
    struct TSlot {
        bool sounding = false, held = false;
        int64_t start = 0;
        int32_t velocity = 0, order = 0;
    };

    static bool Fail(QString& error, const QString& message) {
        error = message;
        return false;
    }

    // Seven bits per byte, high group first, with the top bit set on all but the last: 81 48 gives
    // 1 * 128 + 72 = 200. Four bytes are the limit, so the value fits in 28 bits; a fourth byte
    // that still asks for more is a failure.
    static bool ReadVarLen(const uint8_t* p, size_t size, size_t& pos, uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= size) return false;
            const uint8_t b = p[pos++];
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }

    void Close(int ch, int note) {
        TSlot& s = noteTable[ch][note];
        // A note lasts at least one tick: started and ended at 480, it is stored as 480 to 481.
        // This can move the end past the current tick, hence the lastTick update below.
        const int64_t end = tick > s.start ? tick : s.start + 1;
        a.notes.push_back({track, ch, note, s.velocity, s.start, end, s.order, 0, 0, 0});
        a.lastTick = std::max(a.lastTick, end);
        TMidiChannelStats& c = a.channels[size_t(ch)];
        ++c.noteCount;
        c.lowestNote = std::min(c.lowestNote, note);
        c.highestNote = std::max(c.highestNote, note);
        // The mask has 32 bits and a wider shift would be undefined, so tracks from 32 on leave no
        // mark.
        if (track < 32) c.trackMask |= 1u << track;
        // Clearing the slot also drops held, so the next strike of this key starts fresh.
        s = TSlot{};
    }

    void ChannelMessage(int kind, int ch, int d1, int d2) {
        switch (kind) {
        case 0x90:
            if (d2 > 0) {
                TSlot& s = noteTable[ch][d1];
                // A key struck again while sounding, by hand or by pedal, first ends its earlier
                // note at this tick; otherwise the slot would be overwritten and that note lost.
                if (s.sounding) Close(ch, d1);
                s.sounding = true;
                s.start = tick;
                s.velocity = d2;
                // The number is taken at the start of the note, while a.notes fills in order of
                // note ends, so it preserves the order in which notes were struck.
                s.order = order++;
                return;
            }
            // A note-on with velocity 0 is a note-off by the MIDI standard.
            [[fallthrough]];
        case 0x80: {
            TSlot& s = noteTable[ch][d1];
            if (!s.sounding) return;
            if (sustain[size_t(ch)] && sustainPedal) s.held = true;
            else Close(ch, d1);
            return;
        }
        case 0xB0: Controller(ch, d1, d2); return;
        // Two seven-bit halves, low first, centred on 0: 0 and 64 give 0, and the full range is
        // -8192 to 8191.
        case 0xE0: a.bends.push_back({tick, ch, d1 + 128 * d2 - 8192, order++}); return;
        case 0xC0:
            a.channels[size_t(ch)].lastProgram = d1;
            a.programs.push_back({tick, ch, d1, order++});
            return;
        default:  // polyphonic and channel pressure
            ++a.channelEventsUnsupported;
            ++a.unsupportedTotal;
        }
    }

    void Controller(int ch, int number, int value) {
        const size_t c = size_t(ch);
        switch (number) {
        case 64:
            // Counted even when sustainPedal is off, so the total reflects the file and not the
            // option.
            ++a.sustainEventCount;
            if (sustainPedal && value >= 64) {
                sustain[c] = true;
            } else {
                // Lifting the pedal ends just the notes whose keys are already up; a key still
                // down keeps sounding until its own note-off.
                if (sustain[c] && sustainPedal)
                    for (int note = 0; note < 128; ++note)
                        if (noteTable[ch][note].sounding && noteTable[ch][note].held) Close(ch, note);
                sustain[c] = false;
            }
            return;
        case 7:
        case 11: a.volumes.push_back({tick, ch, number, std::clamp(value, 0, 127), order++}); return;
        case 101: rpnHigh[c] = value; return;
        case 100: rpnLow[c] = value; return;
        case 6:
        case 38:
            // Data entry applies to whichever RPN was selected last, and 0/0 is the pitch bend
            // range. Other selections are dropped without being counted.
            if (rpnHigh[c] != 0 || rpnLow[c] != 0) return;
            if (number == 6) bendSemitones[c] = std::clamp(value, 0, 24);
            else bendCents[c] = std::clamp(value, 0, 99);
            // Each half is stored with the current value of the other. From the default,
            // controller 6 = 12 and then 38 = 50 record 12 semitones 0 cents, then 12 semitones 50
            // cents.
            a.bendRanges.push_back({tick, ch, bendSemitones[c], bendCents[c], order++});
            return;
        case 1: a.maxModulation[c] = std::max(a.maxModulation[c], value); return;
        case 0:
        case 32: ++a.bankSelectSkipped; return;
        default:
            ++a.controllersUnsupported;
            ++a.unsupportedTotal;
        }
    }

    TMidiAnalysis& a;
    int32_t& order;
    const bool sustainPedal;
    const int track;
    int64_t tick = 0;
    TSlot noteTable[16][128];
    std::array<bool, 16> sustain{};
    std::array<int, 16> rpnHigh{}, rpnLow{}, bendSemitones{}, bendCents{};
};
}  // namespace

// out is reset first, but a failure part way leaves it partly filled, so use it only when the
// result is true.
bool ReadMidiBytes(const QByteArray& bytes, bool sustainPedal, TMidiAnalysis& out, QString& error) {
    out = TMidiAnalysis{};
    for (int i = 0; i < 16; ++i) {
        out.channels[size_t(i)].channel = i;
        out.channels[size_t(i)].drum = i == 9;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    // 14 bytes are the 8-byte chunk head plus the 6 header bytes, which makes the fixed reads up
    // to p + 13 valid.
    if (size < 14) return (error = "File is too small to be a MIDI file"), false;
    if (std::memcmp(p, "MThd", 4) != 0) return (error = "Missing MIDI header chunk (MThd)"), false;
    const uint32_t headerLength = Be32(p + 4);
    if (headerLength < 6) return (error = "Invalid MIDI header length"), false;
    if (headerLength > size - 8) return (error = "MIDI header exceeds file boundary"), false;
    out.format = Be16(p + 8);
    out.trackCount = Be16(p + 10);
    // The signed cast exposes the SMPTE flag in the top bit: E7 28 becomes -6360 and is refused
    // below, while 01 E0 is 480 ticks per quarter.
    out.ppq = int16_t(Be16(p + 12));
    if (out.format != 0 && out.format != 1) return (error = "Only MIDI type 0 and type 1 are supported"), false;
    if (out.ppq <= 0) return (error = "SMPTE time division MIDI files are not supported yet"), false;
    // The stated length is used instead of 6, so a longer header is stepped over.
    size_t pos = 8 + size_t(headerLength);
    int tracksRead = 0;
    int32_t order = 0;
    while (size - pos >= 8 && tracksRead < out.trackCount) {
        const uint32_t length = Be32(p + pos + 4);
        // Chunks of other types are skipped by their length and do not count towards trackCount.
        const bool track = std::memcmp(p + pos, "MTrk", 4) == 0;
        pos += 8;
        if (length > size - pos) return (error = "MIDI chunk exceeds file boundary"), false;
        if (track) {
            // A new parser restarts the tick at 0 for each track, while order runs on through the
            // file.
            TTrackParser parser(out, order, sustainPedal, tracksRead);
            if (!parser.Parse(p + pos, length, error)) return false;
            ++tracksRead;
        }
        pos += length;
    }
    // Fewer tracks than the header announces are accepted as long as there is one; out.trackCount
    // keeps the announced number.
    if (tracksRead == 0) return (error = "No MIDI tracks were found"), false;
    return true;
}

bool ReadMidiFile(const QString& path, bool sustainPedal, TMidiAnalysis& out, QString& error) {
    // Reset here as well, because a failed file read returns before ReadMidiBytes can do it.
    out = TMidiAnalysis{};
    QByteArray bytes;
    return ReadMidiFileBytes(path, bytes, error) && ReadMidiBytes(bytes, sustainPedal, out, error);
}

bool ReadMidiFileBytes(const QString& path, QByteArray& bytes, QString& error) {
    bytes.clear();
    // A regular file only (a FIFO would block), and a file chosen by mistake
    // is not read whole into memory.
    int code = 0;
    switch (read_regular_file(QFile::encodeName(path).constData(), kMaxMidiFileBytes, bytes, &code)) {
    case FileReadStatus::Ok: return true;
    case FileReadStatus::Missing: error = "MIDI file not found: " + path; break;
    case FileReadStatus::NotRegular: error = "MIDI file " + path + " is not a regular file"; break;
    case FileReadStatus::TooLarge: error = "MIDI file is too large (more than 64 MiB)"; break;
    case FileReadStatus::Failed:
        error = "MIDI file " + path + " could not be read: " +
                QString::fromLocal8Bit(file_read_reason(FileReadStatus::Failed, code, kMaxMidiFileBytes));
        break;
    }
    // Callers get an empty array on every failure, whatever the read had put in it.
    bytes.clear();
    return false;
}

bool AnalyseMidiFile(const QString& path, std::array<TMidiChannelStats, 16>& channels, int& format, int& tracks,
                     int& ppq, int& noteCount, int& tempoEventCount, int& sustainEventCount, QString& error) {
    QByteArray bytes;
    return ReadMidiFileBytes(path, bytes, error) && AnalyseMidiBytes(bytes, channels, format, tracks, ppq, noteCount,
                                                                     tempoEventCount, sustainEventCount, error);
}

bool AnalyseMidiBytes(const QByteArray& bytes, std::array<TMidiChannelStats, 16>& channels, int& format, int& tracks,
                      int& ppq, int& noteCount, int& tempoEventCount, int& sustainEventCount, QString& error) {
    TMidiAnalysis a;
    // The pedal setting moves note ends but not the number or pitch of notes, so the values copied
    // below are the same either way. They are written on success only; after a failure the
    // caller's variables are untouched.
    if (!ReadMidiBytes(bytes, true, a, error)) return false;
    channels = a.channels;
    format = a.format;
    tracks = a.trackCount;
    ppq = a.ppq;
    noteCount = int(a.notes.size());
    tempoEventCount = a.tempoEventCount;
    sustainEventCount = a.sustainEventCount;
    return true;
}
