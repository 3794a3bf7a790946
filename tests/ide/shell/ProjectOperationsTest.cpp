/*
 * Runs the project manager's add, delete, move and rename operations on real files in a temporary
 * project and compares the node tree, the disk and the saved Demo.kpr afterwards. Failures come
 * back in different ways: adding and moving throw EIdeError, DeleteNode returns the error text,
 * and RenameNode returns nullptr and leaves its reason in messages. A name clash in MoveNode is
 * reported like a rename refusal, with false and a message. The refusal tests therefore also check
 * that tree and files are still as they were.
 */
#include "../IdeTestSupport.h"

#include <QDirIterator>

namespace {
// Callers compare the whole list, so its order counts: after main.kvo and then Lib are deleted,
// the expected list is Lib, main.kvo.
QStringList trashed() { return TrashedNames(); }

// An empty result means that nothing was thrown. Only EIdeError is caught; another exception type
// passes through and fails the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EIdeError& e) {
        return e.Message;
    }
    return {};
}
}  // namespace

using ProjectOperations = ProjectFixture;

// Code and text files must exist on disk, an image may be missing, and sprites, maps, songs and
// scenes are accepted by name alone.
TEST_F(ProjectOperations, AddingFilesOfEachKind) {
    const QString code = write("Code/main.kvo", "abc");
    TProjectNode* main = manager->AddCodeFile(code, root("Code")->ID);
    EXPECT_EQ(main->NodeType, pntCode);
    EXPECT_EQ(main->FileSize, 3);
    EXPECT_EQ(main->Parent, root("Code"));
    EXPECT_TRUE(main->IsASTDirty);
    EXPECT_TRUE(read("Demo.kpr").contains("\"filename\":\"main.kvo\""));  // every add saves

    // A missing image is still listed. Its size of -1 tells it apart from a document that has no
    // file yet, which gets 0.
    TProjectNode* image = manager->AddImageFile(path("Images/missing.png"), root("Images")->ID);
    EXPECT_EQ(image->FileSize, -1);
    EXPECT_EQ(image->PaletteOption, 1);
    EXPECT_TRUE(image->SaveToData);
    EXPECT_EQ(errorOf([&] { manager->AddCodeFile(path("Code/missing.kvo"), 0); }),
              "File not found: " + path("Code/missing.kvo"));
    // Code exists but is a directory, so existence alone is not enough: the path must lead to a
    // file.
    EXPECT_EQ(errorOf([&] { manager->AddTextFile(path("Code"), 0); }), "File not found: " + path("Code"));

    // Documents are named after their folder in the project, wherever the path points.
    TProjectNode* sprite = manager->AddSpriteFile("/elsewhere/hero.spr", -3);
    EXPECT_EQ(sprite->FilePathRelative, "Sprites\\hero.spr");
    EXPECT_EQ(sprite->Parent, nullptr);
    EXPECT_EQ(sprite->FileSize, 0);
    // The stored path follows the chain of parent folders, Maps then Levels, joined with
    // backslashes whatever the separator on disk.
    TProjectNode* sub = manager->AddFolder("Levels", root("Maps")->ID);
    EXPECT_EQ(manager->AddTilemapFile("level.map", sub->ID)->FilePathRelative, "Maps\\Levels\\level.map");
    EXPECT_EQ(manager->AddMusicFile("song.kms", -1)->FilePathRelative, "Music\\song.kms");
    // Counted before the two refusals, so that a node registered before its parent was checked
    // would show up as a difference. One parent is a code file, the other ID does not exist, and
    // both give the same message.
    const size_t before = manager->NodesById.size();
    EXPECT_EQ(errorOf([&] { manager->AddSceneFile("start.scn", main->ID); }),
              "Selected folder not found or is not a folder.");
    EXPECT_EQ(errorOf([&] { manager->AddSpriteFile("x.spr", 9999); }), "Selected folder not found or is not a folder.");
    EXPECT_EQ(size_t(manager->NodesById.size()), before);
}

