// The music player: the header rules, the events at their samples against the
// schedule make_kmu.py worked out, and the player's controls.
#include "sound_test.h"

namespace {

// A resource around an event stream: flags 0x10, one plain tone instrument.
std::vector<uint8_t> tune(std::vector<uint8_t> stream, uint8_t tick_ms = 10, uint8_t flags = 0x10,
                          std::vector<uint8_t> extra = {}, std::vector<uint8_t> instruments = {}) {
    // The bytes follow the resource's order: flags, tick length, volume, then extra (a loop offset
    // or the 15-byte table, when the flags ask for one), the instruments and last the stream. With
    // nothing extra and the default instrument the stream starts at byte 30: 3 + 1 + 26.
    std::vector<uint8_t> r = {flags, tick_ms, 255};
    r.insert(r.end(), extra.begin(), extra.end());
    // An empty list means one all-zero record, so a header with no instruments cannot be built
    // here; the case that needs one spells out its bytes.
    if (instruments.empty()) {
        r.push_back(1);
        r.insert(r.end(), 26, 0);
    } else {
        r.insert(r.end(), instruments.begin(), instruments.end());
    }
    r.insert(r.end(), stream.begin(), stream.end());
    return r;
}

TEST(MusicPlayer, HeaderRulesRefuseWhatCannotBeRead) {
    const std::vector<uint8_t> one_instrument(27, 0);
    // The loop offset is two bytes, low byte first, counted from the stream's start: {2, 0} is the
    // last byte of a 3-byte stream and {3, 0} is one past it. With the 30 bytes in front, the
    // largest tune is exactly 65535 bytes.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"plain", tune({0xC0}), true},
        {"flags 0x12 without its table", tune({0xC0}, 10, 0x12), false},
        {"flags 0x12 with a table", tune({0xC0}, 10, 0x12, std::vector<uint8_t>(15, 3)), true},
        {"a zero in the table", tune({0xC0}, 10, 0x12, {1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15}), false},
        {"flags 0x14", tune({0xC0}, 10, 0x14), false},
        {"flags 0x18", tune({0xC0}, 10, 0x18), false},
        {"flags 0x20", tune({0xC0}, 10, 0x20), false},
        {"flags 0x00", tune({0xC0}, 10, 0x00), false},
        {"flags 0x11 cut short", {0x11, 10, 255, 0}, false},
        {"loop offset inside", tune({0x81, 0x81, 0xC0}, 10, 0x11, {2, 0}), true},
        {"loop offset at the stream's end", tune({0x81, 0x81, 0xC0}, 10, 0x11, {3, 0}), false},
        {"tick length 0", tune({0xC0}, 0), false},
        {"no instruments", {0x10, 10, 255, 0, 0xC0}, false},
        {"instrument cut short", {0x10, 10, 255, 1, 0, 0, 0}, false},
        {"no event stream", tune({}), false},
        {"two bytes", {0x10, 10}, false},
        {"the largest", tune(std::vector<uint8_t>(65535 - 30, 0x81)), true},
        {"one byte too many", tune(std::vector<uint8_t>(65536 - 30, 0x81)), false},
    };
    // A fresh engine for each case, so that music_loaded() cannot report a tune left by an earlier
    // one.
    for (const Case& c : cases) {
        TestEngine e;
        EXPECT_EQ(install(e.engine.get(), c.bytes), c.ok) << c.what;
        EXPECT_EQ(e->music_loaded(), c.ok) << c.what;
    }
    // A refused tune leaves the loaded one in place.
    TestEngine e;
    ASSERT_TRUE(install(e.engine.get(), tune({0x01, 60, 0xC0})));
    EXPECT_FALSE(install(e.engine.get(), tune({0xC0}, 0)));
    EXPECT_TRUE(e->play_music(-1));
}

