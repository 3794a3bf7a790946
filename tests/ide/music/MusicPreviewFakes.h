// A player and an output that record what the editor asks of them, put in
// place of the real ones through the preview seams.
#pragma once

#include "music/MusicPreviewSeams.h"

#include <QStringList>
#include <memory>

// Holds the state that links a test to the fake player and output: they append their calls to it,
// and the test sets the meters, row and flags that they report back. TFakePreview owns the log and
// swaps both factories, so that players and outputs made while it lives refer to this one log.
// Those objects keep plain references, so the log has to outlive them. Calls from player and
// output go into the same list, which lets a test check their order across both.
struct TPreviewLog {
    QStringList calls;
    int meters[5] = {};
    int notes[5] = {-1, -1, -1, -1, -1};
    int row = 0;
    bool playing = false, paused = false, openFails = false;
    // The player owns its song and takes it along when destroyed; the copy can still be examined
    // afterwards.
    std::unique_ptr<TSongDef> lastSong;  // a copy of the song the last player got
};

class TFakePlayer : public IPreviewPlayer, public IPreviewSource {
public:
    TFakePlayer(TPreviewLog& l, std::unique_ptr<TSongDef> s) : log(l), song(std::move(s)) {
        // Copied from the member, since the parameter is already empty after the move.
        log.lastSong = std::make_unique<TSongDef>(*song);
    }
    // Recorded when the last shared pointer is let go, which shows when the control really
    // releases a player.
    ~TFakePlayer() override { log.calls << "player gone"; }
    IPreviewSource& Source() override { return *this; }
    // Reports every frame as rendered without touching the buffer, so the fake song never ends by
    // itself.
    int Render(std::int16_t*, int frames) override { return frames; }
    void Restart() override {}
    void SeekRow(int r) override { log.calls << QString("seek %1").arg(r); }
    void SetLoopRange(int a, int b) override { log.calls << QString("loop %1 %2").arg(a).arg(b); }
    void RequestStop() override { log.calls << "request stop"; }
    void StopNow() override { log.calls << "stop now"; }
    void EnterPreviewMode() override { preview = true; }
    bool IsPreviewMode() const override { return preview; }
    void PreviewNote(const TSongInstrument&, int note, int) override { log.calls << QString("note %1").arg(note); }
    void ReleasePreviewNote() override { log.calls << "release"; }
    int PlayingRow() const override { return log.row; }
    // The channel indexes the array directly and must be 0 to 4.
    int ChannelMeter(int c) const override { return log.meters[c]; }
    int ChannelNote(int c) const override { return log.notes[c]; }
    void SetMute(int c, bool on) override {
        // Switching off leaves no entry, so passing on all channels still gives a short list such
        // as "mute 1", "solo 4".
        if (on) log.calls << QString("mute %1").arg(c);
    }
    void SetSolo(int c, bool on) override {
        if (on) log.calls << QString("solo %1").arg(c);
    }

private:
    TPreviewLog& log;
    std::unique_ptr<TSongDef> song;
    bool preview = false;
};

class TFakeOutput : public IPreviewOutput {
public:
    explicit TFakeOutput(TPreviewLog& l) : log(l) {}
    void SetSampleRate(int r) override { rate = r; }
    int SampleRate() const override { return rate; }
    bool Open() override { return !log.openFails; }
    // The source is not kept, so the control's own pointer decides when the player is destroyed.
    // Starting also clears an earlier pause.
    bool Play(std::shared_ptr<IPreviewSource>) override {
        log.calls << "output play";
        log.playing = true;
        log.paused = false;
        return true;
    }
    void Stop() override { log.playing = false; }
    // Playing stays true during a pause, so a paused output is not mistaken for a song that has
    // ended.
    void Pause() override { log.paused = true; }
    void Resume() override { log.paused = false; }
    bool IsPlaying() const override { return log.playing; }
    bool IsPaused() const override { return log.paused; }
    QString LastError() const override { return "no device"; }

private:
    TPreviewLog& log;
    int rate = 22050;
};

// Installs the fakes for one test and puts the stand-ins back after it.
class TFakePreview {
public:
    TPreviewLog log;
    // The old factories are saved in the initialiser list, before the body overwrites them.
    TFakePreview() : oldPlayer(MusicPreviewSeams::PlayerFactory()), oldOutput(MusicPreviewSeams::OutputFactory()) {
        MusicPreviewSeams::PlayerFactory() = [this](std::unique_ptr<TSongDef> song) {
            return std::shared_ptr<IPreviewPlayer>(std::make_shared<TFakePlayer>(log, std::move(song)));
        };
        MusicPreviewSeams::OutputFactory() = [this] { return std::shared_ptr<IPreviewOutput>(std::make_shared<TFakeOutput>(log)); };
    }
    ~TFakePreview() {
        // The installed lambdas hold this object's address, so they must not remain in the seams
        // after it.
        MusicPreviewSeams::PlayerFactory() = oldPlayer;
        MusicPreviewSeams::OutputFactory() = oldOutput;
    }

private:
    MusicPreviewSeams::TPlayerFactory oldPlayer;
    MusicPreviewSeams::TOutputFactory oldOutput;
};
