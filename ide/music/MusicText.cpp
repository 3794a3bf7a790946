/*
 * Translates a row's command text to JSON commands and back, and builds a TSongDef from a whole
 * music document. Text is cut at semicolons, ParseTickPrefix takes an optional "@tick" off each
 * piece, and CommandFromText turns the rest into an object. That path is lenient and reports
 * nothing; CheckCommandsText walks the same pieces and gives the user the first error.
 * SongFromJson reads the settings first, then instruments, then rows, because the commands of a
 * row depend on the song's tick length, volume and row ticks.
 */
#include "music/MusicText.h"

#include "music/InstrumentJson.h"
#include "music/MusicDocument.h"
#include "shell/IdeServices.h"
#include "shell/JsonMembers.h"

#include <QStringList>
#include <algorithm>
#include <charconv>

namespace MusicText {
namespace {
using JsonMembers::Int64;
using JsonMembers::Member;

// Control characters count as blanks along with the space, but a no-break space (160) does not,
// unlike in QString::trimmed.
bool IsBlank(QChar c) { return c.unicode() < 33; }

// Empty pieces vanish, so "END;; VOL 90;" holds two commands. The numbers in CheckCommandsText's
// messages therefore count only pieces with content.
QStringList SplitCommands(const QString& text) {
    QStringList pieces;
    for (const QString& piece : text.split(';')) {
        const QString t = TrimText(piece);
        if (!t.isEmpty()) pieces << t;
    }
    return pieces;
}

// A run of blanks separates once, so no word is ever empty. The last word has no blank after it
// and is added behind the loop.
QStringList Words(const QString& text) {
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (IsBlank(c)) {
            if (!word.isEmpty()) words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) words << word;
    return words;
}

bool IntIn(const QString& word, int low, int high) {
    std::int32_t v = 0;
    return TryParseInt(word, v) && v >= low && v <= high;
}

// A float, a text without an integer or a number beyond 32 bits gives none; nothing is cut down to
// fit.
std::int32_t IntOrNone(const Json& value, std::int32_t none) {
    const auto v = InstrumentJson::IntegerOf(value);
    return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<std::int32_t>(*v) : none;
}

// Must list every keyword CommandFromText has a branch for: one added only there would be built
// correctly but refused by CheckCommandsText.
const char* const kKnown[] = {"END",       "TEMPO",      "VOL",    "VOLUME", "STOPALL", "TRANSPOSE", "GTRANSPOSE",
                              "CHSTOP",    "DUTY",       "TSLIDE", "NMODE",  "NENV",    "NSLIDE",    "NPER"};

bool IsKnown(const QString& keyword) {
    return std::any_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return keyword == QLatin1String(k); });
}

// A true "off" wins over a note or period in the same cell. The noise channel looks only at
// "period", the others only at "note". A note that is present but unreadable still sets hasNote,
// with -1 as its value (1 for a period). A missing cell keeps the defaults of TSongCell.
TSongCell ReadCell(const Json* value, bool noise) {
    TSongCell cell;
    if (!value || !value->is_object()) return cell;
    const Json* off = Member(*value, "off");
    if (off && off->is_boolean() && off->get<bool>()) {
        cell.hasNote = cell.off = true;
    } else if (noise) {
        if (const Json* p = Member(*value, "period")) {
            cell.hasNote = true;
            cell.period = IntOrNone(*p, 1);
        }
    } else if (const Json* n = Member(*value, "note")) {
        cell.hasNote = true;
        cell.note = IntOrNone(*n, -1);
    }
    if (const Json* i = Member(*value, "inst")) cell.inst = IntOrNone(*i, -1);
    if (const Json* v = Member(*value, "volume")) cell.volume = IntOrNone(*v, -1);
    if (const Json* d = Member(*value, "dur")) cell.dur = IntOrNone(*d, -1);
    return cell;
}

