// Rooms in tabs: opening, closing, saving, the unsaved-changes questions,
// the dock's close button and reloading a room changed on disk.
#include "SceneWindowSupport.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QTabBar>

using uPrompts::TAnswer;

namespace {
// Drives the scene editor through its tabs and checks what is left in memory, on disk and on
// screen. A test opens project nodes as rooms, edits the current one with touch(), sets the answer
// to the question it expects, then closes, saves or reloads. Questions, error boxes and log lines
// are collected as text, so their wording is part of what is checked. doc() follows the current
// tab and names another room once a different tab is shown. The game settings are shared and
// reached outside the editor, so some tests change them directly.
class SceneEditorTabs : public SceneWindowFixture {
protected:
    QString status() { return editor()->StatusText(); }
    // The undo step is pushed first, while the old width is still there; then the room grows by 16
    // and its tab is marked. Level goes from 320 to 336, a figure later checks rely on.
    void touch() {
        editor()->PushUndoNow();
        doc().worldWidth += 16;
        editor()->SetModified(editor()->CurrentTab, true);
    }
    // A folder where the file was: no write can replace it, whoever runs.
    void blockWrite(const QString& relative) {
        // The file has to go first: mkpath cannot make a folder while a file holds that name.
        QFile::remove(path(relative));
        QDir().mkpath(path(relative));
    }
    // Takes the folder away but does not bring the file back: the room is then in its tab and not
    // on disk until something saves it.
    void unblock(const QString& relative) { QDir(path(relative)).removeRecursively(); }
};
}  // namespace

TEST_F(SceneEditorTabs, OpeningTwiceShowsTheTabAndNamesComeFromTheFile) {
    // A room saved as "Scene" takes its file's name, without being changed.
    TSceneDocument unnamed;
    unnamed.AddLayer("Objects", lkEntities);
    unnamed.SaveToFile(write("Scenes/Cave.scn"));
    TProjectNode* cave = manager->AddSceneFile(path("Scenes/Cave.scn"), root("Scenes")->ID);
    editor()->OpenScene(level);
    editor()->OpenScene(cave);
    // The third call finds the first tab again, so the count stays at 2 and Cave keeps index 1.
    editor()->OpenScene(level);
    ASSERT_EQ(editor()->TabCount(), 2);
    EXPECT_EQ(editor()->CurrentTab, editor()->FindTab(level));
    EXPECT_EQ(editor()->TabAt(1)->Document.name, "Cave");
    // Taking the name from the file must not count as an edit, or closing an untouched room would
    // ask to save it.
    EXPECT_FALSE(editor()->TabAt(1)->Document.Modified);
    EXPECT_EQ(editor()->tcScenes->tabText(1), "Cave");
    EXPECT_EQ(editor()->windowTitle(), "Scene Editor - Level");
}

TEST_F(SceneEditorTabs, AnEmptyFileTakesTheShownRoomsSettings) {
    editor()->OpenScene(other);
    // Changed in memory and not saved, so the new room can only get these values from the open
    // tab, not from Other's file.
    doc().tileWidth = 32;
    doc().backgroundColor = 0x123456;
    doc().creationCode = "println(1)";
    TProjectNode* fresh = manager->AddSceneFile(write("Scenes/New & Old.scn", ""), root("Scenes")->ID);
    editor()->OpenScene(fresh);
    // Taken after OpenScene on purpose: doc() is now the new room and no longer Other.
    const TSceneDocument& d = doc();
    EXPECT_EQ(d.worldWidth, 640);
    EXPECT_EQ(d.tileWidth, 32);
    EXPECT_EQ(d.backgroundColor, 0x123456);
    // Settings are carried over, code is not.
    EXPECT_TRUE(d.creationCode.isEmpty());
    ASSERT_EQ(d.layers.size(), 2u);
    EXPECT_EQ(d.layers[0]->name, "Tiles");
    EXPECT_EQ(d.layers[1]->name, "Objects");
    EXPECT_EQ(d.editorLayer, 1);
    EXPECT_TRUE(d.Modified);
    // "&" is no mnemonic in the strip.
    EXPECT_EQ(editor()->tcScenes->tabText(1), "New && Old *");
}

