// One audio callback (512 samples at 44100 Hz) rendered with all seven voices
// sounding, every modulator on and a tune playing over voices 0 to 4. Prints
// the time of one fill against the buffer's real-time period, and the
// renderer's throughput in voices times real time.
#include "sound/audio_engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kCallback = 512;

// A looping tune: tone instruments with envelope, vibrato, PWM and tremolo on
// channels 0-3, a noise instrument on 4, a note on every channel each tick.
std::vector<uint8_t> busy_tune() {
    std::vector<uint8_t> r;
    auto add = [&r](std::initializer_list<int> bytes) {
        for (int b : bytes) r.push_back(static_cast<uint8_t>(b));
    };
    add({0x11, 10, 230, 0, 0, 2});
    // Tone: pulse, volume 220, duty 30; attack 5, decay 30, sustain 160, release 20 ms; three modulators.
    add({0, 0, WAVE_PULSE, 220, 30, 0, 0, 5, 0, 30, 0, 160, 20, 0});
    for (int m = 0; m < 3; ++m) add({120, 45, 0, 0});
    // Noise: dark, volume 180, decay 2 ticks; tremolo only.
    add({1, 1, 0, 180, 0, NOISE_DARK, 2, 0, 0, 0, 0, 255, 0, 0});
    add({0, 30, 0, 0, 0, 30, 0, 0, 80, 30, 0, 0});
    for (int c = 0; c < 4; ++c) add({0xEC, c, 0});
    add({0xEC, 4, 1});
    for (int step = 0; step < 16; ++step) {
        for (int c = 0; c < 4; ++c) add({c << 4, 48 + c * 5 + step});
        add({0x41, 10 + step});
    }
    add({0xC0});
    return r;
}

const int8_t kPcm[64] = {0, 12, 24, 36, 48, 60, 72, 84, 96, 108, 120, 108, 96, 84, 72, 60,
                         48, 36, 24, 12, 0, -12, -24, -36, -48, -60, -72, -84, -96, -108, -120, -108};

AudioEngine& busy_engine() {
    static AudioEngine engine;
    static std::vector<uint8_t> tune = busy_tune();
    engine.set_rate(kRate);
    engine.reset();
    engine.install_music(tune.data(), static_cast<uint32_t>(tune.size()), nullptr);
    engine.play_music(1);
    // Both sample voices loop for good; the music drives voices 0-4.
    engine.load_sample(0, kPcm, 64, 8000, nullptr);
    engine.load_sample(1, kPcm, 32, 16000, nullptr);
    for (int v = 5; v < 7; ++v) {
        AudioCommand c{};
        c.type = CMD_SAMPLE;
        c.voice = static_cast<uint8_t>(v);
        c.slot = static_cast<uint8_t>(v - 5);
        c.loop = 1;
        engine.post_command(c);
    }
    int16_t warm[kCallback];
    engine.fill(warm, kCallback);
    return engine;
}

int sounding(const AudioEngine& e) {
    int n = 0;
    for (int v = 0; v < kVoiceCount; ++v) n += e.voice_active(v);
    return n;
}

void BM_AudioFill(benchmark::State& state) {
    AudioEngine& engine = busy_engine();
    int16_t buffer[kCallback];
    for (auto _ : state) {
        engine.fill(buffer, kCallback);
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["voices"] = sounding(engine);
    state.SetItemsProcessed(state.iterations() * kCallback);
}
BENCHMARK(BM_AudioFill);

// The median of batches of fills, in microseconds per fill.
double fill_microseconds(int* voices) {
    AudioEngine& engine = busy_engine();
    int16_t buffer[kCallback];
    std::vector<double> batches;
    for (int b = 0; b < 15; ++b) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i) engine.fill(buffer, kCallback);
        const auto end = std::chrono::steady_clock::now();
        batches.push_back(std::chrono::duration<double, std::micro>(end - start).count() / 200);
        *voices = std::min(*voices == 0 ? kVoiceCount : *voices, sounding(engine));
    }
    std::sort(batches.begin(), batches.end());
    return batches[batches.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int voices = 0;
    const double fill = fill_microseconds(&voices);
    const double period = 1e6 * kCallback / kRate;
    std::printf("audio.voices_sounding %d count\n", voices);
    std::printf("audio.fill %.3f us\n", fill);
    std::printf("audio.fill/period %.5f ratio\n", fill / period);
    std::printf("audio.throughput %.0f voices_x_realtime\n", kVoiceCount * period / fill);
    return 0;
}
