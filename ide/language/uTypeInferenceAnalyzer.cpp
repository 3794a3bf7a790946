/*
 * Infers types from one file's syntax tree and stores them in the shared type table: variables by
 * scope and position, fields by "Owner.field". The module and project type names have to be set
 * before AnalyzeFile, since they decide how an identifier is read. AnalyzeFile then handles root
 * variables, class fields, the whole tree and finally struct fields, each step using entries of
 * the ones before. InferExprType is the centre: it types an expression from its node kind, the
 * name sets and the table, and for a call it infers the called function on demand, keeping the
 * result for the rest of the file.
 */
#include "language/uTypeInferenceAnalyzer.h"

#include "language/uBaseDefinitions.h"

#include <algorithm>
#include <climits>
#include <deque>

namespace {
// InferAssignment climbs through these kinds when it looks for the scope that declares the
// assigned variable.
bool IsScopeNode(TNodeType k) { return k == ntFunction || k == ntBlock || k == ntRoot || k == ntClass || k == ntMethod; }
bool StartsWithCapital(const std::string& s) { return !s.empty() && s[0] >= 'A' && s[0] <= 'Z'; }

// The range of text in which an entry holds. No owner, or the root, gives 1:1 to INT_MAX; an owner
// without a recorded end stays open to INT_MAX, so the entry is not cut short.
void ScopeRange(const TSymbolNode* owner, TTypeInferenceEntry& e) {
    if (!owner || owner->Kind == ntRoot) {
        e.ScopeStartLine = e.ScopeStartColumn = 1;
        e.ScopeEndLine = e.ScopeEndColumn = INT_MAX;
        return;
    }
    const TToken* t = owner->TokenPtr();
    e.ScopeStartLine = t ? t->Line : 1;
    e.ScopeStartColumn = t ? t->Column : 1;
    e.ScopeEndLine = owner->EndLine > 0 ? owner->EndLine : INT_MAX;
    e.ScopeEndColumn = owner->EndColumn > 0 ? owner->EndColumn : INT_MAX;
}

// An equal position counts as before, while a missing token on either side gives false, so a
// declaration without a position is not taken as preceding anything.
bool Before(const TToken* a, const TToken* b) {
    return a && b && (a->Line < b->Line || (a->Line == b->Line && a->Column <= b->Column));
}
}  // namespace

// Sub-modules go in under their own Name, without the parent's, so a nested module can be
// recognised when it is written alone. Children of other kinds are skipped along with what is
// below them.
TTypeInferenceAnalyzer::TTypeInferenceAnalyzer(TTypeInferenceTable& table) : TypeTable(table) {
    // Every documented module and, below it, every sub-module.
    std::vector<const TSymbolNode*> work(ModuleInfo.Root().Children.begin(), ModuleInfo.Root().Children.end());
    while (!work.empty()) {
        const TSymbolNode* m = work.back();
        work.pop_back();
        if (m->Kind != ntModule) continue;
        ModuleNames.insert(m->Name);
        work.insert(work.end(), m->Children.begin(), m->Children.end());
    }
}

void TTypeInferenceAnalyzer::AddModuleNames(const QStringList& names) {
    for (const QString& n : names) ModuleNames.insert(n.toStdString());
}

// Adds to the documented names gathered by the constructor, whereas SetProjectTypeNames replaces
// its three sets whole.
void TTypeInferenceAnalyzer::AddModuleNames(const std::vector<std::string>& names) {
    ModuleNames.insert(names.begin(), names.end());
}

void TTypeInferenceAnalyzer::SetProjectTypeNames(const QStringList& classes, const QStringList& structs,
                                                 const QStringList& enums) {
    auto toStd = [](const QStringList& l) {
        std::vector<std::string> v;
        for (const QString& s : l) v.push_back(s.toStdString());
        return v;
    };
    SetProjectTypeNames(toStd(classes), toStd(structs), toStd(enums));
}

void TTypeInferenceAnalyzer::SetProjectTypeNames(const std::vector<std::string>& classes,
                                                 const std::vector<std::string>& structs,
                                                 const std::vector<std::string>& enums) {
    ClassNames = {classes.begin(), classes.end()};
    StructNames = {structs.begin(), structs.end()};
    EnumNames = {enums.begin(), enums.end()};
}

