// Play and Compile from the Scene Editor: the preconditions, the Play
// build's files, and the compiler's first error mapped back to the room.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/buildstep/uSceneBuild.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/buildstep/uScenePlayError.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <QTimer>

namespace {
// Runs the current room as a preview or compiles the whole game, through two callbacks installed
// with uScenePlayHost::Set. btPlayClick checks and saves the room, writes the play files and keeps
// the room's path in PlayRoom; PreparePlayBuild and PlayCompiled find the tab again by that path,
// as it may be closed by then. PlayCompiled ends by watching the running preview or by storing the
// mapped error on the tab. A compile of the whole game is tracked by CompileStarted, which
// GameCompiled clears.
constexpr const char* kTitle = "Scene Editor";
constexpr const char* kBusy = "The IDE is busy compiling or running. Try again when it finishes.";

// Both stay empty until Set is called. Without the compile callback Available is false; without
// the busy callback the host counts as idle.
uScenePlayHost::TIsBusy hostBusy;
uScenePlayHost::TCompile hostCompile;
}  // namespace

namespace uScenePlayHost {
void Set(TIsBusy isBusy, TCompile compile) {
    hostBusy = std::move(isBusy);
    hostCompile = std::move(compile);
}
bool Available() { return static_cast<bool>(hostCompile); }
bool IsBusy() { return hostBusy && hostBusy(); }
void CompileProject(const QString& source, bool forPreview) {
    if (hostCompile) hostCompile(source, forPreview);
}
}  // namespace uScenePlayHost

void TFormSceneEditor::btPlayClick() {
    // Typed text has to reach the room before the save below, or the preview would run without it.
    FinishFocusedEdit();
    if (!CurrentTab) return;
    if (!CurrentTab->Node) {
        SetStatus("Save the scene into the project before running it.");
        return;
    }
    if (CurrentTab->Document.ReadOnly) {
        SetStatus("This scene is read only: it was saved by a newer IDE.");
        return;
    }
    if (!uScenePlayHost::Available()) {
        SetStatus("The preview needs the main IDE window.");
        return;
    }
    if (uScenePlayHost::IsBusy()) {
        SetStatus(kBusy);
        return;
    }
    // Kept to compare after the save: Play goes on only if the same tab is still current and its
    // room is no longer marked as changed.
    TSceneTab* tab = CurrentTab;
    SaveCurrentScene();
    // Running what is on disk after a failed save would run a stale room.
    if (tab != CurrentTab || tab->Document.Modified) return;
    TSceneDocument& doc = tab->Document;
    if (!doc.generate) {
        SetStatus("This scene has \"Generate .kvo\" turned off, so there is nothing to run.");
        return;
    }
    QString message, harness;
    if (!uSceneCodeGen::WritePlayFiles(doc, harness, message)) {
        uDialogs::ShowMessage(kTitle, message, TMsgDlgType::mtError);
        return;
    }
    // The last run's error is cleared before RefreshProblems, so the list does not show it during
    // the new build; -1 stands for no element.
    tab->PlayError.clear();
    tab->PlayErrorElement = -1;
    tab->PlayErrorLine = 0;
    // Has to be set before CompileProject: with an empty path PreparePlayBuild returns at once and
    // PlayCompiled finds no tab to report on.
    PlayRoom = doc.FileName;
    RefreshProblems();
    SetStatus("Building the preview of " + doc.name + "...");
    uScenePlayHost::CompileProject(harness, true);
}

void TFormSceneEditor::btCompileClick() {
    FinishFocusedEdit();
    if (!uScenePlayHost::Available()) {
        SetStatus("Compiling needs the main IDE window.");
        return;
    }
    if (uScenePlayHost::IsBusy()) {
        SetStatus(kBusy);
        return;
    }
    SaveAll();
    // Set before the call, so that a result arriving while CompileProject is still running is not
    // dropped by GameCompiled.
    CompileStarted = true;
    SetStatus("Compiling the game... (the details go to Output)");
    uScenePlayHost::CompileProject(QString(), false);
}

