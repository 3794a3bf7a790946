/*
 * Resolves the dotted expression at an editor position to a symbol node and turns such a node into
 * coloured runs. Resolve looks a single name up in the scopes; a dotted one goes by inferred
 * types, then part by part, then through the navigator. What is still unresolved is sought in the
 * module documentation, whose path comes back as context. BuildText takes a node with that context
 * and writes a heading, the description and tags, and an information block of type, value and
 * owner. Both put the position into a TPlace, through which the type table is asked.
 */
#include "editor/uHoverHint.h"

#include "shell/uProjectManager.h"

#include <algorithm>
#include <unordered_map>

using namespace uCodeIntel;

namespace {

constexpr std::uint32_t KindColour = 0xB09D94;
constexpr std::uint32_t NameColour = 0xFFC887;
constexpr std::uint32_t SignatureColour = 0xFFD5AD;
constexpr std::uint32_t DescriptionColour = 0xF7F1ED;
constexpr std::uint32_t TagColour = 0xE8D9CF;
constexpr std::uint32_t InfoColour = 0xC4B4AA;

// Type inference gives up below this depth: a generated expression may be
// thousands of levels deep.
constexpr int MaxTypeDepth = 256;
constexpr std::size_t PreviewLimit = 60;

// A field is represented by an assignment this.name = value, so code that handles a field gets the
// assignment node and finds the name to the right of the dot. The value side is not checked here.
bool isFieldAssignment(const TSymbolNode* n) {
    return n && n->Kind == ntAssignExpr && n->Left && n->Left->Kind == ntInfixDotExpr && n->Left->Left &&
           n->Left->Left->Kind == ntThis && n->Left->Right && n->Left->Right->Kind == ntIdentifier;
}

std::string displayName(const TSymbolNode* n) { return isFieldAssignment(n) ? n->Left->Right->Name : n->Name; }

// The limit counts bytes and includes the dots: 60 bytes pass whole, 61 become the first 57 and
// "...".
std::string cut(std::string s) {
    if (s.size() > PreviewLimit) s = s.substr(0, PreviewLimit - 3) + "...";
    return s;
}

// "a." gives "a" and an empty part, so an unfinished expression still counts as dotted in Resolve.
// SplitDottedName would drop the empty part.
std::vector<std::string> splitKeepingEmpty(const std::string& s) {
    std::vector<std::string> parts;
    if (s.empty()) return parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = s.find('.', start);
        parts.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Puts CR LF between two texts and nothing when either is empty. BuildText cuts its block at the
// same CR LF, so the two must change together.
std::string joinLines(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "\r\n" + b;
}

std::string typeNameOf(const TTypeInferenceEntry& e) {
    return e.Kind == itkModule ? NormalizeDottedName(e.TypeName) : e.TypeName;
}

// An empty word for the remaining value types makes BuildText infer the type from the constant's
// expression instead.
std::string valueTypeWord(TValueType t) {
    switch (t) {
    case vtNil: return "Nil";
    case vtBoolean: return "Boolean";
    case vtInteger: return "Integer";
    case vtFloat: return "Float";
    case vtString: return "String";
    case vtIterator: return "Iterator";
    case vtList: return "List";
    case vtClass: return "Class";
    default: return {};
    }
}

// Bytes outside A to Z stay as they are, so UTF-8 text keeps its bytes and its length.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// An item of a comma text: quoted when it holds a blank, a control
// character, a double quote or a comma.
std::string commaItem(const std::string& item) {
    // The cast matters where char is signed: bytes above 127 would be negative there and count as
    // control characters.
    const bool quote = std::any_of(item.begin(), item.end(), [](char c) {
        return std::uint8_t(c) <= ' ' || c == '"' || c == ',';
    });
    if (!quote) return item;
    std::string out = "\"";
    for (char c : item) {
        // A quote inside a quoted item is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The stored signature wins. Otherwise the names of the direct variable children form one, such as
// "(a, b)", or "()" when there are none, so the result is never empty.
std::string signatureText(const TSymbolNode* n) {
    if (!n->Signature.empty()) return n->Signature;
    std::string s = "(";
    bool first = true;
    for (const TSymbolNode* c : n->Children)
        if (c->Kind == ntVarDeclaration) {
            if (!first) s += ", ";
            s += c->Name;
            first = false;
        }
    return s + ")";
}

// Gives one line for each sibling of the same kind and name, ignoring case, which gathers
// overloads in the order of the parent's children. A method is prefixed with its class, whatever
// the context; other nodes take the context as prefix when there is one.
std::vector<std::string> signatureList(const TSymbolNode* n, const std::string& context) {
    std::string prefix;
    if (n->Kind == ntMethod && n->Parent && n->Parent->Kind == ntClass) prefix = n->Parent->Name + "." + n->Name;
    else if (context.empty()) prefix = n->Name;
    else prefix = context + "." + n->Name;
    std::vector<std::string> list;
    // Without a parent there are no siblings to search, so the node speaks for itself.
    if (!n->Parent) return {prefix + signatureText(n)};
    for (const TSymbolNode* c : n->Parent->Children)
        if (c->Kind == n->Kind && SameIgnoringAsciiCase(c->Name, n->Name)) list.push_back(prefix + signatureText(c));
    if (list.empty()) list.push_back(prefix + signatureText(n));
    return list;
}

// A field's owner is the class enclosing the assignment, since the assignment's direct parent need
// not be the class. Other nodes have an owner only directly below a class, enumeration or module.
std::string ownerName(const TSymbolNode* n) {
    if (isFieldAssignment(n)) {
        const TSymbolNode* cls = n->FindEnclosingClass();
        return cls ? cls->Name : std::string();
    }
    if (n->Parent && (n->Parent->Kind == ntClass || n->Parent->Kind == ntEnum || n->Parent->Kind == ntModule))
        return n->Parent->Name;
    return {};
}

// An empty result means no line. "Project function" is given only to a function directly under the
// root and without context; a context means the name was reached through a module path.
std::string declaredInLine(const TSymbolNode* n, const std::string& context) {
    const std::string owner = ownerName(n);
    if (isFieldAssignment(n)) return owner.empty() ? "" : "Declared in class " + owner;
    switch (n->Kind) {
    case ntConstant: case ntProperty: case ntFunction:
        if (!owner.empty()) return "Declared in module " + owner;
        if (n->Kind == ntFunction && n->Parent && n->Parent->Kind == ntRoot && context.empty()) return "Project function";
        return {};
    case ntMethod: return owner.empty() ? "" : "Declared in class " + owner;
    case ntEnumMember: return owner.empty() ? "" : "Declared in enum " + owner;
    default: return {};
    }
}

}  // namespace

// Node is filled in by Resolve alone. BuildText and InferExpressionType leave it null and use
// nothing but Entry, so a helper that searches the imports must not be called with their places.
struct THoverHelp::TPlace {
    const TSymbolNode* Tree = nullptr;
    TProjectNode* Node = nullptr;
    std::int32_t FileId = -1;
    int Line = 0, Column = 0;
    bool Entry(const std::string& name, TTypeInferenceEntry& out) const {
        return FindTypeEntry(name, Tree, Line, Column, FileId, out);
    }
};

THoverHelp::THoverHelp()
    : ModuleDocs_(std::make_unique<TModuleInfoManager>()), NativeTypes_(std::make_unique<TNativeTypeInfoManager>()) {}

THoverHelp::~THoverHelp() = default;

// ---------------------------------------------------------------------------
// Resolution

TSymbolNode* THoverHelp::Resolve(const std::string& expression, int x, int y, TProjectNode* node,
                                 const ICodeText* text, TCodeNavigator* navigator, std::string& context) {
    // Cleared before the first return, so a failed call does not leave the path of an earlier one.
    context.clear();
    TPlace p;
    p.Tree = TreeOf(node);
    p.Node = node;
    p.FileId = node ? node->ID : -1;
    p.Line = y;
    p.Column = x;
    if (expression.empty() || !p.Tree) return nullptr;
    const std::vector<std::string> parts = splitKeepingEmpty(expression);
    if (parts.empty()) return nullptr;
    if (parts.size() == 1) {
        // A declaration in the file or its imports hides a documented module of the same name,
        // which is tried further down.
        if (TSymbolNode* s = resolveName(p, parts[0])) return s;
    } else {
        if (TSymbolNode* s = resolveTypedMember(p, parts.front(), parts.back())) return s;
        if (TSymbolNode* s = resolveMemberChain(p, parts, context)) return s;
        // A chain that ends in an unknown member of a known module leaves that module's path in
        // context. The navigator's result must not carry it into the heading.
        context.clear();
        TProjectNode* target = nullptr;
        // The navigator reads its own expression from the text at the position, so it is skipped
        // when there is no text. The node that owns the result is not needed here.
        if (TSymbolNode* s = navigator && text ? navigator->FindDefinition(text, x, y, node, target) : nullptr) return s;
    }
    std::string path;
    // With an empty member both calls return the module itself and put its path into path. The
    // first takes the part as a module name, the second as a variable whose inferred type is a
    // module.
    TSymbolNode* found = resolveModuleMember(parts[0], "", path);
    if (!found) found = resolveModuleVariable(p, parts[0], "", path);
    // The native standard names are a last resort for a single name; a dotted expression must
    // begin with a module here.
    if (!found) return parts.size() == 1 ? ModuleDocs_->FindNativeStd(parts[0]) : nullptr;
    if (parts.size() == 1) {
        context = path;
        return found;
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::string next;
        found = resolveModuleMember(path, parts[i], next);
        if (!found) return nullptr;
        if (i + 1 < parts.size()) {
            // Every part but the last has to be a module, because the next part is looked up
            // inside it.
            if (found->Kind != ntModule) return nullptr;
            path = next;
        } else {
            // For a member this is the path of its module; for a submodule it includes the
            // submodule's own name.
            context = next;
        }
    }
    return found;
}

TSymbolNode* THoverHelp::resolveName(const TPlace& p, const std::string& name) const {
    // No node may cover the position, for example in blank space; the search then starts at the
    // root of the tree.
    const TSymbolNode* at = p.Tree->FindNodeAt(p.Line, p.Column);
    if (TSymbolNode* d = (at ? at : p.Tree)->FindDeclarationInScope(name)) return d;
    // Imports come in order of first mention and the first hit wins, so import order decides
    // between equal names.
    for (auto& [node, tree] : ImportedTrees(p.Node))
        if (TSymbolNode* d = tree->FindDeclarationInScope(name)) return d;
    return nullptr;
}

// Goes from the class up through its ancestors, trying methods before fields in each one, so a
// member of a derived class hides an inherited one. The visited names stop a cycle: with A below B
// and B below A, the third lookup gives A again and the loop ends.
TSymbolNode* THoverHelp::classChainMember(const TPlace& p, const std::string& type, const std::string& name) const {
    std::vector<std::string> visited;
    for (TSymbolNode* cls = findHoverClass(p, type);
         cls && std::find(visited.begin(), visited.end(), cls->Name) == visited.end();) {
        visited.push_back(cls->Name);
        if (TSymbolNode* m = FirstMethodNamed(cls, name)) return m;
        if (TSymbolNode* f = FindFieldAssignment(cls, name)) return f;
        const std::string parent = ParentClassName(cls);
        // The parent is sought from the hovered file and its imports, not from the file that holds
        // the child. Imports are collected through other imports, so the parent's file can still
        // be reached.
        cls = parent.empty() ? nullptr : findHoverClass(p, parent);
    }
    // Reached when the chain is exhausted and also when the class was not found at all: the
    // documented members of Instance remain.
    return NativeTypes_->HasType("Instance") ? NativeTypes_->FindMethod("Instance", name) : nullptr;
}

TSymbolNode* THoverHelp::resolveTypedMember(const TPlace& p, const std::string& first, const std::string& last) const {
    TTypeInferenceEntry entry;
    // Without a valid entry for the first name at this place nothing can be said about its type.
    if (!p.Entry(first, entry)) return nullptr;
    std::string path;
    switch (entry.Kind) {
    case itkModule: return resolveModuleMember(NormalizeDottedName(entry.TypeName), last, path);
    case itkClass: return classChainMember(p, entry.TypeName, last);
    case itkStruct: {
        // A struct declared in this tree settles the matter: a field it lacks gives null. The
        // documented Struct methods are asked only when no such declaration is found.
        if (TSymbolNode* s = p.Tree->FindDeclarationInScope(entry.TypeName); s && s->Kind == ntStruct) {
            for (TSymbolNode* c : s->Children)
                if (c->Kind == ntVarDeclaration && SameIgnoringAsciiCase(c->Name, last)) return c;
            return nullptr;
        }
        return NativeTypes_->FindMethod("Struct", last);
    }
    case itkEnum: {
        TSymbolNode* e = findHoverEnum(p, entry.TypeName);
        if (e)
            for (TSymbolNode* m : e->Children)
                if (SameIgnoringAsciiCase(m->Name, last)) return m;
        return nullptr;
    }
    default:
        // Value kinds have no declaration to search, so their members come from the documented
        // native type of that kind.
        if (!IsValueTypeKind(entry.Kind)) return nullptr;
        return NativeTypes_->FindMethod(NativeTypeNameOfKind(entry.Kind), last);
    }
}

TSymbolNode* THoverHelp::resolveMemberChain(const TPlace& p, const std::vector<std::string>& parts,
                                            std::string& context) const {
    // Keeps the type reached so far as a name and a kind, moves it on by each middle part and
    // looks the last part up in the result. For this.a.b in class C it starts at C, reads the type
    // of C.a from the table and seeks b there.
    context.clear();
    const TTypeInferenceTable* table = TypeTable();
    // The middle parts need the type table, so without one the whole walk is given up, even for
    // modules.
    if (!table || parts.size() < 2) return nullptr;
    std::string type;
    TInferredTypeKind kind = itkUnknown;
    if (SameIgnoringAsciiCase(parts[0], "this")) {
        const TSymbolNode* at = p.Tree->FindNodeAt(p.Line, p.Column);
        const TSymbolNode* cls = at ? at->FindEnclosingClass() : nullptr;
        // Outside a class this has no type to start from.
        if (!cls) return nullptr;
        type = cls->Name;
        kind = itkClass;
    } else {
        TTypeInferenceEntry entry;
        // A name with a valid type entry takes precedence over a module of the same name.
        if (p.Entry(parts[0], entry)) {
            type = entry.TypeName;
            kind = entry.Kind;
        } else if (findHoverModule(parts[0])) {
            type = parts[0];
            kind = itkModule;
        } else {
            return nullptr;
        }
    }
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
        if (kind == itkClass || kind == itkStruct) {
            TTypeInferenceEntry member;
            // The table keys members as "Type.member". An unknown middle member ends the walk, as
            // nothing after it could be typed.
            if (!table->TryGetMemberType(type + "." + parts[i], member)) return nullptr;
            type = member.TypeName;
            kind = member.Kind;
        } else if (kind == itkModule) {
            const std::string dotted = NormalizeDottedName(type) + "." + parts[i];
            // The submodule is tried below the current module first and then under its own name,
            // for documentation that lists it without its parent.
            if (findHoverModule(dotted)) type = dotted;
            else if (findHoverModule(parts[i])) type = parts[i];
            else return nullptr;
        } else {
            return nullptr;
        }
    }
    const std::string& last = parts.back();
    switch (kind) {
    case itkModule: return resolveModuleMember(NormalizeDottedName(type), last, context);
    case itkClass: return classChainMember(p, type, last);
    case itkEnum: {
        TSymbolNode* e = findHoverEnum(p, type);
        if (e)
            for (TSymbolNode* m : e->Children)
                if (SameIgnoringAsciiCase(m->Name, last)) return m;
        return nullptr;
    }
    // Structs and value types end here without a result, and Resolve goes on to the navigator.
    default: return nullptr;
    }
}

// Prefers a documentation node that has children, since an empty one offers no members to search.
// An empty node is still returned when nothing better turns up, so callers must accept a module
// without children.
TSymbolNode* THoverHelp::findHoverModule(const std::string& name) const {
    TSymbolNode* n = ModuleDocs_->FindModule(name);
    if (n && n->Children.empty())
        if (TSymbolNode* byPath = ModuleDocs_->FindByPath(name); byPath && !byPath->Children.empty()) n = byPath;
    if (!n) n = ModuleDocs_->FindByPath(name);
    // A dotted name falls back to its last part: for a.b, when nothing with children was found, b
    // is looked up alone and taken only if it has children.
    if ((!n || n->Children.empty()) && name.find('.') != std::string::npos)
        if (TSymbolNode* tail = ModuleDocs_->FindByPath(name.substr(name.rfind('.') + 1));
            tail && !tail->Children.empty())
            n = tail;
    return n;
}

TSymbolNode* THoverHelp::resolveModuleMember(const std::string& module, const std::string& member,
                                             std::string& path) const {
    path.clear();
    TSymbolNode* m = findHoverModule(module);
    if (!m) return nullptr;
    // Set before the member is sought, so a miss also returns the module's path. Callers that go
    // on after a miss have to clear it.
    path = module;
    if (member.empty()) return m;
    for (TSymbolNode* c : m->Children)
        if (SameIgnoringAsciiCase(c->Name, member)) return c;
    // A member that is not a child may be a submodule documented apart, under the full path or
    // under its own name. In both cases path is extended by the member.
    TSymbolNode* sub = findHoverModule(module + "." + member);
    if (!sub) sub = findHoverModule(member);
    if (!sub) return nullptr;
    path = module + "." + member;
    return sub;
}

TSymbolNode* THoverHelp::resolveModuleVariable(const TPlace& p, const std::string& name, const std::string& member,
                                               std::string& path) const {
    path.clear();
    TTypeInferenceEntry entry;
    // A variable of a module type is treated as if the module's name had been written in its
    // place.
    if (!p.Entry(name, entry) || entry.Kind != itkModule) return nullptr;
    return resolveModuleMember(NormalizeDottedName(entry.TypeName), member, path);
}

// A class in the hovered file hides one of the same name in an import, and the trees of the
// imports are searched only after that miss.
TSymbolNode* THoverHelp::findHoverClass(const TPlace& p, const std::string& name) const {
    if (TSymbolNode* c = FindClassIn(p.Tree, name)) return c;
    for (auto& [node, tree] : ImportedTrees(p.Node))
        if (TSymbolNode* c = FindClassIn(tree, name)) return c;
    return nullptr;
}

TSymbolNode* THoverHelp::findHoverEnum(const TPlace& p, const std::string& name) const {
    if (TSymbolNode* e = FindEnumIn(p.Tree, name)) return e;
    for (auto& [node, tree] : ImportedTrees(p.Node))
        if (TSymbolNode* e = FindEnumIn(tree, name)) return e;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Text

THintRuns THoverHelp::BuildText(const TSymbolNode* s, const std::string& context, const TSymbolNode* tree, int x,
                                int y, std::int32_t fileId) {
    THintRuns runs;
    if (!s) return runs;
    // Node stays null: from here on the place serves only to ask for type entries.
    TPlace p;
    p.Tree = tree;
    p.FileId = fileId;
    p.Line = y;
    p.Column = x;
    auto kind = [&](const std::string& text) { runs.push_back({text, false, KindColour, false}); };
    auto name = [&](const std::string& text) { runs.push_back({text, true, NameColour, false}); };
    auto owner = [&](const std::string& text) {
        if (!text.empty()) kind(text + ".");
    };
    auto signaturePart = [&] {
        const std::vector<std::string> list = signatureList(s, context);
        // A single signature follows the name on the heading's line, without a prefix. Two or more
        // each get an indented line of their own, with the class or context in front.
        if (list.size() < 2) {
            if (const std::string text = signatureText(s); !text.empty())
                runs.push_back({text, false, SignatureColour, false});
            return;
        }
        for (const std::string& entry : list) runs.push_back({"  " + entry, false, SignatureColour, true});
    };
    // Tested before the kind, because the node is an assignment and the switch would caption it as
    // one.
    const bool field = isFieldAssignment(s);
    if (field) {
        kind("Property ");
        const TSymbolNode* cls = s->FindEnclosingClass();
        owner(cls ? cls->Name : "");
        name(displayName(s));
    } else {
        switch (s->Kind) {
        case ntConstant: kind("const "); owner(context); name(s->Name); break;
        case ntFunction: kind("func "); owner(context); name(s->Name); signaturePart(); break;
        case ntClass:
            kind("class ");
            name(s->Name);
            // Each init method is shown as a construction of the class: init with a parameter a,
            // in class Foo, gives "Foo(a)".
            for (const TSymbolNode* m : s->Children)
                if (m->Kind == ntMethod && SameIgnoringAsciiCase(m->Name, "init"))
                    runs.push_back({"  " + s->Name + signatureText(m), false, SignatureColour, true});
            break;
        case ntMethod:
            kind("method ");
            owner(s->Parent && s->Parent->Kind == ntClass ? s->Parent->Name : "");
            name(s->Name);
            signaturePart();
            break;
        case ntProperty: kind("property "); owner(context); name(s->Name); break;
        case ntEnumMember:
            kind("enum member ");
            owner(s->Parent && s->Parent->Kind == ntEnum ? s->Parent->Name : "");
            name(s->Name);
            break;
        case ntModule: kind("module "); name(s->Name); break;
        default: kind(std::string(NodeTypeCaption(s->Kind)) + " "); name(s->Name); break;
        }
    }
    if (!s->Description.empty()) runs.push_back({s->Description, false, DescriptionColour, true});
    if (!s->DocTags.empty()) {
        std::string tags = s->DocTags;
        // With the CR bytes gone, tags broken by CR LF and by LF split alike at the LF below.
        tags.erase(std::remove(tags.begin(), tags.end(), '\r'), tags.end());
        std::size_t start = 0;
        // The bound is inclusive, so the text after a final LF is still taken as an empty line and
        // then dropped as blank. The last piece sets start past the size and ends the loop.
        while (start <= tags.size()) {
            std::size_t end = tags.find('\n', start);
            if (end == std::string::npos) end = tags.size();
            const std::string line = tags.substr(start, end - start);
            if (line.find_first_not_of(" \t") != std::string::npos) runs.push_back({line, false, TagColour, true});
            start = end + 1;
        }
    }

    // The information block.
    const TTypeInferenceTable* table = TypeTable();
    auto typeLine = [](const std::string& type) { return type.empty() ? std::string() : "Type: " + type; };
    // The type table comes first, and the initialiser is inferred only without an entry. Nodes
    // that are not variables give an empty line, so the call further down needs no test of the
    // kind.
    auto variableTypeLine = [&]() -> std::string {
        if (s->Kind != ntVarDeclaration) return {};
        TTypeInferenceEntry entry;
        if (p.Entry(s->Name, entry)) return typeLine(typeNameOf(entry));
        return s->Children.empty() ? std::string() : typeLine(InferExpressionType(s->Children[0], tree, y, x, fileId));
    };
    std::string block;
    if (s->Kind == ntConstant && !field) {
        std::string type = s->ValueType == vtDefault ? std::string() : valueTypeWord(s->ValueType);
        if (type.empty() && !s->Children.empty()) type = InferExpressionType(s->Children[0], tree, y, x, fileId);
        std::string value;
        // Without a stored value the constant's expression is previewed instead; an expression
        // with no readable preview adds no value line.
        if (s->Value.empty()) {
            if (!s->Children.empty())
                if (const std::string preview = ExpressionPreview(s->Children[0]); !preview.empty())
                    value = "Value: " + preview;
        } else if (s->ValueType == vtNil) {
            value = "Value: nil";
        } else if (s->ValueType == vtString) {
            value = "Value: \"" + s->Value + "\"";
        } else {
            value = "Value: " + s->Value;
        }
        block = joinLines(typeLine(type), value);
    } else if (s->Kind == ntVarDeclaration) {
        std::string value;
        // The latest value given in the hovered scope or one enclosing it.
        const std::string here = ScopePathAt(tree, y, x);
        // Counts the names in a scope path: "Root" has depth 1 and "Root.f" depth 2.
        auto depthOf = [](const std::string& path) { return 1 + int(std::count(path.begin(), path.end(), '.')); };
        const TSymbolNode* best = nullptr;
        int bestDepth = 0, bestLine = 0, bestColumn = 0;
        auto consider = [&](const TSymbolNode* at, const TSymbolNode* expression) {
            if (!at->Token || !expression) return;
            const int l = at->Token->Line, c = at->Token->Column;
            // A value given after the hovered position cannot be the one seen there.
            if (l > y || (l == y && c > x)) return;
            std::string path = ScopePathAt(tree, l, c);
            // An empty path stands for the outermost scope and has to be named like it for the
            // comparison.
            if (path.empty()) path = "Root";
            const bool encloses = SameIgnoringAsciiCase(path, here) ||
                                  lowerAscii(here + ".").rfind(lowerAscii(path + "."), 0) == 0;
            if (!encloses) return;
            const int d = depthOf(path);
            if (!best || d > bestDepth || (d == bestDepth && (l > bestLine || (l == bestLine && c > bestColumn)))) {
                best = expression;
                bestDepth = d;
                bestLine = l;
                bestColumn = c;
            }
        };
        // The declaration's own initialiser competes with the assignments under the same rules.
        if (!s->Children.empty()) consider(s, s->Children[0]);
        if (tree) {
            TSymbolList assignments;
            tree->CollectAssignments(assignments);
            // Only an assignment to a plain name counts; this.x = 1 has a dot expression on its
            // left and belongs to a field.
            for (const TSymbolNode* a : assignments)
                if (a->Left && a->Left->Kind == ntIdentifier && SameIgnoringAsciiCase(a->Left->Name, s->Name) && a->Right)
                    consider(a, a->Right);
        }
        if (best)
            if (const std::string preview = ExpressionPreview(best); !preview.empty()) value = "Value: " + preview;
        block = joinLines(variableTypeLine(), value);
    } else if (field) {
        std::string type;
        TTypeInferenceEntry entry;
        const TSymbolNode* cls = s->FindEnclosingClass();
        if (table && cls && table->TryGetMemberType(cls->Name + "." + displayName(s), entry)) type = typeNameOf(entry);
        block = joinLines(typeLine(type), declaredInLine(s, context));
    }
    if (block.empty()) block = variableTypeLine();
    // The owner fills an otherwise empty block and follows the type and value of a constant. A
    // field has its owner line already, and a variable with a type or value gets none.
    if (block.empty()) block = declaredInLine(s, context);
    else if (s->Kind == ntConstant && !field) block = joinLines(block, declaredInLine(s, context));
    std::size_t start = 0;
    // A value that itself contains CR LF is cut here too, so each run of the block stays on one
    // line at that break.
    while (!block.empty() && start <= block.size()) {
        std::size_t end = block.find("\r\n", start);
        if (end == std::string::npos) end = block.size();
        runs.push_back({block.substr(start, end - start), false, InfoColour, true});
        start = end + 2;
    }
    return runs;
}

std::string THoverHelp::ExpressionPreview(const TSymbolNode* root) {
    if (!root) return {};
    // Post-order without recursion: a generated expression may be thousands
    // of levels deep. Every text is kept cut, so none grows past 60 characters.
    auto inputs = [](const TSymbolNode* n) {
        // Must list every child that evaluate reads, because a child left out would show as empty
        // text. Calls, lists and arrays give their first three items, as no more are printed; a
        // map gives none, since only its size is shown.
        std::vector<const TSymbolNode*> in;
        switch (n->Kind) {
        case ntInfixDotExpr: case ntInfixExpr:
            if (n->Left) in.push_back(n->Left);
            if (n->Right) in.push_back(n->Right);
            break;
        case ntPrefixExpr:
            if (n->Right) in.push_back(n->Right);
            break;
        case ntCallExpr:
            // The callee expression is needed only when the call has no name of its own, the same
            // choice evaluate makes.
            if (n->Name.empty() && n->Left) in.push_back(n->Left);
            for (std::size_t i = 0; i < n->Children.size() && i < 3; ++i) in.push_back(n->Children[i]);
            break;
        case ntList: case ntArray:
            for (std::size_t i = 0; i < n->Children.size() && i < 3; ++i) in.push_back(n->Children[i]);
            break;
        default: break;
        }
        return in;
    };
    std::unordered_map<const TSymbolNode*, std::string> done;
    // A node without a stored text reads as empty, which evaluate takes as not presentable.
    auto text = [&done](const TSymbolNode* n) -> std::string { return n ? done[n] : std::string(); };
    auto items = [&](const TSymbolNode* n, const char* open, const char* close) {
        if (n->Children.empty()) return std::string(open) + close;
        std::string s = open;
        for (std::size_t i = 0; i < n->Children.size() && i < 3; ++i) {
            if (i) s += ", ";
            // Quoting keeps items apart: a list of a + b and c reads ["a + b", c].
            s += commaItem(text(n->Children[i]));
        }
        // Five items 1 to 5 give [1, 2, 3, ...], while exactly three are shown without the dots.
        if (n->Children.size() > 3) s += ", ...";
        return s + close;
    };
    auto evaluate = [&](const TSymbolNode* n) -> std::string {
        switch (n->Kind) {
        case ntIdentifier: return n->Name;
        case ntInfixDotExpr: {
            const std::string l = text(n->Left), r = text(n->Right);
            // If either side has no text the whole expression has none, so no half expression is
            // shown.
            return l.empty() || r.empty() ? std::string() : l + "." + r;
        }
        case ntInteger: case ntFloat: return n->Value;
        case ntBoolean: return lowerAscii(n->Value);
        case ntString: return "\"" + n->Value + "\"";
        case ntInfixExpr: {
            const std::string l = text(n->Left), r = text(n->Right);
            return l.empty() || r.empty() ? std::string() : l + " " + n->Operator + " " + r;
        }
        case ntPrefixExpr: {
            const std::string r = text(n->Right);
            return r.empty() ? std::string() : n->Operator + r;
        }
        case ntCallExpr: {
            const std::string callee = !n->Name.empty() ? n->Name : text(n->Left);
            if (callee.empty()) return {};
            return callee + items(n, "(", ")");
        }
        case ntList: case ntArray: return items(n, "[", "]");
        case ntMap: {
            // Each pair takes two children, a key and a value: 6 children give "{3 pairs}".
            const std::size_t pairs = n->Children.size() / 2;
            return pairs == 0 ? std::string("{map}") : "{" + std::to_string(pairs) + " pairs}";
        }
        case ntNil: return "nil";
        default: return {};
        }
    };
    // Each entry is met twice. The first time it is marked and its inputs are pushed above it;
    // when it is on top again they are done and it can be evaluated. For a + b the order is b, a,
    // then the sum.
    std::vector<std::pair<const TSymbolNode*, bool>> work{{root, false}};
    while (!work.empty()) {
        // A copy, not a reference: the pushes below may move the vector's storage.
        auto [n, expanded] = work.back();
        if (expanded) {
            work.pop_back();
            done[n] = cut(evaluate(n));
            // The parent has used these texts, so dropping them keeps the map down to texts still
            // waiting for a parent.
            for (const TSymbolNode* c : inputs(n)) done.erase(c);
            continue;
        }
        // Has to come before the pushes, while this entry is still the last one.
        work.back().second = true;
        for (const TSymbolNode* c : inputs(n)) work.push_back({c, false});
    }
    return done[root];
}

std::string THoverHelp::InferExpressionType(const TSymbolNode* node, const TSymbolNode* tree, int line, int column,
                                            std::int32_t fileId) const {
    TPlace p;
    p.Tree = tree;
    p.FileId = fileId;
    p.Line = line;
    p.Column = column;
    return inferType(node, p, 0);
}

std::string THoverHelp::inferType(const TSymbolNode* n, const TPlace& p, int depth) const {
    // An empty string means the type is unknown, and operators pass it upwards. Beyond the depth
    // limit the answer is the same, which bounds the recursion.
    if (!n || depth > MaxTypeDepth) return {};
    switch (n->Kind) {
    case ntIdentifier: {
        // A documented module wins over a variable of the same name, and its type is its own name.
        if (ModuleDocs_->FindModule(n->Name) || ModuleDocs_->FindByPath(n->Name)) return n->Name;
        TTypeInferenceEntry entry;
        return p.Entry(n->Name, entry) ? entry.TypeName : std::string();
    }
    case ntInfixDotExpr:
        if (n->Left && n->Right && n->Left->Kind == ntIdentifier && n->Right->Kind == ntIdentifier) {
            const std::string dotted = n->Left->Name + "." + n->Right->Name;
            if (ModuleDocs_->FindByPath(dotted) || ModuleDocs_->FindModule(n->Left->Name)) return dotted;
            return n->Left->Name;
        }
        return {};
    case ntInteger: return "Integer";
    case ntBoolean: return "Boolean";
    case ntString: return "String";
    case ntFloat: return "Float";
    case ntInfixExpr: {
        static const char* comparisons[] = {"=", "==", "!=", "<>", "<", ">", "<=", ">="};
        // Comparisons and logic give Boolean whatever the operands are, so this comes before their
        // types are inferred and holds even when those are unknown.
        if (SameIgnoringAsciiCase(n->Operator, "and") || SameIgnoringAsciiCase(n->Operator, "or") ||
            std::any_of(std::begin(comparisons), std::end(comparisons), [&](const char* c) { return n->Operator == c; }))
            return "Boolean";
        const std::string l = inferType(n->Left, p, depth + 1);
        if (l.empty()) return {};
        const std::string r = inferType(n->Right, p, depth + 1);
        if (r.empty()) return {};
        // Float is tested first, so Integer with Float gives Float. Two Integers give Integer for
        // any operator that gets this far.
        if (l == "Float" || r == "Float") return "Float";
        if (l == "Integer" && r == "Integer") return "Integer";
        // Strings have a result only under +; other mixes stay unknown.
        if (l == "String" && r == "String" && n->Operator == "+") return "String";
        return {};
    }
    case ntPrefixExpr: {
        const std::string t = inferType(n->Right, p, depth + 1);
        if (t.empty()) return {};
        // Negation gives Boolean once its operand has a known type; another prefix keeps the
        // operand's type, so -1.5 is Float.
        return n->Operator == "!" || SameIgnoringAsciiCase(n->Operator, "not") ? "Boolean" : t;
    }
    case ntCallExpr:
        // A call takes the name of what it calls as its type: Foo(1) gives Foo. A callee that is
        // not a plain name leaves the type unknown.
        if (!n->Name.empty()) return n->Name;
        return n->Left && n->Left->Kind == ntIdentifier ? n->Left->Name : std::string();
    case ntList: case ntArray: return "List";
    case ntNil: return "Nil";
    default: return {};
    }
}
