#include "music/InstrumentJson.h"

#include "music/MusicTables.h"
#include "shell/JsonMembers.h"

#include <charconv>
#include <cmath>

namespace InstrumentJson {
namespace {
using JsonMembers::Member;

const std::initializer_list<const char*> kWaves = {"square", "triangle", "saw", "pulse", "sine"};
const std::initializer_list<const char*> kNoiseModes = {"white", "periodic", "short", "dark"};

int IndexIn(const QString& lowered, std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* n : names) {
        if (lowered == QLatin1String(n)) return i;
        ++i;
    }
    return -1;
}

QString StringMember(const Json& obj, const char* name, const QString& fallback) {
    return JsonMembers::String(obj, name, fallback);
}

std::int64_t NumberMember(const Json& obj, const char* name, std::int64_t fallback) {
    const Json* m = Member(obj, name);
    return m && m->is_number() ? JsonMembers::AsInt64(*m).value_or(fallback) : fallback;
}

std::int32_t Clamp32(std::int64_t v) { return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }
}  // namespace

std::optional<std::int64_t> IntegerOf(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (!value.is_string()) return std::nullopt;
    const std::string t = QString::fromStdString(value.get_ref<const std::string&>()).trimmed().toStdString();
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (first != last && *first == '+') ++first;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (first == last || ec != std::errc() || end != last) return std::nullopt;
    return v;
}

bool ReadIntInRange(const Json& obj, const char* name, std::int64_t fallback, std::int64_t low, std::int64_t high,
                    const QString& context, std::int32_t& value, QString& error) {
    std::optional<std::int64_t> v = fallback;
    if (const Json* m = Member(obj, name)) {
        if (!m->is_number() && !m->is_string()) {
            error = context + ": \"" + name + "\" must be a number";
            return false;
        }
        v = IntegerOf(*m);  // a text that is no integer is out of range
    }
    if (!v || *v < low || *v > high) {
        error = QString("%1: \"%2\" must be between %3 and %4").arg(context, name).arg(low).arg(high);
        return false;
    }
    value = static_cast<std::int32_t>(*v);
    return true;
}

bool ReadEnumValue(const Json& obj, const char* name, std::int64_t fallback, std::initializer_list<const char*> names,
                   const QString& context, std::int64_t& value, QString& error) {
    const Json* m = Member(obj, name);
    if (!m) {
        value = fallback;
        return true;
    }
    if (m->is_number()) {
        const auto v = JsonMembers::AsInt64(*m);
        value = v.value_or(INT64_MIN);  // beyond any range the caller checks
        return true;
    }
    if (m->is_string()) {
        const QString raw = QString::fromStdString(m->get_ref<const std::string&>());
        const QString lowered = raw.trimmed().toLower();
        if (const auto v = IntegerOf(Json(lowered.toStdString()))) {
            value = *v;
            return true;
        }
        const int index = IndexIn(lowered, names);
        if (index >= 0) {
            value = index;
            return true;
        }
        error = context + ": invalid \"" + name + "\" value \"" + raw + "\"";
        return false;
    }
    error = context + ": \"" + name + "\" must be a number or name";
    return false;
}

TInstrumentRecord DefaultInstrument() { return TInstrumentRecord{}; }

bool ReadInstrument(const Json& obj, int index, TInstrumentRecord& in, QString& error) {
    in = DefaultInstrument();
    const QString ctx = "instrument #" + QString::number(index);
    auto num = [&](const char* name, std::int64_t high, std::int32_t& field) {
        return ReadIntInRange(obj, name, 0, 0, high, ctx, field, error);
    };
    if (!ReadIntInRange(obj, "id", -1, 0, 255, ctx, in.id, error)) return false;
    const QString type = StringMember(obj, "type", QString()).trimmed().toLower();
    if (type != "tone" && type != "noise") {
        error = ctx + ": \"type\" must be \"tone\" or \"noise\"";
        return false;
    }
    if (!ReadIntInRange(obj, "volume", 192, 0, 255, ctx, in.volume, error)) return false;
    if (type == "noise") {
        in.kind = ikNoise;
        in.wave = 0;
        in.duty = 50;
        std::int64_t mode = 0;
        if (!ReadEnumValue(obj, "noiseMode", 0, kNoiseModes, ctx, mode, error)) return false;
        if (mode < 0 || mode > 3) {
            error = ctx + ": \"noiseMode\" must be between 0 and 3";
            return false;
        }
        in.noiseMode = static_cast<std::int32_t>(mode);
        if (!num("decayTicks", 255, in.decayTicks) || !num("slideTargetPeriod", 255, in.slideTargetPeriod) ||
            !num("slideTicks", 255, in.slideTicks))
            return false;
    } else {
        in.kind = ikTone;
        std::int64_t wave = 0;
        if (!ReadEnumValue(obj, "wave", 0, kWaves, ctx, wave, error)) return false;
        if (wave < 0 || wave > 4) {
            error = ctx + ": \"wave\" must be between 0 and 4";
            return false;
        }
        in.wave = static_cast<std::int32_t>(wave);
        if (!ReadIntInRange(obj, "duty", 50, 1, 99, ctx, in.duty, error)) return false;
    }
    if (!num("attackMs", 65535, in.attackMs) || !num("decayMs", 65535, in.decayMs) || !num("sustain", 255, in.sustain) ||
        !num("releaseMs", 65535, in.releaseMs))
        return false;
    if (in.kind == ikTone &&
        (!num("vibratoDepth", 255, in.vibratoDepth) || !num("vibratoRate", 255, in.vibratoRate) ||
         !num("vibratoDelay", 65535, in.vibratoDelay) || !num("pwmDepth", 255, in.pwmDepth) ||
         !num("pwmRate", 255, in.pwmRate) || !num("pwmDelay", 65535, in.pwmDelay)))
        return false;
    return num("tremoloDepth", 255, in.tremoloDepth) && num("tremoloRate", 255, in.tremoloRate) &&
           num("tremoloDelay", 65535, in.tremoloDelay);
}

