// What the scene command-line tools share: printing a line, and opening a
// project file as the open project, its complaint on standard error.
#pragma once

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>
#include <cstdio>

inline void ToolPrint(FILE* to, const QString& line) { std::fprintf(to, "%s\n", line.toUtf8().constData()); }

// True with ProjectManager set to the manager; false (and it unset) when the
// project file cannot be read.
inline bool OpenToolProject(TProjectManager& manager, const QFileInfo& info) {
    ProjectManager = &manager;
    manager.ProjectFolder = info.absolutePath();
    try {
        manager.LoadProjectFile(info.fileName());
    } catch (const EIdeError& e) {
        ToolPrint(stderr, "error: " + e.Message);
        ProjectManager = nullptr;
        return false;
    }
    return true;
}
