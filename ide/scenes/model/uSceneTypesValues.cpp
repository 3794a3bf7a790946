// The value conversions of the scene model and the JSON text forms of its
// files: locale-free numbers, word maps, sanitisers, masks and lists.
#include "scenes/model/uSceneTypes.h"

#include "scenes/model/uSceneJsonWrite.h"

#include "shell/IdeServices.h"
#include "shell/JsonReader.h"

#include <charconv>
#include <utility>
#include <cmath>
#include <limits>

namespace {
// Converts between the scene model's values and their text, without regard to the system locale.
// User text passes through trimming and a strict number parser, while the sanitisers bring numbers
// into range and round them to four decimals. Word maps turn stored integers into the words used
// in text and fall back to a default when nothing matches. JSON input is cleaned of a byte order
// mark before parsing, and output walks the tree into one text sink, either formatted or compact.
QChar lowerAscii(QChar c) { return (c >= 'A' && c <= 'Z') ? QChar(c.unicode() + 32) : c; }
// Counts all control characters as blank along with the space, but not wider Unicode spaces such
// as the no-break space.
bool isBlank(QChar c) { return c.unicode() <= 32; }

// 1.23456 becomes 12345.6, then 12346, then 1.2346.
double round4(double v) { return std::nearbyint(v * 10000.0) / 10000.0; }

}  // namespace

bool uSceneTypes::ParseDecimal(const std::string& s, double& out) {
    if (s.empty()) return false;
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    // from_chars does not accept a leading plus, so it is skipped here. A second sign after it is
    // refused, otherwise "+-5" would read as -5.
    if (*begin == '+') {
        ++begin;
        if (begin == end || *begin == '-' || *begin == '+') return false;
    }
    const auto [stop, error] = std::from_chars(begin, end, out, std::chars_format::general);
    // The whole text must be used up: "12x" stops at the x and fails. In that case out may already
    // hold 12, so callers should ignore it on false.
    return error == std::errc() && stop == end;
}

bool SceneSameText(const QString& a, const QString& b) {
    // The lengths first: most names a lookup meets differ in length.
    const qsizetype n = a.size();
    if (n != b.size()) return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i] && lowerAscii(x[i]) != lowerAscii(y[i])) return false;
    return true;
}

// Orders by UTF-16 code after folding A to Z. When one text begins with the other, the shorter
// comes first.
int SceneCompareText(const QString& a, const QString& b) {
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const QChar x = lowerAscii(a[i]), y = lowerAscii(b[i]);
        if (x != y) return x.unicode() < y.unicode() ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString SceneTrim(const QString& text) {
    int b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    return text.mid(b, e - b);
}

// Ignores ASCII case and returns the first match, or -1. Set and ListValue rely on this, so with
// duplicate names they work on the first one.
int TSceneValues::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (SceneSameText(Items[static_cast<size_t>(i)].Name, name)) return i;
    return -1;
}

void TSceneValues::Set(const QString& name, const QString& value) {
    const int i = IndexOfName(name);
    if (i >= 0) Items[static_cast<size_t>(i)].Value = value;
    else Add(name, value);
}

