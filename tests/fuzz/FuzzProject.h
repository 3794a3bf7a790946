// A project of the fuzz targets' own: an open project in a private folder
// with the required folders, and nodes added to it by hand.
#pragma once

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace fuzz_project {
inline TProjectManager* manager = nullptr;

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Opens the project, the log silenced; the folder lives as long as the target.
inline QString Open(int* argc, char*** argv) {
    // A target that needs more than a core application makes its own first.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(*argc, *argv);
    (void)app;
    static QTemporaryDir userFolder, projectFolder;
    setenv("XDG_DATA_HOME", userFolder.path().toUtf8().constData(), 1);
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    manager = new TProjectManager;
    ProjectManager = manager;
    manager->ProjectFolder = projectFolder.path();
    manager->EnsureRequiredFolders();
    return projectFolder.path();
}

inline TProjectNode* AddNode(std::int32_t id, TProjectNodeType kind, const QString& folder, const QString& name) {
    auto n = std::make_unique<TProjectNode>();
    n->SetNodeType(kind);
    n->ID = id;
    n->Name = n->FileName = name;
    n->FilePathRelative = folder + "\\" + name;
    n->FullPath = manager->ProjectFolder + "/" + folder + "/" + name;
    TProjectNode* raw = n.get();
    manager->FindFolderByName(folder)->AddChild(std::move(n));
    manager->RegisterNode(raw);
    return raw;
}
}  // namespace fuzz_project
