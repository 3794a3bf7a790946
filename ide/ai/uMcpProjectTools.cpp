/*
 * Switches the IDE to another project, a new one or a fresh copy of the same one on behalf of an
 * AI client. Each tool checks its arguments, asks ProjectSwitchRefusal whether anything would be
 * lost or interrupted, and then opens the file through the project's life. While the project
 * wizard is shown, opening and creating take another path: the wizard is closed, the main window
 * does the opening, and a timer polls until the project is there and answers the call. That wait
 * lives in one shared slot, which also blocks further switches until it is empty.
 */
#include "ai/uMcpProjectTools.h"

#include "ai/uMcpBuildTools.h"
#include "ai/uMcpFileTools.h"
#include "ai/uMcpPause.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectCreation.h"
#include "shell/uProjectLife.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <optional>

namespace {

QString ProjectsFolder() {
    if (!ProjectManager) return {};
    return TProjectCreator(*ProjectManager).ProjectsFolder();
}

// Built from the folder and the name the manager holds, and made absolute so that it can be
// compared with a requested path as text.
QString OpenProjectFile() {
    if (!McpProjectOpen()) return {};
    return QFileInfo(ProjectManager->ProjectFolder + "/" + ProjectManager->ProjectName + ".kpr").absoluteFilePath();
}

// Opens the file through the project's life; true when it is the open
// project afterwards. A refusal is said in reason, never in a message box
// that would wait for the user while the call waits for it.
bool OpenFile(const QString& path, QString& reason) {
    reason.clear();
    // The AI's switch was checked already: nothing unsaved is asked about.
    // A reload refused keeps the same project open: that is no success.
    if (!uProjectLife::OpenProject(path, [] { return true; }, &reason)) return false;
    // The result of the open is not enough: the project that is open now must also carry the name
    // of the file, whatever its case.
    return McpProjectOpen() &&
           ProjectManager->ProjectName.compare(QFileInfo(path).completeBaseName(), Qt::CaseInsensitive) == 0;
}

// " REASON" and what is open now, after a failed open.
QString AfterFailedOpen(const QString& reason, const QString& wasOpen) {
    // Three outcomes: nothing is open, the earlier project is still open, or another one is, in
    // which case the reason stands alone.
    QString text = reason.isEmpty() ? QString() : " " + reason;
    if (!McpProjectOpen()) return text + " No project is open now.";
    if (ProjectManager->ProjectName == wasOpen) return text + " The project " + wasOpen + " is still open, as it was.";
    return text;
}

// Both hooks must be set, because StartProjectWait calls McpWizardAccept without testing it.
bool WizardShowing() { return McpWizardShowing && McpWizardAccept && McpWizardShowing(); }

// The call that waits for the main window to open the project the wizard
// was closed for.
struct TProjectWait {
    // Held here until WaitTick completes it or the wait is forgotten.
    McpCallPtr Call;
    // Name is the project whose opening is awaited; Text begins the answer when it succeeds.
    QString Name, Text;
    // Ticks so far; multiplied by the interval it gives the time waited.
    int Counter = 0;
};
// Holds at most one wait, and is empty when nobody waits. ProjectSwitchRefusal reads it, so a
// second call cannot overwrite the first one's wait.
std::optional<TProjectWait> pendingOpen;
// Made for the first wait, owned by the application and used again for later ones.
QTimer* waitTimer = nullptr;

void StopWaitTimer() {
    if (waitTimer) waitTimer->stop();
}

// One look at whether the main window is done. The wizard must be gone and the awaited project
// open; until then the tick leaves the slot alone, and the timer comes back.
void WaitTick() {
    if (!pendingOpen) {
        StopWaitTimer();
        return;
    }
    ++pendingOpen->Counter;
    QString text;
    bool isError = false;
    if (!WizardShowing() && McpProjectOpen() &&
        ProjectManager->ProjectName.compare(pendingOpen->Name, Qt::CaseInsensitive) == 0) {
        text = pendingOpen->Text + "\n\n" + ProjectInfoText();
    } else if (pendingOpen->Counter * kMcpProjectWaitMs >= 20000) {
        // With ticks of 200 ms the limit is reached at the 100th one (100 * 200 = 20000). A
        // project that opens at that very tick still counts as a success, since that case is
        // tested first.
        text = "KIVO IDE has not finished opening the project " + pendingOpen->Name + ". Ask the user to look at KIVO IDE.";
        isError = true;
    } else {
        return;
    }
    StopWaitTimer();
    // Out of the slot before the answer: a late tick finds nothing.
    McpCallPtr call = std::move(pendingOpen->Call);
    pendingOpen.reset();
    call->Complete(McpTextResult(text, isError));
}

// Hands the opening over to the main window. The manager is given the folder and name first,
// because the main window opens the project named there once the wizard closes. The null result is
// no answer: that comes later from WaitTick.
McpJson StartProjectWait(const QString& file, const QString& text, const McpCallPtr& call) {
    const QFileInfo info(file);
    ProjectManager->ProjectFolder = info.absolutePath();
    ProjectManager->ProjectName = info.completeBaseName();
    pendingOpen = TProjectWait{call, info.completeBaseName(), text, 0};
    call->BeginAsync(30000);
    if (!waitTimer) {
        waitTimer = new QTimer(QCoreApplication::instance());
        waitTimer->setInterval(kMcpProjectWaitMs);
        QObject::connect(waitTimer, &QTimer::timeout, WaitTick);
    }
    waitTimer->start();
    // Comes last: the slot is filled and the timer is running before the wizard is told to close,
    // so the opening that follows is already being watched.
    McpWizardAccept();
    return nullptr;
}

}  // namespace

