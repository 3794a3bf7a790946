/*
 * Keeps watches that wait for values of the running program and builds their request paths from
 * those values. The manager owns the watches and maps each request id to a watch and a dependency
 * index, so an answer finds its way back through FindRequest. CollectDependencies walks a watch's
 * tree and notes each index sub-expression that needs a value, with its position in the path.
 * BuildPendingPath later walks the same tree and finds the values by that position, so the two
 * walks must count alike. For arithmetic, CollectInfixOperands lists the names to read and
 * EvaluateConstant computes the result from the resolved ones.
 */
#include "debugger/uPendingWatchResolver.h"

#include <algorithm>
#include <limits>

// The manager keeps ownership. The returned pointer survives later additions, since a growing
// vector moves only the unique_ptrs, and it is dead after RemoveWatch, DropOlderThan or Clear has
// dropped the watch.
TPendingWatch* TPendingWatchManager::AddWatch(const QPersistentModelIndex& row, const QString& expression,
                                              const TWatchNode* tree, TSymbolTree owner, bool isPage,
                                              std::int32_t page, std::int32_t pageSize, std::uint64_t generation) {
    auto watch = std::make_unique<TPendingWatch>();
    watch->Node = row;
    watch->Expression = expression;
    watch->AST = tree;
    watch->Tree = std::move(owner);
    watch->IsPage = isPage ? 1 : 0;
    watch->Page = page;
    watch->PageSize = pageSize;
    watch->Generation = generation;
    watches.push_back(std::move(watch));
    return watches.back().get();
}

bool TPendingWatchManager::RegisterDependency(TPendingWatch* watch, std::int32_t depIndex, std::int32_t requestId) {
    if (!watch || depIndex < 0 || depIndex >= std::int32_t(watch->Dependencies.size())) return false;
    TWatchDependency& dep = watch->Dependencies[std::size_t(depIndex)];
    // When a dependency is requested again, its former id is forgotten, so a late answer to the
    // old request finds nothing.
    if (dep.RequestId != -1) requests.erase(dep.RequestId);
    dep.RequestId = requestId;
    requests[requestId] = {watch, depIndex};
    return true;
}

// On false, watch and depIndex keep what the caller had in them.
bool TPendingWatchManager::FindRequest(std::int32_t requestId, TPendingWatch*& watch, std::int32_t& depIndex) const {
    const auto it = requests.find(requestId);
    if (it == requests.end() || !Holds(it->second.Watch)) return false;
    if (it->second.DepIndex < 0 || it->second.DepIndex >= std::int32_t(it->second.Watch->Dependencies.size())) {
        return false;
    }
    watch = it->second.Watch;
    depIndex = it->second.DepIndex;
    return true;
}

// Compares addresses without dereferencing, so it can be asked about a pointer whose watch may
// already be gone.
bool TPendingWatchManager::Holds(const TPendingWatch* watch) const {
    return std::any_of(watches.begin(), watches.end(), [&](const auto& w) { return w.get() == watch; });
}

void TPendingWatchManager::RemoveWatch(TPendingWatch* watch) {
    // The map holds raw pointers, so each request of this watch has to leave it too, or its entry
    // would point at freed memory.
    for (auto it = requests.begin(); it != requests.end();) {
        it = it->second.Watch == watch ? requests.erase(it) : std::next(it);
    }
    // Sub-watches that still wait for this one go with it.
    for (const auto& w : watches) {
        if (w->ParentWatch == watch) w->ParentWatch = nullptr;
    }
    watches.erase(std::remove_if(watches.begin(), watches.end(), [&](const auto& w) { return w.get() == watch; }),
                  watches.end());
}

void TPendingWatchManager::DropOlderThan(std::uint64_t generation) {
    // The victims are gathered first because RemoveWatch erases from the vector, which would
    // invalidate a loop running over it.
    std::vector<TPendingWatch*> old;
    for (const auto& w : watches) {
        if (w->Generation < generation) old.push_back(w.get());
    }
    for (TPendingWatch* w : old) RemoveWatch(w);
}

void TPendingWatchManager::Clear() {
    requests.clear();
    watches.clear();
}

