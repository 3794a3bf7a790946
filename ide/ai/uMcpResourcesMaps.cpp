// map_set_cells, create_map and map_set_settings: every change goes through
// the open Tilemap Editor, so it lands in the editor's undo history and the
// user sees it, and the editor saves the map.
#include "ai/uMcpFileChanges.h"
#include "ai/uMcpFileTools.h"
#include "ai/uMcpResources.h"

#include "assets/uAssetEditorWindows.h"
#include "scenes/editor/uSceneAssets.h"
#include "shell/uExplorerModel.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The limit counts requested cells, so one named twice counts twice. A map may be 256 x 256, which
// is 65536 cells, so filling one takes at least four calls; a rectangle 256 wide and 78 high
// (19968 cells) still fits in one.
constexpr int MaxCellsPerCall = 20000;
// Only the wording of the refusal in ReadMapWanted. The check itself uses the list each tool
// passes in, so a new setting has to be added here as well as there.
const char* const kMapArgumentList = "width, height, tile_width, tile_height, tileset and mode";
const QString kSavedWithYours = "The map had changes of the user that were not saved: they have been saved with yours.";

// Null when no Tilemap Editor is registered. The tools dereference the result without a test only
// after OpenMapInEditor has returned true, which already proves that the editor exists and holds
// the right map.
ITileMapEditorWindow* MapEditor() {
    return HasServiceProvider<ITileMapEditorWindow>() ? &Service<ITileMapEditorWindow>() : nullptr;
}

// A JSON number with no fractional part and a magnitude below a million.
bool SmallWhole(const McpJson& v, int& out) {
    // The value is read as a double so that 5.0 counts as 5 while 5.5 is refused. The clamp comes
    // before the cast because converting a double outside the range of int is undefined: 1e12
    // becomes 1000000, which the range checks of the callers then turn down. It also keeps sums
    // such as x + w far below the limit of int.
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d)) return false;
    // A whole number too large for any map is one: it is refused as not fitting.
    out = static_cast<int>(std::clamp(d, -1000000.0, 1000000.0));
    return true;
}

// The editor holds unsaved work the tools must not decide about.
QString EditorRefusal(TProjectNode* node) {
    // An empty result means the tools may go on. A missing editor is no refusal here;
    // OpenMapInEditor reports that case itself. Unsaved changes in the very map being asked for
    // are accepted too, and the tool's save then includes them. With a null node, as create_map
    // passes, no open map can match, so any unsaved work refuses.
    ITileMapEditorWindow* editor = MapEditor();
    if (!editor || !editor->IsModified()) return {};
    TProjectNode* current = editor->CurrentNode();
    if (!current)
        return "The Tilemap Editor has a new map with changes that are not saved: the user saves or closes it first. "
               "Nothing was changed.";
    if (current != node)
        return "The Tilemap Editor has " + McpRelativePath(current->FullPath) +
               " open with changes that are not saved, and it edits one map at a time: build saves them, or the user "
               "saves or closes that map.";
    return {};
}

// Returns null with the reason in message, or a node that is a tilemap inside the project. The
// shifted bit is a mask of node types, so a sprite or scene of the same name is not taken for the
// map.
TProjectNode* MapArgument(const McpJson& arguments, QString& message) {
    const QString text = ArgText(arguments, "map");
    if (text.isEmpty()) {
        message = "map is missing: give the name of the tilemap, such as \"Level1.map\" or \"Maps/Level1.map\".";
        return nullptr;
    }
    TProjectNode* node = FindResource(text, 1u << pntTilemap, "a tilemap", message);
    if (node && !McpNodeInsideProject(node)) {
        message = McpOutsideProjectText(McpNodePath(node));
        return nullptr;
    }
    return node;
}

// Null when there is no asset store or the map cannot be read. The tools use the pointer at once
// and ask again after ForgetMap rather than keeping it across a save.
const TSceneTilemapAsset* ReadMap(TProjectNode* node) {
    TSceneAssets* assets = McpCallAssets();
    return assets ? assets->Tilemap(node->ID) : nullptr;
}

