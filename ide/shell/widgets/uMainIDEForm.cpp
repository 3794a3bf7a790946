#include "shell/widgets/uMainIDEForm.h"
#include "shell/uHostNames.h"

#include "shell/uAiLinkService.h"

#include "shell/uDockLayout.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uOutputLog.h"
#include "shell/uIdePrograms.h"
#include "shell/uProjectManager.h"
#include "shell/uUpdateChecker.h"
#include "shell/widgets/UtilsIDEWidgets.h"
#include "shell/widgets/uAboutForm.h"
#include "shell/widgets/uConsoleSignals.h"
#include "shell/widgets/uDataModule.h"
#include "shell/widgets/uExplorerForm.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/widgets/uMainServices.h"
#include "shell/widgets/uOutputWin.h"
#include "shell/widgets/uPromptsWidgets.h"
#include "shell/widgets/uScreenFit.h"
#include "shell/widgets/uSettingsForm.h"
#include "shell/widgets/uShrinkingToolButton.h"
#include "shell/widgets/uUpdateDialogs.h"
#include "shell/widgets/uWinConfig.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSet>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <fstream>

TMainIDEForm* MainIDEForm = nullptr;

// The native build's host: the window, with the build's run state passed
// through the controller so that both know the IDE is busy.
class TMainNativeHost : public INativeBuildHost {
public:
    explicit TMainNativeHost(TMainIDEForm& form) : form(form) {}
    bool ResolveBuildTarget(QString& chip, QString& port, QString& flashSize, QString& caption) override {
        return form.ResolveBuildTarget(chip, port, flashSize, caption);
    }
    void StartCompile() override { form.Controller().CompileProjectForNative(); }
    void SetRunState(int state) override {
        form.nativeBuilding = state == rsBuilding;
        form.Controller().SetRunState(state);
    }
    void ShowOutputWindow() override { form.ShowOutputWindow(); }
    QString OutputFileName() override { return form.OutputName(); }
    bool HasBoardTools() override { return Service<IBoardToolsService>().Available(); }
    bool GenerateBootConfig() override {
        QString error;
        return Service<IBoardToolsService>().GenerateBootConfig(error);
    }
    bool ProgramRunning() override { return form.Controller().IsProgramRunning(); }
    void RunWithPause(const QString& commandLine, const QString& folder) override {
        form.RunWithPause(commandLine, folder);
    }

private:
    TMainIDEForm& form;
};

namespace {
const char* const kShellCommands = "shell";
// The main window's size at start on a screen that holds it.
constexpr int StartWidth = 1280, StartHeight = 800;

// The window's parts that show the open project (the Windows VM settings, the
// settings dialog's paths, the target button) follow it, whoever opened or
// closed it: a command, the wizard or the AI tools.
class TWindowFollowsProject : public IProjectListener {
public:
    explicit TWindowFollowsProject(std::function<void()> changed) : changed(std::move(changed)) {}
    void ProjectOpened(TProjectManager&) override { changed(); }
    void ProjectClosed() override { changed(); }

private:
    std::function<void()> changed;
};

QString css(TColor c) { return uIDETheme::ToQColor(c).name(); }

// Copies a tree, keeping every file that is there already.
void copyTreeKeeping(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) continue;
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        if (info.isDir()) {
            QDir().mkpath(target);
        } else if (!QFileInfo::exists(target)) {
            QFile::copy(source, target);
        }
    }
}

// From the program's entry, the splash's wait left out: what the start-up
// report gives beside the wall-clock time.
QElapsedTimer startClock;
qint64 splashWaited = 0;

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}
}  // namespace

int SplashMilliseconds() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KIVO_SPLASH_MS", &ok);
    return ok && ms >= 0 ? ms : 2000;
}

