// The board tools' two SD card actions: the built program copied onto a card
// in this computer's reader, and the SD Loader sent to the board.
#include "boards/uESP32Board.h"
#include "boards/uESP32ChipInfo.h"
#include "boards/uESP32Paths.h"
#include "boards/uESP32SDCard.h"

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>

using namespace uESP32ChipInfo;

namespace {
constexpr TColor clLabelGreen = 0x60D880, clLabelAmber = 0x4AB0E8;

// The hourglass while the copy runs, put back however it ends.
struct TWaitCursor {
    // The cast gives null when there is no application object or it has no GUI, and the cursor
    // calls are then skipped. The answer is kept in a const so that the destructor undoes exactly
    // what the constructor did; Qt stacks override cursors, and an unmatched call would leave the
    // wrong one showing.
    const bool shown = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    TWaitCursor() {
        if (shown) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor() {
        if (shown) QGuiApplication::restoreOverrideCursor();
    }
};

// Passed to CopyProgramFiles as its progress callback. A level that is neither copied nor retry is
// shown in red. Since it handles pending events, other handlers can run in the middle of a copy.
void copyProgressLine(const QString& text, int level) {
    uOutputWin::Log(text, level == uESP32SDCard::kProgressCopied  ? clBoardSilver
                          : level == uESP32SDCard::kProgressRetry ? clBoardYellow
                                                                  : clBoardRed);
    // The log shows each file once it is done.
    QCoreApplication::processEvents();
}
}  // namespace

// Works as a chain of checks that each log a reason or return before the card is touched; the copy
// itself is the first step here that is given the card to write to. Keep new checks above it,
// because the messages promise that nothing was written.
void TBoardTools::CopyToSDCard(const TCardChooser& choose) {
    RefreshApplication();
    if (!ConfirmUnsavedChanges()) return;
    if (EnsureLogLinesVisible) EnsureLogLinesVisible(12);
    uOutputWin::Log("Generating app.cfg from active device profile...", clBoardSilver);
    // Has to come before ReadCardAppName, which reads the program name back from app.cfg on disk.
    // In the other order the name could come from an earlier profile.
    if (!WriteDeployConfig()) return;
    const QString project = ProjectManager ? ProjectManager->ProjectFolder : QString();
    // The name comes from the file and not from Settings, so the checks and messages below speak
    // of the program that app.cfg names. An empty name ends the action.
    const QString app = uESP32SDCard::ReadCardAppName(uESP32Paths::AppCfgFile(project));
    if (app.isEmpty()) {
        uOutputWin::Log(
            "Copy to SD Card: there is no app.cfg to copy, because the board has no program to start. Nothing was "
            "written.",
            clBoardRed);
        return;
    }
    const QString flash = uESP32Paths::FlashBuildFolder(project);
    // For a program named blink this looks for blink.kxr in the build folder. A folder with that
    // name does not count, because isFile is true for files only.
    if (!QFileInfo(uESP32Paths::JoinPath(flash, app + ".kxr")).isFile()) {
        uOutputWin::Log("Copy to SD Card: " + app + ".kxr is not in " + flash +
                            ". Press Compile with the board selected, and then Copy to SD Card. Nothing was written.",
                        clBoardRed);
        return;
    }
    uESP32Tool::WarnProgramLineInfo(flash, app);
    QStringList files;
    std::int64_t total = 0;
    // Fills both the list and the total before the chooser is called, which is handed the file
    // count and the size. The same list then goes to the space check and the copy, so all three
    // work on one set of files.
    uESP32SDCard::ListProgramFiles(flash, files, total);
    TSDCardDrive drive;
    // An empty chooser counts as a cancel and is never called. The drive is passed in to be filled
    // by the chooser, so its fields may be used only after it returned true.
    if (!choose || !choose(app, static_cast<int>(files.size()), total, drive)) {
        uOutputWin::Log("Copy to SD Card: cancelled. Nothing was written.", clBoardYellow);
        return;
    }
    // Free space is compared with this figure and not with the total, since files occupy whole
    // clusters: with clusters of 32768 bytes, a file of 100 bytes takes up 32768. Free space equal
    // to the need is enough.
    const std::int64_t needed = uESP32SDCard::SpaceNeeded(flash, drive.Root, files, drive.ClusterBytes);
    if (drive.FreeBytes < needed) {
        uOutputWin::Log(
            QString("Copy to SD Card: the card on %1 has %2 free and the program needs %3. Nothing was written.")
                .arg(drive.Root, uESP32SDCard::FormatByteSize(drive.FreeBytes), uESP32SDCard::FormatByteSize(needed)),
            clBoardRed);
        return;
    }
    uOutputWin::Log(QString("--- Copy to SD Card: \"%1\" to %2 (%3 files, %4) ---")
                        .arg(app, drive.Root)
                        .arg(files.size())
                        .arg(uESP32SDCard::FormatByteSize(total)),
                    clBoardLightBlue);
    // Declared outside the block so that it outlives the wait cursor. The block ends right after
    // the copy, which puts the normal cursor back before any result is logged.
    TSDCardCopyResult result;
    {
        TWaitCursor wait;
        uESP32SDCard::CopyProgramFiles(result, flash, drive.Root, files, copyProgressLine);
    }
    // One failed file is enough to call the whole copy failed, even if the others arrived. The
    // return keeps the completed message and the advice to eject from appearing.
    if (result.Failed > 0) {
        uOutputWin::Log(
            QString(
                "--- COPY FAILED: %1 of %2 files could not be copied to %3. The card may not start the program. ---")
                .arg(result.Failed)
                .arg(result.FileCount)
                .arg(drive.Root),
            clBoardRed);
        return;
    }
    const QString rule(69, '-');
    uOutputWin::Log(rule, clBoardBrightGreen);
    uOutputWin::Log(QString("COPY COMPLETED: %1 files (%2) on %3, each one read back and checked.")
                        .arg(result.Copied)
                        .arg(uESP32SDCard::FormatByteSize(result.Bytes), drive.Root),
                    clBoardBrightGreen);
    uOutputWin::Log(rule, clBoardBrightGreen);
    uOutputWin::Log("Eject the card (unmount it) before you take it out of the reader.", clBoardSilver);
    // The settings do not decide whether the card is written, just which closing hint is given.
    // SendSDLoader and SDCardStates test the same pair of settings, so a change to the rule
    // belongs in all three.
    if (Settings.chkSDEnable && Settings.cmbSDDriveMaster == 1)
        uOutputWin::Log("The board starts \"" + app +
                            "\" from the card. If the board does not have these settings yet, send "
                            "them once with Upload Program.",
                        clBoardSilver);
    else
        uOutputWin::Log(
            "Warning: with these settings the board does not start its program from the card. In SD Card, tick "
            "Enable and set Primary to Yes, save, and send the settings to the board with Upload Program.",
            clBoardYellow);
}

// Refuses at once with done(false) when the settings would not let the board start from a card.
// Otherwise done receives the outcome of SendProgramToBoard.
void TBoardTools::SendSDLoader(TDoneFn done) {
    if (!(Settings.chkSDEnable && Settings.cmbSDDriveMaster == 1)) {
        uOutputWin::Log(
            "SD Loader needs the SD card enabled with Primary set to Yes (Storage > SD Card). Nothing was written to "
            "the board.",
            clBoardYellow);
        return done(false);
    }
    if (EnsureLogLinesVisible) EnsureLogLinesVisible(12);
    uOutputWin::Log("--- SD Loader: writing the program that asks for the SD card ---", clBoardLightBlue);
    // The callback uses this object, which therefore has to exist until the send has ended. The
    // summary is refreshed after a failure too, and before done runs, so the caller finds it up to
    // date.
    SendProgramToBoard(true, [this, done](bool ok) {
        if (ok) {
            uOutputWin::Log(
                "SD Loader is on the board. Without a card it asks for one; when the card goes in it restarts the "
                "board, which then starts the program on the card.",
                clBoardSilver);
            uOutputWin::Log(
                "A Run or Upload Program to this board replaces it with the program of the project: press SD Loader "
                "again afterwards.",
                clBoardSilver);
        }
        RefreshDeploySummary();
        done(ok);
    });
}

// Derives the labels from Settings alone, without asking the board or looking for a card.
// LoaderEnabled is set in just one branch, the one whose condition SendSDLoader accepts; the other
// two leave it at its default.
TBoardTools::TSDCardStates TBoardTools::SDCardStates() const {
    TSDCardStates states;
    // Tested first, so a disabled card is reported as disabled even when Primary is still set to
    // Yes.
    if (!Settings.chkSDEnable) {
        states.CopyText = states.LoaderText = "The SD card is disabled: enable it in Storage";
        states.CopyColour = states.LoaderColour = clLabelAmber;
    } else if (Settings.cmbSDDriveMaster == 1) {
        states.CopyText = "The board starts the program from the card";
        states.LoaderText = "A Run or Upload Program replaces it";
        states.CopyColour = states.LoaderColour = clLabelGreen;
        states.LoaderEnabled = true;
    } else {
        // Amber here is a warning about starting, not a bar to copying: CopyToSDCard still writes
        // the card with these settings and ends with a matching warning.
        states.CopyText = "Primary is No: the board will not start from it";
        states.LoaderText = "Needs Primary set to Yes in Storage";
        states.CopyColour = states.LoaderColour = clLabelAmber;
    }
    return states;
}
