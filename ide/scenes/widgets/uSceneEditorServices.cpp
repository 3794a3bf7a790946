// What the rest of the IDE asks of the Scene Editor: resource notices,
// reading and painting a room, edits with one undo step, Play of a room.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uScenePaint.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

void TFormSceneEditor::ResourceChanged(TProjectNode* node) {
    if (!node) return;
    ForgetAsset(node->ID);
    if (TSceneTab* tab = FindTab(node)) {
        tab->Document.RelativePath = node->FilePathRelative;
        RefreshTabCaptions();
    }
    RebuildPalette();
    FillNodeCombos();
    RepaintCanvas();
}

void TFormSceneEditor::ForgetAsset(std::int32_t nodeId) { Assets.Forget(nodeId); }

TSceneDocument* TFormSceneEditor::SceneOfNode(const TProjectNode* node) const {
    TSceneTab* tab = FindTab(node);
    return tab ? &tab->Document : nullptr;
}

QImage TFormSceneEditor::RenderScene(const TSceneDocument* document, double scale, double* usedScale, int maxSide) {
    if (!document) {
        if (usedScale) *usedScale = 0;
        return {};
    }
    return uScenePaint::RenderRoom(*document, &Assets, scale, usedScale, maxSide);
}

// The room a service call works on, opened and made the current tab (the
// call then edits or plays what the user sees); nullptr with the reason.
static TSceneTab* ShowForService(TFormSceneEditor& editor, TProjectNode* node, QString& error) {
    if (!editor.FindTab(node)) editor.OpenScene(node);
    TSceneTab* tab = editor.FindTab(node);
    if (!tab) {
        error = "The Scene Editor could not open " + node->Name + ".";
        return nullptr;
    }
    if (tab != editor.CurrentTab) editor.SelectTab(editor.IndexOfTab(tab));
    if (tab != editor.CurrentTab) {
        error = "The Scene Editor could not show " + node->Name + ".";
        return nullptr;
    }
    return tab;
}

void TFormSceneEditor::EditScene(QString& error, TProjectNode* node, const TSceneEditCallback& callback) {
    error.clear();
    if (!node || !callback) {
        error = "There is no scene to change.";
        return;
    }
    TSceneTab* tab = ShowForService(*this, node, error);
    if (!tab) return;
    TSceneDocument& doc = tab->Document;
    if (doc.ReadOnly) {
        error = doc.name + " is read only: it was saved by a newer KIVO IDE.";
        return;
    }
    if (dragState != sdNone || History.DragRunning) {
        error = "The user is dragging something in the Scene Editor right now. Try again in a moment.";
        return;
    }
    FinishFocusedEdit();
    ApplyCodeDialogs();
    const QString snapshot = doc.AsText();
    const bool modified = doc.Modified;
    const std::int32_t activeLayer = doc.editorLayer;
    try {
        callback(error, doc);
    } catch (const EIdeError& e) {
        error = "The change failed: " + e.Message;
    } catch (const std::exception& e) {
        error = "The change failed: " + QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        // A refused edit leaves the active layer too as it found it.
        doc.editorLayer = activeLayer;
        ApplySnapshot(snapshot);
        SetModified(tab, modified);
        return;
    }
    PushUndo(snapshot);
    try {
        (void)doc.AsText();
    } catch (const EIdeError& e) {
        // What cannot be written as a snapshot is taken back whole.
        error = "The change failed: " + e.Message;
        tab->History.UndoStack.removeLast();
        ApplySnapshot(snapshot);
        SetModified(tab, modified);
        return;
    }
    // The edited room already is what its text reads: the panels follow it
    // as after a restore, without parsing the whole room again.
    afterSnapshot();
}

TSceneElement* TFormSceneEditor::PlaceAsset(std::int32_t nodeId, int x, int y) {
    if (!CurrentTab) return nullptr;
    return NewResourceElement(nodeId, x, y);
}

void TFormSceneEditor::EditGame(QString& error, const TGameEditCallback& callback) {
    error.clear();
    if (!callback) {
        error = "There is nothing to change.";
        return;
    }
    if (uSceneCodeGen::GameSettingsPath().isEmpty()) {
        error = "No project is open in KIVO IDE.";
        return;
    }
    TSceneGame& game = uSceneCodeGen::GameSettings();
    if (game.ReadOnly || !uSceneCodeGen::GameSettingsError().isEmpty()) {
        error = "The settings of the game (Scenes/Game.json) are read only: the file was written by a newer KIVO IDE, "
                "or it cannot be read.";
        return;
    }
    const QString snapshot = game.AsText();
    const bool modified = game.Modified;
    try {
        callback(error, game);
    } catch (const EIdeError& e) {
        error = "The change failed: " + e.Message;
    } catch (const std::exception& e) {
        error = "The change failed: " + QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        game.LoadFromText(snapshot);
        game.Modified = modified;
        RefreshGameTab();
        return;
    }
    History.PushGame(snapshot);
    if (RightPage != 2) RightPage = 2;
    ShowTabSections();
    EndGameChange();
    RefreshProblems();
}

void TFormSceneEditor::PlayScene(QString& error, TProjectNode* node) {
    error.clear();
    if (!node) {
        error = "There is no scene to run.";
        return;
    }
    TSceneTab* tab = ShowForService(*this, node, error);
    if (!tab) return;
    PlayRoom.clear();
    btPlayClick();
    if (PlayRoom.isEmpty()) error = StatusText();
}

void TFormSceneEditor::SelectElement(std::int32_t id) {
    if (!CurrentTab) return;
    // Its layer becomes the active one, as a click on it makes it: the
    // INSTANCE section is not shown while a picture layer is active.
    const auto& layers = CurrentTab->Document.layers;
    for (std::size_t i = 0; i < layers.size(); ++i)
        for (const auto& e : layers[i]->elements)
            if (e->id == id && static_cast<int>(i) != CurrentTab->Document.editorLayer)
                SetActiveLayer(static_cast<int>(i));
    CurrentTab->Selection.SelectOnly(id);
    SelectionChanged();
}
