/*
 * Keeps the visited places in one vector with a cursor, index, which Back and Forward move and
 * Push resets to the newest entry; index is -1 exactly while the vector is empty.
 */
#include "editor/uNavigationHistory.h"

bool TNavigationHistory::Push(const TNavEntry& entry) {
    if (index >= 0 && entries[std::size_t(index)].NodeId == entry.NodeId && entries[std::size_t(index)].Line == entry.Line)
        return false;
    entries.resize(std::size_t(index + 1));
    entries.push_back(entry);
    index = int(entries.size()) - 1;
    if (int(entries.size()) > MaxEntries) {
        entries.erase(entries.begin());
        index = index > 0 ? index - 1 : 0;
    }
    return true;
}

const TNavEntry* TNavigationHistory::Back() {
    if (!CanGoBack()) return nullptr;
    // The pointer looks into entries, so a later Push or Clear can leave it dangling.
    return &entries[std::size_t(--index)];
}

const TNavEntry* TNavigationHistory::Forward() {
    if (!CanGoForward()) return nullptr;
    return &entries[std::size_t(++index)];
}

void TNavigationHistory::Clear() {
    entries.clear();
    index = -1;
}
