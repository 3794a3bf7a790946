// The preview transport, auditions and the timer against a recording player
// and output.
#include "MusicPreviewFakes.h"
#include "music/TMusicPreviewControl.h"
#include "shell/IdeServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Checks the preview control by driving it as the editor would and reading back three things: the
// indicator text, its getters and the call log of the fake player and output. The fixture builds
// the fakes before the control, because the control takes its output from the factory that the
// fakes have just replaced; destroying in reverse order also keeps the log alive until the control
// is gone. View callbacks write into the fixture's own fields. A song's progress is simulated by
// changing the log and then calling TimerTick, so no real time or sound is involved.
struct Fixture {
    TFakePreview fakes;
    TMusicPreviewControl control{MusicPreviewSeams::OutputFactory()()};
    TTrackerSheet sheet;
    QString indicator;
    std::uint32_t colour = 0;
    bool playButton = false;
    int top = 2, visible = 10;
    Fixture() {
        control.view.indicate = [this](const QString& t, std::uint32_t c) { indicator = t, colour = c; };
        control.view.setPlayButton = [this](bool down) { playButton = down; };
        control.view.visibleRows = [this](TTrackerSheet&, int& t, int& v) { t = top, v = visible; };
        control.view.scrollTo = [this](TTrackerSheet&, int t) { top = t; };
        sheet.ResetUndo();
    }
};

TEST(MusicPreviewControl, NoAudioDeviceIsReportedWithSdlsText) {
    // SDL chooses its driver from this variable when audio is initialised, so it is set before
    // anything opens the device. It is removed at the end, or later tests would find no device
    // either.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    TMusicPreviewControl control(MusicPreviewSeams::OutputFactory()());
    QString shown;
    control.view.indicate = [&](const QString& t, std::uint32_t) { shown = t; };
    QStringList logged;
    uOutputWin::SetLogSink([&](const QString& text, TColor) { logged << text; });
    TTrackerSheet sheet;
    control.Play(sheet);
    // The sink captures a local list by reference, so it is replaced before the audition, whose
    // messages are not part of the comparison.
    uOutputWin::SetLogSink({});
    EXPECT_TRUE(shown.startsWith("● audio: ")) << shown.toStdString();
    // The prefix is 9 characters long, so a size above 10 proves that a reason follows it.
    EXPECT_GT(shown.size(), 10);
    // The bar cuts the reason; the Output window has it whole.
    EXPECT_EQ(logged, QStringList{"Music preview: " + shown.mid(2)});
    control.AuditionInstrument(&sheet, 0, -1, false);
    EXPECT_TRUE(shown.startsWith("audio: ")) << shown.toStdString();
    EXPECT_FALSE(control.HasPlayer());
    qunsetenv("SDL_AUDIODRIVER");
}

TEST(MusicPreviewControl, PlayFollowsTheSongToItsEnd) {
    Fixture f;
    // Sheet row 3 is song row 1, and H is no note name. One bad cell is enough to refuse playback
    // before a player is made.
    f.sheet.SetCell(1, 3, "H-4");
    f.control.Play(f.sheet);
    EXPECT_EQ(f.indicator, "● 1 cell error(s) — fix to play");
    EXPECT_FALSE(f.control.HasPlayer());
    f.sheet.SetCell(1, 3, "---");

    f.sheet.startRow = 2;
    f.sheet.mute[1] = true;
    f.control.Play(f.sheet);
    EXPECT_EQ(f.indicator, "► playing @ 22kHz");
    // The player gets its start row and mutes before the output starts, so no sound comes from a
    // wrong row or a muted channel.
    EXPECT_EQ(f.fakes.log.calls, (QStringList{"seek 2", "mute 1", "output play"}));
    // This is a sheet row: the fake stays at song row 0 whatever SeekRow asked for, and the song
    // begins at sheet row 2.
    EXPECT_EQ(f.control.PlayingRow(), 2);
    EXPECT_TRUE(f.playButton);
    EXPECT_EQ(f.fakes.log.lastSong->rowTicks, 8);  // the sheet's setting, not the reader's default
    ASSERT_EQ(f.fakes.log.lastSong->rows.size(), 4u);

    f.fakes.log.calls.clear();
    f.control.ToggleSolo(f.sheet, 4);  // passed on while playing
    // The mute set earlier appears again because the toggle passes on the state of the channels,
    // not just the one that changed.
    EXPECT_EQ(f.fakes.log.calls, (QStringList{"mute 1", "solo 4"}));

    // Meters fall by 24 a tick once the channel is silent.
    f.fakes.log.meters[0] = 200;
    f.fakes.log.row = 30;
    f.control.TimerTick();
    EXPECT_EQ(f.control.Level(0), 200);
    EXPECT_EQ(f.control.TimerInterval(), 33);
    // Song row 30 is sheet row 32. With 10 visible rows it is placed 10 / 3 = 3 rows below the
    // top, which gives 29.
    EXPECT_EQ(f.top, 32 - 10 / 3);  // the playing row scrolled into view
    f.fakes.log.meters[0] = 0;
    std::vector<int> shown;
    for (int i = 0; i < 9; ++i) {
        f.control.TimerTick();
        shown.push_back(f.control.Level(0));
    }
    // Nine ticks take 200 down to 8 and then to 0: the last step would give -16 and is clamped.
    EXPECT_EQ(shown, (std::vector<int>{176, 152, 128, 104, 80, 56, 32, 8, 0}));

    // Only the output's state changes here. The control has to notice it on its next tick, drop
    // the player and return to the slow timer interval.
    f.fakes.log.playing = false;  // the song ended
    f.control.TimerTick();
    EXPECT_EQ(f.indicator, "■ stopped");
    EXPECT_EQ(f.colour, TTrackerSheet::Grey);
    EXPECT_FALSE(f.playButton);
    EXPECT_FALSE(f.control.HasPlayer());
    EXPECT_EQ(f.control.PlayingRow(), -1);
    EXPECT_EQ(f.control.TimerInterval(), 200);
}

