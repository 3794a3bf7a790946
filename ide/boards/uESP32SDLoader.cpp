// The SD Loader: a small program of the IDE's own that the board keeps in its
// flash while its application lives on the SD card. Preparing it compiles it
// into the project's Build/SDLoader and gives it the board's saved settings.
#include "boards/uESP32Board.h"
#include "boards/uESP32ChipInfo.h"
#include "boards/uESP32Paths.h"

#include "shell/IdeServices.h"
#include "shell/JsonReader.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace uESP32ChipInfo;

namespace {
// The compiler is small and quick; past this it is taken as stuck.
constexpr int kCompileGiveUpMs = 120000;
// Counted in characters from the end of the output: of 4000, the first 2500 are dropped and the
// last 1500 are shown.
constexpr qsizetype kCompilerOutputShown = 1500;

void fail(const QString& text) { uOutputWin::Log(text, clBoardRed); }

// The saved settings, not the window's, decide: they are what the board gets.
bool savedSettingsUseTheCard(const QString& bootCfg) {
    // An unreadable file and broken JSON each log their own reason here; the caller then adds its
    // general message, so two lines appear in the log.
    QString reason;
    const std::optional<QByteArray> bytes = JsonReader::TryReadFile(bootCfg, JsonReader::Settings, &reason);
    if (!bytes) {
        fail("SD Loader: the boot.cfg of the board could not be read: " + reason);
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        fail("SD Loader: the boot.cfg of the board could not be read: " + error.errorString());
        return false;
    }
    // A missing "sdcard", or one that is not an object, becomes an empty object, and the defaults
    // below then answer false.
    const QJsonObject sd = document.object().value("sdcard").toObject();
    // The JSON types count as well as the values: {"enable": true, "drive_master": 1, "cs": 5}
    // passes, while "enable": 1 or "cs": "5" falls back to its default and fails. A cs of 0 counts
    // as no pin set.
    return document.isObject() && sd.value("enable").toBool(false) && sd.value("drive_master").toInt(0) == 1 &&
           sd.value("cs").toInt(0) != 0;
}

// Links inside are deleted as links (QDir does not follow them either).
bool emptyFolder(const QString& path) {
    QDir dir(path);
    bool ok = true;
    // Hidden and System bring in dot files and broken links too. The delete stands before "&& ok",
    // so one entry that cannot be deleted does not keep the rest from being tried.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        ok = (entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                  : QFile::remove(entry.filePath())) && ok;
    return ok;
}

// QFile::copy refuses to overwrite, hence the removal first. Its result is not needed: a missing
// target is normal, and one that cannot be removed makes the copy fail.
bool copyReplacing(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}
}  // namespace

// Settings, source and compiler are checked before anything on disk is changed, so a refusal there
// leaves the previous build as it was. flashFolder is empty after each return of false.
bool TBoardTools::PrepareSDLoader(QString& flashFolder) {
    flashFolder.clear();
    const QString project = ProjectManager ? ProjectManager->ProjectFolder : QString();
    const QString bootCfg = uESP32Paths::BootCfgFile(project);
    if (!savedSettingsUseTheCard(bootCfg)) {
        fail("SD Loader: the saved settings of the board do not have the SD card enabled with Primary set to Yes "
             "and its CS pin. Nothing was written to the board.");
        return false;
    }
    const QString source = uESP32Paths::JoinPath(uESP32Paths::SDLoaderSourceFolder(), "SDLoader.kvo");
    if (!QFileInfo(source).isFile()) {
        fail("SD Loader: KIVO IDE does not have its source (" + source + " is missing). Nothing was written to the board.");
        return false;
    }
    const QString compiler = ProjectManager ? ProjectManager->PathCompiler : QString();
    if (compiler.isEmpty() || !QFileInfo(compiler).isFile()) {
        fail("SD Loader: KIVO IDE cannot find its compiler (" + compiler + "). Nothing was written to the board.");
        return false;
    }
    const QString work = uESP32Paths::SDLoaderBuildFolder(project);
    const QString sourceFolder = uESP32Paths::JoinPath(work, "Source");
    const QString flash = uESP32Paths::JoinPath(work, "Flash");
    // Links are removed, never followed: a Build/SDLoader that points
    // elsewhere must not empty what it points to.
    const QFileInfo workInfo(work);
    // Three cases: a link is itself deleted, a real folder is emptied but kept, and a path that
    // does not exist needs nothing. A plain file of that name gets past this test and makes mkpath
    // fail below.
    if (workInfo.isSymLink() ? !QFile::remove(work) : workInfo.isDir() && !emptyFolder(work)) {
        fail("SD Loader: the old files in " + work + " could not be deleted. Nothing was written to the board.");
        return false;
    }
    if (!QDir().mkpath(sourceFolder) || !QDir().mkpath(flash)) {
        fail("SD Loader: could not make the folder " + work + ". Nothing was written to the board.");
        return false;
    }
    const QString copiedSource = uESP32Paths::JoinPath(sourceFolder, "SDLoader.kvo");
    if (!copyReplacing(source, copiedSource)) {
        fail("SD Loader: could not copy its source to " + sourceFolder + ".");
        return false;
    }
    uOutputWin::Log("SD Loader: compiling it with the compiler of KIVO IDE...", clBoardSilver);
    const QString program = uESP32Paths::JoinPath(flash, "SDLoader.kxr");
    QProcess process;
    process.setWorkingDirectory(sourceFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The arguments go to the compiler as a list, without a shell, so paths with spaces need no
    // quotes.
    process.start(compiler, {"-i", copiedSource, "-o", program, "-r", sourceFolder});
    // Stays -1 when the compiler does not start, runs out of time or crashes, and the message
    // below then shows -1.
    int exitCode = -1;
    if (process.waitForStarted() && process.waitForFinished(kCompileGiveUpMs) &&
        process.exitStatus() == QProcess::NormalExit)
        exitCode = process.exitCode();
    // After the time limit the compiler is still running; waiting after the kill makes sure it has
    // ended before its output is read and the function returns.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    // Exit code 0 alone is not enough, the program must exist too. As the work folder was emptied
    // above, a file found here comes from this run.
    if (exitCode != 0 || !QFileInfo(program).isFile()) {
        fail("SD Loader: it does not compile (exit code " + QString::number(exitCode) +
             "). Nothing was written to the board.");
        uOutputWin::Log(output.size() > kCompilerOutputShown ? output.right(kCompilerOutputShown) : output,
                        clBoardSilver);
        return false;
    }
    QFile::remove(uESP32Paths::JoinPath(flash, "SDLoader.kxd"));
    if (!copyReplacing(bootCfg, uESP32Paths::JoinPath(flash, "boot.cfg"))) {
        fail("SD Loader: could not copy boot.cfg to " + flash + ".");
        return false;
    }
    // The board's boot.cfg holds its passwords: the copy stays the owner's.
    QFile::setPermissions(uESP32Paths::JoinPath(flash, "boot.cfg"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString appCfg = uESP32Paths::JoinPath(flash, "app.cfg");
    WriteJsonFile(nlohmann::ordered_json{{"app", "SDLoader"}}, appCfg, "SD Loader: application to start written to: ");
    uOutputWin::Log(QString("SD Loader: ready in %1 (SDLoader.kxr, %2 bytes; boot.cfg; app.cfg).")
                        .arg(flash)
                        .arg(QFileInfo(program).size()),
                    clBoardSilver);
    // Set only after the last step that can return false, so a caller never gets the path of a
    // folder given up halfway.
    flashFolder = flash;
    return true;
}
