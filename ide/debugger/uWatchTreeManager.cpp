/*
 * Shows the watches of a TWatchModel as a Qt tree whose open rows display one page of elements and
 * a paging row below them. Rows hold just place, page and open state; what they display is looked
 * up in the model each time through itemOf. Questions to the debug session are noted in requests
 * under an id, and a reply finds its row by that id and is dropped when the program has paused
 * anew since. Expressions that need other values first go through pending: their dependencies are
 * resolved one by one, then the final request is sent for the row.
 */
#include "debugger/uWatchTreeManager.h"

#include "debugger/uDebugManager.h"
#include "shell/JsonReader.h"

#include <QFont>
#include <algorithm>
#include <limits>

namespace {
const QColor kDefault(0xD6, 0xDA, 0xE2);
const QColor kPaging(0x00, 0x95, 0xFF);
// Colours a row whose value was not read during the current pause, as decided by fresh in data.
const QColor kStale(0xCC, 0x66, 0x66);
const QColor kTypeColumn(0xB8, 0xB8, 0xB8);
const QColor kCyclic(0xFF, 0x80, 0x40);
const QString kCyclicText = "cyclic reference";

// A missing or non-numeric member gives the fallback. A fractional number is cut towards zero, so
// 2.9 becomes 2.
std::int64_t jsonInt(const nlohmann::json& object, const char* member, std::int64_t fallback) {
    const auto it = object.find(member);
    if (it == object.end() || !it->is_number()) return fallback;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::int64_t(it->get<double>());
}
// -1 stands for "no usable id". The id may come as a number or as text, so 12 and "12" are the
// same request; a number that is negative or above the 32-bit range counts as no id.
std::int32_t requestIdOf(const nlohmann::json& body) {
    const auto it = body.find("request_id");
    if (it == body.end()) return -1;
    if (it->is_number_integer()) {
        const auto n = it->get<std::int64_t>();
        return n >= 0 && n <= std::numeric_limits<std::int32_t>::max() ? std::int32_t(n) : -1;
    }
    if (it->is_string()) {
        bool ok = false;
        const int n = QString::fromStdString(it->get<std::string>()).toInt(&ok);
        return ok ? n : -1;
    }
    return -1;
}
// The first member that is not the request id.
const nlohmann::json* replyMember(const nlohmann::json& body, QString& name) {
    // A nlohmann::json object iterates in key order, so "first" means first by key and not by
    // place in the text. The returned pointer leads into body and is valid as long as body lives
    // unchanged.
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (QString::fromStdString(it.key()).toLower() == "request_id") continue;
        name = QString::fromStdString(it.key());
        return &it.value();
    }
    return nullptr;
}
std::vector<std::int32_t> dimsOf(const nlohmann::json& object, const QString& type) {
    std::vector<std::int32_t> dims;
    const auto it = object.find("dimensions");
    if (type != "array" || it == object.end() || !it->is_array()) return dims;
    // An entry that is no integer becomes 0 instead of being skipped, so the number of dimensions
    // and their order stay as sent.
    for (const auto& d : *it) dims.push_back(d.is_number_integer() ? std::int32_t(d.get<std::int64_t>()) : 0);
    return dims;
}
// The handlers below take messages from outside the IDE's own state, so a parse exception ends
// here as false, as does valid JSON that is not an object. The handlers then return without
// touching a row.
bool parseObject(const QByteArray& text, nlohmann::json& out) {
    try {
        out = JsonReader::Parse<nlohmann::json>(text, JsonReader::Message);
    } catch (const std::exception&) {
        return false;
    }
    return out.is_object();
}
}  // namespace

// The model may already hold watches, so each gets its root row here, in the model's order. No row
// signals are needed, since nothing can be attached to the model before its constructor ends.
TWatchTreeManager::TWatchTreeManager(TWatchModel& m, TDebugManager* s, QObject* parent)
    : QAbstractItemModel(parent), model(m), session(s) {
    for (std::int32_t i = 0; i < model.Count(); ++i) {
        auto row = std::make_unique<TRow>();
        row->Position = i;
        roots.push_back(std::move(row));
    }
}

TWatchTreeManager::~TWatchTreeManager() = default;

// The result is above zero even when no source is set or it returns 0 or less. pageCount and
// HandlePage divide by it and depend on that.
std::int32_t TWatchTreeManager::PageSize() const {
    const std::int32_t size = PageSizeSource ? PageSizeSource() : 10;
    return size > 0 ? size : 10;
}

// The number that tells one pause from another. Requests and read values are stamped with it, and
// a stamp that differs from the current number means the answer belongs to another pause.
std::uint64_t TWatchTreeManager::generation() const { return session ? session->PauseGeneration() : 0; }
bool TWatchTreeManager::sessionActive() const { return session && session->DebugActive(); }

// ---- rows ------------------------------------------------------------------------

TWatchTreeManager::TRow* TWatchTreeManager::rowOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TRow*>(index.internalPointer()) : nullptr;
}

// A row does not store its own place, so it is searched among its siblings. A null row gives an
// invalid index, which Qt takes as the top level; a root's children list is therefore reached the
// same way as an element's.
QModelIndex TWatchTreeManager::indexOf(const TRow* row, int column) const {
    if (!row) return {};
    const auto& siblings = row->Parent ? row->Parent->Children : roots;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == row) return createIndex(int(i), column, const_cast<TRow*>(row));
    }
    return {};
}

