/*
 * Checks the project tree itself: the state after clearing, the defaults of each node kind, the
 * lookups, and the comparison of file times that tells whether a build is out of date. The tests
 * start from the fixture's manager, which already holds the six required folders, so parent ids
 * such as 0 for Code or 2 for Sprites can be used directly. Nodes made on the stack take part in
 * no tree but still draw ids from the shared counter.
 */
#include "../IdeTestSupport.h"


TEST_F(ProjectFixture, ClearProjectGivesTheSixFoldersIdsZeroToFive) {
    ASSERT_EQ(manager->RootNodes.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        TProjectNode* folder = manager->FindNodeById(i);
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->Name, RequiredFolders[i]);
        EXPECT_EQ(folder->FilePathRelative, RequiredFolders[i]);
        EXPECT_TRUE(folder->FileName.isEmpty());
        EXPECT_EQ(folder->NodeType, pntFolder);
    }
    // The counter starts again with the clear, so the next node follows directly on the last
    // folder.
    EXPECT_EQ(TProjectNode().ID, 6);
    EXPECT_EQ(manager->TargetID, "windows");
    EXPECT_EQ(manager->ActiveESP32Chip, "ESP32");
    EXPECT_TRUE(manager->LineNumbers);
    EXPECT_EQ(manager->MainFileID, 0);
}

TEST_F(ProjectFixture, SetNodeTypeGivesEachKindItsDefaults) {
    TProjectNode sprite;
    sprite.SetNodeType(pntSprite);
    EXPECT_EQ(sprite.ImageNodeID, -1);
    EXPECT_EQ(sprite.ZoomFactor, 1.0);
    EXPECT_EQ(sprite.GridWidth, 16);
    EXPECT_EQ(sprite.FPS, 15);
    EXPECT_EQ(sprite.CellSize, 16);
    EXPECT_TRUE(sprite.AnimationStatic);
    EXPECT_EQ(sprite.AnimationPosition, 1);
    TProjectNode map;
    map.SetNodeType(pntTilemap);
    EXPECT_EQ(map.TilesetNodeID, -1);
    EXPECT_EQ(map.MapWidth, 20);
    EXPECT_EQ(map.MapHeight, 15);
    EXPECT_EQ(map.TileHeight, 16);
    EXPECT_TRUE(map.ShowGrid);
    TProjectNode music;
    music.SetNodeType(pntMusic);
    EXPECT_EQ(music.TickMs, 72);
    EXPECT_EQ(music.Volume, 185);
    EXPECT_TRUE(music.LoopEnabled);
    TProjectNode image;
    image.SaveToData = true;
    image.PaletteOption = 3;
    image.SetNodeType(pntImage);
    // The image kind resets the palette option, 3 becoming 0, but does not touch SaveToData;
    // setting a kind is not a full reset.
    EXPECT_EQ(image.PaletteOption, 0);
    EXPECT_TRUE(image.SaveToData);  // left as it was
    TProjectNode code;
    code.SetNodeType(pntCode);
    EXPECT_TRUE(code.IsASTDirty);
    TProjectNode odd;
    odd.FPS = 99;
    // An unknown kind is stored as it is and brings no defaults, so the 99 stays.
    odd.SetNodeType(42);
    EXPECT_EQ(int(odd.NodeType), 42);
    EXPECT_EQ(odd.FPS, 99);
}

TEST_F(ProjectFixture, NameTests) {
    // Sets just the kind and the name, the two things the answer depends on: the kind must be code
    // and the name must end in .kvo, in any case.
    auto code = [](const QString& fileName, TProjectNodeType kind) {
        TProjectNode node;
        node.SetNodeType(kind);
        node.FileName = fileName;
        return TProjectNode::IsCodeFile(&node);
    };
    EXPECT_TRUE(code("main.KVO", pntCode));
    EXPECT_FALSE(code("main.kvo.bak", pntCode));
    EXPECT_FALSE(code("main.kvo", pntText));
    EXPECT_FALSE(TProjectNode::IsCodeFile(nullptr));
    // The known names count bare or with .md or .txt, whatever their case; another extension rules
    // them out, even one that begins like .md.
    for (const char* yes : {"README", "readme.md", "CHANGES.TXT", "License", "changelog"}) {
        EXPECT_TRUE(uProjectManager::IsTextDocumentName(yes)) << yes;
    }
    for (const char* no : {"README.rst", "LICENSE.pdf", "notes.mdx"}) {
        EXPECT_FALSE(uProjectManager::IsTextDocumentName(no)) << no;
    }
}

