/*
 * Keeps a tile map in memory, edits it, and turns it into JSON text and back. The map is two
 * parallel row-major layers, tiles and cellValues, both mapWidth x mapHeight long; the mode
 * decides which are in use and activeLayer which one the painting methods touch. ResizeMap,
 * SetMapMode and SetCells record their own undo step, while PaintCell, EraseCell, BucketFill and
 * ApplyShape do not, so a caller that wants a stroke undone calls PushUndo before it. Changes to
 * the image or the tile size must be followed by a recount of the tileset's columns and rows.
 */
#include "assets/uTileMapDoc.h"

#include "assets/uResourceBuilder.h"
#include "shell/JsonMembers.h"
#include "shell/JsonReader.h"
#include "shell/UtilsIDE.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

using json = nlohmann::ordered_json;

namespace {
// Indexed by the mode number in MapText, so the order must follow the md constants; ReadMapText
// compares against the same spellings.
const char* const ModeNames[] = {"tiles", "tiles_cellvalues", "cellvalues_only"};

// A JSON number as a 64-bit integer: fractions round half to even, values
// beyond 64 bits saturate. Anything else is no number.
std::optional<std::int64_t> asInt64(const json& v) {
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    // Unsigned comes first because is_number_integer() is also true for unsigned numbers, and
    // those above the signed maximum have to saturate.
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        return u > std::uint64_t(hi) ? hi : std::int64_t(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = std::nearbyint(v.get<double>());
        if (std::isnan(d)) return 0;
        // As a double this literal is 2^63, one more than the largest 64-bit integer, so the test
        // must be >=: a value equal to it would not fit the cast below.
        if (d >= 9223372036854775807.0) return hi;
        if (d <= -9223372036854775808.0) return lo;
        return std::int64_t(d);
    }
    return std::nullopt;
}

// A member of the wrong type counts as absent.
std::int64_t intMember(const json& obj, const char* key, std::int64_t fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    return asInt64(*it).value_or(fallback);
}

QString stringMember(const json& obj, const char* key, const QString& fallback) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
}

// The first elements of an array, each cut to the layer's bits; false with
// the reason at an element that is no number.
template <typename T>
bool readLayer(const json& array, const char* key, std::vector<T>& layer, QString& reason) {
    // A short array leaves the remaining cells as the caller filled them, and surplus elements are
    // ignored without being checked.
    const std::size_t count = std::min(array.size(), layer.size());
    for (std::size_t i = 0; i < count; ++i) {
        auto v = asInt64(array[i]);
        if (!v) {
            reason = QString("element %1 of \"%2\" is not a number").arg(i).arg(key);
            return false;
        }
        // Going through unsigned keeps the low bits: -1 becomes 65535 in the tile layer and 255 in
        // the value layer, and 65536 becomes tile 0.
        layer[i] = T(std::uint64_t(*v));
    }
    return true;
}

const TCellValueDef DefaultDefinitions[] = {
    {0, "Empty", 0x000000, "No value / Passable"},      {1, "Wall", 0x0000FF, "Solid blocking wall"},
    {2, "Water", 0xFF0000, "Water - may slow movement"}, {3, "Grass", 0x00FF00, "Grass terrain"},
    {4, "Lava", 0xFF00FF, "Dangerous lava"},             {5, "Spawn", 0x8080FF, "Player spawn point"},
};
}  // namespace

// The sides are bounded before the product is formed, which keeps huge numbers from a file out of
// the multiplication. Zero is allowed and means a map without cells.
bool MapSizeInRange(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && width <= uResourceBuilder::MaxMapSide &&
           height <= uResourceBuilder::MaxMapSide && width * height <= uResourceBuilder::MaxMapCells;
}

// A zero side passes too; RecountTileset then reports no columns and no rows instead of dividing
// by it.
bool TileSizeInRange(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && width <= uResourceBuilder::MaxTileSide && height <= uResourceBuilder::MaxTileSide;
}

std::array<std::uint32_t, 256> TTileMapDoc::InitialValueColors() {
    static const std::uint32_t first[16] = {0x000000, 0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF, 0xFF00FF,
                                            0xFFFF00, 0x808080, 0x008000, 0x800000, 0x000080, 0x008080,
                                            0x800080, 0xC0C0C0, 0xFF8000, 0x8080FF};
    std::array<std::uint32_t, 256> colors{};
    for (int i = 0; i < 256; ++i) {
        // From 16 on the colour is computed: 16 gives the bytes 16, 240 and 80, so 0x50F010. As 17
        // is odd, i * 17 % 256 differs for each i, and no two computed colours are equal.
        colors[i] = i < 16 ? first[i]
                           : std::uint32_t((i * 17) % 256) | std::uint32_t((i * 31) % 256) << 8 |
                                 std::uint32_t((i * 53) % 256) << 16;
    }
    return colors;
}

