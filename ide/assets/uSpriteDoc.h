// One sprite resource in memory and its .spr file: the frames cut from one
// sheet image, the animation settings, pivot, collider, export option and the
// actor and pose labels. The document knows no image: callers pass the sheet's
// size where an operation needs it.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

struct TSpriteRegionRec {
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TSpriteRegionRec&) const = default;
};
using TSpriteRegionArray = std::vector<TSpriteRegionRec>;

// The whole editable content, copied as a unit for undo and redo.
struct TSpriteDocState {
    std::int32_t ImageNodeID = -1;
    QString ImageRelativePath;
    std::int32_t SourceWidth = 0;
    std::int32_t SourceHeight = 0;
    QString Actor;
    QString Pose;
    std::int32_t Fps = 8;
    std::int32_t Alignment = 0;  // 0 centre, 1 top, 2 bottom
    bool IsTransparent = false;
    std::int32_t BackgroundColor = 0;  // 0xRRGGBB
    std::int32_t GridWidth = 16;
    std::int32_t GridHeight = 16;
    std::int32_t GridPadX = 0;
    std::int32_t GridPadY = 0;
    bool Loop = true;
    bool Yoyo = false;
    bool HasPivot = false;
    std::int32_t PivotX = 0;
    std::int32_t PivotY = 0;
    std::int32_t ColliderType = 0;  // 0 whole frame, 1 rectangle, 2 circle
    std::int32_t ColliderX = 0;
    std::int32_t ColliderY = 0;
    std::int32_t ColliderW = 0;
    std::int32_t ColliderH = 0;
    std::int32_t ColliderR = 0;
    bool Trim = false;
    TSpriteRegionArray Regions;
    bool operator==(const TSpriteDocState&) const = default;
};

// Without leading and trailing blanks and control characters (code units up
// to U+0020), as labels are stored.
QString TrimLabel(const QString& text);

class TSpriteDoc {
public:
    static constexpr int MaxUndo = 64;

    TSpriteDoc() { Clear(); }

    TSpriteDocState State;
    std::vector<TSpriteDocState> UndoStack;  // oldest first
    std::vector<TSpriteDocState> RedoStack;  // most recently undone last
    QString LastChangeKey;
    bool Modified = false;

    void Clear();

    // Regions, 0-based.
    int RegionCount() const { return static_cast<int>(State.Regions.size()); }
    TSpriteRegionRec GetRegion(int index) const;
    int AddRegion(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    bool HasRegion(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const;
    int AddRegions(const TSpriteRegionArray& rects);
    int InsertRegion(int index, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    int DuplicateRegion(int index);
    void DeleteRegion(int index);
    int DeleteRegions(std::vector<int> indices);
    bool MoveRegion(int from, int to);
    void ReverseRegions();
    void ClearRegions() { State.Regions.clear(); }

    // Derived values over the padded frame (largest width by largest height).
    bool GetMaxRegionSize(std::int32_t& width, std::int32_t& height) const;
    bool GetFrameOffset(int index, std::int32_t& dx, std::int32_t& dy) const;
    std::int64_t EstimateTrimSavings(std::int32_t bytesPerPixel) const;
    int CountRegionsOutside(std::int32_t width, std::int32_t height) const;
    bool GetPivot(std::int32_t& x, std::int32_t& y) const;
    bool GetCollider(std::int32_t& type, std::int32_t& x, std::int32_t& y, std::int32_t& w, std::int32_t& h,
                     std::int32_t& r) const;
    bool SourceSizeChanged(std::int32_t width, std::int32_t height) const;

    // Undo: whole-state snapshots; repeated edits of one non-empty key merge.
    void BeginChange(const QString& key);
    void PushUndo(const TSpriteDocState& state);
    void DiscardLastUndo();
    bool CanUndo() const { return !UndoStack.empty(); }
    bool CanRedo() const { return !RedoStack.empty(); }
    bool Undo();
    bool Redo();
    void ClearHistory();

    // Files.
    nlohmann::ordered_json ToJson() const;
    void FromJson(const nlohmann::ordered_json* object);
    // The file's text: one compact JSON line, no final line break.
    QByteArray ToText() const;
    // Written through a temporary file renamed over the old one: on failure
    // the old file is intact and errorText says why. Modified is left alone.
    bool SaveToFile(const QString& path, QString& errorText) const;
    // On failure the document keeps its content and errorText says why.
    bool LoadFromFile(const QString& path, QString& errorText);
    // The load's parse of a file's bytes (path only names it in messages).
    bool LoadFromBytes(const QByteArray& bytes, const QString& path, QString& errorText);
};