TEST_F(SceneEditorTabs, AnUnreadableSceneIsNotOpened) {
    TProjectNode* bad = manager->AddSceneFile(write("Scenes/Bad.scn", "{ not json"), root("Scenes")->ID);
    editor()->OpenScene(bad);
    // A failed load must leave no half-made tab behind.
    EXPECT_EQ(editor()->TabCount(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Scene Editor: Could not read the scene, so it has not been opened: "))
        << messages[0].toStdString();
}

TEST_F(SceneEditorTabs, ClosingATabThatIsNotCurrentKeepsTheNeighbourCurrent) {
    TProjectNode* third = addRoom("Third", 320, 240);
    // Gives Level index 0, Other 1 and Third 2.
    for (TProjectNode* n : {level, other, third}) editor()->OpenScene(n);
    editor()->SelectTab(2);
    editor()->CloseScene(level);
    ASSERT_EQ(editor()->TabCount(), 2);
    // The tab now at the closed one's index (Other) becomes current.
    EXPECT_EQ(editor()->CurrentTab, editor()->FindTab(other));
    // Third was at index 1, which is past the end once it is gone. Other was already current and
    // stays so.
    editor()->CloseScene(third);
    EXPECT_EQ(editor()->CurrentTab, editor()->FindTab(other));
    EXPECT_EQ(editor()->tcScenes->count(), 1);
}

TEST_F(SceneEditorTabs, CloseCurrentSceneAsksAndCancelOrARefusedSaveKeepsTheTab) {
    editor()->OpenScene(level);
    touch();
    // Set before the call, because the question is asked while CloseCurrentScene runs.
    answers = {TAnswer::Cancel};
    editor()->CloseCurrentScene();
    EXPECT_EQ(questions, QStringList{"Scene \"Level\" has unsaved changes. Save them?"});
    EXPECT_EQ(editor()->TabCount(), 1);

    // Yes with a file that cannot be written: the tab stays, still unsaved.
    blockWrite("Scenes/Level.scn");
    answers = {TAnswer::Yes};
    editor()->CloseCurrentScene();
    unblock("Scenes/Level.scn");
    EXPECT_EQ(editor()->TabCount(), 1);
    EXPECT_TRUE(doc().Modified);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("Scene Editor: Could not save: ")) << messages.last().toStdString();
    EXPECT_EQ(editor()->tcScenes->tabText(0), "Level *");

    // No drops the edit and closes the tab; with the last tab gone the title loses its room name.
    answers = {TAnswer::No};
    editor()->CloseCurrentScene();
    EXPECT_EQ(editor()->TabCount(), 0);
    EXPECT_EQ(editor()->windowTitle(), "Scene Editor");
}

TEST_F(SceneEditorTabs, SavingWritesTheSceneAndItsGeneratedSource) {
    editor()->OpenScene(level);
    touch();
    editor()->SaveCurrentScene();
    EXPECT_FALSE(doc().Modified);
    EXPECT_EQ(editor()->tcScenes->tabText(0), "Level");
    // A second document, so the width comes from the file and not from the open room: 320 plus the
    // 16 of touch().
    TSceneDocument back;
    back.LoadFromFile(path("Scenes/Level.scn"));
    EXPECT_EQ(back.worldWidth, 336);
    EXPECT_TRUE(exists("Code/Level.gen.kvo"));
    EXPECT_TRUE(exists("Code/SceneRuntime.gen.kvo"));
}

TEST_F(SceneEditorTabs, AReadOnlySceneIsNeverWritten) {
    // Has to happen before OpenScene, which reads the version. The assertion on ReadOnly also
    // catches a replace that found nothing to change.
    write("Scenes/Level.scn", read("Scenes/Level.scn").replace("\"version\": 2", "\"version\": 3"));
    editor()->OpenScene(level);
    ASSERT_TRUE(doc().ReadOnly);
    const QByteArray before = read("Scenes/Level.scn");
    touch();
    editor()->SaveCurrentScene();
    EXPECT_EQ(status(), "Level is read only: it was saved by a newer IDE (file version 3, this one understands 2). "
                        "Nothing has been written.");
    EXPECT_FALSE(editor()->SaveAll());
    EXPECT_EQ(status(), "Level: read only, saved by a newer IDE (this one understands file version 2). Nothing has "
                        "been written.");
    EXPECT_EQ(read("Scenes/Level.scn"), before);
    // A refused save must not pass for a real one, so the edit stays marked.
    EXPECT_TRUE(doc().Modified);
}

TEST_F(SceneEditorTabs, AFailedGenerationIsAFailedSave) {
    editor()->OpenScene(level);
    touch();
    // A Game.json that cannot be read: the runtime cannot be written.
    write("Scenes/Game.json", "{ broken");
    // Comes after the broken file is written: settings still held in memory would hide it from the
    // save.
    uSceneCodeGen::DiscardGameSettings();
    editor()->SaveCurrentScene();
    EXPECT_TRUE(doc().Modified) << "a room is saved only with its code";
    EXPECT_EQ(editor()->tcScenes->tabText(0), "Level *");
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.filter("Scene Editor: ").size() >= 1) << log.join("\n").toStdString();
    EXPECT_FALSE(editor()->SaveAll());
    // The status line is short and sends the user to Output, where the last log entry carries the
    // reason.
    EXPECT_EQ(status(), "Could not save Level (the reason is in Output).");
    EXPECT_TRUE(log.last().startsWith("Scene Editor: could not save Level: ")) << log.last().toStdString();
}

