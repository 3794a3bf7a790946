#include "boards/uDriverCacheManager.h"

#include "shell/UtilsIDE.h"
#include "shell/JsonReader.h"
#include "shell/uAtomicWrite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {
const char* const kDateFormat = "yyyy-MM-ddTHH:mm:ss";

// kDateFormat read back: a parse through the format costs far more than the
// rest of a cache entry; anything but that exact form is invalid.
QDateTime parseStamp(const QString& text) {
    if (text.size() != 19) return {};
    auto field = [&](int at, int digits, int& value) {
        value = 0;
        for (int i = at; i < at + digits; ++i) {
            const QChar c = text.at(i);
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c.unicode() - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, se;
    if (!field(0, 4, y) || text.at(4) != '-' || !field(5, 2, mo) || text.at(7) != '-' || !field(8, 2, d) ||
        text.at(10) != 'T' || !field(11, 2, h) || text.at(13) != ':' || !field(14, 2, mi) || text.at(16) != ':' ||
        !field(17, 2, se))
        return {};
    const QDate date(y, mo, d);
    const QTime time(h, mi, se);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}
std::string u8(const QString& s) { return s.toStdString(); }
QString str(const Json& o, const char* key, const QString& fallback = {}) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}
std::int64_t num(const Json& o, const char* key, std::int64_t fallback) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

Json driverToJson(const TDriverMetadata& d) {
    Json e = Json::object();
    e["id"] = u8(d.Name.toLower());
    e["name"] = u8(d.Name);
    e["file"] = u8(d.FileName);
    e["path"] = u8(d.RelativePath);
    e["version"] = u8(d.Version);
    e["description"] = u8(d.Description);
    e["category"] = u8(d.Category);
    e["chip"] = u8(d.Chip);
    e["i2c_addr"] = u8(d.I2CAddr);
    e["i2c_addr_dec"] = d.I2CAddrDec;
    e["author"] = u8(d.Author);
    e["icon"] = u8(uDriverMetadataParser::CategoryIcon(d.Category));
    e["defaultInstance"] = u8(uDriverMetadataParser::DefaultInstanceName(d.Name, d.Category));
    if (!d.Hardware.isEmpty()) e["hardware"] = u8(d.Hardware);
    if (!d.Url.isEmpty()) e["url"] = u8(d.Url);
    if (!d.Date.isEmpty()) e["dateCreated"] = u8(d.Date);
    e["fileDate"] = u8(d.FileDate.toString(kDateFormat));
    e["fileSize"] = d.FileSize;
    Json methods = Json::array();
    for (const TMethodInfo& m : d.Methods) {
        Json o = Json::object();
        o["name"] = u8(m.Name);
        o["params"] = u8(m.ParamsText);
        o["returns"] = u8(m.Returns);
        o["desc"] = u8(m.Desc);
        if (!m.Params.empty()) {
            Json detail = Json::array();
            for (const TMethodParam& p : m.Params)
                detail.push_back(Json{{"name", u8(p.Name)}, {"type", u8(p.ParamType)}, {"desc", u8(p.Desc)}});
            o["paramsDetail"] = detail;
        }
        methods.push_back(o);
    }
    e["methods"] = methods;
    if (!d.ExampleTemplate.isEmpty()) e["exampleTemplate"] = u8(d.ExampleTemplate);
    return e;
}
}  // namespace

namespace uDriverCacheManager {
bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name == "." || name == ".." || name.contains("..")) return false;
    for (const QChar c : name)
        if (c == '/' || c == '\\' || c == '"' || c.unicode() < 32 || c.unicode() == 127) return false;
    return true;
}

bool IsLibraryRelativePath(const QString& relativePath) {
    if (relativePath.isEmpty() || relativePath.startsWith('/') || relativePath.startsWith('\\') ||
        QDir::isAbsolutePath(relativePath) || (relativePath.size() > 1 && relativePath.at(1) == ':'))
        return false;
    for (const QString& part : QString(relativePath).replace('\\', '/').split('/'))
        if (part == "..") return false;
    return true;
}
}  // namespace uDriverCacheManager

TDriverCacheManager::TDriverCacheManager(const QString& driversPath) {
    DriversPath = QString(driversPath).replace('\\', '/');
    if (!DriversPath.endsWith('/')) DriversPath += '/';
    CacheFile = DriversPath + "drivers.cache.json";
    QDir().mkpath(DriversPath);
}

TDriverMetadata TDriverCacheManager::GetDriver(int index) const {
    return index >= 0 && index < Count() ? Drivers[std::size_t(index)] : TDriverMetadata{};
}

TDriverMetadata TDriverCacheManager::FindByName(const QString& name) const {
    for (const TDriverMetadata& d : Drivers)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0) return d;
    return {};
}

TDriverMetadataArray TDriverCacheManager::FilterByCategory(const QString& key) const {
    TDriverMetadataArray r;
    for (const TDriverMetadata& d : Drivers)
        if (d.Category.compare(key, Qt::CaseInsensitive) == 0) r.push_back(d);
    return r;
}

TDriverMetadataArray TDriverCacheManager::Search(const QString& text) const {
    TDriverMetadataArray r;
    if (text.isEmpty()) return r;
    const QString t = text.toLower();
    for (const TDriverMetadata& d : Drivers)
        if (d.Name.toLower().contains(t) || d.Description.toLower().contains(t) || d.Chip.toLower().contains(t))
            r.push_back(d);
    return r;
}

