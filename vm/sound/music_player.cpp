// The music player: the compiled tune's header, its event stream and the
// commands its events turn into, applied at once to voices 0-4.
#include "sound/audio_engine.h"

namespace {

// Indexed by the low nibble of a note event. Entry 0 is no wait at all, so the next event falls on
// the same sample, which is how several channels start a note together.
constexpr uint8_t kDefaultDurations[16] = {0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48, 64};
// Bounds the events taken without a wait between them, so a loop or jump with no wait in it cannot
// hold the audio thread.
constexpr int kEventsPerAdvance = 64;
// Bounds a seek for the same reason: a looping tune whose waits add up to nothing would not reach
// its target.
constexpr int kSeekSteps = 200000;
// 14 bytes of sound and envelope settings, then three modulators of 4 bytes each.
constexpr int kInstrumentSize = 26;

uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32_at(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint8_t clamp_duty(uint8_t duty) { return duty < 1 ? 1 : duty > 99 ? 99 : duty; }

struct Header {
    uint32_t stream_start;
    uint16_t loop_offset;
    uint8_t instrument_count;
    uint32_t instruments;
    bool custom_durations;
};

// Walks the header in file order: flags, tick length, volume, optional loop offset, optional 15
// durations, instrument count, instrument records. What follows is the event stream. h may be
// partly filled when the result is false.
bool read_header(const uint8_t* data, uint32_t length, Header* h) {
    if (!data || length < 3 || length > kMaxMusicBytes) return false;
    const uint8_t flags = data[0];
    // The high nibble must be 1. Bit 0 announces a loop offset and bit 1 a duration table; bits 2
    // and 3 must be clear.
    if ((flags & 0xF0) != 0x10 || (flags & 0x0C) != 0) return false;
    if (data[1] == 0) return false;
    uint32_t p = 3;
    h->loop_offset = 0;
    if (flags & 1) {
        if (p + 2 > length) return false;
        h->loop_offset = u16_at(data + p);
        p += 2;
    }
    h->custom_durations = (flags & 2) != 0;
    if (flags & 2) {
        if (p + 15 > length) return false;
        // A zero here would make a second duration without a wait; index 0 is the one reserved for
        // that.
        for (uint32_t i = 0; i < 15; ++i)
            if (data[p + i] == 0) return false;
        p += 15;
    }
    if (p + 1 > length) return false;
    h->instrument_count = data[p++];
    if (h->instrument_count == 0) return false;
    h->instruments = p;
    p += kInstrumentSize * h->instrument_count;
    if (p >= length) return false;  // the stream needs a byte
    h->stream_start = p;
    // The loop offset counts from the start of the stream and must land on a byte of it. The
    // subtraction cannot wrap, since p < length was settled just above.
    if ((flags & 1) && h->loop_offset >= length - p) return false;
    return true;
}

}  // namespace

bool AudioEngine::music_header_ok(const uint8_t* data, uint32_t length) {
    Header h;
    return read_header(data, length, &h);
}

bool AudioEngine::install_music(const uint8_t* data, uint32_t length, void (*release)(const uint8_t*)) {
    Header h;
    // Checked before any member changes, so a refused resource leaves the current tune playing.
    if (!read_header(data, length, &h)) return false;
    if (music_) {
        // Stopped before its data is released, so the player holds no position in freed bytes.
        stop_music();
        if (music_release_) music_release_(music_);
    }
    music_ = data;
    music_length_ = length;
    music_release_ = release;
    stream_start_ = h.stream_start;
    loop_offset_ = h.loop_offset;
    instrument_count_ = h.instrument_count;
    instruments_ = h.instruments;
    file_loop_ = (data[0] & 1) != 0;
    file_tick_ms_ = data[1];
    file_volume_ = data[2];
    for (int i = 0; i < 16; ++i) durations_[i] = kDefaultDurations[i];
    // The file's table replaces entries 1 to 15 and entry 0 stays 0. It begins at byte 3, or at
    // byte 5 when a loop offset precedes it.
    if (h.custom_durations)
        for (int i = 0; i < 15; ++i) durations_[i + 1] = data[3 + ((data[0] & 1) ? 2 : 0) + i];
    playing_ = paused_ = false;
    rewind_music();
    return true;
}

bool AudioEngine::unload_music() {
    if (!music_) return false;
    stop_music();
    if (music_release_) music_release_(music_);
    music_ = nullptr;
    music_length_ = 0;
    music_release_ = nullptr;
    return true;
}

// Puts the player back to the file's own settings at the first event. It stops no voice and leaves
// playing_ and paused_ alone. It also resets loop_, so a caller with its own loop choice must set
// it afterwards.
void AudioEngine::rewind_music() {
    read_ = stream_start_;
    wait_ = 0;
    music_volume_ = file_volume_;
    loop_ = file_loop_;
    tick_ms_ = file_tick_ms_;
    // Samples per music tick, rounded to nearest: 10 ms at 22050 Hz is (220500 + 500) / 1000 =
    // 221.
    const uint32_t spt = (tick_ms_ * rate_ + 500) / 1000;
    music_tick_samples_ = spt < 1 ? 1 : spt;
    transpose_ = 0;
    for (MusicChannel& c : channels_) c = MusicChannel{WAVE_SQUARE, 255, 50, 0, NOISE_WHITE, 0};
    // Instruments store envelopes and modulators in the voices themselves, so these would
    // otherwise carry over into the next run of the tune.
    for (int n = 0; n < kMusicVoices; ++n) {
        Voice& v = voices_[n];
        v.attack = v.decay = v.release = 0;
        v.sustain = 0;
        v.vibrato = v.pwm = v.tremolo = Modulator{};
        v.tremolo_gain = 0x10000;
        // Drops the last vibrato offset; clearing the modulator alone would leave the pitch bent.
        v.effective_increment = v.increment;
    }
}

void AudioEngine::stop_music_voices(bool spare_effects) {
    for (int n = 0; n < kMusicVoices; ++n) {
        // The music's own notes carry priority 0, so an active voice above that is a sound effect.
        if (spare_effects && voices_[n].active && voices_[n].priority > 0) continue;
        stop_voice(voices_[n]);
    }
}

// spare_effects: a malformed event, a runaway of events or a jump out of the
// tune stops it without cutting the sound effects; the stream's end and
// stopMusic stop every voice of the music's channels.
void AudioEngine::halt_music(bool spare_effects) {
    // read_ stays where it was, but resume_music acts only while playing_ is set, so a halted tune
    // has to be started by play_music or seek_music.
    playing_ = paused_ = false;
    wait_ = 0;
    stop_music_voices(spare_effects);
}

bool AudioEngine::play_music(int loop) {
    if (!music_) return false;
    stop_music_voices(false);
    rewind_music();
    playing_ = true;
    paused_ = false;
    loop_ = loop < 0 ? file_loop_ : loop != 0;
    return true;
}

void AudioEngine::stop_music() { halt_music(false); }

// Keeps playing_, read_ and wait_, so resuming continues in the middle of a wait. Notes cut here
// are not struck again; a channel sounds from its next note.
void AudioEngine::pause_music() {
    if (!playing_) return;
    paused_ = true;
    stop_music_voices(true);
}

void AudioEngine::resume_music() {
    if (playing_) paused_ = false;
}

uint32_t AudioEngine::music_ms_ticks(uint32_t music_ticks) const {
    // Rounded up, so a short slide is not lost: one tick of 10 ms is 2.4 engine ticks and gives 3.
    // The callers pass a byte, so the largest result is 15606.
    const uint64_t ticks = (static_cast<uint64_t>(tick_ms_) * music_ticks * kTicksPerSecond + 999) / 1000;
    return ticks > 65535 ? 65535 : static_cast<uint32_t>(ticks);
}

void AudioEngine::music_note_off(int channel) {
    const Voice& v = voices_[channel];
    if (v.active && v.priority > 0) return;
    stop_voice(voices_[channel]);
}

void AudioEngine::music_tone(int channel, uint8_t note) {
    // Note 60 with channel transpose 12 and tune transpose -5 plays table entry 67. Note 0 is a
    // rest whatever the transpose, and a sum outside the table is treated as a rest rather than
    // clamped.
    const int index = channels_[channel].transpose + transpose_ + note;
    if (note == 0 || index < 0 || index > 127) {
        music_note_off(channel);
        return;
    }
    const MusicChannel& ch = channels_[channel];
    // The zeroed priority marks the note as music, which the checks for sound effects rely on.
    AudioCommand c{};
    c.type = CMD_TONE;
    c.voice = static_cast<uint8_t>(channel);
    c.frequency_mHz = kNoteTable[index];
    c.waveform = ch.waveform;
    c.volume = static_cast<uint8_t>(ch.volume * music_volume_ / 255);
    c.duty = ch.waveform == WAVE_PULSE ? ch.duty : 50;
    apply_command(c);
}

void AudioEngine::music_noise(uint8_t period) {
    if (period == 0) {
        music_note_off(kNoiseVoice);
        return;
    }
    const MusicChannel& ch = channels_[kNoiseVoice];
    const Voice& v = voices_[kNoiseVoice];
    // Read before the note is applied, because v refers to the live voice. Without it the fade
    // below would act on a sound effect holding the voice.
    const bool taken = !(v.active && v.priority > 0);
    // An instrument envelope shapes the hit by itself; the channel's plain decay is used when
    // there is none.
    const bool enveloped = v.attack > 0 || v.decay > 0 || v.release > 0;
    AudioCommand c{};
    c.type = CMD_NOISE;
    c.voice = kNoiseVoice;
    c.period = period;
    c.noise_kind = ch.noise_kind;
    c.volume = static_cast<uint8_t>(ch.volume * music_volume_ / 255);
    // 20 decay ticks of 10 ms are 200 ms, which is 48 engine ticks.
    if (!enveloped) c.ticks = ms_to_ticks(static_cast<uint64_t>(ch.decay_ticks) * tick_ms_);
    apply_command(c);
    // Fades the hit to silence over exactly its own duration. With no decay set, no fade is sent.
    if (!enveloped && c.ticks > 0 && taken) {
        AudioCommand fade{};
        fade.type = CMD_CHANGE;
        fade.voice = kNoiseVoice;
        fade.flags = CHANGE_VOLUME;
        fade.target_volume = 0;
        fade.ticks = c.ticks;
        apply_command(fade);
    }
}

// Copies one record into the channel settings and the voice's envelope and modulators. False for
// an index past the table or a noise record on a tone channel, or the reverse; the tune then stops
// as malformed.
bool AudioEngine::music_instrument(int channel, uint8_t index) {
    if (index >= instrument_count_) return false;
    const uint8_t* in = music_ + instruments_ + kInstrumentSize * index;
    const bool noise = (in[1] & 1) != 0;
    if (noise != (channel == kNoiseVoice)) return false;
    MusicChannel& ch = channels_[channel];
    ch.volume = in[3];
    if (noise) {
        ch.noise_kind = in[5] & 3;
        ch.decay_ticks = in[6];
    } else {
        ch.waveform = in[2] & 7;
        ch.duty = clamp_duty(in[4]);
    }
    AudioCommand c{};
    c.voice = static_cast<uint8_t>(channel);
    c.type = CMD_ENVELOPE;
    c.ticks = ms_to_ticks(u16_at(in + 7));
    c.target_period = ms_to_ticks(u16_at(in + 9));
    c.volume = in[11];
    c.period = ms_to_ticks(u16_at(in + 12));
    apply_command(c);
    const uint8_t types[3] = {CMD_VIBRATO, CMD_PWM, CMD_TREMOLO};
    // A noise voice takes only the tremolo, the third modulator at bytes 22 to 25.
    for (int m = noise ? 2 : 0; m < 3; ++m) {
        const uint8_t* p = in + 14 + 4 * m;
        c = AudioCommand{};
        c.voice = static_cast<uint8_t>(channel);
        c.type = types[m];
        c.volume = p[0];
        c.duty = p[1];
        c.ticks = ms_to_ticks(u16_at(p + 2));
        apply_command(c);
    }
    return true;
}

// Takes one event. False when it was malformed (the caller stops the tune).
bool AudioEngine::music_event(uint64_t* wait_set) {
    const uint8_t* d = music_;
    const uint32_t end = music_length_;
    const uint32_t at = read_;
    // Running off the end counts as the end of the stream, so a tune without a closing event still
    // loops or stops normally.
    const uint8_t code = at < end ? d[read_++] : 0xC0;
    if (observer_) observer_(observer_user_, rendered_, at - stream_start_, code);
    // Operands past the end of the resource make the event malformed.
    auto need = [&](uint32_t count) { return read_ + count <= end; };
    *wait_set = 0;

    // Notes: the high nibble picks the voice, the low nibble the duration. 0x25 plays its operand
    // on voice 2 and waits durations_[5]. Codes 0x50 to 0x7F consume the operand and wait, but
    // sound nothing.
    if (code < 0x80) {
        if (!need(1)) return false;
        const uint8_t operand = d[read_++];
        if (code < 0x40) music_tone(code >> 4, operand);
        else if (code < 0x50) music_noise(operand);
        *wait_set = static_cast<uint64_t>(durations_[code & 0x0F]) * music_tick_samples_;
        return true;
    }
    if (code == 0x80) {
        uint64_t count = 0;
        // A long wait, 7 bits per byte with the lowest first, in at most 5 bytes: 0x90 0x03 is 16
        // + 3 * 128 = 400 ticks.
        for (int i = 0;; ++i) {
            if (i == 5 || !need(1)) return false;
            const uint8_t b = d[read_++];
            count |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        *wait_set = count * music_tick_samples_;
        return true;
    }
    if (code < 0xC0) {
        *wait_set = static_cast<uint64_t>(code & 0x3F) * music_tick_samples_;
        return true;
    }
    switch (code) {
    case 0xC0:
        // No wait is set here, so the event at the loop point is taken in the same pass.
        if (loop_) {
            read_ = stream_start_ + loop_offset_;
        } else {
            halt_music(false);
        }
        return true;
    case 0xC1:
        if (!need(1)) return false;
        music_volume_ = d[read_++];
        return true;
    // Waits are held in samples, so the new tick length counts from the next wait on.
    case 0xC2: {
        if (!need(1) || d[read_] == 0) return false;
        tick_ms_ = d[read_++];
        const uint32_t spt = (tick_ms_ * rate_ + 500) / 1000;
        music_tick_samples_ = spt < 1 ? 1 : spt;
        return true;
    }
    case 0xC3: {
        if (!need(2)) return false;
        const uint32_t target = stream_start_ + u16_at(d + read_);
        read_ += 2;
        // A jump past the end stops the tune here and still returns true, as the halt is already
        // done.
        if (target >= end) {
            halt_music(true);
            return true;
        }
        read_ = target;
        return true;
    }
    case 0xC4: stop_music_voices(true); return true;
    case 0xC5:
        if (!need(1)) return false;
        transpose_ = static_cast<int8_t>(d[read_++]);
        return true;
    default: break;
    }
    if (code < 0xE0) return false;

    const uint8_t op = code;
    // Codes from 0xE0 up carry a channel number, 0 to 4, before their other operands.
    if (!need(1) || d[read_] > 4) return false;
    const int channel = d[read_++];
    const bool noise = channel == kNoiseVoice;
    MusicChannel& ch = channels_[channel];
    Voice& v = voices_[channel];
    const bool ours = v.active && v.priority == 0;  // sounding, and not an effect
    switch (op) {
    case 0xE1:
        if (!need(1)) return false;
        ch.volume = d[read_++];
        // A sounding tone follows at once; noise takes the new volume with its next hit, which
        // leaves a running decay fade alone.
        if (ours && !noise) {
            v.volume = static_cast<uint8_t>(ch.volume * music_volume_ / 255);
            // Level and 16.16 ramp must agree, and the running ramp is cancelled. Attack and decay
            // move on to sustain, since they would otherwise pull the level away from the new
            // value.
            v.ramp = v.volume << 16;
            v.ramp_left = 0;
            if (v.envelope == ENV_ATTACK || v.envelope == ENV_DECAY) v.envelope = ENV_SUSTAIN;
        }
        return true;
    case 0xE2:
        if (!need(1)) return false;
        ch.duty = clamp_duty(d[read_++]);
        if (ours && !noise) {
            AudioCommand c{};
            c.type = CMD_CHANGE;
            c.voice = static_cast<uint8_t>(channel);
            c.flags = CHANGE_DUTY;
            c.target_duty = ch.duty;
            apply_command(c);
        }
        return true;
    case 0xE3: music_note_off(channel); return true;
    case 0xE4:
        if (!need(1)) return false;
        ch.transpose = static_cast<int8_t>(d[read_++]);
        return true;
    case 0xE5:
        if (!noise || !need(1)) return false;
        ch.noise_kind = d[read_++] & 3;
        return true;
    case 0xE6:
        if (!noise || !need(1)) return false;
        ch.decay_ticks = d[read_++];
        return true;
    case 0xE7:
    case 0xE8: {
        // 0xE7 slides to the new period over a number of music ticks; 0xE8 has no time operand and
        // leaves ticks at 0.
        const uint32_t size = op == 0xE7 ? 2 : 1;
        if (!noise || !need(size) || d[read_] == 0) return false;
        AudioCommand c{};
        c.type = CMD_CHANGE;
        c.voice = kNoiseVoice;
        c.flags = CHANGE_PERIOD;
        c.target_period = d[read_];
        if (op == 0xE7) c.ticks = static_cast<uint16_t>(music_ms_ticks(d[read_ + 1]));
        // The operands are consumed even when the voice is silent or taken by an effect, so the
        // stream stays in step.
        read_ += size;
        if (ours) apply_command(c);
        return true;
    }
    case 0xE9: {
        // Four bytes of target in milli-hertz, low byte first, then the slide time in music ticks:
        // C0 B6 06 00 is 440000, or 440 Hz.
        if (noise || !need(5) || u32_at(d + read_) == 0) return false;
        AudioCommand c{};
        c.type = CMD_CHANGE;
        c.voice = static_cast<uint8_t>(channel);
        c.flags = CHANGE_FREQUENCY;
        c.target_mHz = u32_at(d + read_);
        c.ticks = static_cast<uint16_t>(music_ms_ticks(d[read_ + 4]));
        read_ += 5;
        if (ours) apply_command(c);
        return true;
    }
    case 0xEC:
        if (!need(1)) return false;
        return music_instrument(channel, d[read_++]);
    default: return false;
    }
}

// Takes events until one sets a wait, leaving in wait_ the samples to pass before the next.
// Calling it with a wait still pending does nothing.
void AudioEngine::advance_music() {
    if (!music_ || !playing_ || paused_) return;
    for (int taken = 0; playing_ && wait_ == 0; ++taken) {
        if (taken == kEventsPerAdvance) {
            halt_music(true);
            return;
        }
        uint64_t wait = 0;
        if (!music_event(&wait)) {
            halt_music(true);
            return;
        }
        // An event may have halted the tune, and a stopped tune keeps wait_ at 0.
        if (playing_) wait_ = wait;
    }
}

// Replays the events from the start without rendering, so tempo, volumes, transposes and
// instruments are what they would be at that time. Returns true even when the tune ends before the
// target; it is then stopped.
bool AudioEngine::seek_music(uint64_t ms) {
    if (!music_) return false;
    const bool was_playing = playing_, was_paused = paused_, loop = loop_;
    for (int n = 0; n < kMusicVoices; ++n) silence_voice(voices_[n]);
    rewind_music();
    // The rewind restored the file's flag; this keeps the choice made by play_music.
    loop_ = loop;
    playing_ = true;
    paused_ = false;
    // Keeps ms * rate_ within 64 bits.
    if (ms > 1000000000000ULL) ms = 1000000000000ULL;
    const uint64_t target = ms * rate_ / 1000;
    uint64_t sum = 0;
    for (int steps = 0; playing_ && sum < target && steps < kSeekSteps;) {
        if (wait_ == 0) {
            uint64_t wait = 0;
            ++steps;
            if (!music_event(&wait)) {
                halt_music(true);
                break;
            }
            if (playing_) wait_ = wait;
            continue;
        }
        // The target falls inside this wait, so the rest of it remains: with target 33075, sum
        // 33000 and a wait of 200, 125 samples are left. A wait ending exactly on the target is
        // used up, and the events there are taken by the next advance.
        if (sum + wait_ > target) {
            wait_ -= target - sum;
            break;
        }
        sum += wait_;
        wait_ = 0;
    }
    // Notes started by the replay would otherwise all sound at once from their beginning.
    for (int n = 0; n < kMusicVoices; ++n) silence_voice(voices_[n]);
    // A tune that was stopped or paused ends up paused at the new position, ready for
    // resume_music.
    if (playing_) paused_ = was_paused || !was_playing;
    return true;
}