TEST_F(ProjectOperations, AddingRefusesWhatLiesOutsideTheProject) {
    QTemporaryDir outside;
    const QString there = outside.filePath("util.kvo");
    WriteFileAtomically(there, "x");
    // The file exists, so the refusal comes from where it lies and not from a failed lookup.
    EXPECT_TRUE(errorOf([&] { manager->AddCodeFile(there, 0); }).startsWith("The file lies outside the project folder"));
    // By its text the path Code/ext/util.kvo is inside the project. Only following the link shows
    // that the file is outside, so a comparison of path prefixes would let it in.
    ASSERT_TRUE(QFile::link(outside.path(), path("Code/ext")));
    EXPECT_TRUE(
        errorOf([&] { manager->AddCodeFile(path("Code/ext/util.kvo"), 0); }).startsWith("The file lies outside"));
    // The trailing slash leaves no file name, and a document is named by exactly that part of the
    // path.
    EXPECT_EQ(errorOf([&] { manager->AddSpriteFile(path("Sprites/"), 2); }), "The file name is not valid: " + path("Sprites/"));
    EXPECT_TRUE(errorOf([&] { manager->AddFolder("../../escape", -1); }).startsWith("The directory could not be created"));
    // A refused folder may leave neither a directory above the project nor a node in the tree.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder.path()).path() + "/escape"));
    EXPECT_EQ(manager->FindNodeByFileName("../../escape"), nullptr);
}

TEST_F(ProjectOperations, AddingFolders) {
    // The ID -1 puts the folder at the top level, and the directory is created on disk in the same
    // call.
    TProjectNode* assets = manager->AddFolder("Assets", -1);
    EXPECT_EQ(assets->FilePathRelative, "Assets");
    EXPECT_TRUE(QFileInfo(path("Assets")).isDir());
    TProjectNode* deep = manager->AddFolder("Deep", assets->ID);
    EXPECT_EQ(deep->FilePathRelative, "Assets\\Deep");
    EXPECT_EQ(deep->FullPath, path("Assets/Deep"));
    EXPECT_TRUE(QFileInfo(path("Assets/Deep")).isDir());
    EXPECT_EQ(errorOf([&] { manager->AddFolder("X", 5000); }),
              "The parent folder with ID5000 does not exist or is not a folder.");
    // Only -1 stands for the top level here; -2 is refused, although AddSpriteFile takes -3 as "no
    // folder".
    EXPECT_EQ(errorOf([&] { manager->AddFolder("X", -2); }),
              "The parent folder with ID-2 does not exist or is not a folder.");
    // A file where the directory should go: the node is taken out again.
    write("Blocked");
    EXPECT_EQ(errorOf([&] { manager->AddFolder("Blocked", -1); }),
              "The directory could not be created on disk: " + path("Blocked"));
    EXPECT_EQ(manager->FindFolderByName("Blocked"), nullptr);
    // The six root nodes of the fixture's project plus Assets. Deep hangs below Assets, and a
    // leftover Blocked would make it eight.
    EXPECT_EQ(manager->RootNodes.size(), 7u);
}

