// I2C drivers are ordinary .kvo sources whose comment lines carry tags
// ("// @driver BMP280", "// @method read", "// @example" ...). The parser
// turns one source into the record the driver library shows.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TMethodParam {
    QString Name, ParamType, Desc;
};
using TMethodParams = std::vector<TMethodParam>;

struct TMethodInfo {
    QString Name;
    TMethodParams Params;
    QString ParamsText;
    QString Returns = "void";
    QString Desc;
};
using TMethodInfoArray = std::vector<TMethodInfo>;

struct TDriverMetadata {
    QString Name, Version, Description, Category, Chip, I2CAddr;
    std::int32_t I2CAddrDec = 0;
    QString Author, Date, Hardware, Url;
    std::int32_t DefaultSDA = 0, DefaultSCL = 0;
    bool HasDefaultPins = false;
    QString FileName, FilePath, RelativePath;
    QDateTime FileDate;
    std::int64_t FileSize = 0;
    TMethodInfoArray Methods;
    QString ExampleTemplate;
    bool IsValid = false;
    QString ErrorMessage;
};
using TDriverMetadataArray = std::vector<TDriverMetadata>;

class TDriverParser {
public:
    // Never raises: IsValid and ErrorMessage tell.
    TDriverMetadata ParseFile(const QString& path);
    TDriverMetadata ParseContent(const QString& text, const QString& path = {});
    // "0x3C", "$3C", "60" and "3C" (decimal first, then hexadecimal); 0 when unreadable.
    static std::int32_t ParseI2CAddress(const QString& text);
    // The tag's value when the line is a tag line for it.
    static bool HasTag(const QString& line, const QString& tag);
    static QString GetTagValue(const QString& line, const QString& tag);
    static QString StripExampleLine(const QString& line);

private:
    void parseHeader(TDriverMetadata& m) const;
    void parseMethods(TDriverMetadata& m) const;
    void parseExample(TDriverMetadata& m) const;
    QStringList lines;
};

namespace uDriverMetadataParser {
QString CategoryIcon(const QString& category);
QString DefaultInstanceName(const QString& name, const QString& category);
}  // namespace uDriverMetadataParser
