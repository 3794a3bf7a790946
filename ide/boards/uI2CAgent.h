// The link to the I2C driver agent, an outside program that researches a
// chip and writes its driver: found beside the IDE, run with python3, one
// request line on its input ("kivo-i2c-agent-v1"), "@progress " lines and
// one JSON response line on its output.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

struct TKivoI2CAgentLaunch {
    QString Executable;
    QStringList Arguments;
    QString WorkingFolder;
    QString CommandLine;  // for messages only
};

struct TKivoI2CAgentRequest {
    QString RequestId, Name, Chip, Address, Category, Description, Version, DatasheetText, UserNotes, Board;
    bool IncludeRead = false, IncludeWrite = false, IncludeReadWord = false, IncludeSetBit = false;
};

struct TKivoI2CAgentResponse {
    bool Ok = false;
    QString DriverName, FileName, RelativePath, Category, Code, Example, Explanation, Warnings, Sources,
        ResolvedAddress;
    bool MetadataOk = false, PreviewOnly = false, FallbackUsed = false, Passed = false;
    QString ErrorCode, ErrorMessage, RawResponse, CommandLine;
};

namespace uI2CAgent {
// KIVO_I2C_AGENT (a script) first, then Agents/kivo-i2c-agent/src beside the
// IDE, then tools/kivo-i2c-agent/src in the IDE's folder or up to 8 of its
// parents; never from the current folder (a downloaded project could bring one).
bool ResolveAgentCommand(TKivoI2CAgentLaunch& launch, QString& error, const QString& ideFolder = {});
QProcessEnvironment BuildAgentEnvironment();
QString BuildRequestJson(const TKivoI2CAgentRequest& request);
// The first non-empty line starting with "{", trimmed; a last line counts
// only once its line end arrived or the agent has ended.
QString FindJsonLine(const QString& output, bool ended);
// Hands the buffer's complete "@progress " lines on; the rest waits.
void DispatchProgressLines(QString& buffer, const std::function<void(const QString&)>& progress);
// Raises EIdeError for a line that is not a JSON object, or ok without "result".
void ParseAgentResponse(const QString& line, TKivoI2CAgentResponse& response);
// Blocking: for the wizard's worker thread. The response's ok. A set
// cancel flag ends the agent at once (the wizard is going away).
bool RunI2CAgent(const TKivoI2CAgentRequest& request, TKivoI2CAgentResponse& response, int timeoutMs,
                 const std::function<void(const QString&)>& progress, const std::atomic<bool>* cancel = nullptr);
}  // namespace uI2CAgent