// Must follow a save and come before the map is read again or described, so that the reply is
// built from what was just written and not from the copy loaded earlier.
void ForgetMap(TProjectNode* node) {
    if (TSceneAssets* assets = McpCallAssets()) assets->Forget(node->ID);
    ResourceFileChanged(node);
}

}  // namespace

void ShowTilemapEditor() { ShowIdeDock("FormTilemapEditor"); }

// On true, the editor exists and its current map is node, which is what the tools rely on before
// they edit. On false, message holds the reason and the tools return it without editing.
bool OpenMapInEditor(TProjectNode* node, QString& message) {
    message.clear();
    ShowTilemapEditor();
    ITileMapEditorWindow* editor = MapEditor();
    // A map that is already open is not opened again, so the unsaved changes the user has in it
    // stay in place. This test has to come before the refusal and before OpenMap.
    if (editor && editor->CurrentNode() == node) return true;
    if (QString m = EditorRefusal(node); !m.isEmpty()) {
        message = m;
        return false;
    }
    // Success is judged by which map the editor holds afterwards, not by the call itself. The same
    // test covers an editor that is not there.
    if (editor) editor->OpenMap(node);
    if (!editor || editor->CurrentNode() != node) {
        message = "The Tilemap Editor could not open " + McpRelativePath(node->FullPath) + ".";
        return false;
    }
    return true;
}

// Fills wanted only with what the call gives and checks all of it, so both tools can run it before
// they touch the project or the editor. The list in allowed starts and ends with a comma and each
// key is looked up with commas around it: "tile" is searched as ",tile," and does not match inside
// ",tile_width,".
bool ReadMapWanted(const McpJson& arguments, const QString& allowed, QString& message, TMapWanted& wanted) {
    wanted = TMapWanted();
    message.clear();
    if (arguments.is_object())
        for (auto it = arguments.begin(); it != arguments.end(); ++it)
            if (!allowed.contains("," + QString::fromStdString(it.key()) + ",", Qt::CaseSensitive)) {
                message = "\"" + QString::fromStdString(it.key()) + "\" is not a setting of a map. The settings are: " +
                          kMapArgumentList + ".";
                return false;
            }
    // Each row ties a key to its limits and to the field it fills. The lower limits are all above
    // zero, which is why the tools can read a field greater than zero as "given" and otherwise use
    // a default or the current value.
    struct TSize {
        const char* key;
        int lo, hi;
        std::int32_t* out;
    } sizes[] = {{"width", 1, 256, &wanted.Width},
                 {"height", 1, 256, &wanted.Height},
                 {"tile_width", 8, 128, &wanted.TileWidth},
                 {"tile_height", 8, 128, &wanted.TileHeight}};
    for (const TSize& s : sizes) {
        int value = 0;
        bool given = false;
        if (!OptionalWholeArg(arguments, s.key, s.lo, s.hi, value, given, message)) return false;
        if (given) *s.out = value;
    }
    if (const McpJson* mode = ArgPresent(arguments, "mode")) {
        wanted.ModeText = ArgText(arguments, "mode").toLower();
        static const char* const modes[] = {"tiles", "tiles_values", "values"};
        // The index in the list is the mode number used by the editor: 0 is tiles only, 1 is both
        // and 2 is values only. The order of the names must therefore not change. Starting from -1
        // makes an unknown name, or a mode that is not a string, end in the message below.
        wanted.Mode = -1;
        for (int i = 0; i < 3; ++i)
            if (mode->is_string() && wanted.ModeText == modes[i]) wanted.Mode = i;
        if (wanted.Mode < 0) {
            message = "mode must be \"tiles\" (only tiles), \"tiles_values\" (tiles and cell values) or \"values\" "
                      "(only cell values).";
            return false;
        }
        wanted.ModeGiven = true;
    }
    if (ArgPresent(arguments, "tileset")) {
        const QString text = ArgText(arguments, "tileset");
        if (text.isEmpty()) {
            message = "tileset must be an image of the project, such as \"Tiles.bmp\": the tileset of a map cannot be "
                      "taken away, only changed.";
            return false;
        }
        wanted.Tileset = FindResource(text, 1u << pntImage, "an image", message);
        if (!wanted.Tileset) return false;
        // The image is loaded only to prove that it can be, and is then dropped. Doing it here
        // turns down a broken file before a map has been created or changed.
        QImage image;
        QString why;
        if (!McpNodeInsideProject(wanted.Tileset)) {
            message = McpOutsideProjectText(McpNodePath(wanted.Tileset));
            return false;
        }
        if (!LoadImageFile(wanted.Tileset->FullPath, why, image)) {
            message = McpRelativePath(wanted.Tileset->FullPath) + " could not be loaded as an image: " + why;
            return false;
        }
    }
    // Only map_set_settings has this key in its allowed list, so create_map has already refused it
    // above as an unknown setting.
    if (const McpJson* discard = ArgPresent(arguments, "discard")) {
        if (!discard->is_boolean()) {
            message = "discard must be true or false.";
            return false;
        }
        wanted.Discard = discard->get<bool>();
    }
    return true;
}