// A root that is not a TSymbolNode becomes null in the cast, and the overload below then returns
// without touching the table.
void TTypeInferenceAnalyzer::AnalyzeFile(ISyntaxRoot* root, const QString& fileName, std::int32_t fileId) {
    AnalyzeFile(dynamic_cast<TSymbolNode*>(root), fileName.toStdString(), fileId);
}

void TTypeInferenceAnalyzer::AnalyzeFile(TSymbolNode* root, const std::string& fileName, std::int32_t fileId) {
    if (!root) return;
    CurrentFileName = fileName;
    CurrentFileId = fileId;
    // These caches are keyed by scope path alone, without the file. Left over from another file,
    // they would give a function with the same path the other one's return type.
    ReturnTypes.clear();
    ReturnsInProgress.clear();
    BodiesDone.clear();
    BodiesInProgress.clear();
    Nesting = 0;
    CurrentRoot = root;
    // emplace keeps the first of several root functions whose names differ at most in ASCII letter
    // case; FindFunction looks up with the same lowered key.
    RootFunctions.clear();
    for (TSymbolNode* c : root->Children)
        if (c->Kind == ntFunction) RootFunctions.emplace(LowerAscii(c->Name), c);
    TypeTable.ClearTouchMarks(fileId);
    // Root variables come first because class fields and function bodies may read them, even where
    // they stand higher in the file. Walk meets these declarations again later.
    for (TSymbolNode* c : root->Children)
        if (c->Kind == ntVarDeclaration) InferVarDecl(c, "Root", root);
    // Has to precede Walk: InferExprType answers this.x from the member types stored here.
    InferClassFields(root);
    StructFieldConflicts.clear();
    Walk(root, "Root", root, false);
    // Comes after Walk because the struct type of p in p.x = v is looked up among the variable
    // entries that Walk makes.
    InferStructFields(root);
}

// The owner sets the range in which the entry holds, and the token sets where it starts to apply.
// Without a token, Line and Column keep their defaults.
TTypeInferenceEntry TTypeInferenceAnalyzer::NewEntry(const std::string& name, const Inferred& t, const std::string& scope,
                                                     const TSymbolNode* owner, const TToken* at) const {
    TTypeInferenceEntry e;
    e.Name = name;
    e.TypeName = t.TypeName;
    e.Kind = t.Kind;
    e.IsInstance = t.IsInstance;
    e.ScopePath = scope;
    e.FileName = CurrentFileName;
    e.FileId = CurrentFileId;
    ScopeRange(owner, e);
    if (at) {
        e.Line = at->Line;
        e.Column = at->Column;
    }
    return e;
}

// body: a function's body, which does not enter nested functions or methods
// and opens a scope only for blocks and classes.
void TTypeInferenceAnalyzer::Walk(TSymbolNode* start, const std::string& scope, TSymbolNode* owner, bool body) {
    // A frame points at its scope's text: only a node that opens a scope makes one.
    std::deque<std::string> scopes;
    // The return statements of each function's body, met on the way: its
    // return type is inferred from them once the body has been walked.
    using Returns = std::vector<const TSymbolNode*>;
    // Frames hold pointers into both deques. Adding at the end of a deque does not move its
    // elements; a vector could reallocate and leave those pointers dangling.
    std::deque<Returns> returns;
    struct Frame {
        TSymbolNode* Node;
        const std::string* Scope;
        TSymbolNode* Owner;
        Returns* Into;
        bool Post;
    };
    std::vector<Frame> work{{start, &scope, owner, nullptr, false}};
    while (!work.empty()) {
        // Copied before the pop, since the pushes further down may reallocate the stack.
        const Frame f = work.back();
        work.pop_back();
        TSymbolNode* n = f.Node;
        // This frame was pushed below the function's children, so it comes up once the whole
        // function has been walked and the variables its returns name have entries.
        if (f.Post) {
            InferFunctionReturn(n, *f.Scope, f.Into);
            continue;
        }
        // Nested functions are left to the main walk or to a call that needs them.
        if (body && n != start && IsFunctionKind(n->Kind)) continue;
        const std::string* s = f.Scope;
        TSymbolNode* o = f.Owner;
        if (n->Kind == ntBlock) {
            // The block's label becomes part of the path, which keeps its variables apart from
            // those of the enclosing scope.
            s = &scopes.emplace_back(*f.Scope + "." + BlockLabel(n));
            o = n;
        } else if (n->Kind == ntClass || (!body && IsFunctionKind(n->Kind))) {
            s = &scopes.emplace_back(*f.Scope + "." + n->Name);
            o = n;
        }
        switch (n->Kind) {
        case ntVarDeclaration: InferVarDecl(n, *s, o); break;
        case ntAssignExpr: InferAssignment(n, *s, o); break;
        case ntForeachStmt: InferForeach(n, *s, o); break;
        // Into is null outside a function body and throughout a body-only walk, where
        // InferFunctionReturn gathers the returns itself.
        case ntReturn: if (f.Into) f.Into->push_back(n); break;
        default: break;
        }
        Returns* into = f.Into;
        const TSymbolNode* fnBody = nullptr;
        if (!body && IsFunctionKind(n->Kind)) {
            into = &returns.emplace_back();
            work.push_back({n, s, o, into, true});
            // ArgCount is also the index of the body among the children: with two arguments the
            // body is Children[2]. A count below zero or past the end means there is no body to
            // take returns from.
            if (n->ArgCount >= 0 && static_cast<std::size_t>(n->ArgCount) < n->Children.size())
                fnBody = n->Children[n->ArgCount];
        }
        // Of a function, only the body's returns are its own.
        const bool ownsBody = into != f.Into;
        // The stack reverses order: with Right pushed first and the children last and backwards,
        // child 0 is visited first, then the other children, then Left, then Right. Entries are
        // thus made in the order that later lookups rely on.
        if (n->Right) work.push_back({n->Right, s, o, ownsBody ? nullptr : into, false});
        if (n->Left) work.push_back({n->Left, s, o, ownsBody ? nullptr : into, false});
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it)
            work.push_back({PrefetchNode(*it), s, o, !ownsBody || *it == fnBody ? into : nullptr, false});
    }
}