TMainIDEForm::TMainIDEForm(const QString& folder)
    : programFolder(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder) {
    MainIDEForm = this;
    setObjectName("MainIDEForm");
    setWindowTitle("KIVO IDE");
    // No larger than the screen it opens on, frame included (1080 lines at
    // 150 % are 720); the keeper fits the frame again once it is known, and
    // whenever a window in it asks for more room than the screen has.
    KeepWindowsOnScreen();
    const QSize room = ScreenArea(this).size().shrunkBy(WindowFrame(this));
    // A screen smaller than that either way (a laptop's) is taken whole: the
    // room and music editors need its width.
    const QSize initial(StartWidth, StartHeight);
    resize(initial.width() <= room.width() && initial.height() <= room.height() ? initial : room);
    setDockNestingEnabled(true);
    // FormCreate, in its order. The application name names the per-user folder.
    QCoreApplication::setApplicationName(GetIdeApplicationName());
    CreateIdeFolders();
    // The docking site: the window itself, the work area in the middle.
    auto* site = new QWidget(this);
    site->setObjectName("AnchorDockPanel1");
    site->setAutoFillBackground(true);
    QPalette sitePal = site->palette();
    sitePal.setColor(QPalette::Window, uIDETheme::ToQColor(uIDETheme::SlateDeep));
    site->setPalette(sitePal);
    setCentralWidget(site);
    // Dock headers in the "Line" style and the header colours.
    const auto& header = uIDETheme::DockHeaderColors;
    setStyleSheet(QString("QDockWidget { color: %1; titlebar-close-icon: none; }"
                          "QDockWidget::title { background: %2; border-bottom: 1px solid %3; padding: 3px 6px; }"
                          "QMainWindow::separator { background: %4; width: 4px; height: 4px; }")
                      .arg(css(header[2]), css(header[0]), css(header[4]), css(header[5])));

    // Step 7: the output window with the console header and the ports.
    if (!OutputWin) OutputWin = new TOutputWin(nullptr);
    uOutputWin::SetLogWindow(OutputWin);
    OutputDock = dock(OutputWin, "Output", Qt::BottomDockWidgetArea);
    OutputWin->ClearLog();
    for (const QString& line : uOutputLog::ConsoleHeaderLines()) uOutputWin::Log(line, uOutputLog::ConsoleHeaderColor);
    // The subsystems' controls in its toolbar (the serial monitor's, which
    // lists the ports).
    for (const TOutputToolEntry* tool : RegisteredOutputTools()) {
        if (!tool->Create) continue;
        if (QWidget* controls = tool->Create(OutputWin)) {
            controls->setObjectName(tool->Name);
            OutputWin->InstallToolBarControls(controls);
        }
    }
    // Step 8: the icons, before any window that shows one.
    dataModule = new TDataModule1(this, programFolder);
    DataModule1 = dataModule;
    // Steps 10 and 11: the projects folder in Documents, the project manager.
    QString projects = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (projects.isEmpty()) projects = QDir::homePath() + "/Documents";
    projects = QDir(projects).filePath("KivoProjects");
    QDir().mkpath(projects);
    if (!ProjectManager) {
        ProjectManager = new TProjectManager;
        ownsProjectManager = true;
        try {
            ProjectManager->LoadIdeConfig();
        } catch (const EIdeError& e) {
            uOutputWin::Log("The IDE configuration could not be written: " + e.Message, clLogWarning);
        }
        uIdePrograms::FindIdePrograms(*ProjectManager);
    }
    ProjectManager->ProjectName.clear();
    ProjectManager->ProjectFolder.clear();
    ProjectManager->ProjectFolderName.clear();
    ProjectManager->ProjectsFolder = projects + "/";
    // Step 12: the explorer.
    createExplorer();
    resizeDocks({OutputDock}, {260}, Qt::Vertical);
    resizeDocks({ExplorerDock}, {260}, Qt::Horizontal);
    // The docks the subsystems bring, before the layout that places them.
    createRegisteredDocks();
    SetDockShower([this](const QString& name) {
        QDockWidget* d = registeredDocks.value(name);
        const TDockEntry* entry = FindDock(name);
        if (!d && entry && entry->FreeOnClose) d = makeRegisteredDock(*entry);
        if (!d) return false;
        d->show();
        d->raise();
        return true;
    });
    // Step 13: the saved layout, through the settings dialog that saves it.
    Settings = new TFormSettings(this, this);
    FormSettings = Settings;
    for (QComboBox* box : Settings->findChildren<QComboBox*>()) uIDETheme::ApplyComboItemDrawing(box);
    Settings->LoadLayout(uDockLayout::LayoutFile());
    // Step 14: the build and run commands (the debug session comes with them).
    runServices = std::make_unique<TMainRunServices>(*this);
    controller = std::make_unique<TRunController>(*this, runServices.get());
    OutputWin->KeySink = [this](const QByteArray& keys) { controller->WriteProgramInput(keys); };
    nativeHost = std::make_unique<TMainNativeHost>(*this);
    nativeCommands = std::make_unique<TNativeBuildCommands>(*nativeHost);
    // Step 15: the native build tool; then the ribbon.
    NativeToolFound = !MainServices().FindNativeTool(ProjectManager->IdeFolder).isEmpty();
    nativeCommands->NativeToolFound = NativeToolFound;
    registerShellCommands();
    buildRibbon();
    UpdateTargetButton();
    SetRunState(rsIdle);
    uUpdateChecker::SetPresenter(std::make_shared<TUpdatePresenter>(this));
    // Steps 17 and 18: the AI status chip (it opens the settings, as the
    // ribbon's Settings button does) and the AI link.
    // The subsystems install their services and hooks now that the window
    // exists, before the AI link that drives them is switched on.
    for (const TIdeSubsystem& s : IdeSubsystems()) {
        if (s.Start) s.Start();
    }
    controller->AttachDebugSession();
    IAiLinkService& ai = Service<IAiLinkService>();
    ai.SetRunController(controller.get());
    if (auto* explorer = qobject_cast<TFormExplorer*>(ExplorerTree)) ai.SetExplorer(&explorer->Commands);
    auto openSettings = [this] { RunCommand(uCommandIds::Settings, "Settings"); };
    if (HasServiceProvider<IAiLinkService>()) {
        ai.InstallChip(MainMenu, openSettings);
    } else {
        auto* chip = new QToolButton(MainMenu);
        chip->setObjectName("AIStatusChip");
        chip->setText(ProjectManager->ClaudeEnabled ? "AI: on" : "AI: off");
        connect(chip, &QToolButton::clicked, this, openSettings);
        MainMenu->setCornerWidget(chip, Qt::TopRightCorner);
    }
    MainServices().SetAILink(ProjectManager->ClaudeEnabled);
}

