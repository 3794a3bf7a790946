#include "music/uMusicSubsystem.h"

#include "assets/uResourceBuilder.h"
#include "music/uMusicBuildStep.h"
#include "music/uMusicTemplates.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"

namespace {
// Without the editor's window (tools, tests): the templates' texts, the
// dialog's stand-in picking the empty song. The editor replaces it.
class TMusicTemplates : public IMusicEditorService {
public:
    QString MusicTemplateText(int choice) override { return uMusicTemplates::MusicTemplateText(choice); }
};
}  // namespace

void RegisterMusicSubsystem() {
    // Its part of the resource build and the new file's text need no window,
    // so they are in place from the composition on.
    uResourceBuilder::SetMusicStep(uMusicBuildStep::BuildMusicStep);
    ProvideService<IMusicEditorService>(std::make_shared<TMusicTemplates>());
    TIdeSubsystem s;
    s.Name = "music";
    RegisterIdeSubsystem(std::move(s));
}
