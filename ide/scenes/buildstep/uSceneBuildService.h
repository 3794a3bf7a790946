// The scene build as the resource build and the shell reach it: the build's
// ISceneCodeGen and the scene names of ISceneEditorService.
#pragma once

void InstallSceneBuild();
void RemoveSceneBuild();