// The palette has to be filled before the body runs, because the default definitions then
// overwrite some entries: value 4 goes from 0x00FFFF to 0xFF00FF.
TTileMapDoc::TTileMapDoc() : valueColors(InitialValueColors()) {
    SetDefaultValueDefinitions();
    InitMap(mapWidth, mapHeight);
}

void TTileMapDoc::SetTileset(const QImage& image) {
    tileset = image;
    RecountTileset();
}

void TTileMapDoc::RecountTileset() {
    if (tileset.isNull() || tileWidth < 1 || tileHeight < 1) {
        columns = rows = 0;
        return;
    }
    // Whole tiles count, a remainder is left out: an image 100 pixels wide with 16-pixel tiles has
    // 6 columns.
    columns = tileset.width() / tileWidth;
    rows = tileset.height() / tileHeight;
}

// Throws away both layers and starts them empty at the same length. It records no undo step and
// does not set modified; callers see to both where they need them.
void TTileMapDoc::InitMap(std::int32_t width, std::int32_t height) {
    mapWidth = width;
    mapHeight = height;
    const std::size_t cells = std::size_t(std::max(0, width)) * std::size_t(std::max(0, height));
    tiles.assign(cells, EmptyTile);
    cellValues.assign(cells, 0);
}

bool TTileMapDoc::ResizeMap(std::int32_t width, std::int32_t height) {
    if ((width == mapWidth && height == mapHeight) || !MapSizeInRange(width, height)) return false;
    // The snapshot copies the layers, so it must be taken before they are moved out below.
    PushUndo();
    const std::int32_t oldW = mapWidth, oldH = mapHeight;
    auto oldTiles = std::move(tiles);
    auto oldValues = std::move(cellValues);
    InitMap(width, height);
    // The part common to both sizes survives, anchored at the top left. The row strides differ:
    // going from 20 to 10 columns, cell (3, 2) moves from index 43 to index 23.
    const std::int32_t w = std::min(oldW, width), h = std::min(oldH, height);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            tiles[std::size_t(x) + std::size_t(y) * width] = oldTiles[std::size_t(x) + std::size_t(y) * oldW];
            cellValues[std::size_t(x) + std::size_t(y) * width] = oldValues[std::size_t(x) + std::size_t(y) * oldW];
        }
    }
    modified = true;
    return true;
}

// Replaces the whole list, but resets the colours of the listed ids alone; other palette entries
// keep what they had.
void TTileMapDoc::SetDefaultValueDefinitions() {
    valueDefinitions.assign(std::begin(DefaultDefinitions), std::end(DefaultDefinitions));
    for (const auto& d : valueDefinitions) valueColors[d.id] = d.color;
}

// A file may define the same id twice; the first entry then supplies the name and takes the edits.
int TTileMapDoc::IndexOfValueDefinition(int id) const {
    for (std::size_t i = 0; i < valueDefinitions.size(); ++i) {
        if (valueDefinitions[i].id == id) return int(i);
    }
    return -1;
}

QString TTileMapDoc::ValueName(int id) const {
    const int i = IndexOfValueDefinition(id);
    return i >= 0 ? valueDefinitions[i].name : QString("Value %1").arg(id);
}

// Returns true when a definition was added and false when one was edited. An edit keeps the
// description and the painting value, while a new definition becomes the painting value at once.
bool TTileMapDoc::AddOrEditValueDefinition(std::uint8_t id, const QString& name, std::uint32_t color) {
    const QString trimmed = name.trimmed();
    const QString shown = trimmed.isEmpty() ? QString("Value %1").arg(id) : trimmed;
    valueColors[id] = color;
    modified = true;
    const int i = IndexOfValueDefinition(id);
    if (i >= 0) {
        valueDefinitions[i].name = shown;
        valueDefinitions[i].color = color;
        return false;
    }
    valueDefinitions.push_back({id, shown, color, QString()});
    paintingValue = id;
    return true;
}

