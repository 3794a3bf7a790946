// The preview output on SDL's dummy and disk drivers: rates and reopening,
// sources that end, pause and resume, no device, the captured stream, and
// the UI thread racing the audio callback.
#include "music/TMusicPreviewControl.h"
#include "music/uKmuPlayer.h"
#include "music/uMusicPreview.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {
struct TDriver {
    explicit TDriver(const char* name) {
        qputenv("SDL_AUDIODRIVER", name);
        SetPreviewSampleRate(22050);
    }
    ~TDriver() {
        qunsetenv("SDL_AUDIODRIVER");
        SetPreviewSampleRate(22050);
    }
};

// Renders a ramp for `length` frames, then ends.
class TCountingSource : public IPreviewSource {
public:
    explicit TCountingSource(int length) : length(length) {}
    int Render(std::int16_t* s, int frames) override {
        const int n = std::max(0, std::min(frames, length - done));
        for (int i = 0; i < n; ++i) s[2 * i] = s[2 * i + 1] = static_cast<std::int16_t>(done + i + 1);
        done += n;
        ++renders;
        return n;
    }
    void Restart() override {
        done = 0;
        ++restarts;
    }
    int length, done = 0;
    std::atomic<int> renders{0};
    int restarts = 0;
};

std::unique_ptr<TSongDef> ShortSong() {
    auto song = std::make_unique<TSongDef>();
    song->loop = false;
    song->rows.resize(3);
    song->rows[0].cells[0].hasNote = true;
    song->rows[0].cells[0].note = 69;
    song->rows[1].cells[1].hasNote = true;
    song->rows[1].cells[1].note = 76;
    song->rows[2].cells[4].hasNote = true;
    song->rows[2].cells[4].period = 3;
    return song;
}

template <class F>
bool WaitFor(F done) {
    // Generous: slow machines and sanitizers must not fail this.
    for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}
}  // namespace

TEST(MusicPreviewOutput, RatesAndReopening) {
    TDriver driver("dummy");
    SetPreviewSampleRate(48000);
    EXPECT_EQ(PreviewSampleRate(), 22050);
    TMusicPreview out;
    ASSERT_TRUE(out.Open()) << out.LastError().toStdString();
    EXPECT_EQ(out.ObtainedRate(), 22050);
    EXPECT_EQ(out.ObtainedFrames(), 2048);
    EXPECT_TRUE(out.Open());
    out.SetSampleRate(44100);
    EXPECT_EQ(out.SampleRate(), 44100);
    ASSERT_TRUE(out.Open());
    EXPECT_EQ(out.ObtainedRate(), 44100);
    EXPECT_EQ(out.ObtainedFrames(), 4096);
}

TEST(MusicPreviewOutput, SourcesEndPauseAndResume) {
    TDriver driver("dummy");
    TMusicPreview out;
    out.Pause();
    EXPECT_FALSE(out.IsPaused());
    ASSERT_TRUE(out.Open());
    out.Pause();
    EXPECT_FALSE(out.IsPaused());  // no source
    auto source = std::make_shared<TCountingSource>(100000000);
    out.Play(source);
    EXPECT_EQ(source->restarts, 1);
    EXPECT_TRUE(out.IsPlaying());
    out.Resume();
    EXPECT_FALSE(out.IsPaused());  // not paused
    out.Pause();
    EXPECT_TRUE(out.IsPaused());
    out.Resume();
    EXPECT_FALSE(out.IsPaused());
    EXPECT_TRUE(WaitFor([&] { return source->renders > 2; }));
    // Stop does not wait for the audio thread: a render already running
    // keeps the source alive until it returns, and none starts after it.
    const std::weak_ptr<IPreviewSource> watch = source;
    source.reset();
    out.Stop();
    EXPECT_FALSE(out.IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return watch.expired(); }));

    auto ending = std::make_shared<TCountingSource>(3000);
    out.Play(ending);
    EXPECT_TRUE(WaitFor([&] { return !out.IsPlaying(); }));
    EXPECT_EQ(ending->done, 3000);
}

namespace {
// A source of `frames` frames playing and paused before the audio thread
// rendered any of it, for a test that then drives the callback itself. The
// audio thread may play a short source whole between Play and Pause (and a
// source that ended leaves nothing to pause): then it is taken again.
std::shared_ptr<TCountingSource> pausedUnplayed(TMusicPreview& out, int frames) {
    for (int tries = 0; tries < 100; ++tries) {
        out.Stop();
        auto source = std::make_shared<TCountingSource>(frames);
        out.Play(source);
        out.Pause();
        if (out.IsPaused() && source->renders == 0) return source;
    }
    return nullptr;
}
}  // namespace

TEST(MusicPreviewOutput, CallbackFillsSilenceAfterTheEnd) {
    TDriver driver("dummy");
    TMusicPreview out;
    ASSERT_TRUE(out.Open());
    const std::shared_ptr<TCountingSource> five = pausedUnplayed(out, 5);
    ASSERT_TRUE(five);
    std::vector<std::int16_t> buf(32, 0x7777);
    out.FillBuffer(reinterpret_cast<std::uint8_t*>(buf.data()), 64);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(buf[i], i < 10 ? i / 2 + 1 : 0) << i;
    EXPECT_FALSE(out.IsPlaying());
    out.FillBuffer(reinterpret_cast<std::uint8_t*>(buf.data()), 64);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 32);
}

namespace {
std::shared_ptr<TCountingSource> raceNext;
int raceNextDone = 0;  // what the audio thread rendered of it between the hook's Play and Pause
}

