/*
 * Hands each call of the IDE shell's AI link straight to the free functions of the tool server,
 * and keeps no state of its own. Build and debug events go in through it, and the log tag and the
 * focus answer come back.
 */
#include "ai/uMcpLinkService.h"

#include "ai/uMcpBuildTools.h"
#include "ai/uMcpDebug.h"
#include "ai/uMcpPause.h"
#include "ai/uMcpFileChanges.h"
#include "ai/uMcpTools.h"

void TMcpLinkService::SetEnabled(bool on) { McpSetEnabled(on); }
// The server is shut down while the run controller and the explorer are still set. Both pointers
// are set to null after it, so keep this order when adding steps.
void TMcpLinkService::Shutdown() {
    McpShutdown();
    McpSetRunController(nullptr);
    McpSetExplorer(nullptr);
}
void TMcpLinkService::SetExplorer(TExplorerCommands* explorer) { McpSetExplorer(explorer); }
void TMcpLinkService::SetRunController(TRunController* controller) { McpSetRunController(controller); }
void TMcpLinkService::OnBuildStarted() { McpOnBuildStarted(); }
void TMcpLinkService::OnBuildMessage(const QString& type, const QString& file, std::int32_t line, std::int32_t column,
                                     const QString& text) {
    McpOnBuildMessage(type, file, line, column, text);
}
void TMcpLinkService::OnBuildFinished(bool success, std::int32_t errors, std::int32_t warnings) {
    McpOnBuildFinished(success, errors, warnings);
}
void TMcpLinkService::OnBuildAborted(const QString& text) { McpOnBuildAborted(text); }
QString TMcpLinkService::ClientLogTag() { return McpClientLogTag(); }
void TMcpLinkService::OnDebugEvent(std::int32_t kind, const QByteArray& payload) { McpOnDebugEvent(kind, payload); }
bool TMcpLinkService::IdeMayTakeFocus() { return McpIdeMayTakeFocus(); }
void TMcpLinkService::ResumeProgram() { McpResume(); }
