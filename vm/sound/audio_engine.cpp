// The synthesiser: the command queue, the voices and the mixer.
#include "sound/audio_engine.h"

#include <cmath>
#include <cstring>

namespace {

// Both tables are filled once, by the constructor. sine holds one full cycle in 512 steps, peaking
// at 32767; notes holds pitches in millihertz, where entry 69 is 440000 and 12 entries further the
// pitch doubles (entry 81 is 880000).
struct Tables {
    int16_t sine[512];
    uint32_t notes[128];
    Tables() {
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < 512; ++i) sine[i] = static_cast<int16_t>(std::nearbyint(32767.0 * std::sin(2.0 * pi * i / 512.0)));
        for (int n = 0; n < 128; ++n) notes[n] = static_cast<uint32_t>(std::nearbyint(440000.0 * std::pow(2.0, (n - 69) / 12.0)));
    }
};
const Tables kTables;

// Oscillator phases are 32-bit fractions of a cycle, so they wrap by plain unsigned overflow.
// kCycle itself needs 33 bits, which is why it is 64-bit.
constexpr uint64_t kCycle = 1ULL << 32;
constexpr uint32_t kHalfCycle = 1U << 31;
constexpr int32_t kFull = 16384;
constexpr int32_t kUnityGain = 0x10000;

uint8_t clamp_duty(int duty) { return static_cast<uint8_t>(duty < 1 ? 1 : duty > 99 ? 99 : duty); }
// Turns a percentage into a phase: 25 gives 0x40000000, a quarter cycle. A duty of 100 would come
// out as the whole cycle and wrap to 0, so callers pass a value from clamp_duty, at most 99.
uint32_t duty_threshold(uint8_t duty) { return static_cast<uint32_t>((static_cast<uint64_t>(duty) << 32) / 100); }
int32_t clamp_full(int32_t x) { return x < -kFull ? -kFull : x > kFull ? kFull : x; }

// Polynomial correction of a step at phase 0, in 16.16 ratios.
int32_t blep(uint32_t t, uint32_t dt) {
    // With dt at most half a cycle, the stretch after the step and the stretch before it cannot
    // overlap.
    if (dt > kHalfCycle) dt = kHalfCycle;
    if (dt == 0) return 0;
    if (t < dt) {
        // x falls from 65536 at the step to near 0 one sample later, and the correction goes with
        // its square: -16384 at t = 0, -4096 at t = dt / 2.
        const uint64_t x = 65536 - (static_cast<uint64_t>(t) << 16) / dt;
        return -static_cast<int32_t>((kFull * x * x) >> 32);
    }
    // For t = 0 this would wrap to 0, but the branch above has already taken that case because dt
    // is above 0.
    const uint32_t back = static_cast<uint32_t>(kCycle - t);
    if (back < dt) {
        const uint64_t x = 65536 - (static_cast<uint64_t>(back) << 16) / dt;
        return static_cast<int32_t>((kFull * x * x) >> 32);
    }
    return 0;
}

// The top 7 bits of the phase pick every fourth table entry. Phase 0x4000 reads entry 128, the
// peak of the sine, where tremolo starts.
int32_t sine_at(uint16_t phase) { return kTables.sine[4 * (phase >> 9)]; }

// One clock of the noise register; its lowest bit is what is heard. The periodic kind only rotates
// the 16 bits, so its pattern repeats within 16 clocks. The short kind works on 7 bits, and a zero
// there is replaced since it would feed back zero for good.
uint16_t clock_lfsr(uint16_t r, uint8_t kind) {
    switch (kind) {
    case NOISE_PERIODIC: return static_cast<uint16_t>((r >> 1) | ((r & 1) << 15));
    case NOISE_SHORT: {
        uint16_t n = static_cast<uint16_t>((((r ^ (r >> 1)) & 1) << 6) | ((r >> 1) & 0x7F));
        return n == 0 ? 95 : n;
    }
    default: {
        const uint16_t bit = (r ^ (r >> 2) ^ (r >> 3) ^ (r >> 5)) & 1;
        return static_cast<uint16_t>((r >> 1) | (bit << 15));
    }
    }
}

