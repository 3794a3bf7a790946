#include "music/MusicPreviewSeams.h"

#include "music/uKmuPlayer.h"
#include "music/uMusicPreview.h"

namespace MusicPreviewSeams {
TPlayerFactory& PlayerFactory() {
    static TPlayerFactory factory = [](std::unique_ptr<TSongDef> song) {
        return std::unique_ptr<IPreviewPlayer>(std::make_unique<TKmuPlayer>(std::move(song), PreviewSampleRate()));
    };
    return factory;
}

std::function<std::unique_ptr<IPreviewOutput>()>& OutputFactory() {
    static std::function<std::unique_ptr<IPreviewOutput>()> factory = [] {
        return std::unique_ptr<IPreviewOutput>(std::make_unique<TMusicPreview>());
    };
    return factory;
}
}  // namespace MusicPreviewSeams