TWatchItem TWatchTreeManager::itemOf(const TRow* row) const {
    TWatchItem item;
    if (!row) return item;
    if (row->Kind == rkRoot) {
        const auto& list = roots;
        // A root's number is its current place in roots and not its Position. Deleting watch 1 of
        // 0, 1, 2 thus makes the old row 2 read model entry 1 with no renumbering, provided roots
        // and the model change together.
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.get() == row; });
        const std::int32_t i = std::int32_t(it - list.begin());
        if (!model.GetItem(i, item)) item.Name = QString("Error: Invalid root index %1").arg(i);
        return item;
    }
    // A paging row has no entry in the model, so its item is made up here. HasValue is set
    // although nothing was read for it.
    if (row->Kind == rkPaging) {
        item.Name = "Pagination";
        item.Scope = "Control";
        item.HasValue = true;
        item.ParentName = itemOf(row->Parent).Name;
        return item;
    }
    // Looking up an element first looks up its collection, which climbs through the parents to the
    // root.
    item = model.Child(collectionOf(row), row->Position);
    if (isCyclic(row, item)) {
        // The change is made in the returned copy. With Expandable off, Expand refuses the row, so
        // an object that contains itself cannot be opened without end.
        item.Value = kCyclicText;
        item.Expandable = false;
    }
    return item;
}

TWatchItem TWatchTreeManager::collectionOf(const TRow* row) const { return itemOf(row ? row->Parent : nullptr); }

// A row is cyclic when a row above it refers to the same object: if the root has ref id 7 and an
// element two levels down has ref id 7 as well, that element is cyclic. Two siblings with the same
// ref id are not, as they do not lie on one path.
bool TWatchTreeManager::isCyclic(const TRow* row, const TWatchItem& item) const {
    if (!item.HasRef || item.RefId.isEmpty()) return false;
    for (const TRow* up = row->Parent; up; up = up->Parent) {
        if (up->Kind == rkPaging) continue;
        const TWatchItem above = itemOf(up);
        if (above.HasRef && above.RefId == item.RefId) return true;
    }
    return false;
}

std::int32_t TWatchTreeManager::totalOf(const TRow* row) const { return model.ChildTotal(itemOf(row).Key); }

// Rounds up: 25 items at size 10 give (25 + 9) / 10 = 3 pages. An empty collection still has one
// page, so that "Page 1/1" can be shown. The sum is done in 64 bits because total + size could
// pass the 32-bit range. size must be above zero.
std::int32_t TWatchTreeManager::pageCount(std::int32_t total, std::int32_t size) const {
    if (total == 0) return 1;
    if (total < 0) return 0;
    return std::int32_t((std::int64_t(total) + size - 1) / size);
}

void TWatchTreeManager::clearChildren(TRow* row) {
    // Without children the last row passed to beginRemoveRows would be -1, a range Qt does not
    // accept.
    if (row->Children.empty()) return;
    beginRemoveRows(indexOf(row), 0, int(row->Children.size()) - 1);
    row->Children.clear();
    endRemoveRows();
}

// Brings the child rows into line with the row's Page and PageSize, without asking the session for
// anything. It is called right after a request, to show places for the elements, and again when
// the reply has come.
void TWatchTreeManager::layoutChildren(TRow* row) {
    if (!row->Expanded) {
        clearChildren(row);
        return;
    }
    const TWatchItem item = itemOf(row);
    const std::int32_t size = row->PageSize > 0 ? row->PageSize : PageSize();
    // While the model holds no children for the key, the size of the collection is unknown and a
    // full page of places is laid out.
    std::int32_t elements = size;
    if (model.HasChildren(item.Key)) {
        const std::int64_t total = model.ChildTotal(item.Key);
        const std::int64_t left = total - std::int64_t(row->Page) * size;
        // The last page may be short: with 25 items at size 10, page 2 has 25 - 20 = 5 elements. A
        // page past the end gives a negative rest, clamped to 0, and just the paging row remains.
        elements = std::int32_t(std::clamp<std::int64_t>(left, 0, size));
    }
    // One more than the elements, for the paging row at the end; wanted is therefore at least 1
    // and the ranges below are not empty.
    const int wanted = elements + 1;
    // Rows that already stand for the wanted positions are kept. Replacing them would close the
    // open rows beneath and invalidate the persistent indexes that requests on their way hold.
    bool same = int(row->Children.size()) == wanted;
    for (int i = 0; same && i < elements; ++i) {
        same = row->Children[std::size_t(i)]->Position == row->Page * size + i;
    }
    if (!same) {
        clearChildren(row);
        beginInsertRows(indexOf(row), 0, wanted - 1);
        for (int i = 0; i < wanted; ++i) {
            auto child = std::make_unique<TRow>();
            child->Parent = row;
            child->Kind = i < elements ? rkElement : rkPaging;
            child->Position = i < elements ? row->Page * size + i : -1;
            child->PageSize = PageSize();
            row->Children.push_back(std::move(child));
        }
        endInsertRows();
    } else {
        emit dataChanged(index(0, 0, indexOf(row)), index(wanted - 1, kColumns - 1, indexOf(row)));
    }
    // An open child has its own page and may show other values now, so the layout continues
    // downwards. Freshly made rows are closed and are passed over.
    for (const auto& child : row->Children) {
        if (child->Expanded) layoutChildren(child.get());
    }
}

// ---- watches -----------------------------------------------------------------------

bool TWatchTreeManager::AddWatch(const QString& expression, TSymbolTree tree) {
    if (expression.isEmpty()) return false;
    // The model decides first; if it refuses the expression, neither trees nor roots has changed.
    if (!model.AddWatch(expression, uWatchExpression::BuildPathJson(tree.get()))) return false;
    trees[expression] = tree;
    const int at = int(roots.size());
    beginInsertRows({}, at, at);
    auto row = std::make_unique<TRow>();
    row->PageSize = PageSize();
    roots.push_back(std::move(row));
    endInsertRows();
    // Asked after the row is in roots, because itemOf finds the name and path of a root by its
    // place there. If nothing could be sent, no reply will come to fill the row, so the text is
    // written at once.
    if (sessionActive() && !requestValue(roots.back().get())) {
        model.UpdateWatch(expression, "<Not available in this context>", "?", "", false, {}, false, "", "");
        emit dataChanged(index(at, 0), index(at, kColumns - 1));
    }
    return true;
}

