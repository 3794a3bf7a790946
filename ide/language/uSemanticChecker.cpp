/*
 * Checks a set of parsed files for undefined names, wrong members, argument counts, duplicates,
 * bad inheritance and unsuitable key mappings, and reports what it finds. CheckFiles drives it: it
 * completes the file list, resets the per-pass caches, then either replays a file's stored
 * findings or runs the checks while recording reports and looked-up names. The checks share one
 * chain of lookups, from the scopes around a node through the root index to the files its own file
 * sees. The caches hold pointers into the trees, so the trees must stay alive and unchanged during
 * a pass. Where a type cannot be resolved, the member checks stay silent.
 */
#include "language/uSemanticChecker.h"

#include "language/uBaseDefinitions.h"
#include "language/uKIVONativeTypesInfo.h"

#include <algorithm>
#include <cstdio>

// Walks the whole subtree, because the token of an operator or a call need not be the one that
// ends furthest right. A null node, or one without any token, gives 0.
std::int32_t MaxEndColumn(const TSymbolNode* node) {
    if (!node) return 0;
    std::int32_t best = 0;
    node->ForEachNode([&best](const TSymbolNode* n) {
        if (n->Token) best = std::max(best, n->Token->EndColumn);
    });
    return best;
}

namespace {

// The declaration of a name that is in force where node stands: the nearest
// scope that declares it; there, for a function or method, the last one, since
// a later definition replaces an earlier one when the program runs.
TSymbolNode* FindDeclInForce(const TSymbolNode* node, const std::string& name,
                             const std::unordered_map<std::string, TSymbolNode*>* rootIndex = nullptr) {
    // Starts with the children of node itself and climbs to the root. The position of a
    // declaration within its scope plays no part, so one that follows the use is found as well.
    for (const TSymbolNode* s = node; s; s = s->Parent) {
        // The index already holds the root's answer under the same rule, so a miss there is final.
        // Without an index the root's children are scanned like those of any other scope.
        if (rootIndex && s->Kind == ntRoot) {
            auto it = rootIndex->find(name);
            return it == rootIndex->end() ? nullptr : it->second;
        }
        TSymbolNode* first = nullptr;
        TSymbolNode* lastFunction = nullptr;
        for (TSymbolNode* c : s->Children) {
            if (!IsDeclarationKind(c->Kind) || c->Name != name) continue;
            if (!first) first = c;
            if (IsFunctionKind(c->Kind)) lastFunction = c;
        }
        // With a variable f followed by two functions f, the second function is returned; with a
        // variable and a class of the same name, whichever comes first.
        if (lastFunction) return lastFunction;
        if (first) return first;
    }
    return nullptr;
}

// Functions and methods by name and arity, anything else by name.
std::string DeclarationKey(const TSymbolNode* n) {
    // A function add with two parameters gets "add@2" and a class add gets "add". Functions that
    // differ in arity therefore have different keys, and a function never shares a key with a
    // variable of its name.
    if (!IsFunctionKind(n->Kind)) return n->Name;
    std::string key;
    key.reserve(n->Name.size() + 4);
    key += n->Name;
    key += '@';
    key += std::to_string(n->ArgCount);
    return key;
}

// A dotted path spelled by an identifier or a chain of dot expressions of identifiers.
bool SpellPath(const TSymbolNode* n, std::string& path) {
    // The chain leans left: A.b.c is a dot expression whose Left spells "A.b" and whose Right is
    // c. The path is written only on success, so after false the caller's string is unchanged.
    if (!n) return false;
    if (n->Kind == ntIdentifier) {
        path = n->Name;
        return true;
    }
    if (n->Kind == ntInfixDotExpr && n->Right && n->Right->Kind == ntIdentifier) {
        std::string left;
        if (!SpellPath(n->Left, left)) return false;
        path = left + "." + n->Right->Name;
        return true;
    }
    return false;
}

const TToken* TokenOf(const TSymbolNode* n) { return n ? n->TokenPtr() : nullptr; }
}  // namespace

TErrorTracker::TErrorTracker(TErrorManager& errors) : Errors_(errors) {}

// The parent clause is the first identifier child of the class node. Empty means no parent, or
// that cls is null or not a class, so chain walks can use it as their end.
std::string TErrorTracker::ParentClassName(const TSymbolNode* cls) {
    if (!cls || cls->Kind != ntClass) return {};
    for (const TSymbolNode* c : cls->Children)
        if (c->Kind == ntIdentifier) return c->Name;
    return {};
}

// Asked for at every lookup that leaves the file: kept for the pass.
const std::vector<const TSourceFile*>& TErrorTracker::Visible(const TSourceFile* file) const {
    // The entry is made before the test, so a file without an import set keeps an empty list. The
    // list leaves out the file itself and files without a tree, which is why callers may use
    // g->Tree directly.
    auto [it, fresh] = VisibleCache_.try_emplace(file);
    if (!fresh || !ImportCache_.HasImportSet(file)) return it->second;
    for (const TSourceFile* g : Files_)
        if (g != file && g->Tree && ImportCache_.IsReachable(file, g)) it->second.push_back(g);
    return it->second;
}

// Looks in the file first, then in those it sees, and builds a file's name table at the first
// question about it. The flag and the cache must belong together: a class table asked for with the
// enum flag would be filled with the wrong kind.
TSymbolNode* TErrorTracker::FindCached(std::unordered_map<const TSourceFile*, NameCache>& cache, bool classes,
                                       const std::string& name, const TSourceFile* file) {
    auto lookIn = [&](const TSourceFile* f) -> TSymbolNode* {
        if (!f || !f->Tree) return nullptr;
        auto it = cache.find(f);
        if (it == cache.end()) {
            NameCache names;
            // Names are stored in lower case, and emplace keeps the first node of a name, so an
            // earlier declaration wins over a later one that differs only in letter case. The
            // nodes come from the whole tree, nested ones included.
            for (const TSymbolNode* n : NodesOf(f, classes ? ntClass : ntEnum))
                names.emplace(LowerAscii(n->Name), const_cast<TSymbolNode*>(n));
            it = cache.emplace(f, std::move(names)).first;
        }
        auto hit = it->second.find(LowerAscii(name));
        return hit == it->second.end() ? nullptr : hit->second;
    };
    if (TSymbolNode* n = lookIn(file)) return n;
    for (const TSourceFile* g : Visible(file))
        if (TSymbolNode* n = lookIn(g)) return n;
    return nullptr;
}

TSymbolNode* TErrorTracker::FindClassDecl(const std::string& name, const TSourceFile* file) {
    return FindCached(ClassCache_, true, name, file);
}

TSymbolNode* TErrorTracker::FindEnumDecl(const std::string& name, const TSourceFile* file) {
    return FindCached(EnumCache_, false, name, file);
}

// Unlike classes and enums, structs are looked for only among the direct children of a tree, and
// without a table.
TSymbolNode* TErrorTracker::FindStructDecl(const std::string& name, const TSourceFile* file) {
    auto lookIn = [&](const TSourceFile* f) -> TSymbolNode* {
        if (!f || !f->Tree) return nullptr;
        for (TSymbolNode* c : f->Tree->Children)
            if (c->Kind == ntStruct && SameIgnoringAsciiCase(c->Name, name)) return c;
        return nullptr;
    };
    if (TSymbolNode* n = lookIn(file)) return n;
    for (const TSourceFile* g : Visible(file))
        if (TSymbolNode* n = lookIn(g)) return n;
    return nullptr;
}

