/*
 * Makes sure the project holds the gamepad driver before its game is compiled. A copy already in
 * Code/Drivers is left as it is and has its version checked; otherwise the newest library copy is
 * written there. Both paths then meet at the project tree, where a missing node is added on the
 * main thread. False means the driver file could not be provided; lesser troubles come back as a
 * message with true.
 */
#include "scenes/buildstep/uSceneGamepadDriver.h"

#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/buildstep/uSceneMainThread.h"

#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uAtomicWrite.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace uSceneCodeGen {
using uOutputWin::Log;

namespace {
const QString kDriver = "DRV_SEESAW_GAMEPAD.kvo";
const QString kShown = "Code/Drivers/DRV_SEESAW_GAMEPAD.kvo";

// Written whole or not at all, so a copy that fails midway leaves no driver
// that the next build would take for a whole one.
bool copyWhole(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = source.readAll();
    // readAll can return part of the file when reading fails, so the error state decides whether
    // the bytes may be written.
    if (source.error() != QFileDevice::NoError) return false;
    QString error;
    return TryWriteFileAtomically(to, bytes, error);
}
}  // namespace

bool EnsureGamepadDriver(QString& message) {
    message.clear();
    // Without an open project there is nowhere to copy to, which counts as success with an empty
    // message.
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return true;
    const QString folder = ProjectPaths::ResolveInside(ProjectManager->ProjectFolder, "Code/Drivers");
    const QString target = folder.isEmpty() ? QString() : folder + "/" + kDriver;
    if (!target.isEmpty() && QFileInfo::exists(target)) {
        // 10100 is 1 * 10000 + 1 * 100 + 0, version 1.1.0. A driver without a readable version
        // line gives 0 and gets the warning too.
        if (DriverFileVersion(target) < 10100) {
            message = kShown + " is older than 1.1.0: insert it again from the I2C driver manager, or a joystick "
                               "direction without a control stops the game.";
            Log("Scene editor: WARNING " + message, clSceneWarning);
        }
    } else {
        const QString library = FindGamepadDriverInLibrary();
        if (library.isEmpty()) {
            message = "The I2C gamepad is on (Game > Controls), but its driver " + kDriver +
                      " is not in the I2C driver library of the IDE (DriversI2C), so the game would not compile.";
            return false;
        }
        // An empty target means the folder could not be resolved inside the project; it reaches
        // this point because the check above needs a path.
        if (target.isEmpty() || !QDir().mkpath(folder) || !copyWhole(library, target)) {
            message = "Could not copy the I2C gamepad driver to " + kShown + ".";
            return false;
        }
        NoteWrittenFile(target);
        Log("Scene editor: I2C gamepad driver copied to " + kShown, clSceneResult);
    }
    try {
        // Capturing by reference works because OnMainThread waits for the work, or gives it up
        // before it starts. A plain return leaves the tree as it is: the node is there already, or
        // there is no Code folder to put it under.
        OnMainThread([&] {
            if (ProjectManager->FindNodeByRelativePath("Code\\Drivers\\" + kDriver)) return;
            TProjectNode* code = ProjectManager->FindFolderByName("Code");
            if (!code || code->NodeType != pntFolder) return;
            TProjectNode* drivers = ProjectManager->FindFolderByName("Drivers", code);
            if (!drivers) drivers = ProjectManager->AddFolder("Drivers", code->ID);
            ProjectManager->AddCodeFile(target, drivers->ID);
        });
    } catch (const EIdeError& e) {
        // The file is on disk by now, so a failed registration, or a build stopped during the
        // wait, is a warning and not a failure.
        message = "I2C gamepad driver in Code/Drivers, but not added to the project: " + e.Message;
        Log("Scene editor: WARNING " + message, clSceneWarning);
    }
    return true;
}
}  // namespace uSceneCodeGen
