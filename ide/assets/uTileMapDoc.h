// The tile map the tile-map editor holds: two layers of cells over a tileset
// image, the value definitions, the .map reader and writer, the whole-map
// undo history and the cell rules of the painting tools. No window here: the
// editor and the AI tools drive the same document.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

// One named cell value (wall, water, spawn...).
struct TCellValueDef {
    std::uint8_t id = 0;
    QString name;
    std::uint32_t color = 0;  // 0x00BBGGRR
    QString description;
    bool operator==(const TCellValueDef&) const = default;
};

// The size and both layers: what one undo step brings back.
struct TTileMapSnapshot {
    std::int32_t mapWidth = 0, mapHeight = 0;
    std::vector<std::uint16_t> tiles;
    std::vector<std::uint8_t> cellValues;
};

// The cells a shape of the rectangle or line tool covers, in painting order.
struct TCell {
    std::int32_t x = 0, y = 0;
    bool operator==(const TCell&) const = default;
};

class TTileMapDoc {
public:
    static constexpr std::uint16_t EmptyTile = 65535;
    static constexpr int MaxUndo = 100;
    enum TMode : std::int32_t { mdTiles = 0, mdTilesCellValues = 1, mdCellValuesOnly = 2 };
    enum TLayer : std::int32_t { lyTiles = 0, lyCellValues = 1 };
    enum TTool : std::int32_t { tlBrush = 0, tlEraser = 1, tlBucket = 2, tlRect = 3, tlLine = 4 };

    TTileMapDoc();

    // The map (saved in the .map file).
    std::int32_t mode = mdTiles;
    std::int32_t mapWidth = 20, mapHeight = 15;
    std::int32_t tileWidth = 16, tileHeight = 16;
    std::int32_t tilesetNodeID = -1;
    std::int32_t backgroundColor = 0;
    bool saveToData = true;
    std::vector<std::uint16_t> tiles;
    std::vector<std::uint8_t> cellValues;
    std::vector<TCellValueDef> valueDefinitions;
    // Colour shown for each cell value; definitions overwrite their entry.
    std::array<std::uint32_t, 256> valueColors{};

    // Editor state the tools read.
    std::int32_t activeLayer = lyTiles;
    std::int32_t selectedTile = 0;
    std::uint8_t paintingValue = 1;
    bool modified = false;

    // The tileset image (none when null) and its whole tiles.
    const QImage& Tileset() const { return tileset; }
    void SetTileset(const QImage& image);
    void ReleaseTileset() { SetTileset(QImage()); }
    std::int32_t TilesetColumns() const { return columns; }
    std::int32_t TilesetRows() const { return rows; }
    std::int64_t TileCount() const { return std::int64_t(columns) * rows; }
    // Recounts the whole tiles after a tile-size change.
    void RecountTileset();

    // Whole-map operations.
    void InitMap(std::int32_t width, std::int32_t height);
    // One undo step; the map is anchored at its top-left corner. False when
    // the size is unchanged or out of range.
    bool ResizeMap(std::int32_t width, std::int32_t height);
    void SetDefaultValueDefinitions();
    int IndexOfValueDefinition(int id) const;
    // The first definition's name for a value, else "Value %d".
    QString ValueName(int id) const;
    // Adds a definition, or edits the one with that id; true when it was added.
    bool AddOrEditValueDefinition(std::uint8_t id, const QString& name, std::uint32_t color);
    std::int64_t CellIndex(std::int32_t x, std::int32_t y) const;
    bool Inside(std::int32_t x, std::int32_t y) const { return CellIndex(x, y) >= 0; }
    // Empties the layer the new mode drops (one undo step when it held
    // anything), sets the mode and the layer it forces. False when unchanged.
    bool SetMapMode(std::int32_t newMode);
    // The layer a mode forces, or the chosen one in mode 1.
    void ApplyModeLayer();
    bool HasContentOutside(std::int32_t width, std::int32_t height) const;
    bool LayerHasContent(bool tileLayer) const;
    std::int64_t CountTilesFrom() const;

    // Sets cells by index; negative tiles are empty, values cut to 16 or 8
    // bits. One undo step for the call when anything changed. Returns the count.
    int SetCells(bool tileLayer, const std::vector<std::int32_t>& positions, const std::vector<std::int32_t>& values);
    // A new map; false (nothing changed) when a size is out of range.
    bool SetupMap(std::int32_t width, std::int32_t height, std::int32_t tileW, std::int32_t tileH, std::int32_t newMode);

    // Undo history of the size and both layers.
    void PushUndo();
    bool Undo();
    bool Redo();
    void ClearHistory();
    int UndoCount() const { return int(undoStack.size()); }
    int RedoCount() const { return int(redoStack.size()); }

    // Tool rules on the active layer. Each returns true when a cell changed
    // and marks the map modified.
    bool PaintCell(std::int32_t x, std::int32_t y);
    bool EraseCell(std::int32_t x, std::int32_t y);
    // 4-connected breadth-first flood of the clicked cell's old value.
    bool BucketFill(std::int32_t x, std::int32_t y);
    // Paints (or erases) every cell of a shape.
    bool ApplyShape(const std::vector<TCell>& cells, bool erase);
    static std::vector<TCell> RectCells(TCell a, TCell b);
    static std::vector<TCell> LineCells(TCell a, TCell b);

    // The .map text (2-space indent, no final line break).
    QByteArray MapText() const;
    // Reads a .map text into this map, keeping what the file leaves out as a
    // read of it does (an unknown mode keeps the present one). On failure
    // the map is unchanged and reason says why.
    bool ReadMapText(const QByteArray& text, QString& reason);
    // The file: a missing or empty file reads nothing and returns true with
    // read false. The save goes through a temporary file; raises EIdeError.
    bool LoadMapFile(const QString& path, bool& read, QString& reason);
    void SaveMapFile(const QString& path) const;

    // The colour table's initial colours.
    static std::array<std::uint32_t, 256> InitialValueColors();

private:
    std::uint32_t layerValue(std::int64_t index) const;
    void setLayerValue(std::int64_t index, std::uint32_t value);
    // The value a paint stores on the active layer, or -1 when none.
    std::int64_t paintValue() const;
    TTileMapSnapshot snapshot() const;
    void restore(TTileMapSnapshot&& s);

    QImage tileset;
    std::int32_t columns = 0, rows = 0;
    std::deque<TTileMapSnapshot> undoStack;
    std::vector<TTileMapSnapshot> redoStack;
};

// The limits of a map that the resource build can export; the reader refuses
// anything else.
bool MapSizeInRange(std::int64_t width, std::int64_t height);
bool TileSizeInRange(std::int64_t width, std::int64_t height);
