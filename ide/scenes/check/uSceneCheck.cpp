/*
 * Walks a room's document field by field for subclasses that rename, count or collect, and scans
 * code text for function calls and definitions. Walk reaches objects, templates and rules; the
 * Visit methods find each item's catalogue definition and pass its fields to WalkFields, which
 * hands names to VisitReference and numbers to VisitValue. Element, Where, Scope and CurrentDef
 * are shared state that the walk sets before the visits that may read it. The scanning half works
 * on plain text and lines, with one cache that lives as long as the process behind
 * ProjectDefinesFunction.
 */
#include "scenes/check/uSceneCheck.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "shell/ProjectPaths.h"
#include "shell/uProjectManager.h"
#include "shell/uProjectOpen.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringBuilder>
#include <algorithm>

namespace {
// WalkFields sends just these kinds to VisitReference, so a kind missing here is neither renamed
// nor counted.
bool isReferenceKind(std::int32_t kind) {
    switch (kind) {
        case sfkObject: case sfkTag: case sfkZone: case sfkVariable:
        case sfkTemplate: case sfkControl: case sfkMusic: return true;
        default: return false;
    }
}

// Plain ASCII ranges, unlike QChar::isLetter: an accented letter ends a word.
bool isAsciiLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(QChar c) { return c >= '0' && c <= '9'; }
bool isWordStart(QChar c) { return isAsciiLetter(c) || c == '_'; }
bool isWordChar(QChar c) { return isWordStart(c) || isAsciiDigit(c); }
bool isBlank(QChar c) { return c == ' ' || c == '\t'; }

// Blanks skipped, then letters, digits and "_"; pos ends right after the word.
QString readWord(const QString& line, int& pos) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    const int start = pos;
    while (pos < line.size() && isWordChar(line[pos])) ++pos;
    return line.mid(start, pos - start);
}

// On a mismatch pos has still moved past the blanks, but not past the character found there.
bool skipTo(const QString& line, int& pos, QChar c) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != c) return false;
    ++pos;
    return true;
}

// The defined name of a line, with pos right after it; empty when the line
// defines nothing.
QString definedName(const QString& line, int& pos) {
    pos = 0;
    // A definition must start in the first column; an indented "func" yields no name.
    if (line.isEmpty() || isBlank(line[0])) return {};
    const QString first = readWord(line, pos);
    if (first == "func") return readWord(line, pos);
    if (first != "var" && first != "const") return {};
    const QString name = readWord(line, pos);
    // The tail is read on a copy and pos moves only once it matches. For "var go = fn(a)" the name
    // is "go" and pos ends after "fn", so in both forms of definition the "(" comes next.
    int after = pos;
    if (!skipTo(line, after, '=') || readWord(line, after) != "fn") return {};
    pos = after;
    return name;
}

// One pass that steps over comments and strings and takes a word followed by "(" as a call, or as
// a definition when "func" stands before it. "func go() { jump() }" adds "jump" alone.
void scanCodePiece(const QString& text, QStringList& list) {
    if (SceneTrim(text).isEmpty()) return;
    QStringList defined, called;
    // The last word, as long as only blanks or comments follow it. A line end clears it, so "func"
    // and its name must share a line.
    QString previous;
    // Set by a dot and kept across blanks, so that "open" in "door.open()" is not taken for a
    // function.
    bool afterDot = false;
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n) {
        const QChar c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int end = text.indexOf("*/", i + 2);
            // An unclosed comment swallows the rest of the text.
            i = end < 0 ? n : end + 2;
        } else if (c == '"') {
            ++i;
            while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            // A backslash as the last character moves i to n + 1; the minimum brings it back to n.
            i = std::min(i + 1, n);
            previous.clear();
            afterDot = false;
        } else if (isWordStart(c)) {
            const int start = i;
            while (i < n && isWordChar(text[i])) ++i;
            const QString word = text.mid(start, i - start);
            int j = i;
            while (j < n && isBlank(text[j])) ++j;
            if (j < n && text[j] == '(' && !afterDot) {
                if (previous == "func") {
                    defined << word;
                } else if (!called.contains(word)) {
                    called << word;
                }
            }
            previous = word;
            afterDot = false;
        } else if (isAsciiDigit(c)) {
            while (i < n && isWordChar(text[i])) ++i;
            // The loop also took the letters after the digits, so "0x1F" leaves no stray word
            // "x1F".
            previous.clear();
            afterDot = false;
        } else if (isBlank(c)) {
            ++i;
        } else {
            afterDot = c == '.';
            previous.clear();
            ++i;
        }
    }
    // Compared only once the whole piece is read, because a function may be called above its
    // definition. Definitions in other pieces play no part here.
    for (const QString& name : called)
        if (!defined.contains(name) && !list.contains(name)) list << name;
}

