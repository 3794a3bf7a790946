// The watch window: an expression typed in is added to the watch list, and
// its value, type and scope are shown in a tree whose collections open page
// by page. It passes the debugger's replies to its tree.
#pragma once

#include "debugger/uDebugManager.h"
#include "debugger/uWatchDataModel.h"
#include "debugger/uWatchTreeManager.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;

class TFormWatch : public QWidget, public IWatchSink {
public:
    // The session may be null (no debugger: values stay stale).
    explicit TFormWatch(TDebugManager* session, QWidget* parent = nullptr);
    ~TFormWatch() override;

    // Adds the expression as given (the code editor's "Add Watch").
    void AddWatch(const QString& text) override;
    void btNewWachtClick();
    void btDeleteWachtClick();
    void btRefreshWacht1Click();
    void cbPageSizeChange();
    std::int32_t PageSize() const;

    // IWatchSink.
    void RefreshWatches() override;
    void HandleEvaluationResult(const QByteArray& text) override;
    void HandleCollectionPage(const QByteArray& text) override;
    void HandleEvaluationError(const QByteArray& text) override;

    TWatchModel& Model() { return model; }
    TWatchTreeManager& Tree() { return *tree; }
    QTreeView* View() const { return view; }
    QLineEdit* Edit() const { return edit; }
    QComboBox* PageSizeBox() const { return pageSizeBox; }
    QLabel* CountLabel() const { return countLabel; }

private:
    bool add(const QString& text);
    void updateCount();

    TDebugManager* session;
    TWatchModel model;
    std::unique_ptr<TWatchTreeManager> tree;
    QLineEdit* edit = nullptr;
    QComboBox* pageSizeBox = nullptr;
    QTreeView* view = nullptr;
    QLabel* countLabel = nullptr;
};
