/*
 * Turns images, sprites, tile maps, songs and the game settings into the text lines that describe
 * them, and makes a picture for the first three on request. A description appends to the caller's
 * lines in reading order and hands the picture back separately, adding its caption only when a
 * picture was made. Pixels and maps come from the asset cache of the tool call, while sprite
 * settings and songs are read from their JSON through small typed readers that fall back to a
 * default. Finished map pictures outlive the call in a short static list, and
 * McpLargestPictureSide is raised as pictures are made.
 */
#include "ai/uMcpResources.h"

#include "music/MusicTables.h"
#include "music/MusicText.h"
#include "scenes/editor/uSceneAssets.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace MusicText;

namespace {

// Values from files printed with %d: clamped, never wrapped.
double Num(const McpJson* object, const char* key, double def = 0) {
    // A null object, a missing key and a value of another type all give the default, so a damaged
    // file still gets a description and get<double> cannot throw here. Callers narrow the result
    // with Clamp32 before printing it.
    if (!object || !object->is_object()) return def;
    auto it = object->find(key);
    return it != object->end() && it->is_number() ? it->get<double>() : def;
}

bool Bool(const McpJson* object, const char* key, bool def) {
    if (!object || !object->is_object()) return def;
    auto it = object->find(key);
    return it != object->end() && it->is_boolean() ? it->get<bool>() : def;
}

// Text from the file passes through OneLine because it is put inside a single entry of the line
// list. The default is returned as it is.
QString Str(const McpJson* object, const char* key, const QString& def = {}) {
    if (!object || !object->is_object()) return def;
    auto it = object->find(key);
    return it != object->end() && it->is_string() ? OneLine(QString::fromStdString(it->get<std::string>())) : def;
}

// A large map's picture costs a reduction and a compression of megabytes
// each time, and an assistant reads the same map again and again. Each call
// reads the map afresh, so the finished picture is kept by what it was drawn
// from: the map's file and its tileset's file as they stood, and the size.
struct TMapPicture {
    QString Key;
    McpJson Item;
};
// When this many pictures are held, KeepMapPicture drops one before it adds the next, which bounds
// the memory they take.
constexpr size_t MapPicturesKept = 4;
// The list is built on first use and lives until the program ends. It has no lock and relies on
// the tool calls staying on the main thread.
std::vector<TMapPicture>& MapPictures() {
    static std::vector<TMapPicture> pictures;
    return pictures;
}

// An empty key means that the picture must not be reused: the map has no file stamp, its tileset
// node is not found, or the tileset's file gives no stamp. Without both stamps a later change of a
// file could not be noticed, and an old picture would be served.
QString MapPictureKey(const TProjectNode* node, const TSceneTilemapAsset& map, int w, int h) {
    if (map.FileAge.isEmpty()) return {};
    const TProjectNode* tileset = ProjectManager ? ProjectManager->FindNodeById(map.TilesetNodeId) : nullptr;
    const QString tilesetStamp = tileset ? uProjectManager::GetFileStamp(tileset->FullPath) : QString();
    if (tilesetStamp.isEmpty()) return {};
    return QString("%1\n%2\n%3\n%4\n%5x%6")
        .arg(node->FullPath, map.FileAge, tileset->FullPath, tilesetStamp)
        .arg(w)
        .arg(h);
}

// Returns a copy of the item, so the caller's result stays valid when the kept one is dropped
// later.
std::optional<McpJson> FinishedMapPicture(const QString& key) {
    if (key.isEmpty()) return std::nullopt;
    for (const TMapPicture& p : MapPictures())
        if (p.Key == key) return p.Item;
    return std::nullopt;
}

// The list is in order of arrival and a lookup does not move an entry, so the front one is the
// oldest made, not the least used. The caller comes here only after a lookup has missed, so a key
// is not stored twice.
void KeepMapPicture(const QString& key, const McpJson& item) {
    if (key.isEmpty()) return;
    std::vector<TMapPicture>& pictures = MapPictures();
    if (pictures.size() >= MapPicturesKept) pictures.erase(pictures.begin());
    pictures.push_back({key, item});
}

// A 1 x 1 image counts as unreadable, while 2 x 1 passes. The null tests come first because the
// sizes are read through the pointer.
bool Readable(const QImage* image) { return image && !image->isNull() && (image->width() > 1 || image->height() > 1); }

}  // namespace

