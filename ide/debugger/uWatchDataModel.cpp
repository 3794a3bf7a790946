/*
 * Holds the watched roots in a vector and the received elements in one flat map of lists, found by
 * key. A root is added, UpdateWatch or UpdateCollection fills it from a reply, EnsureChildren
 * registers its list, and ApplyPageItems then stores elements there. Pages and single elements for
 * an unregistered list are dropped. Nested lists are linked by their keys alone, so whatever
 * removes an element or changes what it stands for must also call RemoveChildren.
 */
#include "debugger/uWatchDataModel.h"

#include <limits>

namespace {
std::int32_t clamp32(std::int64_t n) {
    if (n < 0) return 0;
    if (n > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(n);
}
}  // namespace

QString WatchChildKey(const QString& collectionKey, std::int32_t index) {
    // Keys grow by one separator and index per level. The control character keeps element 0 of a
    // apart from a root typed as a[0].
    return collectionKey + QChar(0x1F) + QString::number(index);
}

bool TWatchModel::TryGetText(const nlohmann::json& object, const char* member, QString& out) {
    out.clear();
    if (!object.is_object()) return false;
    const auto it = object.find(member);
    if (it == object.end()) return false;
    if (it->is_string()) {
        out = QString::fromStdString(it->get<std::string>());
        return true;
    }
    if (it->is_number()) {
        // dump gives the number as JSON text, so 1.5 becomes "1.5". Booleans, nulls, arrays and
        // objects count as missing, with out left empty.
        out = QString::fromStdString(it->dump());
        return true;
    }
    return false;
}

QString TWatchModel::TextOr(const nlohmann::json& object, const char* member, const QString& fallback) {
    QString text;
    // An empty string that is present is returned as it is; the fallback is for a missing or
    // unusable member.
    return TryGetText(object, member, text) ? text : fallback;
}

bool TWatchModel::IsExpandable(const QString& type, const QString& value) {
    if (type.contains('[')) return true;
    const QString lower = type.toLower();
    // Matched anywhere in the lowered type name, so a longer name that contains one of these words
    // also counts.
    for (const char* kind : {"array", "list", "map", "instance", "struct", "sprite", "scene", "gridmap"}) {
        if (lower.contains(kind)) return true;
    }
    return value.startsWith('{');
}

QString TWatchModel::FormatArrayIndex(std::int32_t index, const std::vector<std::int32_t>& dims) {
    if (dims.empty()) return QString("[%1]").arg(index);
    std::int64_t product = 1;
    for (std::int32_t d : dims) {
        // A dimension of 0 would divide by zero in the loop below, so it ends here with an error
        // text.
        if (d < 1) return QString("[ErrorEnDim:%1]").arg(index);
        product *= d;
        if (product > std::numeric_limits<std::int32_t>::max()) {
            // Pinned just above the largest 32-bit index: the range check still passes for every
            // index, and the next multiplication still fits in 64 bits.
            product = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
        }
    }
    if (product <= index) return QString("[Idx FueraDeRango:%1]").arg(index);
    std::vector<std::int32_t> digits(dims.size());
    std::int64_t rest = index;
    // Peels off digits from the last dimension, which varies fastest: index 7 with dims {3, 4}
    // gives 7 % 4 = 3, then 7 / 4 = 1, shown as [1][3].
    for (std::size_t k = dims.size(); k-- > 0;) {
        digits[k] = std::int32_t(rest % dims[k]);
        rest /= dims[k];
    }
    QString text;
    for (std::int32_t d : digits) text += QString("[%1]").arg(d);
    return text;
}

const TWatchItem* TWatchModel::findRoot(const QString& name) const {
    for (const TWatchItem& item : items) {
        if (item.Name == name) return &item;
    }
    return nullptr;
}

// The cast is sound because the model is not const here. The pointer goes into the vector, so do
// not keep it across AddWatch or DeleteWatch, which may move the items.
TWatchItem* TWatchModel::Root(const QString& name) { return const_cast<TWatchItem*>(findRoot(name)); }

bool TWatchModel::GetItem(std::int32_t index, TWatchItem& out) const {
    if (index < 0 || index >= Count()) {
        out = TWatchItem{};
        return false;
    }
    out = items[std::size_t(index)];
    return true;
}

std::int32_t TWatchModel::IndexOf(const QString& name) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].Name == name) return std::int32_t(i);
    }
    return -1;
}

// An unknown name becomes index -1, which GetItem turns into false and a default item in out.
bool TWatchModel::FindWatch(const QString& name, TWatchItem& out) const { return GetItem(IndexOf(name), out); }

