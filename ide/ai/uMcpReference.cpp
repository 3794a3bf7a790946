/*
 * Answers questions about the language with text pages: fixed pages, pages built from catalogues,
 * and pages made by walking the symbol trees of modules and native types. McpReferenceTool checks
 * the argument, ReferencePage picks the page, and ListMembers writes the members for the builtins,
 * module and type pages alike. Both trees are built once and then shared by all calls. An unknown
 * name gets an error with the index after it, so the client can choose again.
 */
#include "ai/uMcpReference.h"

#include "ai/uMcpResourcesPages.h"

#include "language/uBaseDefinitions.h"
#include "language/uKIVONativeTypesInfo.h"
#include "language/uModuleInfoManager.h"

namespace {

// Made on the first call and kept: building them reads the whole catalogue.
const TModuleInfoManager& Modules() {
    static const TModuleInfoManager modules(true);
    return modules;
}

const TNativeTypeInfoManager& NativeTypes() {
    static const TNativeTypeInfoManager types;
    return types;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString DescriptionOf(const TSymbolNode* node) { return OneLineText(Q(node->Description)); }

bool IsPage(const QString& name, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (name.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString PageText(const QStringList& lines) { return lines.join('\n') + '\n'; }

// Runs one of the catalogue builders on an empty list and joins what it wrote.
QString CataloguePage(void (*build)(TMcpLines&)) {
    TMcpLines lines;
    build(lines);
    return PageText(lines);
}

// Climbs from the node towards the root and puts each parent's name in front; the root's own name
// is left out. A node B inside A gives "A.B".
QString DottedName(const TSymbolNode* node, const TSymbolNode* root) {
    QString name = Q(node->Name);
    for (const TSymbolNode* p = node->Parent; p && p != root; p = p->Parent) name = Q(p->Name) + "." + name;
    return name;
}

QString BuiltinsPage() {
    QStringList lines{"# Built-in functions (global, no `use` needed)", ""};
    // The index and ReferencePage both pass over top-level names with a leading underscore, so
    // this page is where these members are shown.
    const TSymbolNode* std = FindDocChild(&Modules().Root(), "_NativeStd");
    // print and println are the compiler's own and may be missing from the
    // catalogue; the other built-ins are listed after them all the same.
    if (!std || !FindDocChild(std, "println"))
        lines << "print(value, ...)" << "    Writes its arguments to the console, one after another."
              << "println(value, ...)" << "    Like print, and then ends the line.";
    // The empty prefix lists them without a module name, as a program calls them.
    if (std) ListMembers(std, "", lines);
    return PageText(lines);
}

// The node is looked up again by its dotted name, and the one passed in is kept if that finds
// nothing.
QString ModulePage(const TSymbolNode* found) {
    const TSymbolNode* root = &Modules().Root();
    const QString dotted = DottedName(found, root);
    const TSymbolNode* node = FindDocPath(root, dotted);
    if (!node) node = found;
    QStringList lines{"# Module " + dotted};
    const QString description = DescriptionOf(node);
    if (!description.isEmpty()) lines << description;
    // The first part alone goes into the `use` line: for "A.B" it is `use A`.
    lines << "A program needs `use " + dotted.section('.', 0, 0) + "` before it calls these.";
    ModuleAliasNote(node, dotted, lines);
    lines << "";
    ListMembers(node, dotted + ".", lines);
    return PageText(lines);
}

QString NativeTypePage(const TSymbolNode* type) {
    QStringList lines{"# Native type " + Q(type->Name)};
    const QString description = DescriptionOf(type);
    if (!description.isEmpty()) lines << description;
    lines << "Its methods are called on a variable or a property, never on a literal or on parentheses." << "";
    // The prefix "." shows that a method needs a value before it, as in ".size()".
    ListMembers(type, ".", lines);
    return PageText(lines);
}

}  // namespace

// Looks at direct children only and ignores the case of ASCII letters; the first match wins. A
// null node gives null.
TSymbolNode* FindDocChild(const TSymbolNode* node, const QString& name) {
    if (!node) return nullptr;
    const std::string wanted = name.toStdString();
    for (TSymbolNode* child : node->Children)
        if (SameIgnoringAsciiCase(child->Name, wanted)) return child;
    return nullptr;
}

// Follows a dotted path one child at a time, the first part from the given node and each further
// part from the child just found. Blanks round a part are ignored, and one part that is not found
// makes the whole result null.
TSymbolNode* FindDocPath(const TSymbolNode* node, const QString& path) {
    TSymbolNode* at = nullptr;
    for (const QString& part : path.split('.')) {
        at = FindDocChild(at ? at : node, part.trimmed());
        if (!at) return nullptr;
    }
    return at;
}

// Goes over the children twice: first the node's own constants, functions, methods and properties,
// then its submodules. Written in one pass, members that follow a submodule would land under that
// submodule's heading.
void ListMembers(const TSymbolNode* node, const QString& prefix, QStringList& lines) {
    for (const TSymbolNode* child : node->Children) {
        QString line;
        switch (child->Kind) {
        case ntConstant: line = prefix + Q(child->Name) + "  (constant)"; break;
        case ntFunction:
        case ntMethod: {
            line = prefix + Q(child->Name) + Q(child->Signature);
            // The return type is asked for functions alone; a method is shown with its signature
            // and no arrow.
            const std::string type = child->Kind == ntFunction ? TModuleInfoManager::GetReturnTypeName(child) : "";
            if (!type.empty()) line += "  -> " + Q(type);
            break;
        }
        case ntProperty: line = prefix + Q(child->Name) + "  (property)"; break;
        // Submodules end up here and wait for the second loop; other kinds are not listed.
        default: continue;
        }
        lines << line;
        const QString description = DescriptionOf(child);
        if (!description.isEmpty()) lines << "    " + description;
    }
    for (const TSymbolNode* child : node->Children) {
        if (child->Kind != ntModule) continue;
        const QString name = prefix + Q(child->Name);
        lines << "" << "## " + name;
        const QString description = DescriptionOf(child);
        if (!description.isEmpty()) lines << description;
        ModuleAliasNote(child, name, lines);
        // The prefix grows with the depth, so members of B inside A read "A.B.name".
        ListMembers(child, name + ".", lines);
    }
}

// Explains a nested module that would otherwise look empty. If it has no children and a top-level
// module has the same name, a note sends the reader there: for an empty A.Gfx beside a top-level
// Gfx it suggests `var gfx = A.Gfx`. A module with children, or one directly under the root, gets
// no note.
void ModuleAliasNote(const TSymbolNode* node, const QString& dottedName, QStringList& lines) {
    const TSymbolNode* root = &Modules().Root();
    if (node->Kind != ntModule || !node->Children.empty() || !node->Parent || node->Parent == root) return;
    const TSymbolNode* same = nullptr;
    for (const TSymbolNode* m : root->Children)
        if (m != node && m->Kind == ntModule && SameIgnoringAsciiCase(m->Name, node->Name)) same = m;
    if (!same) return;
    const QString big = Q(same->Name), small = big.toLower();
    lines << dottedName + " is the module " + big + " itself: `var " + small + " = " + dottedName + "` and then `"
                 + small + ".function(...)` is the same as `" + big + ".function(...)`. Its functions: reference with "
                 "name \"" + big + "\".";
}

// The entry page: the fixed topics first, then the modules and native types as the catalogues hold
// them, each with its description on one line. The topic names written here must be ones
// ReferencePage accepts.
QString ReferenceIndexText() {
    QStringList lines{
        "# KIVO reference",
        "",
        "Call reference again with one of these in \"name\":",
        "- language: the syntax and its pitfalls. Read it before writing code.",
        "- builtins: the global functions such as println, len and random.",
        "- game: how a game is made in KIVO IDE: scenes, controls, settings, code. Read it before making a game or "
        "a room.",
        "- scenes: the generated code of each room, the game loop the main file needs and how a room changes.",
        "- behaviours: the ready-made logic of the objects of a scene, each with its fields.",
        "- rules: the events and actions of the rules of a scene, each with its fields.",
        "- states: the state machines of the objects of a scene and their transitions, each with its fields.",
        "- a module or a native type from the lists below.",
        "",
        "## VM modules (a program opens them with `use Name`)",
    };
    // Modules with a leading underscore are left out, as ReferencePage does not open them by name.
    for (const TSymbolNode* m : Modules().Root().Children)
        if (m->Kind == ntModule && !m->Name.starts_with('_')) lines << "- " + Q(m->Name) + ": " + DescriptionOf(m);
    lines << "" << "## Native types (their methods are called on a value: text.size())";
    for (const TSymbolNode* t : NativeTypes().Root().Children) lines << "- " + Q(t->Name) + ": " + DescriptionOf(t);
    return PageText(lines);
}

// Tries the fixed topics first, then modules, then native types, so a topic hides a module or type
// of the same name. Topics ignore case, and some have a second spelling. An empty name is no error
// and gives the index.
QString ReferencePage(const QString& name, bool& isError) {
    isError = false;
    if (name.isEmpty()) return ReferenceIndexText();
    if (IsPage(name, {"language"})) return kMcpLanguagePage;
    if (IsPage(name, {"game", "games"})) return kMcpGamePage;
    if (IsPage(name, {"scenes", "rooms"})) return kMcpScenesPage;
    if (IsPage(name, {"behaviours", "behaviors"})) return CataloguePage(BehavioursPage);
    if (IsPage(name, {"rules"})) return CataloguePage(RulesPage);
    if (IsPage(name, {"states"})) return CataloguePage(StatesPage);
    if (IsPage(name, {"builtins"})) return BuiltinsPage();
    if (!name.startsWith('_')) {
        // A dotted name reaches a submodule.
        const TSymbolNode* node = FindDocPath(&Modules().Root(), name);
        // A path that ends at a function or constant has no page of its own, and the search goes
        // on to the native types.
        if (node && node->Kind == ntModule) return ModulePage(node);
    }
    if (const TSymbolNode* type = FindDocChild(&NativeTypes().Root(), name)) return NativeTypePage(type);
    isError = true;
    // A name of megabytes is not echoed whole.
    const QString shown = name.size() > 80 ? name.left(77) + "..." : name;
    return "KIVO has no module or native type called \"" + shown + "\". These are the ones that exist:\n\n"
           + ReferenceIndexText();
}

McpJson McpReferenceTool(const McpJson& arguments) {
    // A name that is there but no text (null, a list, an object) asks for no page: it is refused, not the index.
    if (arguments.is_object() && arguments.contains("name") && !arguments["name"].is_string() &&
        !arguments["name"].is_number())
        return McpTextResult("name must be the name of a page, module or native type, as a text; leave it out for the "
                             "index.\n\n" + ReferenceIndexText(),
                             true);
    bool isError = false;
    const QString text = ReferencePage(ArgText(arguments, "name"), isError);
    return McpTextResult(text, isError);
}
