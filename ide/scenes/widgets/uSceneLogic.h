// "Room logic": the rules of one room (WHEN), the actions of the selected
// rule (DO) and the settings of both. Bound to one room at a time; every
// change hands the room's text from before it to the change callback,
// which records the step on the tab owning that room.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QToolButton;
class TSceneDocument;
class TSceneValueGrid;

class TFormSceneLogic : public QDialog {
    Q_OBJECT
public:
    using TChange = std::function<void(TSceneDocument* room, const QString& before)>;
    explicit TFormSceneLogic(QWidget* parent);

    void LoadRoom(TSceneDocument* room, const QString& roomName, TChange change);
    void ClearRoom();
    TSceneDocument* Room() const { return room; }
    int SelectedRuleIndex() const;
    int SelectedActionIndex() const;
    void SelectRule(int index);
    void SelectAction(int index);
    // A value typed and not yet confirmed goes into the room.
    void CommitGrids();

    void btLogicAddRuleClick();
    void btLogicAddActionClick();
    void MoveAction(int delta);
    void btLogicDelClick();
    void CopyRule();
    void PasteRule();

    QLabel *lblLogicTitle = nullptr, *lblLogicWhere = nullptr, *lblDoCap = nullptr;
    QLabel *lblSetRule = nullptr, *lblSetAction = nullptr, *lblSetHelp = nullptr;
    QToolButton *btLogicAddRule = nullptr, *btLogicAddAction = nullptr, *btLogicUp = nullptr, *btLogicDown = nullptr,
                *btLogicDel = nullptr, *btLogicClose = nullptr;
    QListWidget *vstRules = nullptr, *vstActions = nullptr;
    TSceneValueGrid *vleRule = nullptr, *vleAction = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshRules();
    void refreshActions();
    void refreshSettings();
    void commitRule();
    void commitAction();
    void showFieldHint(bool action, int row);
    // Calls the callback when the room is still bound.
    void changed(const QString& before);

    TSceneDocument* room = nullptr;
    TChange change;
    bool updating = false;
    QString baseHelp;
};