TSymbolNode* TErrorTracker::FindModuleNode(const std::string& name) const {
    const std::string path = NormalizeDottedName(name);
    TSymbolNode* byPath = ModuleInfo_.FindByPath(path);
    // A path that is known but leads to a node without children is not accepted yet; the fallbacks
    // below may find a fuller node. It is returned at the end all the same, so the caller can tell
    // an empty module from an unknown one.
    if (byPath && !byPath->Children.empty()) return byPath;
    // A sub-module such as Display.draw has no members of its own: the module of its name has them.
    if (const auto dot = path.rfind('.'); dot != std::string::npos) {
        TSymbolNode* last = ModuleInfo_.FindByPath(path.substr(dot + 1));
        if (last && !last->Children.empty()) return last;
    }
    if (TSymbolNode* m = ModuleInfo_.FindModule(path)) return m;
    return byPath;
}

// A name the program declares where node stands or in a file it sees: such a
// name is the program's, whatever module shares it.
bool TErrorTracker::DeclaredByProgram(const TSymbolNode* node, const std::string& name, const TSourceFile* file) {
    // The first two lookups compare names exactly, the last three ignore ASCII letter case. A
    // class timer therefore also claims the name Timer.
    return FindDeclInForce(node, name, &RootIndex(file)) || FindDeclInImports(name, file) ||
           FindClassDecl(name, file) || FindEnumDecl(name, file) || FindStructDecl(name, file);
}

// An expression spelling a path the module documentation knows, whose first
// part is a module's exact name that the program does not declare itself.
bool TErrorTracker::IsModulePath(const TSymbolNode* expr, const TSourceFile* file, std::string& path) {
    // The path is already filled in when a later test fails, so callers must go by the result and
    // not by the string.
    if (!SpellPath(expr, path) || !ModuleInfo_.FindByPath(path)) return false;
    const std::string first = path.substr(0, path.find('.'));
    const TSymbolNode* top = ModuleInfo_.FindByPath(first);
    // FindByPath ignores letter case, so this comparison is what makes the first part exact:
    // "display" finds the module Display and is refused here.
    if (!top || top->Name != first) return false;
    const TSymbolNode* head = expr;
    while (head && head->Kind == ntInfixDotExpr) head = head->Left;
    // The leftmost identifier is where the lookup has to start, as its scopes decide whether a
    // variable of the program hides the module.
    return !DeclaredByProgram(head, first, file);
}

TSymbolNode* TErrorTracker::FindDeclInImports(const std::string& name, const TSourceFile* file) {
    // Starting at the root of each visible file leads straight to its index, so only top-level
    // declarations of other files are found.
    for (const TSourceFile* g : Visible(file))
        if (TSymbolNode* n = FindDeclInForce(g->Tree, name, &RootIndex(g))) return n;
    return nullptr;
}

// The root's declaration in force for each name, built once per file and pass.
const std::unordered_map<std::string, TSymbolNode*>& TErrorTracker::RootIndex(const TSourceFile* file) {
    // The file must have a tree. The result follows the same rule as FindDeclInForce, and the two
    // must stay in step, because that function trusts the index in place of its own scan.
    auto it = RootIndex_.find(file);
    if (it != RootIndex_.end()) return it->second;
    std::unordered_map<std::string, TSymbolNode*> index;
    for (TSymbolNode* c : file->Tree->Children) {
        if (!IsDeclarationKind(c->Kind)) continue;
        auto [slot, fresh] = index.emplace(c->Name, c);
        // The last function of a name is in force; otherwise the first declaration.
        if (!fresh && IsFunctionKind(c->Kind)) slot->second = c;
    }
    return RootIndex_.emplace(file, std::move(index)).first->second;
}

const std::vector<const TSymbolNode*>& TErrorTracker::NodesOf(const TSourceFile* file, TNodeType kind) {
    return PassCache().NodesOf(file->Tree).ByKind[kind];
}

// The table knows variables by name and scope; a parameter, or a variable
// declared outside the fact's scope, that is in force where node stands is
// another variable of the same name, whose type the table does not know.
bool TErrorTracker::EntryIsOfDeclInForce(const TTypeInferenceEntry& e, const TSymbolNode* node,
                                         const std::string& name) {
    // Answers true wherever nothing speaks against the fact: no node, no declaration in sight, a
    // declaration that is not a variable, or one without a token.
    if (!node) return true;
    const TSymbolNode* decl = FindDeclInForce(node, name);
    if (!decl || decl->Kind != ntVarDeclaration || !decl->Parent) return true;
    const TSymbolNode* owner = decl->Parent;
    if (IsFunctionKind(owner->Kind)) {
        const auto at = std::find(owner->Children.begin(), owner->Children.end(), decl) - owner->Children.begin();
        // The first ArgCount children of a function are its parameters, so a smaller position
        // means that a parameter hides the variable the fact is about.
        if (at < owner->ArgCount) return false;
    }
    const TToken* t = decl->TokenPtr();
    if (!t) return true;
    auto before = [](std::int32_t l1, std::int32_t c1, std::int32_t l2, std::int32_t c2) {
        return l1 < l2 || (l1 == l2 && c1 < c2);
    };
    // Both ends of the scope count as inside. For a scope from 10:1 to 20:5, a variable declared
    // at 12:3 matches the fact, while one declared at 8:3 is another variable.
    return !before(t->Line, t->Column, e.ScopeStartLine, e.ScopeStartColumn) &&
           !before(e.ScopeEndLine, e.ScopeEndColumn, t->Line, t->Column);
}

bool TErrorTracker::ResolveTypeOfName(const std::string& name, const TSymbolNode* node, const TSourceFile* file,
                                      std::string& typeName, TInferredTypeKind& kind, TSymbolNode*& decl) {
    decl = nullptr;
    if (!TypeTable) return false;
    const TToken* t = TokenOf(node);
    TTypeInferenceEntry e;
    // Noted before the lookup and even if it fails, since a fact that appears later would change
    // the finding. The 0 is filled in by CheckFiles once the file's checks are done.
    if (Recording_) Recording_->TypeNames.emplace_back(name, 0);
    // A node without a token is looked up at the largest 32-bit line and column, that is, behind
    // all real positions.
    if (!TypeTable->FindEntry(name, ScopePathOf(node), t ? t->Line : 2147483647, t ? t->Column : 2147483647,
                              file->Id, e) ||
        !IsValidEntry(e) || e.Kind == itkNil || !EntryIsOfDeclInForce(e, node, name))
        return false;
    typeName = e.Kind == itkModule ? NormalizeDottedName(e.TypeName) : e.TypeName;
    kind = e.Kind;
    switch (kind) {
    case itkModule: decl = FindModuleNode(typeName); break;
    case itkClass: decl = FindClassDecl(typeName, file); break;
    case itkStruct: decl = FindStructDecl(typeName, file); break;
    case itkEnum: decl = FindEnumDecl(typeName, file); break;
    default:
        if (IsValueTypeKind(kind)) {
            const std::string native = NativeTypeNameOfKind(kind);
            if (!native.empty()) decl = NativeTypes_.FindType(native);
        }
        break;
    }
    // A known type whose declaration is not found still returns false, though typeName and kind
    // are set by then. ResolveNameToType overwrites or clears them in that case.
    return decl != nullptr;
}

