// The tile-map step: each map document becomes its GMAP tables (tiles and/or
// cells, by the map's mode) for KivoVM's GridMap.load.
#include "shell/JsonMembers.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"
#include "assets/uResourceBuilder.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using uOutputWin::Log;
using namespace uResourceBuilder;
using Json = nlohmann::ordered_json;

namespace uResourceBuilder {
// Tables hold one byte per cell and 255 stands for the empty tile there, so 254 is the highest
// index that fits. Empty cells (65535) are passed over, and largest is tracked for accepted
// indices too. With 3, 65535 and 300 the result is largest 300, tooLarge 1 and false.
bool CheckTileIndices(const std::vector<std::uint16_t>& values, std::size_t count, int& largest, int& tooLarge) {
    largest = 0;
    tooLarge = 0;
    for (std::size_t i = 0; i < count && i < values.size(); ++i) {
        if (values[i] == 65535) continue;
        largest = std::max(largest, int(values[i]));
        if (values[i] > 254) ++tooLarge;
    }
    return tooLarge == 0;
}

// Byte 11 stays zero and both map sides are stored low byte first: width 300 (0x012C) puts 0x2C in
// byte 5 and 0x01 in byte 6. The masks cut larger values silently, so ExportTilemap checks the
// ranges before calling this.
QByteArray GmapHeader(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight) {
    QByteArray h(12, '\0');
    h[0] = 'G', h[1] = 'M', h[2] = 'A', h[3] = 'P';
    h[4] = 1;
    h[5] = char(width & 0xFF), h[6] = char((width >> 8) & 0xFF);
    h[7] = char(height & 0xFF), h[8] = char((height >> 8) & 0xFF);
    h[9] = char(tileWidth & 0xFF);
    h[10] = char(tileHeight & 0xFF);
    return h;
}
}  // namespace uResourceBuilder

namespace {
// The values of an array member, each as an integer (a number that is not one
// gives fallback), at most limit of them.
template <typename T>
void copyValues(const Json* array, std::vector<T>& out, T mask, T fallback) {
    // A missing member or one of another type leaves out as the caller filled it. A short array
    // likewise keeps that fill in the remaining cells, and surplus elements are ignored.
    if (!array || !array->is_array()) return;
    const std::size_t n = std::min(array->size(), out.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = JsonMembers::AsInt64((*array)[i]);
        // Out-of-range numbers wrap instead of falling back: -1 under mask 0xFFFF becomes 65535,
        // the empty tile, and 256 under 0xFF becomes 0.
        out[i] = v ? T(std::uint64_t(*v) & mask) : fallback;
    }
}

}  // namespace

namespace {
// Deletes the *_tiles.gmap and *_cells.gmap files below folder; links are
// neither followed nor touched.
bool removeMapTables(const QString& folder) {
    if (QFileInfo(folder).isSymLink()) return true;
    bool ok = true;
    QDirIterator it(folder, {"*_tiles.gmap", "*_cells.gmap"}, QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.isSymLink()) continue;
        // One failed delete does not stop the sweep; it only turns the final result to false.
        if (!QFile::remove(file.filePath())) ok = false;
    }
    return ok;
}
}  // namespace

// Old tables are swept before the first export, since a later sweep would delete the new ones. A
// failed sweep is only a warning, while the first map that fails to export ends the step with
// false.
bool TResourceBuilder::BuildTilemapsStep() {
    StartStep("[BUILDING TILEMAPS]", {"Tilemaps"}, "tilemaps", false);
    // The project's Maps folder exports below Flash/Maps, where the image step
    // has just put its pictures (a tileset beside its map): only the tables of
    // an earlier build go, or a removed map (or a table its new mode drops)
    // would stay for the game to load.
    if (!removeMapTables(flashFolder + "/Maps")) {
        Log("  - WARNING: Could not delete the tile-map tables below /flash/Maps.", clWarning);
    }
    QStringList noTiles, noCells;
    // Both lists hold node IDs as decimal text. Without a scene code generator they stay empty, so
    // no table is skipped.
    if (ISceneCodeGen* codeGen = SceneCodeGen()) codeGen->SceneTilemapExports(noTiles, noCells);
    if (!ProjectManager) return true;
    for (const auto& root : ProjectManager->RootNodes)
        if (!ExportTilemapTree(root.get(), noTiles, noCells)) return false;
    return true;
}

// Walks folders depth first and stops at the first failure. Nodes that are neither tile maps nor
// folders count as success.
bool TResourceBuilder::ExportTilemapTree(TProjectNode* node, const QStringList& noTiles, const QStringList& noCells) {
    if (node->NodeType == pntTilemap) {
        const QString id = QString::number(node->ID);
        return ExportTilemap(node, noTiles.contains(id), noCells.contains(id));
    }
    if (node->NodeType != pntFolder) return true;
    for (const auto& child : node->Children)
        if (!ExportTilemapTree(child.get(), noTiles, noCells)) return false;
    return true;
}