std::optional<McpJson> DescribeImage(TProjectNode* node, bool picture, TMcpLines& lines) {
    lines << "Image " + McpRelativePath(node->FullPath);
    TSceneAssets* assets = McpCallAssets();
    // The folder test stands before the cache call, so the cache is never asked for a node whose
    // file lies outside the project. Outside a tool call assets is null and the image is reported
    // as unreadable.
    const QImage* image = assets && McpNodeInsideProject(node) ? assets->Image(node->ID) : nullptr;
    if (!Readable(image)) {
        lines << "It could not be read.";
        return std::nullopt;
    }
    lines << QString::asprintf("Size: %d x %d pixels.", image->width(), image->height())
          << "Pure black (#000000) is transparent when the game draws it.";
    if (!picture) return std::nullopt;
    QString note;
    auto item = PictureItem(*image, note);
    if (item) lines << PictureCaption("the image", note);
    return item;
}

// Works from two sources: the JSON gives the text, and the cache's sprite gives the size in the
// game and the frames to paint. When the cache has no sprite the text is still written, without
// the game's frame size and without a picture.
std::optional<McpJson> DescribeSprite(TProjectNode* node, bool picture, TMcpLines& lines) {
    lines << "Sprite " + McpRelativePath(node->FullPath);
    auto json = LoadJsonObject(node);
    if (!json) {
        lines << "It could not be read.";
        return std::nullopt;
    }
    // These pointers lead into json, so it has to stay alive and unchanged until the last setting
    // is read.
    const McpJson* top = &*json;
    const McpJson* anim = JsonObjectMember(top, "animation");
    // The animation settings may sit in their own object or directly at the top level; in the
    // second case the same keys are read from there.
    if (!anim) anim = top;
    QString image = "Image: " + ResourceName(Clamp32(Num(top, "imageNodeID", -1)));
    if (Num(top, "sourceWidth") > 0)
        image += QString::asprintf(" (%d x %d pixels)", Clamp32(Num(top, "sourceWidth")),
                                   Clamp32(Num(top, "sourceHeight")));
    lines << image;
    const McpJson* regions = JsonArrayMember(top, "regions");
    const int count = regions ? static_cast<int>(regions->size()) : 0;
    lines << QString::asprintf("Frames: %d (rectangles of the image, in order)", count);
    // The listing stops at 64 frames but the heading gives the full count: 70 regions list 0 to 63
    // and then "... and 6 more". An entry that is not an object is skipped without shifting the
    // numbers of the others.
    for (int i = 0; i < std::min(count, 64); ++i) {
        const McpJson& r = (*regions)[static_cast<size_t>(i)];
        if (!r.is_object()) continue;
        lines << QString::asprintf("  %d: x %d, y %d, %d x %d", i, Clamp32(Num(&r, "x")), Clamp32(Num(&r, "y")),
                                   Clamp32(Num(&r, "width")), Clamp32(Num(&r, "height")));
    }
    if (count > 64) lines << QString::asprintf("  ... and %d more", count - 64);
    TSceneAssets* assets = McpCallAssets();
    const TSceneSpriteAsset* sprite = assets ? assets->Sprite(node->ID) : nullptr;
    if (sprite && sprite->FrameWidth > 0)
        lines << QString::asprintf("In the game every frame is %d x %d pixels (the box of the biggest frame).",
                                   sprite->FrameWidth, sprite->FrameHeight);
    QString animation = QString::asprintf("Animation: %d frames per second", Clamp32(Num(anim, "fps")));
    animation += Bool(anim, "loop", true) ? ", loops" : ", plays once";
    if (Bool(anim, "yoyo", false)) animation += ", back and forth";
    lines << animation;
    if (Bool(anim, "isTransparent", false))
        lines << QString::asprintf("Transparent color: #%06X",
                                   static_cast<unsigned>(static_cast<long long>(Num(anim, "backgroundColor")) &
                                                         0xFFFFFF));
    else
        lines << "No transparent color.";
    if (Bool(anim, "hasPivot", false))
        lines << QString::asprintf(
            "Pivot: %d, %d inside the frame. It is the point that the x and y of the sprite refer to.",
            Clamp32(Num(anim, "pivotX")), Clamp32(Num(anim, "pivotY")));
    else
        lines << "Pivot: the center of the frame. It is the point that the x and y of the sprite refer to.";
    // A missing type reads as 0 and, like any value other than 1 and 2, is described as the whole
    // frame.
    const int collider = Clamp32(Num(anim, "colliderType"));
    if (collider == 1)
        lines << QString::asprintf("Collider: a rectangle at %d, %d of %d x %d, inside the frame.",
                                   Clamp32(Num(anim, "colliderX")), Clamp32(Num(anim, "colliderY")),
                                   Clamp32(Num(anim, "colliderW")), Clamp32(Num(anim, "colliderH")));
    else if (collider == 2)
        lines << QString::asprintf("Collider: a circle with center %d, %d and radius %d, inside the frame.",
                                   Clamp32(Num(anim, "colliderX")), Clamp32(Num(anim, "colliderY")),
                                   Clamp32(Num(anim, "colliderR")));
    else
        lines << "Collider: the whole frame.";
    const QString actor = Str(top, "actor"), pose = Str(top, "pose");
    if (!actor.isEmpty()) lines << "Actor: " + actor + (pose.isEmpty() ? QString() : ", pose: " + pose);
    // The test for no frames also protects the sheet's arithmetic: with n at 0, cols would be 0
    // and the row count would divide by it.
    if (!picture || !sprite || sprite->Frames.empty()) return std::nullopt;

    const int n = std::min<int>(static_cast<int>(sprite->Frames.size()), 64);
    // The cell starts at the game's frame size and grows to the widest and tallest frame painted,
    // so no frame runs into its neighbour. The minimum of 1 keeps the sheet from having no area.
    int cellW = std::max(1, sprite->FrameWidth), cellH = std::max(1, sprite->FrameHeight);
    for (int i = 0; i < n; ++i) {
        cellW = std::max(cellW, sprite->Frames[size_t(i)].width());
        cellH = std::max(cellH, sprite->Frames[size_t(i)].height());
    }
    // At most 8 frames stand in a row and the rows are rounded up, with one pixel between cells.
    // Ten frames of 16 x 16 give 8 columns and (10 + 7) / 8 = 2 rows, so a sheet of 8 * 16 + 7 =
    // 135 by 2 * 16 + 1 = 33 pixels.
    const int cols = std::min(n, 8), rows = (n + cols - 1) / cols;
    const int sheetW = cols * cellW + cols - 1, sheetH = rows * cellH + rows - 1;
    // A sheet too big to show is painted at its final size straight away.
    int finalW = sheetW, finalH = sheetH;
    QString note;
    PictureSize(sheetW, sheetH, finalW, finalH, note);
    // Only a sheet with a side above 1568 is painted reduced. A smaller one is painted pixel for
    // pixel, and its scaling is left to PictureItem.
    const double s = std::max(sheetW, sheetH) > 1568 ? double(finalW) / sheetW : 1.0;
    // A long, thin sheet could round to a side of 0 when reduced, and QImage would then be null;
    // the minimum of 1 prevents that.
    QImage sheet(std::max(1, int(std::lround(sheetW * s))), std::max(1, int(std::lround(sheetH * s))),
                 QImage::Format_ARGB32);
    // QImage is null when its memory cannot be had. The text lines already written stand without a
    // picture.
    if (sheet.isNull()) return std::nullopt;
    McpLargestPictureSide = std::max({McpLargestPictureSide, sheet.width(), sheet.height()});
    // This dark fill stays visible only in the gaps between the cells, where it forms the
    // separating lines that the caption mentions.
    sheet.fill(QColor(32, 32, 32, 255));
    {
        // The painter lives in its own block, so painting has ended before PictureItem reads the
        // sheet.
        QPainter painter(&sheet);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Smoothing is for the reduced sheet; at full size the frames keep their exact pixels.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, s < 1);
        for (int i = 0; i < n; ++i) {
            // The step is one more than the cell, for the separating line. With 8 columns of 16 x
            // 16 cells, frame 9 is in column 1 of row 1 and starts at 17, 17, before scaling.
            const int x = (i % cols) * (cellW + 1), y = (i / cols) * (cellH + 1);
            const QRectF cell(x * s, y * s, cellW * s, cellH * s);
            painter.fillRect(cell, QColor(96, 96, 96, 255));
            const QImage& frame = sprite->Frames[size_t(i)];
            // Each frame sits at the top left of its cell, so a smaller one leaves the grey cell
            // showing on its right and below it.
            painter.drawImage(QRectF(x * s, y * s, frame.width() * s, frame.height() * s), frame);
        }
    }
    QString itemNote;
    auto item = PictureItem(sheet, itemNote);
    // A reduced sheet was scaled before PictureItem saw it, so the note taken from the full sheet
    // size is the one that tells the whole reduction.
    if (s < 1) itemNote = note;
    if (item)
        lines << PictureCaption(
            QString::asprintf("the %d frames in order, left to right and top to bottom, separated by dark lines", n),
            itemNote);
    return item;
}