bool TWatchTreeManager::DeleteRow(const QModelIndex& index) {
    TRow* row = rowOf(index);
    if (!row || row->Kind != rkRoot) return false;
    const int at = index.row();
    // Read while the row is still in roots, as the name can't be looked up afterwards and trees is
    // keyed by it.
    const QString name = itemOf(row).Name;
    // Row and model entry go within one begin/end pair. Roots are matched to the model by place,
    // so a lookup between two separate removals would give each later row its neighbour's value.
    beginRemoveRows({}, at, at);
    roots.erase(roots.begin() + at);
    model.DeleteWatch(at);
    endRemoveRows();
    trees.erase(name);
    return true;
}

// An element or paging row stands for the watch it belongs to: the loop climbs to the root, and
// that one is asked again. Without an active session the old value stays.
void TWatchTreeManager::RefreshRow(const QModelIndex& index) {
    TRow* row = rowOf(index);
    while (row && row->Kind != rkRoot) row = row->Parent;
    if (!row || !sessionActive()) return;
    if (row->Expanded) requestPage(row, row->Page);
    if (!requestValue(row)) {
        const TWatchItem item = itemOf(row);
        model.UpdateWatch(item.Name, "<Failed to refresh AST>", "?", item.Scope, false, {}, false, "", "");
    }
    const QModelIndex at = indexOf(row);
    emit dataChanged(at, at.siblingAtColumn(kColumns - 1));
}

void TWatchTreeManager::RefreshAll() {
    if (sessionActive()) {
        // Asks for the page of each open row and goes on into its children, stopping at closed
        // ones. It is a std::function because the lambda calls itself.
        std::function<void(TRow*)> pages = [&](TRow* row) {
            if (!row->Expanded) return;
            requestPage(row, row->Page);
            for (const auto& child : row->Children) pages(child.get());
        };
        for (const auto& row : roots) {
            if (!requestValue(row.get())) {
                const TWatchItem item = itemOf(row.get());
                model.UpdateWatch(item.Name, "<Invalid expression>", "?", item.Scope, false, {}, false, "", "");
            }
            pages(row.get());
        }
    } else {
        // With no session to ask, the values are cleared instead, while the watches and their rows
        // remain.
        model.ClearValues();
    }
    Rebuild();
}

// Repairs the rows after the model changed as a whole: the number of roots, then for each root its
// open state, page size and page. Call it when the model was altered without row signals, as
// updateByName and RefreshAll do.
void TWatchTreeManager::Rebuild() {
    // Roots follow the model by position.
    const int count = model.Count();
    if (int(roots.size()) > count) {
        beginRemoveRows({}, count, int(roots.size()) - 1);
        roots.resize(std::size_t(count));
        endRemoveRows();
    } else if (int(roots.size()) < count) {
        beginInsertRows({}, int(roots.size()), count - 1);
        while (int(roots.size()) < count) roots.push_back(std::make_unique<TRow>());
        endInsertRows();
    }
    for (const auto& row : roots) {
        const TWatchItem item = itemOf(row.get());
        // A watch that was a list and is now a plain value can't stay open, so its rows are
        // removed before layout.
        if (!item.Expandable && row->Expanded) {
            row->Expanded = false;
            clearChildren(row.get());
        }
        if (row->Expanded) {
            const std::int32_t total = model.ChildTotal(item.Key);
            if (row->PageSize != PageSize()) {
                // Another page size: the first page at that size.
                row->Page = 0;
                // requestPage stores the new size itself once it gets past its session check. When
                // it returns false earlier, for lack of a session, the size is set here, or this
                // branch would run again at each rebuild.
                if (!requestPage(row.get(), 0)) row->PageSize = PageSize();
            }
            // A collection may have shrunk: with 12 items left at size 10 there are 2 pages, so a
            // row on page 2, counted from 0, returns to page 0. The test waits until the model has
            // children, since the total means nothing before that.
            if (row->Page < 0 || (model.HasChildren(item.Key) && row->Page >= pageCount(total, row->PageSize))) {
                row->Page = 0;
            }
            layoutChildren(row.get());
        }
    }
    if (!roots.empty()) emit dataChanged(index(0, 0), index(int(roots.size()) - 1, kColumns - 1));
}

// ---- opening and paging ----------------------------------------------------------------

bool TWatchTreeManager::Expand(const QModelIndex& index) {
    TRow* row = rowOf(index);
    if (!row || row->Kind == rkPaging || !itemOf(row).Expandable) return false;
    row->Expanded = true;
    if (row->Page < 0) row->Page = 0;
    if (sessionActive()) {
        requestPage(row, row->Page);
    } else {
        row->PageSize = PageSize();
    }
    layoutChildren(row);
    return true;
}

// The row keeps its Page and reopens there. The rows beneath are destroyed, and with them their
// own open state and pages.
void TWatchTreeManager::Collapse(const QModelIndex& index) {
    TRow* row = rowOf(index);
    if (!row || !row->Expanded) return;
    row->Expanded = false;
    clearChildren(row);
}

bool TWatchTreeManager::IsExpanded(const QModelIndex& index) const {
    const TRow* row = rowOf(index);
    return row && row->Expanded;
}

