// The music step of the resource build: every tracker music file of the
// project compiled to its .kmu under Build/Flash. The music subsystem installs
// it into the resource build (uResourceBuilder::SetMusicStep).
#pragma once

class TResourceBuilder;

namespace uMusicBuildStep {
bool BuildMusicStep(TResourceBuilder& builder);
}  // namespace uMusicBuildStep
