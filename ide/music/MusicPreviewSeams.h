// What the music editor needs of the preview synthesiser, the audio output
// and the on-screen keyboard, as small interfaces, so tests can put fakes in.
#pragma once

#include "music/TSongDef.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// A sample generator the output pulls from on the audio thread; shared, so
// that a source dropped on the UI thread lives until its running render ends.
class IPreviewSource {
public:
    virtual ~IPreviewSource() = default;
    // Interleaved stereo; returns the frames written, fewer when it has ended.
    virtual int Render(std::int16_t* samples, int frames) = 0;
    virtual void Restart() = 0;
};

// The player of one song; it owns the song. The window reads its row, meters
// and notes from the timer only.
class IPreviewPlayer {
public:
    virtual ~IPreviewPlayer() = default;
    // The player's own samples (SourceOf shares the player's ownership).
    virtual IPreviewSource& Source() = 0;
    virtual void SeekRow(int row) = 0;
    virtual void SetLoopRange(int first, int last) = 0;
    virtual void RequestStop() = 0;
    virtual void StopNow() = 0;
    virtual void EnterPreviewMode() = 0;
    virtual bool IsPreviewMode() const = 0;
    virtual void PreviewNote(const TSongInstrument& instrument, int note, int volume) = 0;
    virtual void ReleasePreviewNote() = 0;
    virtual int PlayingRow() const = 0;
    virtual int ChannelMeter(int channel) const = 0;
    virtual int ChannelNote(int channel) const = 0;
    virtual void SetMute(int channel, bool on) = 0;
    virtual void SetSolo(int channel, bool on) = 0;
};

// The sound card side: plays one source at a time.
class IPreviewOutput {
public:
    virtual ~IPreviewOutput() = default;
    virtual void SetSampleRate(int rate) = 0;
    virtual int SampleRate() const = 0;
    virtual bool Open() = 0;
    virtual bool Play(std::shared_ptr<IPreviewSource> source) = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool IsPaused() const = 0;
    virtual QString LastError() const = 0;
};

// The on-screen keyboard of a tab, as the editor drives it.
class IVirtualKeyboard {
public:
    virtual ~IVirtualKeyboard() = default;
    virtual void SetOctave(int octave) = 0;
    virtual void SetKeyPressed(int note, bool pressed) = 0;
    virtual void ReleaseAll() = 0;
    virtual void SetKeyLabel(int note, const QString& label) = 0;
    virtual void ClearKeyLabels() = 0;
    std::function<void(int note)> OnNote;
};

// A player's source that keeps the player alive while the output holds it.
inline std::shared_ptr<IPreviewSource> SourceOf(const std::shared_ptr<IPreviewPlayer>& player) {
    return player ? std::shared_ptr<IPreviewSource>(player, &player->Source()) : nullptr;
}

namespace MusicPreviewSeams {
using TPlayerFactory = std::function<std::shared_ptr<IPreviewPlayer>(std::unique_ptr<TSongDef> song)>;
using TOutputFactory = std::function<std::shared_ptr<IPreviewOutput>()>;
// Makes a TKmuPlayer at the preview sample rate.
TPlayerFactory& PlayerFactory();
// The sound card output: the program's one TMusicPreview.
TOutputFactory& OutputFactory();
}  // namespace MusicPreviewSeams