// Drops kinds outside 1..12. The first command accepted at tick 0 is also copied to rowCommand;
// SongFromJson adds "cmd" before the "cmds" list, so a known "cmd" takes that place.
void AddCommand(TSongRow& row, std::int32_t tick, const InstrumentJson::TTimedCommand& c) {
    if (c.kind < 1 || c.kind > 12) return;
    row.commands.push_back({tick, c.kind, c.args[0], c.args[1], c.args[2]});
    if (tick == 0 && row.rowCommand.kind == 0) row.rowCommand = {c.kind, c.args[0], c.args[1], c.args[2]};
}

void OrderCommands(std::vector<TSongTimedCmd>& cmds) {
    // The player's order for equal ticks; beyond any real row a plain sort
    // keeps the cost bounded.
    if (cmds.size() > 256) {
        // Here equal ticks keep their document order, which the loop below does not promise.
        std::stable_sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
        return;
    }
    // The swaps are not stable: ticks 2 (A), 2 (B), 1 (C) end as C, B, A. A stable sort in this
    // place would change which of two commands on the same tick runs last. At 256 commands this
    // costs 32,640 comparisons.
    for (size_t i = 0; i < cmds.size(); ++i)
        for (size_t j = i + 1; j < cmds.size(); ++j)
            if (cmds[j].tick < cmds[i].tick) std::swap(cmds[i], cmds[j]);
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
std::int32_t Int32Of(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

// The whole text must be one decimal integer within 32 bits; "12x", " 12" and an empty text fail
// and leave value as it was. from_chars accepts a minus but no plus sign, so a leading plus is
// skipped by hand.
bool TryParseInt(const QString& text, std::int32_t& value) {
    const std::string s = text.toStdString();
    const char* first = s.data();
    const char* last = first + s.size();
    if (first != last && *first == '+') ++first;
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (first == last || ec != std::errc() || end != last) return false;
    value = v;
    return true;
}

QString TrimText(const QString& text) {
    qsizetype a = 0, b = text.size();
    while (a < b && IsBlank(text[a])) ++a;
    while (b > a && IsBlank(text[b - 1])) --b;
    return text.mid(a, b - a);
}

// A piece without "@" succeeds at tick 0, even when it is empty. "@12 VOL 90" gives tick 12 and
// "VOL 90"; the blank is optional, so "@3END" gives tick 3 and "END". On failure tick stays 0 and
// error holds the message.
bool ParseTickPrefix(const QString& piece, int& tick, QString& commandText, QString& error) {
    const QString t = TrimText(piece);
    tick = 0;
    if (!t.startsWith('@')) {
        commandText = t;
        return true;
    }
    qsizetype i = 1;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    std::int32_t v = 0;
    // i is still 1 when no digit follows the "@". A digit run too long for 32 bits fails here too,
    // so it gets this message and not the range one.
    if (i == 1 || !TryParseInt(t.mid(1, i - 1), v)) {
        error = "Command tick prefix must be @0, @1, ...";
        return false;
    }
    if (v > 255) {
        error = "Command tick prefix must be 0..255";
        return false;
    }
    commandText = TrimText(t.mid(i));
    if (commandText.isEmpty()) {
        error = "Timed command is empty";
        return false;
    }
    tick = v;
    return true;
}

// Gives nullopt only for a text without words. An unknown keyword becomes the type in lower case
// without arguments, and surplus words are ignored. The caller's parser decides what a TSLIDE
// target may look like; if it is empty or refuses the word, targetMilliHz is left out.
std::optional<Json> CommandFromText(const QString& text, const TTargetParser& parser) {
    const QStringList words = Words(text);
    if (words.isEmpty()) return std::nullopt;
    const QString keyword = words[0].toUpper();
    auto word = [&](int i, const char* fallback) { return i < words.size() ? words[i] : QString(fallback); };
    Json c = Json::object();
    // A missing word and an unreadable one differ: "TEMPO" stores tickMs 72, while "TEMPO abc"
    // stores no tickMs, which leaves the default to whoever reads the object.
    auto num = [&](const char* key, int i, const char* fallback) {
        std::int32_t v = 0;
        if (TryParseInt(word(i, fallback), v)) c[key] = v;
    };
    if (keyword == "END") c["type"] = "end";
    else if (keyword == "TEMPO") c["type"] = "tempo", num("tickMs", 1, "72");
    else if (keyword == "VOL" || keyword == "VOLUME") c["type"] = "volume", num("volume", 1, "185");
    else if (keyword == "STOPALL") c["type"] = "stopall";
    else if (keyword == "TRANSPOSE" || keyword == "GTRANSPOSE") c["type"] = "transpose", num("value", 1, "0");
    else if (keyword == "CHSTOP") c["type"] = "channelstop", num("ch", 1, "0");
    else if (keyword == "DUTY") c["type"] = "duty", num("ch", 1, "0"), num("value", 2, "50");
    else if (keyword == "TSLIDE") {
        c["type"] = "toneSlide";
        num("ch", 1, "0");
        std::int64_t mHz = 0;
        if (parser && parser(word(2, "60"), mHz)) c["targetMilliHz"] = mHz;
        num("ticks", 3, "0");
    } else if (keyword == "NMODE") c["type"] = "noiseMode", c["mode"] = word(1, "white").toLower().toStdString();
    else if (keyword == "NENV") c["type"] = "noiseEnv", num("decayTicks", 1, "0");
    else if (keyword == "NSLIDE") c["type"] = "noiseSlide", num("targetPeriod", 1, "1"), num("ticks", 2, "0");
    else if (keyword == "NPER") c["type"] = "noisePeriod", num("period", 1, "1");
    else c["type"] = keyword.toLower().toStdString();
    return c;
}

// The array is made with the first command, so the result is either nullopt or a list with at
// least one entry. Pieces with a bad tick prefix are skipped silently. "@2 VOL 90; END" gives a
// volume command at tick 2 and an end command at tick 0.
std::optional<Json> CommandsFromText(const QString& text, const TTargetParser& parser) {
    std::optional<Json> list;
    for (const QString& piece : SplitCommands(text)) {
        int tick = 0;
        QString body, error;
        if (!ParseTickPrefix(piece, tick, body, error)) continue;
        auto c = CommandFromText(body, parser);
        if (!c) continue;
        (*c)["tick"] = tick;
        if (!list) list = Json::array();
        list->push_back(std::move(*c));
    }
    return list;
}

void CheckCommandsText(QString& error, const QString& text, int rowTicks, const TTargetParser& parser) {
    error.clear();
    const QStringList pieces = SplitCommands(text);
    for (int k = 0; k < pieces.size(); ++k) {
        int tick = 0;
        QString body;
        if (!ParseTickPrefix(pieces[k], tick, body, error)) return;
        if (rowTicks > 0 && tick >= rowTicks) {
            error = "Command tick prefix must be 0.." + QString::number(rowTicks - 1);
            return;
        }
        const QStringList w = Words(body);
        if (w.isEmpty()) continue;
        const QString keyword = w[0].toUpper();
        QString message;
        if (!IsKnown(keyword)) {
            message = "Unknown command \"" + keyword + "\"";
        } else if (keyword == "NMODE") {
            // A missing mode fails here, although CommandFromText would fill in "white".
            const QString mode = w.size() > 1 ? w[1].toLower() : QString();
            if (mode != "white" && mode != "periodic" && mode != "short" && mode != "dark")
                message = "NMODE must be white, periodic, short or dark";
        } else if (keyword == "DUTY") {
            // The word count has to be tested first, since the following tests index w[1] and
            // w[2].
            if (w.size() < 3) message = "DUTY requires channel and value";
            else if (!IntIn(w[1], 0, 3)) message = "DUTY channel must be 0..3";
            else if (!IntIn(w[2], 1, 99)) message = "DUTY value must be 1..99";
        } else if (keyword == "TSLIDE") {
            std::int64_t mHz = 0;
            if (w.size() < 4) message = "TSLIDE requires channel, target and ticks";
            else if (!IntIn(w[1], 0, 3)) message = "TSLIDE channel must be 0..3";
            else if (!parser || !parser(w[2], mHz))
                message = "TSLIDE target must be note, MIDI 0..127 or frequency like 440hz or 65.406hz";
            else if (!IntIn(w[3], 0, 255)) message = "TSLIDE ticks must be 0..255";
        }
        if (!message.isEmpty()) {
            // The position is shown from 1, and only when there are several pieces: "END; FOO"
            // gives Command 2: Unknown command "FOO".
            error = pieces.size() > 1 ? "Command " + QString::number(k + 1) + ": " + message : message;
            return;
        }
    }
}

// The reverse of CommandFromText, with the same fallbacks for missing numbers. Types are compared
// in lower case, so its "toneSlide" is found as "toneslide". The text may differ from what was
// typed: VOLUME returns as VOL, GTRANSPOSE as TRANSPOSE, and a slide target is written in hertz
// even if it was entered as a note. An unknown type gives just its name; null or a non-object
// gives an empty text.
QString CommandToText(const Json* command) {
    if (!command || !command->is_object()) return {};
    const Json& c = *command;
    const QString type = JsonMembers::String(c, "type", QString()).toLower();
    auto n = [&](const char* key, std::int64_t fallback) { return QString::number(Int64(c, key, fallback)); };
    if (type == "end") return "END";
    if (type == "tempo") return "TEMPO " + n("tickMs", 72);
    if (type == "volume") return "VOL " + n("volume", 185);
    if (type == "stopall") return "STOPALL";
    if (type == "transpose") return "TRANSPOSE " + n("value", 0);
    if (type == "channelstop") return "CHSTOP " + n("ch", 0);
    if (type == "duty") return "DUTY " + n("ch", 0) + " " + n("value", 50);
    if (type == "toneslide")
        return "TSLIDE " + n("ch", 0) + " " + FormatMilliHz(InstrumentJson::TargetMilliHz(c)) + "hz " + n("ticks", 0);
    if (type == "noisemode") return "NMODE " + JsonMembers::String(c, "mode", "white").toUpper();
    if (type == "noiseenv") return "NENV " + n("decayTicks", 0);
    if (type == "noiseslide") return "NSLIDE " + n("targetPeriod", 1) + " " + n("ticks", 0);
    if (type == "noiseperiod") return "NPER " + n("period", 1);
    return type.toUpper();
}

// Tick 0 gets no prefix, because ParseTickPrefix reads a missing one as 0.
QString TimedCommandToText(const Json* command) {
    const QString text = CommandToText(command);
    const std::int64_t tick = command && command->is_object() ? Int64(*command, "tick", 0) : 0;
    return tick != 0 ? "@" + QString::number(tick) + " " + text : text;
}

// Works on the digits as text, so no floating-point rounding can creep in. It takes one to five
// whole digits and, after a point, one to three more; signs, ".5", "1." and a "hz" suffix are
// refused. milliHz is written only on success.
bool ParseMilliHz(const QString& text, std::int64_t& milliHz) {
    const QString t = TrimText(text);
    if (t.isEmpty()) return false;
    const qsizetype dot = t.indexOf('.');
    const QString whole = dot < 0 ? t : t.left(dot);
    QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    if (dot >= 0 && (fraction.isEmpty() || fraction.size() > 3)) return false;
    auto digits = [](const QString& s) { return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= '0' && c <= '9'; }); };
    if (whole.isEmpty() || whole.size() > 5 || !digits(whole) || !digits(fraction)) return false;
    const std::int64_t w = whole.toLongLong();
    if (w > 65535) return false;
    while (fraction.size() < 3) fraction += '0';
    // The fraction has been padded to three digits, so "65.4" gives 65 * 1000 + 400 = 65400. The
    // range test after it still matters: "0" and "65535.5" pass everything before.
    const std::int64_t v = w * 1000 + fraction.toLongLong();
    if (v < 1 || v > 65535000) return false;
    milliHz = v;
    return true;
}

