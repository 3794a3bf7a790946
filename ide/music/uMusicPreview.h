// The sound-card output of the music previews: one SDL audio device (audio
// subsystem only), signed 16-bit stereo, pulling one source at a time on the
// audio thread.
#pragma once

#include "music/MusicPreviewSeams.h"

#include <QString>
#include <cstdint>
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
    // Plays at once; the previous source is let go without waiting.
    bool Play(IPreviewSource& source) override;
    // Returns once no render of the source is running: the caller owns the
    // source and may free it next.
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
    IPreviewSource* source = nullptr;
    mutable std::mutex lock;   // guards source
    std::mutex renderLock;     // held while a render runs
};
