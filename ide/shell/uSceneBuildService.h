// What a compile tells the scene editor and the error window, whichever
// subsystem provides them (Service<T>() in shell/uIdeSubsystem.h). The
// stand-ins are an IDE without a scene editor and without an error window:
// nothing is told. (The scene step of the build is a build step; the nodes of
// generated files it removes go through the project operations, whose
// listeners, the explorer among them, follow.)
#pragma once

#include <QString>
#include <cstdint>

class ISceneBuildService {
public:
    virtual ~ISceneBuildService() = default;
    // Before the compile of the scene editor's Play build.
    virtual void PreparePlayBuild() {}
    // The result of a Play build: the first error's line, message and file
    // (0 and empty on success; the file empty when the compiler named none).
    virtual void PlayCompiled(bool success, std::int32_t line, const QString& message, const QString& file = {}) {
        (void)success, (void)line, (void)message, (void)file;
    }
    // The result of a compile with nothing after it.
    virtual void GameCompiled(bool success, std::int32_t errorCount) { (void)success, (void)errorCount; }
};

class IErrorWindowService {
public:
    virtual ~IErrorWindowService() = default;
    // Shows the error list again (after a compile listed the editor's errors).
    virtual void RefreshErrorWindow() {}
};
