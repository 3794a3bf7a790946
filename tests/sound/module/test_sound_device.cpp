// The Sound module on SDL's audio device: the dummy driver's thread runs the
// callback while the natives change the engine, and a device taken away by
// SDL_Quit (Display.close) is noticed.
#include "sound_module_test.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// Each test runs on SDL's dummy driver, so init opens a device without sound hardware and a
// callback thread drains the queue. What that thread does shows up late, hence eventually polls
// where a single check could come too soon.
class SoundDevice : public SoundModuleTest {
protected:
    void SetUp() override {
        // SDL reads the variable when its audio starts, so it is set before the base fixture runs;
        // the 1 also overwrites a value left by an earlier test.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SoundModuleTest::SetUp();
    }
    void TearDown() override {
        SoundModuleTest::TearDown();
        SDL_Quit();
    }
    // Until the audio thread's callbacks make it true; at most two seconds.
    bool eventually(const char* name, std::initializer_list<Value> args) {
        for (int i = 0; i < 400; ++i) {
            if (is_true(snd(name, args))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(SoundDevice, AToneWaitsInTheQueueUntilInitOpensTheDevice) {
    ASSERT_TRUE(is_true(snd("tone", {I(0), I(440), I(200)})));
    // With no device no callback takes the tone, so its 200 ms do not run down during this wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(is_false(snd("isPlaying", {I(0)})));
    ASSERT_TRUE(is_true(snd("init")));
    EXPECT_TRUE(sound_device_open());
    EXPECT_TRUE(is_true(snd("init")));  // already open
    EXPECT_TRUE(eventually("isPlaying", {I(0)}));
    EXPECT_TRUE(is_true(snd("close")));
    EXPECT_FALSE(sound_device_open());
    EXPECT_TRUE(is_false(snd("isPlaying", {I(0)})));
}

TEST_F(SoundDevice, ShuttingSdlDownClosesTheDeviceAndInitReopensIt) {
    ASSERT_TRUE(is_true(snd("init")));
    ASSERT_TRUE(is_true(snd("tone", {I(1), I(440), I(200)})));
    ASSERT_TRUE(eventually("isPlaying", {I(1)}));
    SDL_Quit();  // what Display.close does
    // No close was called, so the natives must find out for themselves that the device is gone.
    EXPECT_TRUE(is_false(snd("isPlaying", {I(1)})));
    EXPECT_FALSE(sound_device_open());
    ASSERT_TRUE(is_true(snd("init")));
    EXPECT_TRUE(sound_device_open());
    ASSERT_TRUE(is_true(snd("tone", {I(1), I(440), I(200)})));
    EXPECT_TRUE(eventually("isPlaying", {I(1)}));
}

TEST_F(SoundDevice, InitIsFalseWhenSdlAudioCannotStart) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_TRUE(is_false(snd("init")));
    EXPECT_FALSE(sound_device_open());
    // The engine still takes commands; they wait for a device.
    EXPECT_TRUE(is_true(snd("tone", {I(0), I(440), I(100)})));
    // Nothing renders here, so the tone stays counted.
    EXPECT_EQ(sound_engine().queued(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST_F(SoundDevice, NativesChangeTheEngineWhileTheAudioThreadRenders) {
    std::ifstream in(std::string(KIVO_SOUND_DATA) + "/loop.kmu", std::ios::binary);
    const Value tune = bytes(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {}));
    const Value sample = bytes({10, 20, 30, 40, 50});
    ASSERT_TRUE(is_true(snd("init")));
    ASSERT_TRUE(is_true(snd("loadMusic", {tune})));
    ASSERT_TRUE(is_true(snd("playMusic")));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        snd("tone", {I(i % 4), I(200 + i % 1000), I(100)});
        // Slots are replaced while S0 or S1 may be looping over them, and the unload takes another
        // slot: at i = 7 it empties slot 10. Results are ignored, since a full queue or an empty
        // slot is normal here.
        snd("loadSample", {I(i % 32), sample, I(8000)});
        snd("playSample", {I(5 + i % 2), I(i % 32), I(0), B(true)});
        if (i % 7 == 0) snd("unloadSample", {I((i + 3) % 32)});
        if (i % 50 == 0) snd("seekMusic", {I(i % 300)});
        if (i % 90 == 0) snd("loadMusic", {tune});
        if (i % 60 == 0) snd("playMusic");
        snd("isPlaying", {I(i % 7)});
        snd("isMusicPlaying");
        // tune and sample are used again in the next pass, so they are kept anew straight after
        // release, before another native runs.
        release();
        keep(tune);
        keep(sample);
    }
    EXPECT_TRUE(is_true(snd("close")));
}

}  // namespace
