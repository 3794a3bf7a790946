// The searchable picker of the behaviours (and of the rules' and states'
// lists): a search box over hand-painted rows, a detail pane for the focused
// row, its count line, and Add. PickFromList shows it modally unless a
// handler (a test's) answers instead.
#pragma once

#include "scenes/editor/uSceneDialogHelpers.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFormScenePicker : public QDialog {
    Q_OBJECT
public:
    TFormScenePicker(const QString& title, SceneDialogHelpers::TPickItems items, QWidget* parent = nullptr);
    // The id of the focused item, empty when none is.
    QString ChosenId() const;

    QLineEdit* edPickSearch = nullptr;
    QListWidget* lbItems = nullptr;
    QLabel* lblPickCount = nullptr;
    QLabel *lblPickName = nullptr, *lblPickHint = nullptr, *lblPickWarn = nullptr, *lblPickFields = nullptr;
    QLabel* lblPickTitle = nullptr;  // shown only when the caption differs from it
    QPushButton *btPickOk = nullptr, *btPickCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyFilter();
    void refreshDetail();
    void moveFocus(int step);
    // Closes with OK only when the focused row gives an id.
    void okAction();

    SceneDialogHelpers::TPickItems items;
    std::vector<int> shown;
    bool updating = false;
};

namespace uScenePicker {
using TPickHandler =
    std::function<bool(const QString& title, const SceneDialogHelpers::TPickItems& items, QString& chosenId)>;
void SetPickHandler(TPickHandler handler);
// False when cancelled or nothing was chosen.
bool PickFromList(const QString& title, const SceneDialogHelpers::TPickItems& items, QString& chosenId,
                  QWidget* parent = nullptr);
// With a window caption of its own above the title (the handler sees the title).
bool PickFromList(const QString& caption, const QString& title, const SceneDialogHelpers::TPickItems& items,
                  QString& chosenId, QWidget* parent = nullptr);
}  // namespace uScenePicker