// Comes to about 27.3 phase units a tick for each unit of rate: rate 50 gives 1365, so the
// 65536-unit cycle takes about 48 ticks, or a fifth of a second at 240 ticks a second. The product
// exceeds 32 bits for larger rates, hence the 64-bit step.
uint16_t modulator_step(uint8_t rate) { return static_cast<uint16_t>((static_cast<uint64_t>(rate) * 458129845ULL >> 24) & 0x1FFF); }

// Advances a modulator by one tick; false while its delay still runs.
bool modulator_tick(Modulator& m) {
    if (m.delay_left > 0) {
        --m.delay_left;
        return false;
    }
    m.phase = static_cast<uint16_t>(m.phase + m.step);
    return true;
}

}  // namespace

const int16_t* const kSineTable = kTables.sine;
const uint32_t* const kNoteTable = kTables.notes;

// Rounds up, so a short but non-zero time does not turn into 0 ticks, which commands read as "at
// once" or "no limit". At 240 ticks a second 5 ms gives 2. The first test also keeps the
// multiplication from overflowing for huge values.
uint16_t ms_to_ticks(uint64_t ms) {
    if (ms > 1000000) return kMaxEngineTicks;
    const uint64_t ticks = (ms * kTicksPerSecond + 999) / 1000;
    return static_cast<uint16_t>(ticks > kMaxEngineTicks ? kMaxEngineTicks : ticks);
}

// Any rate but 44100 becomes 22050. A tick is then 184 or 92 samples, the noise threshold 32768 or
// 65536, so noise periods last equally long at both rates, and the crossfade 96 or 48 samples.
// Increments and sample steps already stored in voices are not recomputed, so set the rate before
// starting notes.
void AudioEngine::set_rate(uint32_t rate) {
    rate_ = rate == 44100 ? 44100 : 22050;
    samples_per_tick_ = (rate_ + 120) / 240;
    noise_threshold_ = 1445068800U / rate_;
    dark_shift_ = rate_ == 44100 ? 4 : 3;
    crossfade_length_ = static_cast<uint16_t>(rate_ * 48 / 22050);
}

// A tone at or above the output rate would wrap the 32-bit increment into
// some low pitch; it is held at half a cycle per sample instead, the highest
// pitch the output carries (which the band-limited waveforms render silent).
uint32_t AudioEngine::increment_for(uint32_t mHz) const {
    // The share of a cycle one output sample covers, scaled to 32 bits. 440000 mHz at 22050 gives
    // about 85.7 million, which wraps the phase 440 times in 22050 samples.
    const uint64_t inc = (static_cast<uint64_t>(mHz) << 32) / (static_cast<uint64_t>(rate_) * 1000);
    return inc >= kCycle ? kHalfCycle : static_cast<uint32_t>(inc);
}

// Hands sample and music data back through their release callbacks before forgetting the pointers,
// then returns the playing state to its start. The output rate and the values derived from it are
// kept.
void AudioEngine::reset() {
    for (SampleSlot& s : slots_) {
        if (s.data && s.release) s.release(s.data);
        s = SampleSlot{};
    }
    if (music_ && music_release_) music_release_(music_);
    music_ = nullptr;
    music_length_ = 0;
    music_release_ = nullptr;
    playing_ = paused_ = loop_ = false;
    wait_ = 0;
    // Zero suits every voice field but two: a zero noise register would stay at zero, and a zero
    // tremolo gain would mute the voice.
    std::memset(voices_, 0, sizeof voices_);
    for (Voice& v : voices_) {
        v.lfsr = kLfsrSeed;
        v.tremolo_gain = kUnityGain;
    }
    master_ = 255;
    head_ = tail_ = count_ = 0;
    tick_counter_ = 0;
    dropped_ = clipped_ = rendered_ = 0;
}

// Unlike reset, keeps the loaded samples, the music data, the master volume and each voice's
// envelope and modulator settings. The queue is emptied too, or a waiting note would sound at the
// next fill.
void AudioEngine::silence() {
    for (Voice& v : voices_) silence_voice(v);
    playing_ = paused_ = false;
    wait_ = 0;
    head_ = tail_ = count_ = 0;
}

