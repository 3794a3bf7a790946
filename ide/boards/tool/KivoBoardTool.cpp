// kivo-board-tool: the board tools' documents from the command line.
//   device-id MAC                                   the board identity of a MAC
//   config-normalize FILE                           a new board's defaults with FILE applied, built again
//   boot-cfg PROFILES_JSON PROFILE_ID OUT_FOLDER    boot.cfg and app.cfg of a profile
//   partition-csv TEMPLATE FLASH_BYTES OUT          the partition table for a flash size
//   check-board HEAD_BIN PARTITIONS_BIN CHIP FLASH  why the board does not carry the VM (empty: it does)
//   driver-cache FOLDER                             FOLDER/drivers.cache.json brought up to date
//   driver-template FILE.json                       a new driver's source from a JSON object of its fields
// Bad arguments or a failure: a message and exit 1.
#include "boards/DriverTemplate.h"
#include "boards/uDriverCacheManager.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32Paths.h"
#include "scenes/codegen/uSceneModelProvider.h"
#include "shell/IdeServices.h"
#include "shell/JsonReader.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {
int usage() {
    std::fputs("usage: kivo-board-tool device-id MAC\n"
               "       kivo-board-tool config-normalize FILE\n"
               "       kivo-board-tool boot-cfg PROFILES_JSON PROFILE_ID OUT_FOLDER\n"
               "       kivo-board-tool partition-csv TEMPLATE FLASH_BYTES OUT\n"
               "       kivo-board-tool check-board HEAD_BIN PARTITIONS_BIN CHIP FLASH_TEXT\n"
               "       kivo-board-tool driver-cache FOLDER\n"
               "       kivo-board-tool driver-template FILE.json\n",
               stderr);
    return 1;
}

void out(const QString& text) { std::fputs((text + "\n").toUtf8().constData(), stdout); }
int fail(const QString& text) {
    std::fputs((text + "\n").toUtf8().constData(), stderr);
    return 1;
}

// A document argument; the reason it cannot be read, or empty.
QString readDocument(const QString& path, QByteArray& bytes) {
    QString reason;
    auto read = JsonReader::TryReadFile(path, JsonReader::Settings, &reason);
    if (!read) return "cannot read " + path + ": " + reason;
    bytes = std::move(*read);
    return {};
}

// A JSON object argument, or the reason it is none.
QString readObject(const QString& path, nlohmann::ordered_json& doc) {
    QByteArray bytes;
    if (QString error = readDocument(path, bytes); !error.isEmpty()) return error;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    try {
        doc = JsonReader::Parse<nlohmann::ordered_json>(bytes, JsonReader::Settings);
    } catch (const EIdeError& e) {
        return path + ": not a JSON object (" + e.Message + ")";
    }
    return doc.is_object() ? QString() : path + ": not a JSON object";
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.isEmpty()) return usage();
    // The operations' log lines are the tool's output.
    uOutputWin::SetLogSink([](const QString& text, TColor) { out(text); });
    // A driver's name becomes code only through the scene model's checks.
    InstallSceneModelProvider();
    const QString command = a[0];
    try {
        if (command == "device-id" && a.size() == 2) {
            out(TBoardTools::DeviceIdFromMac(TBoardTools::ParseMacAddress(a[1])));
            return 0;
        }
        if (command == "config-normalize" && a.size() == 2) {
            nlohmann::ordered_json doc;
            if (QString error = readObject(a[1], doc); !error.isEmpty()) return fail(error);
            TBoardTools tools;
            tools.ApplyConfigDocument(doc);
            out(tools.CurrentConfigText());
            return 0;
        }
        if (command == "boot-cfg" && a.size() == 4) {
            TESP32DeviceStore store(a[1]);
            store.Load();
            if (!store.LastError.isEmpty()) return fail(store.LastError);
            return TBoardTools::WriteDeployConfigFor(store, a[2], a[3]) ? 0 : 1;
        }
        if (command == "partition-csv" && a.size() == 4) {
            const std::int64_t flash = uESP32Paths::ParsePartitionNumber(a[2]);
            if (flash <= 0) return fail("not a flash size: " + a[2]);
            return TBoardTools::GeneratePartitionsCsvFile(a[1], flash, a[3]) ? 0 : 1;
        }
        if (command == "check-board" && a.size() == 5) {
            QByteArray head, table;
            if (QString error = readDocument(a[1], head); !error.isEmpty()) return fail(error);
            if (QString error = readDocument(a[2], table); !error.isEmpty()) return fail(error);
            out(uESP32Tool::CheckBoardPartitions(head, table, uESP32Tool::BootloaderOffset(a[3]),
                                                 uESP32Paths::FlashSizeFromText(a[4])));
            return 0;
        }
        if (command == "driver-cache" && a.size() == 2) {
            TDriverCacheManager cache(a[1]);
            cache.EnsureUpToDate();
            if (!cache.SaveError.isEmpty()) return fail("cannot write " + cache.CacheFile + ": " + cache.SaveError);
            return QFile::exists(cache.CacheFile) ? 0 : fail("cannot write " + cache.CacheFile);
        }
        if (command == "driver-template" && a.size() == 2) {
            nlohmann::ordered_json doc;
            if (QString error = readObject(a[1], doc); !error.isEmpty()) return fail(error);
            auto text = [&doc](const char* key) {
                const auto it = doc.find(key);
                return it != doc.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
            };
            auto number = [&doc](const char* key) {
                const auto it = doc.find(key);
                return it != doc.end() && it->is_number_integer() ? it->get<std::int32_t>() : 0;
            };
            auto flag = [&doc](const char* key) {
                const auto it = doc.find(key);
                return it != doc.end() && it->is_boolean() && it->get<bool>();
            };
            TDriverInfo info{text("Name"),          text("Version"),        text("Description"),
                             number("Category"),    text("Chip"),           text("I2CAddr"),
                             number("I2CAddrDec"),  text("Author"),         flag("IncludeRead"),
                             flag("IncludeWrite"),  flag("IncludeReadWord"), flag("IncludeSetBit")};
            std::fputs(DriverTemplate::BuildDriverTemplate(info).toUtf8().constData(), stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return usage();
}