void TFormSceneEditor::GameCompiled(bool success, std::int32_t errorCount) {
    // A compile that was not started by btCompileClick leaves the editor's status line alone.
    if (!CompileStarted) return;
    CompileStarted = false;
    SetStatus(success ? QString("The game compiled without errors.")
                      : QString("The game did not compile: %1 error(s). They are listed in Output and in the Error List.")
                            .arg(errorCount));
}

TSceneTab* TFormSceneEditor::playTab() const {
    if (PlayRoom.isEmpty()) return nullptr;
    // Two rooms may differ only in case here: the exact path wins.
    for (const auto& t : Tabs)
        if (t->Document.FileName == PlayRoom) return t.get();
    // Reached only when no open tab has the exact path; the first one that differs merely in case
    // is then taken.
    for (const auto& t : Tabs)
        if (SceneSameText(t->Document.FileName, PlayRoom)) return t.get();
    return nullptr;
}

void TFormSceneEditor::PreparePlayBuild() {
    if (PlayRoom.isEmpty()) return;
    TSceneTab* tab = playTab();
    if (!tab) return;
    QString message;
    // Only a failure is shown. Nothing is returned, so the caller is not told to stop the build.
    if (!uSceneCodeGen::PreparePlayRuntime(tab->Document, message)) SetStatus(message);
}

void TFormSceneEditor::PlayCompiled(bool success, std::int32_t line, const QString& message, const QString& file) {
    // Looked up before PlayRoom is cleared, because playTab searches by that path.
    TSceneTab* tab = playTab();
    PlayRoom.clear();
    if (uSceneCheck::ProjectUsesSceneLoad()) {
        QString ignored;
        // Stands ahead of the returns below, so it also runs after a failed build or when the
        // room's tab is closed; its message is dropped.
        uSceneCodeGen::GenerateAllScenes(tab ? &tab->Document : nullptr, ignored, false);
    }
    if (!tab) return;
    TSceneDocument& doc = tab->Document;
    if (success) {
        if (tab == CurrentTab) {
            const QString running = "The preview of " + doc.name + " is running: ESC closes it.";
            SetStatus(running);
            // The watch gets the very text just shown, since it compares the status line with it
            // to see whether the line is still its own.
            WatchPreview(running, doc.name);
        }
        return;
    }
    QString place;
    const TScenePlayError e =
        uScenePlayError::MapPlayError(doc, uSceneCodeGen::RoomFilePath(doc), file, line, message, &place);
    // The error is stored even when another tab is current; only the status text and the Problems
    // window are held back then.
    tab->PlayError = e.Text;
    tab->PlayErrorElement = e.Element;
    tab->PlayErrorLine = e.Line;
    if (tab != CurrentTab) return;
    SetStatus(place.isEmpty() ? QString("The preview did not compile. See Problems.")
                              : "The preview did not compile: " + place + ". See Problems.");
    ShowProblemsWindow();
}

void TFormSceneEditor::WatchPreview(const QString& running, const QString& roomName) {
    // A new preview replaces the watch of the one before, so that two timers do not both write to
    // the status line.
    if (PreviewWatch) PreviewWatch->deleteLater();
    auto* timer = new QTimer(this);
    PreviewWatch = timer;
    timer->setInterval(300);
    connect(timer, &QTimer::timeout, this, [this, timer, running, roomName] {
        // Another message has taken the line: it is no longer ours to change.
        if (StatusText() != running) {
            timer->deleteLater();
            return;
        }
        // Busy is taken as the preview still running. The host is polled every 300 ms, so the end
        // is noticed up to about that much later.
        if (uScenePlayHost::IsBusy()) return;
        // The timer is dropped from inside its own timeout handler, so the deletion waits for the
        // event loop; a plain delete would destroy the lambda while it runs.
        timer->deleteLater();
        SetStatus("The preview of " + roomName + " has ended.");
    });
    timer->start();
}
