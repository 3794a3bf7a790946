// The catalogue's lookups and word tables over the built-in catalogue, or
// over the one a test installs through SetCatalogueForTests.
#include "scenes/catalogue/uSceneComponents.h"

#include <QSet>

#include <memory>
#include <mutex>

namespace {
// Answers questions about the catalogue from one of two holders: one installed by a test wins,
// otherwise the built-in one, made on first request and kept. current() picks the holder, the Find
// functions search its lists and copy the match out, and the label functions turn a miss into a
// marked id. The runtime source is cut into pieces while a holder is made, so readers get finished
// pieces. The reserved words and key names do not depend on the holder, so name checks answer the
// same under a test catalogue.
const char* const Keywords[48] = {"if",     "import", "use",   "do",      "or",     "end",    "for",     "elfor",
                                  "foreach", "in",    "and",   "nil",     "not",    "div",    "mod",     "then",
                                  "elsif",  "else",   "true",  "false",   "on",     "off",    "while",   "until",
                                  "break",  "continue", "repeat", "func", "def",    "fn",     "return",  "struct",
                                  "ref",    "case",   "switch", "default", "const", "var",    "enum",    "type",
                                  "operator", "class", "super", "this",    "private", "exit", "try",     "catch"};
const char* const BuiltIns[24] = {"abs",    "chr",     "clock",  "decode64", "encode64", "float",     "int",
                                  "len",    "memFree", "memUse", "pause",    "platform", "print",     "println",
                                  "random", "randomize", "readLine", "reboot", "rgb",     "round",     "sqrt",
                                  "time",   "vlenght", "vmerror"};

// Global functions the VM defines beyond the compiler's built-ins: a name the
// generated text defined globally would replace them for the whole program.
const char* const VmGlobals[3] = {"cls", "ink", "paper"};

// The pieces are cut from this same catalogue's runtimeSource; keeping both in one object means a
// switch of catalogue switches them together.
struct TBuilt {
    uSceneComponents::TCatalogue catalogue;
    TScenePreludePieces pieces;
};

std::once_flag builtInOnce;
std::unique_ptr<TBuilt> builtIn;
std::unique_ptr<TBuilt> forTests;

// The built-in catalogue is made only when it is first needed with no test catalogue installed.
// The Build functions must not call the lookups below: those come back here and would enter the
// same call_once while it is still running.
const TBuilt& current() {
    if (forTests) return *forTests;
    std::call_once(builtInOnce, [] {
        auto built = std::make_unique<TBuilt>();
        uSceneComponents::BuildBehaviourCatalogue(built->catalogue);
        uSceneComponents::BuildRuleCatalogues(built->catalogue);
        uSceneComponents::BuildRuntimePrelude(built->catalogue);
        // Has to follow BuildRuntimePrelude, which supplies the source being cut.
        built->pieces = uSceneComponents::CutRuntimePieces(built->catalogue.runtimeSource);
        // Published last, so an exception in any step above leaves builtIn null and the flag
        // unset, and the next call tries again.
        builtIn = std::move(built);
    });
    return *builtIn;
}

// The first definition whose text (its id or its caption) is the name, ASCII
// case ignored.
template <class Def>
const Def* findDef(const std::vector<Def>& list, const QString& name, QString Def::*text) {
    // With duplicates the earliest entry wins. The pointer leads into the list itself, so it is
    // good only as long as that list is.
    for (const Def& d : list)
        if (SceneSameText(d.*text, name)) return &d;
    return nullptr;
}

// The caller's definition made the one found, or an empty one: assigned
// once, reusing what the caller's definition already holds.
template <class Def>
bool foundOrCleared(const Def* found, Def& def) {
    if (!found) {
        def = Def();
        return false;
    }
    // Copying a definition shares its field list rather than duplicating it, so this stays cheap.
    // The search is over by now, which lets a caller pass def.Id as the id to look for.
    if (&def != found) def = *found;
    return true;
}

bool findRule(const TSceneRuleDefs& list, const QString& id, TSceneRuleDef& def) {
    return foundOrCleared(findDef(list, id, &TSceneRuleDef::Id), def);
}

QString upperAscii(QString text) {
    // Only the 26 ASCII letters move, by 32 ('a' 97 becomes 'A' 65); an accented letter stays as
    // it is, whatever the locale.
    for (QChar& c : text)
        if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 32);
    return text;
}

QString lowerAscii(QString text) {
    for (QChar& c : text)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
    return text;
}

