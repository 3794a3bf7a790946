/*
 * Checks what the project manager writes to a .kpr file and what it makes of one it reads: the
 * exact bytes, defaults, older keys, and input that is damaged or points outside the project. Most
 * tests hand a text to load, look at the resulting tree, and often pass it through roundTrip to
 * see that saving is stable. A successful load builds new nodes, so pointers from before it must
 * not be used again; tests keep ids or look the nodes up afresh. A refused load must leave the old
 * tree, and therefore its pointers, in place.
 */
#include "../IdeTestSupport.h"

#include <climits>

class ProjectFile : public ProjectFixture {
protected:
    // Loads a project file of the given text from the project folder.
    void load(const QByteArray& text) {
        // Replaces the file that SaveProject writes for a project named Demo, so a later save
        // overwrites this text.
        write("Demo.kpr", text);
        manager->LoadProjectFile("Demo.kpr");
    }
    // Saves, reads back and saves again: the two files must be the same bytes.
    QByteArray roundTrip() {
        // The first save puts a hand-written file into the writer's own form, so the comparison is
        // between two saves, not with the text that was loaded.
        manager->SaveProject();
        const QByteArray first = read("Demo.kpr");
        // Frees the present nodes; a caller must copy the ids it needs before calling roundTrip.
        reload();
        manager->SaveProject();
        EXPECT_EQ(read("Demo.kpr"), first);
        return first;
    }
};

TEST_F(ProjectFile, WritesTheDocumentAsOneCompactLineInTheFixedOrder) {
    write("Sprites/hero.spr", "12345");
    // Parent 2 is the Sprites folder. The six required folders hold the ids 0 to 5, so this first
    // added node gets 6.
    TProjectNode* sprite = manager->AddSpriteFile(path("Sprites/hero.spr"), 2);
    sprite->ZoomFactor = 2.5;
    manager->MainFileName = "main.kvo";
    manager->Description = "Ein Spiel \"mit\" Umlauten: äöü";
    manager->SaveProject();
    // The members must come in this order, not sorted by name. The five bytes written above give
    // the filesize, and the single backslash of the path is doubled by JSON escaping.
    EXPECT_EQ(manager->NodeToJson(sprite).dump(),
              "{\"id\":6,\"name\":\"hero.spr\",\"filename\":\"hero.spr\",\"filepathrelative\":\"Sprites\\\\hero.spr\","
              "\"filesize\":5,\"nodetype\":3,\"metadata\":{\"SpriteAlignment\":0,\"ZoomFactor\":2.5,"
              "\"BackgroundColor\":0,\"GridWidth\":16,\"GridHeight\":16,\"PanX\":0,\"PanY\":0,\"IsTransparent\":false,"
              "\"FPS\":15,\"CellSize\":16,\"EditMode\":0,\"AnimationStatic\":true,\"AnimationPosition\":1,"
              "\"ImageNodeID\":-1}}");
    const QByteArray text = read("Demo.kpr");
    EXPECT_TRUE(text.startsWith("{\"projectname\":\"Demo\",\"description\":\"Ein Spiel \\\"mit\\\" Umlauten: "
                                "\xC3\xA4\xC3\xB6\xC3\xBC\",\"mainfilename\":\"main.kvo\",\"mainfileid\":0,"
                                "\"active_esp32_profile_id\":\"\",\"active_esp32_chip\":\"ESP32\",\"target_id\":"
                                "\"windows\",\"line_numbers\":true,\"nodes\":[{\"id\":0,\"name\":\"Code\",\"filename\":"
                                "\"\",\"filepathrelative\":\"Code\",\"filesize\":0,\"nodetype\":0,\"metadata\":{}},"))
        << text.toStdString();
    EXPECT_FALSE(text.contains('\n'));
    // No byte order mark stands before the opening brace.
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));
    // Only folders with children write "children".
    EXPECT_TRUE(text.contains("\"nodetype\":0,\"metadata\":{},\"children\":[{\"id\":6,"));
    EXPECT_FALSE(text.contains("\"children\":[]"));
}