// Gives -1 outside the map. Checking x and y separately matters: x = -1 in row 1 would otherwise
// land on the last cell of row 0.
std::int64_t TTileMapDoc::CellIndex(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= mapWidth || y >= mapHeight) return -1;
    return std::int64_t(x) + std::int64_t(y) * mapWidth;
}

// The single-layer modes force their layer; with both layers in use the current choice stays.
void TTileMapDoc::ApplyModeLayer() {
    if (mode == mdCellValuesOnly) activeLayer = lyCellValues;
    if (mode == mdTiles) activeLayer = lyTiles;
}

bool TTileMapDoc::SetMapMode(std::int32_t newMode) {
    if (newMode == mode || newMode < mdTiles || newMode > mdCellValuesOnly) return false;
    // Entering a single-layer mode empties the other layer. The undo step is taken before the
    // fill, and just when there is something to lose, so an empty layer adds nothing to the
    // history.
    if (newMode == mdTiles && LayerHasContent(false)) {
        PushUndo();
        std::fill(cellValues.begin(), cellValues.end(), 0);
    } else if (newMode == mdCellValuesOnly && LayerHasContent(true)) {
        PushUndo();
        std::fill(tiles.begin(), tiles.end(), EmptyTile);
    }
    mode = newMode;
    ApplyModeLayer();
    modified = true;
    return true;
}

// Tells whether ResizeMap to this size would drop content. For 10 x 30, cell (12, 0) is examined
// and cell (3, 14) is skipped as kept.
bool TTileMapDoc::HasContentOutside(std::int32_t width, std::int32_t height) const {
    for (std::int32_t y = 0; y < mapHeight; ++y) {
        for (std::int32_t x = 0; x < mapWidth; ++x) {
            if (x < width && y < height) continue;
            const std::size_t i = std::size_t(x) + std::size_t(y) * mapWidth;
            if (tiles[i] != EmptyTile || cellValues[i] != 0) return true;
        }
    }
    return false;
}

bool TTileMapDoc::LayerHasContent(bool tileLayer) const {
    if (tileLayer) return std::any_of(tiles.begin(), tiles.end(), [](auto t) { return t != EmptyTile; });
    return std::any_of(cellValues.begin(), cellValues.end(), [](auto v) { return v != 0; });
}

// Counts cells whose tile number lies past the tileset's end: with 64 tiles, 63 is not counted and
// 64 is.
std::int64_t TTileMapDoc::CountTilesFrom() const {
    const std::int64_t count = TileCount();
    return std::count_if(tiles.begin(), tiles.end(), [count](auto t) { return t != EmptyTile && t >= count; });
}

int TTileMapDoc::SetCells(bool tileLayer, const std::vector<std::int32_t>& positions,
                          const std::vector<std::int32_t>& values) {
    // Surplus entries of the longer list are ignored, and positions off the map are skipped
    // without ending the call.
    const std::size_t pairs = std::min(positions.size(), values.size());
    const std::int64_t length = std::int64_t(tiles.size());
    int changed = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::int64_t p = positions[i];
        if (p < 0 || p >= length) continue;
        if (tileLayer) {
            // A negative value erases the cell; others keep their low 16 bits, so 65537 becomes
            // tile 1.
            const std::uint16_t v = values[i] < 0 ? EmptyTile : std::uint16_t(std::uint32_t(values[i]));
            if (tiles[p] == v) continue;
            // Taken right before the first real change, so the whole call is one undo step, and a
            // call that changes nothing leaves both the undo and the redo history alone.
            if (changed == 0) PushUndo();
            tiles[p] = v;
        } else {
            const std::uint8_t v = std::uint8_t(std::uint32_t(values[i]));
            if (cellValues[p] == v) continue;
            if (changed == 0) PushUndo();
            cellValues[p] = v;
        }
        ++changed;
    }
    if (changed > 0) modified = true;
    return changed;
}

bool TTileMapDoc::SetupMap(std::int32_t width, std::int32_t height, std::int32_t tileW, std::int32_t tileH,
                           std::int32_t newMode) {
    // All arguments are checked before the first write, so a refused call leaves the document as
    // it was.
    if (!MapSizeInRange(width, height) || !TileSizeInRange(tileW, tileH) || newMode < mdTiles ||
        newMode > mdCellValuesOnly) {
        return false;
    }
    tilesetNodeID = -1;
    tileWidth = tileW;
    tileHeight = tileH;
    ReleaseTileset();
    mode = newMode;
    ApplyModeLayer();
    saveToData = true;
    InitMap(width, height);
    SetDefaultValueDefinitions();
    // The old snapshots belong to the previous map; undoing into them would bring back its size
    // and cells under the new tile size and mode.
    ClearHistory();
    modified = true;
    return true;
}

