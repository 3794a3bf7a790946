// The preview synthesiser rendered into buffers: rate constants, levels, the
// sequencer's ends and jumps, commands, waves, noise, envelopes, modulation,
// the mixer switches and the audition mode.
#include "music/MusicTables.h"
#include "music/uKmuPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <thread>
#include <vector>

namespace {
// -1 leaves the instrument or the volume out of the cell, so the player's defaults apply.
TSongCell Note(int note, int inst = -1, int volume = -1) {
    TSongCell c;
    c.hasNote = true;
    c.note = note;
    c.inst = inst;
    c.volume = volume;
    return c;
}
// A cell for channel 4, the noise channel, which takes a clock period in place of a note.
TSongCell Noise(int period, int inst = -1) {
    TSongCell c;
    c.hasNote = true;
    c.period = period;
    c.inst = inst;
    return c;
}
// hasNote stays false here; the test of off cells sets it, because the song reader does.
TSongCell Off() {
    TSongCell c;
    c.off = true;
    return c;
}
TSongCell VolumeOnly(int v) {
    TSongCell c;
    c.volume = v;
    return c;
}

// The player takes the song over, so a test changes rowTicks or volume before it moves the pointer
// in.
std::unique_ptr<TSongDef> Song(std::vector<TSongRow> rows, bool loop = false, std::vector<TSongInstrument> instruments = {}) {
    auto s = std::make_unique<TSongDef>();
    s->rows = std::move(rows);
    s->loop = loop;
    s->instruments = std::move(instruments);
    return s;
}

// A row with one filled cell. Commands are written as tick, kind and arguments; the kinds used
// here are 1 end, 2 tempo, 3 master volume, 5 transpose and 7 duty.
TSongRow Row(int ch, TSongCell cell, std::vector<TSongTimedCmd> commands = {}) {
    TSongRow r;
    r.cells[ch] = cell;
    r.commands = std::move(commands);
    return r;
}

// Left channel of `frames` frames; `written` gets the render's count.
std::vector<int> Left(TKmuPlayer& p, int frames, int* written = nullptr) {
    // Samples are interleaved left and right. The 0x5555 fill makes a frame that was counted but
    // not written stand out as 21845 instead of passing for silence.
    std::vector<std::int16_t> buf(static_cast<std::size_t>(frames) * 2, 0x5555);
    const int n = p.Render(buf.data(), frames);
    if (written) *written = n;
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        // The player's output is mono, so one channel is enough for the tests to look at.
        EXPECT_EQ(buf[2 * i], buf[2 * i + 1]);
        out.push_back(buf[2 * i]);
    }
    return out;
}

TSongInstrument Wave(int wave, int volume = 255) {
    TSongInstrument i;
    i.wave = wave;
    i.volume = volume;
    return i;
}

// Smoothing for a jump in a wave, worked out apart from the player. t is the phase since the edge
// and dt the step per sample, both as fractions of 2^32. The correction runs from -16384 at the
// edge to 0 one sample later. At t = dt / 2, x is 32768 and the result is -4096.
std::int64_t Blep(std::uint32_t t, std::uint32_t dt) {
    if (dt == 0) return 0;
    if (t < dt) {
        const std::int64_t x = 65536 - std::int64_t(t) * 65536 / dt;
        return -((x * x * 16384) >> 32);
    }
    // The distance to the next edge, for the sample just before it. It is kept in 64 bits because
    // it is multiplied by 65536 below.
    const std::uint64_t r = (1ULL << 32) - t;
    if (r < dt) {
        const std::int64_t x = 65536 - std::int64_t(r * 65536 / dt);
        return (x * x * 16384) >> 32;
    }
    return 0;
}
}  // namespace

TEST(KmuPlayer, RateConstants) {
    struct Case { int rate, envTick, perTick, fade, step, shift; };
    // The default tick is 72 ms, rounded to whole samples: 1587.6 gives 1588 and 3175.2 gives
    // 3175. The higher rate is therefore not exactly double, and sample counts must be taken per
    // rate.
    for (const Case c : {Case{22050, 92, 1588, 48, 65536, 3}, Case{44100, 184, 3175, 96, 32768, 4}}) {
        TKmuPlayer p(Song({}), c.rate);
        EXPECT_EQ(p.EnvelopeTickSamples(), c.envTick);
        EXPECT_EQ(p.SamplesPerTick(), c.perTick);
        EXPECT_EQ(p.FadeLength(), c.fade);
        // A 16.16 fraction of a noise clock per sample: 65536 is one clock, 32768 half of one.
        EXPECT_EQ(p.NoiseStep(), c.step);
        EXPECT_EQ(p.DarkShift(), c.shift);
    }
    EXPECT_EQ(NoteMilliHz(69), 440000u);
}