bool TWatchTreeManager::ShowsButtons(const QModelIndex& paging) const {
    const TRow* row = rowOf(paging);
    if (!row || row->Kind != rkPaging) return false;
    // A total equal to the page size fits on one page, so buttons appear from one element more: 11
    // items at size 10.
    return PageSize() < totalOf(row->Parent);
}

bool TWatchTreeManager::CanGoPrevious(const QModelIndex& paging) const {
    const TRow* row = rowOf(paging);
    // ShowsButtons comes first because it also rejects a null row, which makes the access to
    // Parent valid.
    return ShowsButtons(paging) && row->Parent->Page > 0;
}

bool TWatchTreeManager::CanGoNext(const QModelIndex& paging) const {
    const TRow* row = rowOf(paging);
    if (!ShowsButtons(paging)) return false;
    const std::int32_t size = row->Parent->PageSize > 0 ? row->Parent->PageSize : PageSize();
    // Page counts from 0, so with 3 pages the last is 2 and the step is allowed while Page is
    // below 2.
    return row->Parent->Page < pageCount(totalOf(row->Parent), size) - 1;
}

// Takes the index of the open collection, not of its paging row. Only negative pages are refused;
// an upper limit is up to the caller, as in NextPage, and a page past a known end is laid out with
// no elements.
bool TWatchTreeManager::GoToPage(const QModelIndex& index, std::int32_t page) {
    TRow* row = rowOf(index);
    if (!row || row->Kind == rkPaging || !row->Expanded || page < 0) return false;
    row->Page = page;
    if (sessionActive()) requestPage(row, page);
    layoutChildren(row);
    return true;
}

void TWatchTreeManager::PreviousPage(const QModelIndex& paging) {
    if (CanGoPrevious(paging)) GoToPage(indexOf(rowOf(paging)->Parent), rowOf(paging)->Parent->Page - 1);
}

void TWatchTreeManager::NextPage(const QModelIndex& paging) {
    if (CanGoNext(paging)) GoToPage(indexOf(rowOf(paging)->Parent), rowOf(paging)->Parent->Page + 1);
}

// ---- requests -----------------------------------------------------------------------------

std::int32_t TWatchTreeManager::newRequest(const QModelIndex& row, bool isPage, std::int32_t page, std::int32_t size) {
    const std::uint64_t now = generation();
    for (auto it = requests.begin(); it != requests.end();) {
        it = it->second.Generation < now ? requests.erase(it) : std::next(it);
    }
    const std::int32_t id = ++requestCounter;
    // A persistent index follows its row when others are inserted or removed above it, and becomes
    // invalid when the row itself goes. The reply handlers test that before they touch the row.
    requests[id] = {QPersistentModelIndex(row), now, isPage, page, size};
    return id;
}

// A root is first offered to tryPending, which takes it if other values must be known beforehand.
// Otherwise the item's own path is sent, and an empty path returns false. Elements have no syntax
// tree and go straight to their path.
bool TWatchTreeManager::requestValue(TRow* row) {
    if (!sessionActive() || row->Kind == rkPaging) return false;
    const TWatchItem item = itemOf(row);
    const QModelIndex at = indexOf(row);
    if (row->Kind == rkRoot) {
        const auto tree = trees.find(item.Name);
        if (tree != trees.end() && tryPending(row, item.Name, tree->second, false, 0, 10)) return true;
    }
    if (!item.Path.is_array() || item.Path.empty()) return false;
    // A value request has no page; 0 and 10 fill the fields, and applyResult reads neither.
    const std::int32_t id = newRequest(at, false, 0, 10);
    if (session->Evaluate(item.Name, item.Path, id)) return true;
    requests.erase(id);
    return false;
}

bool TWatchTreeManager::requestPage(TRow* row, std::int32_t page) {
    if (!sessionActive() || row->Kind == rkPaging) return false;
    const TWatchItem item = itemOf(row);
    const std::int32_t size = PageSize();
    // Set before anything is sent, so that the layout following in Expand and GoToPage uses the
    // size asked for. Page is left alone here: the caller or the reply sets it.
    row->PageSize = size;
    if (row->Kind == rkRoot) {
        const auto tree = trees.find(item.Name);
        if (tree != trees.end() && tryPending(row, item.Name, tree->second, true, page, size)) return true;
    }
    if (!item.Path.is_array() || item.Path.empty()) return false;
    const std::int32_t id = newRequest(indexOf(row), true, page, size);
    if (session->RequestPage(item.Name, item.Path, page, size, id)) return true;
    requests.erase(id);
    return false;
}

// ---- replies --------------------------------------------------------------------------------

void TWatchTreeManager::HandleEvaluationResult(const QByteArray& text) {
    if (!text.startsWith('{')) return;
    nlohmann::json body;
    if (!parseObject(text, body)) return;
    const std::int32_t id = requestIdOf(body);
    QString name;
    const nlohmann::json* value = replyMember(body, name);
    if (!value || !value->is_object() || name.isEmpty()) return;
    const QString type = TWatchModel::TextOr(*value, "type", "unknown");
    QString refId;
    const bool hasRef = TWatchModel::TryGetText(*value, "ref_id", refId);
    const auto dims = dimsOf(*value, type);
    const QString shown = TWatchModel::TextOr(*value, "value", "N/A");
    const QString scope = TWatchModel::TextOr(*value, "scope", "unknown");
    const QString refType = TWatchModel::TextOr(*value, "ref_type", "");
    if (id == -1) {
        updateByName(name, shown, type, scope, dims, hasRef, refId, refType);
    } else {
        applyResult(id, name, shown, type, scope, jsonInt(*value, "total_items", 0), dims, hasRef, refId, refType);
    }
}

