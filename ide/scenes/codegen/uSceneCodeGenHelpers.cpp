// The small rules every generated text is made of: identifiers, literals,
// behaviour parameters, features, code scans and resource paths.
#include "scenes/codegen/uSceneCodeGen.h"

#include "scenes/model/uSceneJsonRead.h"
#include "shell/ProjectPaths.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace {
// Supplies the text-building rules for generated room code: it turns names, numbers, texts,
// properties and behaviour fields into source text, and project node ids into resource paths.
// FieldValueText is the hub for behaviours, choosing a literal form per field, and
// BehaviourCtorText and BehaviourInitText assemble its results. Other functions scan a room or its
// code for used actions and identifiers, and LocateGeneratedLine maps a generated line back to the
// code it came from. Most of it works on its arguments alone, but the path lookups read the global
// ProjectManager and give an empty result without one.
bool isIdentChar(QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A value that is true in any letter case, or exactly 1.
bool flagValue(const QString& text) {
    const QString t = SceneTrim(text);
    return SceneSameText(t, "true") || t == "1";
}

QString changeExtension(const QString& path, const QString& extension) {
    // A dot counts only after the last slash, so "a.b/room" with ".bmp" becomes "a.b/room.bmp"
    // instead of losing part of its folder. The extension may be a longer suffix such as
    // "_cells.gmap".
    const int slash = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    const int dot = path.lastIndexOf('.');
    return (dot > slash ? path.left(dot) : path) + extension;
}

const TProjectNode* nodeOf(std::int32_t id) {
    // Negative ids mean no node, so callers can pass an unset id and need only test for null.
    if (id < 0 || !ProjectManager) return nullptr;
    return ProjectManager->FindNodeById(id);
}
}  // namespace

namespace uSceneCodeGen {

// Makes an identifier: a space, hyphen or underscore becomes an underscore once something has been
// kept, and trailing underscores are cut. "2nd room-" first gives "2nd_room", then "S2nd_room"
// because an identifier can't start with a digit. A name with nothing usable in it gives "Scene".
QString SceneIdent(const QString& name) {
    // Only ASCII letters and digits are kept, so any other character (every
    // byte of its UTF-8 form) is dropped; one buffer, as rooms name thousands.
    QString out;
    out.reserve(name.size() + 1);
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        const bool letterOrDigit = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (letterOrDigit) out += ch;
        else if ((c == u' ' || c == u'-' || c == u'_') && !out.isEmpty()) out += u'_';
    }
    while (out.endsWith(u'_')) out.chop(1);
    if (out.isEmpty()) return "Scene";
    if (out[0] >= u'0' && out[0] <= u'9') out.prepend(u'S');
    return out;
}

// An underscore after a reserved word keeps the variable from being read as a keyword. Code that
// refers to the variable must get its name here, not from SceneIdent directly.
QString VariableIdent(const TSceneVariable& variable) {
    QString ident = SceneIdent(variable.name);
    if (uSceneComponents::IsReservedWord(ident)) ident += "_";
    return ident;
}

// Writes at most four decimals with no trailing zeros, and no exponent: 2.5 gives "2.5", 3.0 gives
// "3". Infinity and NaN have no literal form here and become "0".
QString NumberText(double value) {
    if (!std::isfinite(value)) return "0";
    const double whole = std::nearbyint(value);
    // Wholeness is judged at float precision, so 2.00000001 is written as "2". The 1e15 limit
    // keeps the cast to long long in range.
    if (std::fabs(value) < 1e15 &&
        std::fabs(static_cast<double>(static_cast<float>(value)) - static_cast<double>(static_cast<float>(whole))) <= 1e-7) {
        // A whole number: the integer's digits, never "-0".
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(whole));
        return QString::fromLatin1(buf, r.ptr - buf);
    }
    // The largest double has 309 digits before the point; with a sign, the point and four decimals
    // that is 315 characters, so 400 is enough.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    std::string s(buf, r.ptr);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.00001 is printed as "-0.0000" and trimmed to "-0", which ends
    // here as "0".
    if (s == "-0") s = "0";
    return QString::fromStdString(s);
}

