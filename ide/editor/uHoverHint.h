// What the hover hint says about the dotted expression under the mouse: the
// symbol it resolves to (a node of a project syntax tree, of the native-module
// documentation or of the native-type documentation) and the hint's text, its
// kind and owner, signature or overloads, documentation, type and value.
#pragma once

#include "editor/uCodeNavigation.h"
#include "editor/uHintRuns.h"

#include <string>

class THoverHelp {
public:
    THoverHelp();
    ~THoverHelp();
    THoverHelp(const THoverHelp&) = delete;
    THoverHelp& operator=(const THoverHelp&) = delete;

    // The symbol an expression at a place of a node's file names, and the
    // module path it was reached through (empty for none). The navigator is
    // the last resort for dotted names (it may look at every parsed file).
    TSymbolNode* Resolve(const std::string& expression, int x, int y, TProjectNode* node, const ICodeText* text,
                         TCodeNavigator* navigator, std::string& context);
    // The hint's text for a resolved symbol seen from (x, y) of the node's file.
    THintRuns BuildText(const TSymbolNode* symbol, const std::string& context, const TSymbolNode* tree, int x, int y,
                        std::int32_t fileId);

    // A short source-like text of an expression, at most 60 characters.
    static std::string ExpressionPreview(const TSymbolNode* node);
    // The type name of an expression seen from a place; empty when unknown.
    std::string InferExpressionType(const TSymbolNode* node, const TSymbolNode* tree, int line, int column,
                                    std::int32_t fileId) const;

    TModuleInfoManager& ModuleDocs() { return *ModuleDocs_; }

private:
    struct TPlace;
    TSymbolNode* resolveName(const TPlace& p, const std::string& name) const;
    TSymbolNode* resolveTypedMember(const TPlace& p, const std::string& first, const std::string& last) const;
    TSymbolNode* resolveMemberChain(const TPlace& p, const std::vector<std::string>& parts,
                                    std::string& context) const;
    TSymbolNode* classChainMember(const TPlace& p, const std::string& type, const std::string& name) const;
    TSymbolNode* findHoverModule(const std::string& name) const;
    TSymbolNode* resolveModuleMember(const std::string& module, const std::string& member, std::string& path) const;
    TSymbolNode* resolveModuleVariable(const TPlace& p, const std::string& name, const std::string& member,
                                       std::string& path) const;
    TSymbolNode* findHoverClass(const TPlace& p, const std::string& name) const;
    TSymbolNode* findHoverEnum(const TPlace& p, const std::string& name) const;
    std::string inferType(const TSymbolNode* node, const TPlace& p, int depth) const;

    std::unique_ptr<TModuleInfoManager> ModuleDocs_;
    std::unique_ptr<TNativeTypeInfoManager> NativeTypes_;
};
