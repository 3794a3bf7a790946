// The explorer's rows and commands over a real project folder, without a
// window; then the window itself offscreen.
#include "ProjectsTestSupport.h"
#include "shell/uExplorerModel.h"
#include "assets/uResourceBuilder.h"
#include "shell/widgets/uExplorerForm.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

// Drives the explorer's tree model and commands against a project folder on disk, then the window
// that shows the same rows. A test scripts the user first, filling inputs and answers, runs a
// command, and then reads messages, asked, calls and the files on disk to see what happened. Nodes
// added straight through manager are not rows yet, so a test calls Rebuild (RefreshTree for the
// window) before it looks at the tree. Commands bring the rows up to date themselves, which is why
// many checks after a command have no Rebuild in between. The target of a command comes from
// SelectedId, or from an ID or node passed in.
class Explorer : public AnsweringFixture {
protected:
    void SetUp() override {
        AnsweringFixture::SetUp();
        model = std::make_unique<TExplorerTreeModel>();
        commands = std::make_unique<TExplorerCommands>(*model);
    }
    void TearDown() override {
        // Reverse order of SetUp: commands was constructed on *model, so it goes before the model,
        // and the base fixture with the project goes last.
        commands.reset();
        model.reset();
        AnsweringFixture::TearDown();
    }
    TProjectNode* code(const QString& relative, const QByteArray& bytes = "x") {
        // Writes the file, then looks up its folder by project path with backslashes:
        // "Code/lib/a.kvo" looks for "Code\lib". The folder must already be a node, since the
        // result is used unchecked; call subfolder() first for anything below a root folder. The
        // model is left alone, so the new file has no row until the next Rebuild.
        const QString p = write(relative, bytes);
        TProjectNode* folder = manager->FindNodeByRelativePath(QFileInfo(relative).path().replace('/', '\\'));
        return manager->AddCodeFile(p, folder->ID);
    }
    TProjectNode* subfolder(const QString& name, TProjectNode* parent) {
        // A null parent is passed on as ID -1, the same value select() uses for no selection.
        return manager->AddFolder(name, parent ? parent->ID : -1);
    }
    // Sets the selection without a window. Commands move SelectedId themselves, for example to a
    // document they just created, so select again before each command that depends on it.
    void select(const TProjectNode* node) { commands->SelectedId = node ? node->ID : -1; }
    // The rows as "name" lines, indented by depth, hidden ones left out.
    QStringList shown() const {
        QStringList lines;
        for (TExplorerRow* row : model->AllRows()) {
            bool hidden = false;
            int depth = 0;
            // Climbs to the row that has no Parent. A top-level row is one step below it and gets
            // depth 1, hence no indent; util.kvo in Code/lib gets depth 3 and 2 * 2 = 4 spaces. A
            // row below a hidden ancestor counts as hidden too, even when its own flag is clear.
            for (TExplorerRow* up = row; up->Parent; up = up->Parent, ++depth) hidden = hidden || up->Hidden;
            if (!hidden) lines << QString(2 * (depth - 1), ' ') + row->Data.Name;
        }
        return lines;
    }
    QString cell(const TProjectNode* node, int column, int role = Qt::DisplayRole) const {
        // Everything comes back as text, so one helper serves captions, the flag ("true") and
        // numbers that the caller parses again. An ID without a row gives an invalid index and so
        // an empty string, which toInt() reads as 0.
        return model->FindById(node->ID).siblingAtColumn(column).data(role).toString();
    }

    std::unique_ptr<TExplorerTreeModel> model;
    std::unique_ptr<TExplorerCommands> commands;
};