bool TErrorTracker::ResolveNameToType(const std::string& name, const TSymbolNode* node, const TSourceFile* file,
                                      std::string& typeName, TInferredTypeKind& kind, TSymbolNode*& decl) {
    // An inferred type goes first, because a variable may share its name with a type; only then is
    // the name itself taken as an enum, a class or a module.
    if (ResolveTypeOfName(name, node, file, typeName, kind, decl)) return true;
    // The program's own types before the modules: a class Timer is the class.
    if ((decl = FindEnumDecl(name, file))) {
        kind = itkEnum;
    } else if ((decl = FindClassDecl(name, file))) {
        kind = itkClass;
    } else if (!DeclaredByProgram(node, name, file) && (decl = FindModuleNode(name))) {
        kind = itkModule;
    } else {
        typeName.clear();
        kind = itkUnknown;
        return false;
    }
    // Uses the spelling of the declaration, so messages name the type as it was declared and not
    // as it was written at the use.
    typeName = decl->Name;
    return true;
}

bool TErrorTracker::FindMember(TSymbolNode* decl, TInferredTypeKind kind, const TSourceFile* file,
                               const std::string& member, TSymbolNode*& found, TNodeType& foundKind,
                               std::int32_t arity) {
    found = nullptr;
    // On false, found is null and foundKind is left as it was, so callers must not read the kind
    // then.
    if (!decl) return false;
    if (kind == itkEnum || kind == itkModule || IsValueTypeKind(kind)) {
        // These kinds have a flat list of members: the first child whose name matches wins,
        // whatever its kind.
        for (TSymbolNode* c : decl->Children)
            if (SameIgnoringAsciiCase(c->Name, member)) {
                found = c;
                foundKind = c->Kind;
                return true;
            }
        return false;
    }
    if (kind == itkClass) {
        std::vector<std::string> seen;
        for (TSymbolNode* cls = decl; cls;) {
            // Ends the walk when a class comes round again. With A under B and B under A, the
            // search visits each once and then goes on to the native methods.
            if (std::find(seen.begin(), seen.end(), cls->Name) != seen.end()) break;
            seen.push_back(cls->Name);
            // The last method of the name is the one in force; init is chosen by its arity.
            TSymbolNode* method = nullptr;
            for (TSymbolNode* c : cls->Children) {
                if (c->Kind != ntMethod || !SameIgnoringAsciiCase(c->Name, member)) continue;
                // With init taking one and init taking two parameters, a call with two arguments
                // skips the first. If none fits, the search goes on to the fields and the parent
                // class. A negative arity turns the test off.
                if (member == "init" && arity >= 0 && c->ArgCount != arity) continue;
                method = c;
            }
            if (method) {
                found = method;
                foundKind = ntMethod;
                return true;
            }
            TSymbolList fields;
            // A field exists by being assigned through this, so the collected nodes are either the
            // assignments or the dot expressions themselves. The node handed out is the name to
            // the right of the dot, reported as a property.
            cls->CollectThisFieldAssignments(fields);
            for (TSymbolNode* a : fields) {
                const TSymbolNode* target = a->Kind == ntAssignExpr ? a->Left : a;
                const TSymbolNode* field = target && target->Kind == ntInfixDotExpr ? target->Right : nullptr;
                if (field && SameIgnoringAsciiCase(field->Name, member)) {
                    found = const_cast<TSymbolNode*>(field);
                    foundKind = ntProperty;
                    return true;
                }
            }
            for (TSymbolNode* c : cls->Children)
                if (c->Kind == ntProperty && SameIgnoringAsciiCase(c->Name, member)) {
                    found = c;
                    foundKind = ntProperty;
                    return true;
                }
            const std::string parent = ParentClassName(cls);
            cls = parent.empty() ? nullptr : FindClassDecl(parent, file);
        }
        // Reached when no class in the chain has the member: methods that the native type
        // documentation lists for instances.
        if (TSymbolNode* m = NativeTypes_.FindMethod("Instance", member)) {
            found = m;
            foundKind = m->Kind;
            return true;
        }
        return false;
    }
    if (kind == itkStruct) {
        for (TSymbolNode* c : decl->Children)
            if (c->Kind == ntVarDeclaration && SameIgnoringAsciiCase(c->Name, member)) {
                found = c;
                foundKind = ntProperty;
                return true;
            }
        if (TSymbolNode* m = NativeTypes_.FindMethod("Struct", member)) {
            found = m;
            foundKind = m->Kind;
            return true;
        }
        return false;
    }
    return false;
}

void TErrorTracker::Report(const TSourceFile* file, TErrorType type, std::int32_t line, std::int32_t column,
                           std::int32_t endLine, std::int32_t endColumn, const std::string& message) {
    // Recording_ is set only while one file is being checked. Reports made outside that stretch,
    // such as import cycles, are not stored and are worked out anew in each pass.
    if (Recording_)
        Recording_->Reports.push_back({file->Id, file->FileName, type, line, column, endLine, endColumn, message});
    Errors_.AddError(file->Id, file->FileName, type, line, column, endLine, endColumn, message, dsSemantic);
}

namespace {
// Inside the protected part of a try statement, what would stop the VM is
// caught by the program; inside a lambda, whether and where it runs (often
// under a caller's try) is known only when the program runs. The finding is a
// warning there, not an error.
bool InsideTryBody(const TSymbolNode* node) {
    // Looks at each ancestor together with its parent, so it knows through which child of a try
    // statement the node is reached; a catch is outside the protected part. A function with '@' in
    // its name is a lambda.
    for (const TSymbolNode* n = node; n && n->Parent; n = n->Parent) {
        if (n->Parent->Kind == ntTryStmt && n->Kind != ntCatch) return true;
        if (n->Kind == ntFunction && n->Name.find('@') != std::string::npos) return true;
    }
    return false;
}
}  // namespace

void TErrorTracker::ReportAtNode(const TSourceFile* file, const TSymbolNode* node, const std::string& message,
                                 TErrorType type) {
    // Only an error is softened. A type that is already a warning passes through unchanged.
    if (type == etSyntaxError && InsideTryBody(node)) type = etWarning;
    const TToken* t = TokenOf(node);
    const std::int32_t line = t ? t->Line : 0, column = t ? t->Column : 0;
    // Marks the whole expression, from the node's own token to the rightmost end column below it.
    // Without a token the start is 0:0.
    Report(file, type, line, column, line, MaxEndColumn(node), message);
}

void TErrorTracker::ReportAtToken(const TSourceFile* file, const TSymbolNode* node, const std::string& message,
                                  TErrorType type) {
    if (type == etSyntaxError && InsideTryBody(node)) type = etWarning;
    const TToken* t = TokenOf(node);
    const std::int32_t line = t ? t->Line : 0, column = t ? t->Column : 0;
    // Marks just the node's own token, for findings about a single name instead of an expression.
    Report(file, type, line, column, line, t ? t->EndColumn : 0, message);
}

