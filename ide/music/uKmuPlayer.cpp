/*
 * Turns a song's rows of notes and commands into 16-bit stereo samples, on four tone channels and
 * one noise channel. Render is the clock: it splits its buffer into spans that end where a tick
 * falls due, mixes the channels over each span, then calls Tick. Tick moves durations, decays and
 * slides, and hands over to AdvanceRow when the row's ticks are used up; AdvanceRow starts the
 * notes and then runs the row's commands. Envelope ramps, vibrato, tremolo and pulse width move
 * per sample inside the spans. Stop and audition requests wait in atomic flags, which Render takes
 * up at its start.
 */
#include "music/uKmuPlayer.h"

#include "music/MusicTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
// Saturates instead of wrapping, so products of long times and high rates stay usable as counters.
std::int32_t ClampInt32(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

struct TSineTable {
    std::int16_t v[512];
    TSineTable() {
        for (int i = 0; i < 512; ++i) v[i] = static_cast<std::int16_t>(std::nearbyint(32767.0 * std::sin(2.0 * M_PI * i / 512.0)));
    }
};
const TSineTable kSine;

// Uses the top 7 bits of the phase, so an LFO cycle has 128 steps, each reading every fourth table
// entry. Phase 0x40000000 gives step 32, entry 128, the sine's peak.
std::int32_t LfoSine(std::uint32_t phase) { return kSine.v[((phase >> 25) & 127) * 4]; }

// A duty below 1 counts as not set and becomes 50 rather than 1; above 99 it is capped, so a pulse
// always has both a low and a high part.
std::int32_t ClampDuty(std::int32_t d) { return d < 1 ? 50 : (d > 99 ? 99 : d); }

// The phase at which a pulse flips: 50 percent gives 2147483647, half of the 32-bit cycle.
std::uint32_t DutyThreshold(std::int32_t d) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(d) * 4294967295ULL / 100ULL);
}

// Correction that rounds off a jump in a waveform, to lessen aliasing. t is the phase since the
// edge and dt the phase step per sample. Only the sample just after the edge and the one just
// before it get a value: -16384 at t = 0, shrinking with the square of the distance to 0 one step
// away.
std::int32_t PolyBlep(std::uint32_t t, std::uint32_t dt) {
    if (dt == 0) return 0;
    // With a step of at most half a cycle the windows after and before the edge cannot overlap.
    dt = std::min<std::uint32_t>(dt, 0x80000000u);
    if (t < dt) {
        const std::int64_t x = 65536 - static_cast<std::int64_t>(static_cast<std::uint64_t>(t) * 65536 / dt);
        return -static_cast<std::int32_t>((x * x * 16384) >> 32);
    }
    const std::uint64_t toWrap = (1ULL << 32) - t;
    if (toWrap < dt) {
        const std::int64_t x = 65536 - static_cast<std::int64_t>(toWrap * 65536 / dt);
        return static_cast<std::int32_t>((x * x * 16384) >> 32);
    }
    return 0;
}

const TSongInstrument kDefaultTone{};
const TSongInstrument kDefaultNoise = [] {
    TSongInstrument i;
    i.isNoise = true;
    return i;
}();
}  // namespace

std::uint32_t NoteMilliHz(int note) { return MusicTables::NoteMilliHz(note); }

// A null song becomes an empty one, so the other methods can use song unchecked. Any rate other
// than 44100 plays as 22050.
TKmuPlayer::TKmuPlayer(std::unique_ptr<TSongDef> s, int sampleRate)
    : song(s ? std::move(s) : std::make_unique<TSongDef>()), rate(sampleRate == 44100 ? 44100 : 22050) {
    // Samples per envelope tick at 240 ticks a second, rounded: 92 at 22050 Hz, 184 at 44100.
    envTick = (rate + 120) / 240;
    fadeLen = rate * 48 / 22050;
    // One output sample on the noise clock, where 65536 units are one sample at 22050 Hz. At 44100
    // the step is 32768, so a noise period lasts equally long at both rates.
    noiseStep = 1445068800 / rate;
    darkShift = rate == 44100 ? 4 : 3;
    tickMs = song->tickMs < 1 ? 72 : song->tickMs;
    masterVolume = song->volume < 1 ? 185 : std::min(song->volume, 255);
    for (auto& m : meter) m.store(0);
    for (auto& n : shownNote) n.store(-1);
    ResetChannels();
    lastInstrument.fill(-1);
    duty.fill(50);
    // Needs rate and tickMs, so both are set before it. The result also starts the countdown to
    // the first tick.
    ComputeTickSamples();
    samplesToTick = samplesPerTick;
}

void TKmuPlayer::ComputeTickSamples() {
    // 64-bit: a tempo of two thousand million ms must not wrap.
    samplesPerTick = std::max(1, ClampInt32((static_cast<std::int64_t>(tickMs) * rate + 500) / 1000));
}

// Clears the channels but keeps their wave and noise mode.
void TKmuPlayer::ResetChannels() {
    for (auto& c : channels) {
        const std::int32_t wave = c.wave, mode = c.noiseMode;
        c = TChannel{};
        c.wave = wave;
        c.noiseMode = mode;
    }
    durationLeft.fill(0);
}

// Forgets the position inside the row and clears started, so the next Render outside preview mode
// plays nextRow at once. Sounding notes are not cut, but with their durations cleared they hold
// until a note, an off or a command ends them.
void TKmuPlayer::ResetSequence() {
    playedRow = -1;
    tickInRow = nextTimedCommand = ticksLeftInRow = 0;
    jumped = false;
    started = false;
    durationLeft.fill(0);
    // With -1 a note that comes before any cell has named an instrument gets the default one.
    lastInstrument.fill(-1);
    duty.fill(50);
    for (auto& c : channels) c.freqSlideLeft = 0;
    shownNextRow.store(nextRow, std::memory_order_relaxed);
}