// Reads one value for either layer; label, such as rects[2], tells the caller which entry was
// wrong. For tiles, null and -1 both mean an empty cell. For cell values there is no empty state,
// so null is refused and 0 to 255 is the whole range.
bool ReadCellValue(const McpJson& item, const QString& label, bool tiles, std::int64_t tileCount, int& value,
                   QString& message) {
    message.clear();
    value = -1;
    if (item.is_null()) {
        if (tiles) return true;
        message = label + ": a cell value goes from 0 to 255.";
        return false;
    }
    if (!SmallWhole(item, value)) {
        message = label + ": the value must be a whole number.";
        return false;
    }
    // With 64 tiles the accepted values are -1 to 63.
    if (tiles && (value < -1 || value > tileCount - 1)) {
        message = QString("%1: %2 is not a tile of the tileset of the map, which has tiles 0 to %3 (-1 empties the cell).")
                      .arg(label)
                      .arg(value)
                      .arg(tileCount - 1);
        return false;
    }
    if (!tiles && (value < 0 || value > 255)) {
        message = label + ": a cell value goes from 0 to 255.";
        return false;
    }
    return true;
}

// Writes one cell into the row by row grid: in a map 20 wide, x 3 and y 10 give index 203. The
// index is worked out first but used only after x and y pass the range test, since a negative or
// too large x could otherwise land in another row. A cell written again keeps the last value but
// still adds to Requested.
bool TPendingCells::Put(int x, int y, int value) {
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x);
    if (x < 0 || y < 0 || x >= Width || y >= Height || index >= Grid.size()) return false;
    Grid[index] = value;
    ++Requested;
    // The first and last rows touched, which the reply uses to show only that part of the map.
    LowRow = std::min(LowRow, y);
    HighRow = std::max(HighRow, y);
    return true;
}