void TilemapRows(const QString& heading, int width, int height, bool tiles, const TSceneTilemapAsset& map,
                 TMcpLines& lines, int firstRow, int lastRow) {
    // A negative lastRow stands for the map's last row. The range is not clipped otherwise; a
    // position with no stored value simply prints as ".".
    if (lastRow < 0) lastRow = height - 1;
    const size_t stored = tiles ? map.Tiles.size() : map.CellValues.size();
    // False means an empty cell: the index is outside the stored values, which may be fewer than
    // the grid needs, or a tile holds 0xFFFF. In the cell values 0xFFFF has no such meaning and is
    // printed as a number.
    auto value = [&](long long index, int& v) {
        if (index < 0 || static_cast<size_t>(index) >= stored) return false;
        v = tiles ? map.Tiles[size_t(index)] : map.CellValues[size_t(index)];
        return !(tiles && v == 0xFFFF);
    };
    // The column width comes from the largest value of the whole map, not of the rows asked for,
    // so two parts of a map listed separately line up the same way. A largest value of 128 gives 3
    // places, and 5 is printed as "  5".
    int largest = 0;
    for (long long i = 0; i < static_cast<long long>(width) * height; ++i) {
        int v = 0;
        if (value(i, v)) largest = std::max(largest, v);
    }
    const int column = static_cast<int>(QString::number(largest).size());
    lines << heading;
    for (int r = firstRow; r <= lastRow; ++r) {
        QString line = QString::asprintf("%3d: ", r);
        for (int c = 0; c < width; ++c) {
            int v = 0;
            // The index is computed in 64 bits, since row times width could pass int's range on a
            // large map.
            const QString cell = value(static_cast<long long>(r) * width + c, v) ? QString::number(v) : ".";
            if (c) line += ' ';
            line += cell.rightJustified(column, ' ');
        }
        lines << line;
    }
}

