#include "boards/BoardCode.h"

#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Paths.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uCodeEditorService.h"
#include "shell/uHostNames.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uProjectOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace BoardCode {
namespace {
constexpr TColor clOrange = 0x14B1FF;
const QByteArray kName = "board.gen.kvo";
const QByteArray kWrittenBy = "// Board.gen.kvo: written by KIVO IDE on every build.";
const QByteArray kImportLine = "import \"Board.gen.kvo\"    // the code of the board (Config > ESP32)";

std::function<QStringList()>& codeFileLister() {
    static std::function<QStringList()> lister;
    return lister;
}

void logLine(const QString& text) { uOutputWin::Log(text, clOrange); }

// A name from device_profiles.json inside a generated "//" line: a line break
// in it would start a line of code.
QByteArray commentSafe(const QString& text) {
    QByteArray b = text.toUtf8();
    for (char& c : b)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return b;
}

QByteArray stripLeading(const QByteArray& line) {
    qsizetype i = 0;
    while (i < line.size() && static_cast<unsigned char>(line[i]) <= 0x20) ++i;
    return line.mid(i);
}

QByteArray trimmed(const QByteArray& b) { return b.trimmed(); }

bool fileImportsBoardGen(const QString& path) {
    QByteArray text;
    return ReadTextFile(path, text) && ImportsBoardGen(text);
}

ICodeEditorService& editor() { return Service<ICodeEditorService>(); }

// The main file as the user sees it: its editor tab when open, else the file.
bool mainFileImportsBoardGen(TProjectNode* main) {
    ICodeEditorService::TTabState tab;
    if (editor().FindTab(main->FullPath, tab)) return ImportsBoardGen(tab.Text);
    return fileImportsBoardGen(main->FullPath);
}

// The node's tab, opened (the editor window with it) when needed.
bool openNodeInEditor(TProjectNode* node, ICodeEditorService::TTabState& tab) {
    editor().OpenNode(node);
    return editor().FindTab(node->FullPath, tab);
}

// Only the bytes that differ are replaced: the caret and the scroll position
// stay with the text around them. Both ends sit on whole UTF-8 characters.
void replaceChangedPart(const QString& path, const QByteArray& before, const QByteArray& after) {
    auto continuation = [](const QByteArray& b, qsizetype i) { return i < b.size() && (uchar(b[i]) & 0xC0) == 0x80; };
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    while (head > 0 && (continuation(before, head) || continuation(after, head))) --head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    while (tail > 0 && (continuation(before, before.size() - tail) || continuation(after, after.size() - tail))) --tail;
    editor().ReplaceText(path, {{head, before.size() - tail}},
                         QString::fromUtf8(after.mid(head, after.size() - tail - head)));
}
}  // namespace

bool SeesBoardGen(const QString& codeFile) {
    return ProjectIsOpen() &&
           QDir::cleanPath(QFileInfo(codeFile).absolutePath()) ==
               QDir::cleanPath(QFileInfo(BoardGenPath(ProjectManager->ProjectFolder)).absolutePath());
}

TProjectNode* MainCodeNode() {
    if (!ProjectIsOpen()) return nullptr;
    TProjectNode* node = ProjectManager->FindNodeById(ProjectManager->MainFileID);
    return node && node->NodeType == pntCode ? node : nullptr;
}

QString BoardCodeFileName(const QString& hwProfileName, const QString& deviceName) {
    QString base = hwProfileName.trimmed();
    if (base.isEmpty()) base = deviceName.trimmed();
    if (base.isEmpty()) return {};
    QByteArray b = base.toUtf8();
    for (char& c : b)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) c = '_';
    if (b[0] >= '0' && b[0] <= '9') b.prepend("B_");
    return QString::fromLatin1(b.left(60)) + ".kvo";
}

QString ProjectBoardCodePath(const QString& projectFolder, const QString& boardFile) {
    return uESP32Paths::JoinPath(projectFolder, "Code/Boards/" + boardFile);
}
QString BoardGenPath(const QString& projectFolder) { return uESP32Paths::JoinPath(projectFolder, "Code/Board.gen.kvo"); }

QString HWProfileBoardCodePath(const QString& profileName) {
    const QString name = profileName.trimmed();
    if (name.isEmpty()) return {};
    // The name comes from a git-tracked project file: never a path of its own.
    if (name.contains('/') || name.contains('\\') || name.contains("..")) {
        uOutputWin::Log("The hardware profile name \"" + name + "\" is not a file name of HWProfiles; it is ignored.",
                        clLogWarning);
        return {};
    }
    return uESP32Paths::HWProfilesFolder() + name + ".kvo";
}