// Adds to a ring buffer that fill empties. Voice numbers and other arguments are checked only in
// apply_command, so POST_QUEUED does not promise an audible effect. No lock is taken here; keeping
// this from overlapping with fill is up to the caller.
int AudioEngine::post_command(const AudioCommand& command) {
    // CMD_TREMOLO serves as the highest command type, so a type numbered above it is refused until
    // this bound moves.
    if (command.type == 0 || command.type > CMD_TREMOLO) return POST_REFUSED;
    if (count_ == kQueueSize) {
        // A stop for everything must get through even when the queue is full. It replaces all that
        // was waiting, settings commands included.
        if (command.type != CMD_STOP_ALL) {
            ++dropped_;
            return POST_DROPPED;
        }
        head_ = tail_ = count_ = 0;
    }
    queue_[tail_] = command;
    tail_ = (tail_ + 1) % kQueueSize;
    ++count_;
    return POST_QUEUED;
}

// Applies all waiting commands first, so they take effect at the start of the buffer. Rendering is
// then cut where wait_ runs out, so that advance_music gets its turn on the exact sample: with
// 1000 samples to fill and wait_ at 300, it renders 300, calls advance_music and goes on with the
// remaining 700.
void AudioEngine::fill(int16_t* buffer, int count) {
    while (count_ > 0) {
        const AudioCommand command = queue_[head_];
        head_ = (head_ + 1) % kQueueSize;
        --count_;
        apply_command(command);
    }
    while (count > 0) {
        advance_music();
        int chunk = count;
        if (playing_ && !paused_ && wait_ > 0 && wait_ < static_cast<uint64_t>(chunk)) chunk = static_cast<int>(wait_);
        render(buffer, chunk);
        if (playing_ && !paused_) wait_ = wait_ > static_cast<uint64_t>(chunk) ? wait_ - chunk : 0;
        buffer += chunk;
        count -= chunk;
    }
}

// Clears what belongs to the current note only. Attack, decay, sustain, release and the modulators
// are settings of the voice and carry over to the next note.
void AudioEngine::silence_voice(Voice& v) {
    v.active = 0;
    v.priority = 0;
    v.volume = 0;
    v.ramp = v.ramp_step = v.ramp_left = 0;
    v.envelope = ENV_OFF;
    v.note_ticks = 0;
    v.frequency_left = v.duty_left = v.period_left = 0;
    v.crossfade_left = 0;
    v.last_output = 0;
}

// Moves the volume to target in equal steps of 16.16 fixed point, starting from v.volume. The step
// is truncated: 0 to 255 over 920 samples steps by 18164 and would end just below 255, so render
// sets the exact target on the last sample. Zero samples means at once, without a later end_ramp.
void AudioEngine::start_ramp(Voice& v, uint8_t target, uint32_t samples) {
    v.ramp_target = target;
    if (samples == 0) {
        v.volume = target;
        v.ramp = target << 16;
        v.ramp_left = 0;
        return;
    }
    v.ramp = v.volume << 16;
    v.ramp_step = static_cast<int32_t>((static_cast<int64_t>(target - v.volume) * 65536) / static_cast<int64_t>(samples));
    v.ramp_left = static_cast<int32_t>(samples);
}

// start matters only with an attack, which climbs from it to level. Sustain is a share of level
// out of 255: level 200 with sustain 128 settles at 100. A sustain of 255 leaves nothing to decay
// to, so the decay is skipped.
void AudioEngine::start_envelope(Voice& v, uint8_t start, uint8_t level) {
    v.note_volume = level;
    if (v.attack > 0) {
        v.envelope = ENV_ATTACK;
        v.volume = start;
        start_ramp(v, level, v.attack * samples_per_tick_);
    } else if (v.decay > 0 && v.sustain != 255) {
        v.envelope = ENV_DECAY;
        v.volume = level;
        start_ramp(v, static_cast<uint8_t>(level * v.sustain / 255), v.decay * samples_per_tick_);
    } else {
        v.envelope = ENV_SUSTAIN;
        v.volume = level;
        start_ramp(v, level, 0);
    }
}