// Rectangles are applied before single cells, whatever their order in the call, so cells can
// correct a rectangle: [0, 0, 3, 1, 5] with the cell [1, 0, 7] gives 5, 7, 5 and counts four
// requests. An error may leave pending half filled; the caller then drops it, and the editor has
// not been changed.
bool ReadCellsAndRects(const McpJson& arguments, bool tiles, std::int64_t tileCount, TPendingCells& pending,
                       QString& message) {
    message.clear();
    const int width = pending.Width, height = pending.Height;
    if (const McpJson* rects = ArgPresent(arguments, "rects")) {
        if (!rects->is_array()) {
            message = "rects must be a list like [[0, 10, 20, 2, 5]]: x, y, width, height and the value.";
            return false;
        }
        for (size_t i = 0; i < rects->size(); ++i) {
            const McpJson& r = (*rects)[i];
            const int index = static_cast<int>(i);
            if (!r.is_array() || r.size() != 5) {
                message = QString::asprintf("rects[%d] must be [x, y, width, height, value].", index);
                return false;
            }
            int x = 0, y = 0, w = 0, h = 0;
            if (!SmallWhole(r[0], x) || !SmallWhole(r[1], y) || !SmallWhole(r[2], w) || !SmallWhole(r[3], h)) {
                message = QString::asprintf("rects[%d]: x, y, width and height must be whole numbers.", index);
                return false;
            }
            // Width and height must be at least 1, and the far edges may touch the map's border
            // but not pass it: in a map 20 wide, x 18 with width 2 fits and width 3 does not.
            if (w < 1 || h < 1 || x < 0 || y < 0 || x + w > width || y + h > height) {
                message = QString::asprintf("rects[%d] does not fit in the map, which has columns 0 to %d and rows 0 "
                                            "to %d.",
                                            index, width - 1, height - 1);
                return false;
            }
            int value = 0;
            if (!ReadCellValue(r[4], QString::asprintf("rects[%d]", index), tiles, tileCount, value, message))
                return false;
            // Tested before the loops paint anything. After 19900 requests, a rectangle of 20 x 10
            // would make 20100 and is refused whole.
            if (static_cast<std::int64_t>(pending.Requested) + static_cast<std::int64_t>(w) * h > MaxCellsPerCall) {
                message = QString::asprintf("That is more than %d cells in one call: do it in several.", MaxCellsPerCall);
                return false;
            }
            for (int row = y; row < y + h; ++row)
                for (int col = x; col < x + w; ++col) pending.Put(col, row, value);
        }
    }
    if (const McpJson* cells = ArgPresent(arguments, "cells")) {
        if (!cells->is_array()) {
            message = "cells must be a list like [[3, 10, 5], [4, 10, 5]]: x, y and the value.";
            return false;
        }
        // The length of the list alone decides this, so an oversized list is refused before its
        // entries are read. Cells already asked for by rects count too.
        if (static_cast<std::int64_t>(pending.Requested) + static_cast<std::int64_t>(cells->size()) > MaxCellsPerCall) {
            message = QString::asprintf("That is more than %d cells in one call: do it in several.", MaxCellsPerCall);
            return false;
        }
        for (size_t i = 0; i < cells->size(); ++i) {
            const McpJson& c = (*cells)[i];
            const int index = static_cast<int>(i);
            if (!c.is_array() || c.size() != 3) {
                message = QString::asprintf("cells[%d] must be [x, y, value].", index);
                return false;
            }
            int x = 0, y = 0;
            if (!SmallWhole(c[0], x) || !SmallWhole(c[1], y)) {
                message = QString::asprintf("cells[%d]: x and y must be whole numbers.", index);
                return false;
            }
            if (x < 0 || y < 0 || x >= width || y >= height) {
                message = QString::asprintf("cells[%d] is outside the map, which has columns 0 to %d and rows 0 to %d.",
                                            index, width - 1, height - 1);
                return false;
            }
            int value = 0;
            if (!ReadCellValue(c[2], QString::asprintf("cells[%d]", index), tiles, tileCount, value, message))
                return false;
            pending.Put(x, y, value);
        }
    }
    return true;
}

