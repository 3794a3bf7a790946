/*
 * Gathers, ranks and filters the completion proposals for a caret position in a code file.
 * AttachProject comes first: it sets the file list and the import map, without which BuildList
 * finds none of the program's symbols. BuildList splits the text before the caret into dotted
 * parts, then collects either the members of what stands before the last dot or the names visible
 * in scope plus the fixed vocabulary. FillView sorts the collected items, drops repeats and hands
 * the matches to the view. Resolver, Items and OwnedNodes carry one run's state and are reset by
 * the next BuildList.
 */
#include "editor/uCodeCompletionManager.h"

#include "editor/uCodeNavigation.h"
#include "language/uBaseDefinitions.h"
#include "shell/uProjectManager.h"

#include <algorithm>
#include <unordered_set>

namespace {
// The tree of a code file's node; none for a node of another kind.
const TSymbolNode* codeTree(const TProjectNode* node) {
    return node && node->NodeType == pntCode ? uCodeIntel::TreeOf(node) : nullptr;
}

bool ContainsIgnoringCase(const QStringList& list, const QString& s) {
    return list.contains(s, Qt::CaseInsensitive);
}

bool SameName(const std::string& a, const std::string& b) { return SameIgnoringAsciiCase(a, b); }

// Walks the imports depth first and lists each path once, in order of first meeting, whether or
// not a project file matches it. If main imports a and b, and a imports c, the result is a, c, b.
void CollectImports(const TProjectNode* node, const std::vector<TProjectNode*>& nodes, QStringList& result,
                    QStringList& visited) {
    // A work list in place of recursion: an import chain of any length costs no stack.
    struct TStep {
        const TProjectNode* Node;
        // Index of the next import to read, so a file resumes where it stopped once the files it
        // led to are done.
        int Next;
    };
    std::vector<TStep> work;
    auto enter = [&](const TProjectNode* n) {
        // A file is marked on entry, before its imports are read, so two files that import each
        // other end the walk instead of looping.
        if (ContainsIgnoringCase(visited, n->FileName)) return;
        visited << n->FileName;
        work.push_back({n, 0});
    };
    enter(node);
    while (!work.empty()) {
        TStep& step = work.back();
        if (step.Next >= step.Node->Imports.size()) {
            work.pop_back();
            continue;
        }
        // The path is copied and Next advanced before enter can push: push_back may move the
        // vector's storage and leave step dangling, so step must not be used below this line.
        QString path = step.Node->Imports[step.Next++];
        path.replace('\\', '/');
        if (!ContainsIgnoringCase(result, path)) result << path;
        for (const TProjectNode* other : nodes)
            if (ImportNameOf(other).compare(path, Qt::CaseInsensitive) == 0) {
                enter(other);
                break;
            }
    }
}
}  // namespace

QString ImportNameOf(const TProjectNode* node) {
    // The slash form in both cases: "Lib\util.kvo" must meet its import "Lib/util.kvo".
    QString name = node->FilePathRelative;
    name.replace('\\', '/');
    const qsizetype code = name.indexOf("Code/");
    return code >= 0 ? name.mid(code + 5) : name;
}

// ---------------------------------------------------------------------------

void TImportManager::RefreshImports(const std::vector<TProjectNode*>& nodes) {
    Map_.clear();
    for (TProjectNode* node : nodes) {
        // With two nodes of the same file name the first one's imports count.
        if (!node || Map_.count(node->FileName)) continue;
        QStringList imports, visited;
        CollectImports(node, nodes, imports, visited);
        Map_.emplace(node->FileName, imports);
    }
}