// A declaration without an initializer gets no entry here; a later assignment can supply one.
// Members declared in a struct are skipped, as they are fields and not variables of a scope.
void TTypeInferenceAnalyzer::InferVarDecl(TSymbolNode* decl, const std::string& scope, const TSymbolNode* owner) {
    if (decl->Children.empty() || (decl->Parent && decl->Parent->Kind == ntStruct)) return;
    const TSymbolNode* init = decl->Children[0];
    Inferred t;
    if (!InferExprType(init, t.TypeName, t.Kind, t.IsInstance)) return;
    TTypeInferenceEntry e = NewEntry(decl->Name, t, scope, owner, decl->TokenPtr());
    // The children of an ArrayDimension node are not read as elements, so such an array starts
    // without an element type and can get one from the first typed a[i] = v.
    if ((t.Kind == itkList || t.Kind == itkArray) && !(init->Kind == ntArray && init->Name == "ArrayDimension"))
        InferElementType(init, e);
    TypeTable.AddEntry(std::move(e));
}

void TTypeInferenceAnalyzer::InferAssignment(TSymbolNode* assign, const std::string& scope, const TSymbolNode* owner) {
    const TSymbolNode* target = assign->Left;
    const TSymbolNode* value = assign->Right;
    if (!target || !value) return;
    Inferred t;
    // a[i] = v types the elements of a, not a itself. The first known type stays: after a[0] = 5
    // the element is Integer, and a[1] = "x" changes nothing. In a[0][1] = v the indexed part is
    // not a plain name, so nothing is recorded.
    if (target->Kind == ntIndexExpr && !target->Children.empty() && target->Children[0]->Kind == ntIdentifier) {
        const TSymbolNode* id = target->Children[0];
        const TToken* tok = id->TokenPtr();
        TTypeInferenceEntry e;
        if (tok && InferExprType(value, t.TypeName, t.Kind, t.IsInstance) &&
            TypeTable.FindEntry(id->Name, scope, tok->Line, tok->Column, CurrentFileId, e) &&
            (e.ElementTypeName.empty() || e.ElementKind == itkUnknown)) {
            e.ElementTypeName = t.TypeName;
            e.ElementKind = t.Kind;
            TypeTable.AddEntry(std::move(e));
        }
        return;
    }
    if (target->Kind != ntIdentifier || !InferExprType(value, t.TypeName, t.Kind, t.IsInstance)) return;
    const TToken* at = assign->TokenPtr() ? assign->TokenPtr() : target->TokenPtr();
    const TSymbolNode* holder = nullptr;
    // Climbs to the nearest scope that declares the name before the assignment. A declaration
    // further down in the same scope does not count, and the search then goes on outwards.
    for (const TSymbolNode* s = owner; s && !holder; s = s->Parent) {
        if (!IsScopeNode(s->Kind)) continue;
        const TSymbolNode* last = nullptr;
        for (const TSymbolNode* c : s->Children)
            if (c->Kind == ntVarDeclaration && SameIgnoringAsciiCase(c->Name, target->Name) && Before(c->TokenPtr(), at))
                last = c;
        if (last) holder = s;
    }
    // The entry belongs to the declaring scope but bears the assignment's position. With x
    // declared in f and x = "s" inside a block of f, the String entry is stored under f's path, so
    // it is not confined to the block. A name declared nowhere above gets its entry where it is
    // assigned.
    TTypeInferenceEntry e = holder ? NewEntry(target->Name, t, ScopePathOf(holder), holder, at)
                                   : NewEntry(target->Name, t, scope, owner, at);
    if (t.Kind == itkList || t.Kind == itkArray) InferElementType(value, e);
    TypeTable.AddEntry(std::move(e));
}