QString BoolText(bool value) {
    // Shared texts: a room writes a flag for every field of every row.
    static const QString yes = QStringLiteral("true"), no = QStringLiteral("false");
    return value ? yes : no;
}

// Returns an expression, not always a single literal: quotes and line breaks are written as chr()
// calls joined with plus signs. The text a"b becomes "a" + chr(34) + "b". Use QuotedLiteral where
// one literal is required.
QString QuotedText(const QString& text) {
    // Most texts need no escape: one quoted copy.
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'"' || u == u'\r' || u == u'\n' || u == 0) {
            plain = false;
            break;
        }
    }
    if (plain) {
        QString out;
        out.reserve(text.size() + 2);
        out += u'"';
        out += text;
        out += u'"';
        return out;
    }
    QStringList parts;
    QString segment;
    auto flush = [&]() {
        // Empty segments are left out, so a text that begins with a quote starts directly with
        // chr(34) and not with an empty string.
        if (!segment.isEmpty()) parts << "\"" + segment + "\"";
        segment.clear();
    };
    for (QChar c : text) {
        if (c == '\\') {
            segment += "\\\\";
        } else if (c == '"' || c == '\r' || c == '\n') {
            flush();
            parts << QString("chr(%1)").arg(c.unicode());
        } else if (c.unicode() != 0) {
            // NUL characters are dropped.
            segment += c;
        }
    }
    flush();
    // Reached when the text held nothing but NUL characters; an empty text has already left
    // through the plain path.
    if (parts.isEmpty()) return "\"\"";
    return parts.join(" + ");
}

// Builds one literal by picking the quote mark the text does not contain. It returns false, with
// the literal left empty, when the text has a line break or both kinds of quote, since neither
// case fits without chr().
bool QuotedLiteral(const QString& text, QString& literal) {
    literal.clear();
    QString body;
    bool hasDouble = false, hasSingle = false;
    for (QChar c : text) {
        if (c == '\r' || c == '\n') return false;
        if (c.unicode() == 0) continue;
        if (c == '"') hasDouble = true;
        if (c == '\'') hasSingle = true;
        body += c == '\\' ? QString("\\\\") : QString(c);
    }
    if (!hasDouble) literal = "\"" + body + "\"";
    else if (!hasSingle) literal = "'" + body + "'";
    else return false;
    return true;
}

// Replaces each control character and Unicode line separator with one space, so the text can't end
// the comment line it is put on. The length stays the same.
QString CommentText(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127 || u == 0x85 || u == 0x2028 || u == 0x2029) c = ' ';
    }
    return out;
}

bool ParseNumber(const QString& text, double& value) { return uSceneTypes::TryParseNumber(text, value); }

double NumberOr(const QString& text, double fallback) {
    double v = 0;
    return ParseNumber(text, v) ? v : fallback;
}