void TErrorTracker::ReportUndefined(const TSymbolNode* node, const std::string& kindText, const TSourceFile* file) {
    // The one place where the checks let the runtime's names pass, so a lookup may fail for a
    // built-in without a report. The comparison is exact.
    if (IsPredefinedName(node->Name)) return;
    ReportAtNode(file, node, kindText + " \"" + node->Name + "\" is not defined.");
}

// ---------------------------------------------------------------- the pass

void TErrorTracker::CheckFiles(std::vector<TSourceFile*>& files) {
    // Has to come first: it can lengthen the list, and the import graph, the visible files and the
    // findings by position are all built on the final one.
    ResolveExternalImports(files);
    ClassCache_.clear();
    EnumCache_.clear();
    RootIndex_.clear();
    TopLevelKeys_.clear();
    Files_ = files;
    ImportCache_.Build(Files_, MainFile);
    // Visible lists are filled on demand from the import graph, so older ones must go once the
    // graph is rebuilt.
    VisibleCache_.clear();
    AssignedMembers_.clear();
    AnyPropertySet_ = false;
    TSemanticCheckCache& cache = PassCache();
    // Comes before the first NodesOf of the pass, so entries of trees that are gone are dropped
    // before new ones are added.
    cache.KeepOnly(Files_);
    // Collected over all files before any is checked, because an assignment in one file can give a
    // field to an instance of a class from another. After p.speed = 3 anywhere, a read of speed is
    // not reported for any class.
    for (const TSourceFile* f : Files_) {
        for (const TSymbolNode* n : NodesOf(f, ntAssignExpr))
            if (n->Left && n->Left->Kind == ntInfixDotExpr && n->Left->Right && n->Left->Right->Kind == ntIdentifier)
                AssignedMembers_.insert(n->Left->Right->Name);
        for (const TSymbolNode* n : NodesOf(f, ntCallExpr))
            if (n->Name == "setProperty") AnyPropertySet_ = true;
    }
    // Reported directly and without recording, so replaying a file's findings below cannot repeat
    // a cycle.
    for (const TImportChain& r : ImportCache_.Cycles()) {
        std::string text;
        for (const TSourceFile* p : r.Path) text += (text.empty() ? "" : " -> ") + BareFileName(p->FileName);
        const TToken* t = r.Token;
        Report(r.File, etSyntaxError, t->Line, t->Column + 1, t->EndLine, t->EndColumn + 1,
               "Circular import detected: " + text);
    }
    // A file's findings depend on its tree, the trees of the files it
    // reaches, the type facts of the names it looks up and the pass's inputs:
    // where none changed, the last pass's findings are given again.
    std::string inputs = PassInputs();
    // The equal count makes cache.Files[i] a valid index, and the equal inputs, which list the
    // files in order, make it the same file.
    const bool sameInputs = inputs == cache.Inputs && cache.Files.size() == Files_.size();
    // Given its full size at once, since Recording_ points at an element and must not be left
    // dangling by a growing vector.
    std::vector<TFileFindings> findings(Files_.size());
    for (std::size_t i = 0; i < Files_.size(); ++i) {
        const TSourceFile* f = Files_[i];
        // External files lend their declarations to the others but are not checked themselves.
        // Their slot stays empty so that positions still match.
        if (f->External || !f->Tree) continue;
        // The file's own tree first, then the reached ones in pass order; the comparison with the
        // last pass depends on this order.
        std::vector<TTreeKey> trees{KeyOfTree(f->Tree)};
        for (const TSourceFile* g : Files_)
            if (g != f && ImportCache_.Reaches(f, g)) trees.push_back(KeyOfTree(g->Tree));
        if (sameInputs && FindingsStillHold(cache.Files[i], trees)) {
            for (const TReportCall& r : cache.Files[i].Reports)
                Errors_.AddError(r.FileId, r.FileName, r.Type, r.Line, r.Column, r.EndLine, r.EndColumn, r.Message,
                                 dsSemantic);
            // Moved into the new findings, so an unchanged file can be replayed in the next pass
            // too.
            findings[i] = std::move(cache.Files[i]);
            continue;
        }
        findings[i].Trees = std::move(trees);
        Recording_ = &findings[i];
        CheckModuleUses(f);
        CheckImportsExist(f);
        CheckIdentifiers(f);
        CheckIndexIdentifiers(f);
        CheckDuplicates(f);
        CheckCalls(f);
        CheckSuperCalls(f);
        CheckInheritance(f);
        CheckBoardInputMap(f);
        Recording_ = nullptr;
        auto& names = findings[i].TypeNames;
        // All versions are still 0 here, so repeated names are equal pairs and unique can drop
        // them. Filling in the versions first would gain nothing and cost a lookup for each
        // repetition.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (auto& [name, version] : names) version = TypeTable ? TypeTable->NameVersion(name) : 0;
    }
    cache.Inputs = std::move(inputs);
    cache.Files = std::move(findings);
}

std::string TErrorTracker::PassInputs() const {
    std::string s = BuildTarget;
    auto add = [&s](const std::string& part) {
        // The zero byte keeps neighbouring parts apart: "ab" and "c" would otherwise give the same
        // text as "a" and "bc", and a change could go unnoticed.
        s += '\0';
        s += part;
    };
    add(TypeTable ? "facts" : "no facts");
    add(MainFile ? MainFile->Path : std::string());
    for (const TSourceFile* f : Files_) {
        add(std::to_string(f->Id) + (f->External ? " external" : "") + (f->Tree ? "" : " no tree"));
        add(f->FileName);
        add(f->Path);
        for (const std::string& name : f->Imports) add(name);
        // Import positions belong here because the messages about cycles and unfound imports carry
        // them.
        for (const TToken* t : f->ImportTokens)
            add(std::to_string(t->Line) + ":" + std::to_string(t->Column) + ":" + std::to_string(t->EndLine) + ":" +
                std::to_string(t->EndColumn));
    }
    std::vector<std::string> members(AssignedMembers_.begin(), AssignedMembers_.end());
    // Sorted so that the text depends on which names there are and not on the order in which the
    // set yields them.
    std::sort(members.begin(), members.end());
    add(AnyPropertySet_ ? "properties set" : "");
    for (const std::string& m : members) add(m);
    return s;
}

bool TErrorTracker::FindingsStillHold(const TFileFindings& last, const std::vector<TTreeKey>& trees) const {
    // Compares address, root id and order. A newly reached import or a freshly parsed one makes
    // the lists differ and the file is checked again.
    if (last.Trees != trees) return false;
    for (const auto& [name, version] : last.TypeNames)
        if ((TypeTable ? TypeTable->NameVersion(name) : 0) != version) return false;
    return true;
}

