// Arbitrary bytes as a MIDI file through the analysis the import dialog
// shows and the whole import, with options taken from the input's last byte:
// each either stops with a message and nothing written, or succeeds with a
// document and its summary.
#include "music/uMidiImporter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::array<TMidiChannelStats, 16> channels{};
    int format = 0, tracks = 0, ppq = 0, notes = 0, tempos = 0, sustains = 0;
    QString error;
    const bool analysed = AnalyseMidiBytes(bytes, channels, format, tracks, ppq, notes, tempos, sustains, error);
    if (!analysed && error.isEmpty()) std::abort();
    if (analysed) {
        int counted = 0;
        for (const TMidiChannelStats& c : channels) {
            counted += c.noteCount;
            if (c.noteCount > 0 && (c.lowestNote < 0 || c.highestNote > 127 || c.lowestNote > c.highestNote)) std::abort();
            MidiChannelCells(c, c.channel);
        }
        if (counted != notes || ppq <= 0) std::abort();
    }
    const std::uint8_t knobs = size ? data[size - 1] : 0;
    TMidiImportOptions options = DefaultMidiImportOptions();
    options.Quantization = knobs % 3;
    options.Strategy = (knobs / 3) % 3;
    options.ImportDrums = knobs & 0x10;
    options.SustainPedal = knobs & 0x20;
    options.PitchBendSlides = knobs & 0x40;
    options.ModulationVibrato = knobs & 0x80;
    options.Loop = knobs & 1;
    options.MasterVolume = knobs;
    for (int c = 0; c < 16; ++c) options.ChannelTargets[size_t(c)] = (knobs + c * 7) % 7;
    QString json, summary;
    error.clear();
    const bool imported = ImportMidiBytes(bytes, "fuzz", options, json, summary, error);
    if (imported ? (json.isEmpty() || summary.isEmpty() || !error.isEmpty())
                 : (!json.isEmpty() || !summary.isEmpty() || error.isEmpty()))
        std::abort();
    if (!analysed && imported) std::abort();
    return 0;
}