// The loop variable takes the element type of a list or array literal, or of a variable whose
// element type is already recorded. Other sources, such as a call, leave it untyped.
void TTypeInferenceAnalyzer::InferForeach(TSymbolNode* loop, const std::string& scope, const TSymbolNode*) {
    if (loop->Children.size() < 2 || loop->Children[0]->Kind != ntVarDeclaration) return;
    const TSymbolNode* var = loop->Children[0];
    const TSymbolNode* source = loop->Children[1];
    TTypeInferenceEntry element;
    if (source->Kind == ntList || source->Kind == ntArray) {
        InferElementType(source, element);
    } else if (source->Kind == ntIdentifier && source->TokenPtr()) {
        TTypeInferenceEntry e;
        if (TypeTable.FindEntry(source->Name, ScopePathOf(source), source->TokenPtr()->Line, source->TokenPtr()->Column,
                                CurrentFileId, e) &&
            !e.ElementTypeName.empty() && e.ElementKind != itkUnknown)
            element = e;
    }
    if (element.ElementTypeName.empty() || element.ElementKind == itkUnknown) return;
    Inferred t{element.ElementTypeName, element.ElementKind, false};
    // The path is the surrounding scope's, but the range is the loop's own, which confines the
    // variable to the loop. Walk reaches the loop's children afterwards, so the body can already
    // use the entry.
    TypeTable.AddEntry(NewEntry(var->Name, t, scope, loop, var->TokenPtr()));
}

// Elements of unknown type are passed over, but two known types that differ leave the entry as it
// was: 1, an untyped name and 2 give Integer, while 1 and "a" give none. For nested lists the
// element type is just List.
void TTypeInferenceAnalyzer::InferElementType(const TSymbolNode* literal, TTypeInferenceEntry& entry) {
    if (!literal || (literal->Kind != ntList && literal->Kind != ntArray) || literal->Children.empty()) return;
    std::string name;
    TInferredTypeKind kind = itkUnknown;
    bool any = false;
    for (const TSymbolNode* c : literal->Children) {
        Inferred t;
        if (!InferExprType(c, t.TypeName, t.Kind, t.IsInstance)) continue;
        if (any && (!SameIgnoringAsciiCase(name, t.TypeName) || kind != t.Kind)) return;
        name = t.TypeName;
        kind = t.Kind;
        any = true;
    }
    if (!any) return;
    entry.ElementTypeName = name;
    entry.ElementKind = kind;
}

