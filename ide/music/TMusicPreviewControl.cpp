/*
 * Turns sheets, instruments and import JSON into songs, gives each to a new player and lets the
 * output pull sound from it. A start opens the output at the board profile's rate, drops the old
 * player through StopPreview, then sets the shared state: audition, previewed, playingRow and
 * timerEnabled. That order matters, because StopPreview resets all four. TimerTick then reads the
 * player to move the row, meters and keys, and tidies up once the output no longer plays. Failures
 * are shown through the view's indicator or returned to the caller.
 */
#include "music/TMusicPreviewControl.h"

#include "music/MusicText.h"
#include "music/ProfileAudioSampleRate.h"
#include "shell/IdeServices.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kGreen = TTrackerSheet::Green, kRed = TTrackerSheet::Red, kGrey = TTrackerSheet::Grey,
                        kAmber = TTrackerSheet::Amber;
const QString kNoPlayer = "no preview player";

// Calling an empty std::function throws, so a hook the window has not set is skipped here. The
// hooks called through this helper are thereby optional.
template <typename F, typename... A>
void Call(const F& f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
}
}  // namespace

TMusicPreviewControl::TMusicPreviewControl(std::shared_ptr<IPreviewOutput> out) : output(std::move(out)) {}

TMusicPreviewControl::~TMusicPreviewControl() {
    // The output outlives this control: its sound stops with it.
    if (player) output->Stop();
}

void TMusicPreviewControl::Indicate(const QString& text, std::uint32_t colour) { Call(view.indicate, text, colour); }

// The status bar has room for the start of the sound library's reason: the
// Output window keeps all of it.
void TMusicPreviewControl::IndicateAudioFailure(const QString& text) {
    Indicate(text, kRed);
    QString logged = text;
    // The bullet and its blank are two UTF-16 units, so removing two characters drops exactly the
    // prefix from the logged text.
    if (logged.startsWith(QString::fromUtf8("● "))) logged.remove(0, 2);
    uOutputWin::Log("Music preview: " + logged, clLogError);
}

bool TMusicPreviewControl::OpenPreviewDevice() {
    QString folder, profile;
    // Without a boardProfile hook both strings stay empty, and the rate falls back to 22050.
    Call(boardProfile, folder, profile);
    output->SetSampleRate(ProfileAudioSampleRate(folder, profile, 22050));
    return output->Open();
}

// Whole division: 22050 shows as 22kHz and 44100 as 44kHz.
QString TMusicPreviewControl::SampleRateText() const { return QString("%1kHz").arg(output->SampleRate() / 1000); }

void TMusicPreviewControl::ClearLevels() { std::fill(std::begin(levels), std::end(levels), 0); }

// Play's first steps: a song without errors on an open output, the old player gone.
bool TMusicPreviewControl::StartSong(TTrackerSheet& sheet) {
    // Validation runs before the device or the old player is touched, so a sheet with cell errors
    // leaves the current sound going.
    sheet.ValidateSong();
    if (!sheet.errors.isEmpty()) {
        Indicate(QString("● %1 cell error(s) — fix to play").arg(sheet.errors.size()), kRed);
        return false;
    }
    if (!OpenPreviewDevice()) {
        IndicateAudioFailure("● audio: " + output->LastError());
        return false;
    }
    // The output stops before StopPreview lets the player go, as it may still be pulling sound
    // from it.
    if (player) {
        output->Stop();
        StopPreview();
    }
    try {
        if (!StartPlayer(MusicText::SongFromJson(sheet.TrackerToJson()), "● audio: ")) return false;
    } catch (const EIdeError& e) {
        IndicateAudioFailure("● audio: " + e.Message);
        return false;
    }
    // Set only after a player exists: StopPreview above has cleared the old values, and
    // ApplyMuteSolo acts only on the sheet named in previewed.
    audition = false;
    previewed = &sheet;
    playingRow = 0;
    return true;
}

// Takes over the song and replaces the player. On false, player is null and the failure has been
// shown, so the caller just returns; the prefix makes the message match the caller's other ones.
bool TMusicPreviewControl::StartPlayer(std::unique_ptr<TSongDef> song, const QString& prefix) {
    player = MusicPreviewSeams::PlayerFactory()(std::move(song));
    if (!player) {
        IndicateAudioFailure(prefix + kNoPlayer);
        return false;
    }
    return true;
}