std::function<bool()> McpWizardShowing;
std::function<void()> McpWizardAccept;

// Ends the wait if it belongs to this call; the wait of another call goes on.
void McpProjectWaitForget(const McpCallPtr& call) {
    if (pendingOpen && pendingOpen->Call == call) {
        pendingOpen.reset();
        StopWaitTimer();
    }
}

void McpProjectWaitShutdown() {
    pendingOpen.reset();
    StopWaitTimer();
}

// A subfolder counts as a project when it holds a project file of its own name: Snake/Snake.kpr is
// listed, Snake/Other.kpr is not.
QString ListProjects() {
    const QString folder = ProjectsFolder();
    QStringList lines{"Projects folder: " + folder};
    for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo(folder + "/" + sub + "/" + sub + ".kpr").isFile()) lines << "  " + sub;
    // One line means that just the heading was written.
    if (lines.size() == 1) lines << "  (no projects there)";
    return lines.join('\n');
}

// Walks the whole project tree and returns the unsaved files as one comma-separated text. Empty
// means nothing unsaved was found, which ProjectSwitchRefusal takes as leave to go on.
QString UnsavedList() {
    QStringList names;
    if (!ProjectManager) return {};
    std::function<void(TProjectNode*)> walk = [&](TProjectNode* node) {
        bool unsaved = false;
        if (node->NodeType == pntCode || node->NodeType == pntText) {
            // The unsaved state of code and text belongs to the editor tab, so a file without a
            // tab has nothing to lose.
            ICodeEditorService::TTabState tab;
            unsaved = Service<ICodeEditorService>().FindTab(node->FullPath, tab) && tab.Unsaved;
        } else if (node->NodeType != pntFolder) {
            // Other documents are asked through the editor of their kind; a kind without an editor
            // never counts as unsaved. Folders are skipped here, but their children are still
            // walked.
            const TDocumentKind* kind = FindDocumentKind(node->NodeType);
            unsaved = kind && kind->Editor && kind->Editor->IsModified(node);
        }
        if (unsaved) names << McpRelativePath(node->FullPath);
        for (auto& child : node->Children) walk(child.get());
    };
    for (auto& root : ProjectManager->RootNodes) walk(root.get());
    // The Game tab's edits are no node of the project.
    const TSceneGame& game = uSceneCodeGen::GameSettings();
    if (!uSceneCodeGen::GameSettingsPath().isEmpty() && game.Modified && !game.ReadOnly)
        names << "the settings of the game (Scenes/Game.json)";
    return names.join(", ");
}