void TKmuPlayer::Restart() {
    // Set before ResetSequence, which publishes nextRow for PlayingRow.
    nextRow = startRow;
    ResetSequence();
    // A tempo command may have changed tickMs during play, so it is read from the song again.
    tickMs = song->tickMs < 1 ? 72 : song->tickMs;
    ComputeTickSamples();
    samplesToTick = samplesPerTick;
    finished.store(false);
    stopping = false;
    stopRequested.store(false);
    previewNoteRequested.store(false);
    previewReleaseRequested.store(false);
    previewSamplesLeft = 0;
    transpose = 0;
    for (auto& c : channels) {
        c.active = false;
        c.note = -1;
        c.lfsr = 0xACE1;
        c.darkLevel = 0;
        c.envelopeOn = false;
        c.stage = 0;
        c.rampLeft = 0;
    }
    // ResetSequence has just cleared started, which preview mode keeps set.
    if (previewMode) started = true;
}

// Moves startRow too, so a later Restart begins at the same row. It leaves finished as it is:
// after the song has ended, Restart is what lets Render produce samples again.
void TKmuPlayer::SeekRow(int row) {
    startRow = nextRow = std::max(row, 0);
    ResetSequence();
}

// Both ends are inclusive. A to below from is raised to it, which loops the single row from.
void TKmuPlayer::SetLoopRange(int from, int to) {
    loopFrom = std::max(from, 0);
    loopTo = std::max(to, loopFrom);
}

void TKmuPlayer::EnterPreviewMode() {
    previewMode = true;
    started = true;
}

// Leaves a request for the next Render call. The lock keeps the three values together, and the
// flag is raised only once they are complete. A second request before that call replaces the
// first.
void TKmuPlayer::PreviewNote(const TSongInstrument& instrument, int note, int volume) {
    {
        std::lock_guard<std::mutex> hold(requestLock);
        requestedInstrument = instrument;
        requestedNote = note;
        requestedVolume = volume;
    }
    previewNoteRequested.store(true, std::memory_order_release);
}

// AdvanceRow has normally stepped nextRow past the row that is sounding, hence the minus 1. The
// value is refreshed once per Render call, not per row.
int TKmuPlayer::PlayingRow() const { return std::max(shownNextRow.load(std::memory_order_relaxed) - 1, 0); }

int TKmuPlayer::ChannelMeter(int ch) const { return ch >= 0 && ch < 5 ? meter[ch].load(std::memory_order_relaxed) : 0; }

int TKmuPlayer::ChannelNote(int ch) const { return ch >= 0 && ch < 5 ? shownNote[ch].load(std::memory_order_relaxed) : -1; }

void TKmuPlayer::SetMute(int ch, bool on) {
    if (ch >= 0 && ch < 5) mute[ch].store(on, std::memory_order_relaxed);
}

void TKmuPlayer::SetSolo(int ch, bool on) {
    if (ch < 0 || ch >= 5) return;
    solo[ch].store(on, std::memory_order_relaxed);
    bool any = false;
    for (auto& s : solo) any = any || s.load(std::memory_order_relaxed);
    // Kept as one flag so Render need not scan the solos. While it is set the mutes are ignored: a
    // soloed channel sounds even if it is muted.
    anySolo.store(any, std::memory_order_relaxed);
}

// Scales two 0..255 volumes so that 255 and 255 give 16384, the level at which a waveform passes
// unchanged. Master 185 with volume 255 gives 11886.
std::int32_t TKmuPlayer::LevelOf(int master, int volume) {
    return ClampInt32(static_cast<std::int64_t>(master) * volume * 16384 / 65025);
}

const TSongInstrument* TKmuPlayer::Instrument(int index) const {
    if (index < 0 || index >= static_cast<int>(song->instruments.size())) return nullptr;
    return &song->instruments[static_cast<std::size_t>(index)];
}

// Phase step per sample, with a full cycle as 2^32. At a rate of 22050, 11025000 millihertz gives
// 0x80000000, half a cycle per sample.
std::uint32_t TKmuPlayer::PhaseIncrement(std::int64_t milliHz) const {
    if (milliHz <= 0) return 0;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(milliHz) << 32) / (static_cast<std::uint64_t>(rate) * 1000));
}

// r is in tenths of a hertz: 50 makes the LFO run five cycles a second. Below 1 it stands still.
std::uint32_t TKmuPlayer::LfoIncrement(int r) const {
    if (r < 1) return 0;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(r) << 32) / (static_cast<std::uint64_t>(rate) * 10));
}

std::int32_t TKmuPlayer::LfoDelay(int ms) const {
    return ms < 1 ? 0 : ClampInt32(static_cast<std::int64_t>(ms) * rate / 1000);
}

// Rounds up to 240 Hz ticks, so a short time does not vanish: 1 ms gives 1 tick, 5 ms gives 2, 100
// ms gives 24. Zero or less means the stage is skipped.
std::int32_t TKmuPlayer::EnvelopeTicks(int ms) const {
    if (ms <= 0) return 0;
    return std::max(1, ClampInt32((static_cast<std::int64_t>(ms) * 240 + 999) / 1000));
}