// Collects the whole request in a grid first and hands it to the editor in one SetCells call, so a
// bad entry anywhere means that no cell of the call is changed.
McpJson ToolMapSetCells(const McpJson& arguments) {
    QString message;
    TProjectNode* node = MapArgument(arguments, message);
    if (!node) return McpErrorResult(message);
    const QString path = McpRelativePath(node->FullPath);
    QString layer = ArgText(arguments, "layer").toLower();
    if (layer.isEmpty()) layer = "tiles";
    if (layer != "tiles" && layer != "values")
        return McpErrorResult(
            "layer must be \"tiles\" (the tile each cell draws) or \"values\" (the cell values the game reads "
            "for collisions).");
    const bool tiles = layer == "tiles";
    if (!arguments.contains("cells") && !arguments.contains("rects"))
        return McpErrorResult("Give cells ([[x, y, value], ...]) or rects ([[x, y, width, height, value], ...]).");
    // The map is read here only to find out that it can be, before the editor is asked to open it.
    if (!ReadMap(node)) return McpErrorResult(path + " could not be read.");
    if (!OpenMapInEditor(node, message)) return McpErrorResult(message);
    ITileMapEditorWindow& editor = *MapEditor();
    // Size, mode and tile count come from the editor, not from the file, because the open map may
    // have unsaved changes and it is the one being edited.
    const TMapInfo info = editor.GetMapInfo();
    if (tiles && info.Mode == 2)
        return McpErrorResult(path +
                              " is a map of cell values only: it has no tiles. The user changes that in the Tilemap "
                              "Editor (Mode).");
    if (!tiles && info.Mode == 0)
        return McpErrorResult(path +
                              " is a map of tiles only: it has no cell values. The user changes that in the Tilemap "
                              "Editor (Mode).");
    // Without this, the range for tiles would be 0 to -1 and the message of ReadCellValue would
    // make no sense.
    if (tiles && info.TileCount <= 0)
        return McpErrorResult(path +
                              " has no tileset: give it one with map_set_settings (tileset) before drawing tiles.");
    TPendingCells pending;
    pending.Width = std::max(0, info.Width);
    pending.Height = std::max(0, info.Height);
    // -2 marks a cell the call does not mention. It cannot be -1, which is a real request to empty
    // a tile.
    pending.Grid.assign(static_cast<size_t>(pending.Width) * static_cast<size_t>(pending.Height), -2);
    if (!ReadCellsAndRects(arguments, tiles, info.TileCount, pending, message)) return McpErrorResult(message);
    if (pending.Requested == 0) return McpErrorResult("Nothing to change: cells and rects are empty.");
    // Positions are indexes into the grid, in rising order and each at most once, with the value
    // at the same place in the other list. Overlapping rectangles and cells have already been
    // settled by the grid.
    std::vector<std::int32_t> positions, values;
    for (size_t i = 0; i < pending.Grid.size(); ++i)
        if (pending.Grid[i] != -2) {
            positions.push_back(static_cast<std::int32_t>(i));
            values.push_back(pending.Grid[i]);
        }
    // Must be read before SetCells, whose own changes would otherwise be reported as the user's.
    const bool hadChanges = editor.IsModified();
    const int changed = editor.SetCells(tiles, positions, values);
    // This returns without saving, so unsaved changes the user already had stay unsaved.
    if (changed == 0)
        return McpTextResult("Nothing changed in " + path + ": those cells already had those values.", false);
    if (!editor.SaveIfModified())
        return McpErrorResult("KIVO IDE could not write " + node->FullPath +
                              ": the Tilemap Editor could not save the map.");
    ForgetMap(node);
    TMcpLines lines;
    // The last call passes path and layer together, so Qt replaces both in one pass; a path that
    // itself contains "%3" is not filled in by mistake.
    lines << QString("Changed %1 cells of %2 (%3) in the Tilemap Editor, and saved the map. The user can undo it there "
                     "with its Undo button.")
                 .arg(changed)
                 .arg(path, layer);
    if (hadChanges) lines << kSavedWithYours;
    if (const TSceneTilemapAsset* map = ReadMap(node)) {
        const long long cells = static_cast<long long>(map->MapWidth) * map->MapHeight;
        // Only smaller maps have their rows shown: 100 x 60 is exactly 6000 cells and passes, 256
        // x 256 does not. The test on HighRow keeps the rows within the map as it was read back.
        if (cells <= 6000 && pending.HighRow < map->MapHeight) {
            // Both ends count, so rows 5 to 44 are 40 rows and are printed, while 5 to 45 gets the
            // one line summary.
            if (pending.HighRow - pending.LowRow + 1 <= 40)
                TilemapRows(tiles ? QString::asprintf("The rows that changed are now (row number and its %d cells, "
                                                      "\".\" is an empty cell):",
                                                      map->MapWidth)
                                  : QString::asprintf("The rows that changed are now (row number and its %d cell "
                                                      "values):",
                                                      map->MapWidth),
                            map->MapWidth, map->MapHeight, tiles, *map, lines, pending.LowRow, pending.HighRow);
            else
                lines << QString::asprintf("Rows %d to %d changed: get_resource shows the map.", pending.LowRow,
                                           pending.HighRow);
        }
    }
    return TextWithPicture(lines, std::nullopt);
}