void TMusicPreviewControl::Play(TTrackerSheet& sheet) {
    if (!StartSong(sheet)) return;
    // A start row of 0, or one past the song's end, plays from the top.
    if (sheet.startRow > 0 && sheet.startRow < sheet.SongRows()) {
        player->SeekRow(sheet.startRow);
        playingRow = sheet.startRow;
    }
    // Mutes reach the player before the output starts, so a muted channel is not heard for a
    // moment at the beginning.
    ApplyMuteSolo(sheet);
    output->Play(SourceOf(player));
    timerEnabled = true;
    Call(view.updatePauseButton, true);
    Call(view.setPlayButton, true);
    Indicate("► playing @ " + SampleRateText(), kGreen);
}

void TMusicPreviewControl::PlayLoopSelection(TTrackerSheet& sheet) {
    // A selection may be drawn upwards, so its ends are sorted, then header rows are taken off and
    // the result is kept at 0 or above. Sheet rows 8 and 3 below the headers give first 3 and last
    // 8.
    const int first = std::max(0, std::min(sheet.selection.top, sheet.selection.bottom) - TrackerCells::kHeaderRows);
    const int last = std::max(first, std::max(sheet.selection.top, sheet.selection.bottom) - TrackerCells::kHeaderRows);
    // A selection within one row is no loop: it plays the song from the sheet's start row instead.
    if (first == last) {
        Play(sheet);
        return;
    }
    if (!StartSong(sheet)) return;
    player->SetLoopRange(first, last);
    player->SeekRow(first);
    playingRow = first;
    ApplyMuteSolo(sheet);
    output->Play(SourceOf(player));
    timerEnabled = true;
    Call(view.updatePauseButton, true);
    Call(view.setPlayButton, true);
    Indicate(QString("► loop %1–%2").arg(first).arg(last), kGreen);
}

// Pausing keeps the player, its row and the previewed sheet; only the output halts. The button
// hook gets true for playing and false for paused.
void TMusicPreviewControl::PauseOrResume() {
    if (!player) return;
    if (output->IsPaused()) {
        output->Resume();
        Call(view.updatePauseButton, true);
        Indicate("► playing @ " + SampleRateText(), kGreen);
    } else {
        output->Pause();
        Call(view.updatePauseButton, false);
        Indicate("▌▌ paused @ " + SampleRateText(), kAmber);
    }
}

// The output is stopped even when there is no player. The pause button goes back to its playing
// state, ready for the next start.
void TMusicPreviewControl::Stop() {
    output->Stop();
    StopPreview();
    Indicate("■ stopped", kGrey);
    Call(view.updatePauseButton, true);
}

// Brings the control back to idle and may be called with no player. Each start that replaces a
// player comes through here, so it shows no "stopped" text; callers that want one add it
// themselves.
void TMusicPreviewControl::StopPreview() {
    if (player) {
        player->StopNow();
        output->Stop();
        timerEnabled = false;
    }
    player.reset();
    audition = false;
    Call(view.setPlayButton, false);
    if (previewed) {
        TTrackerSheet& sheet = *previewed;
        // Cleared before the hooks run, so Previewed() already answers null while the grid
        // repaints. The local reference keeps the sheet reachable for them.
        previewed = nullptr;
        Call(view.repaintGrid, sheet);
        if (IVirtualKeyboard* keys = view.keyboardOf ? view.keyboardOf(sheet) : nullptr) keys->ReleaseAll();
    }
    playingRow = -1;
    ClearLevels();
    Call(view.repaintStatusBar);
}

// Plays one note of a sheet's instrument. With follow the sheet becomes the previewed one and its
// grid and keyboard are updated by the timer; without it the note sounds and no sheet is marked.
void TMusicPreviewControl::AuditionInstrument(TTrackerSheet* sheet, int id, int note, bool follow) {
    if (!sheet) return;
    if (id < 0) {
        Indicate("audio: select an instrument", kRed);
        return;
    }
    if (!OpenPreviewDevice()) {
        IndicateAudioFailure("audio: " + output->LastError());
        return;
    }
    std::unique_ptr<TSongDef> song;
    try {
        // The song is built before the old player goes, so an instrument that cannot be built does
        // not end what is playing.
        song = sheet->BuildAuditionSong(id, note);
    } catch (const EIdeError& e) {
        Indicate("audio: " + e.Message, kRed);
        return;
    }
    if (player) {
        output->Stop();
        StopPreview();
    }
    if (!StartPlayer(std::move(song), "audio: ")) return;
    audition = true;
    previewed = follow ? sheet : nullptr;
    playingRow = follow ? 0 : -1;
    output->Play(SourceOf(player));
    timerEnabled = true;
    Call(view.updatePauseButton, true);
    Indicate(QString("playing instrument %1 %2 @ %3").arg(id).arg(sheet->InstrumentDisplayName(id), SampleRateText()), kGreen);
}

