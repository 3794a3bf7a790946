/*
 * Compiles a tracker song in JSON into the bytes the player reads: a header, an instrument table
 * and one event stream. Compile checks the root members, reads the instruments, writes header and
 * table, walks the rows in order of time and finally replays the finished stream to refuse a song
 * the player would stop on. Waits are held back and merged, so an event must flush them before it
 * is written. Failures travel as exceptions inside the compiler and become false with an error
 * text at the public functions.
 */
#include "music/uMusicResourceCompiler.h"

#include "music/InstrumentJson.h"
#include "music/MusicDocument.h"
#include "shell/JsonReader.h"
#include "shell/IdeServices.h"
#include "shell/JsonMembers.h"
#include "shell/UtilsIDE.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>

namespace uMusicResourceCompiler {
namespace {
using InstrumentJson::Json;
using InstrumentJson::TInstrumentRecord;
using JsonMembers::Member;

// The loop start and the jump targets are stored as 16-bit stream offsets, so a larger output
// could not be fully addressed.
constexpr int kMaxBytes = 65535;
// Bytes of one table record: 7 single-byte fields, two 16-bit times, sustain, a 16-bit release and
// three groups of 4, so 7 + 4 + 1 + 2 + 12 = 26. WriteInstrumentTable must write exactly this
// many, because CheckPlayable steps through the table by it.
constexpr int kInstrumentSize = 26;
constexpr int kChannels = 5;
constexpr int kNoiseChannel = 4;
// The player takes at most this many events before it must wait, or it stops.
constexpr int kEventsWithoutWait = 64;
// The index is the channel number written into the events, so noise must stay at kNoiseChannel.
const char* const kChannelNames[kChannels] = {"ch0", "ch1", "ch2", "ch3", "noise"};

[[noreturn]] void Fail(const QString& message) { throw EIdeError(message); }

// Turns the reader's false and error text into the exception that ends the compile, so callers can
// use the value directly.
std::int32_t ReadInt(const Json& obj, const char* name, std::int64_t fallback, std::int64_t low, std::int64_t high,
                     const QString& context) {
    std::int32_t v = 0;
    QString error;
    if (!InstrumentJson::ReadIntInRange(obj, name, fallback, low, high, context, v, error)) Fail(error);
    return v;
}

// One command of a row with its sort keys, the tick within the row and then the written order. It
// points into the parsed document, which must outlive it.
struct TRowCommandRef {
    std::int32_t tick;
    std::int32_t order;
    const Json* command;
    QString context;
};
using TRowCommandRefs = std::vector<TRowCommandRef>;

// One instance compiles one song: Compile does not reset the output or the instrument count, so a
// second call would append to the first result.
class TMusicCompiler {
public:
    QByteArray Compile(const Json& doc);

private:
    // Byte writers: fields are clamped, signed ones written as their low byte.
    void Byte(std::int64_t v) { out.append(static_cast<char>(std::clamp<std::int64_t>(v, 0, 255))); }
    // Keeps the two's complement form: -3 becomes 0xFD, where Byte would clamp it to 0.
    void Signed(std::int32_t v) { out.append(static_cast<char>(v & 0xFF)); }
    // Low byte first: 1000 becomes E8 03.
    void U16(std::int64_t v) {
        const auto u = static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 65535));
        out.append(static_cast<char>(u & 0xFF)).append(static_cast<char>(u >> 8));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // Counts from the first event, not from the start of the output. Loop start, jumps and
    // rowStarts all use this base.
    int StreamPos() const { return static_cast<int>(out.size()) - streamStart; }

    void ReadInstruments(const Json& doc);
    void WriteInstrumentTable();
    void CompileRows(const Json& doc);
    void CompileCell(int channel, const Json& cell, const QString& context, std::int64_t rowStart);
    TRowCommandRefs CollectCommands(const Json& row, const QString& context);
    // True for an end command: the song ends there.
    bool CompileCommand(const TRowCommandRef& ref);
    void SelectInstrument(int channel, std::int64_t id, const QString& context);
    void CheckPlayable() const;
    QString ContextAt(int streamOffset) const;

    // Emitter
    void FlushWait();
    void AddWait(std::int64_t ticks);
    void WriteNoteEvent(int channel, std::int32_t value);
    void BeginCommand() { FlushWait(); }
    void SetChannelVolume(int channel, std::int32_t volume);