bool isAsciiLetter(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

TSceneFieldDef SceneField(const QString& key, const QString& caption, std::int32_t kind, std::int32_t emitAs,
                          const QString& defaultValue, double minValue, double maxValue, const QString& choices,
                          const QString& hint) {
    // Hidden, OmitIfDefault and StateCanSet keep their false defaults; a definition that needs one
    // sets it on the returned field.
    TSceneFieldDef f;
    f.Key = key, f.Caption = caption, f.Kind = kind, f.EmitAs = emitAs, f.DefaultValue = defaultValue;
    f.MinValue = minValue, f.MaxValue = maxValue, f.Choices = choices, f.Hint = hint;
    return f;
}

namespace uSceneComponents {

const TSceneComponentDefs& BehaviourDefs() { return current().catalogue.behaviours; }

bool FindBehaviourDef(const QString& id, TSceneComponentDef& def) {
    return foundOrCleared(findDef(BehaviourDefs(), id, &TSceneComponentDef::Id), def);
}

bool FindBehaviourByName(const QString& text, TSceneComponentDef& def) {
    const QString t = SceneTrim(text);
    const TSceneComponentDefs& defs = BehaviourDefs();
    // Ids are searched through the whole list before any caption, so an id further down beats an
    // equal caption higher up. Blank text matches nothing.
    const TSceneComponentDef* found = t.isEmpty() ? nullptr : findDef(defs, t, &TSceneComponentDef::Id);
    if (!found && !t.isEmpty()) found = findDef(defs, t, &TSceneComponentDef::Caption);
    return foundOrCleared(found, def);
}

const TSceneRuleDefs& RuleEventDefs() { return current().catalogue.events; }
const TSceneRuleDefs& RuleActionDefs() { return current().catalogue.actions; }
const TSceneRuleDefs& TransitionDefs() { return current().catalogue.transitions; }
bool FindRuleEvent(const QString& id, TSceneRuleDef& def) { return findRule(RuleEventDefs(), id, def); }
bool FindRuleAction(const QString& id, TSceneRuleDef& def) { return findRule(RuleActionDefs(), id, def); }
bool FindTransitionDef(const QString& id, TSceneRuleDef& def) { return findRule(TransitionDefs(), id, def); }

QString RuleFieldValue(const TSceneRuleDef& def, const TSceneValues* values, const QString& key) {
    if (values) {
        const int i = values->IndexOfName(key);
        // Presence decides, not content: a stored empty value is returned as empty and does not
        // fall back to the default.
        if (i >= 0) return values->Items[static_cast<size_t>(i)].Value;
    }
    for (const auto& f : def.Fields)
        if (SceneSameText(f.Key, key)) return f.DefaultValue;
    return {};
}

QString RuleEventLabel(const QString& id) {
    TSceneRuleDef d;
    return FindRuleEvent(id, d) ? d.Caption : id + " (unknown)";
}
QString RuleActionLabel(const QString& id) {
    TSceneRuleDef d;
    return FindRuleAction(id, d) ? d.Caption : id + " (unknown)";
}
QString TransitionLabel(const QString& id) {
    TSceneRuleDef d;
    return FindTransitionDef(id, d) ? d.Caption : id + " (unknown)";
}

QString BehaviourLabel(const QString& id) {
    TSceneComponentDef d;
    return FindBehaviourDef(id, d) ? d.Caption : id + " (unknown)";
}

QString BehaviourCategoryText(std::int32_t category) {
    switch (category) {
    case sccMovement: return "Movement";
    case sccGameplay: return "Gameplay";
    case sccSpawning: return "Spawning";
    default: return {};
    }
}

void SplitChoices(const QString& choices, QStringList& list) {
    list = choices.split('|');
    // Splitting an empty string gives one empty item, so last() is valid and the result becomes an
    // empty list. Just one trailing item goes: "a|b|" gives a and b, while "a||b" keeps its empty
    // middle and with it the later positions.
    if (list.last().isEmpty()) list.removeLast();
}

// Positions count from 0: in "enter|while inside", "while inside" is 1. No match gives -1, which
// callers must tell apart from the first choice.
int ChoiceIndex(const QString& choices, const QString& value) {
    QStringList items;
    SplitChoices(choices, items);
    for (int i = 0; i < items.size(); ++i)
        if (SceneSameText(items[i], value)) return i;
    return -1;
}

bool IsReservedWord(const QString& text) {
    // Every name checked against the three tables, lower-cased once: the
    // generators ask for each field of every placed object.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        // The tables hold mixed case such as "memFree"; lowering both sides makes "MEMFREE"
        // reserved as well.
        for (const char* k : Keywords) set.insert(lowerAscii(k));
        for (const char* b : BuiltIns) set.insert(lowerAscii(b));
        for (const char* g : VmGlobals) set.insert(lowerAscii(g));
        return set;
    }();
    const QString t = SceneTrim(text);
    return !t.isEmpty() && words.contains(lowerAscii(t));
}

void FillKeyNames(QStringList& list) {
    // Replaces whatever the caller's list held: 11 named keys, 26 letters and 10 digits, 47 in
    // all, in upper case as IsKeyName expects.
    list = QStringList{"LEFT", "RIGHT", "UP", "DOWN", "SPACE", "ENTER", "ESC", "TAB", "SHIFT", "CTRL", "ALT"};
    for (char c = 'A'; c <= 'Z'; ++c) list << QString(QChar(c));
    for (char c = '0'; c <= '9'; ++c) list << QString(QChar(c));
}

bool IsKeyName(const QString& text) {
    QStringList names;
    FillKeyNames(names);
    return names.contains(upperAscii(SceneTrim(text)));
}

bool CheckIdentifierName(const QString& name, const QString& noun, QString& message) {
    // The checks see a trimmed copy and the trimmed text is not handed back, so " speed " passes
    // while the caller's string keeps its spaces.
    const QString t = SceneTrim(name);
    message.clear();
    if (t.isEmpty()) {
        message = "Give the " + noun + " a name first.";
        return false;
    }
    // The empty test above makes t[0] valid here.
    if (!isAsciiLetter(t[0]) && t[0] != '_') {
        message = "A " + noun + " name has to start with a letter.";
        return false;
    }
    for (QChar c : t)
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_') {
            message = "A " + noun + " name can only have letters, digits and \"_\".";
            return false;
        }
    if (IsReservedWord(t)) {
        message = "\"" + t + "\" is a reserved word of the KIVO language. Pick another name.";
        return false;
    }
    // Exactly MaxNameLength characters still pass. Coming last, this message appears only for a
    // name that is otherwise acceptable.
    if (t.size() > MaxNameLength) {
        message = QString("A %1 name can have at most %2 characters.").arg(noun).arg(MaxNameLength);
        return false;
    }
    return true;
}