// Checks everything it can before AddMapByName, the step that makes the file. From then on, a
// failure to open the map has to say that it was created.
McpJson ToolCreateMap(const McpJson& arguments) {
    if (!arguments.is_object()) return McpErrorResult("name is missing.");
    QString name = ArgText(arguments, "name");
    // The extension is optional in the call: "Level2" and "Level2.MAP" both become "Level2", and
    // ".map" is added back below when the file is made.
    if (name.endsWith(".map", Qt::CaseInsensitive)) name.chop(4);
    if (!IsNewSceneName(name))
        return McpErrorResult(
            "\"" + name +
            "\" is not a valid name for a new map. Use letters, digits and _ only, starting with a letter and "
            "with no folders: for example \"Level2\".");
    TMapWanted wanted;
    QString message;
    if (!ReadMapWanted(arguments, ",name,width,height,tile_width,tile_height,tileset,mode,", message, wanted))
        return McpErrorResult(message);
    if (QString m = ProjectWindowRefusal(); !m.isEmpty()) return McpErrorResult(m);
    ShowTilemapEditor();
    // Before the file is made, so a refusal leaves no empty map behind.
    if (QString m = EditorRefusal(nullptr); !m.isEmpty()) return McpErrorResult(m);
    QString error;
    TProjectNode* node = McpExplorer()->AddMapByName(name + ".map", error);
    if (!node)
        return McpErrorResult(error +
                              " create_map never overwrites: change that one with map_set_settings and map_set_cells, "
                              "or choose another name.");
    const QString path = McpRelativePath(node->FullPath);
    if (!OpenMapInEditor(node, message))
        return McpErrorResult("Created " + path + " and added it to the project, but: " + message);
    ITileMapEditorWindow& editor = *MapEditor();
    // Settings not given fall back to 20 x 15 cells of 16 x 16 pixels, which makes 320 x 240
    // pixels, and to tiles only.
    const int mode = wanted.ModeGiven ? wanted.Mode : 0;
    editor.SetupMap(wanted.Width > 0 ? wanted.Width : 20, wanted.Height > 0 ? wanted.Height : 15,
                    wanted.TileWidth > 0 ? wanted.TileWidth : 16, wanted.TileHeight > 0 ? wanted.TileHeight : 16, mode);
    if (wanted.Tileset) editor.SelectTileset(wanted.Tileset->ID);
    editor.SaveIfModified();
    ForgetMap(node);
    TMcpLines lines;
    lines << "Created " + path + ", added it to the project and saved it. It is open in the Tilemap Editor, empty:"
          << "";
    DescribeTilemap(node, false, lines);
    lines << "";
    // A map of cell values only draws no tiles, so it gets no advice about a tileset.
    if (!wanted.Tileset && mode != 2)
        lines << "It has no tileset yet: give it one with map_set_settings before drawing tiles.";
    lines << "map_set_cells draws in it, and scene_set_layer gives it to a tile layer of a scene.";
    return TextWithPicture(lines, std::nullopt);
}