TEST_F(ProjectOperations, DeletingFilesAndFoldersToTheTrash) {
    TProjectNode* main = manager->AddCodeFile(write("Code/main.kvo"), root("Code")->ID);
    // Makes the file the project's main file, so that deleting it must also reset the ID to -1 and
    // empty the name.
    manager->MainFileID = main->ID;
    manager->MainFileName = "main.kvo";
    TProjectNode* lib = manager->AddFolder("Lib", root("Code")->ID);
    TProjectNode* a = manager->AddCodeFile(write("Code/Lib/a.kvo"), lib->ID);
    manager->AddCodeFile(write("Code/Lib/b.kvo"), lib->ID);

    // DeleteNode answers with an error text; the empty string is success.
    EXPECT_EQ(manager->DeleteNode(main->ID, true), "");
    EXPECT_FALSE(exists("Code/main.kvo"));
    EXPECT_EQ(trashed(), QStringList{"main.kvo"});
    EXPECT_EQ(manager->MainFileID, -1);
    EXPECT_TRUE(manager->MainFileName.isEmpty());

    // The whole folder goes to the Trash once, not file by file.
    const std::int32_t aId = a->ID;
    // ParsedNodes holds plain pointers. The node sits one level below the deleted folder, so the
    // cleanup has to reach the children too.
    manager->ParsedNodes = {a};
    EXPECT_EQ(manager->DeleteNode(lib->ID, true), "");
    EXPECT_FALSE(exists("Code/Lib"));
    EXPECT_EQ(trashed(), QStringList({"Lib", "main.kvo"}));
    EXPECT_EQ(manager->FindNodeById(aId), nullptr);
    EXPECT_TRUE(manager->ParsedNodes.empty());  // no pointer to a freed node is left
    EXPECT_TRUE(root("Code")->Children.empty());
    // An unknown ID is no error: there is nothing to delete, and the answer is the same empty
    // string.
    EXPECT_EQ(manager->DeleteNode(12345, true), "");

    // Without the Trash the files go for good.
    TProjectNode* gone = manager->AddCodeFile(write("Code/gone.kvo"), root("Code")->ID);
    EXPECT_EQ(manager->DeleteNode(gone->ID, false), "");
    EXPECT_FALSE(exists("Code/gone.kvo"));
    // Still Lib and main.kvo; gone.kvo was removed without passing through the Trash.
    EXPECT_EQ(trashed().size(), 2);
}

TEST_F(ProjectOperations, AFileTheTrashRefusesIsKept) {
    // A Trash that cannot be made: moving there fails.
    WriteFileAtomically(QString(qgetenv("XDG_DATA_HOME")) + "/Trash", "not a folder");
    // From here on the Trash directory under XDG_DATA_HOME cannot be created, because a plain file
    // occupies its name.
    TProjectNode* main = manager->AddCodeFile(write("Code/main.kvo"), root("Code")->ID);
    // A refusal must not turn into a permanent delete. File and node both stay, and the caller
    // gets the reason as text.
    const QString error = manager->DeleteNode(main->ID, true);
    EXPECT_TRUE(error.startsWith("The file could not be moved to the Trash")) << error.toStdString();
    EXPECT_TRUE(exists("Code/main.kvo"));
    EXPECT_EQ(manager->FindNodeById(main->ID), main);
    TProjectNode* lib = manager->AddFolder("Lib", root("Code")->ID);
    manager->AddCodeFile(write("Code/Lib/a.kvo"), lib->ID);
    EXPECT_TRUE(manager->DeleteNode(lib->ID, true).startsWith("The folder could not be moved to the Trash"));
    EXPECT_TRUE(exists("Code/Lib/a.kvo"));
    // The child is still listed, so the nodes may be freed only after the folder has really left
    // the disk.
    EXPECT_EQ(lib->Children.size(), 1u);
}

