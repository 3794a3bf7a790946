// General MIDI sounds as the engine's own instruments: a tone timbre for each
// of the 128 programs and eleven noise-drum kinds for the percussion notes.
// The MIDI importer and the instrument editor's presets draw on them.
#pragma once

#include <QString>
#include <array>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

struct TTimbre {
    const char* wave;
    int duty, volume, attackMs, decayMs, sustain, releaseMs;
    int vibratoDepth, vibratoRate, vibratoDelay;  // 0 when the timbre has none
};

struct TGmProgram {
    const char* name;
    int timbre;
};

struct TGmDrumSpec {
    int id;
    const char* name;
    const char* noiseMode;
    int volume, decayTicks, slideTargetPeriod, slideTicks;
    int priority, volumeScale;  // percent
};

struct TDrumHit {
    int period, drumId, volume, priority;
};

constexpr int kGmTimbreCount = 104;
constexpr int kGmDrumKindCount = 11;

const TTimbre& GmTimbre(int index);  // clamped to 0..103
const TGmProgram& GmProgram(int program);  // clamped to 0..127
const TGmDrumSpec& GmDrumKind(int kind);  // clamped to 0..10

QString ProgramName(int program);
Json ProgramPresetJson(int program, int id);
int DrumKindCount();
QString DrumKindName(int kind);
Json DrumPresetJson(int kind, int id);

int InstrumentForProgram(int program, int highestNote);
int NoteVolume(int velocity, int expression, int program);
TDrumHit DrumFor(int note, int velocity);
int DrumVelocityCurve(int velocity);

// The tone instrument of a program; vibrato tells whether it carries one.
Json ToneInstrumentJson(int program, int id, int modulation, bool& vibrato);
// Appends the instruments of an imported document; returns how many carry vibrato.
int WriteImportInstruments(Json& array, const std::array<bool, 128>& toneUsed, const std::array<int, 128>& modulation,
                           const std::array<bool, kGmDrumKindCount>& drumUsed);