// The first reason against a switch, or an empty text when it may go ahead. The tools must call it
// before OpenFile or CloseProject: the callbacks they pass there just answer true, so this check
// is what keeps unsaved work from being dropped.
QString ProjectSwitchRefusal() {
    if (QString busy = McpBusyReason(); !busy.isEmpty()) return busy;
    if (pendingOpen)
        return "KIVO IDE is still opening the project " + pendingOpen->Name + ". Wait for that call to answer.";
    if (McpIsPaused()) return "A program is paused in KIVO IDE. Call stop first.";
    if (McpProjectOpen())
        if (QString unsaved = UnsavedList(); !unsaved.isEmpty())
            return "The project that is open has changes that are not saved (" + unsaved +
                   "): build saves them, or the user saves or discards them. Nothing has been done.";
    return {};
}

// Without a project it tells what is open and what could be opened. Otherwise the value is turned
// into the path of a project file, and the file must exist before anything else is touched.
McpJson McpOpenProjectTool(const McpJson& arguments, const McpCallPtr& call) {
    const QString value = ArgText(arguments, "project");
    if (value.isEmpty()) {
        QString text = McpProjectOpen()
                           ? "Open now: " + ProjectManager->ProjectName + " (" + ProjectManager->ProjectFolder + ")"
                           : QString("No project is open in KIVO IDE.");
        text += "\n" + ListProjects() +
                "\nopen_project with \"project\" set to one of these names, or to the whole path of a .kpr file, opens "
                "it. create_project makes a new one.";
        return McpTextResult(text, false);
    }
    QString path;
    const bool hasFolder = value.contains('/') || value.contains('\\');
    // A path needs both the ending and a separator. "Snake" and "Snake.kpr" are names and lead to
    // Snake/Snake.kpr in the projects folder; "games/Snake" is no path either, and its slash gets
    // it refused below.
    if (value.endsWith(".kpr", Qt::CaseInsensitive) && hasFolder) {
        path = QFileInfo(value).absoluteFilePath();
    } else {
        static const QString forbidden = "\"*/:<>?\\|";
        for (QChar c : value)
            if (forbidden.contains(c))
                return McpTextResult(
                    McpQuoted(value) + " is neither the name of a project nor the whole path of a .kpr file.", true);
        QString name = value;
        if (name.endsWith(".kpr", Qt::CaseInsensitive)) name.chop(4);
        path = ProjectsFolder() + "/" + name + "/" + name + ".kpr";
    }
    // A folder named like a project file is no project file.
    if (!QFileInfo(path).isFile())
        return McpTextResult("There is no project file " + path + ".\n" + ListProjects(), true);
    // Tested before the refusals: asking for the project that is open already succeeds even when
    // it has unsaved changes.
    if (McpProjectOpen() && OpenProjectFile().compare(QFileInfo(path).absoluteFilePath(), Qt::CaseInsensitive) == 0)
        return McpTextResult("That project is already open.\n\n" + ProjectInfoText(), false);
    if (QString refusal = ProjectSwitchRefusal(); !refusal.isEmpty()) return McpTextResult(refusal, true);
    if (WizardShowing())
        return StartProjectWait(path, "Opened the project " + QFileInfo(path).completeBaseName() + ".", call);
    // Copied before the open, which may change the manager's name; AfterFailedOpen compares the
    // two.
    const QString wasOpen = McpProjectOpen() ? ProjectManager->ProjectName : QString();
    if (QString reason; !OpenFile(path, reason))
        return McpTextResult("KIVO IDE could not open " + path + "." + AfterFailedOpen(reason, wasOpen), true);
    return McpTextResult("Opened the project " + ProjectManager->ProjectName + ".\n\n" + ProjectInfoText(), false);
}

