// The searchable picker of the behaviours (and of the rules' and states'
// lists): a search box over a list, its count line, and OK. PickFromList
// shows it modally unless a handler (a test's) answers instead.
#pragma once

#include "scenes/uSceneDialogHelpers.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

class TFormScenePicker : public QDialog {
    Q_OBJECT
public:
    TFormScenePicker(const QString& title, SceneDialogHelpers::TPickItems items, QWidget* parent = nullptr);
    // The id of the chosen item, empty when none is.
    QString ChosenId() const;

    QLineEdit* edSearch = nullptr;
    QListWidget* lbItems = nullptr;
    QLabel *lblCount = nullptr, *lblHint = nullptr;
    QLabel* lblPickTitle = nullptr;  // shown only when the caption differs from it

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();

    SceneDialogHelpers::TPickItems items;
    std::vector<int> shown;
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
