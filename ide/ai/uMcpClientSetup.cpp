/*
 * Connects two AI clients to the IDE: it hands the shipped extension file to Claude Desktop and
 * writes a section naming the bridge program into the config.toml of Codex. The state functions
 * tell how far a client is set up and change nothing. ConnectCodex splits the file into lines,
 * replaces or appends its section, and writes backup and result through WriteReplacing. TomlString
 * and TomlStringValue belong together: if one could not read what the other writes, the state
 * check would take the IDE's own command for a foreign one.
 */
#include "ai/uMcpClientSetup.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

namespace uMcpClientSetup {

namespace {

QString ideFolder;

// A file present in both folders is taken from Mcp; the result is empty when neither has it.
QString Shipped(const QString& name) {
    const QString folder = IdeFolder();
    for (const QString& path : {folder + "Mcp/" + name, folder + "Mcp/bin/" + name})
        if (QFileInfo(path).isFile()) return path;
    return {};
}

// ConnectCodex compares these lines with the section in the file, so changing one here makes
// existing configurations count as outdated and be rewritten.
QStringList SectionLines(const QString& bridge) {
    return {"[mcp_servers.kivo_ide]", "command = " + TomlString(bridge), "args = []", "tool_timeout_sec = 900",
            "tool_input_schema_max_bytes = 8000"};
}

// The section's first and last line; false when there is none.
bool FindSection(const QStringList& lines, int& first, int& last) {
    first = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == "[mcp_servers.kivo_ide]") {
            first = i;
            break;
        }
    if (first < 0) return false;
    last = first;
    // The section ends before the next line that starts with [, less trailing blank lines: a
    // header at 3, keys at 4 to 7, a blank at 8 and another header at 9 give first 3 and last 7.
    for (int i = first + 1; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        if (t.startsWith('[')) break;
        if (!t.isEmpty()) last = i;
    }
    return true;
}

QString SectionCommand(const QStringList& lines, int first, int last) {
    for (int i = first + 1; i <= last; ++i) {
        const QString t = lines[i].trimmed();
        if (!t.startsWith("command")) continue;
        const qsizetype eq = t.indexOf('=');
        // The name before the equals sign must match in full, so a key that merely begins with
        // command is passed over.
        if (eq < 0 || t.left(eq).trimmed() != "command") continue;
        return TomlStringValue(t.mid(eq + 1));
    }
    return {};
}

// Compares the text of the paths, ignoring case and slash style; links are not resolved.
bool SameFile(QString a, QString b) {
    a.replace('\\', '/');
    b.replace('\\', '/');
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Written beside the target with the given mode, then moved over it.
bool WriteReplacing(const QString& path, const QByteArray& bytes, QFileDevice::Permissions mode) {
    // Lies in the target's folder, so the rename stays on one file system and replaces the old
    // file in one step.
    QTemporaryFile temp(QFileInfo(path).absolutePath() + "/." + QFileInfo(path).fileName() + ".XXXXXX");
    if (!temp.open()) return false;
    // The mode is set before the contents go in, and flush is checked because a full disk may show
    // only there.
    if (!temp.setPermissions(mode) || temp.write(bytes) != bytes.size() || !temp.flush()) return false;
    temp.close();
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    // After a failure before this point QTemporaryFile deletes its file; now that file has become
    // the target.
    temp.setAutoRemove(false);
    return true;
}

}  // namespace

QString IdeFolder() {
    QString folder = ideFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ideFolder;
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}
void SetIdeFolder(const QString& folder) { ideFolder = folder; }

QString ExtensionFile() { return Shipped("kivo-ide.mcpb"); }
QString BridgeProgram() { return Shipped("kivo-mcp"); }

// Gives 0 when the extension file is missing, 1 when no client is found, 2 with the program's path
// when it is on the PATH, and 3 when there is just a default application for the file type.
int FindClaudeDesktop(QString& program) {
    program.clear();
    if (ExtensionFile().isEmpty()) return 0;
    program = QStandardPaths::findExecutable("claude-desktop");
    if (!program.isEmpty()) return 2;
    // The desktop's default application for the extension's type.
    QProcess query;
    query.start("xdg-mime", {"query", "default", "application/x-mcpb"});
    // The query can succeed and print nothing, so the output is tested too. A query that cannot
    // start or takes over 3 seconds counts as no application.
    if (query.waitForFinished(3000) && query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty()) {
        program = "xdg-open";
        return 3;
    }
    return 1;
}

bool ConnectClaudeDesktop(QString& message, const QString& extension) {
    QString program;
    const int state = FindClaudeDesktop(program);
    QString file = ExtensionFile();
    if (!extension.isEmpty() && state != 0) file = extension;
    if (state == 0) {
        message = "The extension of KIVO IDE for Claude Desktop (kivo-ide.mcpb) is not in " + IdeFolder() +
                  "Mcp. Install KIVO IDE again.";
        return false;
    }
    if (state == 1) {
        message = "Claude Desktop was not found on this computer. Install it and try again.\r\n\r\nIf it is installed, "
                  "open its Settings > Extensions and install this file there:\r\n" +
                  file;
        return false;
    }
    // In state 3 the desktop picks the program. True means that something was started, not that
    // the extension is installed.
    const bool started = state == 2 ? QProcess::startDetached(program, {file})
                                    : QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    if (!started) {
        message = "Claude Desktop could not be started.\r\n\r\nOpen its Settings > Extensions and install this file "
                  "there:\r\n" +
                  file;
        return false;
    }
    message = "Claude Desktop is showing the extension of KIVO IDE: press Install there, and then start a new chat in "
              "Claude to use it.\r\n\r\nAfter you update KIVO IDE, press this button again: Claude Desktop keeps its own "
              "copy of the extension.";
    return true;
}

// CODEX_HOME wins over HOME. With neither set the result is empty, which the state check and
// ConnectCodex take as not installed. A lone / keeps its slash.
QString CodexFolder() {
    QString folder = qEnvironmentVariable("CODEX_HOME");
    if (folder.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty()) return {};
        folder = home + "/.codex";
    }
    while (folder.size() > 1 && (folder.endsWith('/') || folder.endsWith('\\'))) folder.chop(1);
    return folder;
}

