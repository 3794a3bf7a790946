#include "ai/widgets/AiSubsystem.h"

#include "ai/uMcpBoards.h"
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpTools.h"
#include "ai/uMcpLinkService.h"
#include "ai/uMcpProjectTools.h"
#include "ai/uMcpServer.h"
#include "ai/uMcpWindowSystem.h"
#include "ai/widgets/uAgentsSettingsPage.h"
#include "ai/widgets/uBoardSend.h"
#include "ai/widgets/uMcpCapture.h"
#include "ai/widgets/uMcpClientsPage.h"
#include "ai/widgets/uMcpIndicator.h"
#include "ai/widgets/uMcpKeysX11.h"
#include "boards/widgets/BoardsSubsystem.h"
#include "shell/uIdeSubsystem.h"
#include "shell/widgets/uOutputWin.h"
#include "shell/widgets/uProjectWizard.h"

#include <QApplication>

namespace {

class TMcpLinkWidgets : public TMcpLinkService {
public:
    void InstallChip(QWidget* ribbon, std::function<void()> onClick) override { InstallMcpChip(ribbon, std::move(onClick)); }
};

QStringList OutputWindowLines() {
    auto* window = dynamic_cast<TOutputWin*>(uOutputWin::LogWindow());
    if (!window) return {};
    window->Flush();
    QStringList lines = window->LogText().split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

TFormProjectWizard* ModalWizard() {
    auto* wizard = qobject_cast<TFormProjectWizard*>(QApplication::activeModalWidget());
    return wizard && wizard->isVisible() ? wizard : nullptr;
}

}  // namespace

bool McpModalBlocks(QWidget* modal, const std::string& tool) {
    if (!modal) return false;
    if (qobject_cast<TFormProjectWizard*>(modal))
        return tool != "open_project" && tool != "create_project" && tool != "reload_project";
    return true;
}

namespace {
// The board tools' question, made once and reused for every question. Its one
// owner is this subsystem: with a window as parent it would go with that
// window, and the shutdown would then hide and delete it a second time. It
// stays on top of the other windows by its own flag.
TBoardSend* boardSend = nullptr;
}  // namespace

void RegisterAiSubsystem() {
    TIdeSubsystem ai;
    ai.Name = "ai";
    ai.SettingsPages = {McpClientsPage(), AgentsSettingsPage()};
    ai.Start = [] {
        // A tool never runs while a dialog waits for the user.
        McpMainThreadBlocked = [](const std::string& tool) {
            return McpModalBlocks(QApplication::activeModalWidget(), tool);
        };
        McpWizardShowing = [] { return ModalWizard() != nullptr; };
        McpWizardAccept = [] {
            if (TFormProjectWizard* wizard = ModalWizard()) wizard->done(TFormProjectWizard::mrOK);
        };
        McpSerialMonitor = uBoardsSubsystem::SerialMonitor;
        if (!boardSend) boardSend = new TBoardSend(nullptr);
        McpSetBoardConfirm(boardSend);
        McpOutputLines = [] {
            return uOutputWin::LogWindow() ? OutputWindowLines() : QStringList();
        };
        if (QGuiApplication::platformName() == "xcb") {
            McpCaptureHook = CaptureProgramWindow;
            McpSetWindowSystem(std::make_shared<TMcpX11Windows>());
        }
        ProvideService<IAiLinkService>(std::make_shared<TMcpLinkWidgets>());
    };
    ai.Stop = [] {
        Service<IAiLinkService>().Shutdown();
        ProvideService<IAiLinkService>(nullptr);
        McpMainThreadBlocked = nullptr;
        McpWizardShowing = nullptr;
        McpWizardAccept = nullptr;
        McpOutputLines = nullptr;
        McpSerialMonitor = nullptr;
        McpSetBoardConfirm(nullptr);
        delete boardSend;
        boardSend = nullptr;
        McpCaptureHook = nullptr;
        McpSetWindowSystem(nullptr);
    };
    RegisterIdeSubsystem(std::move(ai));
}