TMainIDEForm::~TMainIDEForm() {
    // FormDestroy: the AI link first, so that no tool runs on what goes next.
    MainServices().ShutdownAILink();
    Service<IAiLinkService>().SetRunController(nullptr);
    Service<IAiLinkService>().SetExplorer(nullptr);
    for (const TIdeSubsystem& s : IdeSubsystems()) {
        if (s.Stop) s.Stop();
    }
    UnregisterIdeSubsystem(kShellCommands);
    SetDockShower(nullptr);
    uUpdateChecker::SetPresenter(nullptr);
    // The commands go before the windows they log to.
    nativeCommands.reset();
    nativeHost.reset();
    if (OutputWin) OutputWin->KeySink = nullptr;
    controller.reset();
    if (FormSettings == Settings) FormSettings = nullptr;
    if (uOutputWin::LogWindow() == OutputWin) uOutputWin::SetLogWindow(nullptr);
    if (OutputWin && OutputWin->parent() == nullptr) delete OutputWin;
    OutputWin = nullptr;
    DataModule1 = nullptr;
    if (ownsProjectManager) {
        delete ProjectManager;
        ProjectManager = nullptr;
    }
    if (MainIDEForm == this) MainIDEForm = nullptr;
}

void TMainIDEForm::CreateIdeFolders() {
    const QString config = uProjectManager::IdeConfigFolder();
    QDir().mkpath(config);
    const QString drivers = QDir(programFolder).filePath("DriversI2C");
    if (QFileInfo(drivers).isDir()) copyTreeKeeping(drivers, config + "/DriversI2C");
    MainServices().SyncFactoryFiles(programFolder, config);
}

QDockWidget* TMainIDEForm::dock(QWidget* content, const QString& title, Qt::DockWidgetArea area, bool scrolling) {
    auto* d = new QDockWidget(title, this);
    d->setObjectName(content->objectName() + "Dock");
    if (scrolling) ScrollingDockContents(content, d);
    else d->setWidget(content);
    addDockWidget(area, d);
    KeepFormOnScreen(d);
    connect(d, &QDockWidget::topLevelChanged, this, [d](bool floating) {
        if (floating) QTimer::singleShot(0, d, [d] { FitFormToWorkArea(d); });
    });
    return d;
}

void TMainIDEForm::showDocked(QDockWidget* d) {
    if (!d) return;
    d->show();
    d->raise();
    QWidget* shown = d->widget();
    if (auto* held = qobject_cast<QScrollArea*>(shown); held && held->widget()) shown = held->widget();
    if (shown) shown->setFocus();
}

QWidget* TMainIDEForm::CreateDockedForm(const QString& name) {
    // The other windows of the layout come with their parts of the IDE.
    if (name == "OutputWin") return OutputWin;
    if (name == "FormExplorer") return ExplorerTree;
    if (name == "FormWindowsCfg") {
        ShowWindowsConfig();
        return FormWindowsCfg;
    }
    if (QDockWidget* d = registeredDocks.value(name)) {
        auto* held = qobject_cast<QScrollArea*>(d->widget());
        return held && held->widget() ? held->widget() : d->widget();
    }
    return nullptr;
}

void TMainIDEForm::createExplorer() {
    auto* explorer = new TFormExplorer;
    ExplorerTree = explorer;
    ExplorerDock = dock(explorer, "Explorer", Qt::LeftDockWidgetArea);
    ExplorerDock->setFeatures(ExplorerDock->features() & ~QDockWidget::DockWidgetClosable);
    explorer->InitTree();
    explorer->Commands.Busy = [this] { return IsBusy(); };
}