// The ramp reached its target: the envelope moves on.
void AudioEngine::end_ramp(Voice& v) {
    switch (v.envelope) {
    case ENV_ATTACK:
        if (v.decay > 0 && v.sustain != 255) {
            v.envelope = ENV_DECAY;
            start_ramp(v, static_cast<uint8_t>(v.note_volume * v.sustain / 255), v.decay * samples_per_tick_);
        } else {
            v.envelope = ENV_SUSTAIN;
        }
        break;
    case ENV_DECAY: v.envelope = ENV_SUSTAIN; break;
    case ENV_RELEASE: silence_voice(v); break;
    // With the envelope off or in its sustain, the ramp was a plain volume change and nothing
    // follows it.
    default: break;
    }
}

// Into the release when the voice has one, else silent at once.
void AudioEngine::stop_voice(Voice& v) {
    // A second stop during the release fails this test and cuts the voice at once. Samples have no
    // release.
    if (v.active && !v.sample && v.release > 0 && v.envelope != ENV_RELEASE) {
        v.envelope = ENV_RELEASE;
        start_ramp(v, 0, v.release * samples_per_tick_);
    } else {
        silence_voice(v);
    }
}

void AudioEngine::apply_command(const AudioCommand& c) {
    // Valid voice numbers differ by command, so each case checks its own range, and a command that
    // does not fit is ignored.
    const int n = c.voice;
    switch (c.type) {
    case CMD_TONE: {
        if (n >= kToneVoices || c.frequency_mHz == 0) return;
        Voice& v = voices_[n];
        uint8_t start = 0;
        if (v.active) {
            // A note of equal priority takes the voice over; only a lower one is turned away.
            if (c.priority < v.priority) return;
            // An attack on a sounding voice climbs from the present level instead of dropping to 0
            // first.
            start = static_cast<uint8_t>(v.ramp >> 16);
            // The same waveform simply goes on from its present phase. A different one would jump,
            // so the last value put out is kept and faded away in render.
            if (c.waveform != v.waveform) {
                v.crossfade_start = v.last_output;
                v.crossfade_left = crossfade_length_;
            }
        } else {
            // A triangle reads -16384 at phase 0 but 0 at a quarter cycle, so it starts there
            // without a click.
            v.phase = c.waveform == WAVE_TRIANGLE ? 0x40000000U : 0;
            v.crossfade_left = 0;
        }
        v.active = 1;
        v.noise = v.sample = 0;
        v.waveform = c.waveform;
        v.increment = v.effective_increment = v.target_increment = increment_for(c.frequency_mHz);
        v.vibrato.phase = v.pwm.phase = 0;
        // The sine peaks here, so tremolo begins at practically full gain and dips from there,
        // while vibrato and pulse width start from their centre.
        v.tremolo.phase = 0x4000;
        v.vibrato.delay_left = v.vibrato.delay;
        v.pwm.delay_left = v.pwm.delay;
        v.tremolo.delay_left = v.tremolo.delay;
        v.tremolo_gain = kUnityGain;
        v.base_duty = clamp_duty(c.duty);
        v.duty16 = static_cast<uint32_t>(v.base_duty) << 16;
        v.duty_threshold = duty_threshold(v.base_duty);
        v.priority = c.priority;
        v.note_ticks = c.ticks;
        v.frequency_left = v.duty_left = v.period_left = 0;
        start_envelope(v, start, c.volume);
        return;
    }
    case CMD_NOISE: {
        if (n != kNoiseVoice) return;
        Voice& v = voices_[n];
        uint8_t start = 0;
        if (v.active) {
            if (c.priority < v.priority) return;
            start = static_cast<uint8_t>(v.ramp >> 16);
        }
        v.active = 1;
        v.noise = 1;
        v.sample = 0;
        v.noise_kind = c.noise_kind & 3;
        // A period of at least 1 adds 65536 or more to the clock, never less than the threshold
        // voice_sample then subtracts, so the unsigned clock cannot wrap below 0.
        v.period = c.period < 1 ? 1 : c.period;
        v.period16 = static_cast<uint32_t>(v.period) << 16;
        v.lfsr = kLfsrSeed;
        v.clock = 0;
        v.lowpass = 0;
        v.tremolo.phase = 0x4000;
        v.tremolo.delay_left = v.tremolo.delay;
        v.tremolo_gain = kUnityGain;
        v.priority = c.priority;
        v.note_ticks = c.ticks;
        v.frequency_left = v.duty_left = v.period_left = 0;
        v.crossfade_left = 0;
        start_envelope(v, start, c.volume);
        return;
    }
    case CMD_CHANGE: {
        if (n >= kVoiceCount || !voices_[n].active) return;
        Voice& v = voices_[n];
        const bool tone = !v.noise && !v.sample;
        if ((c.flags & CHANGE_FREQUENCY) && tone) {
            const uint32_t target = increment_for(c.target_mHz);
            v.target_increment = target;
            if (c.ticks == 0) {
                v.increment = target;
                // With vibrato on, the next tick works out the effective increment from the new
                // pitch.
                if (v.vibrato.depth == 0) v.effective_increment = target;
                v.frequency_left = 0;
            } else {
                // The division truncates, so run_tick puts the exact target in place on the last
                // tick. The branch for 0 ticks also keeps zero out of the divisor.
                v.frequency_step = (static_cast<int64_t>(target) - static_cast<int64_t>(v.increment)) / c.ticks;
                v.frequency_left = c.ticks;
            }
        }
        // Replaces an envelope ramp under way without changing the envelope's stage, so when this
        // ramp ends, end_ramp moves on from that stage.
        if (c.flags & CHANGE_VOLUME) start_ramp(v, c.target_volume, c.ticks * samples_per_tick_);
        if ((c.flags & CHANGE_DUTY) && tone) {
            const uint8_t target = clamp_duty(c.target_duty);
            v.duty_target = target;
            if (c.ticks == 0) {
                v.base_duty = target;
                v.duty16 = static_cast<uint32_t>(target) << 16;
                v.duty_threshold = duty_threshold(target);
                v.duty_left = 0;
            } else {
                // In 16.16 steps a tick: from 20 to 50 percent over 10 ticks is 196608, or 3
                // points each.
                v.duty_step = static_cast<int32_t>((static_cast<int64_t>(target) * 65536 - v.duty16) / c.ticks);
                v.duty_left = c.ticks;
            }
        }
        if ((c.flags & CHANGE_PERIOD) && v.noise) {
            const uint16_t target = c.target_period < 1 ? 1 : c.target_period;
            v.period_target = target;
            if (c.ticks == 0) {
                v.period = target;
                v.period16 = static_cast<uint32_t>(target) << 16;
                v.period_left = 0;
            } else {
                v.period_step = static_cast<int32_t>((static_cast<int64_t>(target) * 65536 - v.period16) / c.ticks);
                v.period_left = c.ticks;
            }
        }
        return;
    }
    case CMD_SAMPLE: {
        // Samples play on voices 5 and up; unload_sample searches from the same number, so the two
        // have to change together. Priority is not asked: a new sample replaces whatever the voice
        // plays.
        if (n < 5 || n >= kVoiceCount || c.slot >= kSampleSlots || !slots_[c.slot].data) return;
        Voice& v = voices_[n];
        silence_voice(v);
        const uint64_t rate = c.rate ? c.rate : slots_[c.slot].rate;
        // Source samples per output sample in 16.16. A rate of 11025 at an output of 22050 gives
        // 32768, so each source sample is heard twice.
        const uint64_t step = (rate << 16) / rate_;
        v.active = 1;
        v.sample = 1;
        v.noise = 0;
        v.slot = c.slot;
        v.loop = c.loop ? 1 : 0;
        v.step = step > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<uint32_t>(step);
        v.position = 0;
        // Here a volume of 0 stands for full volume.
        start_ramp(v, c.volume ? c.volume : 255, 0);
        v.tremolo_gain = kUnityGain;
        return;
    }
    case CMD_STOP:
        if (n < kVoiceCount) stop_voice(voices_[n]);
        return;
    case CMD_STOP_ALL:
        for (Voice& v : voices_) silence_voice(v);
        return;
    case CMD_MASTER: master_ = c.volume; return;
    case CMD_RELEASE:
        if (n <= kNoiseVoice) voices_[n].release = c.ticks;
        return;
    case CMD_ENVELOPE:
        if (n > kNoiseVoice) return;
        // The command reuses general fields: ticks is the attack, target_period the decay, period
        // the release and volume the sustain. A note already in its attack or decay keeps the ramp
        // it has.
        voices_[n].attack = c.ticks;
        voices_[n].decay = c.target_period;
        voices_[n].release = c.period;
        voices_[n].sustain = c.volume;
        return;
    case CMD_VIBRATO:
    case CMD_PWM:
    case CMD_TREMOLO: {
        if (n > (c.type == CMD_TREMOLO ? kNoiseVoice : kToneVoices - 1)) return;
        Voice& v = voices_[n];
        Modulator& m = c.type == CMD_VIBRATO ? v.vibrato : c.type == CMD_PWM ? v.pwm : v.tremolo;
        m.depth = c.volume;
        m.rate = c.duty;
        m.delay = m.delay_left = c.ticks;
        m.step = modulator_step(c.duty);
        // run_tick passes over a modulator of depth 0, so the last modulated pulse width or gain
        // would stick unless the plain value is put back here.
        if (m.depth == 0) {
            if (c.type == CMD_VIBRATO) v.effective_increment = v.increment;
            else if (c.type == CMD_PWM) v.duty_threshold = duty_threshold(clamp_duty(v.base_duty));
            else v.tremolo_gain = kUnityGain;
        }
        return;
    }
    default: return;
    }
}