TEST(MusicPlayer, EventsFallOnTheirScheduledSamples) {
    for (const char* name : {"schedule", "durations", "instruments"}) {
        for (uint32_t rate : {22050u, 44100u}) {
            LoggedTune t(name, rate);
            auto& e = t.e;
            auto& log = t.log;
            ASSERT_TRUE(t.installed) << name;
            ASSERT_TRUE(e->play_music(-1));
            const std::vector<ScheduledEvent> want = read_schedule(std::string(name) + ".schedule", rate);
            ASSERT_FALSE(want.empty());
            // The extra 1000 samples go past the last scheduled event, so a surplus event would
            // show up in the log and the tune has time to stop.
            e.fill_callbacks(static_cast<int>(want.back().sample) + 1000);
            EXPECT_EQ(log.events, want) << name << " at " << rate;
            EXPECT_FALSE(e->music_playing()) << name;
        }
    }
}

TEST(MusicPlayer, TickLengthAndDurationCodeSetTheWait) {
    // 72 ms at 22050: (72 * 22050 + 500) / 1000 = 1588 samples a tick; code 7 is 8 ticks.
    TestEngine e;
    ASSERT_TRUE(install(e.engine.get(), tune({0x07, 60, 0xC0}, 72)));
    EXPECT_EQ(e->music_samples_per_tick(), 1588u);
    e->play_music(-1);
    // One sample is enough to take the note at sample 0, and it already counts against the wait,
    // hence the - 1.
    e.fill(1);
    EXPECT_EQ(e->music_wait(), 12704u - 1);
    // The increment is a 32-bit phase step. Note 60 is 261626 mHz, so the rate is scaled by 1000
    // as well. The shift needs 64 bits; the result, about 50.96 million, fits in 32.
    EXPECT_EQ(e->voice(0).increment, static_cast<uint32_t>((261626ULL << 32) / 22050000));
}

TEST(MusicPlayer, LoopsBackToItsLoopOffset) {
    LoggedTune t("loop");
    auto& e = t.e;
    auto& log = t.log;
    ASSERT_TRUE(t.installed);
    // -1 leaves looping to the file's flag; 0 and 1 override it.
    e->play_music(-1);
    const std::vector<ScheduledEvent> want = read_schedule("loop.schedule", 22050);
    e.fill_callbacks(static_cast<int>(want.back().sample) + 1);
    // The log may run past the schedule and is cut to its length. A log that is too short stays
    // short and fails the comparison.
    log.events.resize(std::min(log.events.size(), want.size()));
    EXPECT_EQ(log.events, want);
    EXPECT_TRUE(e->music_playing());
    // playMusic(false) overrides the file's loop flag: the first end stops it.
    e->play_music(0);
    e.fill_callbacks(3000);
    EXPECT_FALSE(e->music_playing());
}

TEST(MusicPlayer, TransposeOutOfRangeIsANoteOff) {
    TestEngine e;
    // Note 60, then channel transpose +80 and note 60 again: index 140.
    ASSERT_TRUE(install(e.engine.get(), tune({0x01, 60, 0xE4, 0, 80, 0x01, 60, 0xC0})));
    e->play_music(-1);
    // A 10 ms tick is 221 samples, so these two hear only the first note. The 920 below go past
    // the second one, whose 140 lies above 127, the top MIDI note.
    e.fill(2);
    EXPECT_TRUE(e->voice_active(0));
    e.fill(92 * 10);
    EXPECT_FALSE(e->voice_active(0));
}

TEST(MusicPlayer, EffectsWithPriorityOutliveTheMusicButNotStopMusic) {
    TestEngine e;
    // Notes, note offs and 0xC4 on channel 2, each a tick apart.
    ASSERT_TRUE(install(e.engine.get(), tune({0x21, 60, 0x21, 0, 0xE3, 2, 0x81, 0xC4, 0x81, 0x21, 64, 0x81, 0x81})));
    // The effect's release is set after playMusic, whose rewind clears it.
    e->play_music(-1);
    // The envelope is posted before the tone so that the voice starts with it. Its nonzero release
    // is what makes the stop visible as ENV_RELEASE.
    e.post(envelope_cmd(2, 0, 0, 255, 10));
    e.post(tone_cmd(2, 1000000, 255, WAVE_SQUARE, 0, 1));
    e.fill(1);
    // The tone is 1000000 mHz and note 60 only 261626 mHz, so an unchanged increment shows that
    // the tune's notes did not take the voice.
    const uint32_t effect = e->voice(2).increment;
    e.fill(92 * 6);
    EXPECT_TRUE(e->voice_active(2));
    EXPECT_EQ(e->voice(2).increment, effect);
    EXPECT_EQ(e->voice(2).priority, 1);
    e->stop_music();
    EXPECT_EQ(e->voice(2).envelope, ENV_RELEASE);
}