bool CheckVariableName(const QString& name, QString& message) { return CheckIdentifierName(name, "variable", message); }

TScenePreludePieces CutRuntimePieces(const QString& source) {
    TScenePreludePieces pieces;
    QString text;
    QString name;
    // Closes the piece being gathered. Without text it adds nothing, so several blank lines in a
    // row make no empty pieces.
    auto finish = [&]() {
        if (!text.isEmpty()) pieces.push_back({name, text});
        text.clear();
        name.clear();
    };
    const QStringList lines = QString(source).remove('\r').split('\n');
    for (const QString& line : lines) {
        // A blank line ends a piece even inside a function body, so the runtime source must keep
        // each function or struct free of blank lines to stay in one piece.
        if (SceneTrim(line).isEmpty()) {
            finish();
            continue;
        }
        // Just the first func or struct line names the piece; comment lines above it join the
        // piece, and a piece with neither keeps an empty name.
        if (name.isEmpty()) {
            const QString t = SceneTrim(line);
            if (t.startsWith("func ")) {
                const int open = t.indexOf('(');
                // For "func foo(a)" the bracket is at 8, so 3 characters from position 5 give
                // "foo"; without a bracket, -1 takes the rest of the line.
                name = SceneTrim(t.mid(5, open < 0 ? -1 : open - 5));
            } else if (t.startsWith("struct ")) {
                name = SceneTrim(t.mid(7)).section(' ', 0, 0);
            }
        }
        text += line + "\n";
    }
    // The last piece usually has no blank line after it and would be lost without this.
    finish();
    return pieces;
}

const TScenePreludePieces& RuntimePieces() { return current().pieces; }
QString RuntimePreludeText() { return current().catalogue.runtimeSource; }
QString StateMachinePiece() { return current().catalogue.stateMachinePiece; }
QString BehaviourLookupPiece() { return current().catalogue.behaviourLookupPiece; }
QString AnimationPiece() { return current().catalogue.animationPiece; }

// References obtained from BehaviourDefs, RuntimePieces and the like while a test catalogue is
// installed end with it. The swap takes no lock, so no other thread may be reading meanwhile.
void SetCatalogueForTests(std::optional<TCatalogue> catalogue) {
    if (!catalogue) {
        forTests.reset();
        return;
    }
    auto built = std::make_unique<TBuilt>();
    built->catalogue = std::move(*catalogue);
    // Reads the source from its new home, since the argument has just been moved from.
    built->pieces = CutRuntimePieces(built->catalogue.runtimeSource);
    forTests = std::move(built);
}

}  // namespace uSceneComponents