TEST_F(ProjectOperations, MovingFilesAndFolders) {
    TProjectNode* lib = manager->AddFolder("Lib", root("Code")->ID);
    TProjectNode* util = manager->AddCodeFile(write("Code/util.kvo", "u"), root("Code")->ID);
    EXPECT_TRUE(manager->MoveNode(util->ID, lib->ID));
    EXPECT_TRUE(exists("Code/Lib/util.kvo"));
    EXPECT_FALSE(exists("Code/util.kvo"));
    EXPECT_EQ(util->Parent, lib);
    EXPECT_EQ(util->FilePathRelative, "Code\\Lib\\util.kvo");
    EXPECT_EQ(util->FullPath, path("Code/Lib/util.kvo"));
    EXPECT_TRUE(read("Demo.kpr").contains("\"filepathrelative\":\"Code\\\\Lib\\\\util.kvo\""));

    // Into the folder it already lies in: true, and nothing is written.
    QFile::remove(path("Demo.kpr"));
    EXPECT_TRUE(manager->MoveNode(util->ID, lib->ID));
    EXPECT_FALSE(exists("Demo.kpr"));

    // A folder takes everything below it along, on disk and in the stored paths.
    TProjectNode* inner = manager->AddFolder("Inner", lib->ID);
    TProjectNode* deep = manager->AddCodeFile(write("Code/Lib/Inner/deep.kvo"), inner->ID);
    TProjectNode* images = root("Images");
    // A code folder may move below Images. The paths of Inner and its file have to be rebuilt down
    // the tree, so Code\Lib\Inner\deep.kvo becomes Images\Lib\Inner\deep.kvo.
    EXPECT_TRUE(manager->MoveNode(lib->ID, images->ID));
    EXPECT_TRUE(exists("Images/Lib/Inner/deep.kvo"));
    EXPECT_EQ(deep->FilePathRelative, "Images\\Lib\\Inner\\deep.kvo");
    EXPECT_EQ(deep->FullPath, path("Images/Lib/Inner/deep.kvo"));
    EXPECT_EQ(util->FilePathRelative, "Images\\Lib\\util.kvo");
    reload();
    // Found by name after the reload and not through the earlier pointer: the new path must come
    // out of the saved project.
    EXPECT_EQ(manager->FindNodeByFileName("deep.kvo")->FullPath, path("Images/Lib/Inner/deep.kvo"));
}

TEST_F(ProjectOperations, MovingIsRefusedWhereItWouldLoseOrConfuseSomething) {
    TProjectNode* lib = manager->AddFolder("Lib", root("Code")->ID);
    TProjectNode* util = manager->AddCodeFile(write("Code/util.kvo", "mine"), root("Code")->ID);
    TProjectNode* other = manager->AddCodeFile(write("Code/other.kvo"), root("Code")->ID);
    // Misuse throws, whereas the name clash further down returns false and tells the user through
    // messages.
    EXPECT_EQ(errorOf([&] { manager->MoveNode(util->ID, 999); }), "Internal error: Source or destination node not found.");
    EXPECT_EQ(errorOf([&] { manager->MoveNode(root("Code")->ID, lib->ID); }), "Project root nodes cannot be moved.");
    EXPECT_EQ(errorOf([&] { manager->MoveNode(util->ID, other->ID); }), "The destination is not a folder.");
    TProjectNode* inner = manager->AddFolder("Inner", lib->ID);
    // Inner lies inside Lib, so this move would cut both off from the tree. Only the refusal is
    // checked, not its wording.
    EXPECT_FALSE(errorOf([&] { manager->MoveNode(lib->ID, inner->ID); }).isEmpty());
    EXPECT_EQ(lib->Parent, root("Code"));

    // A file of that name in the destination, listed or not, is never replaced.
    write("Code/Lib/util.kvo", "theirs");
    // The file in Lib is not in the model, so the clash can be found only by looking at the disk.
    EXPECT_FALSE(manager->MoveNode(util->ID, lib->ID));
    EXPECT_EQ(messages.last(),
              "Operation canceled: The destination folder already contains a file named \"util.kvo\".");
    EXPECT_EQ(read("Code/Lib/util.kvo"), "theirs");
    EXPECT_EQ(read("Code/util.kvo"), "mine");
    EXPECT_EQ(util->Parent, root("Code"));
    // The file vanished under the model: the move raises and changes nothing.
    QFile::remove(path("Code/other.kvo"));
    // Inner has no file of that name, so it is the move on disk that fails. The parent may change
    // only after that step has succeeded.
    EXPECT_EQ(errorOf([&] { manager->MoveNode(other->ID, inner->ID); }),
              "The file \"other.kvo\" could not be moved to the new location.");
    EXPECT_EQ(other->Parent, root("Code"));
}

