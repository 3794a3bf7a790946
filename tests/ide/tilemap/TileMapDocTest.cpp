/*
 * Exercises TTileMapDoc without a window: its JSON text, files on disk, undo steps, painting tools
 * and mode changes, and then the command-line tool that works on the same maps and on tile sheets.
 * Reads are judged mainly by comparing MapText() as a whole, so key order, indentation and
 * defaults all count. The read tests start from previousMap(), whose fields differ from the
 * defaults, so that a kept value can be told from a reset one. The other tests rely on a new
 * document being 20 x 15 empty cells of 16 pixels with six value definitions.
 */
#include "assets/uTileMapDoc.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray text(const char* s) { return QByteArray(s); }

// The definitions a map without any gets, as the writer lays them out.
const char* const DefaultDefinitionsText = R"(  "valueDefinitions": [
    {
      "id": 0,
      "name": "Empty",
      "color": 0,
      "description": "No value / Passable"
    },
    {
      "id": 1,
      "name": "Wall",
      "color": 255,
      "description": "Solid blocking wall"
    },
    {
      "id": 2,
      "name": "Water",
      "color": 16711680,
      "description": "Water - may slow movement"
    },
    {
      "id": 3,
      "name": "Grass",
      "color": 65280,
      "description": "Grass terrain"
    },
    {
      "id": 4,
      "name": "Lava",
      "color": 16711935,
      "description": "Dangerous lava"
    },
    {
      "id": 5,
      "name": "Spawn",
      "color": 8421631,
      "description": "Player spawn point"
    }
  ]
})";

// A map shown before each read: what a refused file must leave in place.
TTileMapDoc previousMap() {
    // Both layers are in the text in this mode and each has a cell off its default, so MapText()
    // changes when a read touches either of them.
    TTileMapDoc doc;
    doc.mode = TTileMapDoc::mdTilesCellValues;
    doc.InitMap(3, 1);
    doc.tiles[0] = 7;
    doc.cellValues[2] = 9;
    doc.tilesetNodeID = 4;
    doc.modified = true;
    return doc;
}