// False means unknown; typeName and kind then keep what the caller passed in, so they must not be
// read. Apart from literals, names, calls and dot expressions, a node has no type here, arithmetic
// included.
bool TTypeInferenceAnalyzer::InferExprType(const TSymbolNode* node, std::string& typeName, TInferredTypeKind& kind,
                                           bool& isInstance) {
    isInstance = false;
    if (!node) return false;
    auto give = [&](const std::string& name, TInferredTypeKind k) {
        typeName = name;
        kind = k;
        return true;
    };
    switch (node->Kind) {
    case ntInteger: return give("Integer", itkInteger);
    case ntBoolean: return give("Boolean", itkBoolean);
    case ntString: return give("String", itkString);
    case ntFloat: return give("Float", itkFloat);
    case ntNil: return give("Nil", itkNil);
    case ntList: return give("List", itkList);
    case ntMap: return give("Map", itkMap);
    case ntArray: return give("Array", itkArray);
    default: break;
    }
    if (node->Kind == ntIdentifier) {
        // The program's own types before the VM's modules: a class Time is the class.
        if (ClassNames.count(node->Name)) return give(node->Name, itkClass);
        if (StructNames.count(node->Name)) return give(node->Name, itkStruct);
        if (EnumNames.count(node->Name)) return give(node->Name, itkEnum);
        // A variable named like a module (draw) is the variable.
        if (ModuleNames.count(node->Name) && !node->FindDeclarationInScope(node->Name))
            return give(node->Name, itkModule);
        const TToken* t = node->TokenPtr();
        TTypeInferenceEntry e;
        // Looked up at the position of this use, because one variable can have several entries as
        // assignments change its type.
        if (t && TypeTable.FindEntry(node->Name, ScopePathOf(node), t->Line, t->Column, CurrentFileId, e) &&
            IsValidEntry(e)) {
            isInstance = e.IsInstance;
            return give(e.TypeName, e.Kind);
        }
        return false;
    }
    Inferred out;
    if (node->Kind == ntCallExpr) {
        if (!InferCallType(node, out)) return false;
    } else if (node->Kind == ntInfixDotExpr) {
        // The key is the enclosing class and the field, as InferClassFields stores it. Without a
        // stored type the expression stays unknown, since InferDotType takes no this on its left.
        if (node->Left && node->Left->Kind == ntThis && node->Right && node->Right->Kind == ntIdentifier) {
            const TSymbolNode* cls = node->FindEnclosingClass();
            TTypeInferenceEntry e;
            if (cls && TypeTable.TryGetMemberType(cls->Name + "." + node->Right->Name, e)) {
                isInstance = e.IsInstance;
                return give(e.TypeName, e.Kind);
            }
        }
        if (!InferDotType(node, out)) return false;
    } else {
        return false;
    }
    isInstance = out.IsInstance;
    return give(out.TypeName, out.Kind);
}

// A documented return type is tried before the new and load rule, so a module that documents its
// own load gets that declared type. If neither applies, a call through a dot is unknown.
bool TTypeInferenceAnalyzer::InferCallType(const TSymbolNode* call, Inferred& out) {
    const TSymbolNode* callee = call->Left;
    if (callee && callee->Kind == ntInfixDotExpr && callee->Left && callee->Left->Kind == ntIdentifier && callee->Right) {
        if ((callee->Right->Kind == ntIdentifier || callee->Right->Kind == ntCallExpr) &&
            InferModuleCallType(callee->Left, callee->Right->Name, out))
            return true;
        if (SameIgnoringAsciiCase(callee->Right->Name, "new") || SameIgnoringAsciiCase(callee->Right->Name, "load")) {
            out = {callee->Left->Name, itkModule, true};
            return true;
        }
        return false;
    }
    if (callee) return false;  // a value called
    // A plain call of a struct or class name creates an instance, so these sets are asked before
    // functions.
    if (StructNames.count(call->Name)) {
        out = {call->Name, itkStruct, true};
        return true;
    }
    // A capitalized name that is no function in reach and no module is also taken for a class:
    // Sprite() gives an instance of Sprite even when the project lists do not contain it.
    if (ClassNames.count(call->Name) ||
        (!FindFunction(call) && StartsWithCapital(call->Name) && !ModuleNames.count(call->Name))) {
        out = {call->Name, itkClass, true};
        return true;
    }
    return InferFunctionCallType(call, out);
}

