// The driver library's index: every valid driver source under the library
// root, parsed once and kept in drivers.cache.json beside them, rebuilt when
// a source is newer or the count of sources changed.
#pragma once

#include "boards/uDriverMetadataParser.h"

#include <QDateTime>
#include <QString>

class TDriverCacheManager {
public:
    // The folder (made when missing) with a trailing "/".
    explicit TDriverCacheManager(const QString& driversPath);

    void EnsureUpToDate();
    void Rebuild();
    int Count() const { return int(Drivers.size()); }
    TDriverMetadata GetDriver(int index) const;
    TDriverMetadata FindByName(const QString& name) const;
    TDriverMetadataArray FilterByCategory(const QString& key) const;
    TDriverMetadataArray Search(const QString& text) const;

    QStringList ScanDriverFiles(const QString& folder) const;
    bool IsStale() const;
    bool LoadCache();
    // False with the reason in SaveError (cleared by a save that succeeds).
    bool SaveCache();

    QString DriversPath, CacheFile;
    TDriverMetadataArray Drivers;
    QDateTime Generated;  // invalid: not generated
    QString SaveError;

private:
    TDriverParser parser;
};

namespace uDriverCacheManager {
// A cache entry's "file" must be a plain file name and its "path" stay in
// the library: entries that do not are dropped (and the cache rebuilt).
bool IsPlainFileName(const QString& name);
bool IsLibraryRelativePath(const QString& relativePath);
}  // namespace uDriverCacheManager