std::optional<McpJson> DescribeTilemap(TProjectNode* node, bool picture, TMcpLines& lines) {
    lines << "Tilemap " + McpRelativePath(node->FullPath);
    TSceneAssets* assets = McpCallAssets();
    const TSceneTilemapAsset* map = assets && McpNodeInsideProject(node) ? assets->Tilemap(node->ID) : nullptr;
    // A map too large to read is kept as one of no cells: it was not read either.
    if (!map || map->MapWidth <= 0 || map->MapHeight <= 0) {
        lines << "It could not be read.";
        return std::nullopt;
    }
    lines << QString::asprintf("Size: %d x %d cells of %d x %d pixels (%d x %d pixels).", map->MapWidth,
                               map->MapHeight, map->TileWidth, map->TileHeight, map->PixelWidth(), map->PixelHeight());
    // A negative id means that no tileset is set; any other id is named by ResourceName.
    if (map->TilesetNodeId >= 0)
        lines << "Tileset: " + ResourceName(map->TilesetNodeId) +
                     ". A tile number counts the tiles of that image from 0, left to right and top to bottom.";
    else
        lines << "Tileset: none.";
    // The case with both layers has to be tested first, or such a map would be reported as values
    // only. The last branch also takes a map with neither.
    if (map->HasTiles && map->HasCells)
        lines << "Mode: tiles and cell values (\"tiles_values\").";
    else if (map->HasCells)
        lines << "Mode: cell values only (\"values\").";
    else
        lines << "Mode: tiles only (\"tiles\").";
    const long long cells = static_cast<long long>(map->MapWidth) * map->MapHeight;
    // The limit counts cells, not rows: 100 x 60 is exactly 6000 and is still listed, 100 x 61 is
    // not. It applies once to the map, so one with both layers may print up to 12000 entries.
    if (cells <= 6000) {
        if (map->HasTiles)
            TilemapRows(QString::asprintf("Tiles: each line is its row number and the %d cells of that row, columns 0 "
                                          "to %d from left to right (\".\" is an empty cell):",
                                          map->MapWidth, map->MapWidth - 1),
                        map->MapWidth, map->MapHeight, true, *map, lines, 0, -1);
        if (map->HasCells)
            TilemapRows(QString::asprintf("Cell values (what the game reads for collisions): each line is its row "
                                          "number and the %d cells of that row:",
                                          map->MapWidth),
                        map->MapWidth, map->MapHeight, false, *map, lines, 0, -1);
    } else {
        lines << QString::asprintf("It has %lld cells, too many to list here: look at the picture.", cells);
    }
    if (!picture || map->Bitmap.isNull()) return std::nullopt;
    // The cache renders a large map smaller: size and note follow the map's own pixels.
    int w = 0, h = 0;
    QString note;
    // This comes before the lookup because the size is part of the key, and because the caption
    // needs the note for a kept picture too.
    PictureSize(map->PixelWidth(), map->PixelHeight(), w, h, note);
    const QString key = MapPictureKey(node, *map, w, h);
    std::optional<McpJson> item = FinishedMapPicture(key);
    if (!item) {
        QString ignored;
        if (map->Bitmap.width() == map->PixelWidth() && map->Bitmap.height() == map->PixelHeight()) {
            item = PictureItem(map->Bitmap, ignored);  // sized once, there
        } else {
            // The cached bitmap differs in size from the map, so it is brought straight to the
            // final size. Enlarging takes the fast transformation, which keeps pixel edges hard,
            // and reducing takes the smooth one: a bitmap 1000 wide goes fast to 1500 and smoothly
            // to 800.
            const QImage fitted = map->Bitmap.scaled(w, h, Qt::IgnoreAspectRatio,
                                                     w > map->Bitmap.width() ? Qt::FastTransformation
                                                                             : Qt::SmoothTransformation);
            if (!fitted.isNull()) item = PictureItem(fitted, ignored);
        }
        // Only a finished picture is kept, so a failure is tried afresh on the next call.
        if (item) KeepMapPicture(key, *item);
    }
    McpLargestPictureSide = std::max({McpLargestPictureSide, w, h});
    if (item) lines << PictureCaption("the map drawn with its tileset", note);
    return item;
}