// The file's lines without their line ends.
bool readLines(const QString& path, QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    lines = QString::fromUtf8(f.readAll()).split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return true;
}

// Signature describes the files and times that Names was built from. Names must stay sorted, since
// it is looked up by binary search.
struct TFunctionCache {
    bool Built = false;
    QString Signature;
    QStringList Names;
    int Builds = 0;
};
// Created on the first call and changed without a lock, so its users must stay on one thread.
TFunctionCache& functionCache() {
    static TFunctionCache cache;
    return cache;
}
// Trims the element's tag but not the wanted one, which the caller must trim.
bool hasTag(const TSceneElement* e, const QString& tag) { return e && SceneSameText(SceneTrim(e->tag), tag); }
}  // namespace

void TSceneRefWalker::Walk() {
    if (!Doc) return;
    for (const auto& layer : Doc->layers)
        for (const auto& element : layer->elements) WalkElement(element.get(), element->DisplayName(), false);
    for (const auto& prefab : Doc->prefabs)
        if (prefab->element) WalkElement(prefab->element.get(), "Template " + prefab->prefabName, true);
    for (std::size_t i = 0; i < Doc->events.size(); ++i) VisitRule(*Doc->events[i], static_cast<int>(i));
}

void TSceneRefWalker::WalkElement(TSceneElement* element, const QString& name, bool isTemplate) {
    // Visitors see no Element for a template, yet VisitBehaviour still gets the template's element
    // as its argument.
    Element = isTemplate ? nullptr : element;
    Where = isTemplate ? 4 : 2;
    Scope = "@state";
    for (const auto& component : element->components) VisitBehaviour(*component, name, element);
    for (const auto& state : element->states) {
        for (const auto& action : state->actions) VisitAction(*action, name % u" > state " % state->name);
        for (const auto& transition : state->transitions) VisitTransition(*transition, *state, name, element);
    }
    Scope.clear();
}

void TSceneRefWalker::WalkFields(const TSceneFieldDefs& fields, TSceneValues& values, const QString& place) {
    // One buffer for the places of all fields: a room walks tens of thousands
    // and reports on few.
    QString fieldPlace;
    for (const TSceneFieldDef& field : fields) {
        // Hidden fields reach no visitor, so a rename leaves them untouched.
        if (field.Hidden) continue;
        const bool reference = isReferenceKind(field.Kind);
        if (!reference && field.Kind != sfkInteger && field.Kind != sfkNumber) continue;
        const QString value = uSceneTypes::ListValue(&values, field.Key, field.DefaultValue);
        // Emptied with resize(0) because that keeps the allocated memory. Visitors receive this
        // buffer by reference and must copy the text if they need it after the call.
        fieldPlace.resize(0);
        fieldPlace.append(place).append(u" > ").append(field.Caption);
        if (reference) {
            VisitReference(field, values, value, fieldPlace);
        } else {
            VisitValue(field, value, fieldPlace);
        }
    }
}

// Empty rather than pure, so that a subclass interested in references alone need not override it.
void TSceneRefWalker::VisitValue(const TSceneFieldDef&, const QString&, const QString&) {}

void TSceneRefWalker::VisitBehaviour(TSceneComponent& component, const QString& place, TSceneElement*) {
    // The catalogue's own definition: a room's thousands of behaviours copy none.
    const int number = uSceneCodeGen::BehaviourNumber(component.kind);
    if (number < 0) return;
    // The number serves as an index, so BehaviourNumber and BehaviourDefs must agree on the order.
    const TSceneComponentDef& def = uSceneComponents::BehaviourDefs()[static_cast<size_t>(number)];
    CurrentIsRule = false;
    WalkFields(def.Fields, component.values, place % u" > " % def.Caption);
}

void TSceneRefWalker::VisitAction(TSceneAction& action, const QString& place) {
    TSceneRuleDef def;
    if (!uSceneComponents::FindRuleAction(action.kind, def)) return;
    CurrentDef = def;
    CurrentIsRule = true;
    WalkFields(CurrentDef.Fields, action.values, place % u" > " % CurrentDef.Caption);
}

void TSceneRefWalker::VisitTransition(TSceneTransition& transition, TSceneState& state, const QString& place,
                                      TSceneElement*) {
    TSceneRuleDef def;
    if (!uSceneComponents::FindTransitionDef(transition.kind, def)) return;
    CurrentDef = def;
    CurrentIsRule = true;
    WalkFields(CurrentDef.Fields, transition.values,
               place % u" > state " % state.name % u" > " % CurrentDef.Caption);
}