// Gives the voice's next value before volume, within about 16384 either way, and moves its
// position on. It may silence the voice, when a sample ends or its slot is empty, so render looks
// at active again afterwards.
int32_t AudioEngine::voice_sample(Voice& v) {
    int32_t x = 0;
    if (v.sample) {
        const SampleSlot& s = slots_[v.slot];
        if (!s.data) {
            silence_voice(v);
            return 0;
        }
        uint64_t index = v.position >> 16;
        if (index >= s.length) {
            if (!v.loop) {
                silence_voice(v);
                return 0;
            }
            // The remainder keeps the fraction, so a loop stays in pitch, and copes with a step
            // longer than the sample.
            v.position %= static_cast<uint64_t>(s.length) << 16;
            index = v.position >> 16;
        }
        x = s.data[index] * 128;
        v.position += v.step;
    } else if (v.noise) {
        // The register is clocked once every period / 22050 seconds: with period 3 that is every
        // third sample at 22050 and every sixth at 44100.
        if (v.clock < noise_threshold_) {
            v.lfsr = clock_lfsr(v.lfsr, v.noise_kind);
            v.clock += static_cast<uint32_t>(v.period) << 16;
        }
        v.clock -= noise_threshold_;
        x = (v.lfsr & 1) ? kFull : -kFull;
        if (v.noise_kind == NOISE_DARK) {
            // A simple low-pass: the output covers an eighth of the gap to x per sample, or a
            // sixteenth at 44100, so it sounds about as dark at both rates.
            v.lowpass += (x - v.lowpass) >> dark_shift_;
            x = v.lowpass;
        }
    } else {
        const uint32_t t = v.phase;
        const uint32_t dt = v.effective_increment;
        switch (v.waveform) {
        case WAVE_SQUARE:
            // The wave steps up at half a cycle and down at the wrap, so one correction is added
            // and the other subtracted. At t = 0 this gives -16384 + 16384 = 0, the middle of the
            // step. The unsigned subtraction wraps, which puts the upward step at phase 0 for
            // blep.
            x = clamp_full((t < kHalfCycle ? -kFull : kFull) + blep(t - kHalfCycle, dt) - blep(t, dt));
            break;
        case WAVE_TRIANGLE: {
            // Rises from 0 to 65535 and falls back. It has corners but no steps, so it takes no
            // correction.
            const int32_t u = t < kHalfCycle ? static_cast<int32_t>(t >> 15) : 65535 - static_cast<int32_t>((t >> 15) & 0xFFFF);
            x = (u - 32768) / 2;
            break;
        }
        case WAVE_SAW: x = clamp_full((static_cast<int32_t>(t >> 16) - 32768) / 2 - blep(t, dt)); break;
        case WAVE_PULSE:
            x = clamp_full((t < v.duty_threshold ? -kFull : kFull) + blep(t - v.duty_threshold, dt) - blep(t, dt));
            break;
        case WAVE_SINE: {
            // The top 9 bits choose the entry and the next 16 blend it with its neighbour; the
            // mask joins the last entry to the first. Halving brings the table down to the level
            // of the other waveforms.
            const uint32_t i = t >> 23;
            const int32_t f = static_cast<int32_t>((t >> 7) & 0xFFFF);
            const int32_t a = kTables.sine[i];
            const int32_t b = kTables.sine[(i + 1) & 511];
            x = (a + (((b - a) * f) >> 16)) / 2;
            break;
        }
        default: x = 0; break;
        }
        v.phase = t + dt;
    }
    return x;
}