QString CodexConfigFile() {
    const QString folder = CodexFolder();
    return folder.isEmpty() ? QString() : folder + "/config.toml";
}

QString TomlString(const QString& text) {
    bool control = false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) control = true;
    // A literal TOML string has no escapes, so backslashes stay as they are, but it cannot hold a
    // single quote.
    if (!text.contains('\'') && !control) return "'" + text + "'";
    // A basic string: control characters escaped, or the whole file would be invalid.
    QString out = "\"";
    for (QChar c : text) {
        if (c == '"' || c == '\\')
            out += QString('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += "\\u" + QString::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
        else
            out += c;
    }
    return out + "\"";
}

QString TomlStringValue(const QString& value) {
    const QString t = value.trimmed();
    if (t.size() < 2) return {};
    if (t.startsWith('\'') && t.endsWith('\'')) return t.mid(1, t.size() - 2);
    if (t.startsWith('"') && t.endsWith('"')) {
        QString out;
        const QString inner = t.mid(1, t.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size()) {
                ++i;
                // The escape that TomlString writes for a control character.
                bool ok = false;
                const ushort code = inner.mid(i + 1, 4).toUShort(&ok, 16);
                if (inner[i] == 'u' && ok && i + 4 < inner.size()) {
                    out += QChar(code);
                    i += 4;
                    continue;
                }
            }
            out += inner[i];
        }
        return out;
    }
    return {};
}

// One CRLF makes CRLF the line end of the whole text. The final line end is cut before splitting,
// so "a\nb\n" gives a and b with the flag set and no empty third line. Empty text gives no lines.
QStringList SplitLines(const QString& text, QString& lineEnd, bool& endsWithLineEnd) {
    lineEnd = text.contains("\r\n") ? "\r\n" : "\n";
    QString t = text;
    t.replace("\r\n", "\n");
    endsWithLineEnd = t.endsWith('\n');
    if (endsWithLineEnd) t.chop(1);
    if (text.isEmpty()) return {};
    return t.split('\n');
}

