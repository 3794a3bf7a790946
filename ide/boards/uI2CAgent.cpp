/*
 * Has an I2C driver generated by a Python script that runs as a child process and trades JSON
 * lines with the IDE over standard input and output. RunI2CAgent leads: it finds the script,
 * starts it, writes one request line and polls the output until a line starting with "{" arrives,
 * the process ends, time runs out or the caller cancels. Progress lines in the same stream go to
 * the caller's callback, and the JSON line is parsed into the response. Failures reach the caller
 * as a code and message in that response. No state is kept between runs.
 */
#include "boards/uI2CAgent.h"

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"
#include "shell/JsonReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace uI2CAgent {

namespace {
// "-u" keeps Python from buffering its output, so progress lines come through the pipe as they are
// printed. The process is started from Executable and Arguments; CommandLine is only the readable
// form put into the response.
TKivoI2CAgentLaunch pythonLaunch(const QString& script) {
    TKivoI2CAgentLaunch l;
    l.Executable = "python3";
    l.Arguments = {"-u", script, "--stdio"};
    l.WorkingFolder = QFileInfo(script).path();
    l.CommandLine = "python3 -u \"" + script + "\" --stdio";
    return l;
}
std::string u8(const QString& s) { return s.toStdString(); }
// Missing and null give an empty string, and values that are not strings give their JSON text: 104
// becomes "104", true becomes "true".
QString text(const Json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}
// Only a real JSON boolean counts; 1 or "true" gives the fallback.
bool flag(const Json& o, const char* key, bool fallback) {
    const auto it = o.find(key);
    return it != o.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
}  // namespace

// The first script found wins: the one named by KIVO_I2C_AGENT, then the one in the IDE's folder,
// then one in a tools folder further up. A variable that names a missing file is passed over
// without an error. launch is left untouched on failure, error on success.
bool ResolveAgentCommand(TKivoI2CAgentLaunch& launch, QString& error, const QString& ideFolder) {
    const QString own = qEnvironmentVariable("KIVO_I2C_AGENT");
    if (!own.isEmpty() && QFileInfo(own).isFile()) {
        launch = pythonLaunch(QFileInfo(own).absoluteFilePath());
        return true;
    }
    const QString ide = ideFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ideFolder;
    const QString beside = QDir(ide).filePath("Agents/kivo-i2c-agent/src/kivo_i2c_agent_main.py");
    if (QFileInfo(beside).isFile()) {
        launch = pythonLaunch(beside);
        return true;
    }
    QDir dir(QFileInfo(ide).absoluteFilePath());
    // Level 0 is the IDE's own folder, so at most nine folders are tried; cdUp ends the search
    // early at the root. With the IDE in /work/kivo/build/ide, /work/kivo/tools is reached at
    // level 2.
    for (int level = 0; level <= 8; ++level) {
        const QString candidate = dir.filePath("tools/kivo-i2c-agent/src/kivo_i2c_agent_main.py");
        if (QFileInfo(candidate).isFile()) {
            launch = pythonLaunch(candidate);
            return true;
        }
        if (!dir.cdUp()) break;
    }
    error = "KIVO I2C agent not found. Expected ide/Agents/kivo-i2c-agent/src/kivo_i2c_agent_main.py (with embedded "
            "runtime) or tools/kivo-i2c-agent/src/kivo_i2c_agent_main.py.";
    return false;
}

QProcessEnvironment BuildAgentEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The folder that holds the IDE's per-user folder, where the agent finds
    // its settings (kivo-agents.json).
    QString local = QFileInfo(uProjectManager::IdeConfigFolder()).path();
    if (!local.isEmpty()) env.insert("LOCALAPPDATA", local);
    env.insert("PYTHONUNBUFFERED", "1");
    return env;
}

