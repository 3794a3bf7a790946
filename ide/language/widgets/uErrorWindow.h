// The "Error List": the error manager's diagnostics as a table with toggles
// for errors, warnings and messages, a text filter, counts on the toggles,
// "Copy Text" and a jump to the place on double-click.
#pragma once

#include "language/ErrorManagerCode.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QStandardItemModel;
class QToolButton;
class QTreeView;

class TFormErrorWindow : public QWidget {
    Q_OBJECT
public:
    explicit TFormErrorWindow(TErrorManager& manager, QWidget* parent = nullptr);

    // Every record, whatever the toggles and the filter.
    void RefreshList();
    // The list's rows as the clipboard gets them; empty without rows.
    QString CopyText() const;
    void CopyToClipboard() const;
    void ToggleFilter(TErrorType type);
    void OpenRow(int row);

    // The jump to a record's place (the code editor's), set by the owner.
    std::function<void(const TErrorRecord&)> OnOpen;

    QToolButton* ErrorsButton() const { return btFilterError; }
    QToolButton* WarningsButton() const { return btFilterWarning; }
    QToolButton* InfoButton() const { return btFilterInfo; }
    QLineEdit* FilterEdit() const { return edFilter; }
    QTreeView* List() const { return LVStringTree1; }
    const std::vector<TErrorRecord>& Rows() const { return Rows_; }

private:
    void Fill(bool applyFilters);

    TErrorManager& Manager;
    bool ShowErrors = true, ShowWarnings = true, ShowInfo = true;
    QToolButton* btFilterError;
    QToolButton* btFilterWarning;
    QToolButton* btFilterInfo;
    QLineEdit* edFilter;
    QTreeView* LVStringTree1;
    QStandardItemModel* Model;
    std::vector<TErrorRecord> Rows_;
};