void TSceneRefWalker::VisitRule(TSceneEvent& rule, int index) {
    TSceneRuleDef def;
    const bool known = uSceneComponents::FindRuleEvent(rule.kind, def);
    // The index counts from 0 and the label from 1: index 0 with the caption "Start" gives "Rule 1
    // (Start)". A rule of unknown kind still has its actions walked.
    const QString label = known ? QString("Rule %1 (%2)").arg(index + 1).arg(def.Caption)
                                : QString("Rule %1").arg(index + 1);
    Element = nullptr;
    Where = 3;
    Scope = rule.kind;
    // A "key" rule with the tag "door" gets the scope "key+tag"; with a blank tag it stays "key".
    if (rule.kind == "key" && !SceneTrim(rule.GetValue("tag", "")).isEmpty()) Scope = "key+tag";
    if (known) {
        CurrentDef = def;
        CurrentIsRule = true;
        WalkFields(CurrentDef.Fields, rule.values, label);
    }
    // Must follow the walk over the rule's own fields: VisitAction replaces CurrentDef, whose
    // Fields that walk is iterating over.
    for (const auto& action : rule.actions) VisitAction(*action, label);
    Scope.clear();
}

void TSceneRefRenamer::VisitReference(const TSceneFieldDef& field, TSceneValues& values, const QString& value,
                                      const QString&) {
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined. Kinds of 160 is 32 + 128, so it accepts field kinds 5 and 7.
    if (field.Kind < 0 || field.Kind > 31 || !(Kinds & (1u << field.Kind))) return;
    if (value.isEmpty() || !SceneSameText(value, OldName)) return;
    // Counted whether or not RenameOn is set, which lets CountReferences use the same class.
    ++Count;
    if (RenameOn) values.Set(field.Key, NewName);
}

// Replaces the inherited visit without calling it, so the fields of actions are not walked at all.
void TSceneCallCollector::VisitAction(TSceneAction& action, const QString&) {
    if (!Names || !SceneSameText(action.kind, "call")) return;
    const QString fn = SceneTrim(action.GetValue("fn", ""));
    if (fn.isEmpty()) return;
    // Duplicates are judged after the conversion, so two spellings that give the same identifier
    // are listed once.
    const QString ident = uSceneCodeGen::SceneIdent(fn);
    if (!Names->contains(ident)) *Names << ident;
}

