// The side panel's Game page and the room's variables: their refreshes, the
// frame rate, Defaults, and the controls dialog they open.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/widgets/uSceneControls.h"
#include "scenes/widgets/uSceneGamePage.h"
#include "scenes/widgets/uSceneVarList.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>

namespace {
// Builds two side panel bodies, one for settings shared by the whole project and one for the
// current room's variables, and keeps both in step with the model. A change of the shared settings
// runs between BeginGameChange and EndGameChange; the latter refreshes the page under the Updating
// flag, so that filling the widgets is not taken for an edit. Room variables go through hooks
// instead, with an undo step before a change and the modified mark after it. BuildSidePages
// creates the widgets, and the refreshes return early until it has run.
TSceneGame& game() { return uSceneCodeGen::GameSettings(); }
}  // namespace

void TFormSceneEditor::BuildSidePages() {
    auto* right = qobject_cast<QBoxLayout*>(pnRight->layout());
    pnBodyGame = new TSceneGamePage(*this, pnRight);
    pnBodyRoomVars = new QWidget(pnRight);
    pnBodyRoomVars->setObjectName("pnBodyRoomVars");
    auto* roomBox = new QVBoxLayout(pnBodyRoomVars);
    roomBox->setContentsMargins(0, 0, 0, 0);
    TSceneVarHooks hooks;
    // The hooks look up CurrentTab when they are called instead of holding on to a tab, so this
    // one list serves whichever room is current after a tab switch.
    hooks.Variables = [this]() -> TSceneVariables* { return CurrentTab ? &CurrentTab->Document.variables : nullptr; };
    hooks.Find = [this](const QString& name) { return CurrentTab->Document.FindVariable(name); };
    hooks.Add = [this](const QString& name) { return CurrentTab->Document.AddVariable(name); };
    hooks.MayChange = [this] { return CurrentTab != nullptr; };
    hooks.Updating = [this] { return Updating; };
    // Has to run before the variable is touched: PushUndoNow records the document as it stands,
    // and after the change undo would only bring back the new state.
    hooks.Before = [this] { PushUndoNow(); };
    hooks.After = [this] {
        SetModified(CurrentTab, true);
        AfterVariablesChanged();
    };
    hooks.Status = [this](const QString& text) { SetStatus(text); };
    vleRoomVars = new TSceneVarList(std::move(hooks), "Create a variable of this room",
                                    "Back to its start value every time this room loads.", pnBodyRoomVars);
    roomBox->addWidget(vleRoomVars);
    if (right) {
        // Both go in at index 0, so the later insert ends up above the earlier one: the Game body
        // first, the room variables below it, then what the layout already held.
        right->insertWidget(0, pnBodyRoomVars);
        right->insertWidget(0, pnBodyGame);
    }

    // Typed text reaches the model on a save, a tab change or a close too.
    for (TSceneVarList* list : {vleRoomVars, pnBodyGame->Vars}) {
        RegisterFocusedEdit(list->List, [list] { list->CommitEditor(); });
        // A name typed but not yet added counts as a click on Add; a box that is empty or holds
        // only spaces is left alone.
        RegisterFocusedEdit(list->edName, [list] {
            if (!list->edName->text().trimmed().isEmpty()) list->AddClick();
        });
    }
    QSpinBox* fps = pnBodyGame->edGameFps;
    RegisterFocusedEdit(fps, [this, fps] {
        // Digits still being typed may not be part of value() yet, so they are interpreted before
        // edGameFpsChange reads it. If valueChanged has already stored the number, the second call
        // finds it equal and adds no undo step.
        fps->interpretText();
        edGameFpsChange();
    });
    connect(fps, &QSpinBox::valueChanged, this, [this] { edGameFpsChange(); });
    connect(pnBodyGame->btCtlReset, &QPushButton::clicked, this, [this] { btCtlResetClick(); });
    // -1 opens the dialog without picking a control; OpenControlsDialog selects one only from
    // index 0 up.
    connect(pnBodyGame->btCtlCapture, &QPushButton::clicked, this, [this] { OpenControlsDialog(-1); });
}

void TFormSceneEditor::ShowRightPage(int page) {
    TabClick(page);
}

