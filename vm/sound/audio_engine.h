// The synthesiser and the music player: seven voices (0-3 tone, 4 noise, 5-6
// samples) rendered into a mono 16-bit buffer, and one compiled tune that
// drives voices 0-4 between rendered chunks.
//
// No device and no VM objects here: the Sound module owns one engine, posts
// commands to it and takes SDL's audio-device lock around every call; tests
// and the benchmark render into their own buffers. Everything fill() reaches
// is integer arithmetic with no allocation, so it may run on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>

// One queued change of the engine; 32 bytes, the layout the queue copies.
struct AudioCommand {
    uint32_t rate;            // type 4: sample playback rate in Hz, 0 = the slot's
    uint32_t frequency_mHz;   // type 1
    uint32_t target_mHz;      // type 3 flag 1
    uint16_t period;          // type 2; release ticks (type 9)
    uint16_t target_period;   // type 3 flag 8; decay ticks (type 9)
    uint16_t ticks;           // duration, slide or fade time, release, attack, modulator delay
    uint8_t type;             // AudioCommandType
    uint8_t voice;
    uint8_t volume;           // types 1, 2; master (7); sustain (9); modulator depth (10-12)
    uint8_t target_volume;    // type 3 flag 2
    uint8_t waveform;         // type 1
    uint8_t noise_kind;       // type 2
    uint8_t slot;             // type 4
    uint8_t duty;             // type 1; modulator rate (10-12)
    uint8_t target_duty;      // type 3 flag 4
    uint8_t priority;         // types 1, 2
    uint8_t flags;            // type 3: ChangeFlag
    uint8_t loop;             // type 4
    uint8_t unused[2];
};
static_assert(sizeof(AudioCommand) == 32, "AudioCommand is copied as 32 bytes");

enum AudioCommandType : uint8_t {
    CMD_TONE = 1,
    CMD_NOISE = 2,
    CMD_CHANGE = 3,
    CMD_SAMPLE = 4,
    CMD_STOP = 5,
    CMD_STOP_ALL = 6,
    CMD_MASTER = 7,
    CMD_RELEASE = 8,
    CMD_ENVELOPE = 9,
    CMD_VIBRATO = 10,
    CMD_PWM = 11,
    CMD_TREMOLO = 12,
};

enum ChangeFlag : uint8_t {
    CHANGE_FREQUENCY = 1,
    CHANGE_VOLUME = 2,
    CHANGE_DUTY = 4,
    CHANGE_PERIOD = 8,
};

enum Waveform : uint8_t { WAVE_SQUARE = 0, WAVE_TRIANGLE = 1, WAVE_SAW = 2, WAVE_PULSE = 3, WAVE_SINE = 4 };
enum NoiseKind : uint8_t { NOISE_WHITE = 0, NOISE_PERIODIC = 1, NOISE_SHORT = 2, NOISE_DARK = 3 };
enum EnvelopeState : uint8_t { ENV_OFF = 0, ENV_ATTACK = 1, ENV_DECAY = 2, ENV_SUSTAIN = 3, ENV_RELEASE = 4 };

enum PostResult { POST_QUEUED = 0, POST_DROPPED = 1, POST_REFUSED = 2 };

constexpr int kVoiceCount = 7;
constexpr int kToneVoices = 4;
constexpr int kNoiseVoice = 4;
constexpr int kMusicVoices = 5;       // 0-4: the voices the music drives
constexpr int kSampleSlots = 32;
constexpr int kQueueSize = 128;
constexpr int kTicksPerSecond = 240;
constexpr uint16_t kMaxEngineTicks = 16383;
constexpr uint16_t kLfsrSeed = 0xACE1;
constexpr uint32_t kMaxMusicBytes = 65535;

// Milliseconds as engine ticks: ceil(ms * 240 / 1000), at most 16383.
uint16_t ms_to_ticks(uint64_t ms);
// 512 entries, round(32767 * sin(2 pi i / 512)).
extern const int16_t* const kSineTable;
// MIDI note n in milli-hertz, n = 0..127.
extern const uint32_t* const kNoteTable;

struct Modulator {
    uint8_t depth;
    uint8_t rate;
    uint16_t delay;
    uint16_t delay_left;
    uint16_t phase;
    uint16_t step;
};

struct Voice {
    uint8_t active, noise, sample;
    uint8_t waveform, noise_kind;

    uint32_t phase, increment, duty_threshold, effective_increment;

    uint16_t period;
    uint32_t clock;
    uint16_t lfsr;
    int32_t lowpass;

    uint8_t slot;
    uint64_t position;   // 16.16 samples
    uint32_t step;       // 16.16
    uint8_t loop;

    uint8_t volume;      // current level
    int32_t ramp;        // 16.16
    int32_t ramp_step;
    int32_t ramp_left;
    uint8_t ramp_target;
    uint8_t priority;
    uint8_t envelope;    // EnvelopeState
    uint16_t note_ticks;
    uint8_t note_volume; // the level the note was started at

    uint16_t attack, decay, release;
    uint8_t sustain;

    uint32_t target_increment;
    int64_t frequency_step;
    uint16_t frequency_left;
    uint32_t duty16;
    int32_t duty_step;
    uint8_t duty_target;
    uint16_t duty_left;
    uint8_t base_duty;
    uint32_t period16;
    int32_t period_step;
    uint16_t period_target;
    uint16_t period_left;

    Modulator vibrato, pwm, tremolo;
    int32_t tremolo_gain;  // 16.16, 1.0 = 0x10000

    int32_t last_output;
    int32_t crossfade_start;
    uint16_t crossfade_left;
};

