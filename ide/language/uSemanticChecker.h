// The IDE's semantic checker: over the parsed trees of the project's files
// together, it reports to the error manager (stage dsSemantic) what KivoCompiler
// or KivoVM would stop on: undefined names and calls, unknown members, wrong
// argument counts, bad super calls, missing and circular imports, duplicate
// declarations and inheritance cycles. One tracker serves one pass.
#pragma once

#include "language/ErrorManagerCode.h"
#include "language/uImportCache.h"
#include "language/uKIVONativeTypesInfo.h"
#include "language/uModuleInfoManager.h"
#include "language/uRuntimeNames.h"
#include "language/uSemanticCheckCache.h"
#include "language/uTypeInferenceTable.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>


class TErrorTracker {
public:
    explicit TErrorTracker(TErrorManager& errors);
    TErrorTracker(const TErrorTracker&) = delete;
    TErrorTracker& operator=(const TErrorTracker&) = delete;

    // The project's main file among the files checked, or none.
    const TSourceFile* MainFile = nullptr;
    // The project's type facts, or none.
    const TTypeInferenceTable* TypeTable = nullptr;
    // A file outside the project at a path (canonical, '/'), parsed; none when there is no such file.
    std::function<TSourceFile*(const std::string& path)> ExternalFile;
    // The project's build target ("windows" or a board); empty for none.
    std::string BuildTarget;
    // What the last pass left, kept from pass to pass by the caller; none:
    // the tracker keeps its own for the pass.
    TSemanticCheckCache* Cache = nullptr;

    // Checks every non-external file of the list; files imported from outside
    // the project are appended to it.
    void CheckFiles(std::vector<TSourceFile*>& files);

    // Lookups, for the checks and the tools.
    TSymbolNode* FindClassDecl(const std::string& name, const TSourceFile* file);
    TSymbolNode* FindEnumDecl(const std::string& name, const TSourceFile* file);
    TSymbolNode* FindStructDecl(const std::string& name, const TSourceFile* file);
    TSymbolNode* FindDeclInImports(const std::string& name, const TSourceFile* file);
    // The documented module a dotted name denotes ("Display.draw" lists Draw's members).
    TSymbolNode* FindModuleNode(const std::string& name) const;
    bool ResolveTypeOfName(const std::string& name, const TSymbolNode* node, const TSourceFile* file,
                           std::string& typeName, TInferredTypeKind& kind, TSymbolNode*& decl);
    bool ResolveNameToType(const std::string& name, const TSymbolNode* node, const TSourceFile* file,
                           std::string& typeName, TInferredTypeKind& kind, TSymbolNode*& decl);
    bool FindMember(TSymbolNode* decl, TInferredTypeKind kind, const TSourceFile* file, const std::string& member,
                    TSymbolNode*& found, TNodeType& foundKind, std::int32_t arity = -1);
    static std::string ParentClassName(const TSymbolNode* cls);

private:
    using NameCache = std::unordered_map<std::string, TSymbolNode*>;
    const std::vector<const TSourceFile*>& Visible(const TSourceFile* file) const;
    const std::unordered_map<std::string, TSymbolNode*>& RootIndex(const TSourceFile* file);
    TSymbolNode* FindCached(std::unordered_map<const TSourceFile*, NameCache>& cache, bool classes,
                            const std::string& name, const TSourceFile* file);

    void Report(const TSourceFile* file, TErrorType type, std::int32_t line, std::int32_t column, std::int32_t endLine,
                std::int32_t endColumn, const std::string& message);
    void ReportAtNode(const TSourceFile* file, const TSymbolNode* node, const std::string& message,
                      TErrorType type = etSyntaxError);
    void ReportAtToken(const TSourceFile* file, const TSymbolNode* node, const std::string& message,
                       TErrorType type = etSyntaxError);
    void ReportUndefined(const TSymbolNode* node, const std::string& kindText, const TSourceFile* file);

    void ResolveExternalImports(std::vector<TSourceFile*>& files);
    void CheckModuleUses(const TSourceFile* file);
    void CheckImportsExist(const TSourceFile* file);
    void CheckIdentifiers(const TSourceFile* file);
    bool IsDefined(const TSymbolNode* node, const TSourceFile* file);
    static bool EntryIsOfDeclInForce(const TTypeInferenceEntry& e, const TSymbolNode* node, const std::string& name);
    bool DeclaredByProgram(const TSymbolNode* node, const std::string& name, const TSourceFile* file);
    bool IsModulePath(const TSymbolNode* expr, const TSourceFile* file, std::string& path);
    void CheckMemberAccess(const TSourceFile* file);
    void CheckIndexIdentifiers(const TSourceFile* file);
    void CheckDuplicates(const TSourceFile* file);
    void CheckCalls(const TSourceFile* file);
    bool CheckMemberCall(const TSymbolNode* call, const TSourceFile* file);
    void CheckSuperCalls(const TSourceFile* file);
    void CheckInheritance(const TSourceFile* file);
    void CheckBoardInputMap(const TSourceFile* file);
    bool SubclassHasMember(TSymbolNode* cls, const TSourceFile* file, const std::string& member);
    bool ClassChainHasMethod(TSymbolNode* cls, const TSourceFile* file, const std::string& name, std::int32_t arity,
                             bool includeSelf);

    TErrorManager& Errors_;
    TModuleInfoManager ModuleInfo_;
    TNativeTypeInfoManager NativeTypes_;
    std::vector<TSourceFile*> Files_;
    TImportCache ImportCache_;
    std::unordered_map<const TSourceFile*, NameCache> ClassCache_;
    mutable std::unordered_map<const TSourceFile*, std::vector<const TSourceFile*>> VisibleCache_;
    // A file's nodes of each kind, in the order of a walk of its tree: one
    // walk serves every check, and every pass while the tree is kept.
    TSemanticCheckCache OwnCache_;
    TSemanticCheckCache& PassCache() { return Cache ? *Cache : OwnCache_; }
    const std::vector<const TSymbolNode*>& NodesOf(const TSourceFile* file, TNodeType kind);
    // Everything the pass's findings depend on but the files' trees and type facts.
    std::string PassInputs() const;
    bool FindingsStillHold(const TFileFindings& last, const std::vector<TTreeKey>& trees) const;
    // The findings of the file being checked, as they are made.
    TFileFindings* Recording_ = nullptr;
    std::unordered_map<const TSourceFile*, NameCache> EnumCache_;
    std::unordered_map<const TSourceFile*, std::unordered_map<std::string, TSymbolNode*>> RootIndex_;
    // Each file's top-level declaration keys, for the duplicates of its importers.
    std::unordered_map<const TSourceFile*, std::unordered_set<std::string>> TopLevelKeys_;
    // Member names the pass's files assign (a.name = ...), and whether any
    // sets properties by name: such fields exist only when the program runs.
    std::unordered_set<std::string> AssignedMembers_;
    bool AnyPropertySet_ = false;
};

// The greatest token end column of the node and everything under it (0 for none).
std::int32_t MaxEndColumn(const TSymbolNode* node);