void TFormSceneEditor::RefreshGameTab() {
    if (!pnBodyGame) return;
    // The old value is put back at the end instead of false, so a refresh nested in another one
    // does not lift the outer guard too early.
    const bool was = Updating;
    Updating = true;
    const bool project = !uSceneCodeGen::GameSettingsPath().isEmpty();
    const bool editable = GameEditable();
    QString info;
    if (!project) {
        info = "Open a project to edit what its rooms share.";
    } else if (game().ReadOnly || !uSceneCodeGen::GameSettingsError().isEmpty()) {
        info = "Read only: Scenes/Game.json was written by a newer IDE, or it cannot be read. Nothing here is saved.";
    } else {
        QStringList rooms;
        uSceneCodeGen::ListSceneNames(rooms);
        info = QString("Shared by the %1 room(s) of this project. Saved in Scenes/%2 with the room (Ctrl+S).")
                   .arg(rooms.size())
                   .arg("Game.json");
    }
    pnBodyGame->lblGameInfo->setText(info);
    TSceneVarList* vars = pnBodyGame->Vars;
    vars->Fill(0);
    for (QWidget* w : std::initializer_list<QWidget*>{vars->List, vars->edName, vars->cbType, vars->btAdd})
        w->setEnabled(editable);
    // setValue emits valueChanged when the number differs. With Updating set, edGameFpsChange
    // returns at once, so showing a value is not recorded as an edit.
    pnBodyGame->edGameFps->setValue(game().fps);
    pnBodyGame->edGameFps->setEnabled(editable);
    Updating = was;
    UpdatePageButtons();
    RefreshControlsSummary();
    // An open dialog is bound again because its folder comes from the settings path, which may now
    // belong to another project; without a project it is hidden.
    if (dlgControls && dlgControls->isVisible()) {
        if (!project) dlgControls->hide();
        else BindControlsDialog();
    }
}

void TFormSceneEditor::RefreshControlsSummary() {
    if (!pnBodyGame) return;
    const bool project = !uSceneCodeGen::GameSettingsPath().isEmpty();
    pnBodyGame->btCtlReset->setEnabled(GameEditable());
    // Capture needs only a project, while Reset needs editable settings: the dialog can also be
    // opened to look, and it is handed GameEditable to ask for itself.
    pnBodyGame->btCtlCapture->setEnabled(project);
    TSceneControlsSummary* box = pnBodyGame->Summary;
    box->setFixedHeight(box->BoxHeight());
    box->update();
    if (dlgControls && dlgControls->isVisible()) dlgControls->RefreshDialog();
}

void TFormSceneEditor::OpenControlsDialog(int index) {
    if (uSceneCodeGen::GameSettingsPath().isEmpty()) return;
    // The dialog is made once and reused. Registering its fields inside this block keeps them from
    // being registered again at each opening.
    if (!dlgControls) {
        dlgControls = new TFormSceneControls(this);
        placeDialog(dlgControls, "Controls");
        // A pin typed in the dialog is stored by a save from the editor too.
        for (int b = 0; b < uSceneControls::BoardCount; ++b)
            RegisterFocusedEdit(dlgControls->GpioField(b), [this] { dlgControls->CommitFocusedGpio(); });
    }
    BindControlsDialog();
    if (index >= 0) dlgControls->SelectControl(index);
    dlgControls->show();
    dlgControls->raise();
    dlgControls->activateWindow();
}

void TFormSceneEditor::BindControlsDialog() {
    if (!dlgControls) return;
    // The first absolutePath drops the file name and the second drops its folder:
    // /p/Scenes/Game.json gives /p/Scenes and then /p, the project's folder.
    const QString folder = QFileInfo(QFileInfo(uSceneCodeGen::GameSettingsPath()).absolutePath()).absolutePath();
    dlgControls->Bind([this] { return GameEditable(); }, [this] { BeginGameChange(); },
                      [this] {
                          EndGameChange();
                          RefreshControlsSummary();
                      },
                      [this](bool redo) { GameUndoRedo(redo); }, folder);
}

void TFormSceneEditor::RefreshRoomVars() {
    if (!vleRoomVars) return;
    const bool was = Updating;
    Updating = true;
    vleRoomVars->Fill(0);
    // Only the case without a room is forced here; with a room open this method itself leaves the
    // Remove button as it is.
    if (!CurrentTab) vleRoomVars->btRemove->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{vleRoomVars->List, vleRoomVars->edName, vleRoomVars->cbType,
                                                      vleRoomVars->btAdd})
        w->setEnabled(CurrentTab != nullptr);
    Updating = was;
}

void TFormSceneEditor::AfterVariablesChanged() {
    RefreshObjectSection();
    RefreshTemplates();
    RefreshProblems();
}

void TFormSceneEditor::edGameFpsChange() {
    if (Updating || !GameEditable() || !pnBodyGame) return;
    const int value = pnBodyGame->edGameFps->value();
    // An equal value must stop here, or leaving the field without a change would add an undo step
    // that does nothing.
    if (value == game().fps) return;
    BeginGameChange();
    game().fps = value;
    EndGameChange();
}

void TFormSceneEditor::btCtlResetClick() {
    if (Updating || !GameEditable()) return;
    // Comes before ResetControls so that the history is given the old controls, the ones undo has
    // to bring back.
    BeginGameChange();
    game().ResetControls();
    RefreshControlsSummary();
    EndGameChange();
}