// Each input is read over previousMap() and must be written as the exact expected text. The inputs
// cover older mode names, missing keys, keys that the mode does not use and a zero size.
TEST(TileMapDocTest, FilesAreWrittenBackInTheCurrentForm) {
    struct Case {
        const char* name;
        const char* input;
        // Held as a QByteArray because some expected texts are joined from two pieces at run time.
        QByteArray expected;
    };
    const QByteArray defaults = DefaultDefinitionsText;
    // Numbers are cut to the width of their layer: cell value 300 becomes 300 - 256 = 44 and tile
    // -1 becomes 65535. A missing tile size comes out as 16, while a tileHeight of 0 is kept as
    // given.
    const Case cases[] = {
        {"cellvalues_only has neither tileset nor tiles",
         R"({"mode":"cellvalues_only","mapWidth":2,"mapHeight":1,"tilesetNodeID":5,"tiles":[1,2],"cellValues":[1,300],
             "valueDefinitions":[{"id":1,"name":"W","color":255,"description":"d"}]})",
         text(R"({
  "version": 2,
  "mode": "cellvalues_only",
  "mapWidth": 2,
  "mapHeight": 1,
  "tileWidth": 16,
  "tileHeight": 16,
  "backgroundColor": 0,
  "saveToData": true,
  "cellValues": [
    1,
    44
  ],
  "valueDefinitions": [
    {
      "id": 1,
      "name": "W",
      "color": 255,
      "description": "d"
    }
  ]
})")},
        {"tiles keeps the definitions and drops the values",
         R"({"mode":"tiles","mapWidth":2,"mapHeight":1,"tileWidth":8,"tileHeight":0,"backgroundColor":1234,
             "saveToData":false,"tiles":[-1,4],"cellValues":[9,9]})",
         text(R"({
  "version": 2,
  "mode": "tiles",
  "mapWidth": 2,
  "mapHeight": 1,
  "tileWidth": 8,
  "tileHeight": 0,
  "tilesetNodeID": -1,
  "backgroundColor": 1234,
  "saveToData": false,
  "tiles": [
    65535,
    4
  ],
)") + defaults},
        {"version 1 tiles_collision", R"({"mode":"tiles_collision","mapWidth":1,"mapHeight":1,"tiles":[2],"collision":[3]})",
         text(R"({
  "version": 2,
  "mode": "tiles_cellvalues",
  "mapWidth": 1,
  "mapHeight": 1,
  "tileWidth": 16,
  "tileHeight": 16,
  "tilesetNodeID": -1,
  "backgroundColor": 0,
  "saveToData": true,
  "tiles": [
    2
  ],
  "cellValues": [
    3
  ],
)") + defaults},
        {"version 1 collision, zero size", R"({"version":1,"mode":"collision","mapWidth":0,"mapHeight":4,"collision":[3],"valueDefinitions":[]})",
         text(R"({
  "version": 2,
  "mode": "cellvalues_only",
  "mapWidth": 0,
  "mapHeight": 4,
  "tileWidth": 16,
  "tileHeight": 16,
  "backgroundColor": 0,
  "saveToData": true,
  "cellValues": [],
  "valueDefinitions": []
})")},
    };
    for (const Case& c : cases) {
        // The earlier tilesetNodeID is 4, so the -1 in the expected texts shows that a missing key
        // is reset and not carried over.
        TTileMapDoc doc = previousMap();
        QString reason;
        ASSERT_TRUE(doc.ReadMapText(c.input, reason)) << c.name << ": " << reason.toStdString();
        EXPECT_EQ(doc.MapText().toStdString(), c.expected.toStdString()) << c.name;
        // The written text must read back to itself, so that saving an unchanged map again does
        // not alter its file.
        TTileMapDoc again;
        ASSERT_TRUE(again.ReadMapText(doc.MapText(), reason)) << c.name;
        EXPECT_EQ(again.MapText(), doc.MapText()) << c.name;
    }
}

