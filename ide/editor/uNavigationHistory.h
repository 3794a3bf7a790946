// The code editor's back and forward places. An entry names its node by id,
// so a node removed from the project (or a closed project) leaves nothing
// dangling: the window looks the id up when it goes there.
#pragma once

#include <cstdint>
#include <vector>

struct TNavEntry {
    std::int32_t NodeId = -1;
    std::int32_t Column = 1;
    std::int32_t Line = 1;
};

class TNavigationHistory {
public:
    static constexpr int MaxEntries = 100;

    // Drops the entries after the current one and appends the place, unless
    // the current entry is already on that node and line; the oldest goes
    // beyond MaxEntries. True when an entry was added.
    bool Push(const TNavEntry& entry);
    bool CanGoBack() const { return index > 0; }
    bool CanGoForward() const { return index >= 0 && index < int(entries.size()) - 1; }
    // Moves the index and returns the entry there; null when there is none.
    const TNavEntry* Back();
    const TNavEntry* Forward();
    void Clear();

    int Index() const { return index; }
    int Count() const { return int(entries.size()); }
    const TNavEntry& At(int i) const { return entries[std::size_t(i)]; }

    // Set while the window itself moves along the history.
    bool Navigating = false;

private:
    std::vector<TNavEntry> entries;
    int index = -1;
};
