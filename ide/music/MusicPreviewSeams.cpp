#include "music/MusicPreviewSeams.h"

namespace {
class TNoPreviewOutput : public IPreviewOutput {
public:
    void SetSampleRate(int r) override { rate = r; }
    int SampleRate() const override { return rate; }
    bool Open() override { return false; }
    bool Play(IPreviewSource&) override { return false; }
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    bool IsPlaying() const override { return false; }
    bool IsPaused() const override { return false; }
    QString LastError() const override { return "preview synthesiser not built yet"; }

private:
    int rate = 22050;
};
}  // namespace

namespace MusicPreviewSeams {
TPlayerFactory& PlayerFactory() {
    static TPlayerFactory factory = [](std::unique_ptr<TSongDef>) { return std::unique_ptr<IPreviewPlayer>(); };
    return factory;
}

std::function<std::unique_ptr<IPreviewOutput>()>& OutputFactory() {
    static std::function<std::unique_ptr<IPreviewOutput>()> factory = [] {
        return std::unique_ptr<IPreviewOutput>(std::make_unique<TNoPreviewOutput>());
    };
    return factory;
}
}  // namespace MusicPreviewSeams
