// Which actor and pose labels the project's sprite files carry, without
// keeping the documents open: one entry per file with its stamp (last-write
// time in nanoseconds and size) and the two labels, read again only when the
// stamp changed or the entry was invalidated. Main thread only.
#pragma once

#include "assets/uActors.h"

#include <QString>
#include <cstdint>

class TProjectNode;

struct TSpriteCatalogEntry {
    QString Path;  // the key, compared ignoring ASCII case
    bool Valid = false;
    std::int64_t FileTime = -1;  // -1: no file
    std::int64_t FileSize = -1;
    QString Actor;  // as loaded, not trimmed
    QString Pose;
};

namespace SpriteCatalog {
// False without a project; another project (or none) drops every entry.
bool EnsureProject();
QString SpriteFilePath(const TProjectNode* node);
void GetFileStamp(const QString& path, std::int64_t& time, std::int64_t& size);
int IndexOfPath(const QString& path);
int Refresh(const TProjectNode* node);
void GetActorSprites(TActorSpriteArray& sprites);
void GetActorGroups(TActorGroupArray& groups);
QString GetActorOfNode(std::int32_t nodeId);
bool MatchesFilter(std::int32_t nodeId, const QString& name, const QString& filter);
// Empty path: every entry.
void Invalidate(const QString& path);
// The entries, for tests and benchmarks.
int EntryCount();
}  // namespace SpriteCatalog
