// The synthesiser rendered into buffers: where its integer arithmetic fixes
// the output, sample for sample.
#include "sound_test.h"

#include <algorithm>
#include <set>

namespace {

// A sixteenth of the output rate: exactly 2^28 phase per sample.
uint32_t sixteenth_mHz(uint32_t rate) { return rate * 1000 / 16; }

TEST(AudioEngine, DerivedConstantsFollowTheRate) {
    for (uint32_t rate : {22050u, 44100u}) {
        TestEngine e(rate);
        // 22050 / 240 is 91.9 and 44100 / 240 is 183.8, rounded to whole samples, so a tick lasts
        // the same time at both rates.
        EXPECT_EQ(e->samples_per_tick(), rate == 22050 ? 92u : 184u);
    }
    EXPECT_EQ(ms_to_ticks(0), 0);
    // Times round up: 1 ms is a quarter of a tick yet gives 1, so a short note does not turn into
    // 0 ticks, which would have no end. 65535 ms give 15728.4, hence 15729.
    EXPECT_EQ(ms_to_ticks(1), 1);
    EXPECT_EQ(ms_to_ticks(100), 24);
    EXPECT_EQ(ms_to_ticks(65535), 15729);
    EXPECT_EQ(ms_to_ticks(100000), kMaxEngineTicks);
    EXPECT_EQ(kNoteTable[0], 8176u);
    // The table holds mHz by MIDI note: 69 is the A at 440 Hz and 60 middle C.
    EXPECT_EQ(kNoteTable[69], 440000u);
    EXPECT_EQ(kNoteTable[60], 261626u);
    EXPECT_EQ(kSineTable[128], 32767);
    EXPECT_EQ(kSineTable[384], -32767);
}

TEST(AudioEngine, SquareToneHasItsPeriodAndAQuarterOfFullScale) {
    for (uint32_t rate : {22050u, 44100u}) {
        TestEngine e(rate);
        e.post(tone_cmd(0, sixteenth_mHz(rate)));
        const std::vector<int16_t> out = e.fill(64);
        // The step corrections fall on the two edges of each 16-sample cycle.
        for (int i = 0; i < 64; ++i) {
            const int k = i % 16;
            // The cycle starts with its low half. A full voice is 16384 and the mix halves it,
            // which leaves 8192.
            const int want = (k == 0 || k == 8) ? 0 : k < 8 ? -8192 : 8192;
            ASSERT_EQ(out[i], want) << "rate " << rate << " sample " << i;
        }
        EXPECT_EQ(e->clipped(), 0u);
    }
}

TEST(AudioEngine, FourHundredFortyHertzCyclesAsOften) {
    TestEngine e;
    e.post(tone_cmd(0, 440000));
    const std::vector<int16_t> out = e.fill(22050);
    int rising = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i - 1] < 0 && out[i] >= 0) ++rising;
    EXPECT_NEAR(rising, 440, 1);
    EXPECT_EQ(e->voice(0).increment, static_cast<uint32_t>((440000ULL << 32) / 22050000));
}