// A Play while the old source's last render runs keeps the new source.
TEST(MusicPreviewOutput, PlayDuringAFinishingRenderKeepsItsSource) {
    TDriver driver("dummy");
    TMusicPreview out;
    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(pausedUnplayed(out, 5));
    raceNext = std::make_shared<TCountingSource>(1000000);
    out.afterRenderHook = [](TMusicPreview& m) {
        m.afterRenderHook = nullptr;
        m.Play(raceNext);
        m.Pause();
        raceNextDone = raceNext->done;
    };
    std::vector<std::int16_t> buf(32);
    out.FillBuffer(reinterpret_cast<std::uint8_t*>(buf.data()), 64);
    EXPECT_TRUE(out.IsPlaying());
    out.FillBuffer(reinterpret_cast<std::uint8_t*>(buf.data()), 64);
    EXPECT_EQ(raceNext->done, raceNextDone + 16);
    out.Stop();
    raceNext.reset();
}

TEST(MusicPreviewOutput, NoAudioDevice) {
    TDriver driver("no-such-driver");
    TMusicPreview out;
    EXPECT_FALSE(out.Open());
    EXPECT_FALSE(out.LastError().isEmpty());
    EXPECT_FALSE(out.Play(std::make_shared<TCountingSource>(10)));
    EXPECT_FALSE(out.IsPlaying());
    EXPECT_FALSE(out.IsOpen());
}

TEST(MusicPreviewOutput, DiskCaptureIsThePlayersRendering) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.raw");
    qputenv("SDL_DISKAUDIOFILE", path.toUtf8());
    qputenv("SDL_DISKAUDIODELAY", "0");
    TDriver driver("disk");
    std::vector<std::int16_t> expected;
    {
        TKmuPlayer p(ShortSong(), 22050);
        std::vector<std::int16_t> block(2048);
        int n;
        do {
            n = p.Render(block.data(), 1024);
            expected.insert(expected.end(), block.begin(), block.begin() + 2 * n);
        } while (n == 1024);
    }
    {
        TMusicPreview out;
        ASSERT_TRUE(out.Open()) << out.LastError().toStdString();
        out.Play(std::make_shared<TKmuPlayer>(ShortSong(), 22050));
        ASSERT_TRUE(WaitFor([&] { return !out.IsPlaying(); }));
        out.Close();
    }
    qunsetenv("SDL_DISKAUDIOFILE");
    qunsetenv("SDL_DISKAUDIODELAY");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<std::int16_t> got(static_cast<std::size_t>(bytes.size()) / 2);
    std::memcpy(got.data(), bytes.data(), got.size() * 2);
    auto firstSound = [](const std::vector<std::int16_t>& v) {
        return std::find_if(v.begin(), v.end(), [](std::int16_t s) { return s != 0; }) - v.begin();
    };
    const auto e0 = firstSound(expected), g0 = firstSound(got);
    ASSERT_LT(g0, static_cast<long>(got.size()));
    const std::size_t length = expected.size() - static_cast<std::size_t>(e0);
    ASSERT_GE(got.size() - static_cast<std::size_t>(g0), length);
    EXPECT_TRUE(std::equal(expected.begin() + e0, expected.end(), got.begin() + g0));
    // Silence after the end.
    EXPECT_TRUE(std::all_of(got.begin() + g0 + static_cast<long>(length), got.end(), [](std::int16_t s) { return s == 0; }));
}

// The UI thread plays, stops and auditions while the callback runs.
TEST(MusicPreviewOutput, UiThreadAgainstTheCallback) {
    TDriver driver("dummy");
    qputenv("SDL_DISKAUDIODELAY", "0");
    TMusicPreview out;
    ASSERT_TRUE(out.Open());
    for (int round = 0; round < 200; ++round) {
        auto song = ShortSong();
        song->loop = round % 2 == 0;
        song->instruments.resize(1);
        auto player = std::make_shared<TKmuPlayer>(std::move(song), 22050);
        if (round % 3 == 0) player->EnterPreviewMode();
        out.Play(player);
        TSongInstrument in;
        in.wave = round % 5;
        player->PreviewNote(in, round % 128, -1);
        if (round % 4 == 0) player->RequestStop();
        player->SetMute(round % 5, true);
        std::this_thread::yield();
        if (round % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        out.Stop();
    }
    qunsetenv("SDL_DISKAUDIODELAY");
    EXPECT_FALSE(out.IsPlaying());
}

// Every preview of the program goes to one device: a second editor's control
// plays on the same output, and a control that goes without playing leaves
// the other's sound alone.
TEST(MusicPreviewOutput, OneOutputForTheWholeProgram) {
    TDriver driver("dummy");
    EXPECT_EQ(MusicPreviewSeams::OutputFactory()(), MusicPreview());
    auto quiet = std::make_unique<TMusicPreviewControl>(MusicPreviewSeams::OutputFactory()());
    TMusicPreviewControl playing(MusicPreviewSeams::OutputFactory()());
    QString error;
    ASSERT_TRUE(playing.PlayImportPreview(R"({"loop": true, "rows": [{"ch0": {"note": 60}}]})", error)) << error.toStdString();
    EXPECT_TRUE(MusicPreview()->IsPlaying());
    quiet.reset();
    EXPECT_TRUE(MusicPreview()->IsPlaying());
    playing.Stop();
    EXPECT_FALSE(MusicPreview()->IsPlaying());
    MusicPreview()->Close();
}