namespace uSceneCheck {

int RenameReferences(TSceneDocument* document, std::uint32_t kinds, const QString& oldName, const QString& newName) {
    if (!document || SceneTrim(oldName).isEmpty() || SceneTrim(newName).isEmpty() || oldName == newName) return 0;
    TSceneRefRenamer renamer(document);
    renamer.Kinds = kinds;
    renamer.OldName = oldName;
    renamer.NewName = newName;
    renamer.RenameOn = true;
    renamer.Walk();
    return renamer.Count;
}

// RenameOn keeps its default of false, so the document is left unchanged although the pointer is
// not const.
int CountReferences(TSceneDocument* document, std::uint32_t kinds, const QString& name) {
    if (!document || SceneTrim(name).isEmpty()) return 0;
    TSceneRefRenamer counter(document);
    counter.Kinds = kinds;
    counter.OldName = name;
    counter.Walk();
    return counter.Count;
}

// Reads the elements' own tags instead of using the walker, which finds the fields that refer to a
// tag, not the elements that carry it.
bool TagInUse(const TSceneDocument* document, const QString& tag) {
    const QString wanted = SceneTrim(tag);
    if (!document || wanted.isEmpty()) return false;
    for (const auto& layer : document->layers)
        for (const auto& element : layer->elements)
            if (hasTag(element.get(), wanted)) return true;
    for (const auto& prefab : document->prefabs)
        if (hasTag(prefab->element.get(), wanted)) return true;
    return false;
}

void CollectCalledFunctions(TSceneDocument* document, QStringList* list) {
    if (!document || !list) return;
    TSceneCallCollector collector(document, list);
    collector.Walk();
}

void CollectCodeCalls(const TSceneDocument* document, QStringList* list) {
    if (!document || !list) return;
    // The list is not cleared first: names already in it stay and are not added again.
    scanCodePiece(document->creationCode, *list);
    for (const auto& layer : document->layers)
        for (const auto& element : layer->elements) scanCodePiece(element->code, *list);
    for (const auto& prefab : document->prefabs)
        if (prefab->element) scanCodePiece(prefab->element->code, *list);
}

// A name defined twice is added twice; ProjectDefinesFunction removes the repeats itself.
void CollectDefinedFunctions(const QStringList& lines, QStringList& list) {
    for (const QString& line : lines) {
        int pos = 0;
        const QString name = definedName(line, pos);
        if (!name.isEmpty()) list << name;
    }
}

bool FindFunctionSignature(const QStringList& lines, int index, const QString& name, QString& parameters) {
    parameters.clear();
    if (index < 0 || index >= lines.size()) return false;
    int pos = 0;
    const QString line = lines[index];
    // The order matters: definedName leaves pos where skipTo has to look for the "(".
    if (name.isEmpty() || definedName(line, pos) != name || !skipTo(line, pos, '(')) return false;
    const int last = std::min(static_cast<int>(lines.size()) - 1, index + 20);
    int row = index;
    while (true) {
        const QString& text = lines[row];
        // For "func go(a, b = 2)" this reads "a", steps over the comma, reads "b" and skips " = 2"
        // up to the ")", giving "a, b". An empty "()" gives no names and still counts as found.
        const QString word = readWord(text, pos);
        if (!word.isEmpty()) parameters += (parameters.isEmpty() ? "" : ", ") + word;
        while (pos < text.size() && text[pos] != ')' && text[pos] != ',') ++pos;
        if (pos < text.size()) {
            if (text[pos] == ')') break;
            ++pos;
            continue;
        }
        // A list still open at the last permitted row ends here, and the names read so far are
        // returned with true.
        if (row >= last) break;
        ++row;
        pos = 0;
    }
    return true;
}

std::vector<const TProjectNode*> ProjectNodesInOrder() {
    std::vector<const TProjectNode*> nodes, stack;
    if (!ProjectManager) return nodes;
    // Pushed in reverse because the stack gives back the last entry first. With roots A (children
    // B, C) and D the result is A, B, C, D. The pointers belong to the project tree and hold only
    // while its nodes exist.
    for (auto it = ProjectManager->RootNodes.rbegin(); it != ProjectManager->RootNodes.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const TProjectNode* node = stack.back();
        stack.pop_back();
        nodes.push_back(node);
        for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) stack.push_back(it->get());
    }
    return nodes;
}

QStringList ProjectCodeFiles() {
    QStringList files;
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return files;
    const QString folder = ProjectManager->ProjectFolder;
    for (const TProjectNode* node : ProjectNodesInOrder()) {
        if (node->NodeType != pntCode || node->FilePathRelative.endsWith(".gen.kvo", Qt::CaseInsensitive)) continue;
        const QString path = ProjectPaths::ResolveInside(folder, node->FilePathRelative);
        if (!path.isEmpty()) files << path;
    }
    return files;
}

// Reads the files afresh on each call, without the cache. When several files define the name, the
// first in project order wins.
bool FindProjectFunction(const QString& name, QString& parameters) {
    parameters.clear();
    if (!ProjectIsOpen() || SceneTrim(name).isEmpty()) return false;
    for (const QString& path : ProjectCodeFiles()) {
        QStringList lines;
        if (!readLines(path, lines)) continue;
        for (int i = 0; i < lines.size(); ++i)
            if (FindFunctionSignature(lines, i, name, parameters)) return true;
    }
    parameters.clear();
    return false;
}

bool ProjectDefinesFunction(const QString& name) {
    if (!ProjectIsOpen() || SceneTrim(name).isEmpty()) return true;
    const QStringList files = ProjectCodeFiles();
    if (files.isEmpty()) return true;
    QString signature;
    for (const QString& path : files) {
        // A missing file is recorded as -1, so deleting or restoring it changes the signature and
        // forces a rebuild.
        const QFileInfo info(path);
        signature += path + "|" + QString::number(info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1) + "\n";
    }
    TFunctionCache& cache = functionCache();
    if (!cache.Built || cache.Signature != signature) {
        cache.Names.clear();
        for (const QString& path : files) {
            QStringList lines;
            if (readLines(path, lines)) CollectDefinedFunctions(lines, cache.Names);
        }
        // The default sort is case-sensitive, in the same order the binary search below relies on.
        cache.Names.sort();
        cache.Names.removeDuplicates();
        cache.Signature = signature;
        cache.Built = true;
        ++cache.Builds;
    }
    return std::binary_search(cache.Names.begin(), cache.Names.end(), name);
}

int FunctionCacheBuilds() { return functionCache().Builds; }

}  // namespace uSceneCheck