QString FormatMilliHz(std::int64_t milliHz) {
    const std::int64_t v = std::max<std::int64_t>(0, milliHz);
    QString text = QString::number(v / 1000);
    if (v % 1000) {
        // The zeros on the left keep the place value: 65006 must give "65.006", not "65.6". Those
        // on the right are then cut, so 65400 gives "65.4".
        QString frac = QString::number(v % 1000).rightJustified(3, '0');
        while (frac.endsWith('0')) frac.chop(1);
        text += "." + frac;
    }
    return text;
}

TSongInstrument DefaultSongInstrument() { return TSongInstrument{}; }

// MakeInstrument leaves the modulation values at 0, so they are filled in here, unchecked. A noise
// instrument keeps the default wave, vibrato and PWM whatever the caller passes, and a tone keeps
// the default noiseMode; tremolo applies to both.
TSongInstrument MakeSongInstrument(const QString& typeText, const QString& waveText, const QString& noiseModeText,
                                   std::int32_t volume, std::int32_t duty, std::int32_t decayTicks,
                                   std::int32_t slideTargetPeriod, std::int32_t slideTicks, std::int32_t attackMs,
                                   std::int32_t decayMs, std::int32_t sustain, std::int32_t releaseMs,
                                   std::int32_t vibratoDepth, std::int32_t vibratoRate, std::int32_t vibratoDelay,
                                   std::int32_t pwmDepth, std::int32_t pwmRate, std::int32_t pwmDelay,
                                   std::int32_t tremoloDepth, std::int32_t tremoloRate, std::int32_t tremoloDelay) {
    const auto base = InstrumentJson::MakeInstrument(typeText, waveText, noiseModeText, volume, duty, decayTicks,
                                                     slideTargetPeriod, slideTicks, attackMs, decayMs, sustain, releaseMs);
    TSongInstrument s;
    s.isNoise = base.kind == InstrumentJson::ikNoise;
    s.volume = base.volume;
    s.duty = base.duty;
    s.decayTicks = base.decayTicks;
    s.slideTargetPeriod = base.slideTargetPeriod;
    s.slideTicks = base.slideTicks;
    s.attackMs = base.attackMs;
    s.decayMs = base.decayMs;
    s.sustain = base.sustain;
    s.releaseMs = base.releaseMs;
    if (s.isNoise) {
        s.noiseMode = base.noiseMode;
    } else {
        s.wave = base.wave;
        s.vibratoDepth = vibratoDepth;
        s.vibratoRate = vibratoRate;
        s.vibratoDelay = vibratoDelay;
        s.pwmDepth = pwmDepth;
        s.pwmRate = pwmRate;
        s.pwmDelay = pwmDelay;
    }
    s.tremoloDepth = tremoloDepth;
    s.tremoloRate = tremoloRate;
    s.tremoloDelay = tremoloDelay;
    return s;
}

