// Creating a new project on disk, empty or from a shipped example: the
// wizard's work without its window (the AI tools run it without one too).
// The created project is left loaded in the manager, and the project
// listeners hear it opened.
#pragma once

#include <QString>
#include <QStringList>

class TProjectManager;

class TProjectCreator {
public:
    explicit TProjectCreator(TProjectManager& manager);

    // The wizard's configuration page.
    QString Name;
    QString ProjectFolder;
    QString Author;
    QString Version = "1.0.0";
    QString Description;
    QString License;  // empty: no licence
    bool ReadmeFlag = false;
    bool GitFlag = false;
    QString ExampleFolder;  // the example chosen for CreateFromExample
    // Where Resources/Templates and Resources/Licenses lie (with a trailing
    // "/"): the model's IDE folder unless changed.
    QString IdeFolder;

    static bool IsValidProjectName(const QString& name);
    // The projects folder of the model, else Documents/KivoProjects (created).
    QString ProjectsFolder() const;
    void UpdateDirectoryFromName();
    void ValidateNewProject(QString& error, QString& folderToCreate) const;
    bool IsConfigValid() const;
    bool CreateProject();
    bool CreateFromExample(const QString& newName, const QString& targetFolder, const QString& description);
    void CheckNewProject(const QString& name, QString& error, QString& projectFolder);
    bool CreateProjectQuietly(const QString& name, const QString& description, QString& error);
    QString ApplyTemplate(QString text, const QString& projectName) const;

    bool CreateFolderTree(const QString& folder);
    void CreateMainSource(const QString& folder);
    void CreateReadme(const QString& folder);
    void CreateLicenseFile(const QString& folder, const QString& license);
    void InitGitRepository(const QString& folder);
    static bool CopyFolder(const QString& source, const QString& target);

private:
    TProjectManager& manager;
    QString readTemplate(const QString& relative) const;
    void announceOpened();
};

namespace uProjectCreation {
// The author a new project starts with: USERNAME, else USER, else the login
// name of the password database; empty when none is known.
QString DefaultAuthor();
// Writes the lines as UTF-8, each ended by CR LF; raises EIdeError on failure.
void WriteTextLines(const QString& path, const QStringList& lines);
// Runs git in folder with the arguments (never through a shell, never asking
// for a password); -1 when the folder is missing or git does not start.
int RunGit(const QString& folder, const QStringList& arguments, QByteArray* out = nullptr, QByteArray* err = nullptr);
bool GitInitRepository(const QString& folder);
// The ignore rules of a new project: the template's lines (the built-in ones
// when there are none), and always the files that hold passwords.
QStringList GitignoreLines(const QStringList& templateLines);
// Stages every file git does not ignore and commits; when the user has no
// identity of their own the commit is made under author.
bool GitCreateInitialCommit(const QString& folder, const QString& message, const QString& author);
}  // namespace uProjectCreation
