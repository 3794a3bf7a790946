// The board tools' operations that talk to a board: flash size, partition
// table and image, the board check, writing the image and the VM firmware, and
// sending a program. Each is a chain of steps on the event loop with one done
// call; a busy guard and a paused serial monitor are held by the chain's
// shared state, so they are released however it ends.
#include "boards/uESP32Board.h"

#include "boards/uESP32ChipInfo.h"
#include "boards/uESP32Paths.h"
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"

#include <QFile>
#include <QFileInfo>

using namespace uESP32ChipInfo;

namespace {
const QString kRule(69, '-');

// Without a project manager the folder is an empty string, so the path helpers are still called,
// with an empty base.
QString projectFolder() { return ProjectManager ? ProjectManager->ProjectFolder : QString(); }

// A file that cannot be opened and an empty file both give an empty array. The caller that
// compares partition tables therefore tests that the files exist before it reads them.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A streamed tool run; done gets the exit code (-1 when it did not start or was stopped).
void runStreamed(const QString& program, const QStringList& args, bool esptool,
                 std::function<void(int exitCode)> done) {
    // The run outlives this function, so it lives on the heap and its own completion callback
    // disposes of it. deleteLater puts the deletion off until control is back in the event loop,
    // because the callback is still running on behalf of that object.
    auto* run = new TToolRun(program, args, TToolRun::TMode::Streamed, esptool);
    run->Start([run, done = std::move(done)](int code, const QString&, const QString& failure) {
        run->deleteLater();
        // The failure text is logged here, so callers see just the exit code. They compare it with
        // 0, which also covers the -1 of a tool that never started.
        if (!failure.isEmpty()) uOutputWin::Log(failure, clBoardRed);
        done(code);
    });
}

// The serial monitor paused on the port for as long as the holder lives.
struct TMonitorPause {
    // Borrowed from the callback that supplied it; the holder resumes the monitor but does not
    // delete it.
    TSerialMonitor* monitor = nullptr;
    // Holds what PauseSerialForPort returned. When the monitor was not paused by this holder, the
    // destructor leaves it alone instead of starting it.
    bool paused = false;
    ~TMonitorPause() {
        if (paused && monitor) monitor->ResumeSerialAfterPause();
    }
};

// Pauses the monitor of the Output window on the port, when there is one;
// select: the monitor's port box shows the port first.
std::shared_ptr<TMonitorPause> pauseMonitor(const std::function<TSerialMonitor*()>& monitorOf, const QString& port,
                                            bool select) {
    // The holder is returned even when there is no monitor, so callers need no null check. They
    // keep copies of the pointer in their callbacks, and the monitor resumes when the last copy
    // goes.
    auto pause = std::make_shared<TMonitorPause>();
    // The single = is meant: it stores the monitor and tests it for null in one step. A hook that
    // was not installed is skipped before it is called.
    if (monitorOf && (pause->monitor = monitorOf())) {
        if (select) pause->monitor->SelectPort(port);
        pause->paused = pause->monitor->PauseSerialForPort(port);
    }
    return pause;
}

// Two log calls because the tag and the sentence have different colours.
void noPortLine() {
    uOutputWin::Log("[Error] ", clBoardErrorRed, true);
    uOutputWin::Log("No COM port has been selected. Please select a valid COM port to proceed.", clBoardTeal, false);
}

// Runs a step, turning an exception into the operation's failure.
template <typename F, typename Fail>
void guarded(F&& step, Fail&& fail) {
    // Covers just what the step raises while it runs. A callback that the event loop starts later
    // is outside this try, so a continuation that can raise has to be wrapped again where it runs.
    try {
        step();
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
}
}  // namespace

TFlashConfig TBoardTools::GetFlashConfig(const QString& choice, const QString& chip) {
    TFlashConfig config;
    // A choice the chip does not offer becomes an exception rather than an empty configuration, so
    // no caller can go on to build esptool arguments from blank mode and frequency texts.
    if (!uESP32Paths::ResolveFlashConfig(choice, chip, config)) throw EIdeError("Invalid configuration");
    return config;
}

QString TBoardTools::SelectedComPort() {
    // The box wins over the stored port. The text is trimmed and compared without case, so " none
    // " counts as no port just as "None" does.
    const QString text = Settings.cmbSelectComPort.trimmed();
    if (!text.isEmpty() && text.compare("None", Qt::CaseInsensitive) != 0) return text;
    TESP32Device device;
    if (ProjectManager && DeviceStore().FindDevice(ProjectManager->ActiveESP32ProfileID, device)) {
        // The stored port goes through the same filter as the box, since a profile may have been
        // saved with "None" in it.
        const QString last = device.LastComPort.trimmed();
        if (!last.isEmpty() && last.compare("None", Qt::CaseInsensitive) != 0) return last;
    }
    // An empty string is the one sign for "no port"; callers test for it and do not compare with
    // "None" again.
    return {};
}

QString TBoardTools::SelectedChip() const { return uESP32Paths::NormalizeChip(Settings.ComboBox1); }

namespace {
// "4MB" and the like; 0 when the text names no size.
std::int64_t detectedBytes(const TESP32ChipInfo& info) {
    // Works on a copy because the unit is cut out of it. "4MB" has the unit at index 1, which
    // leaves "4", and 4 * 1048576 gives 4194304. A size given in another unit, such as "512KB",
    // has no "MB" and yields 0.
    QString t = info.FlashSize;
    const qsizetype mb = t.indexOf("MB", 0, Qt::CaseInsensitive);
    if (mb < 0) return 0;
    t.remove(mb, 2);
    bool ok = false;
    const std::int64_t n = t.trimmed().toLongLong(&ok);
    // A text that is not a whole number after the cut, for example an empty one left from a bare
    // "MB", also ends as 0, which callers treat as "not detected".
    return ok ? n * 1048576 : 0;
}
}  // namespace

// The board's size shown in the flash-size box is no change of the user's:
// saved settings stay saved, so the next Run or AI send is not refused.
void TBoardTools::showDetectedFlashSize(const QString& text) {
    // Has to be asked before the assignment, because afterwards the new text could itself be what
    // makes the settings differ from the saved ones.
    const bool saved = !HasUnsavedChanges();
    Settings.cmbFlashSize = text;
    // Skipped when the user already had edits pending; marking those as saved would hide them from
    // the later checks for unsaved changes.
    if (saved) MarkSaved();
}

void TBoardTools::DetectFlashSize(std::function<void(std::int64_t)> done) {
    // Taken before the board is read, because showDetectedFlashSize overwrites the box and the
    // comparison further down needs the user's original choice. A value below 1 means that no size
    // was chosen.
    const std::int64_t configured = uESP32Paths::FlashSizeFromText(Settings.cmbFlashSize);
    // Shared by the two ways of having no detected size: no port, and a read that failed. It
    // captures by value since it may run after this method has returned, and it calls done exactly
    // once with either 0 or the configured size.
    auto fallBack = [configured, done] {
        if (configured < 1) {
            uOutputWin::Log("Error: Cannot determine flash size. Connect a device or select a size manually.",
                            clBoardRed);
            done(0);
            return;
        }
        uOutputWin::Log("Using configured flash size: " + uESP32Paths::FlashSizeToText(configured), clBoardYellow);
        done(configured);
    };
    const QString port = SelectedComPort();
    // With no port the answer comes at once, before this method returns, whereas a board read
    // answers later. Code placed after a call to DetectFlashSize must not count on either order.
    if (port.isEmpty()) return fallBack();
    uOutputWin::Log("Detecting flash size...", clBoardSilver);
    auto* reader = new TESP32ChipReader(port, SelectedChip());
    reader->OnLog = DefaultLog();
    reader->ReadChipInfo([this, reader, configured, fallBack, done](bool ok, const TESP32ChipInfo& info) {
        reader->deleteLater();
        // A failed read and a size text that cannot be parsed are folded into the same 0, so both
        // take the fallback.
        const std::int64_t size = ok ? detectedBytes(info) : 0;
        if (size <= 0) {
            uOutputWin::Log("Warning: Could not auto-detect flash size.", clBoardYellow);
            return fallBack();
        }
        const QString text = uESP32Paths::FlashSizeToText(size);
        // Done before the answer is passed on, because later steps such as CheckBoardCarriesVM
        // read the size from the box again instead of receiving it as a parameter.
        showDetectedFlashSize(text);
        uOutputWin::Log("Flash size detected: " + text, clBoardSilver);
        // A difference is a warning and not an error, and the board wins: with 4 MB configured and
        // 8 MB detected, done receives 8388608.
        if (configured > 0 && configured != size)
            uOutputWin::Log("Warning: Configured flash size (" + uESP32Paths::FlashSizeToText(configured) +
                                ") differs from detected (" + text + "). Using detected value.",
                            clBoardYellow);
        done(size);
    });
}

void TBoardTools::ValidateFlashConfig(TDoneFn done) {
    // The answer of this method is only yes or no. The size itself travels through the flash-size
    // box: a detected one is put there, otherwise the configured one stays, and FlashFirmware
    // reads the box afterwards.
    const std::int64_t configured = uESP32Paths::FlashSizeFromText(Settings.cmbFlashSize);
    // The port is passed on unchecked, so the caller has to have verified it; FlashFirmware does
    // that through canTalkToBoard.
    auto* reader = new TESP32ChipReader(SelectedComPort(), SelectedChip());
    reader->OnLog = DefaultLog();
    reader->ReadChipInfo([this, reader, configured, done](bool ok, const TESP32ChipInfo& info) {
        reader->deleteLater();
        const std::int64_t size = ok ? detectedBytes(info) : 0;
        if (size > 0) {
            const QString text = uESP32Paths::FlashSizeToText(size);
            uOutputWin::Log("Detected flash size: " + text, clBoardLime);
            // Replaces the box text before the comparison below, which works because the
            // configured size was captured at the start.
            showDetectedFlashSize(text);
            if (configured > 0 && configured != size) {
                uOutputWin::Log("Warning: Configured size (" + uESP32Paths::FlashSizeToText(configured) +
                                    ") differs from detected (" + text + ").",
                                clBoardYellow);
                uOutputWin::Log("Using detected flash size for operation.", clBoardYellow);
            }
            return done(true);
        }
        if (configured < 1) {
            uOutputWin::Log("Error: Cannot detect flash size and no manual size configured.", clBoardRed);
            return done(false);
        }
        // An unreadable board does not stop the operation as long as the user picked a size; the
        // box already holds it and is left as it is.
        uOutputWin::Log("Could not detect flash size. Using configured: " + uESP32Paths::FlashSizeToText(configured),
                        clBoardYellow);
        done(true);
    });
}

void TBoardTools::GeneratePartitionsBin(TDoneFn done) {
    const QString folder = projectFolder();
    // Needs the project manager, whose VM path and the chip decide which generator is run.
    const QString generator = uESP32Paths::GenEsp32PartExe(ProjectManager->PathESP32VM, Settings.ComboBox1);
    // The CSV is the input and has to be up to date already: BuildLittleFS and FlashFirmware both
    // call GeneratePartitionsCsv just before they come here.
    const QString csv = uESP32Paths::PartitionsCsvFile(folder), bin = uESP32Paths::PartitionsBinFile(folder);
    if (!QFileInfo(generator).isExecutable()) {
        uOutputWin::Log("Error: partition generator not found: " + generator, clBoardRed);
        return done(false);
    }
    if (!QFileInfo::exists(csv)) {
        uOutputWin::Log("Error: partitions.csv not found: " + csv, clBoardRed);
        return done(false);
    }
    uESP32Paths::EnsureDeployFolder(folder);
    // Removing the old binary makes the existence test after the run meaningful. Otherwise a
    // generator that ends with 0 but writes nothing would leave a table from an earlier flash size
    // in place, and it would pass as new.
    QFile::remove(bin);
    runStreamed(generator, {csv, bin}, false, [bin, done](int code) {
        const bool ok = code == 0 && QFileInfo::exists(bin);
        uOutputWin::Log(
            ok ? "Partition binary generated successfully: " + bin : QString("Error generating partition binary."),
            ok ? clBoardSilver : clBoardRed);
        done(ok);
    });
}

void TBoardTools::BuildLittleFS(const QString& sourceFolder, const QString& imageFile, TDoneFn done) {
    const QString folder = projectFolder();
    // The line information is compared for the project's own build only; a caller that names
    // another source folder, as the SD Loader send does, is not warned.
    if (sourceFolder.isEmpty())
        uESP32Tool::WarnProgramLineInfo(uESP32Paths::FlashBuildFolder(folder), Settings.EditKivoApp);
    // The chain starts with the flash size because the later files depend on it: size, then
    // partitions.csv, then the storage partition's size, then partitions.bin, then the image.
    // Changing the order would build from the previous table.
    DetectFlashSize([this, folder, sourceFolder, imageFile, done](std::int64_t flash) {
        if (flash == 0) {
            uOutputWin::Log("Error: Cannot determine flash size. Please connect a device or select a size manually.",
                            clBoardRed);
            return done(false);
        }
        if (!GeneratePartitionsCsv(flash)) {
            uOutputWin::Log("Error: Failed to generate partition table.", clBoardRed);
            return done(false);
        }
        // Read back from the CSV that was written a moment ago, so the image is made exactly as
        // large as the partition it will be written to.
        const std::int64_t size = uESP32Paths::FileSystemPartitionSize(uESP32Paths::PartitionsCsvFile(folder));
        if (size < 1) {
            uOutputWin::Log("Error: Could not read partition size from partitions.csv. Build aborted.", clBoardRed);
            return done(false);
        }
        uOutputWin::Log("Detected LittleFS partition size: " + QString::number(size) + " bytes", clBoardSilver);
        // The image itself does not need the binary table, but FlashLittleFS writes both in one
        // run and CheckBoardCarriesVM compares the board with it. Making it here keeps table and
        // image derived from the same CSV.
        GeneratePartitionsBin([this, folder, sourceFolder, imageFile, size, done](bool ok) {
            if (!ok) return done(false);
            const QString maker = uESP32Paths::MkLittleFSExe(ProjectManager->PathESP32VM, Settings.ComboBox1);
            if (!QFileInfo(maker).isExecutable()) {
                uOutputWin::Log("Error: mklittlefs not found: " + maker, clBoardRed);
                return done(false);
            }
            const QString source = sourceFolder.isEmpty() ? uESP32Paths::FlashBuildFolder(folder) : sourceFolder;
            // Cleaning comes before the image is made, since whatever is still in the folder gets
            // packed. A folder that does not exist yet has nothing to clean and is created below,
            // so that the image maker finds a source.
            if (QFileInfo(source).isDir()) {
                uOutputWin::Log("Clean debug files (.kxd) and scene previews...", clBoardSilver);
                uESP32Tool::CleanBuildFolder(source);
            }
            uESP32Paths::EnsureFolder(source);
            const QString image = imageFile.isEmpty() ? uESP32Paths::LittleFSImageFile(folder) : imageFile;
            // -c names the folder to pack, -b the block size, -p the page size and -s the image
            // size in bytes. A partition of 1048576 bytes gives 256 blocks of 4096.
            runStreamed(maker, {"-c", source, "-b", "4096", "-p", "256", "-s", QString::number(size), image}, false,
                        [done](int code) {
                            uOutputWin::Log(code == 0 ? "LittleFS  created successfully!" : "Error creating LittleFS.",
                                            code == 0 ? clBoardGreen : clBoardRed);
                            done(code == 0);
                        });
        });
    });
}

void TBoardTools::ReadBoardHead(const QString& port, const QString& file, TDoneFn done) {
    const QString esptool = uESP32Paths::EsptoolExe();
    if (esptool.isEmpty()) return done(false);
    // Captured by the completion callback below, which keeps the guard alive until esptool has
    // finished rather than until this method returns.
    auto guard = std::make_shared<TESP32BusyGuard>();
    // A head left from an earlier read must not be taken for this board's, so the file is deleted
    // first and its existence is part of the success test.
    QFile::remove(file);
    // Reads 0x9000 (36864) bytes from address 0. That takes in the bootloader area and the 4096
    // bytes from 0x8000, the address at which the flash operations here write the partition table.
    // The hard reset afterwards lets the board start its program again.
    runStreamed(esptool,
                EsptoolArguments(SelectedChip(), port,
                                 {"--baud", Settings.cbBaudRates, "--before", "default-reset", "--after", "hard-reset",
                                  "read-flash", "0x0", "0x9000", file}),
                true, [guard, file, done](int code) { done(code == 0 && QFileInfo::exists(file)); });
}

void TBoardTools::CheckBoardCarriesVM(const QString& port, std::function<void(const QString&)> done) {
    // Reset first because an empty problem text has two meanings: the board was compared and
    // matches, or it was never compared. This flag is what tells them apart.
    BoardWasRead = false;
    const QString folder = projectFolder();
    const QString bin = uESP32Paths::PartitionsBinFile(folder);
    // Without a local table there is nothing to compare with. The answer is "no problem" with
    // BoardWasRead still false, which an unattended send treats as not checked.
    if (!QFileInfo::exists(bin)) return done({});
    const QString head = uESP32Paths::JoinPath(uESP32Paths::DeployFolder(folder), "board_head.bin");
    ReadBoardHead(port, head, [this, bin, head, done](bool ok) {
        if (!ok) {
            // The two texts follow what SendProgramToBoard does next: an unattended send stops
            // when the board could not be read, an attended one goes on.
            uOutputWin::Log(Unattended ? "Could not read the board to check it."
                                       : "Could not read the board to check it: sending the program anyway.",
                            clBoardYellow);
            return done({});
        }
        const QString problem =
            uESP32Tool::CheckBoardPartitions(readAll(head), readAll(bin), uESP32Tool::BootloaderOffset(SelectedChip()),
                                             uESP32Paths::FlashSizeFromText(Settings.cmbFlashSize));
        // Set before done is called, because the callback looks at it to judge an empty problem
        // text.
        BoardWasRead = true;
        if (problem.isEmpty()) uOutputWin::Log("The board carries the KIVO VM.", clBoardSilver);
        done(problem);
    });
}

namespace {
// What every write to a board checks first; false with the reason logged.
bool canTalkToBoard(const QString& port, const QString& baud, bool boxForMissingEsptool) {
    // The checks run from the cheapest to those that concern the port itself, and the first
    // failure ends them, so the log holds one reason.
    if (uESP32Paths::EsptoolExe().isEmpty()) {
        uOutputWin::Log(kEsptoolMissing, clBoardRed);
        if (boxForMissingEsptool) uDialogs::ShowMessage("ESP32 Tools", kEsptoolMissing, TMsgDlgType::mtError);
        return false;
    }
    if (port.isEmpty()) {
        noPortLine();
        return false;
    }
    QString error;
    // The || stops at the first check that fails, so the baud rate check cannot replace the port's
    // error text with its own.
    if (!CheckSerialPort(port, error) || !CheckBaudRate(baud, error)) {
        uOutputWin::Log(error, clBoardRed);
        return false;
    }
    return true;
}
}  // namespace

void TBoardTools::FlashLittleFS(const QString& imageFile, TDoneFn done) {
    const QString port = SelectedComPort();
    // Checked before the guard is taken and before any file is looked at, so a refusal here has
    // touched neither the board nor the project.
    if (!canTalkToBoard(port, Settings.cbBaudRates, true)) return done(false);
    auto guard = std::make_shared<TESP32BusyGuard>();
    const QString folder = projectFolder();
    const QString image = imageFile.isEmpty() ? uESP32Paths::LittleFSImageFile(folder) : imageFile;
    const QString csv = uESP32Paths::PartitionsCsvFile(folder);
    if (!QFileInfo::exists(csv)) {
        uOutputWin::Log("Error: partitions.csv not found: " + csv, clBoardRed);
        uOutputWin::Log("Hint: Run \"Build LittleFS\" first to generate the partition table.", clBoardYellow);
        return done(false);
    }
    // The address comes from the project's CSV, so the partition must be named "storage" there.
    // Zero and negative results both count as not found; the start of the flash cannot be the
    // storage partition.
    const std::int64_t offset = uESP32Paths::PartitionOffset(csv, "storage");
    if (offset <= 0) {
        uOutputWin::Log("Error: Could not read LittleFS offset from partitions.csv (partition \"storage\").",
                        clBoardRed);
        return done(false);
    }
    // Raises instead of calling done when the flash choice is not valid for the chip, which is why
    // SendProgramToBoard and UploadProgram wrap this method in guarded. It stands before the
    // esptool run, so nothing has been written at that point.
    const TFlashConfig config = GetFlashConfig(Settings.cbBootloaders, SelectedChip());
    const QString esptool = uESP32Paths::EsptoolExe();
    uOutputWin::Log("Executing esptool: " + esptool, clBoardSilver);
    // Each address is followed by the file for it. The partition table at 0x8000 goes out together
    // with the image, so the board's table names the place where the image was put. The offset is
    // written in hex with a lower-case prefix: 3997696 becomes "0x3D0000". Bootloader and VM are
    // not part of this write, which is the reason for checking the board beforehand.
    runStreamed(esptool,
                EsptoolArguments(SelectedChip(), port,
                                 {"--baud", Settings.cbBaudRates, "--before", "default-reset", "--after", "hard-reset",
                                  "write-flash", "-z", "--flash-mode", config.Mode, "--flash-freq", config.Frequency,
                                  "--flash-size", "detect", "0x8000", uESP32Paths::PartitionsBinFile(folder),
                                  "0x" + QString::number(offset, 16).toUpper(), image}),
                true, [guard, done](int code) {
                    uOutputWin::Log(code == 0 ? "LittleFS successfully saved." : "Error: failed to save LittleFS.",
                                    code == 0 ? clBoardSilver : clBoardRed);
                    done(code == 0);
                });
}

void TBoardTools::FlashFirmware(TDoneFn done) {
    // Cleared before the first check that can fail, so that after a failure the flag says whether
    // this attempt got as far as esptool. FlashFirmwareUnattended words its reason by it.
    EsptoolStarted = false;
    const QString port = SelectedComPort();
    if (!canTalkToBoard(port, Settings.cbBaudRates, true)) return done(false);
    auto guard = std::make_shared<TESP32BusyGuard>();
    uOutputWin::Log("Validating flash configuration...", clBoardLightBlue);
    ValidateFlashConfig([this, guard, port, done](bool valid) {
        if (!valid) {
            uOutputWin::Log("Flash operation cancelled.", clBoardRed);
            return done(false);
        }
        // Read again from the box, because ValidateFlashConfig answers just true or false and
        // leaves a detected size there.
        const std::int64_t flash = uESP32Paths::FlashSizeFromText(Settings.cmbFlashSize);
        if (flash < 1) {
            uOutputWin::Log("Error: flash size is not configured.", clBoardRed);
            return done(false);
        }
        // The table is made anew from the size just validated; one left from a build for another
        // flash size would place the storage partition wrongly on this board.
        if (!GeneratePartitionsCsv(flash)) {
            uOutputWin::Log("Flash operation cancelled: could not generate partitions.csv.", clBoardRed);
            return done(false);
        }
        GeneratePartitionsBin([this, guard, port, done](bool ok) {
            if (!ok) {
                uOutputWin::Log("Flash operation cancelled: could not generate partitions.bin.", clBoardRed);
                return done(false);
            }
            // Needed here although FlashFirmwarePausingMonitor wraps the whole call too: this code
            // runs in a callback, when that outer try may long have ended, and GetFlashConfig can
            // raise.
            guarded(
                [&] {
                    const QString vm = ProjectManager->PathESP32VM, chip = SelectedChip();
                    const TFlashConfig config = GetFlashConfig(Settings.cbBootloaders, chip);
                    const QString esptool = uESP32Paths::EsptoolExe();
                    uOutputWin::Log("Executing esptool: " + esptool, clBoardSilver);
                    // Set after the configuration was resolved and right before the start, so a
                    // rejected flash choice still counts as "nothing written".
                    EsptoolStarted = true;
                    // Three address and file pairs: the bootloader at an offset that depends on
                    // the chip, the partition table at 0x8000 and the VM at 0x10000. No storage
                    // image is among them, so the program has to be sent separately afterwards.
                    runStreamed(
                        esptool,
                        EsptoolArguments(
                            chip, port,
                            {"--baud", Settings.cbBaudRates, "--before", "default-reset", "--after", "hard-reset",
                             "write-flash", "-z", "--flash-mode", config.Mode, "--flash-freq", config.Frequency,
                             "--flash-size", "detect",
                             "0x" + QString::number(uESP32Tool::BootloaderOffset(chip), 16).toUpper(),
                             uESP32Paths::BootloaderFile(vm, chip, config.BootloaderFile), "0x8000",
                             uESP32Paths::PartitionsBinFile(projectFolder()), "0x10000",
                             uESP32Paths::FirmwareBinFile(vm, chip)}),
                        true, [guard, done](int code) {
                            const TColor c = code == 0 ? clBoardBrightGreen : clBoardRed;
                            uOutputWin::Log(kRule, c);
                            uOutputWin::Log(code == 0 ? "KIVO VM firmware successfully saved."
                                                      : "Error: failed to save KIVO VM firmware.",
                                            c);
                            uOutputWin::Log(kRule, c);
                            done(code == 0);
                        });
                },
                [&](const QString& why) {
                    uOutputWin::Log(why, clBoardRed);
                    done(false);
                });
        });
    });
}

namespace {
// One send's shared state: its guard and the paused monitor live until the last step.
struct TSendState {
    // Taken as soon as the state is constructed, so the state must be made after the ESP32Busy
    // check and not before it.
    std::shared_ptr<TESP32BusyGuard> Guard = std::make_shared<TESP32BusyGuard>();
    // Declared after the guard and therefore destroyed before it: the monitor gets its port back
    // first, and then the guard is let go.
    std::shared_ptr<TMonitorPause> Pause;
    QString Port, Label, Image;
    QString Source;  // the folder the image is built from; empty: the project's Build/Flash
    // Emptied when it is used, so the caller is answered once even if a second path should reach
    // the end.
    TBoardTools::TDoneFn Done;
};
}  // namespace

void TBoardTools::SendProgramToBoard(bool sdLoader, TDoneFn done) {
    // Stores and logs the reason but does not answer the caller; each use is followed by a return
    // that calls done.
    auto reportNotSent = [this](const QString& reason) {
        FailureReason = reason;
        uOutputWin::Log("--- Not sent: " + reason + ". Nothing was written to the board. ---", clBoardYellow);
    };
    // Ends the send while the shared state does not exist yet. Once it does, finishFail takes over
    // this part.
    auto fail = [this, done](const QString& reason) {
        FailureReason = reason;
        done(false);
    };
    // Two esptool runs on one port would corrupt the write.
    if (ESP32Busy()) {
        if (Unattended) reportNotSent("another board operation is still running");
        else
            uOutputWin::Log(kAnotherOperation, clBoardRed);
        return fail(FailureReason.isEmpty() ? QString(kAnotherOperation) : FailureReason);
    }
    // Has to come before the checks for unsaved changes, because a changed main file counts as an
    // unsaved change and would otherwise slip past them.
    RefreshApplication();
    if (uESP32Paths::EsptoolExe().isEmpty()) {
        if (Unattended) {
            reportNotSent(kEsptoolMissingReason);
        } else {
            uOutputWin::Log(kEsptoolMissing, clBoardRed);
            uDialogs::ShowMessage("ESP32 Tools", kEsptoolMissing, TMsgDlgType::mtError);
        }
        return fail(kEsptoolMissingReason);
    }
    // With a user present the changes can be saved or dropped in a dialog. An unattended send must
    // not open one, so there the same situation is a refusal.
    if (!Unattended && !ConfirmUnsavedChanges()) return done(false);
    if (Unattended && HasUnsavedChanges()) {
        // The log line puts its own full stop after the reason, so the reason is passed without
        // its last character.
        reportNotSent(UnsavedChangesReason().chopped(1));
        return done(false);
    }
    const QString port = SelectedComPort();
    if (port.isEmpty()) {
        uOutputWin::Log("Error: No COM port configured. Please open ESP32 Tools and select a port.", clBoardRed);
        return fail("the board has no serial port set in ESP32 Tools");
    }
    QString portError;
    if (!CheckSerialPort(port, portError) || !CheckBaudRate(Settings.cbBaudRates, portError)) {
        uOutputWin::Log(portError, clBoardRed);
        return fail(portError);
    }
    uOutputWin::Log("Generating boot.cfg from active device profile...", clBoardSilver);
    // Written before the build, because boot.cfg and app.cfg go into the folder that the image is
    // packed from. They come from the stored profile and not from the boxes, hence the check for
    // unsaved changes above.
    if (!WriteDeployConfig()) return fail("boot.cfg could not be made from the settings of the board");

    // From here on the board counts as busy. The callbacks below share this state by value of the
    // pointer, and the guard and the pause end when the last of them is gone.
    auto state = std::make_shared<TSendState>();
    state->Port = port;
    state->Label = sdLoader ? "SD Loader" : "Run";
    state->Done = done;
    if (sdLoader) {
        bool prepared = false;
        // PrepareSDLoader fills the source folder through its reference parameter. An exception is
        // logged and leaves prepared false, so the test below covers both kinds of failure.
        guarded([&] { prepared = PrepareSDLoader(state->Source); },
                [](const QString& why) { uOutputWin::Log(why, clBoardRed); });
        if (!prepared) return fail("the SD Loader could not be prepared (nothing was written to the board)");
        // Left empty, the image name would make BuildLittleFS and FlashLittleFS use the project's
        // own image file.
        state->Image = uESP32Paths::SDLoaderImageFile(projectFolder());
    }
    // The first test asks whether the hook is installed, the second whether it returns a monitor
    // at the moment.
    if (SerialMonitor && SerialMonitor() && EnsureLogLinesVisible) EnsureLogLinesVisible(12);
    // Paused before the build and not just before the write, since step 1 already opens the port
    // to read the flash size.
    state->Pause = pauseMonitor(SerialMonitor, port, true);
    uOutputWin::Log("--- Starting LittleFS deployment from saved configuration ---", clBoardLightBlue);
    uOutputWin::Log("Step 1 of 3: building the files for the board on " + port + " (it reads its flash size first)...",
                    clBoardLightBlue);

    // Answers a failure once the state exists. Done is moved out and then set to null explicitly,
    // because a moved-from function is not guaranteed to be empty; a second call then finds
    // nothing to call.
    auto finishFail = [this, state](const QString& reason) {
        FailureReason = reason;
        auto d = std::move(state->Done);
        state->Done = nullptr;
        if (d) d(false);
    };
    // Kept as a function of its own because several ways lead to it: the check passed, the user
    // chose to send anyway, or the firmware was written first.
    auto writeProgram = [this, state, finishFail] {
        uOutputWin::Log(
            "Step 3 of 3: writing the program and its files to the board. Erasing the space for the files takes a "
            "while: a line every 10 s says it is still going.",
            clBoardLightBlue);
        // An exception here means that FlashLittleFS gave up before starting esptool, so the
        // reason says that nothing was written, unlike the one for a failed write.
        guarded(
            [&] {
                FlashLittleFS(state->Image, [state, finishFail](bool ok) {
                    if (!ok) {
                        uOutputWin::Log("--- DEPLOYMENT FAILED: Error while flashing LittleFS. ---", clBoardRed);
                        return finishFail("writing the program to the board failed: the board may have been left "
                                          "without a program that works, and sending it again puts it right");
                    }
                    uOutputWin::Log(kRule, clBoardBrightGreen);
                    uOutputWin::Log("DEPLOYMENT COMPLETED: LittleFS successfully built and flashed.",
                                    clBoardBrightGreen);
                    uOutputWin::Log(kRule, clBoardBrightGreen);
                    auto d = std::move(state->Done);
                    state->Done = nullptr;
                    if (d) d(true);
                });
            },
            [&](const QString& why) {
                uOutputWin::Log(why, clBoardRed);
                finishFail("KIVO IDE stopped before writing anything to the board (the Output window says why)");
            });
    };
    // For a plain Run both arguments are empty and stand for the project's build folder and its
    // image file; the SD Loader passes its own.
    BuildLittleFS(state->Source, state->Image, [this, state, finishFail, writeProgram](bool built) {
        if (!built) {
            uOutputWin::Log("--- DEPLOYMENT FAILED: Error during LittleFS build. ---", clBoardRed);
            return finishFail("the files for the board could not be built (nothing was written to the board)");
        }
        uOutputWin::Log("LittleFS build completed.", clBoardGreen);
        uOutputWin::Log("Step 2 of 3: checking that the board carries the KIVO VM...", clBoardLightBlue);
        // Follows the build because the comparison needs the partitions.bin which the build has
        // just made.
        CheckBoardCarriesVM(state->Port, [this, state, finishFail, writeProgram](const QString& problem) {
            const QString port = state->Port;
            if (Unattended) {
                // An empty problem is not enough without a user to decide: if the board was not
                // read, the send stops here rather than writing to a board of unknown content.
                if (problem.isEmpty() && !BoardWasRead) {
                    const QString r = "KIVO IDE could not read the board on " + port +
                                      " to check that it carries the KIVO VM";
                    uOutputWin::Log("--- Not sent: " + r + ". Nothing was written to the board. ---", clBoardYellow);
                    return finishFail(r);
                }
                if (!problem.isEmpty()) {
                    const QString r = "the board on " + port + " does not carry the KIVO VM: " + problem;
                    uOutputWin::Log("--- Not sent: " + r + ". Nothing was written to the board. ---", clBoardYellow);
                    return finishFail(r);
                }
                return writeProgram();
            }
            // With a user present an unread board also passes here, as the line logged by
            // CheckBoardCarriesVM announces.
            if (problem.isEmpty()) return writeProgram();
            uOutputWin::Log("The board does not carry the KIVO VM: " + problem + ".", clBoardYellow);
            const QString label = state->Label;
            const QString text = "The board on " + port + " does not carry the KIVO VM: " + problem + ".\r\n\r\n" +
                                 label + " only sends a program, and over that the board restarts in a loop.\r\n\r\n"
                                         "Yes: write the VM firmware first (Flash Firmware), then send the program.\r\n"
                                         "No: send it anyway.\r\nCancel: do nothing.";
            // Each answer either goes on to the write or ends in finishFail, so the caller is
            // answered in all three cases.
            switch (uPrompts::AskYesNoCancel(label + " on the board", text)) {
            case uPrompts::TAnswer::Yes:
                uOutputWin::Log("Writing the VM firmware first...", clBoardLightBlue);
                // The image from step 1 is still on disk, so once the VM is written just step 3
                // remains. The monitor stays paused throughout, because the pause belongs to the
                // shared state that these callbacks hold.
                FlashFirmware([finishFail, writeProgram](bool ok) {
                    if (!ok) {
                        uOutputWin::Log("--- DEPLOYMENT FAILED: the VM firmware could not be written. ---", clBoardRed);
                        return finishFail("the VM firmware could not be written");
                    }
                    writeProgram();
                });
                // Returns with the caller not yet answered; the callback passed to FlashFirmware
                // does that later.
                return;
            case uPrompts::TAnswer::No:
                uOutputWin::Log("Sending it anyway.", clBoardYellow);
                return writeProgram();
            case uPrompts::TAnswer::Cancel:
                uOutputWin::Log("--- " + label + " cancelled: nothing was written to the board. ---", clBoardYellow);
                // A cancelled send is answered as a failure, with a reason that tells it apart
                // from an error.
                return finishFail(label + " cancelled");
            }
        });
    });
}

void TBoardTools::SendProgramUnattended(std::function<void(bool, const QString&)> done) {
    Unattended = true;
    // Cleared so that a reason left by an earlier send cannot be reported for this one.
    FailureReason.clear();
    SendProgramToBoard(false, [this, done](bool ok) {
        // Reset in the callback and not after the call, because the send goes on in the event loop
        // long after SendProgramToBoard has returned. It comes before done, so whatever done
        // starts runs in the normal mode again.
        Unattended = false;
        QString reason = ok ? QString() : FailureReason;
        if (!ok && reason.isEmpty()) reason = "the Output window of KIVO IDE says why";
        done(ok, reason);
    });
}

void TBoardTools::FlashFirmwareUnattended(std::function<void(bool, const QString&)> done) {
    // Used for refusals before any write, so its text can promise that the board is unchanged.
    auto notWritten = [done](const QString& problem) {
        uOutputWin::Log("--- Not written: " + problem + ". Nothing was written to the board. ---", clBoardYellow);
        done(false, problem);
    };
    // Asked before this method takes its own guard, which would otherwise make the board look busy
    // to this very test.
    if (ESP32Busy()) return notWritten("another board operation is still running");
    auto guard = std::make_shared<TESP32BusyGuard>();
    EsptoolStarted = false;
    const QString port = SelectedComPort();
    const QString firmware = uESP32Paths::FirmwareBinFile(ProjectManager->PathESP32VM, Settings.ComboBox1);
    // FlashFirmware checks this too, but through canTalkToBoard, which opens a message box.
    // Testing it here first keeps the unattended call free of dialogs.
    if (uESP32Paths::EsptoolExe().isEmpty()) return notWritten(kEsptoolMissingReason);
    // An unattended caller cannot be asked whether to save, so pending edits refuse the write
    // instead of being flashed or dropped silently.
    if (HasUnsavedChanges()) return notWritten(UnsavedChangesReason().chopped(1));
    if (port.isEmpty()) return notWritten("the board has no serial port set in ESP32 Tools");
    QString portError;
    if (!CheckSerialPort(port, portError) || !CheckBaudRate(Settings.cbBaudRates, portError))
        return notWritten(portError);
    // Looked up before the monitor is paused and the board is read, so a chip without firmware is
    // reported at once and by file name.
    if (!QFileInfo::exists(firmware))
        return notWritten("KIVO IDE does not have the KIVO VM for the chip of this board (" + firmware + " is missing)");
    uOutputWin::Log("--- Writing the KIVO VM firmware to the board on " + port + " ---", clBoardLightBlue);
    auto pause = pauseMonitor(SerialMonitor, port, true);
    // FlashFirmware may put the detected size into the box; this copy is what the callback
    // restores, whether the write succeeded or not.
    const QString sizeBefore = Settings.cmbFlashSize;
    FlashFirmware([this, guard, pause, sizeBefore, done](bool ok) mutable {
        pause.reset();
        // A detected size is used for this write only; the box keeps the saved one.
        showDetectedFlashSize(sizeBefore);
        if (ok) return done(true, {});
        // The flag separates two outcomes that matter to the caller: esptool was started and the
        // board may hold half a firmware, or the chain ended earlier and the board is as it was.
        done(false, EsptoolStarted ? QString("esptool failed (the Output window of KIVO IDE says why). If it had "
                                             "started to write, the board may have been left without firmware that "
                                             "starts, and writing it again puts it right")
                                   : QString("KIVO IDE stopped before writing anything to the board (the Output "
                                             "window says why)"));
    });
}

void TBoardTools::FlashFirmwarePausingMonitor(TDoneFn done) {
    // The monitor's port box is left as it is here, unlike in a send, which makes it show the
    // board's port.
    auto pause = pauseMonitor(SerialMonitor, SelectedComPort(), false);
    // The inner callback merely passes the result on; its purpose is to carry the pause, so that
    // the monitor stays off the port until the write has ended and not just until this method
    // returns.
    guarded([&] { FlashFirmware([pause, done](bool ok) { done(ok); }); },
            [&](const QString& why) {
                uOutputWin::Log(why, clBoardRed);
                done(false);
            });
}

void TBoardTools::UploadProgram(TDoneFn done) {
    // Comes before the question about unsaved changes, because a changed application is one of
    // them.
    RefreshApplication();
    if (!ConfirmUnsavedChanges()) return done(false);
    uOutputWin::Log("Generating boot.cfg from active device profile...", clBoardSilver);
    if (!WriteDeployConfig()) return done(false);
    // esptool writes on the monitor's port: the monitor would take its answers.
    auto guard = std::make_shared<TESP32BusyGuard>();
    // Paused before the build, which already reads the flash size through the same port.
    auto pause = pauseMonitor(SerialMonitor, SelectedComPort(), false);
    // Carries the guard and the pause: the later callbacks copy it, so both last until the final
    // step. The summary is refreshed before done, on success and on failure alike.
    auto finish = [this, guard, pause, done](bool ok) {
        if (OnSummaryChanged) OnSummaryChanged();
        done(ok);
    };
    uOutputWin::Log("--- Starting the LittleFS build and save process ---", clBoardLightBlue);
    // Empty arguments mean the project's own build folder and image file. The board is not
    // compared with the local table here, so the image is written even to one that lacks the VM.
    BuildLittleFS({}, {}, [this, finish](bool built) {
        if (!built) {
            uOutputWin::Log("--- PROCESS CANCELED: Error during the LittleFS image build. ---", clBoardRed);
            return finish(false);
        }
        uOutputWin::Log("LittleFS build completed. Proceeding to save to the device...", clBoardGreen);
        // FlashLittleFS raises for a flash choice the chip does not offer; without this wrapper
        // the exception would leave the callback and the caller would get no answer.
        guarded(
            [&] {
                FlashLittleFS({}, [finish](bool ok) {
                    if (ok) {
                        uOutputWin::Log(kRule, clBoardBrightGreen);
                        uOutputWin::Log("PROCESS COMPLETED: LittleFS successfully built and saved.",
                                        clBoardBrightGreen);
                        uOutputWin::Log(kRule, clBoardBrightGreen);
                    } else {
                        uOutputWin::Log("--- PROCESS FAILED: Error while saving LittleFS to the device. ---",
                                        clBoardRed);
                    }
                    finish(ok);
                });
            },
            [&](const QString& why) {
                uOutputWin::Log(why, clBoardRed);
                finish(false);
            });
    });
}

int uESP32Tool::PortKindRank(const QString& friendlyName) {
    const QString name = friendlyName.toUpper();
    // Tested before "USB", so a name that holds both words, such as "USB Bluetooth Adapter", ranks
    // 0 and not 2. The name was turned to upper case, which is why the words are too.
    if (name.contains("ACTIVE MANAGEMENT") || name.contains("BLUETOOTH")) return 0;
    // "USB Serial Port" gives 2. A name without any of the words gives 1, and so does an empty
    // one.
    return name.contains("USB") ? 2 : 1;
}

QString TBoardTools::ScanPorts(const QString& current, QStringList& ports) {
    uOutputWin::Log("Scanning serial ports...", clBoardSilver);
    ports.clear();
    // Runs parallel to ports: the rank at an index belongs to the port at the same index, so both
    // are appended to together and skipped lines add to neither.
    QList<int> ranks;
    for (const QString& line : uSerialPorts::GetSerialPorts()) {
        if (line.trimmed().isEmpty()) continue;
        // A line has the form port=name. Without "=" the split still returns one part, so parts[0]
        // exists and is the port. "COM7=Board A=B" gives the port "COM7" and, by the first "="
        // only, the name "Board A=B".
        const QStringList parts = line.split('=');
        const QString port = parts[0].trimmed();
        if (port.isEmpty()) continue;
        // A device name may itself hold "=": all that follows the first one is the name.
        const QString friendly = parts.size() > 1 ? line.mid(line.indexOf('=') + 1).trimmed() : QString();
        ports << port;
        ranks << (parts.size() > 1 ? uESP32Tool::PortKindRank(friendly) : 1);
        uOutputWin::Log(friendly.isEmpty() ? "  Found: " + port : "  Found: " + port + " - " + friendly, clBoardTeal);
    }
    int best = -1;
    // The comparison is strict, so among equally ranked ports the one listed first wins.
    for (int i = 0; i < ranks.size(); ++i)
        if (best < 0 || ranks[i] > ranks[best]) best = i;
    QString selected;
    if (best >= 0) {
        // Is -1 when the current port is no longer listed, and also for texts such as "None"; the
        // best port is taken then.
        const int kept = ports.indexOf(current);
        // With COM1 at rank 1 and COM5 at rank 2, a current COM1 gives way to COM5. With COM5 and
        // COM7 both at 2, a current COM7 stays although COM5 is listed first, so a rescan does not
        // move the user to another board.
        selected = kept >= 0 && ranks[kept] >= ranks[best] ? current : ports[best];
    }
    if (ports.isEmpty())
        uOutputWin::Log("Scan complete: No serial ports detected.", clBoardYellow);
    else
        uOutputWin::Log(QString::asprintf("Scan complete: %d port(s) found.", int(ports.size())), clBoardGreen);
    return selected;
}