// ---------------------------------------------------------------------------
// Music.

QString MusicCellText(const McpJson* cell, bool noise) {
    // Builds the cell in a fixed order: note, "/" and instrument, ":" and ticks, "@" and volume,
    // leaving out the parts that are missing. A noise cell with period 12, inst 3 and volume 200
    // becomes "N12/3@200". Anything that yields no text becomes "-", which MusicRowText relies on
    // to find empty cells.
    if (!cell || !cell->is_object()) return "-";
    QString s;
    auto member = [&](const char* key) -> const McpJson* {
        auto it = cell->find(key);
        return it == cell->end() ? nullptr : &*it;
    };
    // A true "off" wins over a note in the same cell; an "off" that is false or not a boolean is
    // ignored.
    const McpJson* off = member("off");
    if (off && off->is_boolean() && off->get<bool>()) {
        s = "off";
    } else {
        // The noise channel prefers "period" and falls back to "note"; the tone channels look at
        // "note" alone.
        const McpJson* v = noise && member("period") ? member("period") : member("note");
        if (v && v->is_number()) {
            const int n = Clamp32(v->get<double>());
            // Note numbers up to 11 are written as plain numbers, and from 12 on as names.
            s = noise ? "N" + QString::number(n) : (n > 11 ? NoteName(n) : QString::number(n));
        } else if (v && v->is_string()) {
            const QString t = TrimText(QString::fromStdString(v->get<std::string>()));
            int n = 0;
            if (t.compare("OFF", Qt::CaseInsensitive) == 0) s = "off";
            else if (t.isEmpty() || t == "---") s.clear();
            else if (noise) s = t.toUpper();
            else if (ParseNote(t, n)) s = n > 11 ? NoteName(n) : QString::number(n);
            else s = t.toUpper();
        }
    }
    if (const McpJson* inst = member("inst"); inst && (inst->is_number() || inst->is_string())) {
        std::int32_t i = 0;
        // A number with a fraction, or a text that is not a whole number, gives instrument 0. The
        // part is added even when there is no note, so a cell with only inst 3 reads "/3".
        if (inst->is_number_integer()) i = Clamp32(inst->get<double>());
        else if (inst->is_string() && !TryParseInt(TrimText(QString::fromStdString(inst->get<std::string>())), i)) i = 0;
        s += "/" + QString::number(i);
    }
    if (const McpJson* dur = member("dur"); dur && dur->is_number()) {
        // The file stores a duration code here, and the table turns it into ticks. A code that
        // gives no positive count adds nothing.
        const int ticks = MusicTables::DurationTicks(Clamp32(dur->get<double>()));
        if (ticks > 0) s += ":" + QString::number(ticks);
    }
    if (const McpJson* volume = member("volume"); volume && volume->is_number())
        s += "@" + QString::number(Clamp32(volume->get<double>()));
    s = OneLine(s);
    return s.isEmpty() ? "-" : s;
}