void TErrorTracker::ResolveExternalImports(std::vector<TSourceFile*>& files) {
    if (!ExternalFile) return;
    // The list grows inside the loop, so imports of an external file are followed in their turn.
    // That is why it goes by index and reads the size each time; iterators would not survive
    // push_back.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TSourceFile* f = files[i];
        for (const std::string& name : f->Imports) {
            if (TrimBlanks(name).empty()) continue;
            const std::string path = CanonicalSourcePath(ResolveImportPath(f->Path, name));
            // Paths are compared in canonical form, so a file already in the list is not asked for
            // again. This also ends the loop when external files import each other.
            if (std::any_of(files.begin(), files.end(), [&](const TSourceFile* g) { return g->Path == path; })) continue;
            TSourceFile* ext = ExternalFile(path);
            if (!ext) continue;
            Errors_.RemoveErrors(ext->Id, ext->FileName, kAllStages);
            Errors_.RemoveWarnings(ext->FileName, kAllStages);
            if (std::find(files.begin(), files.end(), ext) == files.end()) files.push_back(ext);
        }
    }
}

// Goes through the module nodes at the top of the tree. Unknown names are not remembered, so a
// second use of one is again reported as unknown and not as a duplicate.
void TErrorTracker::CheckModuleUses(const TSourceFile* file) {
    std::vector<std::string> seen;
    for (const TSymbolNode* c : file->Tree->Children) {
        if (c->Kind != ntModule) continue;
        // "_NativeStd" documents the globals: no program can use it as a module.
        if (!ModuleInfo_.IsModule(c->Name) || c->Name == "_NativeStd") {
            ReportAtToken(file, c, "Module name \"" + c->Name + "\" unknown");
        } else if (std::find(seen.begin(), seen.end(), c->Name) != seen.end()) {
            ReportAtToken(file, c, "Duplicate module name \"" + c->Name + "\" detected", etWarning);
        } else {
            seen.push_back(c->Name);
        }
    }
}

void TErrorTracker::CheckImportsExist(const TSourceFile* file) {
    // The two lists are read by the same index, and the shorter one sets the limit.
    const std::size_t count = std::min(file->Imports.size(), file->ImportTokens.size());
    for (std::size_t k = 0; k < count; ++k) {
        if (ImportCache_.ImportTarget(file, k)) continue;
        std::string s = file->Imports[k];
        // Changes only the text of the message, which shows forward slashes however the import was
        // written.
        std::replace(s.begin(), s.end(), '\\', '/');
        const TToken* t = file->ImportTokens[k];
        Report(file, etSyntaxError, t->Line, t->Column + 1, t->EndLine, t->EndColumn + 1,
               "Import file not found: \"" + s + "\"");
    }
}

bool TErrorTracker::IsDefined(const TSymbolNode* node, const TSourceFile* file) {
    // The enclosing scopes by their children, the root (thousands of globals) by its index.
    for (const TSymbolNode* s = node; s && s->Parent; s = s->Parent)
        for (const TSymbolNode* c : s->Children)
            if (IsDeclarationKind(c->Kind) && c->Name == node->Name) return true;
    // Enclosing scopes have been searched by now. What remains goes from near to far: this file's
    // root, the files it sees, and last the modules it uses, whose nodes are not found through the
    // index of declarations.
    if (RootIndex(file).count(node->Name)) return true;
    if (FindDeclInImports(node->Name, file)) return true;
    for (const TSymbolNode* c : file->Tree->Children)
        if (c->Kind == ntModule && c->Name == node->Name) return true;
    return false;
}

void TErrorTracker::CheckIdentifiers(const TSourceFile* file) {
    for (const TSymbolNode* n : NodesOf(file, ntIdentifier)) {
        // A use: neither a member nor an index's part, nor inside a member.
        if (!n->Parent || n->Parent->Kind == ntInfixDotExpr || n->Parent->Kind == ntIndexExpr) continue;
        if (n->Parent->Parent && n->Parent->Parent->Kind == ntInfixDotExpr) continue;
        // The parent named by a class is an identifier node as well, so an unknown one is reported
        // here; CheckInheritance ends its walk there without a message.
        if (!IsDefined(n, file)) ReportUndefined(n, "Identifier", file);
    }
    CheckMemberAccess(file);
}

void TErrorTracker::CheckMemberAccess(const TSourceFile* file) {
    for (const TSymbolNode* d : NodesOf(file, ntInfixDotExpr)) {
        // A dot expression that is part of a call is left to CheckMemberCall, which also knows the
        // number of arguments. Both tree shapes of a call are tested, here and on the next line.
        if (d->Parent && d->Parent->Kind == ntCallExpr && d->Parent->Left == d) continue;
        if (d->Right && d->Right->Kind == ntCallExpr) continue;
        const TSymbolNode* right = d->Right;
        const TSymbolNode* left = d->Left;
        if (!right || right->Kind != ntIdentifier || !left) continue;
        std::string path;
        if (IsModulePath(left, file, path)) {
            const TSymbolNode* module = FindModuleNode(path);
            if (!module) module = ModuleInfo_.FindByPath(path);
            const bool has = module && std::any_of(module->Children.begin(), module->Children.end(),
                                                   [&](const TSymbolNode* c) { return SameIgnoringAsciiCase(c->Name, right->Name); });
            if (module && !has)
                ReportAtToken(file, right, "Module \"" + path + "\" does not have member \"" + right->Name + "\".");
            // The path belongs to a module, so the type lookup below must not run on it, whether
            // or not a member was found.
            continue;
        }
        std::string typeName;
        TInferredTypeKind kind = itkUnknown;
        TSymbolNode* decl = nullptr;
        // For this the type is the enclosing class, with no need for type facts. Outside a class
        // there is nothing to compare with.
        if (left->Kind == ntThis) {
            decl = d->FindEnclosingClass();
            if (!decl) continue;
            typeName = decl->Name;
            kind = itkClass;
        } else if (left->Kind == ntIdentifier) {
            if (!ResolveNameToType(left->Name, left, file, typeName, kind, decl)) continue;
        } else {
            continue;
        }
        // Fields can be given to an instance from outside its class.
        if (kind == itkClass && (AnyPropertySet_ || AssignedMembers_.count(right->Name))) continue;
        TSymbolNode* found;
        TNodeType foundKind;
        if (!FindMember(decl, kind, file, right->Name, found, foundKind) &&
            !(left->Kind == ntThis && SubclassHasMember(decl, file, right->Name)))
            ReportAtToken(file, right,
                          std::string(KindCaption(kind)) + " \"" + typeName + "\" does not have member \"" + right->Name +
                              "\".");
    }
}

void TErrorTracker::CheckIndexIdentifiers(const TSourceFile* file) {
    std::vector<const TSymbolNode*> checks;
    // Takes up what CheckIdentifiers passes over, the direct parts of an index expression.
    for (const TSymbolNode* n : NodesOf(file, ntIndexExpr)) {
        const TSymbolNode* base = n->Children.empty() ? n->Left : n->Children[0];
        // In a.items[i] the index expression is the right side of the dot, so items is a member
        // and not a variable. Only i is checked then; in items[i] both are.
        const bool isMemberRight = n->Parent && n->Parent->Kind == ntInfixDotExpr && n->Parent->Right == n;
        if (base && base->Kind == ntIdentifier && !isMemberRight) checks.push_back(base);
        for (std::size_t i = 1; i < n->Children.size(); ++i)
            if (n->Children[i]->Kind == ntIdentifier) checks.push_back(n->Children[i]);
    }
    for (const TSymbolNode* n : checks)
        if (!IsDefined(n, file)) ReportUndefined(n, "Identifier", file);
}

