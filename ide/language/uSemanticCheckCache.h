// What one semantic pass leaves for the next: each tree's nodes by kind, and
// each file's findings together with what they were drawn from (the trees the
// file sees, the type facts of the names its check looked up, the pass's
// project-wide inputs). A file whose inputs are all unchanged is given its
// findings again without being checked. A tree counts as unchanged while it
// is the same object with the same root id; trees are not edited in place.
#pragma once

#include "language/ErrorManagerCode.h"
#include "language/SymbolTree.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct TSourceFile;

struct TTreeKey {
    const TSymbolNode* Tree = nullptr;
    std::int32_t RootId = -1;
    bool operator==(const TTreeKey&) const = default;
};
inline TTreeKey KeyOfTree(const TSymbolNode* tree) { return {tree, tree ? tree->Id : -1}; }

// A tree's nodes of each kind, and its declarations of every kind, in the
// order of a pre-order walk (node, children, Left, Right).
struct TFileNodes {
    std::array<std::vector<const TSymbolNode*>, kNodeTypeCount> ByKind;
    std::vector<const TSymbolNode*> Declarations;
};

// One report of a file's check, as it went to the error manager.
struct TReportCall {
    std::int32_t FileId = -1;
    std::string FileName;
    TErrorType Type = etSyntaxError;
    std::int32_t Line = 0, Column = 0, EndLine = 0, EndColumn = 0;
    std::string Message;
};

struct TFileFindings {
    // The file's own tree, then those of the files it reaches, in the pass's order.
    std::vector<TTreeKey> Trees;
    // The names looked up in the type table, each with the version of its facts.
    std::vector<std::pair<std::string, std::uint64_t>> TypeNames;
    std::vector<TReportCall> Reports;
};

class TSemanticCheckCache {
public:
    // The nodes of a live tree, walked once while the tree is kept.
    const TFileNodes& NodesOf(const TSymbolNode* tree);
    // Forgets the nodes of every tree but these.
    void KeepOnly(const std::vector<TSourceFile*>& files);

    // The last pass's project-wide inputs, and its findings by file position.
    std::string Inputs;
    std::vector<TFileFindings> Files;

private:
    std::unordered_map<const TSymbolNode*, std::pair<std::int32_t, TFileNodes>> Nodes_;
};
