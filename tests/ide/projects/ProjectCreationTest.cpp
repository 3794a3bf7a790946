/*
 * Drives a TProjectCreator through name checks, creation from nothing and creation from an
 * example, and judges it by the files on disk, the manager's fields and the recent projects list.
 * The fixture supplies fresh temporary folders for the projects and for the IDE, so a template
 * exists there once a test has written it. Tests set the creator's public fields, call it and
 * compare file bytes, CRLF line ends included. Commits are read back by running the git program,
 * which therefore has to be installed. The last test uses no fixture: it changes environment
 * variables and puts them back.
 */
#include "../FullDisk.h"
#include "../IdeTestSupport.h"
#include "shell/uProjectCreation.h"
#include "shell/uSettingsManagerIDE.h"

#include <QDate>
#include <QProcess>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <unistd.h>

namespace {
// A file that cannot be opened reads as empty bytes, the same as an empty file, so a comparison
// with expected text fails in both cases. The file is opened without text mode, which keeps the
// CRLF pairs visible to the tests.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed ASSERT leaves this helper alone, not the test that called it: the test is marked as
    // failed but runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Standard output alone is returned, so a command that fails with nothing but an error text gives
// an empty string. Trimming removes the final line end, which lets a count be compared with plain
// "1".
QString Git(const QString& folder, const QStringList& args) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start("git", args);
    git.waitForFinished(-1);
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
}
}  // namespace

// Adds a creator and its two folders to the base fixture. The manager and the list of messages
// shown to the user come from the base.
class ProjectCreation : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_TRUE(projects.isValid() && ide.isValid());
        manager->ProjectsFolder = projects.path();
        // The IDE folder carries a trailing slash and the projects folder above does not.
        manager->IdeFolder = ide.path() + "/";
        // Built after both folders are set, because the constructor already looks for a licence
        // template below the IDE folder to choose its default licence.
        creator = std::make_unique<TProjectCreator>(*manager);
        // A fixed author keeps the expected texts independent of the account that runs the tests.
        creator->Author = "Ada";
    }
    QString projectPath(const QString& relative) const { return projects.path() + "/" + relative; }
    void writeTemplate(const QString& relative, const QByteArray& text) { WriteFile(ide.path() + "/Resources/" + relative, text); }

    // Members are destroyed in reverse order, so the creator goes before the temporary folders are
    // removed.
    QTemporaryDir projects;
    QTemporaryDir ide;
    std::unique_ptr<TProjectCreator> creator;
};

