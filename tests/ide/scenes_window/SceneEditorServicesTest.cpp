// What the rest of the IDE asks of the Scene Editor: the refusals of its
// entry points, the picture of a room at any size, and the same through the
// AI tools' interface.
#include "SceneWindowSupport.h"

#include <QColor>

namespace {
// Calls the scene window's entry points as other parts of the IDE would, first directly and then
// through the AI interface. Refusals come back as text in the error argument, and an empty text
// means success, so the tests compare the exact wording. Rendering is checked by image size, scale
// and colour for rooms that need not be open in a tab. The last test walks one scene through
// editing, playing, saving and closing by the interface alone.
class SceneEditorServices : public SceneWindowFixture {};
}  // namespace

TEST_F(SceneEditorServices, EditSceneRefusesWithTheseTexts) {
    QString error;
    // Does nothing on purpose: where it is passed, a refusal can come only from the scene or the
    // state of the window, not from a missing callback.
    auto nothing = [](QString&, TSceneDocument&) {};
    editor()->EditScene(error, nullptr, nothing);
    EXPECT_EQ(error, "There is no scene to change.");
    editor()->EditScene(error, level, {});
    EXPECT_EQ(error, "There is no scene to change.");
    // A lone opening brace is not complete JSON, so the node exists but its room cannot be loaded.
    TProjectNode* bad = manager->AddSceneFile(write("Scenes/Bad.scn", "{"), root("Scenes")->ID);
    editor()->EditScene(error, bad, nothing);
    EXPECT_EQ(error, "The Scene Editor could not open Bad.scn.");
    messages.clear();

    // A room that is not open gets a tab, and keeps it.
    editor()->EditScene(error, other, [](QString&, TSceneDocument& d) { d.worldHeight = 100; });
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(editor()->IsSceneOpen(other));
    EXPECT_EQ(editor()->SceneOfNode(other)->worldHeight, 100);
    EXPECT_TRUE(editor()->SceneOfNode(other)->Modified);

    editor()->SetDragState(sdMove);
    // The whole document as text, so that any change made despite the refusal would show, not only
    // one to the height.
    const QString before = doc().AsText();
    editor()->EditScene(error, other, [](QString&, TSceneDocument& d) { d.worldHeight = 5; });
    EXPECT_EQ(error, "The user is dragging something in the Scene Editor right now. Try again in a moment.");
    EXPECT_EQ(doc().AsText(), before);
    editor()->SetDragState(sdNone);

    // Only the version number in the file is changed, from 2 to 3, and that alone makes the room
    // read only.
    write("Scenes/Level.scn", read("Scenes/Level.scn").replace("\"version\": 2", "\"version\": 3"));
    editor()->EditScene(error, level, nothing);
    EXPECT_EQ(error, "Level is read only: it was saved by a newer KIVO IDE.");
}

TEST_F(SceneEditorServices, EditGameAndPlaySceneRefusals) {
    QString error;
    editor()->EditGame(error, {});
    EXPECT_EQ(error, "There is nothing to change.");
    editor()->PlayScene(error, nullptr);
    EXPECT_EQ(error, "There is no scene to run.");
    // A room whose code is not generated has nothing to run.
    editor()->OpenScene(level);
    doc().generate = false;
    editor()->PlayScene(error, level);
    EXPECT_EQ(error, "This scene has \"Generate .kvo\" turned off, so there is nothing to run.");
    // Code generation is still off for this room, so the answer below also shows that being busy
    // is reported first.
    busy = true;
    editor()->PlayScene(error, level);
    EXPECT_EQ(error, "The IDE is busy compiling or running. Try again when it finishes.");
    busy = false;

    write("Scenes/Game.json", R"({"version": 9})");
    // The settings are kept in memory once read; discarding them makes the next edit read the file
    // just written.
    uSceneCodeGen::DiscardGameSettings();
    editor()->EditGame(error, [](QString&, TSceneGame&) {});
    EXPECT_EQ(error, "The settings of the game (Scenes/Game.json) are read only: the file was written by a newer "
                     "KIVO IDE, or it cannot be read.");
    ProjectManager->ProjectFolder.clear();
    uSceneCodeGen::DiscardGameSettings();
    editor()->EditGame(error, [](QString&, TSceneGame&) {});
    EXPECT_EQ(error, "No project is open in KIVO IDE.");
}