void TMainIDEForm::buildRibbon() {
    MainMenu = new QTabWidget(this);
    MainMenu->setObjectName("MainMenu");
    MainMenu->setDocumentMode(true);
    MainMenu->setFixedHeight(118);
    MainMenu->setStyleSheet(
        QString("QTabWidget::pane { background: %1; border-top: 1px solid %2; }"
                "QTabBar::tab { background: %3; color: %4; padding: 5px 16px; border: none; }"
                "QTabBar::tab:selected { background: %5; color: white; }"
                "QTabBar::tab:hover:!selected { background: %6; color: white; }"
                "QToolButton { background: transparent; color: %4; border: none; border-radius: 3px; padding: 2px; }"
                "QToolButton:hover { background: %6; color: white; }"
                "QToolButton:pressed, QToolButton:checked { background: %5; color: white; }"
                "QToolButton:disabled { color: %7; }"
                "QLabel#paneCaption { color: %8; }"
                "QCheckBox { color: %4; } QCheckBox:disabled { color: %7; }")
            .arg(css(uIDETheme::SlatePanel), css(uIDETheme::SlateEdge), css(uIDETheme::SlateDeep),
                 css(uIDETheme::SlateText), css(uIDETheme::SlateAccent), css(uIDETheme::SlateButton),
                 css(uIDETheme::SlateMutedText), css(uIDETheme::SlateSecondaryText)));
    auto makeButton = [this](QWidget* parent, const QString& name, const QString& caption, int image) {
        // On a narrow screen the panes shrink to their icons.
        auto* b = new TShrinkingToolButton(parent);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(32, 32));
        b->SetFullWidthAtLeast(56);
        b->setCheckable(true);
        if (image >= 0 && image < dataModule->ImgListButtonsLarge.size()) {
            b->setIcon(QIcon(dataModule->ImgListButtonsLarge[image]));
        }
        buttons.insert(name, b);
        return b;
    };
    // The commands that a subsystem registers beyond the table, shown at the
    // end of their pane.
    QSet<QString> inTable;
    for (const TRibbonTab& tab : RibbonTable()) {
        for (const TRibbonPane& pane : tab.Panes) {
            for (const TRibbonEntry& e : pane.Entries) inTable.insert(e.CommandId);
        }
    }
    auto addCommandButton = [this](QToolButton* b, const QString& id, const QString& caption) {
        commandButtons.insert(id, b);
        connect(b, &QToolButton::clicked, this, [this, id, caption, b] {
            // The pressed look belongs to the run state, not to the click.
            b->setChecked(b->property("pressedLook").toBool());
            RunCommand(id, caption);
        });
    };
    for (const TRibbonTab& tab : RibbonTable()) {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(4, 2, 4, 0);
        row->setSpacing(6);
        for (const TRibbonPane& pane : tab.Panes) {
            auto* frame = new QWidget(page);
            frame->setObjectName(QString("Pane") + pane.Caption);
            auto* column = new QVBoxLayout(frame);
            column->setContentsMargins(2, 0, 2, 0);
            column->setSpacing(0);
            auto* line = new QHBoxLayout;
            line->setSpacing(2);
            if (QString(pane.Caption) == "Target") {
                SpkBtnTarget = makeButton(frame, "SpkBtnTarget", "Target: " + uHostNames::Host(), 32);
                SpkBtnTarget->setCheckable(false);
                SpkBtnTarget->setPopupMode(QToolButton::InstantPopup);
                commandButtons.insert(uCommandIds::Target, SpkBtnTarget);
                TargetPopupMenu = new QMenu(SpkBtnTarget);
                TargetPopupMenu->setObjectName("TargetPopupMenu");
                SpkBtnTarget->setMenu(TargetPopupMenu);
                connect(TargetPopupMenu, &QMenu::aboutToShow, this, [this] { TargetPopupMenuPopup(); });
                line->addWidget(SpkBtnTarget);
                SpkChkLineNumbers = new QCheckBox("Line numbers", frame);
                SpkChkLineNumbers->setObjectName("SpkChkLineNumbers");
                SpkChkLineNumbers->setToolTip(
                    "Keep line numbers in the compiled program. Off saves RAM on the board, but runtime errors "
                    "show no line. Debug always includes them");
                connect(SpkChkLineNumbers, &QCheckBox::clicked, this, [this](bool on) {
                    if (!ProjectManager) return;
                    ProjectManager->LineNumbers = on;
                    if (IsProjectLoaded()) ProjectManager->SaveProject();
                });
                line->addWidget(SpkChkLineNumbers);
            }
            for (const TRibbonEntry& e : pane.Entries) {
                const QString id = e.CommandId;
                const TCommand* registered = id.isEmpty() ? nullptr : FindCommand(id);
                const QString caption = registered && !registered->Caption.isEmpty() ? registered->Caption : e.Caption;
                QToolButton* b = makeButton(frame, e.Name, caption, e.Image);
                if (registered && !registered->Icon.isEmpty()) b->setIcon(commandIcon(registered->Icon));
                line->addWidget(b);
                if (id.isEmpty()) {
                    b->setText(QString());
                    b->setEnabled(false);
                    continue;
                }
                addCommandButton(b, id, caption);
            }
            for (const TIdeSubsystem& s : IdeSubsystems()) {
                for (const TCommand& c : s.Commands) {
                    if (c.Pane != pane.Caption || inTable.contains(c.Id) || commandButtons.contains(c.Id)) continue;
                    QToolButton* b = makeButton(frame, c.Id, c.Caption, -1);
                    if (!c.Icon.isEmpty()) b->setIcon(commandIcon(c.Icon));
                    line->addWidget(b);
                    addCommandButton(b, c.Id, c.Caption);
                }
            }
            if (QString(pane.Caption) == "Publish") {
                SpkBtnBuildRun = makeButton(frame, "SpkBtnBuildRun", "Build + Run", 13);
                SpkBtnBuildRun->setCheckable(false);
                commandButtons.insert(uCommandIds::BuildRun, SpkBtnBuildRun);
                connect(SpkBtnBuildRun, &QToolButton::clicked, this, [this] { RunCommand(uCommandIds::BuildRun, "Build + Run"); });
                line->addWidget(SpkBtnBuildRun);
                PublishPane = frame;
            }
            column->addLayout(line);
            auto* caption = new QLabel(pane.Caption, frame);
            caption->setObjectName("paneCaption");
            caption->setAlignment(Qt::AlignCenter);
            column->addWidget(caption);
            row->addWidget(frame);
        }
        row->addStretch();
        MainMenu->addTab(page, tab.Caption);
    }
    // The Publish pane only when the native build tool is there.
    PublishPane->setVisible(NativeToolFound);
    setMenuWidget(MainMenu);
}

