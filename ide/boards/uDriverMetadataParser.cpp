#include "boards/uDriverMetadataParser.h"
#include "shell/JsonReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

namespace {
// Blanks are every character below 33.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() < 33) ++b;
    while (e > b && s.at(e - 1).unicode() < 33) --e;
    return s.mid(b, e - b);
}

QString stripComment(const QString& line) {
    QString t = trimBlanks(line);
    if (t.startsWith("//")) t = trimBlanks(t.mid(2));
    return t;
}

bool readInt(const QString& text, int base, std::int64_t& value) {
    bool ok = false;
    value = text.toLongLong(&ok, base);
    return ok && value >= INT32_MIN && value <= INT32_MAX;
}

const char* const kHiddenUndocumented[] = {"init", "read", "write", "readWord", "setBit"};
}  // namespace

bool TDriverParser::HasTag(const QString& line, const QString& tag) { return stripComment(line).startsWith("@" + tag); }

QString TDriverParser::GetTagValue(const QString& line, const QString& tag) {
    const QString t = stripComment(line);
    if (!t.startsWith("@" + tag)) return {};
    return trimBlanks(t.mid(tag.size() + 1));
}

QString TDriverParser::StripExampleLine(const QString& line) {
    QString t = line;
    qsizetype b = 0;
    while (b < t.size() && t.at(b).unicode() < 33) ++b;
    t = t.mid(b);
    if (t.startsWith("//")) t = t.mid(2);
    if (t.startsWith(' ')) t = t.mid(1);
    qsizetype e = t.size();
    while (e > 0 && t.at(e - 1).unicode() < 33) --e;
    return t.left(e);
}

std::int32_t TDriverParser::ParseI2CAddress(const QString& text) {
    const QString t = trimBlanks(text);
    std::int64_t v = 0;
    if (t.size() >= 3 && t.left(2).toLower() == "0x") return readInt(t.mid(2), 16, v) ? std::int32_t(v) : 0;
    if (t.startsWith('$')) return readInt(t.mid(1), 16, v) ? std::int32_t(v) : 0;
    if (t.isEmpty()) return 0;
    if (readInt(t, 10, v) && v > 0) return std::int32_t(v);
    return readInt(t, 16, v) ? std::int32_t(v) : 0;
}

void TDriverParser::parseHeader(TDriverMetadata& m) const {
    struct TTag {
        const char* Name;
        QString TDriverMetadata::*Field;
    };
    static const TTag texts[] = {{"driver", &TDriverMetadata::Name},        {"version", &TDriverMetadata::Version},
                                 {"description", &TDriverMetadata::Description},
                                 {"category", &TDriverMetadata::Category},  {"chip", &TDriverMetadata::Chip},
                                 {"i2c_addr", &TDriverMetadata::I2CAddr},   {"author", &TDriverMetadata::Author},
                                 {"date", &TDriverMetadata::Date},          {"hardware", &TDriverMetadata::Hardware},
                                 {"url", &TDriverMetadata::Url}};
    for (const QString& line : lines) {
        if (trimBlanks(line).toLower().startsWith("class ")) break;
        for (const TTag& tag : texts) {
            const QString value = GetTagValue(line, tag.Name);
            if (value.isEmpty()) continue;
            m.*tag.Field = value;
            if (tag.Field == &TDriverMetadata::Category) m.Category = value.toLower();
            if (tag.Field == &TDriverMetadata::I2CAddr) m.I2CAddrDec = ParseI2CAddress(value);
        }
        for (const auto& [name, field] : {std::pair{"default_sda", &TDriverMetadata::DefaultSDA},
                                          std::pair{"default_scl", &TDriverMetadata::DefaultSCL}}) {
            const QString value = GetTagValue(line, name);
            if (value.isEmpty()) continue;
            std::int64_t v = 0;
            m.*field = readInt(value, 10, v) ? std::int32_t(v) : -1;
        }
    }
    m.HasDefaultPins = m.DefaultSDA >= 0 && m.DefaultSCL >= 0;
}