TEST(KmuPlayer, LevelsAndSaturation) {
    // 16384 * 185 * 192 / (255 * 255) is 8949.8, cut to 8949.
    EXPECT_EQ(TKmuPlayer::LevelOf(185, 192), 8949);
    EXPECT_EQ(TKmuPlayer::LevelOf(255, 255), 16384);
    {
        TKmuPlayer p(Song({Row(0, Note(60))}), 22050);  // song volume 185, default instrument 192
        Left(p, 10);
        EXPECT_EQ(p.Channel(0).level, 8949);
        // Comes to 190, the reading that MuteAndSolo expects as well. A full level would give 348
        // and is capped at 255.
        EXPECT_EQ(p.ChannelMeter(0), 8949 * 255 / 12000);
    }
    // Four aligned squares and full noise: ±40960 before saturation.
    TSongRow row;
    // The same note started in the same frame keeps the four squares in step, so their peaks add
    // up. Each of the five channels gives up to 8192.
    for (int ch = 0; ch < 4; ++ch) row.cells[ch] = Note(48, 0, 255);
    row.cells[4] = Noise(1, 1);
    TSongInstrument noise;
    noise.isNoise = true;
    noise.volume = 255;
    auto song = Song({row}, true, {Wave(0), noise});
    song->volume = 255;
    TKmuPlayer p(std::move(song), 22050);
    const auto s = Left(p, 4000);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 32767);
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), -32767);
    for (int ch = 0; ch < 5; ++ch) EXPECT_EQ(p.ChannelMeter(ch), 255);
    // There is no channel 5, and asking for its meter gives 0.
    EXPECT_EQ(p.ChannelMeter(5), 0);
}

TEST(KmuPlayer, SongEnds) {
    int n = -1;
    {
        // A looping song without rows has nothing to repeat and ends before the first frame;
        // without the loop one silent frame comes out.
        TKmuPlayer p(Song({}, true), 22050);
        Left(p, 100, &n);
        EXPECT_EQ(n, 0);
    }
    {
        TKmuPlayer p(Song({}, false), 22050);
        EXPECT_EQ(Left(p, 100, &n), std::vector<int>{0});
    }
    // end at tick 2 of a song without loop: released then finished after the tick.
    {
        TKmuPlayer p(Song({Row(0, Note(60), {{2, 1}})}), 22050);
        Left(p, 10000, &n);
        // Ticks 0 and 1 play in full, and one more frame passes before the player is finished.
        // From then on a render writes nothing.
        EXPECT_EQ(n, 2 * 1588 + 1);
        EXPECT_TRUE(p.IsFinished());
        Left(p, 10, &n);
        EXPECT_EQ(n, 0);
    }
    // end at tick 0 with a release: the release runs out, then the player finishes.
    {
        TSongInstrument in;
        in.releaseMs = 100;  // 24 envelope ticks
        TKmuPlayer p(Song({Row(0, Note(60, 0), {{0, 1}})}, false, {in}), 22050);
        Left(p, 10000, &n);
        // 100 ms are 2205 samples, or 23.97 envelope ticks of 92, rounded up to 24.
        EXPECT_EQ(n, 24 * 92);
    }
    // end at tick 0 in a looping song: the row sounds one tick, then the jump;
    // row 1 never plays.
    {
        TKmuPlayer p(Song({Row(0, Note(60), {{0, 1}}), Row(0, Note(72))}, true), 22050);
        // 20 blocks of 800 frames are 16000, well past the 6352 of one row. If the jump were
        // missed, note 72 would appear.
        for (int i = 0; i < 20; ++i) {
            Left(p, 800);
            EXPECT_EQ(p.ChannelNote(0), 60);
            EXPECT_EQ(p.PlayingRow(), 0);
        }
    }
}

