// The open project's life, without a window: open, the may-close round,
// close, save all, documents changed on disk, the recent projects. The main
// window, the wizard, the explorer and the AI tools all go through here; the
// editors hear it through the document kinds and every subsystem through its
// project listener (shell/uIdeSubsystem.h), the windows that show the project
// among them.
#pragma once

#include "shell/uSettingsManagerIDE.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace uProjectLife {

// The may-close round of a caller that words it its own way; the default is
// MayCloseProject.
using TMayClose = std::function<bool()>;

// Every editor's unsaved-changes question, then every project listener's;
// false at the first refusal (nothing is closed then).
bool MayCloseProject();

// Opens a project file (or a project folder, through the project file named
// after it). A file that cannot be read or is no project, or a project folder
// that leads out of it, leaves the open project as it was; a failure while
// reading leaves none. With error given, a refusal is its text there and no
// message box is shown.
bool OpenProject(const QString& path, const TMayClose& mayClose = {}, QString* error = nullptr);
// false when the round refused (nothing is closed then).
bool CloseProject(bool askSave, const TMayClose& mayClose = {});
// Every editor's documents, then the project file.
void SaveAll();
// Documents changed on disk behind the IDE (paths relative to the project
// folder): each open one is reloaded, asking unless silent; a changed project
// file reopens the project when the user says so.
void ReloadChangedFiles(const QStringList& changed, bool silent, const TMayClose& mayClose = {});
// Tells source control that the project changed.
void NotifySourceControlProject();
TRecentProjectList RecentProjects();

}  // namespace uProjectLife