QStringList TDriverCacheManager::ScanDriverFiles(const QString& folder) const {
    QStringList files;
    QDir dir(folder);
    // A folder's own sources before those of its sub-folders.
    for (const QFileInfo& f : dir.entryInfoList({"*.kvo"}, QDir::Files | QDir::Hidden, QDir::Name))
        files << f.filePath();
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        files << ScanDriverFiles(sub.filePath() + "/");
    return files;
}

void TDriverCacheManager::Rebuild() {
    Drivers.clear();
    const QDir root(DriversPath);
    for (const QString& path : ScanDriverFiles(DriversPath)) {
        TDriverMetadata d = parser.ParseFile(path);
        if (!d.IsValid) continue;
        d.RelativePath = "drivers/" + root.relativeFilePath(path);
        Drivers.push_back(std::move(d));
    }
    SaveCache();
}

bool TDriverCacheManager::IsStale() const {
    if (!Generated.isValid()) return true;
    const QStringList files = ScanDriverFiles(DriversPath);
    if (files.size() != Count()) return true;
    for (const QString& f : files)
        if (QFileInfo(f).lastModified() > Generated) return true;
    return false;
}

void TDriverCacheManager::EnsureUpToDate() {
    if (QFileInfo::exists(CacheFile) && LoadCache()) {
        if (IsStale()) Rebuild();
        return;
    }
    Rebuild();
}

bool TDriverCacheManager::SaveCache() {
    // A cache that is a link leads out of the drivers' folder, to a device
    // even: it is left as it is, never written through.
    SaveError.clear();
    if (QFileInfo(CacheFile).isSymLink()) {
        SaveError = "it is a link, and a link is never written through";
        return false;
    }
    try {
        Json top = Json::object();
        const QDateTime now = QDateTime::currentDateTime();
        top["version"] = "1.0";
        top["generated"] = u8(now.toString(kDateFormat));
        top["driversPath"] = u8(DriversPath);
        top["count"] = Drivers.size();
        Json list = Json::array();
        for (const TDriverMetadata& d : Drivers) list.push_back(driverToJson(d));
        top["drivers"] = list;
        WriteFileAtomically(CacheFile,
                            QByteArray::fromStdString(top.dump(2, ' ', false, Json::error_handler_t::replace)));
        // Whole seconds, as the file keeps it: a source saved in the same
        // second stays newer.
        Generated = parseStamp(now.toString(kDateFormat));
        return true;
    } catch (const EIdeError& e) {
        SaveError = AtomicWriteReason(CacheFile, e.Message);
        return false;
    } catch (const std::exception& e) {
        SaveError = QString::fromUtf8(e.what());
        return false;
    }
}

bool TDriverCacheManager::LoadCache() {
    const auto bytes = JsonReader::TryReadFile(CacheFile, JsonReader::Settings);
    if (!bytes) return false;
    const Json top = JsonReader::ParseOrDiscarded<Json>(*bytes, JsonReader::Settings);
    if (!top.is_object() || str(top, "version") != "1.0") return false;
    Generated = parseStamp(str(top, "generated"));
    TDriverMetadataArray loaded;
    bool dropped = false;
    if (const auto list = top.find("drivers"); list != top.end() && list->is_array()) {
        for (const Json& e : *list) {
            if (!e.is_object()) {
                dropped = true;
                continue;
            }
            TDriverMetadata d;
            d.Name = str(e, "name");
            d.FileName = str(e, "file");
            d.RelativePath = str(e, "path");
            d.Version = str(e, "version", "1.0.0");
            d.Description = str(e, "description");
            d.Category = str(e, "category", "other");
            d.Chip = str(e, "chip");
            d.I2CAddr = str(e, "i2c_addr");
            const std::int64_t dec = num(e, "i2c_addr_dec", 0);
            d.I2CAddrDec = dec >= INT32_MIN && dec <= INT32_MAX ? std::int32_t(dec) : 0;
            d.Author = str(e, "author");
            d.Hardware = str(e, "hardware");
            d.Url = str(e, "url");
            d.Date = str(e, "dateCreated");
            const QString date = str(e, "fileDate", "2000-01-01T00:00:00");
            d.FileDate = parseStamp(date);
            if (!d.FileDate.isValid()) d.FileDate = QDateTime::currentDateTime();
            d.FileSize = num(e, "fileSize", 0);
            if (const auto methods = e.find("methods"); methods != e.end() && methods->is_array())
                for (const Json& m : *methods) {
                    if (!m.is_object()) continue;
                    TMethodInfo mi;
                    mi.Name = str(m, "name");
                    mi.ParamsText = str(m, "params");
                    mi.Returns = str(m, "returns", "void");
                    mi.Desc = str(m, "desc");
                    d.Methods.push_back(mi);
                }
            d.ExampleTemplate = str(e, "exampleTemplate");
            // The entry names where the library window copies from and
            // what it writes into the project: it stays inside both.
            if (!uDriverCacheManager::IsPlainFileName(d.FileName) ||
                !uDriverCacheManager::IsLibraryRelativePath(d.RelativePath)) {
                dropped = true;
                continue;
            }
            QString rel = d.RelativePath;
            rel.replace('\\', '/');
            if (rel.startsWith("drivers/", Qt::CaseInsensitive)) rel = rel.mid(8);
            d.FilePath = DriversPath + rel;
            d.IsValid = !d.Name.isEmpty();
            loaded.push_back(std::move(d));
        }
    }
    Drivers = std::move(loaded);
    // A dropped entry makes the cache stale, so the next check rebuilds it.
    if (dropped) Generated = QDateTime();
    return true;
}