QString MusicRowText(const McpJson& row) {
    static const char* keys[] = {"ch0", "ch1", "ch2", "ch3", "noise"};
    QStringList cells;
    // Starting at 0 keeps the first cell in the text, so a row with no notes still prints "-".
    int last = 0;
    for (int i = 0; i < 5; ++i) {
        auto it = row.is_object() ? row.find(keys[i]) : row.end();
        cells << MusicCellText(row.is_object() && it != row.end() ? &*it : nullptr, i == 4);
        if (cells.back() != "-") last = i;
    }
    QString text;
    // Cells before the last are padded to 7 characters plus a space, which lines up the channels
    // of successive rows. With "C4/0" in ch0 and "off" in ch2, ch1 is shown as "-", and ch3 and
    // noise are left out.
    for (int i = 0; i <= last; ++i) text += i < last ? cells[i].leftJustified(7, ' ') + " " : cells[i];
    QStringList commands;
    // The single command comes first, then the timed ones in the file's order; entries of "cmds"
    // that are not objects are passed over.
    if (const McpJson* cmd = JsonObjectMember(&row, "cmd")) commands << OneLine(CommandToText(cmd));
    if (const McpJson* cmds = JsonArrayMember(&row, "cmds"))
        for (const McpJson& c : *cmds)
            if (c.is_object())
                if (QString t = OneLine(TimedCommandToText(&c)); !t.isEmpty()) commands << t;
    // A command may turn into empty text; removing it avoids a stray "; " or a "|" with nothing
    // after it.
    commands.removeAll(QString());
    if (!commands.isEmpty()) text += " | " + commands.join("; ");
    return text;
}

