// The documentation of the VM's native modules and of the global built-in
// functions, as a TSymbolNode tree built in code: modules under the root, their
// functions, constants, properties and sub-modules under them, in the order the
// VM registers them. Completion, hover, signature help, the type inference, the
// semantic checker and the AI tool server read it; each makes its own instance.
#pragma once

#include "language/SymbolTree.h"

#include <memory>
#include <string>

class TModuleInfoManager {
public:
    // Descriptions are shortened to 72 characters unless full ones are asked
    // for (the AI tool server's instance).
    explicit TModuleInfoManager(bool fullDescriptions = false);
    ~TModuleInfoManager();
    TModuleInfoManager(const TModuleInfoManager&) = delete;
    TModuleInfoManager& operator=(const TModuleInfoManager&) = delete;

    const TSymbolNode& Root() const { return *Root_; }

    // Depth first from the root, ASCII case ignored: a sub-module can be met
    // before a later top-level module of the same name.
    TSymbolNode* FindModule(const std::string& name) const;
    // "A.b.c": a top-level module, then its sub-modules; functions, constants
    // and properties are never returned. None for an unknown path.
    TSymbolNode* FindByPath(const std::string& path) const;
    // The children of FindByPath(path), not owned; empty when unknown.
    TSymbolList GetMembers(const std::string& path) const;
    // Every child of the root, "_NativeStd" included.
    TSymbolList GetModules() const;
    // A top-level module of exactly this name (case-sensitive).
    bool IsModule(const std::string& name) const;
    // A function's declared return type, trimmed; empty for none.
    static std::string GetReturnTypeName(const TSymbolNode* node);
    // A global built-in function by name, ASCII case ignored.
    TSymbolNode* FindNativeStd(const std::string& name) const;

    // Blanks and control characters trimmed at both ends, line breaks and tabs
    // turned into blanks, runs of blanks into one; unless full, cut at a blank
    // to at most 72 characters ending in "...". Counts characters, not bytes.
    static std::string CleanDescription(const std::string& text, bool full);

    // Building, for the catalogue; each returns the new node.
    TSymbolNode* AddModule(const std::string& name, const std::string& description);
    TSymbolNode* AddSubModule(TSymbolNode* parent, const std::string& name, const std::string& description);
    TSymbolNode* AddFunction(TSymbolNode* parent, const std::string& name, const std::string& signature,
                             const std::string& description);
    TSymbolNode* AddFunctionWithReturn(TSymbolNode* parent, const std::string& name, const std::string& signature,
                                       const std::string& description, const std::string& returnType);
    TSymbolNode* AddConstant(TSymbolNode* parent, const std::string& name, const std::string& description);
    TSymbolNode* AddProperty(TSymbolNode* parent, const std::string& name, const std::string& description);

private:
    bool Full_;
    std::unique_ptr<TSymbolNode> Root_;
};