    QByteArray out;
    // Indexed by instrument id; an entry counts only where present is true.
    TInstrumentRecord instrumentSlots[256];
    bool present[256] = {};
    // From instrument id to position in the written table, -1 for an absent id. Events carry the
    // position, not the id.
    int tableIndex[256];
    int instrumentCount = 0;
    int instrumentsAt = 0;
    int streamStart = 0;
    bool loop = true;
    std::int32_t loopStartRow = 0;
    std::int32_t rowTicks = 8;

    // The volume the player is taken to have on each channel, so that repeating it writes nothing.
    // -1 means unknown; it equals no volume from 0 to 255, so the next one is written.
    int believedVolume[kChannels];
    // Ticks that have passed in the song but are not yet in the output.
    std::int64_t pendingWait = 0;
    int lastNotePos = -1;  // the byte that takes a folded duration code
    int lastInstrument[kChannels];
    // Absolute tick at which a note with a length is to be switched off, or -1 for none.
    std::int64_t noteEnd[kChannels];
    std::int64_t now = 0;

    std::vector<std::pair<int, int>> rowStarts;  // stream offset, row
    struct TJump {
        int at;  // stream offset of the jump event
        std::int32_t offset;
        QString context;
    };
    std::vector<TJump> jumps;
};

// Writes the held wait. 1 to 63 ticks fit in one byte, 0x81 to 0xBF; longer waits follow a 0x80 in
// groups of 7 bits, lowest first, with the top bit set while more follow. 200 ticks become 80 C8
// 01.
void TMusicCompiler::FlushWait() {
    if (pendingWait > 0) {
        if (pendingWait < 64) {
            Byte(0x80 + pendingWait);
        } else {
            Byte(0x80);
            for (std::uint64_t n = static_cast<std::uint64_t>(pendingWait);;) {
                const int group = static_cast<int>(n & 0x7F);
                n >>= 7;
                Byte(n ? group | 0x80 : group);
                if (!n) break;
            }
        }
        pendingWait = 0;
    }
    // Cleared even when no wait was held: another event is about to follow, and a duration folded
    // into the earlier note byte would put the wait ahead of that event.
    lastNotePos = -1;
}

// Lets time pass. Directly after a note event, a length that has a duration code goes into the low
// bits of that event's first byte and costs no extra byte. Other lengths add up in pendingWait, so
// the waits of several empty rows merge into one.
void TMusicCompiler::AddWait(std::int64_t ticks) {
    if (ticks <= 0) return;
    const int code = ticks <= 64 ? DurationCode(static_cast<int>(ticks)) : 0;
    if (lastNotePos >= 0 && pendingWait == 0 && code > 0) {
        out[lastNotePos] = static_cast<char>(static_cast<std::uint8_t>(out[lastNotePos]) | code);
    } else {
        pendingWait += ticks;
    }
    // The note byte holds one length only, so the next wait has to be held instead.
    lastNotePos = -1;
}

// Puts the channel in the high four bits and leaves the low four at 0, which means no wait, until
// AddWait fills them. The position is taken after the flush, which may lengthen the output and
// clears lastNotePos. Value 0 switches the note off.
void TMusicCompiler::WriteNoteEvent(int channel, std::int32_t value) {
    FlushWait();
    lastNotePos = static_cast<int>(out.size());
    Byte(channel << 4);
    Byte(value);
}

void TMusicCompiler::SetChannelVolume(int channel, std::int32_t volume) {
    if (believedVolume[channel] == volume) return;
    BeginCommand();
    Byte(0xE1);
    Byte(channel);
    Byte(volume);
    believedVolume[channel] = volume;
}

void TMusicCompiler::ReadInstruments(const Json& doc) {
    const Json* list = Member(doc, "instruments");
    if (!list || !list->is_array()) Fail("music file must contain an instruments array");
    if (list->empty()) Fail("music file must contain at least one instrument");
    int i = 0;
    for (const Json& element : *list) {
        if (!element.is_object()) Fail("instrument #" + QString::number(i) + " must be a JSON object");
        TInstrumentRecord in;
        QString error;
        if (!InstrumentJson::ReadInstrument(element, i, in, error)) Fail(error);
        // A repeated id replaces the earlier record without an error.
        instrumentSlots[in.id] = in;
        present[in.id] = true;
        ++i;
    }
}

// Writes the records in rising id order and gives them consecutive positions: ids 3 and 10 become
// 0 and 1.
void TMusicCompiler::WriteInstrumentTable() {
    std::fill(std::begin(tableIndex), std::end(tableIndex), -1);
    const int count = static_cast<int>(std::count(std::begin(present), std::end(present), true));
    if (count == 0) Fail("music file must contain at least one instrument");
    // The count is a single byte, so 256 instruments cannot be expressed.
    if (count == 256) Fail("music file has more than 255 instruments");
    Byte(count);
    instrumentsAt = static_cast<int>(out.size());
    for (int id = 0; id < 256; ++id) {
        if (!present[id]) continue;
        tableIndex[id] = instrumentCount++;
        const TInstrumentRecord& in = instrumentSlots[id];
        // kind must stay the second byte of the record, where CheckPlayable reads it.
        for (std::int32_t v : {in.id, in.kind, in.wave, in.volume, in.duty, in.noiseMode, in.decayTicks}) Byte(v);
        U16(in.attackMs);
        U16(in.decayMs);
        Byte(in.sustain);
        U16(in.releaseMs);
        for (const auto& [depth, rate, delay] : {std::tuple{in.vibratoDepth, in.vibratoRate, in.vibratoDelay},
                                                 std::tuple{in.pwmDepth, in.pwmRate, in.pwmDelay},
                                                 std::tuple{in.tremoloDepth, in.tremoloRate, in.tremoloDelay}}) {
            Byte(depth);
            Byte(rate);
            U16(delay);
        }
    }
}

// Checks that the id exists and that its kind suits the channel, even if the instrument is already
// selected, but writes an event only on a change.
void TMusicCompiler::SelectInstrument(int channel, std::int64_t id, const QString& context) {
    const QString what = context + ": instrument " + QString::number(id);
    if (id < 0 || id > 255 || !present[id]) Fail(what + " does not exist");
    const TInstrumentRecord& in = instrumentSlots[id];
    if (channel < kNoiseChannel && in.kind != InstrumentJson::ikTone) Fail(what + " is not a tone instrument");
    if (channel == kNoiseChannel && in.kind != InstrumentJson::ikNoise) Fail(what + " is not a noise instrument");
    if (tableIndex[id] < 0) Fail(what + " missing from the instrument table");
    if (lastInstrument[channel] == id) return;
    BeginCommand();
    Byte(0xEC);
    Byte(channel);
    Byte(tableIndex[id]);
    // The selection is taken to set the channel to the instrument's own volume, so an equal volume
    // in the same cell needs no event.
    believedVolume[channel] = in.volume;
    lastInstrument[channel] = static_cast<int>(id);
}

// Works in the order instrument, volume, note, so that the note starts with both in force. The
// volume has to follow the instrument, whose selection replaces it.
void TMusicCompiler::CompileCell(int channel, const Json& cell, const QString& context, std::int64_t rowStart) {
    if (const Json* inst = Member(cell, "inst")) {
        if (!inst->is_number() && !inst->is_string()) Fail(context + ": \"inst\" must be a number");
        // A value that yields no integer becomes -1, which SelectInstrument reports as an
        // instrument that does not exist.
        SelectInstrument(channel, InstrumentJson::IntegerOf(*inst).value_or(-1), context);
    }
    if (Member(cell, "volume")) SetChannelVolume(channel, ReadInt(cell, "volume", 255, 0, 255, context));
    std::int32_t durTicks = 0;
    // The member is a code from 1 to 15, not a count of ticks. Without it durTicks stays 0 and the
    // note gets no timed end.
    if (Member(cell, "dur")) durTicks = DurationTicks(ReadInt(cell, "dur", 0, 1, 15, context));

    std::int32_t value = -1;  // the note event's value; -1 writes none
    const Json* off = Member(cell, "off");
    // A true off wins over a note in the same cell; false or a value of another type is ignored.
    if (off && off->is_boolean() && off->get<bool>()) {
        value = 0;
    } else {
        const bool noise = channel == kNoiseChannel;
        // The noise channel prefers period and falls back to note.
        const Json* v = noise ? Member(cell, "period") : nullptr;
        if (!v) v = Member(cell, "note");
        const QString invalid = context + (noise ? ": invalid noise period" : ": invalid note");
        const int high = noise ? 255 : 127;
        if (!v) {
        } else if (v->is_number()) {
            const auto n = v->is_number_integer() ? InstrumentJson::IntegerOf(*v) : std::nullopt;
            if (!n || *n < 0 || *n > high) Fail(invalid);
            value = static_cast<std::int32_t>(*n);
        } else if (v->is_string()) {
            const QString t = QString::fromStdString(v->get_ref<const std::string&>()).trimmed().toUpper();
            int note = 0;
            // Empty text and --- leave the value at -1: no event is written, and a running note
            // keeps its planned end.
            if (t.isEmpty() || t == "---") {
            } else if (t == "OFF") {
                value = 0;
            } else if (noise) {
                // A noise period as text is N and a number, so N12 gives 12. The comparison with
                // the trimmed text refuses a space after the N.
                const auto n = t.startsWith('N') ? InstrumentJson::IntegerOf(Json(t.mid(1).toStdString())) : std::nullopt;
                if (!n || *n < 0 || *n > 255 || t.mid(1).trimmed() != t.mid(1)) Fail(invalid);
                value = static_cast<std::int32_t>(*n);
            } else if (MusicTables::ParseNoteName(t, note)) {
                value = note;
            } else {
                Fail(invalid);
            }
        } else {
            Fail(invalid);
        }
    }
    if (value < 0) return;
    WriteNoteEvent(channel, value);
    // A note of 4 ticks in a row starting at tick 16 ends at 20. An off, or a note without a
    // length, clears the end still due from an earlier note, which would otherwise cut the new one
    // short.
    noteEnd[channel] = value > 0 && durTicks > 0 ? rowStart + durTicks : -1;
    if (channel == kNoiseChannel && value >= 1 && lastInstrument[channel] >= 0) {
        const TInstrumentRecord& in = instrumentSlots[lastInstrument[channel]];
        // The slide comes from the instrument, so it is written again after each sounding noise
        // note while that instrument is selected. BeginCommand also closes the note byte, which
        // keeps the next wait behind the slide.
        if (in.slideTargetPeriod >= 1) {
            BeginCommand();
            Byte(0xE7);
            Byte(kNoiseChannel);
            Byte(in.slideTargetPeriod);
            Byte(in.slideTicks);
        }
    }
}

// Brings cmd and the cmds list into order of time. cmd gets tick 0 and order 0, so it precedes the
// whole list; equal ticks keep their written order. With ticks 4 and 0 in cmds, the result is cmd,
// cmds[1], cmds[0].
TRowCommandRefs TMusicCompiler::CollectCommands(const Json& row, const QString& context) {
    TRowCommandRefs refs;
    if (const Json* cmd = Member(row, "cmd")) {
        if (!cmd->is_object()) Fail(context + " cmd must be a JSON object");
        refs.push_back({0, 0, cmd, context + " cmd"});
    }
    if (const Json* cmds = Member(row, "cmds")) {
        if (!cmds->is_array()) Fail(context + " cmds must be a JSON array");
        std::int32_t k = 0;
        for (const Json& element : *cmds) {
            const QString ctx = context + " cmds[" + QString::number(k) + "]";
            if (!element.is_object()) Fail(ctx + " must be a JSON object");
            const Json* tick = Member(element, "tick");
            // A missing or non-numeric tick counts as 0; a number that gives no 64-bit integer
            // becomes -1 and is refused by the range check.
            const std::int64_t t = tick && tick->is_number() ? JsonMembers::AsInt64(*tick).value_or(-1) : 0;
            if (t < 0 || t >= rowTicks) Fail(ctx + " tick must be 0.." + QString::number(rowTicks - 1));
            refs.push_back({static_cast<std::int32_t>(t), k + 1, &element, ctx});
            ++k;
        }
    }
    std::stable_sort(refs.begin(), refs.end(), [](const TRowCommandRef& a, const TRowCommandRef& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    return refs;
}

// Jump and the transpose of one channel are recognised by their type text first; a transpose
// without ch goes on to the switch and becomes 0xC5, which names no channel. Operands are read
// before BeginCommand, so an event starts only once its values are valid.
bool TMusicCompiler::CompileCommand(const TRowCommandRef& ref) {
    const Json& cmd = *ref.command;
    const QString& ctx = ref.context;
    const QString type = JsonMembers::String(cmd, "type", QString()).trimmed().toLower();
    if (type.isEmpty()) Fail(ctx + ": command type is empty");
    if (type == "jump") {
        const std::int32_t offset = ReadInt(cmd, "offset", 0, 0, 65535, ctx);
        BeginCommand();
        // Taken after BeginCommand, which may have written a wait, so that it is the position of
        // the 0xC3 byte itself; CheckPlayable finds the jump by it. Whether the target lies inside
        // the stream can be checked only there, once the length is known.
        jumps.push_back({StreamPos(), offset, ctx});
        Byte(0xC3);
        U16(offset);
        return false;
    }
    if (type == "transpose" && Member(cmd, "ch")) {
        const std::int32_t ch = ReadInt(cmd, "ch", 0, 0, 4, ctx);
        const std::int32_t value = ReadInt(cmd, "value", 0, -128, 127, ctx);
        BeginCommand();
        Byte(0xE4);
        Byte(ch);
        Signed(value);
        return false;
    }
    // For unsigned one-byte operands only, since Byte clamps to 0..255. Signed and 32-bit operands
    // are written out by their own cases.
    auto channelCommand = [&](int op, int channel, std::initializer_list<std::int32_t> operands) {
        BeginCommand();
        Byte(op);
        Byte(channel);
        for (std::int32_t v : operands) Byte(v);
    };
    switch (InstrumentJson::ParseTimedCommand(&cmd, 72, 255).kind) {
    case InstrumentJson::tcEnd:
        BeginCommand();
        Byte(0xC0);
        return true;
    case InstrumentJson::tcTempo: {
        const std::int32_t ms = ReadInt(cmd, "tickMs", 72, 1, 255, ctx);
        BeginCommand();
        Byte(0xC2);
        Byte(ms);
        return false;
    }
    case InstrumentJson::tcVolume: {
        const std::int32_t v = ReadInt(cmd, "volume", 255, 0, 255, ctx);
        BeginCommand();
        Byte(0xC1);
        Byte(v);
        return false;
    }
    case InstrumentJson::tcStopAll:
        BeginCommand();
        Byte(0xC4);
        // Drops the ends still due, or a later note off would be written for a note that has
        // already been stopped.
        std::fill(std::begin(noteEnd), std::end(noteEnd), -1);
        return false;
    case InstrumentJson::tcTranspose: {
        const std::int32_t v = ReadInt(cmd, "value", 0, -128, 127, ctx);
        BeginCommand();
        Byte(0xC5);
        Signed(v);
        return false;
    }
    case InstrumentJson::tcChannelStop: {
        const std::int32_t ch = ReadInt(cmd, "ch", 0, 0, 4, ctx);
        channelCommand(0xE3, ch, {});
        noteEnd[ch] = -1;
        return false;
    }
    case InstrumentJson::tcDuty: {
        const std::int32_t ch = ReadInt(cmd, "ch", 0, 0, 3, ctx);
        const std::int32_t v = ReadInt(cmd, "value", 50, 1, 99, ctx);
        channelCommand(0xE2, ch, {v});
        return false;
    }
    case InstrumentJson::tcToneSlide: {
        const std::int32_t ch = ReadInt(cmd, "ch", 0, 0, 3, ctx);
        const std::int64_t target = InstrumentJson::TargetMilliHz(cmd);
        if (target < 1 || target > 65535000)
            Fail(ctx + ": tone-slide target must resolve to 0.001..65535 Hz "
                       "(\"targetMilliHz\", \"targetNote\" or legacy \"targetFrequency\")");
        const std::int32_t ticks = ReadInt(cmd, "ticks", 0, 0, 255, ctx);
        BeginCommand();
        Byte(0xE9);
        Byte(ch);
        // Thousandths of a hertz in four bytes, lowest first: 440 Hz is 440000 and becomes C0 B6
        // 06 00. With the ticks this makes the 5 operand bytes that CheckPlayable expects.
        U32(static_cast<std::uint32_t>(target));
        Byte(ticks);
        return false;
    }
    case InstrumentJson::tcNoiseMode: {
        std::int64_t mode = 0;
        QString error;
        if (!InstrumentJson::ReadEnumValue(cmd, "mode", 0, {"white", "periodic", "short", "dark"}, ctx, mode, error))
            Fail(error);
        if (mode < 0 || mode > 3) Fail(ctx + ": noise mode must be between 0 and 3");
        channelCommand(0xE5, kNoiseChannel, {static_cast<std::int32_t>(mode)});
        return false;
    }
    case InstrumentJson::tcNoiseEnv:
        channelCommand(0xE6, kNoiseChannel, {ReadInt(cmd, "decayTicks", 0, 0, 255, ctx)});
        return false;
    case InstrumentJson::tcNoiseSlide: {
        const std::int32_t target = ReadInt(cmd, "targetPeriod", 1, 1, 255, ctx);
        const std::int32_t ticks = ReadInt(cmd, "ticks", 0, 0, 255, ctx);
        channelCommand(0xE7, kNoiseChannel, {target, ticks});
        return false;
    }
    case InstrumentJson::tcNoisePeriod:
        channelCommand(0xE8, kNoiseChannel, {ReadInt(cmd, "period", 1, 1, 255, ctx)});
        return false;
    default: Fail(ctx + ": unknown command \"" + type + "\"");
    }
}

// Keeps the absolute tick in now and steps through each row from one happening to the next. Cells
// come first, then the commands of tick 0; after that the loop moves to the nearest of row end,
// note end and next command. With 8 ticks per row and a note of 4, it waits 4, writes the off and
// waits 4 more.
void TMusicCompiler::CompileRows(const Json& doc) {
    rowTicks = ReadInt(doc, "rowTicks", 8, 1, 65535, "song");
    const Json* rows = Member(doc, "rows");
    if (!rows || !rows->is_array()) Fail("music file must contain a rows array");
    if (rows->empty()) Fail("music file must contain at least one row");
    if (loop && loopStartRow >= static_cast<std::int64_t>(rows->size())) Fail("loopStartRow is outside the rows array");
    std::fill(std::begin(believedVolume), std::end(believedVolume), 255);
    std::fill(std::begin(lastInstrument), std::end(lastInstrument), -1);
    std::fill(std::begin(noteEnd), std::end(noteEnd), -1);
    pendingWait = 0;
    lastNotePos = -1;
    now = 0;
    int r = 0;
    for (const Json& row : *rows) {
        const QString context = "row " + QString::number(r);
        if (!row.is_object()) Fail(context + " must be a JSON object");
        if (loop && r == loopStartRow) {
            // The time up to here belongs before the loop point. Left pending, it would be written
            // behind it and repeated on each pass.
            FlushWait();
            const int offset = StreamPos();
            // Fills the two bytes that Compile reserved behind the first three. An offset above
            // 65535 would lose its high bits here, but Compile then refuses the output for its
            // size.
            out[3] = static_cast<char>(offset & 0xFF);
            out[4] = static_cast<char>((offset >> 8) & 0xFF);
            // This row is entered from the row before it and again from the end of the song, where
            // other instruments and volumes may be in force, so neither is taken as known.
            std::fill(std::begin(lastInstrument), std::end(lastInstrument), -1);
            std::fill(std::begin(believedVolume), std::end(believedVolume), -1);
        }
        // A held wait is not flushed here, so rows without events can share one offset.
        rowStarts.emplace_back(StreamPos(), r);
        const std::int64_t rowStart = now;
        const std::int64_t rowEnd = rowStart + rowTicks;
        // The player's and the editor's clocks count ticks in 32 bits.
        if (rowEnd > INT32_MAX) Fail(context + ": the song is longer than 2147483647 ticks");
        for (int c = 0; c < kChannels; ++c) {
            const Json* cell = Member(row, kChannelNames[c]);
            if (!cell) continue;
            const QString cellContext = context + " " + kChannelNames[c];
            if (!cell->is_object()) Fail(cellContext + " must be a JSON object");
            CompileCell(c, *cell, cellContext, rowStart);
        }
        const TRowCommandRefs refs = CollectCommands(row, context);
        size_t next = 0;
        // An end command leaves the later rows unread and unchecked. If it comes before the loop
        // row, the reserved loop offset stays 0 and the song repeats from the start of the stream.
        for (; next < refs.size() && refs[next].tick == 0; ++next)
            if (CompileCommand(refs[next])) return;  // it wrote the end
        while (now < rowEnd) {
            std::int64_t nextEnd = INT64_MAX;
            // An end beyond this row stays in noteEnd for a later one. An end exactly on rowEnd is
            // written now, ahead of the next row's cells.
            for (std::int64_t end : noteEnd)
                if (end > now && end <= rowEnd) nextEnd = std::min(nextEnd, end);
            const std::int64_t nextCommand = next < refs.size() ? rowStart + refs[next].tick : INT64_MAX;
            const std::int64_t target = std::min({rowEnd, nextEnd, nextCommand});
            if (target > now) {
                AddWait(target - now);
                now = target;
            }
            // Note ends go before the commands of the same tick.
            if (now == nextEnd) {
                for (int c = 0; c < kChannels; ++c) {
                    if (noteEnd[c] != now) continue;
                    WriteNoteEvent(c, 0);
                    noteEnd[c] = -1;
                }
            }
            for (; next < refs.size() && rowStart + refs[next].tick == now; ++next)
                if (CompileCommand(refs[next])) return;  // it wrote the end
        }
        ++r;
    }
    // Writes the remaining wait first, so that the last row keeps its full length.
    FlushWait();
    Byte(0xC0);
}

// Finds the last row that starts at or before the offset; rowStarts is in rising order. With rows
// 0, 1 and 2 starting at 0, 2 and 2, offset 2 gives row 2.
QString TMusicCompiler::ContextAt(int streamOffset) const {
    int row = 0;
    for (const auto& [at, r] : rowStarts)
        if (at <= streamOffset) row = r;
    return "row " + QString::number(row);
}

// The event stream as KivoVM's player takes it, from the start through every
// jump and loop: the player stops on a malformed event, on a jump outside the
// stream and on a 65th event before a wait, so such a song is refused here.
// The walk is one deterministic path; it ends when it comes back to an event
// with no more events taken since the last wait than on the earlier visit.
void TMusicCompiler::CheckPlayable() const {
    const auto* d = reinterpret_cast<const std::uint8_t*>(out.constData());
    const int end = static_cast<int>(out.size());
    const int length = end - streamStart;
    for (const TJump& j : jumps)
        if (j.offset >= length)
            Fail(j.context + ": jump offset " + QString::number(j.offset) + " is outside the event stream (0.." +
                 QString::number(length - 1) + ")");
    const int loopOffset = loop ? (d[3] | (d[4] << 8)) : 0;
    // Holds, for each stream offset, the event count of the latest visit, -1 before the first. The
    // extra entry is for the position just past the last byte, which the walk treats as an end
    // event.
    std::vector<std::int8_t> seen(static_cast<size_t>(length) + 1, -1);
    std::vector<int> jumpAt(static_cast<size_t>(length) + 1, -1);
    for (size_t i = 0; i < jumps.size(); ++i) jumpAt[jumps[i].at] = static_cast<int>(i);
    const TJump* lastJump = nullptr;
    // Does not return, and the reads after each call rely on that. It names the last jump taken if
    // there is one, because a jump can land in the middle of an event; otherwise it names the row.
    auto unreadable = [&](int at) {
        if (lastJump)
            Fail(lastJump->context + ": jump offset " + QString::number(lastJump->offset) +
                 " leads to bytes the music player cannot read as events");
        Fail(ContextAt(at - streamStart) + ": the music player cannot read the event at offset " +
             QString::number(at - streamStart));
    };
    int read = streamStart;
    int taken = 0;  // events since the last wait
    for (;;) {
        const int at = read;
        // Tested before the next event is looked at, so after 64 events without a wait even a wait
        // is refused.
        if (taken == kEventsWithoutWait)
            Fail(ContextAt(at - streamStart) + ": more than 64 events at one tick (the music player stops there)");
        // With no more events than on the last visit, the path from here has already passed. With
        // more it is walked again; the stored count only rises and stays below 64, so the walk
        // must end.
        if (seen[at - streamStart] >= taken) return;
        seen[at - streamStart] = static_cast<std::int8_t>(taken);
        const std::uint8_t code = at < end ? d[read++] : 0xC0;
        auto need = [&](int count) { return read + count <= end; };
        bool waits = false;
        if (code < 0x80) {
            if (!need(1)) unreadable(at);
            ++read;
            waits = (code & 0x0F) != 0;
        } else if (code == 0x80) {
            std::uint64_t count = 0;
            for (int i = 0;; ++i) {
                // Five groups carry 35 bits, enough for the longest song of 2147483647 ticks, so a
                // sixth is refused.
                if (i == 5 || !need(1)) unreadable(at);
                const std::uint8_t b = d[read++];
                count |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
                if (!(b & 0x80)) break;
            }
            // A count of 0 lets no time pass and does not restart the event limit.
            waits = count > 0;
        } else if (code < 0xC0) {
            waits = true;
        } else if (code == 0xC0) {
            if (!loop) return;
            read = streamStart + loopOffset;
        } else if (code == 0xC1 || code == 0xC5) {
            if (!need(1)) unreadable(at);
            ++read;
        } else if (code == 0xC2) {
            if (!need(1) || d[read] == 0) unreadable(at);
            ++read;
        } else if (code == 0xC3) {
            if (!need(2)) unreadable(at);
            const int offset = d[read] | (d[read + 1] << 8);
            if (streamStart + offset >= end) unreadable(at);
            // A 0xC3 met inside another event was not written as a jump and has no entry, so there
            // is no jump to name.
            lastJump = jumpAt[at - streamStart] >= 0 ? &jumps[jumpAt[at - streamStart]] : nullptr;
            read = streamStart + offset;
        } else if (code == 0xC4) {
        } else if (code < 0xE0) {
            unreadable(at);
        } else {
            if (!need(1) || d[read] > 4) unreadable(at);
            const int channel = d[read++];
            const bool noise = channel == kNoiseChannel;
            // Becomes -1 for an unknown event or one that this channel does not take.
            int operands = 0;
            switch (code) {
            case 0xE1: case 0xE2: case 0xE4: operands = 1; break;
            case 0xE3: break;
            case 0xE5: case 0xE6: operands = noise ? 1 : -1; break;
            case 0xE7: operands = noise ? 2 : -1; break;
            case 0xE8: operands = noise ? 1 : -1; break;
            case 0xE9: operands = noise ? -1 : 5; break;
            case 0xEC: operands = 1; break;
            default: operands = -1; break;
            }
            if (operands < 0 || !need(operands)) unreadable(at);
            if ((code == 0xE7 || code == 0xE8) && d[read] == 0) unreadable(at);
            if (code == 0xEC) {
                // The position must lie inside the table, and the lowest bit of the record's kind
                // must be set for the noise channel and clear for the others.
                const int index = d[read];
                if (index >= instrumentCount ||
                    ((d[instrumentsAt + kInstrumentSize * index + 1] & 1) != 0) != noise)
                    unreadable(at);
            }
            read += operands;
        }
        taken = waits ? 0 : taken + 1;
    }
}

QByteArray TMusicCompiler::Compile(const Json& doc) {
    if (!doc.is_object()) Fail("music file root must be a JSON object");
    const Json* version = Member(doc, "version");
    // A version that is missing or not a number counts as 0 and is refused.
    const std::int64_t v = version && version->is_number() ? JsonMembers::AsInt64(*version).value_or(0) : 0;
    if (v != 1) Fail("unsupported music format version: " + QString::number(v) + " (only version 1 is supported)");
    if (JsonMembers::String(doc, "format", QString()).toLower() != "tracker") Fail("music file format must be \"tracker\"");
    const std::int32_t tickMs = ReadInt(doc, "tickMs", 72, 1, 255, "song");
    const std::int32_t volume = ReadInt(doc, "volume", 185, 0, 255, "song");
    const Json* loopMember = Member(doc, "loop");
    // The song loops unless the member is exactly false.
    loop = !(loopMember && loopMember->is_boolean() && !loopMember->get<bool>());
    loopStartRow = ReadInt(doc, "loopStartRow", 0, 0, 65535, "song");
    ReadInstruments(doc);

    // A looping song with tickMs 72 and volume 185 starts 11 48 B9 00 00; without a loop the first
    // byte is 10 and the last two are absent.
    Byte(loop ? 0x11 : 0x10);
    Byte(tickMs);
    Byte(volume);
    // Reserves the loop offset, which is known only when CompileRows reaches the loop row and
    // writes it to bytes 3 and 4.
    if (loop) U16(0);
    WriteInstrumentTable();
    streamStart = static_cast<int>(out.size());
    CompileRows(doc);
    if (out.size() > kMaxBytes) Fail("compiled music is larger than 65535 bytes");
    CheckPlayable();
    return out;
}
}  // namespace

// The output is assigned only after Compile has returned, so a failure leaves it empty and puts
// the reason in error.
bool CompileMusicBytes(const QByteArray& utf8, QByteArray& output, QString& error) {
    error.clear();
    output.clear();
    try {
        const Json doc = MusicDocument::ParseMusicJson(utf8);
        TMusicCompiler compiler;
        output = compiler.Compile(doc);
        return true;
    } catch (const EIdeError& e) {
        error = e.Message;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // A parser's message can quote the text it stopped at, line breaks and all:
    // the caller shows one line.
    error.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return false;
}

namespace {
bool WriteOutput(const QByteArray& bytes, const QString& outputFile, QString& error) {
    try {
        const QString folder = QFileInfo(outputFile).absolutePath();
        if (!QDir().mkpath(folder)) throw EIdeError("Could not create the folder " + folder);
        WriteFileAtomically(outputFile, bytes);
    } catch (const EIdeError& e) {
        error = e.Message;
        return false;
    }
    return true;
}
}  // namespace

// A song that does not compile never reaches WriteOutput, so an output file from before stays as
// it is.
bool CompileMusicText(const QString& jsonText, const QString& outputFile, QString& error) {
    QByteArray bytes;
    return CompileMusicBytes(jsonText.toUtf8(), bytes, error) && WriteOutput(bytes, outputFile, error);
}

bool CompileMusicFile(const QString& sourceFile, const QString& outputFile, QString& error) {
    error.clear();
    bool exists = false;
    QString reason;
    const auto read = JsonReader::TryReadFile(sourceFile, JsonReader::Song, &reason, &exists);
    // A failed read is reported with its reason; a read that succeeds while exists is false means
    // the source file is missing.
    if (!read) {
        error = "Could not read " + sourceFile + ": " + reason;
        return false;
    }
    const QByteArray& text = *read;
    if (!exists) {
        error = "music source file not found: " + sourceFile;
        return false;
    }
    QByteArray bytes;
    return CompileMusicBytes(text, bytes, error) && WriteOutput(bytes, outputFile, error);
}
}  // namespace uMusicResourceCompiler
