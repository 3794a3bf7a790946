// One code tab's completion, without the window: what the text before the
// caret asks for, which files the tab's file sees through its imports, and
// the sorted proposals from the program's symbols, the native modules and the
// language's vocabulary. Lines are 1-based; columns count bytes, as the
// lexer's tokens do.
#pragma once

#include "editor/KIVOCompletionList.h"
#include "editor/uCodeCompletionCore.h"
#include "language/SymbolTree.h"
#include "language/uKIVONativeTypesInfo.h"
#include "language/uModuleInfoManager.h"
#include "language/uTypeInferenceTable.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TProjectNode;
class TProjectManager;

// A project file's name as imports spell it: relative to the project with
// "/" separators, cut after the first "Code/".
QString ImportNameOf(const TProjectNode* node);

class TImportManager {
public:
    // For each file, every path it imports, directly or through other files,
    // each once, depth first; cycles end at a file already visited.
    void RefreshImports(const std::vector<TProjectNode*>& nodes);
    const QStringList* GetImports(const QString& fileName) const;
    void ClearImports() { Map_.clear(); }

private:
    std::map<QString, QStringList> Map_;
};

class TContextResolver {
public:
    std::vector<std::string> Parts;
    bool HasDot = false;
    bool EndsWithDot = false;
    TSymbolNode* ScopeNode = nullptr;

    // lineText: the caret line's bytes; column: the caret's byte column.
    void Resolve(const std::string& lineText, std::int32_t column, std::int32_t line, const TSymbolNode* root);
    std::string QualifierPath() const;
};

struct TResolvedTypeInfo {
    bool Found = false;
    std::string TypeName;
    TInferredTypeKind Kind = itkUnknown;
    TSymbolNode* Node = nullptr;
};

class TCodeCompletionManager {
public:
    // fullDescriptions: the module documentation keeps its descriptions whole.
    TCodeCompletionManager(std::int32_t nodeId, QString fileName, bool fullDescriptions = false);
    ~TCodeCompletionManager();
    TCodeCompletionManager(const TCodeCompletionManager&) = delete;
    TCodeCompletionManager& operator=(const TCodeCompletionManager&) = delete;

    // The project's view from the active file: it first, then the other
    // parsed code files; the import map rebuilt over them. Nothing changes
    // while the active file has no tree.
    void AttachProject(TProjectNode* active, TProjectManager* project);
    // The proposals at the caret. Without a tree only what needs none is
    // offered: the modules and the vocabulary, or a typed module's members.
    void BuildList(const TSymbolNode* root, const std::string& lineText, std::int32_t caretLine,
                   std::int32_t caretColumn);
    // Sorts the proposals and puts those holding the list's typed text into it;
    // the no-match row when none does.
    void FillView(TKIVOCompletionList& view);

    std::int32_t NodeId;
    QString FileName;
    TCompletionItems Items;
    const TSymbolNode* SyntaxRoot = nullptr;
    TModuleInfoManager ModuleInfo;
    TNativeTypeInfoManager NativeTypes;
    std::vector<TProjectNode*> ProjectFiles;
    TImportManager ImportMap;
    TContextResolver Resolver;
    std::vector<std::unique_ptr<TSymbolNode>> OwnedNodes;

    // Member resolution.
    TSymbolNode* FindClass(const std::string& name) const;
    TSymbolNode* FindStruct(const std::string& name) const;
    TSymbolNode* FindEnum(const std::string& name) const;
    TResolvedTypeInfo TypeOfIdentifier(const std::string& name, const std::string& scopePath, std::int32_t line,
                                       std::int32_t column) const;
    TResolvedTypeInfo MemberType(const TSymbolNode* owner, const std::string& member) const;
    void CollectEnumMembers(const TSymbolNode* node, TSymbolList& list) const;
    void CollectClassMethods(const TSymbolNode* node, TSymbolList& list) const;
    void CollectClassFields(const TSymbolNode* node, TSymbolList& list);
    void CollectInstanceMembers(const TSymbolNode* node, TSymbolList& list);
    void CollectStructMembers(const TSymbolNode* node, TSymbolList& list);
    void AddModuleMembers(const TSymbolNode* node, TSymbolList& list) const;
    void AddNativeTypeMethods(const TSymbolNode* node, TSymbolList& list) const;

private:
    TSymbolNode* FindTopLevel(const std::string& name, TNodeType kind) const;
    TSymbolNode* NodeOfType(const std::string& typeName, TInferredTypeKind kind, bool replaceEmptyModule) const;
    TSymbolNode* OwnNode(const std::string& name, const TSymbolNode* parent, const TToken* token);
    void AddContextItems();
    void AddScopeItems(TProjectNode* active);
    TSymbolNode* ResolveChain(TSymbolNode* start);
    void CollectFromNode(TSymbolNode* node, TSymbolList& list);
    void AddImportedItems(const QStringList& importPaths);
    void AddSymbolItems(const TSymbolList& list);
    void AddModuleItems();
    std::int32_t ClosenessBonus(const TSymbolNode* node) const;

    const TTypeInferenceTable* TypeTable() const;
    TProjectManager* Project_ = nullptr;
    std::int32_t CaretLine_ = 0, CaretColumn_ = 0;
};
