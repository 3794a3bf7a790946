/*
 * Each factory lives in a function-local static returned by reference, so it is built on first use
 * and assigning through the reference replaces it for later calls.
 */
#include "music/MusicPreviewSeams.h"

#include "music/uKmuPlayer.h"
#include "music/uMusicPreview.h"

namespace MusicPreviewSeams {
TPlayerFactory& PlayerFactory() {
    static TPlayerFactory factory = [](std::unique_ptr<TSongDef> song) {
        return std::shared_ptr<IPreviewPlayer>(std::make_shared<TKmuPlayer>(std::move(song), PreviewSampleRate()));
    };
    return factory;
}

TOutputFactory& OutputFactory() {
    static TOutputFactory factory = [] { return MusicPreview(); };
    return factory;
}
}  // namespace MusicPreviewSeams