TEST_F(ProjectOperations, RenamingFiles) {
    TProjectNode* sprite = manager->AddSpriteFile(write("Sprites/hero.spr", "s"), root("Sprites")->ID);
    // Counts as no change: the node is returned as for a success, but the old spelling stays.
    EXPECT_EQ(manager->RenameNode(sprite->ID, "Hero.spr"), sprite);  // only the case differs
    EXPECT_EQ(sprite->FileName, "hero.spr");
    // The typed name lacks the extension of its kind, so .spr is added.
    EXPECT_EQ(manager->RenameNode(sprite->ID, "walk"), sprite);
    EXPECT_EQ(sprite->FileName, "walk.spr");
    EXPECT_EQ(sprite->Name, "walk.spr");
    EXPECT_EQ(sprite->FilePathRelative, "Sprites\\walk.spr");
    EXPECT_TRUE(exists("Sprites/walk.spr"));
    EXPECT_FALSE(exists("Sprites/hero.spr"));
    EXPECT_TRUE(read("Demo.kpr").contains("\"filename\":\"walk.spr\""));
    // The extension is compared with its case. Hero.SPR does not end in .spr and gets it appended.
    EXPECT_EQ(manager->RenameNode(sprite->ID, "Hero.SPR"), sprite);
    EXPECT_EQ(sprite->FileName, "Hero.SPR.spr");

    TProjectNode* code = manager->AddCodeFile(write("Code/main.kvo"), root("Code")->ID);
    manager->MainFileID = code->ID;
    EXPECT_EQ(manager->RenameNode(code->ID, "con"), code);
    EXPECT_EQ(code->FileName, "con.kvo");
    // Only MainFileID was set before; the rename recognises the main file by it and stores the new
    // name.
    EXPECT_EQ(manager->MainFileName, "con.kvo");
    TProjectNode* text = manager->AddTextFile(write("Code/notes"), root("Code")->ID);
    EXPECT_EQ(manager->RenameNode(text->ID, "NOTES.txt"), text);  // text names are taken as typed

    // Rows of node ID, typed name and expected message. A name of 257 characters is refused with
    // the same words as one with a forbidden character.
    const struct {
        std::int32_t id;
        QString name, message;
    } refusals[] = {
        {777, "x", "Error: The node to be renamed was not found."},
        {root("Code")->ID, "x", "Not implemented: The function to rename folders is not yet available."},
        {code->ID, "a?b", "Invalid name: The file name contains invalid characters."},
        {code->ID, QString(257, 'a'), "Invalid name: The file name contains invalid characters."},
        {text->ID, "con.kvo", "Error while renaming: A file with the name \"con.kvo\" already exists in this location."},
    };
    for (const auto& r : refusals) {
        // A refusal is not thrown: the result is nullptr and the reason is the newest entry in
        // messages.
        EXPECT_EQ(manager->RenameNode(r.id, r.name), nullptr) << r.name.toStdString();
        EXPECT_EQ(messages.last(), r.message);
    }
    // A file on disk that the model does not list is not replaced either.
    write("Code/secret.kvo", "keep");
    // The name becomes secret.kvo before the check, and that file exists on disk only.
    EXPECT_EQ(manager->RenameNode(code->ID, "secret"), nullptr);
    EXPECT_EQ(read("Code/secret.kvo"), "keep");
    EXPECT_EQ(code->FileName, "con.kvo");
    // Added without a folder, the sprite is a root item. The Code folder is one as well but got
    // the folder message, so that check comes first.
    TProjectNode* loose = manager->AddSpriteFile(write("Sprites/loose.spr"), -1);
    EXPECT_EQ(manager->RenameNode(loose->ID, "x"), nullptr);
    EXPECT_EQ(messages.last(), "Error: Project root items cannot be renamed.");
}