TEST_F(Explorer, RowsShowTheTreeWithSizesIconsAndColours) {
    TProjectNode* lib = subfolder("lib", root("Code"));
    // The file sizes sit on the borders between units: 1023 bytes are still "Bytes", 1024 become
    // "1.00 KB" and 1048576 become "1.00 MB".
    TProjectNode* main = code("Code/main.kvo", QByteArray(1023, 'x'));
    TProjectNode* util = code("Code/lib/util.kvo", QByteArray(1024, 'x'));
    write("Images/big.png", QByteArray(1048576, 'x'));
    TProjectNode* image = manager->AddImageFile(path("Images/big.png"), root("Images")->ID);
    // One byte short of a megabyte stays in KB: 1048575 / 1024 is 1023.999, which two decimals
    // round to "1024.00 KB".
    write("Maps/level.map", QByteArray(1048575, 'x'));
    TProjectNode* map = manager->AddTilemapFile(path("Maps/level.map"), root("Maps")->ID);
    TProjectNode* sprite = manager->AddSpriteFile(path("Sprites/hero.spr"), root("Sprites")->ID);
    // song.kms is added as a node but not written to disk, so its size reads "0 Bytes"; the scene
    // below is the same case.
    TProjectNode* music = manager->AddMusicFile(path("Music/song.kms"), root("Music")->ID);
    TProjectNode* scene = manager->AddSceneFile(path("Scenes/start.scn"), root("Scenes")->ID);
    manager->MainFileName = "main.kvo";
    manager->MainFileID = main->ID;
    // A size the model remembers when the file is gone.
    sprite->FileSize = 2048;
    model->Rebuild(true);

    EXPECT_EQ(shown(), (QStringList{"Code", "  lib", "    util.kvo", "  main.kvo", "Images", "  big.png", "Sprites",
                                    "  hero.spr", "Maps", "  level.map", "Music", "  song.kms", "Scenes",
                                    "  start.scn"}));
    // A folder's size is the count of its direct children: Code shows "2 items" for lib and
    // main.kvo, while util.kvo counts only for lib, which shows the singular "1 item". main.kvo
    // and util.kvo are both code files with icon 7, yet the main file's colour replaces the usual
    // 0xE0E0E0.
    const struct {
        const TProjectNode* node;
        const char* size;
        int icon;
        TColor colour;
    } rows[] = {
        {root("Code"), "2 items", 11, 0xD4D4D4}, {lib, "1 item", 11, 0xD4D4D4},
        {main, "1023 Bytes", 7, uExplorer::MainFileColor}, {util, "1.00 KB", 7, 0xE0E0E0},
        {image, "1.00 MB", -1, 0x5AD2FF},       {map, "1024.00 KB", 6, 0xFFC070},
        {sprite, "2.00 KB", 9, 0x70E070},       {music, "0 Bytes", 16, 0xDDA0FF},
        {scene, "0 Bytes", 17, 0x80D8FF},       {root("Sprites"), "1 item", 11, 0xD4D4D4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.node->Name.toStdString());
        EXPECT_EQ(cell(r.node, 1), r.size);
        EXPECT_EQ(cell(r.node, 0, TExplorerTreeModel::IconRole).toInt(), r.icon);
        EXPECT_EQ(TColor(cell(r.node, 0, TExplorerTreeModel::ColorRole).toUInt()), r.colour);
        // Checked for every listed row, so a second row that also claimed to be the main file
        // would fail here.
        EXPECT_EQ(cell(r.node, 0, TExplorerTreeModel::MainRole) == "true", r.node == main);
    }
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Size");
    // The combo offers every code file, depth first.
    std::vector<std::pair<QString, std::int32_t>> entries = model->MainFileEntries();
    // An ASSERT, because the next lines index both entries. util.kvo comes first since the walk
    // enters lib before it reaches main.kvo.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "util.kvo");
    EXPECT_EQ(entries[1].first, "main.kvo");
    // A row whose node is gone shows no folder count and its own size.
    const std::int32_t libId = lib->ID;
    // The node goes while the model is not rebuilt, so the row for lib is still there without a
    // node behind it. Its ID was copied beforehand because lib must not be read after this call.
    manager->DeleteNode(libId, false);
    EXPECT_EQ(model->FindById(libId).siblingAtColumn(1).data().toString(), "");
    EXPECT_EQ(uExplorer::FormatSize(0), "0 Bytes");
}

TEST_F(Explorer, FilterShowsMatchesWithTheirFoldersAndFindsHiddenRows) {
    TProjectNode* deep = subfolder("deep", subfolder("lib", root("Code")));
    TProjectNode* hit = code("Code/lib/deep/enemy.kvo");
    code("Code/main.kvo");
    TProjectNode* hero = manager->AddSpriteFile(path("Sprites/s1.spr"), root("Sprites")->ID);
    // The file name s1.spr does not contain "enemy"; the row can match only through this label, so
    // the filter has to look at actor labels as well as names.
    editors->ActorLabels[hero->ID] = "Enemy Boss";
    model->Rebuild(false);
    model->ApplyFilter("ENEMY");
    // A match brings its chain of folders along: lib and deep stay although their own names do not
    // match. main.kvo and the root folders without a match disappear.
    EXPECT_EQ(shown(), (QStringList{"Code", "  lib", "    deep", "      enemy.kvo", "Sprites", "  s1.spr"}));
    // The folders above a match are unfolded too; otherwise the match would pass the filter and
    // still be out of sight.
    EXPECT_TRUE(model->Row(model->FindById(deep->ID))->Expanded);
    EXPECT_TRUE(model->FindById(hit->ID).isValid());
    EXPECT_TRUE(model->FindById(root("Music")->ID).isValid());  // hidden, still found
    // ASCII letters match without case; any other letter as typed.
    code("Code/\xC3\x84rger.kvo");
    // Needed before filtering, as the file just added is known to manager but has no row.
    model->Rebuild(false);
    // "ÄRGER" differs from "Ärger" in ASCII letters alone and matches; "ärger" differs in the
    // umlaut and does not. The escapes work because the next letter is no hex digit: C++ reads as
    // many hex digits as follow \x, so a letter from a to f there would be swallowed.
    for (const auto& [filter, shows] : {std::pair{"\xC3\x84RGER", true}, {"\xC3\xA4rger", false}}) {
        model->ApplyFilter(QString::fromUtf8(filter));
        EXPECT_EQ(shown().contains(QString::fromUtf8("  \xC3\x84rger.kvo")), shows) << filter;
    }
    model->ApplyFilter("");
    // An empty filter hides nothing: the 6 root folders, lib, deep, enemy.kvo, main.kvo, s1.spr
    // and the umlaut file make 12.
    EXPECT_EQ(shown().size(), 12);
    model->Rebuild(false);
    // The filter had unfolded Code; Rebuild(false) leaves it folded again.
    EXPECT_FALSE(model->Row(model->FindById(root("Code")->ID))->Expanded);
}

