// "States": the state machine of one object. Its states (the first is where
// it starts), for the selected one the behaviours on in it, its on-entry
// actions and its transitions with their target and settings. Bound to an
// object of a room by id; every change hands the room's text from before it
// to the change callback.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class TSceneDocument;
class TSceneElement;
class TSceneState;
class TSceneValueGrid;

class TFormSceneMachine : public QDialog {
    Q_OBJECT
public:
    using TChange = std::function<void(TSceneDocument* room, const QString& before)>;
    explicit TFormSceneMachine(QWidget* parent);

    void LoadObject(TSceneDocument* room, std::int32_t id, TChange change);
    void ClearObject();
    TSceneDocument* Room() const { return room; }
    std::int32_t ObjectId() const { return objectId; }
    int SelectedStateIndex() const;
    int SelectedStateActionIndex() const;
    int SelectedTransitionIndex() const;
    void SelectState(int index);
    void SelectStateAction(int index);
    void SelectTransition(int index);
    void CommitGrids();

    void AddState();
    bool AddStateAction(const QString& kind);
    bool AddTransition(const QString& kind);
    void DeleteState();
    void MoveState(int delta);
    void DeleteEntry(bool transition);
    // An on-entry action (transition false) or a transition up (-1) or down.
    void MoveEntry(bool transition, int delta);

    QLabel *lblMachTitle = nullptr, *lblMachWhere = nullptr, *lblBehCap = nullptr, *lblMachHelp = nullptr;
    QLabel* lblValsCap = nullptr;
    QToolButton *btStateAdd = nullptr, *btStateDel = nullptr, *btStateUp = nullptr, *btStateDown = nullptr;
    QToolButton *btMachActAdd = nullptr, *btMachActDel = nullptr, *btMachTrAdd = nullptr, *btMachTrDel = nullptr;
    QToolButton *btMachActUp = nullptr, *btMachActDown = nullptr, *btMachTrUp = nullptr, *btMachTrDown = nullptr;
    QToolButton* btMachClose = nullptr;
    QListWidget *vstStates = nullptr, *vstMachActs = nullptr, *vstMachTrans = nullptr;
    QLineEdit* edStateName = nullptr;
    QComboBox* cbMachTo = nullptr;
    TSceneValueGrid *vleStateBeh = nullptr, *vleMachAct = nullptr, *vleMachTrans = nullptr;
    TSceneValueGrid* vleStateVals = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TSceneElement* object() const;
    TSceneState* state() const;
    void refreshStates();
    void refreshStateColumn();
    void refreshEntrySettings();
    void refreshValues();
    void repaintStateRow();
    void commitName();
    void commitBehaviours();
    void commitValues();
    void commitEntry(bool transition);
    void commitTarget();
    void changed(const QString& before);

    TSceneDocument* room = nullptr;
    std::int32_t objectId = -1;
    TChange change;
    bool updating = false;
    // The key ("behaviour.field") each row of vleStateVals edits.
    QStringList stateValKeys;
};
