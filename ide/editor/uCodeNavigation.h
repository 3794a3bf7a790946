// Go to definition: the dotted expression under an editor position and the
// declaration it names, in the edited file's syntax tree, in the other parsed
// files of the project, through classes and their ancestors, enumerations,
// structs, this, super and variables of an inferred type. The navigator keeps
// no state between calls; the nodes it returns belong to a syntax tree or to
// one of its documentation trees.
//
// Lines and columns are 1-based, columns counting bytes of the line.
#pragma once

#include "language/SymbolTree.h"
#include "language/uKIVONativeTypesInfo.h"
#include "language/uModuleInfoManager.h"
#include "language/uTypeInferenceTable.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TProjectNode;

// What the code intelligence reads of an editor.
class ICodeText {
public:
    virtual ~ICodeText() = default;
    virtual int LineCount() const = 0;
    // The line's bytes without its break; empty outside the text.
    virtual std::string LineText(int line) const = 0;
    // The run of identifier bytes (ASCII letters, digits, _) around a place.
    virtual std::string WordAt(int line, int column) const;
};

// ICodeText over a string, for tools that have no editor.
class TStringCodeText : public ICodeText {
public:
    explicit TStringCodeText(const std::string& text);
    int LineCount() const override { return int(Lines_.size()); }
    std::string LineText(int line) const override;

private:
    std::vector<std::string> Lines_;
};

namespace uCodeIntel {
bool IsIdentifierByte(unsigned char c);
TSymbolNode* TreeOf(const TProjectNode* node);
// The project manager's table; none without a project or a language model.
TTypeInferenceTable* TypeTable();
// Every file a node's file imports, directly or not, depth first in order of
// first mention; a file already visited is not walked again.
void CollectImports(const TProjectNode* node, QStringList& imports, QStringList& visited);
// The trees of the files a node's file imports, in that order (files without a tree left out).
std::vector<std::pair<TProjectNode*, TSymbolNode*>> ImportedTrees(const TProjectNode* node);
// The class (enumeration) named so ignoring case in a tree.
TSymbolNode* FindClassIn(const TSymbolNode* tree, const std::string& name);
TSymbolNode* FindEnumIn(const TSymbolNode* tree, const std::string& name);
// The first this.field = value of a class whose field is named so ignoring case.
TSymbolNode* FindFieldAssignment(const TSymbolNode* cls, const std::string& field);
TSymbolNode* FirstMethodNamed(const TSymbolNode* cls, const std::string& name);
// A class's parent as its first identifier child names it; empty for none.
std::string ParentClassName(const TSymbolNode* cls);
// The entry of a name seen from a place of a file; false when none is valid.
bool FindTypeEntry(const std::string& name, const TSymbolNode* tree, int line, int column, std::int32_t fileId,
                   TTypeInferenceEntry& out);
// The dotted name cut at its dots, empty parts dropped.
std::vector<std::string> SplitDottedName(const std::string& expression);
}  // namespace uCodeIntel

// The project's parsed code nodes as one request sees them: the parsed-node
// list is refreshed once, the first time a step needs the other files, and
// every later step searches that same set, so no tree held by the request is
// freed or re-parsed under it.
class TParsedSnapshot {
public:
    explicit TParsedSnapshot(TProjectNode* edited) : Edited_(edited) {}
    // Every parsed node and its tree, the edited one included.
    const std::vector<std::pair<TProjectNode*, TSymbolNode*>>& Nodes();
    // The node whose tree is root, or none.
    TProjectNode* OwnerOf(const TSymbolNode* root);

private:
    TProjectNode* Edited_;
    bool Taken_ = false;
    std::vector<std::pair<TProjectNode*, TSymbolNode*>> Nodes_;
};

class TCodeNavigator {
public:
    TCodeNavigator();
    ~TCodeNavigator();
    TCodeNavigator(const TCodeNavigator&) = delete;
    TCodeNavigator& operator=(const TCodeNavigator&) = delete;

    // The dotted expression ending with the identifier at (x, y), or empty.
    std::string GetExpressionAt(const ICodeText* text, int x, int y) const;
    // The same, continued to the right across further dots.
    std::string GetFullExpressionAt(const ICodeText* text, int x, int y) const;
    // The declaration named at (x, y) of the edited node's file; target gets
    // the project node whose tree holds it (the edited node for a
    // documentation node). None when nothing is found.
    TSymbolNode* FindDefinition(const ICodeText* text, int x, int y, TProjectNode* edited, TProjectNode*& target);

    TModuleInfoManager& ModuleDocs() { return *ModuleDocs_; }
    TNativeTypeInfoManager& NativeTypes() { return *NativeTypes_; }

private:
    struct TRequest;
    std::string expressionAt(const ICodeText* text, int x, int y, bool full) const;
    TSymbolNode* findDeclarationAt(const TSymbolNode* tree, const std::string& name, int line, int column) const;
    TSymbolNode* findTopLevelSymbol(const TSymbolNode* tree, const std::string& name) const;
    TSymbolNode* resolveDottedPath(TRequest& r, const TSymbolNode* tree, const std::vector<std::string>& parts,
                                   int line, int column, TProjectNode* node);
    TSymbolNode* findClassByName(TRequest& r, const std::string& name, const TSymbolNode* tree, TProjectNode* node);
    TSymbolNode* findStructByName(TRequest& r, const std::string& name, const TSymbolNode* tree, TProjectNode* node);
    TSymbolNode* findMethodInClassChain(TRequest& r, const std::string& name, TSymbolNode* cls,
                                        const TSymbolNode* tree, TProjectNode* node);
    TSymbolNode* findFieldInClassChain(TRequest& r, const std::string& name, TSymbolNode* cls,
                                       const TSymbolNode* tree, TProjectNode* node);
    TSymbolNode* findModuleByName(const std::string& name) const;
    TSymbolNode* resolveMemberOfType(TRequest& r, const std::string& name, const TTypeInferenceEntry& entry,
                                     const TSymbolNode* tree, TProjectNode* node);
    std::string findConstructedClassName(const TSymbolNode* tree, const TSymbolNode* declaration,
                                         const std::string& name, int line, int column) const;
    TSymbolNode* findAssignmentOfEntry(const TSymbolNode* tree, TSymbolNode* fallback,
                                       const TTypeInferenceEntry& entry) const;

    std::unique_ptr<TModuleInfoManager> ModuleDocs_;
    std::unique_ptr<TNativeTypeInfoManager> NativeTypes_;
};