// Handles x.name and x.f() with a plain name on the left; longer chains such as a.b.c stay
// unknown. As for calls, a documented function goes before new and load.
bool TTypeInferenceAnalyzer::InferDotType(const TSymbolNode* dot, Inferred& out) {
    const TSymbolNode* left = dot->Left;
    const TSymbolNode* right = dot->Right;
    if (!left || left->Kind != ntIdentifier || !right) return false;
    const std::string& x = left->Name;
    if (right->Kind == ntCallExpr && InferModuleCallType(left, right->Name, out)) return true;
    if (right->Kind == ntCallExpr &&
        (SameIgnoringAsciiCase(right->Name, "new") || SameIgnoringAsciiCase(right->Name, "load"))) {
        TInferredTypeKind k = ClassNames.count(x)    ? itkClass
                              : ModuleNames.count(x) ? itkModule
                              : StartsWithCapital(x) ? itkModule
                                                     : itkUnknown;
        if (k == itkUnknown) return false;
        out = {x, k, true};
        return true;
    }
    // An enum member has the type of its enum: with Color in EnumNames, Color.Red is Color, and
    // not an instance.
    if (EnumNames.count(x)) {
        out = {x, itkEnum, false};
        return true;
    }
    if (ModuleNames.count(x) && !ClassNames.count(x) && !StructNames.count(x) && right->Kind == ntIdentifier) {
        // A right-hand name that is itself a known module stands alone as the type, so
        // Display.draw becomes draw if draw is in ModuleNames; otherwise the dotted name is kept
        // in normalized form.
        out = {ModuleNames.count(right->Name) ? right->Name : NormalizeDottedName(x + "." + right->Name), itkModule, false};
        return true;
    }
    return false;
}

// M.f(...) of a documented module function with a declared return type; M is
// a module name or a variable that holds a module. The program's own classes
// come first, as everywhere here.
bool TTypeInferenceAnalyzer::InferModuleCallType(const TSymbolNode* module, const std::string& function,
                                                 Inferred& out) {
    std::string path;
    if (ClassNames.count(module->Name) || StructNames.count(module->Name)) return false;
    // If the name is not a module, the variable's entry at this position may still say that it
    // holds one, and that entry's type name becomes the path.
    if (ModuleNames.count(module->Name)) {
        path = module->Name;
    } else if (const TToken* t = module->TokenPtr()) {
        TTypeInferenceEntry e;
        if (TypeTable.FindEntry(module->Name, ScopePathOf(module), t->Line, t->Column, CurrentFileId, e) &&
            IsValidEntry(e) && e.Kind == itkModule)
            path = NormalizeDottedName(e.TypeName);
    }
    if (path.empty()) return false;
    const TSymbolNode* docs = ModuleInfo.FindModule(path);
    if (!docs) docs = ModuleInfo.FindByPath(path);
    if (!docs) return false;
    for (const TSymbolNode* c : docs->Children) {
        if (c->Kind != ntFunction || !SameIgnoringAsciiCase(c->Name, function)) continue;
        const std::string type = TModuleInfoManager::GetReturnTypeName(c);
        const TInferredTypeKind kind = TypeNameToKind(type);
        // The first function of the name decides: if its declared type is not recognised, later
        // ones of the same name are not tried.
        if (kind == itkUnknown) return false;
        out = {type, kind, kind == itkModule || kind == itkClass || kind == itkBitmap || kind == itkFile};
        return true;
    }
    return false;
}

// The nearest function of the call's name (letter case ignored); the root's by its index.
TSymbolNode* TTypeInferenceAnalyzer::FindFunction(const TSymbolNode* call) const {
    for (const TSymbolNode* s = call; s; s = s->Parent) {
        // The climb ends at the root, where the index replaces a scan of all top-level children
        // for each call.
        if (s == CurrentRoot) {
            auto it = RootFunctions.find(LowerAscii(call->Name));
            return it == RootFunctions.end() ? nullptr : it->second;
        }
        for (TSymbolNode* c : s->Children)
            if (c->Kind == ntFunction && SameIgnoringAsciiCase(c->Name, call->Name)) return c;
    }
    return nullptr;
}

// Works ahead of the main walk: a call to a function further down infers its body and return type
// now and keeps the result. The value is never marked as an instance, whatever the function
// returns.
bool TTypeInferenceAnalyzer::InferFunctionCallType(const TSymbolNode* call, Inferred& out) {
    TSymbolNode* fn = FindFunction(call);
    if (!fn) return false;
    const std::string path = ScopePathOf(fn);
    const std::string key = LowerAscii(path);
    // Nothing is stored when the cap is hit, so a later call from a shallower level can still
    // infer this function.
    if (!ReturnTypes.count(key)) {
        // A chain of calls into functions further down nests here: past the cap the type is unknown.
        if (Nesting >= kMaxNesting) return false;
        ++Nesting;
        // The body goes first, since a return often names a local variable that needs an entry by
        // then.
        InferFunctionBody(fn, path);
        InferFunctionReturn(fn, path);
        --Nesting;
    }
    auto it = ReturnTypes.find(key);
    // An empty record means the function was inferred without a usable type. No record means it
    // has no body or its return type is being inferred right now, as in a recursive call.
    if (it == ReturnTypes.end() || it->second.TypeName.empty() || it->second.Kind == itkUnknown) return false;
    out = {it->second.TypeName, it->second.Kind, false};
    return true;
}