TEST(MusicPlayer, ATuneEndingWithoutItsLoopStopsTheEffectsAsStopMusicDoes) {
    for (const bool loop : {false, true}) {
        TestEngine e;
        ASSERT_TRUE(install(e.engine.get(), tune({0x81, 0xC0})));
        e->play_music(loop ? 1 : 0);
        e.post(envelope_cmd(2, 0, 0, 255, 10));
        e.post(tone_cmd(2, 1000000, 255, WAVE_SQUARE, 0, 1));
        e.fill(1);
        ASSERT_TRUE(e->voice_active(2));
        // At 301 samples in all, the tune is 80 past its end at 221. Without the loop the effect
        // is still in its release; with it the second pass is under way and the effect plays on.
        e.fill(300);  // past the one tick of the tune
        EXPECT_EQ(e->music_playing(), loop);
        EXPECT_EQ(e->voice(2).envelope == ENV_RELEASE, !loop) << loop;
    }
}

TEST(MusicPlayer, SixtyFiveEventsWithoutAWaitStopTheTune) {
    for (int notes : {64, 65}) {
        std::vector<uint8_t> stream;
        for (int i = 0; i < notes; ++i) stream.insert(stream.end(), {0x00, 60});
        stream.insert(stream.end(), {0x81, 0xC0});
        TestEngine e;
        ASSERT_TRUE(install(e.engine.get(), tune(stream)));
        e->play_music(-1);
        // Duration code 0 adds no wait, so the notes all fall on sample 0. Ten samples stay far
        // short of the 0xC0 at 221, so a stop seen here comes from the event count and not from
        // the tune's end.
        e.fill(10);
        // 64 notes and the wait are 65 events: one call takes at most 64.
        EXPECT_FALSE(e->music_playing()) << notes;
    }
    // 63 notes and the wait make 64 events, the most one call takes, so this tune has to go on.
    std::vector<uint8_t> stream;
    for (int i = 0; i < 63; ++i) stream.insert(stream.end(), {0x00, 60});
    stream.insert(stream.end(), {0x81, 0xC0});
    TestEngine e;
    ASSERT_TRUE(install(e.engine.get(), tune(stream)));
    e->play_music(-1);
    e.fill(10);
    EXPECT_TRUE(e->music_playing());
}