TEST_F(SceneEditorTabs, QuerySaveAllAsksTheRightQuestion) {
    editor()->OpenScene(level);
    editor()->OpenScene(other);
    EXPECT_TRUE(editor()->QuerySaveAll());
    EXPECT_TRUE(questions.isEmpty());

    touch();
    uSceneCodeGen::GameSettings().Modified = true;
    answers = {TAnswer::Cancel};
    EXPECT_FALSE(editor()->QuerySaveAll());
    answers = {TAnswer::No};
    EXPECT_TRUE(editor()->QuerySaveAll());
    // No lets the caller go on but saves nothing, so both calls count the same one room of two and
    // ask the same text.
    EXPECT_TRUE(doc().Modified);
    EXPECT_EQ(questions, QStringList({"1 scene(s) and the game (Game tab) have unsaved changes. Save them?",
                                      "1 scene(s) and the game (Game tab) have unsaved changes. Save them?"}));

    // Only the game: its own question, and Yes saves only it.
    questions.clear();
    // Saves Other so that the game is the one unsaved thing left. The game's flag is set
    // afterwards, so it holds whatever this save did to it.
    editor()->SaveCurrentScene();
    uSceneCodeGen::GameSettings().Modified = true;
    uSceneCodeGen::GameSettings().AddVariable("coins");
    const QByteArray room = read("Scenes/Other.scn");
    answers = {TAnswer::Yes};
    EXPECT_TRUE(editor()->QuerySaveAll());
    EXPECT_EQ(questions, QStringList{"The game (Game tab: variables and controls) has unsaved changes. Save it?"});
    EXPECT_TRUE(read("Scenes/Game.json").contains("coins"));
    // Equal bytes show that Yes to the game's question did not rewrite the room.
    EXPECT_EQ(read("Scenes/Other.scn"), room);

    // Only scenes; Yes with a failed save refuses and says why.
    questions.clear();
    // The Yes above saved the game, so the next question speaks of the scene alone.
    touch();
    blockWrite("Scenes/Other.scn");
    answers = {TAnswer::Yes};
    EXPECT_FALSE(editor()->QuerySaveAll());
    unblock("Scenes/Other.scn");
    EXPECT_EQ(questions, QStringList{"1 scene(s) have unsaved changes. Save them?"});
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), "Scene Editor: Some changes could not be saved (Could not save Other (the reason is in "
                               "Output).). Nothing has been closed: fix it and save again, or close and answer No to "
                               "discard them.");
}