// found holds the returns that Walk collected; without it they are searched for here. The type
// comes from the returns whose type is known, and these have to agree.
void TTypeInferenceAnalyzer::InferFunctionReturn(const TSymbolNode* fn, const std::string& scope,
                                                 const std::vector<const TSymbolNode*>* found) {
    const std::string key = LowerAscii(scope);
    // Stops recursion: while f is in progress, a return of f() finds no type and is passed over,
    // so its other returns decide.
    if (ReturnsInProgress.count(key) || ReturnTypes.count(key)) return;
    if (fn->ArgCount < 0 || static_cast<std::size_t>(fn->ArgCount) >= fn->Children.size()) return;
    ReturnsInProgress.insert(key);
    std::vector<const TSymbolNode*> returns;
    if (found) returns = *found;
    std::vector<const TSymbolNode*> work;
    if (!found) work.push_back(fn->Children[fn->ArgCount]);
    while (!work.empty()) {
        const TSymbolNode* n = work.back();
        work.pop_back();
        if (n->Kind == ntReturn) returns.push_back(n);
        // The returns of a function nested in this one belong to that function.
        if (IsFunctionKind(n->Kind)) continue;
        if (n->Right) work.push_back(n->Right);
        if (n->Left) work.push_back(n->Left);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) work.push_back(*it);
    }
    Inferred result;
    bool cancelled = false;
    for (const TSymbolNode* r : returns) {
        // A bare return has no say in the type.
        if (r->Children.empty()) continue;
        Inferred t;
        if (!InferExprType(r->Children[0], t.TypeName, t.Kind, t.IsInstance)) continue;
        if (result.Kind == itkUnknown) {
            // One disagreement settles it as unknown: return nil and return 5 give Nil against
            // Integer, so no type is kept.
            result = t;
        } else if (!SameIgnoringAsciiCase(result.TypeName, t.TypeName) || result.Kind != t.Kind) {
            cancelled = true;
            break;
        }
    }
    // Kept even when unknown: each function is inferred once per analysis.
    if (!cancelled && !result.TypeName.empty() && result.Kind != itkUnknown)
        ReturnTypes[key] = {result.TypeName, result.Kind};
    else
        ReturnTypes[key] = {};
    ReturnsInProgress.erase(key);
}

// Gives the function's variables their entries before a caller needs its return type. The
// in-progress mark stops a body that leads back to itself through calls, and the done mark saves a
// second walk on demand.
void TTypeInferenceAnalyzer::InferFunctionBody(TSymbolNode* fn, const std::string& scope) {
    const std::string key = LowerAscii(scope);
    if (BodiesDone.count(key) || BodiesInProgress.count(key)) return;
    if (fn->ArgCount < 0 || static_cast<std::size_t>(fn->ArgCount) >= fn->Children.size()) return;
    BodiesInProgress.insert(key);
    Walk(fn->Children[fn->ArgCount], scope, fn, true);
    BodiesDone.insert(key);
    BodiesInProgress.erase(key);
}

// The set argument is ignored; the kind picks the name set. Built-in kinds such as Integer or List
// give false, and the callers use that to filter what they record.
bool TTypeInferenceAnalyzer::InList(const std::set<std::string>&, TInferredTypeKind kind, const std::string& name) const {
    switch (kind) {
    case itkModule: return ModuleNames.count(name) != 0;
    case itkClass: return ClassNames.count(name) != 0;
    case itkStruct: return StructNames.count(name) != 0;
    case itkEnum: return EnumNames.count(name) != 0;
    default: return false;
    }
}

// A member's first type is kept; one that disagrees forgets it for the rest of the analysis.
void TTypeInferenceAnalyzer::RecordMemberType(const std::string& key, const Inferred& t, std::set<std::string>& conflicts) {
    TTypeInferenceEntry old;
    if (TypeTable.TryGetMemberType(key, old)) {
        // Remembering the key matters: for fields set to Dog, Cat and Dog again, the second
        // removes the entry, and without the conflict mark the third would record Dog as if it
        // were the first.
        if (old.Kind != t.Kind || old.TypeName != t.TypeName) {
            TypeTable.RemoveMemberType(key);
            conflicts.insert(key);
        }
        return;
    }
    TTypeInferenceEntry e;
    e.Name = key;
    e.TypeName = t.TypeName;
    e.Kind = t.Kind;
    e.IsInstance = t.IsInstance;
    e.FileName = CurrentFileName;
    e.FileId = CurrentFileId;
    TypeTable.SetMemberType(key, e);
}