void TDriverParser::parseMethods(TDriverMetadata& m) const {
    TMethodInfo method;
    bool open = false;
    QStringList pending;
    auto paramsOf = [](const QString& list) {
        TMethodParams params;
        if (trimBlanks(list).isEmpty()) return params;
        for (const QString& piece : list.split(',')) params.push_back({trimBlanks(piece), "any", {}});
        return params;
    };
    for (const QString& line : lines) {
        if (HasTag(line, "method")) {
            method = TMethodInfo{};
            method.Name = GetTagValue(line, "method");
            pending.clear();
            open = true;
            continue;
        }
        if (open) {
            if (HasTag(line, "param")) {
                pending << GetTagValue(line, "param");
                continue;
            }
            if (HasTag(line, "returns")) {
                method.Returns = GetTagValue(line, "returns");
                continue;
            }
            if (HasTag(line, "desc")) {
                method.Desc = GetTagValue(line, "desc");
                continue;
            }
        }
        const QString t = trimBlanks(line);
        if (!t.startsWith("def ")) continue;
        const QString s = trimBlanks(t.mid(4));
        const qsizetype l = s.indexOf('('), r = s.indexOf(')');
        if (l < 0 || r < 0 || l >= r) continue;
        const QString name = trimBlanks(s.left(l)), args = trimBlanks(s.mid(l + 1, r - l - 1));
        if (!open || name != method.Name) {
            method = TMethodInfo{};
            method.Name = name;
            method.ParamsText = args;
            method.Params = paramsOf(args);
        } else {
            method.ParamsText = args;
            method.Params = paramsOf(args);
            for (std::size_t j = 0; j < method.Params.size() && j < std::size_t(pending.size()); ++j)
                method.Params[j].Desc = pending.at(qsizetype(j));
        }
        bool hidden = false;
        for (const char* h : kHiddenUndocumented) hidden |= method.Name == h;
        if (!hidden || !method.Desc.isEmpty()) m.Methods.push_back(method);
        open = false;
        pending.clear();
    }
}

void TDriverParser::parseExample(TDriverMetadata& m) const {
    QStringList collected;
    bool open = false;
    for (const QString& line : lines) {
        if (HasTag(line, "example")) {
            open = true;
            continue;
        }
        if (HasTag(line, "endexample")) break;
        if (open) collected << StripExampleLine(line);
    }
    m.ExampleTemplate = trimBlanks(collected.join("\r\n"));
}

TDriverMetadata TDriverParser::ParseContent(const QString& text, const QString& path) {
    (void)path;
    TDriverMetadata m;
    m.Version = "1.0.0";
    m.Category = "other";
    m.Author = "Unknown";
    m.DefaultSDA = m.DefaultSCL = -1;
    if (trimBlanks(text).isEmpty()) {
        m.ErrorMessage = "Empty content";
        return m;
    }
    try {
        lines = text.split(QRegularExpression("\r\n|\n|\r"));
        parseHeader(m);
        parseMethods(m);
        parseExample(m);
        if (m.Name.isEmpty()) {
            m.ErrorMessage = "Falta tag @driver";
            return m;
        }
        if (m.Chip.isEmpty()) m.Chip = m.Name;
        if (m.I2CAddr.isEmpty()) {
            m.ErrorMessage = "Falta tag @i2c_addr";
            return m;
        }
        if (m.I2CAddrDec == 0) m.I2CAddrDec = ParseI2CAddress(m.I2CAddr);
        m.IsValid = true;
    } catch (const std::exception& e) {
        m.IsValid = false;
        m.ErrorMessage = "Error de parsing: " + QString::fromUtf8(e.what());
    }
    return m;
}

TDriverMetadata TDriverParser::ParseFile(const QString& path) {
    bool exists = false;
    QString reason;
    auto read = JsonReader::TryReadFile(path, JsonReader::Settings, &reason, &exists);
    if (!read) {
        TDriverMetadata m;
        m.ErrorMessage = "Error reading the file: " + reason;
        return m;
    }
    const QByteArray& bytes = *read;
    if (!exists) {
        TDriverMetadata m;
        m.ErrorMessage = "File not found: " + path;
        return m;
    }
    TDriverMetadata m = ParseContent(QString::fromUtf8(bytes), path);
    m.FileName = QFileInfo(path).fileName();
    m.FilePath = path;
    m.FileSize = bytes.size();
    m.FileDate = QFileInfo(path).lastModified();
    return m;
}

namespace uDriverMetadataParser {
QString CategoryIcon(const QString& category) {
    const QString c = category.toLower();
    if (c == "pmu") return "battery";
    if (c == "rtc") return "clock";
    if (c == "sensor") return "thermometer";
    if (c == "display") return "monitor";
    if (c == "radio") return "radio";
    return "chip";
}

QString DefaultInstanceName(const QString& name, const QString& category) {
    const QString c = category.toLower();
    for (const char* own : {"pmu", "rtc", "sensor", "display", "radio"})
        if (c == own) return c;
    return name.toLower();
}
}  // namespace uDriverMetadataParser
