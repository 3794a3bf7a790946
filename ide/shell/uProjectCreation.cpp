/*
 * Creates projects on disk, either fresh from templates or as a copy of an example, and opens them
 * in the shared project manager. For a fresh one, the folder is validated, CreateProject writes
 * folders and source files, and only then is the manager filled and the .kpr file saved; Git, the
 * listeners and the recent list follow. CreateProjectQuietly wraps the same path with the optional
 * parts switched off. TMadeByCreation records the state of the disk beforehand so that a failed
 * creation can be taken back. CreateFromExample copies, renames and edits an existing project and
 * then loads it.
 */
#include "shell/uProjectCreation.h"

#include "shell/uAtomicWrite.h"
#include "shell/uGitProcess.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectGitService.h"

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"
#include "shell/uSettingsManagerIDE.h"
#include "shell/JsonReader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <unistd.h>

namespace uProjectCreation {

// The environment wins over the system's user database; the result is empty when neither knows a
// name.
QString DefaultAuthor() {
    for (const char* name : {"USERNAME", "USER"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return value;
    }
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Every line, the last one too, ends in CRLF. Callers catch EIdeError around this call to handle a
// failed write.
void WriteTextLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    WriteFileAtomically(path, bytes);
}

// Returns git's own exit code, or -1 when the folder or git is missing, or git didn't start or
// crashed. On the early -1 exits out and err keep their old content, so look at the code first.
int RunGit(const QString& folder, const QStringList& arguments, QByteArray* out, QByteArray* err) {
    if (!QFileInfo(folder).isDir()) return -1;
    const QString program = uGitProcess::GitExecutable();
    if (program.isEmpty()) return -1;
    QProcess git;
    uGitProcess::PrepareGitProcess(git, folder);
    // A git that asks for input reads end of file at once instead of waiting for an answer nobody
    // can give.
    git.setStandardInputFile(QProcess::nullDevice());
    git.start(program, arguments);
    // The -1 means no time limit: the calling thread is blocked until git ends.
    if (!git.waitForStarted() || !git.waitForFinished(-1)) return -1;
    if (out) *out = git.readAllStandardOutput();
    if (err) *err = git.readAllStandardError();
    return git.exitStatus() == QProcess::NormalExit ? git.exitCode() : -1;
}

QStringList GitignoreLines(const QStringList& templateLines) {
    QStringList lines = templateLines;
    if (lines.isEmpty())
        lines << "# KIVO compiler-generated files" << "*.compiled" << "*.o" << "*.or" << "*.ppu" << "*.rst" << "*.a" << ""
              << "# KIVO backup files" << "*.bak" << "*~" << "" << "# KIVO local files (user-specific)" << "*.lps" << ""
              << "# Build directory" << "Build/";
    // The project's device settings hold the MQTT password: never committed.
    QStringList missing;
    // Looks for the exact line, so a wider pattern doesn't count. The built-in list already has
    // "Build/", yet both entries are still appended to it.
    for (const char* secret : {"Config/windows.cfg", "Build/Flash/boot.cfg"})
        if (!lines.contains(secret)) missing << secret;
    if (!missing.isEmpty()) lines << "" << "# Device settings with passwords" << missing;
    return lines;
}

bool GitInitRepository(const QString& folder) { return RunGit(folder, {"init"}) == 0; }

// Stages everything, so .gitignore has to be in the folder before this runs.
bool GitCreateInitialCommit(const QString& folder, const QString& message, const QString& author) {
    if (RunGit(folder, {"add", "-A"}) != 0) {
        uOutputWin::Log("Error preparing the files for the first commit.", clLogError);
        return false;
    }
    // Holds -c options that apply to this one commit; the user's git configuration isn't changed.
    QStringList identity;
    QByteArray value;
    // git config exits with an error when the key isn't set, so a missing and a blank name both
    // lead to the fallback: the author, or a fixed name if that is blank too.
    if (RunGit(folder, {"config", "user.name"}, &value) != 0 || value.trimmed().isEmpty())
        identity << "-c" << "user.name=" + (author.trimmed().isEmpty() ? QStringLiteral("KIVO IDE") : author.trimmed());
    if (RunGit(folder, {"config", "user.email"}, &value) != 0 || value.trimmed().isEmpty())
        identity << "-c" << "user.email=kivo@localhost";
    // git accepts -c only ahead of the subcommand, so identity has to come first.
    if (RunGit(folder, identity + QStringList{"commit", "-q", "-m", message}) != 0) {
        uOutputWin::Log("Error making the first commit.", clLogError);
        return false;
    }
    return true;
}
}  // namespace uProjectCreation

using namespace uProjectCreation;

namespace {
void ShowError(const QString& text) { uDialogs::ShowMessage("Error", text, TMsgDlgType::mtError); }

// The size check keeps the root "/" intact; "/a/b//" becomes "/a/b".
QString WithoutTrailingSeparator(QString path) {
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\'))) path.chop(1);
    return path;
}

QStringList TextLines(QString text) {
    // CRLF pairs go first, otherwise each would turn into two line ends. One final line end is
    // dropped, so "a\r\nb\n" gives "a" and "b"; an empty text gives one empty line.
    text.replace("\r\n", "\n").replace('\r', '\n');
    if (text.endsWith('\n')) text.chop(1);
    return text.split('\n');
}

}  // namespace

TProjectCreator::TProjectCreator(TProjectManager& m) : IdeFolder(m.IdeFolder), manager(m) {
    Author = uProjectCreation::DefaultAuthor();
    // MIT is preselected only if its template can be read and has content.
    if (!readTemplate("Licenses/MIT.txt").isEmpty()) License = "MIT";
}

// The name becomes a folder, two file names and part of the generated source, hence the strict
// rules. Spaces around it are ignored, those inside refuse it. An apostrophe is allowed, so
// "O'Neil" passes, while "2Fast" and "..x" fail on the first character.
bool TProjectCreator::IsValidProjectName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return false;
    for (QChar c : trimmed)
        if (QStringLiteral("/\\:*?\"<>| ").contains(c)) return false;
    const QChar first = trimmed.at(0);
    return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
}

