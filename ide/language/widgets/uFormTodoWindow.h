// The "Tasks Manager": the project's marker comments grouped by file, kinds
// shown by the category buttons, counts of every kind in the status line, a
// jump to the marker on double-click.
#pragma once

#include "language/uTodoManager.h"

#include <QWidget>
#include <functional>
#include <set>

class QLabel;
class QStandardItemModel;
class QToolButton;
class QTreeView;

class TFormTodoWindow : public QWidget {
    Q_OBJECT
public:
    explicit TFormTodoWindow(TTodoManager& manager, QWidget* parent = nullptr);

    // Rescans the files Sources gives and refills the tree.
    void RefreshTodos();
    void ToggleTag(TTodoTag tag);
    void OpenRow(const QModelIndex& index);

    // The project's code files, in the project's order; and the jump to a
    // file (line 0) or a marker.
    std::function<std::vector<TTodoSource>()> Sources;
    std::function<void(std::int32_t nodeId, std::int32_t line, std::int32_t column)> OnOpen;

    QTreeView* Tree() const { return TreeViewTodos; }
    QStandardItemModel* Model() const { return Model_; }
    QLabel* Status() const { return StatusLabel; }
    QToolButton* CategoryButton(TTodoTag tag) const { return Buttons[tag]; }

private:
    void Refill();
    void Restyle(TTodoTag tag);

    TTodoManager& Manager;
    std::set<TTodoTag> Visible{ttTodo};
    QToolButton* BCButton1;
    QToolButton* Buttons[kTodoTagCount];
    QTreeView* TreeViewTodos;
    QStandardItemModel* Model_;
    QLabel* StatusLabel;
};
