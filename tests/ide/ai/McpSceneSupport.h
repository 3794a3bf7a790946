// The scene tools' tests: a temporary project with the real Scene Editor,
// started as the IDE starts it, the Project window's commands, fixture
// scenes written in the scene file format, and the readers of a reply.
#pragma once

#include "../IdeTestSupport.h"

#include "ai/uMcpFileChanges.h"
#include "ai/uMcpResources.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorSubsystem.h"
#include "shell/uExplorerModel.h"

#include <QFileInfo>

class McpSceneFixture : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        uSceneCodeGen::DiscardGameSettings();
        manager->SaveProjectFile("Demo.kpr");
        RegisterSceneEditorSubsystem();
        for (const TIdeSubsystem& s : IdeSubsystems())
            if (s.Name == "scenes.editor" && s.Start) s.Start();
        model = std::make_unique<TExplorerTreeModel>();
        commands = std::make_unique<TExplorerCommands>(*model);
        McpSetExplorer(commands.get());
    }
    void TearDown() override {
        McpSetExplorer(nullptr);
        commands.reset();
        model.reset();
        for (const TIdeSubsystem& s : IdeSubsystems())
            if (s.Name == "scenes.editor" && s.Stop) s.Stop();
        UnregisterIdeSubsystem("scenes.editor");
        uSceneCodeGen::DiscardGameSettings();
        ProjectFixture::TearDown();
    }

    static McpJson tool(const std::string& name, const McpJson& args) {
        bool handled = false;
        McpJson r = DispatchResourceTool(name, args, nullptr, handled);
        EXPECT_TRUE(handled) << name;
        return r;
    }
    static QString text(const McpJson& r) { return QString::fromStdString(r["content"][0]["text"].get<std::string>()); }
    static bool isError(const McpJson& r) { return r.value("isError", false); }

    TProjectNode* sceneNode(const QString& file) {
        for (const auto& n : root("Scenes")->Children)
            if (n->Name == file) return n.get();
        return nullptr;
    }
    TProjectNode* addScene(const QString& file, TSceneDocument& doc) {
        doc.SaveToFile(write("Scenes/" + file));
        return manager->AddSceneFile(path("Scenes/" + file), root("Scenes")->ID);
    }
    static TSceneDocument* open(TProjectNode* node) { return SceneEditorAi()->SceneOfNode(node->ID); }
    static void undo() { FindCommand("scenes.undo")->Run(); }

    std::unique_ptr<TExplorerTreeModel> model;
    std::unique_ptr<TExplorerCommands> commands;
};

// What a refused call must leave as it was.
struct TSavedScene {
    QString text;
    bool modified = false;
    QByteArray bytes;
    QDateTime time;
    bool operator==(const TSavedScene&) const = default;
};
inline TSavedScene StateOf(TSceneDocument* doc, TProjectNode* node) {
    QFile f(node->FullPath);
    TSavedScene s;
    if (doc) s.text = doc->AsText(), s.modified = doc->Modified;
    if (f.open(QIODevice::ReadOnly)) s.bytes = f.readAll();
    s.time = QFileInfo(node->FullPath).lastModified();
    return s;
}

inline const char* const kSceneNotSaved =
    "Not saved yet: the user sees it in the Scene Editor and can undo it with Ctrl+Z; build and run save it.";

// A table of calls on one open scene, `level`.
class McpSceneTableFixture : public McpSceneFixture {
protected:
    TSceneDocument* doc() { return open(level); }
    static int undoDepth() { return static_cast<int>(EnsureSceneEditor()->CurrentTab->History.UndoStack.size()); }

    // One call: a refusal must change nothing; an edit is checked, saved by
    // the editor and read back equal, then undone to the document before.
    void call(const char* tool, McpJson args, const QString& reply, const std::function<void()>& check = {}) {
        SCOPED_TRACE(reply.toStdString());
        args["scene"] = "Level1";
        const TSavedScene was = StateOf(doc(), level);
        const int layer = doc()->editorLayer, depth = undoDepth();
        const McpJson r = tool_(tool, args);
        if (!check) {
            EXPECT_TRUE(isError(r));
            EXPECT_EQ(text(r), reply);
            EXPECT_TRUE(StateOf(doc(), level) == was);
            EXPECT_EQ(doc()->editorLayer, layer);
            EXPECT_EQ(undoDepth(), depth);
            return;
        }
        ASSERT_FALSE(isError(r)) << text(r).toStdString();
        EXPECT_TRUE(text(r).startsWith(reply)) << text(r).toStdString();
        EXPECT_TRUE(text(r).contains(kSceneNotSaved));
        check();
        QTemporaryDir saved;
        doc()->SaveToFile(saved.filePath("x.scn"));
        TSceneDocument back;
        back.LoadFromFile(saved.filePath("x.scn"));
        EXPECT_EQ(back.WriteJSON(false), doc()->WriteJSON(false));
        EXPECT_EQ(StateOf(nullptr, level).bytes, was.bytes);  // nothing on disk
        undo();
        // Undo keeps the layer the user works on active: the rest is as before.
        TSceneDocument before;
        before.LoadFromText(was.text);
        EXPECT_EQ(doc()->WriteJSON(false), before.WriteJSON(false));
    }
    static McpJson tool_(const char* name, const McpJson& args) { return tool(name, args); }

    TProjectNode* level = nullptr;
};