void TWatchTreeManager::HandleEvaluationError(const QByteArray& text) {
    nlohmann::json body;
    if (!parseObject(text, body)) return;
    const std::int32_t id = requestIdOf(body);
    const auto error = body.find("error");
    // An error without an id can't be assigned to a row and is ignored.
    if (error == body.end() || id == -1) return;
    // A page that could not be read (the collection became a plain value
    // meanwhile) leaves the row as its variable reply set it.
    if (const auto asked = requests.find(id); asked != requests.end() && asked->second.IsPage) {
        requests.erase(asked);
        return;
    }
    QString value, type = "error", scope = "unknown";
    if (error->is_object()) {
        value = TWatchModel::TextOr(*error, "value", "Unknown error");
        type = TWatchModel::TextOr(*error, "type", "error");
        scope = TWatchModel::TextOr(*error, "scope", "unknown");
    } else {
        value = error->is_string() ? QString::fromStdString(error->get<std::string>())
                                   : QString::fromStdString(error->dump());
    }
    // The error travels the same way as a value, with type "error". A dependency that failed
    // thereby counts as resolved, and the watch waiting for it can go on instead of waiting
    // forever.
    applyResult(id, {}, value, type, scope, 0, {}, false, {}, {});
}

// Roots are stored by name, elements by their collection's key and their position in it. A paging
// row has nothing to store.
void TWatchTreeManager::setItem(TRow* row, const TWatchItem& item) {
    if (row->Kind == rkRoot) {
        model.UpdateWatch(item.Name, item.Value, item.TypeName, item.Scope, item.HasValue, item.Dims, item.HasRef,
                          item.RefId, item.RefType);
    } else if (row->Kind == rkElement) {
        model.SetChild(collectionOf(row).Key, row->Position, item);
    }
}

void TWatchTreeManager::applyResult(std::int32_t id, const QString& name, const QString& value, const QString& type,
                                    const QString& scope, std::int64_t total, const std::vector<std::int32_t>& dims,
                                    bool hasRef, const QString& refId, const QString& refType) {
    (void)name;
    TPendingWatch* watch = nullptr;
    std::int32_t dep = -1;
    // Tried before the rows: a dependency's id is registered in requests too, with the watch's own
    // row, so without this step the value of an index would be shown as the value of the whole
    // expression.
    if (pending.FindRequest(id, watch, dep)) {
        requests.erase(id);
        dependencyResolved(watch, dep, value, type);
        return;
    }
    const auto it = requests.find(id);
    if (it == requests.end()) return;  // unknown, or answered already
    // Copied, because the erase on the next line destroys the entry. Erasing it first also means a
    // second reply with the same id finds nothing.
    const TRequest request = it->second;
    requests.erase(it);
    // A reply of an earlier pause, or for a row that is gone.
    if (request.Generation != generation() || !request.Row.isValid()) return;
    TRow* row = rowOf(QModelIndex(request.Row));
    if (!row || row->Kind == rkPaging) return;
    // Starts from the current item so that its name, key and path are kept; just the fields the
    // reply carries are replaced.
    TWatchItem item = itemOf(row);
    item.Value = value;
    item.TypeName = type;
    item.Scope = scope;
    item.HasValue = true;
    item.Expandable = TWatchModel::IsExpandable(type, value);
    item.Dims = dims;
    item.HasRef = hasRef;
    item.RefId = refId;
    item.RefType = refType;
    setItem(row, item);
    if (item.Expandable) {
        // Children that are already held stay untouched when the total is the same, so a new value
        // for an open list does not disturb its elements.
        if (!model.HasChildren(item.Key) || model.ChildTotal(item.Key) != total) model.EnsureChildren(item.Key, total);
    } else {
        row->Expanded = false;
        // The rows go before the model's children, because they look their contents up there.
        clearChildren(row);
        model.RemoveChildren(item.Key);
    }
    // Marks the value as read in this pause; data compares this stamp to choose between the normal
    // and the stale colour.
    readAt[item.Key] = request.Generation;
    const QModelIndex at = indexOf(row);
    emit dataChanged(at, at.siblingAtColumn(kColumns - 1));
    if (row->Expanded) layoutChildren(row);
}

void TWatchTreeManager::updateByName(const QString& name, const QString& value, const QString& type,
                                     const QString& scope, const std::vector<std::int32_t>& dims, bool hasRef,
                                     const QString& refId, const QString& refType) {
    // Rebuild runs because the new value may be expandable or not, unlike the one before, and the
    // open rows have to follow.
    if (model.UpdateWatch(name, value, type, scope, true, dims, hasRef, refId, refType)) {
        readAt[name] = generation();
        Rebuild();
    }
}

