// The sound-card output of the music previews: one SDL audio device (audio
// subsystem only), signed 16-bit stereo, pulling one source at a time on the
// audio thread. The program has one of them (MusicPreview): every preview,
// audition and import preview goes to the same device, so two never sound
// over each other and a rate change reopens the only device there is.
#pragma once

#include "music/MusicPreviewSeams.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

// The preview sample rate: 22050 at start; only 22050 and 44100 are taken.
int PreviewSampleRate();
void SetPreviewSampleRate(int rate);

class TMusicPreview : public IPreviewOutput {
public:
    TMusicPreview() = default;
    ~TMusicPreview() override;
    TMusicPreview(const TMusicPreview&) = delete;
    TMusicPreview& operator=(const TMusicPreview&) = delete;

    void SetSampleRate(int rate) override { SetPreviewSampleRate(rate); }
    int SampleRate() const override { return PreviewSampleRate(); }
    bool Open() override;
    void Close();
    // Plays at once; the previous source is let go without waiting (a render
    // running on the audio thread keeps its own reference until it returns).
    bool Play(std::shared_ptr<IPreviewSource> source) override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    bool IsPlaying() const override;
    bool IsPaused() const override { return paused; }
    QString LastError() const override;

    // The obtained device format, for tests.
    int ObtainedRate() const { return obtainedRate; }
    int ObtainedFrames() const { return obtainedFrames; }
    bool IsOpen() const { return opened; }

    // The audio callback's body: fills bytes of silence, then renders.
    void FillBuffer(std::uint8_t* stream, int length);
    // Called in the callback between the render and the check of its result;
    // tests use it to play into the race a short render opens.
    void (*afterRenderHook)(TMusicPreview&) = nullptr;

private:
    std::uint32_t device = 0;
    int obtainedRate = 0, obtainedFrames = 0;
    bool opened = false, paused = false;
    std::shared_ptr<IPreviewSource> source;
    mutable std::mutex lock;  // guards source
};

// The program's one output, made at first use and closed at exit.
std::shared_ptr<TMusicPreview> MusicPreview();