void DescribeMusic(TProjectNode* node, TMcpLines& lines, int firstRow, bool listRows) {
    lines << "Music " + McpRelativePath(node->FullPath);
    auto json = LoadJsonObject(node);
    if (!json) {
        lines << "It could not be read.";
        return;
    }
    const McpJson* top = &*json;
    const double tickMs = Num(top, "tickMs"), rowTicks = Num(top, "rowTicks");
    QString format = "Format: " + Str(top, "format", "music");
    format += QString::asprintf("; a tick lasts %d ms; a row lasts %d ticks (%d ms)", Clamp32(tickMs),
                                Clamp32(rowTicks), Clamp32(tickMs * rowTicks));
    if (top->contains("volume")) format += QString::asprintf("; volume %d of 255", Clamp32(Num(top, "volume")));
    format += Bool(top, "loop", false) ? QString::asprintf("; loops from row %d", Clamp32(Num(top, "loopStartRow")))
                                       : QString("; plays once");
    lines << format;
    if (const McpJson* instruments = JsonArrayMember(top, "instruments"); instruments && !instruments->empty()) {
        lines << "Instruments, as set_music takes them:";
        // The replace handler puts a substitute character for broken UTF-8; the default one would
        // throw on it.
        for (const McpJson& i : *instruments)
            lines << "  " + QString::fromStdString(i.dump(-1, ' ', false, McpJson::error_handler_t::replace));
    }
    const McpJson* rows = JsonArrayMember(top, "rows");
    if (!rows) {
        lines << "It has no rows of notes that can be listed here.";
        return;
    }
    const int count = static_cast<int>(rows->size());
    // Rows times ticks times milliseconds, rounded to a tenth of a second: 64 rows of 6 ticks of
    // 20 ms are 7680 ms, 76.8 rounds to 77, and the text says 7.7.
    const QString seconds = NumberText(std::round(count * rowTicks * tickMs / 100.0) / 10.0);
    if (!listRows) {
        lines << QString::asprintf("Rows: %d, numbered from 0; about %s seconds if no command changes the speed. "
                                   "get_resource lists them.",
                                   count, qPrintable(seconds));
        return;
    }
    lines << QString::asprintf(
        "Rows: %d, numbered from 0; about %s seconds if no command changes the speed. Each row, as set_music takes "
        "it: the cell of channels 0, 1, 2 and 3 (tones) and of the noise channel, in that order (the empty ones at "
        "the end are left out), and after \"|\" its commands. A cell is \"-\" (nothing new), \"off\" (the note "
        "stops) or note/instrument, such as \"C4/0\"; in the noise channel the note is N and its period, such as "
        "\"N12/3\". \":6\" after it: the note stops by itself after 6 ticks. \"@200\": its own volume.",
        count, qPrintable(seconds));
    // At most 256 rows are listed in one call. For 300 rows from 0, last is 255 and the closing
    // line offers 44 more from row 256. A start past the end gives first = count and last = count
    // - 1, so the loop does not run; an empty song gives last = -1 with the same effect.
    const int first = std::clamp(firstRow, 0, count);
    const int last = std::min(count, first + 256) - 1;
    if (first > 0) {
        if (first < count) lines << QString::asprintf("  (rows %d to %d)", first, last);
        else lines << QString::asprintf("  (no rows from %d on: the last one is %d)", firstRow, count - 1);
    }
    for (int r = first; r <= last; ++r) {
        const McpJson& row = (*rows)[size_t(r)];
        // A row that is not an object is left out, but r still counts it, so the printed numbers
        // stay the file's own row numbers.
        if (row.is_object()) lines << QString::asprintf("  %3d: ", r) + MusicRowText(row);
    }
    if (last < count - 1)
        lines << QString::asprintf("  ... and %d rows more: ask for them with from_row = %d", count - 1 - last,
                                   last + 1);
}

