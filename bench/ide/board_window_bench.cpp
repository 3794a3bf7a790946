// ESP32 Tools and the I2C driver library offscreen, each as "NAME VALUE ms":
// the window made over a project of 50 boards, one board loaded into the
// boxes, a page switch, a summary refresh, the configuration text of a
// MIPI-DSI board, and the driver cache rebuilt, loaded and searched over 300
// generated driver sources.
#include "boards/DriverTemplate.h"
#include "boards/uDriverCacheManager.h"
#include "boards/uESP32DeploySummary.h"
#include "boards/uESP32Paths.h"
#include "boards/widgets/uESP32Tool.h"
#include "scenes/codegen/uSceneModelProvider.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Base number of rounds. Some measurements multiply it, so a page switch runs 30 times and a
// search 20.
constexpr int kRounds = 5;

void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }

// The same job object runs in every round, so counters it captures by reference carry on from
// round to round, and a job can pick a new board or page each time.
template <class Job>
double medianOf(int rounds, Job job) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) times.push_back(timed_ms(job));
    return median(times);
}

// 50 boards of different chips and buses in the project's store.
void writeBoards(const QString& folder, QStringList& ids) {
    TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(folder));
    const char* chips[] = {"ESP32", "ESP32-S3", "ESP32-P4", "ESP32-S31"};
    const char* buses[] = {"spi", "qspi", "i80", "mipi_dsi", "rgb"};
    // Chips repeat every 4 boards and buses every 5, so all 20 pairs occur before the pattern
    // starts again. Board 7 gets chips[3], ESP32-S31, with buses[2], i80.
    for (int i = 0; i < 50; ++i) {
        TBoardTools board;
        board.Settings.ComboBox1 = chips[i % 4];
        board.RefreshChipOptions();
        uESP32Display::SetDisplayBus(board.Settings.Display, buses[i % 5]);
        board.Settings.chkWifiEnable = i % 2 == 0;
        board.Settings.edWifiSSID = QString("net%1").arg(i);
        TESP32Device d{"", QString("Board %1").arg(i), "/dev/null", chips[i % 4], "8 MB", "",
                       QString::fromStdString(CompactJson(board.BuildConfigDocument()))};
        store.SaveDevice(d);
        // Read after SaveDevice, so an id given during saving is the one kept. main selects boards
        // by these ids.
        ids << d.ProfileId;
    }
    store.Save();
}

void writeDrivers(const QString& folder) {
    const char* categories[] = {"sensor", "display", "input", "power", "other"};
    for (int i = 0; i < 300; ++i) {
        TDriverInfo info;
        info.Name = QString("Chip%1").arg(i);
        info.Version = "1.0";
        info.Description = QString("Generated driver %1 for the bench").arg(i);
        info.Category = i % 5;
        // Every seventh driver, from 0 to 294, gets a BME chip name. These 43 are what the timed
        // search for "bme" is meant to find.
        info.Chip = i % 7 == 0 ? QString("BME%1").arg(i) : QString("X%1").arg(i);
        // Addresses run from 0x20 to 0x6f and start over after 80 drivers: driver 85 gets 0x25,
        // the same as driver 5. The text and the number below must agree.
        info.I2CAddr = QString("0x%1").arg(0x20 + i % 80, 2, 16, QChar('0'));
        info.I2CAddrDec = 0x20 + i % 80;
        info.Author = "bench";
        info.IncludeRead = info.IncludeWrite = info.IncludeReadWord = info.IncludeSetBit = true;
        const QString sub = QDir(folder).filePath(categories[i % 5]);
        QDir().mkpath(sub);
        // The date is a constant, so the generated sources do not differ from one day to the next.
        WriteFileAtomically(QDir(sub).filePath(DriverTemplate::DriverFileName(info.Name)),
                            DriverTemplate::BuildDriverTemplate(info, "2026-01-01").toUtf8());
    }
}
}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home, project, drivers;
    // On Linux, QStandardPaths takes its data folder from this variable, so lookups through it
    // land in the temporary folder and not in the user's own data.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    // The driver-name check of the new-driver template asks the scene model,
    // as kivo-board-tool does without KivoIDE's subsystems.
    InstallSceneModelProvider();

    TProjectManager manager;
    // The global points at a local object, so it is reset to null before main returns.
    ProjectManager = &manager;
    manager.ClearProject();
    manager.ProjectFolder = project.path();
    manager.ProjectName = "Bench";
    manager.MainFileName = "Main.kvo";
    manager.EnsureRequiredFolders();
    QStringList ids;
    writeBoards(project.path(), ids);
    manager.ActiveESP32ProfileID = ids[0];

    TBoardTools model;
    std::unique_ptr<TFormESP32> form;
    // The previous window is destroyed inside the timed job, so from the second round on the
    // figure includes closing it. The window of the last round stays open and serves the
    // measurements below.
    print("board.window_open_50", medianOf(kRounds, [&] {
              form.reset();
              model.LoadedProjectFolder.clear();
              form = std::make_unique<TFormESP32>(model);
              form->EnsureProjectLoaded();
          }));

    int next = 0;
    // The counter is raised before use, so the first round moves to ids[1] and not to ids[0], the
    // profile already active. Twenty rounds end at ids[20], each on a different board.
    print("board.profile_select", medianOf(kRounds * 4, [&] {
              model.SelectDevice(ids[++next % ids.size()]);
              form->RefreshFromModel();
          }));

    QToolButton* pages[] = {form->btConfigDevice, form->btConfigSDCard, form->btConfigWiFi,
                            form->btConfigDisplay, form->btConfigAudio, form->btDeploy};
    int page = 0;
    // Thirty rounds over six pages visit each page five times.
    print("board.page_switch", medianOf(kRounds * 6, [&] { form->SelectPage(pages[page++ % 6]); }));
    print("board.summary_refresh", medianOf(kRounds * 4, [&] { form->RefreshDeploySummary(); }));

    model.Settings.ComboBox1 = "ESP32-P4";
    model.Settings.Display.CbControllerModel = "ST7703";
    uESP32Display::SetDisplayBus(model.Settings.Display, "mipi_dsi");
    QString text;
    print("board.current_config_text", medianOf(kRounds * 4, [&] { text = model.CurrentConfigText(); }));

    writeDrivers(drivers.path());
    print("board.driver_cache_rebuild_300", medianOf(kRounds, [&] {
              TDriverCacheManager cache(drivers.path());
              cache.Rebuild();
          }));
    TDriverCacheManager cache(drivers.path());
    cache.EnsureUpToDate();
    // A new manager in each round keeps entries loaded by the round before out of the measurement.
    print("board.driver_cache_load_300", medianOf(kRounds, [&] {
              TDriverCacheManager loaded(drivers.path());
              loaded.LoadCache();
          }));
    int found = 0;
    print("board.driver_search_300", medianOf(kRounds * 4, [&] { found = int(cache.Search("bme").size()); }));

    // The window goes first, while the model and the global project pointer it may use are still
    // valid.
    form.reset();
    ProjectManager = nullptr;
    uOutputWin::SetLogSink(nullptr);
    // The exit code tells whether the work was real: the configuration text must not be empty, all
    // 300 drivers must be in the cache and the search must have a hit. The figures are printed
    // either way.
    return text.isEmpty() || cache.Count() != 300 || found == 0 ? 1 : 0;
}
