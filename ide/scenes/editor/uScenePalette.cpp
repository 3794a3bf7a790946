/*
 * Lists the project's assets that pass a kind filter and a search text, and lays them out in a
 * grid that fills downwards, then to the right. LayoutPalette fixes the number of rows from the
 * height, and CellRect and PaletteIndexAt use that layout to go from index to cell and from point
 * to index, so they must agree on the order.
 */
#include "scenes/editor/uScenePalette.h"

#include "scenes/model/uSceneTypes.h"
#include "shell/uProjectManager.h"

#include <algorithm>

namespace uScenePalette {
namespace {
// A dot in first place is not an extension: "a.b.png" gives "a.b", but ".png" stays whole.
QString baseName(const QString& name) {
    const int dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

QString asciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
    return out;
}
}  // namespace

// A parent comes before its children. The list is added to, not cleared, so that several kinds can
// be gathered in one.
void CollectNodesOfKind(TProjectNode* node, std::int32_t kind, QList<TProjectNode*>& list) {
    if (!node) return;
    if (node->NodeType == kind) list.append(node);
    for (const auto& child : node->Children) CollectNodesOfKind(child.get(), kind, list);
}

void CollectProjectNodesOfKind(const TProjectManager& project, std::int32_t kind, QList<TProjectNode*>& list) {
    for (const auto& root : project.RootNodes) CollectNodesOfKind(root.get(), kind, list);
}

TPaletteList BuildPalette(const TProjectManager& project, int filter, const QString& search) {
    TPaletteList out;
    if (filter < 0) filter = pfAll;
    const struct {
        int Filter;
        std::int32_t Kind;
    } blocks[] = {{pfSprites, pntSprite}, {pfImages, pntImage}, {pfTilemaps, pntTilemap}, {pfMusic, pntMusic}};
    const QString key = asciiLower(SceneTrim(search));
    QList<TProjectNode*> candidates;
    for (const auto& b : blocks)
        if (filter == pfAll || filter == b.Filter) CollectProjectNodesOfKind(project, b.Kind, candidates);
    QStringList fullNames;
    for (TProjectNode* node : candidates) {
        const QString base = baseName(node->Name);
        // The extension is not searched: "png" does not find "hero.png".
        if (!key.isEmpty() && !asciiLower(base).contains(key)) continue;
        out.Entries.push_back({node->ID, base, node->NodeType});
        fullNames << node->Name;
    }
    // Two entries of one base name show their extensions.
    std::vector<bool> clash(out.Entries.size(), false);
    // Clashes are marked in full before a name changes, since a renamed entry would no longer
    // match the others. fullNames has the same indexes as Entries.
    for (std::size_t i = 0; i < out.Entries.size(); ++i)
        for (std::size_t j = i + 1; j < out.Entries.size(); ++j)
            if (SceneSameText(out.Entries[i].Name, out.Entries[j].Name)) clash[i] = clash[j] = true;
    for (std::size_t i = 0; i < out.Entries.size(); ++i)
        if (clash[i]) out.Entries[i].Name = fullNames[static_cast<qsizetype>(i)];
    const int shown = static_cast<int>(out.Entries.size());
    out.CountText = key.isEmpty() ? QString("%1 assets").arg(shown)
                                  : QString("%1 of %2").arg(shown).arg(candidates.size());
    return out;
}

TPaletteLayout LayoutPalette(int entryCount, int clientHeight) {
    TPaletteLayout l;
    l.Rows = std::max(1, (clientHeight - Margin) / PitchY);
    // Rounds up: 7 entries in 3 rows take (7 + 2) / 3 = 3 columns. Rows is at least 1, which keeps
    // the division valid.
    l.Columns = (std::max(0, entryCount) + l.Rows - 1) / l.Rows;
    l.Width = std::max(1, l.Columns * PitchX + Margin);
    return l;
}

TPaletteCell CellRect(const TPaletteLayout& layout, int index) {
    // With 3 rows, index 7 is column 2, row 1.
    const int column = index / layout.Rows, row = index % layout.Rows;
    return {Margin + PitchX * column, Margin + PitchY * row, PitchX * column + PitchX, PitchY * row + PitchY};
}

int PaletteIndexAt(const TPaletteLayout& layout, int entryCount, int x, int y) {
    // Points before the margin are refused first, because integer division rounds towards zero and
    // would put some of them in column or row 0.
    if (layout.Rows <= 0 || x < Margin || y < Margin) return -1;
    const int column = (x - Margin) / PitchX, row = (y - Margin) / PitchY;
    // Without this check a point below the last row would hit an entry of the next column.
    if (row >= layout.Rows) return -1;
    const int index = column * layout.Rows + row;
    return index < entryCount ? index : -1;
}

QString KindHint(std::int32_t kind) {
    switch (kind) {
    case pntImage:
    case pntSprite: return "  ->  Place tool, or drag it onto the room.";
    case pntTilemap: return "  ->  double click to assign it to the active tile layer.";
    case pntMusic: return "  ->  double click to make it the room music.";
    default: return {};
    }
}

QString EmptyText(int filter, const QString& search) {
    if (!SceneTrim(search).isEmpty() || filter > pfAll) return "Nothing matches the filter.";
    return "The project has no sprites, images, tilemaps or music yet. Add them in the project explorer and they "
           "show up here.";
}

bool CanDrag(std::int32_t kind) { return kind == pntImage || kind == pntSprite || kind == pntTilemap; }

// Switches the strip between open and folded. With a header of 24, a strip of 200 is remembered
// and becomes 24; the next call with 24 gives 200 back. A remembered height under two headers,
// such as 30, is replaced by 150.
int FoldedHeight(int stripHeight, int headerHeight, int& remembered) {
    if (stripHeight > headerHeight) {
        remembered = stripHeight;
        return headerHeight;
    }
    if (2 * headerHeight > remembered) remembered = 150;
    return remembered;
}
}  // namespace uScenePalette