// Checks the name, closes the open project, creates the new one and opens it, directly or through
// the wizard's wait.
McpJson McpCreateProjectTool(const McpJson& arguments, const McpCallPtr& call) {
    const QString name = ArgText(arguments, "name").trimmed();
    if (name.isEmpty()) return McpTextResult("name is missing: the name of the new project, such as \"SpaceGame\".", true);
    const QString description = ArgRawText(arguments, "description");
    if (QString refusal = ProjectSwitchRefusal(); !refusal.isEmpty()) return McpTextResult(refusal, true);
    if (!ProjectManager) return McpTextResult("KIVO IDE is still starting. Try again.", true);
    TProjectCreator creator(*ProjectManager);
    QString error, folder;
    // Done while the old project is still open, so a name that is refused costs the user nothing.
    creator.CheckNewProject(name, error, folder);
    if (!error.isEmpty()) return McpTextResult(error + " Nothing has been created.", true);
    if (McpProjectOpen() && !uProjectLife::CloseProject(false, [] { return true; }))
        return McpTextResult("KIVO IDE could not close the project that is open.", true);
    // From here the old project is closed already, which is why a failure says that none is open.
    if (!creator.CreateProjectQuietly(name, description, error))
        return McpTextResult(error + " No project is open now.", true);
    const QString file = ProjectManager->ProjectFolder + "/" + ProjectManager->ProjectName + ".kpr";
    const QString created = QString("Created the project %1 and opened it. It is empty: its folders and its main file, "
                                    "which only prints a line. It has no README, license or git repository: the user "
                                    "adds those.");
    if (WizardShowing()) return StartProjectWait(file, created.arg(QFileInfo(file).completeBaseName()), call);
    if (QString reason; !OpenFile(file, reason))
        return McpTextResult("The project was created in " + folder + ", but KIVO IDE could not open it." +
                                 (reason.isEmpty() ? QString() : " " + reason),
                             true);
    return McpTextResult(created.arg(ProjectManager->ProjectName) + "\n\n" + ProjectInfoText(), false);
}

// Opens the same file again and then brings back the code and text tabs that were open. The checks
// come first, so a refusal or a missing project file leaves the project as it is.
McpJson McpReloadProjectTool(const McpJson&) {
    if (!McpProjectOpen()) return McpTextResult("No project is open in KIVO IDE. open_project opens one.", true);
    if (QString refusal = ProjectSwitchRefusal(); !refusal.isEmpty()) return McpTextResult(refusal, true);
    if (WizardShowing()) return McpTextResult("The project wizard is open in KIVO IDE: the user closes it first.", true);
    const QString path = OpenProjectFile();
    if (!QFileInfo(path).isFile())
        return McpTextResult("There is no project file " + path + " on the disk any more. Nothing has been done.", true);
    ICodeEditorService& editor = Service<ICodeEditorService>();
    QStringList open;
    QString active;
    std::function<void(TProjectNode*)> walk = [&](TProjectNode* node) {
        ICodeEditorService::TTabState tab;
        if ((node->NodeType == pntCode || node->NodeType == pntText) && editor.FindTab(node->FullPath, tab)) {
            // Paths are kept instead of node pointers, because the tree is walked before the
            // reload and the nodes are looked up again after it.
            open << McpRelativePath(node->FullPath);
            if (tab.Active) active = open.back();
        }
        for (auto& child : node->Children) walk(child.get());
    };
    for (auto& root : ProjectManager->RootNodes) walk(root.get());
    const QString wasOpen = ProjectManager->ProjectName;
    if (QString reason; !OpenFile(path, reason)) {
        // A failure can leave the project open as it was or closed, and the answer has to say
        // which.
        if (McpProjectOpen() && ProjectManager->ProjectName == wasOpen)
            return McpTextResult("KIVO IDE could not open " + path + " again." + AfterFailedOpen(reason, wasOpen), true);
        return McpTextResult("KIVO IDE closed the project and could not open " + path + " again." +
                                 (reason.isEmpty() ? QString() : " " + reason),
                             true);
    }
    if (!active.isEmpty()) {
        // With a, b and c open and a active, the order becomes b, c, a.
        open.removeAll(active);
        open << active;  // opened last, so it stays active
    }
    int reopened = 0;
    for (const QString& relative : open) {
        TProjectNode* node = McpFindNode(relative);
        // A file that has left the project or the disk, or is no longer code or text, is passed
        // over and not counted.
        if (node && (node->NodeType == pntCode || node->NodeType == pntText) && QFileInfo(node->FullPath).isFile()) {
            editor.OpenNode(node);
            ++reopened;
        }
    }
    QString text = "Reloaded the project " + ProjectManager->ProjectName + " from the disk.";
    if (reopened > 0)
        text += QString(" The code files that were open are open again (%1); the other editors were closed.").arg(reopened);
    return McpTextResult(text + "\n\n" + ProjectInfoText(), false);
}