TEST(AudioEngine, ToneAboveTheOutputRateDoesNotWrapIntoALowPitch) {
    TestEngine e;
    // 65535 Hz would need almost three cycles a sample, more than 32 bits of phase hold; 22050 Hz
    // is exactly 2^32 and would wrap to 0. Both are held at half a cycle per sample instead.
    e.post(tone_cmd(0, 65535000));
    e.post(tone_cmd(1, 22050000, 255, WAVE_SAW));
    const std::vector<int16_t> out = e.fill(2000);
    EXPECT_EQ(e->voice(0).increment, 1u << 31);
    EXPECT_EQ(e->voice(1).increment, 1u << 31);
    EXPECT_TRUE(e->voice_active(0));
    // Half a cycle per sample: the band-limited square and saw are silent.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

TEST(AudioEngine, NoteDurationEndsTheVoiceOnItsLastTick) {
    TestEngine e;
    e.post(tone_cmd(0, 440000, 255, WAVE_SQUARE, ms_to_ticks(100)));
    // 100 ms are 24 ticks of 92 samples, 2208 in all, so the voice still sounds after 2207 and
    // ends with the next one.
    e.fill(2207);
    EXPECT_TRUE(e->voice_active(0));
    e.fill(1);
    EXPECT_FALSE(e->voice_active(0));
}

TEST(AudioEngine, EnvelopeRampsOverItsTicks) {
    for (uint32_t rate : {22050u, 44100u}) {
        TestEngine e(rate);
        const int spt = static_cast<int>(e->samples_per_tick());
        e.post(envelope_cmd(0, 24, 10, 128, 5));
        e.post(tone_cmd(0, 440000, 255));
        const int attack = 24 * spt;
        // The ramp goes up by a fixed 16.16 step each sample.
        const int32_t step = (255 * 65536) / attack;
        e.fill(attack / 2);
        EXPECT_EQ(e->voice(0).envelope, ENV_ATTACK);
        // At 22050 Hz the step is 16711680 / 2208 = 7568, so halfway the level is 7568 * 1104 >>
        // 16 = 127.
        EXPECT_EQ(e->voice(0).volume, (step * (attack / 2)) >> 16);
        e.fill(attack - attack / 2);
        // The truncated steps add up to only 254 at 22050 Hz, so the end of the attack has to set
        // 255 itself.
        EXPECT_EQ(e->voice(0).volume, 255);
        EXPECT_EQ(e->voice(0).envelope, ENV_DECAY);
        e.fill(10 * spt);
        EXPECT_EQ(e->voice(0).volume, 128);  // 255 * 128 / 255
        EXPECT_EQ(e->voice(0).envelope, ENV_SUSTAIN);
        e.fill(1000);
        EXPECT_EQ(e->voice(0).volume, 128);
        e.post(simple_cmd(CMD_STOP, 0));
        e.fill(1);
        EXPECT_EQ(e->voice(0).envelope, ENV_RELEASE);
        // The sample that took the stop counts as the first of the release, so 1 + (5 * spt - 2)
        // leaves exactly one to go.
        e.fill(5 * spt - 2);
        EXPECT_TRUE(e->voice_active(0));
        e.fill(1);
        EXPECT_FALSE(e->voice_active(0));
    }
}

TEST(AudioEngine, FullSustainSkipsTheDecay) {
    TestEngine e;
    // Sustain 255 keeps the whole volume, so a decay would have nothing to lower: the voice is in
    // sustain after 10 samples although 50 ticks were asked for.
    e.post(envelope_cmd(0, 0, 50, 255, 0));
    e.post(tone_cmd(0, 440000, 200));
    e.fill(10);
    EXPECT_EQ(e->voice(0).envelope, ENV_SUSTAIN);
    EXPECT_EQ(e->voice(0).volume, 200);
}

TEST(AudioEngine, FadeReachesItsTargetExactly) {
    TestEngine e;
    e.post(tone_cmd(0, 440000, 255));
    AudioCommand fade = change_cmd(0, CHANGE_VOLUME, 10);
    fade.target_volume = 40;
    e.post(fade);
    // Ten ticks are 920 samples. -14090240 / 920 truncates to -15315, so after 460 samples the
    // level is 147, and the whole run lands on 40.
    const int32_t step = (-215 * 65536) / 920;
    e.fill(460);
    EXPECT_EQ(e->voice(0).volume, (255 * 65536 + 460 * step) >> 16);
    e.fill(459);
    EXPECT_EQ(e->voice(0).ramp_left, 1);
    e.fill(1);
    EXPECT_EQ(e->voice(0).volume, 40);
    EXPECT_EQ(e->voice(0).ramp_left, 0);
    // With time 0 (setVolume) the level changes at once.
    AudioCommand set = change_cmd(0, CHANGE_VOLUME, 0);
    set.target_volume = 7;
    e.post(set);
    e.fill(1);
    EXPECT_EQ(e->voice(0).volume, 7);
}

TEST(AudioEngine, FrequencySlideStepsOncePerTickToTheExactTarget) {
    TestEngine e;
    e.post(tone_cmd(0, 440000));
    AudioCommand slide = change_cmd(0, CHANGE_FREQUENCY, 7);
    slide.target_mHz = 880000;
    e.post(slide);
    const int64_t from = (440000LL << 32) / 22050000, to = (880000LL << 32) / 22050000;
    // Takes both commands in one sample, so each following block of 92 crosses one tick boundary.
    e.fill(1);
    for (int tick = 1; tick < 7; ++tick) {
        e.fill(92);
        EXPECT_EQ(e->voice(0).increment, static_cast<uint32_t>(from + tick * ((to - from) / 7))) << tick;
    }
    // The seventh tick must give the target itself, as seven truncated steps could stop short of
    // it.
    e.fill(92);
    EXPECT_EQ(e->voice(0).increment, static_cast<uint32_t>(to));
    EXPECT_EQ(e->voice(0).effective_increment, static_cast<uint32_t>(to));
}

// The sign of each sample is the register's lowest bit.
std::vector<int> noise_bits(uint32_t rate, uint8_t kind, uint16_t period, int count) {
    TestEngine e(rate);
    e.post(noise_cmd(period, kind));
    std::vector<int16_t> out = e.fill(count);
    std::vector<int> bits;
    for (int16_t s : out) bits.push_back(s > 0 ? 1 : 0);
    return bits;
}

// Finds the smallest shift p at which the sequence, from index from onwards, equals itself, or 0
// if there is none. Shifts near the end compare only a few bits and can match by chance, so bits
// should span about two periods or more.
int repeat_length(const std::vector<int>& bits, int from) {
    for (size_t p = 1; p + from < bits.size(); ++p) {
        bool same = true;
        for (size_t i = from; i + p < bits.size() && same; ++i) same = bits[i] == bits[i + p];
        if (same) return static_cast<int>(p);
    }
    return 0;
}

TEST(AudioEngine, NoiseKindsRepeatAfterTheirRegisterLengths) {
    struct Case {
        uint8_t kind;
        int period;
        int count;
    } cases[] = {{NOISE_WHITE, 65535, 140000}, {NOISE_PERIODIC, 16, 200}, {NOISE_SHORT, 127, 1000}};
    for (const Case& c : cases) {
        // 140000 bits cover two full cycles of 65535 after the 8 skipped at the start. 65535 and
        // 127 are 2^16 - 1 and 2^7 - 1, the longest cycles of a 16-bit and a 7-bit shift register.
        std::vector<int> bits = noise_bits(22050, c.kind, 1, c.count);
        EXPECT_EQ(repeat_length(bits, 8), c.period) << "kind " << int(c.kind);
    }
    // The register starts from 0xACE1 and shifts right: the first white
    // samples are its bits 1, 2, 3... with the feedback entering at bit 15.
    std::vector<int> white = noise_bits(22050, NOISE_WHITE, 1, 8);
    const std::vector<int> expected = {0, 0, 0, 0, 1, 1, 1, 0};  // bits 1..8 of 0xACE1
    EXPECT_EQ(white, expected);
}

TEST(AudioEngine, NoiseClockFollowsTheRateAndThePeriod) {
    // Period 1 clocks every sample at 22050 and every second sample at 44100;
    // period 3 holds each value three (six) samples.
    std::vector<int> fast = noise_bits(22050, NOISE_WHITE, 1, 64);
    std::vector<int> slow = noise_bits(44100, NOISE_WHITE, 1, 128);
    std::vector<int> held = noise_bits(22050, NOISE_WHITE, 3, 192);
    std::vector<int> held44 = noise_bits(44100, NOISE_WHITE, 3, 384);
    // Value 5 of fast, for example, sits at 10 and 11 in slow, 15 to 17 in held and 30 to 35 in
    // held44.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(slow[2 * i], fast[i]);
        EXPECT_EQ(slow[2 * i + 1], fast[i]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(held[3 * i + k], fast[i]);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(held44[6 * i + k], fast[i]);
    }
}

TEST(AudioEngine, DarkNoiseIsTheWhiteSequenceSmoothed) {
    for (uint32_t rate : {22050u, 44100u}) {
        TestEngine dark(rate), white(rate);
        dark.post(noise_cmd(1, NOISE_DARK));
        white.post(noise_cmd(1, NOISE_WHITE));
        std::vector<int16_t> d = dark.fill(500), w = white.fill(500);
        // Twice the rate needs a shift one larger, so that the filter smooths over about the same
        // time.
        const int shift = rate == 22050 ? 3 : 4;
        int32_t state = 0;
        for (size_t i = 0; i < d.size(); ++i) {
            // Only the sign of the white output is used. The right shift rounds negative steps
            // down, so a division here would give other values.
            state += ((w[i] > 0 ? 16384 : -16384) - state) >> shift;
            // With volume and master at 255 the factors reduce to a halving: at 22050 Hz a first
            // low bit gives state -2048 and output -1024.
            ASSERT_EQ(d[i], static_cast<int16_t>(state * 255LL * 65536 / (255 * 65536) * 255 / 510)) << i;
        }
    }
}

TEST(AudioEngine, WaveformChangeCrossfadesFromTheLastOutput) {
    for (uint32_t rate : {22050u, 44100u}) {
        TestEngine e(rate);
        e.post(tone_cmd(0, 440000, 255, WAVE_SQUARE));
        std::vector<int16_t> before = e.fill(30);
        const int32_t last = e->voice(0).last_output;
        ASSERT_NE(last, 0);
        e.post(tone_cmd(0, 440000, 255, WAVE_TRIANGLE));
        std::vector<int16_t> after = e.fill(1);
        // The first sample is still entirely the old level, halved by the mix, so the output does
        // not jump where the waveform changes.
        EXPECT_EQ(after[0], static_cast<int16_t>(last * 255 / 510));
        const int length = rate == 22050 ? 48 : 96;
        EXPECT_EQ(e->voice(0).crossfade_left, length - 1);
        e.fill(length - 1);
        EXPECT_EQ(e->voice(0).crossfade_left, 0);
        // The same waveform again re-triggers without a crossfade.
        e.post(tone_cmd(0, 440000, 255, WAVE_TRIANGLE));
        e.fill(1);
        EXPECT_EQ(e->voice(0).crossfade_left, 0);
    }
}

TEST(AudioEngine, MasterVolumeScalesAndTheMixClips) {
    TestEngine e;
    e.post(simple_cmd(CMD_MASTER, 0, 127));
    e.post(tone_cmd(0, sixteenth_mHz(22050)));
    std::vector<int16_t> out = e.fill(16);
    // 127 in place of 255 gives 16384 * 127 / 510 = 4079; index 3 lies in the low half of the
    // cycle and 12 in the high half.
    EXPECT_EQ(out[3], -16384 * 127 / 510);
    EXPECT_EQ(out[12], 16384 * 127 / 510);

    TestEngine loud;
    // Four voices in phase add up to 4 * 8192 = 32768, one more than the limit, and the low half
    // is held at -32767 too.
    for (int v = 0; v < 4; ++v) loud.post(tone_cmd(v, sixteenth_mHz(22050)));
    out = loud.fill(16);
    EXPECT_EQ(out[12], 32767);
    EXPECT_EQ(out[3], -32767);
    EXPECT_EQ(loud->clipped(), 14u);  // every sample off the two edges
}

TEST(AudioEngine, LowerPriorityCannotTakeASoundingVoice) {
    TestEngine e;
    e.post(tone_cmd(2, 440000, 255, WAVE_SQUARE, 0, 5));
    // Both tones are taken in the same fill; the second finds the voice sounding with priority 5
    // and is ignored, while an equal 5 may take over below.
    e.post(tone_cmd(2, 880000, 255, WAVE_SQUARE, 0, 4));
    e.fill(1);
    EXPECT_EQ(e->voice(2).increment, e->voice(2).target_increment);
    EXPECT_EQ(e->voice(2).priority, 5);
    const uint32_t first = e->voice(2).increment;
    e.post(tone_cmd(2, 880000, 255, WAVE_SQUARE, 0, 5));
    e.fill(1);
    EXPECT_NE(e->voice(2).increment, first);
    // A silent voice takes any priority.
    e.post(simple_cmd(CMD_STOP, 2));
    e.post(tone_cmd(2, 440000, 255, WAVE_SQUARE, 0, 0));
    e.fill(1);
    EXPECT_EQ(e->voice(2).increment, first);
}

TEST(AudioEngine, SamplesPlayAtTheirRateOnceOrLooping) {
    static const int8_t data[4] = {10, -20, 30, -40};
    for (bool loop : {false, true}) {
        TestEngine e;
        e->load_sample(3, data, 4, 11025, nullptr);
        AudioCommand play = simple_cmd(CMD_SAMPLE, 5);
        play.slot = 3;
        play.loop = loop;
        e.post(play);
        std::vector<int16_t> out = e.fill(12);
        // At half the output rate each sample is held two output samples.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], data[i / 2] * 128 / 2) << i;
        // Four data values last 8 samples; after that a loop starts again from data[0] and a
        // single play is silent.
        for (int i = 8; i < 12; ++i) EXPECT_EQ(out[i], loop ? data[(i - 8) / 2] * 128 / 2 : 0) << i;
        EXPECT_EQ(e->voice_active(5), loop);
    }
    // At another rate: 44100 skips every other sample.
    TestEngine e;
    e->load_sample(0, data, 4, 11025, nullptr);
    AudioCommand play = simple_cmd(CMD_SAMPLE, 6);
    // A rate in the command overrides the one given at loading; the plays above leave it 0 and run
    // at 11025. Each output sample moves on by two values, so the third lies past the end and is
    // silent.
    play.rate = 44100;
    e.post(play);
    std::vector<int16_t> out = e.fill(3);
    EXPECT_EQ(out[0], 10 * 64);
    EXPECT_EQ(out[1], 30 * 64);
    EXPECT_EQ(out[2], 0);
}

TEST(AudioEngine, SampleCommandsNeedALoadedSlotAndUnloadingSilences) {
    static const int8_t data[2] = {100, 100};
    TestEngine e;
    AudioCommand play = simple_cmd(CMD_SAMPLE, 5);
    play.slot = 1;
    play.loop = 1;
    e.post(play);
    e.fill(4);
    EXPECT_FALSE(e->voice_active(5));
    e->load_sample(1, data, 2, 22050, nullptr);
    e.post(play);
    e.fill(4);
    EXPECT_TRUE(e->voice_active(5));
    EXPECT_TRUE(e->unload_sample(1));
    EXPECT_FALSE(e->voice_active(5));
    EXPECT_FALSE(e->unload_sample(1));
}

TEST(AudioEngine, QueueDropsTheHundredTwentyNinthButKeepsAStopAll) {
    TestEngine e;
    for (int i = 0; i < 128; ++i) e.post(tone_cmd(i % 4, 440000));
    EXPECT_EQ(e->post_command(tone_cmd(0, 440000)), POST_DROPPED);
    EXPECT_EQ(e->dropped(), 1u);
    // A full queue is emptied for the stop-all, which is then the only command waiting; the 128
    // tones are gone.
    EXPECT_EQ(e->post_command(simple_cmd(CMD_STOP_ALL)), POST_QUEUED);
    EXPECT_EQ(e->queued(), 1);
    EXPECT_EQ(e->post_command(simple_cmd(0)), POST_REFUSED);
    e.fill(1);
    EXPECT_EQ(e->queued(), 0);
    EXPECT_FALSE(e->voice_active(0));
}

TEST(AudioEngine, ModulatorsSwingWithinTheirDepth) {
    TestEngine e;
    e.post(modulator_cmd(CMD_VIBRATO, 0, 255, 50));
    e.post(modulator_cmd(CMD_TREMOLO, 1, 255, 50, 24));
    e.post(modulator_cmd(CMD_PWM, 2, 255, 50));
    e.post(tone_cmd(0, 440000));
    e.post(tone_cmd(1, 440000));
    e.post(tone_cmd(2, 440000, 255, WAVE_PULSE, 0, 0, 50));
    const uint32_t inc = static_cast<uint32_t>((440000ULL << 32) / 22050000);
    // 3900 / 65536 is 5.95 per cent, and a semitone is 5.946.
    const int64_t swing = (static_cast<int64_t>(inc) * 3900) >> 16;  // about one semitone
    std::set<uint32_t> thresholds;
    int64_t lo = inc, hi = inc;
    int32_t gain_lo = 65536;
    e.fill(92 * 10);
    EXPECT_EQ(e->voice(1).tremolo_gain, 65536) << "tremolo waits out its delay";
    for (int tick = 0; tick < 240; ++tick) {
        e.fill(92);
        lo = std::min<int64_t>(lo, e->voice(0).effective_increment);
        hi = std::max<int64_t>(hi, e->voice(0).effective_increment);
        gain_lo = std::min(gain_lo, e->voice(1).tremolo_gain);
        thresholds.insert(e->voice(2).duty_threshold);
    }
    // Values are read once per tick and can miss the peak of the swing, so 2 per cent is allowed.
    EXPECT_NEAR(hi - inc, swing, swing / 50);
    EXPECT_NEAR(inc - lo, swing, swing / 50);
    // Full gain is 65536, so full depth takes the voice almost to silence.
    EXPECT_LT(gain_lo, 200);
    EXPECT_GE(gain_lo, 0);
    // Duty 50 +- 32767 * 40 / 32768, truncated: 11 to 89.
    EXPECT_EQ(*thresholds.begin(), static_cast<uint32_t>((11ULL << 32) / 100));
    EXPECT_EQ(*thresholds.rbegin(), static_cast<uint32_t>((89ULL << 32) / 100));
    // Depth 0 restores the plain values.
    e.post(modulator_cmd(CMD_VIBRATO, 0, 0, 0));
    e.post(modulator_cmd(CMD_TREMOLO, 1, 0, 0));
    e.fill(1);
    EXPECT_EQ(e->voice(0).effective_increment, inc);
    EXPECT_EQ(e->voice(1).tremolo_gain, 65536);
}

TEST(AudioEngine, CommandsOutsideTheirVoicesAreIgnored) {
    TestEngine e;
    // Voice 4 is noise and takes no tone, and 9 is past the last voice. post still expects
    // POST_QUEUED: the voice number is judged when the engine renders, not when the command is
    // posted.
    e.post(tone_cmd(4, 440000));
    e.post(tone_cmd(9, 440000));
    AudioCommand noise = noise_cmd(5, NOISE_WHITE);
    noise.voice = 2;
    e.post(noise);
    e.post(simple_cmd(CMD_STOP, 9));
    e.post(envelope_cmd(5, 1, 1, 1, 1));
    e.fill(10);
    for (int v = 0; v < kVoiceCount; ++v) EXPECT_FALSE(e->voice_active(v)) << v;
}

}  // namespace