// Works in three steps: merge the wanted settings with the current ones, refuse if nothing differs
// or painted content would be lost, and only then edit and save.
McpJson ToolMapSetSettings(const McpJson& arguments) {
    QString message;
    TProjectNode* node = MapArgument(arguments, message);
    if (!node) return McpErrorResult(message);
    const QString path = McpRelativePath(node->FullPath);
    TMapWanted wanted;
    if (!ReadMapWanted(arguments, ",map,width,height,tile_width,tile_height,tileset,mode,discard,", message, wanted))
        return McpErrorResult(message);
    if (!ReadMap(node)) return McpErrorResult(path + " could not be read.");
    if (!OpenMapInEditor(node, message)) return McpErrorResult(message);
    ITileMapEditorWindow& editor = *MapEditor();
    const TMapInfo info = editor.GetMapInfo();
    const TTileSettings tile = editor.GetTileSettings();
    // A setting that was not given keeps the editor's current value, so the calls below can pass
    // every setting without changing the others.
    const int width = wanted.Width > 0 ? wanted.Width : info.Width;
    const int height = wanted.Height > 0 ? wanted.Height : info.Height;
    const int tileWidth = wanted.TileWidth > 0 ? wanted.TileWidth : tile.TileWidth;
    const int tileHeight = wanted.TileHeight > 0 ? wanted.TileHeight : tile.TileHeight;
    const int mode = wanted.ModeGiven ? wanted.Mode : info.Mode;
    const bool sizeChanges = width != info.Width || height != info.Height;
    // The tileset is compared by its ID; one that is not given, or is already in use, is no change
    // and is not selected again.
    const bool tilesetChanges = wanted.Tileset && wanted.Tileset->ID != tile.TilesetID;
    const bool modeChanges = mode != info.Mode;
    if (!sizeChanges && !tilesetChanges && !modeChanges && tileWidth == tile.TileWidth && tileHeight == tile.TileHeight)
        return McpErrorResult(
            "Nothing to change in " + path +
            ": give width, height, tile_width, tile_height, tileset or mode with a value it does not have "
            "already.");
    // Losses are gathered before the first edit, so a refusal really leaves the map as it was.
    // Going from 40 x 30 to 20 x 15 counts only if something is painted outside the new size, and
    // a new mode only if the layer it drops has content: false asks about cell values, true about
    // tiles.
    QStringList losses;
    if (sizeChanges && editor.HasContentOutside(width, height))
        losses << QString::asprintf("making it %d x %d deletes what is painted outside", width, height);
    if (modeChanges && mode == 0 && editor.LayerHasContent(false)) losses << "the mode \"tiles\" deletes its cell values";
    if (modeChanges && mode == 2 && editor.LayerHasContent(true)) losses << "the mode \"values\" deletes its tiles";
    const QString loss = losses.join(", and ");
    if (!loss.isEmpty() && !wanted.Discard)
        return McpErrorResult(path + ": " + loss + ". Give \"discard\": true to do it anyway. Nothing was changed.");
    // Read before the edits below, which would themselves mark the map as modified.
    const bool hadChanges = editor.IsModified();
    editor.ResizeMapTo(width, height);
    editor.SetTileSize(tileWidth, tileHeight);
    // Stopping here skips the save, so this call writes nothing to the map's file, though the new
    // map size and tile size are already set in the editor.
    if (tilesetChanges && !editor.SelectTileset(wanted.Tileset->ID))
        return McpErrorResult("The Tilemap Editor could not load " + McpRelativePath(wanted.Tileset->FullPath) +
                              " as the tileset. The map is not saved.");
    editor.SetMapMode(mode);
    // Counted once the new size, tileset and mode are in place, because a smaller tileset can
    // leave cells with tile numbers it no longer has. A map of values only has no tiles to count.
    const std::int64_t missing = mode != 2 ? editor.CountTilesFrom() : 0;
    // Taken again because info still describes the map before the edits; the message at the end
    // needs the tile count of the new tileset and tile size.
    const TMapInfo after = editor.GetMapInfo();
    if (!editor.SaveIfModified())
        return McpErrorResult("KIVO IDE could not write " + node->FullPath +
                              ": the Tilemap Editor could not save the map.");
    ForgetMap(node);
    TMcpLines lines;
    lines << "Changed the settings of " + path + " in the Tilemap Editor, and saved the map. It is now:";
    if (hadChanges) lines << kSavedWithYours;
    lines << "";
    DescribeTilemap(node, false, lines);
    // Here loss can only be filled if discard was true, since the refusal above has already dealt
    // with the other case.
    if (!loss.isEmpty())
        lines << "" << "What was painted there is gone; the Undo button of the Tilemap Editor brings the cells back.";
    // These cells do not stop the save; they are only reported. With 64 tiles the message gives
    // the range 0 to 63.
    if (missing > 0)
        lines << "" << QString("Cells with a tile number the tileset does not have: %1 (with these tiles it has %2, 0 to "
                               "%3). They are not drawn: change them with map_set_cells.")
                           .arg(missing)
                           .arg(after.TileCount)
                           .arg(after.TileCount - 1);
    return TextWithPicture(lines, std::nullopt);
}
