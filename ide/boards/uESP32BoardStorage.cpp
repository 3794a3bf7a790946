// Check Storage: how full the board's "storage" partition would be with the
// program's build folder. Builds nothing.
#include "boards/uESP32Board.h"

#include "boards/uESP32ChipInfo.h"
#include "boards/uESP32Paths.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

using namespace uESP32ChipInfo;

// Works in a chain: flash size, partition table, size of the file system partition, then the
// estimate for the build folder. Each early exit calls done with false and an empty report.
void TBoardTools::CheckStorage(int backgroundWidth, std::function<void(bool ok, const TStorageReport& report)> done) {
    RefreshApplication();
    if (!ProjectManager || !ConfirmUnsavedChanges()) return done(false, {});
    DefaultLog()("Generating boot.cfg from active device profile...", clBoardSilver, true);
    if (!WriteDeployConfig()) return done(false, {});
    const QString folder = uESP32Paths::FlashBuildFolder(ProjectManager->ProjectFolder);
    uESP32Tool::WarnProgramLineInfo(folder, Settings.EditKivoApp);
    // The folder and done are captured by value because the answer may come after this method has
    // returned.
    DetectFlashSize([this, folder, backgroundWidth, done](std::int64_t flashSize) {
        // Shows the message before it calls done, so callers need not report these failures again.
        auto fail = [done](const QString& text) {
            uDialogs::ShowMessage("ESP32 Tools", text, TMsgDlgType::mtError);
            done(false, {});
        };
        if (flashSize <= 0) return fail("Cannot determine flash size. Please connect a device or select a size manually.");
        if (!GeneratePartitionsCsv(flashSize)) return fail("Failed to generate partition table.");
        // Reads the size from the table generated just above, so the total fits the flash size
        // found in this run.
        const std::int64_t total =
            uESP32Paths::FileSystemPartitionSize(uESP32Paths::PartitionsCsvFile(ProjectManager->ProjectFolder));
        if (total <= 0) return fail("Error: Failed to read partition size from partitions.csv");
        done(true, uESP32Tool::StorageReport(uESP32Tool::EstimateLittleFSUsage(folder), total, backgroundWidth));
    });
}