// Returns the frames written. That is fewer than asked only when the song finishes on the way, and
// the rest of the buffer is then left untouched.
int TKmuPlayer::Render(std::int16_t* buffer, int frames) {
    if (!previewMode && !started && !finished.load()) {
        // The first row starts without waiting for a tick. The countdown is set after it because a
        // tempo command in that row changes samplesPerTick.
        AdvanceRow();
        samplesToTick = samplesPerTick;
        started = true;
    }
    if (!stopping && stopRequested.exchange(false, std::memory_order_acquire)) ReleaseAllAndStop();
    if (previewMode) {
        // Handled before the note request, so a pending release cannot cut a note taken up in the
        // same call. It covers channels 0 and 4 because an audition may have used either.
        if (previewReleaseRequested.exchange(false, std::memory_order_acquire)) {
            previewSamplesLeft = 0;
            NoteOff(0);
            NoteOff(4);
        }
        if (previewNoteRequested.exchange(false, std::memory_order_acquire)) {
            {
                std::lock_guard<std::mutex> hold(requestLock);
                previewInstrument = requestedInstrument;
                previewNote = requestedNote;
                previewVolume = requestedVolume;
            }
            // The note methods look instruments up by index, so the auditioned one replaces the
            // song's first instrument and is played as index 0.
            if (!song->instruments.empty()) song->instruments[0] = previewInstrument;
            if (previewInstrument.isNoise) {
                // Folds the note into periods 1 to 12: note 60 gives 1, note 61 gives 2. A
                // negative note gives 8.
                NoiseNoteOn(previewNote < 0 ? 8 : previewNote % 12 + 1, 0, previewVolume);
            } else {
                // ToneNoteOn reads the channel's duty, not the instrument's, so it has to be set
                // first.
                duty[0] = ClampDuty(previewInstrument.duty);
                ToneNoteOn(0, previewNote < 0 ? 60 : previewNote, 0, previewVolume);
            }
            // An audition lasts one row of the song, or 24 ticks when rowTicks gives no length.
            // With 6 ticks of 1588 samples it is 9528 samples.
            const std::int64_t row = static_cast<std::int64_t>(song->rowTicks) * samplesPerTick;
            previewSamplesLeft = row > 0 ? ClampInt32(row) : ClampInt32(static_cast<std::int64_t>(samplesPerTick) * 24);
        }
    }
    const bool soloOn = anySolo.load(std::memory_order_relaxed);
    bool silent[5];
    for (int ch = 0; ch < 5; ++ch)
        silent[ch] = soloOn ? !solo[ch].load(std::memory_order_relaxed) : mute[ch].load(std::memory_order_relaxed);
    // Between two ticks (or audition ends) nothing outside a channel changes
    // it, so the block is rendered a span at a time, channel by channel, each
    // span by a loop made for the channel's wave and modulations.
    int written = frames;
    for (int i = 0; i < frames;) {
        if (finished.load(std::memory_order_relaxed)) {
            written = i;
            break;
        }
        if (stopping && !previewMode) {
            // The release tail ends at the first sample after which no channel sounds.
            RenderSpan(buffer + 2 * i, 1, silent);
            ++i;
            if (std::none_of(channels.begin(), channels.end(), [](const TChannel& c) { return c.active; }))
                finished.store(true, std::memory_order_relaxed);
            continue;
        }
        int n = std::min(frames - i, kSpan);
        if (previewMode) {
            if (previewSamplesLeft > 0) n = std::min(n, previewSamplesLeft);
        } else {
            // Ending the span at the tick makes notes and commands fall on their exact sample. The
            // lower bound of 1 guarantees that the loop moves on.
            n = std::min(n, std::max(1, samplesToTick));
        }
        RenderSpan(buffer + 2 * i, n, silent);
        i += n;
        if (previewMode) {
            if (previewSamplesLeft > 0 && (previewSamplesLeft -= n) == 0) {
                NoteOff(0);
                NoteOff(4);
            }
        } else if ((samplesToTick -= n) <= 0) {
            // After the tick: a tempo command in it sets the length of the
            // tick it starts, as the game's player times the wait after it.
            Tick();
            samplesToTick = samplesPerTick;
        }
    }
    for (int ch = 0; ch < 5; ++ch) {
        // A peak of 12000 or more shows as 255, and 6000 as 127. The peak is collected over the
        // whole call and then cleared.
        meter[ch].store(static_cast<std::uint8_t>(std::min<std::uint64_t>(255, static_cast<std::uint64_t>(peak[ch]) * 255 / 12000)),
                        std::memory_order_relaxed);
        peak[ch] = 0;
        shownNote[ch].store(channels[ch].active ? channels[ch].note : -1, std::memory_order_relaxed);
    }
    shownNextRow.store(nextRow, std::memory_order_relaxed);
    return written;
}

// One step of the sequencer. Old notes are ended and modulated before the row is advanced, so a
// note started by this tick is not shortened or slid by it.
void TKmuPlayer::Tick() {
    for (int ch = 0; ch < 5; ++ch) {
        TChannel& c = channels[ch];
        if (!c.active) continue;
        // Zero means no set length: the note holds until something else ends it.
        if (durationLeft[ch] > 0 && --durationLeft[ch] == 0) {
            NoteOff(ch);
            continue;
        }
        if (c.decayTotal > 0 && c.decayLeft > 0) {
            --c.decayLeft;
            // Taken from noteLevel each time, so rounding does not add up. A level of 8000 over 4
            // ticks goes 6000, 4000, 2000, 0, and at 0 the channel is freed.
            c.level = static_cast<std::int32_t>(static_cast<std::int64_t>(c.noteLevel) * c.decayLeft / c.decayTotal);
            if (c.decayLeft == 0) c.active = false;
        }
        if (ch == 4 && c.periodSlideLeft > 0) {
            --c.periodSlideLeft;
            const double from = c.periodSlideFrom, to = c.periodSlideTo;
            // Interpolated from the starting point, so the last tick lands exactly on the target.
            // A slide from 4 to 12 in 4 ticks gives 6, 8, 10, 12.
            const double p = std::nearbyint(from + (to - from) * (c.periodSlideTotal - c.periodSlideLeft) / c.periodSlideTotal);
            c.period = std::max(1, ClampInt32(static_cast<std::int64_t>(p)));
        }
        if (ch < 4 && c.freqSlideLeft > 0) {
            --c.freqSlideLeft;
            const double from = c.freqSlideFrom, to = c.freqSlideTo;
            const double v = std::nearbyint(from + (to - from) * (c.freqSlideTotal - c.freqSlideLeft) / c.freqSlideTotal);
            // Limited before the cast, because converting a double outside the unsigned range is
            // undefined.
            c.phaseInc = v < 0 ? 0u : static_cast<std::uint32_t>(std::min(v, 4294967295.0));
        }
    }
    // The count includes the current tick. With 6 ticks per row, five calls bring it from 6 to 1
    // and the sixth starts the next row.
    if (ticksLeftInRow <= 1) {
        AdvanceRow();
        return;
    }
    --ticksLeftInRow;
    ++tickInRow;
    // Cleared first, so that only a jump made by this tick's commands advances the row below.
    jumped = false;
    RunTimedCommands(tickInRow);
    if (!finished.load(std::memory_order_relaxed) && jumped) AdvanceRow();
}