TEST(MusicPlayer, MalformedEventsStopTheTuneSilently) {
    // Channel 4 is the noise channel and 5 is out of range. tune() supplies one instrument, so
    // index 1 does not exist. In a variable count 0x81 announces a further byte: five of them and
    // the closing 0x01 make six.
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
    } cases[] = {
        {"note without its byte", {0x81, 0x01}},
        {"variable count of six bytes", {0x80, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01}},
        {"variable count past the end", {0x80, 0x81}},
        {"tick length 0", {0x81, 0xC2, 0}},
        {"unknown code 0xC6", {0x81, 0xC6}},
        {"unknown code 0xDF", {0x81, 0xDF}},
        {"channel 5", {0x81, 0xE1, 5, 10}},
        {"channel byte 8", {0x81, 0xE1, 8, 10}},
        {"operation 0xEA", {0x81, 0xEA, 0}},
        {"operation 0xF0", {0x81, 0xF0, 0}},
        {"noise kind on a tone channel", {0x81, 0xE5, 1, 2}},
        {"tone slide on the noise channel", {0x81, 0xE9, 4, 1, 0, 0, 0, 5}},
        {"tone slide to 0 Hz", {0x81, 0xE9, 0, 0, 0, 0, 0, 5}},
        {"noise period 0", {0x81, 0xE8, 4, 0}},
        {"noise slide to period 0", {0x81, 0xE7, 4, 0, 3}},
        {"instrument out of range", {0x81, 0xEC, 0, 1}},
        {"tone instrument on the noise channel", {0x81, 0xEC, 4, 0}},
        {"slide operand cut short", {0x81, 0xE9, 0, 1, 0}},
        {"jump outside the resource", {0x81, 0xC3, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        // The leading note waits one tick. A case starting with 0x81 then fails at sample 442 and
        // one starting with 0x80 at 221, both within the 736 samples filled below.
        std::vector<uint8_t> stream = {0x01, 60};
        stream.insert(stream.end(), c.stream.begin(), c.stream.end());
        TestEngine e;
        ASSERT_TRUE(install(e.engine.get(), tune(stream))) << c.what;
        // Looping is forced on, so a tune that merely reached its end would start again instead of
        // stopping.
        e->play_music(1);
        e.fill(92 * 8);
        EXPECT_FALSE(e->music_playing()) << c.what;
        EXPECT_FALSE(e->voice_active(0)) << c.what << ": the tune's notes stop with it";
    }
}

TEST(MusicPlayer, InstrumentsSetTheChannelAndItsVoice) {
    TestEngine e;
    ASSERT_TRUE(install(e.engine.get(), read_fixture("instruments.kmu")));
    e->play_music(-1);
    e.fill(1);
    const Voice& lead = e->voice(0);
    EXPECT_EQ(e->music_channel(0).waveform, WAVE_PULSE);
    EXPECT_EQ(e->music_channel(0).duty, 25);
    EXPECT_EQ(lead.waveform, WAVE_PULSE);
    EXPECT_EQ(lead.base_duty, 25);
    EXPECT_EQ(lead.attack, ms_to_ticks(50));
    EXPECT_EQ(lead.decay, ms_to_ticks(100));
    EXPECT_EQ(lead.sustain, 128);
    EXPECT_EQ(lead.release, ms_to_ticks(40));
    EXPECT_EQ(lead.vibrato.depth, 255);
    EXPECT_EQ(lead.pwm.delay, ms_to_ticks(10));
    EXPECT_EQ(lead.tremolo.depth, 60);
    EXPECT_EQ(lead.envelope, ENV_ATTACK);
    // Volumes are out of 255 and multiply: 200 * 204 / 255 = 160 here, and 180 * 204 / 255 = 144
    // for the drum.
    EXPECT_EQ(lead.note_volume, 200 * 204 / 255);
    // With the sample already filled this ends at 2205, one sample into the drum's note at 2204.
    e.fill(4 * 551);  // the lead's note waits 4 music ticks of 25 ms
    // The drum: short noise at its volume; with no envelope its decay (3 music
    // ticks of 25 ms) becomes the note's length and a fade to 0.
    const Voice& drum = e->voice(4);
    EXPECT_EQ(drum.noise_kind, NOISE_SHORT);
    EXPECT_EQ(drum.note_volume, 180 * 204 / 255);
    EXPECT_EQ(drum.note_ticks, ms_to_ticks(75) - 0);
    EXPECT_EQ(drum.ramp_target, 0);
    // The ramp counts samples, 92 to a voice tick at this rate, and one of them has been played by
    // now.
    EXPECT_EQ(drum.ramp_left, static_cast<int32_t>(ms_to_ticks(75) * 92) - 1);
}

TEST(MusicPlayer, SeekPositionsAtTheTargetSample) {
    const std::vector<ScheduledEvent> want = read_schedule("schedule.schedule", 22050);
    // Half way between the fourth and fifth events, 1000 ms = 22050 samples.
    for (bool was_playing : {false, true}) {
        LoggedTune t("schedule");
        auto& e = t.e;
        auto& log = t.log;
        ASSERT_TRUE(t.installed);
        if (was_playing) e->play_music(-1);
        ASSERT_TRUE(e->seek_music(1000));
        // Stopped before: paused at the position; playing: playing on.
        EXPECT_EQ(e->music_playing(), was_playing);
        EXPECT_EQ(e->music_paused(), !was_playing);
        // Notes that began before the target are not brought back, so no voice sounds on either
        // path.
        for (int v = 0; v < kMusicVoices; ++v) EXPECT_FALSE(e->voice_active(v));
        // Finds the first event strictly after the target; one due exactly at sample 22050 counts
        // as passed. The schedule must hold an event beyond one second, since nothing else bounds
        // the search.
        size_t next = 0;
        while (want[next].sample <= 22050) ++next;
        EXPECT_EQ(e->music_wait(), want[next].sample - 22050);
        // Makes events[0] the first event taken after the seek. Its sample is counted from the
        // first fill, because seeking itself produces no output.
        log.events.clear();
        // On the engine that is already playing this changes nothing, which lets both paths share
        // the checks.
        e->resume_music();
        e.fill_callbacks(static_cast<int>(want[next].sample - 22050) + 1);
        ASSERT_FALSE(log.events.empty());
        EXPECT_EQ(log.events[0].offset, want[next].offset);
        EXPECT_EQ(log.events[0].sample, want[next].sample - 22050);
    }
    // Seeking to 0 on a stopped tune leaves it paused at the start.
    TestEngine e;
    ASSERT_TRUE(install(e.engine.get(), read_fixture("schedule.kmu")));
    EXPECT_TRUE(e->seek_music(0));
    EXPECT_TRUE(e->music_paused());
    // A paused player must not take the note at sample 0 while it is filled; after resume_music()
    // a single sample starts it.
    e.fill(100);
    EXPECT_FALSE(e->voice_active(0));
    e->resume_music();
    e.fill(1);
    EXPECT_TRUE(e->voice_active(0));
    EXPECT_FALSE(TestEngine()->seek_music(10));
}

TEST(MusicPlayer, PauseStopsTheNotesAndResumeGoesOnWhereItWas) {
    LoggedTune t("schedule");
    auto& e = t.e;
    auto& log = t.log;
    ASSERT_TRUE(t.installed);
    e->play_music(-1);
    e.fill(5000);
    e->pause_music();
    EXPECT_FALSE(e->music_playing());
    EXPECT_FALSE(e->voice_active(0));
    const size_t taken = log.events.size();
    // The samples left until the next event. The count has to stand still while paused, or the
    // tune would skip ahead on resuming.
    const uint64_t wait = e->music_wait();
    e.fill(30000);
    EXPECT_EQ(log.events.size(), taken);
    EXPECT_EQ(e->music_wait(), wait);
    e->resume_music();
    e.fill(static_cast<int>(wait) + 1);
    ASSERT_GT(log.events.size(), taken);
    // The log's clock runs on through the pause, so the event lands at 35000 + wait.
    EXPECT_EQ(log.events[taken].sample, 5000u + 30000u + wait);
}

TEST(MusicPlayer, MusicVolumeScalesNotesAndRewindRestoresTheFileVolume) {
    TestEngine e;
    ASSERT_TRUE(install(e.engine.get(), tune({0x01, 60, 0x01, 62, 0xE1, 0, 100, 0x81, 0xC0})));
    e->play_music(-1);
    e.fill(1);
    EXPECT_EQ(e->voice(0).volume, 255);
    e->set_music_volume(128);
    // Sample 222 is just past the second note at 221, which starts at 255 * 128 / 255 = 128. The
    // next 221 samples reach 0xE1 at 442, where 100 * 128 / 255 truncates to 50.
    e.fill(221);  // a 10 ms music tick
    EXPECT_EQ(e->voice(0).volume, 128);
    e.fill(221);
    EXPECT_EQ(e->voice(0).volume, 100 * 128 / 255);  // 0xE1 at once on the sounding note
    // The 255 is the third header byte from tune(); starting again puts it back over the 128 set
    // above.
    e->play_music(-1);
    EXPECT_EQ(e->music_volume(), 255);
}

TEST(MusicPlayer, UnloadAndResetReleaseTheTune) {
    // Static, because the release callback captures nothing and still has to count.
    static int released = 0;
    TestEngine e;
    std::vector<uint8_t> bytes = tune({0x01, 60, 0xC0});
    // The bytes must outlive the install and are given back by the callback, so they come from
    // new[] to match its delete[].
    auto* copy = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), copy);
    ASSERT_TRUE(e->install_music(copy, static_cast<uint32_t>(bytes.size()), [](const uint8_t* p) {
        ++released;
        delete[] p;
    }));
    EXPECT_TRUE(e->unload_music());
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(e->unload_music());
    EXPECT_FALSE(e->play_music(-1));
}

}  // namespace