TEST(KmuPlayer, CommandsAndClamps) {
    {
        // A tempo of 0 is raised to 1 ms, which is 22 samples.
        TKmuPlayer p(Song({Row(0, Note(60), {{0, 2, 0}})}), 22050);
        Left(p, 1);
        EXPECT_EQ(p.TickMs(), 1);
        EXPECT_EQ(p.SamplesPerTick(), 22);
    }
    {
        // Tick lengths that would wrap in 32 bits stay positive.
        TKmuPlayer p(Song({Row(0, Note(60), {{0, 2, 2000000000}})}), 44100);
        Left(p, 1);
        EXPECT_EQ(p.SamplesPerTick(), INT_MAX);
    }
    {
        TKmuPlayer p(Song({Row(0, Note(60, -1, 100000), {{0, 3, 300}})}), 22050);
        Left(p, 1);
        // 300 is cut to 255. The note of the row starts before the commands of its first tick, so
        // its level is still based on the song's 185.
        EXPECT_EQ(p.MasterVolume(), 255);
        // The note started at 185 before the volume command; its volume is taken as 255.
        EXPECT_EQ(p.Channel(0).noteLevel, TKmuPlayer::LevelOf(185, 255));
    }
    {
        // Duty 0 and 100 leave channel 0 at half a cycle, 0x7FFFFFFF, and a duty for the noise
        // channel does not reach it. In the second song 25 gives a quarter of the range.
        auto song = Song({Row(0, Note(60), {{0, 7, 0, 0}, {0, 7, 0, 100}, {0, 7, 4, 30}})});
        TKmuPlayer p(std::move(song), 22050);
        Left(p, 1);
        EXPECT_EQ(p.Channel(0).dutyThreshold, 0x7FFFFFFFu);
        TKmuPlayer q(Song({Row(0, Note(60), {{0, 7, 0, 25}})}), 22050);
        Left(q, 1);
        EXPECT_EQ(q.Channel(0).dutyThreshold, 1073741823u);
    }
    {
        // Transpose as the game's player: tone notes only, off the table silences.
        TSongRow r = Row(0, Note(60), {{0, 5, 12}});
        TKmuPlayer p(Song({r, Row(0, Note(61)), Row(0, Note(120))}), 22050);
        p.SetLoopRange(0, 2);
        Left(p, 1);
        EXPECT_EQ(p.ChannelNote(0), 60);
        // One row is 4 ticks of 1588 samples, so each check falls one frame into the next row.
        // Note 61 plays as 73, while 120 would be 132 and plays nothing.
        Left(p, 4 * 1588);
        EXPECT_EQ(p.ChannelNote(0), 73);
        Left(p, 4 * 1588);
        EXPECT_EQ(p.ChannelNote(0), -1);
    }
}

// As the game plays them: an off cell (the reader marks it as a note too)
// silences the noise channel without starting a note, and a tempo command
// sets the length of the tick it runs in.
TEST(KmuPlayer, OffCellsAndTempoChangesAsTheGame) {
    TSongCell off = Off();
    off.hasNote = true;
    {
        // The empty third row keeps the song going, so the silence in row 1 comes from the off
        // cell and not from the end of the song.
        TKmuPlayer p(Song({Row(4, Noise(3)), Row(4, off), TSongRow{}}), 22050);
        const std::vector<int> s = Left(p, 8 * 1588);
        EXPECT_NE(std::count(s.begin(), s.begin() + 4 * 1588, 0), 4 * 1588);
        EXPECT_EQ(std::count(s.begin() + 4 * 1588, s.end(), 0), 4 * 1588);
        EXPECT_FALSE(p.Channel(4).active);
    }
    {
        // 10 ms ticks from the first row on: the off row starts at 4 x 221.
        TKmuPlayer p(Song({Row(0, Note(60), {{0, 2, 10}}), Row(0, off), TSongRow{}}), 22050);
        // 220.5 samples round to 221, and 4 ticks make 884. Sample 883 is the last of the note.
        const std::vector<int> s = Left(p, 2 * 884);
        EXPECT_NE(s[883], 0);
        EXPECT_EQ(std::count(s.begin() + 884, s.end(), 0), 884);
    }
    {
        // At tick 2 of a row: two ticks of 72 ms, then two of 10 ms.
        TKmuPlayer p(Song({Row(0, Note(60), {{2, 2, 10}}), Row(0, off), TSongRow{}}), 22050);
        // 2 * 1588 + 2 * 221 = 3618 samples until the off cell.
        const std::vector<int> s = Left(p, 2 * 1588 + 2 * 221 + 100);
        EXPECT_NE(s[2 * 1588 + 2 * 221 - 1], 0);
        EXPECT_EQ(std::count(s.begin() + 2 * 1588 + 2 * 221, s.end(), 0), 100);
    }
}

TEST(KmuPlayer, VolumeOnlyCellWhileReleasingEndsTheNote) {
    TSongInstrument in;
    // 500 ms outlast the following one-tick row, so the note cannot have faded out by itself when
    // the volume cell arrives.
    in.releaseMs = 500;
    auto song = Song({Row(0, Note(60, 0)), Row(0, Off()), Row(0, VolumeOnly(100))}, false, {in});
    song->rowTicks = 1;
    TKmuPlayer p(std::move(song), 22050);
    // Ten frames into the off row: the note is in stage 4, the release, and still sounding.
    Left(p, 1588 + 10);
    EXPECT_TRUE(p.Channel(0).active);
    EXPECT_EQ(p.Channel(0).stage, 4);
    Left(p, 1588);
    EXPECT_FALSE(p.Channel(0).active);
}

