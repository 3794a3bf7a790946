// Connecting Codex writes only its own section of config.toml, byte for byte
// around it, with a backup and the file's mode kept.
#include "ai/uMcpClientSetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace uMcpClientSetup;

// Connects the clients against temporary folders and compares the files, messages and connection
// states that result. The fixture supplies an IDE folder with a bridge file in it and a separate
// CODEX_HOME; both settings hold for the whole process, so they are cleared after each test.
// Further tests check the quoting and line splitting that the configuration code builds on, and a
// folder name that needs escaping. The last test looks at the real build folder: its extension
// must start the bridge of the same build.
class CodexSetup : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ide.isValid() && codex.isValid());
        QDir().mkpath(ide.path() + "/Mcp");
        // Any file will do as the bridge here: these tests compare its path and never run it.
        put(ide.path() + "/Mcp/kivo-mcp", "bridge");
        SetIdeFolder(ide.path());
        qputenv("CODEX_HOME", (codex.path() + "/").toUtf8());
        bridge = ide.path() + "/Mcp/kivo-mcp";
    }
    void TearDown() override {
        SetIdeFolder({});
        qunsetenv("CODEX_HOME");
    }
    static void put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray get(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // The exact bytes expected for the section. The line end is a parameter because the section
    // follows the line ends of the file it is added to.
    QByteArray section(const QString& eol = "\n") const {
        return ("[mcp_servers.kivo_ide]" + eol + "command = '" + bridge + "'" + eol + "args = []" + eol +
                "tool_timeout_sec = 900" + eol + "tool_input_schema_max_bytes = 8000" + eol)
            .toUtf8();
    }
    QString config() const { return codex.path() + "/config.toml"; }
    QString backup() const { return config() + ".before-kivo-ide"; }
    QTemporaryDir ide, codex;
    QString bridge;
};

