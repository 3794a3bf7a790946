// How an IDE subsystem (language model, code editor, debugger, GPIO simulator,
// source control, assets, music, scenes, boards, AI tools) plugs into the
// shell. The shell names none of them: each hands the shell one descriptor at
// start-up (ide/subsystems.cpp lists what KivoIDE links), and the shell calls
// what the descriptors give at its fixed points: opening a node of a kind,
// building the ribbon, making the dock windows, running a compile, the
// project's life.
//
// Window-free: a dock or a settings page is made by a factory the subsystem
// gives, and only the widgets layer calls it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TProjectNode;
class TProjectManager;

// ---------------------------------------------------------------------------
// Documents: the editor of one kind of project node or file.

// What the shell and the explorer ask of the editor of a document kind. The
// object lives as long as the registration; the editor's window may come and
// go behind it (a call while it is closed answers as a closed window would).
class IDocumentEditor {
public:
    virtual ~IDocumentEditor() = default;
    virtual bool IsOpen(TProjectNode* node) { (void)node; return false; }
    // Opens the node, or shows its tab when it is open.
    virtual void Open(TProjectNode* node) { (void)node; }
    virtual bool IsModified(TProjectNode* node) { (void)node; return false; }
    // Saves every modified document of this editor; false when one failed.
    virtual bool SaveAll() { return true; }
    // The unsaved-changes question of this editor; false at a refusal
    // (nothing is closed then).
    virtual bool MayCloseAll() { return true; }
    virtual void Close(TProjectNode* node) { (void)node; }
    // Every document, without questions.
    virtual void CloseAll() {}
    virtual void Reload(TProjectNode* node, bool silent) { (void)node; (void)silent; }
    // A rename, a move or a removal reaches the editor as a project listener
    // of its subsystem (IProjectListener below), once.
};

struct TDocumentKind {
    QString Id;                            // "code", "image", ...
    std::vector<std::int32_t> NodeTypes;   // TProjectNodeType values it opens
    QStringList Extensions;                // file kinds without the dot, lower case
    std::shared_ptr<IDocumentEditor> Editor;
};

// ---------------------------------------------------------------------------
// Commands: what a ribbon button (or a key) runs, by id. The ribbon's order,
// panes and captions are one table in the shell; a command no subsystem
// registers answers there as not built yet.

struct TCommandContext {
    std::int32_t RunState = 0;   // TRunState
    bool ProjectLoaded = false;
};

struct TCommand {
    QString Id;                  // one of uCommandIds below, or a subsystem's own
    QString Caption;             // empty: the ribbon table's caption
    QString Icon;                // file in Icons; empty: the table's
    QString Pane;                // empty: the table's
    // Null: always enabled.
    std::function<bool(const TCommandContext&)> Enabled;
    std::function<void()> Run;
};

// The ids of the ribbon's commands.
namespace uCommandIds {
inline constexpr const char* New = "project.new";
inline constexpr const char* Open = "project.open";
inline constexpr const char* Save = "project.save";
inline constexpr const char* Close = "project.close";
inline constexpr const char* Explorer = "view.explorer";
inline constexpr const char* Code = "view.code";
inline constexpr const char* Images = "view.images";
inline constexpr const char* Sprites = "view.sprites";
inline constexpr const char* TileMap = "view.tilemap";
inline constexpr const char* Scenes = "view.scenes";
inline constexpr const char* Music = "view.music";
inline constexpr const char* Output = "view.output";
inline constexpr const char* Errors = "view.errors";
inline constexpr const char* Git = "view.git";
inline constexpr const char* I2CController = "view.i2c";
inline constexpr const char* TaskList = "view.tasks";
inline constexpr const char* Compile = "build.compile";
inline constexpr const char* Run = "build.run";
inline constexpr const char* Stop = "build.stop";
inline constexpr const char* Debug = "debug.start";
inline constexpr const char* StepOver = "debug.stepover";
inline constexpr const char* StepInto = "debug.stepinto";
inline constexpr const char* Continue = "debug.continue";
inline constexpr const char* Watch = "debug.watch";
inline constexpr const char* GpioSim = "debug.gpiosim";
inline constexpr const char* BuildNative = "publish.native";
inline constexpr const char* BuildRun = "publish.buildrun";
inline constexpr const char* Target = "build.target";
inline constexpr const char* Windows = "config.windows";
inline constexpr const char* ESP32 = "config.esp32";
inline constexpr const char* Settings = "config.settings";
inline constexpr const char* About = "config.about";
inline constexpr const char* Updates = "config.updates";
}  // namespace uCommandIds

// ---------------------------------------------------------------------------
// Docks: windows a subsystem makes, under the names layout.xml stores.

struct TDockEntry {
    QString Name;    // the object name layout.xml keeps ("FormSourceCode")
    QString Title;
    // Makes the dock's contents; called by the widgets layer once, or again
    // after a close freed them.
    std::function<QWidget*(QWidget* parent)> Create;
    // Closing frees the dock and its contents (a window that holds a live
    // link); showing it again makes new ones. Otherwise closing hides it.
    bool FreeOnClose = false;
};

// Shows and raises the dock made from the TDockEntry of that name; false when
// the main window has none (no window, or nobody registered it). A command
// that shows a subsystem's window calls it; the main window installs the
// handler while it exists.
bool ShowIdeDock(const QString& name);
void SetDockShower(std::function<bool(const QString& name)> shower);