void TKmuPlayer::AdvanceRow() {
    if (finished.load(std::memory_order_relaxed)) return;
    const int rowCount = static_cast<int>(song->rows.size());
    // A loop range goes before the song's own loop and end. Clearing the durations drops the note
    // lengths left over from the previous pass.
    if (loopFrom >= 0 && nextRow > loopTo) {
        durationLeft.fill(0);
        nextRow = loopFrom;
    }
    if (nextRow < 0 || nextRow >= rowCount) {
        if (!song->loop) {
            ReleaseAllAndStop();
            return;
        }
        durationLeft.fill(0);
        nextRow = song->loopStartRow;
    }
    // Catches a loopStartRow outside the song, which is bound to happen when it has no rows;
    // otherwise a looping empty song would index past the list.
    if (nextRow < 0 || nextRow >= rowCount) {
        finished.store(true, std::memory_order_relaxed);
        return;
    }
    playedRow = nextRow;
    tickInRow = 0;
    nextTimedCommand = 0;
    jumped = false;
    const TSongRow& row = song->rows[static_cast<std::size_t>(playedRow)];
    for (int ch = 0; ch < 5; ++ch) {
        const TSongCell& cell = row.cells[ch];
        if (cell.inst >= 0) {
            // Remembered per channel, so later cells can give a note without repeating the
            // instrument. The duty is loaded only here, so a duty set by a command lasts until a
            // cell names an instrument again.
            lastInstrument[ch] = cell.inst;
            if (ch < 4)
                if (const TSongInstrument* in = Instrument(cell.inst)) duty[ch] = ClampDuty(in->duty);
        }
        // A volume without a note changes the tone already sounding; with a note it goes to the
        // note-on instead.
        if (!cell.hasNote) SetChannelVolume(ch, cell.volume);
        if (cell.off) NoteOff(ch);
        // An off cell also has hasNote set: it releases and starts nothing
        // (the game's player silences the channel; a noise note would restart).
        if (cell.hasNote && !cell.off) {
            if (ch == 4) NoiseNoteOn(cell.period, lastInstrument[4], cell.volume);
            else ToneNoteOn(ch, cell.note, lastInstrument[ch], cell.volume);
            durationLeft[ch] = MusicTables::DurationTicks(cell.dur);
        }
    }
    // Runs after the notes have started, so a slide or noise command acts on this row's note. A
    // transpose command on tick 0 therefore reaches only the notes of later rows.
    RunTimedCommands(0);
    // After a jump the command has already set nextRow and the tick count, which must not be
    // overwritten.
    if (!finished.load(std::memory_order_relaxed) && !jumped) {
        ++nextRow;
        ticksLeftInRow = std::max(song->rowTicks, 1);
    }
}

// Runs the commands that are due by this tick, in list order. It stops at the first one that is
// later, so the list has to be sorted by tick.
void TKmuPlayer::RunTimedCommands(int tick) {
    if (playedRow < 0 || playedRow >= static_cast<int>(song->rows.size())) return;
    const TSongRow& row = song->rows[static_cast<std::size_t>(playedRow)];
    if (row.commands.empty()) {
        // Without a list the row's single command runs once; nextTimedCommand serves as its done
        // mark.
        if (nextTimedCommand == 0 && tick >= 0) {
            nextTimedCommand = 1;
            const TSongRowCommand& rc = row.rowCommand;
            ExecuteCommand({0, rc.kind, rc.arg1, rc.arg2, rc.arg3});
        }
        return;
    }
    while (nextTimedCommand < static_cast<int>(row.commands.size()) &&
           tick >= row.commands[static_cast<std::size_t>(nextTimedCommand)].tick) {
        ExecuteCommand(row.commands[static_cast<std::size_t>(nextTimedCommand)]);
        ++nextTimedCommand;
        if (finished.load(std::memory_order_relaxed)) break;
    }
}

void TKmuPlayer::ExecuteCommand(const TSongTimedCmd& cmd) {
    TChannel& noise = channels[4];
    switch (cmd.kind) {
    case 1:
        if (loopFrom >= 0 || song->loop) {
            durationLeft.fill(0);
            nextRow = loopFrom >= 0 ? loopFrom : song->loopStartRow;
            // With no ticks left, a jump on a row's first tick lets that row last one tick, as the
            // next Tick call advances. On a later tick, Tick advances at once.
            ticksLeftInRow = 0;
            jumped = true;
        } else {
            jumped = true;
            ReleaseAllAndStop();
        }
        break;
    case 2:
        tickMs = std::max(cmd.arg1, 1);
        ComputeTickSamples();
        break;
    // Changes no channel's level: notes already sounding keep theirs.
    case 3: masterVolume = std::clamp(cmd.arg1, 0, 255); break;
    case 4: SilenceAll(); break;
    case 5: transpose = std::clamp(cmd.arg1, -128, 127); break;
    case 6: NoteOff(cmd.arg1); break;
    case 7:
        if (cmd.arg1 >= 0 && cmd.arg1 < 4 && cmd.arg2 >= 1 && cmd.arg2 <= 99) {
            // Three places: duty for the coming notes, the threshold for the note now sounding,
            // and baseDuty as the centre of its width modulation. Values out of range are ignored,
            // not clamped.
            duty[cmd.arg1] = cmd.arg2;
            channels[cmd.arg1].dutyThreshold = DutyThreshold(cmd.arg2);
            channels[cmd.arg1].baseDuty = cmd.arg2;
        }
        break;
    case 8: ToneSlide(cmd.arg1, cmd.arg2, cmd.arg3); break;
    case 9:
        if (cmd.arg1 >= 0 && cmd.arg1 <= 3) noise.noiseMode = cmd.arg1;
        break;
    // The decay counts down from noteLevel again, whatever the present level: with 4 the next tick
    // gives three quarters of noteLevel.
    case 10: noise.decayTotal = noise.decayLeft = cmd.arg1; break;
    case 11:
        if (cmd.arg1 > 0 && cmd.arg2 > 0) {
            noise.periodSlideTotal = noise.periodSlideLeft = cmd.arg2;
            noise.periodSlideFrom = noise.period;
            noise.periodSlideTo = cmd.arg1;
        }
        break;
    case 12:
        if (cmd.arg1 > 0) {
            noise.period = cmd.arg1;
            // A clock of 0 makes the next sample step the noise register, so the new period
            // applies at once instead of after the old one runs out.
            noise.noiseClock = 0;
        }
        break;
    default: break;
    }
}

