// Engines rendering into buffers, commands built by field, and the tune
// fixtures that make_kmu.py writes.
#pragma once

#include "sound/audio_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// c is value-initialised, so fields not set here are zero. Frequencies are in millihertz, 440000
// for 440 Hz, and the default of 0 ticks lets the tone sound until something stops it.
inline AudioCommand tone_cmd(int voice, uint32_t mHz, uint8_t volume = 255, uint8_t waveform = WAVE_SQUARE,
                             uint16_t ticks = 0, uint8_t priority = 0, uint8_t duty = 50) {
    AudioCommand c{};
    c.type = CMD_TONE;
    c.voice = static_cast<uint8_t>(voice);
    c.frequency_mHz = mHz;
    c.volume = volume;
    c.waveform = waveform;
    c.ticks = ticks;
    c.priority = priority;
    c.duty = duty;
    return c;
}

inline AudioCommand noise_cmd(uint16_t period, uint8_t kind, uint8_t volume = 255, uint16_t ticks = 0, uint8_t priority = 0) {
    AudioCommand c{};
    c.type = CMD_NOISE;
    c.voice = kNoiseVoice;
    c.period = period;
    c.noise_kind = kind;
    c.volume = volume;
    c.ticks = ticks;
    c.priority = priority;
    return c;
}

// flags name the property to change, but its target is not set here: the caller fills in
// target_volume or target_mHz afterwards. With 0 ticks the volume changes at once.
inline AudioCommand change_cmd(int voice, uint8_t flags, uint16_t ticks) {
    AudioCommand c{};
    c.type = CMD_CHANGE;
    c.voice = static_cast<uint8_t>(voice);
    c.flags = flags;
    c.ticks = ticks;
    return c;
}

inline AudioCommand simple_cmd(uint8_t type, int voice = 0, uint8_t volume = 0, uint16_t ticks = 0) {
    AudioCommand c{};
    c.type = type;
    c.voice = static_cast<uint8_t>(voice);
    c.volume = volume;
    c.ticks = ticks;
    return c;
}

// The envelope borrows fields of other commands: attack travels in ticks, decay in target_period,
// sustain in volume and release in period. All three times are in ticks.
inline AudioCommand envelope_cmd(int voice, uint16_t attack, uint16_t decay, uint8_t sustain, uint16_t release) {
    AudioCommand c = simple_cmd(CMD_ENVELOPE, voice, sustain, attack);
    c.target_period = decay;
    c.period = release;
    return c;
}

// Depth travels in volume, the delay in ticks and the rate in duty.
inline AudioCommand modulator_cmd(uint8_t type, int voice, uint8_t depth, uint8_t rate, uint16_t delay = 0) {
    AudioCommand c = simple_cmd(type, voice, depth, delay);
    c.duty = rate;
    return c;
}

// A reset engine at a rate; commands go through the queue as the natives post them.
struct TestEngine {
    std::unique_ptr<AudioEngine> engine = std::make_unique<AudioEngine>();
    explicit TestEngine(uint32_t rate = 22050) {
        engine->set_rate(rate);
        engine->reset();
    }
    // Gives back the tune and the samples the test installed.
    ~TestEngine() { engine->reset(); }
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;
    AudioEngine* operator->() { return engine.get(); }
    // ASSERT only returns from post, so the test runs on after a failed post. Tests that expect a
    // drop or a refusal call post_command themselves.
    void post(const AudioCommand& c) { ASSERT_EQ(engine->post_command(c), POST_QUEUED); }
    // Voices keep their state between calls, so fill(460) and then fill(459) end at sample 919.
    std::vector<int16_t> fill(int count) {
        std::vector<int16_t> out(static_cast<size_t>(count));
        engine->fill(out.data(), count);
        return out;
    }
    // As the audio callback would: 512 samples at a time.
    std::vector<int16_t> fill_callbacks(int count) {
        std::vector<int16_t> out;
        while (count > 0) {
            const int n = count < 512 ? count : 512;
            std::vector<int16_t> part = fill(n);
            out.insert(out.end(), part.begin(), part.end());
            count -= n;
        }
        return out;
    }
};

inline std::vector<uint8_t> read_fixture(const std::string& name) {
    // A missing file gives an empty vector rather than a failure, which install then refuses.
    std::ifstream in(std::string(KIVO_TEST_DATA) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct ScheduledEvent {
    uint32_t offset;
    uint32_t code;
    uint32_t sample;
    bool operator==(const ScheduledEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ScheduledEvent& e) {
    // std::dec puts the stream back, or the sample and later numbers would print in hex.
    return os << "{offset " << e.offset << ", code 0x" << std::hex << e.code << std::dec << ", sample " << e.sample << "}";
}

// The script's schedule for one rate.
inline std::vector<ScheduledEvent> read_schedule(const std::string& name, uint32_t rate) {
    std::ifstream in(std::string(KIVO_TEST_DATA) + "/" + name);
    std::vector<ScheduledEvent> out;
    // code is read as a wide integer; into a uint8_t the stream would read one character, not a
    // number. Reading stops at the first incomplete row.
    uint32_t offset, code, at22, at44;
    while (in >> offset >> code >> at22 >> at44) out.push_back({offset, code, rate == 44100 ? at44 : at22});
    return out;
}

// Installs a copy of the bytes (the engine owns it).
inline bool install(AudioEngine* engine, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    auto* copy = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), copy);
    // On success the engine owns the copy and frees it through the lambda. On refusal it has not
    // taken it, so the copy is freed below.
    if (engine->install_music(copy, static_cast<uint32_t>(bytes.size()), [](const uint8_t* p) { delete[] p; })) return true;
    delete[] copy;
    return false;
}

// Records every event the player takes.
struct EventLog {
    std::vector<ScheduledEvent> events;
    void attach(AudioEngine* engine) {
        // The engine is given the address of this log, so the log must stay in place while the
        // engine renders.
        engine->set_music_observer(
            [](void* user, uint32_t sample, uint32_t offset, uint8_t code) {
                static_cast<EventLog*>(user)->events.push_back({offset, code, sample});
            },
            this);
    }
};

// An engine with a fixture tune installed (not started) and its event log.
struct LoggedTune {
    TestEngine e;
    EventLog log;
    bool installed;
    explicit LoggedTune(const std::string& name, uint32_t rate = 22050) : e(rate) {
        // Attached before the tune goes in, so no event can be missed. installed is false for a
        // missing or refused tune, so a test has to check it.
        log.attach(e.engine.get());
        installed = install(e.engine.get(), read_fixture(name + ".kmu"));
    }
};
