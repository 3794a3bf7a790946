// The watch tree: the watch model's roots as rows, the current page of each
// opened collection under it with a paging row last, the texts and colours
// of the cells, and the requests to the debug session with their replies.
//
// Every request carries an id that maps to the row that sent it as a
// persistent index, so a reply finds its row again and dies with it; a reply
// of an earlier pause (the session's pause generation) is dropped. Only
// replies without an id are matched by name.
#pragma once

#include "debugger/uPendingWatchResolver.h"
#include "debugger/uWatchDataModel.h"
#include "debugger/uWatchExpression.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QPersistentModelIndex>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDebugManager;

enum TWatchRowKind : std::int32_t { rkRoot = 0, rkElement = 1, rkPaging = 2 };

class TWatchTreeManager : public QAbstractItemModel {
public:
    enum Roles {
        RowKindRole = Qt::UserRole + 1,
        PageRole,       // paging row: its collection's current page (0-based)
        PageCountRole,
        TotalRole,
        HasValueRole,
    };
    static constexpr int kColumns = 4;

    explicit TWatchTreeManager(TWatchModel& model, TDebugManager* session = nullptr, QObject* parent = nullptr);
    ~TWatchTreeManager() override;

    // The window's page size (10 until told).
    std::function<std::int32_t()> PageSizeSource;
    std::int32_t PageSize() const;

    // Watches.
    bool AddWatch(const QString& expression, TSymbolTree tree);
    bool DeleteRow(const QModelIndex& row);
    void RefreshRow(const QModelIndex& row);
    void RefreshAll();
    void Rebuild();

    // Opening and paging a collection row (the view's expand, the buttons).
    bool Expand(const QModelIndex& row);
    void Collapse(const QModelIndex& row);
    bool IsExpanded(const QModelIndex& row) const;
    bool CanGoPrevious(const QModelIndex& pagingRow) const;
    bool CanGoNext(const QModelIndex& pagingRow) const;
    // Whether the paging row shows its buttons (more than one page).
    bool ShowsButtons(const QModelIndex& pagingRow) const;
    bool GoToPage(const QModelIndex& collectionRow, std::int32_t page);
    void PreviousPage(const QModelIndex& pagingRow);
    void NextPage(const QModelIndex& pagingRow);

    // The VM's replies, as the watch window passes them on.
    void HandleEvaluationResult(const QByteArray& text);
    void HandleEvaluationError(const QByteArray& text);
    void HandlePage(const QByteArray& text);

    // The row's item as shown (roots and elements).
    TWatchItem Item(const QModelIndex& row) const;
    std::int32_t RowKind(const QModelIndex& row) const;
    // Requests sent and not answered yet.
    std::size_t OutstandingRequests() const { return requests.size(); }
    TPendingWatchManager& Pending() { return pending; }
    static QColor ValueColour(const QString& type, const QString& value);

    // QAbstractItemModel.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    // A view opens a collection row through these.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TRow {
        TRow* Parent = nullptr;
        std::int32_t Kind = rkRoot;
        std::int32_t Position = 0;   // element: its index in the collection
        std::int32_t Page = 0;
        std::int32_t PageSize = 10;  // the size the current page was asked with
        bool Expanded = false;
        std::vector<std::unique_ptr<TRow>> Children;
    };
    struct TRequest {
        QPersistentModelIndex Row;
        std::uint64_t Generation = 0;
        bool IsPage = false;
        std::int32_t Page = 0;
        std::int32_t Size = 0;
    };

    TRow* rowOf(const QModelIndex& index) const;
    QModelIndex indexOf(const TRow* row, int column = 0) const;
    TWatchItem itemOf(const TRow* row) const;
    TWatchItem collectionOf(const TRow* row) const;
    std::int32_t totalOf(const TRow* row) const;
    bool isCyclic(const TRow* row, const TWatchItem& item) const;
    std::int32_t pageCount(std::int32_t total, std::int32_t size) const;
    void layoutChildren(TRow* row);
    void clearChildren(TRow* row);
    void setItem(TRow* row, const TWatchItem& item);
    std::uint64_t generation() const;
    bool sessionActive() const;
    std::int32_t newRequest(const QModelIndex& row, bool isPage, std::int32_t page, std::int32_t size);
    bool requestValue(TRow* row);
    bool requestPage(TRow* row, std::int32_t page);
    void applyResult(std::int32_t requestId, const QString& name, const QString& value, const QString& type,
                     const QString& scope, std::int64_t total, const std::vector<std::int32_t>& dims, bool hasRef,
                     const QString& refId, const QString& refType);
    void updateByName(const QString& name, const QString& value, const QString& type, const QString& scope,
                      const std::vector<std::int32_t>& dims, bool hasRef, const QString& refId,
                      const QString& refType);
    // Pending watches.
    bool tryPending(TRow* row, const QString& expression, const TSymbolTree& tree, bool isPage, std::int32_t page,
                    std::int32_t size);
    void resolveWatch(TPendingWatch* watch);
    void evaluateResolved(TPendingWatch* watch);
    void dependencyResolved(TPendingWatch* watch, std::int32_t depIndex, const QString& value, const QString& type);

    TWatchModel& model;
    TDebugManager* session;
    std::vector<std::unique_ptr<TRow>> roots;
    std::map<std::int32_t, TRequest> requests;
    std::int32_t requestCounter = 0;
    TPendingWatchManager pending;
    // Per root name: the parsed expression (owned here, as the item's tree).
    std::map<QString, TSymbolTree> trees;
    // Per row key: the pause its value was read at.
    std::map<QString, std::uint64_t> readAt;
};