// Raises EIdeError for a text that does not parse or whose root is no object. Past that point
// wrongly shaped instruments, rows and cells are skipped or left at their defaults.
std::unique_ptr<TSongDef> SongFromJson(const QByteArray& utf8) {
    Json root;
    try {
        root = MusicDocument::ParseMusicJson(utf8);
    } catch (const std::exception& e) {
        // Rethrown so that callers meet a parser failure as the same type as the other errors.
        throw EIdeError(QString::fromUtf8(e.what()));
    }
    if (!root.is_object()) throw EIdeError("Generated music JSON is not an object");
    auto song = std::make_unique<TSongDef>();
    song->tickMs = JsonMembers::Int(root, "tickMs", 72);
    song->volume = JsonMembers::Int(root, "volume", 185);
    song->rowTicks = JsonMembers::Int(root, "rowTicks", 4);
    song->loop = JsonMembers::Bool(root, "loop", true);
    song->loopStartRow = JsonMembers::Int(root, "loopStartRow", 0);

    const Json* instruments = Member(root, "instruments");
    if (instruments && instruments->is_array()) {
        // Only the document's id range allocates: a huge id plays nothing.
        auto idOf = [](const Json& e) { return Int64(e, "id", -1); };
        std::int64_t top = -1;
        for (const Json& e : *instruments)
            if (e.is_object() && idOf(e) <= 255) top = std::max(top, idOf(e));
        // With no usable id top stays -1 and the list is empty. Ids 0 and 5 give six entries, of
        // which 1 to 4 stay default instruments, so an id can be used directly as an index.
        song->instruments.assign(static_cast<size_t>(top + 1), DefaultSongInstrument());
        for (const Json& e : *instruments) {
            if (!e.is_object()) continue;
            const std::int64_t id = idOf(e);
            // The same range as in the pass above, which keeps the index inside the allocated
            // list. If an id occurs twice, the later element wins.
            if (id < 0 || id > 255) continue;
            auto n = [&](const char* key, std::int64_t fallback) { return Int32Of(Int64(e, key, fallback)); };
            song->instruments[static_cast<size_t>(id)] = MakeSongInstrument(
                JsonMembers::String(e, "type", "tone").toLower(), JsonMembers::String(e, "wave", "square").toLower(),
                JsonMembers::String(e, "noiseMode", "white"), n("volume", 192), n("duty", 50), n("decayTicks", 0),
                n("slideTargetPeriod", 0), n("slideTicks", 0), n("attackMs", 0), n("decayMs", 0), n("sustain", 0),
                n("releaseMs", 0), n("vibratoDepth", 0), n("vibratoRate", 0), n("vibratoDelay", 0), n("pwmDepth", 0),
                n("pwmRate", 0), n("pwmDelay", 0), n("tremoloDepth", 0), n("tremoloRate", 0), n("tremoloDelay", 0));
        }
    }

    const Json* rows = Member(root, "rows");
    if (rows && rows->is_array()) {
        // Sized up front so that a row that is no object stays as an empty row and the later ones
        // keep their document index.
        song->rows.resize(rows->size());
        static const char* const kChannels[5] = {"ch0", "ch1", "ch2", "ch3", "noise"};
        for (size_t r = 0; r < rows->size(); ++r) {
            const Json& e = (*rows)[r];
            if (!e.is_object()) continue;
            TSongRow& row = song->rows[r];
            for (int c = 0; c < 5; ++c) row.cells[c] = ReadCell(Member(e, kChannels[c]), c == 4);
            if (const Json* cmd = Member(e, "cmd"); cmd && cmd->is_object())
                AddCommand(row, 0, InstrumentJson::ParseTimedCommand(cmd, song->tickMs, song->volume));
            if (const Json* cmds = Member(e, "cmds"); cmds && cmds->is_array()) {
                // With rowTicks 4 a command at tick 9 moves to tick 3. The floor of 0 keeps
                // clamp's bounds in order when rowTicks is 0 or negative, and the 64-bit
                // subtraction cannot overflow.
                const std::int64_t last = std::max<std::int64_t>(0, std::int64_t(song->rowTicks) - 1);
                for (const Json& c : *cmds) {
                    if (!c.is_object()) continue;
                    const std::int64_t tick = std::clamp<std::int64_t>(Int64(c, "tick", 0), 0, last);
                    AddCommand(row, static_cast<std::int32_t>(tick),
                               InstrumentJson::ParseTimedCommand(&c, song->tickMs, song->volume));
                }
            }
            OrderCommands(row.commands);
        }
    }
    return song;
}
}  // namespace MusicText