void TErrorTracker::CheckDuplicates(const TSourceFile* file) {
    struct ScopeKeys {
        std::unordered_set<std::string> Keys;
        std::unordered_set<std::string> FunctionNames;
    };
    std::unordered_map<const TSymbolNode*, ScopeKeys> scopes;
    // The keys of each imported file's top level, made once per file and pass.
    std::vector<const std::unordered_set<std::string>*> imported;
    for (const TSourceFile* g : Files_) {
        if (g == file || !g->Tree || !ImportCache_.Reaches(file, g)) continue;
        // The set stays in TopLevelKeys_ for the rest of the pass and only its address is
        // collected, so files that import the same one share it.
        auto [it, fresh] = TopLevelKeys_.try_emplace(g);
        if (fresh)
            for (const TSymbolNode* c : g->Tree->Children)
                if (IsDeclarationKind(c->Kind)) it->second.insert(DeclarationKey(c));
        imported.push_back(&it->second);
    }
    auto message = [](const TSymbolNode* d) { return "Duplicate identifier \"" + d->Name + "\" in the same scope."; };
    // The declarations come in pre-order, so of two in the same scope the later one gets the
    // report.
    for (const TSymbolNode* d : PassCache().NodesOf(file->Tree).Declarations) {
        if (d->Name.find('@') != std::string::npos) continue;  // a lambda: no name of its own
        const std::string key = DeclarationKey(d);
        ScopeKeys& scope = scopes[d->Parent];
        // Two functions f with one parameter each share "f@1" and give an error. f with one and f
        // with two parameters have different keys and give the warning below.
        if (!scope.Keys.insert(key).second) {
            ReportAtToken(file, d, message(d));
        } else if (IsFunctionKind(d->Kind)) {
            // Only init is chosen by its arity; any other later definition replaces the earlier one.
            if (d->Name != "init" && scope.FunctionNames.count(d->Name)) ReportAtToken(file, d, message(d), etWarning);
        }
        // Entered after the test above, or a function would be taken for its own predecessor.
        if (IsFunctionKind(d->Kind)) scope.FunctionNames.insert(d->Name);
        // Only top-level names can collide with those of another file. The break below limits this
        // to one report per declaration, however many files share the name.
        if (d->Parent != file->Tree) continue;
        for (const std::unordered_set<std::string>* keys : imported) {
            if (keys->count(key)) {
                ReportAtToken(file, d, "Duplicate global identifier \"" + d->Name + "\" declared in another AST.");
                break;
            }
        }
    }
}

bool TErrorTracker::ClassChainHasMethod(TSymbolNode* cls, const TSourceFile* file, const std::string& name,
                                        std::int32_t arity, bool includeSelf) {
    std::vector<std::string> seen;
    // The class's own name counts as seen although its methods are not looked at, so a cyclic
    // chain that leads back to it ends there.
    if (!includeSelf && cls) {
        seen.push_back(cls->Name);
        const std::string parent = ParentClassName(cls);
        cls = parent.empty() ? nullptr : FindClassDecl(parent, file);
    }
    while (cls && std::find(seen.begin(), seen.end(), cls->Name) == seen.end()) {
        seen.push_back(cls->Name);
        // The arity must match exactly. A method of the right name with another count does not end
        // the search, since an ancestor may have one that fits.
        for (const TSymbolNode* c : cls->Children)
            if (c->Kind == ntMethod && SameIgnoringAsciiCase(c->Name, name) && c->ArgCount == arity) return true;
        const std::string parent = ParentClassName(cls);
        cls = parent.empty() ? nullptr : FindClassDecl(parent, file);
    }
    return false;
}

// this.m() in a class may reach a method that only its subclasses define: the
// instance's own class decides when the program runs.
bool TErrorTracker::SubclassHasMember(TSymbolNode* cls, const TSourceFile* file, const std::string& member) {
    std::vector<const TSourceFile*> files = Visible(file);
    // The file itself is not in its visible list and has to be added, as subclasses often stand
    // beside their base.
    files.insert(files.begin(), file);
    for (const TSourceFile* f : files) {
        TSymbolList classes;
        f->Tree->CollectClasses(classes);
        for (TSymbolNode* c : classes) {
            if (c == cls) continue;
            std::vector<const TSymbolNode*> seen;
            bool derives = false;
            // Climbs from each class towards its ancestors until it meets cls. The seen list ends
            // the climb in a cycle that does not contain cls.
            for (const TSymbolNode* a = c; a && std::find(seen.begin(), seen.end(), a) == seen.end();) {
                seen.push_back(a);
                if (a == cls) {
                    derives = true;
                    break;
                }
                const std::string parent = ParentClassName(a);
                // Resolved from the subclass's file, because a parent name means what it means
                // where the subclass is written.
                a = parent.empty() ? nullptr : FindClassDecl(parent, f);
            }
            TSymbolNode* found;
            TNodeType foundKind;
            if (derives && FindMember(c, itkClass, f, member, found, foundKind)) return true;
        }
    }
    return false;
}

// True means that the call is dealt with, reported or not; false means that its receiver could not
// be resolved or that it is no member call.
bool TErrorTracker::CheckMemberCall(const TSymbolNode* call, const TSourceFile* file) {
    const TSymbolNode* receiver = nullptr;
    std::string member;
    // The tree has two shapes for a member call: the dot expression as the callee, or the call as
    // the right side of a dot expression. Both are reduced to a receiver and a member name.
    if (call->Left && call->Left->Kind == ntInfixDotExpr) {
        receiver = call->Left->Left;
        member = call->Left->Right && call->Left->Right->Kind == ntIdentifier ? call->Left->Right->Name : call->Name;
    } else if (call->Parent && call->Parent->Kind == ntInfixDotExpr && call->Parent->Right == call) {
        receiver = call->Parent->Left;
        member = call->Name;
    }
    if (!receiver || member.empty()) return false;
    std::string typeName;
    TInferredTypeKind kind = itkUnknown;
    TSymbolNode* decl = nullptr;
    if (receiver->Kind == ntThis) {
        decl = call->FindEnclosingClass();
        if (!decl) return false;
        typeName = decl->Name;
        kind = itkClass;
    } else if (receiver->Kind == ntIdentifier) {
        // A plain name goes through the type facts first, since a variable may hide a module. Only
        // a receiver of another shape, such as A.b, is tried as a module path below.
        if (!ResolveNameToType(receiver->Name, receiver, file, typeName, kind, decl)) return false;
    } else if (std::string path; IsModulePath(receiver, file, path) && (decl = FindModuleNode(path))) {
        typeName = path;
        kind = itkModule;
    } else {
        return false;
    }
    const std::int32_t n = call->ArgCount;
    TSymbolNode* found;
    TNodeType foundKind;
    if (!FindMember(decl, kind, file, member, found, foundKind, n)) {
        // The subclass test matters for this alone, where the running object may be of a class
        // further down.
        if (receiver->Kind == ntThis && SubclassHasMember(decl, file, member)) return true;
        ReportAtNode(file, call,
                     std::string(KindCaption(kind)) + " \"" + typeName + "\" does not have member \"" + member + "\".");
        return true;
    }
    // A property may hold a function at run time, so calling one is not judged.
    if (foundKind == ntProperty) return true;
    if (IsFunctionKind(foundKind)) {
        // The number of arguments is not compared for module functions.
        if (kind == itkModule) return true;
        if (IsValueTypeKind(kind)) {
            // A native method may take optional arguments: its signature text gives the range.
            std::string native = NativeTypeNameOfKind(kind);
            if (native.empty()) native = typeName;
            if (NativeTypes_.FindMethodForArgCount(native, member, n)) return true;
            // The name exists but refuses this count, so the message can show the signature.
            if (const TSymbolNode* m = NativeTypes_.FindMethod(native, member))
                ReportAtNode(file, call,
                             "Method \"" + member + m->Signature + "\" does not accept " + std::to_string(n) +
                                 " parameters.");
            else
                ReportAtNode(file, call,
                             std::string(KindCaption(kind)) + " \"" + typeName + "\" does not have member \"" +
                                 member + "\".");
            return true;
        }
        // ArgCount is compared only for methods written in a class of the program. Methods from
        // the native documentation are held under other nodes.
        if (!found->Parent || found->Parent->Kind != ntClass) return true;
        if (found->ArgCount != n)
            ReportAtNode(file, call,
                         "Method \"" + member + "\" expects " + std::to_string(found->ArgCount) +
                             " parameters but got " + std::to_string(n) + ".");
        return true;
    }
    if (foundKind == ntMethod || found->Parent == nullptr) return true;
    // Reached, for example, by a module constant or an enum member that is called like a function.
    ReportAtNode(file, call,
                 "Member \"" + member + "\" of " + KindCaption(kind) + " \"" + typeName + "\" is not callable.");
    return true;
}