namespace uSceneTypes {

QString ElementKindText(std::int32_t kind) {
    static const char* words[] = {"sprite", "image", "shape", "marker", "path"};
    // An unknown kind is written as "sprite", the same fallback ElementKindFromText uses for an
    // unknown word.
    return (kind >= 0 && kind <= 4) ? words[kind] : words[0];
}
std::int32_t ElementKindFromText(const QString& word) {
    // These words are matched with case, unlike those in VariableTypeFromText.
    if (word == "image") return 1;
    if (word == "shape") return 2;
    if (word == "marker") return 3;
    if (word == "path") return 4;
    return 0;
}
QString ShapeKindText(std::int32_t kind) {
    static const char* words[] = {"rect", "ellipse", "line"};
    return (kind >= 0 && kind <= 2) ? words[kind] : words[0];
}
std::int32_t ShapeKindFromText(const QString& word) {
    // "circle" is accepted as a second word for kind 1, but ShapeKindText writes it back as
    // "ellipse".
    if (word == "ellipse" || word == "circle") return 1;
    if (word == "line") return 2;
    return 0;
}
// Every value other than 0 and 2 counts as an entity layer.
QString LayerKindText(std::int32_t kind) { return kind == 0 ? "tiles" : kind == 2 ? "image" : "entities"; }
QString BodyTypeText(std::int32_t type) {
    static const char* words[] = {"VISUAL", "DYNAMIC", "STATIC", "KINEMATIC"};
    return (type >= 0 && type <= 3) ? words[type] : words[0];
}
QString BodyTypeCaption(std::int32_t type) {
    const QString word = BodyTypeText(type);
    // Keeps the first capital and lowers the rest: "DYNAMIC" becomes "Dynamic".
    return word.left(1) + word.mid(1).toLower();
}
QString VariableTypeText(std::int32_t type) {
    static const char* words[] = {"int", "float", "bool", "string"};
    return (type >= 0 && type <= 3) ? words[type] : words[0];
}
std::int32_t VariableTypeFromText(const QString& word) {
    if (SceneSameText(word, "float")) return 1;
    if (SceneSameText(word, "bool")) return 2;
    if (SceneSameText(word, "string")) return 3;
    return 0;
}

TSceneValues NewValuesList() { return TSceneValues(); }

QString ListValue(const TSceneValues* list, const QString& key, const QString& def) {
    // The default covers a null list and a missing key. A key that is present with an empty value
    // returns that empty value.
    if (!list) return def;
    const int i = list->IndexOfName(key);
    return i < 0 ? def : list->Items[static_cast<size_t>(i)].Value;
}

double SanitizeMass(double v) {
    if (std::isnan(v) || v <= 0) return 1;
    if (v > 1000000) return 1000000;
    // Rounding can turn a tiny mass into 0, so the result is raised to at least 0.0001. A mass of
    // 0.00001 therefore becomes 0.0001, and the mass stays positive.
    return std::max(round4(v), 0.0001);
}
double SanitizeUnitRatio(double v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v > 1) return 1;
    return round4(v);
}
double SanitizeGravityScale(double v) {
    // NaN falls back to 1 here, where the speed and damping versions use 0. Values beyond a
    // billion in either direction pass through unrounded.
    if (std::isnan(v)) return 1;
    return std::fabs(v) > 1000000000 ? v : round4(v);
}
double SanitizeDamping(double v) {
    // Negative damping is treated like NaN and becomes 0; there is no upper limit.
    if (std::isnan(v) || v <= 0) return 0;
    return v > 1000000000 ? v : round4(v);
}
double SanitizeSpeed(double v) {
    if (std::isnan(v)) return 0;
    return std::fabs(v) > 1000000000 ? v : round4(v);
}
double SanitizeAngularVel(double v) {
    if (std::isnan(v)) return 0;
    // Clamped to -720 to 720, so infinities end at the limits too.
    if (v < -720) return -720;
    if (v > 720) return 720;
    return round4(v);
}

QString CategoryMaskText(std::int32_t mask) {
    QStringList parts;
    for (int bit = 0; bit < 16; ++bit)
        if (mask & (1 << bit)) parts << QString::number(bit + 1);
    return parts.join(',');
}

bool ParseCategoryList(const QString& text, std::int32_t& mask) {
    mask = 0;
    // The added comma closes the last number, so the loop needs no extra step after it.
    const QString t = SceneTrim(text) + ",";
    QString token;
    for (QChar c : t) {
        if (c >= '0' && c <= '9') {
            token += c;
        } else if (c == ' ' || c == ',' || c == ';') {
            if (!token.isEmpty()) {
                bool ok = false;
                int v = token.toInt(&ok);
                // A number too large for int is turned into 0, which the range check on the next
                // line refuses.
                if (!ok) v = 0;
                if (v < 1 || v > 16) return false;
                // "1, 3" sets bits 0 and 2 and gives 5. On a false return the mask may still hold
                // categories read before the bad one, as "2,99" leaves 2.
                mask |= 1 << (v - 1);
                token.clear();
            }
        } else {
            return false;
        }
    }
    return true;
}