TEST_F(ProjectCreation, ProjectNamesStartWithAnAsciiLetterAndHoldNoSeparators) {
    // The first byte has to be an ASCII letter, which rules out the name that starts with a u
    // umlaut. That literal is split in two because a hex escape runs on over following hex digits:
    // written in one piece, it would swallow the "b" and "e" of "ber". Spaces around " Game " do
    // not count, while the one inside "my game" does.
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"", false},         {"   ", false},   {"3dGame", false}, {"my game", false}, {"a/b", false},
                 {"a\\b", false},     {"a\"b", false},  {"a:b", false},    {"a|b", false},     {"\xc3\xbc" "ber", false},
                 {"Game3", true},     {"Game-3", true}, {" Game ", true},  {"O'Brien", true}};
    for (const auto& c : cases)
        EXPECT_EQ(TProjectCreator::IsValidProjectName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

// One creator is mended a fault at a time: no name, a bad name, no directory, a relative
// directory. Each message can appear only when the checks before it pass, so the sequence also
// fixes their order.
TEST_F(ProjectCreation, ValidationStopsAtTheFirstFailingCheck) {
    QString error, toCreate;
    creator->ValidateNewProject(error, toCreate);
    EXPECT_EQ(error, "Write a name for the project.");
    creator->Name = "3d";
    creator->ValidateNewProject(error, toCreate);
    EXPECT_TRUE(error.startsWith("The project name has to start with a letter")) << error.toStdString();
    creator->Name = "Game";
    creator->ValidateNewProject(error, toCreate);
    EXPECT_EQ(error, "Choose the directory of the project (Browse).");
    creator->ProjectFolder = "Game";
    creator->ValidateNewProject(error, toCreate);
    EXPECT_EQ(error, "The directory has to be a full path: choose it with Browse.");

    // The directory is the projects folder plus the name, here the temporary folder plus "/Game".
    creator->UpdateDirectoryFromName();
    EXPECT_EQ(creator->ProjectFolder, projectPath("Game"));
    QDir().mkpath(projectPath("Game"));
    creator->ValidateNewProject(error, toCreate);
    EXPECT_EQ(error, "");  // an empty folder will do
    EXPECT_TRUE(creator->IsConfigValid());
    // A hidden file counts as content. If the check listed visible files alone, this folder would
    // pass as empty and the project would be mixed with what is there.
    WriteFile(projectPath("Game/.hidden"), "x");
    creator->ValidateNewProject(error, toCreate);
    EXPECT_EQ(error, "The folder \"" + projectPath("Game") +
                         "\" already exists and is not empty. Choose another name for the project, or another directory.");

    // Missing parents are no error. The folder to create is reported apart, without the project's
    // own part and with a trailing slash: "deep/er/Game" gives "deep/er/". The configuration still
    // does not count as valid, so an empty error text alone does not mean that IsConfigValid is
    // true.
    creator->ProjectFolder = projectPath("deep/er/Game");
    creator->ValidateNewProject(error, toCreate);
    EXPECT_EQ(error, "");
    EXPECT_EQ(toCreate, projectPath("deep/er/"));
    EXPECT_FALSE(creator->IsConfigValid());
}

TEST_F(ProjectCreation, AnEmptyProjectGetsItsTreeSourceFilesAndOneCommit) {
    // The template has bare LF line ends; the written README is expected with CRLF.
    writeTemplate("Templates/README.md", "# {{PROJECT}}\nBy {{AUTHOR}}, {{YEAR}}.\n## License\n{{LICENSE}}\n");
    creator->Name = "Game";
    creator->UpdateDirectoryFromName();
    creator->Description = "Line one\nLine two";
    creator->ReadmeFlag = true;
    creator->License = "GPL";  // no template: the placeholder
    creator->GitFlag = true;
    // Counts from its construction on, so it has to exist before the project is created.
    TNotificationCount heard;
    ASSERT_TRUE(creator->CreateProject()) << messages.join("\n").toStdString();
    // The listeners (the explorer's rows among them) hear the new project once.
    EXPECT_EQ(heard->Opened, 1);

    for (const char* sub : {"Code", "Images", "Sprites", "Maps", "Resources", "Config", "Music", "Build", "Build/Data"})
        EXPECT_TRUE(QFileInfo(projectPath(QString("Game/") + sub)).isDir()) << sub;
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // The whole file is compared. The two-line description becomes two comment lines, each with
    // its own slashes.
    EXPECT_EQ(ReadFile(projectPath("Game/Code/Game.kvo")),
              "// Game\r\n// Created: " + today.toUtf8() +
                  "\r\n// Author: Ada\r\n// Version: 1.0.0\r\n// Description:\r\n// Line one\r\n// Line two\r\n\r\n"
                  "// Your code here\r\nprintln('Hello World from Game');\r\n");
    const QByteArray year = QByteArray::number(QDate::currentDate().year());
    // The licence placeholder in the README takes the short name "GPL", not the licence text.
    EXPECT_EQ(ReadFile(projectPath("Game/README.md")), "# Game\r\nBy Ada, " + year + ".\r\n## License\r\nGPL\r\n");
    // The placeholder licence quotes the path that was tried, so the expected text needs this
    // exact spelling, with a single slash after the IDE folder.
    const QString missing = ide.path() + "/Resources/Licenses/GPL.txt";
    EXPECT_EQ(ReadFile(projectPath("Game/LICENSE")),
              "GPL License\r\n\r\nCopyright (c) " + year + " Ada\r\n\r\nPlease replace this file with the full text of the GPL license.\r\n\r\n"
              "License template file not found at:\r\n" + missing.toUtf8() + "\r\n");

    // The model and its project file.
    EXPECT_EQ(manager->ProjectName, "Game");
    EXPECT_EQ(manager->ProjectFolderName, "Game");
    TProjectNode* main = manager->FindNodeById(manager->MainFileID);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->FileName, "Game.kvo");
    // The manager's main file name is the node's path within the project, not the bare file name
    // checked above.
    EXPECT_EQ(manager->MainFileName, main->FilePathRelative);
    EXPECT_TRUE(QFileInfo::exists(projectPath("Game/Game.kpr")));

    // One commit, made under the author since the test's home has no identity.
    const QString repo = projectPath("Game");
    EXPECT_EQ(Git(repo, {"rev-list", "--count", "HEAD"}), "1");
    // The format prints the commit's subject and its author's name with a bar between them.
    EXPECT_EQ(Git(repo, {"log", "-1", "--format=%s|%an"}), "First commit|Ada");
    const QStringList tracked = Git(repo, {"ls-files"}).split('\n');
    EXPECT_TRUE(tracked.contains("Code/Game.kvo") && tracked.contains(".gitignore") && tracked.contains("Game.kpr"))
        << tracked.join(",").toStdString();
    // The device settings hold the MQTT password: ignored from the start.
    WriteFile(repo + "/Config/windows.cfg", "{}");
    WriteFile(repo + "/Build/Flash/boot.cfg", "{}");
    // Porcelain status prints a line for a changed or untracked file. No output means that both
    // files written after the commit are ignored and that creation changed no tracked file after
    // committing.
    EXPECT_EQ(Git(repo, {"status", "--porcelain"}), "");

    const TRecentProjectList recents = uSettingsManagerIDE::LoadRecentProjects();
    ASSERT_EQ(recents.size(), 1u);
    EXPECT_EQ(recents[0].Name, "Game");
    EXPECT_EQ(recents[0].Path, repo);
}