TEST(KmuPlayer, PhasesAndCrossFade) {
    for (const int rate : {22050, 44100}) {
        auto song = Song({Row(0, Note(60, 0)), Row(0, Note(64, 0)), Row(0, Note(67, 1))}, false, {Wave(1), Wave(2)});
        song->rowTicks = 1;
        TKmuPlayer p(std::move(song), rate);
        // The phase runs through 2^32 per cycle. The step is the frequency in millihertz over the
        // sample rate times 1000, so both have the same unit.
        const std::uint32_t inc60 = static_cast<std::uint32_t>((std::uint64_t(NoteMilliHz(60)) << 32) / (rate * 1000ULL));
        Left(p, 1);
        // A triangle starts a quarter of the way into its cycle, and one frame has moved it by one
        // step.
        EXPECT_EQ(p.Channel(0).phase, 0x40000000u + inc60);
        const int tick = p.SamplesPerTick();
        Left(p, tick - 1);  // row 1 starts after this frame: legato, same wave
        // Row 1 is already in force here, as a row change comes with the last frame of the tick
        // before. The phase carries on from this value and is not reset.
        const std::uint32_t phase = p.Channel(0).phase;
        Left(p, 1);
        const std::uint32_t inc64 = static_cast<std::uint32_t>((std::uint64_t(NoteMilliHz(64)) << 32) / (rate * 1000ULL));
        EXPECT_EQ(p.Channel(0).phase, phase + inc64);
        EXPECT_EQ(p.Channel(0).fadeLeft, 0);
        Left(p, tick - 1);  // row 2: triangle to saw fades
        EXPECT_EQ(p.Channel(0).fadeLeft, p.FadeLength());
        // The fade counts down by one a frame, so all but one of its frames leave 1.
        Left(p, p.FadeLength() - 1);
        EXPECT_EQ(p.Channel(0).fadeLeft, 1);
        Left(p, 1);
        EXPECT_EQ(p.Channel(0).fadeLeft, 0);
    }
}

TEST(KmuPlayer, FirstSamplesOfPulseAndSawByHand) {
    // Recomputes square, saw and pulse from their formulas and compares sample by sample. 400
    // frames stay inside the first row, so no new note gets in the way.
    for (const int wave : {0, 2, 3}) {
        TSongInstrument in = Wave(wave);
        in.duty = 25;
        auto song = Song({Row(0, Note(81, 0))}, true, {in});
        song->volume = 255;
        TKmuPlayer p(std::move(song), 22050);
        const auto s = Left(p, 400);
        const std::uint32_t inc = static_cast<std::uint32_t>((std::uint64_t(NoteMilliHz(81)) << 32) / 22050000ULL);
        // The square changes over at half a cycle whatever the duty; only wave 3 follows the 25
        // percent.
        const std::uint32_t thr = wave == 0 ? 0x80000000u : static_cast<std::uint32_t>(25ULL * 4294967295ULL / 100);
        std::uint32_t t = 0;
        for (int i = 0; i < 400; ++i, t += inc) {
            std::int64_t w;
            if (wave == 2) w = std::clamp<std::int64_t>((std::int64_t(t >> 16) - 32768) / 2 - Blep(t, inc), -16384, 16384);
            else w = std::clamp<std::int64_t>((t < thr ? -16384 : 16384) + Blep(t - thr, inc) - Blep(t, inc), -16384, 16384);
            // One channel at full level takes half the range, so 16384 comes out as 8192.
            ASSERT_EQ(s[i], static_cast<int>(w / 2)) << "wave " << wave << " sample " << i;
        }
    }
}

namespace {
// The white noise register, written again here as a reference. It shifts right, and the exclusive
// or of bits 0, 2, 3 and 5 enters at bit 15: 0xACE1 becomes 0x5670.
std::uint16_t WhiteStep(std::uint16_t r) {
    return static_cast<std::uint16_t>((r >> 1) | (((r ^ (r >> 2) ^ (r >> 3) ^ (r >> 5)) & 1) << 15));
}
TSongInstrument NoiseMode(int mode) {
    TSongInstrument i;
    i.isNoise = true;
    i.noiseMode = mode;
    i.volume = 255;
    return i;
}
// A full-level noise note that holds.
std::unique_ptr<TSongDef> NoiseSong(int period, int mode) {
    auto song = Song({Row(4, Noise(period, 0))}, true, {NoiseMode(mode)});
    song->volume = 255;
    // A very long row: with the default 4 ticks the looping song would start the note again while
    // the test is still counting samples.
    song->rowTicks = 100000;
    return song;
}
}  // namespace