bool TWatchModel::AddWatch(const QString& name, nlohmann::json path) {
    if (findRoot(name)) return false;
    TWatchItem item;
    item.Name = name;
    item.Value = "...";
    item.TypeName = "...";
    // Anything but an array is stored as [], the mark for a value that cannot be asked for.
    item.Path = path.is_array() ? std::move(path) : nlohmann::json::array();
    // Root names are unique, as checked above, so the name can serve as the key of the root's
    // list.
    item.Key = name;
    items.push_back(std::move(item));
    return true;
}

bool TWatchModel::DeleteWatch(std::int32_t index) {
    if (index < 0 || index >= Count()) return false;
    // Copied before the erase, which destroys or overwrites the item that holds it; it is also the
    // key of the list to drop.
    const QString name = items[std::size_t(index)].Name;
    items.erase(items.begin() + index);
    RemoveChildren(name);
    return true;
}

void TWatchModel::RemoveChildren(const QString& key) {
    auto it = children.find(key);
    if (it == children.end()) return;
    // The nested keys are copied out first because erasing the list destroys the elements that
    // hold them. Recursion ends at elements that have no list of their own.
    std::vector<QString> nested;
    for (const auto& [index, element] : it->second.Items) nested.push_back(element.Key);
    children.erase(it);
    for (const QString& k : nested) RemoveChildren(k);
}

bool TWatchModel::UpdateWatch(const QString& name, const QString& value, const QString& type, const QString& scope,
                              bool hasValue, const std::vector<std::int32_t>& dims, bool hasRef, const QString& refId,
                              const QString& refType) {
    TWatchItem* root = Root(name);
    if (!root) return false;
    root->Value = value;
    root->TypeName = type;
    root->Scope = scope;
    root->HasValue = hasValue;
    // Worked out again on each reply, since a variable can change its type. Element lists already
    // stored under the root are not touched here.
    root->Expandable = IsExpandable(type, value);
    root->Dims = dims;
    root->HasRef = hasRef;
    root->RefId = refId;
    root->RefType = refType;
    return true;
}

void TWatchModel::UpdateCollection(const QString& name, const QString& type, const QString& scope,
                                   const std::vector<std::int32_t>& dims, bool hasRef, const QString& refId,
                                   const QString& refType) {
    TWatchItem* root = Root(name);
    if (!root) return;
    // Value keeps its earlier text, as this reply brings none. The root is marked expandable
    // outright, without asking IsExpandable.
    root->HasValue = true;
    root->Expandable = true;
    root->TypeName = type;
    root->Scope = scope;
    root->Dims = dims;
    root->HasRef = hasRef;
    root->RefId = refId;
    root->RefType = refType;
}

void TWatchModel::EnsureChildren(const QString& key, std::int64_t total) {
    // Creates the list on the first call; later calls change the total and keep the stored
    // elements below it.
    TElements& list = children[key];
    list.Total = clamp32(total);
    // Elements past a shrunk collection are no longer shown.
    for (auto it = list.Items.lower_bound(list.Total); it != list.Items.end();) {
        // Must come before the erase, as the key is read from the element itself. Only deeper
        // lists are removed, and map erasure leaves other entries in place, so list and it stay
        // valid.
        RemoveChildren(it->second.Key);
        it = list.Items.erase(it);
    }
}

std::int32_t TWatchModel::ChildTotal(const QString& key) const {
    const auto it = children.find(key);
    return it == children.end() ? 0 : it->second.Total;
}

std::size_t TWatchModel::StoredChildren(const QString& key) const {
    const auto it = children.find(key);
    return it == children.end() ? 0 : it->second.Items.size();
}

bool TWatchModel::HasChild(const QString& key, std::int32_t index) const {
    const auto it = children.find(key);
    return it != children.end() && it->second.Items.count(index) != 0;
}

// Also the starting point for received elements, so index, parent name and key are formed in one
// place. HasValue stays false and Path stays empty.
TWatchItem TWatchModel::placeholder(const TWatchItem& collection, std::int32_t index) {
    TWatchItem item;
    item.Name = QString("%1[%2]").arg(collection.Name).arg(index);
    item.Value = "Loading...";
    item.TypeName = "Loading...";
    item.ParentName = collection.Name;
    item.Index = index;
    item.DisplayName = QString("[%1]").arg(index);
    item.Key = WatchChildKey(collection.Key, index);
    return item;
}