TEST_F(ProjectCreation, TemplatesDecideTheReadmeAndTheLicence) {
    // The fixture's creator was built before this template existed and keeps its empty licence; a
    // creator built now finds the file and starts with MIT.
    writeTemplate("Licenses/MIT.txt", "{{LICENSE}} (c) {{YEAR}} {{AUTHOR}} for {{PROJECT}}");
    // The default licence is MIT once its template exists.
    EXPECT_EQ(creator->License, "");
    EXPECT_EQ(TProjectCreator(*manager).License, "MIT");

    creator->Name = "NoReadme";
    creator->UpdateDirectoryFromName();
    creator->ReadmeFlag = true;
    creator->License = "MIT";
    ASSERT_TRUE(creator->CreateProject());
    // Without a README template the flag has no effect and creation still succeeds, unlike a
    // missing licence template, which is replaced by a placeholder file.
    EXPECT_FALSE(QFileInfo::exists(projectPath("NoReadme/README.md")));
    // The template ends without a line end, and the written file gets one.
    EXPECT_EQ(ReadFile(projectPath("NoReadme/LICENSE")),
              "MIT (c) " + QByteArray::number(QDate::currentDate().year()) + " Ada for NoReadme\r\n");

    // With no licence chosen, the README ends before the first licence heading: "Gone" and the
    // second heading disappear too, leaving the title and "Text.". The README flag is still set
    // from the first project.
    writeTemplate("Templates/README.md", "# {{PROJECT}}\n\nText.\n## License\nGone\n## License\n");
    creator->Name = "Unlicensed";
    creator->UpdateDirectoryFromName();
    creator->License.clear();
    creator->Description.clear();
    ASSERT_TRUE(creator->CreateProject());
    EXPECT_EQ(ReadFile(projectPath("Unlicensed/README.md")), "# Unlicensed\r\n\r\nText.\r\n");
    EXPECT_FALSE(QFileInfo::exists(projectPath("Unlicensed/LICENSE")));
    EXPECT_FALSE(QFileInfo::exists(projectPath("Unlicensed/.git")));
    const QByteArray source = ReadFile(projectPath("Unlicensed/Code/Unlicensed.kvo"));
    // An empty description drops its heading from the source file as well.
    EXPECT_FALSE(source.contains("Description")) << source.toStdString();
}

TEST_F(ProjectCreation, AnApostropheInTheNameKeepsTheGreetingOneString) {
    creator->Name = "O'Brien";
    creator->UpdateDirectoryFromName();
    ASSERT_TRUE(creator->CreateProject());
    const QByteArray source = ReadFile(projectPath("O'Brien/Code/O'Brien.kvo"));
    // Other names are greeted in single quotes, where the apostrophe would end the string after
    // "O". Double quotes can take over because a valid name never contains one.
    EXPECT_TRUE(source.endsWith("println(\"Hello World from O'Brien\");\r\n")) << source.toStdString();
}