QString TProjectCreator::ProjectsFolder() const {
    if (!manager.ProjectsFolder.isEmpty()) return WithoutTrailingSeparator(manager.ProjectsFolder);
    // Without a configured folder the default one is created right here, so even asking for the
    // path can write to disk.
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath("KivoProjects");
    QDir().mkpath(folder);
    return folder;
}

// Replaces whatever ProjectFolder held, including a folder chosen by hand.
void TProjectCreator::UpdateDirectoryFromName() {
    const QString name = Name.trimmed();
    ProjectFolder = name.isEmpty() ? QString() : ProjectsFolder() + "/" + name;
}

// Reports the first problem in error. A missing parent isn't a problem: it comes back in
// folderToCreate for the caller to create. For "/p/new/Game" without "/p/new", that is "/p/new/".
void TProjectCreator::ValidateNewProject(QString& error, QString& folderToCreate) const {
    error.clear();
    folderToCreate.clear();
    const QString name = Name.trimmed();
    const QString folder = ProjectFolder.trimmed();
    if (name.isEmpty()) {
        error = "Write a name for the project.";
    } else if (!IsValidProjectName(name)) {
        error = "The project name has to start with a letter, without spaces or any of / \\ : * ? \" < > |";
    } else if (folder.isEmpty()) {
        error = "Choose the directory of the project (Browse).";
    } else if (!folder.contains('/') && !folder.contains('\\') && !folder.contains(':')) {
        error = "The directory has to be a full path: choose it with Browse.";
    } else {
        const QString path = WithoutTrailingSeparator(folder);
        const QDir dir(path);
        // Hidden and system entries count, so a folder holding only ".git" is refused. A folder
        // that exists but is empty is accepted.
        if (dir.exists() && !dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty()) {
            error = QString("The folder \"%1\" already exists and is not empty. Choose another name for the project, or another directory.").arg(path);
            return;
        }
        const QString parent = QFileInfo(path).absolutePath();
        if (!QFileInfo(parent).isDir()) folderToCreate = parent + "/";
    }
}

