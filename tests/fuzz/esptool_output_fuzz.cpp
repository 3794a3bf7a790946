// Any bytes as esptool's output: the progress display (in chunks cut
// anywhere), the chip reader and its report, and the factory version list
// read through a profile sync, must answer without crashing or hanging.
#include "boards/uESP32ChipInfo.h"
#include "boards/uESP32Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    qsizetype lines = 0;
    const uESP32ChipInfo::TLogFn count = [&](const QString&, TColor, bool) { ++lines; };
    uESP32ChipInfo::TProgressState state;
    // Chunks of the sizes the runner reads, cut where the first byte says.
    const qsizetype cut = size > 0 ? 1 + data[0] % 64 : 1;
    for (qsizetype at = 0; at < text.size(); at += cut)
        uESP32ChipInfo::ShowToolOutput(text.mid(at, cut), 0xC0C0C0, state, count);
    for (const QString& line : text.split('\n')) {
        const int percent = uESP32ChipInfo::ParsePercent(line);
        if (percent < -1) std::abort();
    }
    uESP32ChipInfo::TESP32ChipInfo info;
    if (uESP32ChipInfo::ParseChipInfo(text, info) && info.ChipType.isEmpty()) std::abort();
    (void)uESP32ChipInfo::ChipReport(info);
    (void)uESP32ChipInfo::ParseMac(text);

    static QTemporaryDir folder;
    const QString factory = folder.filePath("factory"), user = folder.filePath("user");
    QDir(user).removeRecursively();
    QDir().mkpath(factory);
    QFile list(factory + "/factory_versions.txt");
    if (!list.open(QIODevice::WriteOnly)) std::abort();
    list.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    list.close();
    QFile profile(factory + "/Kit.khp");
    if (!profile.open(QIODevice::WriteOnly)) std::abort();
    profile.write("{}");
    profile.close();
    if (uESP32Paths::SyncFactoryFiles(factory, user) != 1) std::abort();  // a new user folder gets the profile
    return 0;
}