TEST_F(ProjectCreation, QuietCreationReturnsErrorsAndRestoresTheFlags) {
    // Set to values that quiet creation must not follow, so that the checks below can tell
    // suspending them from losing them.
    creator->ReadmeFlag = creator->GitFlag = true;
    creator->License = "MIT";
    QString error;
    EXPECT_FALSE(creator->CreateProjectQuietly("9lives", "", error));
    EXPECT_TRUE(error.startsWith("The project name has to start")) << error.toStdString();

    QString folder;
    // The check reports the folder that the name leads to without having to create the project
    // first.
    creator->CheckNewProject("Quiet", error, folder);
    EXPECT_EQ(error, "");
    EXPECT_EQ(folder, projectPath("Quiet"));
    ASSERT_TRUE(creator->CreateProjectQuietly("Quiet", "About", error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(projectPath("Quiet/.git")));
    EXPECT_FALSE(QFileInfo::exists(projectPath("Quiet/LICENSE")));
    EXPECT_TRUE(creator->ReadmeFlag && creator->GitFlag);
    EXPECT_EQ(creator->License, "MIT");
    // The name and description passed in were used for that one call; the creator's own empty
    // fields are back.
    EXPECT_EQ(creator->Name, "");
    EXPECT_EQ(creator->Description, "");
    // The same name is refused now, since the first call filled its folder.
    EXPECT_FALSE(creator->CreateProjectQuietly("Quiet", "", error));
    EXPECT_TRUE(error.contains("already exists and is not empty")) << error.toStdString();
}

// On a full disk the creation fails, takes its folder away again, and the same
// name is taken once there is room.
TEST_F(ProjectCreation, AFailedCreationLeavesNoFolder) {
    QString error;
    {
        // The inner block limits the full disk to this one call; the steps after it need to write
        // again.
        TFullDisk disk(0);
        EXPECT_FALSE(creator->CreateProjectQuietly("Full", "", error));
    }
    EXPECT_FALSE(QFileInfo::exists(projectPath("Full")));
    // In a folder the user chose, empty but for a file of their own: that file stays.
    QDir().mkpath(projectPath("Mine"));
    WriteFile(projectPath("Mine/.keep"), "mine");
    creator->Name = "Mine";
    creator->ProjectFolder = projectPath("Mine");
    {
        TFullDisk disk(0);
        EXPECT_FALSE(creator->CreateProject());
    }
    QDir mine(projectPath("Mine"));
    // Hidden entries have to be listed, or the user's file would not show. Equality also proves
    // that nothing of the failed project stayed beside it.
    EXPECT_EQ(mine.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{".keep"});
    EXPECT_TRUE(creator->CreateProjectQuietly("Full", "", error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(projectPath("Full/Full.kpr")));
}

TEST_F(ProjectCreation, AnExampleIsCopiedWithoutItsBuildAndRenamed) {
    const QString example = ide.path() + "/Examples/Sample";
    WriteFile(example + "/Sample.kpr",
              R"({"projectname": "Sample", "description": "old", "nodes": [], "mainfileid": 0})");
    WriteFile(example + "/Code/main.kvo", "println('x');\n");
    // The odd spelling shows that the build folder is recognised whatever its case. The folder
    // itself is copied under its own name, but its contents are not.
    WriteFile(example + "/bUILD/flash/big.bin", "built");
    WriteFile(example + "/.hidden", "h");
    creator->ExampleFolder = example;
    creator->GitFlag = true;
    const QString target = projectPath("Copy");
    TNotificationCount heard;
    ASSERT_TRUE(creator->CreateFromExample("Copy", target, "New text")) << messages.join("\n").toStdString();
    EXPECT_EQ(heard->Opened, 1);

    // Sources are copied byte for byte: the LF stays, unlike in files made from templates.
    EXPECT_EQ(ReadFile(target + "/Code/main.kvo"), "println('x');\n");
    EXPECT_EQ(ReadFile(target + "/.hidden"), "h");
    EXPECT_TRUE(QFileInfo(target + "/bUILD").isDir());
    EXPECT_TRUE(QDir(target + "/bUILD").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFileInfo::exists(target + "/Sample.kpr"));
    const QByteArray text = ReadFile(target + "/Copy.kpr");
    // The ordered type keeps the keys as they stand in the file. The plain json type sorts them by
    // name, which would hide where the two keys were written.
    const auto json = nlohmann::ordered_json::parse(text.toStdString());
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    // Guards the subtraction below, which would wrap around on fewer than two keys.
    ASSERT_GE(keys.size(), 2u);
    // Both keys stood at the front of the example's file and are now its last two, so they are
    // removed and added again rather than changed in place.
    EXPECT_EQ(keys[keys.size() - 2], "projectname");
    EXPECT_EQ(keys.back(), "description");
    EXPECT_EQ(json["projectname"], "Copy");
    EXPECT_EQ(json["description"], "New text");
    EXPECT_EQ(manager->ProjectName, "Copy");
    EXPECT_EQ(Git(target, {"rev-list", "--count", "HEAD"}), "1");
    EXPECT_EQ(uSettingsManagerIDE::LoadRecentProjects().at(0).Path, target);
}

TEST_F(ProjectCreation, ABrokenExampleStopsWithItsMessage) {
    const QString example = ide.path() + "/Examples/Bare";
    // The example has no project file. The expected name comes from its folder, "Bare" plus
    // ".kpr", and the message names the place in the copy, not in the example.
    WriteFile(example + "/Code/main.kvo", "x");
    creator->ExampleFolder = example;
    TNotificationCount heard;
    EXPECT_FALSE(creator->CreateFromExample("Copy", projectPath("Copy"), ""));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("CRITICAL ERROR: Original project file not found \"" + projectPath("Copy/Bare.kpr")))
        << messages[0].toStdString();

    // The project file is now found, so the failure moves on to reading it as JSON.
    WriteFile(example + "/Bare.kpr", "not json");
    messages.clear();
    EXPECT_FALSE(creator->CreateFromExample("Other", projectPath("Other"), ""));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("An error occurred while modifying the .kpr project file:\n")) << messages[0].toStdString();

    // A name that is no file name cannot lead the rename out of the folder.
    messages.clear();
    // Joined to the target folder, this name would give "Third/../Out.kpr", which is "Out.kpr"
    // directly in the projects folder.
    EXPECT_FALSE(creator->CreateFromExample("../Out", projectPath("Third"), ""));
    EXPECT_FALSE(QFileInfo::exists(projectPath("Out.kpr")));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(heard->Opened, 0);  // nothing was opened
}