// The size travels with the layers, since their indexes mean nothing without the width. Mode, tile
// size, definitions and colours are not part of an undo step.
TTileMapSnapshot TTileMapDoc::snapshot() const { return {mapWidth, mapHeight, tiles, cellValues}; }

void TTileMapDoc::restore(TTileMapSnapshot&& s) {
    mapWidth = s.mapWidth;
    mapHeight = s.mapHeight;
    tiles = std::move(s.tiles);
    cellValues = std::move(s.cellValues);
    modified = true;
}

// Must be called before the change it covers. Beyond MaxUndo the oldest steps fall off the front,
// and a new edit ends whatever could be redone.
void TTileMapDoc::PushUndo() {
    undoStack.push_back(snapshot());
    while (undoStack.size() > std::size_t(MaxUndo)) undoStack.pop_front();
    redoStack.clear();
}

bool TTileMapDoc::Undo() {
    if (undoStack.empty()) return false;
    // The present state goes to the redo stack before restore overwrites it.
    redoStack.push_back(snapshot());
    TTileMapSnapshot s = std::move(undoStack.back());
    undoStack.pop_back();
    restore(std::move(s));
    return true;
}

bool TTileMapDoc::Redo() {
    if (redoStack.empty()) return false;
    // Pushes directly instead of through PushUndo, which would clear the redo stack that is about
    // to be read.
    undoStack.push_back(snapshot());
    TTileMapSnapshot s = std::move(redoStack.back());
    redoStack.pop_back();
    restore(std::move(s));
    return true;
}

void TTileMapDoc::ClearHistory() {
    undoStack.clear();
    redoStack.clear();
}

// Does no bounds check: the index must come from CellIndex and be non-negative.
std::uint32_t TTileMapDoc::layerValue(std::int64_t index) const {
    return activeLayer == lyTiles ? tiles[index] : cellValues[index];
}

void TTileMapDoc::setLayerValue(std::int64_t index, std::uint32_t value) {
    if (activeLayer == lyTiles) {
        tiles[index] = std::uint16_t(value);
    } else {
        cellValues[index] = std::uint8_t(value);
    }
}

// Gives -1 when there is nothing to paint, which PaintCell and BucketFill take as a refusal. A
// selected tile must also be below EmptyTile, or painting it would read back as an erased cell.
std::int64_t TTileMapDoc::paintValue() const {
    if (activeLayer != lyTiles) return paintingValue;
    return selectedTile >= 0 && selectedTile < TileCount() && selectedTile < EmptyTile ? selectedTile : -1;
}

// Returns true for a cell on the map even if it already held the value, so the result means
// painted, not different.
bool TTileMapDoc::PaintCell(std::int32_t x, std::int32_t y) {
    const std::int64_t i = CellIndex(x, y), v = paintValue();
    if (i < 0 || v < 0) return false;
    setLayerValue(i, std::uint32_t(v));
    modified = true;
    return true;
}

bool TTileMapDoc::EraseCell(std::int32_t x, std::int32_t y) {
    const std::int64_t i = CellIndex(x, y);
    if (i < 0) return false;
    // Erasing needs no selected tile, unlike painting: the tile layer gets EmptyTile and the value
    // layer 0.
    setLayerValue(i, activeLayer == lyTiles ? EmptyTile : 0);
    modified = true;
    return true;
}

bool TTileMapDoc::BucketFill(std::int32_t x, std::int32_t y) {
    const std::int64_t start = CellIndex(x, y), v = paintValue();
    if (start < 0 || v < 0) return false;
    const std::uint32_t old = layerValue(start), fresh = std::uint32_t(v);
    // Without this test the fill would not end: freshly written cells would still match old and be
    // queued again and again.
    if (old == fresh) return false;
    // Each cell is queued once: it takes the new value as it is queued.
    std::vector<std::int64_t> queue;
    queue.reserve(tiles.size());
    setLayerValue(start, fresh);
    queue.push_back(start);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::int64_t cell = queue[head];
        const std::int32_t cx = std::int32_t(cell % mapWidth), cy = std::int32_t(cell / mapWidth);
        const TCell next[4] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
        for (const TCell& n : next) {
            const std::int64_t ni = CellIndex(n.x, n.y);
            // Neighbours across an edge come back as -1, so the fill does not wrap from one row's
            // end into the next. Diagonal cells are not followed.
            if (ni < 0 || layerValue(ni) != old) continue;
            setLayerValue(ni, fresh);
            queue.push_back(ni);
        }
    }
    modified = true;
    return true;
}

