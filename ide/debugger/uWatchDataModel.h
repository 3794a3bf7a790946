// The watch window's data apart from its tree: the watched expressions (the
// roots) with their last values, and under each collection the elements the
// VM has sent so far, page by page.
//
// An element keeps the path the VM reads it by (its collection's path plus
// its own index, key or member, as the page reply gave it), so that asking
// for it again never goes through its shown name. Element lists are kept
// under a key of the collection's own (a root's name; an element's is its
// collection's key and its index), so that a root watch a[0] and the element
// a[0] of a never share one. Only the elements received are stored, by
// index: a collection of millions holds one page.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

struct TWatchItem {
    QString Name;          // root: the expression; element: its full expression text
    QString Value;         // "..." for a new root, "Loading..." for an element not yet read
    QString TypeName;
    QString Scope;
    bool HasValue = false;
    bool Expandable = false;
    QString ParentName;    // element: its collection's Name
    std::int32_t Index = -1;
    QString DisplayName;   // element: "[3]", the member, the key
    std::vector<std::int32_t> Dims;
    bool HasRef = false;
    QString RefId;
    QString RefType;
    // The VM's path to the value ([] when it cannot be asked for).
    nlohmann::json Path = nlohmann::json::array();
    // The key of its own element list.
    QString Key;
};

// The key of the element list of a collection's element.
QString WatchChildKey(const QString& collectionKey, std::int32_t index);

class TWatchModel {
public:
    std::int32_t Count() const { return std::int32_t(items.size()); }
    bool GetItem(std::int32_t index, TWatchItem& out) const;
    std::int32_t IndexOf(const QString& name) const;
    bool FindWatch(const QString& name, TWatchItem& out) const;
    // The root itself, or null.
    TWatchItem* Root(const QString& name);

    // False when a root of that name exists.
    bool AddWatch(const QString& name, nlohmann::json path);
    bool DeleteWatch(std::int32_t index);
    // Drops the element list under the key, and those of its elements.
    void RemoveChildren(const QString& key);
    bool UpdateWatch(const QString& name, const QString& value, const QString& type, const QString& scope,
                     bool hasValue, const std::vector<std::int32_t>& dims, bool hasRef, const QString& refId,
                     const QString& refType);
    void UpdateCollection(const QString& name, const QString& type, const QString& scope,
                          const std::vector<std::int32_t>& dims, bool hasRef, const QString& refId,
                          const QString& refType);
    // Registers the element list under the key with its total (clamped to
    // 32 bits); no element is made before it arrives.
    void EnsureChildren(const QString& key, std::int64_t total);
    // Fills the elements that a page reply's items name, under the key of
    // the collection given.
    void ApplyPageItems(const TWatchItem& collection, const nlohmann::json& items);
    // Replaces a stored element (an element's own value reply).
    void SetChild(const QString& key, std::int32_t index, const TWatchItem& item);
    void ClearValues();

    bool HasChildren(const QString& key) const { return children.count(key) != 0; }
    std::int32_t ChildTotal(const QString& key) const;
    // The element at the index: the one received, else a "Loading..." placeholder.
    TWatchItem Child(const TWatchItem& collection, std::int32_t index) const;
    bool HasChild(const QString& key, std::int32_t index) const;
    // How many elements of the collection are stored.
    std::size_t StoredChildren(const QString& key) const;

    static bool IsExpandable(const QString& type, const QString& value);
    static QString FormatArrayIndex(std::int32_t index, const std::vector<std::int32_t>& dims);
    // The member's text when it is a number or a text.
    static bool TryGetText(const nlohmann::json& object, const char* member, QString& out);
    // The same, or fallback.
    static QString TextOr(const nlohmann::json& object, const char* member, const QString& fallback);

private:
    struct TElements {
        std::int32_t Total = 0;
        std::map<std::int32_t, TWatchItem> Items;
    };
    const TWatchItem* findRoot(const QString& name) const;
    static TWatchItem placeholder(const TWatchItem& collection, std::int32_t index);

    std::vector<TWatchItem> items;
    std::map<QString, TElements> children;
};
