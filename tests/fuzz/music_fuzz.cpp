// Arbitrary compiled-music resources: loadMusic's header rules decide, and
// each accepted tune is played, seeked, paused and played on for a few
// seconds of audio. The resource sits in a block of exactly its size, so a
// read outside it is caught; a player that spins without rendering hangs
// the run into the time-out.
#include "sound/audio_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

AudioEngine* engine() {
    static AudioEngine* e = [] {
        auto* made = new AudioEngine;
        made->set_rate(22050);
        made->reset();
        return made;
    }();
    return e;
}

void render(AudioEngine* e, int count) {
    static int16_t buffer[512];
    for (; count > 0; count -= 512) e->fill(buffer, count < 512 ? count : 512);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) return 0;
    AudioEngine* e = engine();
    auto* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    if (!e->install_music(copy, static_cast<uint32_t>(size), [](const uint8_t* p) { std::free(const_cast<uint8_t*>(p)); })) {
        std::free(copy);
        if (e->music_loaded()) std::abort();  // a refused tune leaves nothing loaded
        return 0;
    }
    // What the header rules always refuse.
    if (size < 3 || size > kMaxMusicBytes || (data[0] & 0xF0) != 0x10 || (data[0] & 0x0C) || data[1] == 0) std::abort();
    const uint32_t before = e->rendered();
    e->play_music(-1);
    render(e, 22050 * 2);
    e->seek_music(size * 7 % 5000);
    e->resume_music();
    render(e, 4096);
    e->pause_music();
    render(e, 512);
    e->play_music(1);
    render(e, 22050);
    if (e->rendered() - before != 22050u * 3 + 4096 + 512) std::abort();
    e->unload_music();
    e->reset();
    return 0;
}
