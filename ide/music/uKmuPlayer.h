// The preview synthesiser: four tone channels and a noise channel, a row
// sequencer over a TSongDef and an audition mode, in integer arithmetic so
// the preview sounds as the game's player does.
#pragma once

#include "music/MusicPreviewSeams.h"
#include "music/TSongDef.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The note frequency table under the name the AI tools use.
std::uint32_t NoteMilliHz(int note);

// One object serves as both the player and its own preview source, so a caller holding either
// interface reaches the same state. Control calls such as RequestStop, StopNow and
// ReleasePreviewNote just store an atomic flag with release order and return, leaving channel and
// sequencer state untouched. The values of an audition are too large for one atomic and go through
// requestLock instead. Members that are neither atomic nor covered by that lock have no protection
// of their own against use from two threads.
class TKmuPlayer : public IPreviewPlayer, public IPreviewSource {
public:
    // The player owns the song from here on. Song() dereferences the pointer without a test, so it
    // must not be null.
    TKmuPlayer(std::unique_ptr<TSongDef> song, int sampleRate);

    // Returns the frames written; fewer means the song has finished.
    int Render(std::int16_t* samples, int frames) override;
    void Restart() override;

    // The reference is to this very object, so it is valid no longer than the player itself.
    IPreviewSource& Source() override { return *this; }
    void SeekRow(int row) override;
    void SetLoopRange(int from, int to) override;
    // Raises a request and leaves finished alone, so IsFinished does not turn true through this
    // call itself.
    void RequestStop() override { stopRequested.store(true, std::memory_order_release); }
    // Sets finished directly, without going through stopRequested, so IsFinished reports true from
    // the next call on.
    void StopNow() override { finished.store(true, std::memory_order_release); }
    void EnterPreviewMode() override;
    bool IsPreviewMode() const override { return previewMode; }
    void PreviewNote(const TSongInstrument& instrument, int note, int volume) override;
    void ReleasePreviewNote() override { previewReleaseRequested.store(true, std::memory_order_release); }
    int PlayingRow() const override;
    int ChannelMeter(int channel) const override;
    int ChannelNote(int channel) const override;
    void SetMute(int channel, bool on) override;
    void SetSolo(int channel, bool on) override;
    // The acquire load pairs with the release store in StopNow: a thread that sees true also sees
    // what the storing thread wrote before it.
    bool IsFinished() const { return finished.load(std::memory_order_acquire); }

    // Rate constants, exposed for tests.
    int SamplesPerTick() const { return samplesPerTick; }
    int EnvelopeTickSamples() const { return envTick; }
    int FadeLength() const { return fadeLen; }
    int NoiseStep() const { return noiseStep; }
    int DarkShift() const { return darkShift; }
    int MasterVolume() const { return masterVolume; }
    int TickMs() const { return tickMs; }
    // Static, so a level can be worked out for any master volume without a player. Level() passes
    // in this player's own.
    static std::int32_t LevelOf(int masterVolume, int volume);