// Stricter than ValidateNewProject about the parent, which has to exist already, but it doesn't
// look at whether the folder itself is empty.
bool TProjectCreator::IsConfigValid() const {
    if (!IsValidProjectName(Name.trimmed())) return false;
    const QString folder = WithoutTrailingSeparator(ProjectFolder.trimmed());
    if (folder.isEmpty()) return false;
    const QString parent = QFileInfo(folder).path();
    return !parent.isEmpty() && QFileInfo(parent).isDir();
}

QString TProjectCreator::readTemplate(const QString& relative) const {
    // IdeFolder is joined without a separator, so it has to end in one. An unreadable and an empty
    // template both give an empty text, which callers treat as missing.
    QFile file(IdeFolder + "Resources/" + relative);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QString TProjectCreator::ApplyTemplate(QString text, const QString& projectName) const {
    text.replace("{{YEAR}}", QString::number(QDate::currentDate().year()));
    text.replace("{{AUTHOR}}", Author);
    text.replace("{{PROJECT}}", projectName);
    text.replace("{{LICENSE}}", License);
    return text;
}

// mkpath also succeeds for a folder that is already there, so an existing empty project folder
// works. The first failure ends the method and leaves the folders made so far to the caller's
// Undo.
bool TProjectCreator::CreateFolderTree(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        ShowError("Error: Could not create project directory at " + folder);
        return false;
    }
    for (const char* sub : {"Code", "Images", "Sprites", "Maps", "Resources", "Config", "Music"}) {
        if (!QDir().mkpath(folder + "/" + sub)) {
            ShowError(QString("Error: Could not create \"%1\" directory.").arg(sub));
            return false;
        }
    }
    if (!QDir().mkpath(folder + "/Build")) {
        ShowError("Error: Could not create \"Build\" directory.");
        return false;
    }
    if (!QDir().mkpath(folder + "/Build/Data")) {
        ShowError("Error: Could not create \"Data\" directory inside \"Build\".");
        return false;
    }
    return true;
}

void TProjectCreator::CreateMainSource(const QString& folder) {
    const QString name = Name.trimmed();
    QStringList lines{"// " + name, "// Created: " + QDate::currentDate().toString("yyyy-MM-dd"), "// Author: " + Author,
                      "// Version: " + Version};
    if (!Description.trimmed().isEmpty()) {
        lines << "// Description:";
        // Each line of the description gets its own comment mark; without it, the second line of a
        // longer text would be read as code.
        for (const QString& line : TextLines(Description)) lines << "// " + line;
        lines << "";
    }
    lines << "// Your code here";
    // A name may hold an apostrophe but never a double quote: it then goes
    // into a double-quoted string, so the greeting stays one string.
    if (name.contains('\''))
        lines << "println(\"Hello World from " + name + "\");";
    else
        lines << "println('Hello World from " + name + "');";
    // CreateProject adds this same path to the project as its main file, so the two have to change
    // together.
    WriteTextLines(folder + "/Code/" + name + ".kvo", lines);
}

void TProjectCreator::CreateReadme(const QString& folder) {
    const QString text = readTemplate("Templates/README.md");
    // The README is optional: with no template none is written, and creation goes on.
    if (text.isEmpty()) return;
    QString readme = ApplyTemplate(text, Name.trimmed());
    if (License.isEmpty()) {
        // Without a license the text is cut from this heading to the end, so any section the
        // template has after it goes too.
        const int at = readme.indexOf("## License");
        if (at >= 0) readme.truncate(at);
    }
    WriteTextLines(folder + "/README.md", TextLines(readme));
}