// Stores one page of elements and moves the row to the page the reply names. A reply with an id
// must match a request of this pause, as in applyResult; one without an id is taken as read now
// and at the current page size.
void TWatchTreeManager::HandlePage(const QByteArray& text) {
    nlohmann::json body;
    if (!parseObject(text, body)) return;
    const std::int32_t id = requestIdOf(body);
    QString name;
    const nlohmann::json* collection = replyMember(body, name);
    if (!collection || !collection->is_object()) return;
    TRow* row = nullptr;
    std::uint64_t readGeneration = generation();
    std::int32_t askedSize = PageSize();
    if (id != -1) {
        const auto it = requests.find(id);
        if (it == requests.end()) return;
        const TRequest request = it->second;
        requests.erase(it);
        if (request.Generation != generation() || !request.Row.isValid()) return;
        row = rowOf(QModelIndex(request.Row));
        readGeneration = request.Generation;
        askedSize = request.Size;
    } else {
        // Without an id, the first row of that name.
        std::function<TRow*(const std::vector<std::unique_ptr<TRow>>&)> find =
            [&](const std::vector<std::unique_ptr<TRow>>& rows) -> TRow* {
            // Searches depth first: a row, then all that lies beneath it, then its next sibling.
            // Paging rows are skipped because their name is made up.
            for (const auto& r : rows) {
                if (r->Kind != rkPaging && itemOf(r.get()).Name == name) return r.get();
                if (TRow* found = find(r->Children)) return found;
            }
            return nullptr;
        };
        row = find(roots);
    }
    if (!row || row->Kind == rkPaging) return;
    // A failed or incomplete page leaves the row as it is. The contains test must come before the
    // [] access, since on a const json object that operator requires the key to exist.
    if (collection->contains("error") || !collection->contains("items") || !(*collection)["items"].is_array()) return;
    const std::int32_t replySize = std::int32_t(jsonInt(*collection, "page_size", askedSize));
    const std::int32_t page = std::int32_t(std::clamp<std::int64_t>(jsonInt(*collection, "page_index", 0), 0,
                                                                    std::numeric_limits<std::int32_t>::max()));
    // Asked at another size than the row shows now (a change in flight):
    // asked again at the row's size, from the same first element.
    if (askedSize != PageSize()) {
        // Page 3 at size 10 starts at element 30. With the size now 20, 30 / 20 gives page 1,
        // elements 20 to 39, which holds that element. The product is done in 64 bits to avoid
        // overflow.
        if (sessionActive()) requestPage(row, std::int32_t(std::int64_t(page) * askedSize / PageSize()));
        return;
    }
    TWatchItem item = itemOf(row);
    const QString type = TWatchModel::TextOr(*collection, "type", "");
    item.TypeName = type;
    item.Scope = TWatchModel::TextOr(*collection, "scope", "");
    item.Dims = dimsOf(*collection, type);
    item.HasRef = TWatchModel::TryGetText(*collection, "ref_id", item.RefId);
    item.RefType = TWatchModel::TextOr(*collection, "ref_type", "");
    item.HasValue = true;
    item.Expandable = true;
    // UpdateCollection takes no value text, so a root keeps what it displays in the Value column.
    // Elements are written back whole, with the value they had.
    if (row->Kind == rkRoot) {
        model.UpdateCollection(item.Name, item.TypeName, item.Scope, item.Dims, item.HasRef, item.RefId, item.RefType);
    } else {
        setItem(row, item);
    }
    // The total comes first, so that the model has the collection under this key before the items
    // of the page are put into it.
    model.EnsureChildren(item.Key, jsonInt(*collection, "total_items", 0));
    model.ApplyPageItems(item, (*collection)["items"]);
    readAt[item.Key] = readGeneration;
    // Page and size are taken from the reply, so the layout below matches the elements just stored
    // even if another page was asked for.
    row->Page = page;
    row->PageSize = replySize;
    const QModelIndex at = indexOf(row);
    emit dataChanged(at, at.siblingAtColumn(kColumns - 1));
    if (row->Expanded) layoutChildren(row);
}

// ---- pending watches ------------------------------------------------------------------------------

bool TWatchTreeManager::tryPending(TRow* row, const QString& expression, const TSymbolTree& tree, bool isPage,
                                   std::int32_t page, std::int32_t size) {
    if (!tree) return false;
    pending.DropOlderThan(generation());
    // pending holds the watch, and the pointer is valid until it is removed there. The tree is
    // passed along with the node, because AST points into it.
    TPendingWatch* watch = pending.AddWatch(indexOf(row), expression, uWatchExpression::Expression(tree.get()), tree,
                                            isPage, page, size, generation());
    if (uPendingWatches::CollectDependencies(watch->AST, *watch)) {
        resolveWatch(watch);
        return true;
    }
    pending.RemoveWatch(watch);
    return false;
}

void TWatchTreeManager::resolveWatch(TPendingWatch* watch) {
    if (!sessionActive()) return;
    // A dependency that completes at once may complete (and free) the watch.
    for (std::size_t i = 0; pending.Holds(watch) && i < watch->Dependencies.size(); ++i) {
        TWatchDependency& dep = watch->Dependencies[i];
        // Skips what is answered or already asked, so a dependency is not requested twice.
        if (!dep.Node || dep.Resolved || dep.RequestId != -1) continue;
        auto requestDirectly = [&] {
            const std::int32_t id = newRequest(QModelIndex(watch->Node), false, 0, 10);
            // The id is tied to the dependency before the call, for the same reason as in
            // newRequest. If sending fails, the error text becomes its value and the watch can
            // still finish. This may free the watch, so neither dep nor watch is read afterwards.
            pending.RegisterDependency(watch, std::int32_t(i), id);
            if (!session->Evaluate(dep.Text, uWatchExpression::BuildPathJson(dep.Node), id)) {
                requests.erase(id);
                dependencyResolved(watch, std::int32_t(i), "<Not available in this context>", "error");
            }
        };
        switch (dep.Node->Kind) {
        case ntIdentifier:
            requestDirectly();
            break;
        case ntInfixDotExpr:
        case ntIndexExpr: {
            // A dependency can have dependencies of its own, as b[i] in a[b[i]]. It then gets a
            // sub-watch that shares the row, tree and generation and remembers which slot of the
            // parent it fills. If nothing else is needed the sub-watch is dropped and the value
            // asked for directly.
            TPendingWatch* sub = pending.AddWatch(watch->Node, dep.Text, dep.Node, watch->Tree, false, 0, 10,
                                                  watch->Generation);
            sub->ParentWatch = watch;
            sub->ParentDepIndex = std::int32_t(i);
            if (uPendingWatches::CollectDependencies(dep.Node, *sub)) {
                resolveWatch(sub);
            } else {
                pending.RemoveWatch(sub);
                requestDirectly();
            }
            break;
        }
        case ntInfixExpr: {
            TPendingWatch* sub = pending.AddWatch(watch->Node, dep.Text, dep.Node, watch->Tree, false, 0, 10,
                                                  watch->Generation);
            sub->ParentWatch = watch;
            sub->ParentDepIndex = std::int32_t(i);
            sub->IsInfix = true;
            // For an infix such as i + 1 the operands are what must be known. If
            // CollectInfixOperands returns false, the result is worked out at once without asking
            // the session.
            if (uPendingWatches::CollectInfixOperands(dep.Node, *sub)) {
                resolveWatch(sub);
            } else {
                evaluateResolved(sub);
            }
            break;
        }
        case ntCallExpr:
            dependencyResolved(watch, std::int32_t(i), "<function call not supported>", "error");
            break;
        default:
            dependencyResolved(watch, std::int32_t(i), "<unsupported expression>", "error");
            break;
        }
    }
}