void TKmuPlayer::ToneNoteOn(int ch, int note, int inst, int volume) {
    if (ch < 0 || ch > 3 || note < 0 || note > 127) return;
    // The game's player transposes tone notes and silences the channel when
    // the result leaves the note table.
    note += transpose;
    if (note < 0 || note > 127) {
        NoteOff(ch);
        return;
    }
    TChannel& c = channels[ch];
    const bool wasActive = c.active;
    // Read before the level is overwritten: an attack rises from here, so retriggering a sounding
    // note does not drop to silence first.
    const std::int32_t previous = wasActive ? c.level : 0;
    c.isNoise = false;
    c.active = true;
    c.note = note;
    c.phaseInc = PhaseIncrement(NoteMilliHz(note));
    const TSongInstrument* found = Instrument(inst);
    const TSongInstrument& in = found ? *found : kDefaultTone;
    // A new wave would jump away from the old one's last sample, so RenderChannelSpan blends from
    // that sample over fadeLen samples.
    if (wasActive && in.wave != c.wave) {
        c.fadeFrom = c.lastSample;
        c.fadeLeft = fadeLen;
    }
    c.wave = in.wave;
    // A sounding channel keeps its phase, which avoids a click. Wave 1 starts a quarter cycle in,
    // where its value is 0 instead of its lowest point.
    if (!wasActive) c.phase = c.wave == 1 ? 0x40000000u : 0u;
    duty[ch] = ClampDuty(duty[ch]);
    c.dutyThreshold = DutyThreshold(duty[ch]);
    // A negative volume means the cell gives none, and the instrument's is used.
    const int v = std::min(volume >= 0 ? volume : in.volume, 255);
    c.noteLevel = c.level = Level(v);
    c.decayTotal = c.decayLeft = in.decayTicks;
    c.periodSlideLeft = 0;
    c.freqSlideLeft = 0;
    StartEnvelope(ch, c.level, ClampInt32(static_cast<std::int64_t>(in.sustain) * c.level / 255), previous, in);
    // The envelope and the tick decay both write level, so when the instrument has an envelope it
    // replaces the decay.
    if (c.envelopeOn) c.decayTotal = c.decayLeft = 0;
    c.vibratoDepth = in.vibratoDepth;
    c.vibratoInc = LfoIncrement(in.vibratoRate);
    c.vibratoPhase = 0;
    c.vibratoDelay = LfoDelay(in.vibratoDelay);
    c.pwmDepth = in.pwmDepth;
    c.baseDuty = duty[ch];
    c.pwmInc = LfoIncrement(in.pwmRate);
    c.pwmPhase = 0;
    c.pwmDelay = LfoDelay(in.pwmDelay);
    c.tremoloDepth = in.tremoloDepth;
    c.tremoloInc = LfoIncrement(in.tremoloRate);
    // A quarter cycle, the sine's peak, where tremolo takes almost nothing away: the note starts
    // at full level and then dips.
    c.tremoloPhase = 0x40000000;
    c.tremoloDelay = LfoDelay(in.tremoloDelay);
}

void TKmuPlayer::NoiseNoteOn(int period, int inst, int volume) {
    TChannel& c = channels[4];
    const std::int32_t previous = c.active ? c.level : 0;
    c.isNoise = true;
    c.active = true;
    c.note = -1;
    // At least 1, because NoiseSample relies on the period refilling its clock.
    c.period = std::max(period, 1);
    c.noiseClock = 0;
    // The same seed for each note, so a repeated hit with the same settings gives the same noise.
    c.lfsr = 0xACE1;
    c.darkLevel = 0;
    const TSongInstrument* found = Instrument(inst);
    const TSongInstrument& in = found ? *found : kDefaultNoise;
    c.noiseMode = in.noiseMode;
    const int v = std::min(volume >= 0 ? volume : in.volume, 255);
    c.noteLevel = c.level = Level(v);
    c.decayTotal = c.decayLeft = in.decayTicks;
    if (in.slideTargetPeriod > 0 && in.slideTicks > 0) {
        c.periodSlideTotal = c.periodSlideLeft = in.slideTicks;
        c.periodSlideFrom = c.period;
        c.periodSlideTo = in.slideTargetPeriod;
    } else {
        c.periodSlideLeft = 0;
    }
    StartEnvelope(4, c.level, ClampInt32(static_cast<std::int64_t>(in.sustain) * c.level / 255), previous, in);
    if (c.envelopeOn) c.decayTotal = c.decayLeft = 0;
    c.pwmDepth = 0;
    c.tremoloDepth = in.tremoloDepth;
    c.tremoloInc = LfoIncrement(in.tremoloRate);
    c.tremoloPhase = 0x40000000;
    c.tremoloDelay = LfoDelay(in.tremoloDelay);
}

void TKmuPlayer::NoteOff(int ch) {
    if (ch < 0 || ch > 4) return;
    TChannel& c = channels[ch];
    durationLeft[ch] = 0;
    c.freqSlideLeft = 0;
    // With a release time the channel stays active and fades from its present level. A second call
    // during the release skips this branch and cuts the note at once.
    if (c.active && c.envelopeOn && c.releaseTicks > 0 && c.stage != 4) {
        c.stage = 4;
        StartRamp(ch, 0, c.releaseTicks);
        return;
    }
    c.active = false;
    c.note = -1;
    c.envelopeOn = false;
    c.stage = 0;
}

