// A VARIABLES block of the side panel: the list of variables with their start
// values (only the value is edited in place), a name and a type to add one,
// and Remove. The room's block and the game's are this one widget; what
// differs (which list, the undo step, the fixed four of the game) comes in
// through its hooks.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QTableWidget>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The value column's editor is committed from outside (a save, a tab change)
// through the view's own commit.
class TSceneVarTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void CommitOpenEditor();
};

struct TSceneVarHooks {
    std::function<TSceneVariables*()> Variables;  // null: nothing to show
    std::function<TSceneVariable*(const QString& name)> Find;
    std::function<TSceneVariable*(const QString& name)> Add;
    std::function<bool()> MayChange;
    std::function<bool()> Updating;  // the editor's guard
    std::function<void()> Before;     // the undo step
    std::function<void()> After;      // modified mark and the refreshes
    std::function<void(const QString&)> Status;
    bool Game = false;  // the four fixed game variables stay
};

class TSceneVarList : public QWidget {
    Q_OBJECT
public:
    TSceneVarList(TSceneVarHooks hooks, const QString& addHint, const QString& help, QWidget* parent);
    // Rebuilds the rows; keepRow (from 1) selects that row, 0 keeps the current one.
    void Fill(int keepRow);
    void EditingDone();
    void AddClick();
    void RemoveClick();
    void TypeChange();
    // Stores what the focused value cell holds, as its editing done would.
    void CommitEditor();
    int CurrentRow() const;  // from 1, 0 for none

    TSceneVarTable* List = nullptr;
    QLineEdit* edName = nullptr;
    QComboBox* cbType = nullptr;
    QPushButton *btAdd = nullptr, *btRemove = nullptr;
    QLabel* lblHelp = nullptr;

private:
    void syncTypeCombo(int row);
    QStringList typed() const;
    bool blocked() const;
    TSceneVarHooks hooks;
    bool own = false;  // set while the block fills itself
};