// Null means the file was not in the last refresh; an empty list means it imports nothing. The
// pointer leads into the map and is void after the next RefreshImports.
const QStringList* TImportManager::GetImports(const QString& fileName) const {
    auto it = Map_.find(fileName);
    return it == Map_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------

void TContextResolver::Resolve(const std::string& lineText, std::int32_t column, std::int32_t line,
                               const TSymbolNode* root) {
    HasDot = EndsWithDot = false;
    Parts.clear();
    if (!lineText.empty()) {
        const auto length = static_cast<std::int32_t>(lineText.size());
        // Columns count bytes from 1, and length + 1 is the place after the last byte. In a line
        // of 3 bytes, column 9 becomes 4.
        const std::int32_t end = column < 1 ? 1 : column > length + 1 ? length + 1 : column;
        // Back from the byte before the caret; at column 1 there is none.
        std::int32_t start = end;
        // With "x = foo.ba" and the caret at column 11, start moves back from 11 to 5, where the
        // space before foo stops it, and the expression is "foo.ba". Text after the caret is not
        // read.
        while (start > 1 && (uCodeIntel::IsIdentifierByte(lineText[std::size_t(start - 2)]) ||
                             lineText[std::size_t(start - 2)] == '.'))
            --start;
        std::string expression = lineText.substr(std::size_t(start - 1), std::size_t(end - start));
        // Taken before the closing dot is removed, so "foo." still counts as dotted. EndsWithDot
        // then tells whether the last part is a finished qualifier ("foo.") or a half-typed member
        // ("foo.ba").
        HasDot = expression.find('.') != std::string::npos;
        if (!expression.empty() && expression.back() == '.') {
            expression.pop_back();
            EndsWithDot = true;
        }
        std::size_t from = 0;
        // At the last piece find returns npos, min turns that into the size, and from passes the
        // end, which stops the loop. Empty pieces are dropped: "a..b" gives a and b.
        while (from <= expression.size()) {
            const std::size_t dot = std::min(expression.find('.', from), expression.size());
            if (dot > from) Parts.push_back(expression.substr(from, dot - from));
            from = dot + 1;
        }
    }
    ScopeNode = nullptr;
    if (root) {
        ScopeNode = root->FindNodeAt(line, column);
        if (!ScopeNode) ScopeNode = const_cast<TSymbolNode*>(root);
    }
}

std::string TContextResolver::QualifierPath() const {
    // The half-typed last part is left out: "a.b." gives "a.b", while "a.b" gives "a". The test
    // for empty Parts keeps the unsigned subtraction from wrapping around.
    const std::size_t n = EndsWithDot ? Parts.size() : (Parts.empty() ? 0 : Parts.size() - 1);
    std::string path;
    for (std::size_t i = 0; i < n; ++i) path += (i ? "." : "") + Parts[i];
    return path;
}

// ---------------------------------------------------------------------------

TCodeCompletionManager::TCodeCompletionManager(std::int32_t nodeId, QString fileName, bool fullDescriptions)
    : NodeId(nodeId), FileName(std::move(fileName)), ModuleInfo(fullDescriptions) {}

TCodeCompletionManager::~TCodeCompletionManager() = default;

const TTypeInferenceTable* TCodeCompletionManager::TypeTable() const {
    // Null without a project, without a table, or when the table is of another type. Callers take
    // that as "no inferred types".
    return Project_ ? dynamic_cast<const TTypeInferenceTable*>(Project_->TypeTable.get()) : nullptr;
}

void TCodeCompletionManager::AttachProject(TProjectNode* active, TProjectManager* project) {
    Project_ = project;
    if (!codeTree(active)) return;
    ProjectFiles.clear();
    // The active file must stay in front: AddContextItems takes it from there, FindTopLevel
    // searches it first, and AddImportedItems starts behind it. The nodes are borrowed, not owned.
    ProjectFiles.push_back(active);
    if (project) {
        project->RefreshParsedNodes(active->ID);
        std::vector<TProjectNode*> others;
        for (TProjectNode* n : project->ParsedNodes)
            if (n && n->ID != active->ID) others.push_back(n);
        // The model's list follows a hash: by id, every run sees the same order.
        std::sort(others.begin(), others.end(), [](const TProjectNode* a, const TProjectNode* b) { return a->ID < b->ID; });
        ProjectFiles.insert(ProjectFiles.end(), others.begin(), others.end());
    }
    // Comes last because imports are matched against the files just listed.
    ImportMap.RefreshImports(ProjectFiles);
}

// Without a tree, a dotted expression can still give the members of a known module. After a dot
// the general vocabulary is left out, since none of it could be a member of the qualifier.
void TCodeCompletionManager::BuildList(const TSymbolNode* root, const std::string& lineText, std::int32_t caretLine,
                                       std::int32_t caretColumn) {
    SyntaxRoot = root;
    CaretLine_ = caretLine;
    CaretColumn_ = caretColumn;
    Resolver.Resolve(lineText, caretColumn, caretLine, root);
    Items.clear();
    // Frees the nodes made by OwnNode in the previous run. Items hold copies of the texts, so they
    // do not depend on these nodes.
    OwnedNodes.clear();
    if (root) {
        AddContextItems();
    } else if (Resolver.HasDot) {
        // No tree to read: still the members of a module path typed in full.
        if (const TSymbolNode* module = ModuleInfo.FindByPath(Resolver.QualifierPath())) {
            TSymbolList list;
            AddModuleMembers(module, list);
            AddSymbolItems(list);
        }
    }
    if (!Resolver.HasDot) {
        AddModuleItems();
        TCodeCompletionCore::AddStdFunctions(Items);
        TCodeCompletionCore::AddConstants(Items);
        TCodeCompletionCore::AddKeywords(Items);
    }
}

void TCodeCompletionManager::FillView(TKIVOCompletionList& view) {
    // Higher priority comes first, then the name without regard to case. Being stable, the sort
    // keeps full ties in the order they were collected.
    std::stable_sort(Items.begin(), Items.end(), [](const auto& a, const auto& b) {
        if (a->Priority != b->Priority) return a->Priority > b->Priority;
        return LowerAscii(a->Name) < LowerAscii(b->Name);
    });
    view.Clear();
    const std::string typed = LowerAscii(view.CurrentString);
    // A name comes from several sources (a module both used and known, a
    // declaration seen in two files): the list shows it once, at its best.
    // Overloads of a function differ in their parameters and each stays.
    std::unordered_set<std::string> shown;
    for (const auto& item : Items) {
        const bool callable = item->Kind == "Function" || item->Kind == "Method";
        const std::string detail = callable && item->Detail.empty() ? "()" : item->Detail;
        // The first item with a key wins, and after the sort that is the one with the highest
        // priority. Callables add their parameters to the key, so area(r) and area(w,h) both stay,
        // while a plain name takes one row.
        if (!shown.insert(callable ? item->Name + '\n' + detail : item->Name).second) continue;
        // Matches anywhere in the name, not just at its start: "line" finds readLine.
        if (typed.empty() || LowerAscii(item->Name).find(typed) != std::string::npos)
            view.AddItem(item->Name, item->Kind, detail, item->Description);
    }
    if (view.Rows().empty()) view.AddNoMatchesItem();
}

void TCodeCompletionManager::AddModuleItems() {
    for (const TSymbolNode* m : ModuleInfo.GetModules())
        if (m->Kind == ntModule) Items.push_back(std::make_unique<TCompletionItem>(m->Name, m->Name, m->Description, "Module", 45));
}

// ---------------------------------------------------------------------------
// Declarations by name: the top level of each project file, in order.

TSymbolNode* TCodeCompletionManager::FindTopLevel(const std::string& name, TNodeType kind) const {
    // Looks at direct children of the file trees alone, so nested declarations are not found. The
    // active file's declaration wins over one of the same name elsewhere.
    for (const TProjectNode* file : ProjectFiles)
        if (const TSymbolNode* tree = codeTree(file))
            for (TSymbolNode* c : tree->Children)
                if (c->Kind == kind && SameName(c->Name, name)) return c;
    return nullptr;
}

TSymbolNode* TCodeCompletionManager::FindClass(const std::string& name) const { return FindTopLevel(name, ntClass); }
TSymbolNode* TCodeCompletionManager::FindStruct(const std::string& name) const { return FindTopLevel(name, ntStruct); }
TSymbolNode* TCodeCompletionManager::FindEnum(const std::string& name) const { return FindTopLevel(name, ntEnum); }

TSymbolNode* TCodeCompletionManager::NodeOfType(const std::string& typeName, TInferredTypeKind kind,
                                                bool replaceEmptyModule) const {
    switch (kind) {
    case itkModule: {
        TSymbolNode* m = ModuleInfo.FindModule(typeName);
        if (!m) return ModuleInfo.FindByPath(typeName);
        // A module found without children is swapped for the one FindByPath gives, if there is
        // one. TypeOfIdentifier asks for this, MemberType does not.
        if (replaceEmptyModule && m->Children.empty())
            if (TSymbolNode* full = ModuleInfo.FindByPath(typeName)) return full;
        return m;
    }
    case itkClass: return FindClass(typeName);
    case itkStruct: return FindStruct(typeName);
    case itkEnum: return FindEnum(typeName);
    default:
        if (IsValueTypeKind(kind)) {
            const std::string native = NativeTypeNameOfKind(kind);
            return native.empty() ? nullptr : NativeTypes.FindType(native);
        }
        return nullptr;
    }
}

TResolvedTypeInfo TCodeCompletionManager::TypeOfIdentifier(const std::string& name, const std::string& scopePath,
                                                           std::int32_t line, std::int32_t column) const {
    TResolvedTypeInfo info;
    const TTypeInferenceTable* table = TypeTable();
    TTypeInferenceEntry e;
    if (!table || !table->FindEntry(name, scopePath, line, column, NodeId, e) || !IsValidEntry(e)) return info;
    info.TypeName = e.TypeName;
    info.Kind = e.Kind;
    info.Node = NodeOfType(e.TypeName, e.Kind, true);
    // Found speaks of the node, not of the table entry: a type can be known by name and kind and
    // still have no declaration to take members from.
    info.Found = info.Node != nullptr;
    return info;
}

TResolvedTypeInfo TCodeCompletionManager::MemberType(const TSymbolNode* owner, const std::string& member) const {
    TResolvedTypeInfo info;
    const TTypeInferenceTable* table = TypeTable();
    if (!owner || (owner->Kind != ntClass && owner->Kind != ntStruct) || !table) return info;
    TTypeInferenceEntry e;
    // The key joins the declared owner and the member: x of Point is looked up as "Point.x".
    if (!table->TryGetMemberType(owner->Name + "." + member, e)) return info;
    info.TypeName = e.TypeName;
    info.Kind = e.Kind;
    info.Node = NodeOfType(e.TypeName, e.Kind, false);
    info.Found = info.Node != nullptr;
    return info;
}

// ---------------------------------------------------------------------------
// Members.

TSymbolNode* TCodeCompletionManager::OwnNode(const std::string& name, const TSymbolNode* parent, const TToken* token) {
    auto node = std::make_unique<TSymbolNode>(name, ntProperty, token);
    // A parent link only: the class never holds it, so its tree never frees it.
    node->Parent = const_cast<TSymbolNode*>(parent);
    OwnedNodes.push_back(std::move(node));
    // The address stays good while the vector grows, because growth moves the unique_ptr and not
    // the node. It ends with the next BuildList.
    return OwnedNodes.back().get();
}

void TCodeCompletionManager::CollectEnumMembers(const TSymbolNode* node, TSymbolList& list) const {
    if (!node || node->Kind != ntEnum) return;
    for (TSymbolNode* c : node->Children)
        if (c->Kind == ntEnumMember) list.push_back(c);
}

void TCodeCompletionManager::CollectClassMethods(const TSymbolNode* node, TSymbolList& list) const {
    if (!node || node->Kind != ntClass) return;
    for (TSymbolNode* c : node->Children)
        if (c->Kind == ntMethod) list.push_back(c);
}

// Finds a class's fields through the assignments made to them. For "this.count = 0" the left side
// is a dot expression and its right part, count, is the field. The first assignment supplies the
// token; later ones to the same name are passed over.
void TCodeCompletionManager::CollectClassFields(const TSymbolNode* node, TSymbolList& list) {
    if (!node) return;
    TSymbolList assignments;
    node->CollectThisFieldAssignments(assignments);
    std::vector<std::string> seen;
    for (const TSymbolNode* a : assignments) {
        const TSymbolNode* target = a->Kind == ntAssignExpr ? a->Left : a;
        const TSymbolNode* field = target && target->Kind == ntInfixDotExpr ? target->Right : nullptr;
        if (!field || field->Name.empty()) continue;
        if (std::find(seen.begin(), seen.end(), field->Name) != seen.end()) continue;
        seen.push_back(field->Name);
        list.push_back(OwnNode(field->Name, node, field->TokenPtr()));
    }
}

namespace {
// Adds a built-in method only if its name is not yet in the list, so the program's own member of
// that name takes precedence.
void AppendUnnamed(TSymbolList& list, const TSymbolList& more) {
    for (TSymbolNode* m : more) {
        const bool named = std::any_of(list.begin(), list.end(), [&](const TSymbolNode* n) { return n->Name == m->Name; });
        if (!named) list.push_back(m);
    }
}
}  // namespace

// Climbs from the class to its parents, so nearer members come first and AddSymbolItems keeps them
// over inherited ones with the same key. The walk ends at a class without a parent, at a parent no
// project file declares, or at a name already walked, which breaks a cycle of inheritance.
void TCodeCompletionManager::CollectInstanceMembers(const TSymbolNode* node, TSymbolList& list) {
    std::vector<std::string> walked;
    for (const TSymbolNode* cls = node; cls && cls->Kind == ntClass;) {
        if (std::find(walked.begin(), walked.end(), cls->Name) != walked.end()) break;
        walked.push_back(cls->Name);
        CollectClassMethods(cls, list);
        CollectClassFields(cls, list);
        const auto parent = std::find_if(cls->Children.begin(), cls->Children.end(),
                                         [](const TSymbolNode* c) { return c->Kind == ntIdentifier; });
        if (parent == cls->Children.end()) break;
        cls = FindClass((*parent)->Name);
    }
    if (NativeTypes.HasType("Instance")) AppendUnnamed(list, NativeTypes.GetMethods("Instance"));
}

void TCodeCompletionManager::CollectStructMembers(const TSymbolNode* node, TSymbolList& list) {
    if (!node) return;
    // Wrapped as properties, so that after a dot they rank at 85 as class fields do, and not as
    // variables.
    for (const TSymbolNode* c : node->Children)
        if (c->Kind == ntVarDeclaration) list.push_back(OwnNode(c->Name, node, c->TokenPtr()));
    if (NativeTypes.HasType("Struct")) AppendUnnamed(list, NativeTypes.GetMethods("Struct"));
}

void TCodeCompletionManager::AddModuleMembers(const TSymbolNode* node, TSymbolList& list) const {
    if (!node) return;
    for (TSymbolNode* m : ModuleInfo.GetMembers(node->Name)) list.push_back(m);
}

void TCodeCompletionManager::AddNativeTypeMethods(const TSymbolNode* node, TSymbolList& list) const {
    if (!node) return;
    for (TSymbolNode* m : NativeTypes.GetMethods(node->Name)) list.push_back(m);
}

// ---------------------------------------------------------------------------
// The program's symbols at the caret.

void TCodeCompletionManager::AddContextItems() {
    if (ProjectFiles.empty()) return;
    TProjectNode* active = ProjectFiles.front();
    const QStringList* imports = ImportMap.GetImports(active->FileName);
    if (!imports) return;
    AddScopeItems(active);
    if (!Resolver.HasDot) AddImportedItems(*imports);
}

void TCodeCompletionManager::AddScopeItems(TProjectNode* active) {
    if (!codeTree(active)) return;
    TSymbolNode* node = Resolver.ScopeNode;
    if (Resolver.HasDot) {
        node = ResolveChain(node);
        // Null when the chain cannot be resolved; CollectFromNode then adds nothing and the popup
        // shows its no-matches row.
        Resolver.ScopeNode = node;
    }
    TSymbolList list;
    CollectFromNode(node, list);
}

// Follows the qualifier part by part and returns the node whose members are wanted. For
// "this.pos.x" inside class Shape, "this" leads to Shape, "pos" is looked up as Shape.pos if no
// earlier lookup knows it, and x, still being typed, is left out.
TSymbolNode* TCodeCompletionManager::ResolveChain(TSymbolNode* start) {
    if (!start) return start;
    const std::string scopePath = ScopePathOf(start);
    const std::size_t n =
        Resolver.EndsWithDot ? Resolver.Parts.size() : (Resolver.Parts.empty() ? 0 : Resolver.Parts.size() - 1);
    TSymbolNode* current = start;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& part = Resolver.Parts[i];
        TSymbolNode* previous = current;
        const TResolvedTypeInfo typed = TypeOfIdentifier(part, scopePath, CaretLine_, CaretColumn_);
        if (typed.Found) {
            current = typed.Node;
            continue;
        }
        TSymbolNode* named = ModuleInfo.FindModule(part);
        if (!named) named = FindEnum(part);
        if (!named) named = FindClass(part);
        if (!named) named = FindStruct(part);
        if (named) {
            current = named;
            continue;
        }
        // Accepted as the first part alone, and only inside a class: the climb through the parents
        // finds the class around the caret.
        if (i == 0 && SameName(part, "this")) {
            TSymbolNode* owner = start;
            while (owner && owner->Kind != ntClass) owner = owner->Parent;
            if (owner) {
                current = owner;
                continue;
            }
        }
        if (i >= 1 && previous) {
            const TResolvedTypeInfo member = MemberType(previous, part);
            if (member.Found) {
                current = member.Node;
                continue;
            }
        }
        // A name that is no module, class, enum or typed variable has no
        // members to offer: never the scope's own names.
        return nullptr;
    }
    return current;
}

