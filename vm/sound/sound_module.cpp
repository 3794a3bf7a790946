// The Sound module: the program's side of the engine, over SDL's audio device.
//
// Natives post commands to the engine's queue, or change its samples and its
// tune directly, always under SDL's audio-device lock while the device is
// open (the audio thread holds that lock through each callback). Misuse is
// returned as an error value, never raised.
#include "sound/sound_subsystem.h"

#include "core/error.h"
#include "core/native.h"
#include "core/vm.h"
#include "platform/regular_file.h"
#include "natives/bytes_module.h"
#include "natives/storage_units.h"
#include "sound/audio_engine.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// State shared by every native and, through the engine, by SDL's audio thread. The code keeps
// ready false only while no device is open, so the engine is reset to a usable state before a
// callback can reach it. A device of 0 means none.
struct SoundState {
    uint32_t rate = 22050;
    bool ready = false;
    // SDL's device ids start above 0, so 0 can stand for "no device" both here and in EngineLock.
    SDL_AudioDeviceID device = 0;
    bool open = false;
    // Stays true once set, so that opening and closing the device repeatedly registers the exit
    // handler a single time.
    bool exit_hook = false;
    AudioEngine engine;
};
SoundState g;

// SDL gives the length in bytes, while the engine counts 16-bit samples. One channel is requested,
// so a block of 512 samples arrives as 1024 bytes and becomes fill(stream, 512). SDL already holds
// the device lock here, so fill can read what the natives changed under EngineLock.
void audio_callback(void* user, Uint8* stream, int length) {
    static_cast<AudioEngine*>(user)->fill(reinterpret_cast<int16_t*>(stream), length / 2);
}

// SDL_Quit (Display.close) or a lost device takes the device away without
// telling us: its notes and the tune are gone with it.
void notice_lost_device() {
    if (!g.open) return;
    // The order of the tests matters: once the audio subsystem has been shut down the id means
    // nothing, so its status is asked for only while the subsystem is up. SDL reports a dead or
    // unknown device as stopped, whereas a paused one still counts as present.
    if (SDL_WasInit(SDL_INIT_AUDIO) && SDL_GetAudioDeviceStatus(g.device) != SDL_AUDIO_STOPPED) return;
    g.open = false;
    g.device = 0;
    // Runs after open is cleared and without a lock, since no callback is left to compete with it.
    // Only what was sounding is dropped here; ready keeps its value, so the next native does not
    // reset the engine on this account.
    g.engine.silence();
}

// SDL_CloseAudioDevice returns only once the callback can no longer run, which is why callers may
// reset the engine straight afterwards without a lock. Calling this with nothing open does
// nothing, so sound_close, the subsystem hooks and the exit handler can all call it in any order.
void close_device() {
    notice_lost_device();
    if (!g.open) return;
    SDL_PauseAudioDevice(g.device, 1);
    SDL_CloseAudioDevice(g.device);
    g.open = false;
    g.device = 0;
}

// Registered from sound_init, after g has been constructed, so it runs before g is destroyed and
// the audio thread never sees a destroyed engine. If SDL was already shut down by then,
// notice_lost_device clears the state and no SDL call is made on the old id.
void close_at_exit() { close_device(); }

// Every native but init and close: the engine made ready and the device's
// lock held while it lives.
class EngineLock {
public:
    // A lost device must be noticed first, or the lock would be taken on a stale id. The id is
    // copied into device_ so the destructor unlocks exactly what was locked; with no device it
    // stays 0 and both ends skip SDL. Natives therefore work without a device too, changing the
    // engine directly.
    EngineLock() {
        notice_lost_device();
        device_ = g.open ? g.device : 0;
        if (device_) SDL_LockAudioDevice(device_);
        // Reached after a close or a change of rate, and on first use when the program has not
        // called init.
        if (!g.ready) {
            g.engine.reset();
            g.ready = true;
        }
    }
    ~EngineLock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    // A copy would unlock the same device a second time when destroyed.
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

private:
    SDL_AudioDeviceID device_ = 0;
};

// Arguments: slots[1..argc], truncated toward zero; false when one is not a number.
bool read_numbers(int argc, const Value* slots, double* out) {
    // Slot 0 is skipped: the arguments start at slots[1], so out[0] receives the first of them.
    // The caller supplies room for argc numbers and checks argc beforehand. On false, out may be
    // partly filled.
    for (int i = 0; i < argc; ++i) {
        if (!is_number(slots[i + 1])) return false;
        out[i] = std::trunc(as_number(slots[i + 1]));
    }
    return true;
}

