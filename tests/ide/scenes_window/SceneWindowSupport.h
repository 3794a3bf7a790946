// The Scene Editor window on a temporary project with two rooms, the game
// settings and a main file; its questions answered from a queue, its boxes
// and log kept.
#pragma once

#include "../IdeTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/editor/uSceneEditorSettings.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorSubsystem.h"
#include "shell/uPrompts.h"

#include <QApplication>
#include <deque>

// The background a button paints, by its pixels (a corner away from its text).
inline QRgb ButtonBackground(QWidget* button) { return button->grab().toImage().pixel(1, 1) | 0xFF000000u; }

inline void PrintTo(uPrompts::TAnswer a, std::ostream* os) { *os << static_cast<int>(a); }

class SceneWindowFixture : public ProjectFixture {
protected:
    // The project, its files and its rooms come first, then the subsystem is registered and
    // started on them. The two handlers at the end replace the message boxes and the compiler, so
    // nothing waits for a user.
    void SetUp() override {
        ProjectFixture::SetUp();
        // The editor's settings file and the loaded game settings live outside the project, so
        // what an earlier test left there has to go before this one starts.
        QFile::remove(uSceneEditorSettings::SettingsFileName());
        uSceneCodeGen::DiscardGameSettings();
        write("Scenes/Game.json", R"({"version": 1, "variables": [{"name": "score", "type": "int", "value": "0"}]})");
        write("Code/main.kvo", "println(\"main\")\r\n");
        level = addRoom("Level", 320, 240);
        other = addRoom("Other", 640, 480);
        manager->AddCodeFile(path("Code/main.kvo"), root("Code")->ID);
        manager->SaveProjectFile("Demo.kpr");
        RegisterSceneEditorSubsystem();
        // The subsystem is started by hand, found by its name in the list; one without a Start
        // function is passed over.
        for (const TIdeSubsystem& s : IdeSubsystems())
            if (s.Name == "scenes.editor" && s.Start) s.Start();
        // Every question is noted, even when no answer is queued. An empty queue answers Cancel,
        // so an unexpected question shows up in the list instead of blocking the test.
        uPrompts::SetAskHandler([this](const QString&, const QString& text) {
            questions << text;
            if (answers.empty()) return uPrompts::TAnswer::Cancel;
            const uPrompts::TAnswer a = answers.front();
            answers.pop_front();
            return a;
        });
        // The prefix tells a preview from the whole game: a preview of source X is kept as "play
        // X".
        uScenePlayHost::Set([this] { return busy; },
                            [this](const QString& source, bool preview) { compiled << (preview ? "play " : "game ") + source; });
    }
    // Stop has to run before the subsystem is unregistered, as it is looked up in the list. The
    // handlers capture this fixture, so they are cleared before it goes away.
    void TearDown() override {
        for (const TIdeSubsystem& s : IdeSubsystems())
            if (s.Name == "scenes.editor" && s.Stop) s.Stop();
        UnregisterIdeSubsystem("scenes.editor");
        uScenePlayHost::Set({}, {});
        uPrompts::SetAskHandler(nullptr);
        uSceneCodeGen::DiscardGameSettings();
        ProjectFixture::TearDown();
    }

    // A room with one object "door" on its object layer.
    TProjectNode* addRoom(const QString& name, int width, int height) {
        TSceneDocument doc;
        doc.name = name;
        doc.worldWidth = width;
        doc.worldHeight = height;
        // The order of the layers is part of the fixture: the tiles are index 0 and the objects
        // index 1, which editorLayer and the tests' layers[1] rely on.
        doc.AddLayer("Tiles", lkTiles);
        TSceneLayer* objects = doc.AddLayer("Objects", lkEntities);
        auto door = std::make_unique<TSceneElement>();
        door->id = doc.NewElementId();
        door->kind = ekSprite;
        door->name = "door";
        objects->elements.push_back(std::move(door));
        doc.editorLayer = 1;
        // The room is on disk before a project node names it. The document here is local, so tests
        // reach the room through the editor's tab.
        doc.SaveToFile(write("Scenes/" + name + ".scn"));
        return manager->AddSceneFile(path("Scenes/" + name + ".scn"), root("Scenes")->ID);
    }

    TFormSceneEditor* editor() { return EnsureSceneEditor(); }
    // The edit just made is one step: undo gives the text before, redo the text after, twice.
    void expectOneStep(const QString& before, const std::string& what) {
        const QString after = doc().AsText();
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_NE(after, before) << what << ": nothing changed";
        for (int round = 0; round < 2; ++round) {
            editor()->Undo();
            EXPECT_EQ(doc().AsText(), before) << what;
            editor()->Redo();
            EXPECT_EQ(doc().AsText(), after) << what;
        }
    }
    // Looked up at each call, so it follows the current tab. A room must be open.
    TSceneDocument& doc() { return editor()->CurrentTab->Document; }
    // The id must name a registered command, as the result is used without a check.
    static void run(const char* id) { FindCommand(id)->Run(); }

    TProjectNode* level = nullptr;
    TProjectNode* other = nullptr;
    std::deque<uPrompts::TAnswer> answers;
    QStringList questions;
    QStringList compiled;
    // Read by the play host at each question, so a test may change it midway.
    bool busy = false;
};
