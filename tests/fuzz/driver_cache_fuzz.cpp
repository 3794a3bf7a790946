// Any bytes as drivers.cache.json: loading never crashes, keeps no entry
// that points outside the library, and a loaded cache saved and loaded
// again is the same.
#include "boards/uDriverCacheManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {
// Flattens the cache into one text, so a single comparison covers the drivers, their methods and
// the order of both.
QString fingerprint(const TDriverCacheManager& cache) {
    QString f;
    for (const TDriverMetadata& d : cache.Drivers) {
        f += d.Name + '|' + d.FileName + '|' + d.RelativePath + '|' + d.FilePath + '|' + d.Version + '|' +
             d.Category + '|' + d.Chip + '|' + d.I2CAddr + '|' + QString::number(d.I2CAddrDec) + '|' +
             d.ExampleTemplate + '|' + QString::number(d.Methods.size()) + '\n';
        for (const TMethodInfo& m : d.Methods) f += m.Name + '(' + m.ParamsText + ')' + m.Returns + m.Desc + '\n';
    }
    return f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    TDriverCacheManager cache(dir.path());
    {
        // The inner scope closes the file, which flushes it before LoadCache() reads it.
        QFile f(cache.CacheFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    if (!cache.LoadCache()) return 0;
    // The prefix alone is not enough: DriversPath followed by "/../x.py" starts correctly yet
    // leads out of the folder, so the second test looks for the step upwards.
    for (const TDriverMetadata& d : cache.Drivers)
        if (!d.FilePath.startsWith(cache.DriversPath) || d.FilePath.contains("/../") ||
            !uDriverCacheManager::IsPlainFileName(d.FileName))
            std::abort();
    // Taken before saving, so the comparison is with what was loaded even if SaveCache() changes
    // the object.
    const QString first = fingerprint(cache);
    if (!cache.SaveCache()) std::abort();
    // A new object on the same folder: nothing carries over in memory, and the FilePath values in
    // the fingerprint stay comparable.
    TDriverCacheManager again(dir.path());
    if (!again.LoadCache() || fingerprint(again) != first) std::abort();
    return 0;
}