TEST_F(ProjectFile, EveryKindSurvivesAWriteAndReadAsTheSameBytes) {
    write("Code/main.kvo", "println(1);");
    write("Images/tiles.png", "png");
    TProjectNode* code = manager->AddCodeFile(path("Code/main.kvo"), 0);
    TProjectNode* image = manager->AddImageFile(path("Images/tiles.png"), 1);
    TProjectNode* lib = manager->AddFolder("Lib", 0);
    manager->AddTextFile(write("Code/Lib/notes.md"), lib->ID);
    // No file was written for the sprite, map, music or scene; adding them must still give a node.
    TProjectNode* sprite = manager->AddSpriteFile(path("Sprites/hero.spr"), 2);
    TProjectNode* map = manager->AddTilemapFile(path("Maps/level.map"), 3);
    TProjectNode* music = manager->AddMusicFile(path("Music/song.kms"), 4);
    manager->AddSceneFile(path("Scenes/start.scn"), 5);
    image->Width = 64;
    image->PaletteOption = 3;
    // Links between nodes are stored as ids, so they can survive a reload in which every node is a
    // new object.
    sprite->ImageNodeID = image->ID;
    // 0.1 has no exact binary form; the file must show the short text "0.1" and not a long run of
    // digits.
    sprite->ZoomFactor = 0.1;
    sprite->BackgroundColor = 0x00FF00;
    map->TilesetNodeID = image->ID;
    map->ZoomFactor = 3.0;
    map->ShowGrid = false;
    music->LoopEnabled = false;
    music->TickMs = 40;
    manager->MainFileID = code->ID;
    manager->MainFileName = "main.kvo";
    manager->TargetID = "board-1";
    manager->LineNumbers = false;
    // Copied now because the nodes they come from do not outlive the round trip.
    const std::int32_t codeId = code->ID, imageId = image->ID;
    const QByteArray text = roundTrip();  // frees the nodes above
    EXPECT_TRUE(text.contains("\"ZoomFactor\":0.1,"));
    EXPECT_TRUE(text.contains("\"ZoomFactor\":3.0,"));  // floats stay floats

    TProjectNode* readSprite = manager->FindNodeByFileName("hero.spr");
    ASSERT_NE(readSprite, nullptr);
    EXPECT_EQ(readSprite->ImageNodeID, imageId);
    EXPECT_EQ(readSprite->FullPath, path("Sprites/hero.spr"));
    EXPECT_EQ(manager->FindNodeByFileName("notes.md")->NodeType, pntText);
    EXPECT_EQ(manager->FindNodeByFileName("tiles.png")->PaletteOption, 3);
    EXPECT_EQ(manager->FindNodeByFileName("level.map")->ShowGrid, false);
    // The length of "println(1);" as written at the start of the test.
    EXPECT_EQ(manager->FindNodeByFileName("main.kvo")->FileSize, 11);
    EXPECT_EQ(manager->MainFileID, codeId);
    EXPECT_EQ(manager->TargetID, "board-1");
    EXPECT_FALSE(manager->LineNumbers);
    // A new node draws the next number from a shared counter. After a load the counter must stand
    // past the highest id in the tree, or new nodes would repeat stored ids.
    EXPECT_EQ(TProjectNode().ID, manager->GetMaxNodeId() + 1);
}