void TMusicPreviewControl::PlayKeyboardNote(TTrackerSheet* sheet, int note, int instrumentId, bool editing) {
    if (!sheet) return;
    // Read before StepRecord runs, so a cursor move made there cannot change which row is lit.
    const int recordedRow = sheet->cursorRow - TrackerCells::kHeaderRows;
    if (sheet->stepRecord) sheet->StepRecord(note, instrumentId, editing);
    // A running song is not interrupted by a key: the note has been recorded above but is not
    // sounded. A running audition, in contrast, is replaced by the new note.
    if (player && output->IsPlaying() && !audition) return;  // the song plays
    if (instrumentId < 0) {
        Indicate("audio: no instrument", kRed);
        return;
    }
    AuditionInstrument(sheet, instrumentId, note, sheet->stepRecord);
    // The row lit as playing is the one the note went into, not the
    // audition's own first row.
    if (audition && previewed == sheet) playingRow = std::max(0, recordedRow);
}

void TMusicPreviewControl::DialogPreviewNote(TTrackerSheet* active, const InstrumentJson::TInstrumentRecord& in, int note) {
    if (!active) return;
    if (!OpenPreviewDevice()) {
        IndicateAudioFailure("audio: " + output->LastError());
        return;
    }
    // Starting from the defaults gives the fields that do not belong to the chosen kind, such as
    // the wave of a noise instrument, defined values.
    TSongInstrument s = MusicText::DefaultSongInstrument();
    s.isNoise = in.kind == InstrumentJson::ikNoise;
    s.volume = in.volume, s.duty = in.duty, s.attackMs = in.attackMs, s.decayMs = in.decayMs, s.sustain = in.sustain;
    s.releaseMs = in.releaseMs;
    if (s.isNoise) {
        s.noiseMode = in.noiseMode, s.slideTargetPeriod = in.slideTargetPeriod, s.slideTicks = in.slideTicks;
    } else {
        s.wave = in.wave, s.vibratoDepth = in.vibratoDepth, s.vibratoRate = in.vibratoRate;
        s.vibratoDelay = in.vibratoDelay, s.pwmDepth = in.pwmDepth, s.pwmRate = in.pwmRate, s.pwmDelay = in.pwmDelay;
    }
    s.tremoloDepth = in.tremoloDepth, s.tremoloRate = in.tremoloRate, s.tremoloDelay = in.tremoloDelay;
    // A player already in preview mode with a running output is reused, so further notes from the
    // dialog skip the rebuild and go straight to PreviewNote.
    if (!player || !player->IsPreviewMode() || !output->IsPlaying()) {
        auto song = std::make_unique<TSongDef>();
        song->tickMs = active->Tempo();
        song->volume = active->Volume();
        song->rowTicks = 24;
        song->loop = false;
        song->instruments = {s};
        // The carrier song has two rows, with one note in the first: channel 4 for noise, channel
        // 0 for a tone.
        song->rows.resize(2);
        TSongCell& cell = song->rows[0].cells[s.isNoise ? 4 : 0];
        cell.hasNote = true;
        cell.inst = 0;
        // A note maps to a noise period of 1..12: note 60 gives 1 and note 71 gives 12. A negative
        // note gives 8; a tone uses 60 for it and caps at 127.
        if (s.isNoise) cell.period = note < 0 ? 8 : note % 12 + 1;
        else cell.note = note < 0 ? 60 : std::min(note, 127);
        if (player) {
            output->Stop();
            StopPreview();
        }
        if (!StartPlayer(std::move(song), "audio: ")) return;
        // Preview mode is entered before the output starts to pull, so the carrier song is not
        // begun as an ordinary one.
        player->EnterPreviewMode();
        audition = true;
        previewed = nullptr;
        playingRow = -1;
        output->Play(SourceOf(player));
        timerEnabled = true;
        Call(view.updatePauseButton, true);
    }
    // Reached by both paths, with a new player or a reused one.
    player->PreviewNote(s, note, -1);
}

// A preview note is released, which leaves the player in place for the next one. Any other player
// is asked to stop, and TimerTick tidies up when the output has ended.
void TMusicPreviewControl::DialogPreviewStop() {
    if (player && player->IsPreviewMode()) player->ReleasePreviewNote();
    else if (player) player->RequestStop();
    else StopPreview();
}