void TWatchTreeManager::dependencyResolved(TPendingWatch* watch, std::int32_t depIndex, const QString& value,
                                           const QString& type) {
    // The watch may have been removed since the request was sent, so the pointer is checked
    // against pending before it is read.
    if (!pending.Holds(watch)) return;
    if (watch->Generation != generation()) {
        pending.RemoveWatch(watch);
        return;
    }
    TWatchDependency& dep = watch->Dependencies[std::size_t(depIndex)];
    // The first answer counts; a later one for the same slot must not start the evaluation a
    // second time.
    if (dep.Resolved) return;
    dep.ValueText = value;
    dep.ValueType = type;
    dep.Resolved = true;
    if (uPendingWatches::AllResolved(*watch)) evaluateResolved(watch);
}

// Runs when all dependencies are known, and takes one of three ways. An infix sub-watch is
// computed here and its result handed to the parent. Another sub-watch asks the VM, with the reply
// going to the parent's slot. A watch without a parent sends the final request for its row. In
// each case the watch is then removed.
void TWatchTreeManager::evaluateResolved(TPendingWatch* watch) {
    if (!pending.Holds(watch)) return;
    TPendingWatch* parent = pending.Holds(watch->ParentWatch) ? watch->ParentWatch : nullptr;
    // Copied along with parent, as watch no longer exists when they are used at the end.
    const std::int32_t parentDep = watch->ParentDepIndex;
    bool parentDone = false;
    QString value, type;
    if (watch->IsInfix && parent) {
        if (!uPendingWatches::EvaluateConstant(watch->AST, watch->Dependencies, value, type)) {
            value = "<eval error>";
            type = "error";
        }
        parentDone = true;
    } else if (parent) {
        if (sessionActive()) {
            const nlohmann::json path = uPendingWatches::BuildPendingPath(*watch);
            if (path.empty()) {
                value = "<path error>";
                type = "error";
                parentDone = true;
            } else {
                const std::int32_t id = newRequest(QModelIndex(watch->Node), false, 0, 10);
                // The reply is registered for the parent and not for this watch, which is gone by
                // the time it arrives.
                pending.RegisterDependency(parent, parentDep, id);
                if (!session->Evaluate(watch->Expression, path, id)) requests.erase(id);
            }
        }
    } else if (sessionActive()) {
        const nlohmann::json path = uPendingWatches::BuildPendingPath(*watch);
        if (!path.empty() && watch->Node.isValid()) {
            // Not registered with pending, so the reply passes through applyResult or HandlePage
            // like that of any plain request and reaches the row.
            const std::int32_t id = newRequest(QModelIndex(watch->Node), watch->IsPage == 1, watch->Page,
                                               watch->PageSize);
            const bool sent = watch->IsPage == 1
                                  ? session->RequestPage(watch->Expression, path, watch->Page, watch->PageSize, id)
                                  : session->Evaluate(watch->Expression, path, id);
            if (!sent) requests.erase(id);
        }
    }
    pending.RemoveWatch(watch);
    // Comes after the removal, since it may complete the parent and so start this method again one
    // level up, until a watch has to wait or the top is reached.
    if (parentDone && parent) dependencyResolved(parent, parentDep, value, type);
}

// ---- the model's interface ----------------------------------------------------------------------------

TWatchItem TWatchTreeManager::Item(const QModelIndex& index) const { return itemOf(rowOf(index)); }

std::int32_t TWatchTreeManager::RowKind(const QModelIndex& index) const {
    const TRow* row = rowOf(index);
    return row ? row->Kind : -1;
}

// Must agree with rowCount and parent: the same list is used, and a place outside it gives an
// invalid index, so a view asking during a change gets no dangling row.
QModelIndex TWatchTreeManager::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= kColumns || row < 0) return {};
    const TRow* up = rowOf(parent);
    const auto& list = up ? up->Children : roots;
    if (row >= int(list.size())) return {};
    return createIndex(row, column, list[std::size_t(row)].get());
}

QModelIndex TWatchTreeManager::parent(const QModelIndex& child) const {
    const TRow* row = rowOf(child);
    return row ? indexOf(row->Parent) : QModelIndex();
}

int TWatchTreeManager::rowCount(const QModelIndex& parent) const {
    // By Qt's convention children hang below column 0, so the other columns report none.
    if (parent.isValid() && parent.column() != 0) return 0;
    const TRow* row = rowOf(parent);
    return int(row ? row->Children.size() : roots.size());
}

int TWatchTreeManager::columnCount(const QModelIndex&) const { return kColumns; }

// Answers from the value's type and not from the rows present, so a closed list shows its opening
// mark before a single element has been read.
bool TWatchTreeManager::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !roots.empty();
    const TRow* row = rowOf(parent);
    if (!row || row->Kind == rkPaging || parent.column() != 0) return false;
    return itemOf(row).Expandable;
}

