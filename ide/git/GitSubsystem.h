// Source control's part of the IDE: the "Version Control" dock
// (SourceControlForm), the ribbon's "Git" command and the project listener
// that points the window at the open project.
#pragma once

class TSourceControlForm;

void RegisterGitSubsystem();

namespace uGitSubsystem {
// The window, made on first use when no dock holds it yet; shown and raised.
TSourceControlForm* ShowSourceControl();
// The window when it exists, else null.
TSourceControlForm* SourceControlForm();
}  // namespace uGitSubsystem
