// The explorer window: the project as a tree of folders and files with a
// Size column, the main-file choice, a filter, the file commands of its tool
// bar and context menu, double-click to open and drag and drop to move. The
// rows and the commands are TExplorerTreeModel and TExplorerCommands; this is
// the view over them.
#pragma once

#include "shell/uExplorerModel.h"

#include <QComboBox>
#include <QHash>
#include <QPixmap>
#include <QTreeView>
#include <QVector>
#include <QWidget>
#include <functional>

class QLineEdit;
class QMenu;
class QAction;
class QToolButton;
class TFormExplorer;

// The main-file combo fills itself again before its list drops down.
class TMainFileCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> BeforePopup;
    void showPopup() override;
};

class TExplorerTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TExplorerTreeView(TFormExplorer& form);
    // Where a drop at the point lands on the row under it.
    TDropMode DropModeAt(const QPoint& pos, const QModelIndex& target) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptable(QDropEvent* event, std::int32_t& dragged, std::int32_t& target, TDropMode& mode) const;
    TFormExplorer& form;
};

class TFormExplorer : public QWidget {
    Q_OBJECT
public:
    explicit TFormExplorer(QWidget* parent = nullptr);
    ~TFormExplorer() override;

    void InitTree();
    void RefreshTree();
    void AddTreeNode(const QModelIndex& parentRow, TProjectNode* node);
    QModelIndex FindTreeNodeById(std::int32_t id) const;
    std::int32_t GetMainCodeNodeId() const;
    TProjectNode* GetSelectedFolderNode() const;
    void FillMainFileCombo();
    void ClearDetailsAndRepaint();
    void ClearThumbnails();
    // The row's picture in ImageList2, -1 when it has none (tried again later).
    int GetThumbnailIndex(std::int32_t id);
    void ApplyFilter(const QString& filter);
    void OpenImageNode(TProjectNode* node);
    void CloseNodeEditors(TProjectNode* node) { Commands.CloseNodeEditors(node); }
    static QString FormatSize(std::int64_t bytes) { return uExplorer::FormatSize(bytes); }

    // Handlers, public so that the ribbon, the AI tools and tests reach them.
    void btnNewCodeClick() { Commands.NewDocument(TNewDocumentKind::Source); }
    void btnNewSpriteClick() { Commands.NewDocument(TNewDocumentKind::Sprite); }
    void btnNewMusicClick() { Commands.NewDocument(TNewDocumentKind::Music); }
    void btnNewTilemapClick() { Commands.NewDocument(TNewDocumentKind::Tilemap); }
    void btnNewSceneClick() { Commands.NewDocument(TNewDocumentKind::Scene); }
    void btnNewFolderClick() { Commands.NewFolder(); }
    void btnNewImageClick() { Commands.ImportImage(); }
    void miNewImageClick() { Commands.NewImage(); }
    void btnDeleteFileClick() { Commands.DeleteSelected(); }
    void miRenameFileClick() { Commands.RenameSelected(); }
    void miSetMainClick() { Commands.SetMain(Commands.SelectedId); }
    void miOpenInExplorerClick();
    void ExplorerPopupMenuPopup();
    void cbMainCodeSelectSelect(int entry);
    void edFilterChange(const QString& text);
    void btCancelFilterClick();
    void onVSTDblClick(const QModelIndex& index);
    // Selects the row (or none) as a click would.
    void SelectRow(const QModelIndex& row);

    TExplorerTreeModel Model;
    TExplorerCommands Commands;
    TProjectNode* DraggedNode = nullptr;
    // Opens the desktop's file manager on a folder; false when none opened.
    std::function<bool(const QString& folder)> OpenFileManager;

    QWidget* btnToolBar = nullptr;
    QLineEdit* EditProjectName = nullptr;
    TMainFileCombo* cbMainCodeSelect = nullptr;
    QLineEdit* edOuputKivo = nullptr;
    QLineEdit* edFilter = nullptr;
    QToolButton* btCancelFilter = nullptr;
    TExplorerTreeView* VST = nullptr;
    QMenu* ExplorerPopupMenu = nullptr;
    QVector<QPixmap> ImageList1;
    QVector<QPixmap> ImageList2;
    QHash<std::int32_t, int> FThumbCache;

    QToolButton* ToolButton(const QString& name) const;
    QAction* MenuItem(const QString& caption) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildImageList();
    void applyRowStates();
    void showRow(const QModelIndex& row);
};

extern TFormExplorer* FormExplorer;
