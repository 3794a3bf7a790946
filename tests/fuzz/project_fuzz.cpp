// Arbitrary bytes as a project file. The reader must refuse or repair them
// without a crash, and what it then writes must read back as the same bytes:
// a project file the IDE wrote is a fixed point of reading and writing.
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstdint>

namespace {
QTemporaryDir* projectFolder;
TProjectManager* manager;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir userFolder;
    setenv("XDG_DATA_HOME", userFolder.path().toUtf8().constData(), 1);
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    projectFolder = new QTemporaryDir;
    manager = new TProjectManager;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    manager->ClearProject();
    manager->ProjectFolder = projectFolder->path();
    try {
        manager->LoadProjectFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const EIdeError&) {
        return 0;
    }
    const std::string first = manager->ProjectToText();
    manager->LoadProjectFromBytes(QByteArray(first.data(), qsizetype(first.size())));
    if (manager->ProjectToText() != first) std::abort();
    return 0;
}