TEST(KmuPlayer, Noise) {
    // Period 1 clocks once a sample at 22050, every second sample at 44100.
    for (const int rate : {22050, 44100}) {
        TKmuPlayer p(NoiseSong(1, 0), rate);
        Left(p, 101);
        std::uint16_t r = 0xACE1;
        // At 44100 the clock falls on the first sample and on every second one after it, so 101
        // samples hold 51 clocks.
        for (int i = 0; i < (rate == 22050 ? 101 : 51); ++i) r = WhiteStep(r);
        EXPECT_EQ(p.Channel(4).lfsr, r) << rate;
    }
    {
        TKmuPlayer p(NoiseSong(1, 0), 22050);
        // Rendered one frame at a time to see each state. Coming back only after 65535 steps means
        // that the register passed through all values but 0. If it never came back, firstReturn
        // would stay 0.
        int firstReturn = 0;
        for (int i = 1; i <= 65535 && !firstReturn; ++i) {
            Left(p, 1);
            if (p.Channel(4).lfsr == 0xACE1) firstReturn = i;
        }
        EXPECT_EQ(firstReturn, 65535);
    }
    {
        TKmuPlayer p(NoiseSong(1, 1), 22050);
        const auto s = Left(p, 64);
        for (int i = 16; i < 64; ++i) EXPECT_EQ(s[i], s[i - 16]);
        // Silence would also repeat every 16 samples, so the pattern has to change within its
        // length.
        EXPECT_NE(std::count(s.begin(), s.begin() + 16, s[0]), 16);
    }
    {
        TKmuPlayer p(NoiseSong(1, 2), 22050);
        Left(p, 1);
        const std::uint16_t first = p.Channel(4).lfsr;
        EXPECT_LT(first, 0x80);
        Left(p, 127);
        EXPECT_EQ(p.Channel(4).lfsr, first);  // the 7-bit register's full cycle
    }
    for (const int rate : {22050, 44100}) {
        TKmuPlayer p(NoiseSong(1, 3), rate);
        const auto s = Left(p, 2000);
        const int shift = rate == 44100 ? 4 : 3;
        // The dark mode smooths the noise: each sample moves 1/8 or, at 44100, 1/16 of the way to
        // the new value. The first one from silence is 16384 / 8 / 2 = 1024 at 22050.
        EXPECT_EQ(std::abs(s[0]), (16384 >> shift) / 2);
        int jump = 0;
        for (int i = 1; i < 2000; ++i) jump = std::max(jump, std::abs(s[i] - s[i - 1]));
        // The widest way to go is 32768, from one extreme to the other. The extra 1 allows for
        // rounding.
        EXPECT_LE(jump, (32768 >> shift) / 2 + 1);
    }
    {
        // Period 4 at 22050: the register moves every fourth sample.
        TKmuPlayer p(NoiseSong(4, 1), 22050);
        const auto s = Left(p, 64);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(s[i], s[i - i % 4]);
    }
}

TEST(KmuPlayer, EnvelopeStages) {
    // Times are rounded up to whole envelope ticks of 92 samples: 10 ms are 220.5 samples, or 2.4
    // ticks, so 3.
    TSongInstrument in = Wave(0);
    in.attackMs = 10;   // 3 envelope ticks: 276 samples
    in.decayMs = 20;    // 5 ticks: 460 samples
    in.sustain = 128;
    in.releaseMs = 5;   // 2 ticks: 184 samples
    auto song = Song({Row(0, Note(60, 0)), Row(0, Off())}, false, {in});
    song->volume = 255;
    // 8 ticks are 12704 samples, long enough for the 736 of attack and decay to finish before the
    // off cell.
    song->rowTicks = 8;
    TKmuPlayer p(std::move(song), 22050);
    Left(p, 275);
    EXPECT_EQ(p.Channel(0).stage, 1);
    // The attack is a straight ramp, so one sample before its end the level is 16324.
    EXPECT_EQ(p.Channel(0).level, 16384 * 275 / 276);
    Left(p, 1);
    EXPECT_EQ(p.Channel(0).stage, 2);
    EXPECT_EQ(p.Channel(0).level, 16384);
    Left(p, 460);
    EXPECT_EQ(p.Channel(0).stage, 3);
    // Sustain is a share of the peak out of 255, here 8224.
    EXPECT_EQ(p.Channel(0).level, 128 * 16384 / 255);
    // 736 samples are already rendered; the rest of the row brings the off cell into force.
    Left(p, 8 * 1588 - 736);  // row 1 releases
    EXPECT_EQ(p.Channel(0).stage, 4);
    Left(p, 183);
    EXPECT_TRUE(p.Channel(0).active);
    Left(p, 1);
    EXPECT_FALSE(p.Channel(0).active);
}