QIcon TMainIDEForm::commandIcon(const QString& file) const {
    return QIcon(QDir(programFolder).filePath("Icons/" + file));
}

void TMainIDEForm::RunCommand(const QString& id, const QString& caption) {
    const TCommand* c = FindCommand(id);
    if (c && c->Run) {
        // The handler may change the registry: it runs from a copy.
        const std::function<void()> run = c->Run;
        run();
        return;
    }
    MainServices().NotBuiltYet(caption);
}

void TMainIDEForm::registerShellCommands() {
    using namespace uCommandIds;
    // The resource build, the run and the debug session walk the project.
    auto projectCommand = [this](std::function<void()> command) {
        return [this, command] {
            if (IsBusy()) {
                uDialogs::ShowMessage("Project", "Stop the running program, build or debug session first.",
                                      TMsgDlgType::mtWarning);
                return;
            }
            command();
        };
    };
    TIdeSubsystem shell;
    shell.Name = kShellCommands;
    auto add = [&shell](const char* id, std::function<void()> run) {
        TCommand c;
        c.Id = id;
        c.Run = std::move(run);
        shell.Commands.push_back(std::move(c));
    };
    add(New, projectCommand([this] { MainServices().NewProject(this); }));
    add(Open, projectCommand([this] {
            MainServices().OpenProjectDialog(this);
        }));
    add(Save, projectCommand([] { MainServices().SaveAll(); }));
    add(Close, projectCommand([this] { MainServices().CloseCommand(this); }));
    add(Explorer, [this] { showDocked(ExplorerDock); });
    add(Output, [this] { showDocked(OutputDock); });
    add(Compile, [this] { CompileProject(); });
    add(uCommandIds::Run, [this] { this->Run(); });
    add(uCommandIds::Stop, [this] { this->Stop(); });
    add(uCommandIds::Debug, [this] { this->Debug(); });
    add(uCommandIds::StepOver, [this] { this->StepOver(); });
    add(uCommandIds::StepInto, [this] { this->StepInto(); });
    add(uCommandIds::Continue, [this] { this->Continue(); });
    add(BuildNative, [this] { StartNativeBuild(false); });
    add(BuildRun, [this] { StartNativeBuild(true); });
    add(Windows, [this] { ShowWindowsConfig(); });
    add(uCommandIds::Settings, [this] { ShowSettings(); });
    add(About, [this] {
        auto* about = findChild<TAboutForm*>();
        if (!about) about = new TAboutForm(this);
        about->ShowOver(this);
    });
    add(Updates, [] { MainServices().StartUpdateCheck(true); });
    shell.Listener = std::make_shared<TWindowFollowsProject>([this] { afterProjectChange(); });
    RegisterIdeSubsystem(std::move(shell));
}

void TMainIDEForm::createRegisteredDocks() {
    for (const TIdeSubsystem& s : IdeSubsystems()) {
        for (const TDockEntry& entry : s.Docks) {
            if (!entry.Create || registeredDocks.value(entry.Name)) continue;
            // Shown by its command, or by the saved layout.
            if (QDockWidget* d = makeRegisteredDock(entry)) d->hide();
        }
    }
}

QDockWidget* TMainIDEForm::makeRegisteredDock(const TDockEntry& entry) {
    QWidget* content = entry.Create(this);
    if (!content) return nullptr;
    content->setObjectName(entry.Name);
    // A window that cannot fit the screen scrolls in its dock rather than
    // making the main window grow past the screen.
    QDockWidget* d = dock(content, entry.Title, Qt::RightDockWidgetArea, /*scrolling=*/true);
    if (entry.FreeOnClose) d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &QDockWidget::visibilityChanged, this, [this] { QTimer::singleShot(0, this, [this] { fitWorkArea(); }); });
    // One stack of tabs in the work area, so that the windows shown side by
    // side never crowd the explorer and the output out.
    for (QDockWidget* first : registeredDocks)
        if (first) {
            tabifyDockWidget(first, d);
            break;
        }
    registeredDocks.insert(entry.Name, d);
    return d;
}

QDockWidget* TMainIDEForm::Dock(const QString& name) const { return registeredDocks.value(name); }

void TMainIDEForm::fitWorkArea() {
    QList<QDockWidget*> shown;
    for (QDockWidget* d : std::as_const(registeredDocks))
        if (d && d->isVisibleTo(this) && !d->isFloating() && dockWidgetArea(d) == Qt::RightDockWidgetArea) shown << d;
    if (shown.isEmpty()) return;
    // The explorer keeps its width; the work area takes the rest, so the
    // empty site between them shows only while no window of it does.
    const int explorer = ExplorerDock && ExplorerDock->isVisibleTo(this) && !ExplorerDock->isFloating()
                             ? ExplorerDock->width() + style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent)
                             : 0;
    resizeDocks({shown.first()}, {std::max(0, width() - explorer)}, Qt::Horizontal);
    // On a low screen (a laptop's) the output gives way to the window in the
    // work area, which keeps WorkAreaHeight pixels while the output keeps a
    // few lines.
    constexpr int WorkAreaHeight = 620, OutputLeast = 100;
    if (OutputDock && OutputDock->isVisibleTo(this) && !OutputDock->isFloating() &&
        dockWidgetArea(OutputDock) == Qt::BottomDockWidgetArea) {
        const int below = height() - (MainMenu ? MainMenu->height() : 0) -
                          style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
        const int most = std::max(OutputLeast, below - WorkAreaHeight);
        if (OutputDock->height() > most) resizeDocks({OutputDock}, {most}, Qt::Vertical);
    }
}

void TMainIDEForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fitWorkArea();
}

// The explorer follows the project as a listener of its own.
void TMainIDEForm::afterProjectChange() {
    if (IsProjectLoaded()) {
        controller->WindowsConfig.Load(ProjectManager->ProjectFolder);
        if (Settings) Settings->ShowIdeSettings();
    }
    // The Windows VM settings window edits one project's file: another
    // project (or none), another window.
    const QString folder = IsProjectLoaded() ? ProjectManager->ProjectFolder : QString();
    if (FormWindowsCfg && windowsCfgFolder != folder) {
        const bool visible = WindowsCfgDock && WindowsCfgDock->isVisible();
        delete FormWindowsCfg.data();
        if (visible && IsProjectLoaded()) ShowWindowsConfig();
    }
    UpdateTargetButton();
    SetRunState(rsIdle);
}

// ---- build, run and debug ----------------------------------------------------

void TMainIDEForm::CompileProject() { controller->CompileProject(); }
void TMainIDEForm::Run() { controller->Run(true); }
void TMainIDEForm::Stop() { controller->Stop(); }
void TMainIDEForm::Debug() { controller->Debug(); }
void TMainIDEForm::StepOver() { controller->StepOver(); }
void TMainIDEForm::StepInto() { controller->StepInto(); }
void TMainIDEForm::Continue() { controller->Continue(); }
void TMainIDEForm::StartNativeBuild(bool runAfter) { nativeCommands->StartNativeBuild(runAfter); }
void TMainIDEForm::RunNativeBuild() { nativeCommands->RunNativeBuild(); }

void TMainIDEForm::RunWithPause(const QString& commandLine, const QString& folder) {
    // The native build hands over the executable's path in quotes; it runs
    // without arguments, started directly.
    QString program = commandLine.trimmed();
    if (program.size() >= 2 && program.startsWith('"') && program.endsWith('"')) program = program.mid(1, program.size() - 2);
    controller->RunWithPause(program, {}, folder, false);
}

QString TMainIDEForm::OutputName() const {
    auto* explorer = qobject_cast<TFormExplorer*>(ExplorerTree);
    return explorer && explorer->edOuputKivo ? explorer->edOuputKivo->text() : IRunHost::OutputName();
}

void TMainIDEForm::SetOutputName(const QString& name) {
    auto* explorer = qobject_cast<TFormExplorer*>(ExplorerTree);
    if (explorer && explorer->edOuputKivo) explorer->edOuputKivo->setText(name);
    else IRunHost::SetOutputName(name);
}

void TMainIDEForm::ShowOutputWindow() { showDocked(OutputDock); }

void TMainIDEForm::BringToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

bool TMainIDEForm::ResolveBuildTarget(QString& chip, QString& port, QString& flashSize, QString& caption) {
    TResolvedTarget target;
    const bool ok = ::ResolveBuildTarget(ProjectManager, target);
    chip = target.Chip;
    port = target.Port;
    flashSize = target.FlashSize;
    caption = target.Caption;
    return ok;
}

void TMainIDEForm::CloseProjectNoPrompt() {
    // A build step may be reading the tree that closing frees.
    if (controller->ResourceBuilding()) controller->Stop();
    MainServices().CloseProject(false);
}

void TMainIDEForm::ShowWindowsConfig() {
    // The settings are the open project's file; without one there is
    // nowhere to save them.
    if (!IsProjectLoaded()) {
        uDialogs::ShowMessage("No project loaded",
                              "There is no project loaded. Open or create a project before editing its " +
                                  uHostNames::HostVM() + " settings.",
                              TMsgDlgType::mtWarning);
        return;
    }
    if (!FormWindowsCfg) {
        windowsCfgFolder = ProjectManager->ProjectFolder;
        FormWindowsCfg = new TFormWindowsCfg(controller->WindowsConfig, windowsCfgFolder);
        FormWindowsCfg->setObjectName("FormWindowsCfg");
        if (!WindowsCfgDock) {
            WindowsCfgDock = dock(FormWindowsCfg, uHostNames::Host() + " Tools", Qt::RightDockWidgetArea);
            restoreDockWidget(WindowsCfgDock);
        } else {
            WindowsCfgDock->setWidget(FormWindowsCfg);
        }
    }
    showDocked(WindowsCfgDock);
}

void TMainIDEForm::ShowSettings() {
    Settings->show();
    Settings->raise();
    Settings->activateWindow();
}

bool TMainRunServices::DebugActive() { return MainServices().DebugSessionActive(); }

