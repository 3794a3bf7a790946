// The Sound natives without a device: their misuse values, what they post and
// what the engine then plays.
#include "sound_module_test.h"

#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "natives/storage_units.h"

namespace {

namespace fs = std::filesystem;

// One row of the misuse table: args leave out the receiver, and expected is compared as the text
// that show makes of it.
struct Call {
    const char* name;
    std::vector<Value> args;
    Value expected;
};

// Errors, booleans and integers get distinct texts, so a failed row prints something readable.
// Everything else becomes the same text, so a row that expects some other kind of value would
// match too much.
std::string show(Value v) {
    if (is_error(v)) return "error " + std::to_string(as_error(v));
    if (is_bool(v)) return as_bool(v) ? "true" : "false";
    if (is_int(v)) return std::to_string(as_int(v));
    return "<value>";
}

class SoundNatives : public SoundModuleTest {
protected:
    // Calls each native directly with the stack laid out by hand: the module goes to slots[0] and
    // the arguments from slots[1] on, while the count passed leaves the module out. A row with two
    // arguments therefore fills three slots.
    void expect_all(const std::vector<Call>& calls) {
        for (const Call& c : calls) {
            Value native;
            // A misspelt name stops the remaining rows, since ASSERT returns from this helper; the
            // calling test itself goes on.
            ASSERT_TRUE(table_get(&sound->members, make_obj(copy_string(c.name)), &native)) << c.name;
            Value* slots = vm.stack_top;
            push(make_obj(sound));
            for (Value a : c.args) push(a);
            const Value got = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
            // Drops the receiver, the arguments and whatever the native left above them, so that
            // every row starts at the same stack height.
            vm.stack_top = slots;
            EXPECT_EQ(show(got), show(c.expected)) << c.name << " with " << c.args.size() << " arguments";
        }
    }
};

const int kCount = ERR_INVALID_ARG_NUMBER, kType = ERR_TYPE_MISMATCH, kRange = ERR_INVALID_VALUE;

TEST_F(SoundNatives, EveryMisuseGivesItsErrorValue) {
    const Value s = str("x");
    const Value buf = bytes({1, 2, 3});
    const Value empty = bytes({});
    // NaN is a float and so passes the type test; it has to be caught as a range error.
    const Value nan = F(std::nan(""));
    // No row succeeds in loading a sample or a tune, so unloadSample, playSample, unloadMusic,
    // playMusic and seekMusic with valid arguments give false, not an error. Duty 0.9 is out of
    // range because it counts as 0 once its fraction is dropped, while a frequency of 0.5 is kept.
    // The loop flag takes no float. stop refuses voice 9, yet isPlaying just answers false for it.
    expect_all({
        {"init", {I(1)}, E(kCount)},
        {"close", {I(1)}, E(kCount)},
        // tone: channel 0..3, 0 < frequency <= 65535, waveform 0..4, duration and priority
        {"tone", {I(0), I(440)}, E(kCount)},
        {"tone", {I(0), I(440), I(1), I(0), I(0), I(0), I(0)}, E(kCount)},
        {"tone", {s, I(440), I(1)}, E(kType)},
        {"tone", {I(0), I(440), B(true)}, E(kType)},
        {"tone", {I(4), I(440), I(100)}, E(kRange)},
        {"tone", {I(-1), I(440), I(100)}, E(kRange)},
        {"tone", {I(0), I(0), I(100)}, E(kRange)},
        {"tone", {I(0), F(65535.5), I(100)}, E(kRange)},
        {"tone", {I(0), I(440), I(100), I(5)}, E(kRange)},
        {"tone", {I(0), I(440), I(100), I(0), I(65536)}, E(kRange)},
        {"tone", {I(0), I(440), I(100), I(0), I(-1)}, E(kRange)},
        {"tone", {I(0), I(440), I(100), I(0), I(0), I(256)}, E(kRange)},
        {"tone", {I(0), I(440), nan}, E(kRange)},
        {"tone", {F(3.9), F(0.5), I(300)}, B(true)},  // channel 3, half a hertz, volume clamped
        // pulse: 0 < duty < 100
        {"pulse", {I(0), I(440), I(100)}, E(kCount)},
        {"pulse", {I(0), I(440), I(100), I(0)}, E(kRange)},
        {"pulse", {I(0), I(440), I(100), I(100)}, E(kRange)},
        {"pulse", {I(0), I(440), I(100), F(0.9)}, E(kRange)},
        {"pulse", {I(4), I(440), I(100), I(50)}, E(kRange)},
        {"pulse", {I(0), I(440), I(100), s}, E(kType)},
        {"pulse", {I(1), I(440), I(100), I(25), I(0), I(0)}, B(true)},
        // noise: 0 < period <= 65535, kind 0..3
        {"noise", {I(100)}, E(kCount)},
        {"noise", {I(100), I(0)}, E(kRange)},
        {"noise", {I(100), I(65536)}, E(kRange)},
        {"noise", {I(100), I(10), I(4)}, E(kRange)},
        {"noise", {I(100), I(10), I(0), I(0), I(256)}, E(kRange)},
        {"noise", {I(100), s}, E(kType)},
        {"noise", {I(-5), I(10), I(3), I(100), I(2)}, B(true)},
        // fade: channel 0..4, volume tested (not clamped), time 0..65535
        {"fade", {I(0), I(10)}, E(kCount)},
        {"fade", {I(5), I(10), I(10)}, E(kRange)},
        {"fade", {I(0), I(300), I(10)}, E(kRange)},
        {"fade", {I(0), I(10), I(65536)}, E(kRange)},
        {"fade", {I(0), I(10), s}, E(kType)},
        {"fade", {I(4), I(0), I(100)}, B(true)},
        {"setRelease", {I(0)}, E(kCount)},
        {"setRelease", {I(5), I(10)}, E(kRange)},
        {"setRelease", {I(0), I(65536)}, E(kRange)},
        {"setRelease", {I(4), I(50)}, B(true)},
        {"envelope", {I(0), I(1), I(1), I(1)}, E(kCount)},
        {"envelope", {I(5), I(1), I(1), I(1), I(1)}, E(kRange)},
        {"envelope", {I(0), I(65536), I(1), I(1), I(1)}, E(kRange)},
        {"envelope", {I(0), I(1), I(-1), I(1), I(1)}, E(kRange)},
        {"envelope", {I(0), I(1), I(1), I(256), I(1)}, E(kRange)},
        {"envelope", {I(0), I(1), I(1), I(1), I(70000)}, E(kRange)},
        {"envelope", {I(0), I(1), s, I(1), I(1)}, E(kType)},
        {"envelope", {I(4), I(10), I(10), I(128), I(10)}, B(true)},
        // modulators: vibrato and pwm on 0..3, tremolo on 0..4
        {"vibrato", {I(0), I(1)}, E(kCount)},
        {"vibrato", {I(4), I(1), I(1)}, E(kRange)},
        {"pwm", {I(4), I(1), I(1)}, E(kRange)},
        {"tremolo", {I(5), I(1), I(1)}, E(kRange)},
        {"vibrato", {I(0), I(256), I(1)}, E(kRange)},
        {"pwm", {I(0), I(1), I(256)}, E(kRange)},
        {"tremolo", {I(0), I(1), I(1), I(65536)}, E(kRange)},
        {"tremolo", {I(0), I(1), I(1), I(1), I(1)}, E(kCount)},
        {"vibrato", {I(0), s, I(1)}, E(kType)},
        {"tremolo", {I(4), I(10), I(10), I(100)}, B(true)},
        {"pwm", {I(3), I(10), I(10)}, B(true)},
        // slides
        {"slideFreq", {I(0), I(440)}, E(kCount)},
        {"slideFreq", {I(4), I(440), I(10)}, E(kRange)},
        {"slideFreq", {I(0), I(0), I(10)}, E(kRange)},
        {"slideFreq", {I(0), I(440), I(65536)}, E(kRange)},
        {"slideFreq", {I(0), s, I(10)}, E(kType)},
        {"slideDuty", {I(0), I(0), I(10)}, E(kRange)},
        {"slideDuty", {I(0), I(100), I(10)}, E(kRange)},
        {"slideDuty", {I(4), I(50), I(10)}, E(kRange)},
        {"slideNoise", {I(10)}, E(kCount)},
        {"slideNoise", {I(0), I(10)}, E(kRange)},
        {"slideNoise", {I(10), I(-1)}, E(kRange)},
        {"slideNoise", {I(10), I(10)}, B(true)},
        // samples
        {"loadSample", {I(0), buf}, E(kCount)},
        {"loadSample", {I(0), s, I(8000)}, E(kType)},
        {"loadSample", {s, buf, I(8000)}, E(kType)},
        {"loadSample", {I(32), buf, I(8000)}, E(kRange)},
        {"loadSample", {I(0), empty, I(8000)}, E(kRange)},
        {"loadSample", {I(0), buf, I(0)}, E(kRange)},
        {"unloadSample", {}, E(kCount)},
        {"unloadSample", {I(32)}, E(kRange)},
        {"unloadSample", {s}, E(kType)},
        {"unloadSample", {I(0)}, B(false)},
        {"playSample", {I(5), I(0), I(0)}, E(kCount)},
        {"playSample", {I(4), I(0), I(0), B(false)}, E(kRange)},
        {"playSample", {I(5), I(32), I(0), B(false)}, E(kRange)},
        {"playSample", {I(5), I(0), I(-1), B(false)}, E(kRange)},
        {"playSample", {I(5), I(0), I(0), F(1.0)}, E(kType)},
        {"playSample", {I(5), I(0), I(0), s}, E(kType)},
        {"playSample", {I(5), I(0), I(0), B(false)}, B(false)},  // empty slot
        // music
        {"loadMusic", {}, E(kCount)},
        {"loadMusic", {I(3)}, E(kType)},
        {"loadMusic", {empty}, B(false)},
        {"loadMusic", {buf}, B(false)},
        {"loadMusic", {str("no such file.kmu")}, B(false)},
        {"loadMusic", {str("../outside.kmu")}, B(false)},
        {"unloadMusic", {I(1)}, E(kCount)},
        {"unloadMusic", {}, B(false)},
        {"playMusic", {I(1), I(1)}, E(kCount)},
        {"playMusic", {F(1.5)}, E(kType)},
        {"playMusic", {}, B(false)},
        {"seekMusic", {}, E(kCount)},
        {"seekMusic", {s}, E(kType)},
        {"seekMusic", {I(-1)}, E(kRange)},
        {"seekMusic", {I(0)}, B(false)},
        {"stopMusic", {I(0)}, E(kCount)},
        {"stopMusic", {}, B(true)},
        {"pauseMusic", {I(0)}, E(kCount)},
        {"pauseMusic", {}, B(true)},
        {"resumeMusic", {I(0)}, E(kCount)},
        {"resumeMusic", {}, B(true)},
        {"setMusicVolume", {}, E(kCount)},
        {"setMusicVolume", {s}, E(kType)},
        {"setMusicVolume", {I(999)}, B(true)},
        {"isMusicPlaying", {I(0)}, E(kCount)},
        {"isMusicPlaying", {}, B(false)},
        // voices
        {"stop", {}, E(kCount)},
        {"stop", {I(9)}, E(kRange)},
        {"stop", {s}, E(kType)},
        {"stop", {I(6)}, B(true)},
        {"stopAll", {I(1)}, E(kCount)},
        {"stopAll", {}, B(true)},
        {"setVolume", {I(0)}, E(kCount)},
        {"setVolume", {I(7), I(10)}, E(kRange)},
        {"setVolume", {I(6), I(-10)}, B(true)},
        {"setMasterVolume", {}, E(kCount)},
        {"setMasterVolume", {s}, E(kType)},
        {"setMasterVolume", {I(400)}, B(true)},
        {"isPlaying", {}, E(kCount)},
        {"isPlaying", {s}, E(kType)},
        {"isPlaying", {I(9)}, B(false)},
        {"isPlaying", {I(-1)}, B(false)},
        {"isPlaying", {I(0)}, B(false)},
    });
}

TEST_F(SoundNatives, ConstantsAndTheDefaultRate) {
    // The numbers are what the natives take: waveforms 0 to 4, noise kinds 0 to 3, and S0 and S1
    // as voices 5 and 6, after the tone channels 0 to 3 and the noise voice 4. SAMPLE_RATE holds
    // only while KIVO_AUDIO_SAMPLE_RATE does not ask for 44100.
    const std::pair<const char*, int> constants[] = {
        {"SQUARE", 0}, {"TRIANGLE", 1}, {"SAW", 2}, {"PULSE", 3}, {"SINE", 4}, {"NOISE_WHITE", 0},
        {"NOISE_PERIODIC", 1}, {"NOISE_SHORT", 2}, {"NOISE_DARK", 3}, {"S0", 5}, {"S1", 6},
        {"MAX_VOLUME", 255}, {"MAX_SAMPLES", 32}, {"SAMPLE_RATE", 22050},
    };
    for (const auto& [name, value] : constants) {
        Value v;
        ASSERT_TRUE(table_get(&sound->members, make_obj(copy_string(name)), &v)) << name;
        EXPECT_TRUE(is_int_value(v, value)) << name;
    }
}

TEST_F(SoundNatives, TonesKeepTheirFractionAndClampTheirVolume) {
    // The order is channel, frequency, volume, waveform, duration and priority, so 300 is the
    // volume to clamp and 100 the milliseconds.
    EXPECT_TRUE(is_true(snd("tone", {I(1), F(440.5), I(300), I(4), I(100), I(3)})));
    // Volume -4 clamps to 0 and duty 25.7 loses its fraction.
    EXPECT_TRUE(is_true(snd("pulse", {I(2), I(1000), I(-4), F(25.7)})));
    // Commands wait in the queue until the engine renders; one sample is enough to apply both.
    render(1);
    const Voice& v = sound_engine().voice(1);
    // The phase step is a 32-bit fraction of a cycle per sample: the frequency in mHz times 2^32
    // over the rate in mHz. Expecting 440500 shows that the half hertz survives.
    EXPECT_EQ(v.increment, static_cast<uint32_t>((440500ULL << 32) / 22050000));
    EXPECT_EQ(v.volume, 255);
    EXPECT_EQ(v.waveform, WAVE_SINE);
    EXPECT_EQ(v.priority, 3);
    // A tick is 92 samples at 22050 Hz, about 1/240 s, which makes 24 of them.
    EXPECT_EQ(v.note_ticks, 24);  // 100 ms
    EXPECT_EQ(sound_engine().voice(2).base_duty, 25);
    EXPECT_EQ(sound_engine().voice(2).volume, 0);
    EXPECT_TRUE(is_true(snd("isPlaying", {I(1)})));
    // noise has no channel argument: volume, period and kind go to voice 4.
    EXPECT_TRUE(is_true(snd("noise", {I(80), I(7), I(2)})));
    render(1);
    EXPECT_EQ(sound_engine().voice(4).period, 7);
    EXPECT_EQ(sound_engine().voice(4).noise_kind, NOISE_SHORT);
}

TEST_F(SoundNatives, QueueFullReturnsFalse) {
    // Even a stop for a silent voice takes a place, and nothing renders to free it, so kQueueSize
    // of them fill the queue.
    for (int i = 0; i < kQueueSize; ++i) ASSERT_TRUE(is_true(snd("stop", {I(0)})));
    EXPECT_TRUE(is_false(snd("tone", {I(0), I(440), I(10)})));
    EXPECT_EQ(sound_engine().dropped(), 1u);
    // stopAll gets in where tone was dropped, so a program can silence the engine even with a full
    // queue.
    EXPECT_TRUE(is_true(snd("stopAll")));
}

TEST_F(SoundNatives, SamplesLoadFromBytesAndPlay) {
    const Value data = bytes({0x40, 0xC0, 0x20});
    EXPECT_TRUE(is_true(snd("loadSample", {I(4), data, I(22050)})));
    // The loop argument may be the integer 1 as well as a boolean.
    EXPECT_TRUE(is_true(snd("playSample", {I(5), I(4), I(0), I(1)})));
    // The buffer was copied: changing it afterwards changes nothing.
    bytes_buffer_of(data)->data[0] = 0;
    // Bytes are signed, so 0x40 is 64 and 0xC0 is -64. Each is scaled by 128 and halved in the
    // mix: 64 * 64 = 4096. The stored rate equals the output rate, so out[3] is already the first
    // byte again.
    std::vector<int16_t> out = render(4);
    EXPECT_EQ(out[0], 0x40 * 64);
    EXPECT_EQ(out[1], -0x40 * 64);
    EXPECT_EQ(out[3], 0x40 * 64);  // looping
    EXPECT_TRUE(is_true(snd("unloadSample", {I(4)})));
    // No render lies between: unloading silences the voice at once. The second unload then finds
    // the slot empty.
    EXPECT_TRUE(is_false(snd("isPlaying", {I(5)})));
    EXPECT_TRUE(is_false(snd("unloadSample", {I(4)})));
}

TEST_F(SoundNatives, MusicLoadsFromBytesOrAFileAndPlays) {
    std::ifstream in(std::string(KIVO_SOUND_DATA) + "/schedule.kmu", std::ios::binary);
    std::vector<uint8_t> tune((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(is_true(snd("loadMusic", {bytes(tune)})));
    EXPECT_TRUE(is_false(snd("isMusicPlaying")));
    EXPECT_TRUE(is_true(snd("playMusic")));
    // The answer changes with the call itself, before any sample is rendered.
    EXPECT_TRUE(is_true(snd("isMusicPlaying")));
    // Runs the tune far enough for its opening events to start a note on voice 0.
    render(100);
    EXPECT_TRUE(is_true(snd("isPlaying", {I(0)})));
    EXPECT_TRUE(is_true(snd("pauseMusic")));
    EXPECT_TRUE(is_false(snd("isMusicPlaying")));
    // Seeking keeps the paused state, so the tune goes on only after resumeMusic.
    EXPECT_TRUE(is_true(snd("seekMusic", {I(1000)})));
    EXPECT_TRUE(is_false(snd("isMusicPlaying")));
    EXPECT_TRUE(is_true(snd("resumeMusic")));
    EXPECT_TRUE(is_true(snd("isMusicPlaying")));
    EXPECT_TRUE(is_true(snd("unloadMusic")));
    EXPECT_TRUE(is_false(snd("isMusicPlaying")));

    // From the program's folder, by unit path.
    const fs::path folder = fs::temp_directory_path() / ("kivo-sound-" + std::to_string(getpid()));
    // The process id in the folder name keeps test runs at the same time out of each other's
    // files.
    fs::create_directories(folder);
    set_flash_folder(folder.string());
    fs::copy_file(std::string(KIVO_SOUND_DATA) + "/loop.kmu", folder / "loop.kmu", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "empty.kmu").close();
    EXPECT_TRUE(is_true(snd("loadMusic", {str("flash:/loop.kmu")})));
    EXPECT_TRUE(is_false(snd("loadMusic", {str("empty.kmu")})));
    // A FIFO would block the program, /dev/zero fill its memory: refused at once.
    ASSERT_EQ(mkfifo((folder / "pipe.kmu").c_str(), 0600), 0);
    // The link has an ordinary name, so the loader must judge what it points to, not the link.
    fs::create_symlink("/dev/zero", folder / "zero.kmu");
    // A missing file would also give false, so the creation of the FIFO is asserted above.
    EXPECT_TRUE(is_false(snd("loadMusic", {str("pipe.kmu")})));
    EXPECT_TRUE(is_false(snd("loadMusic", {str("zero.kmu")})));
    // playMusic still finds loop.kmu, so the refused loads above left the installed tune in place.
    EXPECT_TRUE(is_true(snd("playMusic", {B(false)})));
    EXPECT_TRUE(is_true(snd("close")));
    EXPECT_TRUE(is_false(snd("playMusic")));  // close released the tune
    fs::remove_all(folder);
}

// Starts the VM itself rather than through the fixture, because the variable must be set before
// the Sound module is loaded. Each pass registers, loads and tears down everything, so one rate
// cannot carry over to the next.
TEST(SoundRate, TheEnvironmentChoosesTheRateOrIsIgnoredWithAWarning) {
    // rate is what the engine must run at: a refused value falls back to 22050, and 48000 is
    // refused although it is a number.
    struct Case {
        const char* value;
        int rate;
        bool warns;
    } cases[] = {{"44100", 44100, false}, {"48000", 22050, true}, {"22050", 22050, false}, {"fast", 22050, true}};
    for (const Case& c : cases) {
        setenv("KIVO_AUDIO_SAMPLE_RATE", c.value, 1);
        register_subsystem(&sound_subsystem());
        init_vm();
        // Captures only the loading of the module, so the warning has to come from there.
        testing::internal::CaptureStderr();
        ObjModule* sound = use_native_module(native_module_index("Sound", 5));
        const std::string err = testing::internal::GetCapturedStderr();
        Value rate;
        ASSERT_TRUE(table_get(&sound->members, make_obj(copy_string("SAMPLE_RATE")), &rate));
        EXPECT_TRUE(is_int_value(rate, c.rate)) << c.value;
        EXPECT_EQ(sound_engine().rate(), static_cast<uint32_t>(c.rate)) << c.value;
        // An accepted value must print nothing at all; a refused one prints exactly this warning.
        EXPECT_EQ(err, c.warns ? std::string("[Sound] KIVO_AUDIO_SAMPLE_RATE=") + c.value +
                                     " ignored (use 22050 or 44100)\n"
                               : "");
        free_vm();
        clear_subsystems();
    }
    unsetenv("KIVO_AUDIO_SAMPLE_RATE");
}

}  // namespace