// Render checks stopping and plays only the release tails, with no more ticks, until no channel is
// active.
void TKmuPlayer::ReleaseAllAndStop() {
    for (int ch = 0; ch < 5; ++ch) NoteOff(ch);
    stopping = true;
}

void TKmuPlayer::SilenceAll() {
    for (int ch = 0; ch < 5; ++ch) {
        TChannel& c = channels[ch];
        c.active = false;
        c.note = -1;
        c.freqSlideLeft = 0;
        c.envelopeOn = false;
        c.stage = 0;
        durationLeft[ch] = 0;
    }
}

void TKmuPlayer::SetChannelVolume(int ch, int v) {
    if (ch < 0 || ch > 3 || v < 0 || !channels[ch].active) return;
    TChannel& c = channels[ch];
    c.noteLevel = Level(std::min(v, 255));
    if (!c.envelopeOn) {
        // Keeps the decay where it stands: a new noteLevel of 6000 with 3 of 4 ticks left gives
        // 4500.
        c.level = c.decayTotal > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(c.noteLevel) * c.decayLeft / c.decayTotal)
                                   : c.noteLevel;
    } else if (c.stage == 4) {
        c.active = false;
        c.stage = 0;
        c.envelopeOn = false;
        c.note = -1;
    } else {
        // Takes the new level at once and drops the running ramp, so the envelope holds there
        // until NoteOff starts the release.
        c.peakLevel = c.level = c.noteLevel;
        c.rampLeft = 0;
    }
}

void TKmuPlayer::ToneSlide(int ch, int milliHz, int ticks) {
    if (ch < 0 || ch > 3 || milliHz <= 0) return;
    TChannel& c = channels[ch];
    if (!c.active || c.isNoise) return;
    const std::uint32_t target = PhaseIncrement(std::min(milliHz, 65535000));
    // With ticks the slide is carried out by Tick, starting on the next one; without them the
    // pitch changes at once.
    if (ticks > 0) {
        c.freqSlideTotal = c.freqSlideLeft = ticks;
        c.freqSlideFrom = c.phaseInc;
        c.freqSlideTo = target;
    } else {
        c.phaseInc = target;
        c.freqSlideLeft = 0;
    }
}

// Sets the stage: 0 no envelope, 1 attack, 2 decay, 3 hold, 4 release, which only NoteOff enters.
// Stages of zero length are skipped, so an instrument with only a release time starts in stage 3
// at its peak. Attack starts from previous, the level of the note it replaces.
void TKmuPlayer::StartEnvelope(int ch, int peakLevel, int sustain, int previous, const TSongInstrument& in) {
    TChannel& c = channels[ch];
    c.envelopeOn = in.attackMs > 0 || in.decayMs > 0 || in.releaseMs > 0;
    c.peakLevel = peakLevel;
    c.sustainLevel = sustain;
    c.attackTicks = EnvelopeTicks(in.attackMs);
    c.decayTicks = EnvelopeTicks(in.decayMs);
    c.releaseTicks = EnvelopeTicks(in.releaseMs);
    c.rampLeft = 0;
    if (!c.envelopeOn) {
        c.stage = 0;
    } else if (c.attackTicks > 0) {
        c.stage = 1;
        c.level = previous;
        StartRamp(ch, c.peakLevel, c.attackTicks);
    } else if (c.decayTicks > 0 && c.peakLevel > c.sustainLevel) {
        c.stage = 2;
        c.level = c.peakLevel;
        StartRamp(ch, c.sustainLevel, c.decayTicks);
    } else {
        c.stage = 3;
        c.level = c.peakLevel;
    }
}

void TKmuPlayer::StartRamp(int ch, int to, int ticks) {
    TChannel& c = channels[ch];
    c.rampFrom = c.level;
    c.rampTo = to;
    if (ticks <= 0) {
        c.level = to;
        c.rampLeft = 0;
        return;
    }
    c.rampTotal = c.rampLeft = ClampInt32(static_cast<std::int64_t>(ticks) * envTick);
    const std::int64_t span = std::abs(static_cast<std::int64_t>(c.rampTo) - c.rampFrom);
    c.rampDown = c.rampTo < c.rampFrom;
    // Splits the distance into whole steps and a remainder. From 0 to 1000 over 92 samples gives
    // 10 and 80: the first sample reaches 10, the second 21, because the remainders 80 + 80 pass
    // 92 and add one.
    c.rampStepQuotient = span / c.rampTotal;
    c.rampStepRemainder = span % c.rampTotal;
    c.rampQuotient = c.rampRemainder = 0;
}

namespace {
// A step inside a ramp: from + (to - from) x step / total, truncated toward
// zero, kept as a running quotient and remainder: no division per sample.
inline void RampStepInside(TKmuPlayer::TChannel& c) {
    --c.rampLeft;
    c.rampQuotient += c.rampStepQuotient;
    c.rampRemainder += c.rampStepRemainder;
    // One subtraction is enough, as the running remainder and the one added are both below
    // rampTotal.
    if (c.rampRemainder >= c.rampTotal) {
        c.rampRemainder -= c.rampTotal;
        ++c.rampQuotient;
    }
    c.level = static_cast<std::int32_t>(c.rampFrom + (c.rampDown ? -c.rampQuotient : c.rampQuotient));
}
}  // namespace

void TKmuPlayer::StepRamp(int ch) {
    TChannel& c = channels[ch];
    if (!c.active || !c.envelopeOn || c.rampLeft <= 0) return;
    if (c.rampLeft > 1) {
        RampStepInside(c);
        return;
    }
    // The last step sets the target exactly and then picks the next stage. rampLeft is cleared
    // first because StartRamp may set it anew for the decay.
    c.rampLeft = 0;
    c.level = c.rampTo;
    switch (c.stage) {
    case 1:
        if (c.decayTicks > 0 && c.sustainLevel < c.level) {
            c.stage = 2;
            StartRamp(ch, c.sustainLevel, c.decayTicks);
        } else {
            c.stage = 3;
        }
        break;
    case 2: c.stage = 3; break;
    case 4:
        // The end of the release is what frees the channel; a stopping song waits for this.
        c.stage = 0;
        c.active = false;
        c.note = -1;
        c.envelopeOn = false;
        break;
    default: break;
    }
}

