// The explorer's rows over the project model, and the explorer's commands
// (new documents and folders, delete, rename, set main, drag and drop), all
// without a window: the explorer window is a view over these and forwards its
// buttons, menu and mouse here. The rows follow the project model as its
// listener: a node added, removed, renamed or moved changes its row, whoever
// changed the model; an open or a close builds the rows anew.
#pragma once

#include "shell/IdeServices.h"

#include <QAbstractItemModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IProjectListener;
class TProjectManager;
class TProjectNode;

// What a row remembers of its node.
struct TExplorerRowData {
    std::int32_t Id = -1;
    QString Name;
    std::int32_t Kind = 0;
    std::int64_t Size = 0;
};

class TExplorerRow {
public:
    TExplorerRowData Data;
    TExplorerRow* Parent = nullptr;
    std::vector<std::unique_ptr<TExplorerRow>> Children;
    bool Hidden = false;    // by the filter
    bool Expanded = false;  // asked of the view
    int Position() const;
};

enum class TDropMode { Above, Onto, Below };

namespace uExplorer {
// "%d Bytes" below 1024, "%.2f KB" up to 1048575, else "%.2f MB", with the
// locale's decimal separator.
QString FormatSize(std::int64_t bytes);
// The explorer's icon list position of a kind, -1 for none.
int IconIndexFor(std::int32_t kind);
// The row text colour of a kind ($BBGGRR).
TColor TextColorFor(std::int32_t kind);
constexpr TColor MainFileColor = 0xFACE87;
constexpr TColor MainFileDotOutline = 0xB48246;
constexpr TColor SelectedRowColor = 0x523B2F;
constexpr TColor TreeBackground = 0x221C1A;
constexpr TColor TreeLines = 0x50423C;
constexpr TColor HeaderBackground = 0x463833;
// The question before deleting the node.
QString DeleteQuestion(const TProjectNode* node);
// A top-level folder that every project has (any letter case).
bool IsBaseFolder(const TProjectNode* node);
}  // namespace uExplorer

class TExplorerTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, KindRole, IconRole, ColorRole, MainRole };

    explicit TExplorerTreeModel(QObject* parent = nullptr);
    // The project manager the rows show (the global one).
    TProjectManager* Manager() const;

    // All rows anew from the project's roots; folder rows expanded or not.
    void Rebuild(bool expandFolders);
    // One row for the node (not its children) as the last child of parent.
    QModelIndex AddRow(const QModelIndex& parent, TProjectNode* node);
    // In tree order, hidden and collapsed rows included.
    QModelIndex FindById(std::int32_t id) const;
    void RemoveRow(const QModelIndex& index);
    // Moves the row under destParent at position (clamped); gives its new index.
    QModelIndex MoveRowTo(const QModelIndex& row, const QModelIndex& destParent, int position);
    void SetRowName(const QModelIndex& index, const QString& name);
    TExplorerRow* Row(const QModelIndex& index) const;
    QModelIndex IndexOf(const TExplorerRow* row, int column = 0) const;
    std::vector<TExplorerRow*> AllRows() const;
    // Hides what does not match; a match shows its ancestors, a matching
    // folder is expanded. An empty filter shows all and expands the folders.
    void ApplyFilter(const QString& filter);
    // The Size column.
    QString SizeText(const TExplorerRow* row) const;
    bool IsMainRow(const TExplorerRow* row) const;
    // The main-file combo's entries: every code file, depth first (name, id).
    std::vector<std::pair<QString, std::int32_t>> MainFileEntries() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Rows changed their filter state: the view hides and expands them.
    void filterApplied();

private:
    void addRows(TExplorerRow* parent, TProjectNode* node, bool expand);
    TExplorerRow* rowOrRoot(const QModelIndex& index) const;
    TExplorerRow root;
};

enum class TNewDocumentKind { Source, Sprite, Music, Tilemap, Scene };

class TExplorerCommands : public QObject {
    Q_OBJECT
public:
    // The commands listen to the project model while they exist.
    explicit TExplorerCommands(TExplorerTreeModel& model, QObject* parent = nullptr);
    ~TExplorerCommands() override;
    TExplorerTreeModel& Model() const { return model; }

    // The selected row's node id (-1: none); the view keeps it current.
    std::int32_t SelectedId = -1;
    // True while a build, run or debug session may walk the tree (the
    // resource build lets the event loop run mid-walk): the commands that
    // add, move or remove nodes are refused then. Unset: never busy.
    std::function<bool()> Busy;
    static QString BusyText() { return "Stop the running program, build or debug session first."; }
    TProjectNode* SelectedNode() const;
    TProjectNode* GetSelectedFolderNode() const;
    TProjectNode* ResolveTargetFolder(const QString& defaultName) const;

    // Adds the row, selects it and asks the view to show it.
    void AddTreeNode(const QModelIndex& parent, TProjectNode* node);
    TProjectNode* NewDocument(TNewDocumentKind kind);
    TProjectNode* NewFolder();
    void ImportImage();
    void NewImage();
    bool DeleteSelected();
    TProjectNode* RenameSelected();
    // The main file of the project (the project file is not written).
    bool SetMain(std::int32_t id);

    // For the AI tools: no dialogs, an error text instead.
    TProjectNode* AddSceneByName(const QString& name, QString& error);
    TProjectNode* AddMapByName(const QString& name, QString& error);
    bool DeleteNodeToRecycleBin(TProjectNode* node, QString& error);
    TProjectNode* RenameNode(TProjectNode* node, const QString& newName, QString& error);

    // Every editor tab of the node and its descendants, children first.
    void CloseNodeEditors(TProjectNode* node);
    // Double-click: the node in the editor of its kind.
    void OpenNode(std::int32_t id);
    // Drag and drop inside the tree.
    bool CanDrop(std::int32_t draggedId, std::int32_t targetId, TDropMode mode) const;
    bool Drop(std::int32_t draggedId, std::int32_t targetId, TDropMode mode);

signals:
    void mainFilesChanged();                  // fill the main-file combo again
    void mainFileChosen(std::int32_t id);     // select its combo entry
    void rowSelected(const QModelIndex& row); // select, focus, scroll to the middle
    void repaintRequested();
    // A project was opened or closed: the view builds its rows and fields anew.
    void projectChanged();

private:
    class TRowListener;
    struct TPendingDrop {
        std::int32_t Id = -1;
        int Position = -1;
    };
    // Shows the refusal (or puts it in error) when busy.
    bool refusedWhileBusy(QString* error = nullptr) const;
    TProjectNode* addDocumentByName(const QString& folderName, const QString& name, bool scene, QString& error);
    // The project model's events, on the rows.
    bool shows(const TProjectNode* node) const;
    void nodeAdded(TProjectNode* node);
    void nodeRemoved(TProjectNode* node);
    void nodeRenamed(TProjectNode* node);
    void nodeMoved(TProjectNode* node);
    TExplorerTreeModel& model;
    std::shared_ptr<IProjectListener> listener;
    // Where a drop puts the row it moves to another folder.
    TPendingDrop pendingDrop;
};