QString IgnoreMaskText(std::int32_t collideWith) {
    // The model stores what to collide with, while the text lists what to ignore, so the 16 bits
    // are flipped. 0xFFFA becomes 5 and reads "1,3"; 0xFFFF becomes an empty text and 0 becomes
    // "all".
    const std::int32_t complement = ~collideWith & 0xFFFF;
    if (complement == 0xFFFF) return "all";
    return CategoryMaskText(complement);
}

bool ParseIgnoreText(const QString& text, std::int32_t& collideWith) {
    // Colliding with everything is the starting value and also what remains after a failed parse.
    collideWith = 0xFFFF;
    const QString t = SceneTrim(text).toLower();
    if (t.isEmpty() || t == "none") return true;
    if (t == "all") {
        collideWith = 0;
        return true;
    }
    // A separate mask keeps a half-read list from reaching collideWith.
    std::int32_t mask = 0;
    if (!ParseCategoryList(t, mask)) return false;
    collideWith = ~mask & 0xFFFF;
    return true;
}

bool TryParseNumber(const QString& text, double& value) {
    value = 0;
    QString t = SceneTrim(text);
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ',' || c == 'E' || c == 'e'))
            return false;
    // Either a point or a comma may be the decimal sign, but not both: "3,5" gives 3.5 and
    // "1,234.5" is refused. Only the first comma is replaced, so "1,2,3" fails in ParseDecimal.
    if (t.contains('.') && t.contains(',')) return false;
    const int comma = t.indexOf(',');
    if (comma >= 0) t[comma] = '.';
    double v = 0;
    if (!ParseDecimal(t.toStdString(), v)) return false;
    value = v;
    return true;
}

// Keeps the good numbers and reports the rest: "1 x 3" returns 1 and 3, with "x" in quotes in
// badItems. Order and duplicates are kept.
TSceneIntArray ParseIntList(const QString& text, QString& badItems) {
    TSceneIntArray result;
    badItems.clear();
    QString token;
    auto finish = [&]() {
        if (token.isEmpty()) return;
        bool ok = false;
        const int v = token.toInt(&ok, 10);
        if (ok) {
            result.push_back(v);
        } else {
            if (!badItems.isEmpty()) badItems += ", ";
            badItems += "\"" + token + "\"";
        }
        token.clear();
    };
    for (QChar c : text) {
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';') finish();
        else token += c;
    }
    // The last item has no separator after it and would be lost without this call.
    finish();
    return result;
}

QString IntListText(const TSceneIntArray& list) {
    QStringList parts;
    for (std::int32_t v : list) parts << QString::number(v);
    return parts.join(", ");
}

QString VariableValueError(std::int32_t type, const QString& text) {
    const QString t = SceneTrim(text);
    // An empty result means the value is acceptable, and blank text is acceptable for every type.
    if (t.isEmpty()) return {};
    double v = 0;
    switch (type) {
    case 0:
        if (!TryParseNumber(t, v)) return "is not a number";
        // The test is on the value, not the spelling: "1e3" passes as a whole number and "2.5"
        // does not.
        if (v != std::trunc(v)) return "is not a whole number";
        return {};
    case 1:
        return TryParseNumber(t, v) ? QString() : QString("is not a number");
    case 2:
        if (SceneSameText(t, "true") || SceneSameText(t, "false") || t == "1" || t == "0") return {};
        return "is not true or false";
    default:
        return {};
    }
}

int CompareNumberedNames(const QString& a, const QString& b) {
    auto split = [](const QString& s, QString& text, long long& number) {
        int i = s.size();
        while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
        text = s.left(i);
        if (i == s.size()) {
            // A name without a trailing number sorts before the same name with one, so "item"
            // comes before "item0".
            number = -1;
            return;
        }
        // At most 18 digits are read, which fits in a long long. Longer numbers are compared by
        // their first 18 digits.
        number = s.mid(i, 18).toLongLong();
    };
    QString ta, tb;
    long long na = 0, nb = 0;
    split(a, ta, na);
    split(b, tb, nb);
    if (const int c = SceneCompareText(ta, tb)) return c;
    // Comparing as numbers puts "item2" before "item10", which a plain text comparison would not.
    if (na != nb) return na < nb ? -1 : 1;
    // Names with equal numbers still need a fixed order: "a01" and "a1" both give 1, and the text
    // puts "a01" first.
    return SceneCompareText(a, b);
}

