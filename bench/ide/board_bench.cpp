// The board tools on generated inputs: the configuration document's round
// trip, the device store with 200 profiles, the first sync of 200 factory
// files, the partition table (CSV and gen_esp32part), a 2 MB LittleFS image, a
// whole send of a 1 MB program through the test esptool and the fake chip, and
// a verified copy of 20 MB to a folder drive. Median of several rounds, as
// "NAME VALUE ms".
#include "boards/uESP32Board.h"
#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Paths.h"
#include "boards/uESP32SDCard.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"

#include "../stopwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {
void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }

QByteArray Random(qsizetype n) {
    QByteArray b(n, '\0');
    // Fills whole 32-bit words, so a length that is not a multiple of 4 keeps zero bytes at its
    // end: 10 would give 8 random bytes and 2 zeros. The lengths used here are all multiples of 4.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

bool Write(const QString& path, const QByteArray& bytes) {
    // Creates the parent folders first, so callers can write to nested paths without preparing
    // them.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // False when the program does not start, runs past 60 seconds, crashes or exits with a nonzero
    // code.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Each row starts where the one before ends, for example 0x10000 + 0x280000 = 0x290000, so a
// changed size moves all the offsets below it. From 0x290000 to the end of a 4 MB flash there are
// 0x170000 bytes.
const char* kTemplate =
    "nvs, data, nvs, 0x9000, 0x5000,\notadata, data, ota, 0xe000, 0x2000,\n"
    "app0, app, factory, 0x10000, 0x280000,\nstorage, data, littlefs, 0x290000, {LITTLEFS_SIZE},\n";

double ConfigRoundtrip() {
    TBoardTools tools;
    tools.SetDefaultConfig();
    std::vector<double> v;
    for (int i = 0; i < 50; ++i)
        v.push_back(timed_ms([&] {
            // One round is build, apply and build again on the same object, so each round starts
            // from the settings the last one applied.
            const auto doc = tools.BuildConfigDocument();
            tools.ApplyConfigDocument(doc);
            (void)tools.BuildConfigDocument();
        }));
    return median(v);
}

double StoreLoadSave(const QString& folder) {
    TBoardTools defaults;
    defaults.SetDefaultConfig();
    const QString config = QString::fromStdString(CompactJson(defaults.BuildConfigDocument()));
    const QString file = folder + "/device_profiles.json";
    {
        // This store only fills the file; it is gone before the rounds, which each read the
        // profiles back through a new one.
        TESP32DeviceStore store(file);
        for (int i = 0; i < 200; ++i) {
            TESP32Device d{"", QString("Board %1").arg(i), "/dev/ttyUSB0", "ESP32", "4MB", "", config};
            store.SaveDevice(d);
        }
        store.Save();
    }
    std::vector<double> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(timed_ms([&] {
            TESP32DeviceStore store(file);
            store.Load();
            store.Save();
        }));
    return median(v);
}

double FactorySync(const QString& folder) {
    const QString factory = folder + "/factory";
    // Each file is a short text with CRLF line ends followed by 4000 hex digits, two for each of
    // the 2000 random bytes.
    for (int i = 0; i < 200; ++i)
        Write(QString("%1/board%2.khp").arg(factory).arg(i), "{\r\n  \"chip\" : \"ESP32\",\r\n  \"n\" : " +
                                                               QByteArray::number(i) + "\r\n}" + Random(2000).toHex());
    std::vector<double> v;
    for (int i = 0; i < 5; ++i) {
        // A new user folder for each round keeps every round a first sync; in a shared one the
        // later rounds would find the files already there.
        const QString user = QString("%1/user%2").arg(folder).arg(i);
        v.push_back(timed_ms([&] { uESP32Paths::SyncFactoryFiles(factory, user); }));
    }
    return median(v);
}

double Partitions(const QString& folder, const QString& genEsp32Part) {
    Write(folder + "/template.csv", kTemplate);
    std::vector<double> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(timed_ms([&] {
            // The CSV must be written before the tool runs, as the tool reads it. The time
            // includes starting that process.
            TBoardTools::GeneratePartitionsCsvFile(folder + "/template.csv", 4 * 1024 * 1024, folder + "/partitions.csv");
            Run(genEsp32Part, {folder + "/partitions.csv", folder + "/partitions.bin"});
        }));
    return median(v);
}

double LittleFS(const QString& folder, const QString& mkLittleFS) {
    const QString source = folder + "/fs";
    for (int i = 0; i < 400; ++i)  // 2 MB in 400 files of 1 to 9 KB
        Write(QString("%1/dir%2/file%3.bin").arg(source).arg(i % 8).arg(i), Random(1024 + (i % 9) * 1024 + 64));
    std::vector<double> v;
    for (int i = 0; i < 3; ++i)
        v.push_back(timed_ms([&] {
            // Blocks of 4096 bytes, pages of 256 and an image of 3 MB, which leaves room for
            // LittleFS's own data beside the 2 MB of files.
            Run(mkLittleFS, {"-c", source, "-b", "4096", "-p", "256", "-s", QString::number(3 * 1024 * 1024),
                             folder + "/fs.bin"});
        }));
    return median(v);
}

double SDCopy(const QString& folder) {
    const QString source = folder + "/program", card = folder + "/card";
    for (int i = 0; i < 20; ++i) Write(QString("%1/data%2.bin").arg(source).arg(i), Random(1024 * 1024));
    QDir().mkpath(card);
    QStringList list;
    std::int64_t total = 0;
    // The list is made once, outside the timing; total is only there to receive the size.
    uESP32SDCard::ListProgramFiles(source, list, total);
    std::vector<double> v;
    for (int i = 0; i < 3; ++i)
        v.push_back(timed_ms([&] {
            // All rounds copy to the same card folder, so those after the first meet the files of
            // the round before.
            TSDCardCopyResult result;
            uESP32SDCard::CopyProgramFiles(result, source, card, list, [](const QString&, int) {});
        }));
    return median(v);
}

// A project whose board carries the VM, and a 1 MB program sent to it.
double SendToFakeChip(const QString& folder, const QString& genEsp32Part, const QString& mkLittleFS) {
    // The tools are links gathered in one folder, because the manager is given a single path for
    // all of them.
    const QString tools = folder + "/tools", project = folder + "/project", vm = folder + "/vm";
    QDir().mkpath(tools);
    QFile::link(KIVO_FAKECHIP "/esptool", tools + "/esptool");
    QFile::link(genEsp32Part, tools + "/gen_esp32part");
    QFile::link(mkLittleFS, tools + "/mklittlefs");
    Write(vm + "/ESP32/partitions_template.csv", kTemplate);
    Write(vm + "/ESP32/boot/bootloader_dio_40m.bin", QByteArray("\xE9\x03\x02\x2F", 4) + Random(20000));
    Write(vm + "/ESP32/firmware/firmware.bin", Random(300000));
    // Child processes inherit the environment, so this has to be set before the first send starts
    // a tool.
    qputenv("FAKE_FLASH", (folder + "/flash.bin").toUtf8());

    TProjectManager manager;
    ProjectManager = &manager;
    manager.ClearProject();
    manager.ProjectFolder = project;
    manager.ProjectName = "Bench";
    manager.EnsureRequiredFolders();
    manager.PathBoardTools = tools;
    manager.PathESP32VM = vm;
    manager.IdeFolder = folder + "/nowhere/";
    manager.MainFileName = "Main.kvo";
    // 16 files of 64 KB make the 1 MB; the 4 KB main program comes on top.
    for (int i = 0; i < 16; ++i) Write(QString("%1/Build/Flash/data%2.bin").arg(project).arg(i), Random(64 * 1024));
    Write(project + "/Build/Flash/Main.kxr", Random(4096));

    TBoardTools defaults;
    defaults.SetDefaultConfig();
    defaults.Settings.EditKivoApp = "Main";
    defaults.Settings.cmbSelectComPort = "/dev/null";
    TESP32Device d{"", "Board", "/dev/null", "ESP32", "Auto detect", "",
                   QString::fromStdString(CompactJson(defaults.BuildConfigDocument()))};
    {
        TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(project));
        store.SaveDevice(d);
        store.Save();
    }
    // The profile must be saved and named active before LoadActiveProfile below. The ID is read
    // from d only after SaveDevice has had it.
    manager.ActiveESP32ProfileID = d.ProfileId;
    TBoardTools board;
    board.LoadActiveProfile();
    // Answers every question with yes, so that no send waits for a user.
    uPrompts::SetAskHandler([](const QString&, const QString&) { return uPrompts::TAnswer::Yes; });

    const auto send = [&] {
        // -1 means still running, 0 failed and 1 succeeded. A send with no answer after 120
        // seconds stays at -1 and so counts as failed.
        int result = -1;
        board.SendProgramToBoard(false, [&](bool ok) { result = ok; });
        QElapsedTimer t;
        t.start();
        while (result < 0 && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return result == 1;
    };
    // Stays -1 when the first send fails, so the printed figure is then negative.
    double ms = -1;
    if (send()) {  // the first send writes the VM firmware onto the erased board
        std::vector<double> v;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            v.push_back(timed_ms([&] { ok = send(); }));
            // A failed send would give a meaningless time, so one bad round drops the whole
            // figure.
            if (!ok) return -1;
        }
        ms = median(v);
    }
    uPrompts::SetAskHandler(nullptr);
    ProjectManager = nullptr;
    return ms;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Log lines and message boxes are swallowed before any benchmark runs, so that the output
    // holds just the figures.
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    uDialogs::SetMessageHandler([](const QString&, const QString&, TMsgDlgType) {});
    // The folder is deleted with this object, so it has to live until the last benchmark is done.
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* sub : {"store", "sync", "parts", "fs", "sd", "send"}) QDir().mkpath(root + "/" + sub);

    print("board.config_roundtrip", ConfigRoundtrip());
    print("board.store_load_save_200", StoreLoadSave(root + "/store"));
    print("board.factory_sync_200", FactorySync(root + "/sync"));
    print("board.partitions", Partitions(root + "/parts", KIVO_GEN_ESP32PART));
    print("board.littlefs_2mb", LittleFS(root + "/fs", KIVO_MKLITTLEFS));
    print("board.send_fake_1mb", SendToFakeChip(root + "/send", KIVO_GEN_ESP32PART, KIVO_MKLITTLEFS));
    print("board.sdcopy_20mb", SDCopy(root + "/sd"));
    return 0;
}