TInstrumentRecord MakeInstrument(const QString& typeText, const QString& waveText, const QString& noiseModeText,
                                 std::int32_t volume, std::int32_t duty, std::int32_t decayTicks,
                                 std::int32_t slideTargetPeriod, std::int32_t slideTicks, std::int32_t attackMs,
                                 std::int32_t decayMs, std::int32_t sustain, std::int32_t releaseMs) {
    TInstrumentRecord in = DefaultInstrument();
    if (typeText.trimmed().toLower() == "noise") {
        in.kind = ikNoise;
        in.wave = 0;
        in.noiseMode = NoiseModeIndex(noiseModeText);
    } else {
        in.kind = ikTone;
        in.wave = WaveIndex(waveText);
        in.noiseMode = 0;
    }
    in.volume = volume;
    in.duty = duty;
    in.decayTicks = decayTicks;
    in.slideTargetPeriod = slideTargetPeriod;
    in.slideTicks = slideTicks;
    in.attackMs = attackMs;
    in.decayMs = decayMs;
    in.sustain = sustain;
    in.releaseMs = releaseMs;
    return in;
}

int WaveIndex(const QString& text) {
    const int i = IndexIn(text.trimmed().toLower(), kWaves);
    return i < 0 ? 0 : i;
}

int NoiseModeIndex(const QString& text) {
    const int i = IndexIn(text.trimmed().toLower(), kNoiseModes);
    return i < 0 ? 0 : i;
}

TTimedCommand ParseTimedCommand(const Json* obj, std::int32_t defaultTickMs, std::int32_t defaultVolume) {
    TTimedCommand c;
    if (!obj || !obj->is_object()) return c;
    const QString type = StringMember(*obj, "type", QString()).trimmed().toLower();
    auto arg = [&](const char* name, std::int64_t fallback) { return Clamp32(NumberMember(*obj, name, fallback)); };
    auto set = [&](TTimedCommandKind kind, std::int32_t a = 0, std::int32_t b = 0, std::int32_t d = 0) {
        c.kind = kind;
        c.args[0] = a;
        c.args[1] = b;
        c.args[2] = d;
    };
    if (type == "end") set(tcEnd);
    else if (type == "tempo") set(tcTempo, arg("tickMs", defaultTickMs));
    else if (type == "vol" || type == "volume") set(tcVolume, arg("volume", defaultVolume));
    else if (type == "stopall") set(tcStopAll);
    else if (type == "transpose" || type == "globaltranspose") set(tcTranspose, arg("value", 0));
    else if (type == "channelstop") set(tcChannelStop, arg("ch", 0));
    else if (type == "duty") set(tcDuty, arg("ch", 0), arg("value", 50));
    else if (type == "toneslide") set(tcToneSlide, arg("ch", 0), Clamp32(TargetMilliHz(*obj)), arg("ticks", 0));
    else if (type == "noisemode") set(tcNoiseMode, NoiseModeIndex(StringMember(*obj, "mode", "white")));
    else if (type == "noiseenv") set(tcNoiseEnv, arg("decayTicks", 0));
    else if (type == "noiseslide") set(tcNoiseSlide, arg("targetPeriod", 1), arg("ticks", 0));
    else if (type == "noiseperiod") set(tcNoisePeriod, arg("period", 1));
    return c;
}

std::int64_t TargetMilliHz(const Json& obj) {
    const std::int64_t mHz = NumberMember(obj, "targetMilliHz", 0);
    if (mHz > 0) return mHz;
    const std::int64_t note = NumberMember(obj, "targetNote", -1);
    if (note >= 0 && note <= 127) return MusicTables::NoteMilliHz(static_cast<int>(note));
    const double hz = JsonMembers::Float(obj, "targetFrequency", 0.0);
    // Far outside any range the callers accept, but still an integer.
    const double v = hz > 0 ? std::nearbyint(hz * 1000.0) : std::nearbyint(hz);
    return v > 9.0e18 ? INT64_MAX : v < -9.0e18 ? INT64_MIN : static_cast<std::int64_t>(v);
}
}  // namespace InstrumentJson