QString BuildRequestJson(const TKivoI2CAgentRequest& r) {
    Json j = Json::object();
    j["protocol"] = "kivo-i2c-agent-v1";
    j["task"] = "generate_i2c_driver";
    j["request_id"] = u8(r.RequestId);
    j["driver"] = Json{{"name", u8(r.Name)},         {"chip", u8(r.Chip)},
                       {"address", u8(r.Address)},   {"category", u8(r.Category)},
                       {"description", u8(r.Description)}, {"version", u8(r.Version)}};
    j["options"] = Json{{"include_read", r.IncludeRead},
                        {"include_write", r.IncludeWrite},
                        {"include_read_word", r.IncludeReadWord},
                        {"include_set_bit", r.IncludeSetBit}};
    j["datasheet_text"] = u8(r.DatasheetText);
    j["user_notes"] = u8(r.UserNotes);
    j["target"] = Json{{"board", r.Board.isEmpty() ? std::string("generic") : u8(r.Board)}, {"bus", "i2c"}};
    // Indent -1 puts everything on one line, and line ends inside the datasheet or notes are
    // escaped, so the line end added by RunI2CAgent is the only one. Invalid UTF-8 is replaced
    // instead of making dump throw.
    return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Skips progress lines and other text before the response. For "@progress 10" and then an
// unfinished {"ok":tr the result is empty while ended is false; with ended true the unfinished
// line is returned as it is.
QString FindJsonLine(const QString& output, bool ended) {
    QStringList lines = QString(output).replace("\r\n", "\n").split('\n');
    // Text after the last line end is a line still being written.
    if (!ended && !lines.isEmpty()) lines.removeLast();
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && t.startsWith('{')) return t;
    }
    return {};
}

// Takes whole lines out of buffer and leaves an unfinished one for the next call: "@progress Read"
// reports nothing until "ing" and a line end arrive, then "Reading" is reported. Lines are removed
// even without a callback, so the buffer does not pile up.
void DispatchProgressLines(QString& buffer, const std::function<void(const QString&)>& progress) {
    qsizetype lf;
    while ((lf = buffer.indexOf('\n')) >= 0) {
        const QString line = buffer.left(lf).trimmed();
        buffer.remove(0, lf + 1);
        if (line.startsWith("@progress ") && progress) progress(line.mid(10));
    }
}

// Throws when the line gives no JSON object or when ok is true without a result object; ok=false
// is a normal answer and only fills the error fields. RawResponse is set first, so it is there
// after a throw too.
void ParseAgentResponse(const QString& line, TKivoI2CAgentResponse& response) {
    response.RawResponse = line;
    const QByteArray bytes = line.trimmed().toUtf8();
    const Json j = JsonReader::ParseOrDiscarded<Json>(bytes, JsonReader::Message);
    if (!j.is_object()) throw EIdeError("Agent response is not a JSON object.");
    response.Ok = flag(j, "ok", false);
    if (response.Ok) {
        const auto result = j.find("result");
        if (result == j.end() || !result->is_object()) throw EIdeError("Agent response missing result object.");
        const Json& r = *result;
        response.DriverName = text(r, "driver_name");
        response.FileName = text(r, "file_name");
        response.RelativePath = text(r, "relative_path");
        response.Category = text(r, "category");
        response.Code = text(r, "code");
        response.Example = text(r, "example");
        response.Explanation = text(r, "explanation");
        response.ResolvedAddress = text(r, "resolved_address");
        QStringList warnings, sources;
        if (const auto w = r.find("warnings"); w != r.end() && w->is_array())
            for (const Json& item : *w)
                if (item.is_string()) warnings << QString::fromStdString(item.get<std::string>());
        if (const auto s = r.find("sources"); s != r.end() && s->is_array())
            for (const Json& item : *s) {
                if (!item.is_object()) continue;
                const QString title = text(item, "title").trimmed(), url = text(item, "url").trimmed(),
                              type = text(item, "source_type").trimmed(),
                              confidence = text(item, "confidence").trimmed();
                // Parts that are empty are left out: title "Sensor sheet", type "pdf" and
                // confidence 0.5 without a url give "Sensor sheet [pdf] confidence=0.5". A source
                // with none of the four is dropped.
                QString entry = title.isEmpty() ? url : title;
                if (!url.isEmpty()) entry += " - " + url;
                if (!type.isEmpty()) entry += " [" + type + "]";
                if (!confidence.isEmpty()) entry += " confidence=" + confidence;
                if (!entry.isEmpty()) sources << entry;
            }
        response.Warnings = warnings.join("\r\n");
        response.Sources = sources.join("\r\n");
        // Needs a name because validation is a reference and may refer to it for the rest of the
        // block.
        const Json none = Json::object();
        const auto v = r.find("validation");
        const Json& validation = v != r.end() && v->is_object() ? *v : none;
        response.MetadataOk = flag(validation, "metadata_ok", false);
        response.PreviewOnly = flag(validation, "preview_only", false);
        response.FallbackUsed = flag(validation, "fallback_used", false);
        // Must come after FallbackUsed, which decides the default: an empty validation counts as
        // passed, {"fallback_used": true} alone does not.
        response.Passed = flag(validation, "passed", !response.FallbackUsed);
        return;
    }
    const auto error = j.find("error");
    if (error == j.end() || !error->is_object()) {
        response.ErrorMessage = "Agent returned ok=false without an error object.";
        return;
    }
    response.ErrorCode = text(*error, "code");
    response.ErrorMessage = text(*error, "message");
}

