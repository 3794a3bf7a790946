// Arbitrary bytes as a MIDI file through the importer: the reader must stop
// with a message or give an analysis whose notes lie inside the note table,
// and the conversion must give a document or a message.
#include "music/uMidiImporter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (bool sustain : {true, false}) {
        TMidiAnalysis a;
        QString error;
        if (!ReadMidiBytes(bytes, sustain, a, error)) {
            if (error.isEmpty()) std::abort();
            continue;
        }
        if (a.ppq <= 0 || (a.format != 0 && a.format != 1)) std::abort();
        for (const TMidiNote& n : a.notes)
            if (n.note < 0 || n.note > 127 || n.channel < 0 || n.channel > 15 || n.velocity < 1 || n.velocity > 127 ||
                n.endTick <= n.startTick || n.endTick > a.lastTick)
                std::abort();
        // The conversion scans the event lists per note: small files only.
        if (size > 20000) continue;
        QString json, summary;
        TMidiImportOptions options = DefaultMidiImportOptions();
        options.Loop = sustain;
        options.Strategy = int(size % 3);
        if (ConvertMidiAnalysis(a, "fuzz", options, json, summary, error) == json.isEmpty()) std::abort();
    }
    return 0;
}
