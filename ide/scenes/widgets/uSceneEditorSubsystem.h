// The Scene Editor's part of the IDE: the document kind "scene", the dock
// "FormSceneEditor", the ribbon's Scenes command and the subsystem's own
// scenes.undo and scenes.redo, the project listener, and the providers of
// ISceneEditorService, ISceneBuildService and ISceneEditorAi.
#pragma once

void RegisterSceneEditorSubsystem();