TEST_F(Explorer, NewDocumentsGoToTheRightFolderAndOpen) {
    TProjectNode* lib = subfolder("lib", root("Code"));
    TProjectNode* inLib = code("Code/lib/a.kvo");
    TProjectNode* sprite = manager->AddSpriteFile(path("Sprites/s.spr"), root("Sprites")->ID);
    model->Rebuild(false);
    // The cases run in order on one project, so files of earlier ones are still there and each
    // path has to be new. A name without an extension gets the one of its kind ("main" gives
    // main.kvo), and "other.kvo" does not get a second one.
    const struct {
        TNewDocumentKind kind;
        const TProjectNode* selected;
        const char* name;
        const char* created;
    } cases[] = {
        {TNewDocumentKind::Source, nullptr, "main", "Code/main.kvo"},
        {TNewDocumentKind::Source, nullptr, "other.kvo", "Code/other.kvo"},
        {TNewDocumentKind::Source, inLib, "b", "Code/lib/b.kvo"},        // a file inside a folder of Code
        {TNewDocumentKind::Source, sprite, "c", "Code/c.kvo"},           // a file outside Code
        {TNewDocumentKind::Source, root("Music"), "d", "Music/d.kvo"},   // a selected folder, wherever
        {TNewDocumentKind::Sprite, nullptr, "hero", "Sprites/hero.spr"},
        {TNewDocumentKind::Music, nullptr, "song", "Music/song.kms"},
        {TNewDocumentKind::Tilemap, nullptr, "level", "Maps/level.map"},
        {TNewDocumentKind::Scene, nullptr, "title", "Scenes/title.scn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.created);
        select(c.selected);
        // Cleared in each pass so that the check at the end sees the calls of this document alone:
        // exactly one open, and no close.
        calls.clear();
        inputs = {c.name};
        TProjectNode* node = commands->NewDocument(c.kind);
        ASSERT_NE(node, nullptr) << messages.join("; ").toStdString();
        EXPECT_TRUE(exists(c.created));
        EXPECT_EQ(node->FullPath, path(c.created));
        EXPECT_EQ(commands->SelectedId, node->ID);
        const QModelIndex row = model->FindById(node->ID);
        ASSERT_TRUE(row.isValid());
        // The row must hang below the row of the node's parent, without a Rebuild by the test.
        // This catches a command that adds the node correctly but places its row under another
        // folder.
        EXPECT_EQ(row.parent().data(TExplorerTreeModel::IdRole).toInt(), node->Parent->ID);
        EXPECT_EQ(calls, QStringList{"open " + node->Name});
    }
    // The new song has content from the start, with CRLF line ends, and is not an empty file.
    EXPECT_TRUE(read("Music/song.kms").startsWith("{\r\n"));
    // title.scn comes from the last case, and the test does not save anything itself, so the
    // command has to write the project file.
    EXPECT_TRUE(read("Demo.kpr").contains("title.scn"));
    // a.kvo and b.kvo. The source made while a sprite was selected must not have ended up here.
    EXPECT_EQ(lib->Children.size(), 2u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(Explorer, NothingIsWrittenThroughAFolderThatLinksOutside) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // Folders of the project replaced by links after they were added.
    TProjectNode* linked = subfolder("linked", root("Code"));
    // The node for the folder stays in the project while its place on disk is taken by a link.
    // Tree checks alone still see an ordinary folder, so the refusals below depend on resolving
    // the real path.
    ASSERT_TRUE(QDir(path("Code/linked")).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), path("Code/linked")));
    QDir(path("Maps")).removeRecursively();
    ASSERT_TRUE(QFile::link(outside.path(), path("Maps")));
    // Lies in Code itself, which is still a real folder. The drop further down is therefore
    // refused because of its destination, not its source.
    TProjectNode* moved = code("Code/moved.kvo", "stay");
    model->Rebuild(false);

    select(linked);
    inputs = {"new"};
    EXPECT_EQ(commands->NewDocument(TNewDocumentKind::Source), nullptr);
    QString error;
    // This call reports through error and not through messages, which is why the message list
    // below has two entries for three refusals.
    EXPECT_EQ(commands->AddMapByName("level.map", error), nullptr);
    EXPECT_EQ(error, "KIVO IDE could not create the map: The folder \"Maps\" leads outside the project; nothing was "
                     "created in it.");
    EXPECT_FALSE(commands->Drop(moved->ID, linked->ID, TDropMode::Onto));
    EXPECT_EQ(messages, (QStringList{"KIVO IDE: The folder \"linked\" leads outside the project; nothing was created in it.",
                                     "Error moving the file: The file \"moved.kvo\" could not be moved to the new location."}));
    // The deciding check: a command could return failure and still have left a file behind the
    // link.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_EQ(read("Code/moved.kvo"), "stay");
    EXPECT_EQ(moved->Parent, root("Code"));
}

