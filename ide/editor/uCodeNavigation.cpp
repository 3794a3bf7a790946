/*
 * Turns a caret position into the symbol node that declares the word or dotted expression there,
 * and reports which project file owns it. FindDefinition drives the work: a single name goes
 * through scope lookup, a dotted one through resolveDottedPath, first in the edited file's tree
 * and then in the other parsed files. A dotted path is tried against enum and class names, then
 * the project's type table, then the calls that built the variable. One request takes its list of
 * parsed files once, so its lookups share the same nodes. Without the global ProjectManager there
 * is no type table and no other file to search.
 */
#include "editor/uCodeNavigation.h"

#include "shell/uProjectManager.h"

#include <algorithm>

namespace uCodeIntel {

// ASCII only and independent of the locale. The parameter is unsigned, so bytes of a multi-byte
// UTF-8 character are 0x80 or more and end a word.
bool IsIdentifierByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Null when the node is null, has no AST, or its AST is not a TSymbolNode. The tree is borrowed
// from the node, so it must not be kept longer than the node's AST.
TSymbolNode* TreeOf(const TProjectNode* node) { return node ? dynamic_cast<TSymbolNode*>(node->AST.get()) : nullptr; }

// Asked for again at each use, so a table the project has replaced in the meantime is picked up.
TTypeInferenceTable* TypeTable() {
    return ProjectManager ? dynamic_cast<TTypeInferenceTable*>(ProjectManager->TypeTable.get()) : nullptr;
}

// Appends names depth first, an imported file's own imports right after its name. visited ends
// cycles: if A imports B and B imports A, starting at A gives B, A, so a file in a cycle is listed
// among its own imports. A name without a project node is still listed, but leads no further.
void CollectImports(const TProjectNode* node, QStringList& imports, QStringList& visited) {
    if (!node || visited.contains(node->FileName)) return;
    visited << node->FileName;
    for (const QString& name : node->Imports) {
        if (!imports.contains(name)) imports << name;
        const TProjectNode* imported = ProjectManager ? ProjectManager->FindNodeByFileName(name) : nullptr;
        if (imported) CollectImports(imported, imports, visited);
    }
}

std::vector<std::pair<TProjectNode*, TSymbolNode*>> ImportedTrees(const TProjectNode* node) {
    std::vector<std::pair<TProjectNode*, TSymbolNode*>> out;
    if (!node || !ProjectManager) return out;
    QStringList imports, visited;
    CollectImports(node, imports, visited);
    // Names that match no project file, or a file without a tree, drop out here; the rest keep the
    // import order.
    for (const QString& name : imports)
        if (TProjectNode* n = ProjectManager->FindNodeByFileName(name))
            if (TSymbolNode* tree = TreeOf(n)) out.emplace_back(n, tree);
    return out;
}

namespace {
TSymbolNode* firstOfKindNamed(const TSymbolNode* tree, TNodeType kind, const std::string& name) {
    if (!tree) return nullptr;
    TSymbolNode* found = nullptr;
    // The walk continues after a hit, so the test on found is what makes the first match win over
    // later ones of the same name.
    tree->ForEachNode([&](TSymbolNode* n) {
        if (!found && n->Kind == kind && SameIgnoringAsciiCase(n->Name, name)) found = n;
    });
    return found;
}
}  // namespace

TSymbolNode* FindClassIn(const TSymbolNode* tree, const std::string& name) { return firstOfKindNamed(tree, ntClass, name); }
TSymbolNode* FindEnumIn(const TSymbolNode* tree, const std::string& name) { return firstOfKindNamed(tree, ntEnum, name); }

// The first assignment to the field within the class stands for its declaration. The field's name
// is read from Left->Right, so this relies on CollectThisFieldAssignments returning only
// assignments that have both nodes.
TSymbolNode* FindFieldAssignment(const TSymbolNode* cls, const std::string& field) {
    if (!cls) return nullptr;
    TSymbolList assignments;
    cls->CollectThisFieldAssignments(assignments);
    for (TSymbolNode* a : assignments)
        if (SameIgnoringAsciiCase(a->Left->Right->Name, field)) return a;
    return nullptr;
}

TSymbolNode* FirstMethodNamed(const TSymbolNode* cls, const std::string& name) {
    if (!cls) return nullptr;
    for (TSymbolNode* c : cls->Children)
        if (c->Kind == ntMethod && SameIgnoringAsciiCase(c->Name, name)) return c;
    return nullptr;
}

// The parent is the class's first ntIdentifier child. An empty result means no parent, and
// findClassByName answers it with null, which ends the walks up the class chain.
std::string ParentClassName(const TSymbolNode* cls) {
    if (!cls || cls->Kind != ntClass) return {};
    for (const TSymbolNode* c : cls->Children)
        if (c->Kind == ntIdentifier) return c->Name;
    return {};
}

// The scope path is worked out from the position, so the same name can give different entries in
// different functions. Read out only after a true result.
bool FindTypeEntry(const std::string& name, const TSymbolNode* tree, int line, int column, std::int32_t fileId,
                   TTypeInferenceEntry& out) {
    const TTypeInferenceTable* table = TypeTable();
    if (!table) return false;
    return table->FindEntry(name, ScopePathAt(tree, line, column), line, column, fileId, out) && IsValidEntry(out);
}

std::vector<std::string> SplitDottedName(const std::string& expression) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= expression.size()) {
        const std::size_t dot = expression.find('.', start);
        const std::size_t end = dot == std::string::npos ? expression.size() : dot;
        // Empty pieces are skipped, so "a..b" gives a and b: the second dot is found at start
        // itself, where end equals start and nothing is pushed.
        if (end > start) parts.push_back(expression.substr(start, end - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

}  // namespace uCodeIntel

using namespace uCodeIntel;

// ---------------------------------------------------------------------------
// Text

std::string ICodeText::WordAt(int line, int column) const {
    const std::string bytes = LineText(line);
    if (bytes.empty()) return {};
    // The 1-based column is clamped into the line and becomes a 0-based index. Because the scan to
    // the left looks at the byte before it, a caret just behind a word still finds the word: in
    // "foo bar", column 4 is the space, a runs back to 0, b stays at 3, and the result is "foo".
    int a = std::clamp(column, 1, int(bytes.size())) - 1, b = a;
    while (a > 0 && IsIdentifierByte(std::uint8_t(bytes[std::size_t(a - 1)]))) --a;
    while (b < int(bytes.size()) && IsIdentifierByte(std::uint8_t(bytes[std::size_t(b)]))) ++b;
    return b > a ? bytes.substr(std::size_t(a), std::size_t(b - a)) : std::string();
}

TStringCodeText::TStringCodeText(const std::string& text) {
    std::size_t start = 0;
    // A final newline adds no empty line, while blank lines inside the text are kept so that line
    // numbers stay right: "a\r\nb\n" gives the two lines a and b. Empty text gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Lines_.push_back(std::move(line));
        start = end + 1;
    }
}

// A line outside the text reads as empty, so callers cannot tell it from a blank line by this
// result alone.
std::string TStringCodeText::LineText(int line) const {
    return line >= 1 && line <= int(Lines_.size()) ? Lines_[std::size_t(line - 1)] : std::string();
}

// ---------------------------------------------------------------------------
// The parsed nodes of one request

const std::vector<std::pair<TProjectNode*, TSymbolNode*>>& TParsedSnapshot::Nodes() {
    if (Taken_) return Nodes_;
    // Set before the work, so the list is filled at most once, even when there is no project
    // manager. Callers loop over the returned reference while nested lookups call Nodes() again; a
    // refill would invalidate their iterators.
    Taken_ = true;
    if (!ProjectManager) return Nodes_;
    const std::int32_t id = Edited_ ? Edited_->ID : -1;
    ProjectManager->RefreshParsedNodes(id);
    // The edited file is left out here and added after the loop, so it appears once and last. It
    // is missing when it has no tree.
    for (TProjectNode* n : ProjectManager->ParsedNodes)
        if (TSymbolNode* tree = TreeOf(n); tree && n->ID != id) Nodes_.emplace_back(n, tree);
    if (TSymbolNode* tree = TreeOf(Edited_)) Nodes_.emplace_back(Edited_, tree);
    return Nodes_;
}

TProjectNode* TParsedSnapshot::OwnerOf(const TSymbolNode* root) {
    if (!root) return nullptr;
    // Testing the edited file first answers the common case without taking the snapshot.
    if (TreeOf(Edited_) == root) return Edited_;
    for (auto& [node, tree] : Nodes())
        if (tree == root) return node;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The navigator

struct TCodeNavigator::TRequest {
    // Made anew for each FindDefinition call, because the snapshot holds plain pointers to project
    // nodes and trees.
    explicit TRequest(TProjectNode* edited) : Snapshot(edited) {}
    TParsedSnapshot Snapshot;
};

TCodeNavigator::TCodeNavigator()
    : ModuleDocs_(std::make_unique<TModuleInfoManager>()), NativeTypes_(std::make_unique<TNativeTypeInfoManager>()) {}

TCodeNavigator::~TCodeNavigator() = default;

std::string TCodeNavigator::GetExpressionAt(const ICodeText* text, int x, int y) const {
    return expressionAt(text, x, y, false);
}

std::string TCodeNavigator::GetFullExpressionAt(const ICodeText* text, int x, int y) const {
    return expressionAt(text, x, y, true);
}

// x is the 1-based byte column and y the 1-based line. The span always grows left over names and
// dots, but grows right over dots only when full is set: in "a.b.c" with x on b, the result is
// "a.b", or "a.b.c" when full.
std::string TCodeNavigator::expressionAt(const ICodeText* text, int x, int y, bool full) const {
    if (!text || y < 1 || y > text->LineCount()) return {};
    const std::string line = text->LineText(y);
    if (line.empty()) return {};
    const int length = int(line.size());
    // Bytes are read as unsigned, which both the UTF-8 continuation mask and IsIdentifierByte
    // need.
    auto at = [&](int i) { return std::uint8_t(line[std::size_t(i)]); };
    // 0-based; the character at x is taken whole, never a part of its UTF-8 sequence.
    int left = std::clamp(x, 1, length) - 1;
    while (left > 0 && (at(left) & 0xC0) == 0x80) --left;
    int right = left;
    while (right + 1 < length && (at(right + 1) & 0xC0) == 0x80) ++right;
    while (left > 0 && (at(left - 1) == '.' || IsIdentifierByte(at(left - 1)))) --left;
    while (right + 1 < length && ((full && at(right + 1) == '.') || IsIdentifierByte(at(right + 1)))) ++right;
    std::string span = line.substr(std::size_t(left), std::size_t(right - left + 1));
    // Dots at either end are cut, so ".name" gives "name"; a span of dots alone gives an empty
    // expression.
    const std::size_t first = span.find_first_not_of('.');
    if (first == std::string::npos) return {};
    span = span.substr(first, span.find_last_not_of('.') - first + 1);
    return span;
}

TSymbolNode* TCodeNavigator::FindDefinition(const ICodeText* text, int x, int y, TProjectNode* edited,
                                            TProjectNode*& target) {
    target = nullptr;
    TSymbolNode* tree = TreeOf(edited);
    if (!text || !tree) return nullptr;
    const std::string expression = GetExpressionAt(text, x, y);
    if (expression.empty()) return nullptr;
    // WordAt takes the line first, unlike GetExpressionAt, which takes the column first.
    const std::string word = text->WordAt(y, x);
    const std::vector<std::string> parts = SplitDottedName(expression);
    TRequest r(edited);
    // The edited file goes first, with the real caret position, so local declarations win over
    // equal names elsewhere.
    TSymbolNode* found = parts.size() < 2 ? findDeclarationAt(tree, word, y, x)
                                          : resolveDottedPath(r, tree, parts, y, x, edited);
    if (found) {
        target = edited;
    } else {
        for (auto& [node, other] : r.Snapshot.Nodes()) {
            if (node == edited) continue;
            found = parts.size() < 2 ? findTopLevelSymbol(other, word) : resolveDottedPath(r, other, parts, 1, 1, node);
            if (found) {
                target = node;
                break;
            }
        }
    }
    if (!found) return nullptr;
    // The target set above is provisional: a path started in one file can end in another, for
    // example at a method inherited from a class there. Climbing to the root shows which tree
    // really holds the node.
    const TSymbolNode* root = found;
    while (root->Parent) root = root->Parent;
    // Documentation belongs to no file: the edited node stays the target.
    if (root == &ModuleDocs_->Root() || root == &NativeTypes_->Root()) return found;
    if (TProjectNode* owner = r.Snapshot.OwnerOf(root)) target = owner;
    return found;
}

TSymbolNode* TCodeNavigator::findDeclarationAt(const TSymbolNode* tree, const std::string& name, int line,
                                               int column) const {
    if (!tree || name.empty()) return nullptr;
    const TSymbolNode* at = tree->FindNodeAt(line, column);
    // The search starts at the innermost node found at the position, or at the tree itself when
    // there is none.
    return (at ? at : tree)->FindDeclarationInScope(name);
}

TSymbolNode* TCodeNavigator::findTopLevelSymbol(const TSymbolNode* tree, const std::string& name) const {
    if (!tree || name.empty()) return nullptr;
    // The order of the lists is the order of preference: functions, classes, variables, enums,
    // constants. Matching is case-sensitive.
    TSymbolList lists[5];
    tree->CollectFunctions(lists[0]);
    tree->CollectClasses(lists[1]);
    tree->CollectVarDeclarations(lists[2]);
    tree->CollectEnums(lists[3]);
    tree->CollectConstants(lists[4]);
    for (const TSymbolList& list : lists)
        for (TSymbolNode* item : list) {
            if (item->Name == name) return item;
            // A class's methods are tried before the next class and before the later lists, so a
            // method named Run is found ahead of a variable named Run. Enum members likewise come
            // before constants.
            if (item->Kind == ntClass) {
                for (TSymbolNode* c : item->Children)
                    if (c->Kind == ntMethod && c->Name == name) return c;
            } else if (item->Kind == ntEnum) {
                for (TSymbolNode* c : item->Children)
                    if (c->Kind == ntEnumMember && c->Name == name) return c;
            }
        }
    return nullptr;
}

namespace {
// Changes ASCII letters only, which is enough to compare with the keywords super and this.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

TSymbolNode* enclosingClassAt(const TSymbolNode* tree, int line, int column) {
    const TSymbolNode* at = tree->FindNodeAt(line, column);
    return at ? at->FindEnclosingClass() : nullptr;
}
}  // namespace

TSymbolNode* TCodeNavigator::resolveDottedPath(TRequest& r, const TSymbolNode* tree,
                                               const std::vector<std::string>& parts, int line, int column,
                                               TProjectNode* node) {
    if (!tree || parts.empty()) return nullptr;
    const std::string& first = parts.front();
    const std::string& last = parts.back();
    // The lookup starts at the parent, so an override in the enclosing class is skipped. With no
    // enclosing class or no known parent the answer is null, and no later step is tried.
    if (parts.size() >= 2 && lower(first) == "super") {
        TSymbolNode* cls = enclosingClassAt(tree, line, column);
        TSymbolNode* parent = cls ? findClassByName(r, ParentClassName(cls), tree, node) : nullptr;
        if (!parent) return nullptr;
        if (TSymbolNode* m = findMethodInClassChain(r, last, parent, tree, node)) return m;
        return findFieldInClassChain(r, last, parent, tree, node);
    }
    if (parts.size() >= 2 && lower(first) == "this") {
        TSymbolList classes;
        tree->CollectClasses(classes);
        for (TSymbolNode* cls : classes) {
            // The class is chosen by lines alone: its token's line must be at or before the caret
            // line and EndLine at or after it. The first such class decides the result, even if
            // that is null.
            if (!cls->Token || cls->Token->Line > line || cls->EndLine < line) continue;
            if (TSymbolNode* m = findMethodInClassChain(r, last, cls, tree, node)) return m;
            if (TSymbolNode* f = findFieldInClassChain(r, last, cls, tree, node)) return f;
            for (TSymbolNode* c : cls->Children)
                if (c->Name == last) return c;
            return nullptr;
        }
        return nullptr;
    }
    TSymbolList enums;
    tree->CollectEnums(enums);
    // Only the first enum of that name is examined. If it lacks the member, the steps below still
    // get their turn.
    for (TSymbolNode* e : enums) {
        if (e->Name != first) continue;
        for (TSymbolNode* m : e->Children)
            if (m->Kind == ntEnumMember && m->Name == last) return m;
        break;
    }
    TSymbolList classes;
    tree->CollectClasses(classes);
    for (TSymbolNode* cls : classes) {
        if (cls->Name != first) continue;
        if (TSymbolNode* m = findMethodInClassChain(r, last, cls, tree, node)) return m;
        break;
    }
    TSymbolNode* declaration = findDeclarationAt(tree, first, line, column);
    // The type steps serve variables and names without a declaration. When the first part names
    // another kind of declaration, only the last lookup at the bottom remains.
    if (!declaration || declaration->Kind == ntVarDeclaration) {
        TTypeInferenceEntry entry;
        if (FindTypeEntry(first, tree, line, column, node ? node->ID : -1, entry) &&
            (IsUserTypeKind(entry.Kind) || IsValueTypeKind(entry.Kind))) {
            bool failed = false;
            // Walks the parts between first and last, replacing entry with the type reached so
            // far. For "a.b.c" with a of class T, the table is asked for "T.b", and c is then
            // looked up in the type it returns. With two parts the loop does not run.
            for (std::size_t i = 1; i + 1 < parts.size() && !failed; ++i) {
                if (entry.Kind == itkClass || entry.Kind == itkStruct) {
                    TTypeInferenceEntry next;
                    const TTypeInferenceTable* table = TypeTable();
                    failed = !table || !table->TryGetMemberType(entry.TypeName + "." + parts[i], next);
                    if (!failed) entry = next;
                } else if (entry.Kind == itkModule) {
                    // A module has no entry per member here; its path simply grows by the part and
                    // must still name a known module.
                    entry.TypeName = NormalizeDottedName(entry.TypeName) + "." + parts[i];
                    failed = !findModuleByName(entry.TypeName);
                } else {
                    failed = true;
                }
            }
            TSymbolNode* member = failed ? nullptr : resolveMemberOfType(r, last, entry, tree, node);
            if (member) {
                // Members declared in project code are returned themselves. For modules, value
                // types and the native Instance methods the answer is instead the assignment that
                // gave the variable its type, or its declaration. That can be null, which ends the
                // search in this tree.
                const bool fromInstance = member->Parent && SameIgnoringAsciiCase(member->Parent->Name, "Instance");
                if ((entry.Kind == itkClass && !fromInstance) || entry.Kind == itkStruct || entry.Kind == itkEnum)
                    return member;
                return findAssignmentOfEntry(tree, declaration, entry);
            }
        }
        // Reached when the type table gave no usable member: the class is then guessed from the
        // latest call assigned to the variable.
        const std::string built = findConstructedClassName(tree, declaration, first, line, column);
        if (TSymbolNode* cls = built.empty() ? nullptr : findClassByName(r, built, tree, node)) {
            if (TSymbolNode* m = findMethodInClassChain(r, last, cls, tree, node)) return m;
            if (TSymbolNode* f = findFieldInClassChain(r, last, cls, tree, node)) return f;
        }
    }
    // As a last resort the last part is looked up as a plain name in scope, without regard to what
    // stands before it.
    return findDeclarationAt(tree, last, line, column);
}

// The given tree comes first, then the snapshot's other files in order. With a null node the
// search stays inside the given tree.
TSymbolNode* TCodeNavigator::findClassByName(TRequest& r, const std::string& name, const TSymbolNode* tree,
                                             TProjectNode* node) {
    if (name.empty()) return nullptr;
    if (TSymbolNode* cls = FindClassIn(tree, name)) return cls;
    if (!node) return nullptr;
    for (auto& [other, otherTree] : r.Snapshot.Nodes())
        if (other->ID != node->ID)
            if (TSymbolNode* cls = FindClassIn(otherTree, name)) return cls;
    return nullptr;
}

// Tries the declaration visible from the tree's root scope, then root-level structs here, then
// those in the other files. Unlike the class lookup, the root-level comparison is case-sensitive.
TSymbolNode* TCodeNavigator::findStructByName(TRequest& r, const std::string& name, const TSymbolNode* tree,
                                              TProjectNode* node) {
    if (!tree || name.empty()) return nullptr;
    if (TSymbolNode* d = tree->FindDeclarationInScope(name); d && d->Kind == ntStruct) return d;
    auto rootStruct = [&name](const TSymbolNode* root) -> TSymbolNode* {
        for (TSymbolNode* c : root->Children)
            if (c->Kind == ntStruct && c->Name == name) return c;
        return nullptr;
    };
    if (TSymbolNode* s = rootStruct(tree)) return s;
    if (!node) return nullptr;
    for (auto& [other, otherTree] : r.Snapshot.Nodes())
        if (other->ID != node->ID)
            if (TSymbolNode* s = rootStruct(otherTree)) return s;
    return nullptr;
}

TSymbolNode* TCodeNavigator::findMethodInClassChain(TRequest& r, const std::string& name, TSymbolNode* cls,
                                                    const TSymbolNode* tree, TProjectNode* node) {
    // Anything from "@" on is cut off, so "Run@2" looks for "Run"; a name without "@" is kept
    // whole.
    const std::string wanted = name.substr(0, name.find('@'));
    std::vector<std::string> visited;
    // The list of visited names ends circular inheritance: with A derived from B and B from A, the
    // walk tries A, then B, and stops.
    while (cls && std::find(visited.begin(), visited.end(), cls->Name) == visited.end()) {
        visited.push_back(cls->Name);
        if (TSymbolNode* m = FirstMethodNamed(cls, wanted)) return m;
        cls = findClassByName(r, ParentClassName(cls), tree, node);
    }
    return nullptr;
}

TSymbolNode* TCodeNavigator::findFieldInClassChain(TRequest& r, const std::string& name, TSymbolNode* cls,
                                                   const TSymbolNode* tree, TProjectNode* node) {
    std::vector<std::string> visited;
    while (cls && std::find(visited.begin(), visited.end(), cls->Name) == visited.end()) {
        visited.push_back(cls->Name);
        // The nearest class wins, so an assignment in a derived class hides one in its parent.
        if (TSymbolNode* f = FindFieldAssignment(cls, name)) return f;
        cls = findClassByName(r, ParentClassName(cls), tree, node);
    }
    return nullptr;
}

TSymbolNode* TCodeNavigator::findModuleByName(const std::string& name) const {
    const std::string normal = NormalizeDottedName(name);
    if (normal.empty()) return nullptr;
    // A node without children is passed over, so that a fuller match can still be found: the last
    // segment alone ("c" for "a.b.c"), then FindModule with the whole name.
    if (TSymbolNode* n = ModuleDocs_->FindByPath(normal); n && !n->Children.empty()) return n;
    if (const std::size_t dot = normal.rfind('.'); dot != std::string::npos) {
        if (TSymbolNode* n = ModuleDocs_->FindByPath(normal.substr(dot + 1)); n && !n->Children.empty()) return n;
    }
    return ModuleDocs_->FindModule(normal);
}

// Finds the member in the place its type's kind calls for: module documentation, project classes
// and structs, the tree's enums, or the native type tables. Null means the type or the member is
// not known.
TSymbolNode* TCodeNavigator::resolveMemberOfType(TRequest& r, const std::string& name,
                                                 const TTypeInferenceEntry& entry, const TSymbolNode* tree,
                                                 TProjectNode* node) {
    switch (entry.Kind) {
    case itkModule: {
        TSymbolNode* module = findModuleByName(entry.TypeName);
        if (!module) return nullptr;
        for (TSymbolNode* c : module->Children)
            if (SameIgnoringAsciiCase(c->Name, name)) return c;
        if (TSymbolNode* n = ModuleDocs_->FindByPath(NormalizeDottedName(entry.TypeName) + "." + name)) return n;
        return ModuleDocs_->FindModule(name);
    }
    case itkClass: {
        if (TSymbolNode* cls = findClassByName(r, entry.TypeName, tree, node)) {
            if (TSymbolNode* m = findMethodInClassChain(r, name, cls, tree, node)) return m;
            if (TSymbolNode* f = findFieldInClassChain(r, name, cls, tree, node)) return f;
        }
        // Comes after the class chain, so a method or field written in the project takes
        // precedence over a native Instance method of the same name.
        return NativeTypes_->HasType("Instance") ? NativeTypes_->FindMethod("Instance", name) : nullptr;
    }
    case itkStruct: {
        TSymbolNode* s = findStructByName(r, entry.TypeName, tree, node);
        if (!s) return nullptr;
        for (TSymbolNode* c : s->Children)
            if (c->Kind == ntVarDeclaration && SameIgnoringAsciiCase(c->Name, name)) return c;
        return nullptr;
    }
    case itkEnum: {
        TSymbolNode* e = FindEnumIn(tree, entry.TypeName);
        if (!e) return nullptr;
        for (TSymbolNode* m : e->Children)
            if (SameIgnoringAsciiCase(m->Name, name)) return m;
        return nullptr;
    }
    default:
        if (!IsValueTypeKind(entry.Kind)) return nullptr;
        const std::string type = NativeTypeNameOfKind(entry.Kind);
        return type.empty() ? nullptr : NativeTypes_->FindMethod(type, name);
    }
}

namespace {
bool atOrBefore(int l, int c, int line, int column) { return l < line || (l == line && c <= column); }
}  // namespace

std::string TCodeNavigator::findConstructedClassName(const TSymbolNode* tree, const TSymbolNode* declaration,
                                                     const std::string& name, int line, int column) const {
    std::string best;
    int bestLine = 0, bestColumn = 0;
    if (declaration && declaration->Token && !declaration->Children.empty() &&
        declaration->Children[0]->Kind == ntCallExpr &&
        atOrBefore(declaration->Token->Line, declaration->Token->Column, line, column)) {
        best = declaration->Children[0]->Name;
        bestLine = declaration->Token->Line;
        bestColumn = declaration->Token->Column;
    }
    TSymbolList assignments;
    tree->CollectAssignments(assignments);
    for (const TSymbolNode* a : assignments) {
        if (!a->Left || a->Left->Kind != ntIdentifier || a->Left->Name != name || !a->Right ||
            a->Right->Kind != ntCallExpr || !a->Token)
            continue;
        const int l = a->Token->Line, c = a->Token->Column;
        if (!atOrBefore(l, c, line, column)) continue;
        // The strict comparison keeps the earlier candidate when two share a position, so the
        // result does not depend on the order in which CollectAssignments lists them unless
        // positions are equal.
        if (best.empty() || l > bestLine || (l == bestLine && c > bestColumn)) {
            best = a->Right->Name;
            bestLine = l;
            bestColumn = c;
        }
    }
    return best;
}

TSymbolNode* TCodeNavigator::findAssignmentOfEntry(const TSymbolNode* tree, TSymbolNode* fallback,
                                                   const TTypeInferenceEntry& entry) const {
    if (!IsValidEntry(entry) || entry.Line <= 0) return fallback;
    TSymbolList assignments;
    tree->CollectAssignments(assignments);
    // Name, line and column must all agree with the entry, since a variable may be assigned many
    // times and only one of those assignments gave this type.
    for (TSymbolNode* a : assignments)
        if (a->Left && a->Left->Kind == ntIdentifier && SameIgnoringAsciiCase(a->Left->Name, entry.Name) && a->Token &&
            a->Token->Line == entry.Line && a->Token->Column == entry.Column)
            return a;
    return fallback;
}