void TCodeCompletionManager::CollectFromNode(TSymbolNode* node, TSymbolList& list) {
    if (!node) return;
    if (!Resolver.HasDot) {
        node->CollectVisibleDeclarations(list);
    } else if (const TSymbolNode* module = ModuleInfo.FindByPath(Resolver.QualifierPath())) {
        AddModuleMembers(module, list);
    } else if (NativeTypes.HasType(node->Name)) {
        AddNativeTypeMethods(node, list);
    } else if (node->Kind == ntClass) {
        CollectInstanceMembers(node, list);
    } else if (node->Kind == ntEnum) {
        CollectEnumMembers(node, list);
    } else if (node->Kind == ntModule) {
        AddModuleMembers(node, list);
    } else if (node->Kind == ntStruct) {
        CollectStructMembers(node, list);
    }
    AddSymbolItems(list);
}

void TCodeCompletionManager::AddImportedItems(const QStringList& importPaths) {
    // Starts at 1, since AddScopeItems has handled the active file. The import list is transitive,
    // so names from indirectly imported files are offered too.
    for (std::size_t i = 1; i < ProjectFiles.size(); ++i) {
        const TSymbolNode* tree = codeTree(ProjectFiles[i]);
        if (!tree || !ContainsIgnoringCase(importPaths, ImportNameOf(ProjectFiles[i]))) continue;
        TSymbolList list;
        tree->CollectVisibleDeclarations(list);
        AddSymbolItems(list);
    }
}