bool TMainRunServices::StopDebugSession() {
    if (!MainServices().DebugSessionActive()) return false;
    MainServices().StopDebugSession();
    return true;
}

void TMainRunServices::RunNativeBuild() { form.RunNativeBuild(); }

bool TMainIDEForm::IsProjectLoaded() const { return ::IsProjectLoaded(ProjectManager); }

void TMainIDEForm::SetRunState(int state) {
    RunState = state;
    if (closeAfterBuild && state == rsIdle) {
        closeAfterBuild = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
    if (state < rsIdle || state > rsDebugging) return;
    ApplyRunState(runButtons, state, IsProjectLoaded());
    // Stop also ends a compile that hangs (a native build cannot be stopped).
    if (state == rsBuilding) runButtons[int(TRunButton::Stop)].Enabled = !nativeBuilding;
    applyRunButtons();
}

void TMainIDEForm::applyRunButtons() {
    QSet<QString> byState;
    for (int i = 0; i < int(TRunButton::Count); ++i) {
        const QString id = RunButtonCommandId(TRunButton(i));
        QToolButton* b = commandButtons.value(id);
        if (!b) continue;
        byState.insert(id);
        const TRunButtonStatus& s = runButtons[i];
        b->setEnabled(s.Enabled);
        b->setProperty("pressedLook", s.Pressed);
        if (b->isCheckable()) b->setChecked(s.Pressed);
    }
    if (SpkChkLineNumbers) SpkChkLineNumbers->setEnabled(runButtons[int(TRunButton::LineNumbers)].Enabled);
    // The other commands say themselves when they are enabled.
    TCommandContext context;
    context.RunState = RunState;
    context.ProjectLoaded = IsProjectLoaded();
    for (auto it = commandButtons.cbegin(); it != commandButtons.cend(); ++it) {
        if (byState.contains(it.key())) continue;
        const TCommand* c = FindCommand(it.key());
        if (c && c->Enabled) it.value()->setEnabled(c->Enabled(context));
    }
}

void TMainIDEForm::UpdateTargetButton() {
    if (!SpkBtnTarget) return;
    if (ProjectManager) SpkChkLineNumbers->setChecked(ProjectManager->LineNumbers);
    TResolvedTarget target;
    const bool ok = ::ResolveBuildTarget(ProjectManager, target);
    const TButtonText look = TargetButtonFor(ok, target, NativeToolFound, TargetIsBoard);
    SpkBtnTarget->setText(look.Caption);
    SpkBtnTarget->setToolTip(look.Hint);
    if (look.Image < dataModule->ImgListButtonsLarge.size()) {
        SpkBtnTarget->setIcon(QIcon(dataModule->ImgListButtonsLarge[look.Image]));
    }
    UpdateBuildRunButton();
}

void TMainIDEForm::UpdateBuildRunButton() {
    if (!SpkBtnBuildRun) return;
    const TButtonText look = BuildRunButtonFor(TargetIsBoard);
    SpkBtnBuildRun->setText(look.Caption);
    SpkBtnBuildRun->setToolTip(look.Hint);
    if (look.Image < dataModule->ImgListButtonsLarge.size()) {
        SpkBtnBuildRun->setIcon(QIcon(dataModule->ImgListButtonsLarge[look.Image]));
    }
}

void TMainIDEForm::SetBuildTarget(const QString& id) {
    ApplyBuildTarget(ProjectManager, id);
    if (IsProjectLoaded()) ProjectManager->SaveProject();
    NotifyProjectListeners([](IProjectListener& listener) { listener.BuildTargetChanged(); });
    UpdateTargetButton();
    SetRunState(rsIdle);
}

void TMainIDEForm::TargetPopupMenuPopup() {
    TargetPopupMenu->clear();
    auto* group = new QActionGroup(TargetPopupMenu);
    for (const TTargetMenuEntry& e : TargetMenuEntries(ProjectManager, TargetIds)) {
        if (e.Text == "-") {
            TargetPopupMenu->addSeparator();
            continue;
        }
        QAction* a = TargetPopupMenu->addAction(e.Text);
        if (e.Tag != -2) {
            a->setCheckable(true);
            a->setChecked(e.Checked);
            group->addAction(a);
        }
        const int tag = e.Tag;
        connect(a, &QAction::triggered, this, [this, tag] { TargetMenuItemClick(tag); });
    }
}

void TMainIDEForm::TargetMenuItemClick(int tag) {
    if (tag == -2) {
        RunCommand(uCommandIds::ESP32, "ESP32");
    } else if (tag == -1) {
        SetBuildTarget(QString());
    } else if (tag >= 0 && tag < TargetIds.size()) {
        SetBuildTarget(TargetIds[tag]);
    }
}

void TMainIDEForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce) return;
    shownOnce = true;
    // After the window is on screen, so the wizard stands over it.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TMainIDEForm::FormShow() {
    if (qEnvironmentVariableIsSet("KIVO_REPORT_SHOWN")) {
        std::printf("kivo-ide-shown %lld %ld %lld\n", (long long)QDateTime::currentMSecsSinceEpoch(), residentKilobytes(),
                    (long long)(startClock.elapsed() - splashWaited));
        std::fflush(stdout);
    }
    TMainServices& services = MainServices();
    if (!StartProject.isEmpty()) services.OpenProject(StartProject);
    if (ProjectManager->ProjectName.isEmpty()) {
        const int result = services.ShowProjectWizard(this);
        bool open = false;
        if (result == 1) {
            open = services.OpenProject(QDir(ProjectManager->ProjectFolder).filePath(ProjectManager->ProjectName + ".kpr"));
        } else if (result == 6) {
            open = services.OpenProjectDialog(this);
        }
        if (!open || ProjectManager->ProjectName.isEmpty()) {
            Terminated = true;
            // Queued: the first show may run before the event loop does.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            return;
        }
    }
    if (ProjectManager->CheckForUpdates) services.StartUpdateCheck(false);
}

