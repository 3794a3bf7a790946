/*
 * Answers which labels the sprite nodes carry from one static list that fills as nodes are asked
 * for. A query first calls EnsureProject, then Refresh turns the node into a path, compares the
 * file's stamp with the entry and parses the file only if needed; the query reads the entry at the
 * index returned. Entries are appended and dropped only all together, so an index holds until
 * EnsureProject clears the list, while a reference may dangle after the next append.
 */
#include "assets/uSpriteCatalog.h"

#include "assets/uSpriteDoc.h"
#include "shell/ProjectPaths.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"
#include "shell/uProjectOpen.h"

#include <QFileInfo>
#include <sys/stat.h>
#include <vector>

namespace {
std::vector<TSpriteCatalogEntry>& entries() {
    static std::vector<TSpriteCatalogEntry> list;
    return list;
}
QString& rememberedFolder() {
    static QString folder;
    return folder;
}

// Depth first, a node before its children, so the sprites come out in tree order. The node must
// not be null.
void collectSpriteNodes(const TProjectNode* node, std::vector<const TProjectNode*>& list) {
    if (node->NodeType == pntSprite) list.push_back(node);
    for (const auto& child : node->Children) collectSpriteNodes(child.get(), list);
}
}  // namespace

namespace SpriteCatalog {
bool EnsureProject() {
    const QString folder = ProjectIsOpen() ? ProjectManager->ProjectFolder : QString();
    // Without a folder the list is emptied on each call, even if the remembered folder was empty
    // already.
    if (folder != rememberedFolder() || folder.isEmpty()) {
        entries().clear();
        rememberedFolder() = folder;
    }
    return !folder.isEmpty();
}

QString SpriteFilePath(const TProjectNode* node) {
    if (!node) return {};
    if (!node->FullPath.isEmpty() && QFileInfo::exists(node->FullPath)) return node->FullPath;
    if (!ProjectIsOpen()) return {};
    // A stored path that leads out of the project names no file.
    return ProjectPaths::ResolveInside(ProjectManager->ProjectFolder, node->FilePathRelative);
}

void GetFileStamp(const QString& path, std::int64_t& time, std::int64_t& size) {
    // Both stay -1 when the path is empty or stat fails, which Refresh takes as no file.
    time = size = -1;
    if (path.isEmpty()) return;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return;
    time = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    size = st.st_size;
}

int IndexOfPath(const QString& path) {
    const auto& list = entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (uActors::CompareAsciiCase(list[i].Path, path) == 0) return static_cast<int>(i);
    }
    return -1;
}

int Refresh(const TProjectNode* node) {
    const QString path = SpriteFilePath(node);
    int i = IndexOfPath(path);
    if (i < 0) {
        // Starts invalid, so the check below reads the file at once. Nodes whose path resolves to
        // nothing share one entry under the empty path.
        entries().push_back({path, false, -1, -1, {}, {}});
        i = static_cast<int>(entries().size()) - 1;
    }
    std::int64_t t = -1, s = -1;
    GetFileStamp(path, t, s);
    TSpriteCatalogEntry& e = entries()[static_cast<std::size_t>(i)];
    // The stamp is stored before the load, so a file that fails to parse keeps empty labels and is
    // not parsed again until it changes or is invalidated.
    if (!e.Valid || e.FileTime != t || e.FileSize != s) {
        e.Valid = true;
        e.FileTime = t;
        e.FileSize = s;
        e.Actor.clear();
        e.Pose.clear();
        if (t != -1) {
            TSpriteDoc doc;
            QString error;
            if (doc.LoadFromFile(path, error)) {
                e.Actor = doc.State.Actor;
                e.Pose = doc.State.Pose;
            }
        }
    }
    return i;
}

void GetActorSprites(TActorSpriteArray& sprites) {
    sprites.clear();
    if (!EnsureProject()) return;
    std::vector<const TProjectNode*> nodes;
    for (const auto& root : ProjectManager->RootNodes) collectSpriteNodes(root.get(), nodes);
    sprites.reserve(nodes.size());
    for (const TProjectNode* node : nodes) {
        // The labels are copied out before the next Refresh, whose append may move the entries.
        const TSpriteCatalogEntry& e = entries()[static_cast<std::size_t>(Refresh(node))];
        sprites.push_back({node->ID, node->FilePathRelative, e.Actor, e.Pose});
    }
}

void GetActorGroups(TActorGroupArray& groups) {
    TActorSpriteArray sprites;
    GetActorSprites(sprites);
    uActors::BuildActorGroups(groups, std::move(sprites));
}

QString GetActorOfNode(std::int32_t nodeId) {
    if (!EnsureProject()) return {};
    const TProjectNode* node = ProjectManager->FindNodeById(nodeId);
    if (!node || node->NodeType != pntSprite) return {};
    return TrimLabel(entries()[static_cast<std::size_t>(Refresh(node))].Actor);
}

bool MatchesFilter(std::int32_t nodeId, const QString& name, const QString& filter) {
    // The name is tested first, so a match there touches no file.
    if (filter.isEmpty() || ContainsIgnoringAsciiCase(name, filter)) return true;
    const QString actor = GetActorOfNode(nodeId);
    return !actor.isEmpty() && ContainsIgnoringAsciiCase(actor, filter);
}

void Invalidate(const QString& path) {
    if (path.isEmpty()) {
        for (auto& e : entries()) e.Valid = false;
        return;
    }
    // Every entry of that key (one, as Refresh keeps them).
    for (;;) {
        // The first pass clears Valid; the second finds the same entry, now invalid, and ends the
        // loop.
        const int i = IndexOfPath(path);
        if (i < 0 || !entries()[static_cast<std::size_t>(i)].Valid) return;
        entries()[static_cast<std::size_t>(i)].Valid = false;
    }
}

int EntryCount() { return static_cast<int>(entries().size()); }
}  // namespace SpriteCatalog
