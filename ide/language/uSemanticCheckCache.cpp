/*
 * Keeps one sorted node list per tree, keyed by the root's address and checked against its id, so
 * that a new tree at a reused address is walked again.
 */
#include "language/uSemanticCheckCache.h"

#include "language/uImportCache.h"

#include <unordered_set>

const TFileNodes& TSemanticCheckCache::NodesOf(const TSymbolNode* tree) {
    static const TFileNodes none;
    if (!tree) return none;
    auto [it, fresh] = Nodes_.try_emplace(tree);
    if (!fresh && it->second.first == tree->Id) return it->second.second;
    it->second.first = tree->Id;
    TFileNodes& nodes = it->second.second;
    nodes = {};
    tree->ForEachNode([&nodes](const TSymbolNode* n) {
        if (n->Kind >= 0 && n->Kind < kNodeTypeCount) nodes.ByKind[n->Kind].push_back(n);
        if (IsDeclarationKind(n->Kind)) nodes.Declarations.push_back(n);
    });
    return nodes;
}

void TSemanticCheckCache::KeepOnly(const std::vector<TSourceFile*>& files) {
    std::unordered_set<const TSymbolNode*> live;
    for (const TSourceFile* f : files)
        if (f->Tree) live.insert(f->Tree);
    for (auto it = Nodes_.begin(); it != Nodes_.end();) {
        auto found = live.find(it->first);
        // Compares the key only as an address, since a tree no longer listed may already be
        // destroyed; the id is read from the live one. References from NodesOf end here for erased
        // trees.
        it = found == live.end() || it->second.first != (*found)->Id ? Nodes_.erase(it) : std::next(it);
    }
}