// Controls a subsystem puts in the output window's toolbar, after "Clear Log"
// (the serial monitor's port, speed and open button). Made once, with the
// output window, right after its console header: Create may log what the
// controls found there (the serial ports).
struct TOutputToolEntry {
    QString Name;   // the controls' object name
    std::function<QWidget*(QWidget* parent)> Create;
};

// Pages of the settings dialog ("AI Agents", the serial ports, ...).
struct TSettingsPage {
    QString Id;
    QString Title;
    // The object name of the page's panel. A panel of the dialog's own
    // ("pnlIDE") takes the page as its last row; any other name, or none
    // ("Page_" + Id), makes a panel of its own titled Title.
    QString Panel;
    std::function<QWidget*(QWidget* parent)> Create;
    // The dialog's OK: the page writes its fields back.
    std::function<void(QWidget* page)> Apply;
};

// ---------------------------------------------------------------------------
// Build steps: what a compile runs before KivoCompiler, in Order (low first).

struct TBuildContext {
    TProjectManager* Project = nullptr;
    bool ForPreview = false;
    // The file compiled when it is not the project's main program.
    QString Source;
};

struct TBuildStep {
    QString Id;
    int Order = 0;
    QString ProgressText;   // logged when the step starts; empty: nothing
    QString FailureText;    // the compile's failure text when the step gives none
    QString CancelText;     // the compile's text when Stop ended the step; empty: a general one
    // A step of the resource build: it runs for the main program's compile
    // and when the images, sprites, maps or music changed since the last one.
    bool ResourceStep = false;
    // Runs the step and calls done once, on the event loop's thread, perhaps
    // later (long work runs on a worker and posts its end back). A step never
    // pumps the event loop.
    std::function<void(const TBuildContext&, std::function<void(bool ok, const QString& error)> done)> Run;
    // Asks a running step to end early (Stop, the project closing); it still calls done.
    std::function<void()> Cancel;
};

// ---------------------------------------------------------------------------
// Project listeners.

class IProjectListener {
public:
    virtual ~IProjectListener() = default;
    virtual void ProjectOpened(TProjectManager& project) { (void)project; }
    // A subsystem with unsaved work may refuse; the project then stays open.
    virtual bool ProjectMayClose() { return true; }
    virtual void ProjectClosed() {}
    // The user chose another build target (ProjectManager->TargetID).
    virtual void BuildTargetChanged() {}
    virtual void NodeAdded(TProjectNode* node) { (void)node; }
    virtual void NodeRenamed(TProjectNode* node, const QString& oldName) { (void)node; (void)oldName; }
    virtual void NodeMoved(TProjectNode* node) { (void)node; }
    // Before the node is freed.
    virtual void NodeRemoved(TProjectNode* node) { (void)node; }
};

// ---------------------------------------------------------------------------
// The descriptor.

struct TIdeSubsystem {
    QString Name;
    std::vector<TDocumentKind> Documents;
    std::vector<TCommand> Commands;
    std::vector<TDockEntry> Docks;
    std::vector<TOutputToolEntry> OutputTools;
    std::vector<TSettingsPage> SettingsPages;
    std::vector<TBuildStep> BuildSteps;
    std::shared_ptr<IProjectListener> Listener;
    // After the main window exists (install services, hooks); before it goes.
    std::function<void()> Start;
    std::function<void()> Stop;
};

// Registers a descriptor; a second one of the same name replaces the first.
void RegisterIdeSubsystem(TIdeSubsystem subsystem);
// Forgets the descriptor of that name.
void UnregisterIdeSubsystem(const QString& name);
// Forgets every registration (tests).
void ClearIdeSubsystems();
const std::vector<TIdeSubsystem>& IdeSubsystems();

// The shell's look-ups.
const TDocumentKind* FindDocumentKind(std::int32_t nodeType);
const TDocumentKind* FindDocumentKindForFile(const QString& path);
const TCommand* FindCommand(const QString& id);
const TDockEntry* FindDock(const QString& name);
std::vector<const TBuildStep*> OrderedBuildSteps();
std::vector<const TSettingsPage*> RegisteredSettingsPages();
std::vector<const TOutputToolEntry*> RegisteredOutputTools();
std::vector<IProjectListener*> ProjectListeners();
// Tells every project listener, in registration order.
void NotifyProjectListeners(const std::function<void(IProjectListener&)>& tell);
// The may-close round: false at the first listener that refuses.
bool ProjectListenersMayClose();

// ---------------------------------------------------------------------------
// Services with exactly one provider (the debug session, the device store, the
// code model, the AI link), looked up by interface. Until a provider is set,
// Service<T>() answers with T's stand-in: a default-constructed T whose calls
// do the least (T is a class with do-nothing defaults).

namespace uIdeServices {
template <class T>
std::shared_ptr<T>& Slot() {
    static std::shared_ptr<T> provider;
    return provider;
}
}  // namespace uIdeServices

template <class T>
T& Service() {
    if (auto& p = uIdeServices::Slot<T>()) return *p;
    static T standIn;
    return standIn;
}

template <class T>
bool HasServiceProvider() {
    return uIdeServices::Slot<T>() != nullptr;
}

// Null restores the stand-in.
template <class T>
void ProvideService(std::shared_ptr<T> provider) {
    uIdeServices::Slot<T>() = std::move(provider);
}
