// The assets strip's model: which project resources it lists (by kind filter
// and name search, names made distinct when two share a base name), the count
// line, the column-wise layout of its tiles and the hit test. Window-free.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

class TProjectManager;
class TProjectNode;

struct TScenePaletteEntry {
    std::int32_t NodeId = -1;
    QString Name;
    std::int32_t Kind = 0;  // the project node kind: image, sprite, tile map or music
};

namespace uScenePalette {
constexpr int Margin = 6, PitchX = 78, PitchY = 90, CellWidth = 72, CellHeight = 84, Thumb = 48, CaptionTop = 58;
enum TPaletteFilter : int { pfAll = 0, pfSprites, pfImages, pfTilemaps, pfMusic };

// Appends the node and its descendants of the kind, depth first.
void CollectNodesOfKind(TProjectNode* node, std::int32_t kind, QList<TProjectNode*>& list);
void CollectProjectNodesOfKind(const TProjectManager& project, std::int32_t kind, QList<TProjectNode*>& list);

struct TPaletteList {
    std::vector<TScenePaletteEntry> Entries;
    QString CountText;
};
TPaletteList BuildPalette(const TProjectManager& project, int filter, const QString& search);

struct TPaletteLayout {
    int Rows = 1, Columns = 1, Width = 1;
};
TPaletteLayout LayoutPalette(int entryCount, int clientHeight);
struct TPaletteCell {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TPaletteCell CellRect(const TPaletteLayout& layout, int index);
int PaletteIndexAt(const TPaletteLayout& layout, int entryCount, int x, int y);

// The status hint after the node name when a tile is pressed.
QString KindHint(std::int32_t kind);
QString EmptyText(int filter, const QString& search);
bool CanDrag(std::int32_t kind);
// The strip's height after the fold button: `remembered` is updated on fold.
int FoldedHeight(int stripHeight, int headerHeight, int& remembered);
}  // namespace uScenePalette