struct SampleSlot {
    const int8_t* data;
    uint32_t length;
    uint32_t rate;
    void (*release)(const int8_t* data);
};

// Per channel of the tune: what its notes are played with.
struct MusicChannel {
    uint8_t waveform;
    uint8_t volume;
    uint8_t duty;
    int8_t transpose;
    uint8_t noise_kind;     // channel 4
    uint8_t decay_ticks;    // channel 4, music ticks
};

// Told of every event the player takes: the samples rendered so far, the
// event's offset in the stream and its code (0xC0 for the end of the stream).
typedef void (*MusicObserver)(void* user, uint32_t sample, uint32_t offset, uint8_t code);

class AudioEngine {
public:
    // 22050 or 44100; sets the derived constants. Reset after changing it.
    void set_rate(uint32_t rate);
    uint32_t rate() const { return rate_; }
    uint32_t samples_per_tick() const { return samples_per_tick_; }

    void reset();
    int post_command(const AudioCommand& command);
    void fill(int16_t* buffer, int count);
    void apply_command(const AudioCommand& command);
    void render(int16_t* buffer, int count);

    // The slot takes data (8-bit signed, length > 0); the previous data is
    // released and a voice playing the slot falls silent.
    void load_sample(int slot, const int8_t* data, uint32_t length, uint32_t rate, void (*release)(const int8_t*));
    // True when the slot held data.
    bool unload_sample(int slot);
    bool slot_loaded(int slot) const { return slot >= 0 && slot < kSampleSlots && slots_[slot].data != nullptr; }

    // Takes the resource when its header is sound (true), else leaves it with
    // the caller (false) and changes nothing.
    bool install_music(const uint8_t* data, uint32_t length, void (*release)(const uint8_t*));
    static bool music_header_ok(const uint8_t* data, uint32_t length);
    bool unload_music();
    bool music_loaded() const { return music_ != nullptr; }
    // loop: -1 keeps the file's flag.
    bool play_music(int loop);
    bool seek_music(uint64_t ms);
    void stop_music();
    void pause_music();
    void resume_music();
    void set_music_volume(uint8_t volume) { music_volume_ = volume; }
    bool music_playing() const { return playing_ && !paused_; }
    bool music_paused() const { return paused_; }
    void advance_music();
    void set_music_observer(MusicObserver observer, void* user) {
        observer_ = observer;
        observer_user_ = user;
    }

    // Everything the interpreter thread may also read (under the lock).
    const Voice& voice(int index) const { return voices_[index]; }
    bool voice_active(int index) const { return index >= 0 && index < kVoiceCount && voices_[index].active; }
    int queued() const { return count_; }
    uint32_t dropped() const { return dropped_; }
    uint32_t clipped() const { return clipped_; }
    uint32_t rendered() const { return rendered_; }
    uint8_t master_volume() const { return master_; }
    uint64_t music_wait() const { return wait_; }
    uint32_t music_samples_per_tick() const { return music_tick_samples_; }
    uint8_t music_volume() const { return music_volume_; }
    const MusicChannel& music_channel(int channel) const { return channels_[channel]; }

    // Silences every voice and stops the tune without releasing anything:
    // the device went away under the engine.
    void silence();

private:
    // Rendering
    int32_t voice_sample(Voice& v);
    void run_tick();
    void start_envelope(Voice& v, uint8_t start, uint8_t level);
    void end_ramp(Voice& v);
    void start_ramp(Voice& v, uint8_t target, uint32_t samples);
    void silence_voice(Voice& v);
    void stop_voice(Voice& v);
    uint32_t increment_for(uint32_t mHz) const;

    // Music
    void rewind_music();
    void halt_music(bool spare_effects);
    bool music_event(uint64_t* wait_set);
    void music_tone(int channel, uint8_t note);
    void music_noise(uint8_t period);
    void music_note_off(int channel);
    bool music_instrument(int channel, uint8_t index);
    void stop_music_voices(bool spare_effects);
    uint32_t music_ms_ticks(uint32_t music_ticks) const;

    uint32_t rate_ = 22050;
    uint32_t samples_per_tick_ = 92;
    uint32_t noise_threshold_ = 65536;
    int dark_shift_ = 3;
    uint16_t crossfade_length_ = 48;

    Voice voices_[kVoiceCount] = {};
    SampleSlot slots_[kSampleSlots] = {};
    AudioCommand queue_[kQueueSize] = {};
    int head_ = 0, tail_ = 0, count_ = 0;
    uint32_t dropped_ = 0, clipped_ = 0, rendered_ = 0;
    uint16_t tick_counter_ = 0;
    uint8_t master_ = 255;

    // The tune
    const uint8_t* music_ = nullptr;
    uint32_t music_length_ = 0;
    void (*music_release_)(const uint8_t*) = nullptr;
    uint32_t stream_start_ = 0;
    uint16_t loop_offset_ = 0;
    uint8_t instrument_count_ = 0;
    uint32_t instruments_ = 0;  // offset of the instrument table
    bool playing_ = false, paused_ = false, loop_ = false;
    uint32_t read_ = 0;
    uint8_t file_tick_ms_ = 1, file_volume_ = 255;
    bool file_loop_ = false;
    uint8_t tick_ms_ = 1;
    uint32_t music_tick_samples_ = 1;
    uint64_t wait_ = 0;
    uint8_t music_volume_ = 255;
    uint8_t durations_[16] = {};
    int8_t transpose_ = 0;
    MusicChannel channels_[kMusicVoices] = {};
    MusicObserver observer_ = nullptr;
    void* observer_user_ = nullptr;
};