void TProjectCreator::CreateLicenseFile(const QString& folder, const QString& license) {
    const QString templatePath = IdeFolder + "Resources/Licenses/" + license + ".txt";
    const QString text = readTemplate("Licenses/" + license + ".txt");
    QStringList lines;
    if (!text.isEmpty()) {
        lines = TextLines(ApplyTemplate(text, Name.trimmed()));
    } else {
        // With no template for the license, a short notice names the path that was tried, so the
        // project still gets a LICENSE file.
        lines << license + " License" << "" << "Copyright (c) " + QString::number(QDate::currentDate().year()) + " " + Author << ""
              << "Please replace this file with the full text of the " + license + " license." << ""
              << "License template file not found at:" << QDir::toNativeSeparators(templatePath);
    }
    WriteTextLines(folder + "/LICENSE", lines);
}

void TProjectCreator::InitGitRepository(const QString& folder) {
    const QString text = readTemplate("Templates/gitignore.txt");
    const QStringList lines = uProjectCreation::GitignoreLines(text.isEmpty() ? QStringList() : TextLines(text));
    try {
        // Written before the repository and its first commit, so that the ignore rules are already
        // in place when files are staged.
        WriteTextLines(folder + "/.gitignore", lines);
    } catch (const EIdeError& e) {
        uOutputWin::Log(e.Message, clLogError);
    }
    IProjectGitService& git = Service<IProjectGitService>();
    // Trouble with Git is shown to the user but never undoes the project; the method reports
    // nothing back.
    if (!git.InitRepository(folder)) {
        ShowError("Error: Failed to initialize Git repository. Please ensure Git is installed and in your system's PATH.");
        return;
    }
    if (!git.CreateInitialCommit(folder, "First commit", Author))
        uDialogs::ShowMessage("Warning", "Warning: Git repository was initialized, but the initial commit failed.", TMsgDlgType::mtWarning);
}

namespace {
// What a creation that fails takes away again: the highest folder it made,
// or, in a folder that was there already, the entries it added.
class TMadeByCreation {
public:
    // Has to run before anything is created. It climbs until something exists: for "/p/new/Game"
    // with only "/p" there, top ends as "/p/new", and Undo removes that whole branch. A dangling
    // link counts as existing, so the climb stops at it.
    explicit TMadeByCreation(const QString& folder) : folder(folder) {
        QString at = QFileInfo(folder).absoluteFilePath();
        while (!QFileInfo::exists(at) && !QFileInfo(at).isSymLink()) {
            top = at;
            const QString up = QFileInfo(at).absolutePath();
            // The root is its own parent; without this check the loop could not end there.
            if (up == at) break;
            at = up;
        }
        // An empty top means the folder was there before, so its entries are noted and Undo spares
        // them.
        if (top.isEmpty()) before = QDir(folder).entryList(kAll);
    }
    void Undo() const {
        if (!top.isEmpty()) {
            QDir(top).removeRecursively();
            return;
        }
        const QDir dir(folder);
        for (const QString& entry : dir.entryList(kAll)) {
            if (before.contains(entry)) continue;
            const QFileInfo info(dir.filePath(entry));
            // A link to a folder is removed as a link; its target's content isn't touched.
            if (info.isDir() && !info.isSymLink())
                QDir(info.filePath()).removeRecursively();
            else
                QFile::remove(info.filePath());
        }
    }

private:
    static constexpr QDir::Filters kAll = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QString folder, top;
    QStringList before;
};
}  // namespace