bool TTileMapDoc::ApplyShape(const std::vector<TCell>& cells, bool erase) {
    bool changed = false;
    // The |= evaluates its right side each time, so the remaining cells are still handled after
    // the first success.
    for (const TCell& c : cells) changed |= erase ? EraseCell(c.x, c.y) : PaintCell(c.x, c.y);
    return changed;
}

// The corners may come in either order and are both included: (2, 1) and (0, 0) give 6 cells, row
// by row.
std::vector<TCell> TTileMapDoc::RectCells(TCell a, TCell b) {
    std::vector<TCell> cells;
    for (std::int32_t y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) {
        for (std::int32_t x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) cells.push_back({x, y});
    }
    return cells;
}

// Bresenham's line, both ends included. From (0, 0) to (3, 1), dx = 3, dy = -1 and err starts at
// 2; the doubled errors 4, 2 and 6 step x, then x and y, then x, giving (0, 0), (1, 0), (2, 1),
// (3, 1).
std::vector<TCell> TTileMapDoc::LineCells(TCell a, TCell b) {
    std::vector<TCell> cells;
    const std::int64_t dx = std::llabs(std::int64_t(b.x) - a.x), dy = -std::llabs(std::int64_t(b.y) - a.y);
    const std::int32_t sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
    std::int64_t err = dx + dy;
    std::int32_t x = a.x, y = a.y;
    for (;;) {
        cells.push_back({x, y});
        if (x == b.x && y == b.y) break;
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return cells;
}

QByteArray TTileMapDoc::MapText() const {
    json j;
    j["version"] = 2;
    j["mode"] = ModeNames[std::clamp(mode, std::int32_t(mdTiles), std::int32_t(mdCellValuesOnly))];
    j["mapWidth"] = mapWidth;
    j["mapHeight"] = mapHeight;
    j["tileWidth"] = tileWidth;
    j["tileHeight"] = tileHeight;
    // A mode without tiles writes neither the tileset node nor the tile layer; reading such text
    // gives -1 and empty tiles.
    if (mode != mdCellValuesOnly) j["tilesetNodeID"] = tilesetNodeID;
    j["backgroundColor"] = backgroundColor;
    j["saveToData"] = saveToData;
    if (mode != mdCellValuesOnly) {
        json a = json::array();
        for (auto t : tiles) a.push_back(t);
        j["tiles"] = std::move(a);
    }
    if (mode != mdTiles) {
        json a = json::array();
        for (auto v : cellValues) a.push_back(v);
        j["cellValues"] = std::move(a);
    }
    json defs = json::array();
    for (const auto& d : valueDefinitions) {
        json o;
        o["id"] = d.id;
        o["name"] = d.name.toStdString();
        o["color"] = d.color;
        o["description"] = d.description.toStdString();
        defs.push_back(std::move(o));
    }
    j["valueDefinitions"] = std::move(defs);
    // The replace handler puts a substitute character for invalid UTF-8 in a name or description,
    // where the default handler would throw.
    return QByteArray::fromStdString(j.dump(2, ' ', false, json::error_handler_t::replace));
}

// Reads everything that can fail into locals first, so a false return leaves the document
// unchanged.
bool TTileMapDoc::ReadMapText(const QByteArray& text, QString& reason) {
    json j;
    try {
        j = JsonReader::Parse<json>(text, JsonReader::TileMap);
    } catch (const EIdeError& e) {
        reason = e.Message;
        return false;
    }
    if (!j.is_object()) {
        reason = "the file holds no JSON object";
        return false;
    }
    // A missing mode, or one that is not a string, means tiles; an unknown string keeps the
    // document's current mode.
    std::int32_t newMode = mode;
    const QString modeText = stringMember(j, "mode", "tiles");
    if (modeText == "tiles") newMode = mdTiles;
    if (modeText == "tiles_cellvalues" || modeText == "tiles_collision") newMode = mdTilesCellValues;
    if (modeText == "cellvalues_only" || modeText == "collision") newMode = mdCellValuesOnly;

    const std::int64_t w = intMember(j, "mapWidth", 20), h = intMember(j, "mapHeight", 15);
    const std::int64_t tw = intMember(j, "tileWidth", 16), th = intMember(j, "tileHeight", 16);
    // Must precede the allocation below, which takes w * h as the number of cells.
    if (!MapSizeInRange(w, h)) {
        reason = QString("the map size %1x%2 is out of range").arg(w).arg(h);
        return false;
    }
    if (!TileSizeInRange(tw, th)) {
        reason = QString("the tile size %1x%2 is out of range").arg(tw).arg(th);
        return false;
    }
    const std::size_t cells = std::size_t(w * h);
    std::vector<std::uint16_t> newTiles(cells, EmptyTile);
    std::vector<std::uint8_t> newValues(cells, 0);
    if (const json* a = JsonMembers::ArrayMember(j, "tiles"); a && !readLayer(*a, "tiles", newTiles, reason))
        return false;
    const json* values = JsonMembers::ArrayMember(j, "cellValues");
    const char* valuesKey = "cellValues";
    // The collision member is consulted just when cellValues is absent; a cellValues member of any
    // type rules it out.
    if (!j.contains("cellValues")) {
        values = JsonMembers::ArrayMember(j, "collision");
        valuesKey = "collision";
    }
    if (values && !readLayer(*values, valuesKey, newValues, reason)) return false;

    std::vector<TCellValueDef> defs;
    const json* defArray = JsonMembers::ArrayMember(j, "valueDefinitions");
    if (defArray) {
        for (std::size_t i = 0; i < defArray->size(); ++i) {
            const json& e = (*defArray)[i];
            if (!e.is_object()) {
                reason = QString("element %1 of \"valueDefinitions\" is not an object").arg(i);
                return false;
            }
            TCellValueDef d;
            // Cut to 8 bits so that it can index the 256 palette entries: 256 becomes 0.
            d.id = std::uint8_t(std::uint64_t(intMember(e, "id", 0)));
            d.name = stringMember(e, "name", QString("Value %1").arg(i));
            d.color = std::uint32_t(std::uint64_t(intMember(e, "color", 0x808080)));
            d.description = stringMember(e, "description", QString());
            defs.push_back(std::move(d));
        }
    }

    // The whole file is read: take it.
    mode = newMode;
    mapWidth = std::int32_t(w);
    mapHeight = std::int32_t(h);
    tileWidth = std::int32_t(tw);
    tileHeight = std::int32_t(th);
    // The node number is clamped to 32 bits, whereas the colour below keeps its low 32 bits:
    // 4294967295 becomes -1.
    tilesetNodeID = std::int32_t(std::clamp<std::int64_t>(intMember(j, "tilesetNodeID", -1), INT32_MIN, INT32_MAX));
    backgroundColor = std::int32_t(std::uint32_t(std::uint64_t(intMember(j, "backgroundColor", 0))));
    auto s = j.find("saveToData");
    saveToData = s != j.end() && s->is_boolean() ? s->get<bool>() : true;
    tiles = std::move(newTiles);
    cellValues = std::move(newValues);
    // An empty array counts as given and leaves no definitions; the defaults come in when there is
    // no array.
    if (defArray) {
        valueDefinitions = std::move(defs);
        for (const auto& d : valueDefinitions) valueColors[d.id] = d.color;
    } else {
        SetDefaultValueDefinitions();
    }
    ApplyModeLayer();
    // The tile size may have changed while the image stayed, so the columns and rows must be
    // worked out again.
    RecountTileset();
    return true;
}

// There are three outcomes: false with a reason on failure, true with read false when the file is
// missing or empty and the document stays untouched, and true with read true once the map is
// taken.
bool TTileMapDoc::LoadMapFile(const QString& path, bool& read, QString& reason) {
    read = false;
    bool exists = false;
    const auto text = JsonReader::TryReadFile(path, JsonReader::TileMap, &reason, &exists);
    if (!text) return false;
    if (!exists || text->isEmpty()) return true;
    if (!ReadMapText(*text, reason)) return false;
    read = true;
    return true;
}

// Being const, this cannot clear modified; that is left to the caller once the write has
// succeeded.
void TTileMapDoc::SaveMapFile(const QString& path) const { WriteFileAtomically(path, MapText()); }
