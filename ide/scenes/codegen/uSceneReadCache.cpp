#include "scenes/codegen/uSceneReadCache.h"

#include "scenes/codegen/uSceneCodeScan.h"
#include "shell/ProjectPaths.h"
#include "shell/uProjectManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <list>
#include <mutex>
#include <sys/stat.h>

namespace uSceneCodeGen {
namespace {
// About what a project's rooms take on disk: a few big rooms, or many small.
constexpr qint64 kBudgetBytes = 64ll << 20;
// Longer than the time stamp tick of any file system a project lives on.
constexpr qint64 kSettleNs = 2'000'000'000ll;

struct TStamp {
    qint64 Size = -1, ModifiedNs = 0, ChangedNs = 0;
    quint64 Device = 0, Inode = 0;
    bool operator==(const TStamp&) const = default;
};

bool stampOf(const QString& path, TStamp& stamp) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.Size = st.st_size;
    stamp.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000ll + st.st_mtim.tv_nsec;
    stamp.ChangedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000ll + st.st_ctim.tv_nsec;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    return true;
}

qint64 nowNs() { return QDateTime::currentMSecsSinceEpoch() * 1'000'000ll; }
bool settled(const TStamp& stamp) {
    const qint64 now = nowNs();
    return now - stamp.ModifiedNs >= kSettleNs && now - stamp.ChangedNs >= kSettleNs;
}

// The bytes' hash, for a file whose stamp cannot yet tell a rewrite apart.
bool contentHash(const QString& path, size_t& hash) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    hash = qHash(f.readAll(), 0x4b69766f);
    return true;
}

struct TEntry {
    QString Path, Relative;
    std::int32_t NodeId = -1;
    TStamp Stamp;
    // Read while the file had just changed: checked by its bytes until the
    // stamp has settled.
    bool Racy = false;
    size_t Hash = 0;
    std::shared_ptr<const TSceneDocument> Document;
};

std::mutex lock;
std::list<TEntry> entries;  // most recently used first
qint64 keptBytes = 0;

void dropAt(std::list<TEntry>::iterator at) {
    keptBytes -= at->Stamp.Size;
    entries.erase(at);
}

QString keyOf(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

std::list<TEntry>::iterator findPath(const QString& path) {
    const QString key = keyOf(path);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->Path == key) return it;
    return entries.end();
}

// The kept document when it still is the file's.
std::shared_ptr<const TSceneDocument> lookUp(const QString& path, const TStamp& stamp, const TProjectNode* node) {
    std::lock_guard guard(lock);
    const auto at = findPath(path);
    if (at == entries.end()) return nullptr;
    bool same = at->Stamp == stamp && at->NodeId == node->ID && at->Relative == node->FilePathRelative;
    if (same && at->Racy) {
        size_t hash = 0;
        same = contentHash(path, hash) && hash == at->Hash;
        if (same && settled(stamp)) at->Racy = false;
    }
    if (!same) {
        dropAt(at);
        return nullptr;
    }
    entries.splice(entries.begin(), entries, at);
    return entries.front().Document;
}
}  // namespace

std::shared_ptr<const TSceneDocument> ReadSceneShared(const TProjectNode* node, QString& error) {
    if (!node) return nullptr;
    const QString path = ProjectManager && !ProjectManager->ProjectFolder.isEmpty()
                             ? ProjectPaths::ResolveInside(ProjectManager->ProjectFolder, node->FilePathRelative)
                             : QString();
    TStamp stamp;
    const bool stamped = !path.isEmpty() && stampOf(path, stamp);
    if (stamped)
        if (auto kept = lookUp(path, stamp, node)) return kept;
    TEntry entry{keyOf(path), node->FilePathRelative, node->ID, stamp, stamped && !settled(stamp), 0, nullptr};
    size_t hashBefore = 0;
    const bool keep = stamped && stamp.Size <= kBudgetBytes && (!entry.Racy || contentHash(path, hashBefore));
    auto document = std::make_shared<TSceneDocument>();
    if (!ReadSceneNode(node, *document, error)) return nullptr;
    if (!keep) return document;
    // Kept only when the file is the same before and after the read.
    TStamp after;
    if (!stampOf(path, after) || !(after == stamp)) return document;
    if (entry.Racy && (!contentHash(path, entry.Hash) || entry.Hash != hashBefore)) return document;
    entry.Document = document;
    // Before the first room is kept: a save from then on forgets its file.
    static std::once_flag listening;
    std::call_once(listening, [] { uSceneTypes::SetRoomSavedListener(ForgetReadScene); });
    std::lock_guard guard(lock);
    if (const auto at = findPath(path); at != entries.end()) dropAt(at);
    entries.push_front(std::move(entry));
    keptBytes += stamp.Size;
    while (keptBytes > kBudgetBytes && !entries.empty()) dropAt(std::prev(entries.end()));
    return document;
}

void ForgetReadScene(const QString& path) {
    std::lock_guard guard(lock);
    if (const auto at = findPath(path); at != entries.end()) dropAt(at);
}

void ForgetReadScenes() {
    std::lock_guard guard(lock);
    entries.clear();
    keptBytes = 0;
}

int ReadScenesKept() {
    std::lock_guard guard(lock);
    return static_cast<int>(entries.size());
}
}  // namespace uSceneCodeGen