void TTypeInferenceAnalyzer::InferClassFields(TSymbolNode* root) {
    if (TypeTable.IsFileLocked(CurrentFileId)) return;
    // Drops what an earlier analysis of this file stored; otherwise a field whose type has changed
    // in the source would count as a conflict with its own old entry.
    TypeTable.RemoveMemberTypesOfFile(CurrentFileId);
    std::set<std::string> conflicting;
    for (TSymbolNode* cls : root->Children) {
        if (cls->Kind != ntClass) continue;
        TSymbolList fields;
        cls->CollectThisFieldAssignments(fields);
        for (TSymbolNode* a : fields) {
            const std::string key = cls->Name + "." + a->Left->Right->Name;
            if (conflicting.count(key)) continue;
            Inferred t;
            // Fields are recorded for module, class, struct and enum values alone. Others are
            // passed over without a conflict: this.pet = Dog() followed by this.pet = nil keeps
            // Dog.
            if (!InferExprType(a->Right, t.TypeName, t.Kind, t.IsInstance) || !InList({}, t.Kind, t.TypeName)) continue;
            RecordMemberType(key, t, conflicting);
        }
    }
}

void TTypeInferenceAnalyzer::InferStructFields(TSymbolNode* root) {
    if (TypeTable.IsFileLocked(CurrentFileId) || StructNames.empty()) return;
    std::vector<TSymbolNode*> work{root};
    while (!work.empty()) {
        TSymbolNode* n = work.back();
        work.pop_back();
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) work.push_back(*it);
        // Looks for the shape p.x = v with a plain name before the dot, the one form whose struct
        // can be found through a variable entry.
        if (n->Kind != ntAssignExpr || !n->Left || n->Left->Kind != ntInfixDotExpr || !n->Right) continue;
        const TSymbolNode* a = n->Left->Left;
        const TSymbolNode* b = n->Left->Right;
        if (!a || !b || a->Kind != ntIdentifier || b->Kind != ntIdentifier || !a->TokenPtr()) continue;
        TTypeInferenceEntry owner;
        const TToken* t = a->TokenPtr();
        // The scope from the node itself: a search of the whole tree for each
        // assignment made a file's analysis quadratic.
        if (!TypeTable.FindEntry(a->Name, ScopePathOf(a), t->Line, t->Column, CurrentFileId,
                                 owner) ||
            owner.Kind != itkStruct || !StructNames.count(owner.TypeName))
            continue;
        Inferred v;
        if (!InferExprType(n->Right, v.TypeName, v.Kind, v.IsInstance)) continue;
        // Wider than for class fields: lists and maps are recorded too.
        if (!(InList({}, v.Kind, v.TypeName) || v.Kind == itkList || v.Kind == itkMap)) continue;
        // The key names the struct type and not the variable, so p.pos and q.pos of the same
        // struct share one entry and must agree.
        const std::string key = owner.TypeName + "." + b->Name;
        if (StructFieldConflicts.count(key)) continue;
        RecordMemberType(key, v, StructFieldConflicts);
    }
}

TInferredTypeKind TTypeInferenceAnalyzer::TypeNameToKind(const std::string& text) const {
    static const char* const values[] = {"Integer", "Float", "String", "Boolean", "Nil",
                                         "List",    "Map",   "Array",  "Bitmap",  "File"};
    const std::string t = TrimBlanks(text);
    // The index is added to itkInteger, so the array must keep the enum's order: Float at 1
    // becomes itkInteger + 1. Built-in names are tried first and in either letter case, so a
    // project class called File is read here as the built-in kind.
    for (int i = 0; i < 10; ++i)
        if (SameIgnoringAsciiCase(t, values[i])) return static_cast<TInferredTypeKind>(itkInteger + i);
    if (ModuleNames.count(t)) return itkModule;
    if (ClassNames.count(t)) return itkClass;
    if (StructNames.count(t)) return itkStruct;
    if (EnumNames.count(t)) return itkEnum;
    return itkUnknown;
}