QString BoardCodeBesideProfile(const QString& profileFile) {
    const QFileInfo info(profileFile);
    return uESP32Paths::JoinPath(info.path(), info.completeBaseName() + ".kvo");
}

bool ReadTextFile(const QString& path, QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    text = f.readAll();
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    return true;
}

bool WriteTextFile(const QString& path, const QByteArray& text) {
    try {
        uESP32Paths::EnsureFolder(QFileInfo(path).absolutePath());
        WriteFileAtomically(path, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QByteArray NewBoardCodeText(const QString& deviceName) {
    return "// Board code: " + commentSafe(deviceName) +
           "\r\n//\r\n"
           "// What this board needs before any program runs on it: a power latch, a\r\n"
           "// codec, an amplifier pin... A program that imports \"Board.gen.kvo\" runs\r\n"
           "// this file first of all when it is built for this board. Start the names\r\n"
           "// with \"board\" or \"BOARD_\": they share the names of the program.\r\n\r\n";
}

QByteArray BoardGenText(const QString& projectFolder, const QString& targetId, const QString& boardName,
                        const QString& boardFile) {
    QByteArray import, d;
    if (targetId.trimmed().isEmpty() || targetId.compare("windows", Qt::CaseInsensitive) == 0) {
        d = "The build target is " + QByteArray(uHostNames::HostText) + ": no board code.";
    } else if (boardName.isEmpty()) {
        d = "The build target is not a board of this project: no board code.";
    } else if (!boardFile.isEmpty() && QFileInfo::exists(ProjectBoardCodePath(projectFolder, boardFile))) {
        import = "import \"Boards/" + boardFile.toUtf8() + "\"\r\n\r\n";
        d = "The build target is the board \"" + commentSafe(boardName) + "\": its code is Boards\\" +
            boardFile.toUtf8() + ".";
    } else {
        d = "The board \"" + commentSafe(boardName) + "\" has no board code.";
    }
    return import + kWrittenBy + " Do not edit it:\r\n// " + d + "\r\n";
}

bool IsImportLine(const QByteArray& line) {
    const QByteArray l = stripLeading(line);
    return l.size() > 6 && l.startsWith("import") && (l[6] == '\t' || l[6] == ' ' || l[6] == '"');
}

bool IsBoardGenImportLine(const QByteArray& line) {
    if (!IsImportLine(line)) return false;
    QByteArray code = line;
    if (const qsizetype c = code.indexOf("//"); c >= 0) code.truncate(c);
    return code.toLower().contains("\"" + kName + "\"");
}

QList<QByteArray> SplitLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf('\n', start);
        const qsizetype end = lf < 0 ? text.size() : lf + 1;
        lines << text.mid(start, end - start);
        start = end;
    }
    return lines;
}

bool ImportsBoardGen(const QByteArray& text) {
    if (!text.toLower().contains(kName)) return false;
    for (const QByteArray& line : SplitLines(text))
        if (IsBoardGenImportLine(line)) return true;
    return false;
}

QByteArray LineBreakOf(const QByteArray& text) {
    return (text.contains('\n') && !text.contains("\r\n")) ? QByteArray("\n") : QByteArray("\r\n");
}

bool AddBoardGenImport(const QByteArray& text, QByteArray& result) {
    result = text;
    if (ImportsBoardGen(text)) return false;
    const QByteArray br = LineBreakOf(text);
    QList<QByteArray> lines = SplitLines(text);
    const QByteArray insert = kImportLine + br;
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
        if (IsImportLine(lines[i])) at = i;
    for (qsizetype i = 0; i < lines.size() && at < 0; ++i) {
        const QByteArray t = trimmed(lines[i]);
        if (!t.isEmpty() && !t.startsWith("//")) at = i;
    }
    if (at >= 0) {
        lines.insert(at, insert);
    } else if (!lines.isEmpty()) {
        if (!lines.last().endsWith('\n')) lines.last() += br;
        lines << insert;
    } else {
        lines << insert;
    }
    result = lines.join();
    return true;
}

bool RemoveBoardGenImport(const QByteArray& text, QByteArray& result) {
    result = text;
    if (!ImportsBoardGen(text)) return false;
    QList<QByteArray> lines = SplitLines(text);
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (IsBoardGenImportLine(lines[i])) lines.removeAt(i);
    result = lines.join();
    return true;
}

int EnsureProjectBoardCode(const QString& projectFolder, const QString& boardFile, const QString& profileCodePath) {
    if (boardFile.isEmpty()) return 0;
    const QString target = ProjectBoardCodePath(projectFolder, boardFile);
    if (QFileInfo::exists(target)) return 1;
    if (profileCodePath.isEmpty() || !QFileInfo::exists(profileCodePath)) return 0;
    QByteArray text;
    return ReadTextFile(profileCodePath, text) && WriteTextFile(target, text) ? 2 : 3;
}

bool FindProjectDevice(const QString& targetId, TESP32Device& device) {
    if (!ProjectIsOpen() || targetId.trimmed().isEmpty()) return false;
    const QString file = uESP32Paths::DeviceProfilesFile(ProjectManager->ProjectFolder);
    if (!QFileInfo::exists(file)) return false;
    TESP32DeviceStore store(file);
    store.Load();
    return store.FindDevice(targetId, device);
}

TProjectNode* AddBoardFileToProject(const QString& fullPath, bool intoBoards) {
    const QString name = QFileInfo(fullPath).fileName();
    const QString rel = (intoBoards ? "Code\\Boards\\" : "Code\\") + name;
    if (TProjectNode* node = ProjectManager->FindNodeByRelativePath(rel)) return node;
    try {
        TProjectNode* folder = ProjectManager->FindFolderByName("Code");
        if (!folder) return nullptr;
        if (intoBoards) {
            TProjectNode* boards = ProjectManager->FindFolderByName("Boards", folder);
            if (!boards || boards == folder) boards = ProjectManager->AddFolder("Boards", folder->ID);
            folder = boards;
        }
        return ProjectManager->AddCodeFile(fullPath, folder->ID);
    } catch (const std::exception& e) {
        logLine("Board code: " + name + " is on disk, but was not added to the project: " + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

void SetCodeFileLister(std::function<QStringList()> lister) { codeFileLister() = std::move(lister); }

namespace {
QStringList codeFiles() { return codeFileLister() ? codeFileLister()() : QStringList(); }
}  // namespace

bool AnyFileImportsBoardGen() {
    for (const QString& path : codeFiles()) {
        if (QFileInfo(path).fileName().compare("Board.gen.kvo", Qt::CaseInsensitive) == 0) continue;
        if (fileImportsBoardGen(path)) return true;
    }
    return false;
}

QString FileImportingBoardCode() {
    if (!ProjectIsOpen()) return {};
    TProjectNode* main = MainCodeNode();
    const QString mainName = main ? QFileInfo(main->FullPath).fileName() : QString();
    if (main && mainFileImportsBoardGen(main)) return mainName;
    for (const QString& path : codeFiles()) {
        const QString name = QFileInfo(path).fileName();
        if (name.compare("Board.gen.kvo", Qt::CaseInsensitive) == 0 || name.compare(mainName, Qt::CaseInsensitive) == 0)
            continue;
        if (fileImportsBoardGen(path)) return name;
    }
    return {};
}

void UpdateBoardCode(bool force) {
    if (!ProjectIsOpen()) return;
    const QString folder = ProjectManager->ProjectFolder;
    const QString genPath = BoardGenPath(folder);
    if (force || AnyFileImportsBoardGen()) {
        const QString target = ProjectManager->TargetID;
        QString boardName, boardFile;
        TESP32Device device;
        if (target.compare("windows", Qt::CaseInsensitive) != 0 && FindProjectDevice(target, device)) {
            boardName = device.Name;
            boardFile = BoardCodeFileName(device.SourceHwProfile, device.Name);
            const int copied = EnsureProjectBoardCode(folder, boardFile, HWProfileBoardCodePath(device.SourceHwProfile));
            if (copied == 2)
                logLine("Board code: Code\\Boards\\" + boardFile + " copied from the hardware profile " +
                        device.SourceHwProfile + ".");
            else if (copied == 3)
                logLine("Board code: could not copy the code of the hardware profile " + device.SourceHwProfile + ".");
            if (!boardFile.isEmpty() && QFileInfo::exists(ProjectBoardCodePath(folder, boardFile)))
                AddBoardFileToProject(ProjectBoardCodePath(folder, boardFile), true);
        }
        const QByteArray text = BoardGenText(folder, target, boardName, boardFile);
        QByteArray old;
        const bool same = ReadTextFile(genPath, old) && old == text;
        if (!same && !WriteTextFile(genPath, text)) {
            logLine("Board code: could not write Code\\Board.gen.kvo.");
            return;
        }
        if (TProjectNode* node = AddBoardFileToProject(genPath, false)) {
            ProjectManager->ParseCodeNode(node);
            ProjectManager->UpdateTypeInference(node);
        }
        return;
    }
    QByteArray old;
    if (!ReadTextFile(genPath, old) || !old.contains(kWrittenBy)) return;
    if (TProjectNode* node = ProjectManager->FindNodeByRelativePath("Code\\Board.gen.kvo"))
        ProjectManager->DeleteNode(node->ID, false);
    else
        QFile::remove(genPath);
    logLine("Board code: no file imports Board.gen.kvo any more, removed.");
}

QString BoardCodeLocation(const QString& hwProfileName, const QString& deviceName) {
    const QString file = BoardCodeFileName(hwProfileName, deviceName);
    if (file.isEmpty()) return "none";
    if (ProjectIsOpen() && QFileInfo::exists(ProjectBoardCodePath(ProjectManager->ProjectFolder, file)))
        return "Boards\\" + file;
    const QString inProfile = HWProfileBoardCodePath(hwProfileName);
    if (!inProfile.isEmpty() && QFileInfo::exists(inProfile)) return "in the profile (not in this project yet)";
    return "none for this board";
}

bool SetBoardCodeImport(bool add, QString& message) {
    TProjectNode* main = MainCodeNode();
    if (!main) {
        message = "The project has no main code file.";
        return false;
    }
    if (!QFileInfo::exists(main->FullPath)) {
        message = "The main file is not on disk: " + main->FullPath;
        return false;
    }
    if (add && !SeesBoardGen(main->FullPath)) {
        message = "The main file " + QFileInfo(main->FullPath).fileName() +
                  " is outside the Code folder, where Board.gen.kvo is written, so it cannot import it. Move it "
                  "into Code to use the board code.";
        return false;
    }
    editor().CheckFilesChangedOnDisk();
    ICodeEditorService::TTabState tab;
    if (!openNodeInEditor(main, tab)) {
        message = "Could not open " + QFileInfo(main->FullPath).fileName() + " in the editor.";
        return false;
    }
    if (!ImportsBoardGen(tab.Text)) {
        const QString other = FileImportingBoardCode();
        if (!other.isEmpty()) {
            if (add) return true;
            message = other + " imports \"Board.gen.kvo\": remove that line there.";
            return false;
        }
    }
    QByteArray text;
    const bool changed = add ? AddBoardGenImport(tab.Text, text) : RemoveBoardGenImport(tab.Text, text);
    if (changed) replaceChangedPart(tab.Path, tab.Text, text);
    // Board.gen.kvo first: the analysis then finds the file the new line imports.
    if (add) UpdateBoardCode(true);
    if (changed) editor().RefreshCodeAnalysis();
    return true;
}

bool OpenBoardCode(const QString& hwProfileName, const QString& deviceName, QString& message) {
    if (!ProjectIsOpen()) {
        message = "There is no project open.";
        return false;
    }
    const QString boardFile = BoardCodeFileName(hwProfileName, deviceName);
    if (boardFile.isEmpty()) {
        message = "Give the device a name first.";
        return false;
    }
    const QString path = ProjectBoardCodePath(ProjectManager->ProjectFolder, boardFile);
    const int copied = EnsureProjectBoardCode(ProjectManager->ProjectFolder, boardFile, HWProfileBoardCodePath(hwProfileName));
    if (copied == 0 && !WriteTextFile(path, NewBoardCodeText(deviceName))) {
        message = "Could not create " + path;
        return false;
    }
    if (copied == 3) {
        message = "Could not copy the code of the hardware profile to " + path;
        return false;
    }
    TProjectNode* node = AddBoardFileToProject(path, true);
    if (!node) {
        message = "The file is in Code\\Boards, but could not be added to the project.";
        return false;
    }
    ICodeEditorService::TTabState tab;
    if (!openNodeInEditor(node, tab)) {
        message = "Could not open " + boardFile + " in the editor.";
        return false;
    }
    return true;
}

bool SaveBoardCodeToProfile(const QString& projectFolder, const QString& boardFile, const QString& sourceFile,
                            const QString& hwProfileFile) {
    const QString target = BoardCodeBesideProfile(hwProfileFile);
    QString source;
    if (!boardFile.isEmpty() && QFileInfo::exists(ProjectBoardCodePath(projectFolder, boardFile)))
        source = ProjectBoardCodePath(projectFolder, boardFile);
    else if (!sourceFile.isEmpty() && QFileInfo::exists(sourceFile))
        source = sourceFile;
    if (source.isEmpty()) return !QFileInfo::exists(target) || QFile::remove(target);
    if (QFileInfo(source).absoluteFilePath().compare(QFileInfo(target).absoluteFilePath(), Qt::CaseInsensitive) == 0)
        return true;
    QByteArray text;
    return ReadTextFile(source, text) && WriteTextFile(target, text);
}
}  // namespace BoardCode