std::int32_t RoundToInt32(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);
    // Limits are applied before the cast, because casting a double outside the integer range is
    // undefined. Infinities end at the limits.
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

// Writes up to 15 significant digits with no trailing zeros, always with a point as decimal sign.
// NaN, infinities and negative zero all give "0".
std::string FloatText(double value) {
    if (!std::isfinite(value) || value == 0) return "0";
    char buf[64];
    // One digit before the point and 14 after it make the 15. The code below takes this form apart
    // and places the point itself.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);
    std::string sign;
    if (s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    const size_t e = s.find('e');
    std::string digits = s.substr(0, 1) + (e > 2 ? s.substr(2, e - 2) : std::string());
    const int exponent = std::stoi(s.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    // Very small and very large values keep an exponent: 0.00001 gives "1E-5" and 1e15 gives
    // "1E15", while 0.0001 is still written out.
    if (exponent < -4 || exponent >= 15) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        // 0.05 has digits "5" and exponent -2, so one zero goes in between and gives "0.05".
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        // For 1234.5 the digits are "12345" and the exponent 3, so four digits stand before the
        // point. For 1500 the digits are "15" and two zeros are added.
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out = digits + std::string(whole - digits.size(), '0');
        } else {
            out = digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return sign + out;
}

TSceneJson JSONReal(double value) { return TSceneJson(value); }

TSceneJson ParseJSON(const QByteArray& raw) {
    QByteArray bytes = raw;
    // The three bytes are the UTF-8 byte order mark, which is not part of the JSON text.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    bool blank = true;
    for (char c : std::as_const(bytes))
        if (static_cast<unsigned char>(c) > 32) {
            blank = false;
            break;
        }
    // Blank input is not an error: the discarded value lets a caller such as
    // TSceneGame::LoadFromFile treat it as an empty file.
    if (blank) return TSceneJson(TSceneJson::value_t::discarded);
    return JsonReader::Parse<TSceneJson>(bytes, JsonReader::Scene);
}

}  // namespace uSceneTypes

void uSceneJson::AppendString(std::string& out, const std::string& s) {
    out += '"';
    // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up do not look negative and
    // fall under the control character test. They are copied unchanged.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

namespace uSceneTypes {
namespace {
// A tree through the text sink, member by member.
void writeValue(uSceneJson::TTextSink& sink, const char* key, const TSceneJson& v) {
    switch (v.type()) {
    case TSceneJson::value_t::object:
        sink.BeginObject(key);
        for (auto it = v.begin(); it != v.end(); ++it) writeValue(sink, it.key().c_str(), it.value());
        sink.End();
        return;
    case TSceneJson::value_t::array:
        sink.BeginArray(key);
        // Array items have no name, which the null key tells the sink, as it does for the root.
        for (const auto& item : v) writeValue(sink, nullptr, item);
        sink.End();
        return;
    case TSceneJson::value_t::string: sink.Value(key, v.get_ref<const std::string&>()); return;
    case TSceneJson::value_t::boolean: sink.Value(key, v.get<bool>()); return;
    case TSceneJson::value_t::number_integer: sink.Raw(key, std::to_string(v.get<std::int64_t>())); return;
    // Unsigned numbers have their own case so that values above the signed 64-bit range keep their
    // digits.
    case TSceneJson::value_t::number_unsigned: sink.Raw(key, std::to_string(v.get<std::uint64_t>())); return;
    case TSceneJson::value_t::number_float: sink.Real(key, v.get<double>()); return;
    default: sink.Raw(key, "null"); return;
    }
}

std::string treeText(const TSceneJson& value, bool formatted) {
    uSceneJson::TTextSink sink(formatted);
    writeValue(sink, nullptr, value);
    // A member is not moved on return by itself, so the explicit move avoids copying the whole
    // text.
    return std::move(sink.Text);
}
}  // namespace

std::string FormatJSON(const TSceneJson& value) { return treeText(value, true); }
// Used where text is compared or held in memory, as in ControlsAreDefault and TSceneGame::AsText;
// saved game files use the formatted form.
std::string CompactJSON(const TSceneJson& value) { return treeText(value, false); }

}  // namespace uSceneTypes