namespace {
// Frequency of each cycle from the rising zero crossings, interpolated.
std::vector<double> CycleFrequencies(const std::vector<int>& s, int rate) {
    std::vector<double> crossings, f;
    // A crossing is placed between two samples by their values: -30 followed by 10 puts it 0.75 of
    // a sample after the first. Whole positions would be too coarse for the tolerances used below.
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) crossings.push_back(double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]));
    for (std::size_t i = 1; i < crossings.size(); ++i) f.push_back(rate / (crossings[i] - crossings[i - 1]));
    return f;
}
}  // namespace

TEST(KmuPlayer, ModulationSwingsAtFullDepth) {
    {
        TSongInstrument in = Wave(4);
        in.vibratoDepth = 255;
        in.vibratoRate = 50;
        TKmuPlayer p(Song({Row(0, Note(84, 0))}, true, {in}), 44100);
        const auto f = CycleFrequencies(Left(p, 44100), 44100);
        const double base = NoteMilliHz(84) / 1000.0;
        // 3900 / 65536 is just under 6 percent, about a semitone up and down.
        EXPECT_NEAR(*std::max_element(f.begin(), f.end()) / base, 1 + 3900.0 / 65536, 0.004);
        EXPECT_NEAR(*std::min_element(f.begin(), f.end()) / base, 1 - 3900.0 / 65536, 0.004);
    }
    {
        TSongInstrument in = Wave(3);
        in.pwmDepth = 255;
        in.pwmRate = 10;
        auto song = Song({Row(0, Note(45, 0))}, true, {in});
        // One long row, so the note is not started again during the measurement.
        song->rowTicks = 100000;
        TKmuPlayer p(std::move(song), 22050);
        const auto s = Left(p, 22050 * 2);
        // 22050 samples over 110 Hz make a cycle of 200. The share of positive samples in such a
        // window is the duty cycle, wherever in the wave the window begins.
        const int cycle = 22050 * 1000 / int(NoteMilliHz(45));
        double lo = 1, hi = 0;
        for (std::size_t at = 0; at + cycle < s.size(); at += cycle) {
            const double high = double(std::count_if(s.begin() + at, s.begin() + at + cycle, [](int v) { return v > 0; })) / cycle;
            lo = std::min(lo, high), hi = std::max(hi, high);
        }
        EXPECT_NEAR(lo, 0.10, 0.03);
        EXPECT_NEAR(hi, 0.90, 0.03);
    }
    {
        // At note 72 a cycle is about 42 samples, so a window of 200 holds several, and its peak
        // follows the tremolo and not the wave.
        TSongInstrument in = Wave(0);
        in.tremoloDepth = 255;
        in.tremoloRate = 20;
        auto song = Song({Row(0, Note(72, 0))}, true, {in});
        song->volume = 255;
        TKmuPlayer p(std::move(song), 22050);
        const auto s = Left(p, 22050);
        int lo = 1 << 20, hi = 0;
        for (std::size_t at = 0; at + 200 < s.size(); at += 200) {
            int m = 0;
            for (std::size_t i = at; i < at + 200; ++i) m = std::max(m, std::abs(s[i]));
            lo = std::min(lo, m), hi = std::max(hi, m);
        }
        // Full level is 8192, so the tremolo must swing from nearly that to nearly nothing.
        EXPECT_GE(hi, 8100);
        EXPECT_LE(lo, 200);
    }
}

TEST(KmuPlayer, MuteAndSolo) {
    TSongRow row;
    row.cells[0] = Note(60);
    row.cells[1] = Note(67);
    // Plays the two-note row in a fresh player after setup and returns the peak of the mix with
    // the meters of channels 0 and 1.
    auto level = [&](auto setup) {
        TSongRow copy = row;
        TKmuPlayer p(Song({copy}, true), 22050);
        setup(p);
        const auto s = Left(p, 2000);
        return std::make_pair(*std::max_element(s.begin(), s.end()), std::vector<int>{p.ChannelMeter(0), p.ChannelMeter(1)});
    };
    EXPECT_GT(level([](TKmuPlayer&) {}).second[1], 0);
    const auto muted = level([](TKmuPlayer& p) { p.SetMute(0, true); });
    EXPECT_EQ(muted.second, (std::vector<int>{0, 190}));
    // Solo wins over mute on the same channel, and the channel without solo falls silent.
    const auto soloOne = level([](TKmuPlayer& p) { p.SetMute(1, true), p.SetSolo(1, true); });
    EXPECT_EQ(soloOne.second, (std::vector<int>{0, 190}));
    // Channel 3 has no note, but its solo still shuts out the two that do.
    const auto soloSilent = level([](TKmuPlayer& p) { p.SetSolo(3, true); });
    EXPECT_EQ(soloSilent.first, 0);
    // Taking the solo back restores the mix. Channel 9 does not exist; if its solo counted,
    // nothing would be heard.
    const auto soloOff = level([](TKmuPlayer& p) { p.SetSolo(3, true), p.SetSolo(3, false), p.SetSolo(9, true); });
    EXPECT_GT(soloOff.first, 0);
}