namespace uPendingWatches {

// Returns the index that RegisterDependency takes. An index stays right when the vector grows,
// while a pointer to the element might not.
std::int32_t AddDependency(TPendingWatch& watch, const TWatchNode* node, const QString& text, std::int32_t kind,
                           std::int32_t position) {
    TWatchDependency dep;
    dep.Node = node;
    dep.Text = text;
    dep.Kind = kind;
    dep.PathPosition = position;
    watch.Dependencies.push_back(dep);
    return std::int32_t(watch.Dependencies.size()) - 1;
}

// Also true for a watch without dependencies.
bool AllResolved(const TPendingWatch& watch) {
    return std::all_of(watch.Dependencies.begin(), watch.Dependencies.end(),
                       [](const TWatchDependency& d) { return d.Resolved; });
}

namespace {
// position counts the path steps so far. For a[i + 1].b, a takes 0, the index is recorded as a
// dependency at 1, and b takes 2. Any change to what is counted here has to be made in
// pendingSteps too, or values land at the wrong step.
void collect(const TWatchNode* node, TPendingWatch& watch, std::int32_t& position) {
    if (!node) return;
    switch (node->Kind) {
    case ntIdentifier:
        ++position;
        break;
    case ntInfixDotExpr:
        collect(node->Left.get(), watch, position);
        if (node->Right && node->Right->Kind == ntIdentifier) ++position;
        break;
    case ntIndexExpr:
        if (node->Children.empty()) break;
        collect(node->Children[0].get(), watch, position);
        for (std::size_t i = 1; i < node->Children.size(); ++i) {
            const TWatchNode* index = node->Children[i].get();
            switch (index->Kind) {
            case ntIdentifier:
                AddDependency(watch, index, index->Name, 0, position);
                ++position;
                break;
            case ntInfixDotExpr:
            case ntIndexExpr:
            case ntInfixExpr:
            case ntCallExpr:
                // A compound index is one dependency with its whole text and is not descended
                // into: a[b[i]] records b[i] at position 1, not i.
                AddDependency(watch, index, uWatchExpression::ExpressionText(index), 0, position);
                ++position;
                break;
            case ntInteger:
            case ntString:
                ++position;
                break;
            // Other kinds take no position, just as pendingSteps adds no step for them.
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
}

void operands(const TWatchNode* node, TPendingWatch& watch, bool& added) {
    if (!node) return;
    switch (node->Kind) {
    case ntIdentifier:
        // A name already listed is not read twice: i * i + 1 adds i once.
        for (const TWatchDependency& d : watch.Dependencies) {
            if (d.Text == node->Name) return;
        }
        // Operands are no steps of the path; -1 keeps them from matching a position in
        // pendingSteps.
        AddDependency(watch, node, node->Name, 2, -1);
        added = true;
        break;
    case ntInfixDotExpr:
    case ntInfixExpr:
        operands(node->Left.get(), watch, added);
        operands(node->Right.get(), watch, added);
        break;
    case ntIndexExpr:
    case ntCallExpr:
        for (const auto& child : node->Children) operands(child.get(), watch, added);
        break;
    default:
        break;
    }
}

bool toInt64(const QString& text, std::int64_t& out) {
    bool ok = false;
    out = text.trimmed().toLongLong(&ok);
    return ok;
}
bool toDouble(const QString& text, double& out) {
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok;
}
}  // namespace

// The result tells whether the watch now has dependencies at all, so ones it held before the call
// count as well.
bool CollectDependencies(const TWatchNode* tree, TPendingWatch& watch) {
    const TWatchNode* root = uWatchExpression::Expression(tree);
    if (!root) return false;
    std::int32_t position = 0;
    collect(root, watch, position);
    return !watch.Dependencies.empty();
}

// Unlike CollectDependencies, this reports only what the call itself added: false when the names
// were all listed before or there are none.
bool CollectInfixOperands(const TWatchNode* node, TPendingWatch& watch) {
    bool added = false;
    operands(uWatchExpression::Expression(node), watch, added);
    return added;
}

// Works bottom up: both sides of an operator are evaluated before it is applied, and one failing
// side fails the whole expression. value and type are written only on success.
bool EvaluateConstant(const TWatchNode* node, const std::vector<TWatchDependency>& deps, QString& value,
                      QString& type) {
    node = uWatchExpression::Expression(node);
    if (!node) return false;
    switch (node->Kind) {
    case ntIdentifier:
        // Only a resolved dependency with exactly this name counts; a name still waiting for its
        // answer makes the evaluation fail.
        for (const TWatchDependency& d : deps) {
            if (d.Resolved && d.Text == node->Name) {
                value = d.ValueText;
                type = d.ValueType;
                return true;
            }
        }
        return false;
    case ntInteger: value = node->Value; type = "integer"; return true;
    case ntBoolean: value = node->Value; type = "boolean"; return true;
    case ntString: value = node->Value; type = "string"; return true;
    case ntFloat: value = node->Value; type = "float"; return true;
    case ntInfixExpr: {
        QString lv, lt, rv, rt;
        if (!EvaluateConstant(node->Left.get(), deps, lv, lt) || !EvaluateConstant(node->Right.get(), deps, rv, rt)) {
            return false;
        }
        const QString& op = node->Operator;
        // One string operand is enough to make + join the texts: "a" + 1 gives a1. No other
        // operator accepts a string.
        if (lt == "string" || rt == "string") {
            if (op != "+") return false;
            value = lv + rv;
            type = "string";
            return true;
        }
        std::int64_t a = 0, b = 0;
        // Integer arithmetic needs both texts to parse as 64-bit integers, and division truncates
        // towards zero: 7 / 2 gives 3 and -7 / 2 gives -3. With 2.5 on one side the floating-point
        // branch below takes over.
        if (toInt64(lv, a) && toInt64(rv, b)) {
            std::int64_t r = 0;
            if (op == "+") {
                if (__builtin_add_overflow(a, b, &r)) return false;
            } else if (op == "-") {
                if (__builtin_sub_overflow(a, b, &r)) return false;
            } else if (op == "*") {
                if (__builtin_mul_overflow(a, b, &r)) return false;
            } else if (op == "/" || op == "%") {
                // The smallest 64-bit value divided by -1 would be 2^63, one more than the type
                // holds. That is undefined in C++, for % as well, so it is refused before
                // dividing.
                if (b == 0 || (a == std::numeric_limits<std::int64_t>::min() && b == -1)) return false;
                r = op == "/" ? a / b : a % b;
            } else {
                return false;
            }
            value = QString::number(r);
            type = "integer";
            return true;
        }
        double x = 0, y = 0;
        if (toDouble(lv, x) && toDouble(rv, y)) {
            double r = 0;
            if (op == "+") {
                r = x + y;
            } else if (op == "-") {
                r = x - y;
            } else if (op == "*") {
                r = x * y;
            } else if (op == "/") {
                if (y == 0) return false;
                r = x / y;
            } else {
                return false;
            }
            // 15 significant digits hide the binary rounding error: 0.1 + 0.2 reads 0.3.
            value = QString::number(r, 'g', 15);
            type = "float";
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

namespace {
// The counterpart of collect: it adds one object to the path wherever collect advances position.
// If i + 1 was resolved to 5, a[i + 1].b becomes id a, index 5, member b.
void pendingSteps(const TWatchNode* node, const TPendingWatch& watch, nlohmann::json& path, std::int32_t& position) {
    if (!node) return;
    switch (node->Kind) {
    case ntIdentifier:
        path.push_back({{"id", node->Name.toStdString()}});
        ++position;
        break;
    case ntInfixDotExpr:
        pendingSteps(node->Left.get(), watch, path, position);
        if (node->Right && node->Right->Kind == ntIdentifier) {
            path.push_back({{"member", node->Right->Name.toStdString()}});
            ++position;
        }
        break;
    case ntIndexExpr:
        if (node->Children.empty()) break;
        pendingSteps(node->Children[0].get(), watch, path, position);
        for (std::size_t i = 1; i < node->Children.size(); ++i) {
            const TWatchNode* index = node->Children[i].get();
            switch (index->Kind) {
            case ntIdentifier:
            case ntInfixDotExpr:
            case ntIndexExpr:
            case ntInfixExpr:
            case ntCallExpr: {
                const TWatchDependency* dep = nullptr;
                for (const TWatchDependency& d : watch.Dependencies) {
                    // Matched by position alone, so the watch's dependencies must come from the
                    // same tree. If several share a position, the last one is used.
                    if (d.PathPosition == position) dep = &d;
                }
                if (!dep) {
                    // Without a recorded dependency the index goes out as its source text.
                    path.push_back({{"index", uWatchExpression::ExpressionText(index).toStdString()}});
                } else {
                    bool ok = false;
                    const int n = dep->ValueText.toInt(&ok);
                    path.push_back(dep->ValueType == "integer" && ok
                                       ? nlohmann::json{{"index", n}}
                                       : nlohmann::json{{"index", dep->ValueText.toStdString()}});
                }
                ++position;
                break;
            }
            case ntInteger: {
                bool ok = false;
                const qlonglong n = index->Value.toLongLong(&ok);
                // A literal too large for 64 bits is passed on as text instead of being cut.
                path.push_back(ok ? nlohmann::json{{"index", n}} : nlohmann::json{{"index", index->Value.toStdString()}});
                ++position;
                break;
            }
            case ntString:
                path.push_back({{"index", index->Value.toStdString()}});
                ++position;
                break;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
}
}  // namespace

// Resolved is not checked here, so call this once AllResolved holds; an unread dependency would go
// in with whatever its ValueText contains.
nlohmann::json BuildPendingPath(const TPendingWatch& watch) {
    nlohmann::json path = nlohmann::json::array();
    std::int32_t position = 0;
    pendingSteps(uWatchExpression::Expression(watch.AST), watch, path, position);
    return path;
}

}  // namespace uPendingWatches