TEST_F(CodexSetup, ConfigurationCases) {
    EXPECT_EQ(CodexConfigFile(), config());  // the trailing slash is dropped
    const QByteArray s = section(), crlf = section("\r\n");
    // An empty "after" means the file must stay as it was. In the CR LF case the last line first
    // gets its missing end, then come a blank line and the section. "already there" is indented
    // and has trailing spaces, yet counts as equal, so there is neither a write nor a backup. The
    // section ends at the next table header, even that of its own sub-table, which is kept.
    struct Case {
        const char* name;
        QByteArray before;  // "<none>": no file
        QByteArray after;
        bool backedUp;
        QString firstLine;
    } cases[] = {
        {"no file", "<none>", s, false, "Codex is now connected to KIVO IDE."},
        {"CR LF, no final end", "model = \"x\"\r\nkey = 1", "model = \"x\"\r\nkey = 1\r\n\r\n" + crlf, true,
         "Codex is now connected to KIVO IDE."},
        {"already there", "a = 1\n\n  " + s.left(s.size() - 1).replace("\n", "\n  ") + "  \n", "", false,
         "Codex was already connected to this KIVO IDE. Nothing was changed."},
        // The comment before the next table is inside the section, and goes with it.
        {"extra key and other copy", "[mcp_servers.kivo_ide]\ncommand = '/old/kivo-mcp'\nextra = 1\n\n# note\n[other]\nx = 1\n",
         s + "[other]\nx = 1\n", true, "The connection of Codex to KIVO IDE has been updated."},
        {"sub-table ends it", "[mcp_servers.kivo_ide]\ncommand = 'x'\n[mcp_servers.kivo_ide.env]\nA = 1",
         s + "[mcp_servers.kivo_ide.env]\nA = 1", true, "The connection of Codex to KIVO IDE has been updated."},
    };
    for (const auto& c : cases) {
        // Both files go first, so that a backup from the previous case cannot pass for one made by
        // this case.
        QFile::remove(config());
        QFile::remove(backup());
        if (c.before != "<none>") put(config(), c.before);
        QString message;
        EXPECT_TRUE(ConnectCodex(message)) << c.name;
        // The lines of the message end in CR LF; only the first differs by outcome in a way the
        // table lists.
        EXPECT_EQ(message.split("\r\n")[0], c.firstLine) << c.name;
        EXPECT_EQ(get(config()), c.after.isEmpty() ? c.before : c.after) << c.name;
        EXPECT_EQ(get(backup()), c.backedUp ? c.before : QByteArray("<none>")) << c.name;
        EXPECT_EQ(message.contains("A copy of the previous configuration of Codex was saved as config.toml.before-kivo-ide"),
                  c.backedUp)
            << c.name;
    }
    // No helper file may stay beside the configuration. The names sought begin with a dot, so
    // entryList needs the Hidden filter to report them.
    EXPECT_TRUE(QDir(codex.path()).entryList({".config.toml*"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(CodexSetup, StatesModeAndFailures) {
    QString other;
    // The codes seen in this test: 0 when the folder is missing, 2 when there is no configuration
    // file, 3 when another copy's bridge is set, with its path returned, and 4 when it is this
    // copy's.
    EXPECT_EQ(CodexConnectionState(other), 2);
    put(config(), "[mcp_servers.kivo_ide]\ncommand = \"" + bridge.toUpper().toUtf8() + "\"\n");
    // Another letter case of this copy's bridge counts as this copy.
    EXPECT_EQ(CodexConnectionState(other), 4);
    put(config(), "[mcp_servers.kivo_ide]\ncommand = '/elsewhere/kivo-mcp'\n");
    EXPECT_EQ(CodexConnectionState(other), 3);
    EXPECT_EQ(other, "/elsewhere/kivo-mcp");

    // A private file stays private, and so does its backup.
    ASSERT_TRUE(QFile::setPermissions(config(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QString message;
    ASSERT_TRUE(ConnectCodex(message));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(config()).constData(), &st), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions: read and write
    // for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(QFile::encodeName(backup()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(CodexConnectionState(other), 4);

    // A folder that cannot be written leaves the file as it was.
    put(config(), "keep = 1\n");
    // Without write permission on the folder the file can still be read, but no new file can be
    // created. Saving the backup is the step that fails, and the configuration has not been
    // touched by then.
    ASSERT_TRUE(QFile::setPermissions(codex.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Root is not bound by permission bits, so for root the same call is expected to succeed.
    const bool root = geteuid() == 0;
    EXPECT_EQ(ConnectCodex(message), root);
    if (!root) {
        EXPECT_TRUE(message.startsWith("A copy of the configuration file of Codex could not be saved (")) << message.toStdString();
        EXPECT_EQ(get(config()), "keep = 1\n");
    }
    // Write permission comes back so that the temporary folder can be emptied and removed at the
    // end.
    QFile::setPermissions(codex.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    qputenv("CODEX_HOME", (codex.path() + "/missing").toUtf8());
    EXPECT_EQ(CodexConnectionState(other), 0);
    EXPECT_FALSE(ConnectCodex(message));
    EXPECT_EQ(message, "Codex was not found on this computer (there is no folder " + codex.path() +
                           "/missing). Install Codex, open it once, and try again.");
}

TEST(CodexToml, StringsAndLines) {
    struct Case {
        QString path, toml;
    } cases[] = {
        {"/opt/kivo/Mcp/kivo-mcp", "'/opt/kivo/Mcp/kivo-mcp'"},
        {"/home/o'neil/Mcp/kivo-mcp", "\"/home/o'neil/Mcp/kivo-mcp\""},
        {"C:\\it's\\\"q\"", "\"C:\\\\it's\\\\\\\"q\\\"\""},
        {"/tmp/a\nb/kivo-mcp", "\"/tmp/a\\u000Ab/kivo-mcp\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TomlString(c.path), c.toml);
        EXPECT_EQ(TomlStringValue(c.toml), c.path);
    }
    // Text without quotes, or with a lone quote, is no string and gives an empty result.
    EXPECT_EQ(TomlStringValue("bare"), "");
    EXPECT_EQ(TomlStringValue("'"), "");
    QString eol;
    bool ends = false;
    // The final line end is reported through the flag and not as an extra empty line, so two ended
    // lines give two entries.
    EXPECT_EQ(SplitLines("a\r\nb\r\n", eol, ends), (QStringList{"a", "b"}));
    EXPECT_EQ(eol, "\r\n");
    EXPECT_TRUE(ends);
    EXPECT_TRUE(SplitLines("", eol, ends).isEmpty());
}

TEST(CodexToml, AnIdeFolderWithALineFeedGivesValidToml) {
    QTemporaryDir base, codex;
    const QString ide = base.path() + "/odd\nfolder";
    ASSERT_TRUE(QDir().mkpath(ide + "/Mcp"));
    QFile bridge(ide + "/Mcp/kivo-mcp");
    ASSERT_TRUE(bridge.open(QIODevice::WriteOnly));
    bridge.close();
    SetIdeFolder(ide);
    qputenv("CODEX_HOME", codex.path().toUtf8());
    QString message;
    ASSERT_TRUE(ConnectCodex(message));
    QFile config(codex.path() + "/config.toml");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    // The file is new, so it holds just the five lines of the section: the header, the command,
    // the arguments and the two limits.
    EXPECT_EQ(text.count('\n'), 5);  // the path's line feed is escaped, not raw
    EXPECT_TRUE(text.contains("command = \"" + base.path().toUtf8() + "/odd\\u000Afolder/Mcp/kivo-mcp\"\n"));
    QString other;
    // State 4 shows the way back too: the escaped path is decoded and matches the folder with the
    // line feed.
    EXPECT_EQ(CodexConnectionState(other), 4);
    SetIdeFolder({});
    qunsetenv("CODEX_HOME");
}

}  // namespace

#include <QProcess>
#include <nlohmann/json.hpp>

namespace {

// Checks what the build produced, so it needs the bridge and the extension to be in the build
// folder already.
TEST(ClaudeSetup, TheBuildShipsTheBridgeAndAnExtensionThatStartsIt) {
    uMcpClientSetup::SetIdeFolder(KIVO_IDE_BUILD_FOLDER);
    const QString extension = uMcpClientSetup::ExtensionFile();
    const QString bridge = uMcpClientSetup::BridgeProgram();
    ASSERT_FALSE(extension.isEmpty());
    ASSERT_FALSE(bridge.isEmpty());
    QProcess unzip;
    // With -p unzip writes the manifest to its standard output, so nothing is unpacked onto the
    // disk.
    unzip.start("unzip", {"-p", extension, "manifest.json"});
    if (!unzip.waitForStarted()) GTEST_SKIP() << "unzip is not installed";
    ASSERT_TRUE(unzip.waitForFinished());
    // Exceptions are off, so a missing or broken manifest gives a discarded value, which the
    // is_object check turns into a failure.
    const auto manifest = nlohmann::json::parse(unzip.readAllStandardOutput().toStdString(), nullptr, false);
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(QString::fromStdString(manifest["server"]["mcp_config"]["command"].get<std::string>()), bridge);
    EXPECT_EQ(manifest["server"]["mcp_config"]["args"], nlohmann::json::array());

    // No claude-desktop program and no handler of the type: found nowhere.
    const QByteArray path = qgetenv("PATH");
    // With no usable folder in PATH, programs installed on the machine cannot change the result.
    // unzip has finished by now, and the old value is put back below.
    qputenv("PATH", "/nonexistent");
    QString program, message;
    EXPECT_EQ(uMcpClientSetup::FindClaudeDesktop(program), 1);
    EXPECT_FALSE(uMcpClientSetup::ConnectClaudeDesktop(message));
    // When no program is found, the message still ends with the extension's path, so that the user
    // can install it by hand.
    EXPECT_TRUE(message.endsWith("install this file there:\r\n" + extension)) << message.toStdString();
    qputenv("PATH", path);
    uMcpClientSetup::SetIdeFolder({});
}

}  // namespace