TEST(KmuPlayer, SeekLoopRangeAndStops) {
    // Row n plays note 60 + n, so the note seen tells which row is playing.
    std::vector<TSongRow> rows;
    for (int n = 60; n < 64; ++n) rows.push_back(Row(0, Note(n)));
    auto notesSeen = [&](auto setup) {
        TKmuPlayer p(Song(rows, false), 22050);
        setup(p);
        std::vector<int> seen;
        // Ten frames in, so that the later steps of exactly one row stay clear of the row
        // boundaries.
        Left(p, 10);
        seen.push_back(p.ChannelNote(0));
        for (int i = 1; i < 12; ++i) {
            Left(p, 4 * 1588);
            seen.push_back(p.ChannelNote(0));
        }
        return seen;
    };
    // The range includes both of its ends and repeats even though the song itself does not loop.
    EXPECT_EQ(notesSeen([](TKmuPlayer& p) { p.SetLoopRange(1, 2), p.SeekRow(1); }),
              (std::vector<int>{61, 62, 61, 62, 61, 62, 61, 62, 61, 62, 61, 62}));
    EXPECT_EQ(notesSeen([](TKmuPlayer& p) { p.SeekRow(2); }), (std::vector<int>{62, 63, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    {
        TKmuPlayer p(Song(rows, true), 22050);
        p.SeekRow(-5);
        Left(p, 10);
        EXPECT_EQ(p.ChannelNote(0), 60);
        // RequestStop lets the player end in an orderly way, here with one last frame because the
        // note has no release. StopNow below ends it without any, and Restart makes a stopped
        // player run again.
        p.RequestStop();
        int n = 0;
        Left(p, 100, &n);
        EXPECT_EQ(n, 1);
        p.Restart();
        Left(p, 100, &n);
        EXPECT_EQ(n, 100);
        p.StopNow();
        Left(p, 100, &n);
        EXPECT_EQ(n, 0);
    }
}

TEST(KmuPlayer, Audition) {
    TSongInstrument tone = Wave(2, 200), noise = NoiseMode(1);
    auto song = Song({}, false, {Wave(0)});
    song->rowTicks = 2;
    TKmuPlayer p(std::move(song), 22050);
    // Outside the audition mode this song without rows would finish after a single frame.
    p.EnterPreviewMode();
    p.Restart();
    EXPECT_TRUE(p.IsPreviewMode());
    int n = 0;
    Left(p, 100, &n);
    EXPECT_EQ(n, 100);  // an audition player never finishes by itself
    p.PreviewNote(noise, 25, -1);
    // A request takes effect with the next render, so a frame is rendered before each check.
    Left(p, 1);
    EXPECT_EQ(p.Channel(4).period, 2);
    // The auditioned instrument takes the place of instrument 0 in the player's own song.
    EXPECT_EQ(p.Song().instruments[0], noise);
    p.ReleasePreviewNote();
    Left(p, 1);
    EXPECT_FALSE(p.Channel(4).active);
    p.PreviewNote(noise, -1, -1);
    Left(p, 1);
    // Without a note (-1) noise gets period 8, and a tone further down gets note 60.
    EXPECT_EQ(p.Channel(4).period, 8);
    p.PreviewNote(tone, -1, 100);
    Left(p, 1);
    EXPECT_EQ(p.ChannelNote(0), 60);
    EXPECT_EQ(p.Channel(0).wave, 2);
    EXPECT_EQ(p.Channel(0).noteLevel, TKmuPlayer::LevelOf(185, 100));
    // A row is 2 ticks, 3176 frames. With the frame above this makes 3175, so the note has one
    // frame left.
    Left(p, 2 * 1588 - 2);
    EXPECT_TRUE(p.Channel(0).active);
    Left(p, 1);  // released after one row
    EXPECT_FALSE(p.Channel(0).active);
    Left(p, 1000, &n);
    EXPECT_EQ(n, 1000);
}

// Two auditions in a race with the renders: the instrument taken is always
// one of the two whole, never half of each.
TEST(KmuPlayer, AuditionRequestsAreNeverTorn) {
    TSongInstrument a = Wave(1, 100), b = Wave(2, 200);
    // The two instruments differ in several fields, so a mixture of both would equal neither.
    b.attackMs = b.decayMs = b.releaseMs = b.vibratoDepth = b.tremoloRate = 7;
    auto song = Song({}, false, {Wave(0)});
    TKmuPlayer p(std::move(song), 22050);
    p.EnterPreviewMode();
    std::atomic<bool> done{false};
    std::thread ui([&] {
        for (int i = 0; i < 20000; ++i) p.PreviewNote(i % 2 ? a : b, 60, -1);
        done = true;
    });
    std::vector<std::int16_t> buf(64);
    while (!done) {
        p.Render(buf.data(), 32);
        // Read between renders on the thread that renders. Until the first request is taken it is
        // still the song's own Wave(0).
        const TSongInstrument& got = p.Song().instruments[0];
        ASSERT_TRUE(got == a || got == b || got == Wave(0));
    }
    ui.join();
}

// How the caller cuts the stream changes no sample: one frame at a time,
// odd blocks across ticks, ramps and the release tail after a stop, and a
// block of the callback's size, with every wave, modulation and noise.
TEST(KmuPlayer, BlockSizesGiveTheSameStream) {
    std::vector<TSongInstrument> instruments;
    // One instrument for each wave, with the modulations spread over them: vibrato on 1 and 3,
    // tremolo on 0 and 3, pulse width on 3. Wave 0 gets no attack.
    for (int w = 0; w < 5; ++w) {
        TSongInstrument in = Wave(w, 200);
        in.duty = 30;
        in.attackMs = 7 * w, in.decayMs = 30, in.sustain = 100, in.releaseMs = 40;
        in.vibratoDepth = w % 2 ? 50 : 0, in.vibratoRate = 70, in.vibratoDelay = 10;
        in.tremoloDepth = w % 3 ? 0 : 80, in.tremoloRate = 40, in.tremoloDelay = 5;
        in.pwmDepth = w == 3 ? 90 : 0, in.pwmRate = 30, in.pwmDelay = 3;
        instruments.push_back(in);
    }
    TSongInstrument noise = NoiseMode(3);
    noise.decayTicks = 2, noise.tremoloDepth = 40, noise.tremoloRate = 60;
    instruments.push_back(noise);
    std::vector<TSongRow> rows;
    for (int r = 0; r < 12; ++r) {
        TSongRow row;
        // Rows 4 and 9 release the tones; the others mix notes from 48 to 71 with changing
        // instruments, which brings in wave changes too.
        for (int c = 0; c < 4; ++c) row.cells[c] = r % 5 == 4 ? Off() : Note(48 + (r * 3 + c * 5) % 24, (r + c) % 5);
        row.cells[4] = Noise(1 + r % 9, 5);
        rows.push_back(row);
    }
    // Renders one whole run with the given block sizes, used in turn and repeated, and returns the
    // samples.
    auto stream = [&](const std::vector<int>& blocks, int rate) {
        TKmuPlayer p(Song(rows, true, instruments), rate);
        p.SetMute(2, true);
        std::vector<int> all;
        // Blocks cut at the stop: it comes at the same frame in every stream.
        const std::size_t stopAt = std::size_t(rate) * 3 / 2;
        for (std::size_t i = 0; all.size() < std::size_t(rate) * 3; ++i) {
            // Holds for exactly one pass, because the blocks before it are cut to end on stopAt.
            // Without the cut each block size would stop at a different frame, and the streams
            // would differ.
            if (all.size() == stopAt) p.RequestStop();
            int frames = blocks[i % blocks.size()];
            if (all.size() < stopAt) frames = int(std::min<std::size_t>(std::size_t(frames), stopAt - all.size()));
            int n = 0;
            const std::vector<int> part = Left(p, frames, &n);
            all.insert(all.end(), part.begin(), part.end());
            // A short block means that the release has run out. The limit of 3 seconds is there in
            // case the stop does not work.
            if (n < frames) break;
        }
        EXPECT_TRUE(p.IsFinished());
        return all;
    };
    for (int rate : {22050, 44100}) {
        const std::vector<int> whole = stream({2048}, rate);
        // Samples after the stop show that the release tail is part of the comparison.
        ASSERT_GT(whole.size(), std::size_t(rate) * 3 / 2);
        EXPECT_NE(*std::max_element(whole.begin(), whole.end()), 0);
        EXPECT_EQ(stream({1}, rate), whole) << rate;
        EXPECT_EQ(stream({37, 1, 500, 3}, rate), whole) << rate;
    }
}