    // The defaults describe a channel at rest: inactive, no note (-1) and levels of zero.
    // Assigning a fresh TChannel{} restores all of them together, so a new field needs a default
    // that is right for silence.
    struct TChannel {
        bool active = false, isNoise = false;
        std::int32_t wave = 0, noiseMode = 0, note = -1;
        std::uint32_t phase = 0, phaseInc = 0, dutyThreshold = 0;
        std::int32_t period = 1;
        std::int64_t noiseClock = 0;
        // A shift register with XOR feedback that holds only zeros stays at zero for good, so the
        // seed has to be nonzero.
        std::uint16_t lfsr = 0xACE1;
        std::int32_t darkLevel = 0, noteLevel = 0, level = 0;
        std::int32_t decayTotal = 0, decayLeft = 0;
        std::int32_t periodSlideTotal = 0, periodSlideLeft = 0, periodSlideFrom = 0, periodSlideTo = 0;
        std::int32_t freqSlideTotal = 0, freqSlideLeft = 0;
        std::uint32_t freqSlideFrom = 0, freqSlideTo = 0;
        bool envelopeOn = false;
        std::int32_t stage = 0, peakLevel = 0, sustainLevel = 0, attackTicks = 0, decayTicks = 0, releaseTicks = 0;
        std::int32_t rampLeft = 0, rampTotal = 0, rampFrom = 0, rampTo = 0;
        bool rampDown = false;
        std::int64_t rampQuotient = 0, rampRemainder = 0, rampStepQuotient = 0, rampStepRemainder = 0;
        std::int32_t vibratoDepth = 0;
        std::uint32_t vibratoInc = 0, vibratoPhase = 0;
        std::int32_t vibratoDelay = 0, pwmDepth = 0;
        std::uint32_t pwmInc = 0, pwmPhase = 0;
        std::int32_t pwmDelay = 0, baseDuty = 50, tremoloDepth = 0;
        // Begins a quarter of the way round a 32-bit phase (0x40000000 of 0x100000000), whereas
        // the vibrato and pulse-width phases begin at 0.
        std::uint32_t tremoloInc = 0, tremoloPhase = 0x40000000;
        std::int32_t tremoloDelay = 0, lastSample = 0, fadeFrom = 0, fadeLeft = 0;
    };
    // The index is not checked: ch must be 0 to 4. The result refers to the live channel, not to a
    // snapshot.
    const TChannel& Channel(int ch) const { return channels[ch]; }
    const TSongDef& Song() const { return *song; }

private:
    void ComputeTickSamples();
    void ResetChannels();
    void ResetSequence();
    void Tick();
    void AdvanceRow();
    void RunTimedCommands(int tick);
    void ExecuteCommand(const TSongTimedCmd& cmd);
    void ToneNoteOn(int ch, int note, int inst, int volume);
    void NoiseNoteOn(int period, int inst, int volume);
    void NoteOff(int ch);
    void ReleaseAllAndStop();
    void SilenceAll();
    void SetChannelVolume(int ch, int v);
    void ToneSlide(int ch, int milliHz, int ticks);
    void StartEnvelope(int ch, int peak, int sustain, int previous, const TSongInstrument& instrument);
    void StartRamp(int ch, int to, int ticks);
    void StepRamp(int ch);
    // n <= kSpan samples of the mix into buffer (interleaved stereo).
    static constexpr int kSpan = 256;
    // An array parameter is really a pointer, so the 5 is not enforced: the caller must supply
    // five flags.
    void RenderSpan(std::int16_t* buffer, int n, const bool silent[5]);
    // The waveform is a template argument, so choosing it need not cost a test for each sample.
    template <int Wave>
    void RenderToneSpan(int ch, int n, std::int32_t* out);
    // The generator is passed as its own type rather than a function pointer, which lets the
    // compiler inline it into the loop.
    template <class Sample>
    void RenderChannelSpan(int ch, int n, std::int32_t* out, Sample sample);
    const TSongInstrument* Instrument(int index) const;
    std::uint32_t PhaseIncrement(std::int64_t milliHz) const;
    std::uint32_t LfoIncrement(int tenthsHz) const;
    std::int32_t LfoDelay(int ms) const;
    std::int32_t EnvelopeTicks(int ms) const;
    std::int32_t Level(int volume) const { return LevelOf(masterVolume, volume); }

    std::unique_ptr<TSongDef> song;
    int rate;
    int envTick, fadeLen, noiseStep, darkShift;
    std::array<TChannel, 5> channels;
    std::array<std::int32_t, 5> durationLeft{};
    std::int32_t nextRow = 0, playedRow = -1, tickInRow = 0, nextTimedCommand = 0;
    bool jumped = false;
    std::int32_t ticksLeftInRow = 0, samplesToTick = 0, samplesPerTick = 1, tickMs = 72, masterVolume = 185;
    std::atomic<bool> finished{false};
    bool stopping = false;
    std::atomic<bool> stopRequested{false};
    bool previewMode = false;
    std::atomic<bool> previewNoteRequested{false}, previewReleaseRequested{false};
    // The audition request is handed over under this lock: a second PreviewNote
    // while Render copies the first must not mix two instruments.
    std::mutex requestLock;
    // Handed over under requestLock. The preview members below are a second set, so a new request
    // does not alter the values already taken over.
    std::int32_t requestedNote = -1, requestedVolume = -1;
    TSongInstrument requestedInstrument;
    std::int32_t previewNote = -1, previewVolume = -1;
    TSongInstrument previewInstrument;
    std::int32_t previewSamplesLeft = 0;
    bool started = false;
    std::array<std::int32_t, 5> lastInstrument{};
    // Four entries where the neighbouring arrays have five: these belong to the tone channels, and
    // an index of 4 is out of range.
    std::array<std::int32_t, 4> duty{};
    std::int32_t transpose = 0;  // as the game's player: tone notes only
    std::int32_t loopFrom = -1, loopTo = -1, startRow = 0;
    std::array<std::uint32_t, 5> peak{};
    // Each entry is atomic by itself. A reader gets a whole value for one channel, but no common
    // moment across the five.
    std::array<std::atomic<std::uint8_t>, 5> meter{};
    std::array<std::atomic<std::int32_t>, 5> shownNote{};
    std::atomic<std::int32_t> shownNextRow{0};
    std::array<std::atomic<bool>, 5> mute{}, solo{};
    std::atomic<bool> anySolo{false};
};