void AudioEngine::render(int16_t* buffer, int count) {
    for (int i = 0; i < count; ++i) {
        int32_t mix = 0;
        for (Voice& v : voices_) {
            if (!v.active) continue;
            const int32_t x = voice_sample(v);
            if (!v.active) continue;
            if (v.ramp_left > 0) {
                v.ramp += v.ramp_step;
                if (--v.ramp_left == 0) {
                    v.volume = v.ramp_target;
                    v.ramp = v.ramp_target << 16;
                    end_ramp(v);
                } else {
                    const int32_t level = v.ramp >> 16;
                    v.volume = static_cast<uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
                }
            }
            const int64_t gain = v.sample ? kUnityGain : v.tremolo_gain;
            // Volume 255 and unity gain leave x as it is. The product needs 64 bits, since 16384 *
            // 255 * 65536 is far beyond 32.
            int32_t y = static_cast<int32_t>(static_cast<int64_t>(x) * v.volume * gain / (255LL * 65536));
            if (v.crossfade_left > 0) {
                const int32_t length = crossfade_length_;
                const int32_t h = v.crossfade_left;
                // Starts exactly at the old output, when h equals length, and is an even blend
                // halfway through. last_output is taken after volume and fade, so a further change
                // starts from what was heard.
                y = ((length - h) * y + h * v.crossfade_start) / length;
                --v.crossfade_left;
            }
            v.last_output = y;
            mix += y;
        }
        // At master 255 the mix is halved: one full voice reaches 8192, and four at full level in
        // step reach the limit, where the sample is clipped and counted.
        int32_t out = static_cast<int32_t>(static_cast<int64_t>(mix) * master_ / 510);
        if (out >= 32767) {
            out = 32767;
            ++clipped_;
        } else if (out <= -32767) {
            out = -32767;
            ++clipped_;
        }
        buffer[i] = static_cast<int16_t>(out);
        ++rendered_;
        // The counter lives across calls, so ticks keep their spacing whatever the buffer sizes
        // are.
        if (++tick_counter_ >= samples_per_tick_) {
            tick_counter_ = 0;
            run_tick();
        }
    }
}

