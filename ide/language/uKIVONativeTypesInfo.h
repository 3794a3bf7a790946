// The built-in methods of the language's value types (Integer, String, List,
// ...): names, parameter lists and one-line descriptions, as a TSymbolNode
// tree. Each user makes its own instance.
#pragma once

#include "language/SymbolTree.h"
#include "language/uTypeInferenceTable.h"

#include <memory>
#include <string>

// The argument counts a parameter list such as "(substr, [startIndex])"
// allows; false when the text is no parameter list.
bool SignatureArgRange(const std::string& signature, int& minimum, int& maximum);

// The native type documenting the values of an inferred kind: "Integer" to
// "File" for the value kinds, empty for booleans (no type documents them),
// user types, modules and the unknown kind.
std::string NativeTypeNameOfKind(TInferredTypeKind kind);

class TNativeTypeInfoManager {
public:
    TNativeTypeInfoManager();

    const TSymbolNode& Root() const { return *Root_; }
    // Names compare ignoring ASCII case.
    TSymbolNode* FindType(const std::string& typeName) const;
    bool HasType(const std::string& typeName) const { return FindType(typeName) != nullptr; }
    TSymbolNode* FindMethod(const std::string& typeName, const std::string& methodName) const;
    TSymbolNode* FindMethodForArgCount(const std::string& typeName, const std::string& methodName, int count) const;
    TSymbolList GetMethods(const std::string& typeName) const;

private:
    std::unique_ptr<TSymbolNode> Root_;
};