// One document is read into again and again, so each step also shows what a read replaces and what
// it keeps from the one before.
TEST(TileMapDocTest, ReadRulesForLayersDefinitionsAndMode) {
    QString reason;
    TTileMapDoc doc = previousMap();
    // The arrays hold 50 and 150 numbers for a map of 100 cells, one too short and one too long.
    QByteArray fifty = "[", hundredFifty = "[";
    for (int i = 0; i < 150; ++i) {
        if (i < 50) fifty += QByteArray::number(i % 7) + ",";
        hundredFifty += QByteArray::number(i % 7) + ",";
    }
    // JSON allows no comma after the last element; the "]}" added in the call closes the array and
    // the object.
    fifty.chop(1);
    hundredFifty.chop(1);
    ASSERT_TRUE(doc.ReadMapText(R"({"mapWidth":10,"mapHeight":10,"tiles":)" + fifty + "]}", reason));
    EXPECT_EQ(doc.tiles.size(), 100u);
    EXPECT_EQ(doc.tiles[49], 49 % 7);
    // Cells past the end of a short array become empty, here 50 to 99.
    EXPECT_EQ(doc.tiles[50], TTileMapDoc::EmptyTile);
    EXPECT_EQ(doc.tiles[99], TTileMapDoc::EmptyTile);
    // The input has no mode key and gets mdTiles, although previousMap() was in mdTilesCellValues.
    // An unknown mode string is treated differently, as the end of this test shows.
    EXPECT_EQ(doc.mode, TTileMapDoc::mdTiles);
    ASSERT_TRUE(doc.ReadMapText(R"({"mapWidth":10,"mapHeight":10,"tiles":)" + hundredFifty + "]}", reason));
    // The 50 surplus numbers are ignored and do not make the read fail.
    EXPECT_EQ(doc.tiles.size(), 100u);
    EXPECT_EQ(doc.tiles[99], 99 % 7);

    // Fractions round, numbers past 64 bits saturate before the cut to the layer's bits.
    ASSERT_TRUE(doc.ReadMapText(R"({"mode":"tiles_cellvalues","mapWidth":4,"mapHeight":1,
        "tiles":[3.7,1e30,-1e30,18446744073709551615],"cellValues":[3.7,1e30,-2,256]})", reason));
    // 3.7 rounds to 4. 1e30 is held at the largest signed 64-bit number, whose low 16 bits are all
    // ones, giving 65535; -1e30 is held at the smallest, whose low bits are all zero.
    EXPECT_EQ(doc.tiles, (std::vector<std::uint16_t>{4, 65535, 0, 65535}));
    EXPECT_EQ(doc.cellValues, (std::vector<std::uint8_t>{4, 255, 254, 0}));

    // A nameless definition is named by its position; a repeated id keeps
    // both, and the later colour wins the table.
    ASSERT_TRUE(doc.ReadMapText(R"({"valueDefinitions":[{"id":1,"color":1},{"id":7,"name":"A","color":2},{"id":1,"color":3},
        {"id":9}]})", reason));
    ASSERT_EQ(doc.valueDefinitions.size(), 4u);
    EXPECT_EQ(doc.valueDefinitions[0].name, "Value 0");
    EXPECT_EQ(doc.valueDefinitions[3].name, "Value 3");
    // A definition without a color key is grey.
    EXPECT_EQ(doc.valueDefinitions[3].color, 0x808080u);
    EXPECT_EQ(doc.valueColors[1], 3u);
    // Looking up an id finds the first of two equal ones, while the colour table keeps the last.
    // Value 1 therefore has the name of entry 0 and the colour of entry 2.
    EXPECT_EQ(doc.IndexOfValueDefinition(1), 0);
    EXPECT_EQ(doc.ValueName(1), "Value 0");

    // "Tiles" is no mode: the one before stays.
    doc.mode = TTileMapDoc::mdCellValuesOnly;
    ASSERT_TRUE(doc.ReadMapText(R"({"mode":"Tiles"})", reason));
    EXPECT_EQ(doc.mode, TTileMapDoc::mdCellValuesOnly);
    // The mode was assigned directly above, with no call that chooses a layer; after the read the
    // active layer fits the mode that was kept.
    EXPECT_EQ(doc.activeLayer, TTileMapDoc::lyCellValues);
    EXPECT_EQ(doc.valueDefinitions.size(), 6u);  // absent: the defaults
}

TEST(TileMapDocTest, RefusedFilesLeaveTheMapAsItWas) {
    // Reasons are matched as part of the message. Missing keys count with their defaults, not with
    // the map shown before: mapWidth -1 is reported as -1x15 although previousMap() is one cell
    // high. The 1e30 case is held at the largest 64-bit number, and the product of two such sides
    // no longer fits 64 bits, so width times height alone cannot decide the range.
    struct Case {
        const char* input;
        const char* reason;
    } cases[] = {
        {"{\"mapWidth\": 3,", "parse error"},
        {R"({"mapWidth":2,"mapHeight":1,"tiles":[1,"x"]})", "element 1 of \"tiles\" is not a number"},
        {R"({"mapWidth":2,"mapHeight":1,"cellValues":[null]})", "element 0 of \"cellValues\" is not a number"},
        {R"({"valueDefinitions":[{"id":1},3]})", "element 1 of \"valueDefinitions\" is not an object"},
        {R"([1,2])", "the file holds no JSON object"},
        {R"({"mapWidth":-1})", "the map size -1x15 is out of range"},
        {R"({"mapWidth":70000,"mapHeight":1})", "the map size 70000x1 is out of range"},
        {R"({"mapWidth":5000,"mapHeight":5000})", "the map size 5000x5000 is out of range"},
        {R"({"mapWidth":1e30,"mapHeight":1e30})", "the map size 9223372036854775807x9223372036854775807 is out of range"},
        {R"({"tileWidth":256})", "the tile size 256x16 is out of range"},
    };
    const QByteArray before = previousMap().MapText();
    for (const Case& c : cases) {
        TTileMapDoc doc = previousMap();
        QString reason;
        EXPECT_FALSE(doc.ReadMapText(c.input, reason)) << c.input;
        EXPECT_TRUE(reason.contains(c.reason)) << c.input << " gave " << reason.toStdString();
        EXPECT_EQ(doc.MapText(), before) << c.input;
        EXPECT_EQ(doc.tilesetNodeID, 4);
        // The flag is not part of the text and needs its own check: a refused read must not make
        // unsaved work look saved.
        EXPECT_TRUE(doc.modified);
    }
}