namespace {
bool Skipped(TNodeType k) {
    switch (k) {
    case ntError: case ntIndexExpr: case ntAssignExpr: case ntCallExpr: case ntImport: case ntCondition:
    case ntIfStmt: case ntThen: case ntElsif: case ntElse: case ntForStmt: case ntWhileStmt: return true;
    default: return false;
    }
}

bool IsCallable(TNodeType k) { return k == ntFunction || k == ntMethod; }

// A parameter, or a variable of a function's body at any depth: the body's
// blocks and statements stand between it and the function.
bool IsLocal(const TSymbolNode* n) {
    // The nearest enclosing callable or type decides: a variable in a method is local, one
    // declared directly in a class is not.
    for (const TSymbolNode* p = n->Parent; p; p = p->Parent) {
        if (IsCallable(p->Kind)) return true;
        if (p->Kind == ntClass || p->Kind == ntStruct || p->Kind == ntRoot) return false;
    }
    return false;
}

// Without a dot a local variable (100) leads, then other variables (90) and functions (88);
// constants (58) still stand above the built-in functions at 50.
std::int32_t BasePriority(const TSymbolNode* n, bool dot) {
    switch (n->Kind) {
    case ntVarDeclaration: return IsLocal(n) ? 100 : 90;
    case ntConstant: return dot ? 60 : 58;
    case ntFunction: case ntMethod: return dot ? 80 : 88;
    case ntClass: case ntStruct: return dot ? 75 : 72;
    case ntMethodOperator: return dot ? 50 : 88;
    case ntProperty: case ntEnumMember: return dot ? 85 : 84;
    case ntEnum: return dot ? 50 : 72;
    case ntModule: return dot ? 55 : 45;
    default: return 10;
    }
}

bool GetsCloseness(TNodeType k) {
    switch (k) {
    case ntConstant: case ntVarDeclaration: case ntFunction: case ntClass: case ntMethod: case ntMethodOperator:
    case ntProperty: case ntEnum: case ntEnumMember: case ntModule: case ntStruct: return true;
    default: return false;
    }
}
}  // namespace