TEST(MusicPreviewControl, LoopSelectionPauseAndClose) {
    Fixture f;
    f.sheet.startRow = 1;
    f.sheet.selection = {1, 3, 21, 3};  // one row: Play from the start row
    f.control.PlayLoopSelection(f.sheet);
    EXPECT_EQ(f.fakes.log.calls, (QStringList{"seek 1", "output play"}));
    f.fakes.log.calls.clear();
    // The corners are given bottom first. Sheet rows 5 and 3 are put in order and become song rows
    // 3 and 1, hence the loop from 1 to 3.
    f.sheet.selection = {1, 5, 21, 3};
    f.control.PlayLoopSelection(f.sheet);
    // The old player is stopped and released before the new one is set up, so two never sound
    // together.
    EXPECT_EQ(f.fakes.log.calls, (QStringList{"stop now", "player gone", "loop 1 3", "seek 1", "output play"}));
    EXPECT_EQ(f.indicator, "► loop 1–3");
    f.control.PauseOrResume();
    EXPECT_EQ(f.indicator, "▌▌ paused @ 22kHz");
    f.fakes.log.meters[2] = 90;
    f.control.TimerTick();
    // A paused preview does not take over the meter value of 90, so the level stays at rest.
    EXPECT_EQ(f.control.Level(2), 0);
    f.control.PauseOrResume();
    EXPECT_EQ(f.indicator, "► playing @ 22kHz");

    f.fakes.log.calls.clear();
    TTrackerSheet other;
    // Closing a sheet that is not being previewed must leave the sound of the other one alone.
    f.control.SheetClosing(other);
    EXPECT_TRUE(f.control.HasPlayer());
    f.control.SheetClosing(f.sheet);
    EXPECT_EQ(f.fakes.log.calls, (QStringList{"stop now", "player gone"}));
    EXPECT_FALSE(f.fakes.log.playing);
}

TEST(MusicPreviewControl, Auditions) {
    Fixture f;
    f.control.AuditionInstrument(&f.sheet, -1, -1, false);
    EXPECT_EQ(f.indicator, "audio: select an instrument");
    f.sheet.SetInstrumentCell(0, 1, "99999");
    // Although 99999 was just written into the instrument table, the lookup still reports it as
    // not found.
    f.control.AuditionInstrument(&f.sheet, 99999, -1, false);
    EXPECT_EQ(f.indicator, "audio: instrument 99999 not found");
    f.control.AuditionInstrument(&f.sheet, 3, 61, false);
    EXPECT_EQ(f.indicator, "playing instrument 3 Snare @ 22kHz");
    // The snare is a noise instrument, so key 61 arrives as a period on channel 4 and not as a
    // note.
    EXPECT_EQ(f.fakes.log.lastSong->rows[0].cells[4].period, 2);
    EXPECT_TRUE(f.control.Audition());
    // An audition has a player but belongs to no sheet, so no sheet counts as the one being
    // previewed.
    EXPECT_EQ(f.control.Previewed(), nullptr);

    // While a song plays the keyboard does not sound.
    f.control.Play(f.sheet);
    f.fakes.log.calls.clear();
    f.control.PlayKeyboardNote(&f.sheet, 60, 1, false);
    EXPECT_TRUE(f.fakes.log.calls.isEmpty());
    f.control.Stop();
    // With the song stopped the keyboard is heard again, and now the missing instrument is
    // reported.
    f.control.PlayKeyboardNote(&f.sheet, 60, -1, false);
    EXPECT_EQ(f.indicator, "audio: no instrument");

    f.fakes.log.openFails = true;
    f.control.AuditionInstrument(&f.sheet, 1, -1, false);
    EXPECT_EQ(f.indicator, "audio: no device");
}

TEST(MusicPreviewControl, SampleRateOfTheActiveBoard) {
    Fixture f;
    QTemporaryDir project;
    QDir().mkpath(project.path() + "/Config/ESP32");
    QFile file(project.path() + "/Config/ESP32/device_profiles.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"profiles":[{"profile_id":"p1","config":{"audio":{"sample_rate":44100}}}]})");
    // Closing flushes the profile to disk, so that the control can read it when Play looks up the
    // rate.
    file.close();
    f.control.boardProfile = [&](QString& folder, QString& id) { folder = project.path(), id = "p1"; };
    f.control.Play(f.sheet);
    // The rate comes from the profile whose id matches, and 44100 Hz is shown as 44 kHz, without
    // the fraction.
    EXPECT_EQ(f.indicator, "► playing @ 44kHz");
}
}  // namespace
