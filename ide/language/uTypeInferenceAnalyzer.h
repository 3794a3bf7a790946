// Walks one file's tree and records in the type table what each variable
// holds: from initialisers, assignments, element assignments, foreach loops,
// constructor and module calls, the return statements of user functions, and
// class and struct fields. Every walk keeps its own stack, and nested
// inference of function bodies stops at kMaxNesting levels (the type is then
// unknown), so neither deep expressions nor long call chains cost native stack.
#pragma once

#include "language/uModuleInfoManager.h"
#include "language/uTypeInferenceTable.h"

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TTypeInferenceAnalyzer : public ITypeInferenceAnalyzer {
public:
    static constexpr int kMaxNesting = 64;

    explicit TTypeInferenceAnalyzer(TTypeInferenceTable& table);

    void AddModuleNames(const QStringList& names) override;
    void AddModuleNames(const std::vector<std::string>& names);
    void SetProjectTypeNames(const QStringList& classes, const QStringList& structs, const QStringList& enums) override;
    void SetProjectTypeNames(const std::vector<std::string>& classes, const std::vector<std::string>& structs,
                             const std::vector<std::string>& enums);
    void AnalyzeFile(ISyntaxRoot* root, const QString& fileName, std::int32_t fileId) override;
    void AnalyzeFile(TSymbolNode* root, const std::string& fileName, std::int32_t fileId);

    // What an expression holds, as far as it can be told.
    bool InferExprType(const TSymbolNode* node, std::string& typeName, TInferredTypeKind& kind, bool& isInstance);

private:
    struct Inferred {
        std::string TypeName;
        TInferredTypeKind Kind = itkUnknown;
        bool IsInstance = false;
    };
    void Walk(TSymbolNode* start, const std::string& scope, TSymbolNode* owner, bool body);
    void InferVarDecl(TSymbolNode* decl, const std::string& scope, const TSymbolNode* owner);
    void InferAssignment(TSymbolNode* assign, const std::string& scope, const TSymbolNode* owner);
    void InferForeach(TSymbolNode* loop, const std::string& scope, const TSymbolNode* owner);
    void InferElementType(const TSymbolNode* literal, TTypeInferenceEntry& entry);
    bool InferCallType(const TSymbolNode* call, Inferred& out);
    bool InferDotType(const TSymbolNode* dot, Inferred& out);
    bool InferFunctionCallType(const TSymbolNode* call, Inferred& out);
    bool InferModuleCallType(const TSymbolNode* module, const std::string& function, Inferred& out);
    TSymbolNode* FindFunction(const TSymbolNode* call) const;
    // found: the body's return statements when the caller has them.
    void InferFunctionReturn(const TSymbolNode* fn, const std::string& scope,
                             const std::vector<const TSymbolNode*>* found = nullptr);
    void InferFunctionBody(TSymbolNode* fn, const std::string& scope);
    void RecordMemberType(const std::string& key, const Inferred& t, std::set<std::string>& conflicts);
    void InferClassFields(TSymbolNode* root);
    void InferStructFields(TSymbolNode* root);
    TInferredTypeKind TypeNameToKind(const std::string& text) const;
    bool InList(const std::set<std::string>& list, TInferredTypeKind kind, const std::string& name) const;
    TTypeInferenceEntry NewEntry(const std::string& name, const Inferred& t, const std::string& scope,
                                 const TSymbolNode* owner, const TToken* at) const;

    TTypeInferenceTable& TypeTable;
    std::string CurrentFileName;
    std::int32_t CurrentFileId = -1;
    std::set<std::string> ModuleNames, ClassNames, StructNames, EnumNames;
    TModuleInfoManager ModuleInfo;
    std::unordered_map<std::string, TFunctionReturnInfo> ReturnTypes;
    std::unordered_set<std::string> ReturnsInProgress, BodiesDone, BodiesInProgress;
    std::set<std::string> StructFieldConflicts;
    int Nesting = 0;
    const TSymbolNode* CurrentRoot = nullptr;
    std::unordered_map<std::string, TSymbolNode*> RootFunctions;
};