// The program's own hub, before the editors exist.
TEST_F(Explorer, TheDefaultHubSaysTheEditorIsNotBuiltAndNewMusicBuilds) {
    useStandIns();
    TProjectNode* main = code("Code/main.kvo");
    model->Rebuild(false);
    inputs = {"song"};
    // Creating succeeds although no editor can open the result; the missing editor shows up as a
    // log line and does not undo the new file.
    ASSERT_NE(commands->NewDocument(TNewDocumentKind::Music), nullptr) << messages.join("; ").toStdString();
    commands->OpenNode(main->ID);
    commands->ImportImage();
    commands->NewImage();
    // Each text has to equal a whole log entry, since contains() on a string list compares
    // complete elements.
    for (const char* line : {"\"song.kms\": the music editor is not built yet.",
                             "\"main.kvo\": the code editor is not built yet.",
                             "\"Import Image\": the image editor is not built yet.",
                             "\"New Image\": the image editor is not built yet."})
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.join("\n").toStdString();
    // The empty song the new file holds is one the resource build compiles.
    TResourceBuilder builder;
    EXPECT_TRUE(builder.Build()) << log.join("\n").toStdString();
    EXPECT_TRUE(exists("Build/Flash/Music/song.kmu"));
}

TEST_F(Explorer, FileCommandsRefuseWhatWouldLeaveTheProjectOrReplaceAFile) {
    code("Code/listed.kvo", "listed");
    // On disk but unknown to the project. A name check against the tree alone would miss it and
    // let a new or renamed file replace it; the contents are compared after the loop.
    write("Code/unlisted.kvo", "keep me");
    write("Code/unlisted.spr", "keep me too");
    write("outside.kvo", "outside");
    TProjectNode* renamed = code("Code/rename.kvo", "r");
    model->Rebuild(false);
    const QString existsText = "KIVO IDE: A file with that name already exists in the folder. \"Code\".";
    // Each run is a lambda that reads the selection and inputs only when called, so the loop can
    // set both up first. The message is compared as the complete list, so a second message fails
    // the case as well.
    const struct {
        const char* what;
        std::function<void()> run;
        QString input;
        QString message;
    } cases[] = {
        {"new: parent segment", [&] { commands->NewDocument(TNewDocumentKind::Source); }, "../evil",
         "KIVO IDE: Invalid file name."},
        {"new: separator", [&] { commands->NewDocument(TNewDocumentKind::Source); }, "a/b",
         "KIVO IDE: Invalid file name."},
        {"new: absolute", [&] { commands->NewDocument(TNewDocumentKind::Source); }, path("abs"),
         "KIVO IDE: Invalid file name."},
        {"new: dots", [&] { commands->NewDocument(TNewDocumentKind::Source); }, "..", "KIVO IDE: Invalid file name."},
        {"new: listed", [&] { commands->NewDocument(TNewDocumentKind::Source); }, "listed", existsText},
        {"new: unlisted on disk", [&] { commands->NewDocument(TNewDocumentKind::Source); }, "unlisted", existsText},
        {"new folder: dots", [&] { commands->NewFolder(); }, "..", "KIVO IDE: The folder name is not valid."},
        {"new folder: separator", [&] { commands->NewFolder(); }, "x/y", "KIVO IDE: The folder name is not valid."},
        {"new folder: root in use", [&] { commands->NewFolder(); }, "Code",
         "KIVO IDE: An item with that name already exists \"Code\" in this location."},
        {"rename: unlisted on disk", [&] { commands->RenameSelected(); }, "unlisted",
         "Error while renaming: A file with the name \"unlisted.kvo\" already exists in this location."},
        {"rename: parent segment", [&] { commands->RenameSelected(); }, "../outside",
         "Invalid name: The file name contains invalid characters."},
        {"rename: absolute", [&] { commands->RenameSelected(); }, path("x.kvo"),
         "Invalid name: The file name contains invalid characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first letter of the case name picks the selection: "rename: ..." works on
        // rename.kvo, "new ..." on nothing. Keep this in mind when naming a new case.
        select(c.what[0] == 'r' ? renamed : nullptr);
        messages.clear();
        inputs = {c.input};
        c.run();
        EXPECT_EQ(messages, QStringList{c.message});
    }
    EXPECT_EQ(read("Code/unlisted.kvo"), "keep me");
    EXPECT_EQ(read("Code/listed.kvo"), "listed");
    EXPECT_EQ(read("outside.kvo"), "outside");
    // Where the refused names would have led: "../evil" from Code is evil.kvo in the project
    // folder, and "a/b" could have left a folder a.
    EXPECT_FALSE(exists("evil.kvo") || exists("a") || exists("abs.kvo"));
    EXPECT_TRUE(exists("Code/rename.kvo"));
    EXPECT_EQ(model->rowCount(), 6);
    // listed.kvo and rename.kvo. The refused commands added no rows, and the unlisted files did
    // not slip into the tree.
    EXPECT_EQ(model->rowCount(model->FindById(root("Code")->ID)), 2);

    // The AI operations answer with texts and refuse a file the project does not list.
    QString error;
    write("Scenes/there.scn", "scene");
    EXPECT_EQ(commands->AddSceneByName("there.scn", error), nullptr);
    EXPECT_EQ(error, "The project already has a scene called \"there.scn\".");
    EXPECT_EQ(read("Scenes/there.scn"), "scene");
    // A link in its place, in a folder that is the project's own: the link is named, not the folder.
    QTemporaryDir away;
    ASSERT_TRUE(away.isValid());
    // The link's target does not exist. QFile::exists() follows links and reports false for such a
    // one, so a plain existence check would take the name as free and write through it.
    ASSERT_TRUE(QFile::link(away.filePath("out.scn"), path("Scenes/out.scn")));
    EXPECT_EQ(commands->AddSceneByName("out.scn", error), nullptr);
    EXPECT_EQ(error, "KIVO IDE could not create the scene: \"Scenes/out.scn\" is a link that leads outside the "
                     "project; nothing was created.");
    QFile::remove(path("Scenes/out.scn"));
    EXPECT_EQ(commands->AddMapByName("../../escape.map", error), nullptr);
    EXPECT_TRUE(error.startsWith("KIVO IDE could not create the map: ")) << error.toStdString();
    // The target name belongs to the unlisted file on disk. Here the refusal comes back as a null
    // node with a text in error, where the menu command above showed a message.
    EXPECT_EQ(commands->RenameNode(renamed, "unlisted.kvo", error), nullptr);
    EXPECT_EQ(error, "KIVO IDE could not rename it.");
    // Takes the Maps folder out of the project, which both the call by name and the menu command
    // below need as their default destination.
    manager->RemoveNodeTree(root("Maps"));
    EXPECT_EQ(commands->AddMapByName("a.map", error), nullptr);
    EXPECT_EQ(error, "This project has no Maps folder.");
    // No default folder and none selected: nothing is asked.
    select(nullptr);
    messages.clear();
    inputs = {kCancel};
    EXPECT_EQ(commands->NewDocument(TNewDocumentKind::Tilemap), nullptr);
    // The queued cancel is still there, so the command gave up before asking for a name.
    EXPECT_EQ(inputs.size(), 1u);
    EXPECT_EQ(messages, QStringList{"KIVO IDE: The destination folder \"Maps\" does not exist in the project and no "
                                    "other folder is selected."});
}

TEST_F(Explorer, DeleteClosesTheEditorsFirstAndGoesToTheTrash) {
    TProjectNode* lib = subfolder("lib", root("Code"));
    TProjectNode* inner = subfolder("inner", lib);
    code("Code/lib/inner/deep.kvo");
    code("Code/lib/a.kvo");
    TProjectNode* main = code("Code/main.kvo");
    model->Rebuild(false);

    // The base folders stay, in any letter case.
    TProjectNode* base = root("Code");
    // Only the node's name changes. The base folder must still be recognised as "code", so the
    // comparison cannot depend on letter case.
    base->Name = "code";
    select(base);
    commands->DeleteSelected();
    EXPECT_EQ(messages, QStringList{"KIVO IDE: The project base folders (Code, Images, Sprites, Maps, Music, Scenes) "
                                    "cannot be deleted."});
    // Refused before the confirmation, so the user is not asked about something that cannot
    // happen.
    EXPECT_TRUE(asked.isEmpty());

    answers = {false};
    select(lib);
    EXPECT_FALSE(commands->DeleteSelected());
    EXPECT_EQ(asked, QStringList{"Confirm Deletion: Delete the folder \"lib\"?\r\n\r\nAll of its content goes with it."});
    EXPECT_TRUE(exists("Code/lib/a.kvo"));

    answers = {true};
    calls.clear();
    // Copied before the delete, because lib and inner must not be read once it has succeeded.
    const std::int32_t libId = lib->ID, innerId = inner->ID;
    EXPECT_TRUE(commands->DeleteSelected());
    EXPECT_EQ(calls, (QStringList{"close deep.kvo", "close a.kvo"}));  // children before their folder
    EXPECT_FALSE(exists("Code/lib"));
    // The folder arrives in the trash as one item, not as a separate entry for each file in it.
    EXPECT_EQ(TrashedNames(), QStringList{"lib"});
    EXPECT_FALSE(model->FindById(libId).isValid());
    EXPECT_FALSE(model->FindById(innerId).isValid());
    EXPECT_FALSE(read("Demo.kpr").contains("deep.kvo"));

    // The AI tools' delete: files only.
    QString error;
    // Refused for what it is and not for being a base folder: this call takes files, and the error
    // text says so.
    EXPECT_FALSE(commands->DeleteNodeToRecycleBin(root("Music"), error));
    EXPECT_EQ(error, "It is not a file of the project.");
    calls.clear();
    EXPECT_TRUE(commands->DeleteNodeToRecycleBin(main, error));
    EXPECT_EQ(calls, QStringList{"close main.kvo"});
    EXPECT_EQ(TrashedNames(), (QStringList{"lib", "main.kvo"}));
    // Looked up by name, since the pointer main is not to be used after the delete.
    EXPECT_EQ(manager->FindNodeByFileName("main.kvo"), nullptr);

    select(nullptr);
    messages.clear();
    commands->DeleteSelected();
    EXPECT_EQ(messages, QStringList{"KIVO IDE: Please select an item to delete."});
}

TEST_F(Explorer, RenameTellsTheEditorAndKeepsTheMainFile) {
    TProjectNode* main = code("Code/main.kvo");
    TProjectNode* scene = manager->AddSceneFile(path("Scenes/a.scn"), root("Scenes")->ID);
    write("Scenes/a.scn");
    manager->MainFileName = "main.kvo";
    manager->MainFileID = main->ID;
    model->Rebuild(false);
    std::vector<std::int32_t> chosen;
    // Records each announcement of a main file. The list compared after the rename shows that
    // renaming the main file announces it once, with its unchanged ID.
    QObject::connect(commands.get(), &TExplorerCommands::mainFileChosen, [&](std::int32_t id) { chosen.push_back(id); });

    select(main);
    inputs = {"MAIN.kvo"};  // the same name in other letters: ignored
    EXPECT_EQ(commands->RenameSelected(), nullptr);
    inputs = {"game"};
    // The same node comes back, so a rename keeps the object and its ID; pointers and stored IDs
    // stay good. "game" takes over the extension and becomes game.kvo.
    ASSERT_EQ(commands->RenameSelected(), main);
    EXPECT_EQ(asked.last(), "Rename File: New name for \"main.kvo\": [main.kvo]");
    EXPECT_TRUE(exists("Code/game.kvo"));
    EXPECT_EQ(cell(main, 0), "game.kvo");
    EXPECT_EQ(manager->MainFileName, "game.kvo");
    EXPECT_EQ(chosen, std::vector<std::int32_t>{main->ID});
    // One rename, one notice: the editors hear it as project listeners.
    select(scene);
    // Created after the first rename, so the count starts with the scene and the next line can
    // expect exactly 1.
    TNotificationCount heard;
    inputs = {"b"};
    ASSERT_EQ(commands->RenameSelected(), scene);
    EXPECT_EQ(heard->Renamed, 1);
    QString error;
    EXPECT_EQ(commands->RenameNode(main, "hero", error), main);
    EXPECT_EQ(heard->Renamed, 2);

    // Set Main takes code files only and writes nothing.
    const QByteArray saved = read("Demo.kpr");
    EXPECT_FALSE(commands->SetMain(scene->ID));
    // Clears the main file that the rename had kept, so the check after SetMain cannot pass on the
    // old value.
    manager->MainFileID = -1;
    EXPECT_TRUE(commands->SetMain(main->ID));
    EXPECT_EQ(manager->MainFileID, main->ID);
    EXPECT_EQ(read("Demo.kpr"), saved);
    EXPECT_EQ(cell(main, 0, TExplorerTreeModel::MainRole), "true");
}

TEST_F(Explorer, DragAndDropMovesFilesBetweenFolders) {
    TProjectNode* lib = subfolder("lib", root("Code"));
    TProjectNode* a = code("Code/a.kvo");
    TProjectNode* b = code("Code/lib/b.kvo");
    TProjectNode* c = code("Code/lib/c.kvo");
    // On disk in lib but not in the project, while the listed clash.kvo lies in Code. Dropping
    // that one into lib collides on disk only, with nothing in the tree to warn of it.
    write("Code/lib/clash.kvo", "other");
    TProjectNode* clash = code("Code/clash.kvo", "mine");
    model->Rebuild(true);
    // Asks CanDrop only, so nothing moves yet. Onto needs a folder as target; Above a file means
    // the folder that holds the file, which is why a is refused onto b but accepted above c.
    const struct {
        const TProjectNode* dragged;
        const TProjectNode* target;
        TDropMode mode;
        bool accepted;
    } cases[] = {
        {lib, root("Music"), TDropMode::Onto, false},  // folders do not move
        {a, b, TDropMode::Onto, false},                // onto a file
        {a, a, TDropMode::Above, false},               // onto itself
        {a, root("Music"), TDropMode::Onto, true},
        {a, c, TDropMode::Above, true},
    };
    for (const auto& k : cases) EXPECT_EQ(commands->CanDrop(k.dragged->ID, k.target->ID, k.mode), k.accepted);

    // Above a row of another folder: into that folder, shown above the row.
    TNotificationCount heard;
    ASSERT_TRUE(commands->Drop(a->ID, c->ID, TDropMode::Above));
    EXPECT_TRUE(exists("Code/lib/a.kvo"));
    EXPECT_EQ(a->Parent, lib);
    const QModelIndex libRow = model->FindById(lib->ID);
    QStringList order;
    for (int i = 0; i < model->rowCount(libRow); ++i) order << model->index(i, 0, libRow).data().toString();
    // a.kvo was dropped above c.kvo and so stands between b.kvo and c.kvo. This place belongs to
    // the rows alone: after the Rebuild below the order is b, c, a, with a.kvo at index 2.
    EXPECT_EQ(order, (QStringList{"b.kvo", "a.kvo", "c.kvo"}));
    EXPECT_EQ(heard->Moved, 1);
    EXPECT_EQ(commands->SelectedId, a->ID);
    model->Rebuild(true);  // the model keeps it at the end of its folder
    EXPECT_EQ(model->index(2, 0, model->FindById(lib->ID)).data().toString(), "a.kvo");

    // A file of that name in the folder on disk: refused, nothing moves.
    messages.clear();
    EXPECT_FALSE(commands->Drop(clash->ID, lib->ID, TDropMode::Onto));
    EXPECT_EQ(messages, QStringList{"Operation canceled: The destination folder already contains a file named "
                                    "\"clash.kvo\"."});
    EXPECT_EQ(read("Code/clash.kvo"), "mine");
    EXPECT_EQ(read("Code/lib/clash.kvo"), "other");
    // After a refusal the row must be back, or still, under Code; otherwise the view would show a
    // move that did not happen on disk.
    EXPECT_EQ(model->FindById(clash->ID).parent().data(TExplorerTreeModel::IdRole).toInt(), root("Code")->ID);
    // Between the top-level rows there is no folder to move into.
    messages.clear();
    EXPECT_FALSE(commands->Drop(b->ID, root("Music")->ID, TDropMode::Below));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Error moving the file: "));
}

// The window offscreen: its tool bar, combo, menu and filter over the same rows.
TEST_F(Explorer, WindowFillsItsComboMenuAndFilter) {
    TFormExplorer form;
    TProjectNode* main = code("Code/main.kvo");
    TProjectNode* other = code("Code/other.kvo");
    manager->MainFileName = "main.kvo";
    manager->MainFileID = main->ID;
    // The files and the main file are set before the tree is filled, so the combo can offer both
    // and preselect main.kvo.
    form.InitTree();
    form.RefreshTree();
    EXPECT_EQ(FormExplorer, &form);
    EXPECT_EQ(form.EditProjectName->text(), "Demo");
    EXPECT_EQ(form.cbMainCodeSelect->count(), 2);
    EXPECT_EQ(form.GetMainCodeNodeId(), main->ID);
    for (const char* name : {"btnNewCode", "btnNewImage", "btnNewSprite", "btnNewMusic", "btnNewTilemap",
                             "btnNewScene", "btnNewFolder", "btnDeleteFile"}) {
        EXPECT_NE(form.ToolButton(name), nullptr) << name;
    }
    EXPECT_EQ(form.ToolButton("btnNewMusic")->toolTip(), "New Music");

    QStringList captions;
    for (QAction* a : form.ExplorerPopupMenu->actions()) captions << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(captions, (QStringList{"Set Main", "-", "New Source", "New Image", "Import Image", "New Sprite",
                                     "New TileMap", "New Music", "New Scene", "New Folder", "-", "Open in File Manager",
                                     "-", "Rename File", "Delete File"}));
    // An empty index clears the selection. The popup handler sets captions and enabled states from
    // the selection of that moment, so it is called again after each SelectRow.
    form.SelectRow({});
    form.ExplorerPopupMenuPopup();
    EXPECT_FALSE(form.MenuItem("Rename File")->isEnabled());
    EXPECT_FALSE(form.MenuItem("Set Main")->isEnabled());
    form.SelectRow(form.FindTreeNodeById(root("Code")->ID));
    form.ExplorerPopupMenuPopup();
    // The same menu item serves files and folders and changes its caption. Being a base folder,
    // Code also has Rename File disabled.
    EXPECT_EQ(form.MenuItem("Delete File")->text(), "Delete Folder");
    EXPECT_FALSE(form.MenuItem("Rename File")->isEnabled());
    form.SelectRow(form.FindTreeNodeById(other->ID));
    form.ExplorerPopupMenuPopup();
    EXPECT_EQ(form.MenuItem("Delete File")->text(), "Delete File");
    EXPECT_TRUE(form.MenuItem("Rename File")->isEnabled() && form.MenuItem("Set Main")->isEnabled());
    form.MenuItem("Set Main")->trigger();
    EXPECT_EQ(form.GetMainCodeNodeId(), other->ID);

    // Double-click opens files in their editor (a folder only folds); "Open in
    // Explorer" shows what exists on disk.
    calls.clear();
    form.onVSTDblClick(form.FindTreeNodeById(other->ID));
    form.onVSTDblClick(form.FindTreeNodeById(root("Code")->ID));
    form.onVSTDblClick({});
    EXPECT_EQ(calls, QStringList{"open other.kvo"});
    QStringList opened;
    bool opens = true;
    // Takes the place of the real file manager and records the path. opens is captured by
    // reference, so setting it to false later makes this same handler report failure.
    form.OpenFileManager = [&](const QString& p) {
        opened << p;
        return opens;
    };
    form.SelectRow(form.FindTreeNodeById(other->ID));
    form.miOpenInExplorerClick();
    form.SelectRow(form.FindTreeNodeById(root("Code")->ID));
    form.miOpenInExplorerClick();
    // A file opens the folder it lies in; a folder opens itself.
    EXPECT_EQ(opened, (QStringList{QFileInfo(other->FullPath).absolutePath(), QFileInfo(root("Code")->FullPath).absoluteFilePath()}));
    EXPECT_TRUE(messages.isEmpty());
    // No file manager opened: the user is told.
    opens = false;
    form.SelectRow(form.FindTreeNodeById(other->ID));
    form.miOpenInExplorerClick();
    EXPECT_EQ(messages, QStringList{"KIVO IDE: Could not open the file manager for: " + other->FullPath});
    // With the file gone the message is a different one, although opens is still false: the path
    // is checked before the file manager is tried.
    QFile::remove(other->FullPath);
    messages.clear();
    form.miOpenInExplorerClick();
    EXPECT_EQ(messages, QStringList{"KIVO IDE: The item path does not exist on disk: " + other->FullPath});

    // The filter hides rows in the view; Refresh shows them all again.
    form.edFilter->setText("other");
    QModelIndex music = form.FindTreeNodeById(root("Music")->ID);
    EXPECT_TRUE(form.VST->isRowHidden(music.row(), music.parent()));
    EXPECT_TRUE(form.VST->isExpanded(form.FindTreeNodeById(root("Code")->ID)));
    form.RefreshTree();
    // Fetched again because the refresh rebuilds the rows, and a QModelIndex from before such a
    // change must not be used.
    music = form.FindTreeNodeById(root("Music")->ID);
    EXPECT_FALSE(form.VST->isRowHidden(music.row(), music.parent()));
    form.btCancelFilterClick();
    EXPECT_TRUE(form.edFilter->text().isEmpty());

    // A new source through the tool bar lands in the combo.
    form.SelectRow({});
    inputs = {"third"};
    form.ToolButton("btnNewCode")->click();
    EXPECT_EQ(form.cbMainCodeSelect->count(), 3);
    const TProjectNode* third = manager->FindNodeByFileName("third.kvo");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(form.Commands.SelectedId, third->ID);
    EXPECT_EQ(form.VST->currentIndex().data(TExplorerTreeModel::IdRole).toInt(), third->ID);

    // Thumbnails: a real picture is scaled into 24 x 24, a broken one has none.
    QImage picture(40, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path("Images/wide.png")));
    write("Images/broken.png", "not a picture");
    TProjectNode* wide = manager->AddImageFile(path("Images/wide.png"), root("Images")->ID);
    TProjectNode* broken = manager->AddImageFile(path("Images/broken.png"), root("Images")->ID);
    EXPECT_EQ(form.GetThumbnailIndex(wide->ID), 0);
    EXPECT_EQ(form.ImageList2[0].size(), QSize(24, 24));
    EXPECT_EQ(form.ImageList2[0].toImage().pixelColor(12, 12), QColor(Qt::red));
    EXPECT_EQ(form.ImageList2[0].toImage().pixelColor(12, 4).alpha(), 0);  // 20 x 5, centred
    EXPECT_EQ(form.GetThumbnailIndex(broken->ID), -1);
    // A failed thumbnail leaves no entry in the cache, so -1 is not stored as if it were an index
    // into ImageList2.
    EXPECT_FALSE(form.FThumbCache.contains(broken->ID));
}