// The slides run first and the modulators work on their results, so vibrato and pulse width swing
// around a moving pitch or duty without altering it. The note length is counted last.
void AudioEngine::run_tick() {
    for (int n = 0; n < kMusicVoices; ++n) {
        Voice& v = voices_[n];
        if (!v.active || v.sample) continue;
        const bool tone = !v.noise;
        if (v.frequency_left > 0) {
            if (--v.frequency_left == 0) {
                v.increment = v.target_increment;
            } else {
                int64_t next = static_cast<int64_t>(v.increment) + v.frequency_step;
                v.increment = static_cast<uint32_t>(next < 0 ? 0 : next > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : next);
            }
        }
        if (tone && v.vibrato.depth > 0 && modulator_tick(v.vibrato)) {
            // Depth 255 swings the pitch by 3900 / 65536, about 6 percent or close to a semitone,
            // either way.
            const int64_t swing = static_cast<int64_t>((static_cast<uint64_t>(v.increment) * (v.vibrato.depth * 3900 / 255)) >> 16);
            const int64_t next = static_cast<int64_t>(v.increment) + swing * sine_at(v.vibrato.phase) / 32768;
            v.effective_increment = static_cast<uint32_t>(next < 0 ? 0 : next > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : next);
        } else if (tone) {
            v.effective_increment = v.increment;
        }
        if (tone && v.duty_left > 0) {
            if (--v.duty_left == 0) {
                v.duty16 = static_cast<uint32_t>(v.duty_target) << 16;
            } else {
                const int64_t next = static_cast<int64_t>(v.duty16) + v.duty_step;
                v.duty16 = static_cast<uint32_t>(next < 0 ? 0 : next);
            }
            v.base_duty = clamp_duty(static_cast<int>(v.duty16 >> 16));
            v.duty_threshold = duty_threshold(v.base_duty);
        }
        if (tone && v.pwm.depth > 0 && v.waveform == WAVE_PULSE && modulator_tick(v.pwm)) {
            // Depth 255 swings the duty by up to 39 points: a base of 50 moves between 11 and 89.
            // clamp_duty holds the sum within 1 to 99.
            const int swing = sine_at(v.pwm.phase) * (v.pwm.depth * 40 / 255) / 32768;
            v.duty_threshold = duty_threshold(clamp_duty(v.base_duty + swing));
        }
        // Tremolo only lowers the gain. At the bottom of the sine, depth 255 brings it almost to 0
        // and depth 128 to about half.
        if (v.tremolo.depth > 0 && modulator_tick(v.tremolo))
            v.tremolo_gain = kUnityGain - (32768 - sine_at(v.tremolo.phase)) * v.tremolo.depth / 255;
        if (v.noise && v.period_left > 0) {
            if (--v.period_left == 0) {
                v.period16 = static_cast<uint32_t>(v.period_target) << 16;
            } else {
                const int64_t next = static_cast<int64_t>(v.period16) + v.period_step;
                v.period16 = static_cast<uint32_t>(next < 0 ? 0 : next);
            }
            const uint32_t p = v.period16 >> 16;
            v.period = static_cast<uint16_t>(p < 1 ? 1 : p);
        }
        // A note_ticks of 0 from the start means no time limit: the note sounds until it is
        // stopped or replaced.
        if (v.note_ticks > 0 && --v.note_ticks == 0) stop_voice(v);
        // Catches a release whose ramp was cut short by an immediate volume change; end_ramp runs
        // only when a ramp counts down, so the voice would otherwise stay active.
        if (v.active && v.envelope == ENV_RELEASE && v.ramp_left == 0) silence_voice(v);
    }
}

// Keeps the pointer without copying, so data has to stay valid until release is called for it, by
// an unload, a reload of the slot or reset. For a slot out of range nothing is taken over and
// release is not called.
void AudioEngine::load_sample(int slot, const int8_t* data, uint32_t length, uint32_t rate, void (*release)(const int8_t*)) {
    if (slot < 0 || slot >= kSampleSlots) return;
    unload_sample(slot);
    slots_[slot] = SampleSlot{data, length, rate, release};
}

bool AudioEngine::unload_sample(int slot) {
    if (slot < 0 || slot >= kSampleSlots) return false;
    SampleSlot& s = slots_[slot];
    const bool held = s.data != nullptr;
    // Voices playing the slot go silent before its data is released, since voice_sample reads
    // straight from it.
    for (int n = 5; n < kVoiceCount; ++n)
        if (voices_[n].active && voices_[n].sample && voices_[n].slot == slot) silence_voice(voices_[n]);
    if (s.data && s.release) s.release(s.data);
    s = SampleSlot{};
    return held;
}