namespace {
// The channel's level under its tremolo, when it has one.
template <bool Tremolo>
std::int64_t Amplitude(TKmuPlayer::TChannel& c) {
    std::int64_t g = 65536;
    if constexpr (Tremolo) {
        if (c.tremoloDelay > 0) {
            --c.tremoloDelay;
        } else {
            c.tremoloPhase += c.tremoloInc;
            // Tremolo only lowers the level. At the sine's peak almost nothing is taken; at its
            // trough depth 255 leaves nearly silence and depth 128 about half.
            g = 65536 - static_cast<std::int64_t>(c.tremoloDepth) * (32768 - LfoSine(c.tremoloPhase)) / 255;
        }
    }
    return static_cast<std::int64_t>(c.level) * g / 65536;
}

// One tone sample of a channel whose level is above 0; the wave and which
// modulations run are fixed for the span.
// dev: the vibrato's deviation and pwmScale the PWM swing in duty percent,
// both constant between ticks.
template <int Wave, bool Tremolo, bool Vibrato, bool Pwm>
std::int32_t ToneSample(TKmuPlayer::TChannel& c, std::uint32_t dev, std::int64_t pwmScale) {
    const std::int64_t a = Amplitude<Tremolo>(c);
    std::uint32_t inc = c.phaseInc;
    if constexpr (Vibrato) {
        if (c.vibratoDelay > 0) {
            --c.vibratoDelay;
        } else {
            c.vibratoPhase += c.vibratoInc;
            // dev is the largest pitch change, reached at the sine's peak. Depth 255 makes it
            // 3900/65536 of the phase step, close to 6 percent or one semitone. Signed 64-bit
            // arithmetic lets the sine lower the pitch too.
            inc = static_cast<std::uint32_t>(static_cast<std::int64_t>(c.phaseInc) + LfoSine(c.vibratoPhase) * static_cast<std::int64_t>(dev) / 32768);
        }
    }
    const std::uint32_t t = c.phase;
    c.phase += inc;
    std::int32_t w = 0;
    auto pulse = [&](std::uint32_t threshold) {
        // Low before the threshold, high after it, with both edges smoothed. At t = 0 the
        // correction lifts -16384 to 0, halfway through the falling edge. The unsigned t -
        // threshold wraps, so it measures the phase since the rising edge.
        const std::int32_t v = (t < threshold ? -16384 : 16384) + PolyBlep(t - threshold, inc) - PolyBlep(t, inc);
        return std::clamp(v, -16384, 16384);
    };
    if constexpr (Wave == 0) {
        w = pulse(0x80000000u);
    } else if constexpr (Wave == 3) {
        std::uint32_t thr = c.dutyThreshold;
        if constexpr (Pwm) {
            if (c.pwmDelay > 0) {
                --c.pwmDelay;
            } else {
                c.pwmPhase += c.pwmInc;
                // Full depth gives a pwmScale of 40, so a base duty of 50 swings between 11 and
                // 89. The clamp keeps a pulse when the base lies near either end.
                const std::int64_t d = std::clamp<std::int64_t>(c.baseDuty + pwmScale * LfoSine(c.pwmPhase) / 32768, 1, 99);
                thr = DutyThreshold(static_cast<std::int32_t>(d));
            }
        }
        w = pulse(thr);
    } else if constexpr (Wave == 1) {
        std::uint32_t u = t;
        // Mirrors the second half of the cycle, so the ramp runs up and then back down.
        if (u & 0x80000000u) u = ~u;
        w = (static_cast<std::int32_t>((u >> 15) & 0xFFFF) - 32768) / 2;
    } else if constexpr (Wave == 2) {
        // A rising ramp whose only jump is at the wrap, so one correction is enough.
        w = std::clamp((static_cast<std::int32_t>(t >> 16) - 32768) / 2 - PolyBlep(t, inc), -16384, 16384);
    } else if constexpr (Wave == 4) {
        // The top 9 bits choose the table entry and the next 16 blend towards its neighbour; the
        // mask joins the last entry to the first.
        const std::uint32_t k = t >> 23;
        const std::int64_t f = (t >> 7) & 0xFFFF;
        const std::int64_t v = kSine.v[k] + f * (kSine.v[(k + 1) & 511] - kSine.v[k]) / 65536;
        w = static_cast<std::int32_t>(v / 2);
    }
    return static_cast<std::int32_t>(w * a / 16384);
}

template <bool Tremolo>
std::int32_t NoiseSample(TKmuPlayer::TChannel& c, std::int64_t noiseStep, int darkShift) {
    const std::int64_t a = Amplitude<Tremolo>(c);
    // The register steps when the clock holds less than one sample. At 22050 Hz a period of 4 adds
    // 262144 and each sample takes 65536, so every fourth sample steps. A period of at least 1
    // refills the clock enough to keep it from going negative.
    if (c.noiseClock < noiseStep) {
        const std::uint16_t r = c.lfsr;
        switch (c.noiseMode) {
        // Rotates the 16 bits without changing them, so the pattern repeats every 16 steps and
        // sounds pitched.
        case 1: c.lfsr = static_cast<std::uint16_t>((r >> 1) | ((r & 1) << 15)); break;
        case 2: {
            std::uint16_t n = static_cast<std::uint16_t>(((r >> 1) | (((r ^ (r >> 1)) & 1) << 6)) & 0x7F);
            // An all-zero register would stay zero for good, so it is replaced.
            c.lfsr = n == 0 ? 0x5F : n;
            break;
        }
        default: {
            // Modes 0 and 3 use this longer sequence. A nonzero register cannot reach zero here,
            // because 1 feeds a 1 back in at the top.
            const std::uint16_t bit = static_cast<std::uint16_t>((r ^ (r >> 2) ^ (r >> 3) ^ (r >> 5)) & 1);
            c.lfsr = static_cast<std::uint16_t>((r >> 1) | (bit << 15));
            break;
        }
        }
        c.noiseClock += static_cast<std::int64_t>(c.period) * 65536;
    }
    c.noiseClock -= noiseStep;
    std::int32_t x = (c.lfsr & 1) ? 16384 : -16384;
    if (c.noiseMode == 3) {
        // A low-pass: each sample covers an eighth of the remaining distance at 22050 Hz, a
        // sixteenth at 44100. From 0 towards 16384 it goes 2048, 3840 and so on.
        c.darkLevel += (x - c.darkLevel) / (1 << darkShift);
        x = c.darkLevel;
    }
    return static_cast<std::int32_t>(x * a / 16384);
}
}  // namespace

