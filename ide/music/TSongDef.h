// The preview player's song: settings, instruments by id and rows with their
// cells and timed commands already turned into numbers, so that the audio
// thread never reads JSON.
#pragma once

#include <cstdint>
#include <vector>

struct TSongInstrument {
    bool isNoise = false;
    std::int32_t wave = 0, noiseMode = 0, volume = 192, duty = 50, decayTicks = 0, slideTargetPeriod = 0,
                 slideTicks = 0, attackMs = 0, decayMs = 0, sustain = 0, releaseMs = 0, vibratoDepth = 0,
                 vibratoRate = 0, vibratoDelay = 0, pwmDepth = 0, pwmRate = 0, pwmDelay = 0, tremoloDepth = 0,
                 tremoloRate = 0, tremoloDelay = 0;
    bool operator==(const TSongInstrument&) const = default;
};

struct TSongCell {
    bool hasNote = false, off = false;
    std::int32_t note = -1, period = 1, inst = -1, volume = -1, dur = -1;
    bool operator==(const TSongCell&) const = default;
};

// Kinds as the timed commands of the document: 1 end .. 12 noise period.
struct TSongTimedCmd {
    std::int32_t tick = 0, kind = 0, arg1 = 0, arg2 = 0, arg3 = 0;
    bool operator==(const TSongTimedCmd&) const = default;
};

struct TSongRowCommand {
    std::int32_t kind = 0, arg1 = 0, arg2 = 0, arg3 = 0;
    bool operator==(const TSongRowCommand&) const = default;
};

struct TSongRow {
    TSongCell cells[5];  // ch0..ch3, noise
    std::vector<TSongTimedCmd> commands;  // by tick
    TSongRowCommand rowCommand;           // the first one at tick 0
};

class TSongDef {
public:
    std::int32_t tickMs = 72, volume = 185, rowTicks = 4;
    bool loop = true;
    std::int32_t loopStartRow = 0;
    std::vector<TSongInstrument> instruments;  // index = id
    std::vector<TSongRow> rows;
};