// Returns true for a map that is deliberately passed over as well as for an exported one; false
// means an error that stops the whole step. Every check on size and tile index comes before the
// first output file is touched, so a refused map leaves its export paths alone.
bool TResourceBuilder::ExportTilemap(TProjectNode* node, bool skipTiles, bool skipCells) {
    Log("    - Processing tilemap: " + node->FileName, clItem);
    CheckCancel();
    Json doc;
    switch (readDocument(node, "      ERROR: Tilemap file not found: ",
                         "      WARNING: The map is empty (it was never saved in the Tilemap Editor). Skipping it.",
                         "      ERROR: Invalid JSON in tilemap file", JsonReader::TileMap, doc)) {
    case DocumentRead::Skipped: return true;
    case DocumentRead::Failed: return false;
    case DocumentRead::Read: break;
    }
    if (!JsonMembers::Bool(doc, "saveToData", true)) {
        Log("      - Skipping tilemap (saveToData is false): " + node->FileName, clPassedOver);
        return true;
    }
    // Read as 64-bit so an oversized number reaches the range check uncut. The product width *
    // height is evaluated last there, after both sides are known to be within MaxMapSide.
    const std::int64_t width = JsonMembers::Int64(doc, "mapWidth", 20), height = JsonMembers::Int64(doc, "mapHeight", 15);
    const std::int64_t tileW = JsonMembers::Int64(doc, "tileWidth", 16), tileH = JsonMembers::Int64(doc, "tileHeight", 16);
    // Checked before anything is made from them: a size the table's fields
    // cannot hold would be cut, and a huge one would not load.
    if (width < 1 || width > MaxMapSide || height < 1 || height > MaxMapSide || tileW < 1 || tileW > MaxTileSide ||
        tileH < 1 || tileH > MaxTileSide || width * height > MaxMapCells) {
        Log(QString("      ERROR: Tilemap size %1x%2 with tiles of %3x%4 pixels cannot be exported: a side takes 1 to "
                    "%5 cells, a tile 1 to %6 pixels, a map at most %7 cells.")
                .arg(width)
                .arg(height)
                .arg(tileW)
                .arg(tileH)
                .arg(MaxMapSide)
                .arg(MaxTileSide)
                .arg(MaxMapCells),
            clError);
        return false;
    }
    const QString mode = JsonMembers::String(doc, "mode", "tiles");
    // Each mode with cells has two accepted spellings. Any other text, including an unknown one,
    // keeps these defaults and exports tiles only.
    bool wantTiles = true, wantCells = false;
    if (mode == "tiles_collision" || mode == "tiles_cellvalues") wantCells = true;
    else if (mode == "collision" || mode == "cellvalues_only") wantTiles = false, wantCells = true;

    const std::size_t cells = std::size_t(width * height);
    QByteArray tilesTable, cellsTable;
    if (wantTiles) {
        // Starts all empty, so cells the document's array does not reach export as empty tiles
        // rather than as tile 0.
        std::vector<std::uint16_t> tiles(cells, 65535);
        copyValues<std::uint16_t>(JsonMembers::ArrayMember(doc, "tiles"), tiles, 0xFFFF, 65535);
        int largest = 0, tooLarge = 0;
        if (!CheckTileIndices(tiles, cells, largest, tooLarge)) {
            Log(QString("      ERROR: %1 tiles have index > 254 (max found: %2). Cannot export.").arg(tooLarge).arg(largest),
                clError);
            return false;
        }
        tilesTable.resize(qsizetype(cells));
        // The check above has ruled out 255 and higher, so byte 255 can only mean an empty cell.
        for (std::size_t i = 0; i < cells; ++i) tilesTable[qsizetype(i)] = char(tiles[i] == 65535 ? 255 : tiles[i]);
    }
    if (wantCells) {
        std::vector<std::uint8_t> values(cells, 0);
        const Json* source = JsonMembers::ArrayMember(doc, "cellValues");
        // The collision array is consulted only when the cellValues lookup gives null; the two are
        // never merged.
        copyValues<std::uint8_t>(source ? source : JsonMembers::ArrayMember(doc, "collision"), values, 0xFF, 0);
        cellsTable = QByteArray(reinterpret_cast<const char*>(values.data()), qsizetype(cells));
    }
    const QByteArray header = GmapHeader(std::int32_t(width), std::int32_t(height), std::int32_t(tileW), std::int32_t(tileH));

    // Points at the byte arrays above instead of copying them, so those must outlive the two loops
    // below.
    struct TTable {
        bool wanted, skipped;
        const char* suffix;
        const QByteArray* cells;
    };
    const TTable tables[] = {{wantTiles, skipTiles, "_tiles.gmap", &tilesTable},
                             {wantCells, skipCells, "_cells.gmap", &cellsTable}};
    // Tables no room loads go first, so an old copy never outlives the build.
    for (const TTable& t : tables) {
        // A table the mode does not want is left out of both loops, so nothing is deleted or
        // logged for it here.
        if (!t.wanted || !t.skipped) continue;
        const QString path = ExportFile(ReplaceExtension(node->FilePathRelative, t.suffix));
        const QFileInfo old(path);
        // exists() follows a link and is false for a dangling one, hence the second test. unlink
        // removes the link itself and leaves its target alone.
        if (old.exists() || old.isSymLink()) ::unlink(QFile::encodeName(path).constData());
        Log("      - Not exported, no room loads it: " + old.fileName(), clPassedOver);
    }
    for (const TTable& t : tables) {
        if (!t.wanted || t.skipped) continue;
        const QString path = ExportFile(ReplaceExtension(node->FilePathRelative, t.suffix));
        // The file is the header followed by one byte per cell, row size coming from the header: a
        // 20 by 15 map gives 12 + 300 = 312 bytes.
        WriteFileAtomically(path, header + *t.cells);
        Log(QString("      + Exported: %1 (%2 bytes)").arg(QFileInfo(path).fileName()).arg(header.size() + t.cells->size()),
            clResult);
    }
    return true;
}
