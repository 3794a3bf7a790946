/*
 * Measures how much room the drawn content of a sprite takes, alone or together with the other
 * poses of its actor. One function reads a pose's file into bounds and a pivot; the other asks a
 * callback for such a pair per pose and merges the bounds into those of the open sprite, with the
 * pivots laid on each other.
 */
#include "assets/uActors.h"
#include "assets/uSpriteCatalog.h"
#include "assets/uSpriteDoc.h"
#include "assets/uSpriteFrames.h"

#include <algorithm>

// The content of an actor's poses: the other sprites of the project, read
// through the catalogue's grouping and their own files.
namespace uSpriteFrames {
bool PoseFileContent(const QString& projectFolder, const QString& spritePath, TCutRect& bounds, QPoint& pivot) {
    TSpriteDoc doc;
    QString error;
    if (spritePath.isEmpty() || !doc.LoadFromFile(spritePath, error)) return false;
    const QImage sheet = LoadSheet(projectFolder, doc);
    if (sheet.isNull()) return false;
    TFrameBitmaps frames;
    for (const TSpriteRegionRec& r : doc.State.Regions) {
        // Regions not inside the sheet are left out, so they do not count towards the bounds.
        if (RegionInsideSheet(r, sheet)) frames.push_back(sheet.copy(r.X, r.Y, r.Width, r.Height));
    }
    std::int32_t px = 0, py = 0;
    doc.GetPivot(px, py);
    pivot = {px, py};
    return ContentBounds(doc, frames, bounds);
}

bool ActorContentBounds(const TSpriteDoc& doc, const TFrameBitmaps& frames, std::int32_t nodeId,
                        const TPoseContent& poseContent, TCutRect& bounds) {
    const bool found = ContentBounds(doc, frames, bounds);
    std::int32_t w = 0, h = 0, px = 0, py = 0;
    // Without content, a region size or a pivot there is nothing to align or clip to, so the
    // sprite's own bounds are returned unchanged.
    if (!found || !doc.GetMaxRegionSize(w, h) || !doc.GetPivot(px, py)) return found;
    TActorGroupArray groups;
    SpriteCatalog::GetActorGroups(groups);
    int g = -1, p = -1;
    if (poseContent && uActors::FindPose(groups, nodeId, {}, g, p)) {
        for (const TActorPose& pose : groups[std::size_t(g)].Poses) {
            // The open sprite was measured from the document in memory.
            if (pose.NodeID == nodeId) continue;
            TCutRect other;
            QPoint pivot;
            if (!poseContent(pose.NodeID, other, pivot)) continue;
            // Moves the other pose so that its pivot meets this one: pivots (16,30) and (10,20)
            // give a shift of (6,10), and its left edge 2 becomes 8.
            const int dx = px - pivot.x(), dy = py - pivot.y();
            bounds.Left = std::min(bounds.Left, other.Left + dx);
            bounds.Top = std::min(bounds.Top, other.Top + dy);
            bounds.Right = std::max(bounds.Right, other.Right + dx);
            bounds.Bottom = std::max(bounds.Bottom, other.Bottom + dy);
        }
    }
    // Other poses may reach beyond this sprite, so the union is cut back to its largest region
    // size.
    bounds.Left = std::max(bounds.Left, 0);
    bounds.Top = std::max(bounds.Top, 0);
    bounds.Right = std::min(bounds.Right, w);
    bounds.Bottom = std::min(bounds.Bottom, h);
    return found;
}

}  // namespace uSpriteFrames