// Counts the steps from the caret's scope up to the node's parent. A parameter of the function at
// the caret, declared 2 lines above, has 0 steps and gets 35 + 12, so 100 becomes 147. A
// declaration whose parent is not on that way up, such as one in another file, gets nothing.
std::int32_t TCodeCompletionManager::ClosenessBonus(const TSymbolNode* node) const {
    if (Resolver.HasDot || !GetsCloseness(node->Kind)) return 0;
    std::int32_t steps = 0;
    const TSymbolNode* s = Resolver.ScopeNode;
    while (s && s != node->Parent) {
        s = s->Parent;
        ++steps;
    }
    if (!s) return 0;
    std::int32_t bonus = steps == 0 ? 35 : steps == 1 ? 22 : steps == 2 ? 12 : 5;
    if (node->Token) {
        const std::int32_t d = CaretLine_ - node->Token->Line;
        // A declaration below the caret keeps its scope bonus but gains nothing for nearness.
        if (d >= 0) bonus += d <= 3 ? 12 : d <= 10 ? 8 : d <= 30 ? 4 : 0;
    }
    return bonus;
}

void TCodeCompletionManager::AddSymbolItems(const TSymbolList& list) {
    std::unordered_set<std::string> keys;
    for (const TSymbolNode* n : list) {
        // Statements are no proposals: the half-typed word the caret stands
        // after is itself a statement of the tree.
        if (!n || Skipped(n->Kind) || !GetsCloseness(n->Kind)) continue;
        const bool callable = IsCallable(n->Kind);
        // Overloads with different argument counts both pass; with equal counts the first one
        // stays. The keys cover one call, and FillView removes repeats between calls.
        const std::string key = callable ? n->Name + "_" + std::to_string(n->ArgCount) : n->Name;
        if (!keys.insert(key).second) continue;
        std::string detail = n->Signature;
        if (callable && detail.empty()) {
            detail = "(";
            bool first = true;
            // Without a stored signature the parameters are listed by name, as in "(a,b)".
            for (const TSymbolNode* c : n->Children)
                if (c->Kind == ntVarDeclaration) {
                    detail += (first ? "" : ",") + c->Name;
                    first = false;
                }
            detail += ")";
        }
        Items.push_back(std::make_unique<TCompletionItem>(n->Name, detail, n->Description, NodeTypeCaption(n->Kind),
                                                          BasePriority(n, Resolver.HasDot) + ClosenessBonus(n)));
    }
}