TEST_F(SceneEditorTabs, TheDocksCloseButtonAsksFirst) {
    QMainWindow main;
    auto* dock = new QDockWidget("Scene Editor", &main);
    dock->setAttribute(Qt::WA_DeleteOnClose);
    // The dock becomes the editor's parent, so deleting the dock on close deletes the editor with
    // it.
    dock->setWidget(editor());
    main.addDockWidget(Qt::RightDockWidgetArea, dock);
    main.show();
    editor()->OpenScene(level);
    touch();
    answers = {TAnswer::Cancel};
    // close() returns false when the close event is refused, which is how Cancel keeps the dock
    // and the editor alive.
    EXPECT_FALSE(dock->close());
    ASSERT_TRUE(FormSceneEditor);
    EXPECT_EQ(editor()->TabCount(), 1);
    EXPECT_EQ(questions.size(), 1);

    answers = {TAnswer::No};
    EXPECT_TRUE(dock->close());
    // Delete on close is posted rather than done at once, and no event loop runs here to deliver
    // it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(FormSceneEditor) << "closing frees the window; the next user makes a new one";
}

TEST_F(SceneEditorTabs, ReloadKeepsEditsUnlessAskedAndReadsAnUntouchedRoom) {
    editor()->OpenScene(level);
    editor()->OpenScene(other);
    // Set without marking the tab, so the reload still counts the room as untouched.
    doc().editorZoom = 2;
    // Untouched: read again, its view and place kept.
    TSceneDocument changed;
    changed.LoadFromFile(path("Scenes/Other.scn"));
    changed.worldWidth = 800;
    changed.SaveToFile(path("Scenes/Other.scn"));
    editor()->Reload(other, true);
    ASSERT_EQ(editor()->TabCount(), 2);
    EXPECT_EQ(editor()->IndexOfTab(editor()->FindTab(other)), 1);
    EXPECT_EQ(editor()->FindTab(other)->Document.worldWidth, 800);
    EXPECT_EQ(editor()->FindTab(other)->Document.editorZoom, 2);

    // With edits, a silent reload keeps them and says so.
    editor()->SelectTab(1);
    touch();
    changed.worldWidth = 900;
    changed.SaveToFile(path("Scenes/Other.scn"));
    log.clear();
    // true is the silent form: 800 + 16 = 816 stays in the tab against the file's 900.
    editor()->Reload(other, true);
    EXPECT_EQ(doc().worldWidth, 816);
    EXPECT_TRUE(doc().Modified);
    EXPECT_EQ(log, QStringList{"Scene Editor: Other has changed on disk. Saving it will overwrite what is on disk."});

    // Asked (the shell's "reload it?" answered Yes): the file wins.
    editor()->Reload(other, false);
    // The tab is looked up again after a reload, so nothing rests on an earlier pointer.
    EXPECT_EQ(editor()->FindTab(other)->Document.worldWidth, 900);
    EXPECT_FALSE(editor()->FindTab(other)->Document.Modified);
}

TEST_F(SceneEditorTabs, TheShellReachesTheWindowThroughTheDocumentKind) {
    const TDocumentKind* kind = FindDocumentKindForFile("Scenes/Level.scn");
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->Id, "scene");
    // From here on the room is named by its project node and reached through the kind's editor
    // interface, not through the window.
    kind->Editor->Open(level);
    EXPECT_TRUE(kind->Editor->IsOpen(level));
    touch();
    EXPECT_TRUE(kind->Editor->IsModified(level));
    EXPECT_TRUE(kind->Editor->SaveAll());
    EXPECT_FALSE(kind->Editor->IsModified(level));
    // Runs after the save, so no unsaved edit is left to ask about.
    kind->Editor->CloseAll();
    EXPECT_FALSE(kind->Editor->IsOpen(level));
    ASSERT_TRUE(FindCommand(uCommandIds::Scenes));
}