TEST_F(ProjectFile, AbsentKeysAndMembersOfTheWrongKindTakeTheirDefaults) {
    // Nearly every value here has the wrong JSON kind: a number as a string, a flag as a number,
    // an array or object in the other's place. Such a value counts as absent and is not converted.
    load(R"({"projectname":"Demo","mainfileid":"7","line_numbers":1,"nodes":[
        {"id":"x","nodetype":2,"filename":"a.png","metadata":{"Width":"64","SaveToData":1}},
        {"id":8,"nodetype":3,"metadata":{"ZoomFactor":"2","FPS":30.0,"GridWidth":1e20}},
        {"id":9,"nodetype":1,"filename":"README","metadata":[]},
        {"id":10,"nodetype":1,"filename":"CHANGELOG"},
        {"id":11,"nodetype":0,"name":"x","children":{}},
        "not a node", 12]})");
    // The string "7" is not read as 7.
    EXPECT_EQ(manager->MainFileID, 0);
    EXPECT_TRUE(manager->LineNumbers);
    EXPECT_EQ(manager->ActiveESP32Chip, "ESP32");
    EXPECT_EQ(manager->TargetID, "windows");
    // Looked up by file name because its stored id, "x", is not a number and cannot be used.
    TProjectNode* image = manager->FindNodeByFileName("a.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width, 0);
    EXPECT_EQ(image->PaletteOption, 1);  // the reader's default, while SetNodeType gives 0
    // The telling case for flags: a 1 taken as true would show here, while line_numbers ends up
    // true either way.
    EXPECT_FALSE(image->SaveToData);
    TProjectNode* sprite = manager->FindNodeById(8);
    EXPECT_EQ(sprite->ZoomFactor, 1.0);
    // A float with a whole value is accepted for an integer member, so 30.0 gives 30.
    EXPECT_EQ(sprite->FPS, 30);
    // 1e20 is a whole number too but does not fit the member, so the default 16 is taken instead
    // of a cut-off value.
    EXPECT_EQ(sprite->GridWidth, 16);
    // Stored as code (1), but the name is that of a text document, so the reader changes the kind;
    // the save below then writes nodetype 6.
    EXPECT_EQ(manager->FindNodeById(9)->NodeType, pntText);
    EXPECT_EQ(manager->FindNodeById(10)->NodeType, pntText);
    // Seven stored nodes are five nodes, then the six required folders.
    EXPECT_EQ(manager->RootNodes.size(), 11u);
    const QByteArray text = roundTrip();
    EXPECT_TRUE(text.contains("{\"id\":9,\"name\":\"\",\"filename\":\"README\",\"filepathrelative\":\"\","
                              "\"filesize\":0,\"nodetype\":6,\"metadata\":{}}"));
}

// The older key is read only when target_id is absent, and a save writes the value under the new
// key alone.
TEST_F(ProjectFile, OlderFilesNameTheTargetPublishTargetId) {
    load(R"({"projectname":"Demo","publish_target_id":"esp-board-7"})");
    EXPECT_EQ(manager->TargetID, "esp-board-7");
    manager->SaveProject();
    EXPECT_TRUE(read("Demo.kpr").contains("\"target_id\":\"esp-board-7\""));
    EXPECT_FALSE(read("Demo.kpr").contains("publish_target_id"));
    load(R"({"projectname":"Demo","target_id":"windows","publish_target_id":"esp-board-7"})");
    // With both keys present, target_id decides.
    EXPECT_EQ(manager->TargetID, "windows");
    load(R"({"projectname":"Other"})");
    // Neither key is present: the default returns, and nothing is left over from the project
    // loaded before.
    EXPECT_EQ(manager->TargetID, "windows");
    EXPECT_EQ(manager->ProjectName, "Other");  // the stored name wins
}

