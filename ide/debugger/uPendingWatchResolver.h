// Watches whose path needs values of the running program first (a[i],
// a[i + 1], a[b.c]): the index sub-expressions are read first, simple
// arithmetic on them is done here, and only then is the watch's own request
// sent with the values in its path. The watch tree drives the requests; this
// holds the watches that wait and the pure steps over their trees.
#pragma once

#include "debugger/uWatchExpression.h"

#include <QPersistentModelIndex>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

struct TWatchDependency {
    const TWatchNode* Node = nullptr;
    QString Text;
    std::int32_t Kind = 0;          // 0: an index of the path; 2: an operand of arithmetic
    std::int32_t PathPosition = -1;
    std::int32_t RequestId = -1;
    QString ValueText;
    QString ValueType;
    bool Resolved = false;
};

class TPendingWatch {
public:
    QPersistentModelIndex Node;
    QString Expression;
    const TWatchNode* AST = nullptr;  // not owned; Tree keeps it alive
    TSymbolTree Tree;
    std::vector<TWatchDependency> Dependencies;
    std::int32_t IsPage = 0;
    std::int32_t Page = 0;
    std::int32_t PageSize = 10;
    TPendingWatch* ParentWatch = nullptr;
    std::int32_t ParentDepIndex = -1;
    bool IsInfix = false;
    // The pause it was made at; at a later one it is dropped.
    std::uint64_t Generation = 0;
};

struct TPendingRequestInfo {
    TPendingWatch* Watch = nullptr;
    std::int32_t DepIndex = -1;
};

class TPendingWatchManager {
public:
    TPendingWatch* AddWatch(const QPersistentModelIndex& row, const QString& expression, const TWatchNode* tree,
                            TSymbolTree owner, bool isPage, std::int32_t page, std::int32_t pageSize,
                            std::uint64_t generation);
    // False (nothing changed) when the index is out of range.
    bool RegisterDependency(TPendingWatch* watch, std::int32_t depIndex, std::int32_t requestId);
    bool FindRequest(std::int32_t requestId, TPendingWatch*& watch, std::int32_t& depIndex) const;
    bool Holds(const TPendingWatch* watch) const;
    void RemoveWatch(TPendingWatch* watch);
    // Drops the watches of pauses before this one.
    void DropOlderThan(std::uint64_t generation);
    void Clear();
    std::size_t Count() const { return watches.size(); }

private:
    std::map<std::int32_t, TPendingRequestInfo> requests;
    std::vector<std::unique_ptr<TPendingWatch>> watches;
};

namespace uPendingWatches {
std::int32_t AddDependency(TPendingWatch& watch, const TWatchNode* node, const QString& text, std::int32_t kind,
                           std::int32_t position);
bool AllResolved(const TPendingWatch& watch);
// The index sub-expressions of the watch's tree that need the program's values.
bool CollectDependencies(const TWatchNode* tree, TPendingWatch& watch);
// The distinct names an arithmetic expression reads.
bool CollectInfixOperands(const TWatchNode* node, TPendingWatch& watch);
// Literals and resolved names under + - * / % in 64 bits, checked: an
// overflow fails as a zero divisor does.
bool EvaluateConstant(const TWatchNode* node, const std::vector<TWatchDependency>& deps, QString& value,
                      QString& type);
// The watch's path, with its dependencies' values as indexes.
nlohmann::json BuildPendingPath(const TPendingWatch& watch);
}  // namespace uPendingWatches