// True for a closed row that can be opened. Expand sets Expanded, which makes this false, so a
// view does not ask for the same row repeatedly.
bool TWatchTreeManager::canFetchMore(const QModelIndex& parent) const {
    const TRow* row = rowOf(parent);
    return row && parent.column() == 0 && row->Kind != rkPaging && !row->Expanded && itemOf(row).Expandable;
}

void TWatchTreeManager::fetchMore(const QModelIndex& parent) { Expand(parent); }

// The cyclic text is tested before the type, as such a row still carries the type of its object.
// Both texts are trimmed and lowered first, so "Integer" and "integer" get the same colour; an
// unlisted type gets the default.
QColor TWatchTreeManager::ValueColour(const QString& rawType, const QString& rawValue) {
    const QString type = rawType.trimmed().toLower();
    const QString value = rawValue.trimmed().toLower();
    if (value == kCyclicText) return kCyclic;
    if (type == "string") return QColor(0xCE, 0xD7, 0xB4);
    if (type == "integer") return QColor(0x90, 0xC4, 0xF4);
    if (type == "float") return QColor(0xFF, 0xB3, 0xE6);
    if (type == "boolean") {
        if (value == "true") return QColor(0x98, 0xFB, 0x98);
        if (value == "false") return QColor(0xFF, 0x80, 0x80);
        return QColor(0xC0, 0xC0, 0xC0);
    }
    if (type == "nil") return QColor(0xA0, 0xA0, 0xA0);
    if (type == "iterator") return QColor(0xFF, 0xD0, 0x80);
    if (type == "object") return QColor(0xEE, 0xEE, 0xEE);
    if (type == "list" || type == "map" || type == "array") return QColor(0xFF, 0xCC, 0x99);
    if (type == "instance") return QColor(0x40, 0xFF, 0xFF);
    if (type == "struct") return QColor(0xFF, 0xD0, 0x40);
    if (type == "sprite") return QColor(0x80, 0xFF, 0x80);
    if (type == "scene") return QColor(0xFF, 0xA0, 0xFF);
    if (type == "gridmap") return QColor(0xB0, 0xFF, 0x80);
    if (type == "error") return QColor(0xFF, 0x40, 0x40);
    if (type == "undefined") return QColor(0x90, 0x90, 0x90);
    return kDefault;
}

QVariant TWatchTreeManager::data(const QModelIndex& index, int role) const {
    const TRow* row = rowOf(index);
    if (!row) return {};
    const int column = index.column();
    if (row->Kind == rkPaging) {
        const TRow* owner = row->Parent;
        const std::int32_t size = owner->PageSize > 0 ? owner->PageSize : PageSize();
        const std::int32_t total = totalOf(owner);
        // Until the model has children the total is not known, and one page is shown.
        const std::int32_t pages = model.HasChildren(itemOf(owner).Key) ? pageCount(total, size) : 1;
        switch (role) {
        case Qt::DisplayRole:
            // Pages count from 0 inside and from 1 on display: the last page of 25 items at size
            // 10 reads "Page 3/3" and "Items : 25".
            if (column == 0) return QString("Page %1/%2").arg(owner->Page + 1).arg(pages);
            if (column == 2) return QString("Items : %1").arg(total);
            return QString();
        case Qt::ForegroundRole: return kPaging;
        case Qt::FontRole: {
            QFont font;
            font.setBold(true);
            return font;
        }
        case RowKindRole: return rkPaging;
        case PageRole: return owner->Page;
        case PageCountRole: return pages;
        case TotalRole: return total;
        default: return {};
        }
    }
    const TWatchItem item = itemOf(row);
    // Tells whether the value was read in the current pause. Without a session there is no pause
    // to compare with, so having a value is enough.
    auto fresh = [&] {
        if (!item.HasValue) return false;
        if (!session) return true;
        auto at = readAt.find(item.Key);
        std::uint64_t read = at == readAt.end() ? 0 : at->second;
        if (row->Kind == rkElement) {
            const auto up = readAt.find(collectionOf(row).Key);
            // A page reply stamps the collection and not its elements, so the newer stamp counts.
            // In pause 5, an element last read alone in pause 3 is fresh if its list was read in
            // pause 5, and the other way round.
            if (up != readAt.end()) read = std::max(read, up->second);
        }
        return read == generation();
    };
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            if (row->Kind == rkRoot) return item.Name;
            if (const TWatchItem up = collectionOf(row); !up.Dims.empty()) {
                // The model numbers array elements in one run; with the dimensions known, that
                // number is turned into index text for display.
                return TWatchModel::FormatArrayIndex(item.Index, up.Dims);
            }
            // Elements without a name of their own, such as those of a list, show their number in
            // brackets, as in [4].
            return item.DisplayName.isEmpty() ? QString("[%1]").arg(item.Index) : item.DisplayName;
        case 1: return item.Value;
        case 2: return item.TypeName;
        default: return item.Scope;
        }
    case Qt::ForegroundRole:
        if (!fresh()) return kStale;
        if (column == 1) return ValueColour(item.TypeName, item.Value);
        if (column == 2) return kTypeColumn;
        return kDefault;
    case Qt::FontRole: {
        if (column != 1) return {};
        const bool bold = item.Value == kCyclicText || item.TypeName.trimmed().toLower() == "error";
        if (!bold) return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case RowKindRole: return row->Kind;
    case TotalRole: return model.ChildTotal(item.Key);
    case HasValueRole: return fresh();
    default: return {};
    }
}

QVariant TWatchTreeManager::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The order is that of the columns in data; "Context" heads the column that shows the item's
    // Scope.
    static const char* const names[kColumns] = {"Name", "Value", "Type", "Context"};
    return section >= 0 && section < kColumns ? QString(names[section]) : QVariant();
}