TEST_F(ProjectFile, TheRequiredFoldersAreRestored) {
    // The raw string hands its backslashes to JSON unchanged: the four after Maps are read as two,
    // and the reader then reduces these to the one expected below.
    load(R"({"projectname":"Demo","nodes":[
        {"id":0,"name":"Code","filepathrelative":"Code","nodetype":0},
        {"id":1,"name":"scenes","filepathrelative":"scenes","nodetype":0},
        {"id":41,"name":"Extra","filepathrelative":"Extra","nodetype":0,"children":[]},
        {"id":3,"name":"Maps","filepathrelative":"Maps\\\\","nodetype":2}]})");
    // Four stored nodes plus four required folders that had no match. Extra is not a required
    // folder but stays where it was.
    ASSERT_EQ(manager->RootNodes.size(), 8u);
    // "scenes" matches without regard to case and is corrected in place, so it keeps its position
    // and no second Scenes is added.
    EXPECT_EQ(manager->RootNodes[1]->Name, "Scenes");
    EXPECT_EQ(manager->RootNodes[1]->FilePathRelative, "Scenes");
    // Maps was stored as an image, not a folder: a folder Maps is appended.
    QStringList appended;
    for (size_t i = 4; i < manager->RootNodes.size(); ++i) appended << manager->RootNodes[i]->Name;
    EXPECT_EQ(appended, QStringList({"Images", "Sprites", "Maps", "Music"}));
    EXPECT_EQ(manager->RootNodes[3]->FilePathRelative, "Maps\\");
    for (const QString& name : RequiredFolders) EXPECT_TRUE(QFileInfo(path(name)).isDir()) << name.toStdString();
    // The highest stored id is 41, so numbering goes on from 42 and the gaps at 2 and 4 to 40 are
    // not filled.
    EXPECT_EQ(TProjectNode().ID, 42 + 4);  // four appended folders took 42..45
    const QByteArray text = roundTrip();
    EXPECT_TRUE(text.contains("{\"id\":42,\"name\":\"Images\",\"filename\":\"\",\"filepathrelative\":\"Images\""));
    // The empty children list that Extra was stored with is dropped on saving.
    EXPECT_TRUE(text.contains("\"name\":\"Extra\",\"filename\":\"\",\"filepathrelative\":\"Extra\",\"filesize\":0,"
                              "\"nodetype\":0,\"metadata\":{}}"));
}

TEST_F(ProjectFile, RunsOfBackslashesInPathsAreReadAsSingleOnes) {
    write("Code/Lib/util.kvo");
    // After JSON decoding the path has three backslashes before Lib and two after it; each run,
    // whatever its length, becomes one.
    load(R"({"projectname":"Demo","nodes":[{"id":0,"name":"Code","filepathrelative":"Code","nodetype":0,
        "children":[{"id":7,"name":"util.kvo","filename":"util.kvo","filepathrelative":"Code\\\\\\Lib\\\\util.kvo",
        "nodetype":1,"filesize":99}]}]})");
    TProjectNode* util = manager->FindNodeById(7);
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(util->FilePathRelative, "Code\\Lib\\util.kvo");
    EXPECT_EQ(util->FullPath, path("Code/Lib/util.kvo"));
    EXPECT_EQ(util->FileSize, 1);  // the file's own size, not the stored one
    // Each single backslash appears as two in the file, which is only its JSON escape, so repeated
    // saves do not make the runs grow.
    EXPECT_TRUE(roundTrip().contains("\"filepathrelative\":\"Code\\\\Lib\\\\util.kvo\""));
}

TEST_F(ProjectFile, AFileThatIsNotAProjectIsRefusedAndLeftAsItIs) {
    write("Code/main.kvo");
    TProjectNode* main = manager->AddCodeFile(path("Code/main.kvo"), 0);
    manager->MainFileID = main->ID;
    // In order: JSON that breaks off, an array, a bare string, an empty file, text after the
    // closing brace, and bytes that are not UTF-8.
    for (const QByteArray& bad : {QByteArray("{\"projectname\":"), QByteArray("[1,2]"), QByteArray("\"text\""),
                                  QByteArray(""), QByteArray("{\"a\":1} trailing"), QByteArray("\xFF\xFE{}")}) {
        write("Bad.kpr", bad);
        try {
            manager->LoadProjectFile("Bad.kpr");
            // Reached only if the load did not throw.
            ADD_FAILURE() << bad.toStdString();
        } catch (const EIdeError& e) {
            EXPECT_TRUE(e.Message.startsWith("The project file ")) << e.Message.toStdString();
        }
        EXPECT_EQ(read("Bad.kpr"), bad);
        // Compares the pointer, not just the name: the very same node must still be there, so the
        // text has to be checked in full before the current project is cleared.
        EXPECT_EQ(manager->FindNodeByFileName("main.kvo"), main);
        EXPECT_EQ(manager->MainFileID, main->ID);
        EXPECT_EQ(manager->ProjectName, "Demo");
    }
    // A missing file is reported with the same exception type as a damaged one.
    EXPECT_THROW(manager->LoadProjectFile("Missing.kpr"), EIdeError);

    QByteArray deep = "{\"nodes\":[";
    // Each opening piece is matched by a closing one in the next loop, so the text is well-formed
    // JSON; what sets it apart is 300 folders nested in each other.
    for (int i = 0; i < 300; ++i) deep += "{\"nodetype\":0,\"children\":[";
    for (int i = 0; i < 300; ++i) deep += "]}";
    deep += "]}";
    write("Deep.kpr", deep);
    EXPECT_THROW(manager->LoadProjectFile("Deep.kpr"), EIdeError);
    EXPECT_EQ(manager->FindNodeByFileName("main.kvo"), main);
}