// The return value tells failure from success, while the read flag tells whether there was any
// content, so a caller has to look at both.
TEST(TileMapDocTest, FilesOnDisk) {
    QTemporaryDir dir;
    TTileMapDoc doc = previousMap();
    // Starts as true so that the false expected below must come from the call.
    bool read = true;
    QString reason;
    // Missing and empty files read nothing and are no failure.
    EXPECT_TRUE(doc.LoadMapFile(dir.filePath("none.map"), read, reason));
    EXPECT_FALSE(read);
    // The unnamed QFile creates the file and closes it again at the end of the statement.
    QFile(dir.filePath("empty.map")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(doc.LoadMapFile(dir.filePath("empty.map"), read, reason));
    EXPECT_FALSE(read);
    EXPECT_EQ(doc.tiles[0], 7);

    const QString path = dir.filePath("m.map");
    doc.SaveMapFile(path);
    // The rewrite keeps the file's mode.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    doc.tiles[1] = 3;
    doc.SaveMapFile(path);
    // A save that puts a new file in the old one's place would get default permissions, often
    // readable by others, unless it carries the old ones over.
    EXPECT_FALSE(QFileInfo(path).permission(QFileDevice::ReadGroup));
    EXPECT_FALSE(QFileInfo(path).permission(QFileDevice::ReadOther));
    TTileMapDoc back;
    ASSERT_TRUE(back.LoadMapFile(path, read, reason));
    EXPECT_TRUE(read);
    EXPECT_EQ(back.MapText(), doc.MapText());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().endsWith('\n'));
}

