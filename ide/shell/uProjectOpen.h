// Whether a project is open, as the code that works on the project's files
// asks before it starts.
#pragma once

#include "shell/uProjectManager.h"

// There is a project manager and it has a folder.
inline bool ProjectIsOpen() { return ProjectManager && !ProjectManager->ProjectFolder.isEmpty(); }