TEST_F(ProjectFile, RepeatedAndOverflowingIdsAreRepaired) {
    write("Code/a.kvo", "a");
    write("Code/b.kvo", "b");
    write("Code/c.kvo", "c");
    // Two nodes share the id 5, and a third holds the largest 32-bit value, after which the
    // counter could give out no further id.
    load(R"({"projectname":"Demo","mainfileid":5,"nodes":[{"id":0,"name":"Code","filepathrelative":"Code","nodetype":0,
        "children":[
         {"id":5,"filename":"a.kvo","filepathrelative":"Code\\a.kvo","nodetype":1},
         {"id":5,"filename":"b.kvo","filepathrelative":"Code\\b.kvo","nodetype":1},
         {"id":2147483647,"filename":"c.kvo","filepathrelative":"Code\\c.kvo","nodetype":1}]}]})");
    TProjectNode* a = manager->FindNodeByFileName("a.kvo");
    TProjectNode* b = manager->FindNodeByFileName("b.kvo");
    TProjectNode* c = manager->FindNodeByFileName("c.kvo");
    // The first node in the file keeps the shared id, so the stored mainfileid 5 still means
    // a.kvo.
    EXPECT_EQ(a->ID, 5);
    EXPECT_NE(b->ID, 5);
    EXPECT_NE(c->ID, INT32_MAX);
    QSet<std::int32_t> ids;
    // A std::function because the lambda calls itself for the children.
    std::function<void(const TNodeList&)> walk = [&](const TNodeList& list) {
        for (auto& n : list) {
            EXPECT_FALSE(ids.contains(n->ID)) << n->ID;
            ids.insert(n->ID);
            // The lookup must lead back to this very node; unique ids would not help if it still
            // found another one.
            EXPECT_EQ(manager->FindNodeById(n->ID), n.get());
            walk(n->Children);
        }
    };
    walk(manager->RootNodes);
    // Deleting by the repaired id removes b's file and nothing else.
    EXPECT_EQ(manager->DeleteNode(b->ID, false), "");
    EXPECT_FALSE(exists("Code/b.kvo"));
    EXPECT_TRUE(exists("Code/a.kvo"));
    EXPECT_TRUE(exists("Code/c.kvo"));
    // The oversized id must not have pushed the counter to its end.
    EXPECT_LT(TProjectNode().ID, INT32_MAX);
    roundTrip();
}