void TErrorTracker::CheckCalls(const TSourceFile* file) {
    for (const TSymbolNode* c : NodesOf(file, ntCallExpr)) {
        // Calls under super have rules of their own in CheckSuperCalls.
        if (c->Parent && c->Parent->Kind == ntSuper) continue;
        // A callee that is a value (h()(2), hs[0](1)) is known only when the program runs.
        if (c->Left && c->Left->Kind != ntInfixDotExpr) continue;
        if (CheckMemberCall(c, file)) continue;
        // A member call that could not be resolved ends here. Going on would look its name up as
        // if it were a global function and report methods as undefined.
        if ((c->Left && c->Left->Kind == ntInfixDotExpr) ||
            (c->Parent && c->Parent->Kind == ntInfixDotExpr && c->Parent->Right == c))
            continue;
        const std::int32_t n = c->ArgCount;
        // A class of this name settles that it can be called, so type facts are consulted only
        // without one.
        if (!FindClassDecl(c->Name, file)) {
            std::string typeName;
            TInferredTypeKind kind;
            TSymbolNode* decl;
            // Only plain values are surely not callable: a class held in a variable constructs.
            if (ResolveTypeOfName(c->Name, c, file, typeName, kind, decl) && IsValueTypeKind(kind)) {
                ReportAtNode(file, c,
                             "Identifier \"" + c->Name + "\" of " + KindCaption(kind) + " \"" + typeName +
                                 "\" is not callable.");
                continue;
            }
        }
        TSymbolNode* decl = FindDeclInForce(c, c->Name, &RootIndex(file));
        if (!decl) decl = FindDeclInImports(c->Name, file);
        if (!decl) {
            ReportUndefined(c, "Call", file);
            continue;
        }
        switch (decl->Kind) {
        case ntClass:
            // With two arguments, some class in the chain must have an init taking two. A call
            // without arguments is accepted without looking for one.
            if (n != 0 && !ClassChainHasMethod(decl, file, "init", n, true))
                ReportAtNode(file, c,
                             "Class \"" + c->Name + "\" does not have a constructor expecting " + std::to_string(n) +
                                 " parameters.");
            break;
        case ntStruct: {
            const auto fields = std::count_if(decl->Children.begin(), decl->Children.end(),
                                              [](const TSymbolNode* f) { return f->Kind == ntVarDeclaration; });
            // Fewer arguments than fields are accepted: for three fields, two arguments pass and
            // four are reported.
            if (fields < n)
                ReportAtNode(file, c,
                             "Struct \"" + c->Name + "\" has " + std::to_string(fields) + " fields but got " +
                                 std::to_string(n) + " arguments.");
            break;
        }
        case ntFunction: case ntMethod:
            if (decl->ArgCount != n)
                ReportAtNode(file, c,
                             "Function \"" + c->Name + "\" expects " + std::to_string(decl->ArgCount) +
                                 " parameters but got " + std::to_string(n) + ".");
            break;
        default: {
            // A variable can be judged only if exactly one function hangs directly under its
            // declaration, as when it is initialised with a lambda; its parameter count is then
            // compared. With none or several, nothing is said.
            const TSymbolNode* fn = nullptr;
            int count = 0;
            for (const TSymbolNode* ch : decl->Children)
                if (ch->Kind == ntFunction) {
                    fn = ch;
                    ++count;
                }
            if (count == 1 && fn->ArgCount != n)
                ReportAtNode(file, c,
                             "Function \"" + c->Name + "\" expects " + std::to_string(fn->ArgCount) +
                                 " parameters but got " + std::to_string(n) + ".");
            break;
        }
        }
    }
}

void TErrorTracker::CheckSuperCalls(const TSourceFile* file) {
    for (const TSymbolNode* s : NodesOf(file, ntSuper)) {
        if (s->Children.empty() || s->Children[0]->Kind != ntCallExpr) continue;
        const TSymbolNode* c = s->Children[0];
        std::string name = c->Name;
        // Cuts the name from '@' on, so that it can be compared with the plain names of the
        // methods.
        if (auto at = name.find('@'); at != std::string::npos) name.resize(at);
        const std::int32_t n = c->ArgCount;
        TSymbolNode* cls = s->FindEnclosingClass();
        if (!cls) {
            ReportAtToken(file, s, "\"super\" can only be used inside a class method.");
            continue;
        }
        const std::string parent = ParentClassName(cls);
        if (parent.empty()) {
            ReportAtToken(file, s, "Class \"" + cls->Name + "\" does not have a parent class.");
            continue;
        }
        if (!FindClassDecl(parent, file)) {
            ReportAtToken(file, s, "Parent class \"" + parent + "\" not found.");
            continue;
        }
        // The method may come from any further ancestor: the VM looks it up the chain.
        if (ClassChainHasMethod(cls, file, name, n, false)) continue;
        const TToken* st = TokenOf(s);
        const TToken* ct = TokenOf(c);
        // The range opens at super and ends with the last token of the call, so both are marked
        // together.
        Report(file, etSyntaxError, st ? st->Line : 0, st ? st->Column : 0, ct ? ct->Line : 0, MaxEndColumn(c),
               "Parent class \"" + parent + "\" does not have method \"" + name + "\" with " + std::to_string(n) +
                   " parameters.");
    }
}