// NaN fails both comparisons, so it counts as outside every interval and never reaches the integer
// casts that follow the check.
bool within(double x, double lo, double hi) { return x >= lo && x <= hi; }
// Volumes are clamped to 0..255; NaN is no volume at all.
bool clamp_volume(double* x) {
    // NaN would slip through both comparisons below unchanged, and converting it to an integer is
    // undefined. Infinities are fine: they clamp to 0 or 255, just as -10 becomes 0 and 300
    // becomes 255.
    if (std::isnan(*x)) return false;
    *x = *x < 0 ? 0 : *x > 255 ? 255 : *x;
    return true;
}
// Callers pass milliseconds already limited by kMs to 0..65535, so the cast cannot overflow or see
// a negative value.
uint16_t ticks_of(double ms) { return ms_to_ticks(static_cast<uint64_t>(ms)); }
// Rounds instead of truncating, so binary fractions do not lose a unit: 440.5 Hz becomes 440500.
// The largest frequency let through, 65535 Hz, gives 65535000, well inside 32 bits.
uint32_t mHz_of(double hz) { return static_cast<uint32_t>(std::nearbyint(hz * 1000.0)); }

const Value kArgCount = make_error(ERR_INVALID_ARG_NUMBER);
const Value kType = make_error(ERR_TYPE_MISMATCH);
const Value kRange = make_error(ERR_INVALID_VALUE);

// A boolean or an integer, non-zero meaning true.
bool flag_of(Value v, bool* out) {
    if (is_bool(v)) *out = as_bool(v);
    else if (is_int(v)) *out = as_int(v) != 0;
    else return false;
    return true;
}