TEST_F(ProjectFile, StoredPathsNeverLeadOutOfTheProject) {
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim.kvo");
    WriteFileAtomically(victim, "keep me");
    // A link inside the project folder whose target lies outside, so a path without any ".." can
    // lead out as well.
    ASSERT_TRUE(QFile::link(outside.path(), path("Link")));
    // The replacement is two backslashes, because the text is inserted into JSON:
    // "../x/victim.kvo" becomes "..\\x\\victim.kvo" there and is read with single ones.
    const QString back = QDir(folder.path()).relativeFilePath(victim).replace('/', "\\\\");
    // Four ways out of the folder: parent steps, the link, a path from the root, and a drive
    // letter.
    load(QString(R"({"projectname":"Demo","nodes":[{"id":0,"name":"Code","filepathrelative":"Code","nodetype":0,
        "children":[
         {"id":7,"filename":"victim.kvo","filepathrelative":"%1","nodetype":1,"filesize":3},
         {"id":8,"filename":"victim.kvo","filepathrelative":"Link\\victim.kvo","nodetype":1},
         {"id":9,"filename":"passwd","filepathrelative":"\\etc\\passwd","nodetype":6},
         {"id":10,"filename":"x","filepathrelative":"C:\\x","nodetype":6}]}]})")
             .arg(back)
             .toUtf8());
    for (std::int32_t id : {7, 8, 9, 10}) {
        TProjectNode* n = manager->FindNodeById(id);
        ASSERT_NE(n, nullptr);
        // Such nodes stay in the tree, but their empty FullPath leaves file operations nothing to
        // work on.
        EXPECT_TRUE(n->FullPath.isEmpty()) << n->FullPath.toStdString();
    }
    // The stored 3 remains. The file outside has seven bytes, so a 7 here would mean that it had
    // been looked at.
    EXPECT_EQ(manager->FindNodeById(7)->FileSize, 3);
    // Renaming answers with null and moving throws, whereas deleting succeeds: it takes the node
    // out of the tree and leaves the file alone.
    EXPECT_EQ(manager->RenameNode(7, "other"), nullptr);
    EXPECT_THROW(manager->MoveNode(8, root("Images")->ID), EIdeError);
    EXPECT_EQ(manager->DeleteNode(7, false), "");
    EXPECT_EQ(manager->DeleteNode(8, false), "");
    EXPECT_EQ(manager->FindNodeById(7), nullptr);
    EXPECT_TRUE(QFile::exists(victim));

    // The project's name decides the file written: it must stay a file name.
    manager->ProjectName = "../escape";
    messages.clear();
    manager->SaveProject();
    // The place one level above the project folder where this name would have led.
    EXPECT_FALSE(QFile::exists(QFileInfo(folder.path()).path() + "/escape.kpr"));
    EXPECT_EQ(messages.size(), 1);
    manager->ProjectName.clear();
    manager->SaveProject();
    // An empty name gives no file path at all, and the save ends with this message.
    EXPECT_EQ(messages.last(), "Error: The project file path is not set.");
}

// A project named but not read (the wizard's recent row, an open under way)
// never writes over that project's file; once read, it saves as before.
TEST_F(ProjectFile, AProjectNamedButNotLoadedIsNotSavedOverItsFile) {
    write("Code/main.kvo", "println(1);\n");
    manager->AddCodeFile(path("Code/main.kvo"), manager->FindFolderByName("Code")->ID);
    manager->SaveProject();
    const QByteArray saved = read("Demo.kpr");
    ASSERT_TRUE(saved.contains("main.kvo"));
    manager->ClearProject();
    // Folder and name now point at the saved file while the tree holds nothing of it; a save at
    // this moment would replace the project with an empty one.
    manager->ProjectFolder = folder.path();
    manager->ProjectName = "Demo";
    log.clear();
    manager->SaveProject();
    EXPECT_EQ(read("Demo.kpr"), saved);
    EXPECT_EQ(log, QStringList{"The project file " + path("Demo.kpr") + " was not saved: that project is not loaded."});
    // Loading ties the tree to the file, and from then on saving is allowed again.
    manager->LoadProjectFile("Demo.kpr");
    manager->Description = "read again";
    manager->SaveProject();
    EXPECT_TRUE(read("Demo.kpr").contains("read again"));
    // The code file is still listed, so what was saved is the tree that was read and not the
    // cleared one.
    EXPECT_TRUE(read("Demo.kpr").contains("main.kvo"));
}