// Expects validated fields, as it doesn't check name or folder itself. The steps are ordered so
// that the manager is changed only after the files are written: a failure before that leaves the
// open project as it was.
bool TProjectCreator::CreateProject() {
    const QString folder = WithoutTrailingSeparator(ProjectFolder.trimmed());
    const QString name = Name.trimmed();
    // A failed creation leaves nothing behind: the same name can be used again.
    const TMadeByCreation made(folder);
    if (!CreateFolderTree(folder)) {
        made.Undo();
        return false;
    }
    try {
        CreateMainSource(folder);
        if (ReadmeFlag) CreateReadme(folder);
        if (!License.isEmpty()) CreateLicenseFile(folder, License);
    } catch (const EIdeError& e) {
        made.Undo();
        ShowError("Error creating project files: " + e.Message);
        return false;
    }
    manager.ClearProject();
    manager.ProjectFolder = folder;
    manager.ProjectFolderName = QFileInfo(folder).fileName();
    manager.ProjectName = name;
    manager.Description = Description;
    manager.EnsureRequiredFolders();
    // Neither error in this part ends the creation: the project is still saved, just without a
    // main file set here.
    if (TProjectNode* code = manager.FindFolderByName("Code")) {
        try {
            TProjectNode* node = manager.AddCodeFile(folder + "/Code/" + name + ".kvo", code->ID);
            manager.MainFileID = node->ID;
            manager.MainFileName = node->FilePathRelative;
        } catch (const EIdeError&) {
            ShowError("Error: Could not create the main.kvo node in the project.");
        }
    } else {
        ShowError("Error: Could not find the \"Code\" folder in the project.");
    }
    try {
        manager.SaveProjectFile(name + ".kpr");
    } catch (const EIdeError& e) {
        // The manager already points at the new folder, so it is cleared before that folder is
        // taken away.
        manager.ClearProject();
        made.Undo();
        ShowError("Error creating project files: " + e.Message);
        return false;
    }
    // Runs after the .kpr file is saved, so the first commit can include it, and before the
    // listeners are told, so they find the repository in place.
    if (GitFlag) InitGitRepository(folder);
    announceOpened();
    uSettingsManagerIDE::AddRecentProject(name, folder);
    return true;
}

// The manager now holds the new project: every listener hears of it (the
// explorer's rows, source control, the language model).
void TProjectCreator::announceOpened() {
    NotifyProjectListeners([this](IProjectListener& l) { l.ProjectOpened(manager); });
}

// Only the error matters here: a parent that would have to be created is dropped without a word.
// No project is written, though working out the folder may create the default projects folder.
void TProjectCreator::CheckNewProject(const QString& name, QString& error, QString& projectFolder) {
    Name = name;
    UpdateDirectoryFromName();
    projectFolder = ProjectFolder.trimmed();
    QString toCreate;
    ValidateNewProject(error, toCreate);
}

bool TProjectCreator::CreateProjectQuietly(const QString& name, const QString& description, QString& error) {
    Name = name;
    UpdateDirectoryFromName();
    Description = description;
    QString toCreate;
    ValidateNewProject(error, toCreate);
    if (!error.isEmpty()) return false;
    // A missing parent is created before CreateProject runs, so only the project folder itself is
    // left for it to make.
    if (!toCreate.isEmpty() && !QDir().mkpath(toCreate)) {
        error = QString("Could not create the folder \"%1\".").arg(WithoutTrailingSeparator(toCreate));
        return false;
    }
    // CreateProject reads these members directly, so README, Git and license are switched off by
    // changing them. The old values are put back on both ways out, the normal one and the
    // exception, so that the user's choices survive.
    const bool readme = ReadmeFlag, git = GitFlag;
    const QString license = License;
    ReadmeFlag = GitFlag = false;
    License.clear();
    bool created = false;
    try {
        created = CreateProject();
    } catch (...) {
        ReadmeFlag = readme, GitFlag = git, License = license;
        Name.clear(), Description.clear();
        throw;
    }
    ReadmeFlag = readme, GitFlag = git, License = license;
    Name.clear(), Description.clear();
    // Only a general text, because CreateProject has already shown the exact reason itself.
    if (!created) error = "KIVO IDE could not create the folders and the files of the project.";
    return created;
}