TEST(ProjectCreationAuthor, TheDefaultAuthorFromTheEnvironmentOrThePasswordDatabase) {
    // An unset variable and an empty one both read as empty bytes, so whether it was set is kept
    // apart for the restoring at the end.
    const QByteArray savedName = qgetenv("USERNAME"), savedUser = qgetenv("USER");
    const bool hadName = qEnvironmentVariableIsSet("USERNAME"), hadUser = qEnvironmentVariableIsSet("USER");
    // The entry lives in storage that a later lookup may overwrite. The table below copies the
    // name before DefaultAuthor runs.
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // USERNAME comes before USER, and the password database is last. An empty USERNAME counts as
    // unset: with USER "ada" the author is "ada". A null pointer in the table means that the
    // variable is removed.
    const struct {
        const char *username, *user;
        QString author;
    } cases[] = {
        {"Ada", "ada", "Ada"},
        {nullptr, "ada", "ada"},
        {"", "ada", "ada"},
        {nullptr, nullptr, QString::fromLocal8Bit(entry->pw_name)},
    };
    for (const auto& c : cases) {
        if (c.username) qputenv("USERNAME", c.username);
        else qunsetenv("USERNAME");
        if (c.user) qputenv("USER", c.user);
        else qunsetenv("USER");
        EXPECT_EQ(uProjectCreation::DefaultAuthor(), c.author);
    }
    // Reached even when a case fails, because the loop uses EXPECT and does not leave the test.
    // Tests run later in the same process see the old values.
    if (hadName) qputenv("USERNAME", savedName);
    else qunsetenv("USERNAME");
    if (hadUser) qputenv("USER", savedUser);
    else qunsetenv("USER");
}