TEST(TileMapDocTest, ValueColourTable) {
    const auto initial = TTileMapDoc::InitialValueColors();
    // Colours are laid out as 0xBBGGRR, so entry 1, 0x0000FF, is red.
    const std::uint32_t first[16] = {0x000000, 0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x808080,
                                     0x008000, 0x800000, 0x000080, 0x008080, 0x800080, 0xC0C0C0, 0xFF8000, 0x8080FF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(initial[i], first[i]) << i;
    for (int i : {16, 100, 255}) {
        // From 16 on the colour is computed. For 16 the red is 272 % 256 = 16, the green 496 % 256
        // = 240 and the blue 848 % 256 = 80, giving 0x50F010.
        EXPECT_EQ(initial[i], std::uint32_t((i * 17) % 256 | ((i * 31) % 256) << 8 | ((i * 53) % 256) << 16)) << i;
    }
    TTileMapDoc doc;
    // A new document lays its default definitions over the initial table: entry 4 starts as
    // 0x00FFFF, and the Lava definition turns it into 0xFF00FF.
    EXPECT_EQ(doc.valueColors[4], 0xFF00FFu);
    EXPECT_EQ(doc.valueColors[5], 0x8080FFu);
    // Editing a definition recolours its entry; adding a new id makes it the painting value.
    EXPECT_FALSE(doc.AddOrEditValueDefinition(1, "  Rock ", 0x123456));
    // The result is false for an edit and true for a new id. Names are trimmed, and an empty one
    // is made from the id, not from the position as in a read.
    EXPECT_EQ(doc.valueDefinitions[1].name, "Rock");
    EXPECT_TRUE(doc.AddOrEditValueDefinition(40, "", 0x111111));
    EXPECT_EQ(doc.valueDefinitions.back().name, "Value 40");
    EXPECT_EQ(doc.paintingValue, 40);
    EXPECT_EQ(doc.valueColors[40], 0x111111u);
}

TEST(TileMapDocTest, ResizeKeepsTheTopLeftAndUndoBringsItBack) {
    TTileMapDoc doc;
    // Each tile holds its own index in the 20-wide map, so its value tells where it came from
    // after the resize.
    for (int i = 0; i < 300; ++i) doc.tiles[i] = std::uint16_t(i);
    EXPECT_TRUE(doc.HasContentOutside(10, 20));
    // The map already has this size, so there is nothing to do.
    EXPECT_FALSE(doc.ResizeMap(20, 15));
    ASSERT_TRUE(doc.ResizeMap(10, 20));
    ASSERT_EQ(doc.tiles.size(), 200u);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Cell (3, 2) moves from index 43 to index 23 and still holds 43. Rows 15 to 19 are
            // new and therefore empty.
            EXPECT_EQ(doc.tiles[x + y * 10], y < 15 ? x + y * 20 : TTileMapDoc::EmptyTile) << x << "," << y;
        }
    }
    // An undo step has to carry the map size along with the cells, or the old cells would be laid
    // out with the wrong width.
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.mapWidth, 20);
    EXPECT_EQ(doc.mapHeight, 15);
    EXPECT_EQ(doc.tiles[19], 19);
    EXPECT_EQ(doc.RedoCount(), 1);
}

TEST(TileMapDocTest, UndoKeepsAHundredStepsAndANewStepEmptiesRedo) {
    TTileMapDoc doc;
    doc.activeLayer = TTileMapDoc::lyCellValues;
    for (int i = 0; i < 101; ++i) {
        // The step is pushed before the stroke, so step i holds the cell at value i. After 101
        // strokes step 0 is gone and the last undo lands on 1.
        doc.PushUndo();
        doc.paintingValue = std::uint8_t(i + 1);
        doc.PaintCell(0, 0);
    }
    int undone = 0;
    while (doc.Undo()) ++undone;
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(doc.cellValues[0], 1);  // the first stroke's step was dropped
    EXPECT_EQ(doc.RedoCount(), 100);
    doc.Redo();
    // One redo leaves 99 steps, so the zero below is the work of the new step.
    doc.PushUndo();
    EXPECT_EQ(doc.RedoCount(), 0);
}