// ---------------------------------------------------------------------------
// Scenes: the room, its layers and objects.

QString VariableText(const TSceneVariable& variable) {
    // Type 0 is written without a type name; other types show theirs in brackets after the name.
    if (variable.type == 0) return OneLine(variable.name) + " = " + OneLine(variable.value);
    return OneLine(variable.name) + " (" + uSceneTypes::VariableTypeText(variable.type) + ") = " + OneLine(variable.value);
}

QString ControlText(const TSceneControl& control) {
    QString s = OneLine(control.name) + " (" + OneLine(control.key);
    // One control may have a different pin on each chip. A negative pin is not listed for its
    // chip.
    const std::pair<int, const char*> pins[] = {{control.gpioEsp32, "ESP32"},
                                                {control.gpioS3, "ESP32-S3"},
                                                {control.gpioP4, "ESP32-P4"},
                                                {control.gpioS31, "ESP32-S31"}};
    for (const auto& [pin, chip] : pins)
        if (pin >= 0) s += QString::asprintf(", GPIO %d on %s", pin, chip);
    if (!OneLine(control.pad).isEmpty()) s += ", pad " + OneLine(control.pad);
    return s + QString::asprintf(", action %d)", control.id);
}

void DescribeGame(TMcpLines& lines) {
    const QString file = uSceneCodeGen::GameSettingsPath();
    if (file.isEmpty()) return;
    const TSceneGame& game = uSceneCodeGen::GameSettings();
    // Settings that exist only in memory are still described when they have unsaved changes. The
    // empty line is added after these tests, so a project without game settings adds nothing at
    // all.
    if (!QFileInfo::exists(file) && !game.Modified) return;
    lines << "";
    QString heading =
        game.fps > 0
            ? QString::asprintf("Game (Scenes/%s, shared by every scene): %d frames per second.", "Game.json", game.fps)
            : QString::asprintf("Game (Scenes/%s, shared by every scene): no frame rate (0), so the code of the game "
                                "has to set Display.fps, or game_set_settings sets it here.",
                                "Game.json");
    if (game.Modified) heading += " It has changes not saved yet.";
    lines << heading;
    QStringList variables, controls;
    for (const auto& v : game.variables) variables << VariableText(*v);
    for (const auto& c : game.controls) controls << ControlText(*c);
    if (!variables.isEmpty()) lines << "  Game variables (rules name them game.<name>): " + variables.join(", ");
    if (!controls.isEmpty())
        lines << "  Controls (name, key and action, the number code gives Input.pressed): " + controls.join(", ");
    if (game.gamepad.enable) {
        lines << QString::asprintf("  I2C gamepad: on, address 0x%x, dead zone %d", game.gamepad.address,
                                   game.gamepad.deadZone) +
                     (game.gamepad.openBus ? ", the code of the game opens the I2C bus." : ".");
    } else if (std::any_of(game.controls.begin(), game.controls.end(),
                           [](const auto& c) { return !OneLine(c->pad).isEmpty(); })) {
        lines << "  I2C gamepad: off, so the pad buttons of the controls do nothing (game_set_settings with gamepad "
                 "true switches it on).";
    }
}


