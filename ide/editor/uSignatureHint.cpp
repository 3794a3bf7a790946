/*
 * Finds the call the caret stands in on one source line and renders its overloads as coloured runs
 * with the current argument marked. Compute drives the path: TokenizeLine lexes the line,
 * FindCallContext picks the innermost open call left of the caret, ResolveCallTarget turns its
 * names into a symbol node, CollectOverloads gathers that node's namesakes and AppendSignature
 * writes a line for each. The lookups draw on the node's own tree, imported trees, and the module
 * and native-type documentation. A TCall carries the place and the wanted argument count through
 * them.
 */
#include "editor/uSignatureHint.h"

#include "shell/uProjectManager.h"

#include <algorithm>

using namespace uCodeIntel;

namespace {

// Highlighted line / other lines.
constexpr std::uint32_t NameColour[2] = {0xFFC887, 0xC0ABA1};
constexpr std::uint32_t ParamColour[2] = {0xE9DED8, 0xB09B90};
constexpr std::uint32_t CurrentColour[2] = {0x79D4FF, 0xD4C3BA};
constexpr std::uint32_t PunctColour[2] = {0xD6C5BB, 0x9E897E};

std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    // A non-blank character is known to exist here, so the search from the back cannot return
    // npos.
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// "(a, b)" as its trimmed items; none for a text that is no parameter list.
std::vector<std::string> signatureItems(const std::string& signature) {
    std::vector<std::string> items;
    const std::string s = trim(signature);
    if (s.size() < 2 || s.front() != '(' || s.back() != ')') return items;
    const std::string inner = trim(s.substr(1, s.size() - 2));
    // Without this return, "()" would yield one empty item and count as one parameter.
    if (inner.empty()) return items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = inner.find(',', start);
        items.push_back(trim(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// Takes a declaration's parameters to be its direct ntVarDeclaration children; deeper nodes are
// not visited.
std::vector<const TSymbolNode*> parameters(const TSymbolNode* node) {
    std::vector<const TSymbolNode*> out;
    for (const TSymbolNode* c : node->Children)
        if (c->Kind == ntVarDeclaration) out.push_back(c);
    return out;
}

// Native function names have a token kind of their own, so both kinds may stand before a call's
// parenthesis. After any other token, such as an operator, the parenthesis only groups.
bool isCallName(const TToken& t) { return t.Kind == ttIdentifier || t.Kind == ttNativeStd; }
bool isObject(const TToken& t) { return t.Kind == ttIdentifier || t.Kind == ttThis; }

}  // namespace

// Lexes the line by itself, so a call opened on an earlier line is not seen.
std::vector<TToken> TokenizeLine(const std::string& line) {
    std::vector<TToken> tokens;
    TLexer lexer(-1, "hintCallFunction", line, false);
    // A line yields at most one token per byte; the bound keeps a lexer fault from looping.
    for (std::size_t guard = 0; guard <= line.size() + 1; ++guard) {
        const TToken* t = lexer.NextToken();
        if (!t || t->Kind == ttEOF) break;
        tokens.push_back(*t);
    }
    return tokens;
}

// In "obj.add(1, max(2, 3), " with the caret at the end, the parenthesis of max is closed again
// and add's stays open. The result is Kind 2, ObjectName "obj", MethodName "add" and ArgumentIndex
// 2, as the comma inside max is not counted.
TCallHintContext FindCallContext(const std::vector<TToken>& tokens, int caretColumn) {
    TCallHintContext context;
    // Only tokens that start left of the caret count, so a caret just before a parenthesis is not
    // yet inside it.
    std::size_t count = 0;
    while (count < tokens.size() && tokens[count].Column < caretColumn) ++count;
    struct TOpen {
        std::size_t Index;
        bool Call;
    };
    // Holds the parentheses still open at the caret, the innermost last.
    std::vector<TOpen> open;
    for (std::size_t i = 0; i < count; ++i) {
        const TToken& t = tokens[i];
        if (t.Kind == ttLeftParenthesis) {
            const bool afterName = i > 0 && isCallName(tokens[i - 1]);
            // "f(" is a plain call and "a.f(" a member call. In "g().f(" a closing parenthesis
            // stands before the dot, so there is no object name to look up and the entry is not
            // marked as a call.
            const bool plain = i < 2 || tokens[i - 2].Kind != ttDot;
            const bool member = !plain && i > 2 && isObject(tokens[i - 3]);
            open.push_back({i, afterName && (plain || member)});
        } else if (t.Kind == ttRightParenthesis && !open.empty()) {
            // A closing parenthesis with none open (a line starting ") + f(") is ignored.
            open.pop_back();
        }
    }
    // Searching from the back gives the innermost call and skips grouping parentheses: "f((a"
    // still reports f.
    auto call = std::find_if(open.rbegin(), open.rend(), [](const TOpen& o) { return o.Call; });
    if (call == open.rend()) return context;
    const std::size_t i = call->Index;
    context.Found = true;
    context.FunctionName = tokens[i - 1].Text;
    if (i < 2 || tokens[i - 2].Kind != ttDot) {
        context.Kind = 1;
    } else {
        context.Kind = 2;
        // The index is in range, because a parenthesis after a dotted name is marked as a call
        // only when i > 2.
        context.ObjectName = tokens[i - 3].Text;
        context.MethodName = context.FunctionName;
    }
    context.ParenColumn = tokens[i].Column;
    context.NameColumn = tokens[i - 1].Column;
    // parens needs no guard against going below zero: the call's own parenthesis is still open at
    // the caret, so each ")" after it closes a "(" that also came after it. Stray brackets and
    // braces can occur, hence their checks.
    int parens = 0, brackets = 0, braces = 0;
    for (std::size_t j = i + 1; j < count; ++j) {
        switch (tokens[j].Kind) {
        case ttLeftParenthesis: ++parens; break;
        case ttRightParenthesis: --parens; break;
        case ttLeftBracket: ++brackets; break;
        case ttRightBracket: if (brackets) --brackets; break;
        case ttLeftCurlyBracket: ++braces; break;
        case ttRightCurlyBracket: if (braces) --braces; break;
        case ttComma: if (!parens && !brackets && !braces) ++context.ArgumentIndex; break;
        default: break;
        }
    }
    return context;
}

// ---------------------------------------------------------------------------

struct TSignatureHelp::TCall {
    TSymbolNode* Tree = nullptr;
    TProjectNode* Node = nullptr;
    int Line = 0, Column = 0;
    int Wanted = 0;
    // Falls back to the root when no node is found at the place, so scope lookups still have a
    // start; null only without a tree.
    const TSymbolNode* At() const {
        const TSymbolNode* n = Tree ? Tree->FindNodeAt(Line, Column) : nullptr;
        return n ? n : Tree;
    }
};

TSignatureHelp::TSignatureHelp()
    : ModuleDocs_(std::make_unique<TModuleInfoManager>()), NativeTypes_(std::make_unique<TNativeTypeInfoManager>()) {}

TSignatureHelp::~TSignatureHelp() = default;

// A miss at any step returns the hint before Visible is set. Lines count from 1.
TSignatureHint TSignatureHelp::Compute(const ICodeText& text, int caretLine, int caretColumn, TProjectNode* node) {
    TSignatureHint hint;
    if (caretLine < 1 || caretLine > text.LineCount()) return hint;
    const TCallHintContext context = FindCallContext(TokenizeLine(text.LineText(caretLine)), caretColumn);
    if (!context.Found) return hint;
    TSymbolNode* target = ResolveCallTarget(context, node, caretLine, caretColumn);
    if (!target) return hint;
    const TSymbolList overloads = CollectOverloads(target);
    for (std::size_t i = 0; i < overloads.size(); ++i) {
        // Compared by pointer, so only the resolved node itself is highlighted, not its namesakes.
        // Parameter is likewise filled from that overload alone.
        const bool current = overloads[i] == target;
        if (current) hint.CurrentLine = int(i);
        AppendSignature(hint.Runs, overloads[i], context.ArgumentIndex, current, i > 0,
                        current ? &hint.Parameter : nullptr);
    }
    hint.Visible = true;
    hint.NameColumn = context.NameColumn;
    hint.LineCount = int(overloads.size());
    return hint;
}

// Tries the sources in a fixed order and returns the first hit. For a member call these are the
// enclosing class for "this", a documented module of the object's name, the object's inferred
// type, and last a class call assigned to the object. A module that has the method therefore wins
// over a variable of the same name.
TSymbolNode* TSignatureHelp::ResolveCallTarget(const TCallHintContext& context, TProjectNode* node, int caretLine,
                                               int caretColumn) {
    TCall c;
    c.Tree = TreeOf(node);
    c.Node = node;
    c.Line = caretLine;
    c.Column = caretColumn;
    c.Wanted = context.WantedArgs(caretColumn);
    if (context.Kind == 1) {
        TSymbolNode* callee = findCalleeDeclaration(c, context.FunctionName);
        // Calling a class constructs it, so init is the target; a class with no init anywhere up
        // its chain gives null and thus no hint.
        if (callee && callee->Kind == ntClass) return findClassMethodForArgs(c, callee, "init");
        return callee;
    }
    if (context.Kind != 2) return nullptr;
    const std::string& object = context.ObjectName;
    const std::string& method = context.MethodName;
    if (c.Tree && SameIgnoringAsciiCase(object, "this")) {
        const TSymbolNode* at = c.At();
        TSymbolNode* cls = at ? at->FindEnclosingClass() : nullptr;
        if (TSymbolNode* m = cls ? findClassMethodForArgs(c, cls, method) : nullptr) return m;
        if (TSymbolNode* m = findNativeMethodForArgs(c, "Instance", method)) return m;
    }
    {
        TSymbolNode* module = ModuleDocs_->FindModule(object);
        if (!module) module = ModuleDocs_->FindByPath(object);
        // A module node without children has no functions to pick from, so the other lookup gets
        // its turn. A null module is fine here, as pickModuleOverload checks for it.
        if (module && module->Children.empty()) module = ModuleDocs_->FindByPath(object);
        if (module && module->Children.empty()) module = ModuleDocs_->FindModule(object);
        if (TSymbolNode* m = pickModuleOverload(module, method, c.Wanted)) return m;
    }
    TTypeInferenceEntry entry;
    if (c.Tree && FindTypeEntry(object, c.Tree, caretLine, caretColumn, node ? node->ID : -1, entry)) {
        TSymbolNode* found = nullptr;
        switch (entry.Kind) {
        case itkModule: {
            const std::string& type = entry.TypeName;
            TSymbolNode* module = ModuleDocs_->FindByPath(type);
            if (!module || module->Children.empty()) module = ModuleDocs_->FindModule(type);
            if (module && module->Children.empty()) {
                // For a childless "net.http" the part after the last dot, "http", is tried as a
                // name and then as a path.
                if (const std::size_t dot = type.rfind('.'); dot != std::string::npos) {
                    const std::string part = type.substr(dot + 1);
                    module = ModuleDocs_->FindModule(part);
                    if (!module || module->Children.empty()) module = ModuleDocs_->FindByPath(part);
                }
            }
            found = pickModuleOverload(module, method, c.Wanted);
            break;
        }
        case itkClass: {
            TSymbolNode* cls = findCalleeDeclaration(c, entry.TypeName);
            // The native Instance methods serve only when the type name leads to no class
            // declaration.
            found = cls && cls->Kind == ntClass ? findClassMethodForArgs(c, cls, method)
                                                : findNativeMethodForArgs(c, "Instance", method);
            break;
        }
        case itkStruct: {
            TSymbolNode* s = findCalleeDeclaration(c, entry.TypeName);
            // A declared struct offers its fields as targets; the native Struct methods are asked
            // only when no such declaration is found.
            if (s && s->Kind == ntStruct) {
                for (TSymbolNode* f : s->Children)
                    if (f->Kind == ntVarDeclaration && SameIgnoringAsciiCase(f->Name, method)) {
                        found = f;
                        break;
                    }
            } else {
                found = NativeTypes_->FindMethod("Struct", method);
            }
            break;
        }
        default:
            if (IsValueTypeKind(entry.Kind)) {
                std::string type = NativeTypeNameOfKind(entry.Kind);
                if (type.empty()) type = entry.TypeName;
                found = findNativeMethodForArgs(c, type, method);
            }
        }
        // An inferred type without the method does not end the search; findProjectMethod still
        // gets its turn.
        if (found) return found;
    }
    return findProjectMethod(c, object, method);
}

// The order decides what hides what: the scope around the caret, then the imported trees, then the
// native functions. A project declaration thus hides a native function of the same name.
TSymbolNode* TSignatureHelp::findCalleeDeclaration(const TCall& c, const std::string& name) const {
    if (name.empty()) return nullptr;
    if (const TSymbolNode* at = c.At())
        if (TSymbolNode* d = at->FindDeclarationInScope(name)) return d;
    for (auto& [node, tree] : ImportedTrees(c.Node))
        if (TSymbolNode* d = tree->FindDeclarationInScope(name)) return d;
    return ModuleDocs_->FindNativeStd(name);
}

// Prefers an exact count, then the smallest overload with room for the arguments, then the first
// candidate. With counts 1, 4 and 3, wanting 2 picks the one with 3, and wanting 5 picks the one
// with 1. An empty list gives null.
TSymbolNode* TSignatureHelp::pickByArgs(const TSymbolList& candidates, int wanted) {
    TSymbolNode* first = nullptr;
    TSymbolNode* smallest = nullptr;
    int smallestCount = 0;
    for (TSymbolNode* m : candidates) {
        const int n = CountParameters(m);
        if (n == wanted) return m;
        if (!first) first = m;
        if (n >= wanted && (!smallest || n < smallestCount)) {
            smallest = m;
            smallestCount = n;
        }
    }
    return smallest ? smallest : first;
}

TSymbolNode* TSignatureHelp::pickModuleOverload(const TSymbolNode* module, const std::string& name, int wanted) {
    if (!module) return nullptr;
    TSymbolList named;
    for (TSymbolNode* child : module->Children)
        if (SameIgnoringAsciiCase(child->Name, name)) named.push_back(child);
    return pickByArgs(named, wanted);
}

// Walks from the class up through its parents. Without an exact count, the namesakes of the whole
// chain go to pickByArgs nearest class first, so on equal counts the nearer class wins.
TSymbolNode* TSignatureHelp::findClassMethodForArgs(const TCall& c, TSymbolNode* cls, const std::string& name) const {
    TSymbolList named;
    std::vector<std::string> visited;
    // The visited names end the walk when classes inherit from each other in a circle.
    while (cls && cls->Kind == ntClass && std::find(visited.begin(), visited.end(), cls->Name) == visited.end()) {
        visited.push_back(cls->Name);
        for (TSymbolNode* m : cls->Children)
            if (m->Kind == ntMethod && SameIgnoringAsciiCase(m->Name, name)) {
                // An exact count wins at once, in the nearest class.
                if (CountParameters(m) == c.Wanted) return m;
                named.push_back(m);
            }
        const std::string parent = ParentClassName(cls);
        cls = parent.empty() ? nullptr : findCalleeDeclaration(c, parent);
    }
    return pickByArgs(named, c.Wanted);
}

TSymbolNode* TSignatureHelp::findNativeMethodForArgs(const TCall& c, const std::string& type,
                                                     const std::string& name) const {
    if (type.empty()) return nullptr;
    if (TSymbolNode* m = NativeTypes_->FindMethodForArgCount(type, name, c.Wanted)) return m;
    return NativeTypes_->FindMethod(type, name);
}

// Finds the object's class through the call that gave it its value: for "p = Point(1)" the call's
// name, Point, is looked up as a class and the method among its methods. The first match by name
// is returned whatever its parameter count.
TSymbolNode* TSignatureHelp::findProjectMethod(const TCall& c, const std::string& object,
                                               const std::string& method) const {
    if (!c.Tree) return nullptr;
    const TSymbolNode* at = c.At();
    const TSymbolNode* declaration = at ? at->FindDeclarationInScope(object) : nullptr;
    const TSymbolNode* call = nullptr;
    if (declaration && declaration->Kind == ntAssignExpr && declaration->Right &&
        declaration->Right->Kind == ntCallExpr)
        call = declaration->Right;
    else if (declaration && declaration->Kind == ntVarDeclaration)
        for (const TSymbolNode* child : declaration->Children)
            if (child->Kind == ntCallExpr) {
                call = child;
                break;
            }
    // With no call at the declaration in scope, the whole tree is asked for one assigned to that
    // name.
    if (!call) call = c.Tree->FindAssignedCall(object);
    if (!call) return nullptr;
    TSymbolNode* cls = c.Tree->FindClassInScope(call->Name);
    if (!cls)
        for (auto& [node, tree] : ImportedTrees(c.Node))
            if ((cls = tree->FindClassInScope(call->Name))) break;
    if (!cls) return nullptr;
    for (TSymbolNode* m : cls->GetClassMethods())
        if (SameIgnoringAsciiCase(m->Name, method)) return m;
    return nullptr;
}

// A non-null target never gives an empty list, so Compute has at least one line to show.
TSymbolList TSignatureHelp::CollectOverloads(TSymbolNode* target) {
    TSymbolList out;
    if (!target) return out;
    if (target->Kind == ntMethod && target->Parent && target->Parent->Kind == ntClass) {
        for (TSymbolNode* m : target->Parent->GetClassMethods())
            if (SameIgnoringAsciiCase(m->Name, target->Name)) out.push_back(m);
    } else if (target->Parent) {
        // The kind must match too, which keeps a variable out of the overloads of a function that
        // shares its name.
        for (TSymbolNode* c : target->Parent->Children)
            if (c->Kind == target->Kind && SameIgnoringAsciiCase(c->Name, target->Name)) out.push_back(c);
    }
    if (out.empty()) out.push_back(target);
    return out;
}

// Parameter nodes take precedence, and the signature text, where "(a, b)" counts as 2, serves
// nodes without them. AppendSignature chooses the same way, so the count used for picking agrees
// with the names shown.
int TSignatureHelp::CountParameters(const TSymbolNode* node) {
    if (!node) return 0;
    if (const auto p = parameters(node); !p.empty()) return int(p.size());
    return int(signatureItems(node->Signature).size());
}

void TSignatureHelp::AppendSignature(THintRuns& runs, const TSymbolNode* node, int argumentIndex, bool highlighted,
                                     bool newLine, std::string* boldParameter) {
    const int k = highlighted ? 0 : 1;
    std::string name = node->Name;
    // A constructor is shown under its class's name, as the caller writes it: "Point(" rather than
    // "init(".
    if (node->Kind == ntMethod && SameIgnoringAsciiCase(node->Name, "init") && node->Parent &&
        node->Parent->Kind == ntClass)
        name = node->Parent->Name;
    runs.push_back({name, false, NameColour[k], newLine});
    runs.push_back({"(", false, PunctColour[k], false});
    std::vector<std::string> names;
    for (const TSymbolNode* p : parameters(node)) names.push_back(p->Name);
    if (names.empty()) names = signatureItems(node->Signature);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) runs.push_back({", ", false, PunctColour[k], false});
        // For f(a, b) and index 1 the runs are "f", "(", "a", ", ", " b " and ")". The padding
        // belongs to the run only; boldParameter gets the bare name. An index past the last
        // parameter marks nothing and leaves boldParameter unchanged.
        if (int(i) == argumentIndex) {
            runs.push_back({" " + names[i] + " ", true, CurrentColour[k], false});
            if (boldParameter) *boldParameter = names[i];
        } else {
            runs.push_back({names[i], false, ParamColour[k], false});
        }
    }
    runs.push_back({")", false, PunctColour[k], false});
}
