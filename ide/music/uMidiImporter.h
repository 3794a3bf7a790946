// Standard MIDI Files (type 0 and 1, PPQ time base) read into a note and
// event analysis; the import dialog shows it before the user picks options.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct TMidiImportOptions {
    int32_t Quantization = 1;  // 0 "1/8", 1 "1/16", 2 "1/32"
    int32_t Strategy = 0;      // 0 balanced, 1 first 4 voices, 2 by MIDI channel
    bool ImportDrums = true;
    bool SustainPedal = true;
    bool PitchBendSlides = true;
    bool ModulationVibrato = true;
    bool Loop = true;
    int32_t MasterVolume = 185;
    std::array<int32_t, 16> ChannelTargets{};  // 0 Auto .. 6 Noise Drums
};

TMidiImportOptions DefaultMidiImportOptions();
QString QuantizationLabel(int q);
QString StrategyLabel(int s);
QString ChannelTargetLabel(int t);

struct TMidiChannelStats {
    int32_t channel = 0;
    int32_t noteCount = 0;
    int32_t lowestNote = 128;
    int32_t highestNote = -1;
    int32_t lastProgram = -1;
    uint32_t trackMask = 0;
    bool drum = false;
};

struct TMidiNote {
    int32_t track = 0, channel = 0, note = 0, velocity = 0;
    int64_t startTick = 0, endTick = 0;
    int32_t order = 0, startRow = 0, endRow = 0, instrument = 0;
};
struct TMidiTempo {
    int64_t tick = 0;
    int32_t microsPerQuarter = 0;
};
struct TMidiVolumeEvent {
    int64_t tick = 0;
    int32_t channel = 0, controller = 0, value = 0, order = 0;
};
struct TMidiPitchBendEvent {
    int64_t tick = 0;
    int32_t channel = 0, value = 0, order = 0;
};
struct TMidiPitchBendRangeEvent {
    int64_t tick = 0;
    int32_t channel = 0, semitones = 0, cents = 0, order = 0;
};
struct TMidiProgramEvent {
    int64_t tick = 0;
    int32_t channel = 0, program = 0, order = 0;
};

struct TMidiAnalysis {
    int32_t format = 0, trackCount = 0, ppq = 0;
    int32_t initialTempo = 0, tempoEventCount = 0, sustainEventCount = 0;
    int32_t metadataSkipped = 0, bankSelectSkipped = 0;
    int32_t controllersUnsupported = 0, channelEventsUnsupported = 0, sysexCount = 0;
    int32_t unsupportedTotal = 0;
    std::array<TMidiChannelStats, 16> channels{};
    std::vector<TMidiNote> notes;  // in the order they ended
    std::vector<TMidiTempo> tempos;
    std::vector<TMidiVolumeEvent> volumes;
    std::vector<TMidiPitchBendEvent> bends;
    std::vector<TMidiPitchBendRangeEvent> bendRanges;
    std::vector<TMidiProgramEvent> programs;
    std::array<int32_t, 16> maxModulation{};
    int64_t lastTick = 0;
};

// Files above this are refused before they are read.
constexpr qint64 kMaxMidiFileBytes = qint64(64) * 1024 * 1024;

// The bytes of a file already in memory; false with the message on the first fault.
bool ReadMidiBytes(const QByteArray& bytes, bool sustainPedal, TMidiAnalysis& out, QString& error);
bool ReadMidiFile(const QString& path, bool sustainPedal, TMidiAnalysis& out, QString& error);
// The whole file, or false with the message (missing, or above the bound).
bool ReadMidiFileBytes(const QString& path, QByteArray& bytes, QString& error);

// A channel's row as the import dialog lists it: MIDI channel (1..16), notes,
// range ("C-3-G-5", "-" for none), last program ("-" for none), suggested target.
std::array<QString, 5> MidiChannelCells(const TMidiChannelStats& stats, int channel);

bool AnalyseMidiFile(const QString& path, std::array<TMidiChannelStats, 16>& channels, int& format, int& tracks,
                     int& ppq, int& noteCount, int& tempoEventCount, int& sustainEventCount, QString& error);

bool AnalyseMidiBytes(const QByteArray& bytes, std::array<TMidiChannelStats, 16>& channels, int& format, int& tracks,
                      int& ppq, int& noteCount, int& tempoEventCount, int& sustainEventCount, QString& error);

// The analysis as tracker document text with a summary of what was kept.
bool ConvertMidiAnalysis(TMidiAnalysis analysis, const QString& name, const TMidiImportOptions& options, QString& json,
                         QString& summary, QString& error);
bool ImportMidiFile(const QString& path, const QString& name, const TMidiImportOptions& options, QString& json,
                    QString& summary, QString& error);
bool ImportMidiBytes(const QByteArray& bytes, const QString& name, const TMidiImportOptions& options, QString& json,
                     QString& summary, QString& error);
