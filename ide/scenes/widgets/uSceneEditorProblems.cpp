// The window's problem list: the full refresh that ends in it, the Problems
// button, the jump to a problem's place and the Fix of missing controls.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/model/uSceneColor.h"
#include "scenes/widgets/uFormSceneProblems.h"
#include "scenes/widgets/uSceneButtonColours.h"

#include <QToolButton>

void TFormSceneEditor::RefreshAllPanels() {
    const bool was = Updating;
    Updating = true;
    FillNodeCombos();
    RefreshLayerSection();
    RefreshObjectSection();
    RebuildSceneTree();
    RefreshTemplates();
    RefreshGameTab();
    RefreshStatusLine();
    UpdateToolButtons();
    UpdateCanvasSize();
    Updating = was;
    RepaintCanvas();
    RefreshProblems();
    UpdateHistoryButtons();
    ShowTabSections();
}

TScenePlayError TFormSceneEditor::playErrorOf(const TSceneTab* tab) const {
    TScenePlayError e;
    if (!tab) return e;
    e.Text = tab->PlayError;
    e.Element = tab->PlayErrorElement;
    e.Line = tab->PlayErrorLine;
    return e;
}

// Rebuilds problems for the current room, or empties it without a tab, then redraws the button and
// the open window only if the signature has changed. Without the button nothing is built.
void TFormSceneEditor::RefreshProblems() {
    if (!btProblems) return;
    if (!CurrentTab) {
        problems.clear();
    } else {
        QStringList others;
        uSceneCheck::ListOtherRooms(&CurrentTab->Document, others);
        uSceneProblems::BuildProblems(
            CurrentTab->Document, &others, playErrorOf(CurrentTab),
            [this](std::int32_t id, std::int32_t& w, std::int32_t& h) {
                // Gives the check a tilemap's size in pixels. False means the asset is not
                // available, and w and h then stay as they were.
                const TSceneTilemapAsset* map = Assets.Tilemap(id);
                if (!map) return false;
                w = map->PixelWidth();
                h = map->PixelHeight();
                return true;
            },
            problems);
    }
    const TSceneDocument* doc = CurrentTab ? &CurrentTab->Document : nullptr;
    const QString signature = uSceneProblems::Signature(doc, problems);
    // An unchanged signature leaves the button and the window untouched. A caller that needs them
    // redrawn clears LastProblemsSignature first.
    if (signature == LastProblemsSignature) return;
    LastProblemsSignature = signature;
    btProblems->setText(uSceneProblems::ButtonCaption(doc, problems));
    btProblems->setVisible(CurrentTab != nullptr);
    std::int32_t back = 0, text = 0;
    uSceneProblems::ButtonColours(problems, back, text);
    SceneDialogHelpers::SetButtonColours(btProblems, SceneColor(back), SceneColor(text), "2px 8px");
    if (problemsWindow) {
        if (CurrentTab) problemsWindow->ShowProblems(problems, CurrentTab->Document.name, [this](int i) { JumpToProblem(i); });
        else problemsWindow->ClearProblems();
    }
}

void TFormSceneEditor::ShowProblemsWindow() {
    if (!CurrentTab) return;
    if (!problemsWindow) {
        problemsWindow = new TFormSceneProblems(this);
        problemsWindow->OnFix = [this] { CreateMissingControls(); };
        placeDialog(problemsWindow, "Problems", QPoint(340, 200));
    }
    // A window just created has no rows yet, and an unchanged signature would make RefreshProblems
    // return before filling it.
    LastProblemsSignature.clear();
    RefreshProblems();
    problemsWindow->show();
    problemsWindow->raise();
    problemsWindow->activateWindow();
}

void TFormSceneEditor::CreateMissingControls() {
    if (Updating || !CurrentTab || !GameEditable()) return;
    TSceneGame& game = uSceneCodeGen::GameSettings();
    const QStringList missing = uSceneProblems::MissingControls(problems, game);
    // Leaves before BeginGameChange, so a Fix with nothing to add does not start a change of the
    // game.
    if (missing.isEmpty()) return;
    BeginGameChange();
    const QString status = uSceneProblems::AddMissingControls(game, missing);
    RefreshControlsSummary();
    EndGameChange();
    if (!status.isEmpty()) SetStatus(status);
    LastProblemsSignature.clear();
    RefreshProblems();
}

void TFormSceneEditor::JumpToProblem(int index) {
    if (!CurrentTab || index < 0 || index >= static_cast<int>(problems.size())) return;
    // A copy, so p holds whatever the steps below do to problems; RefreshAllPanels, for one,
    // rebuilds the list through RefreshProblems.
    const TSceneProblem p = *problems[static_cast<size_t>(index)];
    TSceneDocument& doc = CurrentTab->Document;
    // Makes the element's layer active, selects the element alone and scrolls to it. An id that is
    // no longer in the room gives nullptr and changes nothing.
    auto selectElement = [&](std::int32_t id) -> TSceneElement* {
        TSceneLayer* layer = nullptr;
        TSceneElement* e = doc.FindElement(id, &layer);
        if (!e) return nullptr;
        // FindElement returns the layer as a pointer while editorLayer is an index, so the index
        // is found by comparing pointers.
        for (size_t i = 0; i < doc.layers.size(); ++i)
            if (doc.layers[i].get() == layer) doc.editorLayer = static_cast<std::int32_t>(i);
        CurrentTab->Selection.SelectOnly(id);
        RebuildSceneTree();
        UpdateToolButtons();
        ScrollIntoView(e);
        return e;
    };
    switch (p.Where) {
    case 0:
        RightPage = 1;
        RefreshAllPanels();
        break;
    case 1:
        // The layer may have been deleted since the list was built. With three layers, 0 to 2 are
        // accepted, while -1 and 3 do nothing.
        if (p.LayerIndex >= 0 && p.LayerIndex < static_cast<int>(doc.layers.size())) {
            CurrentTab->Selection.SelectOnly(0);
            SetActiveLayer(p.LayerIndex);
            RightPage = 0;
            RefreshAllPanels();
        }
        break;
    case 2:
        selectElement(p.ElementId);
        break;
    case 3:
        btOpenLogicClick();
        break;
    case 4:
        RightPage = 0;
        RefreshAllPanels();
        break;
    case 5:
        // Id 0 opens code without selecting anything. A positive id must still be found in the
        // room before its code opens at the line, and a negative one is ignored.
        if (p.ElementId == 0) OpenCodeAt(0, p.Line);
        else if (p.ElementId > 0 && selectElement(p.ElementId)) OpenCodeAt(p.ElementId, p.Line);
        break;
    default:
        break;
    }
}