void TErrorTracker::CheckInheritance(const TSourceFile* file) {
    for (const TSymbolNode* cls : NodesOf(file, ntClass)) {
        const TSymbolNode* clause = nullptr;
        for (const TSymbolNode* c : cls->Children)
            if (c->Kind == ntIdentifier) {
                clause = c;
                break;
            }
        if (!clause || !clause->Token) continue;
        if (clause->Name == cls->Name) {
            ReportAtToken(file, clause, "A class can't inherit from itself.");
            continue;
        }
        // Begins with the class itself. With A under B and B under A, the walk from A meets B,
        // then A again, and reports at A's clause; B gets its own report when its turn comes.
        std::vector<std::string> seen{cls->Name};
        std::string current = clause->Name;
        while (!current.empty()) {
            const TSymbolNode* found = FindClassDecl(current, file);
            // An unknown ancestor ends the chain, and no cycle can be shown beyond it.
            if (!found) break;
            if (std::find(seen.begin(), seen.end(), found->Name) != seen.end()) {
                ReportAtToken(file, clause,
                              "Inheritance cycle detected: class \"" + cls->Name +
                                  "\" is part of a cyclic inheritance chain.");
                break;
            }
            seen.push_back(found->Name);
            current = ParentClassName(found);
        }
    }
}

namespace {
bool NamedWin32(const TSymbolNode* n) { return SameIgnoringAsciiCase(n->Name, "HW_WIN32"); }

bool HoldsWin32(const TSymbolNode* n) {
    bool found = false;
    // Looks at names anywhere below n, whatever the surrounding expression, so a test for another
    // platform state that mentions HW_WIN32 counts as well.
    n->ForEachNode([&found](const TSymbolNode* m) { found = found || NamedWin32(m); });
    return found;
}

bool IsPlatformTest(const TSymbolNode* n) {
    if (!n || n->Kind != ntInfixExpr || n->Operator != "==" || !n->Left || !n->Right) return false;
    auto isCall = [](const TSymbolNode* m) {
        return (m->Kind == ntCallExpr || m->Kind == ntNativeStd) && SameIgnoringAsciiCase(m->Name, "platform");
    };
    auto isWin = [](const TSymbolNode* m) { return (m->Kind == ntIdentifier || m->Kind == ntCoreConstant) && NamedWin32(m); };
    // Accepts either order of the operands, platform() == HW_WIN32 and HW_WIN32 == platform().
    return (isCall(n->Left) && isWin(n->Right)) || (isCall(n->Right) && isWin(n->Left));
}

// The Input identifier of Input.map(..., "key"), or none.
const TSymbolNode* InputMapWithText(const TSymbolNode* p) {
    const TSymbolNode* receiver = nullptr;
    const TSymbolNode* call = nullptr;
    // Handles the same two shapes of a member call as CheckMemberCall.
    if (p->Kind == ntInfixDotExpr && p->Right && p->Right->Kind == ntCallExpr) {
        receiver = p->Left;
        call = p->Right;
    } else if (p->Kind == ntCallExpr && p->Left && p->Left->Kind == ntInfixDotExpr) {
        receiver = p->Left->Left;
        call = p;
    }
    if (!receiver || !call || !SameIgnoringAsciiCase(receiver->Name, "Input") || !SameIgnoringAsciiCase(call->Name, "map"))
        return nullptr;
    // The second argument decides: a string literal there makes the call a match, a number or a
    // variable does not.
    if (call->Children.size() < 2 || call->Children[1]->Kind != ntString) return nullptr;
    return receiver;
}
}  // namespace

// On a board Input.map takes a GPIO number: a key name outside code kept for
// Windows stops the VM.
void TErrorTracker::CheckBoardInputMap(const TSourceFile* file) {
    const std::string target = TrimBlanks(BuildTarget);
    if (target.empty() || SameIgnoringAsciiCase(target, "windows")) return;
    // Names are sorted by what is ever assigned to them in this file, without regard to scope. One
    // in flags and not in others can be true only through a platform test.
    std::unordered_set<std::string> flags, others;
    auto classify = [&](const std::string& name, const TSymbolNode* value) {
        // After var win = platform() == HW_WIN32, win is a flag. Setting it to false later keeps
        // it one, because that cannot open the guarded part elsewhere; assigning anything else
        // puts it among the others and disqualifies it.
        if (IsPlatformTest(value))
            flags.insert(name);
        else if (!(value && value->Kind == ntBoolean && SameIgnoringAsciiCase(value->Name, "false")))
            others.insert(name);
    };
    file->Tree->ForEachNode([&](const TSymbolNode* n) {
        if (n->Kind == ntVarDeclaration) {
            const bool inScope = n->Parent && (n->Parent->Kind == ntBlock || n->Parent->Kind == ntRoot);
            // A variable declared elsewhere than directly in a block or at the root, such as a
            // parameter, gets its value from outside and cannot serve as a flag.
            if (!inScope)
                others.insert(n->Name);
            else if (!n->Children.empty())
                classify(n->Name, n->Children[0]);
        } else if (n->Kind == ntAssignExpr && n->Left && n->Left->Kind == ntIdentifier) {
            classify(n->Left->Name, n->Right);
        }
    });
    auto guardsThen = [&](const TSymbolNode* p) {
        if ((p->Kind != ntIfStmt && p->Kind != ntElsif) || p->Children.empty()) return false;
        const TSymbolNode* c = p->Children[0];
        // The condition must be the bare flag. A negated or combined one does not count here.
        if (c->Kind != ntCondition || c->Children.size() != 1 || c->Children[0]->Kind != ntIdentifier) return false;
        const std::string& name = c->Children[0]->Name;
        return flags.count(name) && !others.count(name);
    };
    // The boolean travels down with each node: once a part is guarded, so is everything below it.
    std::vector<std::pair<const TSymbolNode*, bool>> work{{file->Tree, false}};
    while (!work.empty()) {
        auto [p, guarded] = work.back();
        work.pop_back();
        // An if statement that mentions HW_WIN32 anywhere guards all its branches, the else part
        // included, which leans towards silence.
        if (!guarded && p->Kind == ntIfStmt && HoldsWin32(p)) guarded = true;
        if (!guarded)
            if (const TSymbolNode* input = InputMapWithText(p)) {
                const TToken* t = input->TokenPtr();
                Report(file, etWarning, t ? t->Line : 0, t ? t->Column : 0, t ? t->Line : 0, MaxEndColumn(p),
                       "The build target is a board, and there Input.map takes a GPIO number: a key name stops the VM "
                       "(ERR_TYPE_MISMATCH). Put it inside if (platform() == HW_WIN32), or give the control its board "
                       "button in Game > Controls.");
            }
        if (p->Right) work.push_back({p->Right, guarded});
        if (p->Left) work.push_back({p->Left, guarded});
        // A Windows test guards what follows it in the same statement list too.
        std::vector<std::pair<const TSymbolNode*, bool>> children;
        // After if (platform() != HW_WIN32) return; the rest of the list runs on Windows alone.
        // From such a statement on, the following siblings therefore count as guarded too.
        bool running = guarded;
        for (const TSymbolNode* c : p->Children) {
            children.push_back({c, running || (c->Kind == ntThen && guardsThen(p))});
            if (!running && c->Kind == ntIfStmt && HoldsWin32(c)) running = true;
        }
        // Pushed in reverse, so the children are taken from the stack in source order and warnings
        // appear in that order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) work.push_back(*it);
    }
}