// Blocks the calling thread, and progress is called on that thread. cancel may be null; it is
// looked at once per pass of the loop, so another thread can set it to end the wait.
bool RunI2CAgent(const TKivoI2CAgentRequest& request, TKivoI2CAgentResponse& response, int timeoutMs,
                 const std::function<void(const QString&)>& progress, const std::atomic<bool>* cancel) {
    response = TKivoI2CAgentResponse{};
    TKivoI2CAgentLaunch launch;
    QString error;
    if (!ResolveAgentCommand(launch, error)) {
        response.ErrorCode = "agent_not_found";
        response.ErrorMessage = error;
        return false;
    }
    response.CommandLine = launch.CommandLine;
    QProcess process;
    // Python's error text arrives in the same stream, so it shows up in the message when no JSON
    // line comes.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(BuildAgentEnvironment());
    if (!launch.WorkingFolder.isEmpty()) process.setWorkingDirectory(launch.WorkingFolder);
    // Does nothing once the process has ended. After a response it is killed, not waited for, so
    // the agent need not exit by itself.
    auto stop = [&process] {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    };
    try {
        process.start(launch.Executable, launch.Arguments);
        if (!process.waitForStarted(10000)) throw EIdeError("The agent could not be started: " + process.errorString());
        process.write((BuildRequestJson(request) + "\r\n").toUtf8());
        QString output, buffer;
        QElapsedTimer clock;
        clock.start();
        QString line;
        while (clock.elapsed() < timeoutMs && !(cancel && *cancel)) {
            // The short wait keeps the time limit and cancel responsive. Its result is ignored,
            // since the output and process state are examined below either way.
            process.waitForReadyRead(25);
            const QByteArray chunk = process.readAll();
            if (!chunk.isEmpty()) {
                const qsizetype nul = chunk.indexOf('\0');
                const QString text = QString::fromUtf8(nul < 0 ? chunk : chunk.left(nul));
                output += text;
                buffer += text;
                DispatchProgressLines(buffer, progress);
            }
            // Both conditions are needed: a process that has exited may still have unread output,
            // which the next pass collects.
            const bool ended = process.state() == QProcess::NotRunning && process.bytesAvailable() == 0;
            line = FindJsonLine(output, ended);
            if (!line.isEmpty() || ended) break;
        }
        // After a timeout or cancel, a response that lacks only its line end is still accepted.
        if (line.isEmpty()) line = FindJsonLine(output, true);
        stop();
        if (output.trimmed().isEmpty()) {
            response.ErrorCode = "agent_timeout";
            response.ErrorMessage = QString("No response received from KIVO I2C agent before timeout (%1 seconds).")
                                        .arg(timeoutMs / 1000);
            return false;
        }
        if (line.isEmpty()) {
            response.ErrorCode = "agent_output_error";
            response.RawResponse = output;
            response.ErrorMessage = "KIVO I2C agent did not return a JSON response.\r\n" + output.trimmed();
            return false;
        }
        ParseAgentResponse(line, response);
        return response.Ok;
    } catch (const std::exception& e) {
        stop();
        // ParseAgentResponse may already have set Ok to true before throwing over a missing
        // result.
        response.Ok = false;
        response.ErrorCode = "agent_process_error";
        response.ErrorMessage = QString::fromUtf8(e.what());
        return false;
    }
}

}  // namespace uI2CAgent