TWatchItem TWatchModel::Child(const TWatchItem& collection, std::int32_t index) const {
    const auto it = children.find(collection.Key);
    if (it != children.end()) {
        const auto found = it->second.Items.find(index);
        if (found != it->second.Items.end()) return found->second;
    }
    // The placeholder is returned but not stored, so HasChild still says false and the element can
    // still be recognised as not received.
    return placeholder(collection, index);
}

void TWatchModel::SetChild(const QString& key, std::int32_t index, const TWatchItem& item) {
    auto it = children.find(key);
    // A late reply can neither bring back a removed list nor put an element past a total that has
    // since shrunk.
    if (it == children.end() || index < 0 || index >= it->second.Total) return;
    it->second.Items[index] = item;
}

void TWatchModel::ApplyPageItems(const TWatchItem& parent, const nlohmann::json& entries) {
    auto listIt = children.find(parent.Key);
    if (listIt == children.end() || !entries.is_array()) return;
    TElements& list = listIt->second;
    const QString& name = parent.Name;
    // Entries are taken one by one: a malformed or out-of-range one is skipped and the rest of the
    // page still applies.
    for (const nlohmann::json& entry : entries) {
        if (!entry.is_object()) continue;
        const auto indexIt = entry.find("index");
        if (indexIt == entry.end() || !indexIt->is_number_integer()) continue;
        const std::int64_t index = indexIt->get<std::int64_t>();
        // Checked in 64 bits before narrowing; 4294967296 would otherwise turn into element 0.
        if (index < 0 || index >= list.Total) continue;
        TWatchItem item = placeholder(parent, std::int32_t(index));
        item.Value = TextOr(entry, "value", "N/A");
        item.HasValue = true;
        item.HasRef = TryGetText(entry, "ref_id", item.RefId);
        item.RefType = TextOr(entry, "ref_type", "");
        nlohmann::json step;
        // The entry's own members decide its form: "property" is tested first, then "key", and a
        // plain index is what remains. Each branch sets the shown names and the path step
        // together.
        if (entry.contains("property")) {
            const QString property = TextOr(entry, "property", "");
            item.TypeName = TextOr(entry, "type", "unknown");
            item.Name = name + "." + property;
            item.DisplayName = property;
            step = {{"member", property.toStdString()}};
        } else if (entry.contains("key")) {
            const QString key = TextOr(entry, "key", "");
            item.TypeName = TextOr(entry, "value_type", "unknown");
            item.DisplayName = key;
            if (TextOr(entry, "key_type", "") == "integer") {
                item.Name = QString("%1[%2]").arg(name, key);
                bool ok = false;
                const qlonglong n = key.toLongLong(&ok);
                // An integer key goes into the path as a number. One that does not parse as 64
                // bits is kept as text rather than sent as 0.
                step = ok ? nlohmann::json{{"index", n}} : nlohmann::json{{"index", key.toStdString()}};
            } else {
                // Quotes are escaped for the shown expression only; the path step below takes the
                // key unchanged.
                item.Name = QString("%1[\"%2\"]").arg(name, QString(key).replace("\"", "\\\""));
                step = {{"index", key.toStdString()}};
            }
        } else {
            item.TypeName = TextOr(entry, "type", "unknown");
            // Dimensions affect only what is shown: with dims {3, 4}, index 7 appears as [1][3]
            // while its path step remains the flat 7.
            item.DisplayName = !parent.Dims.empty() && parent.TypeName == "array"
                                   ? FormatArrayIndex(std::int32_t(index), parent.Dims)
                                   : QString("[%1]").arg(index);
            item.Name = name + item.DisplayName;
            step = {{"index", index}};
        }
        item.Expandable = IsExpandable(item.TypeName, item.Value);
        // A parent that cannot be asked for passes that on: its elements keep [], since a step on
        // its own would not lead from a root.
        if (parent.Path.is_array() && !parent.Path.empty()) {
            item.Path = parent.Path;
            item.Path.push_back(step);
        }
        // With the same RefId and TypeName the nested lists stay, so reading a page again does not
        // lose what was loaded beneath it.
        auto old = list.Items.find(std::int32_t(index));
        // A different value at the same place: what was open under it is gone.
        if (old != list.Items.end() && (old->second.RefId != item.RefId || old->second.TypeName != item.TypeName)) {
            RemoveChildren(item.Key);
        }
        list.Items[std::int32_t(index)] = std::move(item);
    }
}

void TWatchModel::ClearValues() {
    // Only the flag on the roots is cleared; their last texts and all element lists stay until
    // replaced.
    for (TWatchItem& item : items) item.HasValue = false;
}