// Accepts a finite decimal made of digits, signs, a point and an exponent, after trimming. The
// character check comes before the parser so that words such as "inf" and hex forms such as "0x10"
// stay text. On failure the value is 0.
bool StrictNumber(const QString& text, double& value) {
    value = 0;
    const QString t = SceneTrim(text);
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e')) return false;
    double v = 0;
    if (!uSceneTypes::ParseDecimal(t.toStdString(), v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

QString IntListLiteral(const QString& text) {
    QString bad;
    return "[" + uSceneTypes::IntListText(uSceneTypes::ParseIntList(text, bad)) + "]";
}

namespace {
// A count of 3 with "0" gives "[0, 0, 0]"; zero or a negative count gives "[]".
QString repeatedList(int n, const char* item) {
    QStringList items;
    for (int i = 0; i < n; ++i) items << item;
    return "[" + items.join(", ") + "]";
}
}  // namespace
QString ZeroListLiteral(int n) { return repeatedList(n, "0"); }
QString NilListLiteral(int n) { return repeatedList(n, "nil"); }

// Guesses each value's type from its text, in a fixed order: true, false or nil, then integer,
// then decimal, then quoted text. So "TRUE" becomes true, "007" becomes 7 and "1.50" becomes 1.5.
// Entries without a name are skipped, and if none is left the result is nil, not an empty map.
QString PropsLiteral(const TSceneValues& list) {
    QStringList entries;
    for (const auto& e : list.Items) {
        if (e.Name.isEmpty()) continue;
        QString value;
        bool ok = false;
        double d = 0;
        const int asInt = e.Value.toInt(&ok);
        static const QString yes = QStringLiteral("true"), no = QStringLiteral("false"), nil = QStringLiteral("nil");
        if (SceneSameText(e.Value, yes) || SceneSameText(e.Value, no) || SceneSameText(e.Value, nil))
            value = e.Value.toLower();
        else if (ok) value = QString::number(asInt);
        else if (StrictNumber(e.Value, d)) value = NumberText(d);
        else value = QuotedText(e.Value);
        entries << QuotedText(e.Name) + ": " + value;
    }
    if (entries.isEmpty()) return "nil";
    return "{" + entries.join(", ") + "}";
}

QString BodyTypeConst(std::int32_t bodyType) {
    static const QString consts[] = {"Sprite." + uSceneTypes::BodyTypeText(0), "Sprite." + uSceneTypes::BodyTypeText(1),
                                     "Sprite." + uSceneTypes::BodyTypeText(2), "Sprite." + uSceneTypes::BodyTypeText(3)};
    // The table saves rebuilding the four usual names; any other number is still passed to
    // BodyTypeText and gets the same prefix.
    return (bodyType >= 0 && bodyType <= 3) ? consts[bodyType] : "Sprite." + uSceneTypes::BodyTypeText(bodyType);
}

// Builds a sum for a position that shifts with a named value and with time. Base 10, factor 0.5,
// rate -2 and name camX give "10 - camX * 0.5 - secs * 2". A factor of 1 drops the multiplication,
// and a factor or rate of 0 drops its whole term.
QString LinearTermText(std::int32_t base, double factor, double rate, const QString& name) {
    QString text = QString::number(base);
    if (std::fabs(factor - 1) <= 1e-12) text += " - " + name;
    else if (std::fabs(factor) > 1e-12) text += " - " + name + " * " + NumberText(factor);
    if (rate > 0) text += " + secs * " + NumberText(rate);
    else if (rate < 0) text += " - secs * " + NumberText(-rate);
    return text;
}

namespace {
// Type 1 is a number, 2 a flag and 3 a text; any other type is a whole number cut towards zero, so
// "-2.9" gives "-2". Text that doesn't parse as a number gives 0.
QString typedText(std::int32_t type, const QString& text) {
    double v = 0;
    switch (type) {
    case 1:
        if (!ParseNumber(text, v)) v = 0;
        return NumberText(v);
    case 2: return flagValue(text) ? "true" : "false";
    case 3: return QuotedText(text);
    default:
        if (!ParseNumber(text, v)) v = 0;
        return NumberText(std::trunc(v));
    }
}
}  // namespace

QString VariableValueText(const TSceneVariable& variable) { return typedText(variable.type, variable.value); }

QString TypedValueText(const TSceneVariable* variable, const QString& text) {
    // With no declared variable the text itself decides: a strict number is written bare, anything
    // else is quoted.
    if (!variable) {
        double v = 0;
        return StrictNumber(text, v) ? NumberText(v) : QuotedText(text);
    }
    return typedText(variable->type, text);
}

bool FeatureListHas(const QStringList& list, const QString& name) {
    for (const QString& item : list)
        if (SceneSameText(item, name)) return true;
    return false;
}

// Keeps the list as an ordered set: the first spelling added stays, and later matches under
// SceneSameText are ignored.
void AddFeature(QStringList& list, const QString& name) {
    if (!FeatureListHas(list, name)) list << name;
}

// Turns a field's stored text into source text, with EmitAs choosing the form. Bad input ends in a
// fallback and not an error, so generation goes on: numbers and choices try the field's default
// before 0, while a missing route or zone gives nil.
QString FieldValueText(const TSceneDocument& scene, const TSceneFieldDef& field, const QString& value,
                       const TSceneElement* element) {
    double v = 0;
    switch (field.EmitAs) {
    case 0:
        if (!ParseNumber(value, v) && !ParseNumber(field.DefaultValue, v)) v = 0;
        return NumberText(v);
    case 1: return flagValue(value) ? "true" : "false";
    case 2: return QuotedText(value);
    case 3: {
        // An unknown choice takes the default's index; if that is unknown as well, -1 is raised to
        // 0.
        int i = uSceneComponents::ChoiceIndex(field.Choices, value);
        if (i < 0) i = uSceneComponents::ChoiceIndex(field.Choices, field.DefaultValue);
        return QString::number(std::max(i, 0));
    }
    case 4: {
        const TScenePathPoints points = scene.RoutePoints(SceneTrim(value));
        if (points.empty()) return "nil";
        QStringList items;
        for (const auto& p : points) items << "[" + NumberText(p.X) + ", " + NumberText(p.Y) + "]";
        return "[" + items.join(", ") + "]";
    }
    case 5: return QString::number(scene.IndexOfPrefab(SceneTrim(value)));
    case 6: {
        const TSceneElement* zone = scene.FindZone(SceneTrim(value));
        if (!zone) return "nil";
        return QString("[%1, %2, %3, %4]").arg(NumberText(zone->x), NumberText(zone->y)).arg(zone->w).arg(zone->h);
    }
    // This form and the next ignore the stored value and use the element's own position, or 0 when
    // the caller has no element.
    case 7: return element ? NumberText(element->x) : QString("0");
    case 8: return element ? NumberText(element->y) : QString("0");
    case 9: {
        QString t = SceneTrim(value);
        if (t.isEmpty()) t = SceneTrim(field.DefaultValue);
        bool ok = false;
        const int n = t.toInt(&ok);
        // A number is taken as a control id if it lies in 0 to 15, and "20" falls back to 14. Text
        // that isn't a number is looked up as a control name, with the same fallback.
        if (ok) return QString::number(n >= 0 && n <= 15 ? n : 14);
        const TSceneControl* control = GameSettings().FindControl(t);
        return QString::number(control ? control->id : 14);
    }
    case 10: {
        if (!ParseNumber(value, v) && !ParseNumber(field.DefaultValue, v)) v = 0;
        // Zero and negative values return early, which also keeps the division below from dividing
        // by zero.
        if (v <= 0) return "0";
        // Gives 1000 divided by the value, rounded, and at least 1: 4 gives 250, while 5000 gives
        // 0.2, which would round to 0, the result kept for values of zero or less.
        return QString::number(std::max(1, uSceneTypes::RoundToInt32(1000.0 / v)));
    }
    // A set flag becomes the factor -1, a clear one 1.
    case 11: return flagValue(value) ? "-1" : "1";
    default: return QuotedText(value);
    }
}

// Builds the constructor call with the sprite first and the fields in definition order. Arguments
// are positional, so defaults can be left out only from the end: with omittable defaults 1 and 5,
// the values 2 and 5 give one argument, but 1 and 8 need both.
QString BehaviourCtorText(const TSceneDocument& scene, const TSceneComponentDef& def, const TSceneComponent& placed,
                          const TSceneElement* element, const QString& spriteExpression) {
    QStringList texts;
    for (const auto& f : def.Fields) texts << FieldValueText(scene, f, placed.GetValue(f.Key, f.DefaultValue), element);
    int kept = static_cast<int>(texts.size());
    while (kept > 0) {
        const auto& f = def.Fields[static_cast<size_t>(kept - 1)];
        // Compares generated text and not stored text, so "1.0" equals a default of "1" in a
        // numeric field. The first field that differs or must be written stops the trimming.
        if (!f.OmitIfDefault || texts[kept - 1] != FieldValueText(scene, f, f.DefaultValue, element)) break;
        --kept;
    }
    texts = texts.mid(0, kept);
    if (texts.isEmpty()) return def.StructName + "(" + spriteExpression + ")";
    return def.StructName + "(" + spriteExpression + ", " + texts.join(", ") + ")";
}

// Fills the placeholders in the definition's init code by plain text replacement, in field order.
// A key "speed" would also match the start of "$speedMax", so a longer key has to come before a
// shorter one that begins it.
QString BehaviourInitText(const TSceneDocument& scene, const TSceneComponentDef& def, const TSceneComponent& placed,
                          const TSceneElement* element, const QString& spriteExpression) {
    QString text = def.InitCode;
    text.replace("$spr", spriteExpression);
    for (const auto& f : def.Fields)
        text.replace("$" + f.Key, FieldValueText(scene, f, placed.GetValue(f.Key, f.DefaultValue), element));
    return text;
}

// Looks through the state actions of placed elements and prefabs. Decor layers are passed over, so
// a state there doesn't make the room count as using the action.
bool StatesUseAction(const TSceneDocument& scene, const QString& kind) {
    auto inElement = [&](const TSceneElement& e) {
        for (const auto& s : e.states)
            for (const auto& a : s->actions)
                if (SceneSameText(a->kind, kind)) return true;
        return false;
    };
    for (const auto& l : scene.layers) {
        if (l->isDecor) continue;
        for (const auto& e : l->elements)
            if (inElement(*e)) return true;
    }
    for (const auto& p : scene.prefabs)
        if (p->element && inElement(*p->element)) return true;
    return false;
}

bool RoomUsesAction(const TSceneDocument& scene, const QString& kind) {
    for (const auto& ev : scene.events) {
        if (!ev->enabled) continue;
        for (const auto& a : ev->actions)
            if (SceneSameText(a->kind, kind)) return true;
    }
    return StatesUseAction(scene, kind);
}

// Adds behaviour ids first, from all layers including decor and from prefabs, then the "@" keys
// for state machines, animation and state values. Disabled components and unknown kinds add
// nothing.
void CollectRoomFeatures(const TSceneDocument& scene, QStringList& features) {
    auto behaviours = [&](const TSceneElement& e) {
        for (const auto& c : e.components) {
            TSceneComponentDef def;
            if (c->enabled && uSceneComponents::FindBehaviourDef(c->kind, def)) AddFeature(features, def.Id);
        }
    };
    for (const auto& l : scene.layers)
        for (const auto& e : l->elements) behaviours(*e);
    for (const auto& p : scene.prefabs)
        if (p->element) behaviours(*p->element);
    // A damage action needs the health behaviour even if no element carries it. This loop doesn't
    // test whether an event is enabled, unlike RoomUsesAction.
    TSceneComponentDef health;
    const bool hasHealth = uSceneComponents::FindBehaviourDef("health", health);
    bool damage = false;
    for (const auto& ev : scene.events)
        for (const auto& a : ev->actions)
            if (SceneSameText(a->kind, "damage")) damage = true;
    if (hasHealth && (damage || StatesUseAction(scene, "damage"))) AddFeature(features, "health");
    if (scene.HasStateMachines()) AddFeature(features, "@machine");
    if (RoomUsesAction(scene, "anim")) AddFeature(features, "@anim");
    if (scene.HasStateValues()) AddFeature(features, "@machval");
}

// Finds a whole, case-sensitive word: in "hpMax = hp" the first "hp" is rejected because an
// identifier character follows, and the second matches. An empty name is never found.
bool ContainsIdentifier(const QString& text, const QString& name) {
    if (name.isEmpty()) return false;
    int from = 0;
    while (true) {
        const int p = text.indexOf(name, from, Qt::CaseSensitive);
        if (p < 0) return false;
        const int e = p + name.size();
        const bool before = p > 0 && isIdentChar(text[p - 1]);
        const bool after = e < text.size() && isIdentChar(text[e]);
        if (!before && !after) return true;
        // Moves on by one character, not by the length of the name, so an overlapping occurrence
        // isn't missed.
        from = p + 1;
    }
}

bool LinesContainIdentifier(const QStringList& lines, const QString& name) {
    for (const QString& l : lines)
        if (ContainsIdentifier(l, name)) return true;
    return false;
}

bool LinesOutsideContainIdentifier(const QStringList& lines, const QString& name, int first, int end) {
    // The excluded range is half open: line first is skipped, line end is searched.
    for (int i = 0; i < lines.size(); ++i)
        if (!(first <= i && i < end) && ContainsIdentifier(lines[i], name)) return true;
    return false;
}

bool ListHasExact(const QStringList* list, const QString& text) { return list && list->contains(text); }

// Removes "//" comments but keeps line breaks, so line numbers still agree with the input. The
// quote variable holds the mark that opened the current string, which keeps a "//" inside a string
// from being cut.
QString StripLineComments(const QString& code) {
    if (!code.contains("//")) return code;
    QString out;
    QChar quote;
    bool comment = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == '\r' || c == '\n') {
            comment = false;
            // A string ends with its line here, so an unclosed quote can't hide comments on later
            // lines.
            quote = QChar();
            out += c;
        } else if (comment) {
        } else if (!quote.isNull()) {
            out += c;
            // Copies the character after a backslash along with it, so an escaped quote doesn't
            // close the string. A line break is left for the next pass, which must reset the
            // state.
            if (c == '\\' && i + 1 < code.size() && code[i + 1] != '\r' && code[i + 1] != '\n') out += code[++i];
            else if (c == quote) quote = QChar();
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
            comment = true;
        } else {
            if (c == '"' || c == '\'') quote = c;
            out += c;
        }
    }
    return out;
}

namespace {
QStringList splitLines(const QString& code) {
    QString t = code;
    // The pair is replaced before the single return; the other way round, each CRLF would count as
    // two lines. Empty code still gives one empty line.
    t.replace("\r\n", "\n").replace('\r', '\n');
    return t.split('\n');
}
QString trimRight(const QString& s) {
    int e = s.size();
    while (e > 0 && s[e - 1].unicode() <= 32) --e;
    return s.left(e);
}
}  // namespace

// Gives code a comparable form: no blank lines at either end, no trailing spaces, CRLF after each
// line. LocateGeneratedLine relies on exactly this form when it compares bodies, so the two must
// change together.
QString NormalizeCode(const QString& code) {
    if (SceneTrim(code).isEmpty()) return {};
    QStringList lines = splitLines(code);
    for (QString& l : lines) l = trimRight(l);
    while (!lines.isEmpty() && lines.first().isEmpty()) lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QString out;
    for (const QString& l : lines) out += l + "\r\n";
    return out;
}

// Counts the lines NormalizeCode takes off the top, so a line in the generated body can be mapped
// back to the author's own numbering.
int LeadingBlankLines(const QString& code) {
    const QStringList lines = splitLines(code);
    int n = 0;
    for (const QString& l : lines) {
        if (!SceneTrim(l).isEmpty()) return n;
        ++n;
    }
    return n;
}

bool IsObjectCodeHeader(const QString& line) {
    return line.startsWith("func ") && line.contains("Code") && line.endsWith("(spr, room, props)");
}

// Maps the 1-based generated line n to its source: id 0 means the room's creation code, another id
// names the element, and -1 goes with a false result. The codeLine returned is 1-based too.
bool LocateGeneratedLine(const TSceneDocument* scene, const QStringList* lines, int n, std::int32_t& id,
                         int& codeLine) {
    id = -1;
    codeLine = 0;
    if (!scene || !lines || n < 1 || n > lines->size()) return false;
    const int L = n - 1;
    const int m = lines->indexOf("    // --- Room creation code (from the scene editor) ---");
    if (m >= 0 && m < L && !SceneTrim(scene->creationCode).isEmpty() &&
        L <= m + static_cast<int>(splitLines(scene->creationCode).size())) {
        id = 0;
        codeLine = L - m;
        return true;
    }
    const QString& line = (*lines)[L];
    // Lines of object code are blank or indented, so an unindented line can't belong to a body.
    // The walk upwards then stops at the nearest unindented line, which must be an object code
    // header.
    if (!(line.isEmpty() || line.startsWith(' '))) return false;
    int j = L - 1;
    while (j >= 0 && ((*lines)[j].isEmpty() || (*lines)[j].startsWith(' '))) --j;
    if (j < 0 || !IsObjectCodeHeader((*lines)[j])) return false;
    QString body;
    for (int k = j + 1; k < lines->size() && (*lines)[k] != "end"; ++k) {
        const QString& l = (*lines)[k];
        // Takes off the four-space indent and ends the line with CRLF to match NormalizeCode.
        body += (l.startsWith("    ") ? l.mid(4) : l) + "\r\n";
    }
    for (const auto& layer : scene->layers)
        for (const auto& e : layer->elements)
            if (NormalizeCode(e->code) == body && !body.isEmpty()) {
                id = e->id;
                codeLine = (L - j) + LeadingBlankLines(e->code);
                return true;
            }
    return false;
}

// Prefers the stored full path, but only if it exists and lies inside the project folder;
// otherwise the relative path is resolved against that folder. The result is empty unless a file
// is found.
QString NodeFilePath(const TProjectNode* node) {
    if (!node || !ProjectManager) return {};
    const QString folder = ProjectManager->ProjectFolder;
    if (!node->FullPath.isEmpty() && QFileInfo::exists(node->FullPath) &&
        !ProjectPaths::RelativeInside(folder, node->FullPath).isNull())
        return node->FullPath;
    const QString resolved = ProjectPaths::ResolveInside(folder, node->FilePathRelative);
    return (!resolved.isEmpty() && QFileInfo::exists(resolved)) ? resolved : QString();
}

// Builds a project-relative path with forward slashes and doesn't look at the disk, so a non-empty
// result doesn't prove the file exists. An empty extension keeps the node's own.
QString ResourcePath(std::int32_t nodeId, const QString& extension) {
    const TProjectNode* node = nodeOf(nodeId);
    if (!node) return {};
    QString path = node->FilePathRelative;
    if (!extension.isEmpty()) path = changeExtension(path, extension);
    return path.replace('\\', '/');
}

QString TilemapDataPath(std::int32_t nodeId, bool cells) {
    const TProjectNode* node = nodeOf(nodeId);
    if (!node) return {};
    QString path = changeExtension(node->FilePathRelative, cells ? "_cells.gmap" : "_tiles.gmap");
    return path.replace('\\', '/');
}

QString TilesetBitmapPath(std::int32_t nodeId) {
    const QString file = NodeFilePath(nodeOf(nodeId));
    if (file.isEmpty()) return {};
    bool exists = false;
    // The tileset id is inside the tilemap's file, so this lookup reads and parses it on each
    // call. A missing or negative id gives an empty path.
    const TSceneJson root = uSceneTypes::ParseJSON(uSceneJson::ReadFileBytes(file, exists, JsonReader::TileMap));
    if (!root.is_object()) return {};
    const std::int32_t tileset = uSceneJson::Int(root, "tilesetNodeID", -1);
    return tileset >= 0 ? ResourcePath(tileset, ".bmp") : QString();
}

// Appends music nodes depth first, parent before children, without clearing the list. The pointers
// still belong to the project tree, so the list must not outlive it.
void CollectMusicNodes(const TProjectNode* node, std::vector<const TProjectNode*>& list) {
    if (!node) return;
    if (node->NodeType == pntMusic) list.push_back(node);
    for (const auto& child : node->Children) CollectMusicNodes(child.get(), list);
}

QString MusicResourcePath(const QString& name) {
    const QString n = SceneTrim(name);
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty() || n.isEmpty()) return {};
    std::vector<const TProjectNode*> music;
    for (const auto& root : ProjectManager->RootNodes) CollectMusicNodes(root.get(), music);
    for (const TProjectNode* node : music) {
        // Backslashes are changed first so that QFileInfo splits off the folder on any platform.
        // Only the last extension goes: "boss.theme.kmu" is matched as "boss.theme". The first
        // match in tree order wins.
        const QString file = QFileInfo(QString(node->FileName).replace('\\', '/')).completeBaseName();
        if (SceneSameText(file, n)) return ResourcePath(node->ID, ".kmu");
    }
    return {};
}

QString RoomFileName(const TSceneDocument& scene) { return SceneIdent(scene.name) + ".gen.kvo"; }

QString RoomBackgroundLiteral(const TSceneDocument& scene) {
    const std::uint32_t c = static_cast<std::uint32_t>(scene.backgroundColor);
    // Swaps the outer bytes, as the stored colour has red lowest: 0x00FF8040 becomes 0x4080FF. Six
    // padded digits keep leading zeros.
    const std::uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    return "0x" + QString("%1").arg(rgb, 6, 16, QChar('0')).toUpper();
}

void ShowNodeInExplorer(TProjectNode* node) {
    // Listeners are not told about a node without a parent.
    if (!node || !node->Parent) return;
    NotifyProjectListeners([node](IProjectListener& l) { l.NodeAdded(node); });
}

}  // namespace uSceneCodeGen