// Copies depth first and stops at the first failure, keeping what was copied so far. The target
// has to lie outside the source: it is created before the source is listed and would otherwise be
// copied into itself.
bool TProjectCreator::CopyFolder(const QString& source, const QString& target) {
    if (!QDir().mkpath(target)) {
        ShowError("Error: Could not create the destination directory:\n" + target);
        return false;
    }
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A save cut short left it: no part of the project.
        if (IsAtomicWriteTemporary(entry.fileName())) continue;
        const QString to = target + "/" + entry.fileName();
        if (entry.isDir()) {
            // A Build folder at any depth, in any letter case, arrives empty: its contents are not
            // copied.
            if (entry.fileName().compare("Build", Qt::CaseInsensitive) == 0) {
                if (!QDir().mkpath(to)) {
                    ShowError("Error: Could not create the destination directory:\n" + to);
                    return false;
                }
            } else if (!CopyFolder(entry.filePath(), to)) {
                return false;
            }
            continue;
        }
        QString reason;
        // QFile::copy refuses to overwrite, so an older file has to go first. If that fails, the
        // filled reason skips the copy.
        if (QFileInfo::exists(to) && !QFile::remove(to)) reason = "the existing file cannot be replaced";
        QFile from(entry.filePath());
        if (reason.isEmpty() && !from.copy(to)) reason = from.errorString();
        if (!reason.isEmpty()) {
            ShowError("Error copying file:\n" + entry.filePath() + "\nReason: " + reason);
            return false;
        }
    }
    return true;
}

// Every failure returns false at the step reached; files already copied stay in the target.
bool TProjectCreator::CreateFromExample(const QString& newName, const QString& targetFolder, const QString& description) {
    const QString target = WithoutTrailingSeparator(targetFolder);
    const QString example = WithoutTrailingSeparator(ExampleFolder);
    // The name becomes a file name: it must not lead the rename elsewhere.
    if (!IsValidProjectName(newName)) {
        ShowError("The project name has to start with a letter, without spaces or any of / \\ : * ? \" < > |");
        return false;
    }
    if (!CopyFolder(example, target)) return false;
    // The example's project file has to be named after its folder: "Pong" must hold "Pong.kpr",
    // which then becomes "MyGame.kpr" for the new name "MyGame".
    const QString original = target + "/" + QFileInfo(example).fileName() + ".kpr";
    if (!QFileInfo::exists(original)) {
        ShowError("CRITICAL ERROR: Original project file not found \"" + original + "\" at the destination in order to rename it.");
        return false;
    }
    const QString renamed = target + "/" + newName + ".kpr";
    // With equal names there is nothing to do, and QFile::rename would fail because the
    // destination exists.
    if (original != renamed && !QFile::rename(original, renamed)) {
        ShowError("CRITICAL ERROR: Could not rename the project file.");
        return false;
    }
    try {
        // The ordered type keeps the other keys in their sequence. Erasing the two keys before
        // setting them moves them to the end of the object.
        auto json = JsonReader::ReadDocument<nlohmann::ordered_json>(renamed, JsonReader::Project);
        if (json.is_object()) {
            json.erase("projectname");
            json.erase("description");
            json["projectname"] = newName.toStdString();
            json["description"] = description.toStdString();
            const std::string text = json.dump(2);
            WriteFileAtomically(renamed, QByteArray(text.data(), qsizetype(text.size())));
        }
    } catch (const std::exception& e) {
        ShowError("An error occurred while modifying the .kpr project file:\n" + QString::fromUtf8(e.what()));
        return false;
    }
    // Set before loading, because LoadProjectFile is given only a file name and not the folder.
    manager.ProjectName = newName;
    manager.ProjectFolder = target;
    manager.ProjectFolderName = QFileInfo(target).fileName();
    manager.Description = description;
    try {
        manager.LoadProjectFile(newName + ".kpr");
    } catch (const EIdeError& e) {
        ShowError("An error occurred while modifying the .kpr project file:\n" + e.Message);
        return false;
    }
    if (GitFlag) InitGitRepository(target);
    uSettingsManagerIDE::AddRecentProject(newName, target);
    // Comes last, when the project is loaded and any repository has been set up.
    announceOpened();
    return true;
}
