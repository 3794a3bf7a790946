// The AI link as the shell sees it: the connection switch and the run
// controller's hooks, forwarded to the tool server.
#pragma once

#include "shell/uAiLinkService.h"

class TMcpLinkService : public IAiLinkService {
public:
    void SetEnabled(bool on) override;
    void Shutdown() override;
    void SetRunController(TRunController* controller) override;
    void SetExplorer(TExplorerCommands* explorer) override;
    void OnBuildStarted() override;
    void OnBuildMessage(const QString& type, const QString& file, std::int32_t line, std::int32_t column,
                        const QString& text) override;
    void OnBuildFinished(bool success, std::int32_t errors, std::int32_t warnings) override;
    void OnBuildAborted(const QString& text) override;
    QString ClientLogTag() override;
    void OnDebugEvent(std::int32_t kind, const QByteArray& payload) override;
    bool IdeMayTakeFocus() override;
    void ResumeProgram() override;
};