TEST_F(ProjectFixture, LookupsFollowTheTreeAndTheirCaseRules) {
    write("Code/main.kvo");
    TProjectNode* main = manager->AddCodeFile(path("Code/main.kvo"), 0);
    EXPECT_EQ(main->FilePathRelative, "Code\\main.kvo");
    // Paths match without regard to case and accept forward slashes, whereas the file and folder
    // name lookups below are exact.
    EXPECT_EQ(manager->FindNodeByRelativePath("code/Main.kvo"), main);
    EXPECT_EQ(manager->FindNodeByRelativePath("Code\\\\main.kvo"), main);
    // These literals hold two and four backslashes. Two are taken as one, but four are not reduced
    // that far and match nothing, unlike the stored paths, where a run of any length becomes one.
    EXPECT_EQ(manager->FindNodeByRelativePath("Code\\\\\\\\main.kvo"), nullptr);
    EXPECT_EQ(manager->FindNodeByFileName("main.kvo"), main);
    EXPECT_EQ(manager->FindNodeByFileName("Main.kvo"), nullptr);
    EXPECT_EQ(manager->FindFolderByName("code"), nullptr);
    EXPECT_EQ(manager->FindFolderByName("Code"), root("Code"));
    // With a folder given, only that folder is searched, so the file under Code is not found.
    EXPECT_EQ(manager->FindNodeByFileName("main.kvo", root("Images")), nullptr);
    EXPECT_TRUE(TProjectManager::FolderHasFile("main.kvo", root("Code")));
    // A file node in the folder's place gives false.
    EXPECT_FALSE(TProjectManager::FolderHasFile("main.kvo", main));
    EXPECT_FALSE(manager->IsExternalNode(main));

    // A child offered to a file node is not taken.
    main->AddChild(std::make_unique<TProjectNode>());
    // The refused child was handed over by unique_ptr, so it is freed and does not linger.
    EXPECT_TRUE(main->Children.empty());
}

TEST_F(ProjectFixture, ImageRelativePathOfASprite) {
    TProjectNode* image = manager->AddImageFile(path("Images/hero.png"), 1);
    TProjectNode* code = manager->AddFolder("Lib", 0);
    TProjectNode* sprite = manager->AddSpriteFile(path("Sprites/hero.spr"), 2);
    // The Code folder, the value for no image, another folder and an id nobody has: only an id
    // that leads to an image gives a path.
    for (std::int32_t id : {0, -1, code->ID, 9999}) {
        TProjectNode::SetImageNodeID(sprite, id);
        EXPECT_EQ(TProjectNode::GetImageRelativePath(sprite), "") << id;
    }
    TProjectNode::SetImageNodeID(sprite, image->ID);
    EXPECT_EQ(TProjectNode::GetImageRelativePath(sprite), "Images\\hero.png");
    // Asked of a node that is not a sprite, the getter answers -1 whatever the field holds, and
    // the setter leaves the field at 0.
    EXPECT_EQ(TProjectNode::GetImageNodeID(image), -1);
    TProjectNode::SetImageNodeID(image, 5);
    EXPECT_EQ(image->ImageNodeID, 0);
}

TEST_F(ProjectFixture, NewerThanTests) {
    // A build that does not exist counts as out of date, even with no code in the project.
    EXPECT_TRUE(manager->IsCodeNewerThan(path("Build/none.kxr")));
    write("Build/main.kxr");
    // The build file exists and the tree has no code node yet, so nothing can be newer.
    EXPECT_FALSE(manager->IsCodeNewerThan(path("Build/main.kxr")));
    {
        QFile built(path("Build/main.kxr"));
        ASSERT_TRUE(built.open(QIODevice::ReadWrite));
        // Moved a minute back so that files written from here on are clearly newer, however coarse
        // the file system's times are.
        built.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    write("Code/main.kvo");
    manager->AddCodeFile(path("Code/main.kvo"), 0);
    EXPECT_TRUE(manager->IsCodeNewerThan(path("Build/main.kxr")));
    // Code and resources are judged apart: the new code file does not make the resources newer,
    // only the music file added next does.
    EXPECT_FALSE(manager->AreResourcesNewerThan(path("Build/main.kxr")));
    write("Music/song.kms");
    manager->AddMusicFile(path("Music/song.kms"), 4);
    EXPECT_TRUE(manager->AreResourcesNewerThan(path("Build/main.kxr")));
}