TEST(TileMapDocTest, ToolCellRules) {
    TTileMapDoc doc;
    doc.SetTileset(QImage(64, 16, QImage::Format_ARGB32));  // 4 tiles
    EXPECT_EQ(doc.TileCount(), 4);
    doc.selectedTile = 2;

    // The bucket stops at diagonal-only contacts and does nothing on its own value.
    doc.tiles[1] = 0;
    // With cell 1 on the right and this one below, (0, 0) meets the other empty cells only at the
    // corner of (1, 1).
    doc.tiles[doc.mapWidth] = 0;
    ASSERT_TRUE(doc.BucketFill(0, 0));
    EXPECT_EQ(doc.tiles[0], 2);
    EXPECT_EQ(doc.tiles[doc.mapWidth + 1], TTileMapDoc::EmptyTile);
    doc.modified = false;
    EXPECT_FALSE(doc.BucketFill(0, 0));
    EXPECT_FALSE(doc.modified);
    // A tile beyond the tileset paints nothing.
    doc.selectedTile = 4;
    EXPECT_FALSE(doc.PaintCell(5, 5));
    EXPECT_FALSE(doc.BucketFill(5, 5));

    // Both ends are included. The exact line is at 1/3 for x = 1 and at 2/3 for x = 2, so the step
    // down comes at x = 2.
    EXPECT_EQ(TTileMapDoc::LineCells({0, 0}, {3, 1}), (std::vector<TCell>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(TTileMapDoc::LineCells({2, 2}, {2, 2}), (std::vector<TCell>{{2, 2}}));
    // The corners may come in any order: columns 2 to 5 and rows 3 to 5 make 4 x 3 = 12 cells,
    // listed from the top left.
    const auto rect = TTileMapDoc::RectCells({5, 5}, {2, 3});
    ASSERT_EQ(rect.size(), 12u);
    EXPECT_EQ(rect.front(), (TCell{2, 3}));
    EXPECT_EQ(rect.back(), (TCell{5, 5}));
    std::fill(doc.tiles.begin(), doc.tiles.end(), 1);
    doc.ApplyShape(rect, true);
    EXPECT_EQ(std::count(doc.tiles.begin(), doc.tiles.end(), TTileMapDoc::EmptyTile), 12);
    EXPECT_EQ(doc.tiles[1 + 3 * 20], 1);
    EXPECT_EQ(doc.tiles[6 + 5 * 20], 1);
    // Tile 1 lies within the four tiles, so no cell counts. Once the tileset is released, all 288
    // cells that are not empty do.
    EXPECT_EQ(doc.CountTilesFrom(), 0);
    doc.ReleaseTileset();
    EXPECT_EQ(doc.CountTilesFrom(), 300 - 12);
}

TEST(TileMapDocTest, SetCellsAndSetup) {
    TTileMapDoc doc;
    const std::vector<std::int32_t> positions{0, 5, 999999}, values{3, -7, 1};
    // Gives the -7 something to erase: only real changes are counted, and a negative tile means
    // empty.
    doc.tiles[5] = 9;
    EXPECT_EQ(doc.SetCells(true, positions, values), 2);
    EXPECT_EQ(doc.tiles[0], 3);
    EXPECT_EQ(doc.tiles[5], TTileMapDoc::EmptyTile);
    EXPECT_EQ(doc.UndoCount(), 1);
    // Writing the same values again changes nothing and must not leave an undo step.
    EXPECT_EQ(doc.SetCells(true, positions, values), 0);
    EXPECT_EQ(doc.UndoCount(), 1);
    // The second position is off the map and has no value to go with it, so one cell is written.
    EXPECT_EQ(doc.SetCells(false, {7, -1}, {300}), 1);
    EXPECT_EQ(doc.cellValues[7], 44);

    EXPECT_FALSE(doc.SetupMap(-1, 5, 16, 16, 0));
    EXPECT_FALSE(doc.SetupMap(5000, 5000, 16, 16, 0));
    doc.tilesetNodeID = 8;
    ASSERT_TRUE(doc.SetupMap(4, 3, 8, 8, TTileMapDoc::mdCellValuesOnly));
    EXPECT_EQ(doc.tiles.size(), 12u);
    EXPECT_EQ(doc.tilesetNodeID, -1);
    EXPECT_EQ(doc.activeLayer, TTileMapDoc::lyCellValues);
    // Steps of the earlier map are dropped with it, so an undo cannot bring its cells into the new
    // one.
    EXPECT_EQ(doc.UndoCount(), 0);
    EXPECT_TRUE(doc.modified);
}

TEST(TileMapDocTest, ModeChangesEmptyTheDroppedLayerWithOneStep) {
    TTileMapDoc doc;
    doc.tiles[3] = 1;
    EXPECT_TRUE(doc.SetMapMode(TTileMapDoc::mdTilesCellValues));
    // Going to both layers drops nothing, so no step is needed; the later changes each empty a
    // layer and push one.
    EXPECT_EQ(doc.UndoCount(), 0);
    doc.cellValues[4] = 2;
    EXPECT_TRUE(doc.SetMapMode(TTileMapDoc::mdCellValuesOnly));
    EXPECT_FALSE(doc.LayerHasContent(true));
    EXPECT_TRUE(doc.LayerHasContent(false));
    EXPECT_EQ(doc.UndoCount(), 1);
    EXPECT_TRUE(doc.SetMapMode(TTileMapDoc::mdTiles));
    EXPECT_FALSE(doc.LayerHasContent(false));
    EXPECT_EQ(doc.UndoCount(), 2);
    EXPECT_FALSE(doc.SetMapMode(TTileMapDoc::mdTiles));
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(doc.tiles[3], 1);
}

}  // namespace

#include "assets/uMapImageToolCommands.h"

namespace {

// The streams append to the strings, so a test that reuses one for an exact comparison has to
// clear it between runs.
int runTool(const QStringList& args, QString& out, QString& err) {
    QTextStream o(&out), e(&err);
    return RunMapImageToolCommand(args, o, e);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(MapImageToolTest, HoppersLevelIsInTheEditorsOwnForm) {
    const QString level = QString(KIVO_EXAMPLES) + "/hopper/Maps/level.map";
    const QByteArray text = fileBytes(level);
    TTileMapDoc doc;
    QString reason;
    ASSERT_TRUE(doc.ReadMapText(text, reason)) << reason.toStdString();
    EXPECT_EQ(doc.tilesetNodeID, 16);
    // The example must match byte for byte, so editing it by hand in another layout fails here.
    EXPECT_EQ(doc.MapText(), text);

    QTemporaryDir dir;
    QString out, err;
    EXPECT_EQ(runTool({"resave", level, dir.filePath("again.map")}, out, err), 0) << err.toStdString();
    EXPECT_EQ(fileBytes(dir.filePath("again.map")), text);
    // A failed read says why and leaves the output alone.
    QFile bad(dir.filePath("bad.map"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{\"mapWidth\": -1}");
    bad.close();
    QFile keep(dir.filePath("keep.map"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("old");
    keep.close();
    // For keep.map to survive, the input has to be read and checked before the output is opened
    // for writing.
    EXPECT_EQ(runTool({"resave", dir.filePath("bad.map"), dir.filePath("keep.map")}, out, err), 1);
    EXPECT_TRUE(err.contains("the map size -1x15 is out of range"));
    EXPECT_EQ(fileBytes(dir.filePath("keep.map")), "old");
}

TEST(MapImageToolTest, FindTilesPrintsTheSortedRectangles) {
    QTemporaryDir dir;
    QImage img(20, 10, QImage::Format_ARGB32);
    img.fill(qRgb(255, 0, 255));
    for (QPoint p : {QPoint(12, 1), QPoint(2, 5)}) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) img.setPixel(p.x() + x, p.y() + y, qRgb(1, 1, 1));
    }
    img.save(dir.filePath("t.png"));
    QString out, err;
    EXPECT_EQ(runTool({"find-tiles", dir.filePath("t.png"), "3", "3", "--background", "FF00FF"}, out, err), 0);
    // The order goes by top edge first, so the tile at y = 1 precedes the one further left at y =
    // 5.
    EXPECT_EQ(out, "12 1 3 3\n2 5 3 3\n");
    out.clear();
    EXPECT_EQ(runTool({"find-tiles", dir.filePath("t.png"), "3", "3"}, out, err), 0);
    EXPECT_EQ(out, "");  // on black, the magenta sheet is one big component
    // An unusable argument gives 2, a failed read 1, and a command the tool does not know -1.
    EXPECT_EQ(runTool({"find-tiles", dir.filePath("t.png"), "x", "3"}, out, err), 2);
    EXPECT_EQ(runTool({"other"}, out, err), -1);
}

}  // namespace