// 0: no Codex folder; 1: no bridge program; 2: no readable file or no section; 3: another command,
// put in otherCommand; 4: connected. Just the command is compared, so ConnectCodex may still
// rewrite a section in state 4, for example one with a different timeout.
int CodexConnectionState(QString& otherCommand) {
    otherCommand.clear();
    const QString folder = CodexFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return 0;
    const QString bridge = BridgeProgram();
    if (bridge.isEmpty()) return 1;
    QFile file(CodexConfigFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return 2;
    QString lineEnd;
    bool ends = false;
    const QStringList lines = SplitLines(QString::fromUtf8(file.readAll()), lineEnd, ends);
    int first = 0, last = 0;
    if (!FindSection(lines, first, last)) return 2;
    const QString command = SectionCommand(lines, first, last);
    if (SameFile(command, bridge)) return 4;
    otherCommand = command;
    return 3;
}

bool ConnectCodex(QString& message) {
    const QString folder = CodexFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        message = "Codex was not found on this computer (there is no folder " + folder +
                  "). Install Codex, open it once, and try again.";
        return false;
    }
    const QString bridge = BridgeProgram();
    if (bridge.isEmpty()) {
        message = "The connection program of KIVO IDE (kivo-mcp) is not in " + IdeFolder() + "Mcp. Install KIVO IDE again.";
        return false;
    }
    const QString path = CodexConfigFile();
    QFile file(path);
    const bool existed = file.exists();
    QByteArray old;
    // For a new file, access for its owner alone; an existing file passes its own mode on to the
    // backup and the result.
    QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (existed) {
        if (!file.open(QIODevice::ReadOnly)) {
            message = "The configuration file of Codex could not be read: " + path;
            return false;
        }
        old = file.readAll();
        file.close();
        mode = file.permissions();
    }
    QString lineEnd;
    bool endsWithLineEnd = false;
    QStringList lines = SplitLines(QString::fromUtf8(old), lineEnd, endsWithLineEnd);
    const QStringList section = SectionLines(bridge);
    int first = 0, last = 0;
    const bool found = FindSection(lines, first, last);
    if (found) {
        bool same = last - first + 1 == section.size();
        for (int i = 0; same && i < section.size(); ++i) same = lines[first + i].trimmed() == section[i];
        if (same) {
            message = "Codex was already connected to this KIVO IDE. Nothing was changed.";
            return true;
        }
        // The section is replaced where it stands: keys added to it by hand go away, the lines
        // around it keep their order. erase excludes its end, hence the + 1.
        lines.erase(lines.begin() + first, lines.begin() + last + 1);
        for (int i = 0; i < section.size(); ++i) lines.insert(first + i, section[i]);
    } else {
        // A blank line sets the new section apart, unless the file is empty or already ends in
        // one.
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty()) lines << "";
        lines << section;
        endsWithLineEnd = true;
    }
    QString text;
    for (int i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || endsWithLineEnd) text += lineEnd;
    }
    const QString backup = path + ".before-kivo-ide";
    // The backup holds the bytes as read and is written before the configuration is touched. The
    // next update overwrites it, so it shows the state before the latest change.
    if (existed && !WriteReplacing(backup, old, mode)) {
        message = "A copy of the configuration file of Codex could not be saved (" + backup + "). Nothing was changed.";
        return false;
    }
    if (!WriteReplacing(path, text.toUtf8(), mode)) {
        message = "The configuration file of Codex could not be written: " + path;
        return false;
    }
    message = QString(found ? "The connection of Codex to KIVO IDE has been updated." : "Codex is now connected to KIVO IDE.") +
              "\r\n\r\nStart a new chat in Codex to use it. The first time Codex changes something in KIVO IDE, it asks you "
              "for permission in its own window.";
    if (existed)
        message += "\r\n\r\nA copy of the previous configuration of Codex was saved as " + QFileInfo(backup).fileName() +
                   ", next to it.";
    return true;
}

}  // namespace uMcpClientSetup
