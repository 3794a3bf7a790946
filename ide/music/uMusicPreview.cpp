/*
 * Feeds one SDL audio device from a replaceable source that the control calls share with SDL's
 * audio thread. Play opens the device if needed, swaps the source under the lock and starts the
 * device; SDL then reaches FillBuffer through AudioCallback, which takes its own reference and
 * renders outside the lock. A render shorter than asked ends the source.
 */
#include "music/uMusicPreview.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

namespace {
std::atomic<int> previewRate{22050};

void AudioCallback(void* user, Uint8* stream, int length) {
    static_cast<TMusicPreview*>(user)->FillBuffer(stream, length);
}
}  // namespace

int PreviewSampleRate() { return previewRate.load(); }

void SetPreviewSampleRate(int rate) {
    if (rate == 22050 || rate == 44100) previewRate.store(rate);
}

TMusicPreview::~TMusicPreview() { Close(); }

bool TMusicPreview::Open() {
    const int rate = PreviewSampleRate();
    if (opened) {
        if (rate == obtainedRate) return true;
        // Closing also drops the current source.
        Close();
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // Both sizes last about 93 ms: 2048 frames at 22050 Hz or 4096 at 44100 Hz.
    want.samples = rate <= 22050 ? 2048 : 4096;
    want.callback = AudioCallback;
    want.userdata = this;
    // With 0 for the allowed changes SDL converts to the wanted format itself, so the obtained
    // rate matches the one asked for.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        // Keep SDL's text across the quit, which may clear it.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetError("%s", error.c_str());
        return false;
    }
    device = id;
    obtainedRate = have.freq;
    obtainedFrames = have.samples;
    SDL_PauseAudioDevice(device, 1);
    opened = true;
    return true;
}

void TMusicPreview::Close() {
    if (!opened) return;
    SDL_PauseAudioDevice(device, 1);
    SDL_CloseAudioDevice(device);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = 0;
    opened = false;
    paused = false;
    // Taken only after the device is closed: the callback needs this lock too, and the close waits
    // for the callback.
    std::lock_guard<std::mutex> hold(lock);
    source = nullptr;
}

bool TMusicPreview::Play(std::shared_ptr<IPreviewSource> next) {
    if (!next || (!opened && !Open())) return false;
    std::shared_ptr<IPreviewSource> previous;  // let go outside the lock
    {
        std::lock_guard<std::mutex> hold(lock);
        previous = std::move(source);
        source = next;
        // Rewound under the lock, so the callback cannot fetch the new source before its restart.
        next->Restart();
    }
    paused = false;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void TMusicPreview::Stop() {
    if (!opened) return;
    SDL_PauseAudioDevice(device, 1);
    paused = false;
    // Declared before the guard and so destroyed after it: the source is let go outside the lock.
    std::shared_ptr<IPreviewSource> previous;
    std::lock_guard<std::mutex> hold(lock);
    previous.swap(source);
}

void TMusicPreview::Pause() {
    if (!opened || paused || !IsPlaying()) return;
    SDL_PauseAudioDevice(device, 1);
    paused = true;
}

void TMusicPreview::Resume() {
    if (!opened || !paused || !IsPlaying()) return;
    SDL_PauseAudioDevice(device, 0);
    paused = false;
}

bool TMusicPreview::IsPlaying() const {
    std::lock_guard<std::mutex> hold(lock);
    return opened && source != nullptr;
}

QString TMusicPreview::LastError() const { return QString::fromUtf8(SDL_GetError()); }

void TMusicPreview::FillBuffer(std::uint8_t* stream, int length) {
    std::memset(stream, 0, static_cast<std::size_t>(length));
    std::shared_ptr<IPreviewSource> current;
    {
        std::lock_guard<std::mutex> hold(lock);
        current = source;
    }
    if (!current) return;
    // A frame is two 16-bit samples, so 8192 bytes are 2048 frames.
    const int frames = length / 4;
    const int n = current->Render(reinterpret_cast<std::int16_t*>(stream), frames);
    if (afterRenderHook) afterRenderHook(*this);
    if (n < frames) {
        // Only the source that ended: a Play during the render installed a new one.
        std::lock_guard<std::mutex> hold(lock);
        if (source == current) source.reset();
    }
}

std::shared_ptr<TMusicPreview> MusicPreview() {
    static const std::shared_ptr<TMusicPreview> single = std::make_shared<TMusicPreview>();
    return single;
}
