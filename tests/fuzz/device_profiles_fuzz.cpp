// Any bytes as device_profiles.json: loading never raises, and what was
// loaded survives a save and a second load unchanged (profiles, ids, the
// active-profile lookups). A file that fails to load is kept aside, never
// overwritten.
#include "boards/uESP32DeviceStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    const QString file = folder.filePath("device_profiles.json");
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) QFile::remove(folder.filePath(name));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) std::abort();
        out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TESP32DeviceStore first(file);
    first.Load();
    const bool loaded = first.LastError.isEmpty();
    try {
        first.Save();
    } catch (const std::exception&) {
        std::abort();  // a temporary folder of our own always takes the file
    }
    // A damaged original is kept beside the new file.
    if (!loaded && !QFile::exists(file + ".damaged")) std::abort();
    TESP32DeviceStore second(file);
    second.Load();
    if (!second.LastError.isEmpty() || second.Count() != first.Count()) std::abort();
    for (int i = 0; i < first.Count(); ++i) {
        TESP32Device a = first.GetDevice(i), b = second.GetDevice(i);
        if (!uESP32DeviceStore::DevicesEqual(a, b) || a.ProfileId != b.ProfileId) std::abort();
        TESP32I2CBus busA, busB;
        if (uESP32DeviceStore::I2CBusFromDevice(a, busA) != uESP32DeviceStore::I2CBusFromDevice(b, busB)) std::abort();
    }
    return 0;
}
