// What every music reader agrees on about the elements of "instruments" and
// the timed commands of a row: reading and checking an instrument, building
// one from the editor's values, and classifying a command.
#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>

namespace InstrumentJson {
using Json = nlohmann::ordered_json;

enum TInstrumentKind : std::int32_t { ikTone = 0, ikNoise = 1 };

// The values of one instrument, in the order of its compiled entry.
struct TInstrumentRecord {
    std::int32_t id = -1, kind = ikTone, wave = 0, volume = 192, duty = 50, noiseMode = 0, decayTicks = 0,
                 slideTargetPeriod = 0, slideTicks = 0, attackMs = 0, decayMs = 0, sustain = 0, releaseMs = 0,
                 vibratoDepth = 0, vibratoRate = 0, vibratoDelay = 0, pwmDepth = 0, pwmRate = 0, pwmDelay = 0,
                 tremoloDepth = 0, tremoloRate = 0, tremoloDelay = 0;
    bool operator==(const TInstrumentRecord&) const = default;
};

// Command kinds 1..12; 0 is a type no reader knows.
enum TTimedCommandKind : std::int32_t {
    tcUnknown = 0, tcEnd, tcTempo, tcVolume, tcStopAll, tcTranspose, tcChannelStop, tcDuty,
    tcToneSlide, tcNoiseMode, tcNoiseEnv, tcNoiseSlide, tcNoisePeriod
};

// A classified command: its kind and up to three arguments in the order the
// kind takes them (duty: channel, duty; tone slide: channel, target, ticks...).
struct TTimedCommand {
    std::int32_t kind = tcUnknown;
    std::int32_t args[3] = {0, 0, 0};
    bool operator==(const TTimedCommand&) const = default;
};

TInstrumentRecord DefaultInstrument();
bool ReadInstrument(const Json& obj, int index, TInstrumentRecord& instrument, QString& error);
// No checks: the caller's values as they are (vibrato, PWM and tremolo stay 0).
TInstrumentRecord MakeInstrument(const QString& typeText, const QString& waveText, const QString& noiseModeText,
                                 std::int32_t volume, std::int32_t duty, std::int32_t decayTicks,
                                 std::int32_t slideTargetPeriod, std::int32_t slideTicks, std::int32_t attackMs,
                                 std::int32_t decayMs, std::int32_t sustain, std::int32_t releaseMs);
int WaveIndex(const QString& text);
int NoiseModeIndex(const QString& text);
// Only number members count here; obj may be null (a missing command).
TTimedCommand ParseTimedCommand(const Json* obj, std::int32_t defaultTickMs, std::int32_t defaultVolume);
// targetMilliHz, else targetNote, else targetFrequency (hertz).
std::int64_t TargetMilliHz(const Json& obj);

// The integer of a JSON integer or of a text holding one ("  -12 "); none for
// anything else, floats included.
std::optional<std::int64_t> IntegerOf(const Json& value);
// A member that may be a number or a text holding an integer, with a default
// and a range; the messages start with the context.
bool ReadIntInRange(const Json& obj, const char* name, std::int64_t fallback, std::int64_t low, std::int64_t high,
                    const QString& context, std::int32_t& value, QString& error);
// A member that may be a number or a name of the list (its index); the caller
// checks the range.
bool ReadEnumValue(const Json& obj, const char* name, std::int64_t fallback, std::initializer_list<const char*> names,
                   const QString& context, std::int64_t& value, QString& error);
}  // namespace InstrumentJson
