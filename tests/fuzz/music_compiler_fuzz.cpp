// Arbitrary documents to the music resource compiler. It must refuse them
// with one line or produce a resource that KivoVM's player loads and plays
// without stopping, except at the end of a song that does not loop.
#include "music/uMusicResourceCompiler.h"
#include "sound/audio_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
struct LastEvent {
    std::uint8_t code = 0;
    bool any = false;
};

AudioEngine* engine() {
    static AudioEngine* e = [] {
        auto* made = new AudioEngine;
        made->set_rate(22050);
        made->reset();
        return made;
    }();
    return e;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    QByteArray kmu;
    QString error;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!uMusicResourceCompiler::CompileMusicBytes(text, kmu, error)) {
        if (error.isEmpty() || error.contains('\n') || !kmu.isEmpty()) std::abort();
        return 0;
    }
    // Only the loop bit is ever set: no custom duration table.
    if (!error.isEmpty() || kmu.size() > 65535 || (kmu[0] != 0x10 && kmu[0] != 0x11)) std::abort();
    AudioEngine* e = engine();
    static LastEvent probe;
    e->set_music_observer(
        [](void* user, std::uint32_t, std::uint32_t, std::uint8_t code) {
            auto* last = static_cast<LastEvent*>(user);
            last->code = code;
            last->any = true;
        },
        &probe);
    probe = LastEvent{};
    auto* copy = static_cast<std::uint8_t*>(std::malloc(static_cast<size_t>(kmu.size())));
    std::memcpy(copy, kmu.constData(), static_cast<size_t>(kmu.size()));
    if (!e->install_music(copy, static_cast<std::uint32_t>(kmu.size()), [](const std::uint8_t* p) { std::free(const_cast<std::uint8_t*>(p)); }))
        std::abort();
    const bool loops = (kmu[0] & 1) != 0;
    e->play_music(-1);
    static std::int16_t buffer[512];
    for (int i = 0; i < 40 && e->music_playing(); ++i) e->fill(buffer, 512);
    if (!e->music_playing() && (loops || !probe.any || probe.code != 0xC0)) std::abort();
    e->unload_music();
    e->reset();
    return 0;
}
