// The completion popup of one code editor: a frameless window that never
// takes the focus, listing proposals in four painted columns (icon, kind,
// label, detail) under the word being typed. Ctrl+Space opens it; the keys
// are read from the editor while it shows.
#pragma once

#include "editor/KIVOCompletionList.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "editor/widgets/uCodeEdit.h"

class QListView;
class QSizeGrip;
class TCodeCompletionManager;
class TCompletionRowModel;

class TKIVOCompletionView : public QFrame {
    Q_OBJECT
public:
    TKIVOCompletionView(TCodeCompletionManager& manager, QWidget* owner);
    ~TKIVOCompletionView() override;

    void AttachEditor(TCodeEdit* editor);
    TCodeEdit* Editor() const { return editor; }
    // Run before the rows are filled on opening: the owner's analysis and the
    // manager's list build, from the editor's caret.
    std::function<void()> BeforeShow;

    // Ctrl+Space.
    void Execute();
    void Close();
    bool IsOpen() const { return isVisible(); }
    const TKIVOCompletionList& List() const { return list; }
    int SelectedRow() const;
    void SelectRow(int row);
    QListView* ListView() const { return listView; }
    // The rows' text as shown, one per row (label, kind and detail column).
    QStringList RowTexts() const;
    // The byte position where the typed word starts.
    long WordStart() const { return wordStart; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPressed(QKeyEvent* event);
    void forwardKey(QKeyEvent* event);
    void refilter();
    void place();
    // Replaces the typed word with the row's text; keyText is the accepting character.
    void accept(const std::string& keyText);
    void showLongRowHint();
    QString currentString() const;

    TCodeCompletionManager& manager;
    QPointer<TCodeEdit> editor;
    TKIVOCompletionList list;
    TCompletionRowModel* model = nullptr;
    QListView* listView = nullptr;
    QSizeGrip* grip = nullptr;
    QTimer longRowTimer;
    long wordStart = 0;
    bool ownEdit = false;      // the popup's own typing and insertion, not a foreign change
    bool forwarding = false;
};