// Can be called repeatedly: an open device gives true at once, and a failure gives false with open
// still unset, so the program may try again later. The engine is made ready before the device is
// opened, because callbacks may start as soon as it is unpaused.
Value sound_init(int argc, Value*) {
    if (argc != 0) return kArgCount;
    notice_lost_device();
    if (!g.ready) {
        g.engine.reset();
        g.ready = true;
    }
    if (g.open) return TRUE_VAL;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE_VAL;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = static_cast<int>(g.rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audio_callback;
    want.userdata = &g.engine;
    // Allowing no changes (the last 0) makes SDL convert to the hardware's format itself, so the
    // callback can rely on 16-bit mono at g.rate and have needs no inspection.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return FALSE_VAL;
    g.device = device;
    g.open = true;
    // SDL opens devices paused; this is what starts the callbacks.
    SDL_PauseAudioDevice(device, 0);
    if (!g.exit_hook) {
        std::atexit(close_at_exit);
        g.exit_hook = true;
    }
    return TRUE_VAL;
}

// The device goes first, so no callback is reading the engine while reset clears it. True is
// returned even when nothing was open.
Value sound_close(int argc, Value*) {
    if (argc != 0) return kArgCount;
    close_device();
    g.engine.reset();
    g.ready = false;
    return TRUE_VAL;
}

// The natives that check their numbers and post one command. Each argument
// has a rule; what passes is handed to the native's builder as numbers
// (truncated toward zero, frequencies kept to the milli-hertz, clamped
// volumes clamped).
enum class Rule : uint8_t {
    Range,   // lo <= x <= hi
    Clamp,   // a volume: clamped to 0..255
    Above,   // lo < x <= hi
    Inside,  // lo < x < hi
    Hertz,   // 0 < x <= 65535, fraction kept
};

// For Clamp, the bounds are not consulted: clamp_volume has 0 and 255 built in.
struct ArgRule {
    Rule rule;
    double lo, hi;
};

// One row describes a whole native: how many arguments it takes, the rule for each by position,
// and how checked numbers become a command. A new native needs a row, a define_native line and at
// most six arguments, the size of both args and the array in posted_native.
struct PostedNative {
    int min_args, max_args;
    ArgRule args[6];
    // Receives all six numbers, with 0 for arguments the program left out, and a zeroed command,
    // so it sets only the fields its command type uses.
    void (*build)(const double* n, AudioCommand* c);
};

// The voice ranges differ by what a voice can do: changes of frequency or duty accept 0..3, volume
// shapes such as fade and tremolo also accept 4, and stop and setVolume reach 5 and 6, the voices
// playSample uses.
constexpr ArgRule kVoice03 = {Rule::Range, 0, 3};
constexpr ArgRule kVoice04 = {Rule::Range, 0, 4};
constexpr ArgRule kVoice06 = {Rule::Range, 0, 6};
constexpr ArgRule kMs = {Rule::Range, 0, 65535};
constexpr ArgRule kByte = {Rule::Range, 0, 255};
constexpr ArgRule kVolume = {Rule::Clamp, 0, 255};
constexpr ArgRule kHertz = {Rule::Hertz, 0, 65535};
// Truncation comes before the check, so the whole percentages 1..99 pass: 99.9 is taken as 99,
// while 0.9 becomes 0 and is refused.
constexpr ArgRule kDuty = {Rule::Inside, 0, 100};
constexpr ArgRule kPeriod = {Rule::Above, 0, 65535};

// Takes a pointer because Clamp rewrites the number; the other rules only test it. NaN fails every
// rule.
bool passes(const ArgRule& r, double* x) {
    switch (r.rule) {
    case Rule::Range: return *x >= r.lo && *x <= r.hi;
    case Rule::Clamp: return clamp_volume(x);
    case Rule::Above:
    case Rule::Hertz: return *x > r.lo && *x <= r.hi;
    case Rule::Inside: return *x > r.lo && *x < r.hi;
    }
    return false;
}

// Each table row passed as the template argument yields its own plain function, which is what
// define_native needs, since a native gets no other way to find its row. The command is posted
// under the lock, and the result is false when the engine does not queue it.
template <const PostedNative& native>
Value posted_native(int argc, Value* args) {
    EngineLock lock;
    if (argc < native.min_args || argc > native.max_args) return kArgCount;
    // Zeros stand in for omitted optional arguments. tone(0, 440, 200) leaves {0, 440, 200, 0, 0,
    // 0}: waveform 0 (SQUARE), a time of 0 and priority 0.
    double n[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < argc; ++i) {
        if (!is_number(args[i + 1])) return kType;
        n[i] = native.args[i].rule == Rule::Hertz ? as_number(args[i + 1]) : std::trunc(as_number(args[i + 1]));
    }
    // A second pass, so a wrong type anywhere is reported ahead of a bad value: a voice of 9
    // followed by a string gives the type error. Nothing is posted unless all arguments pass.
    for (int i = 0; i < argc; ++i)
        if (!passes(native.args[i], &n[i])) return kRange;
    AudioCommand c{};
    native.build(n, &c);
    return make_bool(g.engine.post_command(c) == POST_QUEUED);
}

// The rules have already bounded x; converting a double outside the target's range would be
// undefined, so a new row must limit its numbers before using these.
uint8_t u8(double x) { return static_cast<uint8_t>(x); }
uint16_t u16(double x) { return static_cast<uint16_t>(x); }

// Shared by tone and pulse, whose first three arguments are the same; they differ from n[3] on.
void note_fields(const double* n, AudioCommand* c) {
    c->type = CMD_TONE;
    c->voice = u8(n[0]);
    c->frequency_mHz = mHz_of(n[1]);
    c->volume = u8(n[2]);
}

constexpr PostedNative kTone = {3, 6, {kVoice03, kHertz, kVolume, {Rule::Range, 0, 4}, kMs, kByte},
                                [](const double* n, AudioCommand* c) {
                                    note_fields(n, c);
                                    c->waveform = u8(n[3]);
                                    c->duty = 50;
                                    c->ticks = ticks_of(n[4]);
                                    c->priority = u8(n[5]);
                                }};
constexpr PostedNative kPulse = {4, 6, {kVoice03, kHertz, kVolume, kDuty, kMs, kByte},
                                 [](const double* n, AudioCommand* c) {
                                     note_fields(n, c);
                                     c->waveform = WAVE_PULSE;
                                     c->duty = u8(n[3]);
                                     c->ticks = ticks_of(n[4]);
                                     c->priority = u8(n[5]);
                                 }};
constexpr PostedNative kNoise = {2, 5, {kVolume, kPeriod, {Rule::Range, 0, 3}, kMs, kByte},
                                 [](const double* n, AudioCommand* c) {
                                     c->type = CMD_NOISE;
                                     c->voice = kNoiseVoice;
                                     c->volume = u8(n[0]);
                                     c->period = u16(n[1]);
                                     c->noise_kind = u8(n[2]);
                                     c->ticks = ticks_of(n[3]);
                                     c->priority = u8(n[4]);
                                 }};
// Uses the same command type as setVolume, which leaves ticks at 0, while here the third argument
// supplies the time.
constexpr PostedNative kFade = {3, 3, {kVoice04, kByte, kMs}, [](const double* n, AudioCommand* c) {
                                    c->type = CMD_CHANGE;
                                    c->voice = u8(n[0]);
                                    c->flags = CHANGE_VOLUME;
                                    c->target_volume = u8(n[1]);
                                    c->ticks = ticks_of(n[2]);
                                }};
constexpr PostedNative kSetRelease = {2, 2, {kVoice04, kMs}, [](const double* n, AudioCommand* c) {
                                          c->type = CMD_RELEASE;
                                          c->voice = u8(n[0]);
                                          c->ticks = ticks_of(n[1]);
                                      }};
// The envelope borrows general fields: target_period and period carry times in ticks here, not
// noise periods, and volume carries the fourth argument, a level in 0..255.
constexpr PostedNative kEnvelope = {5, 5, {kVoice04, kMs, kMs, kByte, kMs}, [](const double* n, AudioCommand* c) {
                                        c->type = CMD_ENVELOPE;
                                        c->voice = u8(n[0]);
                                        c->ticks = ticks_of(n[1]);
                                        c->target_period = ticks_of(n[2]);
                                        c->volume = u8(n[3]);
                                        c->period = ticks_of(n[4]);
                                    }};

// Vibrato, pwm and tremolo share one layout and differ only in type and accepted voices. The
// second and third arguments travel in volume and duty, so duty may be 0..255 here, not a
// percentage. The optional fourth argument defaults to 0.
template <uint8_t type>
void modulator_fields(const double* n, AudioCommand* c) {
    c->type = type;
    c->voice = u8(n[0]);
    c->volume = u8(n[1]);
    c->duty = u8(n[2]);
    c->ticks = ticks_of(n[3]);
}
constexpr PostedNative kVibrato = {3, 4, {kVoice03, kByte, kByte, kMs}, modulator_fields<CMD_VIBRATO>};
constexpr PostedNative kPwm = {3, 4, {kVoice03, kByte, kByte, kMs}, modulator_fields<CMD_PWM>};
constexpr PostedNative kTremolo = {3, 4, {kVoice04, kByte, kByte, kMs}, modulator_fields<CMD_TREMOLO>};

constexpr PostedNative kSlideFreq = {3, 3, {kVoice03, kHertz, kMs}, [](const double* n, AudioCommand* c) {
                                         c->type = CMD_CHANGE;
                                         c->voice = u8(n[0]);
                                         c->flags = CHANGE_FREQUENCY;
                                         c->target_mHz = mHz_of(n[1]);
                                         c->ticks = ticks_of(n[2]);
                                     }};
constexpr PostedNative kSlideDuty = {3, 3, {kVoice03, kDuty, kMs}, [](const double* n, AudioCommand* c) {
                                         c->type = CMD_CHANGE;
                                         c->voice = u8(n[0]);
                                         c->flags = CHANGE_DUTY;
                                         c->target_duty = u8(n[1]);
                                         c->ticks = ticks_of(n[2]);
                                     }};
constexpr PostedNative kSlideNoise = {2, 2, {kPeriod, kMs}, [](const double* n, AudioCommand* c) {
                                          c->type = CMD_CHANGE;
                                          c->voice = kNoiseVoice;
                                          c->flags = CHANGE_PERIOD;
                                          c->target_period = u16(n[0]);
                                          c->ticks = ticks_of(n[1]);
                                      }};
constexpr PostedNative kStop = {1, 1, {kVoice06}, [](const double* n, AudioCommand* c) {
                                    c->type = CMD_STOP;
                                    c->voice = u8(n[0]);
                                }};
constexpr PostedNative kStopAll = {0, 0, {}, [](const double*, AudioCommand* c) { c->type = CMD_STOP_ALL; }};
constexpr PostedNative kSetVolume = {2, 2, {kVoice06, kVolume}, [](const double* n, AudioCommand* c) {
                                         c->type = CMD_CHANGE;
                                         c->voice = u8(n[0]);
                                         c->flags = CHANGE_VOLUME;
                                         c->target_volume = u8(n[1]);
                                     }};
constexpr PostedNative kSetMasterVolume = {1, 1, {kVolume}, [](const double* n, AudioCommand* c) {
                                               c->type = CMD_MASTER;
                                               c->volume = u8(n[0]);
                                           }};

// The engine holds its data as const and is given this function to release it; free matches the
// malloc in sound_load_sample.
void free_sample(const int8_t* data) { std::free(const_cast<int8_t*>(data)); }
void free_music(const uint8_t* data) { std::free(const_cast<uint8_t*>(data)); }

Value sound_load_sample(int argc, Value* args) {
    EngineLock lock;
    if (argc != 3) return kArgCount;
    const BytesBuffer* buffer = bytes_buffer_of(args[2]);
    if (!is_number(args[1]) || !buffer || !is_number(args[3])) return kType;
    const double slot = std::trunc(as_number(args[1])), rate = std::trunc(as_number(args[3]));
    // The rate is tested after truncation, so 0.5 becomes 0 and is refused, and the upper bound is
    // the largest 32-bit value. The slot is checked before anything is allocated, so this return
    // leaks nothing.
    if (!within(slot, 0, kSampleSlots - 1) || buffer->length == 0 || !(rate > 0 && rate <= 4294967295.0)) return kRange;
    // A private copy keeps the sample independent of the program's buffer. The bytes are taken as
    // signed: a stored 200 is read as -56. The copy is handed over together with free_sample, so
    // this function does not free it.
    auto* copy = static_cast<int8_t*>(std::malloc(buffer->length));
    if (!copy) return FALSE_VAL;
    std::memcpy(copy, buffer->data, buffer->length);
    g.engine.load_sample(static_cast<int>(slot), copy, buffer->length, static_cast<uint32_t>(rate), free_sample);
    return TRUE_VAL;
}

Value sound_unload_sample(int argc, Value* args) {
    EngineLock lock;
    if (argc != 1) return kArgCount;
    double n[1];
    if (!read_numbers(argc, args, n)) return kType;
    if (!within(n[0], 0, kSampleSlots - 1)) return kRange;
    return make_bool(g.engine.unload_sample(static_cast<int>(n[0])));
}

Value sound_play_sample(int argc, Value* args) {
    EngineLock lock;
    if (argc != 4) return kArgCount;
    double n[3];
    bool loop = false;
    // Only the first three are numbers; the loop flag is read apart because it may also be a
    // boolean.
    if (!read_numbers(3, args, n) || !flag_of(args[4], &loop)) return kType;
    // Voices 5 and 6 are the S0 and S1 constants. Unlike loadSample, a rate of 0 is accepted and
    // passed on to the engine.
    if (!within(n[0], 5, 6) || !within(n[1], 0, kSampleSlots - 1) || !within(n[2], 0, 4294967295.0)) return kRange;
    if (!g.engine.slot_loaded(static_cast<int>(n[1]))) return FALSE_VAL;
    AudioCommand c{};
    c.type = CMD_SAMPLE;
    c.voice = static_cast<uint8_t>(n[0]);
    c.slot = static_cast<uint8_t>(n[1]);
    c.rate = static_cast<uint32_t>(n[2]);
    c.loop = loop;
    return make_bool(g.engine.post_command(c) == POST_QUEUED);
}

// The whole file of a unit path, at most the largest tune; null when it
// cannot be read or is empty or larger.
uint8_t* read_music_file(const char* path, uint32_t* length) {
    std::string host;
    if (unit_host_path(path, &host) != UnitPathStatus::Ok) return nullptr;
    FILE* f = fopen_regular(host.c_str(), "rb");  // a FIFO would block
    if (!f) return nullptr;
    auto* data = static_cast<uint8_t*>(std::malloc(kMaxMusicBytes + 1));
    // One byte more than the limit is requested, so a file of exactly kMaxMusicBytes is told apart
    // from a larger one without asking for its size first.
    size_t got = data ? std::fread(data, 1, kMaxMusicBytes + 1, f) : 0;
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // One exit covers all failures; free accepts the null left by a failed allocation.
    if (!data || failed || got == 0 || got > kMaxMusicBytes) {
        std::free(data);
        return nullptr;
    }
    *length = static_cast<uint32_t>(got);
    return data;
}

// Takes a tune as bytes or as a path. A wrong type is an error value, whereas an unreadable,
// empty, oversized or rejected tune is plain false. Both branches end with a malloc'd block, so
// free_music suits either.
Value sound_load_music(int argc, Value* args) {
    EngineLock lock;
    if (argc != 1) return kArgCount;
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (const BytesBuffer* buffer = bytes_buffer_of(args[1])) {
        if (buffer->length == 0 || buffer->length > kMaxMusicBytes) return FALSE_VAL;
        data = static_cast<uint8_t*>(std::malloc(buffer->length));
        if (!data) return FALSE_VAL;
        std::memcpy(data, buffer->data, buffer->length);
        length = buffer->length;
    } else if (is_string(args[1])) {
        data = read_music_file(as_cstring(args[1]), &length);
        if (!data) return FALSE_VAL;
    } else {
        return kType;
    }
    if (g.engine.install_music(data, length, free_music)) return TRUE_VAL;
    // Ownership passes to the engine only when install_music returns true, so a rejected block is
    // still ours to free.
    std::free(data);
    return FALSE_VAL;
}

Value sound_unload_music(int argc, Value*) {
    EngineLock lock;
    if (argc != 0) return kArgCount;
    return make_bool(g.engine.unload_music());
}

Value sound_play_music(int argc, Value* args) {
    EngineLock lock;
    if (argc > 1) return kArgCount;
    bool loop = false;
    if (argc == 1 && !flag_of(args[1], &loop)) return kType;
    // The conditional has type int, so the engine can tell three cases apart: 0 or 1 for an
    // explicit flag, and -1 when the program gave none.
    return make_bool(g.engine.play_music(argc == 1 ? loop : -1));
}

Value sound_seek_music(int argc, Value* args) {
    EngineLock lock;
    if (argc != 1) return kArgCount;
    double n[1];
    if (!read_numbers(argc, args, n)) return kType;
    // Written as a negated test so that NaN is refused along with negative numbers.
    if (!(n[0] >= 0)) return kRange;
    // Capped before the cast, because converting infinity or a huge double to 64 bits is
    // undefined; 2e15 is passed as 1000000000000.
    return make_bool(g.engine.seek_music(n[0] > 1e12 ? 1000000000000ULL : static_cast<uint64_t>(n[0])));
}

// The music controls without arguments that always succeed.
template <void (AudioEngine::*control)()>
Value music_control(int argc, Value*) {
    EngineLock lock;
    if (argc != 0) return kArgCount;
    (g.engine.*control)();
    return TRUE_VAL;
}

Value sound_set_music_volume(int argc, Value* args) {
    EngineLock lock;
    if (argc != 1) return kArgCount;
    double n[1];
    if (!read_numbers(argc, args, n)) return kType;
    if (!clamp_volume(&n[0])) return kRange;
    g.engine.set_music_volume(static_cast<uint8_t>(n[0]));
    return TRUE_VAL;
}

Value sound_is_music_playing(int argc, Value*) {
    EngineLock lock;
    if (argc != 0) return kArgCount;
    return make_bool(g.engine.music_playing());
}

Value sound_is_playing(int argc, Value* args) {
    EngineLock lock;
    if (argc != 1) return kArgCount;
    double n[1];
    if (!read_numbers(argc, args, n)) return kType;
    // A voice that does not exist is simply not playing: 9, -1 or NaN gives false here, where the
    // posting natives would return a range error.
    if (!within(n[0], 0, kVoiceCount - 1)) return FALSE_VAL;
    return make_bool(g.engine.voice_active(static_cast<int>(n[0])));
}

// The output rate from the environment, once per registration.
void choose_rate() {
    const char* text = std::getenv("KIVO_AUDIO_SAMPLE_RATE");
    uint32_t rate = 22050;
    if (text) {
        const long value = std::strtol(text, nullptr, 10);
        if (value == 22050 || value == 44100) rate = static_cast<uint32_t>(value);
        else std::fprintf(stderr, "[Sound] KIVO_AUDIO_SAMPLE_RATE=%s ignored (use 22050 or 44100)\n", text);
    }
    // An open device keeps the rate it was opened with.
    if (g.open || rate == g.rate) return;
    g.rate = rate;
    g.engine.set_rate(rate);
    // Makes the next native reset the engine after the rate change. No lock is needed, as the
    // device is known to be closed here.
    g.ready = false;
}

ObjModule* register_sound_module() {
    // Must come before the constants are defined, since SAMPLE_RATE is a snapshot of g.rate.
    choose_rate();
    ObjString* name = copy_string("Sound");
    // The name and the module stay on the VM's stack while further allocations happen, so a
    // collection can reach them; drop(2) below removes both.
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    Table* t = &module->members;
    define_native(t, "init", sound_init);
    define_native(t, "close", sound_close);
    define_native(t, "tone", posted_native<kTone>);
    define_native(t, "pulse", posted_native<kPulse>);
    define_native(t, "noise", posted_native<kNoise>);
    define_native(t, "fade", posted_native<kFade>);
    define_native(t, "setRelease", posted_native<kSetRelease>);
    define_native(t, "envelope", posted_native<kEnvelope>);
    define_native(t, "vibrato", posted_native<kVibrato>);
    define_native(t, "pwm", posted_native<kPwm>);
    define_native(t, "tremolo", posted_native<kTremolo>);
    define_native(t, "slideFreq", posted_native<kSlideFreq>);
    define_native(t, "slideDuty", posted_native<kSlideDuty>);
    define_native(t, "slideNoise", posted_native<kSlideNoise>);
    define_native(t, "loadSample", sound_load_sample);
    define_native(t, "unloadSample", sound_unload_sample);
    define_native(t, "playSample", sound_play_sample);
    define_native(t, "loadMusic", sound_load_music);
    define_native(t, "unloadMusic", sound_unload_music);
    define_native(t, "playMusic", sound_play_music);
    define_native(t, "seekMusic", sound_seek_music);
    define_native(t, "stopMusic", music_control<&AudioEngine::stop_music>);
    define_native(t, "pauseMusic", music_control<&AudioEngine::pause_music>);
    define_native(t, "resumeMusic", music_control<&AudioEngine::resume_music>);
    define_native(t, "setMusicVolume", sound_set_music_volume);
    define_native(t, "isMusicPlaying", sound_is_music_playing);
    define_native(t, "stop", posted_native<kStop>);
    define_native(t, "stopAll", posted_native<kStopAll>);
    define_native(t, "setVolume", posted_native<kSetVolume>);
    define_native(t, "setMasterVolume", posted_native<kSetMasterVolume>);
    define_native(t, "isPlaying", sound_is_playing);
    static const char* const kWaves[] = {"SQUARE", "TRIANGLE", "SAW", "PULSE", "SINE"};
    // The position in the list is the value, so the order must match the engine's waveform
    // numbers: SQUARE is 0 and SINE is 4, the range tone accepts. The noise list works the same
    // way for 0..3.
    for (int i = 0; i < 5; ++i) define_native_constant(t, kWaves[i], make_int(i));
    static const char* const kNoises[] = {"NOISE_WHITE", "NOISE_PERIODIC", "NOISE_SHORT", "NOISE_DARK"};
    for (int i = 0; i < 4; ++i) define_native_constant(t, kNoises[i], make_int(i));
    define_native_constant(t, "S0", make_int(5));
    define_native_constant(t, "S1", make_int(6));
    define_native_constant(t, "MAX_VOLUME", make_int(255));
    define_native_constant(t, "MAX_SAMPLES", make_int(kSampleSlots));
    define_native_constant(t, "SAMPLE_RATE", make_int(static_cast<int32_t>(g.rate)));
    drop(2);
    return module;
}

// At free_vm: the device closes and the samples and the tune are released,
// as Sound.close does.
void reset_sound() {
    close_device();
    g.engine.reset();
    g.ready = false;
}

// The descriptor keeps a pointer to this array, so it has static storage; module_count must follow
// its length.
const SubsystemModule kModules[] = {{"Sound", register_sound_module}};

Subsystem make_subsystem() {
    Subsystem s;
    s.name = "sound";
    s.modules = kModules;
    s.module_count = 1;
    s.reset = reset_sound;
    s.shutdown = close_device;
    return s;
}

}  // namespace

const Subsystem& sound_subsystem() {
    // Built on the first call and then shared, so the returned reference stays valid until the
    // program exits.
    static const Subsystem subsystem = make_subsystem();
    return subsystem;
}

AudioEngine& sound_engine() { return g.engine; }
bool sound_device_open() { return g.open; }