void TMusicPreviewControl::TimerTick() {
    const bool playing = player && output->IsPlaying();
    if (playing) {
        if (output->IsPaused()) {
            ClearLevels();
        } else {
            // An audition keeps the row its starter set, since the player's own row counts within
            // the small audition song.
            if (!audition) playingRow = player->PlayingRow();
            for (int c = 0; c < 5; ++c) {
                const int n = player->ChannelMeter(c), s = levels[c];
                // Meters rise at once and fall by 24 a tick: from 100 with silence they show 76,
                // 52, 28, 4 and then 0. Below 25 they go straight to 0, so a level is never
                // negative.
                levels[c] = n < s ? (s < 25 ? 0 : s - 24) : n;
            }
            if (previewed) {
                if (IVirtualKeyboard* keys = view.keyboardOf ? view.keyboardOf(*previewed) : nullptr) {
                    // All keys are released first, so notes that ended since the last tick go
                    // dark. Only the four tone channels light keys; noise has no pitch.
                    keys->ReleaseAll();
                    for (int c = 0; c < 4; ++c)
                        if (player->ChannelNote(c) >= 0) keys->SetKeyPressed(player->ChannelNote(c), true);
                }
                Call(view.repaintGrid, *previewed);
                int top = TrackerCells::kHeaderRows, visible = 1;
                Call(view.visibleRows, *previewed, top, visible);
                // The playing row as a sheet row, with headers counted. The last visible row
                // already counts as outside, so the grid scrolls before the row leaves it. With 30
                // visible rows the new top is 10 above, which puts the playing row a third of the
                // way down.
                const int g = playingRow + TrackerCells::kHeaderRows;
                if (g < top || g >= top + visible - 1)
                    Call(view.scrollTo, *previewed, std::max(TrackerCells::kHeaderRows, g - visible / 3));
            }
        }
    } else if (player) {
        // The song or audition has ended.
        StopPreview();
        Indicate("■ stopped", kGrey);
        Call(view.updatePauseButton, true);
        ClearLevels();
    }
    Call(view.repaintStatusBar);
    // Meters and row need quick updates during play; otherwise slow ticks are enough.
    timerInterval = playing ? 33 : 200;
}

// Flags of a sheet that is not playing stay in the sheet and reach the player at its next Play.
void TMusicPreviewControl::ApplyMuteSolo(TTrackerSheet& sheet) {
    if (!player || previewed != &sheet) return;
    for (int c = 0; c < 5; ++c) {
        player->SetMute(c, sheet.mute[c]);
        player->SetSolo(c, sheet.solo[c]);
    }
}

// The flag is changed in the sheet first, as ApplyMuteSolo copies all five channels from there.
// Channels outside 0..4 are ignored.
void TMusicPreviewControl::ToggleMute(TTrackerSheet& sheet, int channel) {
    if (channel < 0 || channel > 4) return;
    sheet.mute[channel] = !sheet.mute[channel];
    ApplyMuteSolo(sheet);
    Call(view.repaintGrid, sheet);
}

void TMusicPreviewControl::ToggleSolo(TTrackerSheet& sheet, int channel) {
    if (channel < 0 || channel > 4) return;
    sheet.solo[channel] = !sheet.solo[channel];
    ApplyMuteSolo(sheet);
    Call(view.repaintGrid, sheet);
}

void TMusicPreviewControl::SheetClosing(TTrackerSheet& sheet) {
    // previewed is a plain pointer, so it must be cleared before the sheet is destroyed, or the
    // next tick would use a dead sheet.
    if (previewed == &sheet) StopPreview();
}

// Errors go back to the caller instead of the indicator. No sheet is marked, so the timer updates
// row and meters but no grid or keyboard.
bool TMusicPreviewControl::PlayImportPreview(const QString& json, QString& error) {
    if (!OpenPreviewDevice()) {
        error = output->LastError();
        return false;
    }
    if (player) {
        output->Stop();
        StopPreview();
    }
    try {
        player = MusicPreviewSeams::PlayerFactory()(MusicText::SongFromJson(json.toUtf8()));
    } catch (const EIdeError& e) {
        error = e.Message;
        return false;
    }
    if (!player) {
        error = kNoPlayer;
        return false;
    }
    audition = false;
    previewed = nullptr;
    playingRow = 0;
    output->Play(SourceOf(player));
    timerEnabled = true;
    Call(view.updatePauseButton, true);
    return true;
}