void TMainIDEForm::closeEvent(QCloseEvent* event) {
    if (controller->ResourceBuilding()) {
        // The build walks the project tree that closing frees: Stop ends it
        // at its next item, and the window closes once its answer is in.
        closeAfterBuild = true;
        controller->Stop();
        event->ignore();
        return;
    }
    TMainServices& services = MainServices();
    const bool running = controller->IsProgramRunning();
    if (!endingOnSignal && (running || runServices->DebugActive()) &&
        !services.Confirm(this, "Program running",
                          "There is a KIVO program currently running. Do you want to stop it and close the IDE?")) {
        event->ignore();
        return;
    }
    if (!endingOnSignal && !services.ConfirmCloseEditors()) {
        event->ignore();
        return;
    }
    if (runServices->DebugActive()) runServices->StopDebugSession();
    // The program's whole tree, a running compile and the native tool's
    // whole tree end with the IDE.
    const bool native = nativeCommands->Running();
    if (native) nativeCommands->Cancel();
    if (controller->IsProgramRunning() || (controller->RunState() == rsBuilding && !native)) controller->Stop();
    services.CloseProject(false);
    services.ShutdownUpdateCheck(endingOnSignal ? 1000 : 20000);
    event->accept();
}

void TMainIDEForm::EndOnSignal() {
    if (endingOnSignal) return;
    endingOnSignal = true;
    RemovePromptHandlers();
    // Tried again until it holds: a close that waits for the resource build,
    // or a dialog whose loop a caller follows with another one.
    auto* again = new QTimer(this);
    connect(again, &QTimer::timeout, this, &TMainIDEForm::EndOnSignalStep);
    again->start(50);
    EndOnSignalStep();
}

void TMainIDEForm::EndOnSignalStep() {
    // An open dialog (a question, a file chooser) ends unanswered.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
    if (!closedOnSignal) closedOnSignal = close();
    if (closedOnSignal) QCoreApplication::exit(0);
}

namespace {
QPixmap splashPicture() {
    QPixmap picture(560, 300);
    picture.fill(uIDETheme::ToQColor(uIDETheme::SlatePanel));
    QPainter p(&picture);
    p.fillRect(0, 0, 560, 6, uIDETheme::ToQColor(uIDETheme::SlateAccent));
    p.setPen(uIDETheme::ToQColor(uIDETheme::SlateText));
    QFont title("DejaVu Sans", 40, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(0, 70, 560, 80), Qt::AlignCenter, "KIVO IDE");
    p.setFont(QFont("DejaVu Sans", 11));
    p.setPen(uIDETheme::ToQColor(uIDETheme::SlateSecondaryText));
    p.drawText(QRect(0, 150, 560, 30), Qt::AlignCenter, "INTEGRATED DEVELOPMENT ENVIRONMENT");
    p.drawText(QRect(0, 240, 560, 30), Qt::AlignCenter, "Version " + uUpdateChecker::IdeVersion());
    return picture;
}
}  // namespace

int RunKivoIDE(int argc, char** argv) {
    startClock.start();
    // No window of the IDE draws with OpenGL: without the GLX probe the
    // program does not load the GL driver stack at start.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    QApplication::setApplicationName("KivoIDE");
    QApplication::setApplicationDisplayName("Kivo IDE");
    InstallPromptHandlers();
    uIDETheme::ApplySlateStyle(app);
    auto* splash = new QSplashScreen(splashPicture());
    splash->setObjectName("SplashForm");
    splash->setWindowTitle("Starting KIVO");
    splash->show();
    splash->repaint();
    QApplication::processEvents();
    QThread::msleep(SplashMilliseconds());
    splashWaited = SplashMilliseconds();
    int code = 0;
    {
        std::unique_ptr<TMainIDEForm> form;
        try {
            form = std::make_unique<TMainIDEForm>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "KivoIDE: %s\n", e.what());
            delete splash;
            return 1;
        }
        const QStringList args = QCoreApplication::arguments();
        if (args.size() > 1) form->StartProject = args[1];
        form->show();
        // Closed at once rather than through finish(), whose wait for the
        // window would run the first show (and the wizard) under the splash.
        delete splash;
        splash = nullptr;
        uConsoleSignals::EndFormOnSignal(form.get());
        code = app.exec();
        uConsoleSignals::EndFormOnSignal(nullptr);
    }
    uDialogs::SetMessageHandler(nullptr);
    uDialogs::SetMessageBoxHandler(nullptr);
    return code;
}