TEST_F(SceneEditorServices, RenderScenePaintsAnySizeWithinItsLimit) {
    editor()->OpenScene(other);
    TSceneTab* const current = editor()->CurrentTab;
    TSceneDocument room;
    room.worldWidth = 320;
    room.worldHeight = 240;
    // The lowest byte is red, the reverse of the order in QColor's usual hex form.
    room.backgroundColor = 0x0000FF;  // red, blue in the high byte
    struct TRow {
        int Width, Height;
        double Scale;
        int MaxSide;
        int ImageWidth, ImageHeight;
        double Used;
    };
    // A scale of 0 means 1. When the longer side would pass the limit, the scale drops to limit /
    // side: 2000 x 1000 with a limit of 1568 gives 0.784 and an image of 1568 x 784. Sizes are
    // rounded: 1000 x 1568 / 3000 is 522.67, hence 523.
    const TRow rows[] = {
        {320, 240, 0, 8192, 320, 240, 1},
        {320, 240, 2, 8192, 640, 480, 2},
        {65535, 65535, 4, 8192, 8192, 8192, 8192.0 / 65535},
        {2000, 1000, 1, 1568, 1568, 784, 1568.0 / 2000},
        {320, 240, 1, 1568, 320, 240, 1},
        {1000, 3000, 1, 1568, 523, 1568, 1568.0 / 3000},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(QString("%1 x %2 at %3, max %4").arg(r.Width).arg(r.Height).arg(r.Scale).arg(r.MaxSide).toStdString());
        room.worldWidth = r.Width;
        room.worldHeight = r.Height;
        // Starts at a value no scale can have, so a call that left it unset would fail the
        // comparison.
        double used = -1;
        const QImage image = editor()->RenderScene(&room, r.Scale, &used, r.MaxSide);
        EXPECT_EQ(image.width(), r.ImageWidth);
        EXPECT_EQ(image.height(), r.ImageHeight);
        EXPECT_DOUBLE_EQ(used, r.Used);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
        if (r.Width == 320) {
            EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
        }
        // Painting a room that has no tab must not switch the tab the user is on.
        EXPECT_EQ(editor()->CurrentTab, current);
    }
    double used = 5;
    EXPECT_TRUE(editor()->RenderScene(nullptr, 1, &used).isNull());
    // With no room the image is null and the scale is still written, as 0 in place of the 5 it
    // held.
    EXPECT_EQ(used, 0);
}

TEST_F(SceneEditorServices, TheAiToolsReachEveryEntryPoint) {
    ISceneEditorAi* ai = SceneEditorAi();
    EXPECT_FALSE(ai->Exists());
    QString error;
    ai->EditScene(error, level, [](QString&, TSceneDocument& d) { d.worldWidth = 480; });
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(ai->Exists()) << "an edit makes the window";
    EXPECT_TRUE(ai->IsSceneOpen(level));
    ASSERT_TRUE(ai->SceneOfNode(level->ID));
    EXPECT_EQ(ai->SceneOfNode(level->ID)->worldWidth, 480);
    double used = 0;
    // A limit of 0 does not shrink the picture: at scale 1 the width stays the room's 480.
    EXPECT_EQ(ai->RenderScene(ai->SceneOfNode(level->ID), 1, &used, 0).width(), 480);
    ai->OpenScene(other);
    ai->ShowSceneTab(level);
    // Opening the other room made it current; showing the level's tab brings the level back, which
    // the selection of element 1 below relies on.
    EXPECT_EQ(editor()->CurrentTab, editor()->FindTab(level));
    ai->SelectElement(1);
    EXPECT_TRUE(editor()->CurrentTab->Selection.IsSelected(1));
    // No asset has this ID, so nothing is placed and null comes back.
    EXPECT_EQ(ai->PlaceAsset(12345, 0, 0), nullptr);
    ai->EditGame(error, [](QString&, TSceneGame& g) { g.AddVariable("coins"); });
    EXPECT_TRUE(error.isEmpty());
    ai->PlayScene(error, level);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Stops the test if nothing was compiled, since the next check reads the first entry.
    ASSERT_EQ(compiled.size(), 1);
    EXPECT_TRUE(compiled[0].startsWith("play ") && compiled[0].endsWith("_Play_Level.gen.kvo"))
        << compiled[0].toStdString();
    EXPECT_TRUE(ai->SaveAll());
    EXPECT_TRUE(ai->QuerySaveAll());
    // These three calls have no result to compare; the test shows that they can be made on an open
    // scene through the interface.
    ai->ResourceChanged(level);
    ai->ForgetAsset(level->ID);
    ai->RefreshProblems();
    ai->CloseScene(other);
    EXPECT_FALSE(ai->IsSceneOpen(other));
    ai->CloseAll();
    EXPECT_FALSE(ai->IsSceneOpen(level));
}