template <class Sample>
void TKmuPlayer::RenderChannelSpan(int ch, int n, std::int32_t* out, Sample sample) {
    TChannel& c = channels[ch];
    for (int k = 0; k < n; ++k) {
        // Steps inside a ramp are done inline; the last one goes through StepRamp, which may
        // change the stage or free the channel.
        if (c.rampLeft > 1 && c.active && c.envelopeOn) RampStepInside(c);
        else if (c.rampLeft > 0) StepRamp(ch);
        std::int32_t s = c.active && c.level > 0 ? sample(c) : 0;
        if (c.fadeLeft > 0) {
            // The first sample is all fadeFrom, and with half of fadeLen left both sides weigh the
            // same. It runs even if the note has ended, so the fade completes.
            s = static_cast<std::int32_t>(
                (static_cast<std::int64_t>(c.fadeFrom) * c.fadeLeft + static_cast<std::int64_t>(s) * (fadeLen - c.fadeLeft)) / fadeLen);
            --c.fadeLeft;
        }
        out[k] = s;
    }
}

template <int Wave>
void TKmuPlayer::RenderToneSpan(int ch, int n, std::int32_t* out) {
    const TChannel& c = channels[ch];
    // Both fixed between ticks: the phase increment changes only there.
    const std::uint32_t dev =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(c.phaseInc) * static_cast<std::uint32_t>(c.vibratoDepth * 3900 / 255)) >> 16);
    const std::int64_t pwmScale = c.pwmDepth * 40 / 255;
    const bool tremolo = c.tremoloDepth > 0, vibrato = c.vibratoDepth > 0, pwm = Wave == 3 && c.pwmDepth > 0;
    auto run = [&](auto sample) { RenderChannelSpan(ch, n, out, sample); };
    // The modulations are chosen once per span, so the sample loop carries no tests for those that
    // are off. Pulse width modulation applies to wave 3 only.
    if (tremolo) {
        if (vibrato) pwm ? run([&](TChannel& x) { return ToneSample<Wave, true, true, true>(x, dev, pwmScale); })
                         : run([&](TChannel& x) { return ToneSample<Wave, true, true, false>(x, dev, pwmScale); });
        else pwm ? run([&](TChannel& x) { return ToneSample<Wave, true, false, true>(x, dev, pwmScale); })
                 : run([&](TChannel& x) { return ToneSample<Wave, true, false, false>(x, dev, pwmScale); });
    } else {
        if (vibrato) pwm ? run([&](TChannel& x) { return ToneSample<Wave, false, true, true>(x, dev, pwmScale); })
                         : run([&](TChannel& x) { return ToneSample<Wave, false, true, false>(x, dev, pwmScale); });
        else pwm ? run([&](TChannel& x) { return ToneSample<Wave, false, false, true>(x, dev, pwmScale); })
                 : run([&](TChannel& x) { return ToneSample<Wave, false, false, false>(x, dev, pwmScale); });
    }
}

// n must be from 1 to kSpan: the work arrays have that size, and out[n - 1] is read.
void TKmuPlayer::RenderSpan(std::int16_t* buffer, int n, const bool silent[5]) {
    std::int32_t mix[kSpan] = {};
    std::int32_t out[kSpan];
    for (int ch = 0; ch < 5; ++ch) {
        TChannel& c = channels[ch];
        // A channel without sound and without a fade: nothing in it moves.
        if (c.fadeLeft <= 0 && (!c.active || (c.level <= 0 && c.rampLeft <= 0))) {
            // Nothing was sounded, so a later change of wave fades from silence and not from an
            // old sample.
            c.lastSample = 0;
            continue;
        }
        if (c.isNoise) {
            const std::int64_t step = noiseStep;
            const int shift = darkShift;
            if (c.tremoloDepth > 0) RenderChannelSpan(ch, n, out, [&](TChannel& x) { return NoiseSample<true>(x, step, shift); });
            else RenderChannelSpan(ch, n, out, [&](TChannel& x) { return NoiseSample<false>(x, step, shift); });
        } else {
            switch (c.wave) {
            case 0: RenderToneSpan<0>(ch, n, out); break;
            case 1: RenderToneSpan<1>(ch, n, out); break;
            case 2: RenderToneSpan<2>(ch, n, out); break;
            case 3: RenderToneSpan<3>(ch, n, out); break;
            case 4: RenderToneSpan<4>(ch, n, out); break;
            default: RenderToneSpan<-1>(ch, n, out); break;  // no wave: silent, its phases still run
            }
        }
        c.lastSample = out[n - 1];
        // Skipped only after rendering, so a muted channel's phases and envelope keep moving and
        // it comes back in step. Its meter gets nothing.
        if (silent[ch]) continue;
        std::uint32_t top = peak[ch];
        for (int k = 0; k < n; ++k) {
            top = std::max(top, static_cast<std::uint32_t>(std::abs(out[k])));
            mix[k] += out[k];
        }
        peak[ch] = top;
    }
    // Halving leaves headroom for the sum: two channels at 16384 give 16384, while five give 40960
    // and are clipped. Left and right get the same sample.
    for (int k = 0; k < n; ++k) buffer[2 * k] = buffer[2 * k + 1] = static_cast<std::int16_t>(std::clamp(mix[k] / 2, -32767, 32767));
}
