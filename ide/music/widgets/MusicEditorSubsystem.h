// The music editor's part of the IDE: the document kind "music", its dock,
// the ribbon's Music command, the project listener and the template dialog
// behind IMusicEditorService.
#pragma once

void RegisterMusicEditorSubsystem();
