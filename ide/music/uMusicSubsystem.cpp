#include "music/uMusicSubsystem.h"

#include "assets/uResourceBuilder.h"
#include "music/uMusicBuildStep.h"
#include "music/uMusicTemplates.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"

void RegisterMusicSubsystem() {
    // Its part of the resource build and the new file's text need no window,
    // so they are in place from the composition on.
    uResourceBuilder::SetMusicStep(uMusicBuildStep::BuildMusicStep);
    SetMusicTemplateTexts(uMusicTemplates::MusicTemplateText);
    TIdeSubsystem s;
    s.Name = "music";
    RegisterIdeSubsystem(std::move(s));
}
